// BusEdit, one edit of the bus window's nodes on its undo stack: the bus before and after it.
// The edit is made before it is pushed (a cell's editor, a button), so its first redo does
// nothing; undo and redo put the whole bus back as it was, and the model checks it again.
#pragma once

#include "ui/bus_window/bus_nodes_model.h"

#include <QUndoCommand>

namespace vq::ui {

class BusEdit : public QUndoCommand {
public:
    BusEdit(BusNodesModel& model, BusNodesModel::State before);

    void undo() override;
    void redo() override;

private:
    BusNodesModel& model_;
    BusNodesModel::State before_;
    BusNodesModel::State after_;
    bool made_ = true; // the edit is in the model already
};

} // namespace vq::ui
