#include "service/contacts/FriendInvite.h"

#include <algorithm>

namespace zorva {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string friendInviteText(std::string_view inviteCode, std::string_view verify) {
  std::string text;
  text.reserve(inviteCode.size() + verify.size() + 1);
  for (char c : inviteCode) {
    if (c == '%')
      text += "%25";
    else if (c == ':')
      text += "%3A";
    else
      text += c;
  }
  text += ':';
  text += verify;
  return text;
}

bool friendInviteCode(std::string_view inviteText, std::string& code) {
  const auto colon = inviteText.find(':');
  if (colon == std::string_view::npos) return false;
  code.clear();
  const std::string_view escaped = inviteText.substr(0, colon);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      const int high = hexValue(escaped[i + 1]), low = hexValue(escaped[i + 2]);
      if (high >= 0 && low >= 0) {
        code += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    code += escaped[i];
  }
  return true;
}

std::string friendInviteVerifyText(std::string_view inviteText) {
  const auto colon = inviteText.find(':');
  if (colon == std::string_view::npos) return std::string(inviteText);
  return std::string(inviteText.substr(colon + 1));
}

bool endsWithPhoneBookMarker(std::string_view text) { return !text.empty() && text.back() == kPhoneBookMarker; }

std::string withoutPhoneBookMarker(std::string_view text) {
  std::string clean(text);
  std::erase(clean, kPhoneBookMarker);
  return clean;
}

}  // namespace zorva
