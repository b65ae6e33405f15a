/*
 * Writes a ppm figure from its plain digits, grouped by thousands for the window and left as given
 * for the command line; the digits are never parsed as a number.
 */
#include "engine/words/number_texts.h"

namespace vq::engine {
namespace {

// "9,709" of "9709", "-12,500" of "-12500", "6,250.5" of "6250.5": a comma between the
// thousands of the whole part.
std::string GroupedDigits(std::string_view digits) {
    const std::size_t first = digits.starts_with('-') ? 1 : 0;
    const std::size_t point = std::min(digits.find('.'), digits.size());
    std::string grouped(digits.substr(0, first));
    for (std::size_t at = first; at < point; ++at) {
        // Counting back from the point puts the comma of 6250.5 before the 2 (4 - 1 = 3); the
        // first test keeps -350 from becoming -,350.
        if (at > first && (point - at) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[at];
    }
    return grouped.append(digits.substr(point));
}

} // namespace

std::string PpmText(std::string_view digits, TextSurface surface) {
    return surface == TextSurface::Window ? GroupedDigits(digits) + "\u00A0ppm"
                                          : std::string(digits) + " ppm";
}

} // namespace vq::engine
