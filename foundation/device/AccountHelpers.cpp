#include "foundation/device/AccountHelpers.h"

#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/ImBizPort.h"
#include "platform/Text.h"

namespace zorva::Utils {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string currentPassport() {
  const auto core = ImBizPort::shared();
  if (!core) return {};
  return core->passport().value_or(std::string());
}

}  // namespace

bool isPhoneAccount(std::string_view name) {
  if (name.size() != 11 || name.front() != '1') return false;
  for (char c : name) {
    if (!isDigit(c)) return false;
  }
  return true;
}

bool isPassportRegisteredByPhone(std::string_view passport) {
  return text::utf16Length(passport) > 10 && passport.front() == '1' && !isDigit(passport.back());
}

int getAccountType() {
  const auto delegate = AppDelegatePort::shared();
  const auto name = delegate ? delegate->loginUserName() : std::nullopt;
  return name && isPhoneAccount(*name) ? kAccountTypePhone : kAccountTypeOther;
}

bool isAccountRegisteredByPhone() { return isPassportRegisteredByPhone(currentPassport()); }

std::optional<std::string> getMobileNumber(std::optional<std::string_view> passport) {
  const std::string text = passport ? std::string(*passport) : currentPassport();
  if (!isPassportRegisteredByPhone(text)) return std::nullopt;
  return text::substringUtf16(text, 0, 11);
}

std::string getSetMobilePasswordParam(std::optional<std::string_view> account) {
  return "change_password_state_newpassword" + (account ? std::string(*account) : currentPassport());
}

bool uidIsGuest(std::int32_t uid) { return uid > kLastRegularUid; }

}  // namespace zorva::Utils
