#include "protocol/messages/profile/ContactUpload.h"

#include <algorithm>
#include <unordered_map>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/requests/ProfileRequests.h"
#include "protocol/messages/profile/ContactTag.h"

namespace zorva {
namespace {

using google::protobuf::internal::WireFormatLite;

// Whether the unknown fields hold a field of this number: an enumerated value outside its set.
bool unknownFieldsHold(const std::string& unknown, int number) {
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(unknown.data()),
                                               static_cast<int>(unknown.size()));
  while (std::uint32_t tag = input.ReadTag()) {
    if (WireFormatLite::GetTagFieldNumber(tag) == number) return true;
    if (!WireFormatLite::SkipField(&input, tag)) return false;
  }
  return false;
}

void logUpload(std::string_view text) {
  ProtocolLog::write(ProtocolLog::kModuleService, ProtocolLog::kLevelInfo, text);
}

}  // namespace

void ContactUpload::setContacts(std::vector<PhoneBookContact> contacts) {
  contacts_ = std::move(contacts);
  batches_.clear();
}

void ContactUpload::readAddressBook(const std::vector<AddressBookPerson>& people, const std::string& boundNumber) {
  port_.postEvent(kEventReadingStarted);
  batches_.clear();
  std::unordered_map<std::string, std::size_t> byTag;
  for (std::size_t i = 0; i < contacts_.size(); ++i) byTag.emplace(contacts_[i].tag, i);

  std::vector<PhoneBookContact> cached = std::move(contacts_);
  contacts_.clear();
  std::unordered_map<std::string, std::size_t> kept;  // tag -> index in contacts_
  std::vector<std::size_t> uploadList;
  std::size_t used = 0;
  for (const AddressBookPerson& person : people) {
    for (const std::string& number : person.numbers) {
      std::optional<ContactTag> tag = ContactTag::fromNumber(number, boundNumber);
      if (!tag) continue;
      if (++used % kBatchSize == 0) port_.postEvent(kEventFiftyRead);
      if (kept.contains(tag->tag)) continue;  // a number seen twice goes up once
      auto old = byTag.find(tag->tag);
      PhoneBookContact contact = old != byTag.end() ? cached[old->second] : PhoneBookContact{};
      if (old == byTag.end()) {
        contact.name = person.name;
        contact.tag = tag->tag;
        contact.phone = tag->phone;
      }
      kept.emplace(contact.tag, contacts_.size());
      if (!contact.updatedToServer) uploadList.push_back(contacts_.size());
      contacts_.push_back(std::move(contact));
    }
  }
  // Cached contacts whose number is gone from the address book are not carried over.
  port_.postEvent(kEventReadingDone);
  port_.saveContacts();
  if (uploadList.empty()) {
    startSearch();
  } else {
    startUpload(std::move(uploadList));
  }
}

void ContactUpload::startUpload(std::vector<std::size_t> uploadList) {
  batches_.clear();
  for (std::size_t first = 0; first < uploadList.size(); first += kBatchSize) {
    std::size_t last = std::min(first + kBatchSize, uploadList.size());
    batches_.emplace_back(uploadList.begin() + static_cast<std::ptrdiff_t>(first),
                          uploadList.begin() + static_cast<std::ptrdiff_t>(last));
  }
  port_.postEvent(kEventUploadStarted);
  sendBatch(batches_.size() - 1);
}

void ContactUpload::sendBatch(std::size_t index) {
  std::vector<std::string> tags;
  tags.reserve(batches_[index].size());
  for (std::size_t contact : batches_[index]) tags.push_back(contacts_[contact].tag);
  port_.sendRequest(toProtobuf::toUpdateContactReq(static_cast<std::uint32_t>(index), tags));
}

void ContactUpload::onUpdateContactAck(const pb::UpdateContactAck& ack) {
  if (batches_.empty()) return;
  // A missing or unknown result is no acceptance: the batch's contacts must not be marked as sent.
  if (!ack.has_result() || ack.result() != pb::UpdateContactAck::Result0) {
    logUpload("contact upload refused; stopped");
    batches_.clear();
    port_.postEvent(kEventUploadRefused);
    return;
  }
  const std::size_t outstanding = batches_.size() - 1;
  // Only one batch is in flight: an answer naming no batch is about that one, and one naming a
  // batch not sent yet must not mark its contacts.
  if (ack.has_seq() && ack.seq() != outstanding) {
    logUpload("contact upload answer for batch " + std::to_string(ack.seq()) + " ignored");
    return;
  }
  for (std::size_t contact : batches_.back()) contacts_[contact].updatedToServer = true;
  batches_.pop_back();
  if (outstanding == 0) {
    port_.saveContacts();
    port_.postEvent(kEventUploadDone);
    startSearch();
    return;
  }
  port_.postEvent(kEventBatchAccepted);
  sendBatch(outstanding - 1);
}

void ContactUpload::startSearch() {
  for (PhoneBookContact& contact : contacts_) contact.userStatus = 0;
  port_.sendRequest(toProtobuf::toSearchContactReq());
  port_.postEvent(kEventSearchSent);
}

void ContactUpload::onSearchContactAck(const pb::SearchContactAck& ack) {
  // The result is optional and an absent one means done; a value outside the set is kept aside
  // among the unknown fields and is no success.
  bool outOfSet = !ack.has_result() && unknownFieldsHold(ack.unknown_fields(), 1);
  if (outOfSet || (ack.result() != pb::SearchContactAck::Result0 && ack.result() != pb::SearchContactAck::Result6)) {
    port_.postEvent(kEventSearchFailed);
    return;
  }
  if (ack.result() == pb::SearchContactAck::Result6) {
    port_.clearBoundPhoneNumber();
    port_.postEvent(kEventBoundNumberInvalid);
    return;
  }
  std::unordered_map<std::string_view, PhoneBookContact*> byTag;
  for (PhoneBookContact& contact : contacts_) byTag.emplace(contact.tag, &contact);
  for (const pb::SearchContactAck_Relationship& match : ack.relationship()) {
    auto found = byTag.find(match.tag());
    if (found == byTag.end()) continue;
    found->second->uid = match.uid();
    found->second->userStatus = port_.isBuddyOrAdded(match.uid()) ? 2 : 1;
  }
  port_.saveContacts();
  port_.postEvent(kEventSearchDone);
}

}  // namespace zorva
