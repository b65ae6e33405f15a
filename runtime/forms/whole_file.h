// Saving a file whole or not at all, the one way the windows write a file.
//
// The bytes go to a file beside the target (QSaveFile), which replaces it only once every byte
// has been written, flushed and synced. The device's error is checked before the commit, because
// Qt 6.4.2's QSaveFile::commit() returns true after a buffered write has failed (a full disk
// then left an empty file in place of the old one). On any fault the file beside is removed, the
// old file stays as it was, and the fault says why.
#pragma once

#include "runtime/forms/form.h"

#include <QByteArrayView>
#include <QString>

namespace vq::forms {

// Writes `bytes` to `path`, replacing the file there. `subject` names the file in the fault:
// a WindowError such as 'The bus file "/home/a/bus.toml" could not be saved: No space left on
// device; the file on disk is unchanged.' ("…; no file was made." when none was there).
void SaveWholeFile(const QString& path, QByteArrayView bytes, const QString& subject);

} // namespace vq::forms
