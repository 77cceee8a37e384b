#include "tools/servicepeer/BasketballWorld.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace zorva::servicepeer {

const std::vector<std::string>& BasketballWorld::lines() {
  static const std::vector<std::string> all{
      "比赛开始，猛龙率先控球", "猛龙中投命中！", "飞鹰快攻上篮得手", "猛龙三分出手——进了！",
      "飞鹰请求暂停",          "飞鹰内线强攻得分", "猛龙抢断后扣篮！",     "飞鹰罚球两罚全中",
  };
  return all;
}

const std::vector<RoomWorld::Member>& BasketballWorld::clubFans() {
  static const std::vector<RoomWorld::Member> fans{{88101, "老猛龙"}, {88102, "飞鹰小迷妹"}, {88103, "篮下铁闸"}};
  return fans;
}

const std::vector<RoomWorld::Member>& BasketballWorld::gameFans() {
  static const std::vector<RoomWorld::Member> fans{{88111, "场边解说阿杰"}, {88112, "看台第一排"}};
  return fans;
}

std::string BasketballWorld::gameTitle() { return std::string(kHomeTeam) + " vs " + kVisitingTeam; }

BasketballWorld::BasketballWorld(ServicePeer& peer) : handlers_(std::make_unique<PeerHandlers>(peer)) {
  RoomWorld::Options club;
  club.topSid = kClubChannel.topSid;
  club.asid = kClubChannel.asid;
  club.title = kClubTitle;
  club.subs = {{kClubSubChannel, kClubLobby, false, ""},
               {kClubTalkSubChannel, kClubTalk, false, ""},
               {kPlayFillSubChannel, kPlayFill, false, ""}};
  club.members = {};
  club.listeners = clubFans();
  for (auto& fan : club.listeners) fan.sid = kClubSubChannel;
  clubRoom_ = std::make_unique<RoomWorld>(peer, std::move(club));
  RoomWorld::Options game;
  game.topSid = kGameChannel.topSid;
  game.asid = kGameChannel.asid;
  game.title = gameTitle();
  game.subs = {{kGameSubChannel, kGameSubChannelName, false, ""}};
  game.members = {};
  game.listeners = gameFans();
  for (auto& fan : game.listeners) fan.sid = kGameSubChannel;
  game.countsOnline = false;  // the crowd is counted below
  gameRoom_ = std::make_unique<RoomWorld>(peer, std::move(game));

  // A join of the game's channel starts the game for that link; leaving or closing stops it.
  handlers_->on(pb::ZProto_TypeJoinSessionReq, [this](const pb::ZProto& request, SessionId session) {
    const auto& join = request.joinsessionreq();
    const auto top = join.topsid();
    std::lock_guard lock(mutex_);
    if (top == kGameChannel.topSid || top == kGameChannel.asid) {
      watching_.insert(session);
      handlers_->record("game " + std::to_string(kMatchId) + " joined by " + std::to_string(handlers_->peer().uidOf(session)) +
                        " at " + std::to_string(join.subsessionid()));
    } else {
      watching_.erase(session);
    }
    if (!watching_.empty() && !timer_) timer_ = handlers_->every(kPushEvery, [this] { push(); });
  });
  // The game's crowd: the room shows it as the number online.
  handlers_->on(pb::ZProto_TypeSessionOnlineCountReq, [this](const pb::ZProto& request, SessionId session) {
    if (request.sessiononlinecountreq().topsid() != kGameChannel.topSid) return;
    {
      std::lock_guard lock(mutex_);
      if (crowdHeld_) {
        crowdAsked_.push_back(session);
        return;
      }
    }
    answerCrowd(session);
  });
  handlers_->on(pb::ZProto_TypeQuitSessionReq, [this](const pb::ZProto&, SessionId session) {
    std::lock_guard lock(mutex_);
    watching_.erase(session);
  });
  handlers_->onClosed([this](SessionId session) {
    std::lock_guard lock(mutex_);
    watching_.erase(session);
  });
}

