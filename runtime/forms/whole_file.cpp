#include "runtime/forms/whole_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace vq::forms {
namespace {

std::string NotSaved(const QString& subject, const QString& path, const QString& reason,
                     bool existed) {
    return QStringLiteral("%1 \"%2\" could not be saved: %3; %4")
        .arg(subject, path, reason,
             existed ? QStringLiteral("the file on disk is unchanged.")
                     : QStringLiteral("no file was made."))
        .toStdString();
}

} // namespace

void SaveWholeFile(const QString& path, QByteArrayView bytes, const QString& subject) {
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    QString reason;
    // Unbuffered, each write reaches the system at once; a short write is followed by another for
    // the rest, whose failure carries the system's reason (a short one carries none).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
    } else {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const qint64 step = file.write(bytes.data() + written, bytes.size() - written);
            if (step <= 0) {
                break;
            }
            written += step;
        }
        if (written < bytes.size() || file.error() != QFileDevice::NoError) {
            // Taken before cancelWriting(), which puts its own words in the error string.
            reason = file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            reason = file.errorString();
        }
    }
    if (!reason.isEmpty()) {
        throw WindowError(NotSaved(subject, path, reason, existed));
    }
}

} // namespace vq::forms
