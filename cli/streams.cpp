/*
 * Moves bytes between the command line and file descriptors or memory. Both file inputs read
 * through ReadSome, which differs for them only in the name a failure carries, and FileOutput
 * loops until everything is written. A failed system call ends in an InputOutputFailure, whose
 * sentence is built from errno at the point of failure. The memory streams throw the same type
 * with an error number chosen by their maker.
 */
#include "cli/streams.h"

#include "runtime/shown_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vq::cli {
namespace {

// "cannot read the input: " or, of a named file, "cannot read pairs.txt: ", then the reason.
std::string FailureSentence(InputOutputFailure::Direction direction, int errorNumber,
                            std::string_view fileName) {
    const bool reading = direction == InputOutputFailure::Direction::Read;
    std::string sentence = reading ? "cannot read " : "cannot write ";
    sentence += fileName.empty() ? (reading ? "the input" : "the results") : ShownText(fileName);
    return sentence + ": " + std::generic_category().message(errorNumber);
}

// Reads from `fileDescriptor`, again after a signal; a failure is thrown with `fileName`.
std::size_t ReadSome(int fileDescriptor, std::span<char> buffer, std::string_view fileName) {
    for (;;) {
        const ssize_t count = ::read(fileDescriptor, buffer.data(), buffer.size());
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        // EINTR means that a signal came before any byte was read, so the call can be repeated
        // without losing input.
        if (errno != EINTR) {
            throw InputOutputFailure(InputOutputFailure::Direction::Read, errno, fileName);
        }
    }
}

} // namespace

InputOutputFailure::InputOutputFailure(Direction direction, int errorNumber)
    : InputOutputFailure(direction, errorNumber, {}) {}

InputOutputFailure::InputOutputFailure(Direction direction, int errorNumber,
                                       std::string_view fileName)
    : Error(FailureSentence(direction, errorNumber, fileName))
    , direction_(direction)
    , errorNumber_(errorNumber) {}

std::size_t FileInput::Read(std::span<char> buffer) {
    return ReadSome(fileDescriptor_, buffer, {});
}

NamedFileInput::NamedFileInput(const std::string& path)
    : path_(path)
    , fileDescriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // A throw from here skips the destructor, so close(2) is never called with the -1 of a failed
    // open.
    if (fileDescriptor_ < 0) {
        throw InputOutputFailure(InputOutputFailure::Direction::Read, errno, path_);
    }
}

NamedFileInput::~NamedFileInput() {
    ::close(fileDescriptor_);
}

std::size_t NamedFileInput::Read(std::span<char> buffer) {
    return ReadSome(fileDescriptor_, buffer, path_);
}

void FileOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fileDescriptor_, bytes.data(), bytes.size());
        if (count >= 0) {
            // write(2) may take only part of the bytes: if it takes 60 of 100, the next turn
            // offers the remaining 40.
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            throw InputOutputFailure(InputOutputFailure::Direction::Write, errno);
        }
    }
}

std::size_t TextInput::Read(std::span<char> buffer) {
    // The error waits until the text is used up, so a reader gets all the bytes before the
    // failure.
    if (text_.empty() && errorNumber_ != 0) {
        throw InputOutputFailure(InputOutputFailure::Direction::Read, errorNumber_);
    }
    // The smallest of the three limits wins: 10 bytes of text with a read size of 4 and a buffer
    // of 64 come as 4, 4 and 2, then 0 for the end.
    const std::size_t count = std::min({buffer.size(), readSize_, text_.size()});
    std::memcpy(buffer.data(), text_.data(), count);
    text_.remove_prefix(count);
    return count;
}

void TextOutput::Write(std::string_view bytes) {
    // Counted before the capacity check, so a refused write counts too.
    ++writes;
    // Compares with the room left instead of adding sizes, which could overflow at the default
    // capacity. With 8 of 10 bytes used, 2 more fit and 3 are refused whole.
    if (bytes.size() > capacity_ - text.size()) {
        throw InputOutputFailure(InputOutputFailure::Direction::Write, errorNumber_);
    }
    text.append(bytes);
}

} // namespace vq::cli
