/*
 * Turns search results, clock rankings and decoded registers into the text of an answer: a table,
 * C definitions, short lines, CSV or JSON. Each Append function adds to a string the caller owns,
 * so an answer is built by calling them in output order. The record formats first copy the
 * engine's figures into a Record and then let a RecordWriter lay it out. The clock functions share
 * one writer per syntax over a whole run, while a decoded register gets a writer of its own.
 * Figures that may be absent, such as tolerance and margin, are read behind usable() or a test of
 * the optional.
 */
#include "cli/answer_formats.h"

#include "engine/analysis/reference_node.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/search/result_texts.h"
#include "engine/words/details_texts.h"
#include "runtime/conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace vq::cli {
namespace {

// `cell` right-aligned in `width` characters after `gap` blanks; a longer cell pushes on.
void AppendCell(std::string& text, std::string_view cell, std::size_t width, std::size_t gap = 2) {
    // The gap is written even before a cell that is too long, so neighbours never run together.
    // "12.50" in a width of 7 gets 2 blanks of gap and 2 of padding.
    text.append(gap, ' ');
    if (cell.size() < width) {
        text.append(width - cell.size(), ' ');
    }
    text.append(cell);
}

// The widest line of the table and of the C comments, where their words allow.
constexpr std::size_t kTableWidth = 100;

// The title's length is also the width of the cells below it, which is why a title may carry
// blanks of its own, as BTR does.
struct Column {
    std::string_view title;
    std::size_t gap;
};

// The columns after the two mark characters; each is as wide as its title.
constexpr Column kTableColumns[] = {
    {"BTR   ", 1},  {"Rate (Bd)", 2},   {"Error %", 2},  {"Real SP %", 2},
    {"Nb", 2},      {"NTseg1", 1},      {"NTseg2", 1},   {"Tq (ns)", 2},
    {"SJW max", 2}, {"Tolerance %", 2}, {"Margin %", 2},
};

// The register value beside a tolerance and margin: the one with the SJW they assume, the
// largest; SJW bits 0 where the setting has no tolerance.
std::uint16_t ShownRegister(const engine::ProposalDetails& details) {
    return details.usable() ? engine::codecs::EncodeVq824tBtr(details.timing)
                            : static_cast<std::uint16_t>(details.proposal.BTR);
}

// A margin of exactly 0 counts as none. An unusable setting gives false, because usable() has to
// hold before the margin is read; its row shows dashes instead of the mark.
bool NoMargin(const engine::ProposalDetails& details) {
    return details.usable() && *details.figures.margin_percent <= 0.0;
}

// The marks: * recommended; ! no margin; < recommended with a margin below --min-margin.
void AppendTableRow(std::string& text, const engine::ProposalDetails& details, bool recommended,
                    bool belowMinMargin, TableCellTexts& texts) {
    using Form = TableCellTexts::Form;
    text += recommended ? '*' : ' ';
    // belowMinMargin speaks for the whole table, so it marks a row only together with recommended.
    // The ! wins over the <: a recommended row with margin -0.1 starts with "*!", one with 0.2
    // under a wanted 0.5 with "*<".
    text += NoMargin(details) ? '!' : (recommended && belowMinMargin ? '<' : ' ');
    const engine::BitTimingFigures& figures = details.figures;
    const bool usable = details.usable();
    // The cells in column order; each decimal text is appended before the next is asked for.
    std::size_t column = 0;
    // Takes its width and gap from the next entry of kTableColumns on each call, so the calls
    // below must match that table in order and number. One call more would read past its end.
    const auto cell = [&](std::string_view value) {
        AppendCell(text, value, kTableColumns[column].title.size(), kTableColumns[column].gap);
        ++column;
    };
    const auto whole = [](int value) {
        // Twelve characters hold any 32-bit int, the longest being the 11 of -2147483648, so
        // to_chars cannot run out of room.
        std::array<char, 12> digits{};
        return std::string(digits.data(), std::to_chars(digits.begin(), digits.end(), value).ptr);
    };
    cell(engine::RegisterHexText(ShownRegister(details)));
    cell(texts.Of(figures.rate_bd, Form::Whole));
    // Read without a test: the rows need figures worked out against a wanted rate.
    cell(texts.Of(*figures.rate_error_percent, Form::TwoDecimals));
    cell(texts.Of(figures.sample_point_percent, Form::TwoDecimals));
    cell(whole(figures.nb_tq));
    cell(whole(details.proposal.NTseg1));
    cell(whole(details.proposal.NTseg2));
    cell(texts.Of(figures.tq_ns, Form::Trimmed));
    // Both branches become a std::string here, a temporary that lives until the call is over, long
    // enough for the view that cell takes.
    cell(usable ? whole(details.timing.sjw_tq) : "-");
    cell(usable ? texts.Of(*figures.tolerance_percent, Form::TwoDecimals) : "-");
    cell(usable ? texts.Of(*figures.margin_percent, Form::TwoDecimals) : "-");
    text += '\n';
}

// The record of one clock's choice for one rate.
void FillClockRecord(Record& record, const engine::ClockFit& fit,
                     const engine::RateChoice& choice) {
    record.cpu_mhz = fit.CpuFreqValue;
    record.serves_every_rate = fit.servesEveryRate;
    // JSON has no way to write infinity or NaN, so an error that is not finite is recorded as
    // absent.
    record.largest_error_percent = std::isfinite(fit.largestErrorPercent)
                                       ? std::optional<double>(fit.largestErrorPercent)
                                       : std::nullopt;
    record.baud_bd = choice.BaudrateValue;
    // Callers reuse one Record for all rates of a clock. Without these resets, a rate that has no
    // setting would repeat the figures of the rate before it.
    record.btr.reset();
    record.baudrate_error_percent.reset();
    record.sp_real_percent.reset();
    record.margin_percent.reset();
    record.reference_budget_ppm.reset();
    record.btr_sjw_max.reset();
    if (choice.setting) {
        const engine::ProposalDetails& setting = *choice.setting;
        // This is the register as the search gave it; btr_sjw_max below takes ShownRegister's
        // value, so the two can differ for the same setting.
        record.btr = RegisterValue{static_cast<std::uint16_t>(setting.proposal.BTR)};
        record.baudrate_error_percent = setting.figures.rate_error_percent;
        record.sp_real_percent = setting.figures.sample_point_percent;
        record.margin_percent = setting.figures.margin_percent;
        record.reference_budget_ppm =
            engine::ReferenceBudgetPpm(setting.figures, choice.BaudrateValue);
        record.btr_sjw_max = RegisterValue{ShownRegister(setting)};
    }
    record.below_min_margin = choice.belowMinMargin;
    record.below_reference = choice.belowReference;
}

// Why the recommended setting will not serve a typical bus, as the command line says it.
std::string ShortfallText(const engine::ProposalDetails& details, double oscillatorPpm) {
    return engine::ReferenceShortfallText(details, oscillatorPpm, engine::TextSurface::CommandLine);
}

// `words` as lines of at most `width` characters where its words allow, broken at blanks, the
// first led by `firstLead`, the others by `nextLead`; each line ends in '\n'.
std::string WrappedLines(std::string_view words, std::size_t width, std::string_view firstLead,
                         std::string_view nextLead) {
    // With width 6, an empty first lead and two blanks as the next, "a bb ccc" becomes "a bb" and
    // "  ccc": adding the last word would make 4 + 1 + 3 = 8 characters. Empty words still give
    // one line, the first lead alone.
    std::string lines;
    std::string line(firstLead);
    bool lineEmpty = true;
    for (std::size_t start = 0; start < words.size();) {
        // After the last blank, find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(words.find(' ', start), words.size());
        const std::string_view word = words.substr(start, end - start);
        // A line that holds only its lead is never broken, so a word wider than the line goes over
        // the width instead of leaving an empty line before it.
        if (!lineEmpty && line.size() + 1 + word.size() > width) {
            lines.append(line) += '\n';
            line.assign(nextLead);
            lineEmpty = true;
        }
        line.append(lineEmpty ? "" : " ").append(word);
        lineEmpty = false;
        start = end + 1;
    }
    return lines.append(line) += '\n';
}

// The clock records' writer of `syntax`, made once: its leads and remembered texts serve every
// clock of a run.
RecordWriter& ClockRecordWriter(RecordSyntax syntax) {
    // Both writers are built on the first call, whichever syntax is asked for. Nothing here locks
    // them, so clock records are to be written from one thread at a time.
    static RecordWriter csv(RecordSyntax::Csv, {&kClockRecord});
    static RecordWriter json(RecordSyntax::Json, {&kClockRecord});
    return syntax == RecordSyntax::Csv ? csv : json;
}

} // namespace

