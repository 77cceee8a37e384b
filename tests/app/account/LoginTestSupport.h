#pragma once

// The login screen on the headless UI and the manual clock, with a real accounts database and
// account databases in a temporary folder, over the messaging core. LoginScreenTest's core talks
// to a recording network centre (answers are handed to it as received envelopes); PeerLoginTest's
// core talks to the local service peer with its account world.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/account/LoginController.h"
#include "foundation/net/Reachability.h"
#include "foundation/net/ReachabilitySource.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toaster.h"
#include "tests/support/ui/UiDriverInput.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/service/support/PeerBizFixture.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TempDir.h"
#include "tools/servicepeer/AccountWorld.h"

namespace zorva::app::test {

// Reads the account answers as the core's readers do: the login answer stores the uid and marks
// the login done; the code and registration answers travel with their record.
class AccountAnswerReader : public ImReceivedPakHandlerPort {
 public:
  void resetFetchesAfterLogin(const std::string&) override {}  // no fetch flags here
  AccountAnswerReader(ImBiz& biz, std::shared_ptr<DBMyInfo> accounts) : biz_(biz), accounts_(std::move(accounts)) {}
  std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray& data) override {
    switch (envelope.uri()) {
      case pb::ZProto_TypeLoginAck: {
        const auto& ack = envelope.loginack();
        data.emplace_back(ack);
        if (ack.result() == 0) {
          accounts_->setUid(static_cast<std::int32_t>(ack.uid()));
          biz_.mainLoop().perform([this] { biz_.state.loginedSuccess = true; }, true);
        }
        return ack.result();
      }
      case pb::ZProto_TypeGuestLoginAck:
        biz_.mainLoop().perform([this] { biz_.state.loginedSuccess = true; }, true);
        return 0;
      case pb::ZProto_TypeImPhoneVerifyAck:
        data.emplace_back(envelope.imphoneverifyack());
        return envelope.imphoneverifyack().result();
      case pb::ZProto_TypeChangePasswordAck:
        return envelope.changepasswordack().result();
      case pb::ZProto_TypeRegisterAck:
        data.emplace_back(envelope.registerack());
        return envelope.registerack().result();
      default:
        return -1;
    }
  }

 private:
  ImBiz& biz_;
  std::shared_ptr<DBMyInfo> accounts_;
};

// The fake centre records the requests that go out on a link of their own.
using AccountNet = zorva::testing::FakeNetCenter;

class RecordingHost : public LoginScreenHost {
 public:
  void popAndShowViewFromStack(ui::ViewController& screen) override {
    ++pops;
    LoginScreenHost::popAndShowViewFromStack(screen);
  }
  void popOneKeyRegView(NewLoginController&) override { ++oneKeyOverlays; }
  void showFriendsTabUserName(const std::string& name) override { friendsTabName = name; }
  void loadLoginUserInfoFromDB() override { ++reloads; }
  void reportLoginViewEntered(const std::string& imei) override { entered.push_back(imei); }
  int pops = 0, oneKeyOverlays = 0, reloads = 0;
  std::vector<std::string> entered;
  std::string friendsTabName;
};

