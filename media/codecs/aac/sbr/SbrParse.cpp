#include "media/codecs/aac/sbr/SbrParse.h"

#include <algorithm>

#include "media/codecs/aac/sbr/SbrPayload.h"

namespace zorva::aac {
namespace {

enum SbrBook { EnvLevel10T, EnvLevel10F, EnvBalance10T, EnvBalance10F, EnvLevel11T, EnvLevel11F, EnvBalance11T,
               EnvBalance11F, NoiseLevel11T, NoiseBalance11T };

int decode(const AacTables& t, SbrBook book, BIT_BUFFER* b) {
  return sbr_decode_huff_cw(t.sbr_trees[static_cast<size_t>(book)], [b] { return buf_get_1bit(b); });
}


void sbr_get_dir_control_data(SBR_FRAME_DATA* f, BIT_BUFFER* b) {
  f->nNoiseEnvelopes = envelopes_of(*f) < 2 ? 1 : 2;
  for (int l = 0; l < envelopes_of(*f); ++l) f->envDeltaTime[static_cast<size_t>(l)] = static_cast<int>(buf_get_1bit(b));
  for (int l = 0; l < f->nNoiseEnvelopes; ++l) f->noiseDeltaTime[static_cast<size_t>(l)] = static_cast<int>(buf_get_1bit(b));
}

void read_invf(SBR_FRAME_DATA* f, BIT_BUFFER* b) {
  for (int i = 0; i < std::clamp(f->nNoiseBands, 0, 10); ++i) {
    f->invfModePrev[static_cast<size_t>(i)] = f->invfMode[static_cast<size_t>(i)];
    f->invfMode[static_cast<size_t>(i)] = static_cast<int>(buf_getbits(b, 2));
  }
}

void sbr_get_envelope(const AacTables& t, SBR_FRAME_DATA* f, BIT_BUFFER* b) {
  const int n_env = envelopes_of(*f);
  f->nEnvelopeValues = 0;
  f->frameAmpResolution = f->frameClass == 0 && n_env == 1 ? 0 : f->header.ampResolution;
  const bool balance = f->coupling == 2;
  const int res = f->frameAmpResolution;
  const int start_bits = (balance ? 6 : 7) - res;
  const SbrBook time_book = balance ? (res ? EnvBalance11T : EnvBalance10T) : (res ? EnvLevel11T : EnvLevel10T);
  const SbrBook freq_book = balance ? (res ? EnvBalance11F : EnvBalance10F) : (res ? EnvLevel11F : EnvLevel10F);
  const int shift = balance ? 1 : 0;
  int k = 0;
  for (int l = 0; l < n_env; ++l) {
    const int r = f->frameInfo[static_cast<size_t>(n_env + 2 + l)] ? 1 : 0;
    const int n = std::clamp(f->nSfb[static_cast<size_t>(r)], 0, kSbrMaxHighBands);
    if (k + n > kSbrMaxEnvelopeValues) break;
    f->nEnvelopeValues += n;
    for (int j = 0; j < n; ++j, ++k) {
      int v;
      if (f->envDeltaTime[static_cast<size_t>(l)]) {
        v = decode(t, time_book, b);
      } else {
        v = j == 0 ? static_cast<int>(buf_getbits(b, start_bits)) : decode(t, freq_book, b);
      }
      f->envelope[static_cast<size_t>(k)] = v << shift;
    }
  }
}

void sbr_get_noise_floor_data(const AacTables& t, SBR_FRAME_DATA* f, BIT_BUFFER* b) {
  const bool balance = f->coupling == 2;
  const int nq = std::clamp(f->nNoiseBands, 0, 5);
  f->nNoiseValues = nq * f->nNoiseEnvelopes;
  int k = 0;
  for (int l = 0; l < f->nNoiseEnvelopes; ++l) {
    for (int j = 0; j < nq; ++j, ++k) {
      int v;
      if (f->noiseDeltaTime[static_cast<size_t>(l)]) {
        v = decode(t, balance ? NoiseBalance11T : NoiseLevel11T, b);
      } else {
        v = j == 0 ? static_cast<int>(buf_getbits(b, 5)) : decode(t, balance ? EnvBalance11F : EnvLevel11F, b);
      }
      f->noiseLevel[static_cast<size_t>(k)] = balance ? v << 1 : v;
      f->noiseLevelExp[static_cast<size_t>(k)] = 0;
    }
  }
}

void sbr_get_additional_data(SBR_FRAME_DATA* f, BIT_BUFFER* b) {
  const int n = std::clamp(f->nSfb[1], 0, 64);
  std::fill(f->addHarmonics.begin(), f->addHarmonics.begin() + n, 0);
  if (buf_get_1bit(b)) {
    for (int i = 0; i < n; ++i) f->addHarmonics[static_cast<size_t>(i)] = static_cast<int>(buf_get_1bit(b));
  }
}

void sbr_extract_extended_data(BIT_BUFFER* b) {
  if (!buf_get_1bit(b)) return;
  int cnt = static_cast<int>(buf_getbits(b, 4));
  if (cnt == 15) cnt += static_cast<int>(buf_getbits(b, 8));
  int bits = 8 * cnt;
  while (bits > 7) {
    buf_getbits(b, 2);  // extension id
    const int bytes = (bits - 2) / 8;
    for (int i = 0; i < bytes; ++i) buf_getbits(b, 8);
    bits = (bits - 2) % 8;
  }
  while (bits-- > 0) buf_get_1bit(b);
}

struct CrcRecord {
  uint16_t crcState = 0;
  uint16_t crcMask = 0x200;
  uint16_t crcPoly = 0x233;
};

void check_crc(CrcRecord* c, uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    const bool top = (c->crcState & c->crcMask) != 0;
    c->crcState = static_cast<uint16_t>(c->crcState << 1);
    if (top != (((value >> i) & 1u) != 0)) c->crcState ^= c->crcPoly;
  }
}

}  // namespace

