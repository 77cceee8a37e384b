#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// One person of the address book: the two name parts and the phone numbers as written.
struct AddressBookPerson {
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::vector<std::string> phones;
};

// The address book the phone book reads. None when it cannot be opened.
class AddressBookSource {
 public:
  virtual ~AddressBookSource() = default;
  virtual std::optional<std::vector<AddressBookPerson>> copyAllPeople() = 0;
};

// The address book kept as a vCard file ("contacts.vcf" in the account's documents folder).
// Reads N (family;given) and every TEL of each BEGIN:VCARD ... END:VCARD block; folded lines are
// joined and the text escapes \\ \, \; \n are undone. Anything else is ignored.
class VCardAddressBook : public AddressBookSource {
 public:
  static constexpr const char* kFileName = "contacts.vcf";
  static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

  explicit VCardAddressBook(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<std::vector<AddressBookPerson>> copyAllPeople() override;

  // The people of a vCard text; a block without END:VCARD at the end of the text is dropped.
  static std::vector<AddressBookPerson> parse(std::string_view text);

 private:
  std::filesystem::path file_;
};

}  // namespace zorva
