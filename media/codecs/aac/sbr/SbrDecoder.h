#pragma once
// The SBR decoder's state and frame driver: opening, reading one payload (header, band-table
// reset, channel data), and one channel's frame (QMF analysis of the core signal, high-frequency
// generation, envelope adjustment, QMF synthesis into 16-bit PCM), or plain upsampling through
// the QMF banks while no valid header has set SBR up.

#include <array>
#include <cstdint>

#include "media/codecs/aac/AacTables.h"
#include "media/codecs/aac/sbr/SbrBands.h"
#include "media/codecs/aac/sbr/SbrFrameData.h"
#include "media/codecs/aac/sbr/SbrPayload.h"
#include "media/codecs/aac/sbr/SbrQmf.h"

namespace zorva::aac {

inline constexpr int SBR_ERR_BAND_TABLE = 6;
inline constexpr int SBR_ERR_ELEMENT = 10;
inline constexpr int SBR_ERR_BITSTREAM = 14;

struct SBR_CHANNEL_DATA {
  int outFrameSamples = 0;  // 2048 dual-rate, 1024 down-sampled
  int syncState = kSbrStateUpsample;
  SBR_FRAME_DATA frameData{};
};

// Running with band tables: the stream-header paths may mark a channel running before any SBR
// header has built its tables; such a channel is treated as upsampling until one does.
inline bool sbr_running(const SBR_CHANNEL_DATA& c) { return c.syncState == kSbrStateRunning && c.frameData.bandsReady; }

struct SBRDECODER_DATA {
  std::array<SBR_CHANNEL_DATA, 2> channels{};
  int firstActiveFrame = 1;
};

struct SBR_DEC {
  int32_t outSampleRate = 0;  // twice the core rate; 0 until opened
  int lcMode = 0;             // 1 real-valued path (stereo), 0 complex path (mono)
  int lowSubband = 32;        // kx
  int prevLowSubband = 32;
  int highSubband = 32;
  SbrFreqTables tables{};
  std::array<int, 7> patchInfo{};  // count, then the first target band of each patch
  std::array<int, 4> nLimiterBands{};
  std::array<std::array<int, 13>, 4> limiterBandTable{};
  std::array<SqrtCache, 6> sqrtCache{};
};

// Per-frame work areas shared by both channels (nothing in them persists).
struct SbrWork {
  std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots> highRe{};
  std::array<std::array<int32_t, kSbrHighBands>, kSbrHighSlots> highIm{};
  std::array<int32_t, kQmfSynthesisWork> synthesis{};
};

// Sets both channels up for upsampling; `down_sampled` asks for single-rate output.
void sbr_open(int32_t core_rate, SBR_DEC* dec, SBRDECODER_DATA* data, bool down_sampled);
// Resets SBR_DEC and the channel's basic fields; returns the frame's output samples per channel.
int init_sbr_dec(int32_t core_rate, int upsampling, SBR_DEC* dec, SBR_FRAME_DATA* f);
// Rebuilds the band tables from the channel's header; 0 or an SBR_ERR code.
int sbr_reset_dec(SBR_FRAME_DATA* f, SBR_DEC* dec);
// Reads the frame's payload; 0 or an SBR_ERR code. `crc_failed` tells a payload ignored for its CRC.
int sbr_read_data(const AacTables& t, SBRDECODER_DATA* data, SBR_DEC* dec, const SBR_PAYLOAD_LIST& list,
                  bool* crc_failed);

// Everything one frame needs besides the state.
struct SbrFrameIo {
  int16_t* time[2] = {nullptr, nullptr};        // each channel's current half (288 history + 1024 new)
  int16_t* otherHalf[2] = {nullptr, nullptr};   // where the next frame's history goes
  int16_t* output = nullptr;                    // interleaved, channel 0 at even positions
  int channels = 1;
  int* extendedObjectType = nullptr;
};
// Decodes the frame's SBR data (if any) and writes both channels' output. Always succeeds: SBR
// problems return the affected channels to plain upsampling.
void sbr_applied(const AacTables& t, SBRDECODER_DATA* data, const SBR_PAYLOAD_LIST& list, SBR_DEC* dec,
                 SbrWork* work, const SbrFrameIo& io);
// One channel's frame.
void sbr_dec(const AacTables& t, const int16_t* time_in, int16_t* other_half, int16_t* output,
             SBR_FRAME_DATA* f, bool apply_sbr, SBR_DEC* dec, SbrWork* work);
// Clears the delay lines and histories of both channels (the core's buffer reset).
void sbr_clear_history(SBRDECODER_DATA* data);

}  // namespace zorva::aac
