// The phone book's file decoders: the address book's vCard file, the numbers it holds, and the
// phone-book cache archive; and the stored text of a friend invitation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/KeyedArchive.h"
#include "service/contacts/FriendInvite.h"
#include "service/contacts/PhoneBookContacts.h"
#include "service/contacts/VCardAddressBook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& person : zorva::VCardAddressBook::parse(text))
    for (const auto& phone : person.phones) (void)zorva::normalisePhoneNumber(phone, "13800138000");
  if (auto archive = zorva::KeyedArchive::decode(text)) (void)zorva::PhoneBookContacts::decode(*archive);
  std::string code;
  if (zorva::friendInviteCode(text, code)) (void)zorva::friendInviteText(code, zorva::friendInviteVerifyText(text));
  return 0;
}
