// The password-reset and phone-registration pages driven through the headless UI: the rules, the
// code requests and their answers, the count-down, the submission and its answers, input limits.
#include <gtest/gtest.h>

#include "app/account/PasswordResetRules.h"
#include "app/delegate/UserInfoRegistry.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/qt/Renderer.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "tests/app/account/LoginTestSupport.h"
#include "widgets/SplashView.h"

namespace zorva::app::test {
namespace {

using namespace std::chrono_literals;
using Rules = PasswordResetRules;

TEST(PasswordResetRulesTest, PasswordRuleTable) {
  struct Case {
    const char* password;
    const char* account;
    const char* problem;  // null: accepted
  };
  const Case cases[] = {
      {"", "13800000000", nullptr},
      {"ab3de", "", "密码必须在6－20字符"},
      {"abcdefghij0123456789x", "", "密码必须在6－20字符"},
      {"abc 123", "", "密码只能由英文字母、数字组成"},
      {"密码密码密码", "", "密码只能由英文字母、数字组成"},
      {"12345678", "", "密码不得全部为数字"},
      {"00000000", "13800000000", "密码不得全部为数字"},
      {"138000", "13800000000", "密码不得全部为数字"},  // caught by the digits rule first
      {"Abc1x9", "xxabc1X9yy", "密码不得是账户的一部分"},
      {"aaaaaa", "", "密码不得所有字符一样"},
      {"abcdef", "", "密码不得是顺序字"},
      {"abcdefg", "", "密码不得是顺序字"},
      {"fedcba", "", nullptr},
      {"s3cret9", "13800000000", nullptr},
      {"abcdefghij0123456789", "", nullptr},
  };
  for (const auto& c : cases) {
    const auto problem = Rules::passwordProblem(c.password, c.account);
    if (c.problem) {
      EXPECT_EQ(problem, std::optional<std::string>(c.problem)) << c.password;
    } else {
      EXPECT_FALSE(problem) << c.password << ": " << problem.value_or("");
    }
  }
}

TEST(PasswordResetRulesTest, NamesAndNumbers) {
  EXPECT_FALSE(Rules::nameProblem(""));
  EXPECT_FALSE(Rules::nameProblem("张三丰张三丰张三丰张三丰张三丰张三丰张三"));                      // 20
  EXPECT_EQ(Rules::nameProblem("张三丰张三丰张三丰张三丰张三丰张三丰张三丰"), "姓名必须小于20字符");  // 21
  for (const char* number : {"13800000000", "1380000000x"}) EXPECT_TRUE(Rules::isPhoneNumber(number)) << number;
  for (const char* number : {"1380000000", "23800000000", ""}) EXPECT_FALSE(Rules::isPhoneNumber(number)) << number;
  EXPECT_TRUE(Rules::isPhoneAccount("13800000000"));
  for (const char* name : {"1380000000", "23800000000", "1380000000a", "138000000001"})
    EXPECT_FALSE(Rules::isPhoneAccount(name)) << name;
}

class ResetPages : public LoginScreenTest {
 protected:
  ResetPages() { open(); }
  void codeAnswer(int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeImPhoneVerifyAck);
    envelope.mutable_imphoneverifyack()->set_result(static_cast<pb::ImPhoneVerifyAckResult>(result));
    answer(envelope);
  }
  void resetAnswer(int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeChangePasswordAck);
    envelope.mutable_changepasswordack()->set_result(static_cast<pb::ChangePasswordAckResult>(result));
    answer(envelope);
  }
  void registerAnswer(int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeRegisterAck);
    envelope.mutable_registerack()->set_result(static_cast<pb::RegisterAckResult>(result));
    answer(envelope);
  }
  // Forgot password → phone page with the number → next.
  void requestCodeFor(const std::string& phone) {
    tap(screen->forgetPassButton);
    screen->mPhoneTextFieldInPhoneView->setText(phone);
    tap(screen->mBtnMobileNextInPhoneView);
  }
  // On the registration page (a number without an account), a name of 21 characters, the editing ended.
  void enterTooLongName() {
    requestCodeFor("13900000000");
    codeAnswer(5);
    codeAnswer(0);
    replaceText(screen->mNewNameTextField, "张三丰张三丰张三丰张三丰张三丰张三丰张三丰");
    screen->mNewNameTextField->resignFirstResponder();
    driver.settle();
  }
  void fillVerifyPage(const std::string& code, const std::string& password, const std::string& name = {}) {
    screen->mVerifyCodeTextFieldInVerifyView->setText(code);
    screen->mNewPasswordTextField->setText(password);
    screen->mNewNameTextField->setText(name);
  }
  double codeBlockY() const { return screen->mInputVerifyCodeView->frame().origin.y; }
};

