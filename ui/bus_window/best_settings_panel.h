// BestSettingsPanel, the best setting of each VQ824T node of a bus (engine/analysis/bus.h) in
// words, each with a "Use" button before it that takes it into the node; the button is off, and
// says why, where the best setting is the node's own already. Shown again after every check:
// the lines are kept and only their texts change, so that a bus of a thousand nodes stays quick
// and the focus stays where it was. Tab reaches each button and its line (its text selectable).
#pragma once

#include "ui/bus_window/bus_nodes_model.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <vector>

class QGridLayout;

namespace vq::ui {

class BestSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit BestSettingsPanel(QWidget* parent);

    // Shows the best settings of `model`'s report; the new lines come in the Tab order after
    // `before` (the control before the panel).
    void Show(const BusNodesModel& model, QWidget* before);

    // The "Use" button of each line shown, in node order (for tests).
    std::vector<QPushButton*> UseButtons() const;

signals:
    // "Use" of node `row`'s best setting.
    void UseAsked(int row);

private:
    struct Line {
        QLabel* text = nullptr;
        QPushButton* use = nullptr;
    };

    void AddLine(QWidget* before);

    QGridLayout* layout_ = nullptr;
    QLabel* none_ = nullptr;
    std::vector<Line> lines_;
    std::vector<int> rows_; // the node of each line shown
};

} // namespace vq::ui
