// The room's screens on the room controller, with a fake store, media and navigation on the manual
// clock, in a headless window: the layout pass per queue state, the countdown, the queue list's
// cap, the sub-channel tree's folding and pinned row, the member list's order, the text page's
// bound, the input bar and the flower gifts.
#include "channel/room/RoomScreen.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include <stdexcept>

#include <map>
#include <set>

#include "channel/basketball/BasketballListController.h"
#include "channel/basketball/BasketballModel.h"
#include "channel/basketball/BasketballViews.h"
#include "channel/room/MajiaView.h"
#include "channel/room/RoomMenuViews.h"
#include "channel/room/SingleChannelView.h"
#include "channel/room/SmallChannelViews.h"
#include "channel/room/SubChannelListView.h"
#include "channel/room/TextMessageView.h"
#include "foundation/device/DeviceInfo.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/qt/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Style.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "protocol/envelope/ZProto.pb.h"
#include "tests/channel/controller/FakeRoomPort.h"
#include "tests/channel/controller/RoomClockRules.h"
#include "tests/channel/model/FakeModelPort.h"
#include "tests/channel/room/FakeLogos.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/SplashView.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::channel {
namespace {

constexpr std::int32_t kScreensTop = 87001;
constexpr std::int32_t kScreensMe = 7;
constexpr std::int32_t kScreensXiaoyu = 87101;
constexpr std::int32_t kScreensAjie = 87102;

// A frame in words, and the room's text page laid out in words: the top area, the text holder and the text view.
std::string rectText(const ui::Rect& r) {
  return fmt::format("({}, {}, {}, {})", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

std::string textPageLayout(const SingleChannelView& v) {
  const auto rect = rectText;
  return fmt::format("top {}{}, holder {}, text {}", rect(v.topParentView->frame()),
                     v.topParentView->hidden() ? " hidden" : "", rect(v.realMessageParentView->frame()),
                     rect(v.myTextMsgView->frame()));
}

// What the screens read besides the controller, and what they asked.
class FakeScreens : public RoomScreenPort {
 public:
  std::map<std::int32_t, std::vector<std::int32_t>> heard;
  std::map<std::int32_t, std::vector<std::shared_ptr<ChannelMember>>> lists;
  std::optional<DBTChannel> top;
  std::map<std::int32_t, std::vector<std::shared_ptr<DBTSubchannel>>> kids;
  std::vector<std::pair<std::int32_t, std::int32_t>> gifts, textStatistics;
  std::vector<std::int32_t> profiles;
  int backs = 0;

  std::vector<std::int32_t> currentMikeUids(std::int32_t sid) override { return heard[sid]; }
  std::optional<std::vector<std::shared_ptr<ChannelMember>>> memberList(std::int32_t sid) override {
    const auto f = lists.find(sid);
    return f == lists.end() ? std::nullopt : std::optional(f->second);
  }
  std::optional<DBTChannel> topChannel() override { return top; }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> children(std::int32_t sid) override {
    const auto f = kids.find(sid);
    return f == kids.end() ? std::nullopt : std::optional(f->second);
  }
  bool isParentSubChannel(std::int32_t sid) override { return kids.count(sid) && !kids[sid].empty(); }
  std::int32_t subChannelOnlineCount(std::int32_t) override { return 3; }
  void markSubChannelsNotFetched() override {}
  void flowerGiftReq(std::int32_t count, std::int32_t peerUid) override { gifts.emplace_back(count, peerUid); }
  void openProfile(std::int32_t uid) override { profiles.push_back(uid); }
  // The login and registration screens opened, in order.
  std::vector<std::string> opened;
  void openLogin() override { opened.push_back("login"); }
  void openRegistration() override { opened.push_back("registration"); }
  void textSentStatistic(std::int32_t topSid, std::int32_t mode) override { textStatistics.emplace_back(topSid, mode); }
  std::optional<std::filesystem::path> logoFile(const std::string&) override { return std::nullopt; }
  void fetchLogo(const std::string&, std::function<void(bool)>) override {}
  void popRoom() override { ++backs; }
  bool wifi = true;
  bool isWifi() override { return wifi; }
  void startSelfSpeakTimer() override {}
  void stopSelfSpeakTimer() override {}
  // The account's parameters (the guide was seen unless a test says otherwise).
  std::map<std::string, std::string> params{{"recordingGuide", "yes"}};
  std::optional<std::string> readParam(const std::string& key) override {
    const auto f = params.find(key);
    return f == params.end() ? std::nullopt : std::optional(f->second);
  }
  void writeParam(const std::string& key, const std::string& value) override { params[key] = value; }
};

// The fake store also answers the sub-channel tree of the current channel.
class TreePort : public test::FakeRoomPort {
 public:
  using FakeRoomPort::FakeRoomPort;
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> firstLevel;
  std::int32_t subChannelGetState() override { return firstLevel ? 3 : 0; }
  std::optional<std::vector<std::shared_ptr<DBTSubchannel>>> subChannelArray(std::int32_t) override {
    return firstLevel;
  }
};

class RoomScreensTest : public ui::test::UiFixture {
 protected:
  RoomScreensTest() {
    model->setTopSid(kScreensTop);
    model->setCurrentSid(kScreensTop);
    modelPort->uid = kScreensMe;
    port->uid = kScreensMe;
    modelPort->roomState = RoomState{};
    DBTChannel channel;
    channel.sid = kScreensTop;
    channel.title = "演示频道";
    screens->top = channel;
    addMember(kScreensMe, "我");
    addMember(kScreensXiaoyu, "小雨");
    addMember(kScreensAjie, "阿杰");
  }
  ~RoomScreensTest() override { close(); }
  void close() {
    window->setRootViewController(nullptr);
    driver.settle();
    screen.reset();
  }

  void addSub(std::int32_t sid, std::int32_t style, std::int32_t pid = kScreensTop, bool password = false) {
    port->addSub(sid, style, password);
    port->subs[sid]->pid = pid;
    port->subs[sid]->title = "子频道" + std::to_string(sid);
    modelPort->subs[sid] = *port->subs[sid];
  }
  void addMember(std::int32_t uid, const std::string& nick, std::int32_t role = 100) {
    port->addMember(uid, nick, role);
    ChannelRole r;
    r.uid = uid;
    r.roleAndSidDic[kScreensTop] = role;
    modelPort->roles[uid] = r;
  }
  // The room screen shown in the window, as the join answer shows it.
  void open() {
    close();
    screen = SingleChannelController::create(port, model, screens, {}, false);
    window->setRootViewController(screen);
    driver.settle();
  }
  SingleChannelView& view() { return *screen->myContentView(); }
  RoomController& room() { return screen->room(); }
  void queue(std::vector<std::uint32_t> uids, std::uint32_t total = 60, std::uint32_t spent = 0) {
    pb::SessionMicqueueListNotify n;
    n.set_channelid(static_cast<std::uint32_t>(model->currentSid()));
    auto* q = n.mutable_micqueueinfo();
    q->set_ismute(false);
    q->set_isdisable(false);
    q->set_spendtime(spent);
    q->set_totaltime(total);
    for (auto u : uids) q->add_uids(u);
    room().BizNotificationToUI(0, pb::ZProto_TypeSessionMicqueueNotify, {n});
    modelPort->roomState->selfIsFirstInMaixuArray = !uids.empty() && uids[0] == static_cast<std::uint32_t>(kScreensMe);
    view().refreshSubViews();
    driver.settle();
  }
  // What takes the room off screen: a screen pushed over it, another tab, a screen presented over it.
  enum class Over { Pushed, OtherTab, Presented };
  struct RoomInStack {
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ui::TabBarController> tabs;  // only when another tab covers the room
  };
  // A new room screen at the root of a navigation stack in the window; for another tab, that
  // stack is the first of two tabs and `other` the second.
  RoomInStack showRoomInStack(Over over, const std::shared_ptr<ui::ViewController>& other) {
    close();
    screen = SingleChannelController::create(port, model, screens, {}, false);
    RoomInStack shown{std::make_shared<ui::NavigationController>(screen), nullptr};
    if (over == Over::OtherTab) {
      shown.tabs = std::make_shared<ui::TabBarController>();
      shown.tabs->setViewControllers({shown.navigation, other});
      window->setRootViewController(shown.tabs);
    } else {
      window->setRootViewController(shown.navigation);
    }
    driver.settle();
    return shown;
  }
  void coverRoom(Over over, RoomInStack& shown, const std::shared_ptr<ui::ViewController>& other) {
    switch (over) {
      case Over::Pushed: shown.navigation->pushViewController(other, false); break;
      case Over::OtherTab: shown.tabs->setSelectedIndex(1); break;
      case Over::Presented: screen->presentModalViewController(other, false); break;
    }
    driver.settle();
  }
  void uncoverRoom(Over over, RoomInStack& shown) {
    switch (over) {
      case Over::Pushed: shown.navigation->popViewControllerAnimated(false); break;
      case Over::OtherTab: shown.tabs->setSelectedIndex(0); break;
      case Over::Presented: screen->dismissModalViewControllerAnimated(false); break;
    }
    driver.settle();
  }
  // Lines of 小雨 in the current sub-channel, numbered on from `said` ("第n行").
  void sayNumberedLines(int& said, int lines) {
    for (int i = 0; i < lines; ++i) {
      room().pubTextFromServer(TextInPubType(kScreensXiaoyu, std::string("小雨"), "第" + std::to_string(++said) + "行",
                                             "(12:00:00)", ui::Color::black(), kScreensTop));
    }
    driver.settle();
  }
  std::vector<std::string> rowNames(ui::TableView& table) {
    std::vector<std::string> names;
    for (const auto& path : table.indexPathsForVisibleRows()) {
      if (auto* cell = table.cellForRowAtIndexPath(path)) {
        for (const auto& v : cell->contentView().subviews()) {
          if (auto* row = dynamic_cast<MaixuBabyCellView*>(v.get())) names.push_back(row->nameLabel->text());
          if (auto* row = dynamic_cast<MajiaItemCellView*>(v.get())) names.push_back(row->nameLabel->text());
        }
      }
    }
    return names;
  }

  std::shared_ptr<test::FakeModelPort> modelPort = std::make_shared<test::FakeModelPort>();
  std::shared_ptr<CurrentChannelInfo> model = std::make_shared<CurrentChannelInfo>(modelPort, clock);
  std::shared_ptr<TreePort> port = std::make_shared<TreePort>(clock);
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  std::shared_ptr<SingleChannelController> screen;
};

// ---- the screen around a room the channel tab's navigator owns

TEST_F(RoomScreensTest, AScreenAroundANavigatorsRoomLeavesTheClocksToTheNavigatorAndGoesBackToTheTabsRoot) {
  // The navigator's side of the room's clocks: started when the room shows, stopped when it goes.
  addSub(kScreensTop, 2);
  auto navigation = std::make_shared<test::FakeNav>();
  auto owned = std::make_shared<RoomController>(port, model, navigation);
  auto tab = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(tab);
  screen = SingleChannelController::forRoom(*owned, screens);
  tab->pushViewController(screen, false);
  driver.settle();
  ASSERT_EQ(owned->view().get(), screen->myContentView().get()) << "the room draws into this screen";
  EXPECT_EQ(navigation->clocksStarted, 1);
  EXPECT_FALSE(screen->timersRunning()) << "one set of clocks: the navigator's";
  queue({kScreensXiaoyu, kScreensMe}, 25, 0);
  EXPECT_EQ(view().maixuTime->text(), "25s");
  driver.advanceSeconds(1);
  static_cast<RoomView&>(view()).refreshMikeCountAndTime();  // the navigator's once-a-second tick
  EXPECT_EQ(view().maixuTime->text(), "24s");
  screen->hooks().back();
  driver.advanceSeconds(1);  // the pop's animation
  EXPECT_EQ(tab->viewControllers().size(), 1u) << "back returns to the tab's root";
  EXPECT_EQ(navigation->clocksStopped, 1) << "the clocks stop when the room is not shown";
  window->setRootViewController(nullptr);
  driver.settle();
}

// The room's root view is the screen below the status bar, gray under the room view. A memory
// warning while another screen covers the room unloads the room view (logged); the room builds it
// again when it shows once more. On top, a memory warning keeps the room as it is.
TEST_F(RoomScreensTest, AMemoryWarningBelowAnotherScreenUnloadsTheRoomViewAndTheRoomBuildsItAgain) {
  addSub(kScreensTop, 2);
  auto tab = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(tab);
  screen = SingleChannelController::create(port, model, screens, {}, false);
  EXPECT_EQ(screen->view().frame(), ui::Rect::make(0, 0, 320, 460));
  EXPECT_EQ(screen->view().backgroundColor(), ui::Color::gray());
  tab->pushViewController(screen, false);
  driver.settle();
  const auto first = screen->myContentView();
  ASSERT_TRUE(first);

  const zorva::test::TempDir logs;
  zorva::test::LogTrap trap(logs.path());
  screen->didReceiveMemoryWarning();
  EXPECT_EQ(screen->myContentView(), first) << "the room on top keeps its view";

  tab->pushViewController(std::make_shared<ui::ViewController>(), false);
  driver.settle();
  screen->didReceiveMemoryWarning();
  EXPECT_FALSE(screen->myContentView());
  EXPECT_FALSE(room().view()) << "the room draws into no unloaded view";

  tab->popViewControllerAnimated(false);
  driver.settle();
  const auto again = screen->myContentView();
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_EQ(again->superview(), &screen->view());
  EXPECT_EQ(room().view().get(), again.get());

  const auto all = trap.everything();
  for (const char* line : {"[CHANNEL:INFO] SingleChannelController didReceiveMemoryWarning",
                           "[CHANNEL:INFO] SingleChannelController viewDidUnload"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
  }
  window->setRootViewController(nullptr);
  driver.settle();
}

// ---- the room menu, the idle cover and the volume overlay

// The navigation the menu reaches: what it was asked.
using MenuNavigation = test::FakeNav;

class RoomMenuTest : public RoomScreensTest {
 protected:
  RoomMenuTest() {
    addSub(kScreensTop, 2);
    room_ = std::make_shared<RoomController>(port, model, navigation);
    screen = SingleChannelController::forRoom(*room_, screens);
    window->setRootViewController(screen);
    driver.settle();
  }
  ~RoomMenuTest() override {
    NewSingleChannelMenuView::setRecordPanelFactory({});
    close();
  }
  NewSingleChannelMenuView& openMenu() {
    driver.tap(*view().menuButton);
    driver.settle();
    EXPECT_TRUE(view().roomMenu);
    return *view().roomMenu;
  }
  bool menuShown() const { return screen->myContentView()->roomMenu != nullptr; }
  std::shared_ptr<MenuNavigation> navigation = std::make_shared<MenuNavigation>();
  std::shared_ptr<RoomController> room_;
};

TEST_F(RoomMenuTest, ItemsFollowTheTextSoundAndIdleStates) {
  struct Case {
    const char* name;
    bool textOn, soundOn, idle;
    const char* textTitle;
    const char* soundTitle;
    bool textEnabled, recordEnabled, idleShown;
  };
  const Case cases[] = {
      {"all on", true, true, false, "关闭聊天文字", "关闭聊天声音", true, true, true},
      {"text off", false, true, false, "开启聊天文字", "关闭聊天声音", true, true, true},
      {"sound off: nothing to record", true, false, false, "关闭聊天文字", "开启聊天声音", true, false, true},
      {"idle: only quit acts", true, true, true, "关闭聊天文字", "关闭聊天声音", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (room().guajiFlag()) room().clickCancelGuaji();
    room().clickOnText(c.textOn);
    room().clickOnVoice(c.soundOn);
    if (c.idle) room().enterGuaji();
    auto& menu = openMenu();
    EXPECT_EQ(menu.wenziButton->currentTitle(), c.textTitle);
    EXPECT_EQ(menu.yuyinButton->currentTitle(), c.soundTitle);
    EXPECT_EQ(menu.wenziButton->enabled(), c.textEnabled);
    EXPECT_EQ(menu.recordandshareButton->enabled(), c.recordEnabled);
    EXPECT_TRUE(menu.quitButton->enabled());
    EXPECT_EQ(!menu.guajiButton->hidden(), c.idleShown);
    // Without the idle item, quit takes its place and the panel is one item shorter.
    EXPECT_EQ(menu.quitButton->frame().origin.y, (c.idleShown ? 4 : 3) * NewSingleChannelMenuView::kItemHeight);
    EXPECT_EQ(menu.menuView->frame().size.height, (c.idleShown ? 5 : 4) * NewSingleChannelMenuView::kItemHeight);
    menu.onCancelMenu();
    EXPECT_FALSE(menuShown());
  }
}

TEST_F(RoomMenuTest, TextAndSoundItemsSwitchTheMediaAndClose) {
  port->calls.clear();
  driver.tap(*openMenu().wenziButton);
  driver.tap(*openMenu().yuyinButton);
  EXPECT_EQ(port->calls, (std::vector<std::string>{"textOff", "audioOff"}));
  EXPECT_FALSE(room().flagOfShowText());
  EXPECT_FALSE(room().flagOfShowVoice());
  EXPECT_FALSE(menuShown());
  driver.tap(*openMenu().yuyinButton);
  EXPECT_EQ(port->calls.back(), "audioOn");
  EXPECT_TRUE(openMenu().recordandshareButton->enabled());
}

TEST_F(RoomMenuTest, TheMenuButtonTakesTheKeyboardDownAndLaysTheMenuOverTheRoom) {
  auto& v = view();
  ASSERT_TRUE(v.myTextMsgView && v.myTextMsgView->inputView);
  auto& field = *v.myTextMsgView->inputView->myTextField;
  field.becomeFirstResponder();
  driver.settle();
  ASSERT_TRUE(field.isFirstResponder());
  v.clickQuitBtn();
  driver.settle();
  EXPECT_FALSE(field.isFirstResponder()) << "the keyboard stays up under the menu";
  ASSERT_TRUE(v.roomMenu);
  EXPECT_EQ(v.roomMenu->superview(), &v);
  EXPECT_EQ(v.subviews().back(), v.roomMenu) << "the menu lies over everything else of the room";
  EXPECT_EQ(v.roomMenu->frame(), v.bounds());
  v.clickQuitBtn();
  driver.settle();
  EXPECT_FALSE(menuShown()) << "a second press closes the menu";
  EXPECT_EQ(std::count_if(v.subviews().begin(), v.subviews().end(),
                          [](const auto& s) { return std::dynamic_pointer_cast<NewSingleChannelMenuView>(s) != nullptr; }),
            0);
}

// A touch beside the menu, on the room dimmed under it, closes the menu: nothing switched, the room stays.
TEST_F(RoomMenuTest, ATouchBesideTheMenuClosesItAndKeepsTheRoom) {
  port->calls.clear();
  auto& menu = openMenu();
  ASSERT_TRUE(menu.backdropButton);
  driver.tap(*menu.backdropButton);
  EXPECT_FALSE(menuShown());
  EXPECT_TRUE(port->calls.empty());
  EXPECT_EQ(navigation->pops, 0);
  EXPECT_EQ(screens->backs, 0);
}

// The Esc key closes the menu as a touch beside it does: nothing switched, the room stays.
TEST_F(RoomMenuTest, EscClosesTheMenuAndKeepsTheRoom) {
  port->calls.clear();
  auto& menu = openMenu();
  EXPECT_TRUE(menu.escapePressed());
  driver.settle();
  EXPECT_FALSE(menuShown());
  EXPECT_TRUE(port->calls.empty());
  EXPECT_EQ(navigation->pops, 0);
  EXPECT_EQ(screens->backs, 0);
}

TEST_F(RoomMenuTest, RecordAndShareLaysThePanelOverTheRoomOrOffersAGuestTheLogin) {
  std::vector<ui::Rect> asked;
  NewSingleChannelMenuView::setRecordPanelFactory([&](ui::Rect frame) {
    asked.push_back(frame);
    return std::make_shared<ui::View>(ui::Rect::make(0, 20, frame.size.width, 300));
  });
  const auto panels = [&] {
    int n = 0;
    for (const auto& v : view().subviews()) n += v->tag() == NewSingleChannelMenuView::kRecordPanelTag;
    return n;
  };
  // Sound off: the item does nothing and the menu stays.
  room().clickOnVoice(false);
  openMenu().onClickRecordButton();
  EXPECT_TRUE(menuShown());
  EXPECT_TRUE(asked.empty());
  view().roomMenu->onCancelMenu();
  room().clickOnVoice(true);
  // A guest from the member page: no panel, the login offer, and the text page again.
  port->guest = true;
  driver.tap(*view().majiaButton);
  driver.tap(*openMenu().recordandshareButton);
  EXPECT_EQ(panels(), 0);
  EXPECT_EQ(room().currentSubViewIndex, 0);
  auto sheets = ui::ActionSheet::visibleSheets();
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_TRUE(driver.tap(*sheets[0]->buttonAtIndex(sheets[0]->cancelButtonIndex()))) << driver.lastError();
  driver.settle();
  // A member: the panel at the top of the room.
  port->guest = false;
  driver.tap(*openMenu().recordandshareButton);
  ASSERT_EQ(panels(), 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], view().bounds());
  for (const auto& v : view().subviews()) {
    if (v->tag() == NewSingleChannelMenuView::kRecordPanelTag) {
      EXPECT_EQ(v->frame().origin.y, 0);
    }
  }
  EXPECT_FALSE(menuShown());
}

// The guide's record button takes the menu's own road: the panel at the top of the room, on the
// text page; with the channel's sound off nothing opens and the guide is closed all the same.
TEST_F(RoomMenuTest, TheGuidesRecordButtonLaysThePanelOverTheRoomAsTheMenuDoes) {
  std::vector<ui::Rect> asked;
  NewSingleChannelMenuView::setRecordPanelFactory([&](ui::Rect frame) {
    asked.push_back(frame);
    return std::make_shared<ui::View>(ui::Rect::make(0, 20, frame.size.width, 300));
  });
  const auto guide = [&] { return static_cast<RecordGuideView*>(view().viewWithTag(SingleChannelView::kRecordGuideTag)); };
  const auto panels = [&] {
    std::vector<ui::View*> found;
    for (const auto& v : view().subviews())
      if (v->tag() == NewSingleChannelMenuView::kRecordPanelTag) found.push_back(v.get());
    return found;
  };
  view().showGuildView();
  ASSERT_NE(guide(), nullptr);
  EXPECT_EQ(guide()->recordButton->currentTitle(), "马上录音");
  EXPECT_EQ(guide()->knownButton->currentTitle(), "知道了");

  // Sound off: the guide goes, nothing is recorded.
  room().clickOnVoice(false);
  ASSERT_TRUE(driver.tap(*guide()->recordButton)) << driver.lastError();
  driver.settle();
  EXPECT_EQ(guide(), nullptr);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(panels().empty());

  // Sound on, from the member page: the panel over the room, at its top, and the text page.
  room().clickOnVoice(true);
  driver.tap(*view().majiaButton);
  view().showGuildView();
  ASSERT_NE(guide(), nullptr);
  ASSERT_TRUE(driver.tap(*guide()->recordButton)) << driver.lastError();
  driver.settle();
  EXPECT_EQ(guide(), nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], view().bounds());
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_EQ(panels()[0]->frame().origin.y, 0);
  EXPECT_EQ(room().currentSubViewIndex, 0);
  EXPECT_FALSE(menuShown());
  EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
}

// A guest touching the text bar or the menu's record and share gets the login sheet; its buttons
// open the registration or the login screen, cancel opens nothing; a member gets no sheet.
TEST_F(RoomMenuTest, AGuestIsOfferedTheLoginSheetWhoseButtonsOpenRegistrationOrLogin) {
  struct Case {
    const char* name;
    bool fromMenu;
    const char* button;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"text bar, login", false, "登录", {"login"}},
      {"text bar, registration", false, nullptr, {"registration"}},
      {"menu, login", true, "登录", {"login"}},
      {"menu, cancel", true, "取消", {}},
  };
  const auto sheetButton = [](ui::ActionSheet& sheet, const char* title) -> ui::Button* {
    for (int i = 0; auto* button = sheet.buttonAtIndex(i); ++i) {
      if (button->currentTitle() == (title ? title : Utils::getRegTextByPlatform())) return button;
    }
    return nullptr;
  };
  const zorva::test::TempDir logs;
  zorva::test::ConsoleAndFile console(logs.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens->opened.clear();
    port->guest = true;
    view().myTextMsgView->inputView->loginSuccessOrNot();
    if (c.fromMenu) {
      driver.tap(*openMenu().recordandshareButton);
    } else {
      ASSERT_TRUE(driver.tap(*view().myTextMsgView->inputView->guestBgButton)) << driver.lastError();
    }
    driver.settle();
    auto sheets = ui::ActionSheet::visibleSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->title(), "此功能需要登录后使用");
    EXPECT_EQ(sheets[0]->buttonAtIndex(sheets[0]->cancelButtonIndex())->currentTitle(), "取消");
    auto* button = sheetButton(*sheets[0], c.button);
    ASSERT_NE(button, nullptr);
    int index = 0;
    while (sheets[0]->buttonAtIndex(index) != button) ++index;
    const auto tracesBefore = console.traces().size();
    ASSERT_TRUE(driver.tap(*button)) << driver.lastError();
    driver.settle();
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
    EXPECT_EQ(screens->opened, c.opened);
    // The tapped button's index goes to the console, whichever button it is.
    EXPECT_NE(console.traces().find("but = " + std::to_string(index) + "\n", tracesBefore), std::string::npos)
        << console.traces();
  }
  // Index 30 alone is not traced.
  const auto tracesBefore = console.traces();
  auto sheet = std::make_shared<ui::ActionSheet>("此功能需要登录后使用", std::weak_ptr<ui::ActionSheetDelegate>(), "取消",
                                                 std::nullopt, std::vector<std::string>{"登录"});
  view().actionSheet(*sheet, 30);
  EXPECT_EQ(console.traces(), tracesBefore);
  // A guest's field takes no touch; a member's bar takes no touch for the sheet: it writes text.
  EXPECT_FALSE(view().myTextMsgView->inputView->myTextField->userInteractionEnabled());
  port->guest = false;
  view().myTextMsgView->inputView->loginSuccessOrNot();
  EXPECT_FALSE(view().myTextMsgView->inputView->guestBgButton->userInteractionEnabled());
  EXPECT_TRUE(view().myTextMsgView->inputView->myTextField->userInteractionEnabled());
}

TEST_F(RoomMenuTest, IdleItemCoversTheRoomUntilTheUserComesBack) {
  port->calls.clear();
  driver.tap(*openMenu().guajiButton);
  EXPECT_TRUE(room().guajiFlag());
  EXPECT_EQ(navigation->pops, 1) << "idle mode returns to the channel list";
  EXPECT_EQ(port->calls, (std::vector<std::string>{"guaji", "ignorePush"}))
      << "the media and the service's notices stop while idle";
  // The room shown again: covered, with the idle clock the navigator writes.
  room().viewWillAppear();
  ASSERT_TRUE(view().myGuajiView);
  EXPECT_EQ(view().myGuajiView->frame(), ui::Rect::make(0, 44, 320, 416));
  view().setGuajiText(RoomController::guajiText(180));
  EXPECT_EQ(view().myGuajiView->timeLabel->text(), "3分钟");
  const auto started = navigation->clocksStarted;
  driver.tap(*view().myGuajiView->unlockButton);
  EXPECT_FALSE(room().guajiFlag());
  EXPECT_FALSE(view().myGuajiView) << "the cover goes";
  EXPECT_EQ(navigation->clocksStarted, started + 1) << "the room's clocks run again";
  const std::vector<std::string> back(port->calls.end() - 4, port->calls.end());
  EXPECT_EQ(back, (std::vector<std::string>{"cancelGuaji", "textOn", "audioOn", "resumePush"}));
}

// The header stands over the idle cover: a room screen made afresh while idle shows the channel's
// name and logo at once, not only once the user comes back.
TEST_F(RoomMenuTest, ARoomShownAgainWhileIdleShowsItsLogoOverTheCover) {
  room_->enterGuaji();
  close();
  // The channel bar shows the idle room on a fresh screen: frozen, covered, the header whole.
  screen = SingleChannelController::forRoom(*room_, screens);
  window->setRootViewController(screen);
  driver.settle();
  ASSERT_TRUE(view().myGuajiView);
  EXPECT_EQ(view().topChannelTitleLabel->text(), "演示频道") << "the header over the cover names the channel";
  const auto logo = [this] {
    const auto& image = view().channelImageView->imageView;
    return image && image->image();
  };
  EXPECT_TRUE(logo()) << "the header over the cover shows the channel's logo";
  driver.tap(*view().myGuajiView->unlockButton);
  EXPECT_TRUE(logo());
}

// A room view made with the queue unfolded lays out its text page with no height; folding the
// queue later must show the latest lines, and lines that come later, not an empty page.
TEST_F(RoomMenuTest, IdleWithTheQueueUnfoldedThenFoldedShowsThePublicText) {
  for (int i = 1; i <= 30; ++i)
    room_->pubTextFromServer(TextInPubType(kScreensXiaoyu, std::string("小雨"), "第" + std::to_string(i) + "行", "(12:00:00)",
                                           ui::Color::black(), kScreensTop));
  driver.tap(*view().maixuButton);
  ASSERT_TRUE(room_->unfoldMaixu);
  room_->enterGuaji();
  close();
  screen = SingleChannelController::forRoom(*room_, screens);
  window->setRootViewController(screen);
  driver.settle();
  driver.tap(*view().myGuajiView->unlockButton);
  driver.settle();
  driver.tap(*view().maixuButton);
  driver.settle();
  ASSERT_FALSE(room_->unfoldMaixu);
  auto& text = *view().myTextMsgView;
  const auto lastShown = [&] {
    const auto rows = text.myTableView->indexPathsForVisibleRows();
    return rows.empty() ? -1 : rows.back().row;
  };
  EXPECT_EQ(lastShown(), 29) << "the latest line is in view";
  room_->pubTextFromServer(TextInPubType(kScreensAjie, std::string("阿杰"), "看得见", "(12:00:01)", ui::Color::black(), kScreensTop));
  driver.settle();
  ASSERT_FALSE(text.currAry().empty());
  EXPECT_EQ(text.currAry().back().content, "看得见");
  EXPECT_EQ(lastShown(), static_cast<int>(text.currAry().size()) - 1);
}

// Channel 1 is a channel like any other: quitting it leaves it.
TEST_F(RoomMenuTest, QuitForgetsTheChannelAndLeavesItChannelOneToo) {
  for (const std::int32_t top : {kScreensTop, 1}) {
    SCOPED_TRACE(top);
    *navigation = MenuNavigation{};
    model->setTopSid(top);
    port->attrs["NewJoinChannel_topSid"] = top;
    port->attrs["NewJoinChannel_currentSid"] = top;
    driver.tap(*openMenu().quitButton);
    EXPECT_FALSE(port->attrs.count("NewJoinChannel_topSid"));
    EXPECT_FALSE(port->attrs.count("NewJoinChannel_currentSid"));
    EXPECT_EQ(navigation->forgets, 1);
    EXPECT_EQ(navigation->leaves, 1);
    EXPECT_EQ(navigation->pops, 1);
  }
}

// ---- the keyboard over the text page

// The device's keyboard, raised by the public text's field and put away by it.
class RoomKeyboardTest : public RoomMenuTest {
 protected:
  ~RoomKeyboardTest() override { ui::Keyboard::shared().setKeysHeight(ui::Keyboard::StandardHeight); }
  ui::TextField& field() { return *view().myTextMsgView->inputView->myTextField; }
  void keyboardUp(double height) {
    ui::Keyboard::shared().setKeysHeight(height);
    ASSERT_TRUE(field().becomeFirstResponder());
    driver.advanceSeconds(1);  // the keyboard's animation
    driver.settle();
  }
  void keyboardDown() {
    field().resignFirstResponder();
    driver.advanceSeconds(1);
    driver.settle();
  }
};

// The keys take 216 points of the page unless they are taller: the public text keeps the 172 points
// above a keyboard of 216 and loses whatever a taller one adds; the top area goes up out of the way
// by its height and that difference; the keyboard gone, everything is back.
TEST_F(RoomKeyboardTest, ATallerKeyboardShrinksTheTextHolderByTheDifference) {
  struct Case {
    double keys;
    double holderHeight;
  };
  auto& v = view();
  ASSERT_TRUE(v.myTextMsgView);
  const auto top = v.topParentView->frame();
  const auto holder = v.realMessageParentView->frame();
  ASSERT_EQ(holder.origin.y, top.size.height) << "the text lies under the top area";
  for (const auto c : {Case{216, 172}, Case{252, 136}, Case{216, 172}}) {
    SCOPED_TRACE(c.keys);
    keyboardUp(c.keys);
    EXPECT_TRUE(v.keyboardShowedFlag);
    EXPECT_EQ(v.keyboardHeight, c.keys);
    EXPECT_EQ(v.realMessageParentView->frame(), ui::Rect::make(0, 0, 320, c.holderHeight));
    EXPECT_EQ(v.myTextMsgView->frame(), ui::Rect::make(0, 0, 320, c.holderHeight)) << "the text view fills its holder";
    EXPECT_EQ(v.topParentView->frame().origin.y, -(top.size.height + (c.keys - 216)));
    EXPECT_TRUE(v.topParentView->hidden());
    keyboardDown();
    EXPECT_FALSE(v.keyboardShowedFlag);
    EXPECT_FALSE(v.topParentView->hidden());
    EXPECT_EQ(v.topParentView->frame(), top);
    EXPECT_EQ(v.realMessageParentView->frame(), holder);
    EXPECT_EQ(v.myTextMsgView->frame().size.height, holder.size.height);
  }
}

// With the keyboard up nothing that runs the layout pass moves the text page: not the pass itself,
// not a queue notice, not unfolding the queue.
TEST_F(RoomKeyboardTest, WithTheKeyboardUpALayoutPassChangesNothing) {
  auto& v = view();
  keyboardUp(252);
  struct Pass {
    const char* name;
    std::function<void()> run;
  };
  const Pass passes[] = {
      {"the layout pass", [&] { v.setNewFrameOfAllView(); }},
      {"a queue notice", [&] { queue({kScreensXiaoyu, kScreensMe}); }},
      {"unfolding the queue", [&] { v.clickMaixuButton(); }},
  };
  const auto frames = [&] {
    return std::vector<ui::Rect>{v.topParentView->frame(), v.realMessageParentView->frame(), v.myTextMsgView->frame(),
                                 v.qiangmaiButton->frame(), v.maixuTableView->frame()};
  };
  const auto before = frames();
  ASSERT_EQ(before[1], ui::Rect::make(0, 0, 320, 136));
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.name);
    pass.run();
    driver.settle();
    EXPECT_EQ(frames(), before);
    EXPECT_TRUE(v.topParentView->hidden());
  }
}

