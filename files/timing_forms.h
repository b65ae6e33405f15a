// The timing forms of a node, read from a TOML table of its keys: the bus file's nodes and a
// timing typed as text both read theirs here.
#pragma once

#include "engine/codecs/register_codec.h"
#include "files/node_reader.h"

#include <string>
#include <string_view>
#include <vector>

namespace vq::files {

// The keys of each timing form; a form is chosen by any of its own keys (sjw is shared). The
// register forms are those of the codecs, with the codec that reads them.
struct TimingForm {
    std::string_view name;
    std::vector<std::string_view> keys;
    const engine::codecs::RegisterCodec* codec = nullptr;
};
extern const std::vector<TimingForm> kTimingForms;

// The one timing form that `reader`'s table gives, with each of its keys present where it is a
// register form.
const TimingForm* FormOf(const NodeReader& reader, const std::string& node_name,
                         const std::string& file, int line);

// The timing of `form` in `reader`'s table into `node`, for its controller and clock. A value
// outside the controller's limits is named before a key that is missing.
void ReadTiming(const NodeReader& reader, const TimingForm& form, engine::BusNode& node);

} // namespace vq::files
