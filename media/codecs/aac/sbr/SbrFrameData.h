#pragma once
// Per-channel SBR frame data: what parsing and envelope decoding share, and the signal path's
// history that links one frame to the next (QMF buffers, chirp factors, phases, smoothing).

#include <algorithm>
#include <array>
#include <cstdint>

#include "media/codecs/aac/sbr/SbrFx.h"

namespace zorva::aac {

inline constexpr int kSbrMaxEnvelopes = 5;
inline constexpr int kSbrMaxEnvelopeValues = 290;
inline constexpr int kSbrMaxHighBands = 58;
inline constexpr int kSbrLowSlots = 40;    // 8 kept from the previous frame and 32 new
inline constexpr int kSbrHighSlots = 38;   // 6 kept and 32 new
inline constexpr int kSbrHighBands = 48;   // high-band entries per slot
inline constexpr int kSbrSmoothRows = 4;   // older gains kept for time smoothing

// A channel's header fields, with the defaults that stand until a header overwrites them.
struct SBR_HEADER_DATA {
  int status = 0;
  int sbrUpsampling = 2;
  int ampResolution = 1;
  int startFreq = 5;
  int stopFreq = 0;
  int xoverBand = 0;
  int freqScale = 2;
  int alterScale = 1;
  int noiseBands = 2;
  int noiseBandCount = 0;
  int limiterBands = 2;
  int limiterGains = 2;
  int interpolFreq = 1;
  int smoothingMode = 1;
};

struct SBR_FRAME_DATA {
  int nEnvelopeValues = 0;
  int nNoiseValues = 0;
  int frameClass = 0;
  // Packed grid: [0] L_E; [1 .. L_E + 1] envelope borders; [L_E + 2 .. 2 L_E + 1] frequency
  // resolution per envelope; [2 L_E + 2] transient envelope; [2 L_E + 3] L_Q; then noise borders.
  std::array<int, 35> frameInfo{};
  std::array<int, 2> nSfb{};  // low, high resolution band counts
  int nNoiseBands = 0;
  int lowResOffset = 0;
  int frameAmpResolution = 0;
  int nNoiseEnvelopes = 0;
  int resetPending = 0;
  int bandsReady = 0;  // a reset has built band tables for this channel since opening
  SBR_HEADER_DATA header{};
  std::array<int, kSbrMaxEnvelopes> envDeltaTime{};
  std::array<int, 2> noiseDeltaTime{};
  std::array<int, 10> invfMode{};
  std::array<int, 10> invfModePrev{};
  int coupling = 0;  // 0 independent, 1 left (level), 2 right (balance, stored doubled)
  std::array<int, 64> addHarmonics{};
  std::array<int32_t, kSbrMaxEnvelopeValues> envelope{};
  std::array<int32_t, kSbrMaxEnvelopeValues> envelopeExp{};
  std::array<int32_t, kSbrMaxHighBands> prevEnvelope{};
  std::array<int32_t, 10> noiseLevel{};
  std::array<int32_t, 10> noiseLevelExp{};
  std::array<int32_t, 5> prevNoiseLevel{};

  // Signal path.
  int carriedTransient = -1;  // 0 when the previous frame's transient envelope was its last
  int sineIndex = 0;          // 0..3
  int noiseIndex = 0;         // 0..511
  int smoothingInit = 1;      // the smoothing history must be filled from the current frame
  std::array<int, 64> prevSineMap{};
  std::array<int32_t, 6> bwArray{};  // chirp factors per noise band, Q29
  std::array<int32_t, 6> bwArrayPrev{};
  std::array<std::array<int32_t, 32>, kSbrLowSlots> lowBandRe{};
  std::array<std::array<int32_t, 32>, kSbrLowSlots> lowBandIm{};
  std::array<std::array<int32_t, kSbrHighBands>, 6> savedHighRe{};
  std::array<std::array<int32_t, kSbrHighBands>, 6> savedHighIm{};
  std::array<int32_t, 1152> synthesisState{};
  std::array<int32_t, 64> lcAliasDegree{};  // real-valued path, Q30 per QMF band
  std::array<std::array<Fx, 64>, kSbrSmoothRows> smoothGain{};   // oldest first
  std::array<std::array<Fx, 64>, kSbrSmoothRows> smoothNoise{};
};

// Number of envelopes of the frame's grid, bounded to what the tables hold.
inline int envelopes_of(const SBR_FRAME_DATA& f) { return std::clamp(f.frameInfo[0], 0, kSbrMaxEnvelopes); }

// Delta decoding of the frame's envelope values (in place) against the previous envelope.
void sbr_decode_envelope(SBR_FRAME_DATA* f);
// Delta decoding of the noise-floor values.
void decode_noise_floorlevels(SBR_FRAME_DATA* f);
// Dequantisation of an uncoupled channel into mantissa/exponent pairs.
void sbr_requantize_envelope_data(SBR_FRAME_DATA* f);
// Dequantisation of a coupled pair: level in the left, balance in the right channel.
void sbr_envelope_unmapping(SBR_FRAME_DATA* left, SBR_FRAME_DATA* right);

}  // namespace zorva::aac