TEST_F(ResetPages, OpeningAResetCopiesOnlyAPhoneNumberAccount) {
  const std::pair<const char*, const char*> cases[] = {
      {"13800000000", "13800000000"}, {"1380000000", ""}, {"23800000000", ""}, {"1380000000a", ""}, {"alice", ""}};
  for (const auto& [account, copied] : cases) {
    SCOPED_TRACE(account);
    screen->userNameTextField->setText(account);
    screen->mPhoneTextFieldInPhoneView->setText("leftover");
    tap(screen->forgetPassButton);
    EXPECT_EQ(screen->mViewCur, screen->mViewInputPhone);
    EXPECT_EQ(screen->mPhoneTextFieldInPhoneView->text(), copied);
    EXPECT_EQ(screen->mInputPhoneNoticeLabel->text(), "手机注册或关联了手机号的用户，可用手机重设密码");
    EXPECT_TRUE(screen->mPhoneTextFieldInPhoneView->isFirstResponder());
    tap(screen->mBackButton);
    EXPECT_EQ(screen->mViewCur, screen->mViewInputUserPass);
  }
}

TEST_F(ResetPages, TheSlideMovesThePagesAndDropsTheOldOneLater) {
  tap(screen->forgetPassButton);
  EXPECT_EQ(screen->mViewInputPhone->frame().origin.x, 0);
  EXPECT_EQ(screen->mViewInputUserPass->frame().origin.x, -320);
  EXPECT_NE(screen->mViewInputUserPass->superview(), nullptr);
  seconds(0.5);
  EXPECT_EQ(screen->mViewInputUserPass->superview(), nullptr);
  EXPECT_EQ(screen->mViewTop->superview(), &screen->view()) << "the title bar stays";
  tap(screen->mBackButton);
  EXPECT_EQ(screen->mViewInputUserPass->frame().origin.x, 0);
  EXPECT_EQ(screen->mViewInputPhone->frame().origin.x, 320);
}

TEST_F(ResetPages, BadNumbersAreRefusedBeforeAnyRequest) {
  for (const char* phone : {"1380000000", "23800000000"}) {
    requestCodeFor(phone);
    EXPECT_EQ(lastToast(), "请输入正确的手机号码");
    tap(screen->mAlreadyHasCodeButton);
    EXPECT_EQ(lastToast(), "请输入正确的手机号码");
    tap(screen->mBackButton);
  }
  EXPECT_TRUE(net->codeRequests.empty());
}

