#include "media/codecs/aac/AacSynthesis.h"

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacFilterbank.h"
#include "media/codecs/aac/AacLtp.h"
#include "media/codecs/aac/AacStereo.h"
#include "media/codecs/aac/AacTns.h"

namespace zorva::aac {
int reconstruct_channels(tDec_Int_File* s, int16_t* output, bool to_output) {
  const int channels = s->mcInfo.nch;
  if (output == nullptr) return MP4AUDEC_UNSUPPORTED;

  auto fi_of = [&](int ch) -> const FrameInfo& { return *s->winmap[static_cast<size_t>(s->perChan[static_cast<size_t>(ch)].wnd)]; };
  // Noise substitution of the first channel, and of the second of two single channel elements.
  pns_left(fi_of(0), &s->side[0], s->fxpCoef[0].data(), &s->pns_seed);
  if (s->mcInfo.ch_type == 0 && channels == 2) pns_left(fi_of(1), &s->side[1], s->fxpCoef[1].data(), &s->pns_seed);
  if (s->ms_mask_present > 0) {
    apply_ms_synt(fi_of(0), s->side[0].group.data(), s->ms_used.data(), s->side[0].cb_map.data(), s->fxpCoef[0].data(),
                  s->fxpCoef[1].data(), s->side[0].q_format.data(), s->side[1].q_format.data());
  }
  // Per channel in order: intensity and noise of the right channel of a pair, then prediction.
  for (int ch = 0; ch < channels; ++ch) {
    SideInfo& side = s->side[static_cast<size_t>(ch)];
    if (ch == 1 && s->mcInfo.ch_type == 1) {
      pns_intensity_right(s->ms_mask_present, fi_of(1), s->ms_used.data(), s->side[0], &s->side[1],
                          s->fxpCoef[0].data(), s->fxpCoef[1].data(), s->side[0].q_format.data(), &s->pns_seed);
    }
    // The history halves are 0 and 1024 on the plain path; any other split has no history to predict from.
    if (!side.ltp.ltp_data_present || (s->ltp_state != 0 && s->ltp_state != 1024)) continue;
    tDec_Int_Chan& c = s->perChan[static_cast<size_t>(ch)];
    int32_t* pred = s->ltpPredicted.data();
    int q = long_term_prediction(side.ltp.weight_index, side.ltp.delay_lag, c.time_quant.data(), s->ltp_state,
                                 c.overlap.data(), pred);
    trans4m_time_2_freq_fxp(pred, c.wnd, c.wnd_shape_prev_bk, c.wnd_shape_this_bk, &q, s->ltpScratch.data());
    if (side.tns.tns_data_present) apply_tns_analysis(pred, fi_of(ch), side.tns);
    long_term_synthesis(c.max_sfb, s->longFrame.win_sfb_top[0], side.ltp.sfb_prediction_used.data(),
                        s->fxpCoef[static_cast<size_t>(ch)].data(), side.q_format.data(), pred, q);
  }
  for (int ch = 0; ch < channels; ++ch) {
    tDec_Int_Chan& c = s->perChan[static_cast<size_t>(ch)];
    SideInfo& side = s->side[static_cast<size_t>(ch)];
    const FrameInfo& fi = fi_of(ch);
    int32_t* coef = s->fxpCoef[static_cast<size_t>(ch)].data();
    if (side.tns.tns_data_present) apply_tns(coef, side.q_format.data(), fi, side.tns);
    const int exponent = q_normalize(side.q_format.data(), fi, c.abs_max_per_window.data(), coef);
    // Straight to the output, or into the time buffer after the SBR analysis history.
    int16_t* out = to_output ? output + ch : c.time_quant.data() + s->ltp_state + 288;
    trans4m_freq_2_time(coef, c.overlap.data(), out, to_output ? 2 : 1, c.wnd, c.wnd_shape_prev_bk, c.wnd_shape_this_bk,
                        exponent, c.abs_max_per_window.data(), s->imdctOut.data(), s->frameWork.data());
    if (to_output && s->mcInfo.audioObjectType == 4) {
      for (int i = 0; i < 1024; ++i) c.time_quant[static_cast<size_t>(s->ltp_state + i)] = output[2 * i + ch];
    }
    c.wnd_shape_prev_bk = c.wnd_shape_this_bk;
  }
  return 0;
}

}  // namespace zorva::aac
