#include "cli/run_controllers.h"

#include "cli/exit_status.h"
#include "engine/controller_table.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace vq::cli {
namespace {

// How the clock a row is given turns into its CAN clock, in words.
std::string ClockNote(const engine::ControllerLimits& row) {
    if (row.clock_divider == 1) {
        return "CAN clock as ip -details reports it";
    }
    return "clock given / " + std::to_string(row.clock_divider) + " (the VQ824T: its CPU clock)";
}

std::string Range(int smallest, int largest) {
    return std::to_string(smallest) + "-" + std::to_string(largest);
}

std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

} // namespace

// Text:
//   name        kernel name  tseg1  tseg2  SJW max  prescaler  step  clock
//   sja1000     sja1000      1-16   1-8    4        1-64       1     CAN clock as ip -details ...
int RunControllers(Format format, Output& out) {
    std::string text;
    if (format == Format::Csv) {
        text = "name,kernel_name,tseg1_min_tq,tseg1_max_tq,tseg2_min_tq,tseg2_max_tq,sjw_max_tq,"
               "brp_min,brp_max,brp_inc,clock_divider\n";
    } else if (format == Format::Json) {
        text = "[\n";
    } else {
        text = "name        kernel name  tseg1  tseg2  SJW max  prescaler  step  clock\n";
    }
    bool first = true;
    for (const engine::ControllerLimits* row : engine::ControllerRows()) {
        const std::string name(row->name);
        const std::string kernelName(engine::KernelName(*row));
        const auto number = [](int value) { return std::to_string(value); };
        if (format == Format::Csv) {
            text += name + ',' + kernelName + ',' + number(row->tseg1_min_tq) + ',' +
                    number(row->tseg1_max_tq) + ',' + number(row->tseg2_min_tq) + ',' +
                    number(row->tseg2_max_tq) + ',' + number(row->sjw_max_tq) + ',' +
                    number(row->brp_min) + ',' + number(row->brp_max) + ',' + number(row->brp_inc) +
                    ',' + number(row->clock_divider) + '\n';
        } else if (format == Format::Json) {
            text +=
                std::string(first ? "" : ",\n") + "{\"name\":\"" + name + "\",\"kernel_name\":\"" +
                kernelName + "\",\"tseg1_min_tq\":" + number(row->tseg1_min_tq) +
                ",\"tseg1_max_tq\":" + number(row->tseg1_max_tq) +
                ",\"tseg2_min_tq\":" + number(row->tseg2_min_tq) +
                ",\"tseg2_max_tq\":" + number(row->tseg2_max_tq) +
                ",\"sjw_max_tq\":" + number(row->sjw_max_tq) +
                ",\"brp_min\":" + number(row->brp_min) + ",\"brp_max\":" + number(row->brp_max) +
                ",\"brp_inc\":" + number(row->brp_inc) +
                ",\"clock_divider\":" + number(row->clock_divider) + '}';
        } else {
            text += Padded(name, 12) + Padded(kernelName, 13) +
                    Padded(Range(row->tseg1_min_tq, row->tseg1_max_tq), 7) +
                    Padded(Range(row->tseg2_min_tq, row->tseg2_max_tq), 7) +
                    Padded(number(row->sjw_max_tq), 9) +
                    Padded(Range(row->brp_min, row->brp_max), 11) +
                    Padded(number(row->brp_inc), 6) + ClockNote(*row) + '\n';
        }
        first = false;
    }
    text += format == Format::Json ? "\n]\n" : "";
    out.Write(text);
    return kStatusOk;
}

} // namespace vq::cli
