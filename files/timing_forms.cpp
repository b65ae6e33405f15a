/*
 * Converts a node's bit timing between the keys a user writes (registers, brp or tq_ns with
 * segments) and the quanta the engine works with. For reading, FormOf picks the one form whose
 * keys are present, then ReadTiming decodes it and checks it against the controller's limits;
 * ReadTimingText first turns a line of key=value words into a table and takes the same path. For
 * writing, TimingFieldsOf gives keys and values, which TimingText joins into one line. Both
 * directions need node.controller to be set, and the tq_ns form needs the clock too.
 */
#include "files/timing_forms.h"

#include "engine/codecs/ip_link.h"
#include "engine/controllers/controller_table.h"
#include "engine/search/result_texts.h"
#include "files/bus_file_words.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace vq::files {
namespace {

using engine::ControllerLimits;

// The key of `form` that sets `quantity` (a register form's first register for any).
std::string_view KeyOfQuantity(const TimingForm& form, std::string_view quantity) {
    // The keys of this form are themselves the names of the quantities.
    if (form.name == "brp") {
        return quantity;
    }
    // Time segment 1 is the sum of prop_seg and phase_seg1 here, so a breach of its limits is
    // reported at phase_seg1.
    if (form.name == "tq_ns") {
        return quantity == "brp"     ? "tq_ns"
               : quantity == "tseg1" ? "phase_seg1"
               : quantity == "tseg2" ? "phase_seg2"
                                     : "sjw";
    }
    return form.keys.front();
}

// The longest time quantum a bus file gives in ns: 1 s.
constexpr std::int64_t kLongestTqNs = 1000000000;

// Stops at the first missing key in the form's order. As that key has no place in the table, the
// fault gets the reader's own line.
void RequireEveryKey(const NodeReader& reader, const TimingForm& form) {
    for (const std::string_view key : form.keys) {
        if (!reader.Has(key)) {
            reader.Fail(key, "is missing: " + std::string(form.name) + " needs it.");
        }
    }
}

// The value of `key` where it is given.
std::optional<int> Given(const NodeReader& reader, std::string_view key, std::int64_t smallest,
                         std::int64_t largest) {
    // Only an absent key gives an empty result; one of the wrong type or outside the range throws.
    return reader.Has(key) ? std::optional(static_cast<int>(reader.Whole(key, smallest, largest)))
                           : std::nullopt;
}

// The setting of a quanta form ("brp", "tq_ns"), with each quantity whose keys are not all given
// at a value within `controller`'s limits: the quantities given are checked against the limits
// before a key that is missing is named.
engine::QuantaTiming QuantaOf(const NodeReader& reader, const TimingForm& form,
                              const ControllerLimits& controller, std::int64_t clock_hz) {
    // A wide bound that keeps the values and their sums well within an int; the controller's own,
    // usually narrower limits are checked later in ReadTiming.
    constexpr std::int64_t kSegmentMax = 1 << 10;
    std::optional<int> brp;
    std::optional<int> tseg1;
    if (form.name == "brp") {
        brp = Given(reader, "brp", 1, 1 << 20);
        tseg1 = Given(reader, "tseg1", 1, kSegmentMax);
    } else {
        if (const auto tq_ns = reader.Has("tq_ns")
                                   ? std::optional(reader.Whole("tq_ns", 1, kLongestTqNs))
                                   : std::nullopt) {
            // The cap is applied before the value becomes an int. One second of a 16 MHz CAN clock
            // spans 16000000 periods, far above the cap of 1048576.
            brp = static_cast<int>(std::min<std::int64_t>(
                engine::codecs::PrescalerOfTqNs(*tq_ns, engine::CanClockHzOf(controller, clock_hz),
                                                controller.brp_inc),
                1 << 20));
        }
        const std::optional<int> prop_seg = Given(reader, "prop_seg", 0, kSegmentMax);
        const std::optional<int> phase_seg1 = Given(reader, "phase_seg1", 1, kSegmentMax);
        // Half a segment says nothing about the limits, so tseg1 stays open until both parts are
        // given: prop_seg 6 and phase_seg1 7 make 13.
        if (prop_seg && phase_seg1) {
            tseg1 = *prop_seg + *phase_seg1;
        }
    }
    const std::string_view tseg2_key = form.name == "brp" ? "tseg2" : "phase_seg2";
    return {brp.value_or(controller.brp_min), tseg1.value_or(controller.tseg1_min_tq),
            Given(reader, tseg2_key, 1, kSegmentMax).value_or(controller.tseg2_min_tq),
            Given(reader, "sjw", 1, kSegmentMax).value_or(1)};
}

} // namespace

