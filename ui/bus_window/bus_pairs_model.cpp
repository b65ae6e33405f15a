/*
 * Shows the pairs of the nodes model's latest report as a read-only table, sorted by an index
 * vector while the report itself stays untouched. order_ maps a row to a pair's place in the
 * report, and data and PairAt go through it. Reorder rebuilds it after each check and each sort,
 * so the chosen column outlives an edit of the bus. No figures are held here: texts are made on
 * request from the report and bus of nodes_, which must therefore outlive this model.
 */
#include "ui/bus_window/bus_pairs_model.h"

#include "engine/words/bus_texts.h"

#include <algorithm>
#include <compare>

namespace vq::ui {
namespace {

// None (a pair with a failing node) before every figure.
std::weak_ordering CompareFigures(const std::optional<engine::Ratio>& a,
                                  const std::optional<engine::Ratio>& b) {
    // false orders before true, so a missing figure is less than any present one, and two missing
    // ones tie.
    if (!a || !b) {
        return a.has_value() <=> b.has_value();
    }
    return *a < *b   ? std::weak_ordering::less
           : *b < *a ? std::weak_ordering::greater
                     : std::weak_ordering::equivalent;
}

} // namespace

BusPairsModel::BusPairsModel(const BusNodesModel& nodes, QObject* parent)
    : QAbstractTableModel(parent)
    , nodes_(nodes) {
    // A reset rather than a layout change, since a new check may bring another number of pairs and
    // the old indices in order_ mean nothing in it.
    connect(&nodes_, &BusNodesModel::ReportChanged, this, [this] {
        beginResetModel();
        Reorder();
        endResetModel();
    });
    // No signal comes for the report that already stands, so the first order is made here.
    Reorder();
}

int BusPairsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int BusPairsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// `row` must be below rowCount(), as nothing is checked here. The reference points into the report
// of nodes_, so take it afresh after a ReportChanged.
const engine::PairReport& BusPairsModel::PairAt(int row) const {
    return nodes_.Report().pairs[order_[static_cast<std::size_t>(row)]];
}

QVariant BusPairsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)) {
        return {};
    }
    // Relies on RateDifference, Budget and Slack standing next to each other in Column.
    const bool figure = index.column() >= RateDifference && index.column() <= Slack;
    if (role == Qt::TextAlignmentRole) {
        return figure ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    const engine::PairReport& pair = PairAt(index.row());
    const auto text = [](const std::string& words) { return QString::fromStdString(words); };
    switch (index.column()) {
    case A:
        return text(nodes_.Bus().nodes[pair.a].name);
    case B:
        return text(nodes_.Bus().nodes[pair.b].name);
    case RateDifference:
        return text(engine::PpmText(pair.rate_difference_ppm, engine::TextSurface::Window));
    case Budget:
        return text(engine::PpmText(pair.oscillator_budget_ppm, engine::TextSurface::Window));
    case Slack:
        return text(engine::PpmText(pair.slack_ppm, engine::TextSurface::Window));
    case Verdict:
        return pair.ok ? QStringLiteral("ok") : QStringLiteral("FAILS");
    default:
        return {};
    }
}

QVariant BusPairsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    switch (section) {
    case A:
        return QStringLiteral("Node a");
    case B:
        return QStringLiteral("Node b");
    case RateDifference:
        return QStringLiteral("Rate difference");
    case Budget:
        return QStringLiteral("Budget");
    case Slack:
        return QStringLiteral("Slack");
    case Verdict:
        return QStringLiteral("Pair");
    default:
        return {};
    }
}

// Selections and the current cell are persistent indexes, so they have to follow their pair to its
// new row. The pair behind each is noted before Reorder and looked up after it.
void BusPairsModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> shownBefore;
    for (const QModelIndex& index : before) {
        shownBefore.push_back(order_[static_cast<std::size_t>(index.row())]);
    }
    sortColumn_ = column;
    sortOrder_ = order;
    Reorder();
    // The inverse of order_, from pair to row. With order_ {2, 0, 1} it is {1, 2, 0}, so a
    // selection that showed pair 0 moves to row 1.
    std::vector<int> rowOf(order_.size());
    for (std::size_t row = 0; row < order_.size(); ++row) {
        rowOf[order_[row]] = static_cast<int>(row);
    }
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        after << index(rowOf[shownBefore[static_cast<std::size_t>(i)]], before[i].column());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The check's order, then a stable sort by the chosen column: rows that tie keep that order.
void BusPairsModel::Reorder() {
    const std::vector<engine::PairReport>& pairs = nodes_.Report().pairs;
    // Refilled from 0 upwards each time, so that ties never depend on an earlier sort.
    order_.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        order_[i] = i;
    }
    // With ok of {yes, no, yes, no} the order becomes 1, 3, 0, 2: both groups keep the report's
    // own order.
    std::ranges::stable_partition(order_, [&](std::size_t i) { return !pairs[i].ok; });
    if (sortColumn_ < 0) {
        return;
    }
    const std::vector<engine::BusNode>& nodes = nodes_.Bus().nodes;
    const auto compare = [&](std::size_t i, std::size_t j) -> std::weak_ordering {
        const engine::PairReport& a = pairs[i];
        const engine::PairReport& b = pairs[j];
        switch (sortColumn_) {
        case A:
            // Names compare character by character, so "node 10" comes before "node 2".
            return nodes[a.a].name <=> nodes[b.a].name;
        case B:
            return nodes[a.b].name <=> nodes[b.b].name;
        case RateDifference:
            return CompareFigures(a.rate_difference_ppm, b.rate_difference_ppm);
        case Budget:
            return CompareFigures(a.oscillator_budget_ppm, b.oscillator_budget_ppm);
        case Slack:
            return CompareFigures(a.slack_ppm, b.slack_ppm);
        default:
            return a.ok <=> b.ok; // the failures first
        }
    };
    std::ranges::stable_sort(order_, [&](std::size_t i, std::size_t j) {
        // Descending swaps the arguments instead of negating the result: a negated comparison
        // would call ties less than each other, which a sort may not be given.
        return sortOrder_ == Qt::AscendingOrder ? compare(i, j) < 0 : compare(j, i) < 0;
    });
}

} // namespace vq::ui
