#pragma once

// The input rules of the password-reset and phone-registration pages: the new password, the new
// account's name, and the phone number that asks for a code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::app {

struct PasswordResetRules {
  static constexpr std::size_t kMinPassword = 6;
  static constexpr std::size_t kMaxPassword = 20;
  static constexpr std::size_t kMaxName = 20;
  static constexpr std::size_t kPhoneLength = 11;

  static constexpr const char* kPasswordLength = "密码必须在6－20字符";
  static constexpr const char* kPasswordCharacters = "密码只能由英文字母、数字组成";
  static constexpr const char* kPasswordDigitsOnly = "密码不得全部为数字";
  static constexpr const char* kPasswordPartOfAccount = "密码不得是账户的一部分";
  static constexpr const char* kPasswordAllSame = "密码不得所有字符一样";
  static constexpr const char* kPasswordSequence = "密码不得是顺序字";
  static constexpr const char* kNameTooLong = "姓名必须小于20字符";

  // The first rule the password breaks, as its mark's text; none when it passes. An empty password
  // passes here (the submit step asks for one). account: the phone number it may not be part of.
  static std::optional<std::string> passwordProblem(std::string_view password, std::string_view account);
  // The name mark's text for a name longer than 20 characters; none otherwise.
  static std::optional<std::string> nameProblem(std::string_view name);
  // At least 11 characters beginning with "1": a number a code may be asked for.
  static bool isPhoneNumber(std::string_view text);
  // Exactly 11 digits beginning with "1": an account name that is a phone number.
  static bool isPhoneAccount(std::string_view text);
};

// The text of a verify-code request's answer (the reset, registration and binding pages alike).
std::string getErrorString(std::int32_t result);

}  // namespace zorva::app
