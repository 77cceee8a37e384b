#include "app/me/AntiDisturbViewController.h"

#include <fmt/format.h>

#include <charconv>

#include "app/account/PhoneBindingKit.h"
#include "app/me/MePage.h"
#include "platform/ui/Style.h"
#include "platform/ui/Toaster.h"
#include "protocol/messages/buddy/Buddy.pb.h"
#include "service/biz/ImBiz.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr std::int32_t kChoiceTypes[] = {1, 3, 4, 2};
constexpr Rect kOverlayFrame = Rect::make(0, 44, 320, 416);
constexpr double kChoiceTop = 54, kChoiceStep = 40, kChoiceHeight = 34;
// Below the four choices: the service's rule named, then what the score and question rules take.
constexpr double kCurrentTop = kChoiceTop + 4 * kChoiceStep;
constexpr double kDetailTop = kCurrentTop + 30;
constexpr const char* kCurrentPrefix = "当前规则：";
constexpr const char* kGiveUp = "放弃";
constexpr const char* kGoOn = "继续设置";
constexpr const char* kRetry = "重试";
constexpr const char* kGiveUpAndBack = "放弃并返回";
constexpr const char* kSaveTimedOut = "保存验证规则超时！";

std::int32_t parseScore(const std::string& text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value <= INT32_MAX ? static_cast<std::int32_t>(value)
                                                                                       : 0;
}

}  // namespace

AntiDisturbMainViewController::AntiDisturbMainViewController(Services services) : services_(std::move(services)) {}

AntiDisturbMainViewController::~AntiDisturbMainViewController() {
  if (services_.biz) services_.biz->removeListener(this);
}

void AntiDisturbMainViewController::loadView() {
  auto root = makeMePage(kTitle, [this] { onBack(); });
  const char* titles[] = {kChoiceText, kChoiceScore, kChoiceQuestion, kChoiceNobody};
  for (std::size_t i = 0; i < 4; ++i) {
    auto button = makeButton(Rect::make(15, kChoiceTop + kChoiceStep * static_cast<double>(i), 290, kChoiceHeight), titles[i]);
    button->setTitleColor(style::color::text, ControlState::Normal);
    button->setTitleColor(style::color::link, ControlState::Selected);
    button->addAction([this, type = kChoiceTypes[i]](Control&) { choose(type); }, ControlEvent::TouchUpInside);
    root->addSubview(button);
    choices_.push_back(button);
  }
  checkMark_ = makeLabel(Rect::make(270, kChoiceTop, 30, kChoiceHeight), "✓", 20, style::color::link);
  checkMark_->setFont(Font::boldSystem(20));
  root->addSubview(checkMark_);
  current_ = makeLabel(Rect::make(15, kCurrentTop, 290, 22), "", 14, style::color::textSecondary);
  root->addSubview(current_);
  // What the score and the question rules take, below the choices.
  auto self = std::static_pointer_cast<AntiDisturbMainViewController>(shared_from_this());
  score_ = makeField(Rect::make(15, kDetailTop, 290, 34), "请输入允许加你为好友的最低积分");
  score_->setDelegate(self);
  root->addSubview(score_);
  questionCaption_ = makeLabel(Rect::make(15, kDetailTop, 290, 20), "需要对方正确回答我的问题", 14, style::color::textSecondary);
  root->addSubview(questionCaption_);
  for (std::size_t i = 0; i < std::size(kQuestions); ++i) {
    auto button = makeButton(Rect::make(15 + 148 * static_cast<double>(i % 2), kDetailTop + 24 + 36 * static_cast<double>(i / 2), 142, 30),
                             kQuestions[i]);
    // Marked as the rule choices are: the chosen question in the link colour on the tint.
    button->setTitleColor(style::color::text, ControlState::Normal);
    button->setTitleColor(style::color::link, ControlState::Selected);
    button->addAction([this, question = std::string(kQuestions[i])](Control&) { chooseQuestion(question); },
                      ControlEvent::TouchUpInside);
    root->addSubview(button);
    questions_.push_back(button);
  }
  answer_ = makeField(Rect::make(15, kDetailTop + 100, 290, 34), "在此输入设置答案");
  answer_->setDelegate(self);
  root->addSubview(answer_);
  check_ = makeButton(Rect::make(15, kDetailTop + 142, 290, 30), "");
  check_->addAction([this](Control&) { onCheckWhenRight(); }, ControlEvent::TouchUpInside);
  root->addSubview(check_);
  setView(root);
  redraw();
}

