#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Value.h"

namespace zorva {

// One phone number of one address-book person.
struct PhoneBookContact {
  std::string name;
  // The normalised number: 11 ASCII digits starting with "1".
  std::string phone;
  std::int32_t uid = 0;
  // The MD5 digest of phone as 32 lowercase hexadecimal digits: the contact's key everywhere.
  std::string tag;
  bool updatedToServer = false;
  // 0 no account, 1 an account that is not a buddy, 2 a buddy or in the friend-invitation history.
  std::int32_t userStatus = 0;
  std::string pinyin;
  std::int32_t isNewZorvaReaded = 0;

  // The contact's entry of the keyed archive: one key per field, named as the field. Reading takes
  // the tag afresh from the number (the stored one is ignored); a key missing, as in a file of an
  // older version, reads as an empty text, 0 or false; a key of the wrong type makes the entry none.
  Value encodeWithCoder() const;
  static std::optional<PhoneBookContact> initWithCoder(const Value& coded);
};

// The phone-book list: contacts in display order, and the same contacts by tag. The list mutex
// guards the order of the array; the map is used by one reading or upload chain at a time.
struct PhoneBookContacts {
  std::vector<std::shared_ptr<PhoneBookContact>> phoneBookArray;
  std::map<std::string, std::shared_ptr<PhoneBookContact>> phoneBookDictionaryTag;
  mutable std::mutex listMutex;

  // A copy of the array, taken under the list's lock.
  std::vector<std::shared_ptr<PhoneBookContact>> arrayCopy() const;
  // Inserts before the first contact whose pinyin compares greater (ASCII case-insensitively) and
  // files it under its tag. The caller holds listMutex.
  void sortPhoneBookContact(const std::shared_ptr<PhoneBookContact>& contact);
  // The array becomes the contacts of a reading in key order (takes listMutex); the reading files
  // its contacts under their tags itself.
  void takeReading(class PhoneBookReading&& reading);
  void removeFromArray(const PhoneBookContact* contact);

  // The keyed-archive form ("userCount", "user%d") and back; a bad archive reads as none.
  Value encode() const;
  static std::unique_ptr<PhoneBookContacts> decode(const Value& archive);

 private:
  static std::unique_ptr<PhoneBookContacts> decodeChecked(const Value& archive);
};

// The ordered insertions of one reading of the address book, applied at once. Contacts inserted one
// after another, each before the first contact with a greater key, end up in key order with equal
// keys in the order of their (last) insertion: one stable sort gives the same array in n log n
// where the walk for each insertion took n squared.
class PhoneBookReading {
 public:
  // Room for about this many contacts.
  explicit PhoneBookReading(std::size_t expected = 0) {
    arrivals_.reserve(expected);
    lastArrival_.reserve(expected);
  }
  // Inserting a contact again moves it to its place as the latest of its key.
  void insert(const std::shared_ptr<PhoneBookContact>& contact);
  // The inserted contacts in key order; the reading is used up.
  std::vector<std::shared_ptr<PhoneBookContact>> sorted() &&;

 private:
  std::vector<std::shared_ptr<PhoneBookContact>> arrivals_;
  std::unordered_map<const PhoneBookContact*, std::size_t> lastArrival_;
};

// The number as the phone book keeps it, or none when it is not a usable mobile number or is the
// account's own bound number. One trunk zero before the eleven digits is dropped before anything
// else, and the contact's tag is the digest of what is left (phoneTag): the service keeps the tag
// of an account's bound number, which is always the eleven digits, so the digest of the text with
// its zero would match no account, and the cache file, which recomputes each tag from the kept
// number when it is read, would give back another tag than the one uploaded (the number would then
// never be uploaded under the tag it is later looked up by).
std::optional<std::string> normalisePhoneNumber(std::string_view number, std::string_view boundNumber);
// The tag of a normalised number.
std::string phoneTag(std::string_view phone);

}  // namespace zorva
