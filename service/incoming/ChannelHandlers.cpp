// Voice channel sessions: join, the sub-channel tree, members and roles, counts and media servers.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/IncomingResult.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/ChannelDirectory.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"

namespace zorva {

using incoming::kNoResult;
using incoming::resultOf;

namespace {

std::vector<pb::ServerInfo> serversOf(const google::protobuf::RepeatedPtrField<pb::ServerInfo>& list) {
  return {list.begin(), list.end()};
}

// A join straight into a sub-channel keeps the sub-channel the caller chose.
void applyJoinedTop(CurrentChannelInfo& model, std::int32_t topSid) {
  if (model.currentSid() < 1) {
    model.setTopSid(topSid);
    model.setCurrentSid(topSid);
  } else if (model.topSid() == 0) {
    model.setTopSid(topSid);
  }
}

// A channel record: a new one is added, one the directory holds is updated.
void addOrUpdateChannel(ChannelDirectory& directory, const DBTChannel& channel, bool stored) {
  if (stored) {
    directory.UpdateChannel(channel);
  } else {
    directory.AddChannel(channel);
  }
}

}  // namespace

std::int32_t ImReceivedPakHandler::JoinSessionAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.joinsessionack();
  data.emplace_back(ack);
  const auto result = resultOf(ack);
  if (result != 0) return result;
  auto& model = *services_.channel;
  model.setMediaServer(serversOf(ack.mediaproxy()));
  model.setTimestamp(ack.timestamp());
  model.setAsid(static_cast<std::int32_t>(ack.asid()));
  applyJoinedTop(model, static_cast<std::int32_t>(ack.topsid()));
  return 0;
}

std::int32_t ImReceivedPakHandler::JoinSessionReal(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.joinsessionreal();
  data.emplace_back(notice);
  services_.channel->setAsid(static_cast<std::int32_t>(notice.asid()));
  applyJoinedTop(*services_.channel, static_cast<std::int32_t>(notice.topsid()));
  return 0;
}

std::shared_ptr<DBTSubchannel> ImReceivedPakHandler::getSubChannelInfo(const pb::SessionDetail& detail) {
  if (!detail.has_sid()) return nullptr;
  const auto sid = static_cast<std::int32_t>(detail.sid());
  auto record = editSubchannel(sid, [&](DBTSubchannel& row) {
    row.sid = sid;
    if (detail.has_pid()) row.pid = static_cast<std::int32_t>(detail.pid());
    if (detail.has_description()) row.title = detail.description();
    if (detail.has_isprotect()) row.is_protect = detail.isprotect();
    if (detail.has_sort()) row.sort = detail.sort();
    if (detail.has_codec()) row.codec = detail.codec();
    if (detail.has_style()) row.style = detail.style();
    if (detail.has_submemberonly()) row.sub_member_only = detail.submemberonly();
    if (detail.has_istextlimit()) row.is_text_limit = detail.istextlimit();
    if (detail.has_textlimitintervel()) row.text_limit_intervel = detail.textlimitintervel();
    if (detail.has_textlimitguestonly()) row.text_limit_guest_only = detail.textlimitguestonly();
    if (detail.has_isguestlimit()) row.is_guest_limit = detail.isguestlimit();
    if (detail.has_guestmaxtext()) row.guest_max_text = detail.guestmaxtext();
    if (detail.has_guestwaittime()) row.guest_wait_time = detail.guestwaittime();
    if (detail.has_guestjoinmicqueue()) row.guest_join_mic_queue = detail.guestjoinmicqueue();
    if (detail.has_guestnospeak()) row.guest_no_speak = detail.guestnospeak();
    if (detail.has_guestnoenter()) row.guest_no_enter = detail.guestnoenter();
    if (detail.has_topaccesslimit()) row.topAccessLimit = detail.topaccesslimit();
  });
  return record;
}

