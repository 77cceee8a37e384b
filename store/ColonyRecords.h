#pragma once

#include <cstdint>
#include <string>

namespace zorva {

// A group chat (row of t_colony_list), fields in column order.
struct DBColony {
  std::int32_t colony_id = 0;
  std::string colony_name;
  std::string colony_icon_url;
  std::string colony_announcement;
  std::int32_t colony_member_total = 0;
  std::int32_t colony_member_online = 0;
  std::int32_t colony_parent_id = 0;
  std::int32_t receive_msg_flag = 0;
  std::int32_t unread_msg_count = 0;
  std::int32_t timestamp = 0;
  std::int32_t sendtimestamp = 0;
};

// A request to join one of the user's groups (row of t_colony_invites).
struct DBColonyInvite {
  std::int32_t inviteid = 0;
  std::int32_t uid = 0;
  std::int32_t colony_id = 0;
  std::string inviteMsg;
  std::int32_t time = 0;
  std::int32_t read_status = 0;
  std::int32_t deal_status = 0;
  std::string sortReasonForDebug;  // never stored
};

// A buddy invitation received (row of zorva_invites).
struct DBInviteInfo {
  std::int32_t uid = 0;
  std::string inviteMsg;
  std::int32_t time = 0;
  std::int32_t read_status = 0;
  std::int32_t deal_status = 0;
  std::string sortReasonForDebug;  // never stored
};

// A community notice (row of t_community_message).
struct DBCommunityMessage {
  std::int32_t messageid = 0;
  std::string title;
  std::string content;
  std::int32_t time = 0;
  std::int32_t read_status = 0;
  std::int32_t deal_status = 0;
  std::int32_t reserve1 = 0;
  std::int32_t reserve2 = 0;
  std::string reserve3;
  std::int32_t message_type = 0;
  std::int32_t message_flag = 0;
};

// A buddy request the user sent or received (row of t_friend_history).
struct DBFriendHistory {
  std::int32_t uid = 0;
  std::string inviteText;
  std::int32_t inviteTime = 0;
  std::int32_t inviteByMe = 0;
};

// A basketball team (row of t_basketball_info).
struct BasketballTeamInfo {
  std::int32_t tid = 0;
  std::string name;
  std::string iconUrl;
  std::int32_t type = 0;
};

// One picture of a user's photo album.
struct PhotoAlbumOnePicture {
  std::int32_t pictureId = 0;
  std::int32_t verificationStatus = 0;
};

}  // namespace zorva
