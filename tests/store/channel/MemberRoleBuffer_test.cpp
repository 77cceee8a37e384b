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
  EXPECT_FALSE(buffer().getMemberAndRoleWithSid(1));
  buffer().SaveChannelMemberList({buffer().generateOneChannelMember(1)});
  buffer().setStateOfGetUserList();
  const auto lists = buffer().getMemberAndRoleWithSid(1);
  ASSERT_TRUE(lists);
  EXPECT_EQ(lists->memberList->size(), 1u);
  buffer().removeMemberAndRoleBuffer();
  EXPECT_FALSE(buffer().getMemberAndRoleWithSid(1));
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
  role.roles[7] = 255;
  port->sid = 7;
  buffer().setUidMyRole(55, role, 1);
  EXPECT_TRUE(port->attrs.empty());
  buffer().setUidMyRole(kOwnUid, role, 1);
  EXPECT_EQ(port->attrs["uid_sid_role_1000_1"], 255);
  buffer().addNewTextInPub("hello", 1);
  EXPECT_EQ(port->pubTexts, (std::vector<std::string>{"hello"}));
}

}  // namespace
}  // namespace zorva::test
