#include "app/voice/VoiceStartup.h"

#include "app/voice/StreamInterruptions.h"


#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "media/client/AudioAdapters.h"
#include "media/device/PulseDevice.h"
#include "media/engine/VoiceSeam.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "recordings/RecordingPlayers.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "store/accounts/DBMyInfo.h"

namespace zorva::app {

std::unique_ptr<VoiceStartup> VoiceStartup::start(const VoiceStartupOptions& options) {
  std::unique_ptr<VoiceStartup> v(new VoiceStartup());
  // Public text received in a channel passes the service's sensitive-word list.
  v->ports_ = std::make_shared<channel::FacadeGluePorts>(
      [](const std::string& text) { return MUser::sharedUser()->needFilter(text); });
  const std::string name = options.capture_wav.empty() ? options.device : "file";
  v->device_ = media::make_audio_device(name, options.capture_wav, options.render_wav, options.pulse_server);
  if (auto* pulse = dynamic_cast<media::PulseDevice*>(v->device_.get())) {
    v->pulse_ = pulse;
    auto measuring = std::make_unique<LatencyReportingDevice>(std::move(v->device_), v->session_,
                                                              [pulse] { return pulse->render_latency_ms(); });
    v->latency_ = measuring.get();
    v->device_ = std::move(measuring);
  }
  media::engine_options engine;
  engine.voice = media::voice_processing();
  engine.user = v.get();
  engine.device_events = on_device_event;
  engine.speaker_events = on_speaker_event;
  v->engine_ = std::make_unique<media::MediaEngine>(*v->device_, v->session_, engine);
  if (!v->engine_->device_ready()) {
    std::string why;
    if (auto* file = dynamic_cast<media::FileDevice*>(v->device_.get())) why = ": " + file->error();
    Utils::logf(LogModule::kChannel, LogLevel::kError, "voice: the {} device cannot be opened{}", v->device_->name(), why);
    return nullptr;
  }
  if (v->pulse_) {
    v->watcher_ = std::make_shared<media::SessionDeviceWatcher>(
        v->session_, v->engine_->control(),
        [](std::function<void()> work) { RunLoop::performOnMain(std::move(work), false); });
    v->pulse_->watch(v->watcher_);
  }
  // A paced device keeps real time from a thread of its own; the sound server has its own.
  if (auto* paced = dynamic_cast<media::PacedDevice*>(v->device_.get())) paced->start_thread();
  v->streams_ = std::make_shared<media::EngineStreamPort>(*v->engine_);
  media::GlueConfig glue;
  glue.gateway_ip = options.gateway_ip;
  glue.gateway_port = options.gateway_port;
  // The glue's engine start sets up the device layer on this session (the mixers' entries, the
  // session reporting the microphone, the route and the volume, the receive caches and the decoding
  // streams), and its stop ends it.
  glue.session = &v->session_;
  v->stubs_ = std::make_unique<media::MediaStubs>(v->ports_, v->streams_, glue);
  if (v->stubs_->stub_engine_ready() != 0) {
    Utils::log(LogModule::kChannel, LogLevel::kError, "voice: the media engine did not start");
    return nullptr;
  }
  media::AudioMgrPorts audio;
  audio.engine = std::make_shared<media::EngineAudioPort>(*v->engine_, v->session_);
  audio.capture = std::make_shared<media::EngineVoiceCapture>(*v->engine_);
  audio.note_player = std::make_shared<media::EngineNotePlayer>(*v->engine_);
  auto downloadUrls = [base = options.recording_download_base]() -> std::vector<std::string> {
    if (!base.empty()) return {base};
    return DBMyInfo::ShareDBCenter()->urlList("recordDownloadUrlList");
  };
  // The account and the link as they are when asked: the launch signs in after the voice started.
  auto client = std::make_shared<AppAudioClient>(
      [] { return static_cast<std::uint32_t>(DBMyInfo::ShareDBCenter()->uid()); },
      [] {
        const auto biz = ImBiz::shareImBiz();
        return biz && biz->IsOnline(false);
      },
      downloadUrls);
  audio.client = client;
  // The sound server's interruptions pause a streamed recording and play it on after them: those of
  // the engine's device and those of the recording's own playback stream.
  v->interruptions_ = std::make_shared<StreamInterruptions>(
      [](bool) {}, [](std::function<void()> work) { RunLoop::performOnMain(std::move(work), false); });
  // Recordings play through output queues of their own on devices like the engine's.
  const std::string recordingDevice = name == "file" ? "null" : name;
  auto makeDevice = [recordingDevice, pulse = options.pulse_server, interruptions = v->interruptions_]() {
    return makeRecordingDevice(recordingDevice, pulse, interruptions);
  };
  RecordingPlayerOptions recordings;
  recordings.downloadUrls = downloadUrls;
  // A file of the streamer's own, not the shared temporary audio file ("record.aud"): the voice-note
  // recorder and the perform screen record into that one, and a recording played meanwhile would
  // overwrite the voice note or the take not yet saved.
  recordings.tempFile = AppFolders::shared().temporary() / "streamed-recording.part";
  recordings.voiceFolder = client->voice_folder();
  recordings.makeDevice = makeDevice;
  recordings.postMain = [](std::function<void()> work) { RunLoop::performOnMain(std::move(work), false); };
  recordings.showError = [client](const std::string& text) { client->errorToast(text); };
  recordings.showAlert = [client](const std::string& title, const std::string& text) { client->alert(title, text); };
  audio.streamer = std::make_shared<StreamedRecordingPlayer>(recordings);
  // Ring tones and call sounds are the shipped WAV files ("dial.wav", ...).
  audio.resource_folder = AppFolders::shared().resources().string();
  // The sound player plays on devices of its own, whose interruptions it reports to the audio
  // manager (the replay delegate is told the sound paused and resumed).
  v->soundInterruptions_ = std::make_shared<StreamInterruptions>(
      [](bool) {}, [](std::function<void()> work) { RunLoop::performOnMain(std::move(work), false); });
  RecordingPlayerOptions soundOptions = recordings;
  soundOptions.makeDevice = [recordingDevice, pulse = options.pulse_server, interruptions = v->soundInterruptions_]() {
    return makeRecordingDevice(recordingDevice, pulse, interruptions);
  };
  auto sounds = std::make_shared<RecordingSoundPlayer>(
      soundOptions, std::make_shared<media::SoundFilePlayer>(soundOptions.makeDevice));
  v->soundInterruptions_->setTell([weak = std::weak_ptr<media::SoundPlayerPort>(sounds)](bool began) {
    if (auto player = weak.lock()) player->interruption(began);
  });
  audio.sounds = sounds;
  v->audio_ = std::make_unique<media::AudioMgr>(std::move(audio));
  // The studio's replays (试听 of a take, a published recording's kept copy) play through the
  // engine's player, mixed with the channel's voice when one is playing.
  v->studioOutput_ = std::make_shared<media::EngineLocalOutput>(*v->engine_);
  if (!media::CAudioStudio::Static().SetLocalOutput(v->studioOutput_))
    Utils::log(LogModule::kAudio, LogLevel::kError, "voice: the studio is replaying; its replays keep their old player");
  channel::AudioMiddleBizParts parts;
  parts.stubs = v->stubs_.get();
  parts.session = &v->session_;
  parts.audio = v->audio_.get();
  parts.serviceViaGateway = options.service_via_gateway;
  v->facade_ = channel::AudioMiddleBiz::install(std::move(parts));
  if (!v->facade_) Utils::log(LogModule::kChannel, LogLevel::kWarning, "voice: the audio manager has no player");
  if (!v->facade_) {
    channel::AudioMiddleBizParts plain;
    plain.stubs = v->stubs_.get();
    plain.session = &v->session_;
    plain.serviceViaGateway = options.service_via_gateway;
    v->facade_ = std::make_shared<channel::AudioMiddleBiz>(std::move(plain));
  }
  v->ports_->setFacade(v->facade_);
  v->interruptions_->setTell([audio = v->audio_.get()](bool began) {
    if (began) audio->beginInterruption();
    else audio->endInterruption();
  });
  v->ports_->setDeviceLostHandler([audio = v->audio_.get(), interruptions = v->interruptions_](bool lost) {
    audio->setDeviceLost(lost);
    interruptions->engine(lost);
  });
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "voice: media engine up on the {} device", v->device_->name());
  return v;
}

