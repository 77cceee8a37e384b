// The input side of the chat screen: sending texts, smileys, pictures and voice notes, the input
// bar around the keyboard, delivery states, and playing voice notes in turn.

#include <algorithm>

#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "im/chat/BaseConversationController.h"
#include "im/chat/ChatPorts.h"
#include "im/chat/ConversationImgPreview.h"
#include "im/chat/PictureSaving.h"
#include "im/chat/UIMsgCell.h"
#include "im/chat/VoiceNoteAdapters.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toaster.h"
#include "service/biz/ImBiz.h"
#include "store/DBCenter.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/SmileyUtil.h"
#include "widgets/richtext/VoiceNoteViews.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im {

using namespace ui;

// ---- sending

std::optional<std::string> BaseConversationController::placedPictureAddress(const std::filesystem::path& path) {
  const std::string address = caculateDownloadUrl(path, "/upl");
  if (address.empty() || !placeForAddress(path, Utils::getLocalImageFilePath(address))) {
    Utils::log(LogModule::kConversation, LogLevel::kWarning, "picture not sent: no address for its file");
    Toaster::showWarning("图片发送失败");
    return std::nullopt;
  }
  return address;
}

void BaseConversationController::sendMessage(const std::string& content, std::int32_t kind) {
  if (!store()) return;
  DBTMessage message = DBTMessage::allocWithContent(content, mFriendUid_, mMyselfUid, mFriendUid_);
  message.state = MessageState::kWaitingSend;
  Utils::logf(LogModule::kConversation, LogLevel::kInfo, "Send message msgId={}, timestamp={}, fromUid={}, toUid={}",
              message.msgId, message.timeStamp, message.fromUid, message.toUid);
  std::optional<std::string> lastText;
  if (kind == 0) {
    message.text = SmileyUtil::convertSmiley(content);
    lastText = SmileyUtil::convertSmileyToDisplayMode(message.text);
  } else if (kind == 1) {
    const auto address = placedPictureAddress(content);
    if (!address) return;
    message.text = Utils::formatImageTag(*address);
    message.state = MessageState::kWaitingUpload;
    lastText = "图片消息";
  } else if (kind == 2) {
    if (content.size() <= 5) return;
    const std::filesystem::path path(content.substr(5));
    const std::string address = caculateDownloadUrl(path, "/snd");
    if (address.empty() || !placeForAddress(path, Utils::getLocalAudioFilePath(address))) {
      Utils::log(LogModule::kConversation, LogLevel::kWarning, "voice note not sent: no address for its file");
      return;
    }
    message.text = voiceNoteText(content.substr(0, 5), address);
    message.state = MessageState::kWaitingUpload;
    lastText = "语音留言";
  } else {
    Utils::log(LogModule::kConversation, LogLevel::kWarning, "Unknow message type");
  }
  if (mFriendUid_ == kSecretaryUid) message.state = 2;

  store()->AddMsg(message);
  store()->UpdateLastMsgTimestamp(message.timeStamp, message.toUid);
  store()->UpdateLastMsg(lastText, mFriendUid_, message.msgId);
  if (auto* facade = getStaticSwitchViewController()) facade->addUserToRecentGroup(message.toUid, message.timeStamp, 1);
  if (biz()) biz()->SendMsg(mFriendUid_);
  // The stored row (with its row id, the key of the history pages).
  if (auto stored = store()->getOneMessageFromSql("SELECT * FROM t_message where msgId = ? and fromUid = ?",
                                                  {message.msgId, message.fromUid}))
    message = std::move(*stored);
  appendRows({std::move(message)}, RowAnimation::Bottom, "sendMessage:TMsgType:");
  if (mKeyboardHeightChanged) {
    mKeyboardHeightChanged = false;
  } else {
    scrollToBottom(true);
  }
}

bool BaseConversationController::canSendMessage() {
  if (mFriendUid_ == kSecretaryUid) return true;
  if (mIsStranger) {
    Toaster::showWarning("你还未成为Ta的好友");
    return false;
  }
  return true;
}

void BaseConversationController::onSend() {
  const std::string text = trimmed(mMsgEdit->text());
  if (text.empty() || !canSendMessage()) return;
  sendMessage(text, 0);
  mMsgEdit->setText("");
}

std::optional<bool> BaseConversationController::growingTextViewShouldReturn(GrowingTextView&) {
  onSend();
  return true;
}