std::int32_t ImReceivedPakHandler::SessionFaceAck(const pb::ZProto& envelope, BizDataArray&) {
  const auto& ack = envelope.sessionfaceack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  const auto top = getSubChannelInfo(ack.topdetail());
  auto& directory = DBCenter::ShareDBCenter()->channelDirectory();
  const auto topSid = services_.channel->topSid();
  const auto stored = directory.GetChannel(topSid);
  DBTChannel channel = stored.value_or(DBTChannel{});
  channel.sid = topSid;
  channel.topSid = topSid;
  channel.asid = services_.channel->asid();
  // A face without a title keeps the name the channel had: a game's channel is named after its
  // game when it is joined and the service never sends that name, so an empty title here would
  // lose it for good and leave the channel a blank row in the recent list.
  if (top && top->title && !top->title->empty()) channel.title = *top->title;
  // A face without a logo keeps the stored one: the face of most channels names none, and taking
  // its empty address would blank the logo the directory had given every such channel, in the
  // recent list and the favourites alike, each time the channel is joined.
  if (!ack.url().empty()) channel.logoUrl = ack.url();
  addOrUpdateChannel(directory, channel, stored.has_value());
  auto& subChannels = DBCenter::ShareDBCenter()->subChannels();
  for (const auto sid : ack.textdisabledsubsessionlist()) {
    subChannels.UpdateSubchannel(
        editSubchannel(static_cast<std::int32_t>(sid), [](DBTSubchannel& row) { row.text_limit_mode = 2; }));
  }
  for (const auto sid : ack.guesttextdisabledsubsessionlist()) {
    subChannels.UpdateSubchannel(
        editSubchannel(static_cast<std::int32_t>(sid), [](DBTSubchannel& row) { row.text_limit_mode = 3; }));
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::SubsessionListAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.subsessionlistack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  const auto pid = static_cast<std::int32_t>(ack.pid());
  std::vector<std::shared_ptr<DBTSubchannel>> records;
  for (const auto id : ack.subsessionids()) {
    const auto sid = static_cast<std::int32_t>(id);
    auto record = editSubchannel(sid, [&](DBTSubchannel& row) {
      row.pid = pid;
      row.sid = sid;
    });
    records.push_back(record);
    data.emplace_back(std::move(record));
  }
  DBCenter::ShareDBCenter()->subChannels().SaveSubchannel(records);
  return 0;
}

std::int32_t ImReceivedPakHandler::SubsessionListallAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.subsessionlistallack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  services_.channel->addFlags(8);
  const auto now = nowUnix();
  const auto topSid = services_.channel->topSid();
  std::vector<std::shared_ptr<DBTSubchannel>> records;
  for (const auto& pair : ack.idlist()) {
    if (pair.pid() == 0) continue;
    const auto sid = static_cast<std::int32_t>(pair.sid());
    auto record = editSubchannel(sid, [&](DBTSubchannel& row) {
      row.sid = sid;
      row.pid = static_cast<std::int32_t>(pair.pid());
      row.top_sid = topSid;
      row.time_stamp = now;
    });
    records.push_back(record);
    data.emplace_back(record);
  }
  DBCenter::ShareDBCenter()->subChannels().SaveSubchannel(records, topSid);
  return 0;
}

std::int32_t ImReceivedPakHandler::SubsessionNamesAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.subsessionnamesack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  std::vector<std::int32_t> answered;
  for (const auto& entry : ack.sessionnames()) {
    const auto sid = static_cast<std::int32_t>(entry.sid());
    data.emplace_back(editSubchannel(sid, [&](DBTSubchannel& row) {
      row.sid = sid;
      if (entry.has_sessionname() && !entry.sessionname().empty()) row.title = entry.sessionname();
      row.is_protect = entry.haspassword();
      row.sort = entry.sort();
    }));
    answered.push_back(sid);
  }
  DBCenter::ShareDBCenter()->subChannels().SaveSubchannelNames(answered);
  return 0;
}

std::int32_t ImReceivedPakHandler::SubsessionDetailAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.subsessiondetailack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  const auto& detail = ack.sessiondetail();
  if (detail.sid() == 0) return 0;
  const auto codec = static_cast<std::int32_t>(detail.codec());
  services_.audio->keepPlayerUsingHighQuality(codec != 0 && codec != 3);
  auto record = getSubChannelInfo(detail);
  DBCenter::ShareDBCenter()->subChannels().SaveSubchannel(record);
  data.emplace_back(std::move(record));
  return 0;
}

std::int32_t ImReceivedPakHandler::SubsessionDetailChanged(const pb::ZProto& envelope, BizDataArray& data) {
  if (auto record = getSubChannelInfo(envelope.subsessiondetailchanged().sessiondetail())) {
    DBCenter::ShareDBCenter()->subChannels().SaveSubchannel(record);
    data.emplace_back(std::move(record));
  }
  return 0;
}

