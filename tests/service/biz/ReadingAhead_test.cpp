// How far the link reads ahead of the messaging core's worker: with kMaxArrivedAhead envelopes
// waiting, the core holds the link back, and hands it its resume on the main loop once the worker
// has taken them; a sign-out that drops what waits lets the link read on too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>

#include "service/biz/ImBiz.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

pb::ZProto receipt(std::uint32_t msgId) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeImMsgReachedServer);
  auto* id = envelope.mutable_immsgreachedserver()->add_msglist();
  id->set_msgid(msgId);
  id->set_peerid(321);
  return envelope;
}

class ReadingAheadTest : public testing::BizLoopTest {
 protected:
  // The worker waits at the gate until the test opens it; the envelopes queue up meanwhile.
  std::shared_future<void> closeTheWorker() {
    auto opened = gate.get_future().share();
    biz->taskQueue().add([opened] { opened.wait(); });
    return opened;
  }
  void arrive(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) biz->ProtocolPakArrived(receipt(static_cast<std::uint32_t>(++sent)));
  }
  std::promise<void> gate;
  std::uint32_t sent = 0;
  int resumed = 0;
  bool resumedOnTheMainLoop = false;
  std::function<void()> resume() {
    return [this] {
      ++resumed;
      resumedOnTheMainLoop = loop.isLoopThread();
    };
  }
};

TEST_F(ReadingAheadTest, TheLinkIsHeldBackAtTheMarkAndResumedOnTheMainLoopOnceTheWorkerTookTheEnvelopes) {
  closeTheWorker();
  arrive(ImBiz::kMaxArrivedAhead - 1);
  EXPECT_FALSE(biz->holdReading(resume())) << "one short of the mark, the link reads on";
  arrive(1);
  ASSERT_TRUE(biz->holdReading(resume()));
  loop.runUntilIdle();
  EXPECT_EQ(resumed, 0) << "nothing was taken yet";

  gate.set_value();
  ASSERT_TRUE(loop.runUntil([&] { return resumed > 0; }, 5s));
  EXPECT_TRUE(resumedOnTheMainLoop);
  drain();
  EXPECT_EQ(resumed, 1) << "a resume is handed over once";
  EXPECT_FALSE(biz->holdReading(resume())) << "nothing waits any more";
}

TEST_F(ReadingAheadTest, ASignOutThatDropsTheWaitingEnvelopesLetsTheLinkReadOn) {
  closeTheWorker();
  arrive(ImBiz::kMaxArrivedAhead);
  ASSERT_TRUE(biz->holdReading(resume()));
  biz->logout();
  ASSERT_TRUE(loop.runUntil([&] { return resumed > 0; }, 5s));
  EXPECT_TRUE(resumedOnTheMainLoop);
  gate.set_value();
  drain();
  EXPECT_EQ(resumed, 1);
}

}  // namespace
}  // namespace zorva
