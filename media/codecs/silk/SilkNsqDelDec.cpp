// The delayed-decision noise-shaping quantiser: up to four competing paths, each pulse committed
// only after a delay of up to 32 samples, chosen by rate-distortion cost.
#include <algorithm>
#include <cstring>

#include "media/codecs/silk/SilkFixed.h"
#include "media/codecs/silk/SilkNsq.h"
#include "media/codecs/silk/SilkNsqInternal.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::silk {
namespace {

constexpr int kMaxPaths = 4;
constexpr int32_t kLostLineage = 0x7FFFFFF;

struct silk_del_dec_state {
  int32_t seed_hist[32];
  int32_t q_hist_q10[32];
  int32_t xq_hist_q10[32];
  int32_t pred_hist_q16[32];
  int32_t shape_hist_q10[32];
  int32_t gain_hist_q16[32];
  int32_t shape_ar_state_q14[16];
  int32_t synth_state_q14[kNsqMaxSubframe + kNsqHistory];
  int32_t shape_lf_q12;
  int32_t seed;
  int32_t seed_init;
  int32_t rd_q10;
};

struct silk_sample_state {
  int32_t q_q10;
  int32_t rd_q10;
  int32_t xq_q14;
  int32_t shape_lf_q12;
  int32_t shape_q10;
  int32_t exc_q16;
};

int best_path(const silk_del_dec_state* paths, int n) {
  int best = 0;
  for (int k = 1; k < n; ++k)
    if (paths[k].rd_q10 < paths[best].rd_q10) best = k;
  return best;
}

// Writes path `w`'s D delayed samples ending at circular index c to the positions [at - D, at).
void commit(const silk_del_dec_state& w, int c, int d, int at, int8_t* q, silk_nsq_state* nsq, int L, int32_t* ltp,
            bool with_ltp) {
  for (int j = 0; j < d; ++j) {
    const int idx = (c + d - 1 - j) & 31;
    const int pos = at - d + j;
    q[pos] = static_cast<int8_t>(w.q_hist_q10[idx] >> 10);
    nsq->out_hist[L + pos] =
        static_cast<int16_t>(sat16(rshift_round(mul32x32_q16(w.xq_hist_q10[idx], w.gain_hist_q16[idx]), 10)));
    nsq->shape_hist_q10[nsq->shape_write_idx - d + j] = w.shape_hist_q10[idx];
    if (with_ltp) ltp[nsq->ltp_write_idx - d + j] = w.pred_hist_q16[idx];
  }
}

}  // namespace

