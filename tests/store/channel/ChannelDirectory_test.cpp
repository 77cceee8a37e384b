#include "store/channel/ChannelDirectory.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

class ChannelDirectoryTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir.path() / ChannelDirectory::kFileName; }
  DBTChannel channel(std::int32_t sid, std::int32_t asid = 1) {
    DBTChannel c;
    c.sid = sid;
    c.asid = asid;
    c.title = "频道 " + std::to_string(sid) + "'s";
    return c;
  }
  std::vector<std::int32_t> sids(const std::optional<std::vector<DBTChannel>>& list) {
    std::vector<std::int32_t> result;
    for (const auto& c : list.value_or(std::vector<DBTChannel>{})) result.push_back(c.sid);
    return result;
  }
  TempDir dir;
  std::shared_ptr<FakeStorePort> port = std::make_shared<FakeStorePort>();
};

TEST_F(ChannelDirectoryTest, ChannelsAndTheirServersSurviveAReopen) {
  {
    ChannelDirectory directory(file(), port);
    auto c = channel(5);
    c.mediaProxyList.push_back({0x7f000001, 2, {80, 443}, {5000}});
    ASSERT_TRUE(directory.AddChannel(c));
    ASSERT_TRUE(directory.UpdateMyFavorite({c}));
  }
  ChannelDirectory directory(file(), port);
  const auto stored = directory.GetChannel(5);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "频道 5's");
  ASSERT_EQ(stored->mediaProxyList.size(), 1u);
  EXPECT_EQ(stored->mediaProxyList[0].tcpPorts, (std::vector<std::int32_t>{80, 443}));
  EXPECT_EQ(sids(directory.getFavorite()), (std::vector<std::int32_t>{5}));
  // Every stored channel, by id, with its servers.
  directory.AddChannel(channel(3));
  const auto all = directory.allChannels();
  EXPECT_EQ(sids(all), (std::vector<std::int32_t>{3, 5}));
  EXPECT_EQ(all.at(1).mediaProxyList.size(), 1u);
}

TEST_F(ChannelDirectoryTest, UpdateChannelReplacesTheStoredChannel) {
  ChannelDirectory directory(file(), port);
  directory.AddChannel(channel(5));
  auto changed = channel(5, 8);
  changed.title = "新名";
  EXPECT_TRUE(directory.UpdateChannel(changed));
  EXPECT_EQ(directory.GetChannel(5)->title, "新名");
  EXPECT_EQ(directory.GetChannel(5)->asid, 8);
  EXPECT_EQ(sids(directory.allChannels()), (std::vector<std::int32_t>{5}));
}

TEST_F(ChannelDirectoryTest, ListsSkipBadPiecesAndMissingChannels) {
  ChannelDirectory directory(file(), port);
  directory.AddChannel(channel(5));
  directory.AddChannel(channel(12));
  EXPECT_FALSE(directory.getListOfTopCh("recommend"));
  directory.updateTopList("recommend", {});
  EXPECT_TRUE(directory.getRecommend()->empty());
  directory.updateTopList("recommend", {5, 0, -3, 77, 12});
  EXPECT_EQ(sids(directory.getRecommend()), (std::vector<std::int32_t>{5, 12}));
}

TEST_F(ChannelDirectoryTest, RecentListMovesToTheFrontAndHidesUnnumbered) {
  ChannelDirectory directory(file(), port);
  directory.AddChannel(channel(7));
  directory.AddChannel(channel(9, 0));
  directory.addChannelToRecent(7);
  EXPECT_EQ(directory.listText("recent"), "7.");
  directory.addChannelToRecent(9);
  EXPECT_EQ(directory.listText("recent"), "9.7.");
  directory.addChannelToRecent(7);
  EXPECT_EQ(directory.listText("recent"), "7.9.");
  EXPECT_EQ(sids(directory.getRecent()), (std::vector<std::int32_t>{7}));
  directory.AddChannel(channel(9, 4));
  EXPECT_EQ(sids(directory.getRecent()), (std::vector<std::int32_t>{7, 9}));
  directory.removeChannelInRecent(3);
  EXPECT_EQ(directory.listText("recent"), "7.9.");
  directory.removeChannelInRecent(7);
  EXPECT_EQ(directory.listText("recent"), "9.");
}

