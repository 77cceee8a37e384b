#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// A small world for a guest start against the local peer: after each guest login the peer has
// answered, three users with names, their buddy list (which the client ignores for a guest), a
// couple of offline messages from them and a group the guest was let into with one message, so that
// the home tabs' badges have something to count; the users' information again whenever it is asked
// for. Handlers on the peer's loop.
class GuestWorld {
 public:
  struct Person {
    std::uint32_t uid;
    std::string nickname;
    std::string signature;
  };
  struct Note {
    std::uint32_t from;
    std::uint32_t msgId;
    std::string text;
  };

  static const std::vector<Person>& people();
  static const std::vector<Note>& offlineNotes();

  explicit GuestWorld(ServicePeer& peer);
  ~GuestWorld() = default;
  GuestWorld(const GuestWorld&) = delete;
  GuestWorld& operator=(const GuestWorld&) = delete;

  // The envelopes the world sends after a guest login, in order.
  static std::vector<pb::ZProto> afterGuestLogin();
  // The answer to a user-information request: the known users among those asked for.
  static pb::ZProto userInfoAnswer(const pb::ImUserInfoReq& request);

 private:
  PeerHandlers handlers_;
};

}  // namespace zorva::servicepeer
