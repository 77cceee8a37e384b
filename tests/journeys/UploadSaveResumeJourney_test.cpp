// A take whose parts the world took but whose save it refused: the own list's tip leads to the
// local recordings' uploading page, which shows it wholly uploaded; the program is closed while the
// save waits to be tried again, and at the next start the program asks the upload service how far
// the upload got before it saves the take, which is then published.
#include <atomic>
#include <memory>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class UploadSaveResumeJourney : public Journey {};

TEST_F(UploadSaveResumeJourney, AnUploadWhoseSaveWasRefusedAsksHowFarItGotAtTheNextStart) {
  auto refused = std::make_shared<std::atomic<int>>(0);
  startProgram(Start{.worldBefore = [refused](localpeers::EmbeddedWorld& world) {
    world.peers().uploads().setOverride(
        [refused](const uploadpeer::UploadPeer::Call& call) -> std::optional<uploadpeer::UploadPeer::Reply> {
          if (call.kind != uploadpeer::UploadPeer::Kind::kSave) return std::nullopt;
          ++*refused;
          return uploadpeer::UploadPeer::Reply{503, "busy"};
        });
  }});
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(performATake(std::chrono::seconds(6)));
  ASSERT_TRUE(typeInto("给录音起个名字", "存不下的歌"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("1条录音上传中，点此查看"));
  ASSERT_TRUE(waitUntil([&] { return refused->load() > 0; }, "the world refusing to save the take"));
  EXPECT_GT(world().peers().uploads().callCount(uploadpeer::UploadPeer::Kind::kChunk), 0u);
  EXPECT_FALSE(world().did("published by 10001: 存不下的歌"));
  // The own list's tip leads to the local recordings' uploading page: every part is taken.
  ASSERT_TRUE(tap("1条录音上传中，点此查看"));
  ASSERT_TRUE(waitFor("本地录音"));
  ASSERT_TRUE(waitFor("存不下的歌"));
  ASSERT_TRUE(waitFor("上传中 100%", kDefaultLimit, true));
  endProgram();

  // The next start signs in by itself and asks how far the upload got, then saves and publishes.
  startProgram(Start{.login = false});
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForWorld("published by 10001: 存不下的歌"));
  EXPECT_GT(world().peers().uploads().callCount(uploadpeer::UploadPeer::Kind::kProgress), 0u);
  EXPECT_GT(world().peers().uploads().callCount(uploadpeer::UploadPeer::Kind::kSave), 0u);
}

}  // namespace
}  // namespace zorva::journeys
