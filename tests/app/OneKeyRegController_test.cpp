// One-key registration against the messaging core, with a fake carrier and a fake message
// composer: the desktop's branch (no composer), the carrier table, the service-number wait, the
// composer's results, polling at ticks 1 and 62, the account answer, the login answer, and the
// welcome screen.
#include <gtest/gtest.h>

#include "app/account/OneKeyRegController.h"
#include "app/account/OneKeyRegOk.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "tests/support/ui/UiDriverInput.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/app/AccountScreenFixture.h"

namespace zorva::app {
namespace {

constexpr const char* kPassport = "13800138000a";
constexpr std::int32_t kStartTime = 1'600'000'000;

class OneKeyRegTest : public test::AccountScreenTest {
 protected:
  OneKeyRegTest() {
    host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    driver.settle();
  }
  ~OneKeyRegTest() override { OneKeyRegController::setShared(nullptr); }

  std::shared_ptr<OneKeyRegController> install(std::optional<std::string> carrierName, bool canSend = true) {
    OneKeyRegController::Environment env;
    env.biz = biz;
    env.carrierName = [carrierName] { return carrierName; };
    env.canSendText = [canSend] { return canSend; };
    env.makeComposer = [this] {
      composer = std::make_shared<ui::MessageComposeViewController>();
      return composer;
    };
    env.macAddress = [] { return std::string("0a1b2c3d4e5f"); };
    env.openWebRegistration = [this] { done.push_back("web page"); };
    env.openWelcome = [this](const std::string& passport) { done.push_back("welcome " + passport); };
    env.setLoginCredentials = [this](const std::string& name, const std::string& password) {
      done.push_back("credentials " + name + " " + password);
    };
    env.loadLoginUserInfoFromDB = [this] { done.push_back("reload user"); };
    env.regClickRegButton = [this] { done.push_back("stat sent"); };
    env.regSuccessWithRegCode = [this] { done.push_back("stat success"); };
    env.regFailedWithRegCode = [this](std::int32_t code) { done.push_back("stat failed " + std::to_string(code)); };
    overlay = std::make_shared<OneKeyRegController>(std::move(env));
    OneKeyRegController::setShared(overlay);
    return overlay;
  }
  void serviceNumbers(const std::string& unicom, const std::string& cmcc, const std::string& ctl,
                      bool withServers = false) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeClientConfigAck);
    auto* ack = envelope.mutable_clientconfigack();
    if (!unicom.empty()) ack->set_unicom(unicom);
    if (!cmcc.empty()) ack->set_cmcc(cmcc);
    if (!ctl.empty()) ack->set_ctl(ctl);
    if (withServers) ack->add_recordingdownload("http://rec.example/");
    arrive(envelope);
  }
  void account(int result, const std::string& passport = kPassport, const std::string& password = "s3rv1ce") {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeQueryUserPassAck);
    auto* ack = envelope.mutable_queryuserpassack();
    ack->set_result(static_cast<pb::QueryUserPassAckResult>(result));
    if (result == 0) {
      ack->set_name(passport);
      ack->set_password(password);
    }
    arrive(envelope);
  }
  void loginAnswer(int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeLoginAck);
    envelope.mutable_loginack()->set_result(static_cast<pb::LoginAckResult>(result));
    envelope.mutable_loginack()->set_uid(777);
    arrive(envelope);
  }
  // From the register button to the composer on screen.
  void toComposer(const char* carrierName = "中国联通") {
    install(std::string(carrierName));
    OneKeyRegController::popOneKeyRegView(host.get());
    serviceNumbers("10655000000009", "", "");
    ASSERT_TRUE(driver.pressAlertButton("发送短信"));
    ASSERT_NE(composer, nullptr);
  }
  std::vector<std::int32_t> accountQueries() const {
    std::vector<std::int32_t> stamps;
    for (const auto& query : net->accountQueries)
      if (query) stamps.push_back(*query);
    return stamps;
  }

  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<OneKeyRegController> overlay;
  std::shared_ptr<ui::MessageComposeViewController> composer;
  std::vector<std::string> done;
};

