// The tagged text of the service's system messages, as received.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/incoming/SystemMessageText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parts = zorva::SystemMessageText::parse(text);
  (void)parts.isForClient("2.2.5");
  (void)parts.isForClient(std::string(text.substr(0, 16)));
  return 0;
}