std::string AssumedDelayText(const engine::ChoiceOptions& options, bool delayGiven) {
    // The flag decides and not the number: a delay given as 0 is printed as a number, without the
    // remark about upper bounds.
    if (!delayGiven) {
        return "0 ns (not given: tolerances are upper bounds)";
    }
    return ShortDecimalText(options.t_prop_ns) + " ns";
}

std::string_view TableCellTexts::Of(double value, Form form) {
    // The form is passed along with the value because one number has several texts: 12.5 with two
    // decimals must not be answered with its trimmed text.
    return texts_.Of(value, static_cast<std::uint8_t>(form), [form](double of) {
        switch (form) {
        case Form::Whole:
            return FixedDecimalText(of, 0);
        case Form::TwoDecimals:
            return FixedDecimalText(of, 2);
        case Form::Trimmed:
            break;
        }
        // Trimmed leaves the switch to end here, which gives the lambda a return on every path. A
        // Form added without a case of its own would be trimmed as well.
        return engine::TrimmedDecimalText(of);
    });
}

void AppendTable(std::string& text, const PairRecords& records,
                 const engine::ChoiceOptions& options, bool delayGiven, TableCellTexts& cells) {
    const engine::SearchInputs& inputs = records.inputs;
    text.append("CPU ")
        .append(ShortDecimalText(inputs.CpuFreqValue))
        .append(" MHz, wanted ")
        .append(ShortDecimalText(inputs.BaudrateValue))
        .append(" Bd, sample point aimed at ")
        .append(ShortDecimalText(engine::SamplePointTargetPercent(options, inputs.BaudrateValue)))
        .append(" %\nPropagation delay assumed: ")
        .append(AssumedDelayText(options, delayGiven)) += '\n';
    // The heading lines are already written at this point, so an unreachable rate still shows
    // which inputs it was searched for.
    if (records.shown.empty()) {
        text += "Baudrate unreachable\n";
        return;
    }
    // Two blanks stand above the two mark characters of each row; without them the titles would
    // sit two places to the left of their cells.
    text += "  ";
    for (const Column& column : kTableColumns) {
        text.append(column.gap, ' ').append(column.title);
    }
    text += '\n';
    for (std::size_t index = 0; index < records.shown.size(); ++index) {
        // An empty optional equals no index, so a table without a recommendation gets no star.
        AppendTableRow(text, records.shown[index], records.recommended == index,
                       records.belowMinMargin, cells);
    }
    text += "BTR with SJW = SJW max; * recommended, ! margin at or below 0";
    text += records.belowMinMargin ? ", < margin below --min-margin (none had it)\n" : "\n";
    // belowReference may be set only together with recommended, which is read here untested and
    // has to be an index into shown, not into listed.
    if (records.belowReference) {
        text += WrappedLines(
            "* is not for a typical bus: " +
                ShortfallText(records.shown[*records.recommended], records.oscillatorPpm),
            kTableWidth, "", "  ");
    }
}

