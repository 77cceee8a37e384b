// The friend-request rule "需要回答问题" on the Me tab's 防打扰设置: going back before a question
// is chosen asks whether to give up (continuing keeps the page), then a question, its answer and
// "回答正确后仍需我确认" are chosen; going back saves the rule at the service, and opened again the
// page shows the rule the service keeps. A least score chosen without a score and given up sends
// nothing.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"

namespace zorva::journeys {
namespace {

class AntiDisturbQuestionJourney : public Journey {};

TEST_F(AntiDisturbQuestionJourney, AQuestionItsAnswerAndTheConfirmationAreKeptByTheService) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));
  ASSERT_TRUE(tap("防打扰设置"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));
  ASSERT_TRUE(waitFor("当前规则：需要填写验证信息"));  // the rule the service holds

  ASSERT_TRUE(tap("需要回答问题"));
  ASSERT_TRUE(waitFor("需要对方正确回答我的问题"));
  // Back before a question is chosen: asked, and continuing stays on the page.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("你未选择问题，是否放弃设置？"));
  ASSERT_TRUE(pressAlertButton("继续设置"));
  ASSERT_TRUE(waitUntilGone("你未选择问题，是否放弃设置？"));
  ASSERT_TRUE(shows("需要对方正确回答我的问题"));

  ASSERT_TRUE(tap("我的家乡是"));
  ASSERT_TRUE(typeInto("在此输入设置答案", "江城"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(tap("☐ 回答正确后仍需我确认"));
  ASSERT_TRUE(waitFor("☑ 回答正确后仍需我确认"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitForWorld("own rule set to type 4, 我的家乡是 江城"));
  ASSERT_TRUE(waitFor("防打扰设置成功！"));
  ASSERT_TRUE(waitUntilGone("防打扰设置成功！"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));

  // Opened again: the service's rule, with the confirmation it keeps.
  ASSERT_TRUE(tap("防打扰设置"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));
  ASSERT_TRUE(waitFor("当前规则：需要回答问题"));
  ASSERT_TRUE(waitFor("☑ 回答正确后仍需我确认"));
  ASSERT_TRUE(shows("江城"));

  // A least score chosen and none typed: going back asks, and giving up leaves the rule the
  // service keeps; nothing is sent.
  const auto deedsBefore = world().deeds().size();
  ASSERT_TRUE(tap("设置积分限制"));
  ASSERT_TRUE(waitFor("请输入允许加你为好友的最低积分"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("你未设置积分，是否放弃设置？"));
  ASSERT_TRUE(pressAlertButton("放弃"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));
  ASSERT_TRUE(tap("防打扰设置"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));
  ASSERT_TRUE(waitFor("当前规则：需要回答问题"));
  const auto deeds = world().deeds();
  for (auto i = deedsBefore; i < deeds.size(); ++i) EXPECT_EQ(deeds[i].find("own rule set"), std::string::npos) << deeds[i];
}

}  // namespace
}  // namespace zorva::journeys
