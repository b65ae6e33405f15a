/*
 * Builds the wording of bus file faults and the clock limits they quote. BusFileError puts file,
 * line and key in front of its message; the range and breach helpers supply texts that follow a
 * key, so they start in mid-sentence and end with a full stop.
 */
#include "files/bus_file.h"

#include "engine/search/input_fields.h"
#include "files/bus_file_words.h"
#include "runtime/shown_text.h"

namespace vq::files {
namespace {

std::string Where(const std::string& file, int line, const std::string& key) {
    std::string text = ShownText(file, kQuotedPathCharacters);
    if (line > 0) {
        text.append(":").append(std::to_string(line));
    }
    return text.append(": ").append(ShownText(key));
}

} // namespace

std::string Shown(std::string_view text) {
    std::string shown = "\"";
    shown.append(ShownText(text)).push_back('"');
    return shown;
}

std::string BreachWords(std::string_view key, const engine::LimitBreach& breach,
                        std::string_view owner) {
    // The equal sizes are tested first because the index of the character before the quantity
    // would otherwise wrap below 0. The key bittiming.tseg1 names tseg1, while phase_seg2 does not
    // name tseg2.
    const bool key_names_it =
        key.ends_with(breach.quantity) && (key.size() == breach.quantity.size() ||
                                           key[key.size() - breach.quantity.size() - 1] == '.');
    return (key_names_it ? engine::LimitRangeText(breach, owner)
                         : engine::LimitSetText(breach, owner)) +
           ".";
}

std::string RangeWords(std::string_view unit, std::int64_t step, std::int64_t smallest,
                       std::int64_t largest, std::string_view step_unit, std::string_view whose) {
    const auto units = [&](std::int64_t steps) {
        return engine::TrimmedDecimalText(engine::Ratio(steps, step), 6);
    };
    // A lower bound of one step is worded as above 0; 1 Hz would otherwise read as from 0.000001
    // MHz.
    return "must be a number of " + std::string(unit) +
           (smallest == 1 ? " above 0 up to " : " from " + units(smallest) + " to ") +
           units(largest) + std::string(whose) + ", to whole " + std::string(step_unit) + ".";
}

// The base is initialised before the members, so Where reads file and key before they are moved
// from.
BusFileError::BusFileError(std::string file, int line, std::string key, const std::string& message)
    : InvalidArgument(Where(file, line, key) + ": " + message)
    , file_(std::move(file))
    , line_(line)
    , key_(std::move(key))
    , message_(message) {}

std::int64_t HighestClockHz(const engine::ControllerLimits& controller) {
    // The row is recognised by its address, so a copy of its limits gets the general ceiling.
    return &controller == &engine::kVq824tLimits
               ? static_cast<std::int64_t>(engine::kCpuFreqField.upperBound) * kHzPerMHz
               : engine::kBusClockHzMax;
}

std::string ClockRangeWords(const engine::ControllerLimits& controller) {
    std::string words =
        RangeWords("MHz", kHzPerMHz, 1, HighestClockHz(controller), "Hz",
                   &controller == &engine::kVq824tLimits ? " (the VQ824T's CAN module)" : "");
    words.pop_back();
    return words + " (such as 16 or 7.3728).";
}

} // namespace vq::files
