#include <gtest/gtest.h>

#include <string>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/messages/channel/Channel.pb.h"

namespace zorva {
namespace {

pb::SubSessionUserListAck memberList(int members) {
  pb::SubSessionUserListAck ack;
  ack.set_result(pb::SubSessionUserListAck::ResultSuccess);
  ack.set_subsessionid(301);
  for (int i = 0; i < members; ++i) {
    pb::SessionUserInfo* member = ack.add_userinfolist();
    member->mutable_userinfo()->set_uid(100000u + static_cast<unsigned>(i));
    member->mutable_userinfo()->set_nickname("member " + std::to_string(i));
    member->mutable_userinfo()->set_gender(pb::Gender1);
    pb::SessionUserInfo_UserRole* role = member->add_roles();
    role->set_sid(301);
    role->set_role(i % 2 == 0 ? pb::ChannelRole25 : pb::ChannelRole100);
  }
  return ack;
}

TEST(ChannelLargeLists, FiveThousandMembersDecodeWhole) {
  const std::string wire = MessageCodec::serialize(memberList(5000));
  ProtocolResult<pb::SubSessionUserListAck> decoded = MessageCodec::parse<pb::SubSessionUserListAck>(wire);
  ASSERT_TRUE(decoded.ok());
  const pb::SubSessionUserListAck& ack = decoded.value();
  ASSERT_EQ(ack.userinfolist_size(), 5000);
  for (int i = 0; i < 5000; ++i) {
    const pb::SessionUserInfo& member = ack.userinfolist(i);
    ASSERT_EQ(member.userinfo().uid(), 100000u + static_cast<unsigned>(i));
    ASSERT_EQ(member.userinfo().nickname(), "member " + std::to_string(i));
    ASSERT_EQ(member.roles_size(), 1);
    ASSERT_EQ(member.roles(0).role(), i % 2 == 0 ? pb::ChannelRole25 : pb::ChannelRole100);
  }
  EXPECT_TRUE(ack.IsInitialized());
  EXPECT_EQ(MessageCodec::serialize(ack), wire);
}

TEST(ChannelLargeLists, ThousandSubChannelsDecodeWhole) {
  pb::SubSessionListAllAck tree;
  pb::SubSessionNamesAck names;
  tree.set_result(pb::SubSessionListAllAck::ResultSuccess);
  names.set_result(pb::SubSessionNamesAck::ResultSuccess);
  for (unsigned i = 0; i < 1000; ++i) {
    pb::SubSessionListAllAck_SidPidPair* pair = tree.add_idlist();
    pair->set_sid(1000 + i);
    pair->set_pid(i < 10 ? 300 : 1000 + i / 10);
    pb::SubSessionNamesAck_SessionName* name = names.add_sessionnames();
    name->set_sid(1000 + i);
    name->set_sessionname("room " + std::to_string(i));
    name->set_haspassword(i % 7 == 0);
    name->set_sort(static_cast<int>(i));
  }
  auto decodedTree = MessageCodec::parse<pb::SubSessionListAllAck>(MessageCodec::serialize(tree));
  auto decodedNames = MessageCodec::parse<pb::SubSessionNamesAck>(MessageCodec::serialize(names));
  ASSERT_TRUE(decodedTree.ok());
  ASSERT_TRUE(decodedNames.ok());
  ASSERT_EQ(decodedTree.value().idlist_size(), 1000);
  ASSERT_EQ(decodedNames.value().sessionnames_size(), 1000);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(decodedTree.value().idlist(i).sid(), tree.idlist(i).sid());
    ASSERT_EQ(decodedTree.value().idlist(i).pid(), tree.idlist(i).pid());
    ASSERT_EQ(decodedNames.value().sessionnames(i).sessionname(), names.sessionnames(i).sessionname());
    ASSERT_EQ(decodedNames.value().sessionnames(i).haspassword(), i % 7 == 0);
  }
}

}  // namespace
}  // namespace zorva
