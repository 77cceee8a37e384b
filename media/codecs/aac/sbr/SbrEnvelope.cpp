#include "media/codecs/aac/sbr/SbrFrameData.h"

#include <algorithm>

namespace zorva::aac {
namespace {

constexpr int32_t kOne = 1 << 30;
constexpr int32_t kSqrt2 = 1518500224;  // sqrt(2) in Q30
// 1 / (1 + 2^-i) in Q30.
constexpr std::array<int32_t, 11> kBalance = {536870912, 715827904, 858993472, 954437184,  1010580544, 1041204224,
                                              1057222720, 1065418240, 1069563840, 1071648768, 1072694272};

int resolution_of(const SBR_FRAME_DATA& f, int l) { return f.frameInfo[static_cast<size_t>(envelopes_of(f) + 2 + l)] ? 1 : 0; }
int index_low_to_high(int offset, int j, int r) { return r == 1 || j < offset ? j : 2 * j - offset; }

void map_low_res_energy(int32_t v, int32_t* prev, int offset, int j, int r) {
  if (r == 1 || j < offset) {
    prev[j] = v;
  } else {
    prev[2 * j - offset] = v;
    prev[2 * j - offset + 1] = v;
  }
}

// Band count at resolution r, bounded by the tables (a reset guarantees it; the bound keeps
// indexes inside the arrays whatever the caller passes).
int bands_of(const SBR_FRAME_DATA& f, int r) { return std::clamp(f.nSfb[static_cast<size_t>(r)], 0, r ? kSbrMaxHighBands : kSbrMaxHighBands / 2); }

int32_t balance_mantissa(int d) {
  if (d >= 0 && d <= 10) return kBalance[static_cast<size_t>(d)];
  if (d > 10) return kOne - (kOne >> std::min(d, 31));
  if (d > -11) return kOne - kBalance[static_cast<size_t>(-d)];
  return kOne;
}

int32_t q30_product(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 30); }

}  // namespace

void sbr_decode_envelope(SBR_FRAME_DATA* f) {
  const int offset = std::clamp(f->lowResOffset, 0, 1);
  int k = 0;
  for (int l = 0; l < envelopes_of(*f); ++l) {
    const int r = resolution_of(*f, l);
    const int n = bands_of(*f, r);
    if (k + n > kSbrMaxEnvelopeValues) return;
    for (int j = 0; j < n; ++j, ++k) {
      if (f->envDeltaTime[static_cast<size_t>(l)]) {
        f->envelope[static_cast<size_t>(k)] += f->prevEnvelope[static_cast<size_t>(index_low_to_high(offset, j, r))];
      } else if (j > 0) {
        f->envelope[static_cast<size_t>(k)] += f->envelope[static_cast<size_t>(k - 1)];
      }
      map_low_res_energy(f->envelope[static_cast<size_t>(k)], f->prevEnvelope.data(), offset, j, r);
    }
  }
}

void decode_noise_floorlevels(SBR_FRAME_DATA* f) {
  const int nq = std::clamp(f->nNoiseBands, 0, 5);
  int k = 0;
  for (int l = 0; l < std::clamp(f->nNoiseEnvelopes, 0, 2); ++l) {
    for (int j = 0; j < nq; ++j, ++k) {
      if (f->noiseDeltaTime[static_cast<size_t>(l)]) {
        f->noiseLevel[static_cast<size_t>(k)] += f->prevNoiseLevel[static_cast<size_t>(j)];
      } else if (j > 0) {
        f->noiseLevel[static_cast<size_t>(k)] += f->noiseLevel[static_cast<size_t>(k - 1)];
      }
      f->prevNoiseLevel[static_cast<size_t>(j)] = f->noiseLevel[static_cast<size_t>(k)];
    }
  }
}

void sbr_requantize_envelope_data(SBR_FRAME_DATA* f) {
  const int n = std::clamp(f->nEnvelopeValues, 0, kSbrMaxEnvelopeValues);
  for (int k = 0; k < n; ++k) {
    const int32_t v = f->envelope[static_cast<size_t>(k)];
    if (f->frameAmpResolution == 1) {
      f->envelopeExp[static_cast<size_t>(k)] = v + 6;
      f->envelope[static_cast<size_t>(k)] = kOne;
    } else {
      f->envelopeExp[static_cast<size_t>(k)] = (v >> 1) + 6;
      f->envelope[static_cast<size_t>(k)] = (v & 1) ? kSqrt2 : kOne;
    }
  }
  for (int k = 0; k < std::clamp(f->nNoiseValues, 0, 10); ++k) {
    f->noiseLevelExp[static_cast<size_t>(k)] = 6 - f->noiseLevel[static_cast<size_t>(k)];
    f->noiseLevel[static_cast<size_t>(k)] = kOne;
  }
}

void sbr_envelope_unmapping(SBR_FRAME_DATA* left, SBR_FRAME_DATA* right) {
  const bool coarse = right->frameAmpResolution == 1;
  // Balance values arrive doubled from parsing; halved here, a centred balance (12 at 3 dB,
  // 24 at 1.5 dB) gives d = 0, the even split.
  for (int k = 0; k < std::clamp(left->nEnvelopeValues, 0, kSbrMaxEnvelopeValues); ++k) {
    const int32_t l = left->envelope[static_cast<size_t>(k)];
    const int32_t r = right->envelope[static_cast<size_t>(k)] >> 1;
    const int e = coarse ? l + 7 : (l >> 1) + 7;
    const int32_t m0 = !coarse && (l & 1) ? kSqrt2 : kOne;
    const int d = coarse ? r - 12 : (r >> 1) - 12;
    const int32_t m = balance_mantissa(d);
    const int32_t mantissa = m0 == kOne ? m : q30_product(m, m0);
    left->envelope[static_cast<size_t>(k)] = mantissa;
    right->envelope[static_cast<size_t>(k)] = mantissa;
    left->envelopeExp[static_cast<size_t>(k)] = d > -11 ? e : 0;
    right->envelopeExp[static_cast<size_t>(k)] = d > -11 ? e - d : e;
  }
  for (int k = 0; k < std::clamp(left->nNoiseValues, 0, 10); ++k) {
    const int32_t ql = left->noiseLevel[static_cast<size_t>(k)];
    const int d = (right->noiseLevel[static_cast<size_t>(k)] >> 1) - 12;
    const int32_t m = d > -11 ? balance_mantissa(d) : kOne;
    left->noiseLevelExp[static_cast<size_t>(k)] = 7 - ql;
    right->noiseLevelExp[static_cast<size_t>(k)] = d > -11 ? (7 - ql) - d : 7 - ql;
    left->noiseLevel[static_cast<size_t>(k)] = m;
    right->noiseLevel[static_cast<size_t>(k)] = m;
  }
}

}  // namespace zorva::aac
