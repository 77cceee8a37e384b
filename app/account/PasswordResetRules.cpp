#include "app/account/PasswordResetRules.h"

#include <algorithm>

#include "platform/Text.h"

namespace zorva::app {
namespace {

bool isAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> PasswordResetRules::passwordProblem(std::string_view password, std::string_view account) {
  if (password.empty()) return std::nullopt;
  const std::size_t length = text::utf16Length(password);
  if (length < kMinPassword || length > kMaxPassword) return kPasswordLength;
  if (!std::all_of(password.begin(), password.end(), isAsciiAlnum)) return kPasswordCharacters;
  if (std::all_of(password.begin(), password.end(), isDigit)) return kPasswordDigitsOnly;
  if (text::findIgnoringAsciiCase(account, password) != std::string_view::npos) return kPasswordPartOfAccount;
  if (std::all_of(password.begin(), password.end(), [&](char c) { return c == password.front(); }))
    return kPasswordAllSame;
  bool ascending = true;
  for (std::size_t k = 1; k < password.size(); ++k) ascending = ascending && password[k] == password[k - 1] + 1;
  if (ascending) return kPasswordSequence;
  return std::nullopt;
}

std::optional<std::string> PasswordResetRules::nameProblem(std::string_view name) {
  if (text::utf16Length(name) > kMaxName) return kNameTooLong;
  return std::nullopt;
}

bool PasswordResetRules::isPhoneNumber(std::string_view text) {
  return text.size() >= kPhoneLength && text.front() == '1';
}

bool PasswordResetRules::isPhoneAccount(std::string_view text) {
  return text.size() == kPhoneLength && text.front() == '1' && std::all_of(text.begin(), text.end(), isDigit);
}

std::string getErrorString(std::int32_t result) {
  switch (result) {
    case 0: return "发送成功";
    case 1: return "服务器错误";
    case 2: return "错误的请求";
    case 3: return "获取验证码过于频繁，请3分钟后重试";
    case 4: return "同一IP获取验证码次数过于频繁，请3分钟后重试";
    case 5: return "用户没有注册";
    default: return "发送失败";
  }
}

}  // namespace zorva::app
