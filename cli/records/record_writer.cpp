#include "cli/records/record_writer.h"

#include "cli/records/value_texts.h"
#include "engine/search/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/remembered_texts.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace vq::cli {
namespace {

// A field's lead: a comma, and in JSON its key (",\"cpu_mhz\":"). Every field has one, the
// record's first too; Of turns the first comma into the record's opening.
struct Lead {
    std::array<char, 40> chars{};
    std::size_t size = 0;
};

template <RecordSyntax Syntax, Field Of>
constexpr Lead kLead = [] {
    Lead lead;
    const auto put = [&lead](std::string_view piece) {
        for (const char c : piece) {
            lead.chars.at(lead.size++) = c;
        }
    };
    put(",");
    if constexpr (Syntax == RecordSyntax::Json) {
        put("\"");
        put(RowOf(Of).name);
        put("\":");
    }
    return lead;
}();

// The most bytes that a field's lead and a value other than a text take: the lead, and a value's
// remembered text or a register set.
constexpr std::size_t kMostPerField = 3 * sizeof(Lead::chars);

// The values of one record syntax's fields, with the remembered texts of its doubles.
template <RecordSyntax Syntax> class ValueWriter {
public:
    static constexpr bool kJson = Syntax == RecordSyntax::Json;

    // A double's text, looked up among the remembered ones first. JSON marks a whole value as
    // floating point ("500000.0") and has no text for a value that is not finite: null.
    char* Write(char* first, double value) {
        return doubles_.Put(first, value, [](char* at, double of) {
            return kJson ? WriteJsonNumber(at, of) : WriteShortestDouble(at, of);
        });
    }

    static char* Write(char* first, int value) { return WriteIntegerText(first, value); }

    static char* Write(char* first, std::int64_t value) {
        return std::to_chars(first, first + 24, value).ptr;
    }

    static char* Write(char* first, bool value) {
        const std::string_view text = value ? "true" : "false";
        return std::copy(text.begin(), text.end(), first);
    }

    // "0x" and the register's hexadecimal digits, in JSON quotes.
    static char* Write(char* first, RegisterValue value) {
        first = kJson ? first + (*first = '"', 1) : first;
        *first++ = '0';
        *first++ = 'x';
        if (value.digits == 4) {
            first = engine::WriteHexFormat4(first, value.value);
        } else {
            const std::string digits = engine::HexFormat(value.value, value.digits);
            first = std::copy(digits.begin(), digits.end(), first);
        }
        return kJson ? first + (*first = '"', 1) : first;
    }

    // A text in JSON quotes; in CSV as it is, or quoted when it holds a separator or a quote.
    char* Write(char* first, std::string_view value) {
        if constexpr (kJson) {
            scratch_.clear();
            AppendJsonString(scratch_, value);
            return std::copy(scratch_.begin(), scratch_.end(), first);
        } else {
            if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
                return std::copy(value.begin(), value.end(), first);
            }
            *first++ = '"';
            for (const char c : value) {
                first = std::fill_n(first, c == '"' ? 2 : 1, c);
            }
            *first++ = '"';
            return first;
        }
    }

    // "BTR0=0x40 BTR1=0x1C", or {"BTR0":"0x40","BTR1":"0x1C"}.
    static char* Write(char* first, const NamedRegisters& registers) {
        first = kJson ? first + (*first = '{', 1) : first;
        for (std::size_t index = 0; index < registers.count; ++index) {
            if (index != 0) {
                *first++ = kJson ? ',' : ' ';
            }
            const std::string_view name = registers.names[index];
            first = kJson ? first + (*first = '"', 1) : first;
            first = std::copy(name.begin(), name.end(), first);
            first = kJson ? std::copy_n("\":", 2, first) : first + (*first = '=', 1);
            first = Write(first, RegisterValue{registers.values[index], registers.digits});
        }
        return kJson ? first + (*first = '}', 1) : first;
    }

    // An absent value: empty in CSV, null in JSON.
    template <class T> char* Write(char* first, const std::optional<T>& value) {
        if (value) {
            return Write(first, *value);
        }
        return kJson ? std::copy_n("null", 4, first) : first;
    }

private:
    runtime::RememberedTexts doubles_;
    std::string scratch_;
};

// The member of Record that holds the field's value.
template <Field Of> const auto& ValueOf(const Record& record) {
    using FieldRowType =
        std::remove_cvref_t<decltype(std::get<static_cast<std::size_t>(Of)>(kRowList))>;
    return record.*FieldRowType::kMember;
}

