#include "store/channel/SubChannelBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

class SubChannelTest : public StoreTest {
 protected:
  SubChannelBuffer& tree() { return store->subChannels(); }
  std::shared_ptr<DBTSubchannel> add(std::int32_t sid, std::int32_t pid, std::int32_t sort,
                                     std::optional<std::string> title = "name") {
    auto record = tree().newSubchannel();
    tree().setSid(record, sid, [&](DBTSubchannel& r) {
      r.pid = pid;
      r.sort = sort;
      r.title = std::move(title);
    });
    return record;
  }
  std::vector<std::int32_t> childrenOf(std::int32_t pid) {
    std::vector<std::int32_t> sids;
    if (const auto children = tree().getSubChannelArray(pid)) {
      for (const auto& child : *children) sids.push_back(child->sid);
    }
    return sids;
  }
  // Fetches the tree of top channel 1: 30, 31, 32 under it, 40 under 30, 50 under 40.
  void fetchTree() {
    port->topSid = 1;
    tree().initBuffer();
    std::vector<std::shared_ptr<DBTSubchannel>> records = {add(31, 1, 5), add(32, 1, 9), add(30, 1, 5),
                                                           add(40, 30, 0), add(50, 40, 0)};
    tree().SaveSubchannel(records, 1);
    tree().SaveSubchannelNames();
  }
};

TEST_F(SubChannelTest, ChildrenAreOrderedBySortThenSid) {
  fetchTree();
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_alreadyGetAllNameFromServer);
  EXPECT_EQ(childrenOf(1), (std::vector<std::int32_t>{32, 30, 31}));
  EXPECT_TRUE(tree().isParentSubChannel(30));
  EXPECT_FALSE(tree().getSubChannelArray(31));
  EXPECT_EQ(port->subChannelRequests, 0);
}

// A record made in the client gets its id through setSid, which files it under that id, filled: while
// it is being filled no reader finds it, so nobody sees half a record.
TEST_F(SubChannelTest, SetSidFilesTheRecordUnderItsIdOnceItIsFilled) {
  port->topSid = 1;
  tree().initBuffer();
  auto record = tree().newSubchannel();
  bool visibleWhileFilling = true;
  std::int32_t sidWhileFilling = 0;
  tree().setSid(record, 40, [&](DBTSubchannel& r) {
    visibleWhileFilling = tree().GetSubchannel(40) != nullptr;
    sidWhileFilling = r.sid;
    r.pid = 1;
    r.title = "filled";
  });
  EXPECT_FALSE(visibleWhileFilling);
  EXPECT_EQ(sidWhileFilling, 40) << "the id is stored first";
  ASSERT_EQ(tree().GetSubchannel(40), record);
  EXPECT_EQ(record->sid, 40);
  EXPECT_EQ(record->title, "filled");
  EXPECT_EQ(tree().pendingCount(), 0u);

  // Without anything to fill: the id alone, filed.
  auto bare = tree().newSubchannel();
  tree().setSid(bare, 41);
  ASSERT_EQ(tree().GetSubchannel(41), bare);
  EXPECT_EQ(bare->style, DBTSubchannel::kStyleUnknown);
}

// Handing a record or a list to UpdateSubchannel or to SaveSubchannel without a top channel stores
// nothing more: the answers have already filed their records. The tree, its state, the listed ids and
// the records stay as they were, even for a list that would drop sub-channels or a record not filed.
TEST_F(SubChannelTest, UpdatingOrSavingRecordsTheAnswersFiledChangesNothing) {
  fetchTree();
  const auto held = tree().GetSubchannel(31);
  const auto stranger = std::make_shared<DBTSubchannel>();
  stranger->sid = 77;
  stranger->pid = 1;
  using Records = std::vector<std::shared_ptr<DBTSubchannel>>;
  const struct {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      {"update a filed record", [&] { return tree().UpdateSubchannel(held); }},
      {"update a record not filed", [&] { return tree().UpdateSubchannel(stranger); }},
      {"update nothing", [&] { return tree().UpdateSubchannel(nullptr); }},
      {"save a filed record", [&] { return tree().SaveSubchannel(held); }},
      {"save a record not filed", [&] { return tree().SaveSubchannel(stranger); }},
      {"save a shorter list", [&] { return tree().SaveSubchannel(Records{held}); }},
      {"save an empty list", [&] { return tree().SaveSubchannel(Records{}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.call());
    EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_alreadyGetAllNameFromServer);
    auto listed = tree().getAllSubChannelNum();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::int32_t>{30, 31, 32, 40, 50}));
    EXPECT_EQ(childrenOf(1), (std::vector<std::int32_t>{32, 30, 31}));
    EXPECT_EQ(tree().GetSubchannel(31), held);
    EXPECT_FALSE(tree().GetSubchannel(77));
  }
}

