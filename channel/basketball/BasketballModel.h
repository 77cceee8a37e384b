#pragma once
// A basketball game as the channel side follows it: the two teams with their scores, the game's
// state, and the live text pushed into its channel (the service's application push, one JSON
// object per update). The game list's rows (BasketballPlaybill) come from the directory host's
// game-list page; a row becomes a game when the user opens it.
//
// A pushed update is an object with any of: "text" (a line of live text), "time" (the game clock
// shown beside it), "home_score" and "visiting_score" (numbers, both or neither), "status" (0
// before the game, 1 playing, 2 over). Fields of another type are ignored; an object that carries
// none of them changes nothing. Main thread only.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.h"
#include "store/ColonyRecords.h"

namespace zorva::channel {

struct BasketballTeamModel {
  static constexpr std::int32_t kNoScore = 9999;  // no score yet
  BasketballTeamModel() = default;
  BasketballTeamModel(std::int32_t tid, std::string name, std::string logo, std::int32_t score)
      : tid(tid), name(std::move(name)), logo(std::move(logo)), score(score) {}
  std::int32_t tid = 0;
  std::string name;
  std::string logo;
  std::int32_t score = kNoScore;
  // The score as shown: none yet reads 0.
  std::int32_t shownScore() const { return score == kNoScore ? 0 : score; }
};

// One game of the list.
struct BasketballPlaybill {
  std::int32_t sid = 0, subsid = 0, mid = 0;
  std::string start_time;
  std::int32_t status = 0;
  std::string relay_site;
  std::int32_t type = 0;
  std::int32_t h_tid = 0;
  std::string h_name, h_iconUrl;
  std::int32_t h_team_score = BasketballTeamModel::kNoScore;
  std::int32_t g_tid = 0;
  std::string g_name, g_iconUrl;
  std::int32_t g_team_score = BasketballTeamModel::kNoScore;
};

struct BasketballLiveLine {
  std::string time;
  std::string text;
};

class BasketballModel {
 public:
  static constexpr std::size_t kMaxLiveLines = 200;  // the oldest go first

  BasketballModel(std::int32_t sid, std::int32_t subSid, std::int32_t matchId, std::int32_t phaseIndex,
                  std::string startTime, std::int32_t status, std::string replaySite, std::int32_t matchType,
                  BasketballTeamModel homeTeam, BasketballTeamModel visitingTeam);
  // The game of a list row (phase index -1: none yet).
  static BasketballModel fromPlaybill(const BasketballPlaybill& playbill);
  // True when current is set and is the same game (match, channel and sub-channel).
  static bool compareNewModel(const BasketballModel& newModel, const BasketballModel* current);

  std::int32_t sid() const { return sid_; }
  std::int32_t subSid() const { return subSid_; }
  std::int32_t matchId() const { return matchId_; }
  std::int32_t phaseIndex() const { return phaseIndex_; }
  const std::string& startTime() const { return startTime_; }
  std::int32_t status() const { return status_; }
  const std::string& replaySite() const { return replaySite_; }
  std::int32_t matchType() const { return matchType_; }
  const BasketballTeamModel& homeTeam() const { return homeTeam_; }
  const BasketballTeamModel& visitingTeam() const { return visitingTeam_; }
  const std::deque<BasketballLiveLine>& liveLines() const { return liveLines_; }

  // What one pushed update changed.
  struct Change {
    bool text = false;
    bool score = false;  // the score or the game's state
  };
  Change addPushData(const Value& update);
  void resetAllLiveData();
  // True when either score differs from the one shown.
  bool setNewHomeScore(std::int32_t home, std::int32_t visiting);

  // The head's and the channel bar's texts: "-- : --" before the game, else "h : v"; "home vs visiting".
  std::string scoreText() const;
  std::string teamsText() const;
  std::string statusText() const;

 private:
  std::int32_t sid_, subSid_, matchId_, phaseIndex_;
  std::string startTime_;
  std::int32_t status_;
  std::string replaySite_;
  std::int32_t matchType_;
  BasketballTeamModel homeTeam_, visitingTeam_;
  std::deque<BasketballLiveLine> liveLines_;
};

// The game list page: {"playfill": [sub-channel ids], "club": {"sid", "subsid"}, "games": [rows]}
// ("club", the fans' channel, is optional). A row needs positive
// "sid" and "subsid" and both team names; other fields default. Rows that fail are left out and
// named in `dropped`; a body that is not such an object is an error.
struct BasketballGameList {
  std::vector<BasketballPlaybill> games;
  std::vector<std::int32_t> playFill;
  std::optional<std::pair<std::int32_t, std::int32_t>> club;
  std::vector<std::string> dropped;
  std::string error;
  bool ok() const { return error.empty(); }
};
BasketballGameList parseBasketballGameList(const Value& json);

// The team-info page: an object whose "teams" list holds one object per team with "tid", "name",
// "iconUrl" (its logo's address) and "type". A team needs a positive id and a name; teams that fail
// are left out and named in `dropped`; a body that is not such an object is an error.
struct BasketballTeamPage {
  std::vector<BasketballTeamInfo> teams;
  std::vector<std::string> dropped;
  std::string error;
  bool ok() const { return error.empty(); }
};
BasketballTeamPage parseBasketballTeamInfo(const Value& json);

}  // namespace zorva::channel
