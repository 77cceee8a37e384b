// A basketball game as pushed updates change it, its texts, and the game list and team pages as
// the directory host answers them.
#include "channel/basketball/BasketballModel.h"

#include <gtest/gtest.h>

#include "channel/basketball/BasketballListController.h"
#include "store/DBCenter.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

BasketballModel game(std::int32_t status = 0, std::int32_t home = BasketballTeamModel::kNoScore,
                     std::int32_t visiting = BasketballTeamModel::kNoScore) {
  BasketballPlaybill bill;
  bill.sid = 88001;
  bill.subsid = 88002;
  bill.mid = 501;
  bill.status = status;
  bill.h_name = "猛龙";
  bill.g_name = "飞鹰";
  bill.h_team_score = home;
  bill.g_team_score = visiting;
  return BasketballModel::fromPlaybill(bill);
}

TEST(BasketballModelTest, PushedUpdatesChangeTextScoreAndStateAsTheyCarryThem) {
  struct Case {
    const char* update;
    bool text, score;
    const char* scoreText;
    std::size_t lines;
  };
  const Case cases[] = {
      {R"({"text":"跳球","time":"第一节 10:00"})", true, false, "-- : --", 1},
      {R"({"status":1})", false, true, "0 : 0", 0},
      {R"({"text":"两分","status":1,"home_score":2,"visiting_score":0})", true, true, "2 : 0", 1},
      {R"({"home_score":2})", false, false, "-- : --", 0},                       // one score alone
      {R"({"home_score":"3","visiting_score":"1","status":"1"})", false, true, "3 : 1", 0},  // numbers as text
      {R"({"home_score":-2,"visiting_score":1,"status":1})", false, true, "0 : 0", 0},      // no negative score
      {R"({"text":7,"home_score":[1],"visiting_score":{}})", false, false, "-- : --", 0},  // wrong types
      {R"({"text":""})", false, false, "-- : --", 0},
      {R"([1,2])", false, false, "-- : --", 0},
  };
  for (const auto& c : cases) {
    auto g = game();
    const auto change = g.addPushData(Value::parse(c.update));
    EXPECT_EQ(change.text, c.text) << c.update;
    EXPECT_EQ(change.score, c.score) << c.update;
    EXPECT_EQ(g.scoreText(), c.scoreText) << c.update;
    EXPECT_EQ(g.liveLines().size(), c.lines) << c.update;
  }
}

TEST(BasketballModelTest, ScoreTextsBeforeAndDuringTheGame) {
  EXPECT_EQ(game(0, 10, 12).scoreText(), "-- : --");
  EXPECT_EQ(game(1, BasketballTeamModel::kNoScore, 12).scoreText(), "0 : 12");
  EXPECT_EQ(game(2, 98, 97).scoreText(), "98 : 97");
  EXPECT_EQ(game().teamsText(), "猛龙 vs 飞鹰");
  auto g = game(1, 2, 2);
  EXPECT_FALSE(g.setNewHomeScore(2, 2));
  EXPECT_TRUE(g.setNewHomeScore(4, 2));
}

TEST(BasketballModelTest, LiveTextIsBoundedAndResetKeepsTheScore) {
  auto g = game(1, 0, 0);
  for (std::size_t i = 0; i < BasketballModel::kMaxLiveLines + 5; ++i) {
    g.addPushData(Value{{"text", "line " + std::to_string(i)}, {"home_score", static_cast<int>(i)}, {"visiting_score", 0}});
  }
  ASSERT_EQ(g.liveLines().size(), BasketballModel::kMaxLiveLines);
  EXPECT_EQ(g.liveLines().front().text, "line 5");
  g.resetAllLiveData();
  EXPECT_TRUE(g.liveLines().empty());
  EXPECT_EQ(g.scoreText(), "204 : 0");
}

TEST(BasketballModelTest, TheSameGameIsTheSameMatchChannelAndSubChannel) {
  const auto a = game();
  EXPECT_FALSE(BasketballModel::compareNewModel(a, nullptr));
  EXPECT_TRUE(BasketballModel::compareNewModel(a, &a));
  const BasketballModel other[] = {
      BasketballModel(88001, 88002, 502, -1, "", 0, "", 0, {}, {}),
      BasketballModel(88003, 88002, 501, -1, "", 0, "", 0, {}, {}),
      BasketballModel(88001, 88004, 501, -1, "", 0, "", 0, {}, {}),
  };
  for (const auto& o : other) EXPECT_FALSE(BasketballModel::compareNewModel(a, &o));
}

