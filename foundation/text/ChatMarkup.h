#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/TextRange.h"

// The chat markup carried inside buddy and group message texts: pictures, voice notes, social
// links and call records as pairs of case-sensitive bracketed tags. Ranges are in UTF-16 units.
namespace zorva::Utils {

inline constexpr std::string_view kImageBeginTag = "[dyimg]";
inline constexpr std::string_view kImageEndTag = "[/dyimg]";
inline constexpr std::string_view kAudioBeginTag = "[dysnd]";
inline constexpr std::string_view kAudioEndTag = "[/dysnd]";
inline constexpr std::string_view kSocialBeginTag = "[dyurl]";
inline constexpr std::string_view kSocialEndTag = "[/dyurl]";
inline constexpr std::string_view kActionBeginTag = "[dyset]";
inline constexpr std::string_view kActionEndTag = "[/dyset]";

// Message kinds of getMessageType.
inline constexpr int kMessageTypeText = 0;
inline constexpr int kMessageTypeImage = 1;
inline constexpr int kMessageTypeAudio = 2;

std::string formatImageTag(std::string_view address);
std::string formatAudioTag(std::string_view address);

// Every begin/end pair, left to right without overlap; nothing when the text holds no complete
// pair. With includeTag the ranges cover both tags.
std::optional<std::vector<TextRange>> parseText(std::string_view text, std::string_view beginTag,
                                                std::string_view endTag, bool includeTag);
// Contents of the picture elements.
std::optional<std::vector<TextRange>> parseImageUrl(std::string_view text);
// Whole social-link elements, tags included.
std::optional<std::vector<TextRange>> parseSocialmsgTag(std::string_view text);
// Content of the first voice-note element; length 0 when there is none.
TextRange parseAudioUrl(std::string_view text);
// Content of the first action element; length 0 when there is none.
TextRange parseActionStr(std::string_view text);
// kMessageTypeAudio, kMessageTypeImage or kMessageTypeText.
int getMessageType(std::string_view text);

// The web addresses in the text, left to right; empty when none.
std::vector<TextRange> getUrlFromString(std::string_view text);
// The text between the first begin tag (exact case) and the next end tag (any ASCII case).
std::optional<std::string> getSubString(std::string_view text, std::string_view beginTag, std::string_view endTag);
// Percent-escapes every character that may not stand in a URL (UTF-8 bytes, upper-case hex).
std::string escapeString(std::string_view text);
// The value of a hexadecimal digit; any other code unit comes back unchanged.
int getIntFromChar(char16_t unit);

// The part of a UTF-8 text that a range addresses.
std::string substringForRange(std::string_view text, TextRange range);

}  // namespace zorva::Utils
