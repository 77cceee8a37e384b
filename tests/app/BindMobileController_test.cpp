// The phone-binding screen against the messaging core: operation codes of the code requests, the
// count-down, the takeover alerts, the binding answers, the phone-book matching state and the
// link events.
#include <gtest/gtest.h>

#include "app/account/BindMobileController.h"
#include "platform/KeyedArchive.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "tests/support/ui/UiDriverInput.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"
#include "tests/app/AccountScreenFixture.h"

namespace zorva::app {
namespace {

constexpr const char* kNumber = "13912345678";

class BindMobileTest : public test::AccountScreenTest {
 protected:
  BindMobileTest() {
    signIn("alice_passport");
    screen = std::make_shared<BindMobileController>(
        biz, BindMobileController::Actions{[this] { done.push_back("pop"); }, [this] { done.push_back("pop at once"); },
                                           [this](bool fromBind) { done.push_back(fromBind ? "find by phone" : "?"); },
                                           [this] { done.push_back("statistic"); },
                                           [this] { return savedAccountLoggedIn; }});
    window->setRootViewController(screen);
    driver.settle();
  }
  ~BindMobileTest() override { screen.reset(); }

  std::vector<int> verifyOps() const {
    std::vector<int> ops;
    for (const auto& envelope : net->sentOf(pb::ZProto_TypeImPhoneVerifyReq)) ops.push_back(envelope.imphoneverifyreq().op());
    return ops;
  }
  void typeNumber(const std::string& number) {
    ui::UiInput input(driver, app());
    ASSERT_TRUE(input.focus(screen->phoneField()));
    input.type(number);
  }
  void askForCode() {
    screen->phoneField().setText(kNumber);
    ASSERT_TRUE(driver.tap(screen->phoneNextButton())) << driver.lastError();
  }
  void codeAnswer(int result, const char* oldOwner = nullptr) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImPhoneVerifyAck);
    envelope.mutable_imphoneverifyack()->set_result(static_cast<pb::ImPhoneVerifyAckResult>(result));
    if (oldOwner) envelope.mutable_imphoneverifyack()->set_oldowner(oldOwner);
    arrive(envelope);
  }
  void bindAnswer(int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeRegisterAck);
    envelope.mutable_registerack()->set_result(static_cast<pb::RegisterAckResult>(result));
    arrive(envelope);
  }
  void submitCode(const std::string& code) {
    screen->codeField().setText(code);
    ASSERT_TRUE(driver.tap(screen->verifyNextButton())) << driver.lastError();
  }
  ui::AlertView* topAlert() const {
    auto alerts = driver.alerts();
    return alerts.empty() ? nullptr : alerts.back();
  }

  std::shared_ptr<BindMobileController> screen;
  std::vector<std::string> done;
  // The delegate's last login user has a name and a password and the automatic login ran.
  bool savedAccountLoggedIn = false;
};

TEST_F(BindMobileTest, ABadNumberIsRefusedOnTheDeviceAndTheFieldTakesElevenDigits) {
  for (const char* number : {"", "1391234567", "23912345678"}) {
    SCOPED_TRACE(number);
    toaster->shown.clear();
    screen->phoneField().setText(number);
    ASSERT_TRUE(driver.tap(screen->phoneNextButton()));
    EXPECT_EQ(warnings(), std::vector<std::string>{"请输入正确的手机号码"});
  }
  EXPECT_TRUE(verifyOps().empty());
  screen->phoneField().setText("");
  typeNumber("139123456789");
  EXPECT_EQ(screen->phoneField().text(), "13912345678");
  EXPECT_EQ(done, std::vector<std::string>{"statistic"});
}

TEST_F(BindMobileTest, ACodeRequestWaitsForItsAnswerAndThenCountsDownFrom119To0) {
  askForCode();
  EXPECT_EQ(verifyOps(), std::vector<int>{1});
  EXPECT_TRUE(net->watched.back()) << "watched by the response watchdog";
  ASSERT_TRUE(screen->sendingTip().shown());
  EXPECT_EQ(screen->smsNotice().text(), "短信验证信息已发送到：13912345678");

  codeAnswer(0);
  EXPECT_FALSE(screen->sendingTip().shown());
  seconds(0.6);
  EXPECT_EQ(screen->currentPage(), &screen->verifyPage());
  EXPECT_TRUE(screen->codeField().isFirstResponder());
  EXPECT_EQ(screen->resendButton().currentTitle(), "重发验证码（120）");
  EXPECT_FALSE(screen->phoneField().enabled());

  std::vector<std::string> titles;
  for (int tick = 0; tick < 121; ++tick) {
    seconds(1);
    titles.push_back(screen->resendButton().currentTitle());
  }
  EXPECT_EQ(titles.front(), "重发验证码（119）");
  EXPECT_EQ(titles[119], "重发验证码（0）");
  EXPECT_EQ(titles.back(), "重发验证码") << "back 121 s after the start";
  EXPECT_TRUE(screen->resendButton().enabled());
  EXPECT_TRUE(screen->phoneField().enabled());
  EXPECT_EQ(screen->countDownNotice().text(), "");
  EXPECT_EQ(verifyOps().size(), 1u) << "nothing asked while counting";
}

