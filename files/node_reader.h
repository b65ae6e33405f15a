// The values of one TOML table of a bus file (its top or a node), read with each fault naming
// the file, the line and the key.
#pragma once

#include "files/bus_file.h"
#include "runtime/conversions.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::files {

// Reads one node's values, each fault naming the file, the line and the key.
class NodeReader {
public:
    NodeReader(const toml::table& table, const std::string& file, int line)
        : table_(table)
        , file_(file)
        , line_(line) {}

    [[noreturn]] void Fail(std::string_view key, const std::string& message) const {
        const toml::node* node = table_.get(key);
        const int line = node != nullptr ? static_cast<int>(node->source().begin.line) : line_;
        throw BusFileError(file_, line, std::string(key), message);
    }

    bool Has(std::string_view key) const { return table_.contains(key); }

    std::string Text(std::string_view key) const {
        const auto value = table_[key].value<std::string>();
        if (!value) {
            Fail(key, "must be a text in quotes.");
        }
        return *value;
    }

    std::int64_t Whole(std::string_view key, std::int64_t smallest, std::int64_t largest) const {
        const auto value = table_[key].value_exact<std::int64_t>();
        if (!value) {
            Fail(key, "must be a whole number.");
        }
        return InRange(key, *value, smallest, largest);
    }

    // A number read to whole `step`s of its unit (MHz to Hz: 1000000), from `smallest` to
    // `largest` steps; `range_words` say what it must be when it is outside.
    std::int64_t Scaled(std::string_view key, std::int64_t step, std::int64_t smallest,
                        std::int64_t largest, const std::string& range_words) const {
        const toml::node& node = *table_.get(key);
        double scaled = 0;
        if (const auto whole = node.value_exact<std::int64_t>()) {
            if (*whole > largest / step || *whole * step < smallest) {
                Fail(key, range_words);
            }
            return *whole * step;
        }
        if (const auto real = node.value_exact<double>()) {
            scaled = std::round(*real * static_cast<double>(step));
        } else {
            Fail(key, "must be a number.");
        }
        if (!(scaled >= static_cast<double>(smallest) && scaled <= static_cast<double>(largest))) {
            Fail(key, range_words);
        }
        return static_cast<std::int64_t>(scaled);
    }

    // A register value: "1C40", "0x1C40" or an integer, at most `largest`.
    int Register(std::string_view key, int largest) const {
        const toml::node& node = *table_.get(key);
        if (const auto whole = node.value_exact<std::int64_t>()) {
            return static_cast<int>(InRange(key, *whole, 0, largest));
        }
        const auto text = node.value<std::string>();
        if (!text) {
            Fail(key, "must be a register value such as \"1C\" or \"0x1C\".");
        }
        const std::optional<std::uint16_t> value = RegisterHexValue(*text);
        if (!value) {
            Fail(key, "must be a register value in hexadecimal such as \"1C\" or \"0x1C\".");
        }
        return static_cast<int>(InRange(key, *value, 0, largest));
    }

private:
    std::int64_t InRange(std::string_view key, std::int64_t value, std::int64_t smallest,
                         std::int64_t largest) const {
        if (value < smallest || value > largest) {
            Fail(key, "must be from " + std::to_string(smallest) + " to " +
                          std::to_string(largest) + ".");
        }
        return value;
    }

    const toml::table& table_;
    const std::string& file_;
    int line_;
};

} // namespace vq::files