// Returns false when at least one setting was left out because the wanted SJW is above its
// largest; the others are still written. With --sjw 3 and two settings whose largest are 4 and 2,
// the first is defined with SJW 3 and the second is named in complaints.
bool AppendCDefinitions(std::string& text, std::string& complaints, const PairRecords& records,
                        std::optional<int> sjw, bool all) {
    const engine::SearchInputs& inputs = records.inputs;
    const std::string about = "/* VQ824T CAN bit timing at " +
                              ShortDecimalText(inputs.CpuFreqValue) + " MHz, " +
                              ShortDecimalText(inputs.BaudrateValue) + " Bd: ";
    // Having nothing to define counts as an answer, given as a C comment, and so returns true. An
    // empty list means the rate cannot be reached; a filled one means that no setting in it can be
    // recommended.
    if (!records.recommended) {
        text += about + (records.listed.empty() ? "Baudrate unreachable" : "no usable setting") +
                " */\n";
        return true;
    }
    bool allWritten = true;
    bool first = true;
    for (std::size_t index = 0; index < records.shown.size(); ++index) {
        const engine::ProposalDetails& details = records.shown[index];
        // Unusable settings are passed over without a complaint and do not affect the result.
        if ((!all && index != *records.recommended) || !details.usable()) {
            continue;
        }
        const int sjwMax = details.timing.sjw_tq;
        if (sjw && *sjw > sjwMax) {
            // The opening words are written only while complaints is empty, and later settings are
            // joined with commas. A string that already holds text from an earlier call is
            // therefore continued as the same list.
            complaints += complaints.empty()
                              ? "--sjw " + std::to_string(*sjw) + " is above the largest SJW of "
                              : ", ";
            complaints += "BTR=" + engine::HexFormat(details.proposal.BTR, 4) + " (" +
                          std::to_string(sjwMax) + " quanta)";
            allWritten = false;
            continue;
        }
        // The blank line comes before the notes, so that they stay attached to their definition.
        // As first changes only once a setting is accepted, skipped settings leave no stray blank
        // lines.
        text += first ? "" : "\n";
        first = false;
        if (index == *records.recommended && records.belowMinMargin) {
            text += "/* Its margin is below --min-margin: no setting has that margin, and this\n"
                    "   is the best usable one. */\n";
        }
        if (index == *records.recommended && records.belowReference) {
            // The end of the C comment is passed as the last word, so it counts towards the width
            // and always closes the last wrapped line.
            text += WrappedLines(
                "Not for a typical bus: " + ShortfallText(details, records.oscillatorPpm) + ". */",
                kTableWidth, "/* ", "   ");
        }
        // Without a wanted SJW, each definition uses the largest one of its own setting.
        text += engine::CDefinitionText(engine::AtSjw(details, sjw.value_or(sjwMax)));
    }
    return allWritten;
}

