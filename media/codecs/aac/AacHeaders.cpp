#include "media/codecs/aac/AacHeaders.h"

#include <algorithm>

namespace zorva::aac {

const SampRateInfo samp_rate_info[12] = {{96000, 41, 12}, {88200, 41, 12}, {64000, 47, 12}, {48000, 49, 14},
                                         {44100, 49, 14}, {32000, 51, 14}, {24000, 47, 15}, {22050, 47, 15},
                                         {16000, 43, 15}, {12000, 43, 15}, {11025, 43, 15}, {8000, 40, 15}};

namespace {

constexpr int kMaxConfidence = 1 << 20;  // keeps the count of valid headers from overflowing
constexpr int kNoSync = 30;                // no valid ADTS header found

// Long and short band tables by the rate of a sampling index.
bool tables_for_rate(int32_t rate, int* long_table, int* short_table) {
  switch (rate) {
    case 96000: case 88200: *long_table = sfb_96_1024; *short_table = sfb_64_128; return true;
    case 64000: *long_table = sfb_64_1024; *short_table = sfb_64_128; return true;
    case 48000: case 44100: *long_table = sfb_48_1024; *short_table = sfb_48_128; return true;
    case 32000: *long_table = sfb_32_1024; *short_table = sfb_48_128; return true;
    case 24000: case 22050: *long_table = sfb_24_1024; *short_table = sfb_24_128; return true;
    case 16000: case 12000: case 11025: *long_table = sfb_16_1024; *short_table = sfb_16_128; return true;
    case 8000: *long_table = sfb_8_1024; *short_table = sfb_8_128; return true;
    default: return false;
  }
}

void set_single_front_element(ProgConfig* pc, int is_cpe) {
  pc->front.num_ele = 1;
  pc->front.ele_is_cpe[0] = is_cpe;
  pc->front.ele_tag[0] = 0;
  pc->mono_mix.present = 0;
  pc->stereo_mix.present = 0;
  pc->matrix_mix.present = 0;
}

}  // namespace

int infoinit(tDec_Int_File* s, int sampling_rate_idx) {
  if (sampling_rate_idx < 0 || sampling_rate_idx >= 12 || s->tables == nullptr) return -1;
  const SampRateInfo& info = samp_rate_info[sampling_rate_idx];
  int lt = 0, st = 0;
  if (!tables_for_rate(info.samp_rate, &lt, &st)) return -1;
  const AacTables& t = *s->tables;
  if (t.sfb_counts[static_cast<size_t>(lt)] != info.nsfb1024 || t.sfb_counts[static_cast<size_t>(st)] != info.nsfb128) {
    return -1;
  }

  FrameInfo& lf = s->longFrame;
  lf = FrameInfo{};
  lf.islong = 1;
  lf.num_win = 1;
  lf.coef_per_frame = kLongWindow;
  lf.coef_per_win[0] = kLongWindow;
  lf.sfb_per_win[0] = info.nsfb1024;
  lf.sectbits[0] = 5;
  lf.win_sfb_top[0] = t.sfb_tops[static_cast<size_t>(lt)].data();
  lf.num_groups = 1;
  lf.group_len[0] = 1;

  FrameInfo& sf = s->shortFrame;
  sf = FrameInfo{};
  sf.islong = 0;
  sf.num_win = 8;
  sf.coef_per_frame = kLongWindow;
  const int16_t* short_tops = t.sfb_tops[static_cast<size_t>(st)].data();
  int prev = 0;
  for (int b = 0; b < info.nsfb128; ++b) {
    s->sfbWidth128[static_cast<size_t>(b)] = short_tops[b] - prev;
    prev = short_tops[b];
  }
  for (int w = 0; w < 8; ++w) {
    sf.coef_per_win[static_cast<size_t>(w)] = kShortWindow;
    sf.sfb_per_win[static_cast<size_t>(w)] = info.nsfb128;
    sf.sectbits[static_cast<size_t>(w)] = 3;
    sf.win_sfb_top[static_cast<size_t>(w)] = short_tops;
  }
  sf.sfb_width_128 = s->sfbWidth128.data();
  sf.num_groups = 8;
  for (int w = 0; w < 8; ++w) sf.group_len[static_cast<size_t>(w)] = 1;

  for (FrameInfo* fi : {&lf, &sf}) {
    int n = 0, offset = 0;
    for (int w = 0; w < fi->num_win; ++w) {
      for (int b = 0; b < fi->sfb_per_win[static_cast<size_t>(w)]; ++b) {
        fi->frame_sfb_top[static_cast<size_t>(n++)] = fi->win_sfb_top[static_cast<size_t>(w)][b] + offset;
      }
      offset += fi->coef_per_win[static_cast<size_t>(w)];
    }
    fi->sfb_per_frame = n;
  }
  s->winmap = {&s->longFrame, &s->longFrame, &s->shortFrame, &s->longFrame};
  return 0;
}

int set_mc_info(tDec_Int_File* s, int objectType, int sampling_rate_idx, int tag, int is_cpe) {
  MC_Info& mc = s->mcInfo;
  mc.audioObjectType = objectType;
  if (sampling_rate_idx != mc.sampling_rate_idx) {
    if (infoinit(s, sampling_rate_idx) != 0) return 1;
    mc.sampling_rate_idx = sampling_rate_idx;
  }
  mc.nch = is_cpe + 1;
  s->current_program = tag;
  mc.ch_type = is_cpe;
  return 0;
}

int find_adts_syncword(uint32_t* pattern, BITS* bits, int n, uint32_t mask) {
  const uint32_t need = static_cast<uint32_t>(n);
  if (bits->availableBits < need || bits->usedBits >= bits->availableBits - need) return kNoSync;
  uint32_t remaining = bits->availableBits - bits->usedBits - need;
  uint32_t value = getbits(n, bits);
  while ((value & mask) != *pattern && remaining >= 8) {
    value = (value << 8) | get9_n_lessbits(8, bits);
    remaining -= 8;
  }
  if ((value & mask) != *pattern) return kNoSync;
  *pattern = n >= 32 ? value : value & ((1u << n) - 1u);
  return 0;
}

int validate_adts_syncword(uint32_t variable_header, uint32_t* fixed_header, BITS* bits, int* confidence) {
  const uint32_t frame_length = (variable_header >> 13) & 0x1FFF;
  // A frame shorter than its own header cannot be a frame; a length of 0 would validate the
  // frame against itself.
  if (frame_length < 7) return kNoSync;
  const uint32_t saved = bits->usedBits;
  if (saved < 56) return kNoSync;
  const uint64_t next = uint64_t{saved} - 56 + 8 * uint64_t{frame_length};
  if (bits->availableBits < 28 || next >= uint64_t{bits->availableBits} - 28) return kNoSync;
  bits->usedBits = static_cast<uint32_t>(next);
  const uint32_t following = getbits(28, bits);
  bits->usedBits = saved;
  if (following != (*fixed_header & 0x0FFFFFFF)) {
    *confidence = 0;
    return kNoSync;
  }
  return 0;
}

int get_adts_header(tDec_Int_File* s, uint32_t* fixed_header, int* confidence, int max_confidence) {
  BITS* bits = &s->inputStream;
  int status = 1;
  uint32_t variable = 0;
  for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
    byte_align(bits);
    if (*confidence > max_confidence) {
      uint32_t pattern = *fixed_header & 0x0FFFFFFF;
      if (find_adts_syncword(&pattern, bits, 28, 0x0FFFFFFF) != 0) return kNoSync;
      variable = getbits(28, bits);
      status = validate_adts_syncword(variable, fixed_header, bits, confidence);
      if (status != 0) {
        bits->usedBits -= 28;
        continue;
      }
      *confidence = std::min(*confidence + 1, kMaxConfidence);
      break;
    }
    uint32_t pattern = 0xFFF0;
    if (find_adts_syncword(&pattern, bits, 16, 0xFFF0) != 0) return kNoSync;
    const uint32_t rest = getbits(12, bits);
    *fixed_header = (pattern << 12) | rest;
    variable = getbits(28, bits);
    status = validate_adts_syncword(variable, fixed_header, bits, confidence);
    if (status != 0) {
      bits->usedBits -= 44;
      continue;
    }
    const int profile = static_cast<int>((rest >> 10) & 3);
    const int sf_index = static_cast<int>((rest >> 6) & 0xF);
    const int ch_config = static_cast<int>((rest >> 2) & 7);
    ProgConfig& pc = s->prog_config;
    pc.profile = profile;
    pc.sampling_rate_idx = sf_index;
    set_single_front_element(&pc, ch_config > 0 ? ch_config - 1 : 0);
    if (profile == 0 || profile == 2 || ch_config > 2) {
      status = 1;
    } else {
      status = set_mc_info(s, profile + 1, sf_index, 0, pc.front.ele_is_cpe[0]);
      s->mcInfo.ExtendedAudioObjectType = s->mcInfo.audioObjectType;
      if (sf_index > 5 && s->aacPlusEnabled) {
        pc.sampling_rate_idx -= 3;
        s->mcInfo.upsamplingFactor = 2;
        s->mcInfo.sbrPresentFlag = 1;
        set_sbr_sync_states(s, kSbrStateRunning);
      }
    }
    if (status == 0) {
      *confidence = std::min(*confidence + 1, kMaxConfidence);
    } else {
      *confidence = 0;
    }
  }
  if (status != 0) return status;
  s->adts_buffer_fullness = static_cast<int>((variable >> 2) & 0x7FF);
  s->adts_protection_absent = static_cast<int>((*fixed_header >> 12) & 1);
  s->prog_config.headerless_frames = static_cast<int>(variable & 3);
  if (!s->adts_protection_absent) s->adts_crc = static_cast<int>(getbits(16, bits));
  return 0;
}