// Idle mode freezes the room: the keyboard going down then only forgets that it was up; the page
// stays as the keyboard left it. Live, the same notice puts the top area back.
TEST_F(RoomKeyboardTest, HidingTheKeyboardInIdleModeClearsOnlyTheFlag) {
  struct Case {
    const char* name;
    bool idle;
  };
  for (const auto c : {Case{"live", false}, Case{"idle", true}}) {
    SCOPED_TRACE(c.name);
    if (room().guajiFlag()) room().clickCancelGuaji();
    auto& v = view();
    const auto top = v.topParentView->frame();
    keyboardUp(216);
    const auto holder = v.realMessageParentView->frame();
    ASSERT_EQ(holder, ui::Rect::make(0, 0, 320, 172));
    // Idle mode takes the keyboard away itself.
    if (c.idle) {
      room().enterGuaji();
      driver.advanceSeconds(1);
      driver.settle();
    } else {
      keyboardDown();
    }
    EXPECT_FALSE(ui::Keyboard::shared().visible());
    EXPECT_FALSE(v.keyboardShowedFlag);
    EXPECT_EQ(v.topParentView->hidden(), c.idle);
    EXPECT_EQ(v.realMessageParentView->frame(), c.idle ? holder : ui::Rect::make(0, top.size.height, 320, 388 - top.size.height));
    EXPECT_EQ(v.topParentView->frame(), c.idle ? ui::Rect::make(0, -top.size.height, 320, top.size.height) : top);
  }
}

