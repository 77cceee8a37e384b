#include "recordings/ui/PublishAudioRecordController.h"

#include <algorithm>

#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Button.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr double kPublishBarHeight = 44;
constexpr double kTagRowHeight = 30, kTagWidth = 64, kTagGap = 8;

RecordingScreensHost& publishHost() { return RecordingScreensHost::shared(); }

}  // namespace

PublishAudioRecordController::PublishAudioRecordController() : ui::ViewController("PublishAudioRecordController") {}

PublishAudioRecordController::~PublishAudioRecordController() {
  if (clipSlider_) clipSlider_->signalEditingAudio().disconnectAll(this);
  SignalSocTagListAck::defaultInstance().disconnectAll(this);
}

std::string PublishAudioRecordController::tipFor(std::int32_t from) {
  switch (from) {
    case 2: return "请完善描述信息";
    case 3: return "达到最大时长，你可以将其分享给好友";
    default: return "录音完毕，你可以将其分享给好友";
  }
}

void PublishAudioRecordController::setFileName(const std::string& fileName) {
  fileName_ = fileName;
  if (clipSlider_) clipSlider_->setFileName(fileName_);
}

void PublishAudioRecordController::setPreRecordTimeInterval(std::int32_t seconds) {
  preRecordTimeInterval_ = seconds;
  if (clipSlider_) clipSlider_->setPreRecordTimeInterval(seconds);
}

void PublishAudioRecordController::setFrom(std::int32_t from) {
  from_ = from;
  if (tipLabel_ && !listening_) tipLabel_->setText(tipFor(from_));
}

void PublishAudioRecordController::onEditingAudio(const std::int32_t& what) {
  if (what != AudioClipSliderContainer::kPlaying && what != AudioClipSliderContainer::kStopped) return;
  listening_ = what == AudioClipSliderContainer::kPlaying;
  if (listening_ && titleField_) titleField_->resignFirstResponder();
  if (!tipLabel_) return;
  tipLabel_->setText(listening_ ? kListening : tipFor(from_));
  tipLabel_->setTextColor(listening_ ? c::brand : c::text);
}

