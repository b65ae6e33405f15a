// Bus files of any bytes: the reader either gives a bus or a BusFileError, never another fault,
// and the check of a bus it gives never fails (the reader holds every value to its bounds and
// its controller's limits). A bus it gives, written again, reads back into the bytes written (the
// bus window's Save and Open). The first byte chooses what the rest is: a bus file, or the
// `ip -details -json` file of a bus file's one node.
#include "engine/analysis/bus.h"
#include "files/bus_file.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("vq_bus_file_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

constexpr std::string_view kJsonNodeBus =
    "bitrate = 500000\n[[node]]\nname = \"host\"\nip_details_json = \"can0.json\"\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view toml = rest;
    if (data[0] % 2 == 1) {
        std::ofstream(Folder() / "can0.json", std::ios::binary | std::ios::trunc) << rest;
        toml = kJsonNodeBus;
    }
    try {
        const vq::files::BusFile file = vq::files::ReadBusToml(toml, "bus.toml", Folder());
        try {
            vq::engine::CheckBus(file.bus);
        } catch (const std::exception& fault) {
            vq::fuzz::Fail("the check of a bus the reader gave failed", fault.what());
        }
        vq::engine::Bus table_bus = file.bus;
        try {
            for (vq::engine::BusNode& node : table_bus.nodes) {
                node = vq::files::WithTableController(node, "can0.json");
            }
        } catch (const vq::files::BusFileError&) {
            return 0; // a device whose controller the program's table does not have
        }
        const std::string written = vq::files::WriteBusToml(table_bus, file.timing_forms);
        try {
            const vq::files::BusFile again = vq::files::ReadBusToml(written, "again", Folder());
            if (vq::files::WriteBusToml(again.bus, again.timing_forms) != written) {
                vq::fuzz::Fail("a written bus file reads back into other bytes", written);
            }
        } catch (const vq::files::BusFileError& fault) {
            vq::fuzz::Fail("a written bus file cannot be read back", fault.what());
        }
    } catch (const vq::files::BusFileError&) {
    }
    return 0;
}