TEST(BasketballGameListTest, RowsWithoutAChannelOrTeamsAreLeftOutAndABadPageIsAnError) {
  const auto list = parseBasketballGameList(Value::parse(R"({
    "playfill": [88009, "88010", -1, 0],
    "club": {"sid": "31673686", "subsid": 929903519},
    "games": [
      {"sid": 88001, "subsid": "88002", "mid": 501, "status": 1, "h_name": "猛龙", "g_name": "飞鹰",
       "h_team_score": 10, "start_time": "19:30"},
      {"sid": 0, "subsid": 88002, "h_name": "A", "g_name": "B"},
      {"sid": 88001, "subsid": 88002, "h_name": "A"},
      {"sid": 99999999999, "subsid": 88002, "h_name": "A", "g_name": "B"},
      "not a game"
    ]})"));
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list.games.size(), 1u);
  EXPECT_EQ(list.games[0].subsid, 88002);
  EXPECT_EQ(list.games[0].h_team_score, 10);
  EXPECT_EQ(list.games[0].g_team_score, BasketballTeamModel::kNoScore);
  EXPECT_EQ(list.dropped.size(), 4u);
  EXPECT_EQ(list.playFill, std::vector<std::int32_t>{88009});
  ASSERT_TRUE(list.club);
  EXPECT_EQ(list.club->first, 31673686);

  for (const char* bad : {R"([])", R"({"games": {}})", R"({"playfill": []})", R"("text")"}) {
    EXPECT_FALSE(parseBasketballGameList(Value::parse(bad)).ok()) << bad;
  }
}

TEST(BasketballTeamPageTest, TeamsWithoutAnIdOrANameAreLeftOutAndABadPageIsAnError) {
  const auto page = parseBasketballTeamInfo(Value::parse(R"({"teams": [
      {"tid": 11, "name": "江城猛龙", "iconUrl": "http://logo/11.png", "type": 1},
      {"tid": "12", "name": "海港飞鹰"},
      {"tid": 0, "name": "无名"},
      {"tid": 13},
      {"tid": 99999999999, "name": "太大"},
      7
    ]})"));
  ASSERT_TRUE(page.ok());
  ASSERT_EQ(page.teams.size(), 2u);
  EXPECT_EQ(page.teams[0].tid, 11);
  EXPECT_EQ(page.teams[0].iconUrl, "http://logo/11.png");
  EXPECT_EQ(page.teams[0].type, 1);
  EXPECT_EQ(page.teams[1].tid, 12);
  EXPECT_EQ(page.teams[1].type, 0);
  EXPECT_EQ(page.dropped.size(), 4u);
  for (const char* bad : {R"([])", R"({"teams": {}})", R"({})", R"("text")"}) {
    EXPECT_FALSE(parseBasketballTeamInfo(Value::parse(bad)).ok()) << bad;
  }
}

// The team page's teams go into the store's team table; a known team takes the new values.
TEST(BasketballTeamPageTest, TheTeamPageFillsTheStoresTeamTable) {
  test::TempDir dir;
  auto store = std::make_shared<DBCenter>(dir.path() / "Documents", test::storeDataDir(),
                                          std::make_shared<test::FakeStorePort>());
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  DBCenter::setShared(store);
  HttpResponse page;
  page.status = 200;
  page.body = R"({"teams": [{"tid": 11, "name": "猛龙", "type": 1}, {"tid": 12, "name": "飞鹰", "iconUrl": "a.png"}]})";
  BasketballListController::takeTeamInfo(page);
  page.body = R"({"teams": [{"tid": 11, "name": "江城猛龙", "iconUrl": "b.png", "type": 2}]})";
  BasketballListController::takeTeamInfo(page);
  // A page that cannot be read changes nothing.
  page.body = "not json";
  BasketballListController::takeTeamInfo(page);
  const auto teams = store->mDicBasketballInfo();
  DBCenter::setShared(nullptr);
  ASSERT_EQ(teams.size(), 2u);
  EXPECT_EQ(teams.at(11).name, "江城猛龙");
  EXPECT_EQ(teams.at(11).iconUrl, "b.png");
  EXPECT_EQ(teams.at(11).type, 2);
  EXPECT_EQ(teams.at(12).name, "飞鹰");
  EXPECT_EQ(teams.at(12).iconUrl, "a.png");
}

}  // namespace
}  // namespace zorva::channel