void BaseConversationController::willChangeHeight(GrowingTextView& field, double height) {
  const double d = height - field.frame().size.height;
  const Rect bar = mToolBar->frame();
  mToolBar->setFrame(Rect::make(bar.minX(), bar.minY() - d, bar.size.width, bar.size.height + d));
  const Rect list = mDlgTable->frame();
  mDlgTable->setFrame(Rect::make(list.minX(), list.minY(), list.size.width, list.size.height - d));
  if (field.hasText()) mKeyboardHeightChanged = true;
  scrollToBottom(true);
}

void BaseConversationController::registerForKeyboardNotifications() {
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(this, KeyboardWillShowNotification, nullptr,
                     [this](const Notification& notice) { keyboardWasShown(notice); });
  center.addObserver(this, KeyboardWillHideNotification, nullptr,
                     [this](const Notification& notice) { keyboardWasHidden(notice); });
}

void BaseConversationController::unRegisterForKeyboardNotifications() {
  auto& center = NotificationCenter::defaultCenter();
  center.removeObserver(this, KeyboardWillShowNotification);
  center.removeObserver(this, KeyboardWillHideNotification);
  center.removeObserver(this, KeyboardWillChangeFrameNotification);
}

void BaseConversationController::keyboardWasShown(const Notification& notice) {
  // A keyboard that comes while another screen covers the chat is that screen's: the chat's bar
  // and list stay (and the reader's place in the list with them) until the chat shows again.
  if (!isVisible()) return;
  mKeyboardShown = true;
  mBackgroundButton->setEnabled(true);
  mBackgroundButton->setHidden(false);
  const auto keyboard = Keyboard::notice(notice.userInfo);
  layoutForKeyboard(keyboard.frameEnd.size.height, AnimationOptions(keyboard.duration, 0, keyboard.curve));
}

void BaseConversationController::keyboardWasHidden(const Notification&) {
  if (!mKeyboardShown) return;
  layoutForKeyboard(std::nullopt, AnimationOptions(kKeyboardHideSeconds, 0, AnimationCurve::EaseInOut, "Curl"));
  mKeyboardShown = false;
  // However the keyboard went (Esc, another screen), the cover over the messages goes with it,
  // or it would take the next tap meant for a message. It stays while it closes the copy button.
  if (mCopyButton->hidden()) {
    mBackgroundButton->setEnabled(false);
    mBackgroundButton->setHidden(true);
  }
}

void BaseConversationController::layoutForKeyboard(std::optional<double> keyboardHeight,
                                                   const AnimationOptions& animation) {
  const double below = keyboardHeight ? *keyboardHeight : bottomBarHeight();
  hideBottomBar(keyboardHeight.has_value());
  // The bar and the list move with the keyboard, in the same animation.
  Animator::shared().animate(animation, [this, below] {
    const double barHeight = mToolBar->frame().size.height;
    const Rect bar = mToolBar->frame();
    mToolBar->setFrame(Rect::make(bar.minX(), kContentHeight - below - barHeight, bar.size.width, barHeight));
    double listHeight = (kContentHeight - kHeaderHeight) - below - barHeight;
    if (!mTopChannelBar->hidden()) listHeight -= mTopChannelBar->frame().size.height;
    const Rect list = mDlgTable->frame();
    mDlgTable->setFrame(Rect::make(list.minX(), list.minY(), list.size.width, listHeight));
    mBackgroundButton->setFrame(mDlgTable->frame());
    scrollToBottom(false);
  });
}

void BaseConversationController::hideBottomBar(bool hide) { mBottomBar->setHidden(hide); }

// ---- smileys

void BaseConversationController::onPickSmiley() {
  if (!mSmileIconView) {
    mSmileIconView = SmileIconViewController::create();
    std::weak_ptr<BaseConversationController> weak = self();
    mSmileIconView->setTarget([weak](const std::string& text) {
      if (auto screen = weak.lock()) screen->keyboardInputSmile(text);
    });
  }
  auto& inner = mMsgEdit->internalTextView();
  if (inner.inputView == mSmileIconView) {
    inner.inputView = nullptr;
    mSmileyButton->setImage(Image::named("icon_conv_smiley.png"), ControlState::Normal);
  } else {
    inner.inputView = mSmileIconView;
    mSmileyButton->setImage(Image::named("icon_conv_keybroad.png"), ControlState::Normal);
  }
  inner.becomeFirstResponder();
  inner.reloadInputViews();
}

