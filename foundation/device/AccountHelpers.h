#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Facts about the account: phone accounts, passports registered by phone, guest uids.
namespace zorva::Utils {

inline constexpr int kAccountTypePhone = 1;
inline constexpr int kAccountTypeOther = 3;
inline constexpr std::int32_t kLastRegularUid = 2139999999;

// Exactly 11 decimal digits beginning with "1".
bool isPhoneAccount(std::string_view name);
// Longer than 10 characters, beginning with "1" and not ending in a decimal digit.
bool isPassportRegisteredByPhone(std::string_view passport);

// kAccountTypePhone when the logged-in account name is a phone account, else kAccountTypeOther.
int getAccountType();
bool isAccountRegisteredByPhone();
// The phone number (first 11 characters) of a passport registered by phone; the current passport
// when none is given.
std::optional<std::string> getMobileNumber(std::optional<std::string_view> passport = std::nullopt);
// The user-defaults key of an account's pending password change; the current passport when none.
std::string getSetMobilePasswordParam(std::optional<std::string_view> account = std::nullopt);
bool uidIsGuest(std::int32_t uid);

}  // namespace zorva::Utils