TEST_F(ChannelDirectoryTest, GuildSetOutlivesTheDeletedListsUntilTheNextGuildList) {
  ChannelDirectory directory(file(), port);
  directory.AddChannel(channel(5));
  directory.UpdateGuild({channel(5)});
  EXPECT_EQ(directory.getGuildDic(), (std::set<std::int32_t>{5}));
  directory.deleteUserFavoriteAndGuild();
  EXPECT_FALSE(directory.getGuild());
  EXPECT_FALSE(directory.getFavorite());
  EXPECT_EQ(directory.getGuildDic(), (std::set<std::int32_t>{5}));
  directory.UpdateGuild({});
  EXPECT_TRUE(directory.getGuildDic().empty());
}

TEST_F(ChannelDirectoryTest, AForeignFileFailsRemovesTheVersionAndIsDeletedAtTheNextStart) {
  {
    Database other;
    ASSERT_TRUE(other.open(file(), true));
    ASSERT_EQ(other.exec("create table something_else(x)"), SQLITE_OK);
  }
  port->attrs[ChannelDirectory::kVersionAttr] = "2.0";
  port->flushed = port->attrs;  // on disk from an earlier run
  ChannelDirectory::prepareAtStartup(file(), *port);
  EXPECT_TRUE(std::filesystem::exists(file()));
  ChannelDirectory directory(file(), port);
  EXPECT_FALSE(directory.AddChannel(channel(1)));
  EXPECT_TRUE(directory.failed());
  EXPECT_FALSE(directory.available()) << "a failed store stays unavailable";
  EXPECT_FALSE(port->attrs.contains(ChannelDirectory::kVersionAttr));
  EXPECT_FALSE(port->flushed.contains(ChannelDirectory::kVersionAttr))
      << "gone from disk at once: a run that ends abnormally would keep the file at the next start";
  ChannelDirectory::prepareAtStartup(file(), *port);
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(port->attrs[ChannelDirectory::kVersionAttr], "2.0");
  ChannelDirectory fresh(file(), port);
  EXPECT_TRUE(fresh.available()) << "made afresh on first use";
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_TRUE(fresh.AddChannel(channel(1)));
}

TEST_F(ChannelDirectoryTest, NineGridDefaultsAndChangedCells) {
  ChannelDirectory directory(file(), port);
  const auto cell = directory.getDicOf9Grid(4);
  EXPECT_EQ(cell["bgName"], "icon_channel_lanqiu.png");
  EXPECT_EQ(cell["title"], "劲爆体育");
  EXPECT_EQ(cell["countNum"], -1);
  directory.setDicOf9Grid(8, Value{{"title", "changed"}});
  EXPECT_EQ(directory.getDicOf9Grid(8), (Value{{"title", "changed"}}));
  // The nine cells as kept: the ones asked for or changed, the rest still empty.
  const auto grid = directory.getAryOf9Grid();
  ASSERT_EQ(grid.size(), 9u);
  EXPECT_EQ(grid[4], cell);
  EXPECT_EQ(grid[8], (Value{{"title", "changed"}}));
  EXPECT_EQ(grid[0], Value::object());
  EXPECT_EQ(ChannelDirectory::getStringFromAry({1, 2}), "1.2");
  EXPECT_EQ(ChannelDirectory::getAryFromString("3..4"), (std::vector<std::int32_t>{3, 0, 4}));
}

// Each of the nine cells as it first reads: its picture and its caption.
TEST_F(ChannelDirectoryTest, EachNineGridCellHasItsDefaultPictureAndCaption) {
  ChannelDirectory directory(file(), port);
  const std::pair<const char*, const char*> cells[] = {
      {"icon_channel_kgwt.png", "动听现场"}, {"icon_channel_mc.png", "MC吼麦"},      {"icon_channel_dt.png", "互动聊吧"},
      {"icon_channel_xxcd.png", "学习充电"}, {"icon_channel_lanqiu.png", "劲爆体育"}, {"icon_channel_zjll.png", "最近访问"},
      {"icon_yuyin_xiaoxi.png", "社区消息"}, {"icon_yuyin_pindao.png", "我的频道"},  {"icon_yuyin_huiyin.png", "voz"},
  };
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    const auto cell = directory.getDicOf9Grid(i);
    EXPECT_EQ(cell["bgName"], cells[i].first) << i;
    EXPECT_EQ(cell["title"], cells[i].second) << i;
  }
  EXPECT_EQ(directory.getDicOf9Grid(9), Value()) << "there is no tenth cell";
}

}  // namespace
}  // namespace zorva::test