// A room screen that is its own navigation runs the idle cover's clock itself, shows a list error
// as a warning (there is no list under it), joins its channel again after a failed re-join and
// forgets the sub-channel to go back to.
TEST_F(RoomScreensTest, AScreenOfItsOwnRunsTheIdleClockWarnsAndJoinsAgain) {
  open();
  auto& nav = room().nav();
  view().showGuajiCover();
  ASSERT_TRUE(view().myGuajiView);
  nav.startGuajiTimer(1);
  EXPECT_TRUE(screen->guajiTimerRunning());
  driver.advanceSeconds(1);
  EXPECT_EQ(view().myGuajiView->timeLabel->text(), RoomController::guajiText(port->nowSeconds() - room().guajiTime()));
  port->logined = false;
  nav.refreshGuaji();
  EXPECT_EQ(view().myGuajiView->timeLabel->text(), "目前处于离线状态");
  nav.stopGuajiTimer();
  EXPECT_FALSE(screen->guajiTimerRunning());

  nav.setListError("被踢出频道");
  ASSERT_FALSE(port->warnings.empty());
  EXPECT_EQ(port->warnings.back(), "被踢出频道");

  port->removeAttr("macro_joinChannelSid");
  nav.reLoginChannel();
  EXPECT_FALSE(port->attr("macro_joinChannelSid")) << "signed out: nothing to join";
  port->logined = true;
  nav.reLoginChannel();
  EXPECT_EQ(port->attr("macro_joinChannelSid"), kScreensTop);

  nav.lastCurrentSid = kScreensTop + 1;
  nav.passwordIsRight = true;
  nav.resetAllChannelSid();
  EXPECT_EQ(nav.lastCurrentSid, 0);
  EXPECT_FALSE(nav.passwordIsRight);
}

// The idle cover follows the room on and off screen: an idle room shows its cover with the idle
// clock running; taken off screen (a screen pushed over it, another tab) the clock stops and the
// cover stays; back on screen the same cover shows and the clock runs again. A room that is not
// idle shows no cover and runs no idle clock.
TEST_F(RoomScreensTest, AnIdleRoomOffScreenStopsItsIdleClockAndKeepsItsCover) {
  for (const Over over : {Over::Pushed, Over::OtherTab}) {
    SCOPED_TRACE(static_cast<int>(over));
    auto other = std::make_shared<ui::ViewController>();
    auto shown = showRoomInStack(over, other);
    EXPECT_FALSE(view().myGuajiView) << "not idle: no cover";
    EXPECT_FALSE(screen->guajiTimerRunning());

    room().enterGuaji();
    driver.settle();
    coverRoom(over, shown, other);
    uncoverRoom(over, shown);
    ASSERT_TRUE(view().myGuajiView) << "idle and on screen: the cover";
    const auto* cover = view().myGuajiView.get();
    EXPECT_EQ(cover->superview(), &view());
    EXPECT_TRUE(screen->guajiTimerRunning());

    coverRoom(over, shown, other);
    EXPECT_FALSE(screen->guajiTimerRunning()) << "off screen, the idle clock stops";
    ASSERT_TRUE(view().myGuajiView) << "off screen, the cover stays";
    EXPECT_EQ(view().myGuajiView.get(), cover);
    EXPECT_EQ(cover->superview(), &view());

    uncoverRoom(over, shown);
    EXPECT_EQ(view().myGuajiView.get(), cover) << "the same cover shows again";
    EXPECT_TRUE(screen->guajiTimerRunning());

    view().clickCancelGuaji();
    driver.settle();
    EXPECT_FALSE(view().myGuajiView);
    EXPECT_FALSE(screen->guajiTimerRunning());
  }
}

// A room screen of its own runs its idle and flower clocks by the navigator's rules: the same table
// the channel tab's navigator runs.
TEST_F(RoomScreensTest, AScreenOfItsOwnKeepsTheNavigatorsIdleAndFlowerClockRules) {
  open();
  test::RoomClockRig rig;
  rig.advance = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) driver.advanceSeconds(1);
  };
  rig.guajiInterval = [&] { return screen->clocks()->guajiInterval(); };
  rig.guajiText = [&] { return view().myGuajiView ? view().myGuajiView->timeLabel->text() : std::string("(no idle cover)"); };
  rig.setSignedIn = [&](bool on) { port->logined = on; };
  // The room's screens redraw the bubble themselves: without them only the clock grows the flowers.
  room().setView({});
  test::expectFlowerClockRules(room(), rig);
  room().setView(screen->myContentView());
  view().showGuajiCover();  // the idle view, whose opening enters idle mode in the program
  test::expectIdleClockRules(room(), rig);
}

// The refresh clocks of a room screen of its own ask for the details of entries 2 to 5 of the
// queue list every 5 s while the list is open, as the navigator's do.
TEST_F(RoomScreensTest, AScreenOfItsOwnAsksForTheOpenQueuesMembers) {
  addSub(kScreensTop, 2);
  open();
  queue({kScreensMe, kScreensXiaoyu, kScreensAjie});
  room().nav().startRefreshTimers();
  port->userInfoQueries.clear();
  for (int i = 0; i < 5; ++i) driver.advanceSeconds(1);
  EXPECT_TRUE(port->userInfoQueries.empty()) << "the queue list is folded";
  driver.tap(*view().maixuButton);
  driver.settle();
  ASSERT_TRUE(room().unfoldMaixu);
  room().nav().startRefreshTimers();
  for (int i = 0; i < 4; ++i) driver.advanceSeconds(1);
  EXPECT_TRUE(port->userInfoQueries.empty()) << "every 5 s";
  driver.advanceSeconds(1);
  ASSERT_FALSE(port->userInfoQueries.empty()) << "the queued members' details are asked again";
  EXPECT_EQ(port->userInfoQueries.back(), (std::vector<std::int32_t>{kScreensXiaoyu, kScreensAjie}));
  room().nav().releaseRefreshTimers();
  EXPECT_FALSE(screen->timersRunning());
}

// A refused first join is the end of the room: the channel is forgotten and the screen goes
// through its left hook (a screen of its own has no channel list to go back to).
TEST_F(RoomScreensTest, AScreenOfItsOwnGoesWhenItsFirstJoinIsRefused) {
  open();
  int left = 0;
  screen->hooks().left = [&left] { ++left; };
  port->setAttr("macro_joinChannelSid", kScreensTop);
  room().BizNotificationToUI(5, pb::ZProto_TypeJoinSessionAck, {});
  driver.settle();
  EXPECT_EQ(left, 1);
  EXPECT_EQ(model->topSid(), 0);
  EXPECT_EQ(model->currentSid(), 0);
}

