#include "cli/pair_input.h"

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/strict_number.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"
#include "runtime/shown_text.h"

namespace vq::cli {
namespace {

// The fields are told apart by address, so callers must pass the engine's own objects; a copy of
// kCpuFreqField would be taken for the baud rate.
bool IsCpu(const engine::InputField& field) {
    return &field == &engine::kCpuFreqField;
}

// The name of the argument that gives `field`, as the usage names it.
std::string_view ArgumentName(const engine::InputField& field) {
    return IsCpu(field) ? "CPU_MHZ" : "BAUD_BD";
}

std::string NotANumberMessage(const engine::InputField& field, std::string_view text) {
    return std::string(ArgumentName(field))
        .append(" \"")
        .append(ShownText(text))
        .append(IsCpu(field) ? "\" is not a decimal number of MHz (such as 16 or 11.0592)"
                             : "\" is not a decimal number of Bd (such as 500000, 500k or 1M)");
}

// "CPU_MHZ 21 is out of range ]0;20]"; read as typed, also the value the text gave:
// "CPU_MHZ 0.5 reads as 0 (the box takes 2 characters), out of range ]0;20]".
std::string OutOfRangeMessage(const engine::InputField& field, std::string_view text,
                              std::optional<double> typedValue) {
    std::string message = std::string(ArgumentName(field)) + ' ' + ShownText(text);
    // Typed text gets the longer wording only when its value is written differently: "0.5" cut to
    // 2 characters is "0.", which reads as 0, while "21" reads as 21 and gets the plain "is". A
    // strict reading passes no value and so takes the plain wording too.
    if (typedValue && text != ShortDecimalText(*typedValue)) {
        message += " reads as " + ShortDecimalText(*typedValue);
        if (text.size() > static_cast<std::size_t>(field.typedLengthLimit)) {
            message += " (the box takes " + std::to_string(field.typedLengthLimit) + " characters)";
        }
        message += ',';
    } else {
        message += " is";
    }
    return message + " out of range ]0;" + ShortDecimalText(field.upperBound) + ']';
}

} // namespace

std::optional<double> ReadInput(const engine::InputField& field, std::string_view text,
                                bool asTyped, PairOutcome& outcome) {
    std::optional<double> value;
    if (asTyped) {
        // The number at the start of the text is ASCII, so a cut after so many bytes reads the
        // same number as a cut after so many characters.
        value = engine::CheckInput(field,
                                   text.substr(0, static_cast<std::size_t>(field.typedLengthLimit)))
                    .value;
    } else {
        value = IsCpu(field) ? StrictDecimal(text) : StrictBaudRate(text);
        if (!value) {
            outcome.rangeMessages.push_back(NotANumberMessage(field, text));
            return std::nullopt;
        }
    }
    if (engine::InRange(field, *value)) {
        return value;
    }
    outcome.rangeMessages.push_back(OutOfRangeMessage(field, text, asTyped ? value : std::nullopt));
    // The hint follows the range message as a second complaint, and only for a strictly read CPU
    // frequency.
    if (const std::optional<double> megahertz = MegahertzMeantByHertz(*value);
        IsCpu(field) && !asTyped && megahertz) {
        outcome.rangeMessages.push_back("the CPU frequency is in MHz: did you mean " +
                                        ShortDecimalText(*megahertz) + "?");
    }
    return std::nullopt;
}

PairOutcome SearchPair(std::string_view cpuText, std::string_view baudText, bool asTyped,
                       ResultWriter& writer, std::string& text) {
    PairOutcome outcome;
    const std::optional<double> cpu = ReadInput(engine::kCpuFreqField, cpuText, asTyped, outcome);
    const std::optional<double> baud =
        ReadInput(engine::kBaudrateField, baudText, asTyped, outcome);
    if (!cpu || !baud) {
        outcome.status = kStatusRejected;
        return outcome;
    }
    try {
        writer.Search(*cpu, *baud, text);
    } catch (const Error&) {
        // The pair's fault ends the pair, not the run: a batch goes on with the next line.
        outcome.status = StatusOfCurrentFault();
        outcome.error = CurrentFaultMessage();
    }
    return outcome;
}

void AppendComplaints(std::string& text, const PairOutcome& outcome, std::string_view prefix) {
    for (const std::string& message : outcome.rangeMessages) {
        text.append(prefix).append(message) += '\n';
    }
    // SearchPair reaches the search only after both inputs passed, so its outcomes hold range
    // messages or an error, not both.
    if (outcome.error) {
        text.append(prefix).append(*outcome.error) += '\n';
    }
}

} // namespace vq::cli