// Writes no line end, because the callers separate the choices differently: one to a line for the
// standard rates, with semicolons for a clock. "unreachable" and "no usable setting" are told
// apart by anyShown, which must be tested first, since setting is empty in both cases.
void AppendRateChoice(std::string& text, const engine::RateChoice& choice) {
    text.append(ShortDecimalText(choice.BaudrateValue)).append(" Bd: ");
    if (!choice.anyShown) {
        text += "unreachable";
        return;
    }
    if (!choice.setting) {
        text += "no usable setting";
        return;
    }
    const engine::ProposalDetails& details = *choice.setting;
    text.append("BTR ")
        .append(engine::RegisterHexText(ShownRegister(details)))
        .append(", error ")
        .append(engine::TrimmedDecimalText(*details.figures.rate_error_percent))
        .append(" %, SP ")
        .append(FixedDecimalText(details.figures.sample_point_percent, 2))
        .append(" %, margin ")
        .append(engine::TrimmedDecimalText(*details.figures.margin_percent))
        .append(" %");
    // The notes do not exclude one another: a margin of -0.1 can be followed by all three.
    if (NoMargin(details)) {
        text += " (no margin)";
    }
    if (choice.belowMinMargin) {
        text += " (below --min-margin: none had it)";
    }
    if (choice.belowReference) {
        text.append(" (not for a typical bus: ")
            .append(ShortfallText(details, choice.oscillatorPpm)) += ')';
    }
}

void AppendStandardRates(std::string& text, std::span<const engine::RateChoice> choices) {
    for (const engine::RateChoice& choice : choices) {
        AppendRateChoice(text, choice);
        text += '\n';
    }
}

void AppendClockLine(std::string& text, const engine::ClockFit& fit) {
    text.append(ShortDecimalText(fit.CpuFreqValue)).append(" MHz: ");
    for (std::size_t index = 0; index < fit.rates.size(); ++index) {
        text += index == 0 ? "" : "; ";
        AppendRateChoice(text, fit.rates[index]);
    }
    text += '\n';
}

// To be called once, before the first clock. The header comes from the same writer as the records,
// which keeps their columns in step.
void AppendClockCsvHeader(std::string& text) {
    text.append(ClockRecordWriter(RecordSyntax::Csv).CsvHeader()) += '\n';
}

void AppendClockCsvRecords(std::string& text, const engine::ClockFit& fit) {
    RecordWriter& writer = ClockRecordWriter(RecordSyntax::Csv);
    Record record;
    for (const engine::RateChoice& choice : fit.rates) {
        FillClockRecord(record, fit, choice);
        text.append(writer.Of(record)) += '\n';
    }
}

// The caller starts with first as true and passes the same variable for every clock. The first
// record opens the array and each later one is preceded by a comma, so no record needs to know
// whether another follows; a clock without rates changes nothing.
void AppendClockJsonRecords(std::string& text, const engine::ClockFit& fit, bool& first) {
    RecordWriter& writer = ClockRecordWriter(RecordSyntax::Json);
    Record record;
    for (const engine::RateChoice& choice : fit.rates) {
        FillClockRecord(record, fit, choice);
        text += first ? "[\n" : ",\n";
        first = false;
        text.append(writer.Of(record));
    }
}

