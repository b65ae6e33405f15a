/*
 * Turns what the engine finds for a pair into the chosen output format, and copies timing values
 * and figures into the Record that the CSV and JSON formats print. The caller gets a writer from
 * MakeResultWriter, then calls Start once, Search for each pair and Finish once. The text format
 * runs Calculate_it and collects its sink calls; the others call engine::Choose and render the
 * PairRecords it fills. Each writer keeps its working objects as members from pair to pair, so one
 * writer serves one document at a time.
 */
#include "cli/result_writers.h"

#include "cli/answer_formats.h"
#include "engine/analysis/reference_node.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/search/bit_timing.h"
#include "engine/search/calculate_it.h"
#include "engine/search/result_texts.h"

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
    // Does nothing, since the text may already hold the results of earlier pairs, which must stay.
    void ClearList() override {}
    void SetTosc(std::string_view caption) override {
        text->append("Tosc (ns): ").append(caption) += '\n';
    }
    // "\xC2\xB5" is µ (U+00B5) in UTF-8.
    void SetTbit(std::string_view caption) override {
        // The escape ends at the s because that is no hexadecimal digit; a letter from a to f
        // there would be read as part of it.
        text->append("Tbit (\xC2\xB5s): ").append(caption) += '\n';
    }
    void AddLine(std::string_view line) override { text->append(line) += '\n'; }
    void FocusCpuFreq() override {}

    // Not owned, and null until TextWriter::Search sets it; the methods that append need it set.
    std::string* text = nullptr;
};

class TextWriter final : public ResultWriter {
public:
    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        // Set on each call, as the caller may pass another string for the next pair.
        sink_.text = &text;
        // Calculate_it takes this argument, but its value is not used here: the output comes
        // through the sink alone.
        double BaudrateReal = 0;
        engine::Calculate_it(CpuFreqValue, BaudrateValue, BaudrateReal, sink_);
    }

private:
    LineSink sink_;
};

// Runs the search and works out the details of its proposals first, since which one is
// recommended depends on all of them; the records carry the numbers, not texts.
template <class RecordFormat> class RecordsWriter final : public ResultWriter {
public:
    // The kinds are settled here, once, so the CSV header and the records after it have the same
    // columns.
    explicit RecordsWriter(const RecordOptions& options)
        : options_(options)
        , format_(ProposalKinds(options.nodeDelayNs)) {}

    void Start(std::string& text) override { format_.Start(text); }

    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        engine::Choose({CpuFreqValue, BaudrateValue}, options_.choice, records_);
        for (std::size_t index = 0; index < records_.shown.size(); ++index) {
            // At most one index equals the recommended one, so with recommendedOnly a pair gives
            // one record at most.
            if (options_.recommendedOnly && records_.recommended != index) {
                continue;
            }
            // The record is reused: each field set here is assigned anew, an absent optional as
            // nullopt, so no value of the previous proposal stays in it.
            FillProposalRecord(record_, records_, index, options_.nodeDelayNs);
            format_.Append(record_, text);
        }
    }

    void Finish(std::string& text) override { format_.Finish(text); }

private:
    RecordOptions options_;
    PairRecords records_;
    Record record_;
    RecordFormat format_;
};

// Passes a pair's whole choice to AppendTable in one call. Start and Finish keep their empty base
// versions, so nothing is written around the tables of a batch.
class TableWriter final : public ResultWriter {
public:
    explicit TableWriter(const RecordOptions& options)
        : options_(options) {}

    void Search(double CpuFreqValue, double BaudrateValue, std::string& text) override {
        engine::Choose({CpuFreqValue, BaudrateValue}, options_.choice, records_);
        AppendTable(text, records_, options_.choice, options_.delayGiven, cells_);
    }

private:
    RecordOptions options_;
    PairRecords records_;
    TableCellTexts cells_;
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
    explicit CsvFormat(std::span<const RecordKind* const> kinds)
        : fields_(RecordSyntax::Csv, kinds) {}

    // Written before any pair is searched, so a run without records still has its header.
    void Start(std::string& text) { text.append(fields_.CsvHeader()) += '\n'; }

    void Append(const Record& record, std::string& text) {
        // The view from Of lasts only until its next call, so it is copied into the text at once.
        text.append(fields_.Of(record)) += '\n';
    }

    void Finish(std::string&) {}

private:
    RecordWriter fields_;
};

// A JSON array with one compact object per line, written as the records are found so that a
// long batch is never held in memory.
class JsonFormat {
public:
    explicit JsonFormat(std::span<const RecordKind* const> kinds)
        : fields_(RecordSyntax::Json, kinds) {}

    // The opening bracket waits for the first record, so that an empty array can be written as
    // "[]" on one line.
    void Start(std::string&) {}

    void Append(const Record& record, std::string& text) {
        // The separator goes before a record, because at that point nobody knows whether another
        // follows. Two records give "[", the first object, ",", the second object and, from
        // Finish, "]".
        text += anyRecord_ ? ",\n" : "[\n";
        anyRecord_ = true;
        text.append(fields_.Of(record));
    }

