// The user's own recordings on the device and the follow and fans lists, against the embedded
// world's recordings service.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/AudioClipSliderContainer.h"
#include "recordings/ui/EditAudioViewContainer.h"
#include "recordings/ui/LocalRecordingListViewController.h"
#include "recordings/ui/MyFollowedListViewController.h"
#include "tests/recordings/ui/WorldRecordingsFixture.h"

namespace zorva::test {
namespace {

class SocialLists : public WorldRecordingsFixture {
 protected:
  // A finished take in one of the user's local folders, with its meta record.
  void take(const std::filesystem::path& folder, const std::string& name, const std::string& title, std::int32_t time) {
    std::filesystem::create_directories(folder);
    writeAll(folder / name, "take:9000");
    RecordingInfoCoder meta;
    meta.publisherUid = kMe;
    meta.title = title;
    meta.duration = 9;
    meta.createTime = time;
    files->saveRecordingMetaInfo(meta, folder / name);
  }
  template <class Screen>
  std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen) {
    window->addSubview(screen->viewPtr());
    exchange();
    return screen;
  }
  static std::vector<std::string> titles(const LocalRecordingListViewController& list) {
    std::vector<std::string> out;
    for (const auto& record : list.records()) out.push_back(record.title.value_or(""));
    return out;
  }
};

TEST_F(SocialLists, TheLocalPagesShowEachFolderNewestFirstAndAnUnpublishedTakeOpensThePublishScreen) {
  take(files->getUnpublishedDir(kMe), "5077_1.rec", "早上的歌", 1800000000);
  take(files->getUnpublishedDir(kMe), "5077_2.rec", "晚上的歌", 1800000100);
  take(files->getUploadedDir(kMe), "5077_3.rec", "等发布的歌", 1800000200);
  auto list = std::make_shared<LocalRecordingListViewController>();
  list->setNCurrentSelectedView(LocalRecordingListViewController::kUnpublished);
  show(list);
  EXPECT_EQ(titles(*list), (std::vector<std::string>{"晚上的歌", "早上的歌"}));
  EXPECT_TRUE(list->nothingLabel().hidden());
  auto* table = dynamic_cast<ui::TableView*>(list->view().subviews().at(2).get());
  ASSERT_NE(table, nullptr);
  list->willSelectRowAtIndexPath(*table, ui::IndexPath{0, 1});
  EXPECT_EQ(facade.opened, (std::vector<std::string>{"publish 0"}));
  EXPECT_EQ(facade.publishedFile, (files->getUnpublishedDir(kMe) / "5077_1.rec").string());

  list->pageButtonPressed(LocalRecordingListViewController::kUploading);
  EXPECT_TRUE(list->records().empty());
  EXPECT_FALSE(list->nothingLabel().hidden());
  list->pageButtonPressed(LocalRecordingListViewController::kUploaded);
  EXPECT_EQ(titles(*list), (std::vector<std::string>{"等发布的歌"}));
  EXPECT_EQ(list->stateOf(list->records()[0]), "等待发布");
  list->view().removeFromSuperview();
}

// An unpublished take's 剪辑 opens the edit panel over the list with the take loaded; keeping a cut
// closes the panel and the page shows the take's new length.
TEST_F(SocialLists, AnUnpublishedTakeIsTrimmedInTheEditPanelOverTheList) {
  const auto file = files->getUnpublishedDir(kMe) / "5077_1.rec";
  take(file.parent_path(), file.filename().string(), "早上的歌", 1800000000);
  auto list = show(std::make_shared<LocalRecordingListViewController>());
  auto* table = dynamic_cast<ui::TableView*>(list->view().subviews().at(2).get());
  ASSERT_NE(table, nullptr);
  auto* row = table->cellForRowAtIndexPath(ui::IndexPath{0, 0});
  ASSERT_NE(row, nullptr);
  auto* edit = dynamic_cast<ui::Button*>(row->accessoryView().get());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->titleForState(ui::ControlState::Normal), "剪辑");
  ASSERT_TRUE(driver.tap(*edit)) << driver.lastError();
  auto panel = std::dynamic_pointer_cast<EditAudioViewContainer>(list->view().subviews().back());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->clipSlider().fileName(), file.string());

  panel->clipSlider().setStopTimeInterval(6);
  ASSERT_TRUE(driver.tap(panel->saveButton())) << driver.lastError();
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_EQ(readAll(file), "take:6000");
  ASSERT_EQ(list->records().size(), 1u);
  EXPECT_EQ(list->records()[0].duration, 6);
  EXPECT_TRUE(facade.opened.empty());

  // Leaving the page with the panel open closes the take, untouched (the reload made the row anew).
  edit = dynamic_cast<ui::Button*>(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->accessoryView().get());
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(driver.tap(*edit)) << driver.lastError();
  panel = std::dynamic_pointer_cast<EditAudioViewContainer>(list->view().subviews().back());
  ASSERT_NE(panel, nullptr);
  list->backButtonPressed();
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_TRUE(audio->prepared.empty());  // the replay is closed
  EXPECT_EQ(readAll(file), "take:6000");
  list->view().removeFromSuperview();
}