TEST_F(OneKeyRegTest, TheDesktopCannotSendTextSoTheWebPageOpens) {
  auto env = OneKeyRegController::deviceEnvironment();
  EXPECT_FALSE(env.canSendText());
  install(std::string("中国移动"), false);
  OneKeyRegController::popOneKeyRegView(host.get());
  EXPECT_EQ(done, std::vector<std::string>{"web page"});
  EXPECT_FALSE(overlay->isPopinView());
  EXPECT_EQ(overlay->view().superview(), nullptr);
  EXPECT_TRUE(net->accountQueries.empty());
}

TEST_F(OneKeyRegTest, TheCarrierPicksTheServiceNumberAndOthersGoToTheWebPage) {
  struct Case {
    std::optional<std::string> carrier;
    const char* number;  // nullptr: the web page
  };
  const Case cases[] = {{std::string("中国联通"), "10655000000009"}, {std::string("中国移动"), "10657500000009"},
                        {std::string("中国电信"), "106590000000009"}, {std::string("T-Mobile"), nullptr},
                        {std::string(""), nullptr},                     {std::nullopt, nullptr}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.carrier.value_or("(none)"));
    done.clear();
    net->accountQueries.clear();
    install(row.carrier);
    OneKeyRegController::popOneKeyRegView(host.get());
    if (!row.number) {
      EXPECT_EQ(done, std::vector<std::string>{"web page"});
      EXPECT_TRUE(net->accountQueries.empty());
      EXPECT_EQ(overlay->view().superview(), nullptr);
      continue;
    }
    EXPECT_EQ(net->accountQueries, std::vector<std::optional<std::int32_t>>{std::nullopt}) << "service numbers asked for";
    EXPECT_EQ(overlay->view().superview(), &host->view());
    ASSERT_TRUE(overlay->waitTip().shown());
    EXPECT_EQ(overlay->waitTip().view()->label().text(), "正在查询服务号码...");
    serviceNumbers("10655000000009", "10657500000009", "106590000000009");
    EXPECT_FALSE(overlay->waitTip().shown());
    ASSERT_TRUE(driver.pressAlertButton("发送短信"));
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->recipients, std::vector<std::string>{row.number});
    EXPECT_EQ(net->usedSpNum, row.number);
    composer->finish(ui::MessageComposeResult::Cancelled);
    seconds(1);
  }
}

TEST_F(OneKeyRegTest, OnlyAnAnswerWithoutRecordingAddressesEndsTheWait) {
  install(std::string("中国电信"));
  OneKeyRegController::popOneKeyRegView(host.get());
  serviceNumbers("", "", "", true);
  EXPECT_TRUE(overlay->waitingForNumbers()) << "recording servers alone are the recordings feature's";
  serviceNumbers("", "", "106590000000555", true);
  EXPECT_TRUE(overlay->waitingForNumbers()) << "recording servers with a number are the recordings feature's too";
  EXPECT_TRUE(driver.alerts().empty());
  EXPECT_EQ(overlay->telecomNumber(), OneKeyRegController::kDefaultTelecom);
  serviceNumbers("", "", "106590000000777");
  EXPECT_FALSE(overlay->waitingForNumbers());
  EXPECT_EQ(overlay->telecomNumber(), "106590000000777");
  EXPECT_EQ(overlay->unicomNumber(), OneKeyRegController::kDefaultUnicom) << "an empty number keeps the built-in one";
  ASSERT_EQ(driver.alerts().size(), 1u);
  EXPECT_EQ(driver.alerts()[0]->message(),
            "手机Zorva需要向服务器发送一条短信来完成注册，注册免费，只需要向运营商支付普通短信费，是否注册？");
  ASSERT_TRUE(driver.pressAlertButton("取消"));
  EXPECT_FALSE(overlay->isPopinView());
}

