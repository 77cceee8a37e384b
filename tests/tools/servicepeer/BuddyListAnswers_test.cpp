// What the buddy list world answers a signed-in client: when an offline buddy was last online
// (nothing for one who is online) and the remarks the account gave, kept for its next login.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class BuddyListAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.logIn(loop));
  }
  bool answers(int uri, std::size_t wanted) {
    return loop.runUntil([&] {
      return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                    [uri](const pb::ZProto& got) { return got.uri() == uri; })) >= wanted;
    }, 5s);
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  ServicePeer peer{std::make_shared<ManualClock>()};
  BuddyListWorld world{peer};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(BuddyListAnswersTest, LastLogoutOnlyForTheOfflineBuddy) {
  pb::ZProto query;
  query.set_uri(pb::ZProto_TypeLastLogoutQueryReq);
  query.mutable_lastlogoutqueryreq()->add_uids(1003);  // offline from the start
  query.mutable_lastlogoutqueryreq()->add_uids(1001);  // always online
  client.send(query);
  ASSERT_TRUE(answers(pb::ZProto_TypeLastLogoutQueryAck, 1));
  const auto& logs = client.last(pb::ZProto_TypeLastLogoutQueryAck)->lastlogoutqueryack().logs();
  ASSERT_EQ(logs.size(), 1);
  EXPECT_EQ(logs[0].uid(), 1003u);
  EXPECT_GT(logs[0].logout(), 0u);
}

TEST_F(BuddyListAnswersTest, RemarksAreKeptForTheAccount) {
  pb::ZProto remarks;
  remarks.set_uri(pb::ZProto_TypeImBuddyRemarkReq);
  remarks.mutable_imbuddyremarkreq();
  client.send(remarks);
  ASSERT_TRUE(answers(pb::ZProto_TypeImBuddyRemarkAck, 1));
  // An empty list asks for every buddy's remark: none is set yet.
  for (const auto& remark : client.last(pb::ZProto_TypeImBuddyRemarkAck)->imbuddyremarkack().remarklist())
    EXPECT_EQ(remark.remark(), "") << remark.uid();

  pb::ZProto update;
  update.set_uri(pb::ZProto_TypeImUpdateRemarkReq);
  update.mutable_imupdateremarkreq()->mutable_imuserremark()->set_uid(1003);
  update.mutable_imupdateremarkreq()->mutable_imuserremark()->set_remark("老王同学");
  client.send(update);
  ASSERT_TRUE(answers(pb::ZProto_TypeImUpdateRemarkAck, 1));
  client.send(remarks);
  ASSERT_TRUE(answers(pb::ZProto_TypeImBuddyRemarkAck, 2));
  const auto& kept = client.last(pb::ZProto_TypeImBuddyRemarkAck)->imbuddyremarkack().remarklist();
  int set = 0;
  for (const auto& remark : kept) {
    if (remark.remark().empty()) continue;
    ++set;
    EXPECT_EQ(remark.uid(), 1003u);
    EXPECT_EQ(remark.remark(), "老王同学");
  }
  EXPECT_EQ(set, 1);
}

}  // namespace
}  // namespace zorva::servicepeer
