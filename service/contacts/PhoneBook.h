#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/OperationQueue.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "service/contacts/PhoneBookContacts.h"
#include "service/contacts/VCardAddressBook.h"

namespace zorva {

class ImBiz;

// The phone book of the signed-in account: reading the address book into the phone-book list,
// its cache file, the upload of the numbers' tags in batches of 50 and the matching of tags with
// the service's users. Progress goes to the listeners as events 10010-10020.
//
// Threads: the reading and the upload chain run on the caller's (background) thread, the answers
// on the messaging core's queue worker; one reading or chain at a time.
class PhoneBook {
 public:
  static constexpr std::size_t kBatchSize = 50;
  static constexpr const char* kBoundPhoneParam = "PhoneBindToZorva";
  static constexpr const char* kCacheFileFormat = "{}_phoneBookContacts.plist";

  explicit PhoneBook(ImBiz& biz) : biz_(biz) {}
  ~PhoneBook() { work_.waitUntilAllFinished(); }

  // The screen's entries: each runs on the phone book's own worker, one reading at a time.
  void startGetAllContacts() { work_.add([this] { getAllContacts(); }); }
  void startReadAllContacts() { work_.add([this] { doReadAllContacts(); }); }
  void waitUntilIdle() { work_.waitUntilAllFinished(); }

  // By default the vCard file of the store's documents folder.
  void setAddressBook(std::shared_ptr<AddressBookSource> source);
  // The address book of every phone book that was given none (the embedded world's); none: the
  // vCard file. Set before any reading starts.
  static void setProcessAddressBook(std::shared_ptr<AddressBookSource> source);
  // By default the documents folder of the store.
  void setDocumentsFolder(std::filesystem::path folder);

  void readPhoneBookContacts();
  // Replaces the list (none: no list loaded); the file is written by savePhoneBookContacts.
  void setPhoneBookContacts(std::shared_ptr<PhoneBookContacts> contacts);
  void savePhoneBookContacts();
  void clearPhoneBookContacts();
  void getAllContacts();
  void doReadAllContacts();
  void prepareToUploadPhoneBook();
  void uploadOneBatchPhoneBookToServer(std::int32_t index);
  void uploadOneBatchPhoneBookToServerOver(const pb::UpdateContactAck& ack);
  void startSearchContact();
  void searchContactDone(const pb::SearchContactAck& ack);
  bool isUidInPhoneBook(std::int32_t uid) const;

  // The matching screen's marks on the list (main thread): a contact already asked shows as such,
  // and the contacts with an account have been seen (saved).
  void setContactStatus(const std::string& tag, std::int32_t userStatus);
  void markMatchedContactsSeen();

  // Removing a buddy makes its contact a registered non-buddy again (saved).
  void buddyRemoved(std::int32_t uid);
  // The own buddy request reached the user: the contact shows as asked (status 2); the list is
  // saved.
  void buddyAsked(std::int32_t uid);
  void dropContacts();
  bool hasContacts() const;
  // Whether a list is loaded (it may be empty).
  bool hasList() const { return list() != nullptr; }
  // Values of the contacts in display order.
  std::vector<PhoneBookContact> contactsCopy() const;
  // The batches of the upload under way still to be acknowledged; any thread.
  std::vector<std::vector<std::shared_ptr<PhoneBookContact>>> toUploadBatchArray() const;
  std::size_t batchCount() const;
  std::filesystem::path cacheFile() const;

 private:
  std::shared_ptr<PhoneBookContacts> list() const;
  std::filesystem::path documents() const;
  void event(std::int32_t code);
  // The first contact of the uid takes the status and the list is saved; with no such contact the
  // list is saved only when saveAnyway.
  void setFirstContactStatus(std::int32_t uid, std::int32_t userStatus, bool saveAnyway);

  ImBiz& biz_;
  mutable std::mutex slotMutex_;
  std::shared_ptr<PhoneBookContacts> phoneBookContacts_;
  std::vector<std::shared_ptr<PhoneBookContact>> toUpdatePhoneBookArray_;
  // The upload chain changes the batches on its thread while the screen counts them on the main
  // thread: batchesMutex_ guards them.
  mutable std::mutex batchesMutex_;
  std::vector<std::vector<std::shared_ptr<PhoneBookContact>>> toUploadBatchArray_;
  std::shared_ptr<AddressBookSource> addressBook_;
  std::optional<std::filesystem::path> documents_;
  OperationQueue work_{1, "PhoneBook"};
};

}  // namespace zorva
