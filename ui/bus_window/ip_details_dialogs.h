// What the bus window and the details window share of `ip -details -json link show DEVICE`
// output: the dialog it is pasted into, the dialog that chooses its file, and the words of a
// fault in reading it. The text itself is read by files/bus_file.h, a file off the GUI thread
// (ui/bus_window/off_gui_thread.h) and only when it is a regular file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vq::ui {

// How messages name a pasted text.
inline constexpr const char* kPastedTextName = "the pasted text";

// The text pasted into a dialog over `parent` (the clipboard's at first), or none when it is
// cancelled.
std::optional<QByteArray> AskForPastedIpDetails(QWidget& parent);

// The file chosen in a dialog over `parent` that starts in `folder`, which becomes the chosen
// file's folder; empty when cancelled.
QString AskForIpDetailsFile(QWidget& parent, QString& folder);

// Runs `read`, which reads a file or a text of the windows' (this output, a bus file); empty when
// it succeeds, else `not_done` and the fault's words on the next line ("No node was
// added.\ncan0.json: clock: is missing: ...").
QString ReadingFault(const std::function<void()>& read, const QString& not_done);

} // namespace vq::ui
