#pragma once

// The group screens on the chat screen's headless fixture: the messaging core signed in to the local
// service peer, whose group world answers the group's requests (sends, window state, display mode,
// unread fetch, join answers) and sends the join request of user 1010 after the login.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im/group/ColonyConversationController.h"
#include "im/group/ColonyInviteViewController.h"
#include "platform/ui/AlertView.h"
#include "tests/im/chat/ChatFixture.h"
#include "tools/servicepeer/GroupWorld.h"

namespace zorva::im::test {

// Counts, by uri, the envelopes a listener of the client has heard: the client has handled an
// envelope (its writes stored) once its listeners heard it on the main loop.
class HeardEnvelopes : public ImBizNotificationToUIDelegate {
 public:
  void BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray&) override { ++heard_[uri]; }
  int count(std::int32_t uri) const {
    const auto found = heard_.find(uri);
    return found == heard_.end() ? 0 : found->second;
  }

 private:
  std::map<std::int32_t, int> heard_;
};

class GroupScreenTest : public ChatScreenTest {
 protected:
  static constexpr std::int32_t kGroup = static_cast<std::int32_t>(servicepeer::GroupWorld::kGroupId);
  static constexpr const char* kName = servicepeer::GroupWorld::kGroupName;
  static constexpr const char* kTail = "\r\n—— 来自Zorva群聊";

  GroupScreenTest() {
    DBColony colony;
    colony.colony_id = kGroup;
    colony.colony_name = kName;
    colony.receive_msg_flag = 1;
    store.store->addColony(colony);
    biz->colonyTailText = kTail;
    biz->addProtocolListener(heard, {pb::ZProto_TypeGetForumDisplayModeAck});
  }
  ~GroupScreenTest() override {
    for (auto* alert : ui::AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(0, false);
    driver->settle();
    group.reset();
    list.reset();
  }

  // Signs in and waits until the client has handled what the login brings about in the group: a
  // moment after the login's answer the world sends the account's groups, the tail, the join
  // request and the card, and the client then asks the groups' display mode, whose answer comes
  // last and writes the stored mode. Returning once the buddy list was in (and a fixed pause) let
  // these come after a test had begun: the late mode overwrote one the test had set, the late group
  // list dropped a group it had stored, the late join request came after the list was read. The
  // witness hears the answer on the main loop, after the client stored it.
  void login() {
    const int answered = heard->count(pb::ZProto_TypeGetForumDisplayModeAck);
    ChatScreenTest::login();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(runUntil([&] { return heard->count(pb::ZProto_TypeGetForumDisplayModeAck) > answered; }))
        << "the login's display-mode answer was never handled";
    loop.runUntilIdle();
  }

  // A group message stored directly; the sender's name as given.
  DBColonyMsg storedLine(std::int32_t from, const std::string& name, const std::string& text, std::int32_t time,
                         std::int32_t state = 1) {
    DBColonyMsg message;
    message.colonyId = kGroup;
    message.msgId = ++seq_;
    message.fromUid = from;
    message.senderNickname = name;
    message.text = text;
    message.state = state;
    message.timeStamp = time;
    message.uniqueId = seq_;
    EXPECT_TRUE(store.store->saveColonyMessage(message));
    return message;
  }

  ColonyConversationController& openGroup() {
    group = std::make_shared<ColonyConversationController>(BaseConversationController::Services{biz, store.store, nullptr}, host);
    group->setMColonyId(kGroup);
    group->setMTitleText(kName);
    auto nav = std::make_shared<ui::NavigationController>(group);
    nav->setNavigationBarHidden(true, false);
    window->setRootViewController(nav);
    facade.top = group;
    driver->settle();
    return *group;
  }

  ColonyInviteViewController& openList() {
    list = std::make_shared<ColonyInviteViewController>(ColonyInviteViewController::Services{biz, store.store, host});
    auto nav = std::make_shared<ui::NavigationController>(list);
    nav->setNavigationBarHidden(true, false);
    window->setRootViewController(nav);
    facade.top = list;
    driver->settle();
    return *list;
  }

  // The envelopes of a kind the peer has received so far.
  std::vector<pb::ZProto> sent(int uri) const {
    std::vector<pb::ZProto> out;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == uri) out.push_back(envelope);
    return out;
  }
  std::vector<std::string> alertTexts() const {
    std::vector<std::string> texts;
    for (auto* alert : ui::AlertView::visibleAlerts()) texts.push_back(alert->title() + "|" + alert->message());
    return texts;
  }
  // The list's first request row, or -1.
  static int requestRow(const ColonyInviteViewController& screen) {
    const auto& rows = screen.colonyInviteArray();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (std::holds_alternative<DBColonyInvite>(rows[i])) return static_cast<int>(i);
    return -1;
  }
  // Seconds since 1970 on the test clock.
  std::int32_t now() const {
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(clock->wallNow().time_since_epoch()).count());
  }

  std::shared_ptr<GroupHost> host = std::make_shared<StandaloneGroupHost>();
  std::shared_ptr<HeardEnvelopes> heard = std::make_shared<HeardEnvelopes>();
  servicepeer::GroupWorld world{peer, servicepeer::GroupWorld::Options{std::chrono::hours(1), std::chrono::milliseconds(50),
                                                                       std::chrono::milliseconds(50), {}, {}}};
  std::shared_ptr<ColonyConversationController> group;
  std::shared_ptr<ColonyInviteViewController> list;

 private:
  std::int32_t seq_ = 5000;
};

}  // namespace zorva::im::test
