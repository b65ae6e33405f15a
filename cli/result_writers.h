// The formats in which the command line writes what the search finds for a pair: the window's
// texts, CSV with one line per proposal, a JSON array of one object per proposal (the fields of
// kProposalRecord, cli/records/field_table.h), an aligned table of the same records, or paste-ready
// C. A writer appends to a text that the caller writes out once per pair.
#pragma once

#include "cli/records/record_writer.h"
#include "engine/analysis/clock_finder.h"
#include "engine/analysis/longest_bus.h"
#include "runtime/errors.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vq::cli {

enum class Format { Text, Csv, Json, Table, C };

// What shapes the records of a pair beyond the search itself.
struct RecordOptions {
    engine::ChoiceOptions choice;
    bool delayGiven = false;      // --prop-delay was given
    std::optional<int> sjw;       // --sjw: the SJW of the C output, else each record's largest
    bool all = false;             // --all: C for every record, not only the recommended one
    bool recommendedOnly = false; // write only the recommended record of each pair
    // --node-delay (with --bus-length), ns: the records gain max_bus_length_m at that delay.
    std::optional<double> nodeDelayNs;
};

// A record asked for cannot be written as asked (an SJW above the setting's largest): a usage
// error of that pair, not a fault of the computation.
class RecordRejected : public InvalidArgument {
public:
    using InvalidArgument::InvalidArgument;
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // What comes before the first pair's results (the CSV header).
    virtual void Start(std::string& /*text*/) {}
    // Appends what the search for one pair finds. A fault propagates; what was appended stays.
    virtual void Search(double CpuFreqValue, double BaudrateValue, std::string& text) = 0;
    // What closes the document after the last pair.
    virtual void Finish(std::string& /*text*/) {}
};

std::unique_ptr<ResultWriter> MakeResultWriter(Format format, const RecordOptions& options);

// Fills the fields of `record` that a VQ824T bit-timing value and its figures give: brp,
// ntseg1, ntseg2, baudrate_real, baudrate_error_percent, nb, tq_ns, sp_real_percent, prop_seg_tq,
// ps1_tq, ps2_tq, tolerance_percent, margin_percent and reference_budget_ppm (against
// record.baud_bd, which the caller sets first; none: the setting's own rate).
void FillTimingFields(Record& record, const engine::BitTiming& timing,
                      const engine::BitTimingFigures& figures);

// Fills max_round_trip_ns of `record` for a VQ824T bit-timing value and its figures, the SJW at
// each split as `sjw` says, and with `nodeDelayNs` max_bus_length_m (kBusLengthRecord).
void FillLongestBusFields(Record& record, const engine::BitTiming& timing,
                          const engine::BitTimingFigures& figures, engine::SjwAtSplit sjw,
                          std::optional<double> nodeDelayNs);

// Fills the proposal fields of `record` (kProposalRecord) with `choice.shown[index]`, its inputs
// and whether it is the recommended one, and with `nodeDelayNs` max_bus_length_m.
void FillProposalRecord(Record& record, const engine::Choice& choice, std::size_t index,
                        std::optional<double> nodeDelayNs);

// The kinds of a proposal's record: kProposalRecord, then kBusLengthRecord with `nodeDelayNs`.
std::span<const RecordKind* const> ProposalKinds(std::optional<double> nodeDelayNs);

} // namespace vq::cli