// The order matters to FormOf, which reports the later of two forms as the second one. The last
// three entries have no codec, which is how the other functions tell them from register forms. The
// table is filled during static initialisation, so static initialisers in other source files must
// not count on it.
const std::vector<TimingForm> kTimingForms = [] {
    std::vector<TimingForm> forms;
    for (const engine::codecs::RegisterCodec* codec : engine::RegisterCodecs()) {
        forms.push_back({codec->FormName(), {codec->Keys().begin(), codec->Keys().end()}, codec});
    }
    forms.push_back({"brp", {"brp", "tseg1", "tseg2", "sjw"}});
    forms.push_back({"tq_ns", {"tq_ns", "prop_seg", "phase_seg1", "phase_seg2", "sjw"}});
    forms.push_back({"ip_details_json", {"ip_details_json"}});
    return forms;
}();

// Goes through all forms even after a match, to find a second one. The key sjw does not count as a
// sign of a form, because the brp and tq_ns forms share it; a node with sjw alone therefore has no
// timing. With both brp and tq_ns given, brp is matched first and the fault is placed at tq_ns.
const TimingForm* FormOf(const NodeReader& reader, const std::string& node_name,
                         const std::string& file, int line) {
    const TimingForm* form = nullptr;
    for (const TimingForm& candidate : kTimingForms) {
        const auto own = std::ranges::find_if(
            candidate.keys, [&](std::string_view key) { return key != "sjw" && reader.Has(key); });
        if (own == candidate.keys.end()) {
            continue;
        }
        if (form != nullptr) {
            reader.Fail(*own, "is a second timing form in this node (it has " +
                                  std::string(form->name) + " too); give one.");
        }
        form = &candidate;
    }
    if (form == nullptr) {
        throw BusFileError(file, line, "node",
                           Shown(node_name) + " has no timing: give btr, btr0 and btr1, "
                                              "cnf1 to cnf3, brp to sjw, tq_ns to sjw or "
                                              "ip_details_json.");
    }
    // A register is read whole or not at all; the keys of a quanta form are checked against
    // the limits first (ReadTiming).
    if (form->codec != nullptr) {
        // ReadTiming relies on this: the reader's Register uses the key's entry without testing
        // that it exists.
        RequireEveryKey(reader, *form);
    }
    // Only sjw can belong to another form than the one chosen: a register or an ip -details
    // file carries the SJW itself, and a second value beside it would be silently ignored.
    if (reader.Has("sjw") && std::ranges::find(form->keys, "sjw") == form->keys.end()) {
        reader.Fail("sjw", form->name == "ip_details_json"
                               ? "comes from the ip_details_json file; leave it out."
                               : "is set by the " + std::string(form->name) +
                                     " register in this node; leave it out.");
    }
    return form;
}

// Takes a form that FormOf chose from the same reader. The ip_details_json form must be handled
// elsewhere: having no codec, it would be read as quanta with nothing given and yield the
// controller's smallest values.
void ReadTiming(const NodeReader& reader, const TimingForm& form, engine::BusNode& node) {
    const ControllerLimits& controller = *node.controller;
    if (form.codec != nullptr) {
        // Compares addresses, so a controller and its form must point to the same codec object.
        if (controller.codec != form.codec) {
            reader.Fail(form.keys.front(), "is a register of the " + std::string(form.codec->name) +
                                               ", not of the " + std::string(controller.name) +
                                               ".");
        }
        engine::codecs::RegisterValues registers{.count = form.codec->count};
        for (std::size_t index = 0; index < registers.count; ++index) {
            // The form's keys were copied from the codec in its own order, so one index serves for
            // the key and the register.
            registers.values[index] = static_cast<std::uint16_t>(
                reader.Register(form.keys[index], form.codec->Largest()));
        }
        try {
            node.timing = form.codec->decode(registers, controller);
        } catch (const engine::codecs::RegisterFault& fault) {
            // The codec knows only the register's index; the key at that index places the fault at
            // the right line.
            reader.Fail(form.keys[fault.register_index()], fault.reason());
        }
    } else {
        node.timing = QuantaOf(reader, form, controller, node.clock_hz);
    }
    // Applies to decoded registers as well as to quanta.
    if (const auto breach = engine::OutsideLimits(node.timing, controller)) {
        const std::string_view key = KeyOfQuantity(form, breach->quantity);
        reader.Fail(key, BreachWords(key, *breach, controller.name));
    }
    // Comes after the limits so that a wrong value is named before a missing one: tseg1 = 300 on a
    // controller that allows 16 is reported even if tseg2 is absent.
    RequireEveryKey(reader, form);
}

std::string_view RegisterFormOf(const engine::ControllerLimits& controller) {
    return controller.codec != nullptr ? controller.codec->FormName() : "brp";
}

