#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// An account's own channels on the local service: the channels it keeps as favourites and the
// guild channels it belongs to (with its role there), answered to the list requests of the link
// that asks, by the uid the link logged in as. A link of any other account, or of a guest, gets
// two empty lists. Each answer is recorded as a deed ("favourite channels of 10001 sent: 2",
// "guild channels of 20001 sent: 0"). Handlers on the peer's loop.
class ChannelListsWorld {
 public:
  struct Entry {
    std::uint32_t sid;
    std::uint32_t asid;
    std::string name;
    std::uint32_t role = 0;  // guild channels: the account's role (a channel role value)
  };
  struct Lists {
    std::vector<Entry> favourites;
    std::vector<Entry> guild;
  };

  static constexpr std::uint32_t kDemoUid = 10001;
  // The demo account's: the demonstration channel both in the guild (with a role of 200) and among
  // the favourites, one more guild channel and one more favourite, all of them channels the directory
  // lists under the same names.
  static const Lists& demoAccountLists();

  ChannelListsWorld(ServicePeer& peer, std::map<std::uint32_t, Lists> byUid);
  ~ChannelListsWorld() = default;
  ChannelListsWorld(const ChannelListsWorld&) = delete;
  ChannelListsWorld& operator=(const ChannelListsWorld&) = delete;

  static pb::ZProto favouriteAnswer(const Lists& lists);
  static pb::ZProto guildAnswer(const Lists& lists);
  // The answers to one request of a link logged in as uid (none for other requests).
  std::vector<pb::ZProto> answer(const pb::ZProto& request, std::uint32_t uid);

  // The list requests received so far, and from which uid the last came (0: none yet).
  int favouriteRequests() const;
  int guildRequests() const;
  std::uint32_t lastAskedBy() const;

 private:
  const std::map<std::uint32_t, Lists> byUid_;
  mutable std::mutex mutex_;
  int favouriteRequests_ = 0;
  int guildRequests_ = 0;
  std::uint32_t lastAskedBy_ = 0;
  PeerHandlers handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