// A list the service never answers, after every paced try: its page says so in place of the list
// (while the list is still asked for at the longest pause), and a touch on the text asks again at once.
TEST_F(RoomScreensTest, AListNeverAnsweredSaysSoAndATouchOnTheTextAsksAgain) {
  struct Case {
    const char* name;
    std::string retry;    // the pacer's name of its retry
    const char* request;  // what goes to the service
    const char* text;
  };
  const Case cases[] = {
      {"the member list", "ask members " + std::to_string(kScreensTop), "userList", "成员列表未能获取，点此重试"},
      {"the sub-channel tree", "ask allSubs", "allSubs", "子频道列表未能获取，点此重试"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    const bool members = std::string(c.request) == "userList";
    driver.tap(members ? *view().majiaButton : *view().subChannelButton);
    driver.settle();
    ui::View* page = members ? static_cast<ui::View*>(view().myMajiaView.get()) : view().mySubChannelView.get();
    ASSERT_NE(page, nullptr);
    const auto retryButton = [&]() -> ui::Button* {
      for (const auto& child : page->subviews()) {
        if (auto* button = dynamic_cast<ui::Button*>(child.get()); button && button->currentTitle() == c.text) return button;
      }
      return nullptr;
    };
    // The pacer's retries, until the page gives up waiting on its own (the question still goes on).
    for (int guard = 0; guard < 20 && !retryButton() && port->delayed.count(c.retry); ++guard) {
      port->runDelayed(c.retry);
      driver.settle();
    }
    ui::Button* retry = retryButton();
    ASSERT_NE(retry, nullptr) << "the page says the list could not be had";
    EXPECT_TRUE(port->delayed.count(c.retry)) << "and the list is still asked for";
    const auto asked = std::count(port->calls.begin(), port->calls.end(), c.request);
    EXPECT_TRUE(driver.tap(*retry)) << driver.lastError();
    driver.settle();
    EXPECT_EQ(std::count(port->calls.begin(), port->calls.end(), c.request), asked + 1) << "asked again at once";
  }
}

// Quitting a room screen of its own: the channel is left (the screen's left hook), then the
// screen goes back; channel 1 is left like any other.
TEST_F(RoomScreensTest, QuittingAScreenOfItsOwnLeavesTheChannelThenGoesBack) {
  for (const std::int32_t top : {kScreensTop, 1}) {
    SCOPED_TRACE(top);
    open();
    std::vector<std::string> hooks;
    screen->hooks().left = [&hooks] { hooks.push_back("left"); };
    screen->hooks().back = [&hooks] { hooks.push_back("back"); };
    model->setTopSid(top);
    room().quitChannel();
    EXPECT_EQ(hooks, (std::vector<std::string>{"left", "back"}));
    model->setTopSid(kScreensTop);
  }
}

TEST_F(RoomScreensTest, TheRecordingGuideShowsOncePerAccountAndNeverToAGuest) {
  const auto guide = [&] { return view().viewWithTag(SingleChannelView::kRecordGuideTag) != nullptr; };
  struct Case {
    const char* name;
    bool guest;
    std::optional<std::string> seen;
    bool shown;
  };
  const Case cases[] = {
      {"an account's first room", false, std::nullopt, true},
      {"the next room", false, "yes", false},
      {"a guest", true, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens->params.clear();
    if (c.seen) screens->params["recordingGuide"] = *c.seen;
    port->guest = c.guest;
    open();
    EXPECT_EQ(guide(), c.shown);
    EXPECT_EQ(screens->params.count("recordingGuide") != 0, !c.guest);
    if (!c.shown) continue;
    // Closing it from the member page shows the text page.
    driver.tap(*view().majiaButton);
    auto* shown = static_cast<RecordGuideView*>(view().viewWithTag(SingleChannelView::kRecordGuideTag));
    driver.tap(*shown->knownButton);
    EXPECT_FALSE(guide());
    EXPECT_EQ(room().currentSubViewIndex, 0);
  }
}

// The guide dims the room and names the menu at the top right: it lights the menu button's own
// mark, drawn where the button draws it, so the dimmed mark is covered and one mark shows.
TEST_F(RoomScreensTest, TheRecordingGuideLightsTheMenuButtonsOwnMark) {
  addSub(kScreensTop, 2);
  open();
  auto& v = view();
  v.showGuildView();
  driver.settle();
  auto* guide = static_cast<RecordGuideView*>(v.viewWithTag(SingleChannelView::kRecordGuideTag));
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(guide->menuMark);
  EXPECT_EQ(guide->menuMark->image(), v.menuButton->currentImage());
  EXPECT_EQ(rectText(guide->menuMark->convertRectToView(guide->menuMark->bounds(), nullptr)),
            rectText(v.menuButton->convertRectToView(v.menuButton->imageRect(), nullptr)))
      << "the lit mark stands beside the dimmed one";
}

// The password dialog stands at (12, 50), whole (field and buttons inside it) and above the keyboard.
TEST_F(RoomScreensTest, ThePasswordDialogSitsAboveTheKeyboard) {
  addSub(kScreensTop, 2);
  open();
  view().showPasswordDialog(kScreensTop);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_FALSE(alerts.empty());
  auto* alert = alerts.back();
  EXPECT_EQ(alert->frame().origin, (ui::Point{12, 50}));
  EXPECT_LE(alert->frame().maxY(), ui::ScreenHeight - ui::Keyboard::StandardHeight);
  for (const auto& part : alert->subviews()) {
    if (part->hidden()) continue;
    EXPECT_LE(part->frame().maxY(), alert->bounds().size.height) << "every part of the dialog lies inside it";
  }
  alert->dismissWithClickedButtonIndex(0, false);
}

// The waiting overlay of a sub-channel change lies over the page area only (the title bar's buttons
// stay usable), with its box at 120 and no text of its own.
TEST_F(RoomScreensTest, TheWaitingOverlayCoversThePageAreaWithItsBoxAtOneHundredTwenty) {
  open();
  room().addSplashText(std::nullopt);
  auto* splash = dynamic_cast<ui::SplashView*>(view().splashView.get());
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->superview(), view().bottomParentView.get());
  EXPECT_EQ(splash->frame(), ui::Rect::make(0, 0, 320, 372));
  EXPECT_EQ(splash->box().frame().origin.y, SingleChannelView::kSplashBoxY);
  EXPECT_EQ(splash->label().text(), "");
  // A text of its own replaces the overlay shown: one overlay at a time.
  room().addSplashText("请稍候");
  auto* second = dynamic_cast<ui::SplashView*>(view().splashView.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->label().text(), "请稍候");
  const auto& pages = view().bottomParentView->subviews();
  EXPECT_EQ(std::count_if(pages.begin(), pages.end(),
                          [](const auto& v) { return dynamic_cast<ui::SplashView*>(v.get()) != nullptr; }),
            1);
  const auto shown = view().splashView;
  room().removeSplashView();
  EXPECT_EQ(view().splashView, nullptr);
  EXPECT_EQ(shown->superview(), nullptr);
}

TEST_F(RoomScreensTest, OnlyAQueueSubChannelKeepsAQueue) {
  for (const std::int32_t style : {2, 0, 1}) {
    SCOPED_TRACE(style);
    addSub(kScreensTop, style);
    open();
    queue({kScreensXiaoyu, kScreensAjie});
    view().refreshSubViews();
    EXPECT_EQ(room().maixuArray().empty(), style != 2);
    EXPECT_EQ(room().micqueueInfo()->mutableUidsList.empty(), style != 2);
  }
}

TEST_F(RoomScreensTest, ALowVolumeAtTheFirstAppearanceShowsItsLevelForTwoSeconds) {
  struct Case {
    double volume;
    bool shown;
    int lit;
    bool muted;
  };
  const Case cases[] = {{0.5, false, 0, false}, {0.25, true, 4, false}, {0.04, true, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    open();
    // The screen's own appearance read the device (none here: loud enough); a second one shows nothing.
    EXPECT_FALSE(view().volumeView);
    room().viewDidAppear(c.volume);
    EXPECT_FALSE(view().volumeView) << "only the first appearance warns";
    // A new room controller's first appearance.
    auto fresh = std::make_shared<RoomController>(port, model, std::make_shared<test::FakeNav>());
    fresh->setView(screen->myContentView());
    fresh->viewDidAppear(c.volume);
    ASSERT_EQ(view().volumeView != nullptr, c.shown);
    if (!c.shown) continue;
    int lit = 0;
    bool muted = false;
    for (const auto& v : view().volumeView->subviews()) {
      if (v->frame().size.width == 8) lit += v->tag();
      if (auto* image = dynamic_cast<ui::ImageView*>(v.get()); image && v->frame().size.width == 81) {
        muted = image->image() == ui::Image::named("icon_channel_laba1.png");
      }
    }
    EXPECT_EQ(lit, c.lit);
    EXPECT_EQ(muted, c.muted);
    port->runDelayed("removeVolumeView");
    EXPECT_FALSE(view().volumeView) << "gone after two seconds";
  }
}

// ---- the queue panel

TEST_F(RoomScreensTest, LayoutPassPerQueueState) {
  struct Case {
    const char* name;
    std::int32_t style;
    std::vector<std::uint32_t> queue;
    std::int32_t myRole;
    bool guest;
    ui::Rect panel;          // zero: no panel
    const char* advice;      // null: no advice line
    bool orange;
    bool micShown, remainShown;
    double topHeight;
    const char* queueButton;
  };
  const ui::Rect tall = ui::Rect::make(5, 60, 250, 48), wide = ui::Rect::make(5, 60, 310, 28);
  const std::vector<Case> cases = {
      {"no mode yet", 7, {}, 100, false, {}, nullptr, false, false, false, 56, "当前禁止排麦"},
      {"free, member", 0, {}, 100, false, tall, "任何人可以发言，点击右侧按钮说话", false, true, false, 111, "当前禁止排麦"},
      {"free, guest", 0, {}, 25, true, tall, "注册后才可发言", false, true, false, 111, "注册后才可排麦"},
      {"chairman, member", 1, {}, 100, false, tall, "只有管理员可以说话", false, true, false, 111, "当前禁止排麦"},
      {"chairman, manager", 1, {}, 200, false, tall, "管理员可以点击右侧按钮直接说话", false, true, false, 111, "当前禁止排麦"},
      {"queue, first", 2, {kScreensMe, kScreensXiaoyu}, 100, false, tall, "是时候上麦了，点击右侧按钮说话", true, true, false, 111, "下 麦"},
      {"queue, second", 2, {kScreensXiaoyu, kScreensMe}, 100, false, tall, "下一个就轮到你了，请准备上麦", true, false, true, 111, "下 麦"},
      {"queue, second manager", 2, {kScreensXiaoyu, kScreensMe}, 200, false, tall, "下一个就轮到你了，请准备上麦", true, true, false, 111, "下 麦"},
      {"queue, manager further back", 2, {kScreensXiaoyu, kScreensAjie}, 200, false, tall, "管理员可以点击右侧按钮直接说话", true, true, false, 111, "排 麦"},
      {"queue, member not queued", 2, {kScreensXiaoyu, kScreensAjie}, 100, false, wide, nullptr, false, false, false, 91, "排 麦"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addSub(kScreensTop, c.style);
    addMember(kScreensMe, "我", c.myRole);
    modelPort->guestLogin = port->guest = c.guest;
    open();
    queue(c.queue);
    auto& v = view();
    if (c.panel.size.width > 0) {
      EXPECT_FALSE(v.maixuButton->hidden());
      EXPECT_EQ(v.maixuButton->frame(), c.panel);
    } else {
      EXPECT_TRUE(v.maixuButton->hidden());
    }
    EXPECT_EQ(!v.maixuButtonDescriptionLabel->hidden(), c.advice != nullptr);
    if (c.advice) {
      EXPECT_EQ(v.maixuButtonDescriptionLabel->text(), c.advice);
      EXPECT_EQ(v.maixuButtonDescriptionLabel->frame(), ui::Rect::make(c.panel.origin.x + 5, c.panel.origin.y + 24, 230, 20));
      EXPECT_EQ(v.maixuButtonDescriptionLabel->textColor() == kRoomOrange, c.orange);
    }
    EXPECT_EQ(!v.mikeButton->hidden(), c.micShown);
    EXPECT_EQ(v.remainView != nullptr, c.remainShown);
    if (c.remainShown) {
      EXPECT_EQ(v.remainView->frame(), ui::Rect::make(263, 60, 52, 48));
    }
    EXPECT_EQ(v.topParentView->frame().size.height, c.topHeight);
    EXPECT_EQ(v.realMessageParentView->frame().origin.y, c.topHeight) << "the public text starts under the top area";
    EXPECT_EQ(v.qiangmaiButton->currentTitle(), c.queueButton);
    EXPECT_EQ(v.qiangmaiButton->frame(), ui::Rect::make(60, 318, 200, 34)) << "parked while folded";
    EXPECT_EQ(v.arrowImage->hidden(), c.style != 2 || c.panel.size.width == 0);
    close();
  }
}

// The advice line keeps the text of the user's mode and place while he holds the microphone and
// after he lets it go: holding it adds no line of its own.
TEST_F(RoomScreensTest, AdviceFollowsTheModeAndPlaceWhileTheUserHoldsTheMicrophone) {
  struct Case {
    std::int32_t mode;
    const char* advice;
  };
  for (const auto& c : {Case{2, "是时候上麦了，点击右侧按钮说话"}, Case{0, "任何人可以发言，点击右侧按钮说话"}}) {
    SCOPED_TRACE(c.mode);
    addSub(kScreensTop, c.mode);
    addMember(kScreensMe, "我", 100);
    open();
    if (c.mode == 2) queue({kScreensMe, kScreensXiaoyu});
    auto& v = view();
    ASSERT_EQ(v.maixuButtonDescriptionLabel->text(), c.advice);
    ASSERT_TRUE(driver.tap(*v.mikeButton)) << driver.lastError();
    ASSERT_TRUE(port->speakingNow);
    v.setNewFrameOfAllView();
    EXPECT_EQ(v.maixuButtonDescriptionLabel->text(), c.advice);
    ASSERT_TRUE(driver.tap(*v.mikeButton)) << driver.lastError();
    EXPECT_FALSE(port->speakingNow);
    EXPECT_EQ(v.maixuButtonDescriptionLabel->text(), c.advice);
    close();
  }
}

// The room as the channel tab's navigator owns it: the navigation counts the room's clocks.
class NavigatedRoomTest : public RoomScreensTest {
 protected:
  ~NavigatedRoomTest() override { close(); }
  void openOnNavigator() {
    close();
    owned = std::make_shared<RoomController>(port, model, navigation);
    screen = SingleChannelController::forRoom(*owned, screens);
    window->setRootViewController(screen);
    driver.settle();
  }
  std::shared_ptr<test::FakeNav> navigation = std::make_shared<test::FakeNav>();
  std::shared_ptr<RoomController> owned;
};

// The queue takes the microphone away from the user who holds it (the turn ran out, a kick, the
// queue emptied, the queue muted): the speaking ends as when the user lets the button go, so the
// button, the own-speaking clock and the user's own speaker entry end with it.
TEST_F(NavigatedRoomTest, TheQueueTakingTheMicrophoneEndsSpeakingAsTheButtonDoes) {
  addSub(kScreensTop, 2);
  addMember(kScreensMe, "我", 100);
  const auto sid = static_cast<std::uint32_t>(kScreensTop);
  const auto me = static_cast<std::uint32_t>(kScreensMe);
  const std::pair<std::int32_t, std::function<std::any()>> notices[] = {
      {pb::ZProto_TypeSessionMicqueueTimeout,
       [&] {
         pb::SessionMicqueueTimeout n;
         n.set_channelid(sid);
         n.set_uid(me);
         return std::any(n);
       }},
      {pb::ZProto_TypeSessionMicqueueKick,
       [&] {
         pb::SessionMicqueueKick n;
         n.set_channelid(sid);
         n.set_adminuid(87103);
         n.set_uid(me);
         return std::any(n);
       }},
      {pb::ZProto_TypeSessionMicqueueKickAll,
       [&] {
         pb::SessionMicqueueKickAll n;
         n.set_channelid(sid);
         n.set_adminuid(87103);
         return std::any(n);
       }},
      {pb::ZProto_TypeSessionMicqueueMute, [&] {
         pb::SessionMicqueueMute n;
         n.set_channelid(sid);
         n.set_uid(87103);
         n.set_ismute(true);
         n.set_time(30);
         return std::any(n);
       }}};
  for (const auto& [uri, notice] : notices) {
    SCOPED_TRACE(uri);
    openOnNavigator();
    queue({kScreensMe, kScreensXiaoyu});
    auto& v = view();
    ASSERT_TRUE(driver.tap(*v.mikeButton)) << driver.lastError();
    ASSERT_TRUE(port->speakingNow);
    ASSERT_EQ(navigation->selfSpeakStarts, navigation->selfSpeakStops + 1) << "the own-speaking clock runs";
    room().alreadyAddSelfToMike = true;  // the own-speaking clock has listed the user
    room().BizNotificationToUI(0, uri, {notice()});
    driver.settle();
    EXPECT_FALSE(port->speakingNow);
    EXPECT_FALSE(v.mikeButton->selected());
    EXPECT_EQ(navigation->selfSpeakStarts, navigation->selfSpeakStops) << "the own-speaking clock still runs";
    EXPECT_FALSE(room().alreadyAddSelfToMike);
  }
}

TEST_F(RoomScreensTest, UnfoldedPanelTakesThePageAndPointsAnEmptyQueueToItsButton) {
  addSub(kScreensTop, 2);
  open();
  queue({});
  auto& v = view();
  driver.tap(*v.maixuButton);
  driver.settle();
  EXPECT_TRUE(room().unfoldMaixu);
  EXPECT_EQ(v.topParentView->frame(), ui::Rect::make(0, 0, 320, 388));
  EXPECT_EQ(v.qiangmaiButton->frame(), ui::Rect::make(60, 344, 200, 34));
  EXPECT_FALSE(v.maixuTableView->hidden());
  ASSERT_TRUE(v.maixuIsZeroLabel);
  EXPECT_EQ(v.maixuIsZeroLabel->text(), "请点击下面按钮排麦，然后发言");
  EXPECT_EQ(v.realMessageParentView->frame().size.height, 0) << "no room for the public text while unfolded";
  EXPECT_EQ(v.currTextOfMikeBabyView->text(), "当前无人排麦");

  driver.tap(*v.qiangmaiButton);
  EXPECT_EQ(port->calls.back(), "joinQueue");

  // A mode other than the queue folds the list again.
  addSub(kScreensTop, 0);
  v.refreshSubViews();
  driver.settle();
  EXPECT_FALSE(room().unfoldMaixu);
  EXPECT_TRUE(v.maixuTableView->hidden());
  EXPECT_FALSE(v.maixuIsZeroLabel);
}

TEST_F(RoomScreensTest, CountdownShowsTheSecondsLeftAndDropsTheSpeakerAfterZero) {
  addSub(kScreensTop, 2);
  open();
  queue({kScreensXiaoyu, kScreensMe}, 25, 0);
  auto& v = view();
  EXPECT_EQ(v.maixuTime->text(), "25s");
  ASSERT_TRUE(v.remainView);
  driver.advanceSeconds(1);
  EXPECT_EQ(v.maixuTime->text(), "24s");
  EXPECT_EQ(v.remainView->timeLabel->text(), "24s") << "the time view shows the panel's text";
  driver.advanceSeconds(24);
  EXPECT_EQ(v.maixuTime->text(), "0s");
  EXPECT_EQ(room().maixuArray().size(), 2u);
  driver.advanceSeconds(1);
  driver.settle();
  ASSERT_EQ(room().maixuArray().size(), 1u) << "dropped locally on the tick after 0";
  EXPECT_EQ(room().maixuArray()[0].member->uid, kScreensMe);
  EXPECT_FALSE(v.remainView) << "first now: the microphone button is back";
  EXPECT_FALSE(v.mikeButton->hidden());
  EXPECT_EQ(v.maixuButtonDescriptionLabel->text(), "是时候上麦了，点击右侧按钮说话");
  EXPECT_EQ(v.maixuUserCount->text(), "1人");

  // A turn of ten seconds or less never changes the time text.
  queue({kScreensXiaoyu, kScreensAjie}, 10, 0);
  const auto before = v.maixuTime->text();
  driver.advanceSeconds(3);
  EXPECT_EQ(v.maixuTime->text(), before);
}

TEST_F(RoomScreensTest, QueueListShowsAtMostAHundredRowsAndFindsTheOwnRow) {
  addSub(kScreensTop, 2);
  struct Case {
    std::size_t myPlace;  // 1-based
    bool scrolled;
  };
  for (const auto c : {Case{120, false}, Case{40, true}}) {
    SCOPED_TRACE(c.myPlace);
    std::vector<std::uint32_t> uids;
    for (std::uint32_t i = 1; i <= 150; ++i) {
      const auto uid = i == c.myPlace ? static_cast<std::uint32_t>(kScreensMe) : 90000 + i;
      if (uid != static_cast<std::uint32_t>(kScreensMe)) addMember(static_cast<std::int32_t>(uid), "成员" + std::to_string(i));
      uids.push_back(uid);
    }
    open();
    room().unfoldMaixu = true;
    queue(uids);
    auto& v = view();
    EXPECT_EQ(room().maixuArray().size(), 150u);
    EXPECT_EQ(v.maixuTableView->numberOfRowsInSection(0), 100);
    EXPECT_EQ(v.maixuTableView->contentOffset().y > 0, c.scrolled);
    const auto names = rowNames(*v.maixuTableView);
    ASSERT_FALSE(names.empty());
    if (!c.scrolled) {
      EXPECT_EQ(names.front(), "1.成员1");
    }
    close();
  }
}

TEST_F(RoomScreensTest, SpeakerRowAndOwnRowNamesColoursAndFlowers) {
  addSub(kScreensTop, 2);
  open();
  room().flowerModel().setFlowerEnable(ChannelFlowerModel::kFlowersOn);
  room().flowerModel().micqueue_uid = kScreensMe;
  room().flowerModel().micqueue_flower_count = 4;
  room().unfoldMaixu = true;
  queue({kScreensMe, kScreensXiaoyu});
  auto& v = view();
  EXPECT_EQ(v.currMikeBabyView->nameLabel->text(), "我");
  EXPECT_EQ(v.currMikeBabyView->nameLabel->textColor(), ui::Color::black()) << "the speaker row is black";
  EXPECT_FALSE(v.currMikeBabyView->flowerCountLabel->hidden());
  EXPECT_EQ(v.currMikeBabyView->flowerCountLabel->text(), "4");
  EXPECT_EQ(v.currMikeBabyView->nameLabel->frame(), ui::Rect::make(51, 3, 177, 21));
  auto* own = v.maixuTableView->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(own);
  auto* row = dynamic_cast<MaixuBabyCellView*>(own->contentView().subviews().front().get());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->nameLabel->text(), "1.我");
  EXPECT_EQ(row->nameLabel->textColor(), kRoomOrange);
  auto* second = v.maixuTableView->cellForRowAtIndexPath({0, 1});
  ASSERT_TRUE(second);
  auto* other = dynamic_cast<MaixuBabyCellView*>(second->contentView().subviews().front().get());
  EXPECT_TRUE(other->flowerCountLabel->hidden()) << "flowers only on the first row";

  // A member heard on the microphone in free mode goes to the top of the list.
  addSub(kScreensTop, 0);
  screens->heard[kScreensTop] = {kScreensAjie, kScreensXiaoyu};
  v.refreshMikeBaby(false);
  driver.settle();
  ASSERT_EQ(room().maixuArray().size(), 2u);
  EXPECT_EQ(room().maixuArray()[0].member->uid, kScreensXiaoyu) << "the one reported last at the top";
  EXPECT_TRUE(room().maixuArray()[0].isSpeaking);
  EXPECT_EQ(v.currMikeBabyView->nameLabel->text(), "小雨");
  EXPECT_EQ(v.currMikeBabyView->dotImageView->image(), ui::Image::named("icon_channel_green10.png"));
}

// The mode on the queue panel and what the speaker row says while nobody holds the microphone, per
// sub-channel mode; without the sub-channel's record both wait for its details, which are asked for.
TEST_F(RoomScreensTest, ModeLabelAndEmptySpeakerRowPerMode) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> style;
    const char* mode;
    const char* nobody;
  };
  const Case cases[] = {
      {"no record yet", std::nullopt, "", "当前无人说话"},
      {"free", 0, "自由模式", "当前无人说话"},
      {"chairman", 1, "主席模式", "当前无人说话"},
      {"queue", 2, "麦序模式", "当前无人排麦"},
      {"no mode yet", 7, "", "当前无人说话"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.style) addSub(kScreensTop, *c.style);
    port->calls.clear();
    open();
    auto& v = view();
    EXPECT_EQ(v.channelModeLabel->text(), c.mode);
    EXPECT_TRUE(v.currMikeBabyView->hidden());
    EXPECT_FALSE(v.currTextOfMikeBabyView->hidden());
    EXPECT_EQ(v.currTextOfMikeBabyView->text(), c.nobody);
    const bool asked = std::find(port->calls.begin(), port->calls.end(), "detail") != port->calls.end();
    EXPECT_EQ(asked, !c.style) << "the details are asked for only without a record";
    close();
  }
}

