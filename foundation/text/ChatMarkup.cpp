#include "foundation/text/ChatMarkup.h"

#include "foundation/text/UrlScanner.h"
#include "platform/Text.h"

namespace zorva::Utils {
namespace {

std::u16string units(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<TextRange> pairedRanges(const std::u16string& text, const std::u16string& beginTag,
                                    const std::u16string& endTag, bool includeTag) {
  std::vector<TextRange> ranges;
  std::size_t from = 0;
  while (true) {
    const std::size_t begin = text.find(beginTag, from);
    if (begin == std::u16string::npos) break;
    const std::size_t contentStart = begin + beginTag.size();
    const std::size_t end = text.find(endTag, contentStart);
    if (end == std::u16string::npos) break;
    TextRange range{contentStart, end - contentStart};
    if (includeTag) range = TextRange{begin, range.length + beginTag.size() + endTag.size()};
    ranges.push_back(range);
    from = end + endTag.size();
  }
  return ranges;
}

TextRange firstElement(std::string_view text, std::string_view beginTag, std::string_view endTag) {
  const std::u16string wide = text::toUtf16(text);
  const std::size_t begin = wide.find(units(beginTag));
  if (begin == std::u16string::npos) return {};
  // The end tag is searched from the start of the text, so one standing before the begin tag wins.
  const std::size_t end = wide.find(units(endTag));
  if (end == std::u16string::npos || end <= begin) return {};
  const std::size_t contentStart = begin + beginTag.size();
  if (end < contentStart) return {};
  return TextRange{contentStart, end - contentStart};
}

}  // namespace

std::string formatImageTag(std::string_view address) {
  return std::string(kImageBeginTag).append(address).append(kImageEndTag);
}

std::string formatAudioTag(std::string_view address) {
  return std::string(kImageBeginTag).append(kAudioBeginTag).append(address).append(kAudioEndTag).append(kImageEndTag);
}

std::optional<std::vector<TextRange>> parseText(std::string_view text, std::string_view beginTag,
                                                std::string_view endTag, bool includeTag) {
  if (beginTag.empty() || endTag.empty()) return std::nullopt;
  auto ranges = pairedRanges(text::toUtf16(text), text::toUtf16(beginTag), text::toUtf16(endTag), includeTag);
  if (ranges.empty()) return std::nullopt;
  return ranges;
}

std::optional<std::vector<TextRange>> parseImageUrl(std::string_view text) {
  return parseText(text, kImageBeginTag, kImageEndTag, false);
}

std::optional<std::vector<TextRange>> parseSocialmsgTag(std::string_view text) {
  return parseText(text, kSocialBeginTag, kSocialEndTag, true);
}

TextRange parseAudioUrl(std::string_view text) { return firstElement(text, kAudioBeginTag, kAudioEndTag); }

TextRange parseActionStr(std::string_view text) { return firstElement(text, kActionBeginTag, kActionEndTag); }

int getMessageType(std::string_view text) {
  if (parseAudioUrl(text).length > 0) return kMessageTypeAudio;
  if (parseImageUrl(text) && parseActionStr(text).length == 0) return kMessageTypeImage;
  return kMessageTypeText;
}

std::vector<TextRange> getUrlFromString(std::string_view text) {
  return UrlScanner::findAll(text::toUtf16(text));
}

std::optional<std::string> getSubString(std::string_view text, std::string_view beginTag, std::string_view endTag) {
  if (beginTag.empty()) return std::nullopt;
  const std::size_t begin = text.find(beginTag);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(begin + beginTag.size());
  const std::size_t end = text::findIgnoringAsciiCase(rest, endTag);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, end));
}

std::string escapeString(std::string_view text) {
  // Characters that may stand in a URL as they are: letters, digits and the reserved and
  // unreserved marks, with '%', '#', '[' and ']'.
  auto isLegal = [](unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!$&'()*+,-./:;=?@_~%#[]").find(static_cast<char>(c)) != std::string_view::npos;
  };
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (unsigned char c : text) {
    if (isLegal(c)) {
      escaped.push_back(static_cast<char>(c));
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 0x0f]);
    }
  }
  return escaped;
}

int getIntFromChar(char16_t unit) {
  if (unit >= u'0' && unit <= u'9') return unit - u'0';
  if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
  return unit;
}

std::string substringForRange(std::string_view text, TextRange range) {
  return text::substringUtf16(text, range.location, range.length);
}

}  // namespace zorva::Utils
