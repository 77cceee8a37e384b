#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/messages/profile/ContactUploadPort.h"
#include "protocol/messages/profile/Profile.pb.h"

namespace zorva {

// One cached phone-book contact.
struct PhoneBookContact {
  std::string name;
  std::string tag;
  std::string phone;
  std::uint32_t uid = 0;
  // 0 no account found or not yet searched; 1 has an account, not a buddy; 2 a buddy or added.
  int userStatus = 0;
  // The service has accepted this contact's tag.
  bool updatedToServer = false;
};

// One person of the address book with the numbers as written there.
struct AddressBookPerson {
  std::string name;
  std::vector<std::string> numbers;
};

// Finds which phone-book contacts have accounts without sending numbers: uploads the tags the
// service has not accepted yet, in batches of 50 (highest batch first, one outstanding at a time),
// then asks which uploaded tags belong to accounts. Runs on one queue; not safe for concurrent use.
class ContactUpload {
 public:
  static constexpr std::size_t kBatchSize = 50;
  static constexpr int kEventReadingStarted = 10010;
  static constexpr int kEventFiftyRead = 10011;
  static constexpr int kEventReadingDone = 10012;
  static constexpr int kEventUploadStarted = 10013;
  static constexpr int kEventUploadRefused = 10014;
  static constexpr int kEventUploadDone = 10015;
  static constexpr int kEventBatchAccepted = 10016;
  static constexpr int kEventSearchSent = 10017;
  static constexpr int kEventSearchDone = 10018;
  static constexpr int kEventSearchFailed = 10019;
  static constexpr int kEventBoundNumberInvalid = 10020;

  explicit ContactUpload(ContactUploadPort& port) : port_(port) {}

  // The saved cache, loaded at start; drops any upload in progress.
  void setContacts(std::vector<PhoneBookContact> contacts);
  const std::vector<PhoneBookContact>& contacts() const { return contacts_; }
  // Empties the cache, so that every usable number is uploaded again at the next reading.
  void clearContacts() { setContacts({}); }

  // Rebuilds the cache from the address book, then uploads what the service lacks and searches.
  void readAddressBook(const std::vector<AddressBookPerson>& people, const std::string& boundNumber);
  void onUpdateContactAck(const pb::UpdateContactAck& ack);
  // Resets every contact to "not matched" and asks the service for the matches.
  void startSearch();
  void onSearchContactAck(const pb::SearchContactAck& ack);

  bool uploading() const { return !batches_.empty(); }

 private:
  void startUpload(std::vector<std::size_t> uploadList);
  void sendBatch(std::size_t index);

  ContactUploadPort& port_;
  std::vector<PhoneBookContact> contacts_;
  // Indexes into contacts_, per batch; the last one is outstanding.
  std::vector<std::vector<std::size_t>> batches_;
};

}  // namespace zorva
