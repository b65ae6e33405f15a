/*
 * Turns a row number into a sentence about the node model's latest report. rowCount and LineText
 * must divide the rows alike, and data passes LineText's words to the view. No line is stored
 * here, so ReportChanged only has to reset the list.
 */
#include "ui/bus_window/bus_findings_model.h"

#include "engine/words/bus_texts.h"

namespace vq::ui {

BusFindingsModel::BusFindingsModel(const BusNodesModel& nodes, QObject* parent)
    : QAbstractListModel(parent)
    , nodes_(nodes) {
    connect(&nodes_, &BusNodesModel::ReportChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int BusFindingsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    const engine::BusReport& report = nodes_.Report();
    // The 2 are the verdict and the spread: 3 failures and 1 warning make 6 rows.
    return static_cast<int>(2 + report.failures.size() + report.warnings.size());
}

std::string BusFindingsModel::LineText(int row) const {
    const engine::Bus& bus = nodes_.Bus();
    const engine::BusReport& report = nodes_.Report();
    auto line = static_cast<std::size_t>(row);
    if (line == 0) {
        return engine::VerdictText(report);
    }
    line -= 1;
    if (line < report.failures.size()) {
        return "Fails: " +
               engine::FindingText(bus, report, report.failures[line], engine::TextSurface::Window);
    }
    // With 3 failures and 1 warning, row 4 is 3 after the verdict and 0 after the failures, so the
    // first warning; row 5 is past both lists and gets the spread.
    line -= report.failures.size();
    if (line < report.warnings.size()) {
        return "Warning: " +
               engine::FindingText(bus, report, report.warnings[line], engine::TextSurface::Window);
    }
    return engine::SpreadText(report);
}

// The whole line as its tool tip too: a line longer than the list is wide is cut there.
QVariant BusFindingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    return QString::fromStdString(LineText(index.row()));
}

} // namespace vq::ui