TEST_F(BindMobileTest, DuringTheCountDownNextOnlySwitchesPagesAndResendWaits) {
  askForCode();
  codeAnswer(0);
  seconds(10);
  EXPECT_EQ(screen->countDownNotice().text(), "110秒后你可以重新输入手机号");
  screen->onBtnMobileBackFromVerify();
  seconds(0.6);
  ASSERT_TRUE(driver.tap(screen->phoneNextButton()));
  seconds(0.6);
  EXPECT_EQ(screen->currentPage(), &screen->verifyPage());
  screen->onSendVerifyCodeAgain();
  EXPECT_EQ(verifyOps(), std::vector<int>{1});
  seconds(111);
  ASSERT_TRUE(driver.tap(screen->resendButton())) << driver.lastError();
  EXPECT_EQ(verifyOps(), (std::vector<int>{1, 1}));
  EXPECT_FALSE(screen->sendingTip().shown()) << "a resend shows no tip";
  EXPECT_EQ(screen->resendButton().currentTitle(), "重发验证码（120）");
}

// A page slid in focuses its first field only after the automatic login of a saved account.
TEST_F(BindMobileTest, APageSlidInFocusesItsFieldOnlyAfterASavedAccountsAutomaticLogin) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    savedAccountLoggedIn = saved;
    askForCode();
    codeAnswer(0);
    seconds(122);  // the count-down over: the phone field takes input again
    ASSERT_TRUE(screen->phoneField().enabled());
    screen->codeField().becomeFirstResponder();
    screen->onBtnMobileBackFromVerify();
    seconds(0.6);
    ASSERT_EQ(screen->currentPage(), &screen->phonePage());
    EXPECT_EQ(screen->phoneField().isFirstResponder(), saved);
  }
}

TEST_F(BindMobileTest, ANumberOfAnotherAccountIsTakenOverOnlyAfterYesAndAResendAsksToBind) {
  struct Case {
    const char* oldOwner;
    const char* message;
  };
  const Case cases[] = {
      {"13912345678x", "此手机号(13912345678)已经被注册为登录帐号，若关联到当前帐号，则原帐号将无法登录，是否继续？"},
      {"bob", "此手机号(13912345678)已经关联其他Zorva号，是否解除并关联当前帐号？"},
      {nullptr, "此手机号(13912345678)已经关联其他Zorva号，是否解除并关联当前帐号？"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.message);
    net->sent.clear();
    askForCode();
    codeAnswer(7, row.oldOwner);
    auto* alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), row.message);
    EXPECT_EQ(alert->tag(), BindMobileController::kTagBoundElsewhere);
    ASSERT_TRUE(driver.pressAlertButton("否"));
    EXPECT_EQ(verifyOps(), std::vector<int>{1}) << "no does nothing";
    codeAnswer(7, row.oldOwner);
    ASSERT_TRUE(driver.pressAlertButton("是"));
    EXPECT_EQ(verifyOps(), (std::vector<int>{1, 3}));
    codeAnswer(2);
  }
  codeAnswer(0);
  seconds(121);
  ASSERT_TRUE(driver.tap(screen->resendButton()));
  EXPECT_EQ(verifyOps(), (std::vector<int>{1, 3, 1})) << "a resend asks with op 1, even after a takeover";

  // The resend's answer finds the number taken while its count-down runs: "是" still asks.
  codeAnswer(7);
  ASSERT_TRUE(driver.pressAlertButton("是"));
  EXPECT_EQ(verifyOps(), (std::vector<int>{1, 3, 1, 3}));
}

TEST_F(BindMobileTest, RefusedCodeRequestsShowTheirText) {
  const std::pair<int, const char*> cases[] = {{1, "服务器错误"},
                                               {2, "错误的请求"},
                                               {3, "获取验证码过于频繁，请3分钟后重试"},
                                               {4, "同一IP获取验证码次数过于频繁，请3分钟后重试"},
                                               {5, "用户没有注册"},
                                               {6, "发送失败"}};
  for (const auto& [result, text] : cases) {
    SCOPED_TRACE(result);
    toaster->shown.clear();
    askForCode();
    codeAnswer(result);
    EXPECT_EQ(warnings(), std::vector<std::string>{text});
    EXPECT_EQ(screen->currentPage(), &screen->phonePage());
  }
}

