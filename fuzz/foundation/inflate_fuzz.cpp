// Received frames marked as compressed go through gzipInflate: any bytes give a result within the
// cap or nothing, and what deflate makes inflates back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/digest/Gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kCap = 1 << 20;
  if (auto inflated = zorva::gzipInflate(bytes, kCap); inflated && inflated->size() > kCap) std::abort();
  if (auto deflated = zorva::gzipDeflate(bytes)) {
    auto back = zorva::gzipInflate(*deflated);
    if (!back || *back != bytes) std::abort();
  }
  return 0;
}
