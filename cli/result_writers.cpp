#include "cli/result_writers.h"

#include "cli/answer_formats.h"
#include "engine/bit_timing.h"
#include "engine/calculate_it.h"
#include "engine/result_texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vq::cli {
namespace {

// The window's effects as lines of text: the two captions, then the list lines.
class LineSink final : public engine::BitTimingSink {
public:
    void ClearList() override {}
    void SetTosc(std::string_view caption) override {
        text->append("Tosc (ns): ").append(caption) += '\n';
    }
    // "\xC2\xB5" is µ (U+00B5) in UTF-8.
    void SetTbit(std::string_view caption) override {
        text->append("Tbit (\xC2\xB5s): ").append(caption) += '\n';
    }
    void AddLine(std::string_view line) override { text->append(line) += '\n'; }
    void FocusCpuFreq() override {}

    std::string* text = nullptr;
};

class TextWriter final : public ResultWriter {
public:
    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        sink_.text = &text;
        double BaudrateReal = 0;
        engine::Calculate_it(CpuFreqValue, BaudrateValue, BaudrateReal, sink_);
    }

private:
    LineSink sink_;
};

// One proposal with the inputs and the intermediate values of the search that found it, and
// what it means on the bus.
struct ProposalRecord {
    double CpuFreqValue = 0;
    double BaudrateValue = 0;
    double ToscValue = 0;
    double TbitValue = 0;
    engine::ProposalDetails details;
    bool recommended = false;
};

// The register value of a record, written as four hexadecimal digits in quotes, so that a
// reader does not take a BTR such as "1E00" for a number.
struct RegisterValue {
    std::int16_t BTR;
};

// The fields of a record, in the order of the CSV columns and the JSON keys: each one's name and
// its value (a double, a whole number or the register value).
// The names are those of kRecordFields, taken in turn.
template <class Visit> void VisitRecordFields(const ProposalRecord& record, Visit&& visit) {
    const engine::ProposalDetails& details = record.details;
    const engine::Proposal& proposal = details.proposal;
    std::size_t field = 0;
    const auto next = [&field] { return kRecordFields[field++].name; };
    visit(next(), record.CpuFreqValue);
    visit(next(), record.BaudrateValue);
    visit(next(), record.ToscValue);
    visit(next(), record.TbitValue);
    visit(next(), proposal.BRP);
    visit(next(), proposal.NTseg1);
    visit(next(), proposal.NTseg2);
    visit(next(), RegisterValue{proposal.BTR});
    visit(next(), proposal.BaudrateReal);
    visit(next(), (proposal.BaudrateReal - record.BaudrateValue) / record.BaudrateValue * 100.0);
    visit(next(), proposal.SP);
    visit(next(), proposal.Nb);
    visit(next(), proposal.Tq);
    visit(next(), details.sp_real_percent);
    visit(next(), details.prop_seg_tq);
    visit(next(), details.ps1_tq);
    visit(next(), details.ps2_tq);
    visit(next(), details.sjw_max_tq);
    visit(next(), details.btr_sjw_max ? std::optional<RegisterValue>(RegisterValue{
                                            static_cast<std::int16_t>(*details.btr_sjw_max)})
                                      : std::nullopt);
    visit(next(), details.tolerance_percent);
    visit(next(), details.margin_percent);
    visit(next(), record.recommended);
}

// Builds the text of a record's fields, each one's value after a lead text that the format
// makes once from the field's name and position (a comma; a JSON key). A double is written as
// the shortest text that reads back as it, with "." whatever the locale, in plain digits
// ("400000", "0.00001") when they fit in 32 characters, else with an exponent; a whole number in
// digits; the register value as four hexadecimal digits in quotes.
//
// Most values repeat from one record to the next (the inputs; the prescaler, time quantum and
// real baud rate of one prescaler value): each field keeps its last value with its text, and the
// text of the fields before the first that changed stays in place from the record before.
class FieldsText {
public:
    // With `markFloatingPoint`, a double without a decimal point or an exponent gets ".0", so
    // that a reader takes it for a floating-point number however whole it is ("500000.0").
    // An absent value is written as `absent` ("" in CSV, "null" in JSON).
    template <class Lead>
    FieldsText(Lead lead, bool markFloatingPoint, std::string_view absent)
        : markFloatingPoint_(markFloatingPoint)
        , absent_(absent) {
        VisitRecordFields(ProposalRecord{}, [&](std::string_view name, auto) {
            Field field;
            field.lead = lead(name, fields_.size());
            if (field.lead.size() + kLongestValue > field.text.size()) {
                throw std::length_error("the lead of the record field " + std::string(name) +
                                        " is too long");
            }
            std::copy(field.lead.begin(), field.lead.end(), field.text.begin());
            fields_.push_back(std::move(field));
        });
    }