// Member details that name one of the first five queued members refresh the names of list rows 2
// to 6 at once; the first row and rows from 7 on keep the name they were drawn with until the list
// is loaded again.
TEST_F(RoomScreensTest, ANewNicknameReachesPlacesTwoToSixAtOnceAndTheRestWithTheNextReload) {
  addSub(kScreensTop, 2);
  std::vector<std::uint32_t> uids;
  for (std::int32_t place = 1; place <= 8; ++place) {
    addMember(90000 + place, "成员" + std::to_string(place));
    uids.push_back(static_cast<std::uint32_t>(90000 + place));
  }
  open();
  room().unfoldMaixu = true;
  queue(uids);
  auto& v = view();
  std::vector<std::string> drawn;
  for (std::int32_t place = 1; place <= 8; ++place) drawn.push_back(std::to_string(place) + ".成员" + std::to_string(place));
  ASSERT_EQ(rowNames(*v.maixuTableView), drawn) << "all eight places are in view";

  // The store learns every member's new nickname; its answer names the member at place 3.
  for (std::int32_t place = 1; place <= 8; ++place) port->members[90000 + place]->nickname = "新名" + std::to_string(place);
  room().BizNotificationToUI(0, pb::ZProto_TypeSessionUserInfoAck, {port->members[90003]});
  driver.settle();
  std::vector<std::string> refreshed = drawn;
  for (std::int32_t place = 2; place <= 6; ++place) refreshed[place - 1] = std::to_string(place) + ".新名" + std::to_string(place);
  EXPECT_EQ(rowNames(*v.maixuTableView), refreshed);
  EXPECT_EQ(v.currMikeBabyView->nameLabel->text(), "成员1");

  v.refreshMaixuTableView();
  driver.settle();
  std::vector<std::string> reloaded;
  for (std::int32_t place = 1; place <= 8; ++place) reloaded.push_back(std::to_string(place) + ".新名" + std::to_string(place));
  EXPECT_EQ(rowNames(*v.maixuTableView), reloaded);
  EXPECT_EQ(v.currMikeBabyView->nameLabel->text(), "新名1");
}

// The queue's numbers against the members heard on the microphone: in a queue sub-channel only its
// speaking entries count, elsewhere every entry; order does not matter, count and membership do.
TEST(QueueAgainstTheHeardTest, TheQueuesNumbersAndWhetherTheyDifferFromTheHeard) {
  const auto entry = [](std::int32_t uid, bool speaking) {
    RoomController::QueueEntry e;
    e.member = std::make_shared<ChannelMember>(ChannelMember{uid, "m" + std::to_string(uid), 1});
    e.isSpeaking = speaking;
    return e;
  };
  std::vector<RoomController::QueueEntry> queue = {entry(1, true), entry(2, false), RoomController::QueueEntry{},
                                                   entry(3, true)};
  EXPECT_EQ(SingleChannelView::uidArrayOfMaixuArray(queue, false), (std::vector<std::int32_t>{1, 2, 3}))
      << "an entry without a member record has no number";
  EXPECT_EQ(SingleChannelView::uidArrayOfMaixuArray(queue, true), (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(SingleChannelView::uidArrayOfMaixuArray({}, true).empty());

  struct Case {
    const char* name;
    std::vector<std::int32_t> heard;
    std::int32_t style;
    bool differs;
  };
  for (const auto& c : std::vector<Case>{{"queue mode: the speaking entries heard", {1, 3}, 2, false},
                                         {"queue mode: heard in another order", {3, 1}, 2, false},
                                         {"queue mode: a waiting entry heard too", {1, 2, 3}, 2, true},
                                         {"queue mode: one speaker gone quiet", {1}, 2, true},
                                         {"free mode: every entry heard", {1, 2, 3}, 0, false},
                                         {"free mode: another member heard", {1, 2, 4}, 0, true},
                                         {"chair mode: one entry not heard", {1, 2}, 1, true},
                                         {"unknown mode counts every entry", {3, 2, 1}, -1, false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SingleChannelView::compare(c.heard, queue, c.style), c.differs);
  }
  EXPECT_FALSE(SingleChannelView::compare({}, {}, 0)) << "nobody queued and nobody heard";
  EXPECT_TRUE(SingleChannelView::compare({7}, {}, 2));
}

// A speaker report from the media reaches the room view and changes nothing there; the merge of the
// voices heard picks the speaker up. In free mode the merge empties only the shown list.
TEST_F(RoomScreensTest, ASpeakerReportIsTakenAndLeftToTheMerge) {
  addSub(kScreensTop, 0);
  open();
  auto& v = view();
  const auto listedBefore = room().maixuArray().size();
  const auto nameBefore = v.mikeBabyLabel->text();
  screens->heard[kScreensTop] = {kScreensXiaoyu};
  room().mikeBaby(kScreensXiaoyu, kScreensTop, true);
  driver.settle();
  EXPECT_EQ(room().maixuArray().size(), listedBefore);
  EXPECT_EQ(v.mikeBabyLabel->text(), nameBefore);
  v.refreshMikeBaby(false);
  driver.settle();
  ASSERT_EQ(room().maixuArray().size(), 1u);
  EXPECT_EQ(room().maixuArray()[0].member->uid, kScreensXiaoyu);
  EXPECT_EQ(v.mikeBabyLabel->text(), "小雨");
  // The more page: a slot the room never fills; the page itself is a plain red view.
  EXPECT_EQ(v.myMoreView, nullptr);
  MoreViewInChannel more(ui::Rect::make(0, 0, 320, 200));
  EXPECT_EQ(more.backgroundColor(), ui::style::color::negative);
  EXPECT_TRUE(more.subviews().empty());
}

// ---- pages

TEST_F(RoomScreensTest, TabsSwitchPagesAndAPressedTabIsDisabled) {
  addSub(kScreensTop, 2);
  open();
  auto& v = view();
  EXPECT_FALSE(v.messageParentView->hidden());
  EXPECT_FALSE(v.textMessageButton->enabled());
  driver.tap(*v.subChannelButton);
  EXPECT_TRUE(v.messageParentView->hidden()) << "the queue panel goes with the text page";
  EXPECT_FALSE(v.subChannelListParentView->hidden());
  EXPECT_FALSE(v.subChannelButton->enabled());
  EXPECT_TRUE(v.textMessageButton->enabled());
  EXPECT_EQ(room().currentSubViewIndex, 1);
  room().currentSubViewIndex = 5;
  v.clickCurrentButton();
  EXPECT_FALSE(v.messageParentView->hidden());
  EXPECT_FALSE(v.textMessageButton->selected() || v.subChannelButton->selected() || v.majiaButton->selected());
}

// The room follows the keyboard only while it is on screen with its text page: a keyboard brought
// up on a screen over the room, on another tab, or on a screen presented over it leaves the room's
// text page as it was; back on screen, the room follows its own keyboard again.
TEST_F(RoomScreensTest, AKeyboardOnAnotherScreenLeavesTheRoomsPageAsItWas) {
  addSub(kScreensTop, 2);
  const auto page = [&] { return textPageLayout(view()); };
  // Another screen with a text field of its own.
  const auto fieldScreen = [](std::shared_ptr<ui::TextField>& field) {
    auto other = std::make_shared<ui::ViewController>();
    field = std::make_shared<ui::TextField>(ui::Rect::make(20, 100, 280, 31));
    other->view().addSubview(field);
    return other;
  };
  for (const Over over : {Over::Pushed, Over::OtherTab, Over::Presented}) {
    SCOPED_TRACE(static_cast<int>(over));
    std::shared_ptr<ui::TextField> field;
    auto other = fieldScreen(field);
    auto shown = showRoomInStack(over, other);
    ASSERT_TRUE(view().followsKeyboard()) << "the room is shown on its text page";
    const std::string laidOut = page();

    coverRoom(over, shown, other);
    EXPECT_FALSE(view().followsKeyboard());
    ASSERT_TRUE(field->becomeFirstResponder());
    driver.settle();
    ASSERT_TRUE(ui::Keyboard::shared().visible());
    EXPECT_FALSE(view().keyboardShowedFlag) << "the room took another screen's keyboard for its own";
    EXPECT_EQ(page(), laidOut) << "the room's text page was laid out for another screen's keyboard";
    field->resignFirstResponder();
    driver.settle();

    uncoverRoom(over, shown);
    EXPECT_EQ(page(), laidOut);
    ASSERT_TRUE(view().followsKeyboard()) << "back on screen, the room follows the keyboard again";
    auto& own = *view().myTextMsgView->inputView->myTextField;
    ASSERT_TRUE(own.becomeFirstResponder());
    seconds(1);  // the keyboard's animation
    EXPECT_TRUE(view().keyboardShowedFlag);
    EXPECT_TRUE(view().topParentView->hidden()) << "the room's own keyboard takes the top area away";
    own.resignFirstResponder();
    seconds(1);
    EXPECT_EQ(page(), laidOut);
  }
}

// The room left with its keyboard up (a name tapped while typing opens a profile over it): the
// keyboard goes while the room no longer follows it, and the room comes back laid out for no
// keyboard, with its top area.
TEST_F(RoomScreensTest, ARoomLeftWithItsKeyboardUpComesBackWithItsTopArea) {
  addSub(kScreensTop, 2);
  screen = SingleChannelController::create(port, model, screens, {}, false);
  auto navigation = std::make_shared<ui::NavigationController>(screen);
  window->setRootViewController(navigation);
  driver.settle();
  auto& v = view();
  const std::string shown = textPageLayout(v);
  auto& own = *v.myTextMsgView->inputView->myTextField;
  ASSERT_TRUE(own.becomeFirstResponder());
  seconds(1);
  ASSERT_TRUE(v.topParentView->hidden());
  navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
  seconds(1);
  EXPECT_FALSE(ui::Keyboard::shared().visible());
  navigation->popViewControllerAnimated(false);
  seconds(1);
  EXPECT_FALSE(v.keyboardShowedFlag);
  EXPECT_EQ(textPageLayout(v), shown) << "the queue panel stays away with no keyboard up";
}

// The home row goes in front of a list that lacks it, once: a list already led by the top channel
// stays as it is, and without a stored top channel nothing is added.
TEST_F(RoomScreensTest, TheHomeRowLeadsTheTreeOnce) {
  open();
  driver.tap(*view().subChannelButton);
  ASSERT_TRUE(view().mySubChannelView);
  auto& tree = *view().mySubChannelView;
  auto sub = std::make_shared<DBTSubchannel>();
  sub->sid = 1001;
  sub->pid = kScreensTop;
  sub->title = "K歌房";
  DBTChannel other;
  other.sid = kScreensTop + 1;
  other.title = "别的频道";
  const SubChannelRow subRow{std::nullopt, sub};
  const SubChannelRow ledByAnother{other, nullptr};
  struct Case {
    const char* name;
    std::vector<SubChannelRow> rows;
    bool stored;  // the store holds the top channel
    std::vector<std::int32_t> sids;
  };
  const Case cases[] = {
      {"empty", {}, true, {kScreensTop}},
      {"sub-channels only", {subRow}, true, {kScreensTop, 1001}},
      {"led by a channel", {ledByAnother, subRow}, true, {kScreensTop + 1, 1001}},
      {"no top channel stored", {subRow}, false, {1001}},
  };
  const auto stored = screens->top;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screens->top = c.stored ? stored : std::nullopt;
    auto rows = c.rows;
    tree.insertHomeChannel(rows);
    std::vector<std::int32_t> sids;
    for (const auto& row : rows) sids.push_back(row.sid());
    EXPECT_EQ(sids, c.sids);
    if (c.stored && !c.rows.empty() && !c.rows.front().home) {
      EXPECT_EQ(rows.front().title(), "演示频道");
    }
  }
  screens->top = stored;
}

TEST_F(RoomScreensTest, SubChannelTreeFoldsUnfoldsAndPinsTheParentRow) {
  addSub(kScreensTop, 0);
  std::vector<std::shared_ptr<DBTSubchannel>> first;
  for (std::int32_t sid : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}) {
    addSub(sid, 0, kScreensTop, sid == 1004);
    first.push_back(port->subs[sid]);
  }
  port->firstLevel = first;
  for (std::int32_t sid : {2001, 2002, 2003}) {
    addSub(sid, 0, 1004);
    screens->kids[1004].push_back(port->subs[sid]);
  }
  for (std::int32_t sid : {3001, 3002}) {
    addSub(sid, 0, 1006);
    screens->kids[1006].push_back(port->subs[sid]);
  }
  open();
  auto& v = view();
  driver.tap(*v.subChannelButton);
  auto& tree = *v.mySubChannelView;
  ASSERT_TRUE(tree.myTableView);
  ASSERT_EQ(tree.myDataArray.size(), 11u);  // the home row and ten sub-channels
  EXPECT_TRUE(tree.myDataArray[0].home);

  // The password-protected parent at row 4 still folds out.
  auto* cell = tree.myTableView->cellForRowAtIndexPath({0, 4});
  ASSERT_TRUE(cell);
  auto* row = dynamic_cast<SubChannelCellView*>(cell->contentView().subviews().front().get());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->iconImageView->image(), ui::Image::named("icon_channel_lock.png"));
  ASSERT_FALSE(row->iconButton->hidden());
  driver.tap(*row->iconButton);
  EXPECT_EQ(room().unFoldSubChannelSid, 1004);
  EXPECT_EQ(tree.unFoldParentCellRect.origin.y, 168);
  EXPECT_EQ(tree.lastUnFoldSecCellRect.origin.y, 276);
  ASSERT_EQ(tree.myDataArray.size(), 14u);
  EXPECT_EQ(tree.myTableView->rectForRowAtIndexPath({0, 5}).size.height, 33);
  EXPECT_TRUE(tree.isFirstSec(5));
  EXPECT_FALSE(tree.isFirstSec(6));

  struct Pin {
    double offset;
    std::optional<double> top;  // none: not pinned
  };
  for (const auto& p : {Pin{168, std::nullopt}, Pin{200, 0.0}, Pin{250, -16.0}, Pin{276, std::nullopt}, Pin{100, std::nullopt}}) {
    SCOPED_TRACE(p.offset);
    tree.myTableView->setContentOffset(ui::Point{0, p.offset});
    tree.scrollViewDidScroll(*tree.myTableView);
    ASSERT_EQ(tree.tumbleView != nullptr, p.top.has_value());
    if (p.top) {
      EXPECT_EQ(tree.tumbleView->frame(), ui::Rect::make(0, *p.top, 320, 42));
      EXPECT_EQ(tree.tumbleView->superview(), &tree);
    }
  }

  // Unfolding a second parent folds the first; its fold button folds it.
  tree.unfoldChannelWithViewChange(1006);
  EXPECT_EQ(room().unFoldSubChannelSid, 1006);
  EXPECT_EQ(tree.myDataArray.size(), 13u);
  tree.foldChannelAndViewChange(1006);
  EXPECT_EQ(room().unFoldSubChannelSid, -1);
  EXPECT_EQ(tree.myDataArray.size(), 11u);
  EXPECT_EQ(tree.unFoldParentCellRect.size.width, 0);
}

