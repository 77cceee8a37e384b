#include "service/contacts/PhoneBook.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "foundation/files/FileOps.h"
#include "foundation/digest/Digest.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/text/PinyinSortingKey.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/Text.h"
#include "protocol/envelope/UnknownFields.h"
#include "protocol/envelope/requests/ProfileRequests.h"
#include "service/biz/BizNotifications.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

// The family name, one blank and the given name, in every script ("陈 晓雨", "Zhang San").
std::string composeName(const AddressBookPerson& person, int accepted) {
  if (person.firstName && person.lastName) return *person.lastName + " " + *person.firstName;
  if (person.lastName) return *person.lastName;
  if (person.firstName) return *person.firstName;
  return fmt::format("未知{}", accepted);
}

std::shared_ptr<AddressBookSource>& processAddressBook() {
  static std::shared_ptr<AddressBookSource> source;
  return source;
}

}  // namespace

void PhoneBook::setProcessAddressBook(std::shared_ptr<AddressBookSource> source) {
  processAddressBook() = std::move(source);
}

void PhoneBook::setAddressBook(std::shared_ptr<AddressBookSource> source) { addressBook_ = std::move(source); }
void PhoneBook::setDocumentsFolder(std::filesystem::path folder) { documents_ = std::move(folder); }

std::filesystem::path PhoneBook::documents() const {
  if (documents_) return *documents_;
  return DBCenter::ShareDBCenter()->GetDBDocumentDir();
}

std::filesystem::path PhoneBook::cacheFile() const {
  const std::string digest = Utils::strMd5(biz_.shell().loginUserName()).value_or(std::string{});
  return documents() / fmt::format(fmt::runtime(kCacheFileFormat), digest);
}

std::shared_ptr<PhoneBookContacts> PhoneBook::list() const {
  std::lock_guard lock(slotMutex_);
  return phoneBookContacts_;
}

void PhoneBook::event(std::int32_t code) { biz_.eventNotifyWithNumber(code); }

void PhoneBook::readPhoneBookContacts() {
  std::shared_ptr<PhoneBookContacts> loaded;
  if (auto archive = KeyedArchive::unarchiveObjectWithFile(cacheFile()))
    loaded = std::shared_ptr<PhoneBookContacts>(PhoneBookContacts::decode(*archive));
  std::lock_guard lock(slotMutex_);
  phoneBookContacts_ = std::move(loaded);
}

void PhoneBook::setPhoneBookContacts(std::shared_ptr<PhoneBookContacts> contacts) {
  std::lock_guard lock(slotMutex_);
  phoneBookContacts_ = std::move(contacts);
}

void PhoneBook::savePhoneBookContacts() {
  auto contacts = list();
  if (!contacts) return;
  // encode() holds the list's lock, so the file never holds an array in the middle of a reordering.
  KeyedArchive::archiveRootObject(contacts->encode(), cacheFile());
}

void PhoneBook::clearPhoneBookContacts() {
  auto contacts = list();
  if (!contacts) return;
  {
    std::lock_guard lock(contacts->listMutex);
    contacts->phoneBookArray.clear();
    contacts->phoneBookDictionaryTag.clear();
  }
  savePhoneBookContacts();
}

void PhoneBook::dropContacts() {
  std::lock_guard lock(slotMutex_);
  phoneBookContacts_.reset();
}

bool PhoneBook::hasContacts() const {
  auto contacts = list();
  return contacts && !contacts->arrayCopy().empty();
}

std::vector<PhoneBookContact> PhoneBook::contactsCopy() const {
  std::vector<PhoneBookContact> values;
  if (auto contacts = list())
    for (const auto& contact : contacts->arrayCopy()) values.push_back(*contact);
  return values;
}

void PhoneBook::getAllContacts() {
  readPhoneBookContacts();
  {
    std::lock_guard lock(slotMutex_);
    if (!phoneBookContacts_) phoneBookContacts_ = std::make_shared<PhoneBookContacts>();
  }
  const auto count = list()->arrayCopy().size();
  Utils::consoleLog(fmt::format("Read Phone Book Contacts from file:{}", count));
  if (count > 0) {
    startSearchContact();
    return;
  }
  doReadAllContacts();
}