    // The text of `record`'s fields, valid until the next call.
    std::string_view Of(const ProposalRecord& record) {
        std::size_t index = 0;
        bool keptSoFar = true;
        VisitRecordFields(record, [&](std::string_view, auto value) {
            Field& field = fields_[index++];
            const std::uint64_t bits = Bits(value);
            if (field.textLength == 0 || field.lastValue != bits) {
                field.lastValue = bits;
                char* const valueBegin = field.text.data() + field.lead.size();
                field.textLength =
                    static_cast<std::size_t>(WriteValue(valueBegin, value) - field.text.data());
            } else if (keptSoFar) {
                return;
            }
            if (keptSoFar) {
                keptSoFar = false;
                size_ = index == 1 ? 0 : fields_[index - 2].end;
            }
            Put(field);
            field.end = size_;
        });
        if (keptSoFar) {
            size_ = fields_.back().end;
        }
        return {bytes_.data(), size_};
    }

private:
    static constexpr std::size_t kLongestValue = 34; // 32 digits and ".0"
    using FieldText = std::array<char, 64>;

    struct Field {
        std::string lead;
        FieldText text{};          // the lead, then the last value's text
        std::size_t textLength{};  // 0 while no value is written
        std::uint64_t lastValue{}; // the last value, as its bits
        std::size_t end{};         // where the field ends in the record's text
    };

    // A fixed-size copy, which the compiler turns into a few moves instead of a call; the
    // capacity is checked before it.
    void Put(const Field& field) {
        if (size_ + field.text.size() > bytes_.size()) [[unlikely]] {
            throw std::length_error("a record is longer than " + std::to_string(bytes_.size()) +
                                    " characters");
        }
        std::memcpy(bytes_.data() + size_, field.text.data(), field.text.size());
        size_ += field.textLength;
    }

    static std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }
    static std::uint64_t Bits(std::int16_t value) { return static_cast<std::uint16_t>(value); }
    static std::uint64_t Bits(RegisterValue value) { return static_cast<std::uint16_t>(value.BTR); }
    static std::uint64_t Bits(bool value) { return value ? 1 : 0; }
    // Every present value has bits of its own: an absent double is a signalling NaN, which no
    // computation gives; other absent values lie above every 16-bit pattern.
    template <class T> static std::uint64_t Bits(const std::optional<T>& value) {
        if (value) {
            return Bits(*value);
        }
        return std::is_same_v<T, double> ? 0x7FF4000000000000ULL : 0x10000ULL;
    }

    // Each writes at most kLongestValue characters at `first` and returns their end.
    char* WriteValue(char* first, double value) const {
        std::to_chars_result written =
            std::to_chars(first, first + 32, value, std::chars_format::fixed);
        if (written.ec != std::errc()) {
            written = std::to_chars(first, first + 32, value);
        }
        constexpr std::string_view kFloatingPointMarks = ".e";
        if (markFloatingPoint_ &&
            std::find_first_of(first, written.ptr, kFloatingPointMarks.begin(),
                               kFloatingPointMarks.end()) == written.ptr) {
            *written.ptr++ = '.';
            *written.ptr++ = '0';
        }
        return written.ptr;
    }

    static char* WriteValue(char* first, std::int16_t value) {
        return std::to_chars(first, first + kLongestValue, value).ptr;
    }

    static char* WriteValue(char* first, bool value) {
        const std::string_view text = value ? "true" : "false";
        return std::copy(text.begin(), text.end(), first);
    }

    template <class T> char* WriteValue(char* first, const std::optional<T>& value) const {
        if (value) {
            return WriteValue(first, *value);
        }
        return std::copy(absent_.begin(), absent_.end(), first);
    }

    static char* WriteValue(char* first, RegisterValue value) {
        const std::string digits = engine::HexFormat(value.BTR, 4);
        *first++ = '"';
        first = std::copy(digits.begin(), digits.end(), first);
        *first++ = '"';
        return first;
    }

    bool markFloatingPoint_;
    std::string_view absent_;
    std::vector<Field> fields_;
    std::array<char, 2048> bytes_;
    std::size_t size_ = 0;
};

