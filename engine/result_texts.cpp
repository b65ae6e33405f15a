#include "engine/result_texts.h"

#include "runtime/conversions.h"
#include "runtime/errors.h"
#include "runtime/short_copy.h"

#include <array>
#include <charconv>
#include <cstring>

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

std::string ProposalLine(const Proposal& proposal) {
    return ProposalLine(proposal, FixedDecimalText(proposal.BaudrateReal, "0"),
                        FixedDecimalText(proposal.Tq, "0"));
}

namespace {

// Writes pieces one after the other into a text sized beforehand; the separators are literals
// whose length the compiler knows, so their copies need no call.
class PieceWriter {
public:
    explicit PieceWriter(char* position)
        : position_(position) {}

    template <std::size_t N> void Put(const char (&literal)[N]) {
        std::memcpy(position_, literal, N - 1);
        position_ += N - 1;
    }
    void Put(std::string_view piece) { position_ = CopyPiece(position_, piece); }

private:
    char* position_;
};

struct IntegerDigits {
    explicit IntegerDigits(std::int16_t value)
        : end(std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr) {}
    std::string_view text() const {
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    // More room than an int16 needs, so that the compiler's bounds checks see that the
    // fixed-size copies of CopyPiece stay inside.
    std::array<char, 16> digits{};
    char* end;
};

} // namespace

std::string ProposalLine(const Proposal& proposal, std::string_view baudrateRealText,
                         std::string_view tqText) {
    const std::string btrText = HexFormat(proposal.BTR, 4);
    const std::string spText = FixedDecimalText(proposal.SP, 2);
    const IntegerDigits nb(proposal.Nb);
    const IntegerDigits ntseg1(proposal.NTseg1);
    const IntegerDigits ntseg2(proposal.NTseg2);

    constexpr std::size_t kSeparatorsLength =
        sizeof("->   BTR=") + sizeof("   Baudrate real=") + sizeof("   SP=") + sizeof("   Nb=") +
        sizeof("   NTseg1=") + sizeof("   NTseg2=") + sizeof("   (Tq=") + sizeof(" ns).") - 8;
    std::string line(kSeparatorsLength + btrText.size() + baudrateRealText.size() + spText.size() +
                         nb.text().size() + ntseg1.text().size() + ntseg2.text().size() +
                         tqText.size(),
                     ' ');
    PieceWriter writer(line.data());
    writer.Put("->   BTR=");
    writer.Put(btrText);
    writer.Put("   Baudrate real=");
    writer.Put(baudrateRealText);
    writer.Put("   SP=");
    writer.Put(spText);
    writer.Put("   Nb=");
    writer.Put(nb.text());
    writer.Put("   NTseg1=");
    writer.Put(ntseg1.text());
    writer.Put("   NTseg2=");
    writer.Put(ntseg2.text());
    writer.Put("   (Tq=");
    writer.Put(tqText);
    writer.Put(" ns).");
    return line;
}

} // namespace vq::engine
