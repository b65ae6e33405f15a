// Writes that fail as on a full disk, for the tests of saving: a file size limit, under which a
// write past the limit fails with EFBIG (SIGXFSZ ignored meanwhile), and a small tmpfs filled to
// the last byte, where a write fails with ENOSPC (mounting it needs root; a test skips without).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

// While it lives, no file of this process may grow past `bytes`.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signalBefore_)(int) = SIG_DFL;
};

// A 64 KiB tmpfs mounted on `folder` while it lives; Mounted() is false, with Reason() set, where
// the system refuses the mount.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& folder)
        : folder_(folder.toLocal8Bit()) {
        if (mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k") == 0) {
            mounted_ = true;
        } else {
            reason_ = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~SmallTmpfs() {
        if (mounted_) {
            umount2(folder_.constData(), MNT_DETACH);
        }
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const QString& Reason() const { return reason_; }

    // Fills the file system with a file at `path` until a write fails; whether that was ENOSPC.
    static bool Fill(const QString& path) {
        std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
        if (file == nullptr) {
            return false;
        }
        const QByteArray block(4096, 'x');
        while (std::fwrite(block.constData(), 1, static_cast<std::size_t>(block.size()), file) ==
                   static_cast<std::size_t>(block.size()) &&
               std::fflush(file) == 0) {
        }
        const bool full = errno == ENOSPC;
        std::fclose(file);
        return full;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    QString reason_;
};

// The folder "disk" in `scratch`, where a test saves a file that must fail to be written; with
// `full`, a SmallTmpfs mounted on it. MountRefused() holds why the mount was refused (a test
// skips then), empty when the folder is ready.
class ScratchDisk {
public:
    ScratchDisk(const QTemporaryDir& scratch, bool full)
        : folder_(scratch.filePath(QStringLiteral("disk"))) {
        made_ = QDir().mkdir(folder_);
        if (made_ && full) {
            tmpfs_.emplace(folder_);
            if (!tmpfs_->Mounted()) {
                refused_ =
                    QStringLiteral("no tmpfs could be mounted to fill (%1)").arg(tmpfs_->Reason());
            }
        }
    }

    bool Made() const { return made_; }
    const QString& MountRefused() const { return refused_; }
    const QString& Folder() const { return folder_; }

private:
    QString folder_;
    bool made_ = false;
    std::optional<SmallTmpfs> tmpfs_;
    QString refused_;
};
