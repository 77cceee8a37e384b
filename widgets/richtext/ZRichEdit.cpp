#include "widgets/richtext/ZRichEdit.h"

#include <algorithm>
#include <typeinfo>

#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Text.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/richtext/LinkViews.h"
#include "widgets/richtext/RichTextMeasure.h"
#include "widgets/richtext/RichTextPorts.h"
#include "widgets/richtext/VoiceNotePorts.h"
#include "widgets/richtext/VoiceNoteViews.h"

namespace zorva::ui {

namespace {

constexpr const char* kBrowserTitle = "查看页面";
constexpr std::string_view kWebScheme = "http://";
constexpr std::string_view kSecureWebScheme = "https://";
constexpr const char* kImageAction = "kDownloadImImageNotification";
constexpr const char* kColonyClickToLoad = "icon_qun_loadimage";
constexpr const char* kClickToLoad = "icon_conv_img_downloading.png";
constexpr const char* kColonyLoading = "icon_qun_loadingimage.png";
constexpr const char* kLoading = "icon_conv_img_downloading1.png";

Value downloadValues(std::int32_t taskId, std::int32_t userId) {
  return Value{{"key_task_id", taskId}, {"key_user_id", userId}};
}

}  // namespace

std::shared_ptr<ZRichEdit> ZRichEdit::initMinWidth(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t feature) {
  auto view = std::make_shared<ZRichEdit>(minWidth, maxWidth, feature);
  auto recognizer = std::make_shared<LongPressGestureRecognizer>();
  std::weak_ptr<ZRichEdit> weak = view;
  recognizer->addTarget(view, [weak](GestureRecognizer& r) {
    if (auto self = weak.lock()) self->longPress(r);
  });
  view->addGestureRecognizer(recognizer);
  return view;
}

ZRichEdit::ZRichEdit(std::int32_t minWidth, std::int32_t maxWidth, std::int32_t feature)
    : View(Rect{}), mMinWidth(minWidth), mMaxWidth(maxWidth), mFeature(feature) {}

ZRichEdit::~ZRichEdit() {
  if (mAudioPlayer && mAudioPlayer->isPlaying()) {
    if (auto audio = VoiceNoteAudioPort::shared()) audio->detachVoicePlayerUI();
  }
  if (mAudioLoadingPlayerView) mAudioLoadingPlayerView->stopLoadingAnim();
}

void ZRichEdit::setOrigin(std::int32_t x, std::int32_t y) {
  mX = x;
  mY = y;
}

void ZRichEdit::setDownloadInfo(std::int32_t userId, std::int32_t taskId) {
  mUserId = userId;
  mTaskId_ = taskId;
}

void ZRichEdit::setVoiceMsgAttachedInfo(std::shared_ptr<VoiceNoteMessage> message, std::weak_ptr<View> tipView) {
  mAttachedMsg = std::move(message);
  mVoiceTipView = std::move(tipView);
}

void ZRichEdit::setAttachedCellId(std::int32_t cellId) {
  mAttachedCellId = cellId;
  if (mAudioPlayer) mAudioPlayer->setMIndex(cellId);
  if (mAudioLoadingPlayerView) mAudioLoadingPlayerView->setMIndex(cellId);
}

std::shared_ptr<const Image> ZRichEdit::getClickToLoadImage() const {
  return Image::named(mIsColony ? kColonyClickToLoad : kClickToLoad);
}

std::shared_ptr<const Image> ZRichEdit::getLoadingImage() const {
  return Image::named(mIsColony ? kColonyLoading : kLoading);
}

void ZRichEdit::setText(std::string_view text, std::shared_ptr<View> headView, std::shared_ptr<View> tailView) {
  reset();
  mText = std::string(text);
  Spannable span(text::toUtf16(mText));
  if (headView) span.relplaceRangeWith(std::move(headView), 0, 0, kSegmentView);
  bool callRecord = false;
  bool voice = false;
  if (mFeature & kCallRecord) callRecord = translateActionMsg(span);
  if (!callRecord && (mFeature & kVoiceNote)) voice = translateAudio(span);
  if (!callRecord && !voice) {
    if (mFeature & kPictures) translateImage(span);
    if (mFeature & kSmileys) translateSmiley(span);
  }
  if (tailView) {
    const auto length = static_cast<std::int32_t>(span.text().size());
    span.relplaceRangeWith(std::move(tailView), length, length, kSegmentView);
  }
  layout(span);
}

Size ZRichEdit::rowSize(std::string_view text, std::int32_t feature, std::int32_t maxWidth, bool leftSide,
                       std::optional<Font> font, const RichTextMeasure* measure) {
  ZRichEdit view(0, maxWidth, feature & ~(kFetch | kShowLoading));
  if (measure) view.setMeasure(*measure);
  if (font) view.setMFont(*font);
  view.setMIsOnLeftSide(leftSide);
  view.setText(text);
  return view.frame().size;
}

void ZRichEdit::reset() {
  if (mAudioPlayer && mAudioPlayer->isPlaying()) {
    if (auto audio = VoiceNoteAudioPort::shared()) audio->detachVoicePlayerUI();
  }
  if (mAudioLoadingPlayerView) mAudioLoadingPlayerView->stopLoadingAnim();
  const auto children = subviews();
  for (const auto& child : children) {
    child->removeFromSuperview();
    // Plain text labels are made again by the next layout: keep a few to set anew.
    const ui::View& view = *child;
    if (typeid(view) == typeid(Label) && mSpareLabels.size() < kSpareLabels && child.use_count() == 1)
      mSpareLabels.push_back(std::static_pointer_cast<Label>(child));
  }
  mLoadingAnimView.reset();
  mAudioPlayer.reset();
  mAudioLoadingPlayerView.reset();
  mPicture.reset();
  mWidth = 0;
  mHeight = 0;
  mIsImage = false;
  mIsImageReady = false;
  mIsAction = false;
  mText.clear();
}

std::optional<std::string> ZRichEdit::voiceAddress() const {
  const TextRange range = Utils::parseAudioUrl(mText);
  if (range.length == 0) return std::nullopt;
  return Utils::substringForRange(mText, range);
}

void ZRichEdit::audioDownloadReady() {
  if (!mAudioLoadingPlayerView) return;
  mAudioLoadingPlayerView->stopLoadingAnim();
  mAudioPlayer = std::move(mAudioLoadingPlayerView);
}

void ZRichEdit::playAudio() {
  if (!mAudioPlayer) {
    if (mAudioLoadingPlayerView) {
      downloadAudioAndPlayAnim();
      return;
    }
    Utils::logf(LogModule::kConversation, LogLevel::kError, "Try to play audio on a non-audio view");
    return;
  }
  const auto address = voiceAddress();
  const auto path = address ? Utils::getLocalAudioFilePath(*address) : std::nullopt;
  if (!path) return;
  mAudioPlayer->clicked(*path);
  voiceMsgReaded();
}

void ZRichEdit::downloadAudioAndPlayAnim() {
  const auto address = voiceAddress();
  if (!address || !mAudioLoadingPlayerView) return;
  if (!NetworkTaskMgr2::shareNetworkTaskMgr().isTaskAlreadyExisted(*address)) startDownloadAudio(*address);
  mAudioLoadingPlayerView->playLoadingAnim();
}

void ZRichEdit::voiceMsgReaded() {
  constexpr std::int32_t kShownNotPlayed = 2;
  constexpr std::int32_t kPlayed = 3;
  if (!mAttachedMsg || mAttachedMsg->state != kShownNotPlayed) return;
  if (auto tip = mVoiceTipView.lock()) tip->setHidden(true);
  if (auto marker = VoiceNoteReadPort::shared()) marker->voiceMsgReaded(*mAttachedMsg);
  mAttachedMsg->state = kPlayed;
}

bool ZRichEdit::startDownloadImage(const std::string& address) {
  return NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(address, downloadValues(mTaskId_, mUserId),
                                                                      kImageAction, false, nullptr);
}

bool ZRichEdit::startDownloadAudio(const std::string& address) {
  return NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImAudioTask(address, downloadValues(mTaskId_, mUserId),
                                                                        nullptr);
}

void ZRichEdit::openUrlViewIfNeeded(const std::string& address) {
  std::string page = address;
  if (!page.starts_with(kWebScheme) && !page.starts_with(kSecureWebScheme)) page = std::string(kWebScheme) + page;
  if (auto* facade = getStaticSwitchViewController()) facade->switchToBBSView(page, kBrowserTitle);
}

void ZRichEdit::touchesEnded(const TouchSet& touches, const Event& event) {
  if (event.type != 0 || mIsAction || touches.empty()) return;
  if (mAudioPlayer) {
    playAudio();
    return;
  }
  if (mAudioLoadingPlayerView) {
    downloadAudioAndPlayAnim();
    return;
  }
  const Point at = touches.front()->locationInView(this);
  for (const auto& child : subviews()) {
    if (!child->frame().contains(at)) continue;
    if (auto* clickable = dynamic_cast<ZClickable*>(child.get())) clickable->onClicked(*this);
    return;
  }
}

void ZRichEdit::longPress(GestureRecognizer& /*recognizer*/) {
  auto* facade = getStaticSwitchViewController();
  if (!facade) return;
  if (auto* chat = dynamic_cast<ChatScreenHooks*>(facade->getTopViewController())) chat->showCopyButtonOnCell(mAttachedCellId);
}

std::shared_ptr<UIAudioPlayer> ZRichEdit::makeVoiceButton() const {
  auto button = std::make_shared<UIAudioPlayer>(Rect{});
  button->setBackgroundColor(Color::clear());
  button->setMIndex(mAttachedCellId);
  return button;
}

}  // namespace zorva::ui
