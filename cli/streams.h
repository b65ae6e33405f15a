// The byte streams of the command line: the process's standard input, output and error as file
// descriptors, or stand-ins in memory for tests. Every read and write is checked, at the level
// that knows: a failed read(2) or write(2) becomes an InputOutputFailure that carries the
// system's reason, and the end of the input is told apart from a read error.
#pragma once

#include "runtime/errors.h"

#include <cerrno>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace vq::cli {

// The size of the pieces in which long results are written: large enough that a system call
// per piece costs nothing, small enough that a run's memory does not grow with its results.
inline constexpr std::size_t kWriteSize = 65536;

// Reading the input or writing the results failed. The sentence names the system's reason:
// "cannot read the input: Is a directory", "cannot write the results: No space left on device".
class InputOutputFailure : public Error {
public:
    enum class Direction { Read, Write };

    InputOutputFailure(Direction direction, int errorNumber);
    // Of the file named `fileName` (as the user gave it): "cannot read pairs.txt: No such file
    // or directory".
    InputOutputFailure(Direction direction, int errorNumber, std::string_view fileName);

    Direction direction() const noexcept { return direction_; }
    int errorNumber() const noexcept { return errorNumber_; }

private:
    Direction direction_;
    int errorNumber_;
};

class Input {
public:
    virtual ~Input() = default;
    // Reads up to `buffer.size()` bytes into `buffer` and returns how many; 0 only at the end of
    // the input. A read error throws InputOutputFailure.
    virtual std::size_t Read(std::span<char> buffer) = 0;
};

class Output {
public:
    virtual ~Output() = default;
    // Writes all of `bytes` or throws InputOutputFailure.
    virtual void Write(std::string_view bytes) = 0;
};

class FileInput final : public Input {
public:
    explicit FileInput(int fileDescriptor)
        : fileDescriptor_(fileDescriptor) {}

    std::size_t Read(std::span<char> buffer) override;

private:
    int fileDescriptor_;
};

// The file at `path`, opened for reading when made and closed with the object; a failure to
// open or read it names the file.
class NamedFileInput final : public Input {
public:
    explicit NamedFileInput(const std::string& path);
    ~NamedFileInput() override;
    NamedFileInput(const NamedFileInput&) = delete;
    NamedFileInput& operator=(const NamedFileInput&) = delete;

    std::size_t Read(std::span<char> buffer) override;

private:
    std::string path_;
    int fileDescriptor_;
};

// Hands each piece to write(2) at once; the callers write whole results, not single fields.
class FileOutput final : public Output {
public:
    explicit FileOutput(int fileDescriptor)
        : fileDescriptor_(fileDescriptor) {}

    void Write(std::string_view bytes) override;

private:
    int fileDescriptor_;
};

// The input is `text`, handed out at most `readSize` bytes per read; after the text, a read
// fails with `errorNumber` when it is not 0, else the input ends.
class TextInput final : public Input {
public:
    explicit TextInput(std::string_view text,
                       std::size_t readSize = std::numeric_limits<std::size_t>::max(),
                       int errorNumber = 0)
        : text_(text)
        , readSize_(readSize)
        , errorNumber_(errorNumber) {}

    std::size_t Read(std::span<char> buffer) override;

private:
    std::string_view text_;
    std::size_t readSize_;
    int errorNumber_;
};

// Keeps what is written in `text` and counts the writes, each of which would be a system call
// for a file. A write that does not fit into `capacity` bytes in all stores nothing and fails
// with `errorNumber`, as a full device does (ENOSPC).
class TextOutput final : public Output {
public:
    explicit TextOutput(std::size_t capacity = std::numeric_limits<std::size_t>::max(),
                        int errorNumber = ENOSPC)
        : capacity_(capacity)
        , errorNumber_(errorNumber) {}

    void Write(std::string_view bytes) override;

    std::string text;
    std::size_t writes = 0;

private:
    std::size_t capacity_;
    int errorNumber_;
};

} // namespace vq::cli