const char* AntiDisturbMainViewController::choiceTitle(std::int32_t type) {
  switch (type) {
    case 1: return kChoiceText;
    case 2: return kChoiceNobody;
    case 3: return kChoiceScore;
    case 4: return kChoiceQuestion;
    default: return "未设置";
  }
}

Button& AntiDisturbMainViewController::choiceButton(std::int32_t type) {
  for (std::size_t i = 0; i < 4; ++i)
    if (kChoiceTypes[i] == type) return *choices_.at(i);
  return *choices_.front();
}

void AntiDisturbMainViewController::fetchLatestSettingFromServer() {
  if (!services_.biz) return;
  if (!isViewLoaded()) view();
  services_.biz->addProtocolListener(std::static_pointer_cast<AntiDisturbMainViewController>(shared_from_this()),
                                     {pb::ZProto_TypeImMyBuddyVerifyAck, pb::ZProto_TypeImUpdateMyBuddyVerifyAck});
  fetching_ = true;
  services_.biz->GetMyBuddyVerifyMethod();
  spinner_.show(view(), kOverlayFrame, "获取验证规则...");
  spinner_.timer().start(services_.biz->mainLoop(), kFetchTimeout, false, [this] {
    fetching_ = false;
    spinner_.close();
    warn("获取验证规则超时！");
    onBack();
  });
}

void AntiDisturbMainViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  if (uri == pb::ZProto_TypeImMyBuddyVerifyAck) {
    // Another result is left to the time-out.
    if (!fetching_ || result != 0) return;
    fetching_ = false;
    spinner_.close();
    const auto* ack = data.empty() ? nullptr : std::any_cast<pb::ImMyBuddyVerifyAck>(&data.front());
    if (!ack || !ack->has_verify()) return;
    const auto& verify = ack->verify();
    rule_.type = verify.verifytype();
    rule_.minExp = static_cast<std::int32_t>(verify.minexp());
    rule_.question = verify.has_question() ? std::optional(verify.question()) : std::nullopt;
    rule_.answer = verify.has_answer() ? std::optional(verify.answer()) : std::nullopt;
    rule_.checkWhenRight = verify.checkwhenright();
    saved_ = rule_;
    fetched_ = true;
    redraw();
    return;
  }
  if (uri != pb::ZProto_TypeImUpdateMyBuddyVerifyAck || !saving_) return;
  saving_ = false;
  spinner_.close();
  if (result != 0) {
    warn("防打扰设置失败！");
    return;
  }
  Toaster::showOK("防打扰设置成功！");
  saved_ = rule_;
  leave();
}

void AntiDisturbMainViewController::choose(std::int32_t type) {
  readFields();
  rule_.type = type;
  redraw();
}

void AntiDisturbMainViewController::chooseQuestion(const std::string& question) {
  readFields();
  rule_.question = question;
  redraw();
}

void AntiDisturbMainViewController::onCheckWhenRight() {
  readFields();
  rule_.checkWhenRight = !rule_.checkWhenRight;
  redraw();
}

void AntiDisturbMainViewController::readFields() {
  if (!score_) return;
  rule_.minExp = parseScore(score_->text());
  const std::string answer = answer_->text();
  if (!answer.empty() || rule_.answer) rule_.answer = answer;
}

