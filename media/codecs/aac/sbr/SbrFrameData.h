#pragma once
// Per-channel SBR frame data. This holds the fields that parsing and envelope decoding share;
// the signal-path fields (QMF buffers, gains, phases) join them with the SBR driver.

#include <array>
#include <cstdint>

namespace zorva::aac {

inline constexpr int kSbrMaxEnvelopes = 5;
inline constexpr int kSbrMaxEnvelopeValues = 290;
inline constexpr int kSbrMaxHighBands = 58;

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
};

// Delta decoding of the frame's envelope values (in place) against the previous envelope.
void sbr_decode_envelope(SBR_FRAME_DATA* f);
// Delta decoding of the noise-floor values.
void decode_noise_floorlevels(SBR_FRAME_DATA* f);
// Dequantisation of an uncoupled channel into mantissa/exponent pairs.
void sbr_requantize_envelope_data(SBR_FRAME_DATA* f);
// Dequantisation of a coupled pair: level in the left, balance in the right channel.
void sbr_envelope_unmapping(SBR_FRAME_DATA* left, SBR_FRAME_DATA* right);

}  // namespace zorva::aac
