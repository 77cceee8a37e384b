// The login screen over the messaging core and the local service peer's account world: logins,
// a password reset and a phone registration end to end.
#include <gtest/gtest.h>

#include "platform/ui/Keyboard.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/qt/WindowHost.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "tests/app/account/LoginTestSupport.h"
#include "tests/support/LogTrap.h"

namespace zorva::app::test {
namespace {

using namespace std::chrono_literals;

class LoginOverPeer : public PeerLoginTest {
 protected:
  std::vector<pb::ZProto> receivedOf(int uri) const {
    std::vector<pb::ZProto> out;
    for (const auto& envelope : peer.received())
      if (envelope.uri() == uri) out.push_back(envelope);
    return out;
  }
  bool closed() {
    return runUntil([&] { return !onTop(); });
  }
};

TEST_F(LoginOverPeer, SavedAccountLogsInAndNoPasswordReachesTheLogOrTheWire) {
  ::zorva::test::LogTrap trap(dir.path() / "logs");
  world.addAccount("alice", "Pw4Alice77", 1001);
  saveAccount(1001, "alice", "Pw4Alice77");
  open();
  tap(screen->loginButton);
  ASSERT_TRUE(closed()) << lastToast();
  const auto logins = receivedOf(pb::ZProto_TypeLoginReq);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].loginreq().name(), "alice");
  EXPECT_EQ(logins[0].loginreq().password(), PasswordDigest::sha1Hex("Pw4Alice77"));
  EXPECT_EQ(accounts->GetLastLoginInfo()->uid, 1001);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "alice"));
  EXPECT_EQ(trap.everything().find("Pw4Alice77"), std::string::npos);
}

// Leaving the screen as a guest logs in as the guest again; the peer answers guest logins itself.
TEST_F(LoginOverPeer, LeavingAsAGuestSignsTheGuestInAgain) {
  biz->isBooting = false;
  biz->state.is_guest = true;
  open();
  tap(screen->mExitLoginViewButton);
  EXPECT_FALSE(onTop());
  ASSERT_TRUE(runUntil([&] { return biz->state.loginedSuccess; }));
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeGuestLoginReq), 1u);
  EXPECT_EQ(peer.receivedCount(pb::ZProto_TypeLoginReq), 0u);
}

TEST_F(LoginOverPeer, AWrongPasswordIsDroppedAndTheFieldFocused) {
  world.addAccount("alice", "right1", 1001);
  open();
  screen->userNameTextField->setText("alice");
  screen->passTextField->setText("wrong1");
  tap(screen->loginButton);
  ASSERT_TRUE(runUntil([&] { return !toaster->shown.empty(); }));
  EXPECT_EQ(lastToast(), "用户名或密码错误，请重试");
  EXPECT_EQ(screen->passTextField->text(), "");
  EXPECT_TRUE(screen->passTextField->isFirstResponder());
  EXPECT_TRUE(onTop());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "alice")) << "no database for a failed login";
}

TEST_F(LoginOverPeer, ASilentServiceTimesOutAfterSixtySeconds) {
  world.setSilentLogins(true);
  world.addAccount("alice", "right1", 1001);
  open();
  screen->userNameTextField->setText("alice");
  screen->passTextField->setText("right1");
  tap(screen->loginButton);
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeLoginReq) == 1; }));
  seconds(59);
  EXPECT_TRUE(toaster->shown.empty());
  seconds(1);
  EXPECT_EQ(lastToast(), "连接超时");
  EXPECT_EQ(screen->spinner, nullptr);
}