TEST_F(BindMobileTest, AnUnansweredCodeRequestTimesOutAfter60Seconds) {
  askForCode();
  seconds(59);
  EXPECT_TRUE(warnings().empty());
  seconds(1);
  EXPECT_EQ(warnings(), std::vector<std::string>{"发送超时！"});
  EXPECT_FALSE(screen->sendingTip().shown());
}

TEST_F(BindMobileTest, BindingNeedsACodeAndALogin) {
  askForCode();
  codeAnswer(0);
  seconds(0.6);
  ui::UiInput input(driver, app());
  ASSERT_TRUE(input.focus(screen->codeField()));
  input.type("1");
  EXPECT_FALSE(screen->verifyNextButton().enabled());
  EXPECT_EQ(screen->verifyNextButton().alpha(), 0.7);
  input.type("2");
  EXPECT_TRUE(screen->verifyNextButton().enabled());
  EXPECT_EQ(screen->verifyNextButton().alpha(), 1.0);

  screen->codeField().setText("1");
  screen->onBtnMobileNextFromVerify();
  EXPECT_EQ(warnings(), std::vector<std::string>{"请输入验证码！"});

  biz->state.loginedSuccess = false;
  submitCode("4321");
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"你未登录，请登录后再试！"});
  ASSERT_EQ(driver.alerts().size(), 1u);
  EXPECT_EQ(driver.alerts()[0]->message(), "你未登录，请登录后再试，或者请稍后等待自动重新登录后再点击关联。");
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeRegisterReq).empty());
  ASSERT_TRUE(driver.pressAlertButton("确定"));

  biz->state.loginedSuccess = true;
  submitCode("4321");
  auto sent = net->sentOf(pb::ZProto_TypeRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].registerreq().op(), pb::RegisterReqOpBind);
  EXPECT_EQ(sent[0].registerreq().mobile(), kNumber);
  EXPECT_EQ(sent[0].registerreq().verifytext(), "4321");
  ASSERT_TRUE(screen->waitTip().shown());
  EXPECT_EQ(screen->waitTip().view()->label().text(), "正在提交验证码...");
  seconds(60);
  EXPECT_FALSE(screen->waitTip().shown()) << "an unanswered binding only loses its tip";
  EXPECT_EQ(warnings(), std::vector<std::string>{"请输入验证码！"});
}

TEST_F(BindMobileTest, OpeningTheScreenStartsTheMatchingAfreshAndABoundNumberIsStored) {
  biz->phoneBook().setDocumentsFolder(store.dir.path());
  PhoneBookContacts contacts;
  auto contact = std::make_shared<PhoneBookContact>();
  contact->name = "王五";
  contact->phone = "13700000000";
  contact->tag = "t1";
  contacts.phoneBookArray.push_back(contact);
  ASSERT_TRUE(KeyedArchive::archiveRootObject(contacts.encode(), biz->phoneBook().cacheFile()));
  biz->phoneBook().readPhoneBookContacts();
  ASSERT_TRUE(biz->phoneBook().hasContacts());

  // Opening the screen empties the matching state, on disk too.
  auto other = std::make_shared<BindMobileController>(biz, BindMobileController::Actions{});
  other->view();
  other.reset();
  EXPECT_FALSE(biz->phoneBook().hasContacts());
  biz->phoneBook().dropContacts();
  biz->phoneBook().readPhoneBookContacts();
  EXPECT_TRUE(biz->phoneBook().hasList()) << "an empty list was saved";
  EXPECT_FALSE(biz->phoneBook().hasContacts());

  askForCode();
  codeAnswer(0);
  submitCode("4321");
  bindAnswer(0);
  EXPECT_EQ(store.store->ReadParam(BindMobileController::kPhoneBindParam), std::optional<std::string>(kNumber));
  ASSERT_TRUE(screen->lastBinding());
  EXPECT_EQ(done, (std::vector<std::string>{"statistic", "pop at once", "find by phone"}));
}

TEST_F(BindMobileTest, ABindingRefusedForAnotherAccountIsSentAgainAfterYes) {
  askForCode();
  codeAnswer(0);
  submitCode("4321");
  bindAnswer(6);
  auto* alert = topAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "手机号已经被关联！");
  EXPECT_EQ(alert->message(), "13912345678已经关联其他Zorva号，是否解除并关联当前手机号？");
  EXPECT_EQ(alert->tag(), BindMobileController::kTagBindingRefused);
  ASSERT_TRUE(driver.pressAlertButton("否"));
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeRegisterReq).size(), 1u) << "no does nothing";

  bindAnswer(6);
  ASSERT_TRUE(driver.pressAlertButton("是"));
  const auto sent = net->sentOf(pb::ZProto_TypeRegisterReq);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].registerreq().op(), pb::RegisterReqOpBind);
  EXPECT_EQ(sent[1].registerreq().mobile(), kNumber);
  EXPECT_EQ(sent[1].registerreq().verifytext(), "4321");
  EXPECT_EQ(verifyOps(), std::vector<int>{1}) << "no new code is asked for";
  EXPECT_FALSE(store.store->ReadParam(BindMobileController::kPhoneBindParam));
}

