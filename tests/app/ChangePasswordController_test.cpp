// The change-password screen against the messaging core: the rules, the request it sends, the
// answer table, the 31-tick answer wait, and the two modes.
#include <gtest/gtest.h>

#include "app/account/ChangePasswordController.h"
#include "tests/support/ui/UiDriverInput.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/app/AccountScreenFixture.h"

namespace zorva::app {
namespace {

TEST(PasswordRules, TheLastFailingRuleDecidesAndWideCharactersOnlyWhenNothingLaterFails) {
  struct Case {
    const char* password;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {"", "密码不能为空"},
      {"abc12", "密码必须在6－20字符"},
      {"abcdefghij0123456789x", "密码必须在6－20字符"},
      {"abcdefghij0123456789", nullptr},
      {"12345678", "密码不得全部为数字"},
      {"aaaaaa", "密码不得所有字符一样"},
      {"abcdef", "密码不得是顺序字"},
      {"abcdefg", "密码不得是顺序字"},
      {"fedcba", nullptr},
      {"pass word", nullptr},
      {"密码abc12", "密码不能使用中文或全角符号"},
      {"ａｂｃ1234", "密码不能使用中文或全角符号"},
      {"密密密密密密", "密码不得所有字符一样"},
      {"é1é2é3", nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.password);
    const auto refusal = testWord(row.password);
    if (row.refusal)
      EXPECT_EQ(refusal, std::optional<std::string>(row.refusal));
    else
      EXPECT_EQ(refusal, std::nullopt);
  }
}

class ChangePasswordTest : public test::AccountScreenTest {
 protected:
  ChangePasswordTest() {
    store.info->setName("13800138000");
    store.info->setPassword("old-pass1");
    screen = std::make_shared<ChangePasswordController>(
        biz, ChangePasswordController::Actions{[this] { pops++; }, [this](const std::string& p) { loginPassword = p; }});
    window->setRootViewController(screen);
    screen->reloadView(true);
    driver.settle();
  }
  void submit(const std::string& first, const std::string& second) {
    screen->passwordField1().setText(first);
    screen->passwordField2().setText(second);
    ASSERT_TRUE(driver.tap(screen->submitButton())) << driver.lastError();
  }
  pb::ZProto answer(int result) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeChangePasswordAck);
    auto* ack = envelope.mutable_changepasswordack();
    if (result >= 0) ack->set_result(static_cast<pb::ChangePasswordAckResult>(result));  // -1: no result at all
    return envelope;
  }

  std::shared_ptr<ChangePasswordController> screen;
  int pops = 0;
  std::string loginPassword;
};

TEST_F(ChangePasswordTest, AnAcceptedChangeIsSavedAndReportedAsASuccess) {
  signIn("13800138000a");
  submit("new-pass9", "new-pass9");
  auto sent = net->sentOf(pb::ZProto_TypeChangePasswordReq);
  ASSERT_EQ(sent.size(), 1u);
  const auto& request = sent[0].changepasswordreq();
  EXPECT_EQ(request.newpassword(), PasswordDigest::sha1Hex("new-pass9"));
  EXPECT_EQ(request.mobile(), "13800138000");
  EXPECT_EQ(request.verify(), "verify");
  ASSERT_TRUE(screen->waitTip().shown());
  EXPECT_EQ(screen->waitTip().view()->label().text(), "正在更改密码...");

  arrive(answer(0));
  EXPECT_FALSE(screen->waitTip().shown());
  EXPECT_EQ(lastToast(ui::ToastKind::Warning), std::optional<std::string>("密码更改成功"));
  EXPECT_EQ(store.info->password(), std::optional<std::string>("new-pass9"));
  const auto saved = store.info->GetLastLoginInfo();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->password, "new-pass9") << "saved for the next start";
  EXPECT_EQ(loginPassword, "new-pass9");
  EXPECT_EQ(store.store->ReadParam("change_password_state_newpassword13800138000a"), std::optional<std::string>("NO"));
  EXPECT_EQ(pops, 1);
  seconds(40);
  EXPECT_EQ(warnings(), std::vector<std::string>{"密码更改成功"}) << "no time-out after the answer";
}