// A person resets the password with clicks and keys only: every field and button is reached by a
// tap the keyboard does not cover (the page scrolls it into view), Esc or a tap on the background
// puts the keyboard away, and nothing is set behind the person's back.
TEST_F(LoginOverPeer, APersonFinishesTheResetWithClicksAndKeysOnly) {
  world.addAccount("bob", "old1pass", 2002, "13800000000");
  open();
  const auto person = [&](const std::shared_ptr<ui::View>& view) {
    const bool reached = driver.tap(*view);
    EXPECT_TRUE(reached) << driver.lastError();
    driver.settle();
    return reached;
  };
  const auto keys = [&](std::string_view text) {
    EXPECT_TRUE(input.type(text));
    driver.settle();
  };
  const auto press = [&](ui::KeyInput::Kind kind) {
    auto* responder = application->firstResponder();
    ASSERT_NE(responder, nullptr);
    ui::handleKeyInput(*responder, ui::KeyInput{kind, {}, false});
    driver.settle();
  };
  const auto aboveKeyboard = [&](const ui::View& view) {
    const ui::Rect r = view.convertRectToView(view.bounds(), nullptr);
    return !ui::Keyboard::shared().visible() || r.maxY() <= ui::Keyboard::shared().frame().minY();
  };
  ASSERT_TRUE(person(screen->forgetPassButton));
  ASSERT_TRUE(person(screen->mPhoneTextFieldInPhoneView));
  keys("13800000000");
  EXPECT_TRUE(aboveKeyboard(*screen->mBtnMobileNextInPhoneView));
  ASSERT_TRUE(person(screen->mBtnMobileNextInPhoneView));
  ASSERT_TRUE(runUntil([&] { return screen->mViewCur == screen->mViewVerifyPhone; })) << lastToast();
  driver.settle();
  ASSERT_TRUE(screen->mVerifyCodeTextFieldInVerifyView->isEditing()) << "the page focuses the code field";
  EXPECT_FALSE(input.type("ab")) << "a number pad takes no letters from the keyboard";
  keys("1234");
  EXPECT_EQ(screen->mVerifyCodeTextFieldInVerifyView->text(), "1234");
  ASSERT_TRUE(person(screen->mNewPasswordTextField)) << "the password field comes into view above the keyboard";
  keys("n3wPass9");
  EXPECT_TRUE(aboveKeyboard(*screen->mNewPasswordTextField));
  EXPECT_TRUE(aboveKeyboard(*screen->mBtnMobileNextInVerifyView));
  EXPECT_GT(screen->keyboardAvoider()->shift(), 0);
  ASSERT_TRUE(driver.tap(*screen->mBackButton)) << "the title bar stays in place: " << driver.lastError();
  driver.settle();
  ASSERT_EQ(screen->mViewCur, screen->mViewInputPhone) << "back on the phone page";
  ASSERT_TRUE(person(screen->mBtnMobileNextInPhoneView)) << "the count-down runs: only the page changes";
  ASSERT_TRUE(screen->mViewCur == screen->mViewVerifyPhone);
  ASSERT_TRUE(person(screen->mNewPasswordTextField));
  press(ui::KeyInput::Kind::Escape);
  EXPECT_FALSE(ui::Keyboard::shared().visible()) << "Esc puts the keyboard away";
  EXPECT_EQ(screen->keyboardAvoider()->shift(), 0) << "and the page comes back";
  ASSERT_TRUE(person(screen->mVerifyCodeTextFieldInVerifyView));
  driver.tapAt(ui::Point{300, 120});  // the page's background
  driver.settle();
  EXPECT_FALSE(ui::Keyboard::shared().visible()) << "a tap on the background puts it away too";
  ASSERT_TRUE(person(screen->mBtnMobileNextInVerifyView));
  ASSERT_TRUE(closed()) << lastToast();
  EXPECT_TRUE(world.passwordIs("bob", "n3wPass9"));
  EXPECT_EQ(accounts->GetLastLoginInfo()->name, "13800000000");
}

