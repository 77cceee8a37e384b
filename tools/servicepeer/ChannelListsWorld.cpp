#include "tools/servicepeer/ChannelListsWorld.h"

#include <string>

#include "tools/servicepeer/ChannelWorld.h"

namespace zorva::servicepeer {
namespace {

constexpr std::uint32_t kDemoGuildRole = pb::ChannelRole200;

const ChannelListsWorld::Lists& emptyLists() {
  static const ChannelListsWorld::Lists none;
  return none;
}

}  // namespace

const ChannelListsWorld::Lists& ChannelListsWorld::demoAccountLists() {
  static const Lists lists{
      .favourites = {{87004, 8704, "午夜K歌房"}, {ChannelWorld::kDemoChannel.topSid, ChannelWorld::kDemoChannel.asid,
                                                 ChannelWorld::kDemoChannelName}},
      .guild = {{ChannelWorld::kDemoChannel.topSid, ChannelWorld::kDemoChannel.asid, ChannelWorld::kDemoChannelName, kDemoGuildRole},
                {87006, 8706, "深夜电台", pb::ChannelRole100}},
  };
  return lists;
}

ChannelListsWorld::ChannelListsWorld(ServicePeer& peer, std::map<std::uint32_t, Lists> byUid)
    : byUid_(std::move(byUid)), handlers_(peer) {
  for (const int uri : {pb::ZProto_TypeFavoriteReq, pb::ZProto_TypeGuildReq}) {
    handlers_.on(uri, [this](const pb::ZProto& request, SessionId session) {
      const auto uid = handlers_.peer().uidOf(session);
      for (const auto& reply : answer(request, uid)) {
        handlers_.send(session, reply);
        const bool favourites = reply.uri() == pb::ZProto_TypeFavoriteAck;
        const int count = favourites ? reply.favoriteack().favoritelist_size() : reply.guildack().guildlist_size();
        handlers_.record(std::string(favourites ? "favourite" : "guild") + " channels of " + std::to_string(uid) + " sent: " +
                         std::to_string(count));
      }
    });
  }
}

pb::ZProto ChannelListsWorld::favouriteAnswer(const Lists& lists) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeFavoriteAck);
  auto* ack = envelope.mutable_favoriteack();
  ack->set_result(pb::FavoriteAck_Result_ResultSuccess);
  for (const auto& entry : lists.favourites) {
    auto* item = ack->add_favoritelist();
    item->set_sid(entry.sid);
    item->set_asid(entry.asid);
    item->set_description(entry.name);
  }
  return envelope;
}

pb::ZProto ChannelListsWorld::guildAnswer(const Lists& lists) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeGuildAck);
  auto* ack = envelope.mutable_guildack();
  ack->set_result(pb::GuildAck_Result_ResultSuccess);
  for (const auto& entry : lists.guild) {
    auto* item = ack->add_guildlist();
    item->set_sid(entry.sid);
    item->set_asid(entry.asid);
    item->set_description(entry.name);
    if (pb::ChannelRole_IsValid(static_cast<int>(entry.role))) item->set_role(static_cast<pb::ChannelRole>(entry.role));
  }
  return envelope;
}

std::vector<pb::ZProto> ChannelListsWorld::answer(const pb::ZProto& request, std::uint32_t uid) {
  const auto found = byUid_.find(uid);
  const Lists& lists = found == byUid_.end() ? emptyLists() : found->second;
  std::vector<pb::ZProto> out;
  std::lock_guard lock(mutex_);
  if (request.uri() == pb::ZProto_TypeFavoriteReq) {
    ++favouriteRequests_;
    out.push_back(favouriteAnswer(lists));
  } else if (request.uri() == pb::ZProto_TypeGuildReq) {
    ++guildRequests_;
    out.push_back(guildAnswer(lists));
  } else {
    return out;
  }
  lastAskedBy_ = uid;
  return out;
}

int ChannelListsWorld::favouriteRequests() const {
  std::lock_guard lock(mutex_);
  return favouriteRequests_;
}

int ChannelListsWorld::guildRequests() const {
  std::lock_guard lock(mutex_);
  return guildRequests_;
}

std::uint32_t ChannelListsWorld::lastAskedBy() const {
  std::lock_guard lock(mutex_);
  return lastAskedBy_;
}

}  // namespace zorva::servicepeer
