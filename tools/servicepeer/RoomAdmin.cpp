// The demonstration channel's administrator: what the first member does to the people in the
// channel, and the notices the service sends them for it. Each deed changes the room's own state
// first (the queue, its switches, a sub-channel's name, who is in the channel), then tells the
// clients it concerns, and notes itself in the peer's record of deeds.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "tools/servicepeer/RoomWorld.h"

namespace zorva::servicepeer {
namespace {

struct AdminDeedName {
  RoomWorld::AdminDeed deed;
  const char* name;
};

constexpr AdminDeedName kAdminDeedNames[] = {
    {RoomWorld::AdminDeed::DragIntoQueue, "drag"},
    {RoomWorld::AdminDeed::MoveToTop, "top"},
    {RoomWorld::AdminDeed::MoveDown, "down"},
    {RoomWorld::AdminDeed::DoubleTime, "double"},
    {RoomWorld::AdminDeed::Mute, "mute"},
    {RoomWorld::AdminDeed::Unmute, "unmute"},
    {RoomWorld::AdminDeed::KickFromQueue, "kick-queue"},
    {RoomWorld::AdminDeed::KickAll, "kick-all"},
    {RoomWorld::AdminDeed::DisableQueue, "disable"},
    {RoomWorld::AdminDeed::EnableQueue, "enable"},
    {RoomWorld::AdminDeed::MakeManager, "manager"},
    {RoomWorld::AdminDeed::MakeManagerByNumber, "manager-by-number"},
    {RoomWorld::AdminDeed::DenyText, "deny-text"},
    {RoomWorld::AdminDeed::AllowText, "allow-text"},
    {RoomWorld::AdminDeed::ManagersOnlyText, "managers-text"},
    {RoomWorld::AdminDeed::FreeText, "free-text"},
    {RoomWorld::AdminDeed::RenameSub, "rename"},
    {RoomWorld::AdminDeed::RenewMedia, "renew-media"},
    {RoomWorld::AdminDeed::FlowersOff, "flowers-off"},
    {RoomWorld::AdminDeed::FlowersOn, "flowers-on"},
    {RoomWorld::AdminDeed::RemoveFlowerApp, "flowers-app-off"},
    {RoomWorld::AdminDeed::AddFlowerApp, "flowers-app-on"},
    {RoomWorld::AdminDeed::KickFromSub, "kick-sub"},
    {RoomWorld::AdminDeed::KickFromChannel, "kick-channel"},
    {RoomWorld::AdminDeed::MakeSubManager, "sub-manager"},
};

pb::ZProto adminEnvelope(pb::ZProto_Type uri) {
  pb::ZProto envelope;
  envelope.set_uri(uri);
  return envelope;
}

}  // namespace

const char* RoomWorld::adminDeedName(AdminDeed deed) {
  for (const auto& entry : kAdminDeedNames)
    if (entry.deed == deed) return entry.name;
  return "?";
}

RoomWorld::AdminScript RoomWorld::adminScriptFromText(const char* text) {
  AdminScript script;
  if (text == nullptr) return script;
  const std::string all(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    const auto end = std::min(all.find(',', start), all.size());
    const std::string part = all.substr(start, end - start);
    start = end + 1;
    const auto at = part.find('@');
    if (at == std::string::npos) continue;
    const std::string kind = part.substr(0, at);
    const std::string seconds = part.substr(at + 1);
    char* rest = nullptr;
    const long value = std::strtol(seconds.c_str(), &rest, 10);
    if (seconds.empty() || !rest || *rest != '\0' || value < 0 || value >= 86400) continue;
    for (const auto& entry : kAdminDeedNames) {
      if (kind == entry.name) script.emplace_back(entry.deed, std::chrono::seconds(value));
    }
  }
  return script;
}

bool RoomWorld::adminDoes(AdminDeed deed) {
  bool done = false;
  handlers_->perform([&] { done = doAdminDeed(deed); });
  return done;
}

std::uint32_t RoomWorld::adminUid() const { return options_.members.empty() ? 0 : options_.members.front().uid; }

std::uint32_t RoomWorld::turnSecondsLeft() const {
  const auto spent = std::chrono::duration_cast<std::chrono::seconds>(handlers_->clock()->now() - turnStart_);
  return spent >= turnLength_ ? 0 : static_cast<std::uint32_t>((turnLength_ - spent).count());
}

bool RoomWorld::doAdminDeed(AdminDeed deed) {
  const auto top = options_.topSid;
  const auto admin = adminUid();
  // The signed-in clients the deed can concern: in the top channel, or anywhere in the channel.
  std::vector<std::pair<SessionId, Client>> inTop, anywhere;
  for (const auto& [session, client] : clients_) {
    if (client.uid == 0) continue;
    anywhere.emplace_back(session, client);
    if (client.sid == top) inTop.emplace_back(session, client);
  }
  const auto noted = [&](const std::string& what) {
    handlers_->record(std::string("admin ") + adminDeedName(deed) + ": " + what);
    return true;
  };
  const auto queued = [&](std::uint32_t uid) { return std::find(queue_.begin(), queue_.end(), uid); };
  switch (deed) {
    case AdminDeed::DragIntoQueue: {
      bool any = false;
      for (const auto& [session, client] : inTop) {
        if (queued(client.uid) != queue_.end()) continue;
        queue_.push_back(client.uid);
        auto drag = adminEnvelope(pb::ZProto_TypeSessionMicqueueDrag);
        auto* notice = drag.mutable_sessionmicqueuedrag();
        notice->set_channelid(top);
        notice->set_adminuid(admin);
        notice->set_uid(client.uid);
        toChannel(drag);
        if (queue_.size() == 1) startTurn();
        any = noted(std::to_string(client.uid));
      }
      return any;
    }
    case AdminDeed::MoveToTop:
    case AdminDeed::MoveDown: {
      bool any = false;
      for (const auto& [session, client] : inTop) {
        const auto at = queued(client.uid);
        if (at == queue_.end() || at == queue_.begin()) continue;
        const auto uid = client.uid;
        if (deed == AdminDeed::MoveToTop) {
          queue_.erase(at);
          queue_.insert(queue_.begin() + 1, uid);
          auto moved = adminEnvelope(pb::ZProto_TypeSessionMicqueueTop);
          moved.mutable_sessionmicqueuetop()->set_channelid(top);
          moved.mutable_sessionmicqueuetop()->set_uid(uid);
          toChannel(moved);
        } else {
          if (at + 1 == queue_.end()) continue;
          std::iter_swap(at, at + 1);
          auto moved = adminEnvelope(pb::ZProto_TypeSessionMicqueueMove);
          auto* notice = moved.mutable_sessionmicqueuemove();
          notice->set_channelid(top);
          notice->set_uid(uid);
          notice->set_isdown(true);
          toChannel(moved);
        }
        any = noted(std::to_string(uid));
      }
      return any;
    }
    case AdminDeed::DoubleTime: {
      if (queue_.empty() || inTop.empty()) return false;
      // The turn under way lasts a whole turn longer: its end moves with it.
      turnLength_ += options_.turn;
      const auto turn = ++turnNumber_;
      const auto left = turnSecondsLeft();
      handlers_->after(std::chrono::seconds(left), [this, turn] {
        if (turn == turnNumber_) nextTurn();
      });
      auto longer = adminEnvelope(pb::ZProto_TypeSessionMicqueueDoubleTime);
      auto* notice = longer.mutable_sessionmicqueuedoubletime();
      notice->set_channelid(top);
      notice->set_adminuid(admin);
      notice->set_uid(queue_.front());
      notice->set_time(left);
      toChannel(longer);
      return noted(std::to_string(queue_.front()) + " has " + std::to_string(left) + " s");
    }
    case AdminDeed::Mute:
    case AdminDeed::Unmute: {
      if (inTop.empty()) return false;
      queueMuted_ = deed == AdminDeed::Mute;
      auto mute = adminEnvelope(pb::ZProto_TypeSessionMicqueueMute);
      auto* notice = mute.mutable_sessionmicqueuemute();
      notice->set_channelid(top);
      notice->set_uid(admin);
      notice->set_ismute(queueMuted_);
      notice->set_time(queue_.empty() ? 0 : turnSecondsLeft());
      toChannel(mute);
      return noted(queueMuted_ ? "muted" : "unmuted");
    }
    case AdminDeed::KickFromQueue: {
      bool any = false;
      for (const auto& [session, client] : inTop) {
        const auto at = queued(client.uid);
        if (at == queue_.end()) continue;
        const bool wasSpeaking = at == queue_.begin();
        queue_.erase(at);
        auto kick = adminEnvelope(pb::ZProto_TypeSessionMicqueueKick);
        auto* notice = kick.mutable_sessionmicqueuekick();
        notice->set_channelid(top);
        notice->set_adminuid(admin);
        notice->set_uid(client.uid);
        toChannel(kick);
        if (wasSpeaking) startTurn();
        any = noted(std::to_string(client.uid));
      }
      return any;
    }
    case AdminDeed::KickAll: {
      if (inTop.empty()) return false;
      queue_.clear();
      ++turnNumber_;  // the turn under way ends with the queue
      auto kick = adminEnvelope(pb::ZProto_TypeSessionMicqueueKickAll);
      kick.mutable_sessionmicqueuekickall()->set_channelid(top);
      kick.mutable_sessionmicqueuekickall()->set_adminuid(admin);
      toChannel(kick);
      // The simulated members line up again after a turn's time.
      handlers_->after(options_.turn, [this] {
        for (const auto& member : options_.members) {
          if (std::find(queue_.begin(), queue_.end(), member.uid) == queue_.end()) joinQueue(member.uid);
        }
      });
      return noted("the queue emptied");
    }
    case AdminDeed::DisableQueue:
    case AdminDeed::EnableQueue: {
      if (inTop.empty()) return false;
      queueDisabled_ = deed == AdminDeed::DisableQueue;
      auto disable = adminEnvelope(pb::ZProto_TypeSessionMicqueueDisable);
      auto* notice = disable.mutable_sessionmicqueuedisable();
      notice->set_channelid(top);
      notice->set_adminuid(admin);
      notice->set_isdisable(queueDisabled_);
      toChannel(disable);
      return noted(queueDisabled_ ? "the queue closed" : "the queue open");
    }
    case AdminDeed::MakeManager:
    case AdminDeed::MakeManagerByNumber: {
      // The service names the top channel in a role notice by either of its ids.
      const auto named = deed == AdminDeed::MakeManager ? top : options_.asid;
      for (const auto& [session, client] : anywhere) {
        auto role = adminEnvelope(pb::ZProto_TypeSessionUserRoleChanged);
        auto* notice = role.mutable_sessionuserrolechanged();
        notice->set_uid(client.uid);
        notice->set_sid(named);
        notice->set_role(pb::ChannelRole200);
        managers_.insert(client.uid);
        handlers_->send(session, role);
        noted(std::to_string(client.uid));
      }
      return !anywhere.empty();
    }
    case AdminDeed::MakeSubManager: {
      // A member of the channel first (a role for the top channel replaces all of a person's
      // roles), then the manager of the sub-channel he sits in.
      bool any = false;
      for (const auto& [session, client] : anywhere) {
        if (client.sid == top) continue;
        for (const auto& [sid, granted] : {std::pair{top, pb::ChannelRole100}, std::pair{client.sid, pb::ChannelRole175}}) {
          auto role = adminEnvelope(pb::ZProto_TypeSessionUserRoleChanged);
          auto* notice = role.mutable_sessionuserrolechanged();
          notice->set_uid(client.uid);
          notice->set_sid(sid);
          notice->set_role(granted);
          handlers_->send(session, role);
        }
        subManagers_[client.uid] = client.sid;
        noted(std::to_string(client.uid) + " in " + std::to_string(client.sid));
        any = true;
      }
      return any;
    }
    case AdminDeed::DenyText:
    case AdminDeed::AllowText: {
      for (const auto& [session, client] : anywhere) {
        auto capability = adminEnvelope(pb::ZProto_TypeSessionUserCapabilityChanged);
        auto* notice = capability.mutable_sessionusercapabilitychanged();
        notice->set_uid(client.uid);
        notice->set_sid(client.sid);
        notice->set_capability(deed == AdminDeed::DenyText ? pb::Capability1 : pb::Capability0);
        handlers_->send(session, capability);
        noted(std::to_string(client.uid) + " in " + std::to_string(client.sid));
      }
      return !anywhere.empty();
    }
    case AdminDeed::ManagersOnlyText:
    case AdminDeed::FreeText: {
      if (anywhere.empty()) return false;
      for (const auto& [session, client] : anywhere) {
        auto mode = adminEnvelope(pb::ZProto_TypeSessionTextLimitModeChanged);
        auto* notice = mode.mutable_sessiontextlimitmodechanged();
        notice->set_sid(client.sid);
        notice->set_textlimitmode(deed == AdminDeed::ManagersOnlyText
                                      ? pb::SessionTextLimitModeChanged_TextLimitMode_TextLimitModeManagersOnly
                                      : pb::SessionTextLimitModeChanged_TextLimitMode_TextLimitModeFree);
        handlers_->send(session, mode);
      }
      return noted(deed == AdminDeed::ManagersOnlyText ? "managers only" : "everyone");
    }
    case AdminDeed::RenameSub: {
      if (options_.subs.empty() || anywhere.empty()) return false;
      auto& renamed = options_.subs.front();
      renamed.name += "·新";
      auto changed = adminEnvelope(pb::ZProto_TypeSubsessionDetailChanged);
      auto* detail = changed.mutable_subsessiondetailchanged()->mutable_sessiondetail();
      detail->set_sid(renamed.sid);
      detail->set_pid(parentOf(renamed));
      detail->set_description(renamed.name);
      detail->set_isprotect(!renamed.password.empty());
      detail->set_style(renamed.queue ? pb::SessionDetail_Style_StyleQueue : pb::SessionDetail_Style_StyleFree);
      for (const auto& [session, client] : anywhere) handlers_->send(session, changed);
      return noted(std::to_string(renamed.sid) + " is " + renamed.name);
    }
    case AdminDeed::RenewMedia: {
      if (anywhere.empty()) return false;
      auto media = adminEnvelope(pb::ZProto_TypeSessionMediaInfoChanged);
      auto* servers = media.mutable_sessionmediainfochanged();
      servers->set_type(pb::SessionMediaInfoChangedTypeRenew);
      for (const auto& server : options_.mediaServers) *servers->add_mediaserverlist() = server;
      servers->set_timestamp(static_cast<std::uint32_t>(std::time(nullptr)));
      auto isp = adminEnvelope(pb::ZProto_TypeIspTypeChanged);
      isp.mutable_newisptype()->set_type(pb::IspType0);
      for (const auto& [session, client] : anywhere) {
        handlers_->send(session, media);
        handlers_->send(session, isp);
      }
      return noted(std::to_string(options_.mediaServers.size()) + " media servers");
    }
    case AdminDeed::FlowersOff:
    case AdminDeed::FlowersOn: {
      for (const auto& [session, client] : anywhere) {
        auto config = adminEnvelope(pb::ZProto_TypeFlowerChannelConfigNotify);
        config.mutable_flowerchannelconfignotify()->set_channelid(client.sid);
        config.mutable_flowerchannelconfignotify()->set_isallowed(deed == AdminDeed::FlowersOn);
        handlers_->send(session, config);
        noted(std::to_string(client.uid) + " in " + std::to_string(client.sid));
      }
      return !anywhere.empty();
    }
    case AdminDeed::RemoveFlowerApp:
    case AdminDeed::AddFlowerApp: {
      for (const auto& [session, client] : anywhere) {
        if (deed == AdminDeed::RemoveFlowerApp) {
          handlers_->send(session, adminEnvelope(pb::ZProto_TypeAppRemovedNotify));
        } else {
          handlers_->send(session, adminEnvelope(pb::ZProto_TypeAppAddedNotify));
          auto flowers = adminEnvelope(pb::ZProto_TypeFlowerConfigNotify);
          flowers.mutable_flowerconfignotify()->set_currentcount(client.flowers);
          flowers.mutable_flowerconfignotify()->set_grownperiod(300);
          flowers.mutable_flowerconfignotify()->set_maxcount(5);
          handlers_->send(session, flowers);
        }
        noted(std::to_string(client.uid));
      }
      return !anywhere.empty();
    }
    case AdminDeed::KickFromSub: {
      bool any = false;
      for (const auto& [session, client] : anywhere) {
        if (client.sid == top) continue;
        auto event = adminEnvelope(pb::ZProto_TypeSessionEvent);
        event.mutable_sessionevent()->set_event(pb::SessionEvent_Event_EventKickedFromSubChannel);
        event.mutable_sessionevent()->set_sid(client.sid);
        handlers_->send(session, event);
        // Back in the top channel, with its queue as it is now.
        clients_[session].sid = top;
        auto moved = adminEnvelope(pb::ZProto_TypeSubsessionChanged);
        moved.mutable_subsessionchanged()->set_result(pb::SubSessionChanged_Result_ResultMoved);
        moved.mutable_subsessionchanged()->set_newsid(top);
        handlers_->send(session, moved);
        handlers_->send(session, queueNotice());
        any = noted(std::to_string(client.uid) + " out of " + std::to_string(client.sid));
      }
      return any;
    }
    case AdminDeed::KickFromChannel: {
      for (const auto& [session, client] : anywhere) {
        auto event = adminEnvelope(pb::ZProto_TypeSessionEvent);
        event.mutable_sessionevent()->set_event(pb::SessionEvent_Event_EventKicked);
        event.mutable_sessionevent()->set_sid(top);
        handlers_->send(session, event);
        onLeave(session);
        noted(std::to_string(client.uid));
      }
      return !anywhere.empty();
    }
  }
  return false;
}

}  // namespace zorva::servicepeer