// The screen pushed over a home screen in a navigation stack, shown in the key window.
class LoginScreenBase : public ui::test::UiFixture {
 protected:
  LoginScreenBase() {
    RunLoop::setMain(loop.get());
    ui::Toaster::setShared(toaster);
    setRoute(ReachabilityFlag::kReachable);
    const std::filesystem::path resources = ZORVA_TEST_DATA_DIR;
    accounts = std::make_shared<DBMyInfo>(dir.path(), resources, std::make_shared<zorva::test::FakeStorePort>());
    EXPECT_TRUE(accounts->InitAndCopy());
    store = std::make_shared<DBCenter>(dir.path(), resources, std::make_shared<zorva::test::FakeStorePort>());
    EXPECT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName));
    DBMyInfo::setShared(accounts);
    DBCenter::setShared(store);
  }
  ~LoginScreenBase() override {
    home.reset();
    nav.reset();
    if (window) window->setRootViewController(nullptr);
    screen.reset();
    host->setLoginUser(nullptr);
    driver.settle();
    if (biz) {
      biz->logout();
      loop->runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
      loop->runUntilIdle();
    }
    biz.reset();
    ui::Toaster::setShared(nullptr);
    ReachabilitySource::setFactory(nullptr);
    DBMyInfo::setShared(nullptr);
    DBCenter::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  void setRoute(std::optional<std::uint32_t> flags) {
    ReachabilitySource::setFactory([flags](const ReachabilityTarget&) { return std::make_unique<FixedRoute>(flags); });
  }
  void startBiz(std::shared_ptr<BizNetCenter> net) {
    biz = std::make_shared<ImBiz>(*loop, std::move(net));
    biz->setNetworkProbeUrl("http://127.0.0.1:9/");
    biz->setIncomingHandler(std::make_shared<AccountAnswerReader>(*biz, accounts));
  }
  // Saves an account on the device as a successful login would (newest last).
  void saveAccount(std::int32_t uid, const std::string& name, const std::string& password) {
    accounts->setUid(uid);
    accounts->setName(name);
    accounts->setPassword(password);
    ASSERT_TRUE(accounts->SaveMyInfo());
    ASSERT_TRUE(accounts->exeSqlWith("update t_myinfo set last_login_time=? where uid=?", {++savedAt_, uid}));
    accounts->setUid(0);
  }
  void open() {
    screen = std::make_shared<NewLoginController>(host, biz, accounts, store);
    nav = std::make_shared<ui::NavigationController>(home);
    nav->setNavigationBarHidden(true, false);
    window->setRootViewController(nav);
    nav->pushViewController(screen, false);
    driver.settle();
    screen->refreshData();
  }
  // A person puts the keyboard away before tapping what it covers.
  bool tap(const std::shared_ptr<ui::View>& view) {
    if (auto* responder = application->firstResponder(); responder && ui::Keyboard::shared().visible()) {
      ui::Point at;
      if (driver.screenCenter(*view, at) && at.y >= ui::ScreenHeight - ui::Keyboard::shared().height())
        responder->resignFirstResponder();
      driver.settle();
    }
    const bool reached = driver.tap(*view);
    EXPECT_TRUE(reached) << driver.lastError();
    driver.settle();
    return reached;
  }
  bool typeInto(const std::shared_ptr<ui::TextField>& field, std::string_view text) {
    if (!field->isEditing() && !input.focus(*field)) {
      // Scrolled out of the page for the keyboard: a person puts the keyboard away (Esc) first.
      if (auto* responder = application->firstResponder()) responder->resignFirstResponder();
      driver.settle();
      if (!input.focus(*field)) return false;
    }
    const bool typed = input.type(text);
    driver.settle();
    return typed;
  }
  void replaceText(const std::shared_ptr<ui::TextField>& field, std::string_view text) {
    ASSERT_TRUE(field->focus());
    field->replaceRange(ui::Range16{0, field->length16()}, text);
    driver.settle();
  }
  // The toasts shown so far, texts only.
  std::vector<std::string> toasts() const {
    std::vector<std::string> texts;
    for (const auto& [kind, text] : toaster->shown) texts.push_back(text);
    return texts;
  }
  std::string lastToast() const { return toaster->shown.empty() ? std::string{} : toaster->shown.back().second; }
  bool onTop() const { return !nav->viewControllers().empty() && nav->viewControllers().back() == screen; }

  std::int64_t savedAt_ = 1'600'000'000;
  ::zorva::test::TempDir dir;
  std::shared_ptr<RecordingToaster> toaster = std::make_shared<RecordingToaster>();
  std::shared_ptr<DBMyInfo> accounts;
  std::shared_ptr<DBCenter> store;
  std::shared_ptr<ImBiz> biz;
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<ui::ViewController> home = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<NewLoginController> screen;
  ui::UiInput input{driver, *application};
};

// Over a recording network centre: a test hands the service's answers in as received envelopes.
class LoginScreenTest : public LoginScreenBase {
 protected:
  LoginScreenTest() { startBiz(net); }
  void answer(const pb::ZProto& envelope) {
    biz->ProtocolPakArrived(envelope);
    loop->runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
    driver.settle();
  }
  void answerLogin(int result, std::uint32_t uid = 0) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeLoginAck);
    envelope.mutable_loginack()->set_result(static_cast<pb::LoginAckResult>(result));
    if (uid != 0) envelope.mutable_loginack()->set_uid(uid);
    answer(envelope);
  }
  std::shared_ptr<AccountNet> net = std::make_shared<AccountNet>();
};

// Over the local service peer and its account world.
class PeerLoginTest : public LoginScreenBase {
 protected:
  PeerLoginTest() {
    port = peer.listen("127.0.0.1", 0, servicepeer::AccountWorld::behaviour());
    startBiz(nullptr);
    bridge = zorva::testing::bridgeToPeer(*biz, port);
  }
  ~PeerLoginTest() override {
    screen.reset();
    host->setLoginUser(nullptr);
    if (biz) {
      biz->logout();
      loop->runUntil([&] { return biz->taskQueue().operationCount() == 0; }, std::chrono::seconds(5));
      loop->runUntilIdle();
    }
    biz.reset();
    bridge.reset();
  }
  bool runUntil(const std::function<bool()>& predicate) {
    const bool held = loop->runUntil(predicate, std::chrono::seconds(10));
    driver.settle();
    return held;
  }

  servicepeer::ServicePeer peer;
  servicepeer::AccountWorld world{peer};
  std::uint16_t port = 0;
  std::shared_ptr<ImBizNetBridge> bridge;
};

}  // namespace zorva::app::test
