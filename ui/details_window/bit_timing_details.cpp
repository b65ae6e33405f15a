#include "ui/details_window/bit_timing_details.h"

#include "engine/codecs/vq824t_btr.h"
#include "engine/details_texts.h"
#include "runtime/conversions.h"
#include "runtime/forms/controls.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <string>

namespace vq::ui {
namespace {

QSpinBox* AddNumberBox(QWidget& window, const char* name, int maximum, const QString& suffix,
                       const QString& accessibleName) {
    auto* box = new QSpinBox(&window);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    box->setSuffix(suffix);
    box->setAccessibleName(accessibleName);
    return box;
}

QPushButton* AddButton(QWidget& window, const char* name, const QString& caption,
                       const QString& accessibleName) {
    auto* button = new QPushButton(caption, &window);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(true);
    return button;
}

// The figures of `details` at its SJW, one statement per line.
std::string FiguresText(const engine::ProposalDetails& details) {
    const engine::BitTimingFigures& figures = details.figures;
    const engine::BitTiming& timing = details.timing;
    const std::string wanted = ShortDecimalText(details.wanted_rate_bd) + " Bd";
    std::string text = "Real baud rate: " + FixedDecimalText(figures.rate_bd, 0) + " Bd, ";
    text += *figures.rate_error_percent == 0.0
                ? "exactly the wanted " + wanted
                : engine::TrimmedDecimalText(*figures.rate_error_percent) + " % off the wanted " +
                      wanted;
    text += "\nReal sample point: " + FixedDecimalText(figures.sample_point_percent, 2) +
            " % (after " + std::to_string(1 + timing.tseg1_tq()) + " of " +
            std::to_string(figures.nb_tq) + " quanta)";
    text += "\nNb: " + std::to_string(figures.nb_tq) +
            " quanta per bit; Tq: " + engine::TrimmedDecimalText(figures.tq_ns) + " ns";
    text += "\nPropagation delay: " + engine::TrimmedDecimalText(details.t_prop_ns) +
            " ns round trip, " + std::to_string(timing.prop_seg_tq) + " of the " +
            std::to_string(timing.tseg1_tq()) + " quanta of time segment 1";
    if (!details.usable()) {
        text += "\nThis setting cannot serve this bus: the propagation delay leaves no phase "
                "segment 1.";
        return text;
    }
    text += "\nOscillator at SJW " + std::to_string(timing.sjw_tq) + ": " +
            engine::ToleranceSentence(details);
    return text;
}

} // namespace

BitTimingDetails::BitTimingDetails(std::span<const forms::EventBinding<BitTimingDetails>> wiring)
    : Form(*this, wiring,
           {.kind = forms::WindowFrame::Kind::Companion,
            .name = "BitTimingDetails",
            .caption = "Bit timing details",
            .clientArea = QRect(200, 240, 600, 360),
            .minimiseButton = true,
            .underlinedFont = false}) {}

void BitTimingDetails::CreateControls(QWidget& window) {
    shown_.reset();
    details_.reset();
    Picture = new BitPicture(&window);
    Picture->setObjectName(QStringLiteral("Picture"));

    Figures = new QLabel(&window);
    Figures->setObjectName(QStringLiteral("Figures"));
    Figures->setTextFormat(Qt::PlainText);
    Figures->setWordWrap(true);
    Figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Figures->setAccessibleDescription(QStringLiteral("Figures of the setting"));

    BusLength = AddNumberBox(window, "BusLength", 10000, QStringLiteral(" m"),
                             QStringLiteral("Bus length in metres"));
    NodeDelay = AddNumberBox(window, "NodeDelay", 10000, QStringLiteral(" ns"),
                             QStringLiteral("Node delay in nanoseconds"));
    Sjw = AddNumberBox(window, "Sjw", engine::kVq824tLimits.sjw_max_tq, QStringLiteral(" quanta"),
                       QStringLiteral("Synchronisation jump width in quanta"));

    Register = new QLabel(&window);
    Register->setObjectName(QStringLiteral("Register"));
    Register->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Register->setAccessibleDescription(QStringLiteral("Register value with the chosen SJW"));
    QFont registerFont = Register->font();
    registerFont.setFamily(QStringLiteral("monospace"));
    registerFont.setStyleHint(QFont::Monospace);
    registerFont.setBold(true);
    Register->setFont(registerFont);
    Copy = AddButton(window, "Copy", QStringLiteral("Copy"),
                     QStringLiteral("Copy the register value"));
    CopyAsC = AddButton(window, "CopyAsC", QStringLiteral("Copy as C"),
                        QStringLiteral("Copy the register value as C"));

    auto* inputs = new QFormLayout;
    inputs->addRow(QStringLiteral("&Bus length:"), BusLength);
    inputs->addRow(QStringLiteral("&Node delay (transceiver and controller):"), NodeDelay);
    inputs->addRow(QStringLiteral("&SJW:"), Sjw);

    auto* registerRow = new QHBoxLayout;
    auto* registerCaption = new QLabel(QStringLiteral("BTR with this SJW:"), &window);
    registerRow->addWidget(registerCaption);
    registerRow->addWidget(Register);
    registerRow->addStretch();
    registerRow->addWidget(Copy);
    registerRow->addWidget(CopyAsC);

    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(Picture);
    layout->addWidget(Figures);
    layout->addLayout(inputs);
    layout->addLayout(registerRow);
    layout->addStretch();

    QWidget::setTabOrder(BusLength, NodeDelay);
    QWidget::setTabOrder(NodeDelay, Sjw);
    QWidget::setTabOrder(Sjw, Copy);
    QWidget::setTabOrder(Copy, CopyAsC);
}

void BitTimingDetails::ShowProposal(const engine::Proposal& proposal,
                                    const engine::SearchInputs& inputs) {
    Show();
    if (!IsLoaded()) {
        return;
    }
    shown_ = Shown{proposal, inputs};
    chosenSjw_ = engine::kVq824tLimits.sjw_max_tq;
    Refresh();
}

void BitTimingDetails::BusLength_Change() {
    Refresh();
}

void BitTimingDetails::NodeDelay_Change() {
    Refresh();
}

void BitTimingDetails::Sjw_Change() {
    chosenSjw_ = Sjw->value();
    Refresh();
}

void BitTimingDetails::Copy_Click() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(
        engine::RegisterHexText(engine::codecs::EncodeVq824tBtr(details_->timing))));
}

