#include "tools/servicepeer/BasketballWorld.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace zorva::servicepeer {

const std::vector<BasketballWorld::Play>& BasketballWorld::script() {
  static const std::vector<Play> game{
      {"第一节", "10:00", "比赛开始，猛龙率先控球"},
      {"第一节", "9:32", "猛龙中投命中！", 2, 0},
      {"第一节", "9:05", "飞鹰快攻上篮得手", 0, 2},
      {"第一节", "8:41", "猛龙三分出手——进了！", 3, 0},
      {"第一节", "8:10", "飞鹰请求暂停"},
      {"第一节", "7:48", "飞鹰内线强攻得分", 0, 2},
      {"第一节", "7:15", "猛龙抢断后扣篮！", 2, 0},
      {"第一节", "6:52", "飞鹰罚球两罚全中", 0, 2},
      {"第一节", "6:20", "猛龙三分不中，飞鹰拿下篮板"},
      {"第一节", "5:47", "飞鹰底角三分命中！", 0, 3},
      {"第一节", "5:11", "猛龙突破上篮得手", 2, 0},
      {"第一节", "3:58", "飞鹰中投命中", 0, 2},
      {"第一节", "3:00", "猛龙罚球两罚一中", 1, 0},
      {"第一节", "1:42", "猛龙快攻扣篮！", 2, 0},
      {"第一节", "0:00", "第一节结束"},
      {"第二节", "10:00", "第二节开始，飞鹰发球"},
      {"第二节", "9:20", "飞鹰三分命中！", 0, 3},
      {"第二节", "8:44", "猛龙中投命中！", 2, 0},
      {"第二节", "8:02", "猛龙请求暂停"},
      {"第二节", "7:30", "飞鹰上篮得手", 0, 2},
      {"第二节", "6:41", "猛龙内线强攻得分", 2, 0},
      {"第二节", "5:55", "飞鹰罚球两罚全中", 0, 2},
      {"第二节", "4:47", "猛龙三分出手——进了！", 3, 0},
      {"第二节", "3:36", "飞鹰快攻扣篮！", 0, 2},
      {"第二节", "2:10", "猛龙中投命中！", 2, 0},
      {"第二节", "0:00", "半场结束"},
      {"第三节", "10:00", "第三节开始，猛龙发球"},
      {"第三节", "9:15", "猛龙突破上篮得手", 2, 0},
      {"第三节", "8:30", "飞鹰中投命中！", 0, 2},
      {"第三节", "7:42", "猛龙三分出手——进了！", 3, 0},
      {"第三节", "6:50", "飞鹰请求暂停"},
      {"第三节", "6:05", "飞鹰内线强攻得分", 0, 2},
      {"第三节", "5:12", "猛龙罚球两罚全中", 2, 0},
      {"第三节", "4:01", "飞鹰底角三分命中！", 0, 3},
      {"第三节", "2:48", "猛龙抢断后扣篮！", 2, 0},
      {"第三节", "0:00", "第三节结束"},
      {"第四节", "10:00", "第四节开始，飞鹰发球"},
      {"第四节", "9:08", "飞鹰上篮得手", 0, 2},
      {"第四节", "8:20", "猛龙中投命中！", 2, 0},
      {"第四节", "7:31", "猛龙三分出手——进了！", 3, 0},
      {"第四节", "6:40", "飞鹰罚球两罚一中", 0, 1},
      {"第四节", "5:22", "猛龙快攻上篮得手", 2, 0},
      {"第四节", "4:05", "飞鹰三分命中！", 0, 3},
      {"第四节", "2:51", "猛龙请求暂停"},
      {"第四节", "1:37", "猛龙中投命中！", 2, 0},
      {"第四节", "0:24", "飞鹰中投命中", 0, 2},
      {"第四节", "0:00", "全场比赛结束"},
  };
  return game;
}

const std::vector<std::string>& BasketballWorld::lines() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> texts;
    for (const auto& play : script()) texts.emplace_back(play.text);
    return texts;
  }();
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
  club.answersUnseated = false;  // the main room answers for people who sit nowhere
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
  game.answersUnseated = false;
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

std::optional<std::string> BasketballWorld::nextUpdate() {
  std::lock_guard lock(mutex_);
  const auto& game = script();
  if (next_ >= game.size()) return std::nullopt;  // the game is over: nothing more to tell
  const auto& play = game[next_++];
  nlohmann::json update{{"text", play.text}, {"time", std::string(play.quarter) + " " + play.clock}};
  const int status = next_ == game.size() ? 2 : 1;
  if (status != status_) {
    status_ = status;
    update["status"] = status;
  }
  if (play.home != 0 || play.visiting != 0) {
    home_ += play.home;
    visiting_ += play.visiting;
    update["home_score"] = home_;
    update["visiting_score"] = visiting_;
  }
  return update.dump();
}

void BasketballWorld::holdGame(bool hold) {
  handlers_->perform([this, hold] {
    {
      std::lock_guard lock(mutex_);
      gameHeld_ = hold;
    }
    handlers_->record(hold ? "game clock held" : "game clock let go");
  });
}

std::pair<int, int> BasketballWorld::score() {
  std::lock_guard lock(mutex_);
  return {home_, visiting_};
}

void BasketballWorld::push() {
  std::vector<SessionId> to;
  {
    std::lock_guard lock(mutex_);
    if (gameHeld_) return;
    to.assign(watching_.begin(), watching_.end());
  }
  if (to.empty()) return;
  const auto update = nextUpdate();
  if (!update) {
    // The final whistle has gone: the game's clock stops with it.
    std::lock_guard lock(mutex_);
    if (timer_) timer_->invalidate();
    return;
  }
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeApplicationDownLink);
  auto* down = envelope.mutable_applicationdownlink();
  down->set_pkg(*update);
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
