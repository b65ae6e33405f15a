#include "result_texts.h"

#include "conversions.h"
#include "errors.h"

namespace vq::engine {

std::string HexFormat(const std::int32_t& InputValue, const std::int16_t& FormatLength) {
    std::string result;
    try {
        const std::string digits = HexText(InputValue);
        const std::int32_t padding = FormatLength - TextLength(digits);
        result = RepeatChar(padding, '0') + digits;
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

std::string ProposalLine(const Proposal& proposal, std::string_view baudrateRealText,
                         std::string_view tqText) {
    std::string line;
    line.reserve(112);
    line += "->   BTR=";
    line += HexFormat(proposal.BTR, 4);
    line += "   Baudrate real=";
    line += baudrateRealText;
    line += "   SP=";
    line += FixedDecimalText(proposal.SP, 2);
    line += "   Nb=";
    line += IntegerText(proposal.Nb);
    line += "   NTseg1=";
    line += IntegerText(proposal.NTseg1);
    line += "   NTseg2=";
    line += IntegerText(proposal.NTseg2);
    line += "   (Tq=";
    line += tqText;
    line += " ns).";
    return line;
}

} // namespace vq::engine
