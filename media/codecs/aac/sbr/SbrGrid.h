#pragma once
// The SBR payload's bit reader and the time/frequency grid of a channel.

#include <cstdint>

#include "media/codecs/aac/sbr/SbrFrameData.h"

namespace zorva::aac {

// Reader over one stored payload: bits at or past `bufferLen` read as 0 (the position still
// advances, so the caller can tell an overrun), never past the payload's bytes.
struct BIT_BUFFER {
  const uint8_t* data = nullptr;
  uint32_t bufferLen = 0;   // in bits
  uint32_t nrBitsRead = 0;
};

uint32_t buf_getbits(BIT_BUFFER* b, int n);  // n = 1..16
inline uint32_t buf_get_1bit(BIT_BUFFER* b) { return buf_getbits(b, 1); }

inline constexpr int kSbrGridError = 14;

// Reads the grid into `frameClass` and `frameInfo`; 0, or kSbrGridError for a grid whose borders
// do not rise strictly inside the frame or whose pointer names no envelope.
int extractFrameInfo(BIT_BUFFER* b, SBR_FRAME_DATA* f);

}  // namespace zorva::aac
