#pragma once

// A buddy list to look at and to measure: buddies with Chinese and Latin names, signatures and
// remarks in friend groups (the first is the common group "我的好友"), unread messages, recent
// conversations, group chats and presence. Written into an account store; the presence goes onto
// the cached buddies once the list has been built.

#include <cstdint>

namespace zorva {
class DBCenter;
namespace im {

class BuddyListHost;

struct BuddyListDemo {
  int buddies = 14;
  int groups = 3;
  int colonies = 2;
  std::int32_t firstUid = 1001;

  void writeTo(DBCenter& store) const;
  // Every third buddy offline, the rest online; two in channels.
  void applyPresence(BuddyListHost& host) const;
};

}  // namespace im
}  // namespace zorva
