// What is recorded is on disk while it is recorded: a child process records a studio take or a
// voice note and is killed with SIGKILL at some moment; the file it leaves opens and holds every
// packet the child had recorded before the kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaPacket.h"
#include "media/client/VoiceNoteFile.h"
#include "media/codecs/Codec.h"
#include "media/studio/AudioStudio.h"
#include "media/studio/RecordFile.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace zorva::media {
namespace {

constexpr const char* kChildVariable = "ZORVA_RECORDING_CHILD";
constexpr int kFrameBytes = 20;       // a Speex frame of quality 4: 20 ms of voice
constexpr std::uint32_t kCap = 5000;  // the child records at most this many, then waits to be killed

std::vector<std::uint8_t> frame(std::uint32_t n) {
  std::vector<std::uint8_t> f(kFrameBytes);
  std::memcpy(f.data(), &n, sizeof n);
  return f;
}

// Tells the parent, through the pipe, how many packets are recorded.
void report(int fd, std::uint32_t recorded) { ASSERT_EQ(::write(fd, &recorded, sizeof recorded), 4); }

void record_studio_take(const std::string& path, int fd) {
  CAudioStudio& studio = CAudioStudio::Static();
  ASSERT_EQ(studio.RecordStart(path.c_str(), nullptr, nullptr), 1);
  for (std::uint32_t n = 1; n <= kCap; ++n) {
    const auto bytes = frame(n);
    audio_buffer* packet = buf_alloc2(kMediaHeaderSize + kFrameBytes);
    media_packet_header h{};
    h.kind = 2;
    h.uid = 9;
    h.seq = 2 * n;
    h.payload_type = kPayloadSpeexQ4;
    std::memcpy(packet->data, &h, sizeof h);
    std::memcpy(packet->data + kMediaHeaderSize, bytes.data(), bytes.size());
    ASSERT_EQ(AudioStudioFeed(packet, nullptr), 1);
    report(fd, n);
  }
}

void record_voice_note(const std::string& path, int fd) {
  VoiceNoteHeader header{};
  ASSERT_EQ(voice_note_make_header(header, kCodecSpeex, 1, kVoiceNoteQuality), 0);
  VoiceNoteWriter writer;
  ASSERT_TRUE(writer.open(path, header));
  for (std::uint32_t n = 1; n <= kCap; ++n) {
    const auto bytes = frame(n);
    ASSERT_EQ(writer.write(bytes.data(), kFrameBytes), kFrameBytes);
    report(fd, n);
  }
}

// The recording side, run in a child process by the test below.
TEST(RecordingDurabilityChild, RecordUntilKilled) {
  const char* setting = std::getenv(kChildVariable);
  if (setting == nullptr) GTEST_SKIP() << "started by RecordingDurability only";
  std::istringstream words(setting);
  std::string kind, path;
  int fd = -1;
  words >> kind >> path >> fd;
  if (kind == "studio") {
    record_studio_take(path, fd);
  } else {
    record_voice_note(path, fd);
  }
  for (;;) ::pause();
}

// Starts the child recording kind into path; its reports come on the returned descriptor.
pid_t start_child(const std::string& kind, const std::string& path, int& reports) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const std::string variable =
      std::string(kChildVariable) + "=" + kind + " " + path + " " + std::to_string(fds[1]);
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.push_back(const_cast<char*>(variable.c_str()));
  environment.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RecordingDurabilityChild.RecordUntilKilled";
  char* arguments[] = {self.data(), filter.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environment.data()) != 0) child = -1;
  ::close(fds[1]);
  reports = fds[0];
  return child;
}

// Reads reports until one says at least `wanted` (or the child ends); the highest seen.
std::uint32_t read_reports(int fd, std::uint32_t wanted) {
  std::uint32_t highest = 0, n = 0;
  while (highest < wanted && ::read(fd, &n, sizeof n) == sizeof n) highest = n;
  return highest;
}

// Whole packets in the file, after checking that it opens as its kind of file.
std::uint32_t packets_in(const std::string& kind, const std::string& path) {
  if (kind == "studio") {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return 0;
    RecordHeader header;
    std::uint32_t n = 0;
    if (record_header_read(f, header)) {
      RecordReader reader(f);
      std::uint32_t time = 0, length = 0;
      std::vector<std::uint8_t> packet;
      while (reader.head(time, length) == RecordReader::Result::record &&
             reader.body(length, packet) == RecordReader::Result::record) {
        std::uint32_t seq = 0;
        std::memcpy(&seq, packet.data() + kMediaHeaderSize, 4);
        EXPECT_EQ(seq, n + 1) << "records in order, none missing";
        ++n;
      }
    }
    std::fclose(f);
    // The studio's own replay takes the cut file.
    std::uint32_t length_ms = 0;
    EXPECT_EQ(CAudioStudio::Static().ReplayPrepare(path.c_str(), &length_ms), 1);
    CAudioStudio::Static().ReplayClose();
    return n;
  }
  VoiceNoteReader reader;
  if (!reader.open(path)) return 0;
  EXPECT_TRUE(voice_note_play_format(reader.header()).has_value());
  std::uint32_t n = 0;
  std::uint8_t bytes[kFrameBytes];
  while (reader.read(bytes, kFrameBytes) == kFrameBytes) {
    std::uint32_t seq = 0;
    std::memcpy(&seq, bytes, 4);
    EXPECT_EQ(seq, n + 1);
    ++n;
  }
  return n;
}

TEST(RecordingDurability, AKilledRecorderLeavesAFileHoldingWhatItRecorded) {
  struct Case {
    const char* kind;
    std::uint32_t kill_after;  // packets reported before the kill (the child goes on meanwhile)
  };
  const Case cases[] = {{"studio", 1}, {"studio", 75}, {"note", 1}, {"note", 200}};
  zorva::test::TempDir dir;
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " killed after " + std::to_string(c.kill_after));
    const std::string path = (dir / (std::string(c.kind) + std::to_string(round++))).string();
    int reports = -1;
    const pid_t child = start_child(c.kind, path, reports);
    ASSERT_GT(child, 0);
    const std::uint32_t before = read_reports(reports, c.kill_after);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Whatever the child said it had recorded up to the kill.
    const std::uint32_t said = std::max(before, read_reports(reports, kCap + 1));
    ::close(reports);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";
    ASSERT_GE(said, c.kill_after);
    const std::uint32_t held = packets_in(c.kind, path);
    // Every packet recorded before the kill (20 ms each) is there: nothing of the last 0.5 s is
    // lost either, and at most the one being written when the kill came is beyond them.
    EXPECT_GE(held, said);
    EXPECT_LE(held, said + 1);
  }
}

}  // namespace
}  // namespace zorva::media