void BitTimingDetails::CopyAsC_Click() {
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(engine::CDefinitionText(*details_)));
}

// Works the details out again for the bus inputs and shows them. The SJW box shows the chosen
// SJW, lowered to the largest this bus allows, and is off when no phase 1 is left.
void BitTimingDetails::Refresh() {
    if (!shown_) {
        return;
    }
    engine::ProposalDetails details =
        engine::DetailsOf(shown_->proposal, shown_->inputs,
                          engine::RoundTripDelayNs(BusLength->value(), NodeDelay->value()));
    const bool usable = details.usable();
    {
        const QSignalBlocker blocker(Sjw);
        Sjw->setRange(1, usable ? details.timing.sjw_tq : 1);
        Sjw->setValue(chosenSjw_);
        Sjw->setEnabled(usable);
    }
    details_ = usable ? engine::AtSjw(details, Sjw->value()) : details;
    Picture->SetBit(*details_);
    Figures->setText(QString::fromStdString(FiguresText(*details_)));
    Register->setText(usable ? QString::fromStdString(engine::RegisterHexText(
                                   engine::codecs::EncodeVq824tBtr(details_->timing)))
                             : QStringLiteral("none"));
    Register->setAccessibleName(Register->text());
    Copy->setEnabled(usable);
    CopyAsC->setEnabled(usable);
}

} // namespace vq::ui
