#include "media/codecs/aac/AacChannel.h"

#include <algorithm>

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacSpectrum.h"
#include "media/codecs/aac/AacTns.h"

namespace zorva::aac {
namespace {

constexpr int kStatusBad = 1;

void lt_decode(BITS* bits, int max_sfb, LT_PRED_STATUS* ltp) {
  ltp->delay_lag = static_cast<int>(get17_n_lessbits(11, bits));
  ltp->weight_index = static_cast<int>(getbits(3, bits));
  const int flagged = std::min(max_sfb, 40);
  for (int b = 0; b < max_sfb; ++b) ltp->sfb_prediction_used[static_cast<size_t>(b)] = b < flagged ? static_cast<int>(get1bits(bits)) : 0;
}

void getgroup(int32_t* group, BITS* bits) {
  const uint32_t mask = getbits(7, bits);
  int g = 0;
  for (int w = 1; w < 8; ++w) {
    if (((mask >> (7 - w)) & 1) == 0) group[g++] = w;
  }
  group[g] = 8;
}

int group_count(const int32_t* group) {
  int n = 0;
  while (n < 8 && group[n] != 8) ++n;
  return n + 1;
}

int get_ics_info(int object_type, BITS* bits, int common_window, tDec_Int_Chan* ch, SideInfo* side,
                 const tDec_Int_File* s, LT_PRED_STATUS* right_ltp) {
  const uint32_t v = getbits(4, bits);
  ch->wnd = static_cast<WINDOW_SEQUENCE>((v >> 1) & 3);
  ch->wnd_shape_this_bk = static_cast<int>(v & 1);
  LT_PRED_STATUS* left_ltp = &side->ltp;
  int status = 0;
  if (ch->wnd == EIGHT_SHORT_SEQUENCE) {
    ch->max_sfb = static_cast<int>(getbits(4, bits));
    getgroup(side->group.data(), bits);
    if (ch->max_sfb > s->shortFrame.sfb_per_win[0]) status = kStatusBad;
    left_ltp->ltp_data_present = 0;
    if (right_ltp != nullptr) right_ltp->ltp_data_present = 0;
  } else {
    side->group[0] = 1;
    const uint32_t bits7 = getbits(7, bits);
    ch->max_sfb = static_cast<int>(bits7 >> 1);
    const bool predictor = (bits7 & 1) != 0;
    if (ch->max_sfb > s->longFrame.sfb_per_win[0]) return kStatusBad;
    if (predictor) {
      if (object_type != 4) return kStatusBad;
      left_ltp->ltp_data_present = static_cast<int>(get1bits(bits));
      if (left_ltp->ltp_data_present) lt_decode(bits, ch->max_sfb, left_ltp);
      if (common_window && right_ltp != nullptr) {
        right_ltp->ltp_data_present = static_cast<int>(get1bits(bits));
        if (right_ltp->ltp_data_present) lt_decode(bits, ch->max_sfb, right_ltp);
      }
    } else {
      left_ltp->ltp_data_present = 0;
      if (right_ltp != nullptr) right_ltp->ltp_data_present = 0;
    }
  }
  return status;
}

// 0-2, or 3 for a reserved value.
int getmask(const FrameInfo& fi, BITS* bits, const int32_t* group, int max_sfb, int32_t* ms_used) {
  const int mask = static_cast<int>(getbits(2, bits));
  if (mask == 3) return 3;
  const int groups = fi.islong ? 1 : group_count(group);
  int window = 0;
  int at = 0;
  for (int g = 0; g < groups; ++g) {
    const int nb = fi.sfb_per_win[static_cast<size_t>(window)];
    if (mask == 1) {
      if (nb - max_sfb < 0) return 3;
      for (int b = 0; b < max_sfb; ++b) ms_used[at + b] = static_cast<int32_t>(get1bits(bits));
      std::fill(ms_used + at + max_sfb, ms_used + at + nb, 0);
    } else if (mask == 2) {
      std::fill(ms_used + at, ms_used + at + nb, 1);
    }
    at += nb;
    window = fi.islong ? 0 : group[g];
  }
  return mask;
}

void calc_gsfb_table(FrameInfo* fi, const int32_t* group) {
  fi->frame_sfb_top.fill(0);
  const int groups = group_count(group);
  int start = 0;
  for (int g = 0; g < groups; ++g) {
    fi->group_len[static_cast<size_t>(g)] = group[g] - start;
    start = group[g];
  }
  fi->num_groups = groups;
  const int nb = fi->sfb_per_win[0];
  int sum = 0, n = 0;
  for (int g = 0; g < groups; ++g) {
    for (int b = 0; b < nb; ++b) {
      sum += fi->group_len[static_cast<size_t>(g)] * fi->sfb_width_128[b];
      fi->frame_sfb_top[static_cast<size_t>(n++)] = sum;
    }
  }
  fi->sfb_per_frame = n;
}

// Number of sections, or 0 when they are inconsistent.
int huffcb(int32_t* sect, BITS* bits, int sectbits, int total, int per_window, int max_sfb) {
  const int esc = (1 << sectbits) - 1;
  int p = 0, nsect = 0, g = 0;
  while (p < total && nsect < total) {
    const int cb = static_cast<int>(getbits(4, bits));
    int len = static_cast<int>(getbits(sectbits, bits));
    while (len == esc && p < total) {
      p += esc;
      len = static_cast<int>(getbits(sectbits, bits));
    }
    p += len;
    sect[2 * nsect] = cb;
    sect[2 * nsect + 1] = p;
    ++nsect;
    if (p - g == max_sfb && p < total) {
      p += per_window - max_sfb;
      sect[2 * nsect] = 0;
      sect[2 * nsect + 1] = p;
      ++nsect;
      g = p;
    } else if (p - g > max_sfb) {
      break;
    }
  }
  return nsect <= total && p == total ? nsect : 0;
}

void expand_sections(const int32_t* sect, int nsect, int32_t* cb_map) {
  std::fill(cb_map, cb_map + kMaxBandsPerFrame, 0);
  int start = 0;
  for (int i = 0; i < nsect; ++i) {
    const int end = std::min(sect[2 * i + 1], kMaxBandsPerFrame);
    for (int k = start; k < end; ++k) cb_map[k] = sect[2 * i];
    start = std::max(start, end);
  }
}

int hufffac(const AacTables& t, const FrameInfo& fi, BITS* bits, const int32_t* group, int nsect,
            const int32_t* sect, int global_gain, int32_t* factors, int32_t* cb_map) {
  std::fill(factors, factors + kMaxBandsPerFrame, 0);
  expand_sections(sect, nsect, cb_map);
  int sf = global_gain;
  int noise = global_gain - 90;
  int is_pos = 0;
  bool first_noise = true;
  const int groups = fi.islong ? 1 : group_count(group);
  int window = 0;
  for (int g = 0; g < groups; ++g) {
    const int nb = fi.sfb_per_win[static_cast<size_t>(window)];
    const int end = fi.islong ? 1 : group[g];
    for (int b = 0; b < nb; ++b) {
      int32_t& out = factors[window * nb + b];
      switch (const int cb = cb_map[g * nb + b]) {
        case 0:
          break;
        case 12:
          return kStatusBad;
        case 13:
          if (first_noise) {
            noise += static_cast<int>(getbits(9, bits)) - 256;
            first_noise = false;
          } else {
            noise += decode_huff_scl(t, bits) - 60;
          }
          out = noise;
          break;
        case 14:
        case 15:
          is_pos += decode_huff_scl(t, bits) - 60;
          out = is_pos;
          break;
        default:
          (void)cb;
          sf += decode_huff_scl(t, bits) - 60;
          if (sf < 0 || sf > 255) return kStatusBad;
          out = sf;
          break;
      }
    }
    for (int w = window + 1; w < end; ++w) std::copy_n(factors + window * nb, nb, factors + w * nb);
    window = end;
  }
  return 0;
}

int get_pulse_data(PulseInfo* pulse, BITS* bits, const FrameInfo& long_fi) {
  const uint32_t head = getbits(8, bits);
  pulse->number_pulse = static_cast<int>(head >> 6) + 1;
  pulse->pulse_start_sfb = static_cast<int>(head & 0x3F);
  for (int i = 0; i < pulse->number_pulse; ++i) {
    const uint32_t v = getbits(9, bits);
    pulse->pulse_offset[static_cast<size_t>(i)] = static_cast<int>(v >> 4);
    pulse->pulse_amp[static_cast<size_t>(i)] = static_cast<int>(v & 0xF);
  }
  // Pulses outside the band table or the spectrum are refused rather than applied.
  if (pulse->pulse_start_sfb >= long_fi.sfb_per_win[0]) return kStatusBad;
  int pos = pulse->pulse_start_sfb > 0 ? long_fi.win_sfb_top[0][pulse->pulse_start_sfb - 1] : 0;
  for (int i = 0; i < pulse->number_pulse; ++i) pos += pulse->pulse_offset[static_cast<size_t>(i)];
  return pos >= kLongWindow ? kStatusBad : 0;
}

int getics(int common_window, tDec_Int_File* s, int ch_index, LT_PRED_STATUS* right_ltp) {
  BITS* bits = &s->inputStream;
  tDec_Int_Chan& ch = s->perChan[static_cast<size_t>(ch_index)];
  SideInfo& side = s->side[static_cast<size_t>(ch_index)];
  const int global_gain = static_cast<int>(getbits(8, bits));
  if (!common_window) {
    if (const int st = get_ics_info(s->mcInfo.audioObjectType, bits, 0, &ch, &side, s, right_ltp); st != 0) return st;
  }
  FrameInfo* fi = s->winmap[static_cast<size_t>(ch.wnd)];
  if (fi == nullptr || (fi->num_win != 1 && fi->num_win != 8)) return kStatusBad;
  int status = 0;
  int nsect = 0;
  if (!fi->islong) calc_gsfb_table(fi, side.group.data());
  if (ch.max_sfb > 0) {
    const int groups = fi->islong ? 1 : group_count(side.group.data());
    const int nb = fi->sfb_per_win[0];
    nsect = huffcb(s->sections.data(), bits, fi->sectbits[0], groups * nb, nb, ch.max_sfb);
    if (nsect == 0) status = kStatusBad;
  }
  if (status != 0) return status;
  if (hufffac(*s->tables, *fi, bits, side.group.data(), nsect, s->sections.data(), global_gain, side.factors.data(),
              side.cb_map.data()) != 0) {
    return kStatusBad;
  }
  s->pulse.pulse_data_present = static_cast<int>(get1bits(bits));
  if (s->pulse.pulse_data_present) {
    if (!fi->islong) return kStatusBad;
    if (get_pulse_data(&s->pulse, bits, s->longFrame) != 0) return kStatusBad;
  }
  side.tns.tns_data_present = static_cast<int>(get1bits(bits));
  if (side.tns.tns_data_present) {
    get_tns(ch.max_sfb, bits, ch.wnd, *fi, s->mcInfo.sampling_rate_idx, &side.tns);
  } else {
    side.tns.n_filt.fill(0);
  }
  if (get1bits(bits)) return kStatusBad;  // gain control is not supported
  return huffspec_fxp(*s->tables, *fi, bits, nsect, s->sections.data(), side.factors.data(),
                      s->fxpCoef[static_cast<size_t>(ch_index)].data(), s->quantSpec.data(),
                      s->quantSpecOrdered.data(), s->longFrame, s->pulse, side.q_format.data());
}

}  // namespace

int huffdecode(int id, tDec_Int_File* s) {
  BITS* bits = &s->inputStream;
  MC_Info& mc = s->mcInfo;
  const int tag = static_cast<int>(getbits(4, bits));
  const int common_window = id == 1 ? static_cast<int>(get1bits(bits)) : 0;
  if (id != mc.ch_type) {
    if (!mc.implicit_channeling) return kStatusBad;
    mc.ch_type = id;
    mc.nch = id + 1;
  }
  EleList& front = s->prog_config.front;
  if (id == 0) {
    int ch = 0;
    if (s->learningStatus < 0 && s->bno < 2) {
      if (s->current_program >= 2 || s->current_program < 0) return kStatusBad;
      front.ele_tag[static_cast<size_t>(s->current_program)] = tag;
      s->current_program ^= 1;
      ch = tag == front.ele_tag[0] ? 0 : 1;
      mc.nch = std::max(ch + 1, mc.nch);
      if (s->current_program == 0) s->learningStatus = 0;
    } else if (tag == front.ele_tag[0]) {
      ch = 0;
    } else if (tag == front.ele_tag[1]) {
      ch = 1;
    } else {
      return kStatusBad;
    }
    s->ms_mask_present = 0;
    if (mc.nch == 2 && mc.psPresentFlag) return kStatusBad;
    if (ch >= mc.nch) return kStatusBad;
    return getics(0, s, ch, nullptr);
  }
  if (!common_window) {
    s->ms_mask_present = 0;
    if (const int st = getics(0, s, 0, nullptr); st != 0) return st;
    return getics(0, s, 1, nullptr);
  }
  tDec_Int_Chan& left = s->perChan[0];
  tDec_Int_Chan& right = s->perChan[1];
  if (const int st = get_ics_info(mc.audioObjectType, bits, 1, &left, &s->side[0], s, &s->side[1].ltp); st != 0) {
    return st;
  }
  right.wnd = left.wnd;
  right.wnd_shape_this_bk = left.wnd_shape_this_bk;
  right.max_sfb = left.max_sfb;
  s->side[1].group = s->side[0].group;
  const int mask = getmask(*s->winmap[static_cast<size_t>(left.wnd)], bits, s->side[0].group.data(), left.max_sfb,
                           s->ms_used.data());
  if (mask == 3) return kStatusBad;
  s->ms_mask_present = mask;
  if (const int st = getics(1, s, 0, nullptr); st != 0) return st;
  return getics(1, s, 1, nullptr);
}

}  // namespace zorva::aac
