#include "app/screens/ChatScreens.h"

#include <chrono>

#include "app/ui/MainWindow.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/text/ChatMarkup.h"
#include "im/chat/BaseConversationController.h"
#include "im/chat/ConversationImgPreview.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/SystemServices.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/richtext/VoiceNotePorts.h"

namespace zorva::app {

namespace {

constexpr std::int32_t kPeer = 1001;
constexpr const char* kPicture = "http://screens.local/chat-picture.jpg";
constexpr const char* kPeerVoice = "http://screens.local/chat-peer-note.aud";
constexpr const char* kOwnVoice = "http://screens.local/chat-own-note.aud";

// Plays nothing; every voice file on the device counts as a note, so the bubbles show their buttons.
class StillVoiceNotes : public ui::VoiceNoteAudioPort {
 public:
  void setRecordDelegate(std::weak_ptr<media::RecordProtocol>) override {}
  bool startPlayFile(const std::filesystem::path&, std::weak_ptr<media::AudioPlayProgressProtocol>) override { return false; }
  void stopPlayFile() override {}
  bool isValidAudioFile(const std::filesystem::path& path) const override { return files::exists(path); }
  bool attachVoicePlayerUI(std::weak_ptr<media::AudioPlayProgressProtocol>, const std::filesystem::path&) override {
    return false;
  }
  void detachVoicePlayerUI() override {}
};

// Evening light over water, drawn here so that the pictures need no file.
ui::Bitmap samplePicture(int w, int h) {
  ui::Bitmap picture(w, h);
  for (int y = 0; y < h; ++y) {
    const auto sky = static_cast<std::uint32_t>(90 + 120 * y / h);
    for (int x = 0; x < w; ++x) {
      const bool water = y > h * 6 / 10;
      const std::uint32_t r = water ? 40 + (x * 60 / w) : 250 - sky / 3, g = water ? 90 : sky, b = water ? 150 : 200;
      picture.setPixel(x, y, (r << 24) | (g << 16) | (b << 8) | 0xFFu);
    }
  }
  return picture;
}

void writeMedia() {
  if (auto path = Utils::getLocalImageFilePath(kPicture)) {
    files::createDirectories(path->parent_path());
    samplePicture(480, 320).savePng(*path);
  }
  for (const char* voice : {kPeerVoice, kOwnVoice}) {
    if (auto path = Utils::getLocalAudioFilePath(voice)) {
      files::createDirectories(path->parent_path());
      files::writeAtomically(*path, "chat voice note");
    }
  }
}

// A conversation with each kind of row: texts, smileys, a picture, voice notes both ways (the
// peer's not yet played), a call record, and the states of the user's own messages.
void storeConversation(DBCenter& store, std::int32_t own) {
  const auto now = static_cast<std::int32_t>(std::chrono::system_clock::to_time_t(Clock::system()->wallNow()));
  std::int32_t msgId = 880000;
  const auto add = [&](bool mine, const std::string& text, std::int32_t state, std::int32_t time) {
    DBTMessage message;
    message.msgId = ++msgId;
    message.fromUid = mine ? own : kPeer;
    message.toUid = mine ? kPeer : own;
    message.conversationId = kPeer;
    message.text = text;
    message.state = state;
    message.timeStamp = time;
    store.AddMsg(message);
  };
  add(false, "今晚八点频道见/{wx", 1, now - 3600);
  add(true, "好呀，我先练两首/{zan", 4, now - 3500);
  add(false, Utils::formatImageTag(kPicture), 1, now - 3440);
  add(true, "这张照片真好看！在哪拍的？", 3, now - 3430);
  add(false, "  00:07  " + Utils::formatAudioTag(kPeerVoice), 2, now - 1200);
  add(true, "  00:12  " + Utils::formatAudioTag(kOwnVoice), 1, now - 1150);
  add(true, "[dyset]2[/dyset]@ 已接听 通话时长 03:12", 1, now - 600);
  add(true, "一会儿见", -9, now - 20);
}

}  // namespace

int drawChatScreens(MainWindow& window, RunLoop& loop, const std::function<bool(const std::string&)>& save) {
  const auto store = DBCenter::ShareDBCenter();
  const auto info = DBMyInfo::ShareDBCenter();
  if (!store || !info) return 1;
  writeMedia();
  const auto audio = ui::VoiceNoteAudioPort::shared();
  ui::VoiceNoteAudioPort::setShared(std::make_shared<StillVoiceNotes>());
  storeConversation(*store, info->uid());
  int failures = 0;
  window.switchToTalkView(kPeer);
  loop.runUntilIdle();
  auto* chat = dynamic_cast<im::BaseConversationController*>(window.getTopViewController());
  if (!chat) {
    ui::VoiceNoteAudioPort::setShared(audio);
    return 1;
  }
  if (!save("chat-rows")) ++failures;
  // The rows above: the peer's picture among the texts.
  chat->mDlgTable->scrollToRowAtIndexPath(ui::IndexPath{0, 3}, ui::ScrollPosition::Middle, false);
  loop.runUntilIdle();
  if (!save("chat-rows-picture")) ++failures;

  // Composing: a text under way and the smiley keyboard in place of the keys.
  chat->mMsgEdit->setText("一起来唱歌吧");
  chat->onPickSmiley();
  loop.runUntilIdle();
  if (!save("chat-smiley-keyboard")) ++failures;
  chat->mMsgEdit->internalTextView().resignFirstResponder();
  loop.runUntilIdle();

  auto preview = std::make_shared<im::ConversationImgPreview>();
  preview->SetImg(ui::Image::fromBitmap(samplePicture(800, 600)));
  window.pushView(preview, false);
  loop.runUntilIdle();
  if (!save("chat-picture-preview")) ++failures;
  window.popView(false);
  loop.runUntilIdle();

  // The album to choose a picture from: pictures wide, tall and square (written only into an empty
  // album, as on a fresh home).
  if (ui::PhotoAlbum::pictures().empty()) {
    for (const auto& [w, h] : {std::pair{480, 160}, std::pair{120, 360}, std::pair{300, 300}}) ui::PhotoAlbum::save(samplePicture(w, h));
  }
  auto picker = std::make_shared<ui::ImagePickerController>();
  chat->presentModalViewController(picker, false);
  loop.runUntilIdle();
  if (!save("album-picker")) ++failures;
  chat->dismissModalViewControllerAnimated(false);
  window.popView(false);
  loop.runUntilIdle();
  ui::VoiceNoteAudioPort::setShared(audio);
  return failures;
}

}  // namespace zorva::app