// A reset asks with op 2; "no account" (5) turns it into a registration that asks again with op 0
// without another tap, and the verify page then shows the name field.
TEST_F(ResetPages, ResetAnsweredNotRegisteredBecomesARegistration) {
  requestCodeFor("13800000000");
  ASSERT_EQ(net->codeRequests.size(), 1u);
  EXPECT_EQ(net->codeRequests[0], std::make_pair(std::string("13800000000"), 2));
  EXPECT_NE(screen->mSpinnerPhone, nullptr);
  EXPECT_EQ(screen->mSMSAlreadySendNoticeLabel->text(), "短信验证信息已发送到：13800000000");
  codeAnswer(5);
  EXPECT_EQ(screen->mIsRegisterNewUser, 1);
  ASSERT_EQ(net->codeRequests.size(), 2u);
  EXPECT_EQ(net->codeRequests[1].second, 0);
  codeAnswer(0);
  EXPECT_EQ(screen->mSpinnerPhone, nullptr);
  EXPECT_EQ(screen->mViewCur, screen->mViewVerifyPhone);
  EXPECT_EQ(codeBlockY(), 190) << "the name field is uncovered";
  EXPECT_TRUE(screen->mVerifyCodeTextFieldInVerifyView->isFirstResponder());
}

TEST_F(ResetPages, PuttingBackTheAccountPageLeavesOnlyItAndTheTitleBar) {
  requestCodeFor("13800000000");
  codeAnswer(5);
  codeAnswer(0);
  ASSERT_EQ(screen->mViewCur, screen->mViewVerifyPhone);
  ASSERT_EQ(screen->mIsRegisterNewUser, 1);
  screen->putToUserPassLoginView();
  driver.settle();
  EXPECT_EQ(screen->mIsRegisterNewUser, 0);
  EXPECT_EQ(screen->mViewCur, screen->mViewInputUserPass);
  EXPECT_EQ(screen->mViewInputUserPass->frame().origin.x, 0);
  std::vector<ui::View*> shown;
  for (const auto& sub : screen->view().subviews()) shown.push_back(sub.get());
  EXPECT_EQ(shown, (std::vector<ui::View*>{screen->mViewTop.get(), screen->mViewInputUserPass.get()}));
  EXPECT_TRUE(screen->userNameTextField->isFirstResponder());
}

TEST_F(ResetPages, ARegistrationAnsweredAlreadyRegisteredGoesBackToTheAccountPage) {
  screen->passTextField->setText("something");
  requestCodeFor("13800000000");
  codeAnswer(5);
  codeAnswer(6);
  EXPECT_EQ(screen->mViewCur, screen->mViewInputUserPass);
  EXPECT_FALSE(screen->mAlreadyRegistedView->hidden());
  EXPECT_EQ(screen->mInputUserPassAreaView->frame().origin.y, 69);
  EXPECT_EQ(screen->userNameTextField->text(), "13800000000");
  EXPECT_EQ(screen->passTextField->text(), "");
  tap(screen->forgetPassButton);
  EXPECT_TRUE(screen->mAlreadyRegistedView->hidden());
}

TEST_F(ResetPages, CodeAnswerToasts) {
  const std::pair<int, const char*> cases[] = {
      {1, "服务器错误"},
      {2, "错误的请求"},
      {3, "获取验证码过于频繁，请3分钟后重试"},
      {4, "同一IP获取验证码次数过于频繁，请3分钟后重试"},
      {7, "发送失败"},
  };
  requestCodeFor("13800000000");
  for (const auto& [result, text] : cases) {
    codeAnswer(result);
    EXPECT_EQ(lastToast(), text) << result;
    EXPECT_EQ(screen->mViewCur, screen->mViewInputPhone);
  }
  EXPECT_EQ(getErrorString(99), "发送失败");
}

TEST_F(ResetPages, ACodeRequestWithoutAnswerTimesOutAfterSixtySeconds) {
  requestCodeFor("13800000000");
  ASSERT_NE(screen->mSpinnerPhone, nullptr);
  EXPECT_EQ(screen->mSpinnerPhone->label().text(), "正在发送...");
  seconds(59.9);
  EXPECT_NE(screen->mSpinnerPhone, nullptr);
  seconds(0.1);
  EXPECT_EQ(screen->mSpinnerPhone, nullptr);
  EXPECT_EQ(lastToast(), "发送超时！");
  tap(screen->mBtnMobileNextInPhoneView);
  EXPECT_EQ(net->codeRequests.size(), 2u) << "next may be pressed again";
}

