#include "im/chat/VoiceNoteAdapters.h"

#include "im/chat/ChatPorts.h"

#include "media/client/AudioMgr.h"
#include "service/biz/ImBiz.h"
#include "store/DBBaseMessage.h"
#include "store/DBCenter.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im {

namespace {

class RecordRelay : public media::RecordProtocol {
 public:
  explicit RecordRelay(std::weak_ptr<media::RecordProtocol> target) : target_(std::move(target)) {}
  void recordInfo(int level, double milliseconds) override {
    if (auto target = target_.lock()) target->recordInfo(level, milliseconds);
  }

 private:
  const std::weak_ptr<media::RecordProtocol> target_;
};

class PlayRelay : public media::AudioPlayProgressProtocol {
 public:
  explicit PlayRelay(std::weak_ptr<media::AudioPlayProgressProtocol> target) : target_(std::move(target)) {}
  void playDidStarted() override {
    if (auto target = target_.lock()) target->playDidStarted();
  }
  void progressInfo(int percent) override {
    if (auto target = target_.lock()) target->progressInfo(percent);
  }
  void playDidStopped(bool completed) override {
    if (auto target = target_.lock()) target->playDidStopped(completed);
  }

 private:
  const std::weak_ptr<media::AudioPlayProgressProtocol> target_;
};

}  // namespace

void AudioMgrVoiceNotePort::setRecordDelegate(std::weak_ptr<media::RecordProtocol> delegate) {
  audio_->setRecordDelegate(delegate.expired() ? nullptr : std::make_shared<RecordRelay>(std::move(delegate)));
}

bool AudioMgrVoiceNotePort::startPlayFile(const std::filesystem::path& path,
                                          std::weak_ptr<media::AudioPlayProgressProtocol> delegate) {
  return audio_->startPlayFile(path.string(), std::make_shared<PlayRelay>(std::move(delegate)));
}

void AudioMgrVoiceNotePort::stopPlayFile() { audio_->stopPlayFile(); }

bool AudioMgrVoiceNotePort::isValidAudioFile(const std::filesystem::path& path) const {
  return media::AudioMgr::isValidAudioFile(path.string());
}

bool AudioMgrVoiceNotePort::attachVoicePlayerUI(std::weak_ptr<media::AudioPlayProgressProtocol> delegate,
                                                const std::filesystem::path& path) {
  return audio_->attachVoicePlayerUI(std::make_shared<PlayRelay>(std::move(delegate)), path.string());
}

void AudioMgrVoiceNotePort::detachVoicePlayerUI() { audio_->detachVoicePlayerUI(); }

void markVoiceNotePlayed(ImBiz* biz, DBCenter* store, std::int32_t peer, std::int32_t msgId, const std::string& uuid,
                         std::int32_t toUid) {
  constexpr std::int32_t kPlayed = 3;
  if (biz) biz->sendMessageReadNotification(peer, msgId);
  if (!store) return;
  store->UpdateIncomingMsgState(msgId, uuid, kPlayed, peer, toUid);
  store->UpdateUnreadMsgCount(store->GetUnreadMsgCountForUser(peer), peer);
}

void ChatVoiceNoteReadMarks::voiceMsgReaded(const ui::VoiceNoteMessage& message) {
  markVoiceNotePlayed(ImBiz::shareImBiz().get(), DBCenter::ShareDBCenter().get(), message.conversationId,
                      message.msgId, message.uuid, message.toUid);
}

bool AudioMgrRecorder::startRecordToFile() { return audio_->startRecordToFile(media::AudioMgr::kRecordVoiceNote); }

std::int32_t AudioMgrRecorder::stopRecordToFile() { return audio_->stopRecordToFile(media::AudioMgr::kRecordVoiceNote); }

void AudioMgrRecorder::reset() { audio_->reset(); }

void installVoiceNoteAdapters(std::shared_ptr<media::AudioMgr> audio) {
  ChatRecorderPort::setShared(audio ? std::make_shared<AudioMgrRecorder>(audio) : nullptr);
  ui::VoiceNoteAudioPort::setShared(audio ? std::make_shared<AudioMgrVoiceNotePort>(std::move(audio)) : nullptr);
  ui::VoiceNoteReadPort::setShared(std::make_shared<ChatVoiceNoteReadMarks>());
}

void removeVoiceNoteAdapters() {
  ChatRecorderPort::setShared(nullptr);
  ui::VoiceNoteAudioPort::setShared(nullptr);
  ui::VoiceNoteReadPort::setShared(nullptr);
}

}  // namespace zorva::im