TEST_F(ChangePasswordTest, RefusalsShowTheirTextKeepThePasswordAndEndTheWait) {
  signIn("zorva_user");
  const std::pair<int, const char*> cases[] = {{1, "服务器错误，请稍候再试"},
                                               {2, "验证码错误，请重新获取验证码"},
                                               {3, "无效的密码，请重新设置密码"},
                                               {4, "无效的用户名，请重新设置用户名"},
                                               {-1, "未知错误"}};
  for (const auto& [result, text] : cases) {
    SCOPED_TRACE(result);
    toaster->shown.clear();
    submit("new-pass9", "new-pass9");
    arrive(answer(result));
    EXPECT_EQ(warnings(), std::vector<std::string>{text});
    EXPECT_FALSE(screen->waiting());
  }
  const pb::ChangePasswordReq sent = net->sentOf(pb::ZProto_TypeChangePasswordReq).back().changepasswordreq();
  EXPECT_TRUE(sent.has_mobile()) << "the required field goes out";
  EXPECT_EQ(sent.mobile(), "") << "a passport that is no phone number sends it empty";
  EXPECT_EQ(store.info->password(), std::optional<std::string>("old-pass1"));
  EXPECT_EQ(pops, 0);
  toaster->shown.clear();
  seconds(40);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(ChangePasswordTest, DeviceChecksComeBeforeAnyRequest) {
  signIn();
  struct Case {
    const char* first;
    const char* second;
    const char* toast;
  };
  const Case cases[] = {{"abc123x", "abc123y", "两次输入密码不一致！"},
                        {"abc123x", "", "两次输入密码不一致！"},
                        {"", "", "密码不能为空"},
                        {"12345678", "12345678", "密码不得全部为数字"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.toast);
    toaster->shown.clear();
    submit(row.first, row.second);
    EXPECT_EQ(warnings(), std::vector<std::string>{row.toast});
  }
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeChangePasswordReq).empty());

  biz->state.loginedSuccess = false;
  submit("new-pass9", "new-pass9");
  EXPECT_TRUE(net->sentOf(pb::ZProto_TypeChangePasswordReq).empty()) << "not logged in: the core's toast only";
  EXPECT_EQ(shell->toasts, std::vector<std::string>{"哎呀，网络不给力哦\n稍后再试吧 "});
}

TEST_F(ChangePasswordTest, EachSubmissionWaitsItsOwn31Ticks) {
  signIn();
  submit("new-pass9", "new-pass9");
  seconds(31);
  EXPECT_EQ(warnings(), std::vector<std::string>{"密码设置超时，请稍候再试"});
  toaster->shown.clear();
  submit("new-pass9", "new-pass9");
  seconds(10);
  // The tip covers the submit button; a second submission under way (the return key) starts over.
  screen->onSubmit();
  seconds(30);
  EXPECT_TRUE(warnings().empty()) << "30 ticks after the second submission";
  EXPECT_TRUE(screen->waitTip().shown());
  seconds(1);
  EXPECT_EQ(warnings(), std::vector<std::string>{"密码设置超时，请稍候再试"});
  EXPECT_FALSE(screen->waitTip().shown());
  EXPECT_FALSE(screen->waiting());
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeChangePasswordReq).size(), 3u);
}

TEST_F(ChangePasswordTest, UpdateModeAsksForTheSavedPasswordFirst) {
  screen->reloadView(false);
  driver.settle();
  EXPECT_EQ(screen->model(), 1u);
  EXPECT_EQ(screen->titleLabel().text(), "更新密码");
  EXPECT_EQ(screen->caption1().text(), "请输入原密码");
  EXPECT_EQ(screen->currentPage(), &screen->oldPasswordPage());

  screen->oldPasswordField().setText("wrong");
  ASSERT_TRUE(driver.tap(screen->nextButton())) << driver.lastError();
  EXPECT_EQ(warnings(), std::vector<std::string>{"原密码错误"});
  EXPECT_EQ(screen->model(), 1u);

  screen->oldPasswordField().setText("old-pass1");
  ASSERT_TRUE(driver.tap(screen->nextButton()));
  seconds(0.6);
  EXPECT_EQ(screen->model(), 0u);
  EXPECT_EQ(screen->titleLabel().text(), "设置密码");
  EXPECT_EQ(screen->caption1().text(), "设置新密码：（6－20）个字符");
  EXPECT_EQ(screen->caption2().text(), "重复密码");
  EXPECT_EQ(screen->currentPage(), &screen->newPasswordPage());
  EXPECT_EQ(screen->oldPasswordPage().superview(), nullptr) << "the old page leaves after the slide";
}

TEST_F(ChangePasswordTest, ShowPasswordTogglesBothFields) {
  EXPECT_TRUE(screen->passwordField1().secureTextEntry());
  ASSERT_TRUE(driver.tap(screen->showPasswordButton()));
  EXPECT_FALSE(screen->passwordField1().secureTextEntry());
  EXPECT_FALSE(screen->passwordField2().secureTextEntry());
  EXPECT_TRUE(screen->passwordField1().isFirstResponder());
  ASSERT_TRUE(driver.tap(screen->showPasswordButton()));
  EXPECT_TRUE(screen->passwordField1().secureTextEntry());
  EXPECT_TRUE(screen->passwordField2().secureTextEntry());
}

}  // namespace
}  // namespace zorva::app
