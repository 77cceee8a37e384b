#pragma once
// The SBR payloads the AAC core collects from fill elements during one frame.

#include <array>
#include <cstddef>
#include <cstdint>

#include "media/codecs/aac/AacBits.h"

namespace zorva::aac {

inline constexpr int kSbrStateOff = 0;
inline constexpr int kSbrStateUpsample = 1;  // SBR_STATE_UPSAMPLE
inline constexpr int kSbrStateRunning = 2;   // SBR_STATE_RUNNING

struct SBR_PAYLOAD {
  int elementId = 0;      // 0 single channel element, 1 channel pair element
  int extensionType = 0;  // 13 SBR data, 14 SBR data with CRC
  int payloadBytes = 0;   // 1..1023
  std::array<uint8_t, 1024> payloadData{};
};

struct SBR_PAYLOAD_LIST {
  int sbrPayloadCount = 0;
  int coreElementCount = 0;
  std::array<SBR_PAYLOAD, 1> payloads{};
};

// Reads one fill element (after its 3-bit id) and stores it as an SBR payload when it is one
// and none is stored yet this frame; skips it otherwise.
void get_sbr_bitstream(SBR_PAYLOAD_LIST* list, BITS* bits);

}  // namespace zorva::aac
