#pragma once
// The AAC decoder (LC and LTP, with spectral band replication on top of LC): a plain function
// interface over two caller-owned blocks, the external structure through which input and results
// pass and the decoder state, whose size the caller asks for. The decoder allocates nothing and
// keeps no globals; its tables come from a table file loaded once (AacTableFile.h). When they are
// a generated test set, PVMP4AudioDecoderTablesAreTestSet says so, and callers must not feed the
// decoder payloads from the network or from files.

#include <cstdint>

#include "media/codecs/aac/AacTables.h"

namespace zorva::aac {

struct tPVMP4AudioDecoderExternal {
  const uint8_t* inputData = nullptr;
  int32_t inputLength = 0;
  int32_t maxInputLength = 0;  // never read
  int32_t callerFlag1 = 0;     // never read
  int16_t* outputSamples = nullptr;
  int16_t* outputSamples2 = nullptr;  // outputSamples + 2048 samples
  int32_t upsamplingFactor = 1;
  uint8_t sbrEnabled = 0;
  int32_t callerFlag2 = 0;  // never read
  int32_t outputChannels = 2;
  int32_t consumedBytes = 0;
  int32_t consumedBits = 0;
  int32_t sampleRate = 0;
  int32_t bitRate = 0;
  int32_t streamChannels = 0;
  int32_t frameSamples = 0;
  int32_t objectType = 0;
  int32_t extendedObjectType = 0;
  uint8_t spareFlag = 0;
  int32_t spareWord = 0;  // never written
};

// Status codes of PVMP4AudioDecodeFrame.
inline constexpr int32_t MP4AUDEC_SUCCESS = 0;
inline constexpr int32_t MP4AUDEC_UNSUPPORTED = -1;     // coupling or low-frequency element, bad spectral data
inline constexpr int32_t MP4AUDEC_INVALID_SIDE_INFO = 1;  // inconsistent side information, unsupported tool
inline constexpr int32_t MP4AUDEC_INVALID_FRAME = 10;   // parameters changed, SBR mismatch, entry beyond input
inline constexpr int32_t MP4AUDEC_INCOMPLETE_FRAME = 20;  // the reader ran past the end of the input
inline constexpr int32_t MP4AUDEC_LOST_FRAME_SYNC = 30;   // ADTS: no valid header, or any error in ADTS mode
inline constexpr int32_t MP4AUDEC_INVALID_PCE = 40;       // a program configuration element failed
inline constexpr int32_t MP4AUDEC_NO_TABLES = -2;         // initialised without tables

// Size in bytes of the decoder state.
[[nodiscard]] uint32_t PVMP4AudioDecoderGetMemRequirements();
// Clears the state (which must be PVMP4AudioDecoderGetMemRequirements bytes, suitably aligned)
// and sets it up with the given tables. Returns 0, or MP4AUDEC_NO_TABLES when `tables` is null.
int32_t PVMP4AudioDecoderInitLibrary(tPVMP4AudioDecoderExternal* ext, void* state, const AacTables* tables);
// Prepares the decoder for raw data blocks. 0 on success; -1 for a channel count other than 1 or
// 2 or an unsupported object type; 1 for a sampling rate without layout.
int32_t PVMP4SetAudioConfig(tPVMP4AudioDecoderExternal* ext, void* state, int32_t upsamplingFactor,
                            int32_t samplingRate, int32_t numChannels, int32_t audioObjectType);
// Decodes one frame from the reader position of `ext`.
int32_t PVMP4AudioDecodeFrame(tPVMP4AudioDecoderExternal* ext, void* state);
void PVMP4AudioDecoderResetBuffer(void* state);
void PVMP4AudioDecoderDisableAacPlus(tPVMP4AudioDecoderExternal* ext, void* state);

}  // namespace zorva::aac
