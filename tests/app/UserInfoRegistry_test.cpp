// The delegate's shared user state: the registry of screens waiting for users (one record per
// screen and uid, safe to change from inside a callback), the users cache, the login progress
// text with its deferred signal, and the checks of the own profile's save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/delegate/UserInfoRegistry.h"
#include "platform/ui/Toaster.h"
#include "tests/app/AppTestSupport.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva::app {
namespace {

using test::RecordingToaster;

// A screen waiting for microphone statuses; its callback may run an action on the registry.
class Screen : public DBTUser_UI_Delegate {
 public:
  void micStatusFetched(DBTUser_UI&) override {
    ++calls;
    if (onCall) onCall();
  }
  int calls = 0;
  std::function<void()> onCall;
};

class StatusListener {
 public:
  void changed() { ++changes; }
  int changes = 0;
};

class UserInfoRegistryTest : public testing::BizLoopTest {
 protected:
  UserInfoRegistryTest() { ui::Toaster::setShared(toaster); }
  ~UserInfoRegistryTest() override {
    DBTUserUIRegistry::shared().clear();
    ui::Toaster::setShared(nullptr);
  }

  std::shared_ptr<DBTUser_UI> user(std::int32_t uid) {
    DBTUser row;
    row.uid = uid;
    row.nickname = "user" + std::to_string(uid);
    return DBTUser_UI::getDBTUser_UI(row, std::nullopt, *biz);
  }
  // The microphone-status answer for uid, walked over the registered screens.
  void micStatusArrives(DBTUser_UI& target) {
    target.callMicStatusFetchedDelegate(true, {MicStatus{target.userInfo.uid, 7, 8, 1}});
  }
  std::size_t records() const { return DBTUserUIRegistry::shared().copy().size(); }

