#include "im/buddy/BuddyStorePort.h"

#include "im/buddy/Secretary.h"
#include "platform/RunLoop.h"
#include "service/contacts/DBTUser_UI.h"

namespace zorva::im {

void BuddyStorePort::initFixedContacts(DBCenter& store) { im::initFixedContacts(store); }

void BuddyStorePort::userSummaryChanged(std::int32_t uid, const std::optional<std::int32_t>& timestamp,
                                        const std::optional<std::string>& latestMessage,
                                        const std::optional<std::int32_t>& unreadCount) {
  if (!lookup_) return;
  RunLoop::performOnMain(
      [lookup = lookup_, uid, timestamp, latestMessage, unreadCount] {
        const auto user = lookup(uid);
        if (!user) return;
        if (timestamp) user->userInfo.timestamp = *timestamp;
        if (latestMessage) user->userInfo.latestMessage = *latestMessage;
        if (unreadCount) user->userInfo.unreadMessageCount = *unreadCount;
      },
      false);
}

}  // namespace zorva::im
