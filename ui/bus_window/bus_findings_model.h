// BusFindingsModel, what the check of a bus found, in words (engine/words/bus_texts.h), one line
// each: the bus's verdict, each failure (naming its node or pair), each warning, then the spread
// of the sample points. A line is worded when a view asks for it, so a bus of a thousand failing
// pairs costs only the lines on screen. It reads the nodes' model and follows its every check.
#pragma once

#include "ui/bus_window/bus_nodes_model.h"

#include <QAbstractListModel>

#include <string>

namespace vq::ui {

class BusFindingsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BusFindingsModel(const BusNodesModel& nodes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The words of line `row`.
    std::string LineText(int row) const;

private:
    // Below two nodes a line says that no pair was checked.
    bool LacksAPair() const;

    const BusNodesModel& nodes_;
};

} // namespace vq::ui
