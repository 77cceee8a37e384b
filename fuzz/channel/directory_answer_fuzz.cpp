// Feeds arbitrary bodies to the directory's answer checks (category lists and recommendations).
// A body is either refused with a reason and no channels, or every channel it gives is within the
// ranges the store keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "channel/directory/DirectoryJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto parse = zorva::channel::parseDirectoryBody(body);
  if (!parse.ok() && !parse.channels.empty()) std::abort();
  for (const auto& channel : parse.channels) {
    if (channel.sid < 1) std::abort();
    if (channel.asid < 0) std::abort();
    if (channel.users < 0) std::abort();
    if (!channel.sidValue.is_string() && !channel.sidValue.is_number_integer()) std::abort();
  }
  return 0;
}
