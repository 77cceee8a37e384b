#include "store/channel/MemberRoleBuffer.h"

#include <gtest/gtest.h>

#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

class MemberTest : public StoreTest {
 protected:
  MemberRoleBuffer& buffer() { return store->members(); }
  void fill(std::int32_t count) {
    for (std::int32_t uid = 1; uid <= count; ++uid) {
      buffer().generateOneChannelMember(uid)->uid = uid;
      buffer().generateOneChannelRole(uid);
    }
  }
};

TEST_F(MemberTest, OneEntryPerUid) {
  const auto member = buffer().generateOneChannelMember(5);
  EXPECT_EQ(buffer().generateOneChannelMember(5), member);
  EXPECT_EQ(buffer().memberCount(), 1u);
  EXPECT_EQ(buffer().generateOneChannelRole(5)->uid, 5);
}

TEST_F(MemberTest, ListsAppearOnlyAfterAFullList) {
  EXPECT_EQ(buffer().stateOfGetSubChannelMember(), 0);
  EXPECT_FALSE(buffer().getMemberAndRoleWithSid(1));
  buffer().SaveChannelMemberList({buffer().generateOneChannelMember(1)});
  buffer().setStateOfGetUserList();
  EXPECT_EQ(buffer().stateOfGetSubChannelMember(), 3);
  const auto lists = buffer().getMemberAndRoleWithSid(1);
  ASSERT_TRUE(lists);
  EXPECT_EQ(lists->memberList->size(), 1u);
  buffer().removeMemberAndRoleBuffer();
  EXPECT_EQ(buffer().stateOfGetSubChannelMember(), 0);
  EXPECT_FALSE(buffer().getMemberAndRoleWithSid(1));
}

// A new version replaces every place its uid holds in the sub-channel's lists and nothing else,
// whatever the lists went through before it (saved again, dropped, a uid listed twice, a hole).
TEST_F(MemberTest, ANewVersionTakesTheListedPlacesOfItsUid) {
  const auto member = [](std::int32_t uid, std::string name) {
    auto record = std::make_shared<ChannelMember>();
    record->uid = uid;
    record->nickname = std::move(name);
    return record;
  };
  const auto role = [](std::int32_t uid, std::int32_t granted) {
    auto record = std::make_shared<ChannelRole>();
    record->uid = uid;
    record->roleAndSidDic[10] = granted;
    return record;
  };
  const auto rename = [&](std::int32_t uid, std::string name) {
    buffer().generateOneChannelMember(uid, [&](ChannelMember& record) {
      record.uid = uid;
      record.nickname = name;
    });
  };
  const auto grant = [&](std::int32_t uid, std::int32_t granted) {
    buffer().generateOneChannelRole(uid, [&](ChannelRole& record) { record.roleAndSidDic[10] = granted; });
  };
  const auto names = [&] {
    std::vector<std::string> out;
    const auto lists = buffer().getMemberAndRoleWithSid(10);
    for (const auto& listed : *lists->memberList) out.push_back(listed ? listed->nickname : "-");
    return out;
  };
  const auto granted = [&] {
    std::vector<std::int32_t> out;
    const auto lists = buffer().getMemberAndRoleWithSid(10);
    if (!lists->roleList) return out;
    for (const auto& listed : *lists->roleList) out.push_back(listed->roleAndSidDic.at(10));
    return out;
  };
  buffer().setStateOfGetUserList();
  buffer().SaveChannelMemberList({member(9, "old 9"), member(3, "a 3"), nullptr, member(9, "again 9")});
  rename(9, "new 9");
  rename(4, "not listed");
  EXPECT_EQ(names(), (std::vector<std::string>{"new 9", "a 3", "-", "new 9"}));
  EXPECT_EQ(buffer().GetMemberByUid(4)->nickname, "not listed");

  buffer().SaveChannelMemberList({member(4, "old 4"), member(3, "b 3")});
  rename(3, "new 3");
  rename(9, "gone 9");
  EXPECT_EQ(names(), (std::vector<std::string>{"old 4", "new 3"}));

  buffer().SaveMemberRoleList(10, {role(2, 25), role(7, 25)});
  grant(7, 255);
  EXPECT_EQ(granted(), (std::vector<std::int32_t>{25, 255}));
  buffer().DeleteChannelRoles();
  grant(2, 100);
  EXPECT_TRUE(granted().empty());
  EXPECT_EQ(buffer().GetRoleByUid(2)->roleAndSidDic.at(10), 100);

  buffer().removeMemberAndRoleBuffer();
  buffer().setStateOfGetUserList();
  rename(3, "after");
  EXPECT_FALSE(buffer().getMemberAndRoleWithSid(10)->memberList);
}

