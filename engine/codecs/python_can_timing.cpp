/*
 * Writes a timing as a Python constructor call, or gives none when a range or the sample point
 * rules it out.
 */
#include "engine/codecs/python_can_timing.h"

namespace vq::engine::codecs {

std::optional<std::string> PythonCanBitTiming(const QuantaTiming& timing, std::int64_t clock_hz) {
    // The ranges are tested first, so the products in the sample point test stay small.
    const bool fits = timing.brp >= 1 && timing.brp <= kPythonCanBrpMax && timing.tseg1_tq >= 1 &&
                      timing.tseg1_tq <= kPythonCanTseg1Max && timing.tseg2_tq >= 1 &&
                      timing.tseg2_tq <= kPythonCanTseg2Max && timing.sjw_tq >= 1 &&
                      timing.sjw_tq <= kPythonCanSjwMax && timing.sjw_tq <= timing.tseg2_tq;
    // A sample point of at least kPythonCanSamplePointLeastPercent: 100 * (1 + tseg1) at least
    // that percent of 1 + tseg1 + tseg2.
    if (!fits || 100 * (1 + timing.tseg1_tq) < kPythonCanSamplePointLeastPercent * timing.nb_tq()) {
        // Exactly 50 % still passes: tseg1 7 and tseg2 8 compare 800 with 800, while tseg1 6 and
        // tseg2 8 compare 700 with 750 and end here.
        return std::nullopt;
    }
    return "can.BitTiming(f_clock=" + std::to_string(clock_hz) +
           ", brp=" + std::to_string(timing.brp) + ", tseg1=" + std::to_string(timing.tseg1_tq) +
           ", tseg2=" + std::to_string(timing.tseg2_tq) + ", sjw=" + std::to_string(timing.sjw_tq) +
           ")";
}

} // namespace vq::engine::codecs
