#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorva {
namespace {

TEST(NotificationCenter, DeliversByNameAndSenderWithThePayload) {
  NotificationCenter center;
  int observerA = 0, observerB = 0, senderX = 0, senderY = 0;
  std::vector<std::string> seen;
  center.addObserver(&observerA, "kLoginSuccessedNotification", nullptr,
                     [&](const Notification& n) { seen.push_back("A:" + n.userInfo["key_result"].get<std::string>()); });
  center.addObserver(&observerB, "kLoginSuccessedNotification", &senderX,
                     [&](const Notification&) { seen.push_back("B"); });
  center.addObserver(&observerB, "", nullptr, [&](const Notification& n) { seen.push_back("all:" + n.name); });

  center.post("kLoginSuccessedNotification", &senderY, {{"key_result", "result_ok"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"A:result_ok", "all:kLoginSuccessedNotification"}));

  seen.clear();
  center.post("kLoginSuccessedNotification", &senderX, {{"key_result", "result_failed"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"A:result_failed", "B", "all:kLoginSuccessedNotification"}));

  seen.clear();
  center.removeObserver(&observerB, "kLoginSuccessedNotification");
  center.removeObserver(&observerA);
  center.post("kLoginSuccessedNotification", &senderX, {{"key_result", "x"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"all:kLoginSuccessedNotification"}));
}

TEST(NotificationCenter, ObserverRemovedDuringADeliveryGetsNothingMoreFromIt) {
  NotificationCenter center;
  int first = 0, second = 0;
  int secondCalls = 0;
  center.addObserver(&first, "n", nullptr, [&](const Notification&) { center.removeObserver(&second); });
  center.addObserver(&second, "n", nullptr, [&](const Notification&) { ++secondCalls; });
  center.post("n");
  EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndAddOthersWhileBeingCalled) {
  NotificationCenter center;
  int self = 0, late = 0;
  int calls = 0, lateCalls = 0;
  center.addObserver(&self, "n", nullptr, [&](const Notification&) {
    ++calls;
    center.removeObserver(&self);
    center.addObserver(&late, "n", nullptr, [&](const Notification&) { ++lateCalls; });
  });
  center.post("n");
  center.post("n");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lateCalls, 1);  // added during the first post, so only the second reaches it
}

}  // namespace
}  // namespace zorva