int sbr_get_header_data(SBR_HEADER_DATA* h, BIT_BUFFER* b, int sync_state) {
  const SBR_HEADER_DATA old = *h;
  h->ampResolution = static_cast<int>(buf_get_1bit(b));
  h->startFreq = static_cast<int>(buf_getbits(b, 4));
  h->stopFreq = static_cast<int>(buf_getbits(b, 4));
  h->xoverBand = static_cast<int>(buf_getbits(b, 3));
  buf_getbits(b, 2);
  const bool extra1 = buf_get_1bit(b) != 0;
  const bool extra2 = buf_get_1bit(b) != 0;
  if (extra1) {
    h->freqScale = static_cast<int>(buf_getbits(b, 2));
    h->alterScale = static_cast<int>(buf_get_1bit(b));
    h->noiseBands = static_cast<int>(buf_getbits(b, 2));
  } else {
    h->freqScale = 2;
    h->alterScale = 1;
    h->noiseBands = 2;
  }
  if (extra2) {
    h->limiterBands = static_cast<int>(buf_getbits(b, 2));
    h->limiterGains = static_cast<int>(buf_getbits(b, 2));
    h->interpolFreq = static_cast<int>(buf_get_1bit(b));
    h->smoothingMode = static_cast<int>(buf_get_1bit(b));
  } else {
    h->limiterBands = 2;
    h->limiterGains = 2;
    h->interpolFreq = 1;
    h->smoothingMode = 1;
  }
  if (sync_state == kSbrStateRunning) {
    const bool same = h->startFreq == old.startFreq && h->stopFreq == old.stopFreq && h->xoverBand == old.xoverBand &&
                      h->freqScale == old.freqScale && h->alterScale == old.alterScale && h->noiseBands == old.noiseBands;
    h->status = same ? 0 : 1;
  } else {
    h->status = 1;
  }
  return h->status;
}

int sbr_get_sce(const AacTables& t, SBR_FRAME_DATA* f, BIT_BUFFER* b) {
  if (buf_get_1bit(b)) buf_getbits(b, 4);
  if (const int e = extractFrameInfo(b, f); e != 0) return e;
  sbr_get_dir_control_data(f, b);
  read_invf(f, b);
  sbr_get_envelope(t, f, b);
  sbr_get_noise_floor_data(t, f, b);
  sbr_get_additional_data(f, b);
  sbr_extract_extended_data(b);
  f->coupling = 0;
  return 0;
}

int sbr_get_cpe(const AacTables& t, SBR_FRAME_DATA* left, SBR_FRAME_DATA* right, BIT_BUFFER* b) {
  if (buf_get_1bit(b)) buf_getbits(b, 8);
  const bool coupled = buf_get_1bit(b) != 0;
  left->coupling = coupled ? 1 : 0;
  right->coupling = coupled ? 2 : 0;
  if (const int e = extractFrameInfo(b, left); e != 0) return e;
  if (coupled) {
    right->frameInfo = left->frameInfo;
    right->nNoiseEnvelopes = left->nNoiseEnvelopes;
    right->frameClass = left->frameClass;
    sbr_get_dir_control_data(left, b);
    sbr_get_dir_control_data(right, b);
    for (int i = 0; i < std::clamp(left->nNoiseBands, 0, 10); ++i) {
      left->invfModePrev[static_cast<size_t>(i)] = left->invfMode[static_cast<size_t>(i)];
      right->invfModePrev[static_cast<size_t>(i)] = right->invfMode[static_cast<size_t>(i)];
      const int mode = static_cast<int>(buf_getbits(b, 2));
      left->invfMode[static_cast<size_t>(i)] = mode;
      right->invfMode[static_cast<size_t>(i)] = mode;
    }
    sbr_get_envelope(t, left, b);
    sbr_get_noise_floor_data(t, left, b);
    sbr_get_envelope(t, right, b);
    sbr_get_noise_floor_data(t, right, b);
  } else {
    if (const int e = extractFrameInfo(b, right); e != 0) return e;
    sbr_get_dir_control_data(left, b);
    sbr_get_dir_control_data(right, b);
    read_invf(left, b);
    read_invf(right, b);
    sbr_get_envelope(t, left, b);
    sbr_get_envelope(t, right, b);
    sbr_get_noise_floor_data(t, left, b);
    sbr_get_noise_floor_data(t, right, b);
  }
  sbr_get_additional_data(left, b);
  sbr_get_additional_data(right, b);
  sbr_extract_extended_data(b);
  return 0;
}

int sbr_crc_check(BIT_BUFFER* b, uint32_t n_bits) {
  const uint32_t crc = buf_getbits(b, 10);
  BIT_BUFFER copy = *b;
  n_bits = std::min(n_bits, b->bufferLen > b->nrBitsRead ? b->bufferLen - b->nrBitsRead : 0u);
  CrcRecord c;
  for (uint32_t i = 0; i < n_bits / 16; ++i) check_crc(&c, buf_getbits(&copy, 16), 16);
  const int rest = static_cast<int>(n_bits % 16);
  if (rest > 0) check_crc(&c, buf_getbits(&copy, rest), rest);
  return crc == (c.crcState & 0x3FFu) ? 1 : 0;
}

}  // namespace zorva::aac
