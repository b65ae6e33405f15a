// A register form of a controller as a value: the registers' names, the bus-file keys that hold
// them, and the setting in quanta written into them and read back. A controller row
// (engine/model/controllers.h) carries the codec of its registers, and several rows may carry the
// same one; every place that needs a register form asks the row for it.
//
// A codec knows the bits of its registers; the ranges a setting must keep to are the row's, so
// encode and decode take the row whose limits apply.
#pragma once

#include "engine/model/controllers.h"
#include "engine/model/quanta_timing.h"
#include "runtime/errors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vq::engine::codecs {

inline constexpr std::size_t kRegistersMax = 3;

// The values of a codec's registers, in the codec's order; the first `count` are used.
struct RegisterValues {
    std::array<std::uint16_t, kRegistersMax> values{};
    std::size_t count = 0;
    friend bool operator==(const RegisterValues&, const RegisterValues&) = default;
};

struct RegisterCodec {
    // The controller whose registers these are, as messages name it ("sja1000").
    std::string_view name;
    std::array<std::string_view, kRegistersMax> field_names; // "BTR0", "BTR1"
    std::array<std::string_view, kRegistersMax> keys;        // in a bus file: "btr0", "btr1"
    std::size_t count = 0;
    int hex_digits = 2; // of each register
    // The registers of `timing`. Throws InvalidArgument when it is outside `row`'s limits.
    RegisterValues (*encode)(const QuantaTiming& timing, const ControllerLimits& row) = nullptr;
    // The setting the registers hold (their first `count` values). Throws RegisterFault when they
    // hold none of `row`.
    QuantaTiming (*decode)(const RegisterValues& registers, const ControllerLimits& row) = nullptr;

    std::span<const std::string_view> Keys() const { return {keys.data(), count}; }
    std::span<const std::string_view> FieldNames() const { return {field_names.data(), count}; }
    // The form's name in a bus file: its first key.
    std::string_view FormName() const { return keys.front(); }
    // The largest value a register holds.
    std::uint16_t Largest() const {
        return static_cast<std::uint16_t>((1U << (4 * hex_digits)) - 1);
    }
};

// Register values a codec cannot read as a setting, with the index of the register to blame.
// `reason` says what is wrong with that register in words that follow its name, so that a bus
// file's message can put them after the register's key ("btr is not a setting of …"); what()
// is the register's name and the reason: "CNF2 has BTLMODE 0, so phase segment 2 is not
// CNF3's; set bit 7."
class RegisterFault : public InvalidArgument {
public:
    RegisterFault(std::size_t register_index, std::string_view register_name,
                  const std::string& reason)
        : InvalidArgument(std::string(register_name) + " " + reason)
        , register_index_(register_index)
        , reason_(reason) {}

    std::size_t register_index() const noexcept { return register_index_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::size_t register_index_;
    std::string reason_;
};

// "BTR0=40 BTR1=1C": each register's name and value in hexadecimal.
std::string RegistersText(const RegisterCodec& codec, const RegisterValues& registers);

} // namespace vq::engine::codecs