std::int32_t ImReceivedPakHandler::SubsessionChanged(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.subsessionchanged();
  const auto result = resultOf(ack);
  data.emplace_back(static_cast<std::int32_t>(ack.newsid()));
  // A refused move leaves the user where they are.
  if (result == 0) services_.channel->setCurrentSid(static_cast<std::int32_t>(ack.newsid()));
  return result;
}

std::int32_t ImReceivedPakHandler::SessionPwdAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.sessionpwdack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  std::shared_ptr<ChannelPwdInfo> previous;
  for (const auto id : ack.sessionpwds()) {
    auto record = std::make_shared<ChannelPwdInfo>();
    record->sid = static_cast<std::int32_t>(id);
    if (previous) previous->parent = record;
    data.emplace_back(record);
    previous = record;
  }
  return 0;
}

std::optional<std::vector<std::shared_ptr<ChannelMember>>> ImReceivedPakHandler::saveSessionUserInfo(
    const google::protobuf::RepeatedPtrField<pb::SessionUserInfo>& list, bool saveToDB) {
  if (list.empty()) return std::nullopt;
  auto& buffer = DBCenter::ShareDBCenter()->members();
  if (saveToDB) {
    buffer.clearAllMemberAndRoleBufferForOverFlow();
  } else {
    buffer.clearMemberAndRoleNotInListForOverFlow();
  }
  std::vector<const pb::SessionUserInfo*> entries;
  std::vector<std::int32_t> uids;
  entries.reserve(static_cast<std::size_t>(list.size()));
  uids.reserve(static_cast<std::size_t>(list.size()));
  for (const auto& entry : list) {
    if (!entry.has_userinfo() || !entry.userinfo().has_uid()) continue;
    entries.push_back(&entry);
    uids.push_back(static_cast<std::int32_t>(entry.userinfo().uid()));
  }
  // A uid listed twice counts once, at its first place. Lists seldom repeat one: look before sifting.
  auto sorted = uids;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    std::unordered_set<std::int32_t> seen(uids.size());
    std::size_t kept = 0;
    for (std::size_t at = 0; at < uids.size(); ++at) {
      if (!seen.insert(uids[at]).second) {
        Utils::logf(LogModule::kService, LogLevel::kDebug, "duplicate channel member: {} (saveToDB={})",
                    static_cast<std::uint32_t>(uids[at]), saveToDB ? 1 : 0);
        continue;
      }
      entries[kept] = entries[at];
      uids[kept] = uids[at];
      ++kept;
    }
    entries.resize(kept);
    uids.resize(kept);
  }
  // Each member and role record is filled through the buffer, which files a changed record as a new
  // version (the main thread may be reading the one it holds) and keeps one the list leaves as it was.
  // A member's every field comes from the list; a role adds the listed grants to those it had.
  const auto topSid = services_.channel->topSid();
  // Only the own user's role is kept (setUidMyRole does nothing for anyone else): the own id is read
  // once, not under the store's lock for every member.
  const auto ownUid = DBCenter::ShareDBCenter()->ownUid();
  std::vector<std::shared_ptr<ChannelMember>> members;
  std::vector<std::shared_ptr<ChannelRole>> roles;
  members.reserve(entries.size());
  roles.reserve(entries.size());
  std::vector<std::pair<std::int32_t, std::int32_t>> grants;
  for (std::size_t at = 0; at < entries.size(); ++at) {
    const auto& entry = *entries[at];
    const auto id = uids[at];
    const auto& info = entry.userinfo();
    members.push_back(buffer.generateOneChannelMember(id, [&info, id](ChannelMember& member) {
      member.uid = id;
      member.nickname = info.nickname();
      member.gender = static_cast<std::int32_t>(info.gender());
    }));
    grants.clear();
    for (const auto& granted : entry.roles()) {
      if (!granted.has_sid() || !granted.has_role()) continue;
      grants.emplace_back(static_cast<std::int32_t>(granted.sid()), static_cast<std::int32_t>(granted.role()));
    }
    if (grants.empty()) grants.emplace_back(topSid, 25);
    auto role = buffer.generateOneChannelRole(id, [&grants](ChannelRole& record) {
      for (const auto& [sid, value] : grants) record.addRole(value, sid);
    });
    if (id == ownUid) buffer.setUidMyRole(id, *role, topSid);
    roles.push_back(std::move(role));
  }
  if (saveToDB) {
    buffer.SaveChannelMemberList(members);
    buffer.SaveMemberRoleList(topSid, std::move(roles));
    buffer.setStateOfGetUserList();
  }
  return members;
}