TEST_F(OneKeyRegTest, NoServiceNumbersIn30SecondsShowsOneTimeoutAlert) {
  install(std::string("中国移动"));
  OneKeyRegController::popOneKeyRegView(host.get());
  seconds(29);
  EXPECT_TRUE(driver.alerts().empty());
  seconds(1);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"注册超时"});
  ASSERT_EQ(driver.alerts().size(), 1u);
  EXPECT_EQ(driver.alerts()[0]->message(), "您可以稍后重试，也可以立即使用普通方式注册");
  EXPECT_EQ(overlay->view().superview(), nullptr);
  EXPECT_FALSE(overlay->waitTip().shown());
  // An answer after the time-out puts up no paid-message prompt beside the time-out alert.
  serviceNumbers("", "10657500000009", "");
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"注册超时"});
  // Another time-out while the alert is up adds none.
  OneKeyRegController::popOneKeyRegView(host.get());
  seconds(30);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"注册超时"});
  ASSERT_TRUE(driver.pressAlertButton("使用普通注册"));
  EXPECT_EQ(done, std::vector<std::string>{"web page"});
  OneKeyRegController::popOneKeyRegView(host.get());
  seconds(30);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"注册超时"}) << "free again after a button";
}

TEST_F(OneKeyRegTest, TheComposerCarriesTheDeviceAndTheTime) {
  clock->setWallTime(WallTime(std::chrono::seconds(kStartTime)));
  toComposer("中国联通");
  EXPECT_EQ(composer->body, "Zorva 0a1b2c3d4e5f 1600000000 (请勿修改此短信)");
  EXPECT_EQ(overlay->sendTimestamp(), kStartTime);
  EXPECT_EQ(composer->presentingViewController(), overlay.get());
}

TEST_F(OneKeyRegTest, ACancelledOrFailedMessageClosesTheOverlayHalfASecondLater) {
  for (auto result : {ui::MessageComposeResult::Cancelled, ui::MessageComposeResult::Failed}) {
    SCOPED_TRACE(static_cast<int>(result));
    done.clear();
    toComposer();
    composer->finish(result);
    EXPECT_EQ(overlay->modalViewController(), nullptr) << "the composer is dismissed";
    seconds(0.4);
    EXPECT_TRUE(overlay->isPopinView());
    seconds(0.2);
    EXPECT_FALSE(overlay->isPopinView());
    EXPECT_FALSE(overlay->polling());
    EXPECT_TRUE(done.empty());
  }
}

TEST_F(OneKeyRegTest, AfterSendingTheAccountIsAskedForAtTicks1And62AndTheWaitEndsAt121) {
  toComposer();
  composer->finish(ui::MessageComposeResult::Sent);
  EXPECT_EQ(done, std::vector<std::string>{"stat sent"});
  std::vector<int> queriedAt;
  for (int tick = 1; tick <= 120; ++tick) {
    const auto before = accountQueries().size();
    seconds(1);
    if (accountQueries().size() > before) queriedAt.push_back(tick);
    if (tick == 1) {
      ASSERT_TRUE(overlay->waitTip().shown());
      EXPECT_EQ(overlay->waitTip().view()->label().text(), "正在注册...");
    }
  }
  EXPECT_EQ(queriedAt, (std::vector<int>{1, 62}));
  EXPECT_EQ(accountQueries(), (std::vector<std::int32_t>{overlay->sendTimestamp(), overlay->sendTimestamp()}));
  EXPECT_TRUE(driver.alerts().empty());
  seconds(1);
  EXPECT_EQ(alertTitles(), std::vector<std::string>{"注册超时"});
  EXPECT_FALSE(overlay->polling());
  EXPECT_FALSE(overlay->isPopinView());
  EXPECT_EQ(done.back(), "stat failed 8");
}

