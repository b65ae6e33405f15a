// Work that may wait on the disk, done on a thread of its own, so that a window answers meanwhile.
#pragma once

#include "runtime/forms/fault_regime.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace vq::ui {

// Runs `work` on a thread of its own and hands its result to `done` on the GUI thread, unless
// `context` is gone by then, under the windows' fault regime with `report`; the thread deletes
// itself when it ends. `work` catches its own faults.
template <typename Result>
void OffGuiThread(QObject* context, forms::ErrorReporter report, std::function<Result()> work,
                  std::function<void(Result&)> done) {
    const auto result = std::make_shared<Result>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, context,
                     [done = std::move(done), result, report = std::move(report)] {
                         forms::RunCommand([&] { done(*result); }, report);
                     });
    thread->start();
}

} // namespace vq::ui