void PhoneBook::doReadAllContacts() {
  std::vector<std::shared_ptr<PhoneBookContact>> toUpdate;
  event(BizEvent::kPhoneBookReadingStarted);
  if (!addressBook_) addressBook_ = processAddressBook();
  if (!addressBook_)
    addressBook_ = std::make_shared<VCardAddressBook>(documents() / VCardAddressBook::kFileName);
  auto people = addressBook_->copyAllPeople();
  if (!people) {
    Utils::log(LogModule::kService, LogLevel::kError, "Failed to open contact book");
    toUpdatePhoneBookArray_ = std::move(toUpdate);
    return;
  }
  std::shared_ptr<PhoneBookContacts> contacts;
  {
    std::lock_guard lock(slotMutex_);
    if (!phoneBookContacts_) phoneBookContacts_ = std::make_shared<PhoneBookContacts>();
    contacts = phoneBookContacts_;
  }
  auto store = DBCenter::ShareDBCenter();
  std::unordered_map<std::string, std::shared_ptr<PhoneBookContact>> seenNumbers;
  std::unordered_set<const PhoneBookContact*> queued;
  // Every contact of the reading is (re)inserted by the ordered insertion; the array takes them all
  // at the end, and contacts the reading did not meet are gone with it.
  PhoneBookReading reading(people->size());
  int accepted = 0;
  for (const auto& person : *people) {
    const std::string name = composeName(person, accepted);
    if (person.phones.empty()) continue;
    const std::string bound = store->ReadParam(kBoundPhoneParam).value_or(std::string{});
    for (const auto& value : person.phones) {
      auto phone = normalisePhoneNumber(value, bound);
      if (!phone) continue;
      auto contact = std::make_shared<PhoneBookContact>();
      contact->name = name;
      contact->phone = *phone;
      contact->tag = phoneTag(*phone);
      if (++accepted % 50 == 0) event(BizEvent::kPhoneBookFiftyRead);
      contact->pinyin = Utils::getPinyinSortingKeyOfHanziString(std::string_view(name));
      seenNumbers[contact->phone] = contact;
      auto known = contacts->phoneBookDictionaryTag.find(contact->tag);
      if (known == contacts->phoneBookDictionaryTag.end()) {
        toUpdate.push_back(contact);
        queued.insert(contact.get());
        contacts->phoneBookDictionaryTag[contact->tag] = contact;
        reading.insert(contact);
        continue;
      }
      auto existing = known->second;
      existing->pinyin = contact->pinyin;
      if (!existing->updatedToServer && queued.insert(existing.get()).second) toUpdate.push_back(existing);
      reading.insert(existing);
    }
  }
  std::erase_if(contacts->phoneBookDictionaryTag,
                [&](const auto& entry) { return !seenNumbers.count(entry.second->phone); });
  contacts->takeReading(std::move(reading));
  event(BizEvent::kPhoneBookReadingDone);
  savePhoneBookContacts();
  Utils::consoleLog(fmt::format("Phone Book Contacts Need To Update:{}", toUpdate.size()));
  if (!toUpdate.empty()) {
    toUpdatePhoneBookArray_ = std::move(toUpdate);
    prepareToUploadPhoneBook();
    return;
  }
  startSearchContact();
}

void PhoneBook::prepareToUploadPhoneBook() {
  const std::size_t n = toUpdatePhoneBookArray_.size();
  const std::size_t batches = n / kBatchSize + (n % kBatchSize ? 1 : 0);
  {
    std::lock_guard lock(batchesMutex_);
    toUploadBatchArray_.clear();
    for (std::size_t k = 0; k < batches; ++k) {
      auto first = toUpdatePhoneBookArray_.begin() + static_cast<std::ptrdiff_t>(k * kBatchSize);
      auto last = toUpdatePhoneBookArray_.begin() + static_cast<std::ptrdiff_t>(std::min(n, (k + 1) * kBatchSize));
      toUploadBatchArray_.emplace_back(first, last);
    }
  }
  event(BizEvent::kPhoneBookUploadStarted);
  uploadOneBatchPhoneBookToServer(static_cast<std::int32_t>(batches) - 1);
}

std::vector<std::vector<std::shared_ptr<PhoneBookContact>>> PhoneBook::toUploadBatchArray() const {
  std::lock_guard lock(batchesMutex_);
  return toUploadBatchArray_;
}

std::size_t PhoneBook::batchCount() const {
  std::lock_guard lock(batchesMutex_);
  return toUploadBatchArray_.size();
}

void PhoneBook::uploadOneBatchPhoneBookToServer(std::int32_t index) {
  std::vector<std::string> tags;
  {
    std::lock_guard lock(batchesMutex_);
    if (static_cast<std::uint32_t>(index) >= toUploadBatchArray_.size()) return;
    for (const auto& contact : toUploadBatchArray_[static_cast<std::size_t>(index)]) tags.push_back(contact->tag);
  }
  biz_.send(toProtobuf::toUpdateContactReq(static_cast<std::uint32_t>(index), tags), true);
}