int get_adif_header(tDec_Int_File* s, ProgConfig* scratch) {
  BITS* bits = &s->inputStream;
  const uint32_t id = (getbits(16, bits) << 16) | getbits(16, bits);
  if (id != 0x41444946u) {  // "ADIF"
    bits->usedBits -= 32;
    return -1;
  }
  if (get1bits(bits)) bits->usedBits += 72;  // copyright identification
  bits->usedBits += 2;                        // original/copy, home
  const int bitstream_type = static_cast<int>(get1bits(bits));
  scratch->buffer_fullness = static_cast<int32_t>(getbits(23, bits));  // bit rate
  const int configs = static_cast<int>(getbits(4, bits));
  int status = 0;
  for (int i = 0; i <= configs && status == 0; ++i) {
    if (bitstream_type == 0) bits->usedBits += 20;  // buffer fullness
    s->bitstream_is_adif = 1;
    status = get_prog_config(s, scratch);
    if (s->prog_config.sampling_rate_idx > 5 && s->aacPlusEnabled && s->mcInfo.audioObjectType == 2) {
      s->mcInfo.upsamplingFactor = 2;
      s->prog_config.sampling_rate_idx -= 3;
      s->mcInfo.sbrPresentFlag = 1;
      set_sbr_sync_states(s, kSbrStateUpsample);
    }
  }
  return status;
}