TEST_F(LoginOverPeer, PasswordResetByCodeThenLoginWithTheNumber) {
  world.addAccount("bob", "old1pass", 2002, "13800000000");
  open();
  screen->userNameTextField->setText("13800000000");
  tap(screen->forgetPassButton);
  ASSERT_EQ(screen->mPhoneTextFieldInPhoneView->text(), "13800000000");
  tap(screen->mBtnMobileNextInPhoneView);
  ASSERT_TRUE(runUntil([&] { return screen->mViewCur == screen->mViewVerifyPhone; })) << lastToast();
  EXPECT_EQ(receivedOf(pb::ZProto_TypeImPhoneVerifyReq).at(0).imphoneverifyreq().op(), pb::ImPhoneVerifyReqOpReset);
  EXPECT_EQ(screen->mPhoneCountDown.left(), 120);
  screen->mVerifyCodeTextFieldInVerifyView->setText(servicepeer::AccountWorld::kVerifyCode);
  screen->mNewPasswordTextField->setText("n3wPass9");
  tap(screen->mBtnMobileNextInVerifyView);
  ASSERT_TRUE(closed()) << lastToast();
  EXPECT_TRUE(world.passwordIs("bob", "n3wPass9"));
  const auto logins = receivedOf(pb::ZProto_TypeLoginReq);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].loginreq().name(), "13800000000");
  EXPECT_EQ(accounts->GetLastLoginInfo()->name, "13800000000");
}

TEST_F(LoginOverPeer, ANumberWithoutAccountRegistersAndSendsItsName) {
  ::zorva::test::LogTrap trap(dir.path() / "logs");
  open();
  tap(screen->forgetPassButton);
  screen->mPhoneTextFieldInPhoneView->setText("13900000000");
  tap(screen->mBtnMobileNextInPhoneView);
  ASSERT_TRUE(runUntil([&] { return screen->mViewCur == screen->mViewVerifyPhone; })) << lastToast();
  const auto requests = receivedOf(pb::ZProto_TypeImPhoneVerifyReq);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].imphoneverifyreq().op(), pb::ImPhoneVerifyReqOpReset);
  EXPECT_EQ(requests[1].imphoneverifyreq().op(), pb::ImPhoneVerifyReqOpReg);
  EXPECT_EQ(screen->mIsRegisterNewUser, 1);

  screen->mVerifyCodeTextFieldInVerifyView->setText(servicepeer::AccountWorld::kVerifyCode);
  screen->mNewPasswordTextField->setText("n3wPass9");
  screen->mNewNameTextField->setText("小明");
  host->setLoginUser(DBTUser_UI::getDBTUser_UI(DBTUser{}, std::nullopt, *biz));
  tap(screen->mBtnMobileNextInVerifyView);
  ASSERT_TRUE(closed()) << lastToast();
  EXPECT_TRUE(world.passwordIs("13900000000", "n3wPass9"));
  ASSERT_TRUE(runUntil([&] { return peer.receivedCount(pb::ZProto_TypeUpdateMyInfoReq) == 1; }));
  EXPECT_EQ(
      receivedOf(pb::ZProto_TypeUpdateMyInfoReq)[0].updatemyinforeq().mydetail().imuserinfo().userinfo().nickname(),
      "小明");
  EXPECT_EQ(host->friendsTabName, "13900000000");
  EXPECT_EQ(trap.everything().find("n3wPass9"), std::string::npos);
}