// The count shown runs from 119 to 0; the button comes back on the tick after 0 (121 s); next on
// the phone page meanwhile only switches pages.
TEST_F(ResetPages, CountDownFrom119ToZero) {
  requestCodeFor("13800000000");
  codeAnswer(0);
  auto& button = *screen->mVerifyReSendSMSButton;
  EXPECT_EQ(button.currentTitle(), "重发验证码（120）");
  EXPECT_FALSE(screen->mPhoneTextFieldInPhoneView->enabled());
  std::vector<std::string> shown;
  for (int tick = 1; tick <= 120; ++tick) {
    seconds(1);
    shown.push_back(button.currentTitle());
    ASSERT_FALSE(button.enabled()) << tick;
    if (tick == 60) {
      tap(screen->mBackButton);  // to the phone page
      tap(screen->mBtnMobileNextInPhoneView);
      EXPECT_EQ(net->codeRequests.size(), 1u) << "no request while counting";
      EXPECT_EQ(screen->mViewCur, screen->mViewVerifyPhone);
      screen->onSendVerifyCodeAgain();
      EXPECT_EQ(net->codeRequests.size(), 1u);
    }
  }
  EXPECT_EQ(shown.front(), "重发验证码（119）");
  EXPECT_EQ(shown.back(), "重发验证码（0）");
  EXPECT_EQ(screen->mReInputPhoneNoticeLabel->text(), "0秒后你可以重新输入手机号");

  seconds(1);
  EXPECT_TRUE(button.enabled());
  EXPECT_EQ(button.currentTitle(), "重发验证码");
  EXPECT_EQ(screen->mReInputPhoneNoticeLabel->text(), "");
  EXPECT_TRUE(screen->mPhoneTextFieldInPhoneView->enabled());
  EXPECT_EQ(screen->mPhoneCountDown.left(), 0);
  tap(screen->mVerifyReSendSMSButton);
  ASSERT_EQ(net->codeRequests.size(), 2u);
  EXPECT_EQ(net->codeRequests[1].second, 2) << "resend keeps the reset's op";
  EXPECT_EQ(screen->mSpinnerPhone, nullptr) << "a resend shows no tip";
  EXPECT_EQ(button.currentTitle(), "重发验证码（120）");
}

TEST_F(ResetPages, AlreadyHavingACodeStartsTheCountDownWithoutARequest) {
  tap(screen->forgetPassButton);
  screen->mPhoneTextFieldInPhoneView->setText("13800000000");
  tap(screen->mAlreadyHasCodeButton);
  EXPECT_TRUE(net->codeRequests.empty());
  EXPECT_EQ(screen->mViewCur, screen->mViewVerifyPhone);
  EXPECT_EQ(codeBlockY(), 142);
  EXPECT_EQ(screen->mSMSAlreadySendNoticeLabel->text(), "已经有验证码了：13800000000");
  EXPECT_EQ(screen->mPhoneCountDown.left(), 120);
}

