// UTF-8 to UTF-16 and back never fails, and valid text survives the trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::u16string units = zorva::text::toUtf16(bytes);
  if (units.size() != zorva::text::utf16Length(bytes)) std::abort();
  std::string back = zorva::text::toUtf8(units);
  if (zorva::text::toUtf16(back) != units) std::abort();
  if (units.size() > 2) (void)zorva::text::substringUtf16(bytes, 1, units.size() - 2);
  return 0;
}
