/*
 * Splits a byte stream into numbered lines with at most two kept fields, using one fixed buffer.
 * Next takes its bytes from NextByte, which calls Fill when the buffer is used up, and asks
 * EndsLine whether a byte closes the line. The carriage return and long line flags live in the
 * object, because a line end or a skipped rest can span two calls of Next.
 */
#include "cli/pair_reader.h"

#include <string_view>

namespace vq::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

} // namespace

bool PairReader::Fill() {
    // Rewinding an empty buffer gives Read the whole array; an empty span would yield 0 bytes and
    // pass for the end of the input.
    if (begin_ == end_) {
        begin_ = end_ = 0;
    }
    const std::size_t count = input_.Read(std::span(buffer_).subspan(end_));
    end_ += count;
    return count > 0;
}

void PairReader::SkipByteOrderMark() {
    // One read may bring fewer than three bytes, so reading goes on until the mark can be judged
    // or the input ends.
    while (end_ - begin_ < kByteOrderMark.size() && Fill()) {
    }
    if (std::string_view(buffer_.data() + begin_, end_ - begin_).starts_with(kByteOrderMark)) {
        begin_ += kByteOrderMark.size();
    }
}

bool PairReader::NextByte(char& c) {
    if (begin_ == end_ && !Fill()) {
        ended_ = true;
        return false;
    }
    c = buffer_[begin_++];
    return true;
}

bool PairReader::EndsLine(char c) {
    const bool restOfCrLf = c == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = c == '\r';
    return !restOfCrLf && (c == '\n' || c == '\r');
}

bool PairReader::Next(PairLine& line) {
    if (!started_) {
        started_ = true;
        SkipByteOrderMark();
    }
    char c = 0;
    if (skippingLongLine_) {
        skippingLongLine_ = false;
        while (NextByte(c) && !EndsLine(c)) {
        }
    }
    while (!ended_) {
        line.number = ++lineNumber_;
        line.fieldCount = 0;
        line.tooLong = false;
        line.fields[0].clear();
        line.fields[1].clear();
        bool inField = false;
        std::size_t length = 0;
        while (NextByte(c)) {
            // The CR already ended the line before, so this LF must neither count as a line nor
            // add to the length.
            if (c == '\n' && afterCarriageReturn_) {
                afterCarriageReturn_ = false;
                continue;
            }
            if (EndsLine(c)) {
                break;
            }
            if (++length > kLongestLine) {
                line.tooLong = true;
                skippingLongLine_ = true;
                return true;
            }
            if (IsBlank(c)) {
                inField = false;
            } else {
                if (!inField) {
                    inField = true;
                    line.fieldCount = std::min<std::size_t>(line.fieldCount + 1, 3);
                }
                if (line.fieldCount <= 2) {
                    line.fields[line.fieldCount - 1] += c;
                }
            }
        }
        if (line.fieldCount > 0) {
            return true;
        }
    }
    return false;
}

} // namespace vq::cli