// The code page of a reset and of a registration: the name is asked (and its field drawn) only when
// registering, so no edge of a field hidden under the code block shows as a line along its top; the
// code row, the fields and the submit button end on one right edge, with room for the error marks.
TEST_F(ResetPages, TheCodePageShowsOnlyItsFieldsAlignedWithoutAStrayLine) {
  for (const int registering : {0, 1}) {
    SCOPED_TRACE(registering);
    tap(screen->forgetPassButton);
    screen->mPhoneTextFieldInPhoneView->setText("13800000000");
    screen->mIsRegisterNewUser = registering;
    screen->mPhoneCountDown.stop();
    tap(screen->mAlreadyHasCodeButton);
    ASSERT_EQ(screen->mViewCur, screen->mViewVerifyPhone);
    driver.settle();
    EXPECT_EQ(screen->mNewNameTextField->hidden(), registering == 0);

    const ui::Rect code = screen->mVerifyCodeTextFieldInVerifyView->frame();
    const ui::Rect resend = screen->mVerifyReSendSMSButton->frame();
    const ui::Rect password = screen->mNewPasswordTextField->frame();
    const ui::Rect submit = screen->mBtnMobileNextInVerifyView->frame();
    EXPECT_LT(code.maxX(), resend.minX());
    for (const ui::Rect& row : {resend, submit, screen->mNewNameTextField->frame()}) EXPECT_EQ(row.maxX(), password.maxX());
    for (const ui::Rect& row : {password, submit, screen->mNewNameTextField->frame()}) EXPECT_EQ(row.minX(), code.minX());
    EXPECT_LE(screen->wrongPassword.image->frame().maxX(), 320);

    // Along the code block's top edge, between the code field and the resend button's corner and
    // over the resend button's top, the page is as plain as just above it.
    screen->mVerifyCodeTextFieldInVerifyView->resignFirstResponder();
    seconds(0.5);  // the slide is over
    const ui::Bitmap drawn = ui::renderView(screen->view(), 2, TimePoint{});
    const ui::Point top = screen->mInputVerifyCodeView->convertPointToView(ui::Point{0, 0}, &screen->view());
    const int y = static_cast<int>(top.y * 2) - 1;
    for (const double x : {code.maxX() + 3, resend.midX()}) {
      const int column = static_cast<int>((top.x + x) * 2);
      EXPECT_EQ(drawn.pixel(column, y), drawn.pixel(column, y - 12)) << "x " << x;
    }
    tap(screen->mBackButton);
    tap(screen->mBackButton);
  }
}

TEST_F(ResetPages, SubmissionRefusals) {
  struct Case {
    const char* name;
    const char* password;
    const char* code;
    const char* toast;
  };
  const Case cases[] = {
      {"", "abc12", "1234", "请修改为合法密码！"},
      {"", "", "1234", "请输入新密码"},
      {"", "s3cret9", "1", "请输入验证码！"},
  };
  requestCodeFor("13800000000");
  codeAnswer(0);
  for (const auto& c : cases) {
    fillVerifyPage(c.code, c.password, c.name);
    tap(screen->mBtnMobileNextInVerifyView);
    EXPECT_EQ(lastToast(), c.toast) << c.password << "/" << c.code;
    screen->wrongPasswordButtonPressed();
  }
  EXPECT_TRUE(net->resets.empty());
  EXPECT_EQ(screen->spinner, nullptr);
}

TEST_F(ResetPages, ResetAnswerTable) {
  struct Case {
    int result;
    const char* toast;
    bool codeEmptied;
  };
  const Case cases[] = {
      {1, "服务器错误，请稍候再试", false},
      {2, "验证码错误，请重新获取验证码", true},
      {3, "无效的密码，请重新设置密码", false},
      {4, "无效的用户名，请重新设置用户名", false},
  };
  requestCodeFor("13800000000");
  codeAnswer(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    fillVerifyPage("1234", "s3cret9");
    tap(screen->mBtnMobileNextInVerifyView);
    ASSERT_FALSE(net->resets.empty());
    EXPECT_EQ(net->resets.back().password, "s3cret9");
    EXPECT_EQ(net->resets.back().mobile, "13800000000");
    EXPECT_EQ(net->resets.back().verify, "1234");
    EXPECT_EQ(screen->spinner->label().text(), "正在提交验证码...");
    resetAnswer(c.result);
    EXPECT_EQ(screen->spinner, nullptr);
    EXPECT_EQ(lastToast(), c.toast);
    EXPECT_EQ(screen->mVerifyCodeTextFieldInVerifyView->text(), c.codeEmptied ? "" : "1234");
  }
  // Success logs in with the number and the new password.
  fillVerifyPage("1234", "s3cret9");
  tap(screen->mBtnMobileNextInVerifyView);
  resetAnswer(0);
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "13800000000");
  EXPECT_EQ(net->logins[0].second, std::optional<std::string>("s3cret9"));
  EXPECT_EQ(screen->spinner->label().text(), "正在登录...");
  answerLogin(0, 5005);
  EXPECT_FALSE(onTop());
  EXPECT_EQ(accounts->GetLastLoginInfo()->name, "13800000000");
}

