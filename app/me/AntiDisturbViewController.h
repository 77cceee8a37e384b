#pragma once

// The own anti-disturb page: who may ask the signed-in user to be a buddy. Each time it opens it
// asks the service for the own rule (20 s to answer, else it says so and goes back), names it
// below the choices ("当前规则：…") and marks the chosen choice with a check and a tinted row; a tap
// on another choice moves the mark there. The choices: a verification text, a least score (its
// number below the choice), a question (one of four, the answer and a check box below the choice)
// or nobody. Going back sends the rule only when it differs from the one the service gave; an
// unfinished score or question rule asks first whether to give it up. The update waits 5 s for its
// answer, then offers to retry or to give up. The rule is held only here, in memory. Main thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/friends/FriendScreensKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class ImBiz;
}

namespace zorva::app {

class AntiDisturbMainViewController : public ui::ViewController,
                                      public ImBizNotificationToUIDelegate,
                                      public ui::AlertViewDelegate,
                                      public ui::TextFieldDelegate,
                                      public SwitchableScreen {
  ZORVA_UI_CLASS(AntiDisturbMainViewController, ViewController)
 public:
  static constexpr const char* kTitle = "防打扰设置";
  static constexpr auto kFetchTimeout = std::chrono::seconds(20);
  static constexpr auto kSaveTimeout = std::chrono::seconds(5);
  // The choices by rule type; type 0 is never offered.
  static constexpr const char* kChoiceText = "需要填写验证信息";
  static constexpr const char* kChoiceScore = "设置积分限制";
  static constexpr const char* kChoiceQuestion = "需要回答问题";
  static constexpr const char* kChoiceNobody = "拒绝任何人添加";
  static constexpr const char* kQuestions[] = {"我的家乡是", "我的游戏职业是", "我的真实名字", "我的手机号码"};

  // The rule as the page holds it.
  struct Rule {
    std::int32_t type = 0;
    std::int32_t minExp = 0;
    std::optional<std::string> question;
    std::optional<std::string> answer;
    bool checkWhenRight = false;
    bool operator==(const Rule&) const = default;
  };

  struct Services {
    std::shared_ptr<ImBiz> biz;
    std::function<SwitchViewPort*()> facade;
  };

  explicit AntiDisturbMainViewController(Services services);
  ~AntiDisturbMainViewController() override;

  void loadView() override;
  // Asks the service for the own rule; the opener calls it each time the page opens.
  void fetchLatestSettingFromServer() override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
  bool textFieldShouldReturn(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;

  void choose(std::int32_t type);
  void chooseQuestion(const std::string& question);
  void onCheckWhenRight();
  void onBack();

  const Rule& rule() const { return rule_; }
  const Rule& saved() const { return saved_; }
  ui::Button& choiceButton(std::int32_t type);
  ui::TextField& scoreField() { return *score_; }
  // "当前规则：" and the rule the service holds (empty until it has answered).
  ui::Label& currentRuleLabel() { return *current_; }
  // The check beside the chosen choice (hidden while none is chosen).
  ui::Label& checkMark() { return *checkMark_; }
  ui::TextField& answerField() { return *answer_; }
  // The question rule's caption and its fixed questions, in order.
  ui::Label& questionCaption() { return *questionCaption_; }
  ui::Button& questionButton(std::size_t index) { return *questions_.at(index); }
  const im::WaitOverlay& spinner() const { return spinner_; }

 private:
  // The choice's title of a rule type ("未设置" for none).
  static const char* choiceTitle(std::int32_t type);
  // Whether leaving must send: the type changed, or what the type uses.
  bool differsFromSaved() const;
  void send();
  void leave();
  void giveUpAndLeave();
  void redraw();
  void readFields();
  void ask(const std::string& title, std::vector<std::string> buttons);

  Services services_;
  Rule rule_, saved_;
  bool fetching_ = false, saving_ = false, fetched_ = false;
  im::WaitOverlay spinner_;
  std::shared_ptr<ui::Label> questionCaption_, current_, checkMark_;
  std::shared_ptr<ui::Button> check_;
  std::vector<std::shared_ptr<ui::Button>> choices_, questions_;
  std::shared_ptr<ui::TextField> score_, answer_;
};

}  // namespace zorva::app
