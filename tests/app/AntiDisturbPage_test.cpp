// The own anti-disturb page in the main window with the real facade, opened as the Me tab opens it:
// the rule it asks for and marks, what leaving sends or asks first, and the waits for the service.
#include <gtest/gtest.h>

#include "platform/ui/Style.h"

#include "app/me/AntiDisturbViewController.h"
#include "tests/support/ui/UiDriver.h"
#include "service/incoming/ImReceivedPakHandler.h"
#include "tests/app/MainWindowTestSupport.h"

namespace zorva::app {
namespace {

using Page = AntiDisturbMainViewController;

class AntiDisturbPageTest : public test::MainWindowTest {
 protected:
  AntiDisturbPageTest() {
    biz->setIncomingHandler(std::make_shared<ImReceivedPakHandler>(*biz, IncomingServices{}));
    window->screens().add("AntiDisturbMainViewController", [this](const ScreenInit&) {
      return std::make_shared<Page>(Page::Services{biz, [this] { return window.get(); }});
    });
    biz->state.loginedSuccess = true;
  }

  // The page stays alive with the test after it leaves the stack.
  Page& open() {
    window->switchToAntiDisturb();
    settle();
    auto* page = dynamic_cast<Page*>(window->getTopViewController());
    EXPECT_NE(page, nullptr);
    kept.push_back(std::static_pointer_cast<Page>(page->shared_from_this()));
    return *page;
  }
  void arrive(pb::ZProto envelope) {
    biz->ProtocolPakArrived(std::move(envelope));
    drain();
    settle();
  }
  void ownRuleArrives(int result, std::optional<pb::MyBuddyVerify> rule) {
    pb::ZProto answer;
    answer.set_uri(pb::ZProto_TypeImMyBuddyVerifyAck);
    answer.mutable_immybuddyverifyack()->set_result(static_cast<pb::ImMyBuddyVerifyAck_Result>(result));
    if (rule) *answer.mutable_immybuddyverifyack()->mutable_verify() = *rule;
    arrive(answer);
  }
  void updateAnswered(int result) {
    pb::ZProto answer;
    answer.set_uri(pb::ZProto_TypeImUpdateMyBuddyVerifyAck);
    answer.mutable_imupdatemybuddyverifyack()->set_result(static_cast<pb::ImUpdateMyBuddyVerifyAck_Result>(result));
    arrive(answer);
  }
  static pb::MyBuddyVerify scoreRule(std::uint32_t least) {
    pb::MyBuddyVerify rule;
    rule.set_verifytype(pb::VerifyType3);
    rule.set_minexp(least);
    return rule;
  }
  std::vector<pb::MyBuddyVerify> updates() const {
    std::vector<pb::MyBuddyVerify> sent;
    for (const auto& request : net->sentOf(pb::ZProto_TypeImUpdateMyBuddyVerifyReq))
      sent.push_back(request.imupdatemybuddyverifyreq().newverify());
    return sent;
  }
  bool onPage() const { return stackClasses().back() == "AntiDisturbMainViewController"; }
  std::string topAlert() {
    ui::UiDriver driver(ui::Application::shared(), *clock, loop);
    return driver.alerts().empty() ? std::string() : driver.alerts().back()->title();
  }
  void pressAlert(const char* title) {
    ui::UiDriver driver(ui::Application::shared(), *clock, loop);
    ASSERT_TRUE(driver.pressAlertButton(title)) << title;
    settle();
  }
  bool toasted(const std::string& text) const {
    for (const auto& [kind, shown] : toaster->shown)
      if (shown == text) return true;
    return false;
  }
  std::vector<std::shared_ptr<Page>> kept;
};

TEST_F(AntiDisturbPageTest, TheRuleTheServiceGivesIsMarkedAndLeavingUnchangedSendsNothing) {
  auto& page = open();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeImMyBuddyVerifyReq).size(), 1u);
  EXPECT_EQ(page.spinner().text(), "获取验证规则...");
  ownRuleArrives(0, scoreRule(100));
  EXPECT_FALSE(page.spinner().shown());
  EXPECT_TRUE(page.choiceButton(3).selected());
  EXPECT_FALSE(page.choiceButton(1).selected());
  EXPECT_FALSE(page.scoreField().hidden());
  EXPECT_EQ(page.scoreField().text(), "100");
  EXPECT_TRUE(page.answerField().hidden());

  page.onBack();
  settle();
  EXPECT_TRUE(updates().empty());
  EXPECT_FALSE(onPage());
}

