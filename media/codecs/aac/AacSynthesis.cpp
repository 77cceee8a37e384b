#include "media/codecs/aac/AacSynthesis.h"

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacFilterbank.h"

namespace zorva::aac {
namespace {

// True when the channel's frame asks for a tool that is not built yet: noise substitution,
// intensity stereo, TNS or long-term prediction.
bool uses_pending_tools(const tDec_Int_File& s, int ch) {
  const SideInfo& side = s.side[static_cast<size_t>(ch)];
  if (side.tns.tns_data_present || side.ltp.ltp_data_present) return true;
  for (int32_t cb : side.cb_map) {
    if (cb >= 13) return true;
  }
  return false;
}

}  // namespace

int reconstruct_channels(tDec_Int_File* s, int16_t* output, bool to_output) {
  const int channels = s->mcInfo.nch;
  if (s->ms_mask_present > 0) return MP4AUDEC_UNSUPPORTED;
  for (int ch = 0; ch < channels; ++ch) {
    if (uses_pending_tools(*s, ch)) return MP4AUDEC_UNSUPPORTED;
  }
  // The SBR stage (and its plain upsampling fallback) is not built yet.
  if (!to_output || output == nullptr) return MP4AUDEC_UNSUPPORTED;
  for (int ch = 0; ch < channels; ++ch) {
    tDec_Int_Chan& c = s->perChan[static_cast<size_t>(ch)];
    SideInfo& side = s->side[static_cast<size_t>(ch)];
    const FrameInfo& fi = *s->winmap[static_cast<size_t>(c.wnd)];
    int32_t* coef = s->fxpCoef[static_cast<size_t>(ch)].data();
    const int exponent = q_normalize(side.q_format.data(), fi, c.abs_max_per_window.data(), coef);
    trans4m_freq_2_time(coef, c.overlap.data(), output + ch, 2, c.wnd, c.wnd_shape_prev_bk, c.wnd_shape_this_bk,
                        exponent, c.abs_max_per_window.data(), s->imdctOut.data(), s->frameWork.data());
    if (s->mcInfo.audioObjectType == 4) {
      for (int i = 0; i < 1024; ++i) c.time_quant[static_cast<size_t>(s->ltp_state + i)] = output[2 * i + ch];
    }
    c.wnd_shape_prev_bk = c.wnd_shape_this_bk;
  }
  return 0;
}

}  // namespace zorva::aac
