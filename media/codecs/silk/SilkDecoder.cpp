#include "media/codecs/silk/SilkDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkSigProc.h"

namespace zorva::silk {
namespace {

constexpr int16_t kHpB[3] = {8000, -16000, 8000};
constexpr int16_t SKP_Silk_Dec_A_HP_24[2] = {-16220, 8030};
constexpr int16_t SKP_Silk_Dec_A_HP_16[2] = {-16127, 7940};
constexpr int16_t SKP_Silk_Dec_A_HP_12[2] = {-16043, 7859};
constexpr int16_t SKP_Silk_Dec_A_HP_8[2] = {-15885, 7710};
constexpr int kMaxApiRate = 48000;
constexpr int kMinApiRate = 8000;

void decode_short_term_prediction(int32_t* out, const int32_t* res, int32_t* state, const int16_t* a, int order,
                                  int n) {
  for (int i = 0; i < n; ++i) {
    int32_t pred = 0;
    for (int j = 0; j < order; ++j) pred = add_wrap(pred, mul32x16_hi(state[16 + i - 1 - j], a[j]));
    const int32_t v = add_wrap(res[i], pred);
    state[16 + i] = lshift_wrap(v, 4);
    out[i] = v;
  }
}

// Decodes (action 0) or conceals (action 1) one frame into `out` (frame_length samples).
int decode_frame(silk_decoder_state* s, int16_t* out, int* n_out, const uint8_t* payload, int length, int action,
                 int* bytes_used) {
  silk_decoder_control c{};
  int pulses[kMaxFrameLength] = {};
  int code = 0;
  int frame_len = s->frame_length;
  *bytes_used = 0;
  if (action == 0) {
    const int fs_before = s->fs_khz;
    if (s->frames_decoded == 0) SKP_Silk_range_dec_init(&s->range_decoder, payload, length);
    if (s->range_decoder.error == 0) SKP_Silk_decode_parameters(s, &c, pulses, 1);
    if (s->range_decoder.error != 0) {
      s->bytes_left = 0;
      SKP_Silk_decoder_set_fs(s, fs_before);
      *bytes_used = length;
      code = s->range_decoder.error == rc_error_payload_too_long ? dec_error_payload_too_large
                                                                  : dec_error_payload_corrupt;
      action = 1;
      frame_len = s->frame_length;
      c = silk_decoder_control{};
    } else {
      *bytes_used = length - s->bytes_left;
      s->frames_decoded += 1;
      frame_len = s->frame_length;
      SKP_Silk_decode_core(s, &c, out, pulses);
      SKP_Silk_PLC(s, &c, out, frame_len, 0);
      s->loss_count = 0;
      s->prev_signal_type = c.signal_type;
      s->fresh_after_reset = 0;
    }
  }
  if (action == 1) SKP_Silk_PLC(s, &c, out, frame_len, 1);
  std::copy(out, out + frame_len, s->out_buf);
  SKP_Silk_PLC_glue_frames(s, &c, out, frame_len);
  SKP_Silk_CNG(s, &c, out, frame_len);
  SKP_Silk_biquad(out, s->hp_b, s->hp_a, s->hp_state, out, frame_len);
  *n_out = frame_len;
  s->last_pitch_lag = c.pitch_lags[3];
  return code;
}

}  // namespace

void SKP_Silk_decoder_set_fs(silk_decoder_state* s, int fs_khz) {
  if (fs_khz == s->fs_khz) return;
  s->fs_khz = fs_khz;
  s->frame_length = 20 * fs_khz;
  s->subframe_length = 5 * fs_khz;
  s->lpc_order = fs_khz == 8 ? 10 : 16;
  s->nlsf_codebooks[0] = fs_khz == 8 ? &s->tables->nlsf_cb0_10 : &s->tables->nlsf_cb0_16;
  s->nlsf_codebooks[1] = fs_khz == 8 ? &s->tables->nlsf_cb1_10 : &s->tables->nlsf_cb1_16;
  std::fill(s->lpc_state_q14, s->lpc_state_q14 + 16, 0);
  std::fill(s->out_buf, s->out_buf + kMaxFrameLength, int16_t{0});
  std::fill(std::begin(s->prev_nlsf_q15), std::end(s->prev_nlsf_q15), 0);
  s->last_pitch_lag = 100;
  s->prev_gain_index = 1;
  s->prev_signal_type = 0;
  s->fresh_after_reset = 1;
  s->hp_b = kHpB;
  switch (fs_khz) {
    case 24: s->hp_a = SKP_Silk_Dec_A_HP_24; break;
    case 16: s->hp_a = SKP_Silk_Dec_A_HP_16; break;
    case 12: s->hp_a = SKP_Silk_Dec_A_HP_12; break;
    case 8: s->hp_a = SKP_Silk_Dec_A_HP_8; break;
    default: break;
  }
}

void SKP_Silk_init_decoder(silk_decoder_state* s, const SilkTables* tables) {
  new (s) silk_decoder_state{};
  s->tables = tables;
  SKP_Silk_decoder_set_fs(s, 24);
  s->fresh_after_reset = 1;
  s->last_inv_gain_q16 = 65536;
  SKP_Silk_CNG_Reset(s);
  SKP_Silk_PLC_Reset(s);
}

void SKP_Silk_decode_core(silk_decoder_state* s, silk_decoder_control* c, int16_t* xq, const int* q) {
  const int L = s->frame_length;
  const int N = s->subframe_length;
  const int order = s->lpc_order;
  const int32_t offset = SKP_Silk_Quantization_Offsets_Q10[c->signal_type][c->quant_offset_type];
  const int interpolate = c->nlsf_interp_coef_q2 < 4 ? 1 : 0;

  int32_t seed = c->seed;
  for (int i = 0; i < L; ++i) {
    seed = rand_lcg(seed);
    int32_t e = add_wrap(lshift_wrap(q[i], 10), offset);
    if (seed < 0) e = add_wrap(e ^ -1, 1);
    s->exc_q10[i] = e;
    seed = add_wrap(seed, q[i]);
  }

  int w = L;
  int16_t whitened[kMaxFrameLength];
  int32_t synth[kMaxSubframeLength];
  for (int k = 0; k < kSubframes; ++k) {
    alignas(4) int16_t a[16];
    std::copy(c->pred_coef_q12[k >> 1], c->pred_coef_q12[k >> 1] + 16, a);
    int16_t* b = &c->ltp_coef_q14[k * kLtpTaps];
    const int32_t gain = c->gains_q16[k];
    int signal_type = c->signal_type;
    const int32_t inv = std::min(inverse32_varq(std::max(gain, 1), 32), 32767);
    const int32_t adj = inv == s->last_inv_gain_q16 ? 65536 : div32_varq(inv, s->last_inv_gain_q16, 16);

    if (s->loss_count != 0 && s->prev_signal_type == signal_voiced && signal_type == signal_unvoiced && k < 2) {
      std::fill(b, b + kLtpTaps, int16_t{0});
      b[2] = 4096;
      signal_type = signal_voiced;
      c->pitch_lags[k] = s->last_pitch_lag;
    }

    const int32_t* exc = &s->exc_q10[k * N];
    int32_t* res = &s->res_q10[k * N];
    if (signal_type == signal_voiced) {
      const int lag = ltp_lag_in_reach(c->pitch_lags[k], L);
      if ((k & (3 - 2 * interpolate)) == 0) {
        // A lag near the frame length would start the re-whitening before the output history.
        const int start = std::max(L - lag - order - 2, 0);
        int32_t ma_state[16] = {};
        SKP_Silk_MA_Prediction(&s->out_buf[start + k * (L / 4)], a, ma_state, &whitened[start], L - start, order);
        int32_t g = lshift_wrap(inv, 16);
        if (k == 0) g = lshift_wrap(mul_wrap(inv, c->ltp_scale_q14), 2);
        for (int i = 0; i < lag + 2 && L - 1 - i >= start; ++i) {
          s->ltp_state_q16[w - 1 - i] = mul32x16_hi(g, whitened[L - 1 - i]);
        }
      } else if (adj != 65536) {
        for (int i = 0; i < lag + 2; ++i) s->ltp_state_q16[w - 1 - i] = mul32x32_q16(adj, s->ltp_state_q16[w - 1 - i]);
      }
      for (int i = 0; i < 16; ++i) s->lpc_state_q14[i] = mul32x32_q16(adj, s->lpc_state_q14[i]);
      s->last_inv_gain_q16 = inv;
      for (int i = 0; i < N; ++i) {
        int32_t p = 0;
        for (int j = 0; j < kLtpTaps; ++j) p = add_wrap(p, mul32x16_hi(s->ltp_state_q16[w - lag + 2 - j], b[j]));
        res[i] = add_wrap(exc[i], rshift_round(p, 4));
        s->ltp_state_q16[w] = lshift_wrap(res[i], 6);
        ++w;
      }
    } else {
      for (int i = 0; i < 16; ++i) s->lpc_state_q14[i] = mul32x32_q16(adj, s->lpc_state_q14[i]);
      s->last_inv_gain_q16 = inv;
      std::copy(exc, exc + N, res);
    }

    decode_short_term_prediction(synth, res, s->lpc_state_q14, a, order, N);
    for (int i = 0; i < N; ++i) {
      s->out_buf[L + k * N + i] = static_cast<int16_t>(sat16(rshift_round(mul32x32_q16(synth[i], gain), 10)));
    }
    std::memmove(s->lpc_state_q14, s->lpc_state_q14 + N, 16 * sizeof(int32_t));
  }
  std::copy(s->out_buf + L, s->out_buf + 2 * L, xq);
}

int SKP_Silk_SDK_Get_Decoder_Size(int32_t* size) {
  *size = static_cast<int32_t>(sizeof(silk_decoder_state));
  return 0;
}

int SKP_Silk_SDK_InitDecoder(void* state, const SilkTables* tables) {
  if (tables == nullptr) return dec_error_no_tables;
  SKP_Silk_init_decoder(static_cast<silk_decoder_state*>(state), tables);
  return 0;
}

int SKP_Silk_SDK_Tables_Are_Test_Set(const void* state) {
  const auto* s = static_cast<const silk_decoder_state*>(state);
  return s->tables == nullptr || s->tables->test_set ? 1 : 0;
}

int SKP_Silk_SDK_Decode(void* state, silk_decode_control* control, int lost_flag, const uint8_t* payload,
                        int payload_bytes, int16_t* samples_out, int16_t* n_samples_out) {
  auto* s = static_cast<silk_decoder_state*>(state);
  if (s->tables == nullptr) return dec_error_no_tables;
  int code = 0;
  // Frames are always decoded into this buffer first: a rate switch inside a packet may make a
  // frame longer than the caller's buffer was sized for at the old rate.
  int16_t frame[2 * kMaxFrameLength];
  if (s->more_frames == 0) s->frames_decoded = 0;
  if (s->more_frames == 0 && lost_flag == 0) {
    if (payload_bytes > kMaxPayloadBytes) {
      lost_flag = 1;
      code = dec_error_payload_too_large;
    } else if (payload_bytes < 0 || (payload == nullptr && payload_bytes > 0)) {
      lost_flag = 1;
      code = dec_error_payload_corrupt;
    }
  }
  const int fs_before = s->fs_khz;
  int n = 0;
  int bytes_used = 0;
  code += decode_frame(s, frame, &n, payload, payload_bytes, lost_flag, &bytes_used);

  if (lost_flag == 0) {
    if (s->bytes_left > 0 && s->frame_termination == frame_term_more && s->frames_decoded < kMaxFramesPerPacket) {
      s->more_frames = 1;
    } else {
      s->more_frames = 0;
      s->frames_in_packet = s->frames_decoded;
      if (s->vad_flag == 1) {
        if (s->frame_termination == frame_term_last) {
          s->no_fec_counter += 1;
          if (s->no_fec_counter > 10) s->inband_fec_offset = 0;
        } else if (s->frame_termination == frame_term_fec_back1) {
          s->inband_fec_offset = 1;
          s->no_fec_counter = 0;
        } else if (s->frame_termination == frame_term_fec_back2) {
          s->inband_fec_offset = 2;
          s->no_fec_counter = 0;
        }
      }
    }
  }

  const int32_t api_rate = control->api_sample_rate;
  if (api_rate < kMinApiRate || api_rate > kMaxApiRate) return dec_error_bad_api_rate;
  const int32_t internal_rate = s->fs_khz * 1000;
  if (internal_rate != api_rate) {
    if (s->fs_khz != fs_before || api_rate != s->prev_api_sample_rate) {
      code += SKP_Silk_resampler_init(&s->resampler, internal_rate, api_rate, s->tables);
    }
    code += SKP_Silk_resampler(&s->resampler, samples_out, frame, n);
    n = static_cast<int>(static_cast<int64_t>(n) * api_rate / internal_rate);
  } else {
    std::copy(frame, frame + n, samples_out);
  }
  *n_samples_out = static_cast<int16_t>(n);
  s->prev_api_sample_rate = api_rate;
  control->frame_size = static_cast<uint16_t>(api_rate / 50);
  control->frames_per_packet = s->frames_in_packet;
  control->inband_fec_offset = s->inband_fec_offset;
  control->more_frames = s->more_frames;
  return code;
}

}  // namespace zorva::silk