// Runs the search and works out the details of its proposals first, since which one is
// recommended depends on all of them; the records carry the numbers, not texts.
template <class RecordFormat> class RecordWriter final : public ResultWriter {
public:
    explicit RecordWriter(const RecordOptions& options)
        : options_(options) {}

    void Start(std::string& text) override { format_.Start(text); }

    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        CollectPairRecords({CpuFreqValue, BaudrateValue}, options_.choice, records_);
        ProposalRecord record;
        record.CpuFreqValue = CpuFreqValue;
        record.BaudrateValue = BaudrateValue;
        record.ToscValue = records_.ToscValue;
        record.TbitValue = records_.TbitValue;
        for (std::size_t index = 0; index < records_.shown.size(); ++index) {
            record.recommended = records_.recommended == index;
            if (options_.recommendedOnly && !record.recommended) {
                continue;
            }
            record.details = records_.shown[index];
            format_.Append(record, text);
        }
    }

    void Finish(std::string& text) override { format_.Finish(text); }

private:
    RecordOptions options_;
    PairRecords records_;
    RecordFormat format_;
};

class TableWriter final : public ResultWriter {
public:
    explicit TableWriter(const RecordOptions& options)
        : options_(options) {}

    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        CollectPairRecords({CpuFreqValue, BaudrateValue}, options_.choice, records_);
        AppendTable(text, records_, options_.choice, options_.delayGiven);
    }

private:
    RecordOptions options_;
    PairRecords records_;
};

class CWriter final : public ResultWriter {
public:
    explicit CWriter(const RecordOptions& options)
        : options_(options) {}

    // A record whose largest SJW is below --sjw gets no C; the others are written, then the
    // pair is rejected with the limits named.
    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        CollectPairRecords({CpuFreqValue, BaudrateValue}, options_.choice, records_);
        std::string complaints;
        if (!AppendCDefinitions(text, complaints, records_, options_.sjw, options_.all)) {
            throw RecordRejected(complaints);
        }
    }

private:
    RecordOptions options_;
    PairRecords records_;
};

// A header line with the field names, then one line per record.
class CsvFormat {
public:
    void Start(std::string& text) {
        VisitRecordFields(ProposalRecord{}, [&](std::string_view name, auto) {
            text.append(text.empty() ? "" : ",").append(name);
        });
        text += '\n';
    }

    void Append(const ProposalRecord& record, std::string& text) {
        text.append(fields_.Of(record)) += '\n';
    }

    void Finish(std::string&) {}

private:
    FieldsText fields_{
        [](std::string_view, std::size_t index) { return std::string(index == 0 ? "" : ","); },
        false, ""};
};

// A JSON array with one compact object per line, written as the records are found so that a
// long batch is never held in memory.
class JsonFormat {
public:
    void Start(std::string&) {}

    void Append(const ProposalRecord& record, std::string& text) {
        text += anyRecord_ ? ",\n" : "[\n";
        anyRecord_ = true;
        text.append(fields_.Of(record)) += '}';
    }

    void Finish(std::string& text) { text += anyRecord_ ? "\n]\n" : "[]\n"; }

private:
    FieldsText fields_{[](std::string_view name, std::size_t index) {
                           return std::string(index == 0 ? "{\"" : ",\"").append(name) + "\":";
                       },
                       true, "null"};
    bool anyRecord_ = false;
};

} // namespace

std::unique_ptr<ResultWriter> MakeResultWriter(Format format, const RecordOptions& options) {
    switch (format) {
    case Format::Csv:
        return std::make_unique<RecordWriter<CsvFormat>>(options);
    case Format::Json:
        return std::make_unique<RecordWriter<JsonFormat>>(options);
    case Format::Table:
        return std::make_unique<TableWriter>(options);
    case Format::C:
        return std::make_unique<CWriter>(options);
    case Format::Text:
        break;
    }
    return std::make_unique<TextWriter>();
}

} // namespace vq::cli