// A publish answer that says published (0, or 3) asks again for the user's published recordings;
// a failed one does not.
TEST_F(SocialLists, APublishAnswerAsksForThePublishedRecordingsOnlyWhenItPublished) {
  auto list = show(std::make_shared<LocalRecordingListViewController>());
  sender->sent.clear();
  auto publisherQueries = [&] {
    int count = 0;
    for (const auto& request : sender->sent)
      if (request.uri() == 11 && request.recordingquerybypublisherreq().publisheruid() == kMe &&
          request.recordingquerybypublisherreq().count() == 20)
        ++count;
    return count;
  };
  for (const auto& [result, asks] : std::vector<std::pair<std::int32_t, int>>{{1, 0}, {0, 1}, {3, 1}}) {
    SCOPED_TRACE(result);
    worldSoc->clearAllRequestHistory();
    SignalSocRecordingPublishAck::defaultInstance().emit(result, 1, pb::RecordingInfo{});
    loop->runUntilIdle();
    EXPECT_EQ(publisherQueries(), asks);
    sender->sent.clear();
  }
  list->view().removeFromSuperview();
}

// The uploading page's rows follow the upload delegate: a take waits, then says its progress once
// its upload starts, and asks for a retry once it fails; each change redraws the row at once.
TEST_F(SocialLists, TheUploadingPageRedrawsWhenAnUploadStartsAndWhenItFails) {
  // The delegate's view of one take: not tracked, under way or failed.
  struct TrackedUploads : NoUploads {
    std::int32_t status = -1;
    std::int32_t queryUploadStatus(const std::string&) const override { return status; }
  };
  auto tracked = std::make_shared<TrackedUploads>();
  uploadDelegate = tracked;
  take(files->getUploadingDir(kMe), "5077_4.rec", "上传的歌", 1800000300);
  auto list = std::make_shared<LocalRecordingListViewController>();
  list->setNCurrentSelectedView(LocalRecordingListViewController::kUploading);
  show(list);
  auto* table = dynamic_cast<ui::TableView*>(list->view().subviews().at(2).get());
  ASSERT_NE(table, nullptr);
  const auto rowDetail = [&] {
    auto cell = table->cellForRowAtIndexPath(ui::IndexPath{0, 0});
    return cell ? cell->detailTextLabel()->text() : std::string("(no row)");
  };
  EXPECT_NE(rowDetail().find("等待上传"), std::string::npos) << rowDetail();

  tracked->status = 0;
  tracked->signalStartUpload().emit("5077_4.rec");
  loop->runUntilIdle();
  EXPECT_NE(rowDetail().find("上传中 0%"), std::string::npos) << rowDetail();

  tracked->status = 1;
  tracked->signalUploadFailed().emit("5077_4.rec");
  loop->runUntilIdle();
  EXPECT_NE(rowDetail().find("上传失败，点击重试"), std::string::npos) << rowDetail();
  list->view().removeFromSuperview();
}