// The bytes that the texts of a kind's fields can take in the record, escaped or quoted: at
// most 6 per byte (\u00XX) and the quotes.
template <const RecordKind* Kind> std::size_t TextBytesOf(const Record& record) {
    return [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        std::size_t bytes = 0;
        const auto add = [&bytes]<class T>(const T& text) {
            if constexpr (std::is_same_v<T, std::string_view>) {
                bytes += 6 * text.size() + 2;
            } else if constexpr (std::is_same_v<T, std::optional<std::string_view>>) {
                bytes += text ? 6 * text->size() + 2 : 0;
            }
        };
        (add(ValueOf<Kind->fields[Index]>(record)), ...);
        return bytes;
    }
    (std::make_index_sequence<Kind->fields.size()>{});
}

template <RecordSyntax Syntax, const RecordKind* Kind>
char* WriteKind(ValueWriter<Syntax>& values, char* at, const Record& record) {
    return [&]<std::size_t... Index>(std::index_sequence<Index...>) {
        const auto write = [&]<Field Of>() {
            constexpr const Lead& lead = kLead<Syntax, Of>;
            at = std::copy_n(lead.chars.data(), lead.size, at);
            at = values.Write(at, ValueOf<Of>(record));
        };
        (write.template operator()<Kind->fields[Index]>(), ...);
        return at;
    }
    (std::make_index_sequence<Kind->fields.size()>{});
}

// The writers made for a kind.
struct KindWriters {
    const RecordKind* kind;
    char* (*csv)(ValueWriter<RecordSyntax::Csv>&, char*, const Record&);
    char* (*json)(ValueWriter<RecordSyntax::Json>&, char*, const Record&);
    std::size_t (*textBytes)(const Record&);
};

template <const RecordKind* Kind> constexpr KindWriters WritersOf() {
    return {Kind, &WriteKind<RecordSyntax::Csv, Kind>, &WriteKind<RecordSyntax::Json, Kind>,
            &TextBytesOf<Kind>};
}

constexpr auto kKindWriters = []<std::size_t... Index>(std::index_sequence<Index...>) {
    return std::array{WritersOf<kKindList[Index]>()...};
}
(std::make_index_sequence<std::size(kKindList)>{});

} // namespace

struct RecordWriter::State {
    std::vector<const KindWriters*> kinds;
    std::size_t fields = 0;
    std::string bytes;
    // The writer of the values of `syntax`, with its remembered texts.
    std::variant<ValueWriter<RecordSyntax::Csv>, ValueWriter<RecordSyntax::Json>> values;
};

RecordWriter::RecordWriter(RecordSyntax syntax, std::span<const RecordKind* const> kinds)
    : state_(std::make_unique<State>()) {
    if (syntax == RecordSyntax::Json) {
        state_->values.emplace<ValueWriter<RecordSyntax::Json>>();
    }
    for (const RecordKind* kind : kinds) {
        const auto* writers =
            std::find_if(kKindWriters.begin(), kKindWriters.end(),
                         [kind](const KindWriters& of) { return of.kind == kind; });
        if (writers == kKindWriters.end()) {
            throw std::logic_error("a record kind outside the field table");
        }
        state_->kinds.push_back(writers);
        state_->fields += kind->fields.size();
    }
}

RecordWriter::~RecordWriter() = default;

std::string RecordWriter::CsvHeader() const {
    std::string text;
    for (const KindWriters* writers : state_->kinds) {
        for (const Field field : writers->kind->fields) {
            text.append(text.empty() ? "" : ",").append(RowOf(field).name);
        }
    }
    return text;
}

std::string_view RecordWriter::Of(const Record& record) {
    State& state = *state_;
    // The buffer holds the most that every field takes, its texts escaped, and the closing brace.
    std::size_t needed = state.fields * kMostPerField + 1;
    for (const KindWriters* writers : state.kinds) {
        needed += writers->textBytes(record);
    }
    if (state.bytes.size() < needed) {
        state.bytes.resize(std::max(needed, 2 * state.bytes.size()));
    }
    // Every field's lead opens with a comma: the first one is skipped in CSV, a brace in JSON.
    char* const start = state.bytes.data();
    char* at = start;
    if (auto* csv = std::get_if<ValueWriter<RecordSyntax::Csv>>(&state.values)) {
        for (const KindWriters* writers : state.kinds) {
            at = writers->csv(*csv, at, record);
        }
        return {start + 1, static_cast<std::size_t>(at - start - 1)};
    }
    auto& json = std::get<ValueWriter<RecordSyntax::Json>>(state.values);
    for (const KindWriters* writers : state.kinds) {
        at = writers->json(json, at, record);
    }
    *start = '{';
    *at++ = '}';
    return {start, static_cast<std::size_t>(at - start)};
}

} // namespace vq::cli
