#pragma once

// The adapters that connect the voice-note views (widgets/richtext) to the services below them:
// the audio manager behind the views' audio port, and the messaging core with the store behind the
// played mark of a voice note. The application installs both once (installVoiceNoteAdapters).

#include <cstdint>
#include <memory>

#include "widgets/richtext/RichTextPorts.h"
#include "widgets/richtext/VoiceNotePorts.h"

namespace zorva {
class DBCenter;
class ImBiz;
namespace media {
class AudioMgr;
}
}  // namespace zorva

namespace zorva::im {

// The audio manager as the views see it. The manager keeps its delegates strongly while it plays
// or records; the views are held weakly through a relay, so a closed chat frees its buttons.
class AudioMgrVoiceNotePort : public ui::VoiceNoteAudioPort {
 public:
  explicit AudioMgrVoiceNotePort(std::shared_ptr<media::AudioMgr> audio) : audio_(std::move(audio)) {}

  void setRecordDelegate(std::weak_ptr<media::RecordProtocol> delegate) override;
  bool startPlayFile(const std::filesystem::path& path, std::weak_ptr<media::AudioPlayProgressProtocol> delegate) override;
  void stopPlayFile() override;
  [[nodiscard]] bool isValidAudioFile(const std::filesystem::path& path) const override;
  bool attachVoicePlayerUI(std::weak_ptr<media::AudioPlayProgressProtocol> delegate,
                           const std::filesystem::path& path) override;
  void detachVoicePlayerUI() override;

 private:
  std::shared_ptr<media::AudioMgr> audio_;
};

// Marks an incoming voice note played: the read mark to the peer, state 3 in the store and the
// peer's unread count counted again. Without a messaging core or a store, the part it lacks is left.
class ChatVoiceNoteReadMarks : public ui::VoiceNoteReadPort {
 public:
  void voiceMsgReaded(const ui::VoiceNoteMessage& message) override;
};

// Marks one incoming voice note of the peer played (shared by the played mark and the screen's
// end-of-playback handling).
void markVoiceNotePlayed(ImBiz* biz, DBCenter* store, std::int32_t peer, std::int32_t msgId, const std::string& uuid,
                         std::int32_t toUid);

// Installs both adapters as the views' ports (null audio: only the read marks).
void installVoiceNoteAdapters(std::shared_ptr<media::AudioMgr> audio);
// Takes all three out again.
void removeVoiceNoteAdapters();

}  // namespace zorva::im