// Registering, the verify page holds one field more (the name, above the code block): with the
// keyboard up for the code, no field of the page is cut by the title bar (where a tap on its middle
// would land on the title bar) and a tap on the name's middle reaches it. With the standard keys the
// submit button stays above the keyboard too, whichever field has the focus; with taller keys
// (another input method's) the fields come first.
TEST_F(LoginOverPeer, RegisteringEveryFieldOfTheVerifyPageIsReachedWithTheKeyboardUp) {
  struct Restore {
    ~Restore() { ui::Keyboard::shared().setKeysHeight(ui::Keyboard::StandardHeight); }
  } restore;
  const auto window = [](const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); };
  const auto keyboardTop = [] { return ui::Keyboard::shared().frame().minY(); };
  for (const double keys : {ui::Keyboard::StandardHeight, 240.0}) {
    SCOPED_TRACE(keys);
    const bool standard = keys == ui::Keyboard::StandardHeight;
    ui::Keyboard::shared().setKeysHeight(keys);
    open();
    tap(screen->forgetPassButton);
    screen->mPhoneTextFieldInPhoneView->setText(standard ? "13900000000" : "13900000001");
    tap(screen->mBtnMobileNextInPhoneView);
    ASSERT_TRUE(runUntil([&] { return screen->mViewCur == screen->mViewVerifyPhone; })) << lastToast();
    ASSERT_EQ(screen->mIsRegisterNewUser, 1);
    driver.settle();
    ASSERT_TRUE(screen->mVerifyCodeTextFieldInVerifyView->isEditing()) << "the page focuses the code field";
    ASSERT_TRUE(ui::Keyboard::shared().visible());
    const double titleBarBottom = window(*screen->mViewTop).maxY();
    for (const auto& field :
         {screen->mNewNameTextField, screen->mVerifyCodeTextFieldInVerifyView, screen->mNewPasswordTextField}) {
      const auto r = window(*field);
      EXPECT_FALSE(r.minY() < titleBarBottom && titleBarBottom < r.maxY())
          << "a field cut by the title bar: " << r.minY() << ".." << r.maxY();
    }
    EXPECT_LE(window(*screen->mVerifyCodeTextFieldInVerifyView).maxY(), keyboardTop());
    if (standard) {
      EXPECT_LE(window(*screen->mBtnMobileNextInVerifyView).maxY(), keyboardTop());
    }

    // The name, by a tap on its middle while the keyboard is up for the code.
    ASSERT_TRUE(driver.tap(*screen->mNewNameTextField)) << driver.lastError();
    driver.settle();
    ASSERT_TRUE(screen->mNewNameTextField->isEditing());
    EXPECT_TRUE(input.type("Lin"));
    EXPECT_EQ(screen->mNewNameTextField->text(), "Lin");
    EXPECT_GE(window(*screen->mNewNameTextField).minY(), titleBarBottom);
    if (standard) {
      EXPECT_LE(window(*screen->mBtnMobileNextInVerifyView).maxY(), keyboardTop());
      // The password, the same way.
      ASSERT_TRUE(driver.tap(*screen->mNewPasswordTextField)) << driver.lastError();
      driver.settle();
      ASSERT_TRUE(screen->mNewPasswordTextField->isEditing());
      EXPECT_LE(window(*screen->mNewPasswordTextField).maxY(), keyboardTop());
      EXPECT_LE(window(*screen->mBtnMobileNextInVerifyView).maxY(), keyboardTop());
    }
    screen->mNewNameTextField->resignFirstResponder();
    screen->mNewPasswordTextField->resignFirstResponder();
    driver.settle();
  }
}

TEST_F(LoginOverPeer, ANumberAlreadyRegisteredComesBackToTheAccountPage) {
  world.addAccount("carol", "pw1pass", 3003, "13700000000");
  world.scriptVerifyResult("13700000000", 5);  // the reset finds nothing, the registration is refused
  open();
  tap(screen->forgetPassButton);
  screen->mPhoneTextFieldInPhoneView->setText("13700000000");
  tap(screen->mBtnMobileNextInPhoneView);
  ASSERT_TRUE(runUntil([&] { return screen->mViewCur == screen->mViewInputUserPass; })) << lastToast();
  EXPECT_FALSE(screen->mAlreadyRegistedView->hidden());
  EXPECT_EQ(screen->userNameTextField->text(), "13700000000");
  EXPECT_EQ(screen->passTextField->text(), "");
}


