#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/recordings/ZSoc.pb.h"
#include "tools/servicepeer/PeerHandlers.h"

namespace zorva::servicepeer {

// The recordings service of the embedded world: its recordings (more than two pages of them, one
// whose audio is lost), their performers by name, comments (a repeat of the same text is refused as
// such, and so is seconding a comment twice), follows and fans, tags, performers' photos and
// reports. Each owner's list asked for is recorded as "recordings of owner <uid> asked from <offset>".
// What a person changes here (a comment, a seconded comment, a follow, an unfollow, a
// report) is recorded as a deed. The subscribed list holds what the people a person follows
// published and what they commented on. Each recordings request (a TransmitDataSend of type 1) is answered
// on the link that asked with a TransmitDataNotify of type 1 carrying the answer kind and the
// request's context.
class RecordingsWorld {
 public:
  struct Recording {
    std::uint64_t id;
    std::uint32_t publisher;
    std::string title;
    std::uint32_t tag;
    std::uint32_t duration;
    std::uint32_t publishTime;
  };
  struct Comment {
    std::uint64_t id;
    std::uint64_t recording;
    std::uint32_t author;
    std::string text;
    std::uint32_t time;
    std::set<std::uint32_t> referredBy;  // who seconded it
  };

  struct Performer {
    std::uint32_t uid;
    std::string nickname;
  };
  // Recordings beyond the first four: the lists hold more than two pages of 20.
  static constexpr std::uint32_t kOlderRecordings = 44;
  // The buddy (李四) who published two recordings of his own, the oldest two.
  static constexpr std::uint32_t kRecordingBuddy = 1005;
  static constexpr std::uint64_t kBuddysRecordings[] = {1049, 1050};

  // Where a performer's photo is served (its full address), the photo put there first; the world
  // names no photo it cannot serve.
  using PhotoOf = std::function<std::string(std::uint32_t uid)>;
  explicit RecordingsWorld(ServicePeer& peer, PhotoOf photoOf = nullptr);

  // The answer to one request from the user `uid`; nothing for a kind that is no request.
  std::optional<pb::ZSoc> answer(const pb::ZSoc& request, std::uint32_t uid);

  // Holds the answers to one request kind (the request's uri): each waits, with the deed
  // "recordings answer <uri> held for <uid>", until the kind is let go, when the waiting ones go
  // out in the order they were asked. Any thread.
  void holdAnswers(std::int32_t requestUri, bool held);

  // The recordings the world starts with, and where a recording's audio is served (its address,
  // relative to the recordings download address).
  static const std::vector<Recording>& initialRecordings();
  static std::string audioPath(std::uint64_t id) { return "/rec/" + std::to_string(id) + ".m4a"; }
  // The file name of a performer's photo, given for the card of a recording being uploaded.
  static std::string singerPhotoName(std::uint32_t uid) { return "singer_" + std::to_string(uid) + ".png"; }
  // The one recording whose audio the download server lost: playing it fails.
  static constexpr std::uint64_t kLostRecording = 1005;
  // The tags recordings are filed under: ids 1, 2, 3.
  static constexpr const char* kTagNames[] = {"流行", "民谣", "经典"};
  // Where the performers are, as the microphone-status answer tells: one sings on the demonstration
  // channel's microphone, one listens in that channel.
  static constexpr std::uint32_t kOnMicrophone = 10002;
  static constexpr std::uint32_t kInChannel = 10003;
  // The people who publish and perform, answered by name.
  static const std::vector<Performer>& performers();

 private:
  std::vector<std::uint64_t> hotOrder() const;
  std::vector<std::uint64_t> latestOrder() const;
  const Recording* find(std::uint64_t id) const;
  std::vector<const Comment*> commentsOf(std::uint64_t recording) const;

  std::vector<Recording> recordings_;
  std::map<std::uint64_t, std::string> cards_;  // a published recording's performer-card address
  PhotoOf photoOf_;
  std::vector<Comment> comments_;
  std::map<std::uint32_t, std::set<std::uint32_t>> follows_;  // follower -> performers
  std::uint64_t nextRecordingId_ = 2001;
  std::uint64_t nextCommentId_ = 9101;  // after the scripted ones
  struct HeldAnswer {
    SessionId to;
    pb::ZProto notify;
  };
  std::set<std::int32_t> heldKinds_;
  std::map<std::int32_t, std::vector<HeldAnswer>> heldAnswers_;
  PeerHandlers handlers_;
};

}  // namespace zorva::servicepeer
