#include "foundation/signals/QSigSlot.h"

#include <gtest/gtest.h>

#include "tests/foundation/signals/SignalTestSupport.h"

namespace zorva {
namespace {

using test::Listener;
using Calls = std::vector<std::string>;

class QSigSlotTest : public test::RunLoopFixture {
 protected:
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(QSigSlotTest, SlotsCount) {
  QSignal_t<> signal{};
  EXPECT_EQ(QSigSlot::SlotsCount(&signal), 0);
  QSigSlot::Connect(&signal, listener, &Listener::onA);
  QSigSlot::Connect(&signal, listener, &Listener::onA);
  EXPECT_EQ(QSigSlot::SlotsCount(&signal), 1);
  QSigSlot::Connect(&signal, listener, &Listener::onB);
  EXPECT_EQ(QSigSlot::SlotsCount(&signal), 2);
  QSigSlot::Disconnect(&signal, listener.get(), &Listener::onB);
  EXPECT_EQ(QSigSlot::SlotsCount(&signal), 1);
  QSigSlot::ReleaseSlots(&signal);
  EXPECT_EQ(QSigSlot::SlotsCount(&signal), 0);
}

TEST_F(QSigSlotTest, NeverConnectedSignalDoesNothing) {
  QSignal_t<std::string> signal{};
  QSigSlot::Emit(&signal, "x");
  QSigSlot::Disconnect(&signal, listener.get(), &Listener::onText);
  QSigSlot::DisconnectAll(&signal, listener.get());
  EXPECT_EQ(loop.pendingCount(), 0u);
  EXPECT_FALSE(signal._connections);
}

TEST_F(QSigSlotTest, NullAndOrderedArguments) {
  QSignal_t<std::shared_ptr<std::string>> objectSignal{};
  QSignal_t<std::string, int> pairSignal{};
  QSigSlot::Connect(&objectSignal, listener, &Listener::onObject);
  QSigSlot::Connect(&pairSignal, listener, &Listener::onPair);
  QSigSlot::Emit(&objectSignal, nullptr);
  QSigSlot::Emit(&pairSignal, "uid", 7);
  EXPECT_TRUE(listener->calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, (Calls{"null", "uid,7"}));
}

TEST_F(QSigSlotTest, DisconnectBeforeTheTurnDropsTheDelivery) {
  QSignal_t<> signal{};
  QSigSlot::Connect(&signal, listener, &Listener::onA);
  QSigSlot::Connect(&signal, listener, &Listener::onB);
  QSigSlot::Emit(&signal);
  QSigSlot::Disconnect(&signal, listener.get(), &Listener::onA);
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, Calls{"b"});
}

TEST_F(QSigSlotTest, PendingDeliveriesSurviveReleaseSlots) {
  QSignal_t<std::string, int, std::string, int> signal{};
  struct Four : std::enable_shared_from_this<Four> {
    void on(const std::string& a, int b, const std::string& c, int d) { got = a + std::to_string(b) + c + std::to_string(d); }
    std::string got;
  };
  auto four = std::make_shared<Four>();
  QSigSlot::Connect(&signal, four, &Four::on);
  QSigSlot::Emit(&signal, "a", 1, "b", 2);
  QSigSlot::ReleaseSlots(&signal);
  loop.runUntilIdle();
  EXPECT_EQ(four->got, "a1b2");
}

}  // namespace
}  // namespace zorva