void PublishAudioRecordController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  const double width = frame.size.width;
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, frame.size.height));
  root->setBackgroundColor(c::page);
  auto [bar, back] = recui::titleBar(width, kPublishBarHeight, "发布录音");
  root->addSubview(bar);
  backButton_ = back;
  backButton_->addAction([this](ui::Control&) { backButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  // 发布 at the bar's end, where no keyboard covers it.
  publishButton_ = recui::button(ui::Rect::make(width - 60, 7, 52, 30), "发布", "bg_common_right_btn");
  publishButton_->addAction([this](ui::Control&) { publishButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  bar->addSubview(publishButton_);

  page_ = std::make_shared<ui::View>(ui::Rect::make(0, kPublishBarHeight, width, frame.size.height - kPublishBarHeight));
  root->insertSubviewBelowSubview(page_, bar.get());
  double y = 16;
  tipLabel_ = recui::label(ui::Rect::make(16, y, width - 32, 20), ui::style::fontSize::body, c::text);
  tipLabel_->setText(tipFor(from_));
  page_->addSubview(tipLabel_);
  y += 32;
  titleField_ = std::make_shared<ui::TextField>(ui::Rect::make(16, y, width - 32, 36));
  titleField_->setPlaceholder("给录音起个名字");
  titleField_->setBackgroundColor(c::surface);
  titleField_->returnKeyType = ui::ReturnKeyType::Done;
  titleField_->setDelegate(std::static_pointer_cast<PublishAudioRecordController>(shared_from_this()));
  page_->addSubview(titleField_);
  y += 52;
  clipSlider_ = std::make_shared<AudioClipSliderContainer>(
      ui::Rect::make((width - AudioClipSliderContainer::kEditorWidth) / 2, y, AudioClipSliderContainer::kEditorWidth,
                     AudioClipSliderContainer::kEditorHeight));
  page_->addSubview(clipSlider_);
  // The tags under the clip editor: with the keyboard up, the name and 试听 stay in sight.
  y += AudioClipSliderContainer::kEditorHeight + 10;
  tagRow_ = std::make_shared<ui::View>(ui::Rect::make(16, y, width - 32, kTagRowHeight));
  page_->addSubview(tagRow_);
  clipSlider_->signalEditingAudio().connect(std::static_pointer_cast<PublishAudioRecordController>(shared_from_this()),
                                            &PublishAudioRecordController::onEditingAudio);
  // The name is typed with the clip editor's 试听 in sight.
  avoider_ = std::make_unique<ui::KeyboardAvoider>(root, [this](const ui::View&) -> ui::View* { return clipSlider_.get(); });
  setView(root);
  clipSlider_->setPreRecordTimeInterval(preRecordTimeInterval_);
  if (!fileName_.empty()) clipSlider_->setFileName(fileName_);
  SignalSocTagListAck::defaultInstance().connect(std::static_pointer_cast<PublishAudioRecordController>(shared_from_this()),
                                                 &PublishAudioRecordController::onTagListAck);
  showTags();
  auto* files = publishHost().fileService();
  if (auto* soc = publishHost().socBiz(); soc && (!files || !files->getTagList())) soc->queryTagList();
}

void PublishAudioRecordController::onTagListAck() { showTags(); }

void PublishAudioRecordController::showTags() {
  if (!tagRow_) return;
  for (const auto& button : tagButtons_) button->removeFromSuperview();
  tagButtons_.clear();
  auto* files = publishHost().fileService();
  const auto tags = files ? files->getTagList().value_or(std::vector<RecordingTag>{}) : std::vector<RecordingTag>{};
  double x = 0;
  for (const auto& tag : tags) {
    if (tag.tagId == 0 || !tag.tagValue || x + kTagWidth > tagRow_->bounds().size.width) continue;
    auto button = std::make_shared<ui::Button>(ui::Rect::make(x, 0, kTagWidth, kTagRowHeight));
    button->setTitle(*tag.tagValue, ui::ControlState::Normal);
    button->setTitleColor(c::brand, ui::ControlState::Normal);
    button->setTitleColor(c::textOnBrand, ui::ControlState::Selected);
    button->setTag(tag.tagId);
    const std::int32_t id = tag.tagId;
    button->addAction([this, id](ui::Control&) { tagPressed(id); }, ui::ControlEvent::TouchUpInside);
    tagRow_->addSubview(button);
    tagButtons_.push_back(std::move(button));
    x += kTagWidth + kTagGap;
  }
  // A chosen tag that the service no longer lists is no choice.
  if (std::none_of(tagButtons_.begin(), tagButtons_.end(), [this](const auto& b) { return b->tag() == tagId_; }))
    tagId_ = 0;
  for (const auto& button : tagButtons_) {
    button->setSelected(button->tag() == tagId_);
    button->setBackgroundColor(button->tag() == tagId_ ? c::brand : c::surface);
  }
}

void PublishAudioRecordController::tagPressed(std::int32_t tagId) {
  tagId_ = tagId_ == tagId ? 0 : tagId;
  for (const auto& button : tagButtons_) {
    button->setSelected(button->tag() == tagId_);
    button->setBackgroundColor(button->tag() == tagId_ ? c::brand : c::surface);
  }
}

void PublishAudioRecordController::closeTake() {
  if (clipSlider_) clipSlider_->setFileName(std::nullopt);
}

void PublishAudioRecordController::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
  if (avoider_) avoider_->backgroundTapped();
  ui::ViewController::touchesEnded(touches, event);
}

bool PublishAudioRecordController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  return true;
}

void PublishAudioRecordController::publishButtonPressed() {
  (void)view();
  titleField_->resignFirstResponder();
  auto& host = publishHost();
  if (clipSlider_->stopTimeInterval() - clipSlider_->startTimeInterval() <= kShortestStretch) {
    if (host.warning) host.warning(kTooShort);
    return;
  }
  if (host.needFilter && host.needFilter(titleField_->text())) {
    if (host.warning) host.warning(kSensitive);
    return;
  }
  const auto path = clipSlider_->exportFile();
  if (!path) {
    if (host.warning) host.warning(kFailed);
    return;
  }
  if (auto* files = host.fileService()) {
    auto meta = files->getRecordingMetaInfo(*path).value_or(RecordingInfoCoder{});
    const std::string typed = titleField_->text();
    meta.title = typed.empty() ? std::string(kDefaultTitle) : typed;
    meta.tagId = tagId_;
    files->saveRecordingMetaInfo(meta, *path);
  }
  closeTake();
  if (!host.upload || !host.upload(*path)) {
    Utils::logf(LogModule::kUserList, LogLevel::kError, "the upload of {} did not start", *path);
    if (host.warning) host.warning(kFailed);
    return;
  }
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "publishing {}", *path);
  const Value published = {{"path", fileName_}};
  auto keep = shared_from_this();
  auto* facade = getStaticSwitchViewController();
  // At once: the own list's page comes next, and two transitions at a time would overlap.
  if (facade) facade->popAndShowViewFromStackNoAnimated();
  NotificationCenter::defaultCenter().post(kTakePublishedNotification, this, published);
  // The user lands on his own recordings, where the upload under way shows as the list's first row.
  if (facade) facade->switchToRecordingViewControllerOnMyTab(true);
}

void PublishAudioRecordController::backButtonPressed() {
  closeTake();
  if (auto* facade = getStaticSwitchViewController()) facade->popAndShowViewFromStack();
}

}  // namespace zorva
