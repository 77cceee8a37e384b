#pragma once

#include <cstdint>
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

  std::shared_ptr<ChannelMember> generateOneChannelMember(std::int32_t uid);
  std::shared_ptr<ChannelRole> generateOneChannelRole(std::int32_t uid);
  // Records are handed out as they are and never change afterwards: a change files a new version
  // (putMember, putRole), in the buffer and in the sub-channel's lists, so a reader on another
  // thread keeps reading the version it holds.
  void putMember(std::shared_ptr<ChannelMember> member);
  void putRole(std::shared_ptr<ChannelRole> role);
  // A whole list's new versions at once, under one lock (as putMember and putRole one by one).
  void putMembersAndRoles(const std::vector<std::shared_ptr<ChannelMember>>& members,
                          const std::vector<std::shared_ptr<ChannelRole>>& roles);
  // A full list of the sub-channel: files its versions and makes them the sub-channel's member and
  // role lists, under one lock (as putMembersAndRoles, SaveChannelMemberList and SaveMemberRoleList
  // in turn, without filing into the lists that are replaced).
  void putMemberAndRoleLists(std::vector<std::shared_ptr<ChannelMember>> members,
                             std::vector<std::shared_ptr<ChannelRole>> roles);
  std::shared_ptr<ChannelMember> GetMemberByUid(std::int32_t uid) const;
  // The member and role records held for each uid, null where there is none, read under one lock.
  struct Records {
    std::vector<std::shared_ptr<ChannelMember>> members;
    std::vector<std::shared_ptr<ChannelRole>> roles;
  };
  Records recordsOf(const std::vector<std::int32_t>& uids) const;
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
  // Answers true and does nothing on purpose: a role change is filed with putRole, as a new version.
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
