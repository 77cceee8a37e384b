#include "service/contacts/PhoneBookContacts.h"

#include <algorithm>

#include "foundation/digest/Digest.h"

namespace zorva {
namespace {

void removeAll(std::string& text, std::string_view what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive, without copying: the ordered insertion compares once per contact walked.
bool pinyinGreater(const std::string& left, const std::string& right) {
  return std::lexicographical_compare(right.begin(), right.end(), left.begin(), left.end(), [](char a, char b) {
    return static_cast<unsigned char>(lowerAscii(a)) < static_cast<unsigned char>(lowerAscii(b));
  });
}

}  // namespace

std::optional<std::string> normalisePhoneNumber(std::string_view number, std::string_view boundNumber) {
  std::string phone(number);
  for (std::string_view what : {"-", "+86", "(", ")", " "}) removeAll(phone, what);
  if (!phone.empty() && phone.front() == '0') phone.erase(0, 1);
  const bool usable = phone.size() == 11 && phone.front() == '1' && phone != boundNumber &&
                      std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!usable) return std::nullopt;
  return phone;
}

// The tag is the digest of the number as the contact is matched by (after the leading zero went), not
// of the text before: the service keys each account by the digest of its bound eleven digits, so a
// tag of the twelve digits "0138..." would match no account and the contact would never be found.
std::string phoneTag(std::string_view phone) { return Utils::strMd5(phone).value_or(std::string{}); }

std::vector<std::shared_ptr<PhoneBookContact>> PhoneBookContacts::arrayCopy() const {
  std::lock_guard lock(listMutex);
  return phoneBookArray;
}

void PhoneBookContacts::sortPhoneBookContact(const std::shared_ptr<PhoneBookContact>& contact) {
  auto position = std::find_if(phoneBookArray.begin(), phoneBookArray.end(),
                               [&](const auto& other) { return pinyinGreater(other->pinyin, contact->pinyin); });
  phoneBookArray.insert(position, contact);
  phoneBookDictionaryTag[contact->tag] = contact;
}

void PhoneBookContacts::takeReading(PhoneBookReading&& reading) {
  auto ordered = std::move(reading).sorted();
  std::lock_guard lock(listMutex);
  phoneBookArray = std::move(ordered);
}

void PhoneBookReading::insert(const std::shared_ptr<PhoneBookContact>& contact) {
  auto [at, isNew] = lastArrival_.try_emplace(contact.get(), arrivals_.size());
  if (!isNew) {
    arrivals_[at->second].reset();
    at->second = arrivals_.size();
  }
  arrivals_.push_back(contact);
}

std::vector<std::shared_ptr<PhoneBookContact>> PhoneBookReading::sorted() && {
  std::vector<std::shared_ptr<PhoneBookContact>> ordered = std::move(arrivals_);
  // Drop the places of contacts inserted again later.
  std::erase(ordered, nullptr);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& left, const auto& right) { return pinyinGreater(right->pinyin, left->pinyin); });
  return ordered;
}

void PhoneBookContacts::removeFromArray(const PhoneBookContact* contact) {
  std::erase_if(phoneBookArray, [contact](const auto& other) { return other.get() == contact; });
}

Value PhoneBookContact::encodeWithCoder() const {
  return Value{{"name", name},
               {"uid", uid},
               {"phone", phone},
               {"tag", tag},
               {"updatedToServer", updatedToServer},
               {"userStatus", userStatus},
               {"pinyin", pinyin},
               {"isNewZorvaReaded", isNewZorvaReaded}};
}

std::optional<PhoneBookContact> PhoneBookContact::initWithCoder(const Value& coded) {
  if (!coded.is_object()) return std::nullopt;
  try {
    PhoneBookContact contact;
    contact.name = coded.value("name", std::string{});
    contact.uid = coded.value("uid", 0);
    contact.phone = coded.value("phone", std::string{});
    contact.tag = phoneTag(contact.phone);
    contact.updatedToServer = coded.value("updatedToServer", false);
    contact.userStatus = coded.value("userStatus", 0);
    contact.pinyin = coded.value("pinyin", std::string{});
    contact.isNewZorvaReaded = coded.value("isNewZorvaReaded", 0);
    return contact;
  } catch (const Value::exception&) {
    return std::nullopt;
  }
}

Value PhoneBookContacts::encode() const {
  std::lock_guard lock(listMutex);
  Value archive = Value::object();
  archive["userCount"] = static_cast<std::int64_t>(phoneBookArray.size());
  for (std::size_t i = 0; i < phoneBookArray.size(); ++i) {
    archive["user" + std::to_string(i)] = phoneBookArray[i]->encodeWithCoder();
  }
  return archive;
}

std::unique_ptr<PhoneBookContacts> PhoneBookContacts::decode(const Value& archive) {
  try {
    return decodeChecked(archive);
  } catch (const Value::exception&) {
    return nullptr;  // a field of the wrong type: the file reads as missing
  }
}

std::unique_ptr<PhoneBookContacts> PhoneBookContacts::decodeChecked(const Value& archive) {
  if (!archive.is_object() || !archive.contains("userCount") || !archive["userCount"].is_number_integer())
    return nullptr;
  const auto count = archive["userCount"].get<std::int64_t>();
  if (count < 0) return nullptr;
  auto list = std::make_unique<PhoneBookContacts>();
  for (std::int64_t i = 0; i < count; ++i) {
    auto key = "user" + std::to_string(i);
    if (!archive.contains(key) || !archive[key].is_object()) return nullptr;
    auto decoded = PhoneBookContact::initWithCoder(archive[key]);
    if (!decoded) return nullptr;
    auto contact = std::make_shared<PhoneBookContact>(std::move(*decoded));
    list->phoneBookArray.push_back(contact);
    list->phoneBookDictionaryTag[contact->tag] = contact;
  }
  return list;
}

}  // namespace zorva
