#include "cli/result_writers.h"

#include "engine/bit_timing.h"
#include "engine/result_texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vq::cli {
namespace {

// The window's effects as lines of text: the two captions, then the list lines.
class LineSink final : public engine::BitTimingSink {
public:
    void ClearList() override {}
    void SetTosc(const std::string& caption) override {
        text->append("Tosc (ns): ").append(caption) += '\n';
    }
    // "\xC2\xB5" is µ (U+00B5) in UTF-8.
    void SetTbit(const std::string& caption) override {
        text->append("Tbit (\xC2\xB5s): ").append(caption) += '\n';
    }
    void AddLine(std::string line) override { text->append(line) += '\n'; }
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

// One proposal with the inputs and the intermediate values of the search that found it.
struct ProposalRecord {
    double CpuFreqValue = 0;
    double BaudrateValue = 0;
    double ToscValue = 0;
    double TbitValue = 0;
    engine::Proposal proposal;
};

// The register value of a record, written as four hexadecimal digits in quotes, so that a
// reader does not take a BTR such as "1E00" for a number.
struct RegisterValue {
    std::int16_t BTR;
};

// The fields of a record, in the order of the CSV columns and the JSON keys: each one's name and
// its value (a double, a whole number or the register value).
template <class Visit> void VisitRecordFields(const ProposalRecord& record, Visit&& visit) {
    const engine::Proposal& proposal = record.proposal;
    visit("cpu_mhz", record.CpuFreqValue);
    visit("baud_bd", record.BaudrateValue);
    visit("tosc_ns", record.ToscValue);
    visit("tbit_us", record.TbitValue);
    visit("brp", proposal.BRP);
    visit("ntseg1", proposal.NTseg1);
    visit("ntseg2", proposal.NTseg2);
    visit("btr", RegisterValue{proposal.BTR});
    visit("baudrate_real", proposal.BaudrateReal);
    visit("baudrate_error_percent",
          (proposal.BaudrateReal - record.BaudrateValue) / record.BaudrateValue * 100.0);
    visit("sp", proposal.SP);
    visit("nb", proposal.Nb);
    visit("tq_ns", proposal.Tq);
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
    template <class Lead>
    FieldsText(Lead lead, bool markFloatingPoint)
        : markFloatingPoint_(markFloatingPoint) {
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

    static char* WriteValue(char* first, RegisterValue value) {
        const std::string digits = engine::HexFormat(value.BTR, 4);
        *first++ = '"';
        first = std::copy(digits.begin(), digits.end(), first);
        *first++ = '"';
        return first;
    }

    bool markFloatingPoint_;
    std::vector<Field> fields_;
    std::array<char, 2048> bytes_;
    std::size_t size_ = 0;
};

// Runs the search with a visitor of its own, so that the records carry the numbers, not texts.
template <class RecordFormat> class RecordWriter final : public ResultWriter {
public:
    void Start(std::string& text) override { format_.Start(text); }

    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        RecordVisitor visitor{format_, text, {}};
        visitor.record.CpuFreqValue = CpuFreqValue;
        visitor.record.BaudrateValue = BaudrateValue;
        engine::SearchBitTimings(CpuFreqValue, BaudrateValue, visitor);
    }

    void Finish(std::string& text) override { format_.Finish(text); }

private:
    struct RecordVisitor {
        RecordFormat& format;
        std::string& text;
        ProposalRecord record;

        void OscillatorPeriod(double ToscValue) { record.ToscValue = ToscValue; }
        void BitTime(double TbitValue) { record.TbitValue = TbitValue; }
        void Found(const engine::Proposal& proposal) {
            record.proposal = proposal;
            format.Append(record, text);
        }
    };

    RecordFormat format_;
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
        false};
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
                       true};
    bool anyRecord_ = false;
};

} // namespace

std::unique_ptr<ResultWriter> MakeResultWriter(Format format) {
    switch (format) {
    case Format::Csv:
        return std::make_unique<RecordWriter<CsvFormat>>();
    case Format::Json:
        return std::make_unique<RecordWriter<JsonFormat>>();
    case Format::Text:
        break;
    }
    return std::make_unique<TextWriter>();
}

} // namespace vq::cli