  std::shared_ptr<RecordingToaster> toaster = std::make_shared<RecordingToaster>();
  UserInfoRegistry registry{*biz};
};

TEST_F(UserInfoRegistryTest, OneRecordPerScreenAndUidAndRemovalTakesThemAll) {
  auto screen = std::make_shared<Screen>();
  auto other = std::make_shared<Screen>();
  registry.addDelegate(screen, 42);
  registry.addDelegate(screen, 42);
  EXPECT_EQ(records(), 1U);
  registry.addDelegate(screen, 43);
  registry.addDelegate(screen, 44);
  registry.addDelegate(other, 42);
  EXPECT_EQ(records(), 4U);

  registry.removeDelegate(screen.get());
  ASSERT_EQ(records(), 1U);
  EXPECT_EQ(DBTUserUIRegistry::shared().copy().front().delegate.lock(), other);
  registry.removeDelegate(screen.get());  // never registered any more: nothing happens
  EXPECT_EQ(records(), 1U);

  auto fortyTwo = user(42);
  micStatusArrives(*fortyTwo);
  EXPECT_EQ(screen->calls, 0);
  EXPECT_EQ(other->calls, 1);
}

TEST_F(UserInfoRegistryTest, AScreenThatWentWithoutRemovingItselfLeavesAtTheNextRecord) {
  auto gone = std::make_shared<Screen>();
  registry.addDelegate(gone, 42);
  registry.addDelegate(gone, 43);
  gone.reset();  // never removed: its records hold nothing alive
  auto screen = std::make_shared<Screen>();
  registry.addDelegate(screen, 42);
  ASSERT_EQ(records(), 1U);
  EXPECT_EQ(DBTUserUIRegistry::shared().copy().front().delegate.lock(), screen);
  auto fortyTwo = user(42);
  micStatusArrives(*fortyTwo);
  EXPECT_EQ(screen->calls, 1);
}

TEST_F(UserInfoRegistryTest, ScreensMayLeaveTheRegistryFromInsideACallback) {
  auto fortyTwo = user(42);
  auto first = std::make_shared<Screen>();
  auto second = std::make_shared<Screen>();
  auto third = std::make_shared<Screen>();
  registry.addDelegate(first, 42);
  registry.addDelegate(second, 42);
  registry.addDelegate(third, 42);
  // The first screen removes itself and the second; the second goes away altogether.
  first->onCall = [&] {
    registry.removeDelegate(first.get());
    registry.removeDelegate(second.get());
    second.reset();
  };
  micStatusArrives(*fortyTwo);
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(third->calls, 1);  // the walk goes on over its copy
  EXPECT_EQ(records(), 1U);

  // A screen that registers another from inside its callback is heard from the next answer on.
  auto late = std::make_shared<Screen>();
  third->onCall = [&] { registry.addDelegate(late, 42); };
  micStatusArrives(*fortyTwo);
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(third->calls, 2);
  EXPECT_EQ(late->calls, 0);
  third->onCall = nullptr;
  micStatusArrives(*fortyTwo);
  EXPECT_EQ(late->calls, 1);
}

TEST_F(UserInfoRegistryTest, UsersAreCachedByUidUntilReset) {
  EXPECT_EQ(registry.getUserByUID(42), nullptr);
  auto fortyTwo = user(42);
  auto fortyThree = user(43);
  registry.setUser(fortyTwo);
  registry.setUser(fortyThree);
  EXPECT_EQ(registry.getUserByUID(42), fortyTwo);
  EXPECT_EQ(registry.getUserByUID(44), nullptr);
  EXPECT_EQ(registry.getUserInfoDictionary().size(), 2U);
  // A rebuild: the current cache is the old one while a new one takes its place; lookups read the
  // current one only.
  EXPECT_FALSE(registry.getOldUserInfoDictionary().has_value());
  registry.setOldUserInfoDictionary(registry.getUserInfoDictionary());
  registry.setUserInfoDictionary({{43, fortyThree}});
  EXPECT_EQ(registry.getUserByUID(42), nullptr);
  EXPECT_EQ(registry.getOldUserInfoDictionary()->at(42), fortyTwo);
  registry.setOldUserInfoDictionary(std::nullopt);
  registry.setUser(fortyTwo);
  registry.resetUserInfoDictionary();
  EXPECT_EQ(registry.getUserByUID(42), nullptr);
  EXPECT_EQ(registry.userCount(), 0U);
}

TEST_F(UserInfoRegistryTest, StatusTextChangesAreSignalledOnALaterTurnEvenForAnEqualNewText) {
  auto listener = std::make_shared<StatusListener>();
  registry.signalLoginStatusTextChanged().connect(listener, &StatusListener::changed);
  registry.setLoginProgressStatusText("正在登录....");
  EXPECT_EQ(listener->changes, 0);  // not inside the setter
  loop.runUntilIdle();
  EXPECT_EQ(listener->changes, 1);
  EXPECT_EQ(registry.loginProgressStatusText(), "正在登录....");

  // The stored text itself changes nothing; an equal but new text (the next attempt's) is news.
  registry.setLoginProgressStatusText(registry.loginProgressStatusText());
  loop.runUntilIdle();
  EXPECT_EQ(listener->changes, 1);
  registry.setLoginProgressStatusText(std::string("正在登录...."));
  loop.runUntilIdle();
  EXPECT_EQ(listener->changes, 2);

  registry.setLoginProgressStatusText("iPhone在线");
  loop.runUntilIdle();
  EXPECT_EQ(listener->changes, 3);
  EXPECT_EQ(registry.loginProgressStatusText(), "iPhone在线");
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST_F(UserInfoRegistryTest, OwnProfileSaveChecksLengthsAndLogin) {
  struct Case {
    const char* name;
    std::string signature;
    std::string nickname;
    bool loggedIn;
    const char* warning;  // nullptr: saved and sent
  };
  const Case cases[] = {
      {"limits exactly", repeat("签", 20), repeat("昵", 20), true, nullptr},
      {"empty texts", "", "", true, nullptr},
      {"signature too long", repeat("签", 21), "nick", true, "签名超过20个汉字，请重新编辑再提交。"},
      {"latin signature too long", repeat("s", 21), "nick", true, "签名超过20个汉字，请重新编辑再提交。"},
      {"nickname too long", "sig", repeat("昵", 21), true, "昵称超过20个汉字，请重新编辑再提交。"},
      {"both too long: signature first", repeat("签", 21), repeat("昵", 21), true, "签名超过20个汉字，请重新编辑再提交。"},
      {"offline", "sig", "nick", false, "你未登录，请登录后再试"},
      {"offline and too long", "sig", repeat("昵", 21), false, "昵称超过20个汉字，请重新编辑再提交。"},
  };
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  int uid = 600;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    toaster->shown.clear();
    const std::size_t sentBefore = net->sentOf(89).size();
    biz->state.loginedSuccess = row.loggedIn;
    auto own = user(++uid);
    ASSERT_TRUE(store.store->AddUser(own->userInfo));  // the stored row, as the login left it
    own->userInfo.signature = row.signature;
    own->userInfo.nickname = row.nickname;
    own->userInfo.birthday = "1990-01-02";
    const bool sent = registry.uploadInfoToServer(*own);
    drain();
    const auto stored = store.store->GetUserByUid(uid);
    if (row.warning == nullptr) {
      EXPECT_TRUE(sent);
      EXPECT_TRUE(toaster->shown.empty());
      const auto sentNow = net->sentOf(89);
      ASSERT_EQ(sentNow.size(), sentBefore + 1);
      const auto& info = sentNow.back().updatemyinforeq().mydetail();
      EXPECT_EQ(info.imuserinfo().userinfo().nickname(), row.nickname);
      EXPECT_EQ(info.imuserinfo().signature(), row.signature);
      EXPECT_EQ(info.birthday(), "1990-01-02");
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(stored->nickname, row.nickname);
    } else {
      EXPECT_FALSE(sent);
      ASSERT_EQ(toaster->shown.size(), 1U);
      EXPECT_EQ(toaster->shown[0].first, ui::ToastKind::Warning);
      EXPECT_EQ(toaster->shown[0].second, row.warning);
      EXPECT_EQ(net->sentOf(89).size(), sentBefore);
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(stored->nickname, "user" + std::to_string(uid));
    }
  }
}

// The service's answer to an upload: a refusal puts back the row stored before the edit (the
// birthday, place and introduction the edit brought go with it); a kept edit stays.
TEST_F(UserInfoRegistryTest, ARefusedUploadPutsTheStoredRowBack) {
  testing::TestStore store;
  ASSERT_TRUE(store.ok);
  biz->state.loginedSuccess = true;
  struct Case {
    const char* name;
    std::int32_t result;
    bool edited;
  };
  const Case cases[] = {{"refused", 1, false}, {"kept", 0, true}, {"refused with the other code", 2, false}};
  int uid = 700;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto own = user(++uid);
    own->userInfo.birthday = "19900102";
    own->userInfo.intro = "旧的介绍";
    ASSERT_TRUE(store.store->AddUser(own->userInfo));
    own->userInfo.birthday = "20000101";
    own->userInfo.province = 11;
    own->userInfo.intro = "新的介绍";
    ASSERT_TRUE(registry.uploadInfoToServer(*own));
    ASSERT_EQ(store.store->GetUserByUid(uid)->intro, "新的介绍") << "stored before the answer";
    registry.ownProfileAnswered(c.result);
    const auto stored = store.store->GetUserByUid(uid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->birthday, c.edited ? "20000101" : "19900102");
    EXPECT_EQ(stored->province, c.edited ? 11 : 0);
    EXPECT_EQ(stored->intro, c.edited ? "新的介绍" : "旧的介绍");
    // A second answer finds nothing kept to put back.
    registry.ownProfileAnswered(1);
    EXPECT_EQ(store.store->GetUserByUid(uid)->intro, stored->intro);
  }
}

}  // namespace
}  // namespace zorva::app