TEST_F(ResetPages, ASubmissionWithoutAnswerLosesItsTipSilentlyAfterSixtySeconds) {
  requestCodeFor("13800000000");
  codeAnswer(0);
  fillVerifyPage("1234", "s3cret9");
  toaster->shown.clear();
  tap(screen->mBtnMobileNextInVerifyView);
  seconds(59.9);
  EXPECT_NE(screen->spinner, nullptr);
  seconds(0.1);
  EXPECT_EQ(screen->spinner, nullptr);
  EXPECT_TRUE(toaster->shown.empty()) << "no message";
  EXPECT_TRUE(driver.alerts().empty());
}

// The registration sends its request on the code request's link, and logs in after the answer
// with the new account's name set as its nickname.
TEST_F(ResetPages, RegistrationSubmitsLogsInAndSendsTheName) {
  requestCodeFor("13900000000");
  codeAnswer(5);
  codeAnswer(0);
  fillVerifyPage("1234", "s3cret9", "");
  tap(screen->mBtnMobileNextInVerifyView);
  EXPECT_EQ(lastToast(), "请输入姓名");
  fillVerifyPage("1234", "s3cret9", "小明");
  tap(screen->mBtnMobileNextInVerifyView);
  auto sent = net->sentOf(pb::ZProto_TypeRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].registerreq().mobile(), "13900000000");
  EXPECT_EQ(sent[0].registerreq().verifytext(), "1234");
  EXPECT_EQ(sent[0].registerreq().op(), pb::RegisterReqOpRegister);
  EXPECT_TRUE(net->resets.empty());

  registerAnswer(1);
  EXPECT_EQ(lastToast(), "验证码错误！");
  EXPECT_EQ(screen->mVerifyCodeTextFieldInVerifyView->text(), "");
  EXPECT_TRUE(screen->mVerifyCodeTextFieldInVerifyView->isFirstResponder());

  fillVerifyPage("1234", "s3cret9", "小明");
  tap(screen->mBtnMobileNextInVerifyView);
  registerAnswer(0);
  EXPECT_TRUE(screen->mPhoneRegisterAck);
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "13900000000");
  // The account's stored row, with friend-site values of its own and a birthday.
  DBTUser own;
  own.uid = 6006;
  own.nickname = "旧名";
  own.signature = "签名";
  own.gender = 1;
  own.birthday = "19900101";
  own.height = 175;
  own.purpose = "交友";
  own.portraitPictureId = -1;
  own.site_province = 11;
  own.site_county = 4;
  own.homet_nation = 86;
  own.homet_prefecture = 3;
  host->setLoginUser(DBTUser_UI::getDBTUser_UI(own, std::nullopt, *biz));
  answerLogin(0, 6006);
  auto profiles = net->sentOf(pb::ZProto_TypeUpdateMyInfoReq);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].updatemyinforeq().mydetail().imuserinfo().userinfo().nickname(), "小明");
  const auto friendProfiles = net->sentOf(pb::ZProto_TypeFriendUpdateMyInfoReq);
  ASSERT_EQ(friendProfiles.size(), 1u);
  const auto& mine = friendProfiles[0].friendupdatemyinforeq().myinfo();
  EXPECT_EQ(mine.uid(), 6006u);
  EXPECT_EQ(mine.nickname(), "小明") << "the typed name";
  EXPECT_TRUE(mine.has_birthday());
  EXPECT_EQ(mine.birthday(), "") << "the birthday is cleared";
  EXPECT_EQ(mine.signature(), "签名");
  EXPECT_EQ(mine.gender(), 1);
  EXPECT_EQ(mine.height(), 175u);
  EXPECT_EQ(mine.purpose(), "交友");
  EXPECT_EQ(mine.portraitpictureid(), -1);
  EXPECT_EQ(mine.site().province(), 11u);
  EXPECT_EQ(mine.site().county(), 4u);
  EXPECT_EQ(mine.hometown().nation(), 86u);
  EXPECT_EQ(mine.hometown().prefecture(), 3u);
  EXPECT_EQ(host->friendsTabName, "13900000000");
}

