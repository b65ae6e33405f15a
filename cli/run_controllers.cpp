/*
 * Prints the engine's controller table, a row per controller, in one pass over ControllerRows. CSV
 * and JSON rows go through a record writer, while text rows are padded by hand to columns whose
 * name widths are measured over the same rows beforehand. All output gathers in one string that is
 * written once at the end.
 */
#include "cli/run_controllers.h"

#include "cli/exit_status.h"
#include "cli/records/record_writer.h"
#include "engine/controllers/controller_table.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace vq::cli {
namespace {

// How the clock a row is given turns into its CAN clock, in words.
std::string ClockNote(const engine::ControllerLimits& row) {
    if (row.clock_divider == 1) {
        return "CAN clock as ip -details reports it";
    }
    // Any divider other than 1 gets these words, the VQ824T's name included, so a new row with a
    // divider would show them too.
    return "clock given / " + std::to_string(row.clock_divider) + " (the VQ824T: its CPU clock)";
}

std::string Range(int smallest, int largest) {
    return std::to_string(smallest) + "-" + std::to_string(largest);
}

// Pads with blanks on the right and never cuts: a text longer than the width keeps its full length
// and pushes the later columns along.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

// The width of a text column of names: the longest, and two blanks after it.
template <typename Name> std::size_t NameColumnWidth(std::string_view heading, Name name) {
    // Starting from the heading keeps it from being wider than its own column: "kernel name" has
    // 11 characters, so that column is at least 13 wide.
    std::size_t width = heading.size();
    for (const engine::ControllerLimits* row : engine::ControllerRows()) {
        width = std::max(width, name(*row).size());
    }
    return width + 2;
}

} // namespace

// Text, the name columns as wide as their longest name:
//   name                   kernel name      tseg1  tseg2  SJW max  prescaler  step  clock
//   sja1000                sja1000          1-16   1-8    4        1-64       1     CAN clock ...
int RunControllers(Format format, Output& out) {
    // Text output does not use the writer; CSV is merely the syntax it is then built with.
    RecordWriter writer(format == Format::Json ? RecordSyntax::Json : RecordSyntax::Csv,
                        {&kControllerRecord});
    const std::size_t name_width =
        NameColumnWidth("name", [](const engine::ControllerLimits& row) { return row.name; });
    const std::size_t kernel_width = NameColumnWidth("kernel name", engine::KernelName);
    std::string text;
    if (format == Format::Csv) {
        text = writer.CsvHeader() + '\n';
    } else if (format == Format::Json) {
        text = "[\n";
    } else {
        // The fixed headings carry their own padding, and their widths must equal those given to
        // Padded in the rows below: 7, 7, 9, 11 and 6.
        text = Padded("name", name_width) + Padded("kernel name", kernel_width) +
               "tseg1  tseg2  SJW max  prescaler  step  clock\n";
    }
    bool first = true;
    for (const engine::ControllerLimits* row : engine::ControllerRows()) {
        if (format == Format::Csv || format == Format::Json) {
            Record record;
            record.name = row->name;
            record.kernel_name = engine::KernelName(*row);
            record.tseg1_min_tq = row->tseg1_min_tq;
            record.tseg1_max_tq = row->tseg1_max_tq;
            record.tseg2_min_tq = row->tseg2_min_tq;
            record.tseg2_max_tq = row->tseg2_max_tq;
            record.controller_sjw_max_tq = row->sjw_max_tq;
            record.brp_min = row->brp_min;
            record.brp_max = row->brp_max;
            record.brp_inc = row->brp_inc;
            record.clock_divider = row->clock_divider;
            const bool json = format == Format::Json;
            // JSON puts its separator before each row but the first, because no comma may follow
            // the last one; CSV ends every row with a line end.
            text.append(json && !first ? ",\n" : "").append(writer.Of(record)) += json ? "" : "\n";
        } else {
            const auto number = [](int value) { return std::to_string(value); };
            text += Padded(std::string(row->name), name_width) +
                    Padded(std::string(engine::KernelName(*row)), kernel_width) +
                    Padded(Range(row->tseg1_min_tq, row->tseg1_max_tq), 7) +
                    Padded(Range(row->tseg2_min_tq, row->tseg2_max_tq), 7) +
                    Padded(number(row->sjw_max_tq), 9) +
                    Padded(Range(row->brp_min, row->brp_max), 11) +
                    Padded(number(row->brp_inc), 6) + ClockNote(*row) + '\n';
        }
        first = false;
    }
    // The last JSON row has no line end yet, so the closing bracket brings one with it.
    text += format == Format::Json ? "\n]\n" : "";
    out.Write(text);
    return kStatusOk;
}

} // namespace vq::cli
