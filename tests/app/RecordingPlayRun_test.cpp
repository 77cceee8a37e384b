// The program's headless play of a published recording from the copy kept of it: the voice is made
// by the program's own start-up, the studio replays the kept record file through the engine's
// player, and the file device's output holds the recorded speech. A kept copy the studio cannot
// play is reported as a failed play, not as one that ended.
#include "app/voice/RecordingPlayRun.h"

#include <gtest/gtest.h>

#include "media/codecs/Codec.h"
#include "media/device/Wav.h"
#include "platform/RunLoop.h"
#include "recordings/FileService.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/StudioFixture.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::app {
namespace {

// Three seconds of speech as one speaker's media packets (Speex, payload type 21), 20 ms apart;
// payload type `payload` on every packet (an unknown one makes a file no player can play).
void writeSpeechRecord(const std::filesystem::path& path, const std::vector<std::int16_t>& speech,
                       std::uint32_t payload = 21) {
  static std::vector<std::vector<std::uint8_t>> frames;
  frames.clear();
  media::CAudioEncoder encoder;
  ASSERT_GT(encoder.Prepare(media::kCodecSpeex, 8000, 1, 16, 4), 0);
  media::DecodeCallback sink;
  sink.fn = [](double, std::int32_t, media::audio_buffer* b) {
    frames.emplace_back(b->data, b->data + b->length);
    media::buf_release(b);
  };
  encoder.Encode(reinterpret_cast<const std::uint8_t*>(speech.data()), static_cast<unsigned>(speech.size() * 2), sink);
  ASSERT_EQ(frames.size(), speech.size() / 160);
  std::vector<media::testing::FileRecord> records;
  for (std::uint32_t i = 0; i < frames.size(); ++i) {
    auto bytes = media::testing::packet_bytes(7, payload, 2 * i, 0);
    bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
    records.push_back({1000 + 20 * i, bytes});
  }
  media::RecordHeader header;
  header.start = 1000;
  header.stop = 1000 + 20 * static_cast<std::uint32_t>(frames.size());
  media::testing::write_record_file(path.string(), header, records);
}

class RecordingPlayRunTest : public ::testing::Test {
 protected:
  RecordingPlayRunTest() {
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    FileService::Environment environment;
    environment.documents = dir / "documents";
    environment.myUid = [] { return 77; };
    environment.myImid = [] { return 5077; };
    files = std::make_shared<FileService>(std::move(environment));
    FileService::setShared(files);
  }
  ~RecordingPlayRunTest() override {
    FileService::setShared(nullptr);
    RunLoop::setMain(nullptr);
  }

  // Plays the recording of `address` on a file device writing `rendered`; the report's lines.
  RecordingPlayResult play(const std::string& address, const std::filesystem::path& rendered,
                           std::vector<std::string>& lines) {
    RecordingPlayOptions o;
    o.address = address;
    o.voice.device = "file";
    o.voice.render_wav = rendered.string();
    o.bound = std::chrono::seconds(60);
    o.report = [&](const std::string& line) { lines.push_back(line); };
    return runRecordingPlay(loop, localpeers::LocalPeers::kAddress, peers->servicePort(), o);
  }

  zorva::test::TempDir dir;
  zorva::test::LogTrap log{dir / "log"};
  testing::TestStore store{"guest"};
  RunLoop loop;
  std::shared_ptr<FileService> files;
  std::unique_ptr<localpeers::LocalPeers> peers = localpeers::LocalPeers::start();
};

TEST_F(RecordingPlayRunTest, TheKeptCopyOfAPublishedTakeIsHeard) {
  ASSERT_TRUE(peers);
  const auto speech = media::testing::speech_at(8000, 3.0);
  ASSERT_NO_FATAL_FAILURE(writeSpeechRecord(files->getLocalFormatAudioFilePathFromUrl("/rec/9001.rec"), speech));
  std::vector<std::string> lines;
  const auto rendered = dir / "heard.wav";
  const auto result = play("/rec/9001.rec", rendered, lines);
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  EXPECT_TRUE(result.ok()) << all;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("play: /rec/9001.rec ended after", 0), 0u) << all;

  const auto heard = media::wav_read_file(rendered.string());
  ASSERT_TRUE(heard.wav) << heard.error;
  // The engine's player plays at its own format: the take, resampled, is there at that rate.
  const int rate = heard.wav->format.rate, channels = heard.wav->format.channels;
  ASSERT_GT(rate, 0);
  ASSERT_GT(channels, 0);
  std::vector<std::int16_t> mono;
  for (std::size_t i = 0; i + static_cast<std::size_t>(channels) <= heard.wav->samples.size(); i += static_cast<std::size_t>(channels))
    mono.push_back(heard.wav->samples[i]);
  const auto reference = media::testing::speech_at(rate, 3.0);
  EXPECT_GE(mono.size(), reference.size()) << "the whole take came out";
  EXPECT_GT(media::testing::envelope_correlation(reference, mono, rate / 50, 200), 0.7)
      << "what came out sounds like what was recorded";
  EXPECT_EQ(log.everything().find("CreateChannel failed"), std::string::npos) << "the studio had a player";
}

TEST_F(RecordingPlayRunTest, AKeptCopyNoPlayerCanPlayIsAFailedPlay) {
  ASSERT_TRUE(peers);
  // Packets of a payload type no decoder knows: the studio's replay ends at the first one.
  ASSERT_NO_FATAL_FAILURE(writeSpeechRecord(files->getLocalFormatAudioFilePathFromUrl("/rec/9002.rec"),
                                            media::testing::speech_at(8000, 1.0), 77));
  std::vector<std::string> lines;
  const auto result = play("/rec/9002.rec", dir / "silence.wav", lines);
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  EXPECT_TRUE(result.started) << all;
  EXPECT_FALSE(result.finished) << all;
  EXPECT_FALSE(result.ok());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("play: /rec/9002.rec failed after", 0), 0u) << all;
}


// An address the audio manager will not take ends on why it was refused, not on a play that "did not
// end"; the run keeps to the guest's own store, not to an account named "guest".
TEST_F(RecordingPlayRunTest, ARefusedAddressSaysWhyOnTheGuestsOwnStore) {
  ASSERT_TRUE(peers);
  struct Case {
    const char* address;
    const char* last;
  };
  for (const Case& c : {Case{"/rec/9003.wav", "--play: /rec/9003.wav refused: 无效的音频URL"},
                        Case{"/r", "--play: /r refused: 音频URL为空或少于4个字节"}}) {
    SCOPED_TRACE(c.address);
    ASSERT_TRUE(store.store->InitAndCopyDBFile(DBCenter::kTemplateName, "guest"));
    std::vector<std::string> lines;
    const auto result = play(c.address, dir / "none.wav", lines);
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    EXPECT_TRUE(result.signedIn) << all;
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.ok());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.last) << all;
    EXPECT_EQ(all.find("did not end"), std::string::npos) << all;
    EXPECT_EQ(store.store->mDBFileDocName(), DBCenter::kGuestName);
  }
}

}  // namespace
}  // namespace zorva::app