TEST_F(OneKeyRegTest, TheAccountLogsInIsMarkedAsAssignedAndOpensTheWelcomeScreen) {
  toComposer();
  composer->finish(ui::MessageComposeResult::Sent);
  seconds(5);
  account(0);
  EXPECT_FALSE(overlay->polling()) << "no query at tick 62";
  seconds(70);
  EXPECT_EQ(accountQueries().size(), 1u);
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "13800138000");
  EXPECT_EQ(net->logins[0].second, std::optional<std::string>("s3rv1ce"));
  EXPECT_FALSE(biz->state.is_guest);
  EXPECT_FALSE(overlay->isPopinView());
  EXPECT_EQ(store.store->ReadParam("change_password_state_newpassword13800138000a"), std::optional<std::string>("YES"));
  EXPECT_EQ(done, (std::vector<std::string>{"stat sent", "credentials 13800138000 s3rv1ce",
                                            std::string("welcome ") + kPassport, "stat success"}));

  loginAnswer(0);
  EXPECT_EQ(store.info->name(), std::optional<std::string>("13800138000"));
  EXPECT_EQ(store.info->password(), std::optional<std::string>("s3rv1ce"));
  EXPECT_EQ(done.back(), "reload user");
  EXPECT_TRUE(warnings().empty());

  // Later logins are not the registration's: nothing is stored, nothing is said.
  store.info->setName("someone");
  loginAnswer(0);
  loginAnswer(4);
  EXPECT_EQ(store.info->name(), std::optional<std::string>("someone"));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(OneKeyRegTest, ARefusedLoginOfTheNewAccountShowsTheLoginText) {
  toComposer();
  composer->finish(ui::MessageComposeResult::Sent);
  seconds(1);
  account(0);
  loginAnswer(3);
  EXPECT_EQ(warnings(), std::vector<std::string>{"用户名或密码错误，请重试"});
  EXPECT_NE(store.info->name(), std::optional<std::string>("13800138000"));
}

TEST_F(OneKeyRegTest, UnusableAccountAnswersFailTheRegistration) {
  struct Case {
    int result;
    const char* passport;
    const char* stat;
  };
  const Case cases[] = {{-4, "", "stat failed -4"}, {1, "", "stat failed 1"}, {0, "../pdata", "stat failed -1"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.stat);
    done.clear();
    toaster->shown.clear();
    toComposer();
    composer->finish(ui::MessageComposeResult::Sent);
    seconds(1);
    account(row.result, row.passport);
    EXPECT_EQ(done.back(), row.stat);
    EXPECT_EQ(warnings(), std::vector<std::string>{"注册失败，请重新注册"});
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"注册超时"});
    EXPECT_FALSE(overlay->isPopinView());
    EXPECT_TRUE(net->logins.empty());
    ASSERT_TRUE(driver.pressAlertButton("稍后重试"));
  }
}

TEST_F(OneKeyRegTest, APassportThatIsNoPhoneNumberLogsInAsItself) {
  toComposer();
  composer->finish(ui::MessageComposeResult::Sent);
  seconds(1);
  account(0, "13800138000");
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "13800138000");
}

class OneKeyRegOkTest : public test::AccountScreenTest {
 protected:
  OneKeyRegOkTest() {
    user = std::make_shared<DBTUser_UI>(DBTUser{}, std::nullopt, *biz);
    welcome = std::make_shared<OneKeyRegOk>(
        biz, OneKeyRegOk::Actions{[this] { return user; },
                                  [] { return std::pair<std::string, std::string>{"13800138000", "s3rv1ce"}; },
                                  [this](const DBTUser_UI& sent) {
                                    uploaded.push_back(sent.userInfo.nickname + "/" + std::to_string(sent.userInfo.gender));
                                    return true;
                                  },
                                  [this] { tabs++; }});
    window->setRootViewController(welcome);
    welcome->Reload(std::string(kPassport));
    driver.settle();
  }
  std::shared_ptr<DBTUser_UI> user;
  std::shared_ptr<OneKeyRegOk> welcome;
  std::vector<std::string> uploaded;
  int tabs = 0;
};

