#include "media/protocol/Utf16.h"

#include <cstring>

#include "media/base/TrackedAlloc.h"

namespace zorva::media {

namespace {

// Bytes of the sequence a lead byte starts, or 0 for 0xFE and 0xFF.
int sequence_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return 0;
}

// Walks the text as the conversion does; writes the units when out is given. Returns the unit
// count, or -1 for a lead byte that starts no sequence.
std::int64_t convert(const std::uint8_t* text, std::size_t size, std::uint8_t* out) {
  std::int64_t units = 0;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t lead = text[at];
    const int len = sequence_length(lead);
    if (len == 0) return -1;
    if (at + static_cast<std::size_t>(len) > size) break;
    std::uint16_t unit = 0x003F;
    if (len == 1) {
      unit = lead;
    } else if (len == 2) {
      unit = static_cast<std::uint16_t>(((lead & 0x1F) << 6) | (text[at + 1] & 0x3F));
    } else if (len == 3) {
      unit = static_cast<std::uint16_t>(((lead & 0x0F) << 12) | ((text[at + 1] & 0x3F) << 6) | (text[at + 2] & 0x3F));
    }
    if (out) {
      out[2 * units] = static_cast<std::uint8_t>(unit);
      out[2 * units + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    ++units;
    at += static_cast<std::size_t>(len);
  }
  return units;
}

}  // namespace

std::int32_t utf16_le_from_utf8(const char* text, std::uint8_t** out) {
  *out = nullptr;
  if (!text) return -1;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const std::size_t size = std::strlen(text);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) ++characters;
  }
  if (characters == 0) return -1;
  const std::int64_t units = convert(bytes, size, nullptr);
  if (units < 0) return -1;
  if (units == 0) return 0;
  if (units > INT32_MAX / 2) return -1;
  auto* block = static_cast<std::uint8_t*>(debug_malloc(units * 2, "utf16_le_from_utf8", __LINE__));
  if (!block) return -1;
  convert(bytes, size, block);
  *out = block;
  return static_cast<std::int32_t>(units * 2);
}

}  // namespace zorva::media