// The registered name goes out as the own profile and as the friend-site profile alike, whatever
// its length: the profile editor's limit is not this road's, and one request without the other
// would leave the two profiles with different names.
TEST_F(ResetPages, TheRegisteredNameReachesBothProfiles) {
  const std::string longName = "一二三四五六七八九十一二三四五六七八九十一";
  requestCodeFor("13900000000");
  codeAnswer(5);
  codeAnswer(0);
  fillVerifyPage("1234", "s3cret9", longName);
  tap(screen->mBtnMobileNextInVerifyView);
  registerAnswer(0);
  DBTUser own;
  own.uid = 6006;
  own.nickname = "旧名";
  host->setLoginUser(DBTUser_UI::getDBTUser_UI(own, std::nullopt, *biz));
  answerLogin(0, 6006);
  const auto profiles = net->sentOf(pb::ZProto_TypeUpdateMyInfoReq);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].updatemyinforeq().mydetail().imuserinfo().userinfo().nickname(), longName);
  const auto friendProfiles = net->sentOf(pb::ZProto_TypeFriendUpdateMyInfoReq);
  ASSERT_EQ(friendProfiles.size(), 1u);
  EXPECT_EQ(friendProfiles[0].friendupdatemyinforeq().myinfo().nickname(), longName);
  EXPECT_NE(lastToast(), "昵称超过20个汉字，请重新编辑再提交。");
}

TEST_F(ResetPages, NameMarkClearsOnceTheNameIsCorrected) {
  ASSERT_NO_FATAL_FAILURE(enterTooLongName());
  EXPECT_TRUE(screen->wrongUsername.imageShown());
  EXPECT_EQ(screen->wrongUsername.label->text(), "姓名必须小于20字符");
  replaceText(screen->mNewNameTextField, "张三丰张三丰张三丰张三丰张三丰张三丰张三");
  screen->mNewNameTextField->resignFirstResponder();
  driver.settle();
  EXPECT_FALSE(screen->wrongUsername.imageShown());
  EXPECT_TRUE(screen->wrongUsername.button->hidden());
  fillVerifyPage("1234", "s3cret9", "张三丰张三丰张三丰张三丰张三丰张三丰张三");
  tap(screen->mBtnMobileNextInVerifyView);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeRegisterReq).size(), 1u) << "the corrected name no longer blocks";
}

// A name the mark still calls too long stops the submission with its own warning.
TEST_F(ResetPages, ANameMarkedTooLongStopsTheSubmission) {
  ASSERT_NO_FATAL_FAILURE(enterTooLongName());
  ASSERT_TRUE(screen->wrongUsername.imageShown());
  screen->mVerifyCodeTextFieldInVerifyView->setText("1234");
  screen->mNewPasswordTextField->setText("s3cret9");
  tap(screen->mBtnMobileNextInVerifyView);
  EXPECT_EQ(lastToast(), "请修改为合法姓名！");
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeRegisterReq).empty());
}

