#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// What the contact upload needs of the messaging core and the store.
class ContactUploadPort {
 public:
  virtual ~ContactUploadPort() = default;
  // Sends a request envelope as one that expects an answer.
  virtual void sendRequest(std::string envelopeBytes) = 0;
  // Posts a phone-book event (ContactUpload::kEvent...) to the listeners.
  virtual void postEvent(int event) = 0;
  // Saves the phone-book cache (ContactUpload::contacts()).
  virtual void saveContacts() = 0;
  // Whether the uid is a buddy or in the history of added buddies.
  virtual bool isBuddyOrAdded(std::uint32_t uid) = 0;
  // The service found the bound phone number not valid: forget it.
  virtual void clearBoundPhoneNumber() = 0;
};

}  // namespace zorva
