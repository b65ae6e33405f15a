#include "engine/search/result_texts.h"

#include "runtime/conversions.h"
#include "runtime/errors.h"

#include "runtime/short_copy.h"

#include <charconv>
#include <span>

namespace vq::engine {

std::string HexFormat(const std::int32_t& InputValue, const std::int16_t& FormatLength) {
    std::string result;
    try {
        const std::string digits = HexText(InputValue);
        const std::int32_t padding = FormatLength - TextLength(digits);
        result = RepeatChar(padding, '0');
        result += digits;
    } catch (const Error&) {
        // A value too long for FormatLength: the text stays as far as it got, which is empty.
    }
    return result;
}

std::string ToscText(double ToscValue) {
    return FixedDecimalText(ToscValue, "0");
}

std::string TbitText(double TbitValue) {
    return FixedDecimalText(TbitValue, "0.000");
}

namespace {

// A number written as FixedDecimalText(value, decimals).
struct Fixed {
    double value;
    int decimals;
};

// The register's four hexadecimal digits, WriteHexFormat4.
struct Hex4 {
    std::uint16_t value;
};

// Writes pieces one after the other into a fixed buffer, each checked against the room left.
class BoundedWriter {
public:
    explicit BoundedWriter(std::span<char> text)
        : text_(text) {}

    BoundedWriter& operator<<(std::string_view piece) {
        position_ = CopyPiece(Room(piece.size()), piece);
        return *this;
    }
    BoundedWriter& operator<<(std::int16_t value) {
        position_ = WriteIntegerText(Room(kIntegerRoom), value);
        return *this;
    }
    BoundedWriter& operator<<(Fixed number) {
        position_ =
            WriteFixedDecimalText(Room(kFixedDecimalTextMaxLength), number.value, number.decimals);
        return *this;
    }
    BoundedWriter& operator<<(Hex4 number) {
        position_ = WriteHexFormat4(Room(4), number.value);
        return *this;
    }
    std::string_view written() const {
        return {text_.data(), static_cast<std::size_t>(position_ - text_.data())};
    }

private:
    static constexpr std::size_t kIntegerRoom = 11; // what WriteIntegerText may need

    // The position to write `size` characters at, once they are known to fit.
    char* Room(std::size_t size) {
        if (size > static_cast<std::size_t>(text_.data() + text_.size() - position_)) [[unlikely]] {
            throw Error("A list line is longer than its buffer.");
        }
        return position_;
    }

    std::span<char> text_;
    char* position_ = text_.data();
};

} // namespace

std::string_view ProposalLineWriter::Write(const Proposal& proposal,
                                           std::string_view baudrateRealText,
                                           std::string_view tqText) {
    BoundedWriter line(text_);
    line << "->   BTR=" << Hex4{static_cast<std::uint16_t>(proposal.BTR)}
         << "   Baudrate real=" << baudrateRealText << "   SP=" << Fixed{proposal.SP, 2}
         << "   Nb=" << proposal.Nb << "   NTseg1=" << proposal.NTseg1
         << "   NTseg2=" << proposal.NTseg2 << "   (Tq=" << tqText << " ns).";
    return line.written();
}

} // namespace vq::engine
