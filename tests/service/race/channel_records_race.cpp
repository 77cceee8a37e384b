// The channel records the receive thread writes while the main thread draws the room from them: a
// sub-channel's style and title, a member's name and a role table. The service's answers go
// through the incoming handler on a thread of their own, as the receive thread runs it, while this
// thread reads what the room's queue panel reads. Built with ThreadSanitizer (scripts/test.sh):
// a record changed in place under a reader fails here.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "tests/service/incoming/IncomingFixture.h"

namespace zorva {
namespace {

constexpr std::uint32_t kRaceSub = 20, kRaceUid = 100;
constexpr int kRounds = 400;

class ChannelRecordsRace : public testing::IncomingTest {
 protected:
  ChannelRecordsRace() {
    store->subChannels().initBuffer();
    model->setTopSid(10);
    model->setCurrentSid(static_cast<std::int32_t>(kRaceSub));
  }
  // Runs the answers on a receive thread while `read` runs here until they are all handled.
  template <class Answer, class Read>
  void race(Answer answer, Read read) {
    answer(-1);  // the records exist before the reader starts
    std::atomic<bool> done{false};
    std::thread receive([&] {
      for (int i = 0; i < kRounds; ++i) answer(i);
      done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
      read();
      ++reads;
    }
    receive.join();
  }
};

TEST_F(ChannelRecordsRace, ASubChannelChangedByTheServiceWhileTheRoomReadsIt) {
  auto& buffer = store->subChannels();
  std::size_t seen = 0;
  race(
      [&](int i) {
        pb::SubSessionDetailAck ack;
        ack.set_result(static_cast<pb::SubSessionDetailAck_Result>(0));
        ack.mutable_sessiondetail()->set_sid(kRaceSub);
        ack.mutable_sessiondetail()->set_style(i & 1 ? pb::SessionDetail_Style_StyleQueue : pb::SessionDetail_Style_StyleFree);
        ack.mutable_sessiondetail()->set_description("麦序房间 " + std::to_string(i));
        BizDataArray data;
        dispatch(28, ack, data);
      },
      [&] {
        // What the queue panel reads of the current sub-channel.
        if (const auto sub = buffer.GetSubchannel(static_cast<std::int32_t>(kRaceSub))) {
          seen += static_cast<std::size_t>(sub->style) + (sub->title ? sub->title->size() : 0);
        }
      });
  ASSERT_TRUE(buffer.GetSubchannel(static_cast<std::int32_t>(kRaceSub)));
  EXPECT_EQ(buffer.GetSubchannel(static_cast<std::int32_t>(kRaceSub))->title, "麦序房间 " + std::to_string(kRounds - 1));
  EXPECT_GT(seen, 0u);
}

TEST_F(ChannelRecordsRace, MemberRecordsAnsweredWhileTheQueueTableIsDrawn) {
  auto& buffer = store->members();
  std::size_t seen = 0;
  race(
      [&](int i) {
        pb::SessionUserInfoAck ack;
        ack.set_result(static_cast<pb::SessionUserInfoAck_Result>(0));
        auto* entry = ack.add_userinfolist();
        entry->mutable_userinfo()->set_uid(kRaceUid);
        entry->mutable_userinfo()->set_nickname("小雨" + std::to_string(i));
        entry->mutable_userinfo()->set_gender(i & 1 ? pb::Gender1 : pb::Gender0);
        auto* granted = entry->add_roles();
        granted->set_sid(static_cast<std::uint32_t>(1000 + i));  // a new role each time: the table grows
        granted->set_role(static_cast<pb::ChannelRole>(100));
        BizDataArray data;
        dispatch(37, ack, data);
      },
      [&] {
        // What a queue row reads: the name, and the role of the current sub-channel.
        if (const auto member = buffer.GetMemberByUid(static_cast<std::int32_t>(kRaceUid))) {
          seen += member->nickname.size() + static_cast<std::size_t>(member->gender);
        }
        if (const auto role = buffer.GetRoleByUid(static_cast<std::int32_t>(kRaceUid))) {
          seen += role->roleAndSidDic.count(static_cast<std::int32_t>(kRaceSub)) + role->roleAndSidDic.size();
        }
      });
  ASSERT_TRUE(buffer.GetMemberByUid(static_cast<std::int32_t>(kRaceUid)));
  ASSERT_TRUE(buffer.GetRoleByUid(static_cast<std::int32_t>(kRaceUid)));
  EXPECT_EQ(buffer.GetMemberByUid(static_cast<std::int32_t>(kRaceUid))->nickname, "小雨" + std::to_string(kRounds - 1));
  EXPECT_EQ(buffer.GetRoleByUid(static_cast<std::int32_t>(kRaceUid))->roleAndSidDic.size(), static_cast<std::size_t>(kRounds) + 1);
  EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace zorva
