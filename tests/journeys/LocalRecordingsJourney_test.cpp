// A take kept on the device: performed, left unpublished (back from the publish screen), found again
// through the own list's tip in the local recordings (whose uploading and uploaded pages are empty),
// trimmed, heard to its end and saved in the edit panel (its row shows the shorter length), opened
// from its row on the publish step and left again, then published from the edit panel while the
// world's upload service is busy, watched among the uploads (its figure reaching 100% where the page stands)
// until the service has the trimmed take.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

class LocalRecordingsJourney : public Journey {
 protected:
  // The length the local recording's row shows ("00:10  <when>"), -1 when none shows.
  int lengthInRow() const {
    for (const auto& text : rowTexts("我的录音"))
      if (text.rfind("00:", 0) == 0) return std::atoi(text.c_str() + 3);
    return -1;
  }
};

TEST_F(LocalRecordingsJourney, AKeptTakeIsEditedAndPublishedFromTheLocalRecordings) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(performATake(std::chrono::seconds(10)));
  // Not now: the take stays on the device.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilTappable("取消"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("开始表演"));

  // The own list says a recording waits; its tip leads to the local recordings.
  ASSERT_TRUE(tap("最新录音"));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(waitFor("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(tap("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(waitFor("本地录音"));
  ASSERT_TRUE(waitFor("我的录音"));
  // Its way back leads to the own list, whose tip leads there again.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("本地录音"));
  ASSERT_TRUE(tap("还有1条录音未发布，点此查看"));
  ASSERT_TRUE(waitFor("本地录音"));
  // Nothing is being uploaded or uploaded yet.
  for (const char* page : {"上传中", "已上传"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(tap(page));
    ASSERT_TRUE(waitFor("这里还没有录音"));
  }
  ASSERT_TRUE(tap("未上传"));
  ASSERT_TRUE(waitUntilGone("这里还没有录音"));

  // Trimmed to about half and saved: the row shows the shorter length.
  ASSERT_TRUE(waitUntil([&] { return lengthInRow() >= 9; }, "the take's length in its row"));
  const int performed = lengthInRow();
  ASSERT_TRUE(tap("剪辑"));
  ASSERT_TRUE(waitFor("剪掉不想要的部分，保留精彩片段"));
  ASSERT_TRUE(dragImage("icon_huiyin_clip_slider_r", -110));
  // The stretch kept is heard to its end.
  ASSERT_TRUE(tap("试听"));
  ASSERT_TRUE(waitFor("停止"));
  ASSERT_TRUE(waitFor("试听"));
  ASSERT_TRUE(tap("保存"));
  ASSERT_TRUE(waitUntilGone("剪掉不想要的部分，保留精彩片段"));
  ASSERT_TRUE(waitUntil([&] { return lengthInRow() > 0 && lengthInRow() <= performed - 3; },
                        "the trimmed length in the row"));
  const int trimmed = lengthInRow();
  // The row opens the publish step; left for the edit panel again.
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(waitFor("发布录音"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("发布录音"));
  ASSERT_TRUE(waitFor("本地录音"));

  ASSERT_TRUE(tap("剪辑"));
  ASSERT_TRUE(waitFor("剪掉不想要的部分，保留精彩片段"));
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("发布录音"));
  ASSERT_TRUE(typeInto("给录音起个名字", "留着的歌"));
  ASSERT_TRUE(pressReturn());
  // The world's upload service is busy for a while: the take waits among the uploads, where the
  // own list's tip leads.
  // Once it takes the parts, it holds the save of the whole until the page has shown them all arrived.
  auto busy = std::make_shared<std::atomic<bool>>(true);
  auto saveLetGo = std::make_shared<std::promise<void>>();
  const auto letSaveGo = [saveLetGo, done = std::make_shared<std::once_flag>()] {
    std::call_once(*done, [&] { saveLetGo->set_value(); });
  };
  struct LetGoAtTheEnd {
    std::function<void()> letGo;
    ~LetGoAtTheEnd() { letGo(); }
  } const letGoAtTheEnd{letSaveGo};
  world().peers().uploads().setOverride(
      [busy, saved = saveLetGo->get_future().share()](
          const uploadpeer::UploadPeer::Call& call) -> std::optional<uploadpeer::UploadPeer::Reply> {
        if (call.kind == uploadpeer::UploadPeer::Kind::kSave) (void)saved.wait_for(kDefaultLimit);
        if (call.kind != uploadpeer::UploadPeer::Kind::kChunk || !busy->load()) return std::nullopt;
        return uploadpeer::UploadPeer::Reply{503, "busy"};
      });
  ASSERT_TRUE(tap("发布"));
  ASSERT_TRUE(waitFor("1条录音上传中，点此查看"));
  ASSERT_TRUE(tap("1条录音上传中，点此查看"));
  ASSERT_TRUE(waitFor("本地录音"));
  ASSERT_TRUE(waitFor("上传中 ", kDefaultLimit, true));
  const auto asked = [&] {
    const auto deeds = world().deeds();
    return std::count(deeds.begin(), deeds.end(), std::string("recordings of publisher 10001 asked"));
  };
  const auto askedBefore = asked();
  busy->store(false);
  // The page, where it stands, follows the parts arriving until all are there.
  ASSERT_TRUE(waitFor("上传中 100%", kDefaultLimit, true));
  letSaveGo();
  ASSERT_TRUE(waitForWorld("published by 10001: 留着的歌"));
  // Published: the take leaves the uploads, and the person's published list is asked for again.
  ASSERT_TRUE(waitFor("这里还没有录音"));
  ASSERT_TRUE(waitUntil([&] { return asked() > askedBefore; }, "the published list asked for again"));
  // Back on the own list, the take is among the published.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("本地录音"));
  ASSERT_TRUE(waitFor("留着的歌", kDefaultLimit, true));
  // What was published is the trimmed take, not the whole take performed.
  for (const auto& deed : world().deeds()) {
    if (deed.find("published by 10001: 留着的歌 (") == std::string::npos) continue;
    EXPECT_LE(std::atoi(deed.c_str() + deed.rfind('(') + 1), trimmed) << deed;
  }
}

}  // namespace
}  // namespace zorva::journeys
