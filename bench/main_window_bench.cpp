// A click on Calculate until the list is filled and drawn, for 16 MHz / 500000 Bd.
#include "app/application.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

void ClickCalculateToFilledList(benchmark::State& state) {
    vq::ui::HelpMsg helpMsg(vq::app::kHelpMsgEventWiring);
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    vq::ui::Form1 form(vq::app::kForm1EventWiring, helpMsg, details);
    form.Show();
    auto* calculate = form.Window()->findChild<QPushButton*>(QStringLiteral("Calculate"));
    auto* list = form.Window()->findChild<QListWidget*>(QStringLiteral("List1"));
    // Handles the events that Show has queued, so the window's first showing and drawing are not
    // counted in the first timed click.
    QApplication::processEvents();
    for (auto _ : state) {
        calculate->click();
        // Paints at once. An update() would only queue a paint event, and the loop never runs the
        // event loop to deliver it.
        list->repaint();
    }
    // Checked after the loop, so the test costs no measured time.
    if (list->count() != 11) {
        state.SkipWithError("the list was not filled");
    }
}

BENCHMARK(ClickCalculateToFilledList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name; the remaining arguments are for benchmark::Initialize.
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    vq::app::PrepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
