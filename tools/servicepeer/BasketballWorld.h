#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/servicepeer/ChannelWorld.h"
#include "tools/servicepeer/PeerHandlers.h"
#include "tools/servicepeer/RoomWorld.h"
#include "tools/servicepeer/ServicePeer.h"

namespace httplib {
class Server;
}

namespace zorva::servicepeer {

// The basketball side of the local service: one game played in its own channel (a live channel,
// app type 1), and the fans' club channel (app type 2). The game list is a page of the directory
// host ("/basketball/gamelist"). While a client is in the game's channel the game goes on: every
// few seconds the world pushes a line of live text, now and then with a new score, to that client
// (the service's application push, one JSON object each). Both channels have their inside as the
// demonstration channel has: the face with the channel's title, the sub-channel tree, the members
// and their records, the online count (the club's; the game's crowd is counted here).
//
// The game follows its script from the tip-off to the final whistle, once: each line carries its
// quarter, its clock and the points it scores, so the score always reads what the text said. The
// last line ends the game (status 2) and the pushes stop; the list then shows the final score.
class BasketballWorld {
 public:
  static constexpr ChannelWorld::Channel kGameChannel{88001, 8801, 1};
  static constexpr std::uint32_t kGameSubChannel = 88002;
  static constexpr ChannelWorld::Channel kClubChannel{31673686, 8802, 2};
  static constexpr std::uint32_t kClubSubChannel = 929903519;
  static constexpr const char* kClubTitle = "猛龙飞鹰球迷会";
  static constexpr const char* kClubLobby = "球迷大厅";
  static constexpr std::uint32_t kClubTalkSubChannel = 929903520;
  static constexpr const char* kClubTalk = "战术讨论";
  static constexpr const char* kPlayFill = "垫场节目";  // the club hides it once the game list names it
  static constexpr const char* kGameSubChannelName = "比赛直播";
  static constexpr std::uint32_t kPlayFillSubChannel = 88009;
  static constexpr std::uint32_t kMatchId = 501;
  static constexpr const char* kHomeTeam = "江城猛龙";
  static constexpr const char* kVisitingTeam = "海港飞鹰";
  static constexpr std::chrono::seconds kPushEvery{3};
  static constexpr std::uint32_t kCrowd = 1280;  // the game's channel's other listeners

  // One line of the game: its quarter and clock, its text and the points it scores for each side.
  struct Play {
    const char* quarter;
    const char* clock;
    const char* text;
    int home = 0, visiting = 0;
  };
  // The whole game, in order, from the tip-off to the final whistle.
  static const std::vector<Play>& script();
  // The live text of the script, in order.
  static const std::vector<std::string>& lines();
  // The fans in the club's lobby and in the game's sub-channel.
  static const std::vector<RoomWorld::Member>& clubFans();
  static const std::vector<RoomWorld::Member>& gameFans();
  // The game's channel as it is named: "home vs visiting".
  static std::string gameTitle();

  explicit BasketballWorld(ServicePeer& peer);
  ~BasketballWorld();
  BasketballWorld(const BasketballWorld&) = delete;
  BasketballWorld& operator=(const BasketballWorld&) = delete;

  // The game-list page and the team-info page ("/basketball/teaminfo": the two teams with their
  // ids, names, logo addresses and type; recorded as "basketball team page asked") on a directory
  // server (answers from the server's threads).
  void installPages(httplib::Server& server);
  std::string gameListJson();
  static std::string teamInfoJson();
  // The next update as the world would push it now (and the game moves on); none once the game is over.
  std::optional<std::string> nextUpdate();
  // Pushes sent so far (any thread).
  int pushes();
  // Holds the answers to the crowd's count (recorded "game crowd count held"), and lets them go
  // (recorded "game crowd count let go"), from any thread: a room sees its count arrive late.
  void holdCrowdCount(bool hold);
  // Stops the game's clock (recorded "game clock held") and starts it again ("game clock let go"),
  // from any thread: while held, nothing is pushed and the game stays where its watchers were last
  // told.
  void holdGame(bool hold);
  // The score the game has reached: home, visiting (any thread).
  std::pair<int, int> score();

 private:
  void push();
  void answerCrowd(SessionId session);

  std::mutex mutex_;
  int home_ = 0, visiting_ = 0, status_ = 0;
  std::size_t next_ = 0;
  int pushes_ = 0;
  std::set<SessionId> watching_;
  bool crowdHeld_ = false;
  bool gameHeld_ = false;
  std::vector<SessionId> crowdAsked_;  // while held
  std::shared_ptr<Timer> timer_;
  std::unique_ptr<RoomWorld> clubRoom_, gameRoom_;
  std::unique_ptr<PeerHandlers> handlers_;  // last: goes first
};

}  // namespace zorva::servicepeer
