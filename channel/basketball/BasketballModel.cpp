#include "channel/basketball/BasketballModel.h"

#include <fmt/format.h>

#include <limits>

namespace zorva::channel {
namespace {

std::optional<std::int32_t> intOf(const Value& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_integer()) {
    const auto v = found->get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (found->is_string()) {
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '-' && i == 0 && text.size() > 1) continue;
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  return std::nullopt;
}

std::string textOf(const Value& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

BasketballModel::BasketballModel(std::int32_t sid, std::int32_t subSid, std::int32_t matchId, std::int32_t phaseIndex,
                                 std::string startTime, std::int32_t status, std::string replaySite,
                                 std::int32_t matchType, BasketballTeamModel homeTeam, BasketballTeamModel visitingTeam)
    : sid_(sid),
      subSid_(subSid),
      matchId_(matchId),
      phaseIndex_(phaseIndex),
      startTime_(std::move(startTime)),
      status_(status),
      replaySite_(std::move(replaySite)),
      matchType_(matchType),
      homeTeam_(std::move(homeTeam)),
      visitingTeam_(std::move(visitingTeam)) {}

BasketballModel BasketballModel::fromPlaybill(const BasketballPlaybill& p) {
  return BasketballModel(p.sid, p.subsid, p.mid, -1, p.start_time, p.status, p.relay_site, p.type,
                         {p.h_tid, p.h_name, p.h_iconUrl, p.h_team_score}, {p.g_tid, p.g_name, p.g_iconUrl, p.g_team_score});
}

bool BasketballModel::compareNewModel(const BasketballModel& newModel, const BasketballModel* current) {
  return current != nullptr && current->matchId_ == newModel.matchId_ && current->sid_ == newModel.sid_ &&
         current->subSid_ == newModel.subSid_;
}

BasketballModel::Change BasketballModel::addPushData(const Value& update) {
  Change change;
  if (!update.is_object()) return change;
  const auto text = textOf(update, "text");
  if (!text.empty()) {
    liveLines_.push_back({textOf(update, "time"), text});
    while (liveLines_.size() > kMaxLiveLines) liveLines_.pop_front();
    change.text = true;
  }
  if (const auto status = intOf(update, "status"); status && *status != status_) {
    status_ = *status;
    change.score = true;
  }
  const auto home = intOf(update, "home_score");
  const auto visiting = intOf(update, "visiting_score");
  if (home && visiting && *home >= 0 && *visiting >= 0 && setNewHomeScore(*home, *visiting)) change.score = true;
  return change;
}

void BasketballModel::resetAllLiveData() { liveLines_.clear(); }

bool BasketballModel::setNewHomeScore(std::int32_t home, std::int32_t visiting) {
  if (homeTeam_.score == home && visitingTeam_.score == visiting) return false;
  homeTeam_.score = home;
  visitingTeam_.score = visiting;
  return true;
}

std::string BasketballModel::scoreText() const {
  if (status_ == 0) return "-- : --";
  return fmt::format("{} : {}", homeTeam_.shownScore(), visitingTeam_.shownScore());
}

std::string BasketballModel::teamsText() const { return fmt::format("{} vs {}", homeTeam_.name, visitingTeam_.name); }

std::string BasketballModel::statusText() const {
  switch (status_) {
    case 0: return startTime_.empty() ? "未开始" : startTime_ + " 开赛";
    case 1: return "直播中";
    default: return "已结束";
  }
}

BasketballGameList parseBasketballGameList(const Value& json) {
  BasketballGameList list;
  if (!json.is_object()) {
    list.error = "the game list is not an object";
    return list;
  }
  const auto games = json.find("games");
  if (games == json.end() || !games->is_array()) {
    list.error = "the game list has no games";
    return list;
  }
  if (const auto fill = json.find("playfill"); fill != json.end() && fill->is_array()) {
    for (const auto& id : *fill) {
      if (id.is_number_integer() && id.get<std::int64_t>() > 0 && id.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max())
        list.playFill.push_back(static_cast<std::int32_t>(id.get<std::int64_t>()));
    }
  }
  if (const auto club = json.find("club"); club != json.end() && club->is_object()) {
    const auto sid = intOf(*club, "sid");
    const auto sub = intOf(*club, "subsid");
    if (sid && sub && *sid > 0 && *sub > 0) list.club = std::pair(*sid, *sub);
  }
  for (const auto& row : *games) {
    if (!row.is_object()) {
      list.dropped.push_back("a game that is not an object");
      continue;
    }
    BasketballPlaybill p;
    const auto sid = intOf(row, "sid");
    const auto sub = intOf(row, "subsid");
    p.h_name = textOf(row, "h_name");
    p.g_name = textOf(row, "g_name");
    if (!sid || !sub || *sid <= 0 || *sub <= 0 || p.h_name.empty() || p.g_name.empty()) {
      list.dropped.push_back(fmt::format("game {}: no channel or no teams", textOf(row, "mid")));
      continue;
    }
    p.sid = *sid;
    p.subsid = *sub;
    p.mid = intOf(row, "mid").value_or(0);
    p.start_time = textOf(row, "start_time");
    p.status = intOf(row, "status").value_or(0);
    p.relay_site = textOf(row, "relay_site");
    p.type = intOf(row, "type").value_or(0);
    p.h_tid = intOf(row, "h_tid").value_or(0);
    p.h_iconUrl = textOf(row, "h_iconUrl");
    p.h_team_score = intOf(row, "h_team_score").value_or(BasketballTeamModel::kNoScore);
    p.g_tid = intOf(row, "g_tid").value_or(0);
    p.g_iconUrl = textOf(row, "g_iconUrl");
    p.g_team_score = intOf(row, "g_team_score").value_or(BasketballTeamModel::kNoScore);
    list.games.push_back(std::move(p));
  }
  return list;
}

BasketballTeamPage parseBasketballTeamInfo(const Value& json) {
  BasketballTeamPage page;
  const auto teams = json.is_object() ? json.find("teams") : json.end();
  if (!json.is_object() || teams == json.end() || !teams->is_array()) {
    page.error = "the team page has no teams";
    return page;
  }
  for (const auto& row : *teams) {
    if (!row.is_object()) {
      page.dropped.push_back("a team that is not an object");
      continue;
    }
    BasketballTeamInfo team;
    const auto tid = intOf(row, "tid");
    team.name = textOf(row, "name");
    if (!tid || *tid <= 0 || team.name.empty()) {
      page.dropped.push_back(fmt::format("team {}: no id or no name", textOf(row, "tid")));
      continue;
    }
    team.tid = *tid;
    team.iconUrl = textOf(row, "iconUrl");
    team.type = intOf(row, "type").value_or(0);
    page.teams.push_back(std::move(team));
  }
  return page;
}

}  // namespace zorva::channel
