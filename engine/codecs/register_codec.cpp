/*
 * Lists a codec's registers as name and value pairs separated by spaces.
 */
#include "engine/codecs/register_codec.h"

#include "engine/search/result_texts.h"

namespace vq::engine::codecs {

std::string RegistersText(const RegisterCodec& codec, const RegisterValues& registers) {
    std::string text;
    // Runs to count and not to the array size, since a codec with fewer registers leaves the later
    // names empty.
    for (std::size_t index = 0; index < codec.count; ++index) {
        text.append(index == 0 ? "" : " ")
            .append(codec.field_names[index])
            .append("=")
            .append(
                HexFormat(registers.values[index], static_cast<std::int16_t>(codec.hex_digits)));
    }
    return text;
}

} // namespace vq::engine::codecs