void AntiDisturbMainViewController::redraw() {
  if (!score_) return;
  checkMark_->setHidden(true);
  for (std::size_t i = 0; i < 4; ++i) {
    const bool chosen = kChoiceTypes[i] == rule_.type;
    choices_[i]->setSelected(chosen);
    choices_[i]->setBackgroundColor(chosen ? style::color::brandTint : style::color::surface);
    if (!chosen) continue;
    auto frame = checkMark_->frame();
    frame.origin.y = choices_[i]->frame().origin.y;
    checkMark_->setFrame(frame);
    checkMark_->setHidden(false);
  }
  current_->setText(fetched_ ? kCurrentPrefix + std::string(choiceTitle(saved_.type)) : std::string());
  score_->setHidden(rule_.type != 3);
  score_->setText(rule_.minExp != 0 ? std::to_string(rule_.minExp) : std::string());
  const bool asking = rule_.type == 4;
  questionCaption_->setHidden(!asking);
  for (std::size_t i = 0; i < questions_.size(); ++i) {
    questions_[i]->setHidden(!asking);
    const bool chosen = rule_.question && *rule_.question == kQuestions[i];
    questions_[i]->setSelected(chosen);
    questions_[i]->setBackgroundColor(chosen ? style::color::brandTint : style::color::surface);
  }
  answer_->setHidden(!asking);
  answer_->setText(rule_.answer.value_or(""));
  check_->setHidden(!asking);
  check_->setTitle(fmt::format("{} 回答正确后仍需我确认", rule_.checkWhenRight ? "☑" : "☐"), ControlState::Normal);
}

bool AntiDisturbMainViewController::textFieldShouldReturn(TextField& field) {
  readFields();
  if (&field == score_.get() && rule_.minExp == 0) {
    warn("请输入最低积分！");
    return false;
  }
  if (&field == answer_.get()) {
    if (!rule_.question) {
      warn("请选择问题！");
      return false;
    }
    if (rule_.answer.value_or("").empty()) {
      warn("请输入答案！");
      return false;
    }
  }
  field.resignFirstResponder();
  return true;
}

void AntiDisturbMainViewController::textFieldDidEndEditing(TextField&) { readFields(); }

bool AntiDisturbMainViewController::differsFromSaved() const {
  if (rule_.type != saved_.type) return true;
  if (rule_.type == 3) return rule_.minExp != saved_.minExp;
  if (rule_.type == 4)
    return rule_.question != saved_.question || rule_.answer != saved_.answer ||
           rule_.checkWhenRight != saved_.checkWhenRight;
  return false;
}

void AntiDisturbMainViewController::onBack() {
  if (saving_) return;
  readFields();
  if (!differsFromSaved()) {
    leave();
    return;
  }
  if (rule_.type == 3 && rule_.minExp == 0) return ask("你未设置积分，是否放弃设置？", {kGiveUp, kGoOn});
  if (rule_.type == 4 && !rule_.question) return ask("你未选择问题，是否放弃设置？", {kGiveUp, kGoOn});
  if (rule_.type == 4 && rule_.answer.value_or("").empty()) return ask("你未输入问题答案，是否放弃设置？", {kGiveUp, kGoOn});
  send();
}

void AntiDisturbMainViewController::send() {
  if (!services_.biz) return;
  saving_ = true;
  spinner_.show(view(), kOverlayFrame, "正在保存设置");
  services_.biz->ImUpdateMyBuddyVerifyMethod(static_cast<pb::VerifyType>(rule_.type), rule_.minExp, rule_.question,
                                             rule_.answer, rule_.checkWhenRight);
  spinner_.timer().start(services_.biz->mainLoop(), kSaveTimeout, false, [this] {
    saving_ = false;
    spinner_.close();
    ask(kSaveTimedOut, {kRetry, kGiveUpAndBack});
  });
}

void AntiDisturbMainViewController::ask(const std::string& title, std::vector<std::string> buttons) {
  auto self = std::static_pointer_cast<AntiDisturbMainViewController>(shared_from_this());
  std::make_shared<AlertView>(title, "", self, std::nullopt, std::move(buttons))->show();
}

void AntiDisturbMainViewController::clickedButtonAtIndex(AlertView& alert, int index) {
  const std::string chosen = alert.buttonTitleAtIndex(index);
  if (chosen == kRetry) send();
  if (chosen == kGiveUp || chosen == kGiveUpAndBack) giveUpAndLeave();
}

void AntiDisturbMainViewController::giveUpAndLeave() {
  rule_ = saved_;
  redraw();
  leave();
}

void AntiDisturbMainViewController::leave() {
  fetching_ = false;
  spinner_.close();
  if (services_.biz) services_.biz->removeListener(this);
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->popAndShowViewFromStack();
}

}  // namespace zorva::app