    void Finish(std::string& text) { text += anyRecord_ ? "\n]\n" : "[]\n"; }

private:
    RecordWriter fields_;
    // Spans all pairs, which share one array; nothing resets it, so a second document needs a new
    // writer.
    bool anyRecord_ = false;
};

} // namespace

void FillTimingFields(Record& record, const engine::BitTiming& timing,
                      const engine::BitTimingFigures& figures) {
    // Stored as one less than the prescaler: 8 gives 7.
    record.brp = timing.prescaler - 1;
    record.ntseg1 = timing.tseg1_tq();
    record.ntseg2 = timing.phase_seg2_tq;
    record.baudrate_real = figures.rate_bd;
    record.baudrate_error_percent = figures.rate_error_percent;
    record.nb = figures.nb_tq;
    record.tq_ns = figures.tq_ns;
    record.sp_real_percent = figures.sample_point_percent;
    record.prop_seg_tq = timing.prop_seg_tq;
    record.ps1_tq = timing.phase_seg1_tq;
    record.ps2_tq = timing.phase_seg2_tq;
    record.tolerance_percent = figures.tolerance_percent;
    record.margin_percent = figures.margin_percent;
    // Reads the rate from the record, not from a parameter: a reused record that still holds
    // another pair's rate would give a budget against that one.
    record.reference_budget_ppm = engine::ReferenceBudgetPpm(figures, record.baud_bd);
}

void FillLongestBusFields(Record& record, const engine::BitTiming& timing,
                          const engine::BitTimingFigures& figures, engine::SjwAtSplit sjw,
                          std::optional<double> nodeDelayNs) {
    // Both fields are assigned whatever the result, so a record filled before keeps no old length.
    const std::optional<engine::LongestRoundTrip> longest =
        engine::LongestRoundTripOf(timing, figures, sjw);
    record.max_round_trip_ns =
        longest ? std::optional<double>(longest->round_trip_ns) : std::nullopt;
    // Needs both a round trip and a node delay, and LongestBusM may itself give no length.
    record.max_bus_length_m =
        longest && nodeDelayNs ? engine::LongestBusM(timing, *longest, *nodeDelayNs) : std::nullopt;
}

std::span<const RecordKind* const> ProposalKinds(std::optional<double> nodeDelayNs) {
    static constexpr const RecordKind* kWithBusLength[] = {&kProposalRecord, &kBusLengthRecord};
    // Tests whether a delay is present, not its value: a delay of 0 ns still adds the bus length.
    // The array is static, so the span stays valid after the return.
    return std::span(kWithBusLength).first(nodeDelayNs ? 2 : 1);
}

void FillProposalRecord(Record& record, const engine::Choice& choice, std::size_t index,
                        std::optional<double> nodeDelayNs) {
    // Throws std::out_of_range when the index is not below the number of shown proposals.
    const engine::ProposalDetails& details = choice.shown.at(index);
    const engine::BitTiming& timing = details.timing;
    record.cpu_mhz = choice.inputs.CpuFreqValue;
    record.baud_bd = choice.inputs.BaudrateValue;
    record.tosc_ns = choice.ToscValue;
    record.tbit_us = choice.TbitValue;
    // Against record.baud_bd, set above.
    FillTimingFields(record, timing, details.figures);
    record.btr = RegisterValue{static_cast<std::uint16_t>(details.proposal.BTR)};
    record.sp = details.proposal.SP;
    // This and btr_sjw_max are present or absent together; an absent one is empty in CSV and null
    // in JSON.
    record.sjw_max_tq = details.usable() ? std::optional<int>(timing.sjw_tq) : std::nullopt;
    record.btr_sjw_max = details.usable()
                             ? std::optional(RegisterValue{engine::codecs::EncodeVq824tBtr(timing)})
                             : std::nullopt;
    record.recommended = choice.recommended == index;
    // The two warnings belong to the choice as a whole, so they are put on its recommended record
    // only; the flag above must be set first.
    record.below_min_margin = record.recommended && choice.belowMinMargin;
    record.below_reference = record.recommended && choice.belowReference;
    FillLongestBusFields(record, timing, details.figures, engine::SjwAtSplit::Largest, nodeDelayNs);
}

std::unique_ptr<ResultWriter> MakeResultWriter(Format format, const RecordOptions& options) {
    switch (format) {
    case Format::Csv:
        return std::make_unique<RecordsWriter<CsvFormat>>(options);
    case Format::Json:
        return std::make_unique<RecordsWriter<JsonFormat>>(options);
    case Format::Table:
        return std::make_unique<TableWriter>(options);
    case Format::C:
        return std::make_unique<CWriter>(options);
    case Format::Text:
        break;
    }
    // Reached by Format::Text, and by a value outside the enumeration, so the caller gets a writer
    // in each case. With no default label, compilers can warn when a new format lacks its case.
    return std::make_unique<TextWriter>();
}

} // namespace vq::cli
