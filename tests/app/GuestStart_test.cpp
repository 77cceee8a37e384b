// The guest start against the local service peer playing its guest world: the login, the stored
// users and messages, and the home tabs' badges they give.
#include <gtest/gtest.h>

#include "app/GuestStart.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "tests/service/support/BizTestSupport.h"
#include "tools/servicepeer/GuestWorld.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::app {
namespace {

using servicepeer::GuestWorld;

class GuestStartTest : public ::testing::Test {
 protected:
  GuestStartTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    ui::Application::setShared(std::make_unique<ui::Application>(loop));
    port = peer.listen("127.0.0.1", 0);
  }
  ~GuestStartTest() override {
    ui::Toaster::setShared(nullptr);
    ui::Application::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  testing::TestStore store;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RunLoop loop{clock};
  servicepeer::ServicePeer peer;
  GuestWorld world{peer};
  std::uint16_t port = 0;
};

TEST_F(GuestStartTest, GuestSignsInAndTheTabsCountTheWorldsMessages) {
  GuestStart client(loop, ServiceAddress{"127.0.0.1", port});
  ASSERT_TRUE(client.start());
  EXPECT_EQ(getStaticSwitchViewController(), &client.window());
  EXPECT_EQ(client.window().navigation().viewControllers().front(), client.window().tabController());
  ASSERT_TRUE(client.waitForLogin(std::chrono::seconds(10)));
  EXPECT_TRUE(client.biz().state.is_guest);
  EXPECT_EQ(store.store->mDBFileDocName(), DBCenter::kGuestName);

  // The three users by name; a guest gets no buddies, so their messages wait as a stranger's.
  for (const auto& person : GuestWorld::people()) {
    const auto row = store.store->GetUserByUid(static_cast<std::int32_t>(person.uid));
    ASSERT_TRUE(row.has_value()) << person.uid;
    EXPECT_EQ(row->nickname, person.nickname);
  }
  EXPECT_TRUE(store.store->GetAllFriends().empty());
  EXPECT_EQ(store.store->GetStrangerUnreadMsgCount(), static_cast<std::int32_t>(GuestWorld::offlineNotes().size()));

  // The buddy tab counts the group with its unread message; the channel tab the community notices.
  const auto& tabs = client.window().tabController()->viewControllers();
  EXPECT_EQ(tabs[TabViewController::kFriendTab]->tabBarItem().badgeValue, std::optional<std::string>("1"));
  EXPECT_EQ(tabs[TabViewController::kChannelTab]->tabBarItem().badgeValue,
            TabViewController::countBadge(store.store->getUnReadCommunityMessageCount()));
  EXPECT_EQ(tabs[TabViewController::kSelfSettingTab]->tabBarItem().badgeValue, std::nullopt);
}

TEST(GuestWorldTest, UserInformationIsAnsweredForKnownUsersOnly) {
  pb::ImUserInfoReq request;
  request.add_uidlist(1002);
  request.add_uidlist(4242);
  request.add_uidlist(1001);
  const auto answer = GuestWorld::userInfoAnswer(request);
  ASSERT_EQ(answer.imuserinfoack().infolist_size(), 2);
  EXPECT_EQ(answer.imuserinfoack().infolist(0).userinfo().nickname(), "小红");
  EXPECT_EQ(answer.imuserinfoack().infolist(1).userinfo().nickname(), "小明");
}

}  // namespace
}  // namespace zorva::app
