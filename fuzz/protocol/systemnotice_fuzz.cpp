// Feeds arbitrary bytes to the system notice reader as a pushed notice's text. It must never read
// outside the text, and a notice it keeps must carry a message found inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/messages/im/SystemNotice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  zorva::pb::SystemMessageInfo2Notify notify;
  notify.set_id(1);
  notify.set_message(text);
  auto versionToInt = [](std::optional<std::string_view> version) -> std::int64_t {
    return version ? static_cast<std::int64_t>(version->size()) : 0;
  };
  std::optional<zorva::SystemNotice> notice = zorva::SystemNotice::fromNotify(notify, 5, versionToInt);
  if (notice && text.find(notice->content) == std::string::npos) std::abort();
  return 0;
}