void get_ele_list(EleList* list, BITS* bits, bool with_cpe_bits) {
  for (int i = 0; i < list->num_ele; ++i) {
    list->ele_is_cpe[static_cast<size_t>(i)] = with_cpe_bits ? static_cast<int>(get1bits(bits)) : 0;
    list->ele_tag[static_cast<size_t>(i)] = static_cast<int>(getbits(4, bits));
  }
}

int get_prog_config(tDec_Int_File* s, ProgConfig* p) {
  BITS* bits = &s->inputStream;
  const int tag = static_cast<int>(getbits(4, bits));
  p->profile = static_cast<int>(getbits(2, bits));
  p->sampling_rate_idx = static_cast<int>(getbits(4, bits));
  if (!s->bitstream_is_adif) {
    const int header = s->prog_config.sampling_rate_idx;
    const bool matches = p->sampling_rate_idx == header ||
                         (s->mcInfo.upsamplingFactor == 2 && p->sampling_rate_idx == header + 3);
    if (!matches) {
      bits->usedBits -= 10;
      return 1;
    }
  }
  p->front.num_ele = static_cast<int>(getbits(4, bits));
  p->side.num_ele = static_cast<int>(getbits(4, bits));
  p->back.num_ele = static_cast<int>(getbits(4, bits));
  p->lfe.num_ele = static_cast<int>(getbits(2, bits));
  p->data.num_ele = static_cast<int>(getbits(3, bits));
  p->coupling.num_ele = static_cast<int>(getbits(4, bits));
  for (MIXdown* m : {&p->mono_mix, &p->stereo_mix}) {
    m->present = static_cast<int>(get1bits(bits));
    if (m->present) m->ele_tag = static_cast<int>(getbits(4, bits));
  }
  p->matrix_mix.present = static_cast<int>(get1bits(bits));
  if (p->matrix_mix.present) {
    p->matrix_mix.ele_tag = static_cast<int>(getbits(2, bits));
    p->matrix_mix.pseudo_enab = static_cast<int>(get1bits(bits));
  }
  get_ele_list(&p->front, bits, true);
  get_ele_list(&p->side, bits, true);
  get_ele_list(&p->back, bits, true);
  get_ele_list(&p->lfe, bits, false);
  get_ele_list(&p->data, bits, false);
  get_ele_list(&p->coupling, bits, true);
  byte_align(bits);
  const int comment_bytes = static_cast<int>(getbits(8, bits));
  for (int i = 0; i < comment_bytes; ++i) p->comments[static_cast<size_t>(i)] = static_cast<char>(getbits(8, bits));
  p->comments[static_cast<size_t>(comment_bytes)] = 0;

  if (s->learningStatus < 0) {
    s->learningStatus = tag;
    s->current_program = 0;
  } else if (tag != s->learningStatus) {
    return 0;  // another program: read and ignored
  }
  const int adts = s->prog_config.file_is_adts;
  const int headerless = s->prog_config.headerless_frames;
  s->prog_config = *p;
  s->prog_config.file_is_adts = adts;
  s->prog_config.headerless_frames = headerless;

  int is_cpe = 0;
  if (p->front.num_ele <= 1) {
    is_cpe = p->front.num_ele == 1 ? p->front.ele_is_cpe[0] : 0;
  } else if (p->front.num_ele == 2 && p->front.ele_is_cpe[0] == 0) {
    is_cpe = 0;  // dual mono: two single channel elements
  } else {
    return 1;
  }
  const int status = set_mc_info(s, p->profile + 1, p->sampling_rate_idx, p->front.ele_tag[0], is_cpe);
  if (p->front.num_ele == 2) s->mcInfo.nch = 2;
  if (s->mcInfo.upsamplingFactor == 2) s->prog_config.sampling_rate_idx -= 3;
  return status;
}

void get_dse(uint8_t* buffer, BITS* bits) {
  getbits(4, bits);  // tag
  const bool align = get1bits(bits) != 0;
  int count = static_cast<int>(getbits(8, bits));
  if (count == 255) count += static_cast<int>(getbits(8, bits));
  if (align) byte_align(bits);
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(getbits(8, bits));
}

void getfill(BITS* bits) {
  int count = static_cast<int>(getbits(4, bits));
  if (count == 15) count = 14 + static_cast<int>(getbits(8, bits));
  bits->usedBits += static_cast<uint32_t>(8 * count);
}

}  // namespace zorva::aac
