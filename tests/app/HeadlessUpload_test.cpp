// The headless recording upload against the embedded world: it signs in, sends the file in chunks to
// the world's upload service, reports where the service saved it and the publish answer, and signs
// out. An upload the service cut off goes on at the next run from the chunk it has not got; a file
// that cannot be read is said so and nothing is sent.
#include "app/upload/HeadlessUpload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "recordings/FileService.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "store/accounts/DBMyInfo.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/uploadpeer/UploadPeer.h"

namespace zorva::app {
namespace {

using uploadpeer::UploadPeer;

class HeadlessUploadTest : public ::testing::Test {
 protected:
  HeadlessUploadTest() {
    AppFolders::setShared(std::make_shared<AppFolders>(dir.path() / "home", dir.path() / "resources"));
    loop.bindToCurrentThread();
    RunLoop::setMain(&loop);
    UserDefaults::setStandard(std::make_shared<UserDefaults>(dir.path() / "defaults.plist"));
    MUser::setShared(std::make_shared<MUser>());
    localpeers::LocalPeers::Options world;
    world.uploadFolder = dir.path() / "uploads";
    world.directory = false;
    peers = localpeers::LocalPeers::start(world);
  }
  ~HeadlessUploadTest() override {
    peers.reset();
    ImBiz::setShared(nullptr);
    FileService::setShared(nullptr);
    MUser::setShared(nullptr);
    UserDefaults::setStandard(nullptr);
    RunLoop::setMain(nullptr);
    AppFolders::setShared(nullptr);
  }

  // A recording of `size` bytes that differ chunk by chunk.
  std::filesystem::path recording(const std::string& name, std::size_t size) {
    const auto path = dir.path() / name;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 1000) & 0xff);
    std::ofstream(path, std::ios::binary) << bytes;
    source = bytes;
    return path;
  }

  HeadlessUploadResult run(const std::filesystem::path& file,
                           std::chrono::milliseconds bound = std::chrono::minutes(3)) {
    HeadlessUploadOptions options;
    options.bound = bound;
    options.server = localpeers::LocalPeers::kAddress;
    options.port = peers->servicePort();
    options.account = "alice";
    options.password = "secret";
    options.file = file;
    options.uploadHost = peers->uploadUrl();
    options.report = [this](const std::string& line) { lines.push_back(line); };
    return runHeadlessUpload(loop, options);
  }

  bool said(const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }

  // The local name the upload went under ("upload: started <title> (<n> bytes) as <name>").
  std::string sentAs() const {
    for (const auto& line : lines)
      if (const auto at = line.rfind(" as "); line.rfind("upload: started ", 0) == 0 && at != std::string::npos)
        return line.substr(at + 4);
    return {};
  }

  zorva::test::TempDir dir;
  testing::TestStore store{"alice"};
  RunLoop loop;
  std::unique_ptr<localpeers::LocalPeers> peers;
  std::vector<std::string> lines;
  std::string source;
};

// What the service saved under an address the upload reported.
std::optional<std::string> savedAt(UploadPeer& uploads, const std::string& url) {
  const auto at = url.find("/recordings/");
  return at == std::string::npos ? std::nullopt : uploads.savedRecording(url.substr(at));
}