void BaseConversationController::keyboardInputSmile(const std::string& text) {
  // At the selection's start, the selected text kept (the end of the text when the field was never
  // touched).
  auto& inner = mMsgEdit->internalTextView();
  inner.replaceRange(Range16{mMsgEdit->selectedRange().location, 0}, text);
  inner.inputView = nullptr;
  inner.reloadInputViews();
  mSmileyButton->setImage(Image::named("icon_conv_smiley.png"), ControlState::Normal);
}

// ---- pictures

void BaseConversationController::doActionSheet() {
  if (!canSendMessage()) return;
  std::vector<std::string> others{"选择相册图片"};
  if (ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) others.emplace_back("拍照");
  auto sheet = std::make_shared<ActionSheet>("发送图片", self(), std::string("取消"), std::nullopt, others);
  sheet->showInView(view());
}

void BaseConversationController::didFinishPickingImage(ImagePickerController& picker, std::shared_ptr<const Image> image) {
  if (!image) return;
  const auto path = saveAndResizeImageToFile(*image, 800, 800);
  if (!path) return;
  const bool camera = picker.sourceType() == ImagePickerSourceType::Camera;
  dismissModalViewControllerAnimated(true);
  picker_.reset();
  if (camera) {
    sendMessage(path->string(), 1);
    return;
  }
  auto preview = std::make_shared<ConversationImgPreview>();
  preview->SetImg(image);
  std::weak_ptr<BaseConversationController> weak = self();
  preview->SetOnUseTarger([weak](const std::string& file) {
    if (auto screen = weak.lock()) screen->SendImgCallback(file);
  }, path->string());
  if (auto* facade = getStaticSwitchViewController()) facade->switchViewAnimated(preview, true);
}

void BaseConversationController::imagePickerControllerDidCancel(ImagePickerController&) {
  dismissModalViewControllerAnimated(true);
  picker_.reset();
}

void BaseConversationController::SendImgCallback(const std::optional<std::string>& path) {
  if (path) sendMessage(*path, 1);
}

// ---- delivery states

void BaseConversationController::updateMessageStatusModel(const std::vector<ImMsgNotification>& notices) {
  for (const auto& notice : notices) {
    if (notice.toUid != mFriendUid_) continue;
    const auto row = rowOfMessage(notice.msgId, mMyselfUid);
    if (!row) continue;
    auto& message = mModel_[static_cast<std::size_t>(*row)];
    // Forward only, as the store keeps it: a late receipt would otherwise show a delivered or read
    // message as merely sent again.
    if (notice.state <= message.state) continue;
    message.state = notice.state;
    if (auto* status = dynamic_cast<Label*>(cellPart(*row, UIMsgCell::kStatusTag))) {
      const double right = status->frame().maxX();
      status->setText(message.getStringFromState());
      status->sizeToFit();
      const Rect frame = status->frame();
      status->setFrame(Rect::make(right - frame.size.width, frame.minY(), frame.size.width, frame.size.height));
    }
  }
}

// ---- voice notes

void BaseConversationController::onStartRecord() {
  if (!canSendMessage()) return;
  const auto recorder = ChatRecorderPort::shared();
  if (!recorder || !recorder->startRecordToFile()) {
    Toaster::showWarning("初始化录音设备失败");
    return;
  }
  if (mRecordView) mRecordView->removeFromSuperview();
  mRecordView = UIRecordView::create(Rect::make(45, 82, 230, 260));
  view().addSubview(mRecordView);
  if (mRecoderTimer) mRecoderTimer->invalidate();
  std::weak_ptr<BaseConversationController> weak = self();
  mRecoderTimer = RunLoop::current().scheduleTimer(kRecordLimit, false, [weak](Timer&) {
    if (auto screen = weak.lock()) screen->doStopRecord();
  });
  disableCloseToFaceDetection();
}

void BaseConversationController::disableCloseToFaceDetection() { ProximitySensor::setMonitoringEnabled(false); }

void BaseConversationController::enableCloseToFaceDetection() {
  // Nothing: the chat leaves proximity monitoring off once a recording has switched it off.
}