TEST_F(BindMobileTest, OtherRefusalsBlameTheCodeAndEmptyIt) {
  askForCode();
  codeAnswer(0);
  for (int result : {1, 2, 5}) {
    SCOPED_TRACE(result);
    toaster->shown.clear();
    submitCode("4321");
    bindAnswer(result);
    EXPECT_EQ(warnings(), std::vector<std::string>{"验证码错误！"});
    EXPECT_EQ(screen->codeField().text(), "");
    EXPECT_TRUE(screen->codeField().isFirstResponder());
  }
  pb::ZProto empty;
  empty.set_uri(pb::ZProto_TypeRegisterAck);
  toaster->shown.clear();
  submitCode("4321");
  arrive(empty);
  EXPECT_FALSE(screen->waitTip().shown());
}

TEST_F(BindMobileTest, LinkEventsAndLoginsUpdateTheNotice) {
  biz->eventNotify(BizEvent::kDisconnected);
  driver.settle();
  EXPECT_EQ(screen->smsNotice().text(), "断开与服务器连接，请稍后再关联。");
  pb::ZProto login;
  login.set_uri(pb::ZProto_TypeLoginAck);
  login.mutable_loginack()->set_result(static_cast<pb::LoginAckResult>(3));
  login.mutable_loginack()->set_uid(501);
  arrive(login);
  EXPECT_EQ(screen->smsNotice().text(), "断开与服务器连接，请稍后再关联。") << "a refused login changes nothing";
  login.mutable_loginack()->set_result(static_cast<pb::LoginAckResult>(0));
  arrive(login);
  EXPECT_EQ(screen->smsNotice().text(), "登录成功，可以关联。");
  askForCode();
  biz->eventNotify(BizEvent::kNetworkUnreachable);
  driver.settle();
  EXPECT_EQ(warnings(), std::vector<std::string>{"没有找到可用网络，请检查网络连接"});
}

TEST_F(BindMobileTest, LeavingStopsTheTimersAndPrivacyExplainsTheMatching) {
  ASSERT_TRUE(driver.tap(*driver.byText("如何保护我的隐私？")));
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"Zorva隐私说明"});
  ASSERT_TRUE(driver.pressAlertButton("确定"));
  askForCode();
  codeAnswer(0);
  screen->backButtonPressed();
  EXPECT_FALSE(screen->countDown().running());
  seconds(130);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(done.back(), "pop");
  EXPECT_TRUE(screen->exitButton().hidden()) << "shown to guests only";
}


// A guest has the title bar's 退出 as well: it leaves like 返回, the timers stopped.
TEST_F(BindMobileTest, AGuestLeavesByTheTitleBarsExit) {
  biz->state.is_guest = true;
  screen = std::make_shared<BindMobileController>(
      biz, BindMobileController::Actions{[this] { done.push_back("pop"); }, [this] { done.push_back("pop at once"); },
                                         [this](bool) { done.push_back("find by phone"); }, [] {}, {}});
  window->setRootViewController(screen);
  driver.settle();
  ASSERT_FALSE(screen->exitButton().hidden());
  askForCode();
  codeAnswer(0);
  ASSERT_TRUE(screen->countDown().running());
  done.clear();
  ASSERT_TRUE(driver.tap(screen->exitButton())) << driver.lastError();
  EXPECT_EQ(done, std::vector<std::string>{"pop"});
  EXPECT_FALSE(screen->countDown().running());
}

// The number pad has no key that puts it away: a tap outside the fields does.
TEST_F(BindMobileTest, ATapOutsideTheFieldsPutsTheKeyboardAway) {
  askForCode();
  codeAnswer(0);
  driver.settle();
  ASSERT_TRUE(screen->codeField().isEditing());
  ASSERT_TRUE(ui::Keyboard::shared().visible());
  const auto doneBefore = done;
  auto& notice = screen->countDownNotice();
  const ui::Rect below = notice.convertRectToView(notice.bounds(), nullptr);
  driver.tapAt(ui::Point{below.maxX() - 4, below.maxY() + 6});  // the page's background
  driver.settle();
  EXPECT_FALSE(ui::Keyboard::shared().visible());
  EXPECT_FALSE(screen->codeField().isEditing());
  EXPECT_EQ(done, doneBefore) << "the tap did nothing else";
  EXPECT_EQ(screen->currentPage(), &screen->verifyPage());
}

}  // namespace
}  // namespace zorva::app
