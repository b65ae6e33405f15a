// The formats in which the command line writes what the search finds for a pair: the window's
// texts, CSV with one line per proposal, a JSON array of one object per proposal, an aligned
// table of the same records, or paste-ready C. A writer appends to a text that the caller
// writes out once per pair.
#pragma once

#include "engine/clock_finder.h"
#include "runtime/errors.h"

#include <memory>
#include <optional>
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
};

// A record asked for cannot be written as asked (an SJW above the setting's largest): a usage
// error of that pair, not a fault of the computation.
class RecordRejected : public Error {
public:
    using Error::Error;
};

// The fields of a CSV or JSON record in order: name, unit and meaning. The writers visit the
// fields in this order, and the help text lists them from here.
struct RecordField {
    std::string_view name;
    std::string_view unit;
    std::string_view meaning;
};

inline constexpr RecordField kRecordFields[] = {
    {"cpu_mhz", "MHz", "CPU frequency"},
    {"baud_bd", "Bd", "wanted baud rate"},
    {"tosc_ns", "ns", "oscillator period"},
    {"tbit_us", "us", "wanted bit time"},
    {"brp", "", "baud rate prescaler, 0..63"},
    {"ntseg1", "tq", "time segment 1 (propagation + phase 1)"},
    {"ntseg2", "tq", "time segment 2 (phase 2)"},
    {"btr", "", "register value, SJW bits 0, 4 hex digits"},
    {"baudrate_real", "Bd", "real baud rate of the register value"},
    {"baudrate_error_percent", "%", "(real - wanted) / wanted * 100"},
    {"sp", "%", "sample point as the list shows it (unrounded bit)"},
    {"nb", "tq", "quanta per bit, 1 + ntseg1 + ntseg2"},
    {"tq_ns", "ns", "time quantum"},
    {"sp_real_percent", "%", "real sample point, 100 * (1 + ntseg1) / nb"},
    {"prop_seg_tq", "tq", "propagation segment for --prop-delay"},
    {"ps1_tq", "tq", "phase segment 1, ntseg1 - prop_seg_tq"},
    {"ps2_tq", "tq", "phase segment 2, ntseg2"},
    {"sjw_max_tq", "tq", "largest SJW, min(4, ps1, ps2)*"},
    {"btr_sjw_max", "", "register value with SJW = sjw_max_tq*"},
    {"tolerance_percent", "%", "oscillator tolerance at sjw_max_tq*"},
    {"margin_percent", "%", "tolerance_percent - |error|*"},
    {"recommended", "", "true on the one setting to take"},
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

// The CSV header of the record fields, without its line end.
std::string RecordCsvHeader();

// The record of `records.shown[index]` as the CSV or JSON writer writes it: the CSV line without
// its line end, or the JSON object without its closing brace, so that a caller can append fields
// of its own ("{\"cpu_mhz\":16.0,...,\"recommended\":true").
std::string RecordFieldsText(Format format, const engine::Choice& records, std::size_t index);

} // namespace vq::cli