bool SKP_Silk_NSQ_del_dec(const NsqSettings& s, silk_frame_control* ctrl, silk_nsq_state* nsq, const int16_t* x,
                          int8_t* q) {
  if (!nsq_settings_valid(s) || s.n_states_delayed_decision < 1 || s.n_states_delayed_decision > kMaxPaths)
    return false;
  const int L = s.frame_length;
  const int N = s.subframe_length;
  const int order = s.predict_lpc_order;
  const int shaping = s.shaping_lpc_order;
  const int n_paths = s.n_states_delayed_decision;
  const int32_t w = s.warping_q16;
  const bool voiced = ctrl->signal_type == 0;
  const bool interpolate = ctrl->nlsf_interp_coef_q2 != 4;
  const int32_t offset = SKP_Silk_Quantization_Offsets_Q10[voiced ? 0 : 1][ctrl->quant_offset_type & 1];
  const int32_t lambda = ctrl->lambda_q10;
  int lag = nsq->last_lag > 0 ? ltp_lag_in_reach(nsq->last_lag, L) : 0;
  nsq->ltp_write_idx = L;
  nsq->shape_write_idx = L;
  int32_t ltp[2 * kNsqMaxFrame] = {};

  silk_del_dec_state paths[kMaxPaths];
  std::memset(paths, 0, sizeof(paths));
  for (int k = 0; k < n_paths; ++k) {
    silk_del_dec_state& p = paths[k];
    p.seed = p.seed_init = (k + ctrl->seed) & 3;
    p.shape_lf_q12 = nsq->shape_lf_q12;
    p.shape_hist_q10[0] = nsq->shape_hist_q10[L - 1];
    std::memcpy(p.synth_state_q14, nsq->synth_state_q14, sizeof(int32_t) * kNsqHistory);
    std::memcpy(p.shape_ar_state_q14, nsq->shape_ar_state_q14, sizeof(p.shape_ar_state_q14));
  }
  int c = 0;
  int d = std::min(32, N);
  if (voiced) {
    for (int k = 0; k < 4; ++k) d = std::min(d, ctrl->pitch_lags[k] - 3);
  } else if (nsq->last_lag > 0) {
    d = std::min(d, nsq->last_lag - 3);
  }
  d = std::max(d, 1);  // a tiny lag from elsewhere must not make the delay empty or negative

  int since_commit = 0;
  for (int k = 0; k < 4; ++k) {
    const int16_t* a = ctrl->pred_coef_q12[(k >> 1) | (interpolate ? 0 : 1)];
    const int16_t* b = &ctrl->ltp_coef_q14[5 * k];
    const int16_t* ar = &ctrl->ar2_q13[16 * k];
    const int32_t h = nsq_harmonic_taps(ctrl->harm_shape_gain_q14[k]);
    const int32_t gain = ctrl->gains_q16[k];
    if (voiced && k == 2 && interpolate) {
      // The re-whitening reads the output up to here: settle the pending samples first.
      const int win = best_path(paths, n_paths);
      for (int p = 0; p < n_paths; ++p)
        if (p != win) paths[p].rd_q10 = add_wrap(paths[p].rd_q10, kLostLineage);
      commit(paths[win], c, d, k * N, q, nsq, L, ltp, false);
      since_commit = 0;
    }
    const NsqScaling sc = nsq_subframe_setup(nsq, *ctrl, k, L, order, ltp, &lag);
    if (sc.adj != 65536) {
      for (int pi = 0; pi < n_paths; ++pi) {
        silk_del_dec_state& p = paths[pi];
        p.shape_lf_q12 = mul32x32_q16(sc.adj, p.shape_lf_q12);
        for (int i = 0; i < kNsqHistory; ++i) p.synth_state_q14[i] = mul32x32_q16(sc.adj, p.synth_state_q14[i]);
        for (int32_t& v : p.shape_ar_state_q14) v = mul32x32_q16(sc.adj, v);
        for (int i = 0; i < 32; ++i) {
          p.pred_hist_q16[i] = mul32x32_q16(sc.adj, p.pred_hist_q16[i]);
          p.shape_hist_q10[i] = mul32x32_q16(sc.adj, p.shape_hist_q10[i]);
        }
      }
    }

    for (int i = 0; i < N; ++i) {
      const int n = kNsqHistory + i;
      int32_t t = 0;
      if (voiced) {
        for (int j = 0; j < 5; ++j) t = add_wrap(t, mul32x16_hi(ltp[nsq->ltp_write_idx - lag + 2 - j], b[j]));
      }
      int32_t nltp = 0;
      if (lag > 0) {
        const int m = nsq->shape_write_idx - lag + 1;
        const int32_t* hist = nsq->shape_hist_q10;
        nltp = lshift_wrap(add_wrap(mul32x16_hi(add_wrap(hist[m], hist[m - 2]), h), mul32x16t_hi(hist[m - 1], h)), 6);
      }
      const int32_t xs = (int16_of(x[k * N + i]) * int16_of(sc.inv)) >> 6;
      silk_sample_state cand[kMaxPaths][2];
      for (int pi = 0; pi < n_paths; ++pi) {
        silk_del_dec_state& p = paths[pi];
        p.seed = rand_lcg(p.seed);
        const int32_t dm = p.seed < 0 ? -1 : 0;
        int32_t pred = 0;
        for (int j = 0; j < order; ++j) pred = add_wrap(pred, mul32x16_hi(p.synth_state_q14[n - 1 - j], a[j]));
        int32_t* z = p.shape_ar_state_q14;
        int32_t y = mla32x16_hi(p.synth_state_q14[n - 1], z[0], w);
        int32_t xw = mla32x16_hi(z[0], sub_wrap(z[1], y), w);
        z[0] = y;
        int32_t nar = mul32x16_hi(y, ar[0]);
        for (int j = 2; j < shaping; j += 2) {
          y = mla32x16_hi(z[j - 1], sub_wrap(z[j], xw), w);
          z[j - 1] = xw;
          nar = add_wrap(nar, mul32x16_hi(xw, ar[j - 1]));
          xw = mla32x16_hi(z[j], sub_wrap(z[j + 1], y), w);
          z[j] = y;
          nar = add_wrap(nar, mul32x16_hi(y, ar[j]));
        }
        z[shaping - 1] = xw;
        nar = add_wrap(nar, mul32x16_hi(xw, ar[shaping - 1]));
        nar = add_wrap(nar >> 1, mul32x16_hi(p.shape_lf_q12, ctrl->tilt_q14[k]));
        const int32_t nlf = add_wrap(lshift_wrap(mul32x16_hi(p.shape_hist_q10[c], ctrl->lf_shp_q14[k]), 2),
                                     mul32x16t_hi(p.shape_lf_q12, ctrl->lf_shp_q14[k]));
        int32_t r = sub_wrap(xs, sub_wrap(sub_wrap(add_wrap(sub_wrap(t, nltp) >> 4, pred), nar), nlf));
        r = sub_wrap(sub_wrap(r ^ dm, dm), offset);
        r = std::clamp(r, -65536, 65536);
        int32_t q1 = 0;
        int32_t q2 = 0;
        int32_t rd1 = 0;
        int32_t rd2 = 0;
        if (r < -1536) {
          q1 = lshift_wrap(rshift_round(r, 10), 10);
          const int32_t e = r - q1;
          rd1 = (-(q1 + offset) * lambda + mul16x16(e, e)) >> 10;
          q2 = q1 + 1024;
          rd2 = rd1 + 1024 - (lambda + 2 * e);
        } else if (r > 512) {
          q1 = lshift_wrap(rshift_round(r, 10), 10);
          const int32_t e = r - q1;
          rd1 = ((q1 + offset) * lambda + mul16x16(e, e)) >> 10;
          q2 = q1 - 1024;
          rd2 = rd1 + 1024 - (lambda - 2 * e);
        } else {
          const int32_t m = mul16x16(offset, lambda);
          rd2 = (m + mul16x16(r, r)) >> 10;
          rd1 = rd2 + 1024 + (lambda + 2 * r) - (m >> 9);
          q1 = -1024;
          q2 = 0;
        }
        const bool first = rd1 < rd2;
        const int32_t qs[2] = {first ? q1 : q2, first ? q2 : q1};
        const int32_t rds[2] = {first ? rd1 : rd2, first ? rd2 : rd1};
        for (int sidx = 0; sidx < 2; ++sidx) {
          silk_sample_state& st = cand[pi][sidx];
          st.q_q10 = qs[sidx];
          st.rd_q10 = add_wrap(p.rd_q10, rds[sidx]);
          const int32_t e = sub_wrap(add_wrap(qs[sidx], offset) ^ dm, dm);
          const int32_t x1 = add_wrap(e, rshift_round(t, 4));
          const int32_t yq = add_wrap(x1, pred);
          st.shape_q10 = sub_wrap(sub_wrap(yq, nar), nlf);
          st.shape_lf_q12 = lshift_wrap(sub_wrap(yq, nar), 2);
          st.xq_q14 = lshift_wrap(yq, 4);
          st.exc_q16 = lshift_wrap(x1, 6);
        }
      }
      c = (c - 1) & 31;
      const int old = (c + d) & 31;
      int win = 0;
      for (int pi = 1; pi < n_paths; ++pi)
        if (cand[pi][0].rd_q10 < cand[win][0].rd_q10) win = pi;
      const int32_t win_seed = paths[win].seed_hist[old];
      for (int pi = 0; pi < n_paths; ++pi) {
        if (paths[pi].seed_hist[old] != win_seed) {
          cand[pi][0].rd_q10 = add_wrap(cand[pi][0].rd_q10, kLostLineage);
          cand[pi][1].rd_q10 = add_wrap(cand[pi][1].rd_q10, kLostLineage);
        }
      }
      int worst = 0;
      int second = 0;
      for (int pi = 1; pi < n_paths; ++pi) {
        if (cand[pi][0].rd_q10 > cand[worst][0].rd_q10) worst = pi;
        if (cand[pi][1].rd_q10 < cand[second][1].rd_q10) second = pi;
      }
      if (cand[second][1].rd_q10 < cand[worst][0].rd_q10) {
        paths[worst] = paths[second];
        cand[worst][0] = cand[second][1];
      }
      if (since_commit > 0 || i >= d) {
        const silk_del_dec_state& wp = paths[win];
        const int pos = k * N + i - d;
        q[pos] = static_cast<int8_t>(wp.q_hist_q10[old] >> 10);
        nsq->out_hist[L + pos] =
            static_cast<int16_t>(sat16(rshift_round(mul32x32_q16(wp.xq_hist_q10[old], wp.gain_hist_q16[old]), 10)));
        nsq->shape_hist_q10[nsq->shape_write_idx - d] = wp.shape_hist_q10[old];
        ltp[nsq->ltp_write_idx - d] = wp.pred_hist_q16[old];
      }
      ++nsq->shape_write_idx;
      ++nsq->ltp_write_idx;
      for (int pi = 0; pi < n_paths; ++pi) {
        silk_del_dec_state& p = paths[pi];
        const silk_sample_state& st = cand[pi][0];
        p.shape_lf_q12 = st.shape_lf_q12;
        p.synth_state_q14[n] = st.xq_q14;
        p.xq_hist_q10[c] = st.xq_q14 >> 4;
        p.q_hist_q10[c] = st.q_q10;
        p.pred_hist_q16[c] = st.exc_q16;
        p.shape_hist_q10[c] = st.shape_q10;
        p.seed = add_wrap(p.seed, st.q_q10 >> 10);
        p.seed_hist[c] = p.seed;
        p.rd_q10 = st.rd_q10;
        p.gain_hist_q16[c] = gain;
      }
    }
    for (int pi = 0; pi < n_paths; ++pi)
      std::memmove(paths[pi].synth_state_q14, paths[pi].synth_state_q14 + N, sizeof(int32_t) * kNsqHistory);
    ++since_commit;
  }

  const int win = best_path(paths, n_paths);
  const silk_del_dec_state& wp = paths[win];
  ctrl->seed = wp.seed_init;
  commit(wp, c, d, L, q, nsq, L, ltp, true);
  std::memcpy(nsq->synth_state_q14, wp.synth_state_q14, sizeof(int32_t) * kNsqHistory);
  std::memcpy(nsq->shape_ar_state_q14, wp.shape_ar_state_q14, sizeof(nsq->shape_ar_state_q14));
  nsq->shape_lf_q12 = wp.shape_lf_q12;
  nsq->last_lag = ctrl->pitch_lags[3];
  std::memmove(nsq->out_hist, nsq->out_hist + L, sizeof(int16_t) * static_cast<size_t>(L));
  std::memmove(nsq->shape_hist_q10, nsq->shape_hist_q10 + L, sizeof(int32_t) * static_cast<size_t>(L));
  return true;
}

}  // namespace zorva::silk
