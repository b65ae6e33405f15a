// BusPairsModel, the pairs of a bus's check (engine/analysis/bus.h) as a table: the two nodes,
// their rate difference, their oscillator budget, its slack and the verdict. The failures come
// first, then the smallest slack (a pair with a failing node, which has no slack, before all),
// unless the view sorts by a column (the model's own sort: a large bus has half a million pairs,
// each compared by its figures, not by its texts). It reads the nodes' model, and follows its
// every check.
#pragma once

#include "ui/bus_window/bus_nodes_model.h"

#include <QAbstractTableModel>

#include <vector>

namespace vq::ui {

class BusPairsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { A, B, RateDifference, Budget, Slack, Verdict, ColumnCount };

    explicit BusPairsModel(const BusNodesModel& nodes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A column of -1 is the check's order: the failures first, then the smallest slack.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The pair of the report shown in row `row`.
    const engine::PairReport& PairAt(int row) const;

private:
    void Reorder();

    const BusNodesModel& nodes_;
    std::vector<std::size_t> order_; // into the report's pairs, by row
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace vq::ui
