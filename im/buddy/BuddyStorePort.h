#pragma once

// The store's port as the buddy list needs it: the attribute store's port, plus the two built-in
// contacts written at every open of an account's store, and the summary fields (last message time,
// last message, unread count) the store changes copied onto the cached buddy on the main loop.

#include <functional>
#include <memory>

#include "service/contacts/AttributeStorePort.h"

namespace zorva {

class DBTUser_UI;

namespace im {

class BuddyStorePort : public AttributeStorePort {
 public:
  using Lookup = std::function<std::shared_ptr<DBTUser_UI>(std::int32_t uid)>;
  explicit BuddyStorePort(Lookup lookup) : lookup_(std::move(lookup)) {}

  void initFixedContacts(DBCenter& store) override;
  // May come from the receiving worker: the change is applied on the main loop.
  void userSummaryChanged(std::int32_t uid, const std::optional<std::int32_t>& timestamp,
                          const std::optional<std::string>& latestMessage,
                          const std::optional<std::int32_t>& unreadCount) override;

 private:
  Lookup lookup_;
};

}  // namespace im
}  // namespace zorva
