// The engineer's answer in the command line's human formats: an aligned table of a pair's
// records, paste-ready C, the recommended setting for each standard rate, and the clock
// finder's ranking (as lines, CSV or JSON). Each function appends to a text that the caller
// writes out once.
//
// A pair's records are the proposals of its search with their details
// (engine/analysis/bit_analysis.h), after the largest-error filter, and the one recommended among
// them.
#pragma once

#include "cli/result_writers.h"
#include "engine/analysis/clock_finder.h"
#include "runtime/remembered_texts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq::cli {

using PairRecords = engine::Choice;

// The propagation delay assumed, as the table's header says it: "250 ns", or
// "0 ns (not given: tolerances are upper bounds)".
std::string AssumedDelayText(const engine::ChoiceOptions& options, bool delayGiven);

// An aligned table of at most 100 columns; the BTR column holds the register value at the
// largest SJW, which the tolerance and margin assume (SJW bits 0 where there is none):
//
//   CPU 16 MHz, wanted 500000 Bd, sample point aimed at 87.5 %
//   Propagation delay assumed: 0 ns (not given: tolerances are upper bounds)
//      BTR   Rate (Bd)  Error %  Real SP %  Nb NTseg1 NTseg2  Tq (ns)  SJW max  Tolerance %  Margin
//      %
//   *  0x76C0   500000     0.00      50.00  16      7      8      125 4         1.25      1.25
//   BTR with SJW = SJW max; * recommended, ! margin at or below 0
//
// or "Baudrate unreachable" after the two header lines when no record is shown.
// `cells` remembers the cells' decimal texts over the tables of a batch.
class TableCellTexts;
void AppendTable(std::string& text, const PairRecords& records,
                 const engine::ChoiceOptions& options, bool delayGiven, TableCellTexts& cells);

// The decimal texts of a table's cells, remembered by the value's bits: a batch's tables repeat
// most figures, and finding a decimal text costs more than the rest of a row.
class TableCellTexts {
public:
    enum class Form : std::uint8_t { Whole, TwoDecimals, Trimmed };
    // The text of `value` in `form`, valid until the next call.
    std::string_view Of(double value, Form form);

private:
    runtime::RememberedTexts texts_;
};

// Paste-ready C (engine::CDefinitionText) for the recommended record, or with `all` for every
// shown record, at SJW `sjw` (default: each record's sjw_max). With nothing usable, a C comment
// saying so. A record whose largest SJW is below `sjw` gets no C; `complaints` (empty before)
// then names each such register value with its limit in one sentence: "--sjw 3 is above the
// largest SJW of BTR=1C00 (2 quanta), BTR=4101 (2 quanta)". Returns true when every record
// asked for was written.
bool AppendCDefinitions(std::string& text, std::string& complaints, const PairRecords& records,
                        std::optional<int> sjw, bool all);

// One rate's choice in words, with the register value at the largest SJW, which the margin
// assumes: "500000 Bd: BTR 0x1C40, error 0 %, SP 87.50 %, margin 0.49 %"
// (a margin at or below 0 ends in " (no margin)"), or "... Bd: unreachable" / "... Bd: no usable
// setting".
void AppendRateChoice(std::string& text, const engine::RateChoice& choice);

// The recommended setting for each rate of `choices`, one line each.
void AppendStandardRates(std::string& text, std::span<const engine::RateChoice> choices);

// The clock finder's ranking, one clock at a time so that a long ranking is written in pieces.
// As lines: "16 MHz: " and its rates' choices joined by "; ".
void AppendClockLine(std::string& text, const engine::ClockFit& fit);

// As records, one per clock and rate, with the fields of kClockRecord: a CSV header, then
// each clock's rows; or a JSON array, `first` true until the first record is written, closed by
// AppendClockJsonEnd.
void AppendClockCsvHeader(std::string& text);
void AppendClockCsvRecords(std::string& text, const engine::ClockFit& fit);
void AppendClockJsonRecords(std::string& text, const engine::ClockFit& fit, bool& first);
void AppendClockJsonEnd(std::string& text, bool first);

// A register value as --decode reports it: the setting it holds, split for the propagation
// delay, with its figures at the register's own SJW and against the wanted rate when one is given.
struct DecodedRegister {
    std::uint16_t BTR = 0;
    engine::BitTiming timing;
    engine::BitTimingFigures figures;
    std::optional<double> wantedRateBd;
    std::optional<double> nodeDelayNs; // --node-delay: the bus length at that node delay
};

// --decode's answer in words: the fields, then the figures.
// "BTR: 7600\nBRP: 0\nSJW (tq): 1\nNTseg1: 7\nNTseg2: 8\nNb: 16\n"
void AppendDecodedFields(std::string& text, const DecodedRegister& decoded);
// "Tq (ns): 125\n...Tolerance (%): 0.31\n", with the error and margin when a rate is wanted.
void AppendDecodedFigures(std::string& text, const DecodedRegister& decoded);

// --decode's answer as a CSV header and record, or as a JSON array of one object, with the
// fields of kDecodeRecord: those of a proposal's record where the meaning is the same, and sjw_tq
// for the register's own SJW, which max_round_trip_ns keeps at every split; with a node delay,
// then those of kBusLengthRecord.
void AppendDecodedCsv(std::string& text, const DecodedRegister& decoded);
void AppendDecodedJson(std::string& text, const DecodedRegister& decoded);
// That record's fields.
Record DecodedRecord(const DecodedRegister& decoded);

} // namespace vq::cli