void BasketballWorld::answerCrowd(SessionId session) {
  std::uint32_t watching = 0;
  {
    std::lock_guard lock(mutex_);
    watching = static_cast<std::uint32_t>(watching_.size());
  }
  pb::ZProto reply;
  reply.set_uri(pb::ZProto_TypeSessionOnlineCountAck);
  auto* ack = reply.mutable_sessiononlinecountack();
  ack->set_result(pb::SessionOnlineCountAck_Result_ResultSuccess);
  for (const auto sid : {kGameChannel.topSid, kGameSubChannel}) {
    auto* count = ack->add_countlist();
    count->set_sid(sid);
    count->set_count(kCrowd + watching);
  }
  handlers_->send(session, reply);
}

void BasketballWorld::holdCrowdCount(bool hold) {
  handlers_->perform([this, hold] {
    std::vector<SessionId> asked;
    {
      std::lock_guard lock(mutex_);
      crowdHeld_ = hold;
      if (!hold) asked.swap(crowdAsked_);
    }
    for (const auto session : asked) answerCrowd(session);
    handlers_->record(hold ? "game crowd count held" : "game crowd count let go");
  });
}

BasketballWorld::~BasketballWorld() {
  handlers_->close();
  clubRoom_.reset();
  gameRoom_.reset();
}

std::string BasketballWorld::nextUpdate() {
  std::lock_guard lock(mutex_);
  const auto& all = lines();
  const auto index = next_++ % all.size();
  nlohmann::json update{{"text", all[index]}, {"time", "第一节 " + std::to_string(10 - static_cast<int>(index)) + ":00"}};
  if (status_ == 0) {
    status_ = 1;
    update["status"] = 1;
  }
  if (index % 2 == 1) {
    (index % 4 == 1 ? home_ : visiting_) += 2;
    update["home_score"] = home_;
    update["visiting_score"] = visiting_;
  }
  return update.dump();
}

void BasketballWorld::push() {
  std::vector<SessionId> to;
  {
    std::lock_guard lock(mutex_);
    to.assign(watching_.begin(), watching_.end());
  }
  if (to.empty()) return;
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeApplicationDownLink);
  auto* down = envelope.mutable_applicationdownlink();
  down->set_pkg(nextUpdate());
  down->set_type(pb::ApplicationDownLinkType0);
  for (const auto session : to) handlers_->send(session, envelope);
  std::lock_guard lock(mutex_);
  ++pushes_;
}

int BasketballWorld::pushes() {
  std::lock_guard lock(mutex_);
  return pushes_;
}

std::string BasketballWorld::gameListJson() {
  std::lock_guard lock(mutex_);
  nlohmann::json game{{"sid", kGameChannel.topSid}, {"subsid", kGameSubChannel}, {"mid", kMatchId},
                      {"start_time", "19:30"},       {"status", status_},           {"relay_site", "现场"},
                      {"type", 1},                   {"h_tid", 11},                 {"h_name", kHomeTeam},
                      {"h_iconUrl", ""},             {"g_tid", 12},                 {"g_name", kVisitingTeam},
                      {"g_iconUrl", ""}};
  if (status_ != 0) {
    game["h_team_score"] = home_;
    game["g_team_score"] = visiting_;
  }
  nlohmann::json page{{"playfill", {kPlayFillSubChannel}},
                      {"club", {{"sid", kClubChannel.topSid}, {"subsid", kClubSubChannel}}},
                      {"games", {game}}};
  return page.dump();
}

std::string BasketballWorld::teamInfoJson() {
  nlohmann::json teams = nlohmann::json::array();
  teams.push_back({{"tid", 11}, {"name", kHomeTeam}, {"iconUrl", ""}, {"type", 1}});
  teams.push_back({{"tid", 12}, {"name", kVisitingTeam}, {"iconUrl", ""}, {"type", 1}});
  return nlohmann::json{{"teams", teams}}.dump();
}

void BasketballWorld::installPages(httplib::Server& server) {
  server.Get("/basketball/gamelist", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(gameListJson(), "application/json; charset=utf-8");
  });
  server.Get("/basketball/teaminfo", [this](const httplib::Request&, httplib::Response& response) {
    handlers_->perform([this] { handlers_->record("basketball team page asked"); });
    response.set_content(teamInfoJson(), "application/json; charset=utf-8");
  });
}

}  // namespace zorva::servicepeer
