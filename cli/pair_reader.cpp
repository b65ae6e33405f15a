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
    if (begin_ == end_) {
        begin_ = end_ = 0;
    }
    const std::size_t count = input_.Read(std::span(buffer_).subspan(end_));
    end_ += count;
    return count > 0;
}

void PairReader::SkipByteOrderMark() {
    while (end_ - begin_ < kByteOrderMark.size() && Fill()) {
    }
    if (std::string_view(buffer_.data() + begin_, end_ - begin_).starts_with(kByteOrderMark)) {
        begin_ += kByteOrderMark.size();
    }
}

bool PairReader::Next(PairLine& line) {
    if (!started_) {
        started_ = true;
        SkipByteOrderMark();
    }
    while (!ended_) {
        line.number = ++lineNumber_;
        line.fieldCount = 0;
        line.fields[0].clear();
        line.fields[1].clear();
        bool inField = false;
        for (;;) {
            if (begin_ == end_ && !Fill()) {
                ended_ = true;
                break;
            }
            const char c = buffer_[begin_++];
            if (c == '\n' && afterCarriageReturn_) {
                afterCarriageReturn_ = false;
                continue;
            }
            afterCarriageReturn_ = c == '\r';
            if (c == '\n' || c == '\r') {
                break;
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
