#include "cli/answer_formats.h"

#include "engine/codecs/vq824t_btr.h"
#include "engine/details_texts.h"
#include "engine/result_texts.h"
#include "runtime/conversions.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <variant>

namespace vq::cli {
namespace {

// `value` with two decimals, never "-0.00".
std::string TwoDecimals(double value) {
    std::string text = FixedDecimalText(value, 2);
    return text == "-0.00" ? "0.00" : text;
}

// `cell` right-aligned in `width` characters after `gap` blanks; a longer cell pushes on.
void AppendCell(std::string& text, std::string_view cell, std::size_t width, std::size_t gap = 2) {
    text.append(gap, ' ');
    if (cell.size() < width) {
        text.append(width - cell.size(), ' ');
    }
    text.append(cell);
}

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

bool NoMargin(const engine::ProposalDetails& details) {
    return details.usable() && *details.figures.margin_percent <= 0.0;
}

void AppendTableRow(std::string& text, const engine::ProposalDetails& details, bool recommended) {
    text += recommended ? '*' : ' ';
    text += NoMargin(details) ? '!' : ' ';
    const engine::BitTimingFigures& figures = details.figures;
    const std::string absent = "-";
    const std::string cells[] = {
        engine::RegisterHexText(ShownRegister(details)),
        FixedDecimalText(figures.rate_bd, 0),
        TwoDecimals(*figures.rate_error_percent),
        TwoDecimals(figures.sample_point_percent),
        std::to_string(figures.nb_tq),
        std::to_string(details.proposal.NTseg1),
        std::to_string(details.proposal.NTseg2),
        engine::TrimmedDecimalText(figures.tq_ns),
        details.usable() ? std::to_string(details.timing.sjw_tq) : absent,
        details.usable() ? TwoDecimals(*figures.tolerance_percent) : absent,
        details.usable() ? TwoDecimals(*figures.margin_percent) : absent,
    };
    for (std::size_t index = 0; index < std::size(cells); ++index) {
        AppendCell(text, cells[index], kTableColumns[index].title.size(), kTableColumns[index].gap);
    }
    text += '\n';
}

// The shortest text that reads back as `value`, plain digits when they fit in 32 characters.
void AppendShortest(std::string& text, double value) {
    char digits[32];
    std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    if (written.ec != std::errc()) {
        written = std::to_chars(digits, digits + sizeof digits, value);
    }
    text.append(digits, written.ptr);
}

// A JSON number that a reader takes for floating point ("500000.0"), or null.
void AppendJsonNumber(std::string& text, std::optional<double> value) {
    if (!value || !std::isfinite(*value)) {
        text += "null";
        return;
    }
    const std::size_t start = text.size();
    AppendShortest(text, *value);
    if (text.find_first_of(".e", start) == std::string::npos) {
        text += ".0";
    }
}

struct ClockRecord {
    std::optional<double> largestError;
    std::optional<std::string> btr;
    std::optional<double> error;
    std::optional<double> samplePoint;
    std::optional<double> margin;
    std::optional<std::string> btrSjwMax;
};

ClockRecord ClockRecordOf(const engine::ClockFit& fit, const engine::RateChoice& choice) {
    ClockRecord record;
    if (std::isfinite(fit.largestErrorPercent)) {
        record.largestError = fit.largestErrorPercent;
    }
    if (choice.setting) {
        record.btr = engine::HexFormat(choice.setting->proposal.BTR, 4);
        record.error = choice.setting->figures.rate_error_percent;
        record.samplePoint = choice.setting->figures.sample_point_percent;
        record.margin = choice.setting->figures.margin_percent;
        record.btrSjwMax = engine::HexFormat(ShownRegister(*choice.setting), 4);
    }
    return record;
}

} // namespace

std::string AssumedDelayText(const engine::ChoiceOptions& options, bool delayGiven) {
    if (!delayGiven) {
        return "0 ns (not given: tolerances are upper bounds)";
    }
    return ShortDecimalText(options.t_prop_ns) + " ns";
}

void AppendTable(std::string& text, const PairRecords& records,
                 const engine::ChoiceOptions& options, bool delayGiven) {
    const engine::SearchInputs& inputs = records.inputs;
    text.append("CPU ")
        .append(ShortDecimalText(inputs.CpuFreqValue))
        .append(" MHz, wanted ")
        .append(ShortDecimalText(inputs.BaudrateValue))
        .append(" Bd, sample point aimed at ")
        .append(ShortDecimalText(engine::SamplePointTargetPercent(options, inputs.BaudrateValue)))
        .append(" %\nPropagation delay assumed: ")
        .append(AssumedDelayText(options, delayGiven)) += '\n';
    if (records.shown.empty()) {
        text += "Baudrate unreachable\n";
        return;
    }
    text += "  ";
    for (const Column& column : kTableColumns) {
        text.append(column.gap, ' ').append(column.title);
    }
    text += '\n';
    for (std::size_t index = 0; index < records.shown.size(); ++index) {
        AppendTableRow(text, records.shown[index], records.recommended == index);
    }
    text += "BTR with SJW = SJW max; * recommended, ! margin at or below 0\n";
}

bool AppendCDefinitions(std::string& text, std::string& complaints, const PairRecords& records,
                        std::optional<int> sjw, bool all) {
    const engine::SearchInputs& inputs = records.inputs;
    const std::string about = "/* VQ824T CAN bit timing at " +
                              ShortDecimalText(inputs.CpuFreqValue) + " MHz, " +
                              ShortDecimalText(inputs.BaudrateValue) + " Bd: ";
    if (!records.recommended) {
        text += about + (records.listed.empty() ? "Baudrate unreachable" : "no usable setting") +
                " */\n";
        return true;
    }
    bool allWritten = true;
    bool first = true;
    for (std::size_t index = 0; index < records.shown.size(); ++index) {
        const engine::ProposalDetails& details = records.shown[index];
        if ((!all && index != *records.recommended) || !details.usable()) {
            continue;
        }
        const int sjwMax = details.timing.sjw_tq;
        if (sjw && *sjw > sjwMax) {
            complaints += complaints.empty()
                              ? "--sjw " + std::to_string(*sjw) + " is above the largest SJW of "
                              : ", ";
            complaints += "BTR=" + engine::HexFormat(details.proposal.BTR, 4) + " (" +
                          std::to_string(sjwMax) + " quanta)";
            allWritten = false;
            continue;
        }
        text += first ? "" : "\n";
        first = false;
        text += engine::CDefinitionText(engine::AtSjw(details, sjw.value_or(sjwMax)));
    }
    return allWritten;
}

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
    if (NoMargin(details)) {
        text += " (no margin)";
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

void AppendClockCsvHeader(std::string& text) {
    for (const RecordField& field : kClockRecordFields) {
        text.append(&field == kClockRecordFields ? "" : ",").append(field.name);
    }
    text += '\n';
}

void AppendClockCsvRecords(std::string& text, const engine::ClockFit& fit) {
    const auto appendRegister = [&text](const std::optional<std::string>& value) {
        if (value) {
            text.append(1, '"').append(*value) += '"';
        }
    };
    const auto appendOptional = [&text](const std::optional<double>& value) {
        text += ',';
        if (value) {
            AppendShortest(text, *value);
        }
    };
    for (const engine::RateChoice& choice : fit.rates) {
        const ClockRecord record = ClockRecordOf(fit, choice);
        AppendShortest(text, fit.CpuFreqValue);
        text += fit.servesEveryRate ? ",true" : ",false";
        appendOptional(record.largestError);
        text += ',';
        AppendShortest(text, choice.BaudrateValue);
        text += ',';
        appendRegister(record.btr);
        appendOptional(record.error);
        appendOptional(record.samplePoint);
        appendOptional(record.margin);
        text += ',';
        appendRegister(record.btrSjwMax);
        text += '\n';
    }
}

void AppendClockJsonRecords(std::string& text, const engine::ClockFit& fit, bool& first) {
    const auto appendRegister = [&text](const std::optional<std::string>& value) {
        text += value ? "\"" + *value + "\"" : "null";
    };
    for (const engine::RateChoice& choice : fit.rates) {
        const ClockRecord record = ClockRecordOf(fit, choice);
        text += first ? "[\n" : ",\n";
        first = false;
        text += "{\"cpu_mhz\":";
        AppendJsonNumber(text, fit.CpuFreqValue);
        text +=
            fit.servesEveryRate ? ",\"serves_every_rate\":true" : ",\"serves_every_rate\":false";
        text += ",\"largest_error_percent\":";
        AppendJsonNumber(text, record.largestError);
        text += ",\"baud_bd\":";
        AppendJsonNumber(text, choice.BaudrateValue);
        text += ",\"btr\":";
        appendRegister(record.btr);
        text += ",\"baudrate_error_percent\":";
        AppendJsonNumber(text, record.error);
        text += ",\"sp_real_percent\":";
        AppendJsonNumber(text, record.samplePoint);
        text += ",\"margin_percent\":";
        AppendJsonNumber(text, record.margin);
        text += ",\"btr_sjw_max\":";
        appendRegister(record.btrSjwMax);
        text += '}';
    }
}

void AppendClockJsonEnd(std::string& text, bool first) {
    text += first ? "[]\n" : "\n]\n";
}

} // namespace vq::cli

namespace vq::cli {
namespace {

// A value of a --decode record: a number that may be absent, a whole number or the register.
using DecodedValue = std::variant<std::optional<double>, int, std::uint16_t>;

// The values of kDecodeRecordFields, in its order.
std::array<DecodedValue, std::size(kDecodeRecordFields)>
DecodedValues(const DecodedRegister& decoded) {
    const engine::BitTiming& timing = decoded.timing;
    const engine::BitTimingFigures& figures = decoded.figures;
    return {
        std::optional<double>(timing.clock_mhz),
        decoded.wantedRateBd,
        timing.prescaler - 1,
        timing.tseg1_tq(),
        timing.phase_seg2_tq,
        decoded.BTR,
        std::optional<double>(figures.rate_bd),
        figures.rate_error_percent,
        static_cast<int>(figures.nb_tq),
        std::optional<double>(figures.tq_ns),
        std::optional<double>(figures.sample_point_percent),
        timing.prop_seg_tq,
        timing.phase_seg1_tq,
        timing.phase_seg2_tq,
        timing.sjw_tq,
        figures.tolerance_percent,
        figures.margin_percent,
    };
}

// Each value of the record after its lead, numbers by `appendNumber`, the register in quotes.
template <class Lead, class AppendNumber>
void AppendDecodedValues(std::string& text, const DecodedRegister& decoded, Lead lead,
                         AppendNumber appendNumber) {
    const auto values = DecodedValues(decoded);
    for (std::size_t index = 0; index < values.size(); ++index) {
        text += lead(kDecodeRecordFields[index].name, index);
        if (const auto* number = std::get_if<std::optional<double>>(&values[index])) {
            appendNumber(*number);
        } else if (const auto* whole = std::get_if<int>(&values[index])) {
            text += IntegerText(*whole);
        } else {
            text.append(1, '"').append(
                engine::HexFormat(std::get<std::uint16_t>(values[index]), 4)) += '"';
        }
    }
}

} // namespace

void AppendDecodedFields(std::string& text, const DecodedRegister& decoded) {
    const engine::BitTiming& timing = decoded.timing;
    text.append("BTR: ").append(engine::HexFormat(decoded.BTR, 4));
    text.append("\nBRP: ").append(IntegerText(timing.prescaler - 1));
    text.append("\nSJW (tq): ").append(IntegerText(timing.sjw_tq));
    text.append("\nNTseg1: ").append(IntegerText(timing.tseg1_tq()));
    text.append("\nNTseg2: ").append(IntegerText(timing.phase_seg2_tq));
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
        .append(figures.tolerance_percent ? TwoDecimals(*figures.tolerance_percent)
                                          : "none (phase segment 1 below 1 quantum)") += '\n';
    if (figures.rate_error_percent) {
        text.append("Baudrate error (%): ").append(TwoDecimals(*figures.rate_error_percent));
        text.append("\nMargin (%): ")
            .append(figures.margin_percent ? TwoDecimals(*figures.margin_percent) : "none") += '\n';
    }
}

void AppendDecodedCsv(std::string& text, const DecodedRegister& decoded) {
    for (const RecordField& field : kDecodeRecordFields) {
        text.append(&field == kDecodeRecordFields ? "" : ",").append(field.name);
    }
    text += '\n';
    AppendDecodedValues(
        text, decoded, [](std::string_view, std::size_t index) { return index == 0 ? "" : ","; },
        [&text](std::optional<double> value) {
            if (value) {
                AppendShortest(text, *value);
            }
        });
    text += '\n';
}

void AppendDecodedJson(std::string& text, const DecodedRegister& decoded) {
    AppendDecodedValues(
        text, decoded,
        [](std::string_view name, std::size_t index) {
            return std::string(index == 0 ? "[\n{\"" : ",\"").append(name) + "\":";
        },
        [&text](std::optional<double> value) { AppendJsonNumber(text, value); });
    text += "}\n]\n";
}

} // namespace vq::cli
