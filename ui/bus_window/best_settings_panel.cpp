#include "ui/bus_window/best_settings_panel.h"

#include "engine/words/bus_texts.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace vq::ui {
namespace {

// A line of one suggestion: its size from the font's advance of its text, which is all that a
// line of plain text needs, rather than from a text layout of its own (a bus of a thousand
// nodes has a thousand of them, laid out whenever the panel is).
class SuggestionLine : public QLabel {
public:
    explicit SuggestionLine(QWidget* parent)
        : QLabel(parent) {}

    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right(),
                fontMetrics().height() + margins.top() + margins.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

BestSettingsPanel::BestSettingsPanel(QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    layout_ = new QGridLayout;
    layout_->setColumnStretch(1, 1);
    outer->addLayout(layout_);
    outer->addStretch();
    none_ = new QLabel(QStringLiteral("No VQ824T node with another node to pair with, at a CPU "
                                      "clock and nominal rate the list takes."),
                       this);
    none_->setObjectName(QStringLiteral("NoBestSetting"));
    none_->setWordWrap(true);
    layout_->addWidget(none_, 0, 0, 1, 2);
}

void BestSettingsPanel::AddLine(QWidget* before) {
    const auto at = static_cast<int>(lines_.size());
    Line line{new SuggestionLine(this), new QPushButton(QStringLiteral("Use"), this)};
    line.text->setObjectName(QStringLiteral("BestSetting%1").arg(at));
    line.text->setTextFormat(Qt::PlainText);
    line.text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    line.text->setFocusPolicy(Qt::TabFocus);
    line.use->setObjectName(QStringLiteral("UseBest%1").arg(at));
    line.use->setAutoDefault(false);
    connect(line.use, &QPushButton::clicked, this,
            [this, at] { emit UseAsked(rows_[static_cast<std::size_t>(at)]); });
    // The button first, so that it stays in sight however long the line is.
    layout_->addWidget(line.use, at + 1, 0);
    layout_->addWidget(line.text, at + 1, 1);
    QWidget* last = lines_.empty() ? before : lines_.back().text;
    if (last != nullptr) {
        setTabOrder(last, line.use);
    }
    setTabOrder(line.use, line.text);
    lines_.push_back(line);
}

void BestSettingsPanel::Show(const BusNodesModel& model, QWidget* before) {
    const engine::Bus& bus = model.Bus();
    const engine::BusReport& report = model.Report();
    rows_.clear();
    for (std::size_t node = 0; node < bus.nodes.size(); ++node) {
        if (report.nodes[node].best) {
            rows_.push_back(static_cast<int>(node));
        }
    }
    // New lines are laid out once, with the panel, not one by one into a panel on screen.
    const bool growing = lines_.size() < rows_.size() && isVisible();
    if (growing) {
        hide();
    }
    while (lines_.size() < rows_.size()) {
        AddLine(before);
    }
    const QString already = QString::fromLatin1(
        engine::kAlreadyBestWords.data(), static_cast<qsizetype>(engine::kAlreadyBestWords.size()));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const bool shown = i < rows_.size();
        line.text->setVisible(shown);
        line.use->setVisible(shown);
        if (!shown) {
            continue;
        }
        const auto node = static_cast<std::size_t>(rows_[i]);
        const engine::BestSetting& best = *report.nodes[node].best;
        const QString name = QString::fromStdString(bus.nodes[node].name);
        line.text->setText(
            name + QStringLiteral(": ") +
            QString::fromStdString(engine::BestSettingText(best, engine::TextSurface::Window)));
        line.text->setToolTip(line.text->text()); // all of it where the panel cuts it
        line.use->setEnabled(!best.current);
        line.use->setAccessibleName(QStringLiteral("Use the best setting of %1").arg(name));
        line.use->setToolTip(best.current ? already : QString());
        line.use->setAccessibleDescription(best.current ? already : line.text->text());
    }
    none_->setVisible(rows_.empty());
    if (growing) {
        show();
    }
}

std::vector<QPushButton*> BestSettingsPanel::UseButtons() const {
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        buttons.push_back(lines_[i].use);
    }
    return buttons;
}

} // namespace vq::ui