// The view returned is the name in the matching entry of kTimingForms.
std::string_view ReadTimingText(std::string_view text, engine::BusNode& node) {
    constexpr std::string_view kBlanks = " \t\r\n";
    constexpr std::array<std::string_view, 6> kRegisterKeys{"btr",  "btr0", "btr1",
                                                            "cnf1", "cnf2", "cnf3"};
    const auto fail = [](std::string_view key, const std::string& message) {
        throw BusFileError("", 0, std::string(key), message);
    };
    toml::table table;
    // A text of blanks alone never enters the loop and is refused below as empty.
    for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = text.find_first_not_of(kBlanks, at)) {
        const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end;
        const std::size_t equals = word.find('=');
        // Without an equals sign this is the whole word, so the fault can quote what was typed.
        const std::string_view key = word.substr(0, equals);
        if (equals == std::string_view::npos || equals == 0) {
            fail(key, "is not of the form key=value (such as btr=1C40).");
        }
        const bool known = std::ranges::any_of(kTimingFormNames, [&](std::string_view name) {
            // The result of the search is used without a test, so each name in kTimingFormNames
            // needs an entry in kTimingForms.
            const auto& keys = std::ranges::find(kTimingForms, name, &TimingForm::name)->keys;
            return std::ranges::find(keys, key) != keys.end();
        });
        if (!known) {
            fail(key, "is not a key of a timing (btr, btr0, btr1, cnf1 to cnf3, brp, tseg1, "
                      "tseg2, sjw, tq_ns, prop_seg, phase_seg1, phase_seg2).");
        }
        // Inserting a key that is already in the table would keep the first value and drop the
        // second without a word.
        if (table.contains(key)) {
            fail(key, "is given twice.");
        }
        const std::string_view value = word.substr(equals + 1);
        std::int64_t whole = 0;
        const auto [end_of_number, fault] =
            std::from_chars(value.data(), value.data() + value.size(), whole);
        // Register values stay text because they are hexadecimal: btr=1450 means 0x1450, which is
        // 5200, while as an integer it would be taken as decimal 1450. For other keys the number
        // must fill the whole value; "4x" stays text and the reader then refuses it as no whole
        // number.
        if (std::ranges::find(kRegisterKeys, key) == kRegisterKeys.end() && fault == std::errc() &&
            end_of_number == value.data() + value.size()) {
            table.insert(key, whole);
        } else {
            table.insert(key, std::string(value));
        }
    }
    if (table.empty()) {
        fail("timing", "is empty: give btr, btr0 and btr1, cnf1 to cnf3, brp to sjw or tq_ns to "
                       "sjw.");
    }
    const NodeReader reader(table, "", 0);
    const TimingForm* form = FormOf(reader, node.name, "", 0);
    ReadTiming(reader, *form, node);
    return form->name;
}

// The form is a wish: where it does not suit the node, the brp form is given instead, so callers
// must go by the form named in the result.
TimingFields TimingFieldsOf(const engine::BusNode& node, std::string_view form) {
    const engine::QuantaTiming& timing = node.timing;
    if (const engine::codecs::RegisterCodec* codec = node.controller->codec;
        codec != nullptr && form == codec->FormName()) {
        const engine::codecs::RegisterValues registers = codec->encode(timing, *node.controller);
        TimingFields fields{codec->FormName(), true, {}};
        for (std::size_t index = 0; index < codec->count; ++index) {
            fields.fields.emplace_back(
                codec->keys[index],
                engine::HexFormat(registers.values[index],
                                  static_cast<std::int16_t>(codec->hex_digits)));
        }
        return fields;
    }
    const std::optional<std::int64_t> tq_ns = engine::codecs::KernelTqNsOf(
        timing.brp, engine::CanClockHzOf(*node.controller, node.clock_hz));
    // The same range that QuantaOf reads, so a quantum that could not be read back is written as
    // brp instead. At a CAN clock of 16 MHz, a brp of 2 is 125 ns.
    if (form == "tq_ns" && tq_ns && *tq_ns >= 1 && *tq_ns <= kLongestTqNs) {
        return {"tq_ns",
                false,
                {{"tq_ns", std::to_string(*tq_ns)},
                 {"prop_seg", std::to_string(engine::KernelPropSegTq(timing.tseg1_tq))},
                 {"phase_seg1", std::to_string(engine::KernelPhaseSeg1Tq(timing.tseg1_tq))},
                 {"phase_seg2", std::to_string(timing.tseg2_tq)},
                 {"sjw", std::to_string(timing.sjw_tq)}}};
    }
    // Also the answer to a register form of another controller's codec. It holds the node's quanta
    // unrounded.
    return {"brp",
            false,
            {{"brp", std::to_string(timing.brp)},
             {"tseg1", std::to_string(timing.tseg1_tq)},
             {"tseg2", std::to_string(timing.tseg2_tq)},
             {"sjw", std::to_string(timing.sjw_tq)}}};
}

// Gives text in the layout ReadTimingText splits, such as "brp=2 tseg1=13 tseg2=2 sjw=1", with
// register values unquoted.
std::string TimingText(const engine::BusNode& node, std::string_view form) {
    std::string text;
    for (const auto& [key, value] : TimingFieldsOf(node, form).fields) {
        text.append(text.empty() ? "" : " ").append(key).append("=").append(value);
    }
    return text;
}

} // namespace vq::files
