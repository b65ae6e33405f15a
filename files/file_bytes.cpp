/*
 * Loads a whole file into memory with the POSIX open and read calls and words failures as a
 * BusFileError at the caller's file, line and key. Where only regular files are allowed, the
 * path's kind is tested before the open; the bytes are then read in blocks until the end. The
 * length is limited during the reading, so no size has to be known beforehand.
 */
#include "files/file_bytes.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vq::files {
namespace {

// Refuses what is no regular file before it is opened: opening a named pipe waits for a writer,
// and a device may never end.
void RequireRegularFile(const std::filesystem::path& path, const std::string& file, int line,
                        const std::string& key, const std::string& subject) {
    std::error_code fault;
    const std::filesystem::file_status status = std::filesystem::status(path, fault);
    // A path that does not exist passes, so that the open in ReadWhole fails and gives the
    // system's reason. The status follows symbolic links: a link to a regular file is accepted.
    if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
        return;
    }
    const std::string kind = std::filesystem::is_directory(status) ? "a folder"
                             : std::filesystem::is_fifo(status)    ? "a named pipe"
                             : std::filesystem::is_socket(status)  ? "a socket"
                                                                   : "a device";
    throw BusFileError(file, line, key,
                       subject + "is " + kind +
                           ", not a regular file: a window opens regular files only.");
}

} // namespace

std::string ReadWhole(const std::filesystem::path& path, const std::string& file, int line,
                      const std::string& key, const std::string& subject, FileKinds kinds) {
    if (kinds == FileKinds::RegularOnly) {
        RequireRegularFile(path, file, line, key, subject);
    }
    const auto fail = [&](const std::string& why) {
        throw BusFileError(file, line, key, subject + why);
    };
    const auto reason = [] {
        return "cannot be read: " + std::generic_category().message(errno) + ".";
    };
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        fail(reason());
    }
    // Closes the descriptor on the return as well as on the throws inside the loop.
    const struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    std::string text;
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t size = ::read(descriptor, buffer.data(), buffer.size());
        if (size == 0) {
            return text;
        }
        if (size < 0) {
            // A signal came before any byte was read, so trying again loses nothing.
            if (errno == EINTR) {
                continue;
            }
            fail(reason());
        }
        // Tested before the append, so the text never grows past the limit. A file of exactly that
        // length is accepted, and a stream without an end stops here.
        if (text.size() + static_cast<std::size_t>(size) > kLongestBusFileBytes) {
            fail("is longer than " + std::to_string(kLongestBusFileBytes) + " bytes.");
        }
        text.append(buffer.data(), static_cast<std::size_t>(size));
    }
}

} // namespace vq::files