std::int32_t ImReceivedPakHandler::SubsessionUserListAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.subsessionuserlistack();
  const auto result = resultOf(ack);
  if (result != 0) {
    Utils::consoleLog(fmt::format("failed={}", result));
    return result;
  }
  const auto sid = static_cast<std::int32_t>(ack.subsessionid());
  if (sid != services_.channel->currentSid()) return 2;
  if (auto members = saveSessionUserInfo(ack.userinfolist(), true))
    for (auto& member : *members) data.emplace_back(std::move(member));
  return sid;
}

std::int32_t ImReceivedPakHandler::SessionUserInfoAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.sessionuserinfoack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  if (auto members = saveSessionUserInfo(ack.userinfolist(), false))
    for (auto& member : *members) data.emplace_back(std::move(member));
  return 0;
}

std::int32_t ImReceivedPakHandler::QuitSessionAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.quitsessionack();
  data.emplace_back(static_cast<std::int32_t>(ack.topsid()));
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::SessionEvent(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& event = envelope.sessionevent();
  data.emplace_back(static_cast<std::int32_t>(event.sid()));
  // Without the field, or with a value outside 1..5 (kept among the unknown fields), the event is
  // its default: 1, an unknown error, on which the channel is left.
  return static_cast<std::int32_t>(event.event());
}

std::int32_t ImReceivedPakHandler::SessionOnlineCountAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.sessiononlinecountack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  if (ack.countlist_size() == 0) return 0;
  data.emplace_back(std::vector<pb::SessionOnlineCountAck_SessionOnlineCount>(ack.countlist().begin(),
                                                                              ack.countlist().end()));
  auto store = DBCenter::ShareDBCenter();
  const auto& first = ack.countlist(0);
  store->subChannels().cleanOnLineCountOfSid(static_cast<std::int32_t>(first.sid()));
  services_.channelNav->setChannelOnlineCount(static_cast<std::int32_t>(first.sid()),
                                              static_cast<std::int32_t>(first.count()));
  for (const auto& entry : ack.countlist())
    store->port().setAttr(onlineCountKey(static_cast<std::int32_t>(entry.sid())), Value(static_cast<std::int32_t>(entry.count())));
  return 0;
}

std::int32_t ImReceivedPakHandler::SessionMediaInfoChanged(const pb::ZProto& envelope, BizDataArray&) {
  const auto& notice = envelope.sessionmediainfochanged();
  auto& model = *services_.channel;
  if (notice.has_timestamp()) model.setTimestamp(notice.timestamp());
  // A notice without a type, or with one outside -1..1 (kept among the unknown fields), reads as
  // the field's default -1: its list is removed.
  const auto type = static_cast<std::int32_t>(notice.type());
  const auto servers = serversOf(notice.mediaserverlist());
  switch (type) {
    case 1: model.AddMediaServer(servers); break;
    case 0: model.RenewMediaServer(servers); break;
    default: model.RemoveMediaServer(servers); break;
  }
  return type;
}

std::int32_t ImReceivedPakHandler::IspTypeChanged(const pb::ZProto& envelope, BizDataArray&) {
  // No type, or one outside the set: the field's default, 0.
  return static_cast<std::int32_t>(envelope.newisptype().type());
}

