// Any bytes given to the archive decoder give a value or nothing; a decoded value encodes back to
// the same bytes. Half of the inputs get a valid header around them, so the payload decoder is
// reached past the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/KeyedArchive.h"

namespace {

void putU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string archive;
  if (data[0] & 1) {
    archive = "ZKA1";
    putU32(archive, static_cast<std::uint32_t>(bytes.size()));
    putU32(archive, static_cast<std::uint32_t>(crc32(0L, data + 1, static_cast<uInt>(bytes.size()))));
    archive.append(bytes);
  } else {
    archive.assign(bytes);
  }
  if (auto value = zorva::KeyedArchive::decode(archive)) {
    // Compared as bytes: a NaN read from the payload is never equal to itself as a value.
    std::string encoded = zorva::KeyedArchive::encode(*value);
    auto again = zorva::KeyedArchive::decode(encoded);
    if (!again || zorva::KeyedArchive::encode(*again) != encoded) std::abort();
  }
  return 0;
}