VoiceStartup::~VoiceStartup() {
  // The sound server's changes first: none reaches the session or the engine once they are gone.
  if (pulse_) pulse_->watch(nullptr);
  if (watcher_) watcher_->detach();
  // The users of the engine go first, the device's pacing thread before the engine it calls.
  if (channel::AudioMiddleBiz::shareObj() == facade_) channel::AudioMiddleBiz::setShared(nullptr);
  ports_->setFacade({});
  ports_->setDeviceLostHandler({});
  if (interruptions_) interruptions_->detach();
  if (soundInterruptions_) soundInterruptions_->detach();
  facade_.reset();
  audio_.reset();
  // The studio outlives the engine: its replay stops and it lets go of the engine's player.
  auto& studio = media::CAudioStudio::Static();
  if (studioOutput_ && studio.LocalOutputInUse() == studioOutput_) {
    studio.ReplayStop();
    studio.SetLocalOutput(nullptr);
  }
  studioOutput_.reset();
  // The glue stops the engine: the media client, the studio's feed, the device layer (every
  // decoding stream and entry is released by now), the buffer pool.
  stubs_.reset();
  streams_.reset();
  if (auto* paced = dynamic_cast<media::PacedDevice*>(device_.get())) paced->stop_thread();
  engine_.reset();
}

bool VoiceStartup::capture_ended() const {
  auto* file = dynamic_cast<media::FileDevice*>(device_.get());
  return file && file->capture_ended();
}

int VoiceStartup::refresh_render_latency() { return latency_ ? latency_->report() : -1; }

void VoiceStartup::on_device_event(void* self, int kind, int value) {
  media::stub_device_event(*static_cast<VoiceStartup*>(self)->ports_, kind, value);
}

void VoiceStartup::on_speaker_event(void* self, std::uint32_t uid, std::uint32_t ssid, int flag) {
  const media::speaker_event speaker{uid, ssid, static_cast<std::uint32_t>(flag)};
  media::stub_device_event(*static_cast<VoiceStartup*>(self)->ports_, media::kEventSpeaker, 0, &speaker);
}

}  // namespace zorva::app
