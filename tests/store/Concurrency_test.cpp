#include <gtest/gtest.h>

#include <thread>

#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "tests/store/StoreFixture.h"

namespace zorva::test {
namespace {

// The service queue stores incoming messages while the screens read, count and update the same peer.
TEST_F(StoreTest, TwoThreadsUsingTheStoreAtOnceNeverCorruptIt) {
  constexpr int kMessages = 300;
  std::thread writer([&] {
    for (int i = 0; i < kMessages; ++i) {
      DBTMessage m;
      m.conversationId = 20;
      m.fromUid = 20;
      m.msgId = i;
      m.text = "消息 " + std::to_string(i);
      EXPECT_TRUE(store->AddMsg(m));
      store->UpdateUnreadMsgCount(store->GetUnreadMsgCountForUser(20), 20);
      if (i % 50 == 0) store->UpdateFriendList({20, 30 + i});
    }
  });
  std::thread reader([&] {
    for (int i = 0; i < kMessages; ++i) {
      const auto page = store->GetMsgByConversationId(20, 0, 20);
      for (std::size_t k = 1; k < page.size(); ++k) EXPECT_LT(page[k - 1].nid, page[k].nid);
      store->WriteParamInt("screen", i);
      store->GetDisplayFriendList();
      store->members().generateOneChannelMember(i % 40);
      store->subChannels().getSubChannelArray(1);
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(store->GetMsgCountByConversationId(20), kMessages);
  EXPECT_EQ(store->GetUnreadMsgCountForUser(20), kMessages);
  Database check;
  ASSERT_TRUE(check.open(documents() / "alice", false));
  auto stmt = check.prepare("pragma integrity_check");
  ASSERT_EQ(stmt.step(), SQLITE_ROW);
  EXPECT_EQ(stmt.getText(0), "ok");
}

}  // namespace
}  // namespace zorva::test
