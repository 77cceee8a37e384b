#pragma once
// Steps shared by the two noise-shaping quantisers.
#include <cstdint>

#include "media/codecs/silk/SilkNsq.h"

namespace zorva::silk {

struct NsqScaling {
  int32_t inv;  // inverse gain of the subframe
  int32_t adj;  // factor for the states kept at the previous gain (65536: unchanged)
};

[[nodiscard]] bool nsq_settings_valid(const NsqSettings& s);
// Harmonic shaping taps packed: side taps in the low half, the centre tap in the high half.
[[nodiscard]] int32_t nsq_harmonic_taps(int32_t harm_shape_gain_q14);
// Per-subframe set-up: the lag in force, re-whitening of the LTP buffer for voiced frames, and the
// scaling of the shared histories to the subframe's gain. The caller scales its own filter states by adj.
NsqScaling nsq_subframe_setup(silk_nsq_state* nsq, const silk_frame_control& ctrl, int k, int L, int order,
                              int32_t* ltp, int* lag);

}  // namespace zorva::silk
