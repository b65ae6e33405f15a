// How long a bus a setting serves. A longer bus takes more quanta of time segment 1 for the
// round trip and leaves less of it to phase segment 1, so the tolerance falls and, past some
// length, no longer covers the rate's error. This finds that length in whole propagation quanta,
// by the formulas the figures take (engine/model/timing.h), so that it agrees bit for bit with
// the margin of a record at any delay: a round trip up to max_round_trip_ns keeps a margin above
// 0; a longer one does not. The bus length follows from it at a given node delay, the round trip
// being 2 * (length * kSignalDelayNsPerM + node delay).
#pragma once

#include "engine/model/timing.h"

#include <optional>

namespace vq::engine {

// Which SJW the setting has at each split of time segment 1: the largest the split allows (a
// listed proposal, whose register is set for its bus), or the one the setting holds (a register
// as given).
enum class SjwAtSplit { Largest, AsSet };

struct LongestRoundTrip {
    int prop_seg_tq = 0;      // the most propagation quanta that leave a margin above 0
    double round_trip_ns = 0; // prop_seg_tq * tq_ns
};

// The longest round trip that `timing` (time segment 1 split in any way) holds with a margin
// above 0 against the rate error of `figures` (its figures; 0 without a wanted rate): the largest
// propagation segment p such that phase segment 1 of tseg1 - p, at the SJW that `sjw` says, leaves
// 100 * tolerance - |error| above 0. Nothing when even p = 0 leaves no margin.
std::optional<LongestRoundTrip> LongestRoundTripOf(const BitTiming& timing,
                                                   const BitTimingFigures& figures, SjwAtSplit sjw);

// The longest bus, in metres rounded down to 0.1 m, whose round trip at `node_delay_ns` per node
// needs no more than `longest.prop_seg_tq` quanta of `timing`, as PropagationQuanta counts them.
// Nothing when not even a bus of 0 m, twice the node delay, fits. Throws InvalidArgument for a
// negative or non-finite node delay.
std::optional<double> LongestBusM(const BitTiming& timing, const LongestRoundTrip& longest,
                                  double node_delay_ns);

} // namespace vq::engine