void PhoneBook::uploadOneBatchPhoneBookToServerOver(const pb::UpdateContactAck& ack) {
  // An answer without result (or with one outside its set, which parses as absent) stops the upload
  // like a refusal. Reading it as 0 would mark the batch's contacts as accepted by the service, and
  // they would never be uploaded again, on an answer that never said so (a failure reported as success).
  if (!ack.has_result() || ack.result() != 0) {
    event(BizEvent::kPhoneBookBatchRefused);
    return;
  }
  std::uint32_t s = 0;
  {
    std::lock_guard lock(batchesMutex_);
    if (toUploadBatchArray_.empty()) return;
    // One batch is in flight, the highest left: an answer without seq is about that one, and one
    // naming a batch not sent yet must not mark its contacts.
    s = static_cast<std::uint32_t>(toUploadBatchArray_.size() - 1);
    if (ack.has_seq() && ack.seq() != s) {
      Utils::logf(LogModule::kService, LogLevel::kInfo, "contact upload answer for batch {} ignored", ack.seq());
      return;
    }
    for (const auto& contact : toUploadBatchArray_[s]) contact->updatedToServer = true;
    toUploadBatchArray_.pop_back();
  }
  if (s == 0) {
    event(BizEvent::kPhoneBookUploadDone);
    savePhoneBookContacts();
    startSearchContact();
    return;
  }
  event(BizEvent::kPhoneBookBatchAccepted);
  uploadOneBatchPhoneBookToServer(static_cast<std::int32_t>(s) - 1);
}

void PhoneBook::startSearchContact() {
  // Every status starts again from "not found": until the answer comes, and after a refused or
  // lost one, the list shows no match.
  if (auto contacts = list())
    for (const auto& contact : contacts->arrayCopy()) contact->userStatus = 0;
  biz_.send(toProtobuf::toSearchContactReq(), true);
  event(BizEvent::kMatchingSent);
}

void PhoneBook::searchContactDone(const pb::SearchContactAck& ack) {
  // The result is optional and an absent one means done; a value outside the set is kept among the
  // unknown fields and is no success.
  const bool outOfSet = !ack.has_result() && unknownFieldsHold(ack.unknown_fields(), 1);
  if (outOfSet || (ack.result() != 0 && ack.result() != 6)) {
    event(BizEvent::kMatchingFailed);
    return;
  }
  auto store = DBCenter::ShareDBCenter();
  if (ack.result() == 6) {
    store->WriteParam(kBoundPhoneParam, std::string{});
    event(BizEvent::kNoBoundPhone);
    return;
  }
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "searchContactDone List Count:{}", ack.relationship_size());
  auto contacts = list();
  for (const auto& relationship : ack.relationship()) {
    const auto uid = static_cast<std::int32_t>(relationship.uid());
    std::shared_ptr<PhoneBookContact> contact;
    if (contacts) {
      auto found = contacts->phoneBookDictionaryTag.find(relationship.tag());
      if (found != contacts->phoneBookDictionaryTag.end()) contact = found->second;
    }
    if (!contact) {
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "One Contact Has Zorva Not Found In Phonebook uid:{}", uid);
      continue;
    }
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "One Contact Has Zorva uid:{}", uid);
    contact->uid = uid;
    contact->userStatus = 1;
    std::lock_guard lock(contacts->listMutex);
    auto& array = contacts->phoneBookArray;
    if (store->IsFriend(uid) || store->IsAddedFriend(uid)) {
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "One Contact Already Friend uid:{}", uid);
      contact->userStatus = 2;
      contacts->removeFromArray(contact.get());
      auto firstUnmatched =
          std::find_if(array.begin(), array.end(), [](const auto& other) { return other->userStatus == 0; });
      array.insert(firstUnmatched == array.end() ? array.begin() : firstUnmatched, contact);
    } else {
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "One Contact Not Friend Yet uid:{}", uid);
      contacts->removeFromArray(contact.get());
      array.insert(array.begin(), contact);
    }
  }
  savePhoneBookContacts();
  event(BizEvent::kMatchingApplied);
}

bool PhoneBook::isUidInPhoneBook(std::int32_t uid) const {
  auto contacts = list();
  if (!contacts) return false;
  for (const auto& contact : contacts->arrayCopy())
    if (contact->uid == uid) return true;
  return false;
}

void PhoneBook::setContactStatus(const std::string& tag, std::int32_t userStatus) {
  auto contacts = list();
  if (!contacts) return;
  for (const auto& contact : contacts->arrayCopy())
    if (contact->tag == tag) contact->userStatus = userStatus;
}

void PhoneBook::markMatchedContactsSeen() {
  auto contacts = list();
  if (!contacts) return;
  for (const auto& contact : contacts->arrayCopy())
    if (contact->userStatus == 1 || contact->userStatus == 2) contact->isNewZorvaReaded = 1;
  savePhoneBookContacts();
}

void PhoneBook::buddyRemoved(std::int32_t uid) { setFirstContactStatus(uid, 1, false); }

void PhoneBook::buddyAsked(std::int32_t uid) { setFirstContactStatus(uid, 2, true); }

void PhoneBook::setFirstContactStatus(std::int32_t uid, std::int32_t userStatus, bool saveAnyway) {
  auto contacts = list();
  if (!contacts) return;
  for (const auto& contact : contacts->arrayCopy()) {
    if (contact->uid != uid) continue;
    contact->userStatus = userStatus;
    savePhoneBookContacts();
    return;
  }
  if (saveAnyway) savePhoneBookContacts();
}

}  // namespace zorva