TEST_F(HeadlessUploadTest, ARecordingGoesUpInChunksAndIsSavedAndPublished) {
  ASSERT_TRUE(peers);
  const auto file = recording("evening song.rec", 250'000);  // three chunks of 100 KB
  const auto result = run(file);

  EXPECT_TRUE(result.signedIn);
  EXPECT_FALSE(result.resumed);
  ASSERT_TRUE(result.uploaded) << ::testing::PrintToString(lines);
  EXPECT_TRUE(result.published) << ::testing::PrintToString(lines);
  EXPECT_EQ(savedAt(peers->uploads(), result.recordingUrl), source) << result.recordingUrl;
  EXPECT_EQ(peers->uploads().callCount(UploadPeer::Kind::kChunk), 3u);
  EXPECT_TRUE(said("upload: started evening song.rec (250000 bytes) as ")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(said(" 40%") && said(" 100%")) << "no progress lines: " << ::testing::PrintToString(lines);
  EXPECT_TRUE(said(" saved at " + result.recordingUrl)) << ::testing::PrintToString(lines);
  EXPECT_TRUE(said(" published")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the source stays";
}

// A run ends by its bound while the service refuses every chunk after the first: the next run goes
// on with that take (the client resumes it as soon as the service names its upload addresses, the
// job follows it) from the second chunk, and does not upload the file again as a new take.
TEST_F(HeadlessUploadTest, AnUploadCutOffGoesOnAtTheNextRunFromTheMissingChunk) {
  ASSERT_TRUE(peers);
  const auto file = recording("take two.rec", 250'000);
  std::mutex mutex;
  std::vector<std::int64_t> chunks;  // the chunks the service was sent, refused or taken
  auto watchChunks = [&](bool refuseLater) {
    peers->uploads().setOverride([&, refuseLater](const UploadPeer::Call& call) -> std::optional<UploadPeer::Reply> {
      if (call.kind != UploadPeer::Kind::kChunk) return std::nullopt;
      std::lock_guard lock(mutex);
      chunks.push_back(call.block);
      if (refuseLater && call.block > 0) return UploadPeer::Reply{500, "busy"};
      return std::nullopt;
    });
  };
  watchChunks(true);
  // The first run's bound is its cut-off (the program ended); what the test reads does not depend on
  // how far it got, only the login must fit in it.
  const auto first = run(file, std::chrono::seconds(8));
  ASSERT_TRUE(first.signedIn);
  EXPECT_FALSE(first.uploaded);
  EXPECT_TRUE(said(" not finished in time")) << ::testing::PrintToString(lines);
  const std::string name = sentAs();
  ASSERT_FALSE(name.empty()) << ::testing::PrintToString(lines);
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front(), 0);
    chunks.clear();
  }

  watchChunks(false);
  lines.clear();
  const auto second = run(file);
  peers->uploads().setOverride(nullptr);
  EXPECT_TRUE(second.resumed) << ::testing::PrintToString(lines);
  ASSERT_TRUE(second.uploaded) << ::testing::PrintToString(lines);
  EXPECT_TRUE(second.published) << ::testing::PrintToString(lines);
  EXPECT_TRUE(said("upload: resuming " + name)) << ::testing::PrintToString(lines);
  EXPECT_FALSE(said("upload: started ")) << "not started again: " << ::testing::PrintToString(lines);
  EXPECT_TRUE(said("upload: " + name + " saved at " + second.recordingUrl)) << ::testing::PrintToString(lines);
  EXPECT_EQ(savedAt(peers->uploads(), second.recordingUrl), source);
  std::lock_guard lock(mutex);
  EXPECT_EQ(chunks, (std::vector<std::int64_t>{1, 2})) << "the first chunk is not sent again";
}

TEST_F(HeadlessUploadTest, AFileThatCannotBeReadIsSaidAndNothingIsSent) {
  ASSERT_TRUE(peers);
  const auto result = run(dir.path() / "no such take.rec");
  EXPECT_TRUE(result.signedIn);
  EXPECT_FALSE(result.uploaded);
  EXPECT_TRUE(said("upload: cannot read " + (dir.path() / "no such take.rec").string())) << ::testing::PrintToString(lines);
  EXPECT_EQ(peers->uploads().callCount(UploadPeer::Kind::kChunk), 0u);
}

// An empty file is refused before any take is made: the report says why, and neither a copy nor
// a meta record is left for the own list to count, however often it is tried.
TEST_F(HeadlessUploadTest, AnEmptyFileIsRefusedAndLeavesNoTake) {
  ASSERT_TRUE(peers);
  const auto file = recording("silence.rec", 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto result = run(file);
    EXPECT_TRUE(result.signedIn);
    EXPECT_FALSE(result.uploaded);
    EXPECT_TRUE(said("upload: " + file.string() + " refused: the file is empty")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(said("upload: started ")) << ::testing::PrintToString(lines);
  }
  auto files = FileService::shareFileService();
  const std::int32_t uid = DBMyInfo::ShareDBCenter()->uid();
  EXPECT_EQ(FileService::listNames(files->getUnpublishedDir(uid)).value_or(std::vector<std::string>{}),
            std::vector<std::string>{});
  EXPECT_EQ(FileService::listNames(files->getRecordMetaDir(uid)).value_or(std::vector<std::string>{}),
            std::vector<std::string>{});
  EXPECT_EQ(files->getUnpublishedRecordsCount(), 0);
  EXPECT_EQ(peers->uploads().callCount(UploadPeer::Kind::kChunk), 0u);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the source stays";
}

}  // namespace
}  // namespace zorva::app
