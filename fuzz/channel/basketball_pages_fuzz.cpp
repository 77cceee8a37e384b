// Feeds arbitrary bodies to the basketball pages' readers (the game list and the team page), as the
// directory host's answers reach them: every row they keep is one the store and the list can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "channel/basketball/BasketballModel.h"
#include "channel/directory/DirectoryJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto json = zorva::channel::parseJsonBody(body);
  if (!json) return 0;
  const auto teams = zorva::channel::parseBasketballTeamInfo(*json);
  if (!teams.ok() && !teams.teams.empty()) std::abort();
  for (const auto& team : teams.teams) {
    if (team.tid <= 0 || team.name.empty()) std::abort();
  }
  const auto games = zorva::channel::parseBasketballGameList(*json);
  if (!games.ok() && !games.games.empty()) std::abort();
  for (const auto& game : games.games) {
    if (game.sid <= 0 || game.subsid <= 0 || game.h_name.empty() || game.g_name.empty()) std::abort();
  }
  return 0;
}
