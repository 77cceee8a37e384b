#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/channel/ChannelRecords.h"
#include "store/channel/TextInPubType.h"

namespace zorva {

class DBCenter;

// Every member and role record seen in the current channel, and the member and role lists of the current
// sub-channel. One lock guards every step, lookup-then-insert included.
class MemberRoleBuffer {
 public:
  static constexpr std::size_t kLimit = 600;

  explicit MemberRoleBuffer(DBCenter& store);

  void initMemberAndRoleBuffer();
  void removeMemberAndRoleBuffer();

  // The uid's member: the one held, or a new one (its uid left for the caller to set) held from now on.
  std::shared_ptr<ChannelMember> generateOneChannelMember(std::int32_t uid);
  // The uid's role record: the one held, or a new one with the uid set, held from now on.
  std::shared_ptr<ChannelRole> generateOneChannelRole(std::int32_t uid);
  // The same, with the caller's values filled in. Records are handed out as they are and never
  // change afterwards, so that a reader on another thread keeps reading the version it holds: the
  // record held (or a new one) is copied, `fill` fills the copy, and a copy that differs is filed
  // as the uid's new version, in the buffer and in every place the uid holds in the sub-channel's
  // lists. A fill that changes nothing answers the record held. One lock covers the whole step.
  std::shared_ptr<ChannelMember> generateOneChannelMember(std::int32_t uid,
                                                          const std::function<void(ChannelMember&)>& fill);
  std::shared_ptr<ChannelRole> generateOneChannelRole(std::int32_t uid, const std::function<void(ChannelRole&)>& fill);
  std::shared_ptr<ChannelMember> GetMemberByUid(std::int32_t uid) const;
  std::shared_ptr<ChannelRole> GetRoleByUid(std::int32_t uid) const;
  bool SaveChannelMemberList(std::vector<std::shared_ptr<ChannelMember>> members);
  bool SaveMemberRoleList(std::int32_t sid, std::vector<std::shared_ptr<ChannelRole>> roles);
  bool DeleteChannelRoles();
  void setStateOfGetUserList();
  std::int32_t stateOfGetSubChannelMember() const;

  struct MemberAndRoleLists {
    std::optional<std::vector<std::shared_ptr<ChannelMember>>> memberList;
    std::optional<std::vector<std::shared_ptr<ChannelRole>>> roleList;
  };
  // A copy of the sub-channel's lists; none until a full user list has arrived.
  std::optional<MemberAndRoleLists> getMemberAndRoleWithSid(std::int32_t sid) const;

  void clearAllMemberAndRoleBufferForOverFlow();
  void clearMemberAndRoleNotInListForOverFlow();
  std::size_t memberCount() const;
  std::size_t roleCount() const;

  // The own role per channel, kept as the attribute "uid_sid_role_<uid>_<sid>".
  void setMyRole(std::int32_t role, std::int32_t sid);
  void setUidMyRole(std::int32_t uid, const ChannelRole& role, std::int32_t sid);

  // addNewTextInPub: the one way a public text line reaches the room, from the media side (text
  // received in the channel) and from the current-channel model (own lines and notices); the store
  // port hands it to the open room, and nothing happens without one. On the main thread.
  void addNewTextInPub(const TextInPubType& line);
  // The media side's confirmation of a channel switch (voice accepted, text accepted). Nothing is
  // kept of it: the room learns what it may do from the service's answers, not from the media link.
  void mediaServerCallback(bool voiceAccepted, bool textAccepted);
  // Answers true and does nothing on purpose: a role change is filed as a new version of the record
  // (generateOneChannelRole with a fill), never written into the record a reader may hold.
  bool UpdateChannelMemberRole(std::int32_t uid, const ChannelRole& role);

 private:
  // Where each uid stands in one of the sub-channel's lists, sorted by uid (a list may name a uid
  // twice), so that filing a new version finds its places without scanning the whole list.
  using ListIndex = std::vector<std::pair<std::int32_t, std::size_t>>;

  void indexMemberList();
  void indexRoleList();

  DBCenter& store_;
  mutable std::recursive_mutex mutex_;
  std::unordered_map<std::int32_t, std::shared_ptr<ChannelMember>> memberAllDic_;
  std::unordered_map<std::int32_t, std::shared_ptr<ChannelRole>> roleAllDic_;
  MemberAndRoleLists memberAndRoleDic_;
  ListIndex memberListIndex_;
  ListIndex roleListIndex_;
  std::int32_t state_ = 0;
};

}  // namespace zorva