// Filling a record through generateOne...: a fill that changes nothing answers the record held; one
// that changes it answers a new version and leaves the record a reader holds as it was; a record
// the buffer did not hold is filled before it is filed (a new role record knows its uid).
TEST_F(MemberTest, FillingARecordFilesANewVersionOnlyWhenItChanges) {
  const auto held = buffer().generateOneChannelMember(5, [](ChannelMember& record) {
    record.uid = 5;
    record.nickname = "小雨";
  });
  EXPECT_EQ(held->uid, 5);
  EXPECT_EQ(held->nickname, "小雨");
  EXPECT_EQ(buffer().GetMemberByUid(5), held);
  EXPECT_EQ(buffer().generateOneChannelMember(5, [](ChannelMember& record) { record.nickname = "小雨"; }), held);
  EXPECT_EQ(buffer().generateOneChannelMember(5), held);
  const auto renamed = buffer().generateOneChannelMember(5, [](ChannelMember& record) { record.gender = 1; });
  EXPECT_NE(renamed, held);
  EXPECT_EQ(renamed->nickname, "小雨") << "the fill starts from the record held";
  EXPECT_EQ(renamed->gender, 1);
  EXPECT_EQ(held->gender, 0) << "the reader's version is unchanged";
  EXPECT_EQ(buffer().GetMemberByUid(5), renamed);
  EXPECT_EQ(buffer().memberCount(), 1u);

  const auto role = buffer().generateOneChannelRole(6, [](ChannelRole& record) { record.addRole(25, 10); });
  EXPECT_EQ(role->uid, 6);
  EXPECT_EQ(role->roleAndSidDic, (std::map<std::int32_t, std::int32_t>{{10, 25}}));
  EXPECT_EQ(buffer().generateOneChannelRole(6, [](ChannelRole& record) { record.addRole(25, 10); }), role);
  const auto promoted = buffer().generateOneChannelRole(6, [](ChannelRole& record) { record.addRole(100, 12); });
  EXPECT_EQ(promoted->roleAndSidDic, (std::map<std::int32_t, std::int32_t>{{10, 25}, {12, 100}}));
  EXPECT_EQ(role->roleAndSidDic.size(), 1u);
  EXPECT_EQ(buffer().GetRoleByUid(6), promoted);
}

TEST_F(MemberTest, FullListOverflowKeepsOnlyTheOwnUser) {
  fill(600);
  buffer().clearAllMemberAndRoleBufferForOverFlow();
  EXPECT_EQ(buffer().memberCount(), 600u);
  fill(700);
  buffer().generateOneChannelMember(kOwnUid)->uid = kOwnUid;
  buffer().generateOneChannelRole(kOwnUid);
  buffer().setStateOfGetUserList();
  buffer().clearAllMemberAndRoleBufferForOverFlow();
  EXPECT_EQ(buffer().memberCount(), 1u);
  EXPECT_EQ(buffer().roleCount(), 1u);
  EXPECT_TRUE(buffer().GetMemberByUid(kOwnUid));
  EXPECT_FALSE(buffer().getMemberAndRoleWithSid(0));
}

TEST_F(MemberTest, InfoOverflowKeepsTheListedMembersAndTheOwnUser) {
  fill(601);
  buffer().generateOneChannelMember(kOwnUid)->uid = kOwnUid;
  buffer().generateOneChannelRole(kOwnUid);
  buffer().SaveChannelMemberList({buffer().GetMemberByUid(3), buffer().GetMemberByUid(kOwnUid)});
  buffer().clearMemberAndRoleNotInListForOverFlow();
  EXPECT_EQ(buffer().memberCount(), 2u);
  EXPECT_EQ(buffer().roleCount(), 2u);
  EXPECT_TRUE(buffer().GetRoleByUid(3));
  buffer().SaveChannelMemberList({});
  fill(601);
  buffer().clearMemberAndRoleNotInListForOverFlow();
  EXPECT_EQ(buffer().memberCount(), 1u);
}

