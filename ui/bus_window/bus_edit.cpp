/*
 * Undoes and redoes a bus edit from two snapshots; construct it after the edit, since it takes the
 * later one itself.
 */
#include "ui/bus_window/bus_edit.h"

namespace vq::ui {

BusEdit::BusEdit(BusNodesModel& model, BusNodesModel::State before)
    : model_(model)
    , before_(std::move(before))
    , after_(model.Snapshot()) {}

void BusEdit::undo() {
    model_.Restore(before_);
}

void BusEdit::redo() {
    if (made_) {
        made_ = false;
        return;
    }
    model_.Restore(after_);
}

} // namespace vq::ui