void AppendClockJsonEnd(std::string& text, bool first) {
    // If first is still true, no record has opened the array, so both brackets are written here.
    // Two records A and B come out as "[", "A,", "B" and "]", each on its own line.
    text += first ? "[]\n" : "\n]\n";
}

} // namespace vq::cli

namespace vq::cli {

Record DecodedRecord(const DecodedRegister& decoded) {
    Record record;
    record.cpu_mhz = decoded.timing.clock_mhz;
    record.baud_bd = decoded.wantedRateBd;
    FillTimingFields(record, decoded.timing, decoded.figures);
    // Set after FillTimingFields, so that the register and SJW as decoded stand whatever that call
    // fills in.
    record.btr = RegisterValue{decoded.BTR};
    record.sjw_tq = decoded.timing.sjw_tq;
    FillLongestBusFields(record, decoded.timing, decoded.figures, engine::SjwAtSplit::AsSet,
                         decoded.nodeDelayNs);
    return record;
}

void AppendDecodedFields(std::string& text, const DecodedRegister& decoded) {
    const engine::BitTiming& timing = decoded.timing;
    text.append("BTR: ").append(engine::HexFormat(decoded.BTR, 4));
    // The register's field is one less than the divider: a prescaler of 1 is shown as BRP 0.
    text.append("\nBRP: ").append(IntegerText(timing.prescaler - 1));
    text.append("\nSJW (tq): ").append(IntegerText(timing.sjw_tq));
    text.append("\nNTseg1: ").append(IntegerText(timing.tseg1_tq()));
    text.append("\nNTseg2: ").append(IntegerText(timing.phase_seg2_tq));
    // The added 1 is the synchronization quantum that begins every CAN bit: segments of 13 and 2
    // quanta make 1 + 13 + 2 = 16.
    text.append("\nNb: ").append(IntegerText(1 + timing.tseg1_tq() + timing.phase_seg2_tq)) += '\n';
}

void AppendDecodedFigures(std::string& text, const DecodedRegister& decoded) {
    const engine::BitTiming& timing = decoded.timing;
    const engine::BitTimingFigures& figures = decoded.figures;
    text.append("Tq (ns): ").append(FixedDecimalText(figures.tq_ns, "0"));
    text.append("\nBaudrate real (Bd): ").append(FixedDecimalText(figures.rate_bd, "0"));
    text.append("\nSP (%): ").append(FixedDecimalText(figures.sample_point_percent, "0.00"));
    text.append("\nSegments (tq): prop ").append(IntegerText(timing.prop_seg_tq));
    text.append(", ps1 ").append(IntegerText(timing.phase_seg1_tq));
    text.append(", ps2 ").append(IntegerText(timing.phase_seg2_tq));
    text.append("\nTolerance (%): ")
        .append(figures.tolerance_percent ? FixedDecimalText(*figures.tolerance_percent, 2)
                                          : "none (phase segment 1 below 1 quantum)") += '\n';
    // Without a rate error, both this line and the margin are left out. With one, the margin can
    // still be absent and then reads "none".
    if (figures.rate_error_percent) {
        text.append("Baudrate error (%): ")
            .append(FixedDecimalText(*figures.rate_error_percent, 2));
        text.append("\nMargin (%): ")
            .append(figures.margin_percent ? FixedDecimalText(*figures.margin_percent, 2)
                                           : "none") += '\n';
    }
}

namespace {

// The kinds of --decode's record.
std::span<const RecordKind* const> DecodeKinds(const DecodedRegister& decoded) {
    // Static, because the returned span points into it after the function has ended. The bus
    // length comes last so that first(1) can drop it when no node delay is given.
    static constexpr const RecordKind* kWithBusLength[] = {&kDecodeRecord, &kBusLengthRecord};
    return std::span(kWithBusLength).first(decoded.nodeDelayNs ? 2 : 1);
}

} // namespace

void AppendDecodedCsv(std::string& text, const DecodedRegister& decoded) {
    // One writer makes both lines, so the header has the bus length columns exactly when the
    // record does.
    RecordWriter writer(RecordSyntax::Csv, DecodeKinds(decoded));
    text.append(writer.CsvHeader()) += '\n';
    text.append(writer.Of(DecodedRecord(decoded))) += '\n';
}

void AppendDecodedJson(std::string& text, const DecodedRegister& decoded) {
    RecordWriter writer(RecordSyntax::Json, DecodeKinds(decoded));
    // The single record is wrapped in an array, the same outer shape as the clock records have.
    text.append("[\n").append(writer.Of(DecodedRecord(decoded))) += "\n]\n";
}

} // namespace vq::cli
