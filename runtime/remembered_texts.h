// The texts of recent doubles, remembered by the value's bits (and a form: the same value may
// have several texts) in 1024 slots. A batch writes the same few hundred values again and again,
// and finding a double's decimal text costs more than the rest of a line; 1024 slots hold every
// value that recurs over a batch with room to spare.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace vq::runtime {

class RememberedTexts {
public:
    // The longest text a slot holds.
    static constexpr std::size_t kLongestText = 40;

    // The text of `value` in `form`, made by `write(char* first, double value)` (which writes at
    // most kLongestText characters and returns their end) the first time; valid until the next
    // call.
    template <class Write>
    std::string_view Of(double value, std::uint8_t form, const Write& write) {
        const Slot& slot = SlotOf(value, form, write);
        return {slot.text.data(), slot.size};
    }

    // The same text copied to `first`, kLongestText bytes whatever its length (a fixed-size copy
    // is a few moves, where a copy of the text's own length is a call); returns the text's end.
    template <class Write> char* Put(char* first, double value, const Write& write) {
        const Slot& slot = SlotOf(value, 0, write);
        std::memcpy(first, slot.text.data(), slot.text.size());
        return first + slot.size;
    }

private:
    struct Slot {
        std::uint64_t bits = 0;
        std::uint8_t form = 0;
        std::size_t size = 0; // 0 while nothing is remembered here
        std::array<char, kLongestText> text{};
    };
    static constexpr int kSlotShift = 64 - 10;

    template <class Write> const Slot& SlotOf(double value, std::uint8_t form, const Write& write) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Slot& slot = slots_[((bits + form) * 0x9E3779B97F4A7C15ULL) >> kSlotShift];
        if (slot.size == 0 || slot.bits != bits || slot.form != form) {
            slot.bits = bits;
            slot.form = form;
            slot.size = static_cast<std::size_t>(write(slot.text.data(), value) - slot.text.data());
        }
        return slot;
    }

    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << (64 - kSlotShift));
};

} // namespace vq::runtime
