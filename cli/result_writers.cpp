#include "cli/result_writers.h"

#include "cli/answer_formats.h"
#include "engine/bit_timing.h"
#include "engine/calculate_it.h"
#include "engine/codecs/vq824t_btr.h"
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
    const engine::BitTimingFigures& figures = details.figures;
    const engine::BitTiming& timing = details.timing;
    visit(next(), figures.rate_bd);
    visit(next(), figures.rate_error_percent);
    visit(next(), proposal.SP);
    visit(next(), figures.nb_tq);
    visit(next(), figures.tq_ns);
    visit(next(), figures.sample_point_percent);
    visit(next(), timing.prop_seg_tq);
    visit(next(), timing.phase_seg1_tq);
    visit(next(), timing.phase_seg2_tq);
    visit(next(), details.usable() ? std::optional<int>(timing.sjw_tq) : std::nullopt);
    visit(next(), details.usable()
                      ? std::optional<RegisterValue>(RegisterValue{
                            static_cast<std::int16_t>(engine::codecs::EncodeVq824tBtr(timing))})
                      : std::nullopt);
    visit(next(), figures.tolerance_percent);
    visit(next(), figures.margin_percent);
    visit(next(), record.recommended);
}

// Builds the text of a record's fields, each one's value after a lead text that the format
// makes once from the field's name and position (a comma; a JSON key). A double is written as
// the shortest text that reads back as it, with "." whatever the locale, in plain digits
// ("400000", "0.00001") when they fit in 32 characters, else with an exponent; a whole number in
// digits; the register value as four hexadecimal digits in quotes.
//
// Finding a double's shortest text costs more than any other part of a record, and most values
// recur: the inputs and the prescaler's values over the records of a pair, the real sample
// point and the tolerance of a segment split over the whole batch. So each double's text is
// remembered by the value's bits in a table of recent values.
class FieldsText {
public:
    // With `markFloatingPoint`, a double without a decimal point or an exponent gets ".0", so
    // that a reader takes it for a floating-point number however whole it is ("500000.0").
    // An absent value is written as `absent` ("" in CSV, "null" in JSON).
    template <class Lead>
    FieldsText(Lead lead, bool markFloatingPoint, std::string_view absent)
        : markFloatingPoint_(markFloatingPoint)
        , absent_(absent) {
        if (absent.size() > kLongestValue) {
            throw std::length_error("the text of an absent value is too long");
        }
        VisitRecordFields(ProposalRecord{}, [&](std::string_view name, auto) {
            const std::string text = lead(name, leads_.size());
            Piece piece;
            if (text.size() > piece.text.size()) {
                throw std::length_error("the lead of the record field " + std::string(name) +
                                        " is too long");
            }
            piece.size = text.size();
            std::copy(text.begin(), text.end(), piece.text.begin());
            leads_.push_back(piece);
        });
    }

    // The text of `record`'s fields, valid until the next call.
    std::string_view Of(const ProposalRecord& record) {
        char* position = bytes_.data();
        std::size_t field = 0;
        VisitRecordFields(record, [&](std::string_view, auto value) {
            position = Put(position, leads_[field++]);
            position = WriteValue(position, value);
        });
        return {bytes_.data(), static_cast<std::size_t>(position - bytes_.data())};
    }

private:
    static constexpr std::size_t kLongestValue = 34; // 32 digits and ".0"

    // A short text in a buffer that is always copied whole: a fixed-size copy is a few moves,
    // where a copy of the text's own length is a library call.
    struct Piece {
        std::array<char, 40> text{};
        std::size_t size = 0;
    };

    static char* Put(char* first, const Piece& piece) {
        std::memcpy(first, piece.text.data(), piece.text.size());
        return first + piece.size;
    }

    // A double's text, looked up among the remembered ones first.
    char* WriteValue(char* first, double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        RememberedText& remembered = remembered_[(bits * 0x9E3779B97F4A7C15ULL) >> kSlotShift];
        if (remembered.piece.size == 0 || remembered.bits != bits) {
            remembered.bits = bits;
            remembered.piece.size = static_cast<std::size_t>(
                DoubleText(remembered.piece.text.data(), value) - remembered.piece.text.data());
        }
        return Put(first, remembered.piece);
    }

    // Writes at most kLongestValue characters at `first` and returns their end.
    char* DoubleText(char* first, double value) const {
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

    static char* WriteValue(char* first, int value) {
        return std::to_chars(first, first + kLongestValue, value).ptr;
    }

    static char* WriteValue(char* first, bool value) {
        const std::string_view text = value ? "true" : "false";
        return std::copy(text.begin(), text.end(), first);
    }

    template <class T> char* WriteValue(char* first, const std::optional<T>& value) {
        if (value) {
            return WriteValue(first, *value);
        }
        return std::copy(absent_.begin(), absent_.end(), first);
    }

    static char* WriteValue(char* first, RegisterValue value) {
        *first++ = '"';
        first = engine::WriteHexFormat4(first, static_cast<std::uint16_t>(value.BTR));
        *first++ = '"';
        return first;
    }

    struct RememberedText {
        std::uint64_t bits = 0;
        Piece piece; // size 0 while nothing is remembered here
    };
    // 1024 slots hold every value that recurs over a batch with room to spare.
    static constexpr int kSlotShift = 64 - 10;

    bool markFloatingPoint_;
    std::string_view absent_;
    std::vector<Piece> leads_;
    std::vector<RememberedText> remembered_ = std::vector<RememberedText>(1 << (64 - kSlotShift));
    // Each field takes at most a lead's and a value's buffer, both copied whole.
    std::array<char, std::size(kRecordFields) * 2 * sizeof(Piece::text)> bytes_;
};

// Runs the search and works out the details of its proposals first, since which one is
// recommended depends on all of them; the records carry the numbers, not texts.
template <class RecordFormat> class RecordWriter final : public ResultWriter {
public:
    explicit RecordWriter(const RecordOptions& options)
        : options_(options) {}

    void Start(std::string& text) override { format_.Start(text); }

    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        engine::Choose({CpuFreqValue, BaudrateValue}, options_.choice, records_);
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
        engine::Choose({CpuFreqValue, BaudrateValue}, options_.choice, records_);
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
        engine::Choose({CpuFreqValue, BaudrateValue}, options_.choice, records_);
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

std::string RecordCsvHeader() {
    std::string text;
    CsvFormat().Start(text);
    text.pop_back();
    return text;
}

std::string RecordFieldsText(Format format, const engine::Choice& records, std::size_t index) {
    ProposalRecord record;
    record.CpuFreqValue = records.inputs.CpuFreqValue;
    record.BaudrateValue = records.inputs.BaudrateValue;
    record.ToscValue = records.ToscValue;
    record.TbitValue = records.TbitValue;
    record.details = records.shown.at(index);
    record.recommended = records.recommended == index;
    std::string text;
    if (format == Format::Json) {
        JsonFormat json;
        json.Append(record, text);
        // The opening of the array and the object's closing brace are the caller's.
        text.erase(0, 2);
        text.pop_back();
    } else {
        CsvFormat().Append(record, text);
        text.pop_back();
    }
    return text;
}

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