TEST_F(ResetPages, PasswordMarkAndItsButton) {
  requestCodeFor("13800000000");
  codeAnswer(0);
  replaceText(screen->mNewPasswordTextField, "aaaaaa");
  screen->mNewPasswordTextField->resignFirstResponder();
  driver.settle();
  EXPECT_TRUE(screen->wrongPassword.imageShown());
  EXPECT_EQ(screen->wrongPassword.label->text(), "密码不得所有字符一样");
  tap(screen->wrongPassword.button);
  EXPECT_FALSE(screen->wrongPassword.imageShown());
  EXPECT_TRUE(screen->wrongPassword.button->hidden());
  EXPECT_TRUE(screen->mNewPasswordTextField->isFirstResponder());
}

// The registration page's name mark: tapping it hides the mark (picture, text and button) and puts
// the cursor back in the name field.
TEST_F(ResetPages, NameMarkAndItsButton) {
  ASSERT_NO_FATAL_FAILURE(enterTooLongName());
  ASSERT_TRUE(screen->wrongUsername.imageShown());
  EXPECT_FALSE(screen->mNewNameTextField->isFirstResponder());
  tap(screen->wrongUsername.button);
  EXPECT_FALSE(screen->wrongUsername.imageShown());
  EXPECT_TRUE(screen->wrongUsername.label->hidden());
  EXPECT_TRUE(screen->wrongUsername.button->hidden());
  EXPECT_TRUE(screen->mNewNameTextField->isFirstResponder());
}

TEST_F(ResetPages, InputLimits) {
  tap(screen->forgetPassButton);
  ASSERT_TRUE(typeInto(screen->mPhoneTextFieldInPhoneView, "13800000000"));
  EXPECT_FALSE(input.type("9")) << "a twelfth digit is refused";
  EXPECT_EQ(screen->mPhoneTextFieldInPhoneView->text(), "13800000000");
  tap(screen->mBtnMobileNextInPhoneView);
  codeAnswer(5);
  codeAnswer(0);
  auto& submit = *screen->mBtnMobileNextInVerifyView;
  ASSERT_TRUE(typeInto(screen->mVerifyCodeTextFieldInVerifyView, "1"));
  EXPECT_FALSE(submit.enabled());
  EXPECT_DOUBLE_EQ(submit.alpha(), 0.7);
  ASSERT_TRUE(input.type("2"));
  EXPECT_TRUE(submit.enabled());
  EXPECT_DOUBLE_EQ(submit.alpha(), 1.0);

  // Doubled spaces and line breaks already in the name collapse when the user types; the typed
  // character still lands at the caret.
  screen->mNewNameTextField->setText("a    b\n\nc");
  typeInto(screen->mNewNameTextField, "d");
  EXPECT_EQ(screen->mNewNameTextField->text(), "a  b\ncd");
  input.type("e");
  EXPECT_EQ(screen->mNewNameTextField->text(), "a b\ncde") << "collapsed again before the next change";
  EXPECT_TRUE(input.type("f")) << "nothing left to collapse: an ordinary edit";
  EXPECT_EQ(screen->mNewNameTextField->text(), "a b\ncdef");
  screen->mNewNameTextField->setText("x  y");
  screen->mNewNameTextField->setSelectedRange(ui::Range16{1, 0});
  input.type("z");
  EXPECT_EQ(screen->mNewNameTextField->text(), "xz y");
}

TEST_F(ResetPages, PrivacyAlertAndLeavingThePhonePage) {
  tap(screen->forgetPassButton);
  tap(screen->mPrivacyButton);
  ASSERT_EQ(driver.alerts().size(), 1u);
  EXPECT_EQ(driver.alerts()[0]->title(), "Zorva隐私说明");
  EXPECT_EQ(driver.alerts()[0]->message(), "手机号码仅作为你的身份标识，Zorva不会将其公开或用于其他用途。");
  EXPECT_TRUE(driver.pressAlertButton("确定"));
  driver.settle();
  screen->mOpenedByRegisterBtn = true;
  tap(screen->mBackButton);
  EXPECT_FALSE(onTop()) << "opened by the register button: back leaves the screen";
}

}  // namespace
}  // namespace zorva::app::test