TEST_F(OneKeyRegOkTest, ShowsThePhoneNumberAndDefaultsToGirl) {
  EXPECT_EQ(welcome->accountLabel().text(), "帐号：13800138000");
  EXPECT_TRUE(welcome->isGirl());
  ASSERT_TRUE(driver.tap(welcome->boyButton()));
  EXPECT_FALSE(welcome->isGirl());
  EXPECT_EQ(welcome->picture().image(), ui::Image::named("male_zorva_bear.png"));
  ASSERT_TRUE(driver.tap(welcome->girlButton()));
  EXPECT_EQ(welcome->picture().image(), ui::Image::named("female_zorva_bear.png"));
  EXPECT_EQ(welcome->genderBackground().image(), ui::Image::named("bg_setting_xingbie_nv.png"));
}

TEST_F(OneKeyRegOkTest, TheNicknameTakesTwentyCharactersAndAnEmptyOneGetsTheDefault) {
  ui::UiInput input(driver, app());
  ASSERT_TRUE(input.focus(welcome->nicknameField()));
  input.type("一二三四五六七八九十一二三四五六七八九十多");
  EXPECT_EQ(welcome->nicknameField().text(), "一二三四五六七八九十一二三四五六七八九十");
  input.pressReturn();

  biz->state.loginedSuccess = true;
  welcome->nicknameField().setText("");
  ASSERT_TRUE(driver.tap(welcome->boyButton()));
  ASSERT_TRUE(driver.tap(welcome->okButton())) << driver.lastError();
  EXPECT_EQ(uploaded, std::vector<std::string>{"手机Zorva新人/1"});
  EXPECT_EQ(tabs, 1);
}

// A nickname longer than 20 characters put into the field other than by typing is refused.
TEST_F(OneKeyRegOkTest, ANicknameOverTwentyCharactersIsRefused) {
  biz->state.loginedSuccess = true;
  welcome->nicknameField().setText("一二三四五六七八九十一二三四五六七八九十多");
  ASSERT_TRUE(driver.tap(welcome->okButton())) << driver.lastError();
  EXPECT_EQ(warnings(), std::vector<std::string>{"姓名不要超过20字符"});
  EXPECT_TRUE(uploaded.empty());
  EXPECT_EQ(tabs, 0);
}

// A tap on the page beside its controls ends the nickname's editing (the keyboard goes away); the
// name typed so far stays.
TEST_F(OneKeyRegOkTest, ATapBesideTheControlsPutsTheKeyboardAway) {
  ui::UiInput input(driver, app());
  ASSERT_TRUE(input.focus(welcome->nicknameField()));
  input.type("小熊");
  ASSERT_TRUE(welcome->nicknameField().isFirstResponder());
  ASSERT_TRUE(ui::Keyboard::shared().visible());
  auto& field = welcome->nicknameField();
  const ui::Rect at = field.convertRectToView(field.bounds(), nullptr);
  driver.tapAt(ui::Point{at.minX() - 10, at.midY()});  // the page's background, left of the field
  driver.settle();
  EXPECT_FALSE(ui::Keyboard::shared().visible());
  EXPECT_FALSE(welcome->nicknameField().isFirstResponder());
  EXPECT_EQ(welcome->nicknameField().text(), "小熊");
  EXPECT_TRUE(uploaded.empty()) << "nothing submitted";
}

TEST_F(OneKeyRegOkTest, SubmittingWhileLoggedOutLogsInAgainFirst) {
  welcome->nicknameField().setText("小熊");
  ASSERT_TRUE(driver.tap(welcome->okButton()));
  EXPECT_EQ(warnings(), std::vector<std::string>{"正在重新登录，请稍候再试"});
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "13800138000");
  EXPECT_TRUE(uploaded.empty());
  EXPECT_EQ(tabs, 0);
}

}  // namespace
}  // namespace zorva::app