// The registration's verify page holds four things to fill in, more than the room the keyboard
// leaves: with the code field focused, the name field above it stays in sight below the title bar
// (so a tap reaches it), a focused field lies whole between the title bar and the keyboard, and a
// tap outside every field (the title, the page's background) puts the keyboard away.
TEST_F(LoginOverPeer, OnTheRegistrationPageEveryFieldIsReachedWithTheKeyboardUp) {
  open();
  const auto person = [&](const std::shared_ptr<ui::View>& view) {
    const bool reached = driver.tap(*view);
    driver.settle();
    return reached;
  };
  const auto keys = [&](std::string_view text) {
    EXPECT_TRUE(input.type(text));
    driver.settle();
  };
  const auto windowRect = [](const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); };
  // Between the title bar's bottom and the keyboard's top: in sight and reached by a tap.
  const auto inSight = [&](const ui::View& view) -> ::testing::AssertionResult {
    const ui::Rect r = windowRect(view);
    const double top = windowRect(*screen->mViewTop).maxY();
    const double bottom = ui::Keyboard::shared().visible() ? ui::Keyboard::shared().frame().minY() : 1e9;
    if (r.minY() >= top && r.maxY() <= bottom) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at y " << r.minY() << ".." << r.maxY() << ", the title bar ends at " << top
                                         << ", the keyboard begins at " << bottom;
  };
  ASSERT_TRUE(person(screen->forgetPassButton));
  ASSERT_TRUE(person(screen->mPhoneTextFieldInPhoneView));
  keys("13900000000");
  ASSERT_TRUE(person(screen->mBtnMobileNextInPhoneView));
  ASSERT_TRUE(runUntil([&] { return screen->mViewCur == screen->mViewVerifyPhone && screen->mIsRegisterNewUser == 1; }))
      << lastToast();
  driver.settle();
  ASSERT_FALSE(screen->mNewNameTextField->hidden()) << "registering asks for the name";
  ASSERT_TRUE(screen->mVerifyCodeTextFieldInVerifyView->isEditing());
  keys("1234");
  EXPECT_TRUE(inSight(*screen->mVerifyCodeTextFieldInVerifyView));
  EXPECT_TRUE(inSight(*screen->mNewNameTextField)) << "the name field stays in sight while the code is typed";

  ASSERT_TRUE(person(screen->mNewNameTextField)) << driver.lastError();
  ASSERT_TRUE(screen->mNewNameTextField->isEditing());
  EXPECT_TRUE(inSight(*screen->mNewNameTextField));
  keys("Lily");
  EXPECT_EQ(screen->mNewNameTextField->text(), "Lily");

  ASSERT_TRUE(person(screen->mNewPasswordTextField)) << driver.lastError();
  ASSERT_TRUE(screen->mNewPasswordTextField->isEditing());
  EXPECT_TRUE(inSight(*screen->mNewPasswordTextField));
  keys("lily2027");

  // A tap on the title puts the keyboard away, and the page comes back.
  const ui::Rect title = windowRect(*screen->mTitleLabel);
  driver.tapAt(ui::Point{title.midX(), title.midY()});
  driver.settle();
  EXPECT_FALSE(ui::Keyboard::shared().visible()) << "a tap on the title bar puts the keyboard away";
  EXPECT_EQ(screen->keyboardAvoider()->shift(), 0);
  // So does a tap on the page's background beside the fields.
  ASSERT_TRUE(person(screen->mVerifyCodeTextFieldInVerifyView));
  ASSERT_TRUE(ui::Keyboard::shared().visible());
  driver.tapAt(ui::Point{300, windowRect(*screen->mTitleLabel).maxY() + 4});
  driver.settle();
  EXPECT_FALSE(ui::Keyboard::shared().visible()) << "a tap on the page's background puts it away";

  ASSERT_TRUE(person(screen->mBtnMobileNextInVerifyView));
  ASSERT_TRUE(closed()) << lastToast();
  EXPECT_TRUE(world.passwordIs("13900000000", "lily2027"));
  EXPECT_GE(world.uidOf("13900000000"), servicepeer::AccountWorld::kFirstRegisteredUid);
}
}  // namespace
}  // namespace zorva::app::test
