// The add-buddy screen against the local service peer's world of users: the rule of each kind, the
// limits (typing and pasting), the answers and the time-outs, the phone-book marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "im/friends/AddBuddyViewController.h"
#include "platform/ui/TextMetrics.h"
#include "service/contacts/FriendInvite.h"
#include "store/DBCenter.h"
#include "tests/im/friends/FriendScreensFixture.h"

namespace zorva::im::test {
namespace {

using namespace std::chrono_literals;

class AddBuddyScreenTest : public FriendScreensTest {
 protected:
  // A fresh screen for the user, with what the previous one left forgotten.
  AddBuddyViewController& openFor(std::int32_t uid) {
    facade.opened.clear();
    toasts->texts.clear();
    auto screen = std::make_shared<AddBuddyViewController>(services());
    screen->setUid(uid);
    return open(screen);
  }
  AddBuddyViewController& openAndWaitForRule(std::int32_t uid) {
    auto& screen = openFor(uid);
    EXPECT_TRUE(waitFor([&] { return !screen.rulePending(); })) << uid;
    return screen;
  }
  int leaves() const { return facade.count("leave add buddy"); }
  std::size_t addRequests() const { return sent(pb::ZProto_TypeImAddBuddyReq).size(); }
  // Whether the world has received the add request with that verification text (and remark, when
  // one is given).
  bool addRequestReceived(const std::string& verify,
                          const std::optional<std::string>& remark = std::nullopt) const {
    const auto requests = sent(pb::ZProto_TypeImAddBuddyReq);
    return std::any_of(requests.begin(), requests.end(), [&](const pb::ZProto& envelope) {
      const auto& request = envelope.imaddbuddyreq();
      return request.verify() == verify && (!remark || request.remark() == *remark);
    });
  }
};

// 返回 leaves the screen at once and sends nothing.
TEST_F(AddBuddyScreenTest, BackLeavesWithoutAsking) {
  login();
  openAndWaitForRule(30002);
  const auto before = addRequests();
  ASSERT_EQ(leaves(), 0);
  auto* back = dynamic_cast<ui::Button*>(driver->byText("返回"));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(driver->tap(*back)) << driver->lastError();
  driver->settle();
  EXPECT_EQ(leaves(), 1);
  EXPECT_EQ(addRequests(), before);
}

TEST_F(AddBuddyScreenTest, EachRuleOfTheWorldsUsers) {
  login();
  struct Case {
    const char* name;
    std::int32_t uid;
    const char* toast;  // "" for none
    const char* firstLabel;
    bool leaves;
  };
  const char* const asked = "请填写验证信息：";
  const Case cases[] = {
      {"no rule set", 30001, "", asked, false},
      {"asks to confirm", 30002, "", asked, false},
      {"nobody", 30003, "此用户拒绝任何人添加", asked, true},
      {"score too low", 30004, "对方要求至少500积分才可加好友", asked, true},
      {"score met", 30007, "", asked, false},
      {"question", 30006, "", "验证问题: 我最喜欢的颜色？", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& screen = openFor(c.uid);
    ASSERT_TRUE(waitFor([&] { return !screen.rulePending(); }));
    EXPECT_FALSE(screen.spinner().shown());
    EXPECT_EQ(screen.firstLabel().text(), c.firstLabel);
    EXPECT_EQ(toasts->texts, *c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{});
    // The page behind a refusal is the add-buddy page as it is drawn, its form in view; but a peer
    // who takes no request leaves nothing to write one with: no keyboard, no typing, no send.
    for (ui::View* form : std::initializer_list<ui::View*>{&screen.memoTextView(), &screen.remarkTextView(),
                                                          &screen.firstLabel(), &screen.submitButton()})
      EXPECT_FALSE(form->hidden());
    EXPECT_EQ(screen.memoTextView().isFirstResponder(), !c.leaves);
    EXPECT_EQ(screen.submitButton().enabled(), !c.leaves);
    if (c.leaves) {
      for (ui::TextView* field : std::initializer_list<ui::TextView*>{&screen.memoTextView(), &screen.remarkTextView()}) {
        EXPECT_FALSE(input().focus(*field) && input().type("x"));
        EXPECT_TRUE(field->text().empty());
      }
      const auto before = addRequests();
      driver->tap(screen.submitButton());
      settle();
      EXPECT_EQ(addRequests(), before) << "nothing is sent";
    }
    advance(1900ms);
    EXPECT_EQ(leaves(), 0);
    advance(200ms);
    EXPECT_EQ(leaves(), c.leaves ? 1 : 0);
  }
}

TEST_F(AddBuddyScreenTest, ARuleAboutAnotherUserIsIgnoredAndNoRuleTimesOutAfterTwentySeconds) {
  login();
  auto& screen = openFor(40001);  // the world does not know this user: no rule comes
  pb::ZProto stray;
  stray.set_uri(pb::ZProto_TypeImBuddyVerifyAck);
  stray.mutable_imbuddyverifyack()->set_result(pb::ImBuddyVerifyAck_Result_Result0);
  stray.mutable_imbuddyverifyack()->set_uid(30003);
  stray.mutable_imbuddyverifyack()->mutable_verify()->set_verifytype(pb::VerifyType2);
  peer.sendEnvelope(stray);
  receivePeerSends();
  driver->settle();
  EXPECT_TRUE(screen.rulePending());
  EXPECT_TRUE(screen.spinner().shown());
  EXPECT_TRUE(toasts->texts.empty());
  advance(19s);
  EXPECT_EQ(leaves(), 0);
  advance(1s);
  EXPECT_EQ(leaves(), 1);
  EXPECT_FALSE(screen.spinner().shown());
  EXPECT_EQ(toasts->texts, std::vector<std::string>{"获取验证规则超时！"});
}

// `uid` is optional in the rule's answer: an answer without it is this screen's, applied at once
// instead of running into the time-out.
TEST_F(AddBuddyScreenTest, ARuleWithoutAUidIsThisScreensRule) {
  login();
  auto& screen = openFor(40001);  // the world does not know this user: only the answer below comes
  pb::ZProto answer;
  answer.set_uri(pb::ZProto_TypeImBuddyVerifyAck);
  answer.mutable_imbuddyverifyack()->set_result(pb::ImBuddyVerifyAck_Result_Result0);
  answer.mutable_imbuddyverifyack()->mutable_verify()->set_verifytype(pb::VerifyType4);
  answer.mutable_imbuddyverifyack()->mutable_verify()->set_question("我的家乡是");
  peer.sendEnvelope(answer);
  ASSERT_TRUE(waitFor([&] { return !screen.rulePending(); }));
  driver->settle();
  EXPECT_FALSE(screen.spinner().shown());
  EXPECT_EQ(screen.firstLabel().text(), "验证问题: 我的家乡是");
  advance(20s);
  EXPECT_EQ(leaves(), 0);
  EXPECT_TRUE(toasts->texts.empty());
}

TEST_F(AddBuddyScreenTest, LimitsCountUtf16UnitsAndRefuseBeforeSending) {
  login();
  auto repeat = [](const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
  };
  struct Case {
    const char* name;
    std::string remark, memo;
    const char* toast;  // "" when sent
  };
  const Case cases[] = {
      {"remark of 20", repeat("好", 20), "", ""},
      {"remark of 21", repeat("好", 21), "", "备注超长，需20字以内"},
      {"remark of 10 pairs is 20 units", repeat("😀", 10), "", ""},
      {"remark of 11 pairs", repeat("😀", 11), "", "备注超长，需20字以内"},
      {"memo of 80", "", repeat("a", 80), ""},
      {"memo of 81", "", repeat("a", 81), "认证信息超长，需80字以内"},
      {"both too long: the remark is told", repeat("好", 21), repeat("a", 81), "备注超长，需20字以内"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& screen = openAndWaitForRule(30002);
    screen.remarkTextView().setText(c.remark);
    screen.memoTextView().setText(c.memo);
    const auto before = addRequests();
    ASSERT_TRUE(driver->tap(screen.submitButton())) << driver->lastError();
    if (*c.toast) {
      EXPECT_EQ(toasts->texts, std::vector<std::string>{c.toast});
      settle();
      EXPECT_EQ(addRequests(), before);
      EXPECT_FALSE(screen.spinner().shown());
    } else {
      ASSERT_TRUE(waitFor([&] { return addRequestReceived(c.memo, c.remark); }));
      EXPECT_EQ(addRequests(), before + 1) << "one request per send";
    }
  }
}

// Each placeholder is drawn whole, where the text typed over it will begin.
TEST_F(AddBuddyScreenTest, PlaceholdersFitAndSitOnTheFirstLineOfTheirTextViews) {
  auto& screen = openFor(30002);
  const std::pair<ui::TextField*, ui::TextView*> pairs[] = {{&screen.memoTextField(), &screen.memoTextView()},
                                                           {&screen.remarkTextField(), &screen.remarkTextView()}};
  for (const auto& [field, view] : pairs) {
    SCOPED_TRACE(field->placeholder());
    const auto& metrics = ui::TextMetrics::shared();
    const ui::Rect f = field->frame(), v = view->frame();
    EXPECT_LE(metrics.size(field->placeholder(), field->font()).width, f.size.width - 2 * ui::TextField::TextInset);
    EXPECT_NEAR(f.origin.x + ui::TextField::TextInset, v.origin.x + ui::TextView::TextInset, 0.5);
    EXPECT_NEAR(f.origin.y + (f.size.height - metrics.lineHeight(field->font())) / 2, v.origin.y + ui::TextView::TextInset, 0.5);
    EXPECT_EQ(field->font().size, view->font().size);
  }
}

TEST_F(AddBuddyScreenTest, TypingAtTheLimitsPastingAndTheReturnKey) {
  login();
  auto& screen = openAndWaitForRule(30002);
  auto& memo = screen.memoTextView();
  auto& remark = screen.remarkTextView();
  memo.setText(std::string(80, 'a'));
  EXPECT_FALSE(memo.replaceRange({80, 0}, "b"));
  EXPECT_TRUE(memo.replaceRange({79, 1}, ""));
  EXPECT_EQ(memo.length16(), 79);
  // A paste below the limit goes in whole; the send then refuses it.
  EXPECT_TRUE(memo.replaceRange({79, 0}, "0123456789"));
  EXPECT_EQ(memo.length16(), 89);
  ASSERT_TRUE(driver->tap(screen.submitButton()));
  EXPECT_EQ(toasts->texts, std::vector<std::string>{"认证信息超长，需80字以内"});
  remark.setText(std::string(20, 'r'));
  EXPECT_FALSE(remark.replaceRange({20, 0}, "s"));
  EXPECT_TRUE(remark.replaceRange({0, 2}, "x"));  // replacing two by one shrinks it
  // The marker cannot be typed or pasted: the rest goes in.
  memo.setText("");
  EXPECT_FALSE(memo.replaceRange({0, 0}, std::string("a") + kPhoneBookMarker + "b"));
  EXPECT_EQ(memo.text(), "ab");
  EXPECT_TRUE(screen.memoTextField().hidden());
  EXPECT_TRUE(memo.replaceRange({0, 2}, ""));
  EXPECT_FALSE(screen.memoTextField().hidden());  // the placeholder is back
  memo.setText("hi");
  // The return key sends instead of adding a line.
  const auto before = addRequests();
  EXPECT_FALSE(memo.replaceRange({2, 0}, "\n"));
  EXPECT_EQ(memo.text(), "hi");
  ASSERT_TRUE(waitFor([&] { return addRequestReceived("hi"); }));
  EXPECT_EQ(addRequests(), before + 1);
}

// Only the submit button and the return key send: the background and the end of editing of the
// placeholder fields neither send, clear nor leave.
TEST_F(AddBuddyScreenTest, TheBackgroundAndTheFieldsEndOfEditingLeaveTheFormAlone) {
  login();
  auto& screen = openAndWaitForRule(30002);
  screen.memoTextView().setText("hi");
  screen.remarkTextView().setText("老同学");
  const auto before = addRequests();
  screen.backgroundTap();
  screen.textFieldDoneEditing(screen.memoTextField());
  screen.textFieldDoneEditing(screen.remarkTextField());
  settle();
  EXPECT_EQ(screen.memoTextView().text(), "hi");
  EXPECT_EQ(screen.remarkTextView().text(), "老同学");
  EXPECT_EQ(addRequests(), before);
  EXPECT_EQ(leaves(), 0);
  ASSERT_TRUE(driver->tap(screen.submitButton()));
  ASSERT_TRUE(waitFor([&] { return addRequestReceived("hi", "老同学"); }));
}

TEST_F(AddBuddyScreenTest, EachAnswerOfTheService) {
  login();
  struct Case {
    const char* name;
    std::int32_t uid;
    const char* memo;
    const char* toast;  // "" for none
    bool leaves;
  };
  const Case cases[] = {
      {"a buddy at once: the screens showing the peer say so", 30007, "hi", "", true},
      // The peer's confirmation is awaited alike with or without a question.
      {"the peer confirms later, no question asked", 30002, "hi", "回答问题正确，等待对方确认", true},
      {"right answer", 30006, "蓝色", "回答问题正确，等待对方确认", true},
      {"wrong answer", 30006, "红色", "回答问题错误，加好友失败", false},
      {"score too low", 30004, "hi", "您的积分不够，加好友失败", false},
      {"refused (no rule came: the send ends the wait)", 40001, "hi", "添加好友失败", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& screen = c.uid == 40001 ? openFor(c.uid) : openAndWaitForRule(c.uid);
    toasts->texts.clear();
    screen.memoTextView().setText(c.memo);
    screen.addBuddyOKButtonPressed();
    EXPECT_EQ(screen.spinner().text(), "正在提交验证信息...");
    EXPECT_FALSE(screen.rulePending());
    ASSERT_TRUE(waitFor([&] { return !screen.spinner().shown(); }));
    EXPECT_EQ(toasts->texts, *c.toast ? std::vector<std::string>{c.toast} : std::vector<std::string>{});
    advance(400ms);
    EXPECT_EQ(leaves(), 0);
    advance(200ms);
    EXPECT_EQ(leaves(), c.leaves ? 1 : 0);
    EXPECT_EQ(screen.statusLabel().text(), "");
    const auto request = sent(pb::ZProto_TypeImAddBuddyReq).back().imaddbuddyreq();
    EXPECT_EQ(request.inviteduid(), static_cast<std::uint32_t>(c.uid));
    EXPECT_EQ(request.verify(), c.memo);  // not a phone-book contact: no marker, no number
    EXPECT_FALSE(request.has_phonenumber());
    EXPECT_EQ(pending.back(), c.uid);
  }
}

// No answer in 2 s: still signed in, the request stands (sent, pending in the history) and the
// screen leaves without a word of failure; signed out meanwhile, the screen says the text did not
// go and stays.
TEST_F(AddBuddyScreenTest, SilenceIsATimeOutAndTheRuleTimerIsNotLeftBehind) {
  struct Case {
    const char* name;
    bool logOutMeanwhile;
    const char* status;
    int leaves;
  };
  const Case cases[] = {
      {"still signed in", false, "", 1},
      {"signed out meanwhile", true, "验证信息发送失败！", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!biz->state.loginedSuccess) login();
    world.setSilent(pb::ZProto_TypeImAddBuddyReq, true);
    auto& screen = openFor(40001);  // no rule comes either
    ASSERT_TRUE(screen.rulePending());
    screen.memoTextView().setText("hi");
    screen.addBuddyOKButtonPressed();
    EXPECT_EQ(screen.spinner().text(), "正在提交验证信息...");
    // An answer about another user does not end the wait.
    pb::ZProto stray;
    stray.set_uri(pb::ZProto_TypeImAddBuddyAck);
    stray.mutable_imaddbuddyack()->set_inviteduid(30001);
    stray.mutable_imaddbuddyack()->set_response(pb::ImAddBuddyAck_Response_Response1);
    peer.sendEnvelope(stray);
    receivePeerSends();
    driver->settle();
    EXPECT_TRUE(screen.spinner().shown());
    if (c.logOutMeanwhile) biz->logout();
    advance(1900ms);
    EXPECT_TRUE(screen.spinner().shown());
    EXPECT_EQ(leaves(), 0);
    advance(100ms);
    EXPECT_FALSE(screen.spinner().shown());
    EXPECT_FALSE(screen.spinner().timer().running());
    EXPECT_EQ(screen.statusLabel().text(), c.status);
    EXPECT_EQ(leaves(), c.leaves);
    // The request stands in the history as sent by the user.
    const auto history = store.store->GetFriendHistoryByMe();
    ASSERT_TRUE(history);
    EXPECT_TRUE(std::any_of(history->begin(), history->end(), [](const auto& row) { return row.uid == 40001; }));
    // The rule's 20 s are over too: nothing more happens.
    advance(30s);
    EXPECT_EQ(leaves(), c.leaves);
    EXPECT_TRUE(toasts->texts.empty());
  }
}

TEST_F(AddBuddyScreenTest, APhoneBookContactIsAskedWithTheMarkerAndTheBoundNumber) {
  login();
  givePhoneBook({phoneContact("小雪", "13912340002", 30002, 1), phoneContact("王阿姨", "13700001111", 0, 0),
                 phoneContact("雪儿", "13912349999", 30002, 1)});
  store.store->WriteParam("PhoneBindToZorva", std::string("13800000000"));
  // No answer: the request stays in the history (an acceptance would turn it into a buddy).
  world.setSilent(pb::ZProto_TypeImAddBuddyReq, true);
  auto& screen = openFor(30002);
  EXPECT_FALSE(screen.spinner().shown());
  EXPECT_FALSE(screen.rulePending());
  EXPECT_EQ(screen.remarkTextView().text(), "雪儿");  // the later contact's name
  EXPECT_TRUE(screen.remarkTextField().hidden());
  EXPECT_FALSE(screen.phoneBookFriendStatusLabel().hidden());
  EXPECT_FALSE(screen.phonebookFriendStatusImageView().hidden());
  EXPECT_EQ(screen.phoneBookFriendStatusLabel().text(), "TA是你的手机联系人");
  screen.memoTextView().setText("hi");
  screen.addBuddyOKButtonPressed();
  ASSERT_TRUE(waitFor([&] { return !sent(pb::ZProto_TypeImAddBuddyReq).empty(); }));
  EXPECT_TRUE(sent(pb::ZProto_TypeImBuddyVerifyReq).empty());
  const auto request = sent(pb::ZProto_TypeImAddBuddyReq).back().imaddbuddyreq();
  EXPECT_EQ(request.verify(), std::string("hi") + kPhoneBookMarker);
  EXPECT_EQ(request.phonenumber(), "13800000000");
  EXPECT_EQ(request.remark(), "雪儿");
  // The history keeps the text as typed, in seconds since 1970 like the invitations.
  const auto history = store.store->GetFriendHistoryByMe();
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ(history->front().uid, 30002);
  EXPECT_EQ(history->front().inviteText, "hi");
  EXPECT_EQ(history->front().inviteTime, 1'600'000'000);
  EXPECT_EQ(pending, std::vector<std::int32_t>{30002});
}

}  // namespace
}  // namespace zorva::im::test