TEST_F(MemberTest, OwnRoleIsStoredForTheOwnUserOnly) {
  ChannelRole role;
  role.roleAndSidDic[7] = 255;
  port->sid = 7;
  buffer().setUidMyRole(55, role, 1);
  EXPECT_TRUE(port->attrs.empty());
  buffer().setUidMyRole(kOwnUid, role, 1);
  EXPECT_EQ(port->attrs["uid_sid_role_1000_1"], 255);
  EXPECT_EQ(port->flushed["uid_sid_role_1000_1"], 255) << "written to disk at once";
  buffer().setMyRole(100, 9);
  EXPECT_EQ(port->flushed["uid_sid_role_1000_9"], 100) << "a guild answer's role too";
  const TextInPubType line(55, std::string("小雨"), "hello", "(12:00:00)", ui::Color::rgb255(255, 0, 0), 7);
  buffer().addNewTextInPub(line);
  EXPECT_EQ(port->pubTexts, (std::vector<TextInPubType>{line})) << "the whole line, as it was given";
}

// addRole replaces the role held in that one channel or sub-channel and leaves the others.
TEST(ChannelRoleRecord, AddRoleSetsTheRoleOfOneSidAndKeepsTheOthers) {
  struct Case {
    const char* name;
    std::map<std::int32_t, std::int32_t> held;
    std::int32_t role, sid;
    std::map<std::int32_t, std::int32_t> after;
  };
  const Case cases[] = {
      {"first role", {}, 25, 10, {{10, 25}}},
      {"another sub-channel", {{10, 100}}, 150, 12, {{10, 100}, {12, 150}}},
      {"replaced in place", {{10, 100}, {12, 150}}, 25, 12, {{10, 100}, {12, 25}}},
      {"the same role again", {{10, 100}}, 100, 10, {{10, 100}}},
      {"sid 0", {{10, 100}}, 200, 0, {{0, 200}, {10, 100}}},
  };
  for (const auto& c : cases) {
    ChannelRole record{7, c.held};
    record.addRole(c.role, c.sid);
    EXPECT_EQ(record.roleAndSidDic, c.after) << c.name;
    EXPECT_EQ(record.uid, 7) << c.name;
  }
}

// The media side's switch confirmation and the in-place role update leave the buffer as it is: the
// records already handed out, the sub-channel's lists and the state of the user list.
TEST_F(MemberTest, TheMediaConfirmationAndTheInPlaceRoleUpdateChangeNothing) {
  fill(3);
  auto role = buffer().generateOneChannelRole(2);
  buffer().SaveMemberRoleList(10, {role});
  buffer().setStateOfGetUserList();
  const auto before = role->roleAndSidDic;
  for (const bool voice : {false, true}) {
    for (const bool text : {false, true}) buffer().mediaServerCallback(voice, text);
  }
  ChannelRole changed{2, {{10, 200}}};
  EXPECT_TRUE(buffer().UpdateChannelMemberRole(2, changed));
  EXPECT_TRUE(buffer().UpdateChannelMemberRole(99, changed));
  EXPECT_EQ(buffer().GetRoleByUid(2), role);
  EXPECT_EQ(role->roleAndSidDic, before);
  EXPECT_FALSE(buffer().GetRoleByUid(99));
  EXPECT_EQ(buffer().roleCount(), 3u);
  EXPECT_EQ(buffer().stateOfGetSubChannelMember(), 3);
  const auto lists = buffer().getMemberAndRoleWithSid(10);
  ASSERT_TRUE(lists && lists->roleList);
  ASSERT_EQ(lists->roleList->size(), 1u);
  EXPECT_EQ(lists->roleList->front(), role);
}

}  // namespace
}  // namespace zorva::test