// What a person reads: the service's rule named below the choices once it has answered, and a
// check beside the chosen choice that moves with a tap; the name stays the service's until saved.
TEST_F(AntiDisturbPageTest, TheCurrentRuleIsNamedAndTheChosenOneChecked) {
  auto& page = open();
  EXPECT_EQ(page.currentRuleLabel().text(), "");
  EXPECT_TRUE(page.checkMark().hidden());
  ownRuleArrives(0, scoreRule(100));
  EXPECT_EQ(page.currentRuleLabel().text(), "当前规则：设置积分限制");
  const auto checkedRow = [&] {
    for (const std::int32_t type : {1, 2, 3, 4})
      if (!page.checkMark().hidden() && page.checkMark().frame().origin.y == page.choiceButton(type).frame().origin.y)
        return type;
    return 0;
  };
  EXPECT_EQ(checkedRow(), 3);
  struct Case {
    std::int32_t tapped;
  };
  for (const Case c : {Case{1}, Case{2}, Case{4}, Case{3}}) {
    SCOPED_TRACE(c.tapped);
    ui::UiDriver driver(ui::Application::shared(), *clock, loop);
    ASSERT_TRUE(driver.tap(page.choiceButton(c.tapped)));
    settle();
    EXPECT_EQ(checkedRow(), c.tapped);
    EXPECT_EQ(page.currentRuleLabel().text(), "当前规则：设置积分限制");
  }
}

// The page's words: the four choices, the score rule's field and the question rule's caption, its
// four fixed questions and its answer field.
TEST_F(AntiDisturbPageTest, TheChoicesAndTheRulesFieldsReadAsTheyShould) {
  auto& page = open();
  ownRuleArrives(0, scoreRule(100));
  const std::pair<std::int32_t, const char*> choices[] = {
      {1, "需要填写验证信息"}, {2, "拒绝任何人添加"}, {3, "设置积分限制"}, {4, "需要回答问题"}};
  for (const auto& [type, title] : choices) {
    EXPECT_EQ(page.choiceButton(type).titleForState(ui::ControlState::Normal).value_or(""), title) << type;
  }
  EXPECT_EQ(page.scoreField().placeholder(), "请输入允许加你为好友的最低积分");
  page.choose(4);
  settle();
  EXPECT_FALSE(page.questionCaption().hidden());
  EXPECT_EQ(page.questionCaption().text(), "需要对方正确回答我的问题");
  const char* questions[] = {"我的家乡是", "我的游戏职业是", "我的真实名字", "我的手机号码"};
  for (std::size_t i = 0; i < std::size(questions); ++i) {
    EXPECT_EQ(page.questionButton(i).titleForState(ui::ControlState::Normal).value_or(""), questions[i]) << i;
  }
  EXPECT_EQ(page.answerField().placeholder(), "在此输入设置答案");
  // The chosen question stands out from the others as the chosen rule does.
  page.chooseQuestion("我的游戏职业是");
  settle();
  for (std::size_t i = 0; i < std::size(questions); ++i) {
    SCOPED_TRACE(questions[i]);
    const bool chosen = i == 1;
    EXPECT_EQ(page.questionButton(i).currentTitleColor(), chosen ? ui::style::color::link : ui::style::color::text);
    EXPECT_EQ(page.questionButton(i).backgroundColor(), chosen ? ui::style::color::brandTint : ui::style::color::surface);
  }
}