std::int32_t ImReceivedPakHandler::SessionUserRoleChanged(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.sessionuserrolechanged();
  auto& buffer = DBCenter::ShareDBCenter()->members();
  const auto uid = static_cast<std::int32_t>(notice.uid());
  if (uid != ownUid() && !buffer.GetMemberByUid(uid)) return 0;
  // Only uid 0 names nobody: an id of 2^31 and above (held here as a negative number) is a user like
  // any other. A notice without a role changes nothing, and neither does one without a channel: its
  // sid would read 0 and file the role under a channel 0 that no channel has.
  if (notice.uid() == 0 || !notice.has_role() || !notice.has_sid()) return 0;
  const auto sid = static_cast<std::int32_t>(notice.sid());
  const auto role = static_cast<std::int32_t>(notice.role());
  auto& model = *services_.channel;
  // The top channel goes by its id or by its other id, the short number the join answer gave: a role
  // there replaces all of the user's roles. That short number is held in asid; the model's topAsid
  // is never given a value and reads 0, so comparing with it would file a role given for the top
  // channel by its short number as a sub-channel role beside the user's old ones, and would take a
  // notice naming channel 0 for the top channel. A manager (150) of a sub-channel is a member (100)
  // of the top channel as well, and keeps the 150 in the sub-channel itself: recording only the 100
  // would take the new manager's rights and manager icon away in the very sub-channel he was given
  // them for, until the next member list.
  const bool wholeChannel = sid == model.asid() || sid == model.topSid();
  const auto topSid = model.topSid();
  // The record held, or a new one, filled as a new version.
  const auto record = buffer.generateOneChannelRole(uid, [&](ChannelRole& filled) {
    if (wholeChannel) {
      filled.roleAndSidDic.clear();
    } else if (role == 150) {
      filled.addRole(100, topSid);
    }
    filled.addRole(role, sid);
  });
  buffer.setUidMyRole(uid, *record, sid);
  data.emplace_back(record);
  return 0;
}

// A capability or text-limit notice without a sub-channel (no sid, or 0, which no sub-channel has)
// would make or edit a record 0: it changes no record, and the listeners hear its code with no
// record (the room redraws nothing).
bool ImReceivedPakHandler::namesASubChannel(bool hasSid, std::int32_t sid, std::string_view notice) const {
  if (hasSid && sid != 0) return true;
  Utils::logf(LogModule::kChannel, LogLevel::kWarning, "{} notice without a sub-channel: no record changed", notice);
  return false;
}

// A capability or text-limit notice without its value (none, or one outside its set, kept aside when
// read) says nothing about the sub-channel: taking it would make or touch the record and hand it on,
// so the room redraws for a change that never came. It changes no record; the listeners hear
// kNoResult with nothing to redraw.
bool ImReceivedPakHandler::carriesItsValue(bool hasValue, std::string_view notice) const {
  if (hasValue) return true;
  Utils::logf(LogModule::kChannel, LogLevel::kWarning, "{} notice without its value: no record changed", notice);
  return false;
}

std::int32_t ImReceivedPakHandler::SessionUserCapabilityChanged(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.sessionusercapabilitychanged();
  const auto sid = static_cast<std::int32_t>(notice.sid());
  const auto code = notice.has_capability() ? static_cast<std::int32_t>(notice.capability()) : kNoResult;
  if (!namesASubChannel(notice.has_sid(), sid, "capability")) return code;
  if (!carriesItsValue(notice.has_capability(), "capability")) return code;
  auto record = editSubchannel(sid, [sid, code](DBTSubchannel& row) {
    row.sid = sid;
    if (code == 0 || code == 1) row.deny_text = code;
    if (code == 2 || code == 3) row.deny_voice = code - 2;
  });
  DBCenter::ShareDBCenter()->subChannels().SaveSubchannel(record);
  data.emplace_back(record);
  return code;
}

std::int32_t ImReceivedPakHandler::SessionTextLimitModeChanged(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.sessiontextlimitmodechanged();
  const auto sid = static_cast<std::int32_t>(notice.sid());
  const auto mode = notice.has_textlimitmode() ? static_cast<std::int32_t>(notice.textlimitmode()) : kNoResult;
  if (!namesASubChannel(notice.has_sid(), sid, "text limit")) return mode;
  if (!carriesItsValue(notice.has_textlimitmode(), "text limit")) return mode;
  auto record = editSubchannel(sid, [sid, mode](DBTSubchannel& row) {
    row.sid = sid;
    row.text_limit_mode = mode;
  });
  DBCenter::ShareDBCenter()->subChannels().SaveSubchannel(record);
  data.emplace_back(record);
  return mode;
}

// The answer's result code is not read (every code reaches the room as 0). An answer without one, or
// whose record lacks the user it is about, never gets here: the link refuses it (RequiredFields), so
// a cut or out-of-set answer never moves the person into a sub-channel.
std::int32_t ImReceivedPakHandler::SessionUserSubsessionAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.sessionusersubsessionack();
  Utils::consoleLog(fmt::format("uid={},sid={},ssid={}", ack.info().uid(), ack.info().topsid(), ack.info().subsid()));
  data.emplace_back(ack);
  return 0;
}

