// The lines of a batch: "CPU_MHZ BAUD_BD", one pair per line. A UTF-8 byte-order mark at the
// start of the input is skipped; LF, CR LF and a lone CR (old Mac files) all end a line. Only
// the first two blank-separated fields of a line are kept and a third is only noted. A line
// longer than kLongestLine is reported as soon as that is known and the rest of it is skipped
// unread into memory, so that the memory of a batch never grows with its input, even an input
// without a line end (/dev/zero).
#pragma once

#include "cli/streams.h"

#include <array>
#include <cstddef>
#include <string>

namespace vq::cli {

// The most bytes a line may hold, its end not counted: two numbers with room for any blanks
// and digits a person or a program writes.
inline constexpr std::size_t kLongestLine = 4096;

struct PairLine {
    std::size_t number = 0;            // counted from 1, every line end counts
    std::array<std::string, 2> fields; // the first two fields, when there are so many
    std::size_t fieldCount = 0;        // 0, 1, 2, or 3 for three or more
    bool tooLong = false;              // more than kLongestLine bytes: the fields are not read

    bool IsPair() const { return !tooLong && fieldCount == 2; }
};

class PairReader {
public:
    explicit PairReader(Input& input)
        : input_(input) {}

    // Reads the next line that holds a field, or is too long, into `line`; false at the end of
    // the input. A read error throws InputOutputFailure.
    bool Next(PairLine& line);

    // Whether input is at hand without a read, which may wait for whoever writes the input.
    bool HasBufferedInput() const { return begin_ != end_; }

private:
    // Reads more input behind what is buffered; false at the end of the input.
    bool Fill();
    void SkipByteOrderMark();
    // The next byte of the input, or false at its end.
    bool NextByte(char& c);
    // Whether `c` ends a line; a LF right after a CR is only the rest of that line end.
    bool EndsLine(char c);

    Input& input_;
    std::array<char, 65536> buffer_;
    std::size_t begin_ = 0; // the unread bytes are [begin_, end_)
    std::size_t end_ = 0;
    std::size_t lineNumber_ = 0;
    bool started_ = false;
    bool afterCarriageReturn_ = false; // a LF right after a CR ends no further line
    bool ended_ = false;
    bool skippingLongLine_ = false; // the rest of a line that was too long is still to be read
};

} // namespace vq::cli