TEST_F(RoomScreensTest, UserInASecondLevelSubChannelSeesItsParentUnfoldedAndBothInOrange) {
  addSub(kScreensTop, 0);
  addSub(1001, 0);
  addSub(1004, 0);
  addSub(1005, 0);
  addSub(2002, 0, 1004);
  port->firstLevel = std::vector{port->subs[1001], port->subs[1004], port->subs[1005]};
  screens->kids[1004] = {port->subs[2002]};
  model->setCurrentSid(2002);
  open();
  driver.tap(*view().subChannelButton);
  auto& tree = *view().mySubChannelView;
  EXPECT_EQ(room().unFoldSubChannelSid, 1004);
  std::map<std::int32_t, ui::Color> colours;
  for (auto* cell : tree.myTableView->visibleCells()) {
    auto* row = dynamic_cast<SubChannelCellView*>(cell->contentView().subviews().front().get());
    colours[row->mySubChannelData.sid()] = row->nameLabel->textColor();
  }
  EXPECT_EQ(colours[2002], ui::Color::rgb255(221, 53, 0));
  EXPECT_EQ(colours[1004], ui::Color::rgb255(221, 53, 0));
  EXPECT_EQ(colours[1005], ui::Color::rgb255(71, 71, 71));

  // Without a tree the page shows only the loading header.
  port->firstLevel.reset();
  tree.initSubViews();
  EXPECT_TRUE(tree.firstHeaderView);
  EXPECT_FALSE(tree.myTableView);
}

TEST_F(RoomScreensTest, AJoinAnswerHasAListAskAgainOnlyWhileItsPullStillLoads) {
  addSub(kScreensTop, 0);
  addSub(88001, 0);
  addMember(501, "一号", 100);
  screens->lists[kScreensTop].push_back(port->memberOf(501));
  open();
  pb::JoinSessionAck ack;
  ack.set_result(pb::JoinSessionAck_Result_ResultJoined);
  ack.set_topsid(kScreensTop);
  struct Case {
    const char* list;
    ui::Button* tab;
    std::function<bool&()> reloading;  // the list's pull under way when the link went away
    const char* request;               // what the list asks the service
  };
  const Case cases[] = {
      {"members", view().majiaButton.get(), [&]() -> bool& { return view().myMajiaView->reloading; }, "userList"},
      {"sub-channels", view().subChannelButton.get(), [&]() -> bool& { return view().mySubChannelView->reloading; },
       "allSubs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    driver.tap(*c.tab);
    const auto askedAfterAJoin = [&](bool loading) {
      c.reloading() = loading;
      const auto before = std::count(port->calls.begin(), port->calls.end(), c.request);
      room().BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {ack});
      driver.settle();
      return std::count(port->calls.begin(), port->calls.end(), c.request) - before;
    };
    const auto idle = askedAfterAJoin(false);
    EXPECT_EQ(askedAfterAJoin(true), idle + 1) << "the loading list asks the service again";
  }
}

TEST_F(RoomScreensTest, MemberListIsSortedStablyByEffectiveRole) {
  addSub(kScreensTop, 0);
  constexpr std::int32_t kGuestId = 2140000005;
  addMember(501, "一号", 100);
  addMember(502, "二号", 200);
  addMember(503, "三号", 100);
  addMember(504, "四号", 255);
  port->members[kGuestId] = std::make_shared<ChannelMember>(ChannelMember{kGuestId, "游客昵称", 0});
  for (std::int32_t uid : {kGuestId, 501, 502, 503, 504}) screens->lists[kScreensTop].push_back(port->memberOf(uid));
  open();
  driver.tap(*view().majiaButton);
  auto& members = *view().myMajiaView;
  ASSERT_TRUE(members.myTableView);
  EXPECT_EQ(rowNames(*members.myTableView), (std::vector<std::string>{"四号", "二号", "一号", "三号", "手机游客"}));
  driver.tap(*members.myTableView->cellForRowAtIndexPath({0, 1}));
  EXPECT_EQ(screens->profiles, (std::vector<std::int32_t>{502}));

  // An empty list is an empty table, not the loading header.
  screens->lists[kScreensTop].clear();
  members.initSubViews();
  EXPECT_EQ(members.myTableView->numberOfRowsInSection(0), 0);
  EXPECT_FALSE(members.firstHeaderView);
}

// Its pull-to-refresh header asks the member page when the list was last updated: now.
TEST_F(RoomScreensTest, TheMemberPageAnswersItsHeaderWithTheCurrentTime) {
  addSub(kScreensTop, 0);
  screens->lists[kScreensTop].push_back(port->memberOf(kScreensMe));
  open();
  driver.tap(*view().majiaButton);
  auto& members = *view().myMajiaView;
  ASSERT_TRUE(members.refreshHeaderView);
  const auto before = std::chrono::system_clock::now();
  const auto answer = members.egoRefreshTableHeaderDataSourceLastUpdated(*members.refreshHeaderView);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(answer) << "the page keeps a time of its own";
  EXPECT_GE(*answer, before);
  EXPECT_LE(*answer, after);
}

TEST_F(RoomScreensTest, TextPageHoldsAtMostThirtyLines) {
  addSub(kScreensTop, 0);
  open();
  auto& text = *view().myTextMsgView;
  for (int i = 1; i <= 35; ++i) {
    TextInPubType line(kScreensXiaoyu, std::string("小雨"), "第" + std::to_string(i) + "行", "(12:00:00)", ui::Color::black(),
                       static_cast<std::uint32_t>(kScreensTop));
    room().pubTextFromServer(line);
    ASSERT_LE(text.currAry().size(), TextMessageView::kMaxLines);
  }
  EXPECT_EQ(text.currAry().size(), 30u);
  EXPECT_EQ(text.currAry().back().content, "第35行");
  EXPECT_EQ(text.currAry().front().content, "第6行");
  ASSERT_TRUE(room().getTextAry());
  EXPECT_EQ(room().getTextAry()->size(), 30u) << "the controller's list is trimmed too";
  EXPECT_GT(room().getTextAry()->back().allHeight, 1) << "measured once, kept";

  // While another page is shown the text page is not reloaded; the next line at the bottom is.
  driver.tap(*view().majiaButton);
  room().pubTextFromServer(TextInPubType(kScreensAjie, std::string("阿杰"), "看不见", "(12:00:01)", ui::Color::black(), kScreensTop));
  EXPECT_EQ(text.currAry().back().content, "第35行");
}

// The public text comes back into sight at its newest line: from another page (the sub-channel
// tree, where a change of sub-channel also lands), or when the unfolded queue panel folds; the
// lines said meanwhile are there and the next line follows at once.
TEST_F(RoomScreensTest, ThePublicTextComesBackAtItsNewestLine) {
  addSub(kScreensTop, 2);
  open();
  queue({});
  auto& v = view();
  auto& text = *v.myTextMsgView;
  int said = 0;
  const auto say = [&](int lines) { sayNumberedLines(said, lines); };
  const auto lastShown = [&] {
    const auto rows = text.myTableView->indexPathsForVisibleRows();
    return rows.empty() ? std::string() : text.currAry().at(static_cast<std::size_t>(rows.back().row)).content;
  };
  say(20);
  ASSERT_EQ(lastShown(), "第20行");

  const std::function<void()> away[] = {
      [&] { driver.tap(*v.subChannelButton); },
      [&] { driver.tap(*v.maixuButton); },
  };
  const std::function<void()> back[] = {
      [&] { driver.tap(*v.textMessageButton); },
      [&] { driver.tap(*v.maixuButton); },
  };
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c == 0 ? "the sub-channel page" : "the queue panel");
    away[c]();
    driver.settle();
    say(3);
    back[c]();
    driver.settle();
    EXPECT_EQ(lastShown(), "第" + std::to_string(said) + "行") << "the lines said meanwhile are in view";
    say(1);
    EXPECT_EQ(lastShown(), "第" + std::to_string(said) + "行") << "a new line follows";
  }
}

// While another screen is pushed over the room, a line of someone else is held back from the text
// page and the user's own line is not; the room stays the top of its stack under another tab or a
// screen presented over it, and there every line goes into the page. Whatever covered it, the room
// comes back with the newest line in view.
TEST_F(RoomScreensTest, LinesOfOthersWaitOnlyUnderAPushedScreenAndShowWhenTheRoomComesBack) {
  addSub(kScreensTop, 2);
  struct Case {
    Over over;
    const char* what;
    bool othersLoadedMeanwhile;
  };
  const std::vector<Case> cases = {
      {Over::Pushed, "a screen pushed over the room", false},
      {Over::OtherTab, "another tab", true},
      {Over::Presented, "a screen presented over the room", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto other = std::make_shared<ui::ViewController>();
    auto shown = showRoomInStack(c.over, other);
    auto& text = *view().myTextMsgView;
    const auto newest = [&] { return text.currAry().empty() ? std::string() : text.currAry().back().content; };
    const auto lastInView = [&] {
      const auto rows = text.myTableView->indexPathsForVisibleRows();
      return rows.empty() ? std::string() : text.currAry().at(static_cast<std::size_t>(rows.back().row)).content;
    };
    const auto someoneSays = [&](const std::string& words) {
      room().pubTextFromServer(
          TextInPubType(kScreensXiaoyu, std::string("小雨"), words, "(12:00:00)", ui::Color::black(), kScreensTop));
    };
    someoneSays("之前");
    ASSERT_EQ(newest(), "之前");

    coverRoom(c.over, shown, other);
    someoneSays("其间一");
    EXPECT_EQ(newest() == "其间一", c.othersLoadedMeanwhile);
    room().pubTextFromServer(
        TextInPubType(kScreensMe, std::string("我"), "我的", "(12:00:01)", ui::Color::black(), kScreensTop));
    EXPECT_EQ(newest(), "我的") << "the user's own line goes into the page at once";
    someoneSays("其间二");
    EXPECT_EQ(newest() == "其间二", c.othersLoadedMeanwhile);

    uncoverRoom(c.over, shown);
    EXPECT_EQ(newest(), "其间二") << "the lines said meanwhile are on the page";
    EXPECT_EQ(lastInView(), "其间二") << "with the newest in view";
    someoneSays("之后");
    EXPECT_EQ(lastInView(), "之后") << "and the next line follows";
  }
}

// Lines said while the user reads further up wait; the wheel, Page Down, End or a fling that brings
// the list to rest at its bottom shows them.
TEST_F(RoomScreensTest, HeldBackPublicTextShowsWhenTheWheelOrAKeyRestsAtTheBottom) {
  addSub(kScreensTop, 2);
  open();
  auto& text = *view().myTextMsgView;
  auto& list = *text.myTableView;
  int said = 0;
  const auto say = [&](int lines) { sayNumberedLines(said, lines); };
  say(25);
  const std::function<void()> down[] = {
      [&] {
        for (int i = 0; i < 100 && list.contentOffset().y < list.maximumContentOffset().y - 0.5; ++i) {
          list.scrollByWheel(ui::Point{0, 40});
        }
      },
      [&] {
        for (int i = 0; i < 100 && list.contentOffset().y < list.maximumContentOffset().y - 0.5; ++i) list.scrollByPage(1);
      },
      [&] { list.scrollToEdgeByKey(true); },
      // A finger's fling up to the end and past it: the list glides back to rest at its bottom.
      [&] {
        for (int i = 0; i < 60 && list.contentOffset().y < list.maximumContentOffset().y - 0.5; ++i) {
          driver.pan(list, ui::Point{0, -300});
          driver.advanceSeconds(1);
        }
        driver.pan(list, ui::Point{0, -200});
        driver.advanceSeconds(1);
      },
  };
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    list.scrollToEdgeByKey(false);
    driver.settle();
    ASSERT_FALSE(text.isInTableViewBottom());
    say(2);
    ASSERT_NE(text.currAry().back().content, "第" + std::to_string(said) + "行") << "held back while read above";
    down[c]();
    driver.settle();
    EXPECT_EQ(text.currAry().back().content, "第" + std::to_string(said) + "行");
  }
}

// The public text at rest on its newest line: the list lies below the queue row at (0, 5, W,
// H - 45), the newest line whole above the input bar; for any number of lines, and again after the
// queue panel was unfolded and folded.
TEST_F(RoomScreensTest, ThePublicTextRestsOnItsNewestLineBelowTheQueueRow) {
  addSub(kScreensTop, 2);
  open();
  queue({kScreensXiaoyu, kScreensAjie});
  auto& v = view();
  auto& text = *v.myTextMsgView;
  auto& list = *text.myTableView;
  int said = 0;
  const auto check = [&](const std::string& when) {
    SCOPED_TRACE(when);
    const auto top = v.topParentView->frame();
    const auto listInRoom = list.superview()->convertRectToView(list.frame(), v.topParentView->superview());
    EXPECT_GE(listInRoom.minY() + 0.5, top.maxY()) << "the list lies below the queue row";
    const auto rows = list.indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().row, static_cast<int>(text.currAry().size()) - 1) << "the newest line shows";
    EXPECT_EQ(list.frame(), ui::Rect::make(0, 5, text.bounds().size.width, text.bounds().size.height - 45));
    const double offset = list.contentOffset().y, height = list.bounds().size.height;
    const auto* newest = list.cellForRowAtIndexPath(rows.back());
    ASSERT_NE(newest, nullptr);
    EXPECT_LE(newest->frame().maxY() - 0.5, offset + height) << "the newest line is cut at the bottom";
  };
  for (const int lines : {3, 22, 1, 1, 1}) {
    sayNumberedLines(said, lines);
    check(std::to_string(said) + " lines");
  }
  driver.tap(*v.maixuButton);
  driver.settle();
  driver.tap(*v.maixuButton);
  driver.settle();
  check("the queue panel unfolded and folded");
}

