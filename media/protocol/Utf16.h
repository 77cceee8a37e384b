#pragma once

#include <cstdint>

namespace zorva::media {

// Converts NUL-terminated UTF-8 text to UTF-16LE in a new block of the tracked allocator.
// Returns the byte count written (the block is the caller's, released with debug_free), 0 when
// nothing converted, -1 for no characters, a lead byte 0xFE or 0xFF, or no memory. Four- to
// six-byte sequences become a question mark; a sequence cut off by the end stops the conversion.
// The units are counted by the same walk that converts them, so malformed input (stray
// continuation bytes included) can never write past the block.
std::int32_t utf16_le_from_utf8(const char* text, std::uint8_t** out);

}  // namespace zorva::media