// Notices and an answer handed to the screens as they are: the channel room keeps the microphone
// queue itself.
#define ZORVA_PASS_ON(Kind, getter)                                                          \
  std::int32_t ImReceivedPakHandler::Kind(const pb::ZProto& envelope, BizDataArray& data) { \
    data.emplace_back(envelope.getter());                                                    \
    return 0;                                                                                \
  }

ZORVA_PASS_ON(SessionMicqueueDisable, sessionmicqueuedisable)
ZORVA_PASS_ON(SessionMicqueueDrag, sessionmicqueuedrag)
ZORVA_PASS_ON(SessionMicqueueLeave, sessionmicqueueleave)
ZORVA_PASS_ON(SessionMicqueueJoin, sessionmicqueuejoin)
ZORVA_PASS_ON(SessionMicqueueKick, sessionmicqueuekick)
ZORVA_PASS_ON(SessionMicqueueKickAll, sessionmicqueuekickall)
ZORVA_PASS_ON(SessionMicqueueDoubleTime, sessionmicqueuedoubletime)
ZORVA_PASS_ON(SessionMicqueueMute, sessionmicqueuemute)
ZORVA_PASS_ON(SessionMicqueueMove, sessionmicqueuemove)
ZORVA_PASS_ON(SessionMicqueueTurn, sessionmicqueueturn)
ZORVA_PASS_ON(SessionMicqueueTimeout, sessionmicqueuetimeout)
ZORVA_PASS_ON(SessionMicqueueTop, sessionmicqueuetop)
ZORVA_PASS_ON(SessionMicqueueNotify, sessionmicqueuelistnotify)
ZORVA_PASS_ON(ImQueryUserChannelAck, imqueryuserchannelack)
ZORVA_PASS_ON(ApplicationDownLink, applicationdownlink)

#undef ZORVA_PASS_ON

std::int32_t ImReceivedPakHandler::FavoriteAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.favoriteack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  auto& directory = DBCenter::ShareDBCenter()->channelDirectory();
  std::vector<DBTChannel> channels;
  for (const auto& item : ack.favoritelist()) {
    const auto sid = static_cast<std::int32_t>(item.sid());
    const auto stored = directory.GetChannel(sid);
    DBTChannel channel = stored.value_or(DBTChannel{});
    // A favourite listed without a description keeps the stored title, as the face answer does: a
    // game's channel carries the name of its game, which the service never sends, and taking the
    // empty text would leave it a blank row in the favourites and every other list that shows it.
    if (!item.description().empty()) channel.title = item.description();
    // A favourite listed without a logo keeps the stored one: the directory's lists and the face
    // answer give the channel its logo, and the favourite list names none for most channels, so
    // taking its empty address would blank the logo of every favourite on every list that shows it.
    if (!item.url().empty()) channel.logoUrl = item.url();
    channel.sid = sid;
    channel.asid = static_cast<std::int64_t>(item.asid());
    addOrUpdateChannel(directory, channel, stored.has_value());
    channels.push_back(channel);
    data.emplace_back(channel);
  }
  directory.UpdateMyFavorite(channels);
  return 0;
}

std::int32_t ImReceivedPakHandler::GuildAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.guildack();
  const auto result = resultOf(ack);
  if (result != 0) return result;
  auto store = DBCenter::ShareDBCenter();
  auto& directory = store->channelDirectory();
  std::vector<DBTChannel> channels;
  for (const auto& item : ack.guildlist()) {
    const auto sid = static_cast<std::int32_t>(item.sid());
    const auto stored = directory.GetChannel(sid);
    DBTChannel channel = stored.value_or(DBTChannel{});
    channel.title = item.description();
    if (item.has_role()) store->members().setMyRole(static_cast<std::int32_t>(item.role()), sid);
    channel.sid = sid;
    channel.asid = static_cast<std::int64_t>(item.asid());
    addOrUpdateChannel(directory, channel, stored.has_value());
    channels.push_back(channel);
    data.emplace_back(channel);
  }
  directory.UpdateGuild(channels);
  return 0;
}

}  // namespace zorva