TEST_F(RoomScreensTest, InputBarSmileyPickerSendAndFlowerSwitch) {
  addSub(kScreensTop, 2);
  open();
  auto& bar = *view().myTextMsgView->inputView;
  EXPECT_FALSE(bar.sendButton->hidden());
  EXPECT_TRUE(bar.flowerView->hidden());

  bar.clickSmileButton();
  EXPECT_TRUE(bar.pickerShown());
  EXPECT_EQ(bar.buttonChangeSmileAndKeyboard->imageForState(ui::ControlState::Normal), ui::Image::named("icon_conv_keybroad.png"));
  bar.keyboardInputSmile("[微笑]");
  EXPECT_FALSE(bar.pickerShown()) << "back to the keyboard after a smiley";
  EXPECT_EQ(bar.buttonChangeSmileAndKeyboard->imageForState(ui::ControlState::Normal), ui::Image::named("icon_conv_smiley.png"));
  EXPECT_EQ(bar.myTextField->text(), "[微笑]");
  bar.myTextField->setText("[微笑]你好");
  bar.clickSend();
  EXPECT_EQ(modelPort->sent, (std::vector<std::string>{"/{wx你好"}));
  EXPECT_EQ(bar.myTextField->text(), "");
  // The statistic names the top channel and the sub-channel's style plus one.
  EXPECT_EQ(screens->textStatistics, (std::vector<std::pair<std::int32_t, std::int32_t>>{{kScreensTop, 3}}));

  // A text the model refuses (text closed in the sub-channel) stays in the field.
  modelPort->subs[kScreensTop].text_limit_mode = 2;
  bar.myTextField->setText("   ");
  bar.clickSend();
  EXPECT_EQ(bar.myTextField->text(), "   ");
  EXPECT_EQ(modelPort->sent.size(), 1u);
  modelPort->subs[kScreensTop].text_limit_mode = 0;

  // Flowers on, a queue sub-channel and someone else speaking: the give-flower button instead.
  room().flowerModel().setFlowerEnable(ChannelFlowerModel::kFlowersOn);
  queue({kScreensXiaoyu});
  bar.refreshFlower();
  EXPECT_FALSE(bar.flowerView->hidden());
  EXPECT_TRUE(bar.sendButton->hidden());
  queue({kScreensMe});
  bar.refreshFlower();
  EXPECT_TRUE(bar.flowerView->hidden()) << "the user's own turn";
}

// The text field of the room is where the user writes to the room, not a search: its round field
// is plain where a search field carries its magnifier (its left end, before the text).
TEST_F(RoomScreensTest, TheRoomsTextFieldIsAPlainFieldWithoutAMagnifier) {
  addSub(kScreensTop, 2);
  open();
  auto& bar = *view().myTextMsgView->inputView;
  ASSERT_FALSE(bar.roundBgView->hidden());
  const auto field = bar.roundBgView->superview()->convertRectToView(bar.roundBgView->frame(), &bar);
  const auto picture = ui::renderView(bar, 2, clock->now());
  const auto at = [&](double x, double y) {
    return picture.pixel(static_cast<int>(2 * (field.minX() + x)), static_cast<int>(2 * (field.minY() + y)));
  };
  const auto channel = [](std::uint32_t rgba, int shift) { return static_cast<int>((rgba >> shift) & 0xFF); };
  const std::uint32_t fill = at(field.size.width / 2, field.size.height / 2);
  int marked = 0;
  for (double y = 6; y < field.size.height - 6; y += 0.5) {
    for (double x = 5; x < 30; x += 0.5) {
      const auto pixel = at(x, y);
      for (const int shift : {24, 16, 8}) marked += std::abs(channel(pixel, shift) - channel(fill, shift)) > 24 ? 1 : 0;
    }
  }
  EXPECT_EQ(marked, 0) << "something is drawn in the field's left end";
}

// Typed text starts at the round field's left end, as far into it as the chat's text starts into its
// field, not after a gap where a magnifier once was.
TEST_F(RoomScreensTest, TypedTextStartsAtTheRoundFieldsLeftAsInTheChat) {
  addSub(kScreensTop, 2);
  open();
  auto& bar = *view().myTextMsgView->inputView;
  const auto background = bar.roundBgView->frame();
  const auto field = bar.myTextField->frame();
  ASSERT_EQ(bar.myTextField->superview(), bar.roundBgView->superview());
  EXPECT_DOUBLE_EQ(field.minX() + ui::TextField::TextInset - background.minX(), ui::TextView::TextInset);
  EXPECT_LE(field.maxX(), background.maxX()) << "the field stays inside its background";
  EXPECT_EQ(field.minY(), background.minY());
  EXPECT_EQ(field.size.height, background.size.height);

  // Where the typed text's first ink shows.
  bar.myTextField->setText("晓风你好");
  const auto inBar = bar.roundBgView->superview()->convertRectToView(background, &bar);
  const auto picture = ui::renderView(bar, 2, clock->now());
  const auto fill = picture.pixel(static_cast<int>(2 * inBar.midX()), static_cast<int>(2 * (inBar.minY() + 4)));
  const auto channel = [](std::uint32_t rgba, int shift) { return static_cast<int>((rgba >> shift) & 0xFF); };
  std::optional<double> firstInk;
  for (double x = 3; x < inBar.size.width / 2 && !firstInk; x += 0.5) {
    for (double y = 8; y < inBar.size.height - 8; y += 0.5) {
      const auto pixel = picture.pixel(static_cast<int>(2 * (inBar.minX() + x)), static_cast<int>(2 * (inBar.minY() + y)));
      if (std::abs(channel(pixel, 24) - channel(fill, 24)) > 64) {
        firstInk = x;
        break;
      }
    }
  }
  ASSERT_TRUE(firstInk.has_value()) << "the typed text shows in the field";
  EXPECT_GE(*firstInk, ui::TextField::TextInset);
  EXPECT_LE(*firstInk, ui::TextView::TextInset + 3);
}

TEST_F(RoomScreensTest, FlowerTapAndDragBookTheGiftAndFly) {
  addSub(kScreensTop, 2);
  open();
  auto& flowers = room().flowerModel();
  flowers.setFlowerEnable(ChannelFlowerModel::kFlowersOn);
  flowers.user_max_count = 3;
  flowers.setUser_current_count(3, false);
  flowers.timeInterval_get_user_current_count = 100;
  queue({kScreensXiaoyu});
  auto& v = view();
  auto& bar = *v.myTextMsgView->inputView;
  bar.refreshFlower();
  ASSERT_FALSE(bar.flowerView->hidden());

  // A tap gives one flower from the full stock: regrowth starts now, the rose flies.
  bar.flowerView->handleTap(ui::GestureState::Ended);
  EXPECT_EQ(screens->gifts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, kScreensXiaoyu}}));
  EXPECT_EQ(flowers.user_current_count, 2);
  EXPECT_NE(flowers.timeInterval_get_user_current_count, 100);
  const auto regrowth = flowers.timeInterval_get_user_current_count;
  ASSERT_TRUE(v.myTextMsgView->flowerViewInCenter);
  driver.advanceSeconds(0.6);
  EXPECT_FALSE(v.myTextMsgView->flowerViewInCenter);
  ASSERT_TRUE(v.flowerViewToMikeBaby);
  EXPECT_EQ(v.flowerViewToMikeBaby->frame(), v.flowerTarget());
  driver.advanceSeconds(3.0);
  EXPECT_TRUE(v.flowerViewToMikeBaby) << "its flight takes half a second, then it stays three";
  driver.advanceSeconds(0.5);
  EXPECT_FALSE(v.flowerViewToMikeBaby);

  // Dragging shows the bunch for two flowers; letting go gives them all and flies.
  bar.flowerView->handlePan(ui::GestureState::Began, {});
  bar.flowerView->handlePan(ui::GestureState::Changed, {10, -40});
  ASSERT_TRUE(v.moveFlowerView);
  EXPECT_EQ(v.moveFlowerView->frame().size, (ui::Size{86, 107}));
  bar.flowerView->handlePan(ui::GestureState::Ended, {10, -40});
  EXPECT_EQ(screens->gifts.back(), (std::pair<std::int32_t, std::int32_t>{2, kScreensXiaoyu}));
  EXPECT_EQ(flowers.user_current_count, 0);
  EXPECT_EQ(flowers.timeInterval_get_user_current_count, regrowth) << "not a full stock: regrowth unchanged";
  EXPECT_FALSE(v.moveFlowerView);
  ASSERT_TRUE(v.moveFlowerViewOfAnimation);
  driver.advanceSeconds(0.6);
  EXPECT_FALSE(v.moveFlowerViewOfAnimation);

  // With an empty queue letting go sends nothing but still flies.
  flowers.setUser_current_count(1, false);
  queue({});
  v.setNewMoveFlowerPositionInFlowerView({0, -30});
  EXPECT_EQ(v.moveFlowerView->frame().size, (ui::Size{70, 70})) << "one flower: the single rose";
  v.showMoveFlowerOfAnimation();
  EXPECT_EQ(screens->gifts.size(), 2u);
  EXPECT_TRUE(v.moveFlowerViewOfAnimation);
}

// The flower pictures step by step: the dragged one shown and taken away, the flying one's flight and
// its removal on landing, the big rose's flight, its stay and its removal, a second rose cancelling
// the first one's removal.
TEST_F(RoomScreensTest, FlowerPicturesGoThroughTheirSteps) {
  addSub(kScreensTop, 2);
  open();
  auto& flowers = room().flowerModel();
  auto& v = view();

  flowers.setUser_current_count(5, false);
  v.moveFlowerPosition = {40, 50};
  v.showMoveFlower();
  ASSERT_TRUE(v.moveFlowerView);
  EXPECT_EQ(v.moveFlowerView->superview(), v.messageParentView.get());
  EXPECT_EQ(v.moveFlowerView->frame(), ui::Rect::make(40, 50, 86, 107)) << "five flowers: the bunch";
  EXPECT_EQ(v.moveFlowerView->tag(), 0);
  flowers.setUser_current_count(1, false);
  v.showMoveFlower();
  EXPECT_EQ(v.moveFlowerView->frame(), ui::Rect::make(40, 50, 70, 70)) << "the size follows the stock";
  EXPECT_EQ(v.moveFlowerView->tag(), 0) << "the picture keeps the kind it was made with";
  const auto dragged = v.moveFlowerView;
  v.hideMoveFlower();
  EXPECT_FALSE(v.moveFlowerView);
  EXPECT_FALSE(dragged->superview());

  // The flight: to the target, fading, for half a second; it goes when it lands.
  v.moveFlowerViewOfAnimation = std::make_shared<ui::ImageView>(ui::Rect::make(40, 50, 70, 70));
  v.messageParentView->addSubview(v.moveFlowerViewOfAnimation);
  const auto flying = v.moveFlowerViewOfAnimation;
  v.hideMoveFlowerOfAnimation();
  EXPECT_EQ(flying->frame(), v.flowerTarget());
  EXPECT_DOUBLE_EQ(flying->alpha(), 0.01);
  driver.advanceSeconds(0.4);
  EXPECT_EQ(v.moveFlowerViewOfAnimation, flying) << "still flying";
  driver.advanceSeconds(0.2);
  EXPECT_FALSE(v.moveFlowerViewOfAnimation);
  EXPECT_FALSE(flying->superview());
  v.moveFlowerViewOfAnimation = std::make_shared<ui::ImageView>(ui::Rect::make(0, 0, 70, 70));
  v.messageParentView->addSubview(v.moveFlowerViewOfAnimation);
  v.hideMoveFlowerAnimationDone();
  EXPECT_FALSE(v.moveFlowerViewOfAnimation);

  // The big rose: flies for half a second, stays three, then goes; a second rose meanwhile replaces
  // it and the first one's removal does not take the second away.
  v.showBabyFlower();
  const auto first = v.flowerViewToMikeBaby;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame(), v.flowerTarget()) << "its flight began";
  driver.advanceSeconds(2.6);
  EXPECT_EQ(v.flowerViewToMikeBaby, first);
  v.showBabyFlower();
  const auto second = v.flowerViewToMikeBaby;
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->superview());
  driver.advanceSeconds(1.0);
  EXPECT_EQ(v.flowerViewToMikeBaby, second) << "the first rose's removal was cancelled";
  driver.advanceSeconds(2.4);
  EXPECT_EQ(v.flowerViewToMikeBaby, second);
  driver.advanceSeconds(0.2);
  EXPECT_FALSE(v.flowerViewToMikeBaby);

  // Landing by itself: the wait, then the removal.
  v.flowerViewToMikeBaby = std::make_shared<ui::ImageView>(v.flowerTarget());
  v.messageParentView->addSubview(v.flowerViewToMikeBaby);
  v.hideBabyFlowerAnimationDone();
  driver.advanceSeconds(2.9);
  EXPECT_TRUE(v.flowerViewToMikeBaby);
  driver.advanceSeconds(0.2);
  EXPECT_FALSE(v.flowerViewToMikeBaby);
}

// ---- small views

// ---- the channel logo

// The logo's files and downloads: a file lies in the cache once its download wrote it; each
// download waits for the test to answer it.
class LogoScreens : public FakeScreens {
 public:
  test::FakeLogos logos;
  std::map<std::string, std::filesystem::path>& files = logos.files;
  std::vector<std::pair<std::string, std::function<void(bool)>>>& fetches = logos.fetches;
  std::optional<std::filesystem::path> logoFile(const std::string& url) override { return logos.logoFile(url); }
  void fetchLogo(const std::string& url, std::function<void(bool)> done) override { logos.fetchLogo(url, std::move(done)); }
};

// A logo shows only when its download succeeded for the address still shown and the picture is
// more than 2 points each way; otherwise the default picture stays.
TEST_F(RoomScreensTest, ALogoShowsOnlyASuccessfulDownloadForTheAddressShownLargerThanTwoPoints) {
  struct Case {
    const char* name;
    int width, height;
    bool ok;
    bool addressChanged;
    bool shown;
  };
  const Case cases[] = {
      {"a logo of 3 x 3", 3, 3, true, false, true},
      {"a failed download", 3, 3, false, false, false},
      {"for an address no longer shown", 3, 3, true, true, false},
      {"a logo of 2 x 2", 2, 2, true, false, false},
      {"a logo of 3 x 2", 3, 2, true, false, false},
      {"a logo of 2 x 3", 2, 3, true, false, false},
  };
  zorva::test::TempDir dir;
  const auto defaultPicture = ui::Image::named(ZorvaImageView::kDefaultPicture);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto logos = std::make_shared<LogoScreens>();
    auto logo = std::make_shared<ZorvaImageView>(ui::Rect::make(0, 0, 34, 34), logos);
    const std::string url = "http://logos.example/" + std::to_string(++n) + ".png";
    logo->setNewImageUrl(url);
    ASSERT_TRUE(logo->imageView);
    EXPECT_EQ(logo->imageView->image(), defaultPicture) << "the default meanwhile";
    ASSERT_EQ(logos->fetches.size(), 1u);
    EXPECT_EQ(logos->fetches[0].first, url);
    if (c.addressChanged) logo->setNewImageUrl(url + "?other");
    if (c.ok) {
      ui::Bitmap picture(c.width, c.height);
      picture.fill(0xFF0000FFu);
      const auto file = dir.path() / (std::to_string(n) + ".png");
      ASSERT_TRUE(picture.savePng(file));
      logos->files[url] = file;
    }
    logos->fetches[0].second(c.ok);
    const auto shown = logo->imageView->image();
    ASSERT_TRUE(shown);
    if (c.shown) {
      EXPECT_NE(shown, defaultPicture);
      EXPECT_EQ(shown->size().width, c.width);
      EXPECT_EQ(shown->size().height, c.height);
    } else {
      EXPECT_EQ(shown, defaultPicture);
    }
  }
}