TEST_F(AntiDisturbPageTest, AnUnfinishedRuleAsksFirstAndAFinishedOneIsSavedAfterTheAnswer) {
  auto& page = open();
  ownRuleArrives(0, scoreRule(100));
  page.choose(4);
  struct Step {
    const char* what;
    std::function<void()> edit;
    const char* question;
  };
  const Step steps[] = {
      {"no question", [] {}, "你未选择问题，是否放弃设置？"},
      {"no answer", [&] { page.chooseQuestion("我的游戏职业是"); }, "你未输入问题答案，是否放弃设置？"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit();
    page.onBack();
    settle();
    EXPECT_EQ(topAlert(), step.question);
    ASSERT_NO_FATAL_FAILURE(pressAlert("继续设置"));
    EXPECT_TRUE(onPage());
    EXPECT_TRUE(updates().empty());
  }

  page.answerField().setText("法师");
  page.onCheckWhenRight();
  page.onBack();
  settle();
  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(updates()[0].verifytype(), pb::VerifyType4);
  EXPECT_EQ(updates()[0].question(), "我的游戏职业是");
  EXPECT_EQ(updates()[0].answer(), "法师");
  EXPECT_TRUE(updates()[0].checkwhenright());
  EXPECT_EQ(updates()[0].minexp(), 100u) << "what the page holds goes along";
  EXPECT_EQ(page.spinner().text(), "正在保存设置");

  updateAnswered(1);
  EXPECT_TRUE(toasted("防打扰设置失败！"));
  EXPECT_TRUE(onPage());
  page.onBack();
  settle();
  updateAnswered(0);
  EXPECT_TRUE(toasted("防打扰设置成功！"));
  EXPECT_FALSE(onPage());
}

// Return in the score or the answer field checks what the rule still needs: a score rule a least
// score, a question rule a question and then an answer. A missing piece is said, the field keeps
// the keyboard and nothing is sent.
TEST_F(AntiDisturbPageTest, ReturnInAFieldSaysWhatTheRuleStillNeeds) {
  auto& page = open();
  ownRuleArrives(0, scoreRule(100));
  struct Case {
    const char* name;
    std::int32_t type;
    const char* question;  // null: none chosen
    const char* score;
    const char* answer;
    bool inAnswer;
    const char* warning;  // null: the field lets the keyboard go
  };
  // A question once chosen stays chosen: the cases without one come first.
  const Case cases[] = {
      {"score rule without a score", 3, nullptr, "", "", false, "请输入最低积分！"},
      {"score rule with a score of 0", 3, nullptr, "0", "", false, "请输入最低积分！"},
      {"score rule with a score", 3, nullptr, "50", "", false, nullptr},
      {"question rule without a question", 4, nullptr, "", "法师", true, "请选择问题！"},
      {"question rule without an answer", 4, "我的家乡是", "", "", true, "请输入答案！"},
      {"question rule complete", 4, "我的家乡是", "", "法师", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.choose(c.type);
    if (c.question) page.chooseQuestion(c.question);
    page.scoreField().setText(c.score);
    page.answerField().setText(c.answer);
    toaster->shown.clear();
    EXPECT_EQ(page.textFieldShouldReturn(c.inAnswer ? page.answerField() : page.scoreField()), c.warning == nullptr);
    if (c.warning) {
      ASSERT_EQ(toaster->shown.size(), 1u);
      EXPECT_EQ(toaster->shown[0].second, c.warning);
    } else {
      EXPECT_TRUE(toaster->shown.empty());
    }
    EXPECT_TRUE(updates().empty());
    EXPECT_TRUE(onPage());
  }
}

TEST_F(AntiDisturbPageTest, AScoreOfNothingIsGivenUpAndTheSavedRuleComesBack) {
  auto& page = open();
  ownRuleArrives(0, scoreRule(100));
  page.scoreField().setText("");
  page.onBack();
  settle();
  EXPECT_EQ(topAlert(), "你未设置积分，是否放弃设置？");
  ASSERT_NO_FATAL_FAILURE(pressAlert("放弃"));
  EXPECT_TRUE(updates().empty());
  EXPECT_FALSE(onPage());
  EXPECT_EQ(page.rule(), page.saved());
}

TEST_F(AntiDisturbPageTest, ASilentServiceEndsEachWait) {
  // The rule never comes (another result is no answer): after 20 s the page says so and goes back.
  {
    open();
    ownRuleArrives(2, std::nullopt);
    EXPECT_TRUE(onPage());
    advance(Page::kFetchTimeout);
    EXPECT_TRUE(toasted("获取验证规则超时！"));
    EXPECT_FALSE(onPage());
  }
  // The update is not answered in 5 s: 重试 sends it again, 放弃并返回 restores the rule and leaves.
  auto& page = open();
  ownRuleArrives(0, scoreRule(100));
  page.choose(2);
  page.onBack();
  settle();
  ASSERT_EQ(updates().size(), 1u);
  advance(Page::kSaveTimeout);
  EXPECT_EQ(topAlert(), "保存验证规则超时！");
  ASSERT_NO_FATAL_FAILURE(pressAlert("重试"));
  EXPECT_EQ(updates().size(), 2u);
  EXPECT_EQ(updates()[1].verifytype(), pb::VerifyType2);
  advance(Page::kSaveTimeout);
  ASSERT_NO_FATAL_FAILURE(pressAlert("放弃并返回"));
  EXPECT_FALSE(onPage());
  EXPECT_EQ(page.rule().type, 3);
}

}  // namespace
}  // namespace zorva::app