TEST_F(SocialLists, TheFansAndTheFollowsOfAPersonWithTheirCounts) {
  names = {{10001, "晓风"}, {10002, "青禾"}};
  auto fans = std::make_shared<MyFollowedListViewController>();
  fans->setUid(10001);
  fans->setNTableMode(MyFollowedListViewController::kFans);
  show(fans);
  EXPECT_EQ(fans->nTableMode(), MyFollowedListViewController::kFans);
  EXPECT_EQ(fans->title(), "TA的粉丝");
  EXPECT_EQ(fans->people(), (std::vector<std::int32_t>{10002}));
  EXPECT_EQ(fans->countsLabel().text(), "粉丝 1    录音 13");

  auto follows = std::make_shared<MyFollowedListViewController>();
  follows->setUid(10002);
  follows->setNTableMode(MyFollowedListViewController::kFollowed);
  show(follows);
  EXPECT_EQ(follows->title(), "TA的关注");
  EXPECT_EQ(follows->rowLines(), (std::vector<std::string>{"晓风"}));
  EXPECT_EQ(follows->countsLabel().text(), "关注 1    录音 12");

  // The signed-in user follows 10001: the row says so, and 10001 has one fan more.
  worldSoc->addFollow(10001);
  exchange();
  EXPECT_EQ(follows->rowLines(), (std::vector<std::string>{"晓风 已关注"}));
  fans->setUid(10001);
  exchange();
  EXPECT_EQ(fans->people().size(), 2u);
  EXPECT_EQ(fans->countsLabel().text(), "粉丝 2    录音 13");
  fans->view().removeFromSuperview();
  follows->view().removeFromSuperview();
}

// The followed and the fans lists ask where their people are, once for each list: one sings on a
// channel's microphone, one is in a channel, one in none.
TEST_F(SocialLists, TheListsSayWhoIsInAChannelOrOnTheMicrophone) {
  names = {{10002, "青禾"}, {10003, "老周"}, {10004, "阿杰"}, {10001, "晓风"}};
  for (const std::int32_t peer : {10002, 10003, 10004}) worldSoc->addFollow(peer);
  exchange();
  sender->sent.clear();
  auto mine = std::make_shared<MyFollowedListViewController>();
  mine->setUid(kMe);
  mine->setNTableMode(MyFollowedListViewController::kFollowed);
  show(mine);
  EXPECT_EQ(mine->rowLines(), (std::vector<std::string>{"青禾 正在麦上 已关注", "老周 在频道里 已关注", "阿杰 已关注"}));
  const auto asked = [&] {
    std::vector<std::vector<std::uint32_t>> out;
    for (const auto& request : sender->sent)
      if (request.uri() == 41)
        out.emplace_back(request.micqueuestatusreq().peerlist().begin(), request.micqueuestatusreq().peerlist().end());
    return out;
  };
  // Another list of the same people, kept from the last answer, asks about them at once.
  sender->sent.clear();
  auto again = std::make_shared<MyFollowedListViewController>();
  again->setUid(kMe);
  again->setNTableMode(MyFollowedListViewController::kFollowed);
  window->addSubview(again->viewPtr());
  loop->runUntilIdle();
  EXPECT_EQ(asked(), (std::vector<std::vector<std::uint32_t>>{{10002, 10003, 10004}}));
  again->view().removeFromSuperview();
  EXPECT_NE(driver.byText("正在麦上"), nullptr);
  EXPECT_NE(driver.byText("在频道里"), nullptr);
  // The same list again asks nothing more; an answer about others changes nothing.
  sender->sent.clear();
  mine->reloadList();
  EXPECT_TRUE(asked().empty());
  pb::MicqueueStatusAck_MicqueueStatus stranger;
  stranger.set_peer(555);
  stranger.set_micqueue(1);
  SignalSocMicqueueStatusAck::defaultInstance().emit(true, {stranger});
  loop->runUntilIdle();
  EXPECT_EQ(mine->whereIs(555), "");

  // The fans of 10001: 青禾, on the microphone.
  auto fans = std::make_shared<MyFollowedListViewController>();
  fans->setUid(10001);
  fans->setNTableMode(MyFollowedListViewController::kFans);
  show(fans);
  EXPECT_EQ(fans->whereIs(10002), "正在麦上");
  fans->view().removeFromSuperview();
  mine->view().removeFromSuperview();
}

TEST_F(SocialLists, NobodyFollowedSaysSo) {
  auto mine = std::make_shared<MyFollowedListViewController>();
  mine->setUid(kMe);
  mine->setNTableMode(MyFollowedListViewController::kFollowed);
  show(mine);
  EXPECT_EQ(mine->title(), "我的关注");
  EXPECT_TRUE(mine->people().empty());
  EXPECT_FALSE(mine->nothingLabel().hidden());
  EXPECT_EQ(mine->nothingLabel().text(), "还没有关注任何人");
  mine->view().removeFromSuperview();
}

}  // namespace
}  // namespace zorva::test