TEST_F(SubChannelTest, AMissingNameKeepsTheListStateUntilItsAnswerArrives) {
  port->topSid = 1;
  tree().initBuffer();
  auto unnamed = add(31, 1, 0, std::nullopt);
  tree().SaveSubchannel({add(30, 1, 0), unnamed}, 1);
  tree().SaveSubchannelNames();
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_alreadyGetListFromServer);
  EXPECT_EQ(tree().getNoNameSubChannel(), (std::vector<std::int32_t>{31}));
  // The service answered for 31 with an empty name: the tree is complete.
  tree().SaveSubchannelNames({31});
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_alreadyGetAllNameFromServer);
}

TEST_F(SubChannelTest, AShorterListDropsRecordsButKeepsTheRelation) {
  fetchTree();
  tree().SaveSubchannel({tree().GetSubchannel(32)}, 1);
  EXPECT_FALSE(tree().GetSubchannel(31));
  EXPECT_EQ(tree().getAllSubChannelNum(), (std::vector<std::int32_t>{32}));
  EXPECT_EQ(childrenOf(1), (std::vector<std::int32_t>{32}));
  EXPECT_TRUE(tree().isParentSubChannel(30));
}

TEST_F(SubChannelTest, AFinishedTreeSurvivesLeavingAndIsReadBack) {
  fetchTree();
  tree().removeBuffer();
  for (const char* name : {"subChDic_1.plist", "channelRelationDic_1.plist", "currSubChannelSidDic_1.plist"}) {
    EXPECT_TRUE(std::filesystem::exists(tree().folder() / name)) << name;
  }
  EXPECT_FALSE(tree().GetSubchannel(30));
  tree().readBufferFromDisk();
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_readFromDisk);
  EXPECT_EQ(childrenOf(1), (std::vector<std::int32_t>{32, 30, 31}));
  EXPECT_EQ(tree().GetSubchannel(32)->title, "name");
  // A parent the disk tree does not know discards it and asks the service again.
  EXPECT_FALSE(tree().getSubChannelArray(99));
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_noValue);
  EXPECT_EQ(port->subChannelRequests, 1);
}

TEST_F(SubChannelTest, TheDiskTreeOfTheChannelJoinedCanBeDeleted) {
  fetchTree();
  tree().removeBuffer();
  tree().deleteDiskBuffer();  // no channel joined: nothing goes
  EXPECT_TRUE(std::filesystem::exists(tree().folder() / "subChDic_1.plist"));
  tree().addRelationOfChannel();  // channel 1 joined again
  tree().deleteDiskBuffer();
  for (const char* name : {"subChDic_1.plist", "channelRelationDic_1.plist", "currSubChannelSidDic_1.plist"}) {
    EXPECT_FALSE(std::filesystem::exists(tree().folder() / name)) << name;
  }
  tree().deleteDiskBuffer();  // nothing left: nothing happens
}

TEST_F(SubChannelTest, TheFinishedTreeIsSavedAndDeletedForTheChannelItWasBuiltFor) {
  EXPECT_EQ(tree().currTopSid(), 0);
  tree().saveSubChannelToDisk();
  EXPECT_FALSE(std::filesystem::exists(tree().folder())) << "no channel: nothing written";
  fetchTree();
  EXPECT_EQ(tree().currTopSid(), 1);
  EXPECT_EQ(tree().pendingCount(), 0u);
  tree().saveSubChannelToDisk();
  for (const char* name : {"subChDic_1.plist", "channelRelationDic_1.plist", "currSubChannelSidDic_1.plist"}) {
    EXPECT_TRUE(std::filesystem::exists(tree().folder() / name)) << name;
  }
  EXPECT_TRUE(tree().GetSubchannel(30)) << "saving keeps the tree in memory";
  tree().deleteDiskBuffer();
  for (const char* name : {"subChDic_1.plist", "channelRelationDic_1.plist", "currSubChannelSidDic_1.plist"}) {
    EXPECT_FALSE(std::filesystem::exists(tree().folder() / name)) << name;
  }
}

