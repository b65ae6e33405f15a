/*
 * Moves bytes through file descriptors or memory and turns each failure into an exception with its
 * error number, so callers handle no error codes. The descriptor versions repeat interrupted
 * calls, and writing goes on until nothing is left.
 */
#include "cli/streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vq::cli {
namespace {

std::string FailureSentence(InputOutputFailure::Direction direction, int errorNumber) {
    const std::string_view what = direction == InputOutputFailure::Direction::Read
                                      ? "cannot read the input: "
                                      : "cannot write the results: ";
    return std::string(what) + std::generic_category().message(errorNumber);
}

} // namespace

InputOutputFailure::InputOutputFailure(Direction direction, int errorNumber)
    : Error(FailureSentence(direction, errorNumber))
    , errorNumber_(errorNumber) {}

std::size_t FileInput::Read(std::span<char> buffer) {
    for (;;) {
        const ssize_t count = ::read(fileDescriptor_, buffer.data(), buffer.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        // EINTR means a signal came before any byte was read, so the same call is simply repeated.
        if (errno != EINTR) {
            throw InputOutputFailure(InputOutputFailure::Direction::Read, errno);
        }
    }
}

void FileOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fileDescriptor_, bytes.data(), bytes.size());
        if (count >= 0) {
            // write(2) may take fewer bytes than offered, for example on a pipe; the next turn
            // offers the rest.
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            throw InputOutputFailure(InputOutputFailure::Direction::Write, errno);
        }
    }
}

std::size_t TextInput::Read(std::span<char> buffer) {
    if (text_.empty() && errorNumber_ != 0) {
        throw InputOutputFailure(InputOutputFailure::Direction::Read, errorNumber_);
    }
    // With 10 bytes left, readSize_ 4 and a buffer of 8, successive reads return 4, 4 and 2, then
    // 0 if no error is set.
    const std::size_t count = std::min({buffer.size(), readSize_, text_.size()});
    std::memcpy(buffer.data(), text_.data(), count);
    text_.remove_prefix(count);
    return count;
}

void TextOutput::Write(std::string_view bytes) {
    // Compares with the room left, because adding the two sizes to test against capacity_ could
    // overflow.
    if (bytes.size() > capacity_ - text.size()) {
        throw InputOutputFailure(InputOutputFailure::Direction::Write, errorNumber_);
    }
    text.append(bytes);
}

} // namespace vq::cli