void BaseConversationController::onStopRecord() {
  if (!mRecoderTimer) return;
  auto timer = mRecoderTimer;
  timer->fire();
  mRecoderTimer.reset();
}

void BaseConversationController::doStopRecord() {
  const auto recorder = ChatRecorderPort::shared();
  const std::int32_t ms = recorder ? recorder->stopRecordToFile() : 0;
  const std::string duration = mRecordView ? mRecordView->getDurationStr() : std::string("00:00");
  if (ms <= 1000) {
    Toaster::showWarning("录音时长不能小于一秒");
  } else if (auto path = Utils::renameTempAudioFileToUniqueName()) {
    sendMessage(duration + path->string(), 2);
  }
  if (mRecordView) mRecordView->removeFromSuperview();
  enableCloseToFaceDetection();
  if (mRecoderTimer) mRecoderTimer->invalidate();
  mRecoderTimer.reset();
  mRecordView.reset();
}

// The note is found by the sender and message id of the bubble whose button played it, not by its
// row: each side numbers its own messages, so a message id alone may name the other side's note.
void BaseConversationController::voicePlayFinished(const Notification& notice) {
  const auto* player = static_cast<const View*>(notice.sender);
  const auto* text = player ? dynamic_cast<const ZRichEdit*>(player->superviewOfClass("ZRichEdit")) : nullptr;
  const auto* cell = text ? dynamic_cast<const UIMsgCell*>(text->superviewOfClass("UIMsgCell")) : nullptr;
  if (!cell) return;
  const auto row = rowOfMessage(text->mTaskId(), cell->mSenderUid);
  if (!row) return;
  auto& message = mModel_[static_cast<std::size_t>(*row)];
  // Starting the playback has usually marked the note already (through the bubble's played mark).
  takeStoredState(message);
  // The user's own note in state 2 is merely saved by the service, not unplayed.
  if (isIncoming(message) && message.state == MessageState::kVoiceShown) {
    if (auto* mark = cellPart(*row, UIMsgCell::kUnplayedTag)) mark->setHidden(true);
    markVoiceNotePlayed(biz(), store(), mFriendUid_, message.msgId, message.uuid, message.toUid);
    message.state = 3;
  }
  const auto next = *row + 1;
  if (next >= static_cast<std::int32_t>(mModel_.size())) return;
  auto& following = mModel_[static_cast<std::size_t>(next)];
  if (!isIncoming(following) || following.state != MessageState::kVoiceShown) return;
  if (auto* nextText = dynamic_cast<ZRichEdit*>(cellPart(next, UIMsgCell::kTextTag))) {
    nextText->playAudio();
    // Played only when its file is here: the bubble then sent the read mark and stored the note as
    // played. A missing file is merely fetched, and the note stays unplayed: taking it as played
    // here would hide its mark and detach it from its bubble on the next redraw, so a later play
    // stopped early would send no read mark while the row showed the note played.
    takeStoredState(following);
  }
}

void BaseConversationController::takeStoredState(DBTMessage& message) {
  if (!store()) return;
  if (auto now = store()->getOneMessageFromSql("SELECT * FROM t_message where msgId = ? and fromUid = ?",
                                               {message.msgId, message.fromUid}))
    message.state = now->state;
}

void BaseConversationController::audioDownloaded(const Notification& notice) {
  const Value& info = notice.userInfo;
  if (!info.is_object() || info.value("key_user_id", 0) != mFriendUid_ || !mDlgTable) return;
  const auto taskId = info.value("key_task_id", 0);
  for (const auto& path : mDlgTable->indexPathsForVisibleRows()) {
    auto* text = dynamic_cast<ZRichEdit*>(cellPart(path.row, UIMsgCell::kTextTag));
    if (!text || text->mTaskId() != taskId) continue;
    if (info.value("key_result", std::string()) == "result_ok") {
      text->audioDownloadReady();
      text->playAudio();
      // The bubble marked the note played as it started: the row keeps that through a redraw,
      // rather than showing the unplayed mark again and sending a second read mark.
      if (path.row >= 0 && path.row < static_cast<std::int32_t>(mModel_.size()) &&
          mModel_[static_cast<std::size_t>(path.row)].msgId == taskId)
        takeStoredState(mModel_[static_cast<std::size_t>(path.row)]);
    } else {
      reloadView();
    }
    return;
  }
}

}  // namespace zorva::im
