// The texts of recent doubles, remembered by the value's bits (and a form: the same value may
// have several texts) in 1024 slots. A batch writes the same few hundred values again and again,
// and finding a double's decimal text costs more than the rest of a line; 1024 slots hold the
// values that recur over a batch with room to spare.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vq::runtime {

class RememberedTexts {
public:
    // The longest text a slot holds.
    static constexpr std::size_t kLongestText = 40;

    // The text of `value` in `form`, made by `make(value)` (a std::string) the first time; valid
    // until the next call. A text longer than a slot is made again each time.
    template <class Make> std::string_view Of(double value, std::uint8_t form, const Make& make) {
        Slot& slot = SlotOf(value, form);
        if (!Holds(slot, value, form)) {
            std::string text = make(value);
            if (text.size() > kLongestText) {
                slot.size = 0;
                longText_ = std::move(text);
                return longText_;
            }
            Keep(slot, value, form, text.size());
            std::memcpy(slot.text.data(), text.data(), text.size());
        }
        return {slot.text.data(), slot.size};
    }

    // The text of `value` made by `write(char* first, double value)`, which writes at most
    // kLongestText characters and returns their end, the first time; copied to `first`
    // kLongestText bytes whatever its length (a fixed-size copy is a few moves, where a copy of
    // the text's own length is a call). Returns the text's end.
    template <class Write> char* Put(char* first, double value, const Write& write) {
        Slot& slot = SlotOf(value, 0);
        if (!Holds(slot, value, 0)) {
            Keep(slot, value, 0,
                 static_cast<std::size_t>(write(slot.text.data(), value) - slot.text.data()));
        }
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

    Slot& SlotOf(double value, std::uint8_t form) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        return slots_[((bits + form) * 0x9E3779B97F4A7C15ULL) >> kSlotShift];
    }
    static bool Holds(const Slot& slot, double value, std::uint8_t form) {
        return slot.size != 0 && slot.bits == std::bit_cast<std::uint64_t>(value) &&
               slot.form == form;
    }
    static void Keep(Slot& slot, double value, std::uint8_t form, std::size_t size) {
        slot.bits = std::bit_cast<std::uint64_t>(value);
        slot.form = form;
        slot.size = size;
    }

    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << (64 - kSlotShift));
    std::string longText_;
};

} // namespace vq::runtime
