// The update file as downloaded from the update host: the bytes are cut to the text the client
// reads and parsed; its versions are compared with the running one and its address checked before
// it could be opened. A text over the cap never parses; an address that is taken has no blank or
// control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/delegate/VersionRules.h"
#include "foundation/device/Version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto text = zorva::app::updateFileText(bytes);
  if (text.size() > zorva::app::kMaxUpdateFileBytes || text.find('\r') != std::string::npos) std::abort();
  const auto file = zorva::app::parseUpdateFile(text);
  if (!file) return 0;
  (void)zorva::Utils::versionCompare("2.3.1", file->version);
  (void)zorva::Utils::versionCompare("2.3.1", file->jailbreakVersion);
  (void)zorva::app::decideUpgrade(file->version, "2.3.1");
  if (file->downloadUrl && zorva::app::isWebAddress(*file->downloadUrl)) {
    for (const char c : *file->downloadUrl) {
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) std::abort();
    }
  }
  return 0;
}
