// Chat markup parsers on arbitrary message text: no crash, every range inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/text/ChatMarkup.h"
#include "platform/Text.h"

namespace {

void checkInside(const zorva::TextRange& range, std::size_t length) {
  if (range.location > length || range.length > length - range.location) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t length = text::utf16Length(text);

  for (const auto& ranges : {Utils::parseImageUrl(text), Utils::parseSocialmsgTag(text),
                             Utils::parseText(text, "[dyset]", "[/dyset]", true)}) {
    if (ranges) {
      for (const auto& range : *ranges) checkInside(range, length);
    }
  }
  checkInside(Utils::parseAudioUrl(text), length);
  checkInside(Utils::parseActionStr(text), length);
  for (const auto& range : Utils::getUrlFromString(text)) {
    checkInside(range, length);
    if (range.length == 0) std::abort();
  }
  const int kind = Utils::getMessageType(text);
  if (kind < 0 || kind > 2) std::abort();
  if (auto between = Utils::getSubString(text, "[dyurl]", "[/dyurl]"); between && between->size() > text.size()) {
    std::abort();
  }
  Utils::escapeString(text);
  return 0;
}