// A logo already in the cache shows at once, without a download; a cached picture of 2 x 2
// points or less is refused like a downloaded one: the default shows and the download goes again.
TEST_F(RoomScreensTest, ACachedLogoShowsAtOnceUnlessItIsTwoPointsOrLess) {
  struct Case {
    const char* name;
    int width, height;
    bool shown;
  };
  const Case cases[] = {
      {"a cached logo of 3 x 3", 3, 3, true},
      {"a cached logo of 2 x 2", 2, 2, false},
      {"a cached logo of 3 x 1", 3, 1, false},
  };
  zorva::test::TempDir dir;
  const auto defaultPicture = ui::Image::named(ZorvaImageView::kDefaultPicture);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto logos = std::make_shared<LogoScreens>();
    const std::string url = "http://logos.example/cached" + std::to_string(++n) + ".png";
    ui::Bitmap picture(c.width, c.height);
    picture.fill(0xFF00FF00u);
    const auto file = dir.path() / ("cached" + std::to_string(n) + ".png");
    ASSERT_TRUE(picture.savePng(file));
    logos->files[url] = file;
    auto logo = std::make_shared<ZorvaImageView>(ui::Rect::make(0, 0, 34, 34), logos);
    logo->setNewImageUrl(url);
    ASSERT_TRUE(logo->imageView);
    const auto shown = logo->imageView->image();
    ASSERT_TRUE(shown);
    if (c.shown) {
      EXPECT_NE(shown, defaultPicture);
      EXPECT_EQ(shown->size().width, c.width);
      EXPECT_TRUE(logos->fetches.empty()) << "no download for a cached logo";
    } else {
      EXPECT_EQ(shown, defaultPicture);
      ASSERT_EQ(logos->fetches.size(), 1u);
      EXPECT_EQ(logos->fetches[0].first, url);
    }
  }
}

// ---- basketball channels

class BasketballScreensTest : public RoomScreensTest {
 protected:
  ~BasketballScreensTest() override { BasketballListController::resetShared(); }
  void joined(int appType) {
    pb::JoinSessionAck ack;
    ack.set_result(pb::JoinSessionAck_Result_ResultJoined);
    ack.set_topsid(kScreensTop);
    ack.set_apptype(static_cast<pb::JoinSessionAck_AppType>(appType));
    room().BizNotificationToUI(0, pb::ZProto_TypeJoinSessionAck, {ack});
    driver.settle();
  }
  void push(const std::string& pkg) {
    pb::ApplicationDownLink down;
    down.set_pkg(pkg);
    room().BizNotificationToUI(0, pb::ZProto_TypeApplicationDownLink, {down});
    driver.settle();
  }
  // The fans' club joined after the game list named its play-fill sub-channels; its tree shown.
  void openClubTree(const std::string& playFill) {
    HttpResponse page;
    page.status = 200;
    page.body = R"({"playfill":[)" + playFill + R"(],"games":[]})";
    BasketballListController::takeAnswer(page);
    open();
    joined(2);
    driver.tap(*view().subChannelButton);
  }
  std::vector<std::int32_t> treeSids() {
    std::vector<std::int32_t> sids;
    for (const auto& row : view().mySubChannelView->myDataArray) sids.push_back(row.sid());
    return sids;
  }
};

TEST_F(BasketballScreensTest, AGamesRoomShowsTheHeadTheLiveTextAndTheCommentator) {
  open();
  room().setMyBasketballModel(std::make_shared<BasketballModel>(kScreensTop, kScreensTop, 501, -1, "19:30", 0, "", 1,
                                                                BasketballTeamModel{11, "猛龙", "", 9999},
                                                                BasketballTeamModel{12, "飞鹰", "", 9999}));
  joined(1);
  auto& v = view();
  ASSERT_TRUE(v.myBasketballHeadView);
  EXPECT_FALSE(v.myBasketballHeadView->hidden());
  EXPECT_EQ(v.myBasketballHeadView->homeLabel().text(), "猛龙");
  EXPECT_EQ(v.myBasketballHeadView->scoreLabel().text(), "-- : --");
  EXPECT_EQ(v.textMessageButton->currentTitle(), "现场互动");
  EXPECT_EQ(v.subChannelButton->currentTitle(), "直播间");
  EXPECT_EQ(v.majiaButton->currentTitle(), "现场球友");
  // The live text takes the sub-channel page's place, under the head.
  ASSERT_TRUE(v.mySubChannelView);
  ASSERT_TRUE(v.mySubChannelView->myLiveView);
  EXPECT_FALSE(v.mySubChannelView->myTableView);
  EXPECT_EQ(v.mySubChannelView->myLiveView->frame().origin.y, BasketballHeadView::kHeight);

  push(R"({"text":"跳球","time":"第一节 10:00","status":1})");
  push(R"({"text":"猛龙两分","time":"第一节 09:30","home_score":2,"visiting_score":0})");
  EXPECT_EQ(v.myBasketballHeadView->scoreLabel().text(), "2 : 0");
  EXPECT_EQ(v.mySubChannelView->myLiveView->shownLines(),
            (std::vector<std::string>{"第一节 09:30  猛龙两分", "第一节 10:00  跳球"}));

  // Queued but silent, the user is no commentator; the one heard is.
  queue({static_cast<std::uint32_t>(kScreensMe)});
  EXPECT_EQ(v.mySubChannelView->myLiveView->speakerLabel().text(), "解说：暂无");
  screens->heard[kScreensTop] = {kScreensXiaoyu};
  queue({static_cast<std::uint32_t>(kScreensXiaoyu)});
  EXPECT_EQ(v.mySubChannelView->myLiveView->speakerLabel().text(), "解说：小雨");
  // On the crowd's page the speaker row, the queue panel and the talk lie below the head.
  driver.tap(*v.textMessageButton);
  driver.settle();
  const auto head = v.myBasketballHeadView->frame();
  const double headBottom = head.origin.y + head.size.height;
  const double pageTop = v.messageParentView->frame().origin.y + v.topParentView->frame().origin.y;
  EXPECT_GE(pageTop + v.currMikeBabyView->frame().origin.y, headBottom);
  EXPECT_GE(pageTop + v.currTextOfMikeBabyView->frame().origin.y, headBottom);
  EXPECT_GE(v.messageParentView->frame().origin.y + v.realMessageParentView->frame().origin.y, headBottom);
}

TEST_F(BasketballScreensTest, TheFansClubHidesThePlayFillSubChannelsTheGameListNamed) {
  addSub(kScreensTop, 0);
  addSub(1001, 0);
  addSub(88009, 0);
  port->firstLevel = std::vector{port->subs[1001], port->subs[88009]};
  openClubTree("88009");
  EXPECT_EQ(treeSids(), (std::vector<std::int32_t>{kScreensTop, 1001}));
  view().refreshSubViews();
  EXPECT_EQ(view().asidLabel->text(), "球迷俱乐部");
  EXPECT_FALSE(view().myBasketballHeadView);

  // The same tree outside the club keeps every row.
  BasketballListController::resetShared();
  open();
  joined(0);
  driver.tap(*view().subChannelButton);
  EXPECT_EQ(view().mySubChannelView->myDataArray.size(), 3u);
}

// A play-fill sub-channel nested under a first-level one stays hidden when its parent unfolds.
TEST_F(BasketballScreensTest, TheFansClubHidesPlayFillChildrenOfAnUnfoldedSubChannel) {
  addSub(kScreensTop, 0);
  addSub(1001, 0);
  addSub(2001, 0, 1001);
  addSub(88010, 0, 1001);
  addSub(2003, 0, 1001);
  port->firstLevel = std::vector{port->subs[1001]};
  screens->kids[1001] = {port->subs[2001], port->subs[88010], port->subs[2003]};
  openClubTree("88010");
  auto& tree = *view().mySubChannelView;
  tree.unfoldChannelWithViewChange(1001);
  EXPECT_EQ(treeSids(), (std::vector<std::int32_t>{kScreensTop, 1001, 2001, 2003}));
  // The last child's rectangle follows the two children shown: 42 + 2 x 33 + 9.
  EXPECT_EQ(tree.lastUnFoldSecCellRect.origin.y, 117);
}

// A game's menu has no idle item: quit takes its place, and the sound item speaks of the commentary.
TEST_F(BasketballScreensTest, AGamesMenuHasNoIdleItemAndSwitchesTheCommentary) {
  open();
  joined(1);
  ASSERT_EQ(room().channelType(), 1);
  const auto openMenu = [&]() -> NewSingleChannelMenuView& {
    EXPECT_TRUE(driver.tap(*view().menuButton)) << driver.lastError();
    driver.settle();
    EXPECT_TRUE(view().roomMenu);
    return *view().roomMenu;
  };
  struct Case {
    bool soundOn;
    const char* soundTitle;
    const char* afterTap;
  };
  for (const auto c : {Case{true, "关闭语音解说", "audioOff"}, Case{false, "开启语音解说", "audioOn"}}) {
    SCOPED_TRACE(c.soundTitle);
    auto& menu = openMenu();
    EXPECT_TRUE(menu.guajiButton->hidden());
    EXPECT_TRUE(menu.hrViewLast->hidden());
    EXPECT_FALSE(menu.quitButton->hidden());
    EXPECT_EQ(menu.quitButton->frame().origin.y, 3 * NewSingleChannelMenuView::kItemHeight);
    EXPECT_EQ(menu.menuView->frame().size.height, 4 * NewSingleChannelMenuView::kItemHeight);
    EXPECT_EQ(room().flagOfShowVoice(), c.soundOn);
    EXPECT_EQ(menu.yuyinButton->currentTitle(), c.soundTitle);
    port->calls.clear();
    ASSERT_TRUE(driver.tap(*menu.yuyinButton)) << driver.lastError();
    EXPECT_EQ(port->calls, std::vector<std::string>{c.afterTap});
    EXPECT_FALSE(view().roomMenu);
  }
}

using ChannelMessageScreenTest = ui::test::UiFixture;

// The empty message screen: its own back button takes it off the navigation stack.
TEST_F(ChannelMessageScreenTest, ItsBackButtonLeavesTheScreen) {
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window->setRootViewController(nav);
  auto screen = std::make_shared<ChannelMessageViewController>();
  nav->pushViewController(screen, false);
  driver.settle();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  ui::Button* back = nullptr;
  for (const auto& sub : screen->view().subviews()) {
    if (auto* button = dynamic_cast<ui::Button*>(sub.get()); button && button->currentTitle() == "返回") back = button;
  }
  ASSERT_TRUE(back) << driver.dump();
  ASSERT_TRUE(driver.tap(*back)) << driver.lastError();
  driver.advanceSeconds(1);  // the pop's animation
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  window->setRootViewController(nullptr);
  driver.settle();
}

// The count sits in the middle of the badge's circle: down the middle of the badge, red shows
// between the circle's ring and the digits, above and below them (set high, a "1" lost its top in the
// ring and read as "!"), at each width the badge takes.
TEST(SmallChannelViewsTest, TheCountSitsInTheMiddleOfTheBadge) {
  constexpr double kScale = 4;
  const auto red = [](std::uint32_t rgba) { return (rgba >> 24) > 180 && ((rgba >> 16) & 0xFF) < 140; };
  const auto white = [](std::uint32_t rgba) { return (rgba >> 24) > 200 && ((rgba >> 16) & 0xFF) > 200 && ((rgba >> 8) & 0xFF) > 200; };
  struct Case {
    std::int32_t count;
    const char* text;
    double width, height;
  };
  for (const auto& c : {Case{1, "1", 18, 18}, Case{7, "7", 20, 20}, Case{12, "12", 24, 18}, Case{100, "99+", 30, 18}}) {
    SCOPED_TRACE(c.text);
    ChannelTipsIconView badge(ui::Rect::make(0, 0, c.width, c.height));
    badge.setNewCount(c.count);
    badge.label->setText(c.text);
    badge.layoutIfNeeded();
    const auto picture = ui::renderView(badge, kScale, TimePoint{}, ui::Color::black());
    int columns = 0;
    double topGap = c.height, bottomGap = c.height, inkTop = c.height, inkBottom = 0;
    // The middle of the badge, where its ring runs flat.
    for (int x = picture.width() * 3 / 10; x < picture.width() * 7 / 10; ++x) {
      // Down the column: the ring, the circle's red with the digit's white inside it, the ring.
      std::optional<int> firstRed, lastRed, inkFrom, inkTo;
      for (int y = 0; y < picture.height(); ++y) {
        if (!red(picture.pixel(x, y))) continue;
        if (!firstRed) firstRed = y;
        lastRed = y;
      }
      if (!firstRed) continue;
      for (int y = *firstRed; y <= *lastRed; ++y) {
        if (!white(picture.pixel(x, y))) continue;
        if (!inkFrom) inkFrom = y;
        inkTo = y;
      }
      if (!inkFrom) continue;
      ++columns;
      topGap = std::min(topGap, (*inkFrom - *firstRed) / kScale);
      bottomGap = std::min(bottomGap, (*lastRed - *inkTo) / kScale);
      inkTop = std::min(inkTop, *inkFrom / kScale);
      inkBottom = std::max(inkBottom, (*inkTo + 1) / kScale);
    }
    ASSERT_GT(columns, 0) << "the digits show in the circle";
    EXPECT_GE(topGap, 1.0) << "red between the ring and the digits' top";
    EXPECT_GE(bottomGap, 1.0) << "red between the digits' bottom and the ring";
    EXPECT_NEAR((inkTop + inkBottom) / 2, c.height / 2, 1.5) << "the digits in the middle, " << inkTop << " to " << inkBottom;
  }
}

TEST(SmallChannelViewsTest, BadgeAndChannelNumber) {
  ChannelTipsIconView badge(ui::Rect::make(0, 0, 20, 20));
  badge.setNewCount(0);
  EXPECT_TRUE(badge.bgView->hidden());
  EXPECT_EQ(badge.label->text(), "");
  badge.setNewCount(12);
  EXPECT_FALSE(badge.label->hidden());
  EXPECT_EQ(badge.label->text(), "12");
  struct Case {
    const char* text;
    std::optional<std::int32_t> sid;  // nothing: no channel can have the number
  };
  for (const auto& c : {Case{"12ab", 12}, Case{"abc", 0}, Case{"87001", 87001}, Case{"2147483647", 2147483647},
                        Case{"2147483648", std::nullopt}, Case{"99999999999", std::nullopt}}) {
    EXPECT_EQ(CustomSearchBarView::channelNumber(c.text), c.sid) << c.text;
  }
}

}  // namespace
}  // namespace zorva::channel

namespace zorva::channel {
namespace {

TEST(TextMessageRowsTest, ASpokenLineHoldsItsNameLineAndItsText) {
  const double line = TextMessageCell::lineHeight();
  EXPECT_GT(line, 10);
  const double plain = TextMessageCell::heightOfContentStr("大家好");
  const double smiley = TextMessageCell::heightOfContentStr("大家好/{wx");
  EXPECT_GE(plain, line + 15 + 16) << "line " << line;
  EXPECT_GE(smiley, line + 15 + 32);
  EXPECT_EQ(TextMessageCell::heightOfContentStrWithOutNameAndTime("大家好"), plain - line - 5);
  TextInPubType data(1, std::string("小雨"), "大家好", "(12:00:00)", ui::Color::black(), 1);
  TextMessageCell cell(ui::Rect::make(0, 0, 320, plain), data);
  EXPECT_EQ(cell.textView->frame().origin.y, line + 15);
  EXPECT_LE(cell.textView->frame().origin.y + cell.textView->frame().size.height, plain);
}

// The name label holds the name the line carries, nothing while it is unknown (never the uid in
// its place); the time follows the label.
TEST(TextMessageRowsTest, TheNameLabelHoldsTheLinesNameOrNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> carried;
    std::string shown;
  };
  const Case cases[] = {
      {"a known name", std::string("小雨"), "小雨"},
      {"no name yet", std::nullopt, ""},
      {"an empty nickname", std::string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextInPubType data(87654, c.carried, "大家好", "(12:00:00)", ui::Color::black(), 1);
    TextMessageCell cell(ui::Rect::make(0, 0, 320, 60), data);
    ASSERT_TRUE(cell.nameLabel);
    EXPECT_EQ(cell.nameLabel->text(), c.shown);
    EXPECT_EQ(cell.timeLabel->frame().origin.x, 8 + cell.nameLabel->frame().size.width + 3);
  }
}

// A room screen of its own without one of its hooks would show nothing or never go: refused.
TEST(RoomScreenHooksTest, AScreenOfItsOwnRefusesAMissingHook) {
  RoomScreenHooks hooks;
  hooks.show = [](std::shared_ptr<ui::ViewController>) {};
  hooks.back = [] {};
  EXPECT_THROW(SingleChannelController::create(hooks, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace zorva::channel
