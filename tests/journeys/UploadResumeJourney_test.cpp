// A take whose upload the world refuses: the program is closed while its upload waits to try again,
// and at the next start the upload goes on by itself (a part refused once more is tried again) and
// the take is published.
#include <atomic>
#include <memory>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class UploadResumeJourney : public Journey {};

TEST_F(UploadResumeJourney, AnUploadTheWorldRefusedGoesOnAtTheNextStart) {
  // The world's upload service refuses every part of a recording in the first run.
  auto refused = std::make_shared<std::atomic<int>>(0);
  startProgram(Start{.worldBefore = [refused](localpeers::EmbeddedWorld& world) {
    world.peers().uploads().setOverride(
        [refused](const uploadpeer::UploadPeer::Call& call) -> std::optional<uploadpeer::UploadPeer::Reply> {
          if (call.kind != uploadpeer::UploadPeer::Kind::kChunk) return std::nullopt;
          ++*refused;
          return uploadpeer::UploadPeer::Reply{503, "busy"};
        });
  }});
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
  ASSERT_NO_FATAL_FAILURE(performATake(std::chrono::seconds(6)));
  ASSERT_TRUE(typeInto("给录音起个名字", "断了的歌"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("1条录音上传中，点此查看"));
  ASSERT_TRUE(waitUntil([&] { return refused->load() > 0; }, "the world refusing a part of the take"));
  EXPECT_FALSE(world().did("published by 10001: 断了的歌"));
  // The person closes the program while the upload waits to try again.
  endProgram();

  // The next start signs in by itself; the upload goes on from the part the world refused. The
  // world refuses that part once more, and the program tries it again a little later.
  auto refusedAgain = std::make_shared<std::atomic<int>>(0);
  startProgram(Start{.login = false, .worldBefore = [refusedAgain](localpeers::EmbeddedWorld& world) {
    world.peers().uploads().setOverride(
        [refusedAgain](const uploadpeer::UploadPeer::Call& call) -> std::optional<uploadpeer::UploadPeer::Reply> {
          if (call.kind != uploadpeer::UploadPeer::Kind::kChunk || refusedAgain->load() > 0) return std::nullopt;
          ++*refusedAgain;
          return uploadpeer::UploadPeer::Reply{500, "try later"};
        });
  }});
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForWorld("published by 10001: 断了的歌"));
  // The own list below is asked for by the signed-in account: the program has read its login.
  ASSERT_TRUE(waitForOwnSignIn(false));
  EXPECT_EQ(refusedAgain->load(), 1);
  EXPECT_GT(world().peers().uploads().callCount(uploadpeer::UploadPeer::Kind::kChunk), 0u);
  EXPECT_GT(world().peers().uploads().callCount(uploadpeer::UploadPeer::Kind::kSave), 0u);
  // The take is the person's own recording now.
  // The program opens again on the tab it was left on, the channel tab.
  if (!showsImage("icon_tab_yuyin_on.png")) {
    ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  }
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(waitFor("断了的歌", kDefaultLimit, true));
}

}  // namespace
}  // namespace zorva::journeys
