#include "media/codecs/silk/SilkResampler.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "media/codecs/silk/SilkFixed.h"

namespace zorva::silk {
namespace {

constexpr int32_t kMagic = 123456789;
constexpr int kMaxBatch = 480;
constexpr int16_t SKP_Silk_resampler_down2_0 = 9872;
constexpr int16_t SKP_Silk_resampler_down2_1 = -25727;
constexpr int16_t SKP_Silk_resampler_up2_lq_0 = 8102;
constexpr int16_t SKP_Silk_resampler_up2_lq_1 = -28753;
constexpr int16_t SKP_Silk_Resampler_1_2_COEFS[8] = {2415, -13101, 158, -295, -400, 1265, 4832, 7968};
constexpr int16_t SKP_Silk_Resampler_1_3_COEFS[8] = {16643, -14000, -331, 19, 581, 1421, 2290, 2845};
constexpr int16_t SKP_Silk_Resampler_2_3_COEFS_LQ[6] = {-2797, -6507, 4697, 10739, 1567, 8276};
constexpr int16_t SKP_Silk_Resampler_1_3_COEFS_LQ[5] = {16777, -9792, 890, 1614, 2148};

void AR2(int32_t* s, int32_t* out_q8, const int16_t* in, const int16_t* a_q14, int n) {
  for (int k = 0; k < n; ++k) {
    const int32_t o = add_wrap(s[0], lshift_wrap(in[k], 8));
    out_q8[k] = o;
    s[0] = mla32x16_hi(s[1], lshift_wrap(o, 2), a_q14[0]);
    s[1] = mul32x16_hi(lshift_wrap(o, 2), a_q14[1]);
  }
}

void ARMA4(int32_t* s, int16_t* out, const int16_t* in, const int16_t* c, int n) {
  for (int k = 0; k < n; ++k) {
    const int32_t x = lshift_wrap(in[k], 8);
    const int32_t o1 = add_wrap(x, lshift_wrap(s[0], 2));
    const int32_t o2 = add_wrap(o1, lshift_wrap(s[2], 2));
    s[0] = mla32x16_hi(mla32x16_hi(s[1], x, c[0]), o1, c[2]);
    s[2] = mla32x16_hi(mla32x16_hi(s[3], o1, c[1]), o2, c[4]);
    s[1] = mla32x16_hi(x >> 2, o1, c[3]);
    s[3] = mla32x16_hi(o1 >> 2, o2, c[5]);
    out[k] = static_cast<int16_t>(sat16(mla32x16_hi(128, o2, c[6]) >> 8));
  }
}

void run_up2(ResamplerStage stage, int32_t* state, int16_t* out, const int16_t* in, int n) {
  if (stage == ResamplerStage::up2_hq) {
    SKP_Silk_resampler_private_up2_HQ(state, out, in, n);
  } else {
    SKP_Silk_resampler_up2(state, out, in, n);
  }
}

int16_t* down_fir_interpolate(int16_t* out, int16_t* out_end, const int32_t* buf, const int16_t* c, int32_t max_index,
                              int32_t step, int fracs) {
  for (int32_t index = 0; index < max_index && out < out_end; index += step) {
    const int32_t* p = buf + (index >> 16);
    int32_t r = 0;
    if (fracs == 1) {
      for (int j = 0; j < 6; ++j) r = add_wrap(r, mul32x16_hi(add_wrap(p[j], p[11 - j]), c[j]));
    } else {
      const int f = mul32x16_hi(index & 0xFFFF, fracs);
      for (int j = 0; j < 6; ++j) r = add_wrap(r, mul32x16_hi(p[j], c[6 * f + j]));
      for (int j = 0; j < 6; ++j) r = add_wrap(r, mul32x16_hi(p[11 - j], c[6 * (fracs - 1 - f) + j]));
    }
    *out++ = static_cast<int16_t>(sat16(rshift_round(r, 6)));
  }
  return out;
}

// The end of one block's output: the block's share of the ratio, and never past the caller's room.
int16_t* block_end(const silk_resampler_state* s, int16_t* out, int16_t* out_end, int block_in) {
  int16_t* end = out + static_cast<int64_t>(block_in) * s->core_out_hz / s->core_in_hz;
  return end < out_end ? end : out_end;
}

void down_fir(silk_resampler_state* s, int16_t* out, int16_t* out_end, const int16_t* in, int n) {
  int32_t buf[12 + kMaxBatch];
  int16_t halved[kMaxBatch];
  std::copy(s->fir_state, s->fir_state + 12, buf);
  for (;;) {
    int block = std::min(n, s->batch_size);
    if (s->input2x) {
      SKP_Silk_resampler_down2(s->down2_state, halved, in, block);
      block >>= 1;
      AR2(s->iir_state, &buf[12], halved, s->coefs, block);
    } else {
      AR2(s->iir_state, &buf[12], in, s->coefs, block);
    }
    out = down_fir_interpolate(out, block_end(s, out, out_end, block << s->input2x), buf, s->coefs + 2, block << 16, s->inv_ratio_q16, s->fir_fracs);
    in += block << s->input2x;
    n -= block << s->input2x;
    if (n > s->input2x) {
      std::memmove(buf, &buf[block], 12 * sizeof(int32_t));
    } else {
      std::copy(&buf[block], &buf[block] + 12, s->fir_state);
      return;
    }
  }
}

void iir_fir(silk_resampler_state* s, int16_t* out, int16_t* out_end, const int16_t* in, int n) {
  int16_t buf[6 + 2 * kMaxBatch];
  for (int i = 0; i < 6; ++i) buf[i] = static_cast<int16_t>(s->fir_state[i]);
  const auto& table = s->tables->resampler_frac_fir_144;
  for (;;) {
    const int block = std::min(n, s->batch_size);
    if (s->input2x) {
      run_up2(s->up2_function, s->iir_state, &buf[6], in, block);
    } else {
      ARMA4(s->iir_state, &buf[6], in, s->coefs, block);
    }
    const int32_t max_index = block << (16 + s->input2x);
    int16_t* const end = block_end(s, out, out_end, block);
    for (int32_t index = 0; index < max_index && out < end; index += s->inv_ratio_q16) {
      const int row = mul32x16_hi(index & 0xFFFF, 144);
      const int16_t* p = buf + (index >> 16);
      int32_t r = 0;
      for (int j = 0; j < 6; ++j) r = add_wrap(r, p[j] * table[row][j]);
      *out++ = static_cast<int16_t>(sat16(rshift_round(r, 15)));
    }
    in += block;
    n -= block;
    const int filtered = block << s->input2x;
    if (n > 0) {
      std::memmove(buf, &buf[filtered], 6 * sizeof(int16_t));
    } else {
      for (int i = 0; i < 6; ++i) s->fir_state[i] = buf[filtered + i];
      return;
    }
  }
}

// `out_count` is what the caller made room for. For some rate pairs the interpolation step,
// rounded down, would fit one sample more into a block than the ratio gives; it is not written.
void run_method(silk_resampler_state* s, int16_t* out, int out_count, const int16_t* in, int n) {
  switch (s->resampler_function) {
    case ResamplerMethod::copy: std::copy(in, in + std::min(n, out_count), out); break;
    case ResamplerMethod::up2_hq: SKP_Silk_resampler_private_up2_HQ(s->iir_state, out, in, std::min(n, out_count / 2)); break;
    case ResamplerMethod::iir_fir: iir_fir(s, out, out + out_count, in, n); break;
    case ResamplerMethod::down_fir: down_fir(s, out, out + out_count, in, n); break;
    case ResamplerMethod::none: break;
  }
}

void run_stage(ResamplerStage stage, int32_t* state, int16_t* out, const int16_t* in, int n) {
  switch (stage) {
    case ResamplerStage::down2: SKP_Silk_resampler_down2(state, out, in, n); break;
    case ResamplerStage::down4: SKP_Silk_resampler_private_down4(state, out, in, n); break;
    case ResamplerStage::up2: SKP_Silk_resampler_up2(state, out, in, n); break;
    case ResamplerStage::up4: SKP_Silk_resampler_private_up4(state, out, in, n); break;
    default: break;
  }
}

}  // namespace

int SKP_Silk_resampler_init(silk_resampler_state* s, int32_t in, int32_t out, const SilkTables* tables) {
  *s = silk_resampler_state{};
  const int32_t in_hz = in;
  const int32_t out_hz = out;
  if (in < 8000 || in > 192000 || out < 8000 || out > 192000 || tables == nullptr) return -1;
  s->tables = tables;
  if (in > 96000) {
    s->n_pre_down = 2;
    s->down_pre_function = ResamplerStage::down4;
  } else if (in > 48000) {
    s->n_pre_down = 1;
    s->down_pre_function = ResamplerStage::down2;
  }
  if (out > 96000) {
    s->n_post_up = 2;
    s->up_post_function = ResamplerStage::up4;
  } else if (out > 48000) {
    s->n_post_up = 1;
    s->up_post_function = ResamplerStage::up2;
  }
  if (s->n_pre_down + s->n_post_up > 0) {
    s->ratio_q16 = ((out << 13) / in) << 3;
    while (mul32x32_q16(s->ratio_q16, in) < out) ++s->ratio_q16;
    s->batch_size_pre_post = in / 100;
    in >>= s->n_pre_down;
    out >>= s->n_post_up;
  }
  s->batch_size = in / 100;
  // A batch must give a whole number of output samples (the interpolation restarts at each batch);
  // 10 ms does so for most pairs, the others take whole cycles of the two rates.
  if (in % 100 != 0 || (static_cast<int64_t>(s->batch_size) * out) % in != 0) {
    const int32_t cycle = in / std::gcd(in, out);
    s->batch_size = cycle > kMaxBatch ? kMaxBatch : (kMaxBatch / cycle) * cycle;
  }
  const auto& t = *tables;
  int up = 0;
  int down = 0;
  const auto two_times_stage = [&] {
    s->resampler_function = ResamplerMethod::iir_fir;
    up = 1;
    s->up2_function = in <= 24000 ? ResamplerStage::up2_hq : ResamplerStage::up2;
  };
  const auto fir = [&](int fracs, const int16_t* coefs, int halve) {
    s->resampler_function = ResamplerMethod::down_fir;
    s->fir_fracs = fracs;
    s->coefs = coefs;
    down = halve;
  };
  if (out == in) {
    s->resampler_function = ResamplerMethod::copy;
  } else if (out == 2 * in) {
    s->resampler_function = ResamplerMethod::up2_hq;
  } else if (out > in) {
    two_times_stage();
  } else if (4 * out == 3 * in) {
    fir(3, t.resampler_3_4_coefs.data(), 0);
  } else if (3 * out == 2 * in) {
    fir(2, t.resampler_2_3_coefs.data(), 0);
  } else if (2 * out == in) {
    fir(1, SKP_Silk_Resampler_1_2_COEFS, 0);
  } else if (8 * out == 3 * in) {
    fir(3, t.resampler_3_8_coefs.data(), 0);
  } else if (3 * out == in) {
    fir(1, SKP_Silk_Resampler_1_3_COEFS, 0);
  } else if (4 * out == in) {
    fir(1, SKP_Silk_Resampler_1_2_COEFS, 1);
  } else if (6 * out == in) {
    fir(1, SKP_Silk_Resampler_1_3_COEFS, 1);
  } else {
    constexpr int32_t kArmaRatios[5] = {320, 240, 160, 120, 80};
    int arma = -1;
    for (int i = 0; i < 5; ++i) {
      if (441 * static_cast<int64_t>(out) == static_cast<int64_t>(kArmaRatios[i]) * in) arma = i;
    }
    if (arma >= 0) {
      s->resampler_function = ResamplerMethod::iir_fir;
      s->coefs = t.resampler_arma4_coefs[arma].data();
    } else {
      two_times_stage();
    }
  }
  s->inv_ratio_q16 = ((in << (14 + up - down)) / out) << 2;
  while (mul32x32_q16(s->inv_ratio_q16, out << down) < (in << up)) ++s->inv_ratio_q16;
  s->input2x = up | down;
  s->magic = kMagic;
  s->in_hz = in_hz;
  s->out_hz = out_hz;
  s->core_in_hz = in;
  s->core_out_hz = out;
  return 0;
}

int SKP_Silk_resampler(silk_resampler_state* s, int16_t* out, const int16_t* in, int32_t n) {
  if (s->magic != kMagic) return -1;
  const auto out_count = static_cast<int>(static_cast<int64_t>(n) * s->out_hz / s->in_hz);
  if (s->n_pre_down + s->n_post_up == 0) {
    run_method(s, out, out_count, in, n);
    return 0;
  }
  int16_t pre[kMaxBatch];
  int16_t post[kMaxBatch];
  while (n > 0) {
    const int block = std::min(n, s->batch_size_pre_post);
    const int produced = mul32x16_hi(s->ratio_q16, block);
    const int16_t* core_in = in;
    if (s->n_pre_down > 0) {
      run_stage(s->down_pre_function, s->down_pre_state, pre, in, block);
      core_in = pre;
    }
    if (s->n_post_up > 0) {
      run_method(s, post, produced >> s->n_post_up, core_in, block >> s->n_pre_down);
      run_stage(s->up_post_function, s->up_post_state, out, post, produced >> s->n_post_up);
    } else {
      run_method(s, out, produced, core_in, block >> s->n_pre_down);
    }
    in += block;
    out += produced;
    n -= block;
  }
  return 0;
}

void SKP_Silk_resampler_private_up2_HQ(int32_t* S, int16_t* out, const int16_t* in, int32_t n) {
  for (int k = 0; k < n; ++k) {
    const int32_t x = lshift_wrap(in[k], 10);
    int32_t y = sub_wrap(x, S[0]);
    int32_t t = mul32x16_hi(y, 4280);
    int32_t o1 = add_wrap(S[0], t);
    S[0] = add_wrap(x, t);
    y = sub_wrap(o1, S[1]);
    t = mla32x16_hi(y, y, -31809);
    int32_t o2 = add_wrap(S[1], t);
    S[1] = add_wrap(o1, t);
    o2 = mla32x16_hi(o2, S[5], 13107);
    o2 = mla32x16_hi(o2, S[4], -3604);
    o1 = mla32x16_hi(o2, S[4], 7864);
    S[5] = sub_wrap(o2, S[5]);
    out[2 * k] = static_cast<int16_t>(sat16(mla32x16_hi(256, o1, 28508) >> 9));

    y = sub_wrap(x, S[2]);
    t = mul32x16_hi(y, 16295);
    o1 = add_wrap(S[2], t);
    S[2] = add_wrap(x, t);
    y = sub_wrap(o1, S[3]);
    t = mla32x16_hi(y, y, -11521);
    o2 = add_wrap(S[3], t);
    S[3] = add_wrap(o1, t);
    o2 = mla32x16_hi(o2, S[4], 13107);
    o2 = mla32x16_hi(o2, S[5], -3604);
    o1 = mla32x16_hi(o2, S[5], 7864);
    S[4] = sub_wrap(o2, S[4]);
    out[2 * k + 1] = static_cast<int16_t>(sat16(mla32x16_hi(256, o1, 28508) >> 9));
  }
}

namespace {
void up2_lq(int32_t* S, int16_t* out, const int16_t* in, int32_t n, int repeat) {
  for (int k = 0; k < n; ++k) {
    const int32_t x = lshift_wrap(in[k], 10);
    int32_t t = mul32x16_hi(sub_wrap(x, S[0]), SKP_Silk_resampler_up2_lq_0);
    const auto even = static_cast<int16_t>(sat16(rshift_round(add_wrap(S[0], t), 10)));
    S[0] = add_wrap(x, t);
    const int32_t d = sub_wrap(x, S[1]);
    t = mla32x16_hi(d, d, SKP_Silk_resampler_up2_lq_1);
    const auto odd = static_cast<int16_t>(sat16(rshift_round(add_wrap(S[1], t), 10)));
    S[1] = add_wrap(x, t);
    for (int r = 0; r < repeat; ++r) out[2 * repeat * k + r] = even;
    for (int r = 0; r < repeat; ++r) out[2 * repeat * k + repeat + r] = odd;
  }
}

void down2_pairs(int32_t* S, int16_t* out, const int16_t* in, int32_t n_out, int group) {
  for (int k = 0; k < n_out; ++k) {
    const int16_t* g = in + 2 * group * k;
    int32_t x = group == 1 ? lshift_wrap(g[0], 10) : lshift_wrap(g[0] + g[1], 9);
    const int32_t d = sub_wrap(x, S[0]);
    int32_t t = mla32x16_hi(d, d, SKP_Silk_resampler_down2_1);
    int32_t o = add_wrap(S[0], t);
    S[0] = add_wrap(x, t);
    x = group == 1 ? lshift_wrap(g[1], 10) : lshift_wrap(g[2] + g[3], 9);
    t = mul32x16_hi(sub_wrap(x, S[1]), SKP_Silk_resampler_down2_0);
    o = add_wrap(add_wrap(o, S[1]), t);
    S[1] = add_wrap(x, t);
    out[k] = static_cast<int16_t>(sat16(rshift_round(o, 11)));
  }
}
}  // namespace

void SKP_Silk_resampler_up2(int32_t* S, int16_t* out, const int16_t* in, int32_t n) { up2_lq(S, out, in, n, 1); }
void SKP_Silk_resampler_private_up4(int32_t* S, int16_t* out, const int16_t* in, int32_t n) {
  up2_lq(S, out, in, n, 2);
}
void SKP_Silk_resampler_down2(int32_t* S, int16_t* out, const int16_t* in, int32_t n) {
  down2_pairs(S, out, in, n / 2, 1);
}
void SKP_Silk_resampler_private_down4(int32_t* S, int16_t* out, const int16_t* in, int32_t n) {
  down2_pairs(S, out, in, n / 4, 2);
}

void SKP_Silk_resampler_down2_3(int32_t* state, int16_t* out, const int16_t* in, int32_t n) {
  const int16_t* c = SKP_Silk_Resampler_2_3_COEFS_LQ;
  int32_t buf[4 + kMaxBatch];
  std::copy(state, state + 4, buf);
  for (;;) {
    const int block = std::min(n, kMaxBatch);
    AR2(state + 4, &buf[4], in, c, block);
    const int32_t* b = buf;
    for (int left = block; left > 2; left -= 3, b += 3) {
      int32_t r = mul32x16_hi(b[0], c[2]);
      r = mla32x16_hi(r, b[1], c[3]);
      r = mla32x16_hi(r, b[2], c[5]);
      r = mla32x16_hi(r, b[3], c[4]);
      *out++ = static_cast<int16_t>(sat16(rshift_round(r, 6)));
      r = mul32x16_hi(b[1], c[4]);
      r = mla32x16_hi(r, b[2], c[5]);
      r = mla32x16_hi(r, b[3], c[3]);
      r = mla32x16_hi(r, b[4], c[2]);
      *out++ = static_cast<int16_t>(sat16(rshift_round(r, 6)));
    }
    in += block;
    n -= block;
    if (n > 0) {
      std::memmove(buf, &buf[block], 4 * sizeof(int32_t));
    } else {
      std::copy(&buf[block], &buf[block] + 4, state);
      return;
    }
  }
}

void SKP_Silk_resampler_down3(int32_t* state, int16_t* out, const int16_t* in, int32_t n) {
  const int16_t* c = SKP_Silk_Resampler_1_3_COEFS_LQ;
  int32_t buf[6 + kMaxBatch];
  std::copy(state, state + 6, buf);
  for (;;) {
    const int block = std::min(n, kMaxBatch);
    AR2(state + 6, &buf[6], in, c, block);
    const int32_t* b = buf;
    for (int left = block; left > 2; left -= 3, b += 3) {
      int32_t r = mul32x16_hi(add_wrap(b[0], b[5]), c[2]);
      r = mla32x16_hi(r, add_wrap(b[1], b[4]), c[3]);
      r = mla32x16_hi(r, add_wrap(b[2], b[3]), c[4]);
      *out++ = static_cast<int16_t>(sat16(rshift_round(r, 6)));
    }
    in += block;
    n -= block;
    if (n > 0) {
      std::memmove(buf, &buf[block], 6 * sizeof(int32_t));
    } else {
      std::copy(&buf[block], &buf[block] + 6, state);
      return;
    }
  }
}

}  // namespace zorva::silk