TEST_F(SubChannelTest, LeavingBeforeTheNamesWritesNothing) {
  port->topSid = 1;
  tree().initBuffer();
  tree().SaveSubchannel({add(30, 1, 0, std::nullopt)}, 1);
  tree().addRelationOfChannel();
  tree().removeBuffer();
  EXPECT_FALSE(std::filesystem::exists(tree().folder() / "subChDic_1.plist"));
}

TEST_F(SubChannelTest, MissingOrDamagedFilesReadAsNothing) {
  fetchTree();
  tree().removeBuffer();
  files::remove(tree().folder() / "currSubChannelSidDic_1.plist");
  tree().readBufferFromDisk();
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_noValue);
  fetchTree();
  tree().removeBuffer();
  writeWholeFile(tree().folder() / "channelRelationDic_1.plist", "garbage");
  tree().readBufferFromDisk();
  EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_noValue);
  EXPECT_FALSE(tree().GetSubchannel(30));
}

TEST_F(SubChannelTest, AWronglyTypedFieldMakesTheCachedTreeReadAsMissing) {
  struct Case {
    const char* file;
    Value content;
  };
  const std::vector<Case> cases = {
      {"subChDic_1.plist", Value{{"30", {{"sid", "30"}, {"pid", 1}}}}},
      {"subChDic_1.plist", Value{{"30", {{"sid", 30}, {"sort", 1.5}}}}},
      {"subChDic_1.plist", Value{{"30", {{"sid", 30}, {"time_stamp", 4294967296LL}}}}},
      {"subChDic_1.plist", Value{{"30", {{"sid", 30}, {"is_protect", 1}}}}},
      {"subChDic_1.plist", Value{{"30", {{"sid", 30}, {"title", 7}}}}},
      {"subChDic_1.plist", Value{{" 30", {{"sid", 30}}}}},
      {"channelRelationDic_1.plist", Value{{"1", {{"sid", {{"30", "5"}}}, {"order", {30}}}}}},
      {"channelRelationDic_1.plist", Value{{"1", {{"sid", {{"30", 5}}}, {"order", {"30"}}}}}},
      {"channelRelationDic_1.plist", Value{{"1", {{"sid", {{"30", 5}}}, {"order", 30}}}}},
      {"channelRelationDic_1.plist", Value{{"99999999999", {{"sid", Value::object()}, {"order", Value::array()}}}}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(std::string(bad.file) + " " + bad.content.dump());
    fetchTree();
    tree().removeBuffer();
    ASSERT_TRUE(KeyedArchive::archiveRootObject(bad.content, tree().folder() / bad.file));
    tree().readBufferFromDisk();
    EXPECT_EQ(tree().getSubChannelGetState(), SubChannelBuffer::AllSubChannelsGetState_noValue);
    EXPECT_FALSE(tree().GetSubchannel(30));
    EXPECT_FALSE(tree().isParentSubChannel(1));
  }
}

TEST_F(SubChannelTest, OnlineCounts) {
  fetchTree();
  for (auto [sid, count] : std::vector<std::pair<int, int>>{{1, 3}, {30, 2}, {31, 4}, {40, 5}, {50, 6}}) {
    port->attrs["onLineCount_" + std::to_string(sid)] = count;
  }
  EXPECT_EQ(tree().getMySubChannelOnLineCount(1), 3);
  EXPECT_EQ(tree().getMySubChannelOnLineCount(30), 7);
  EXPECT_EQ(tree().getMySubChannelOnLineCount(31), 4);
  tree().cleanOnLineCountOfSid(1);
  EXPECT_EQ(port->attrs["onLineCount_30"], 0);
  EXPECT_EQ(port->attrs["onLineCount_40"], 0);
  EXPECT_EQ(port->attrs["onLineCount_50"], 6);
  EXPECT_EQ(port->attrs["onLineCount_1"], 3);
}

}  // namespace
}  // namespace zorva::test
