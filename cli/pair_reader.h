// The lines of a batch: "CPU_MHZ BAUD_BD", one pair per line. A UTF-8 byte-order mark at the
// start of the input is skipped; LF, CR LF and a lone CR (old Mac files) all end a line. Only
// the first two blank-separated fields of a line are kept and a third is only noted, so that a
// line of any length costs no more memory than its first two fields.
#pragma once

#include "cli/streams.h"

#include <array>
#include <cstddef>
#include <string>

namespace vq::cli {

struct PairLine {
    std::size_t number = 0;            // counted from 1, every line end counts
    std::array<std::string, 2> fields; // the first two fields, when there are so many
    std::size_t fieldCount = 0;        // 0, 1, 2, or 3 for three or more

    bool IsPair() const { return fieldCount == 2; }
};

class PairReader {
public:
    explicit PairReader(Input& input)
        : input_(input) {}

    // Reads the next line that holds a field into `line`; false at the end of the input. A read
    // error throws InputOutputFailure.
    bool Next(PairLine& line);

    // Whether input is at hand without a read, which may wait for whoever writes the input.
    bool HasBufferedInput() const { return begin_ != end_; }

private:
    // Reads more input behind what is buffered; false at the end of the input.
    bool Fill();
    void SkipByteOrderMark();

    Input& input_;
    std::array<char, 65536> buffer_;
    std::size_t begin_ = 0; // the unread bytes are [begin_, end_)
    std::size_t end_ = 0;
    std::size_t lineNumber_ = 0;
    bool started_ = false;
    bool afterCarriageReturn_ = false; // a LF right after a CR ends no further line
    bool ended_ = false;
};

} // namespace vq::cli
