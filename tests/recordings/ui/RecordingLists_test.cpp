// The recordings page, its four lists and their rows: who-lines, duration texts, coalesced
// redraws, performer-card downloads, the own list's tip, empty views, paging and tab switching.
#include <gtest/gtest.h>

#include <functional>

#include "platform/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "recordings/ui/HisRecordingListViewController.h"
#include "recordings/ui/MyPerformViewController.h"
#include "recordings/ui/RecordingListCell.h"
#include "recordings/ui/RecordingListPages.h"
#include "recordings/ui/RecordingListViewController.h"
#include "tests/recordings/ui/RecordingScreensFixture.h"

namespace zorva::test {
namespace {

class RecordingLists : public RecordingScreensFixture {
 protected:
  // 45 recordings in the cache and the hot list, whose first page has just arrived.
  void hotListOf45FirstPageArrived() {
    std::vector<std::uint64_t> ids;
    for (std::uint64_t id = 1; id <= 45; ++id) {
      ids.push_back(id);
      cacheRecording(id, 1);
    }
    files->saveHotestIdList(ids);
    SignalSocHotSegNotify::defaultInstance().emit(0, 0);
    loop->runUntilIdle();
  }
};

TEST_F(RecordingLists, TheWhoLineNamesThePublisherOrTheFollowedPeople) {
  names = {{1, "阿杰"}, {2, "小美"}, {3, "老王"}, {4, ""}, {5, ""}, {kMe, "我自己"}};
  struct Case {
    const char* name;
    bool subscribed;
    bool ownList;
    std::int32_t publisher;
    std::vector<std::int32_t> performers;
    std::vector<std::int32_t> commenters;
    std::vector<std::int32_t> followed;
    std::string whoLine;
    std::int32_t tapOpens;
  } cases[] = {
      {"plain list", false, false, 1, {2}, {}, {}, "阿杰", 1},
      {"followed publisher", true, false, 1, {2}, {}, {1}, "阿杰 发布了", 1},
      {"two followed performers", true, false, 1, {2, 3}, {}, {2, 3}, "小美,老王 表演了", 2},
      {"followed performers without names", true, false, 1, {4, 5}, {}, {4, 5}, " 表演了", 4},
      {"followed commenter", true, false, 1, {2}, {3}, {3}, "老王 评论了", 3},
      {"nobody followed", true, false, 1, {2}, {3}, {}, "阿杰", 1},
      {"own list, another's recording", false, true, 1, {kMe}, {}, {}, "阿杰 录制了我", 1},
      {"own list, own recording", false, true, kMe, {kMe}, {}, {}, "我自己", kMe},
      {"publisher 0", false, false, 0, {}, {}, {}, "未知", 0},
  };
  std::uint64_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    cacheRecording(id, c.publisher, c.performers);
    std::vector<FriendCommentCoder> commenters;
    for (auto uid : c.commenters) commenters.push_back(FriendCommentCoder{uid, 1});
    if (!commenters.empty()) files->saveCommentedFriendList(commenters, id);
    soc->setMFollowList(c.followed);
    facade.opened.clear();
    const auto rows = RecordingRows{id};
    std::unique_ptr<AttachedList<SubscribeListViewController>> subscribed;
    std::unique_ptr<AttachedList<MyListViewController>> own;
    std::unique_ptr<AttachedList<HotestListViewController>> hot;
    RecordingListCell* cell = nullptr;
    if (c.subscribed) {
      subscribed = std::make_unique<AttachedList<SubscribeListViewController>>(*window);
      subscribed->page->setSubscribeIdArray(rows);
      subscribed->table->reloadData();
      cell = subscribed->cell(0);
    } else if (c.ownList) {
      own = std::make_unique<AttachedList<MyListViewController>>(*window);
      own->page->setMyIdArray(rows);
      own->table->reloadData();
      cell = own->cell(0);
    } else {
      hot = std::make_unique<AttachedList<HotestListViewController>>(*window);
      hot->page->setHotestIdArray(rows);
      hot->table->reloadData();
      cell = hot->cell(0);
    }
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameLabel().text(), c.whoLine);
    cell->userIconButtonPressed();
    const auto expected = c.tapOpens == kMe ? std::vector<std::string>{"pop", "user " + std::to_string(kMe)}
                                            : std::vector<std::string>{"user " + std::to_string(c.tapOpens)};
    EXPECT_EQ(facade.opened, expected);
  }
}

// The rows of a list share its user records: each row finds its publisher there, and a record
// replaced there shows in the row at its next redraw. A row of no list has none.
TEST_F(RecordingLists, RowsShareTheirListsUserRecords) {
  names = {{1, "阿杰"}, {2, "小美"}};
  cacheRecording(201, 1);
  cacheRecording(202, 2);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{201}, std::uint64_t{202}});
  hot.table->reloadData();
  RecordingListCell* first = hot.cell(0);
  RecordingListCell* second = hot.cell(1);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->getUserInfoArray(), &hot.page->userInfoUiArray());
  EXPECT_EQ(second->getUserInfoArray(), first->getUserInfoArray());
  auto& shared = *first->getUserInfoArray();
  ASSERT_TRUE(shared.contains(1) && shared.contains(2));
  EXPECT_EQ(shared.at(2).nickname, "小美");

  shared[2].nickname = "小美美";
  second->doRefreshShow();
  EXPECT_EQ(second->nameLabel().text(), "小美美");

  RecordingListCell loose;
  EXPECT_EQ(loose.getUserInfoArray(), nullptr);
}

TEST_F(RecordingLists, ARowShowsItsTitleCountAndDurationOrProgress) {
  names = {{1, "阿杰"}};
  auto record = cacheRecording(7, 1, {}, 200);
  record.tagId = 3;
  record.commentCount = 12;
  files->saveRecordingInfo(7, record);
  TagListCoder tags;
  tags.tagArray = {RecordingTag{2, "民谣"}, RecordingTag{3, "翻唱"}};
  tags.count = 2;
  files->saveTagList(tags);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  auto* cell = hot.cell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->recordingTitle().text(), "[翻唱] 歌7");
  EXPECT_EQ(cell->recordingCommentCountLabel().text(), "12人评论");
  EXPECT_EQ(cell->createTimeLabel().text(), "2分钟前");
  struct Step {
    std::int64_t sound;
    double played;
    std::string text;
    std::string mark;
  } steps[] = {{0, 0, "03:20", "icon_huiyin_listplay.png"},
               {7, 0, "加载中...", "icon_huiyin_listpause.png"},
               {7, 65.4, "01:05/03:20", "icon_huiyin_listpause.png"},
               {8, 10, "03:20", "icon_huiyin_listplay.png"}};
  for (const auto& step : steps) {
    audio->soundId_ = step.sound;
    audio->played = step.played;
    hot.page->durationTimeout();
    EXPECT_EQ(cell->recordingDurationLabel().text(), step.text) << step.sound << " " << step.played;
    EXPECT_EQ(cell->playButton().backgroundImageForState(ui::ControlState::Normal)->resourceName(), step.mark);
  }
  // A title whose tag has no match shows plain.
  record.tagId = 9;
  files->saveRecordingInfo(7, record);
  cell->recordingInfo = record;
  cell->doRefreshShow();
  EXPECT_EQ(cell->recordingTitle().text(), "歌7");
}

// A recording's card fills its row of 155 points, and the comments' bubble reaches down to the card's
// foot whether it holds one line or three, so no card ends in a blank stretch; the three lines fit
// inside the bubble. A card without any line has no bubble.
TEST_F(RecordingLists, ACardFillsItsRowAndItsCommentsBubbleReachesItsFoot) {
  cacheRecording(7, 1);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  ASSERT_EQ(hot.table->rectForRowAtIndexPath(ui::IndexPath{0, 0}).size.height, 155);
  auto* cell = hot.cell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->frame().size.height, 155);
  const auto card = cell->cardBackground().frame();
  EXPECT_EQ(card, ui::Rect::make(6, 4, 308, 147));
  const auto withComments = [&](std::vector<std::uint64_t> ids, bool ownComment) {
    CommentInfoDictCoder dict;
    std::map<std::string, CommentInfoCoder> texts;
    for (const auto id : ids) texts[std::to_string(id)] = CommentInfoCoder{static_cast<std::int64_t>(id), ownComment ? kMe : 3, "第" + std::to_string(id) + "条", 0, 0};
    dict.commentInfoDict = texts;
    cell->commentIdList = ids;
    cell->commentDict = dict;
    cell->doRefreshShow();
  };
  for (const std::vector<std::uint64_t>& ids : {std::vector<std::uint64_t>{}, {1}, {1, 2, 3}}) {
    SCOPED_TRACE(ids.size());
    withComments(ids, false);
    const auto& bubble = cell->commentsBubble();
    ASSERT_FALSE(bubble.hidden());
    EXPECT_EQ(cell->commentsView().lines().size(), std::max<std::size_t>(ids.size(), 1));
    EXPECT_EQ(bubble.frame().maxY(), card.maxY() - RecordingListCell::kBubbleFoot) << "down to the card's foot";
    EXPECT_LE(bubble.frame().minY(), 80) << "right under the time line";
    const auto lines = cell->commentsView().frame();
    EXPECT_GE(lines.minY(), bubble.frame().minY());
    EXPECT_LE(lines.maxY(), bubble.frame().maxY());
    EXPECT_EQ(lines.size.height, 3 * 24) << "three lines of 24";
    EXPECT_GE(lines.minY(), cell->createTimeLabel().frame().maxY());
  }
  // The user's own comment is a line of its own; with nothing to show at all the bubble goes.
  withComments({}, true);
  cell->friendCommentIdList = std::vector<FriendCommentCoder>{{kMe, 9}};
  cell->doRefreshShow();
  EXPECT_TRUE(cell->commentsView().lines().empty());
  EXPECT_TRUE(cell->commentsBubble().hidden());
}

TEST_F(RecordingLists, CommentResultsWithinATenthOfASecondGiveOneRedraw) {
  cacheRecording(7, 1);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  auto* cell = hot.cell(0);
  ASSERT_NE(cell, nullptr);
  const int before = cell->redraws();
  CommentInfoDictCoder dict;
  dict.commentInfoDict = std::map<std::string, CommentInfoCoder>{{"55", CommentInfoCoder{55, 3, "好听", 0, 0}}};
  for (int i = 0; i < 10; ++i) SignalSocCommentDetailByIDAck::defaultInstance().emit(7, dict);
  loop->runUntilIdle();
  seconds(0.1);
  EXPECT_EQ(cell->redraws(), before + 1);
  cell->commentIdList = std::vector<std::uint64_t>{55};
  cell->doRefreshShow();
  EXPECT_EQ(cell->commentsView().lines(), std::vector<std::string>{"好听"});
}

// A comment written on the detail screen redraws its row with what the cache holds then.
TEST_F(RecordingLists, ARowCountsACommentJustWritten) {
  auto record = cacheRecording(7, 1);
  record.commentCount = 2;
  files->saveRecordingInfo(7, record);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  auto* cell = hot.cell(0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->recordingCommentCountLabel().text(), "2人评论");
  // The cache holds a newer count (details fetched meanwhile) when the result goes out.
  record.commentCount = 3;
  files->saveRecordingInfo(7, record);
  SignalSocCommentCreateAck::defaultInstance().emit(3, 7);  // a repeat: nothing new
  SignalSocCommentCreateAck::defaultInstance().emit(0, 8);  // another recording
  loop->runUntilIdle();
  seconds(0.1);
  EXPECT_EQ(cell->recordingCommentCountLabel().text(), "2人评论");
  SignalSocCommentCreateAck::defaultInstance().emit(0, 7);
  loop->runUntilIdle();
  seconds(0.1);
  EXPECT_EQ(cell->recordingCommentCountLabel().text(), "3人评论");
}

TEST_F(RecordingLists, EachCellWaitsForItsOwnPerformerCard) {
  auto first = cacheRecording(7, 1);
  first.performerCardUrl = "http://cards/7.jpg";
  files->saveRecordingInfo(7, first);
  auto second = cacheRecording(8, 1);
  second.performerCardUrl = "http://cards/8.jpg";
  files->saveRecordingInfo(8, second);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}, std::uint64_t{8}});
  hot.table->reloadData();
  auto* cell7 = hot.cell(0);
  auto* cell8 = hot.cell(1);
  ASSERT_TRUE(cell7 && cell8);
  EXPECT_EQ(cardDownloads, (std::vector<std::string>{"http://cards/7.jpg 7", "http://cards/8.jpg 8"}));
  EXPECT_EQ(cell7->performerIconImage().image()->resourceName(), "icon_huiyin_maipian.png");
  NotificationCenter::defaultCenter().post(RecordingListCell::kPerformerCardAction, nullptr,
                                           Value{{"key_user_id", 8}, {"key_result", "result_ok"}});
  EXPECT_TRUE(cell7->observingPerformerCard());
  EXPECT_FALSE(cell8->observingPerformerCard());
  NotificationCenter::defaultCenter().post(RecordingListCell::kPerformerCardAction, nullptr,
                                           Value{{"key_user_id", 7}, {"key_result", "failed"}});
  EXPECT_FALSE(cell7->observingPerformerCard());
}

TEST_F(RecordingLists, TheOwnListShowsOneTipAboutLocalRecordings) {
  struct Case {
    const char* name;
    int published;
    std::int32_t failed, running;
    int unpublished;
    RecordingRows rows;
    // The local recordings page the tip row opens (where what it counts is).
    const char* opens;
  } cases[] = {
      {"nothing at all", 0, 0, 0, 0, {}, ""},
      {"failed and running uploads", 0, 1, 2, 0, {std::string("1个任务发布失败"), NoShareYet{}}, "local 1"},
      {"running uploads", 0, 0, 2, 0, {std::string("2条录音上传中，点此查看"), NoShareYet{}}, "local 1"},
      {"unpublished takes and published ones",
       3,
       0,
       0,
       2,
       {std::string("还有2条录音未发布，点此查看"), std::uint64_t{301}, std::uint64_t{302}, std::uint64_t{303}},
       "local 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < c.published; ++i) ids.push_back(301 + static_cast<std::uint64_t>(i));
    files->savePublishedList(kMe, ids);
    std::filesystem::remove_all(files->getUnpublishedDir(kMe));
    std::filesystem::create_directories(files->getUnpublishedDir(kMe));
    for (int i = 0; i < c.unpublished; ++i) {
      writeAll(files->getUnpublishedDir(kMe) / ("5077_" + std::to_string(i) + ".rec"), "take:9000");
    }
    uploadsFailed = c.failed;
    uploadsRunning = c.running;
    AttachedList<MyListViewController> own(*window);
    own.page->refreshShowByUpdate();
    EXPECT_EQ(own.page->myIdArray(), std::optional<RecordingRows>(c.rows));
    EXPECT_EQ(own.empty->hidden(), !c.rows.empty());
    if (!c.rows.empty()) {
      facade.opened.clear();
      own.page->willSelectRowAtIndexPath(*own.table, ui::IndexPath{0, 0});
      EXPECT_EQ(facade.opened, std::vector<std::string>{c.opens});
    }
    if (c.rows.empty()) {
      EXPECT_EQ(own.texts(), (std::vector<std::string>{"你还没有任何分享哦", "去                    一些有趣的内容", "频道内录制",
                                                       "或者                    吧", "现场秀一段"}));
    }
  }
}

// The texts of every label under a view, depth first.
std::vector<std::string> labelTexts(const ui::View& view) {
  std::vector<std::string> out;
  for (const auto& sub : view.subviews()) {
    if (const auto* label = dynamic_cast<const ui::Label*>(sub.get())) out.push_back(label->text());
    const auto inner = labelTexts(*sub);
    out.insert(out.end(), inner.begin(), inner.end());
  }
  return out;
}

// What the own list's rows and its bottom refresh view say: the tip row its count, the no-share-yet
// row its grey and orange words, the footer its three texts (pulled, released, fetching).
TEST_F(RecordingLists, TheOwnListsRowsAndFooterShowTheirWords) {
  files->savePublishedList(kMe, {});
  uploadsFailed = 1;
  AttachedList<MyListViewController> own(*window);
  own.page->refreshShowByUpdate();
  own.table->reloadData();
  ASSERT_EQ(own.page->myIdArray(), std::optional<RecordingRows>(RecordingRows{std::string("1个任务发布失败"), NoShareYet{}}));
  auto* tip = own.table->cellForRowAtIndexPath(ui::IndexPath{0, 0});
  auto* noShare = own.table->cellForRowAtIndexPath(ui::IndexPath{0, 1});
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(noShare, nullptr);
  EXPECT_EQ(labelTexts(*tip), std::vector<std::string>{"1个任务发布失败"});
  EXPECT_EQ(labelTexts(*noShare), (std::vector<std::string>{"你还没有任何分享，赶快                      吧", "发布你的录音"}));
  auto& footer = *own.page->refreshFooterView();
  EXPECT_EQ(footer.mTextPullDownToUpdate, "获取更多...");
  EXPECT_EQ(footer.mTextReleaseToUpdate, "松开获取更多...");
  EXPECT_EQ(footer.mTextFetchingUpdate, "正在获取...");
}

// The own list hears the upload delegate it reaches through the facade: a start and a failure
// redraw its tip; once it is gone it hears neither.
TEST_F(RecordingLists, TheOwnListRedrawsOnTheUploadDelegatesStartAndFailure) {
  files->savePublishedList(kMe, {301});
  cacheRecording(301, kMe);
  auto own = std::make_unique<AttachedList<MyListViewController>>(*window);
  own->page->refreshShowByUpdate();
  ASSERT_EQ(own->page->myIdArray(), std::optional<RecordingRows>(RecordingRows{std::uint64_t{301}}));
  uploadsRunning = 1;
  uploadDelegate->signalStartUpload().emit("5077_1.rec");
  loop->runUntilIdle();
  EXPECT_EQ(own->page->myIdArray(),
            std::optional<RecordingRows>(RecordingRows{std::string("1条录音上传中，点此查看"), std::uint64_t{301}}));
  uploadsRunning = 0;
  uploadsFailed = 1;
  uploadDelegate->signalUploadFailed().emit("5077_1.rec");
  loop->runUntilIdle();
  EXPECT_EQ(own->page->myIdArray(),
            std::optional<RecordingRows>(RecordingRows{std::string("1个任务发布失败"), std::uint64_t{301}}));
  own.reset();
  EXPECT_EQ(uploadDelegate->signalStartUpload().connectionCount(), 0u);
  EXPECT_EQ(uploadDelegate->signalUploadFailed().connectionCount(), 0u);
}

TEST_F(RecordingLists, EmptyListsShowTheirOwnViews) {
  AttachedList<SubscribeListViewController> subscribed(*window);
  subscribed.table->reloadData();
  EXPECT_FALSE(subscribed.empty->hidden());
  EXPECT_EQ(subscribed.texts(),
            (std::vector<std::string>{"你还没收听任何人哦", "去 \"               \" 收听一些有趣的人吧", "热音排行"}));
  AttachedList<HotestListViewController> hot(*window);
  hot.table->reloadData();
  EXPECT_FALSE(hot.empty->hidden());
  ASSERT_EQ(hot.empty->subviews().size(), 2u);
  EXPECT_EQ(hot.empty->subviews()[0]->frame(), ui::Rect::make(32, 56, 250, 160));
  cacheRecording(7, 1);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  EXPECT_TRUE(hot.empty->hidden());
  EXPECT_EQ(hot.table->numberOfRowsInSection(0), 1);
}

TEST_F(RecordingLists, PagesAreAskedForInStepsOfTen) {
  AttachedList<HotestListViewController> hot(*window);
  using Q = KeptLoader::Query;
  EXPECT_EQ(loaders[SocBiz::kHotList]->queries, (std::vector<Q>{{0, 20, 10, true}}));
  hotListOf45FirstPageArrived();
  EXPECT_EQ(hot.page->currentShowRowNumber(), 20);
  EXPECT_EQ(hot.table->numberOfRowsInSection(0), 20);
  hot.page->fetchMore(hot.page->currentShowRowNumber() + 10);
  EXPECT_EQ(loaders[SocBiz::kHotList]->queries.back(), (Q{20, 10, 10, false}));
  SignalSocHotSegNotify::defaultInstance().emit(0, 20);
  loop->runUntilIdle();
  EXPECT_EQ(hot.page->currentShowRowNumber(), 30);
  hot.page->fetchMore(40);
  SignalSocHotSegNotify::defaultInstance().emit(0, 30);
  loop->runUntilIdle();
  EXPECT_EQ(hot.table->numberOfRowsInSection(0), 40);
  hot.page->refreshListArrayFromServer();
  EXPECT_EQ(loaders[SocBiz::kHotList]->queries.back(), (Q{0, 20, 10, true}));
  EXPECT_EQ(hot.page->currentShowRowNumber(), 20);
  // A page the signed-out user could not get warns only past the first page.
  SignalSocHotSegNotify::defaultInstance().emit(3, 0);
  SignalSocHotSegNotify::defaultInstance().emit(3, 20);
  loop->runUntilIdle();
  EXPECT_EQ(toasts, std::vector<std::string>{"请登录后再试"});
}

// Paging as a person does it: dragging the table to its end and on past the bottom loads the next
// rows; dragging down past the top refreshes from the first page.
TEST_F(RecordingLists, DraggingPastTheEndLoadsMoreRowsAndPastTheTopRefreshes) {
  AttachedList<HotestListViewController> hot(*window);
  hotListOf45FirstPageArrived();
  ASSERT_EQ(hot.table->numberOfRowsInSection(0), 20);
  auto& table = *hot.table;
  auto& queries = loaders[SocBiz::kHotList]->queries;
  using Q = KeptLoader::Query;
  for (const int shown : {20, 30, 40}) {
    SCOPED_TRACE(shown);
    queries.clear();
    dragPastTheEnd(table, true);
    ASSERT_EQ(queries, (std::vector<Q>{{shown, 10, 10, false}}));
    SignalSocHotSegNotify::defaultInstance().emit(0, shown);
    loop->runUntilIdle();
    seconds(1);
    EXPECT_EQ(table.numberOfRowsInSection(0), std::min(shown + 10, 45));
  }
  // Back at the top, a drag down past it asks for the first page again.
  queries.clear();
  dragPastTheEnd(table, false);
  EXPECT_EQ(queries, (std::vector<Q>{{0, 20, 10, true}}));
}

// On the desktop the wheel and the paging keys reach the end without a pull: each loads the next
// rows there, once while they load, and a step that stops short of the end loads nothing.
TEST_F(RecordingLists, TheWheelAndThePagingKeysReachingTheEndLoadMoreRows) {
  using Q = KeptLoader::Query;
  const struct {
    const char* name;
    std::function<void(ui::ScrollView&)> step;  // one turn of the wheel or one key
    bool firstReachesTheEnd;
  } ways[] = {
      {"wheel", [](ui::ScrollView& view) { view.scrollByWheel(ui::Point{0, 120}); }, false},
      {"Page Down", [](ui::ScrollView& view) { view.scrollByPage(1); }, false},
      {"End", [](ui::ScrollView& view) { view.scrollToEdgeByKey(true); }, true},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    AttachedList<HotestListViewController> hot(*window);
    hotListOf45FirstPageArrived();
    auto& table = *hot.table;
    auto& queries = loaders[SocBiz::kHotList]->queries;
    queries.clear();
    way.step(table);
    EXPECT_EQ(queries.empty(), !way.firstReachesTheEnd) << "a step short of the end loads nothing";
    for (int i = 0; i < 60 && queries.empty(); ++i) way.step(table);
    ASSERT_EQ(queries, (std::vector<Q>{{20, 10, 10, false}}));
    way.step(table);
    EXPECT_EQ(queries.size(), 1u) << "a second step while the rows load asks again";
    SignalSocHotSegNotify::defaultInstance().emit(0, 20);
    loop->runUntilIdle();
    seconds(1);
    EXPECT_EQ(table.numberOfRowsInSection(0), 30);
  }
}

// A list's rows stop the studio replay and close it when playback ends.
TEST_F(RecordingLists, TheEndOfPlaybackStopsAndClosesTheReplay) {
  cacheRecording(7, 1, {}, 200);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  hot.page->startOrStopPlaySound(*files->getRecordingInfo(7));
  audio->calls.clear();
  audio->prepared = "replayed.rec";
  hot.page->onStopped(3);
  EXPECT_EQ(audio->calls, (std::vector<std::string>{"stopSocReplay"}));
  EXPECT_TRUE(audio->prepared.empty()) << "closed";
  EXPECT_EQ(hot.page->playStatus(), 0);
  EXPECT_FALSE(hot.page->durationTimerRunning());
}

// A publisher's name that the service sends after the row was drawn shows in the row, without
// asking the service again.
TEST_F(RecordingLists, APublishersNameThatArrivesLaterShows) {
  cacheRecording(7, 1);
  cacheRecording(8, 1);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}, std::uint64_t{8}});
  hot.table->reloadData();
  ASSERT_NE(hot.cell(0), nullptr);
  EXPECT_EQ(hot.cell(0)->nameLabel().text(), "");
  ASSERT_TRUE(userFetches.count(1));
  const int asked = userLookups;
  names[1] = "阿杰";
  auto arrived = userFetches[1];
  userFetches.clear();
  arrived();
  seconds(0.2);
  for (int row : {0, 1}) EXPECT_EQ(hot.cell(row)->nameLabel().text(), "阿杰") << row;
  EXPECT_TRUE(userFetches.empty()) << "read again, not asked again";
  EXPECT_LE(userLookups - asked, 1);
}

TEST_F(RecordingLists, AGuestsSubscribedListAsksNothingUntilPulled) {
  socHost->guest = true;
  AttachedList<SubscribeListViewController> subscribed(*window);
  EXPECT_TRUE(loaders[SocBiz::kSubscribeList]->queries.empty());
  subscribed.page->refreshListArrayFromServer();
  EXPECT_EQ(loaders[SocBiz::kSubscribeList]->queries.size(), 1u);
}

TEST_F(RecordingLists, APublishResultReloadsTheOwnList) {
  AttachedList<MyListViewController> own(*window);
  loaders[SocBiz::kHisList]->queries.clear();
  files->savePublishedList(kMe, {301});
  cacheRecording(301, kMe);
  SignalSocRecordingPublishAck::defaultInstance().emit(0, 1, pb::RecordingInfo{});
  loop->runUntilIdle();
  EXPECT_EQ(loaders[SocBiz::kHisList]->queries.size(), 1u);
  EXPECT_EQ(own.page->myIdArray(), std::optional<RecordingRows>(RecordingRows{std::uint64_t{301}}));
}

// The own list's rows come with its page notice; the service's answer listing the person's
// published recordings (asked by the local page) stores the same list and redraws nothing itself.
TEST_F(RecordingLists, TheOwnListsRowsComeWithItsPageNoticeNotWithThePublishersList) {
  AttachedList<MyListViewController> own(*window);
  const auto before = own.page->myIdArray();
  files->savePublishedList(kMe, {301, 302});
  cacheRecording(301, kMe);
  cacheRecording(302, kMe);
  SignalSocRecordingQueryByPublisherAck::defaultInstance().emit();
  loop->runUntilIdle();
  EXPECT_EQ(own.page->myIdArray(), before);
  SignalSocHisPageNotify::defaultInstance().emit(0, 0);
  loop->runUntilIdle();
  EXPECT_EQ(own.page->myIdArray(), std::optional<RecordingRows>(RecordingRows{std::uint64_t{301}, std::uint64_t{302}}));
}

// Another user's recordings page: his published list with its plain who-lines, asked for by his
// uid, without the tips of the device's own uploads; a page notice while the one loader serves him
// does not grow the own list, which stays open under the page.
TEST_F(RecordingLists, AnotherUsersPageListsHisRecordingsAndItsPagesStayHis) {
  constexpr std::int32_t kHim = 4242;
  names = {{kHim, "李四"}, {1, "阿杰"}, {kMe, "我自己"}};
  // Two lists of 40, each longer than the pages shown.
  std::vector<std::uint64_t> mine, hisIds;
  for (std::uint64_t i = 1; i <= 40; ++i) {
    mine.push_back(300 + i);
    cacheRecording(300 + i, kMe);
    hisIds.push_back(400 + i);
    if (i != 2) cacheRecording(400 + i, kHim);
  }
  cacheRecording(402, 1, {kMe});  // published by someone else, performed by the user
  files->savePublishedList(kMe, mine);
  files->savePublishedList(kHim, hisIds);
  uploadsFailed = 1;  // the own list's tip
  AttachedList<MyListViewController> own(*window);
  own.page->refreshShowByUpdate();
  ASSERT_TRUE(own.page->myIdArray());
  ASSERT_EQ(own.page->myIdArray()->front(), RecordingRow{std::string("1个任务发布失败")});

  auto his = std::make_shared<HisRecordingListViewController>();
  his->setUid(kHim);
  window->addSubview(his->viewPtr());
  EXPECT_EQ(his->title(), "TA的录音");
  EXPECT_EQ(loaders[SocBiz::kHisList]->uid, kHim);
  EXPECT_EQ(loaders[SocBiz::kHisList]->queries.back(), (KeptLoader::Query{0, 20, 10, true}));
  EXPECT_EQ(his->list().myIdArray(), recordingRowsOf(hisIds)) << "his recordings, and no tip";
  auto* second = dynamic_cast<RecordingListCell*>(his->table().cellForRowAtIndexPath(ui::IndexPath{0, 1}));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->nameLabel().text(), "阿杰") << "his list is not the own list";

  SignalSocHisPageNotify::defaultInstance().emit(0, 20);
  loop->runUntilIdle();
  EXPECT_EQ(his->list().currentShowRowNumber(), 30);
  EXPECT_EQ(own.page->currentShowRowNumber(), 20);
  his->view().removeFromSuperview();
}

// A user with nothing published: the page says so and offers none of the own list's ways to record.
TEST_F(RecordingLists, AnotherUsersEmptyPageSaysHeSharedNothing) {
  AttachedList<MyListViewController> his(*window);
  his.page->setOwnerUid(4242);
  his.page->refreshShowByUpdate();
  EXPECT_FALSE(his.empty->hidden());
  EXPECT_EQ(his.texts(), std::vector<std::string>{"TA还没有任何分享哦"});
  EXPECT_EQ(his.page->performButton(), nullptr);
}

TEST_F(RecordingLists, OnByPublisherRebuildsTheOwnListAndEndsBothLoadings) {
  AttachedList<MyListViewController> own(*window);
  files->savePublishedList(kMe, {301});
  cacheRecording(301, kMe);
  auto& footer = *own.page->refreshFooterView();
  footer.setHidden(false);
  own.page->onByPublisher();
  EXPECT_EQ(own.page->myIdArray(), std::optional<RecordingRows>(RecordingRows{std::uint64_t{301}}));
  EXPECT_TRUE(footer.hidden()) << "the footer's loading is over";
}

// A tap on the performer picture plays the row and a second tap stops it. A press darkens the
// picture; one that is let go outside it or cancelled lightens it again and plays nothing.
TEST_F(RecordingLists, PlayingARowStreamsItAndASecondTapStopsIt) {
  cacheRecording(7, 1, {}, 200);
  AttachedList<HotestListViewController> hot(*window);
  hot.page->setHotestIdArray(RecordingRows{std::uint64_t{7}});
  hot.table->reloadData();
  auto* cell = hot.cell(0);
  ASSERT_NE(cell, nullptr);
  driver.tap(cell->performerIconButton());
  EXPECT_EQ(audio->calls.back(), "startPlayUrl /rec/7.m4a");
  EXPECT_EQ(hot.page->playStatus(), 1);
  EXPECT_TRUE(hot.page->durationTimerRunning());
  driver.tap(cell->performerIconButton());
  EXPECT_EQ(audio->calls.back(), "stopPlayUrl");
  EXPECT_EQ(hot.page->playStatus(), 0);

  auto& picture = cell->performerIconButton();
  const auto callsBefore = audio->calls.size();
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "let go outside");
    ASSERT_TRUE(driver.press(picture)) << driver.lastError();
    EXPECT_EQ(picture.alpha(), 0.5);
    if (cancelled) {
      driver.cancelTouch(picture);
    } else {
      driver.release(picture, false);
    }
    EXPECT_EQ(picture.alpha(), 1);
    EXPECT_EQ(picture.backgroundColor(), ui::Color::clear());
  }
  EXPECT_EQ(audio->calls.size(), callsBefore);
  EXPECT_EQ(hot.page->playStatus(), 0);
}

class RecordingsPage : public RecordingScreensFixture {
 protected:
  std::shared_ptr<RecordingListViewController> open(bool onOwnTab = false) {
    auto page = std::make_shared<RecordingListViewController>();
    if (onOwnTab) page->switchToMyButtonPressed();
    page->view();
    window->addSubview(page->viewPtr());
    page->viewWillAppear(false);
    return page;
  }
  void setNews(bool news) {
    PersonProfile profile;
    profile.hasNewMsg = news;
    files->savePersonProfile(profile, kMe);
  }
};

TEST_F(RecordingsPage, NewsLandsOnTheSubscribedTabAndClearsBothTips) {
  setNews(true);
  auto page = open();
  EXPECT_EQ(page->currentTabIndex(), RecordingListViewController::kSubscribeTab);
  EXPECT_FALSE(files->getPersonProfile(kMe)->hasNewMsg);
  EXPECT_TRUE(page->aNewRecordingTipImageView().hidden());
  ASSERT_FALSE(directoryTips.empty());
  EXPECT_FALSE(directoryTips.back());
  EXPECT_FALSE(page->table(0).hidden());
  EXPECT_TRUE(page->table(1).hidden());
  EXPECT_EQ(page->tabButton(0).titleForState(ui::ControlState::Normal), "我的收听");
}

TEST_F(RecordingsPage, NewsWhileAnotherTabIsShownPutsTheTipUp) {
  auto page = open();
  EXPECT_EQ(page->currentTabIndex(), RecordingListViewController::kHotestTab);
  EXPECT_TRUE(page->aNewRecordingTipImageView().hidden());
  setNews(true);
  page->viewWillAppear(false);
  EXPECT_FALSE(page->aNewRecordingTipImageView().hidden());
  page->viewWillAppear(false);
  EXPECT_FALSE(page->aNewRecordingTipImageView().hidden());
  driver.tap(page->tabButton(0));
  EXPECT_TRUE(page->aNewRecordingTipImageView().hidden());
  EXPECT_FALSE(files->getPersonProfile(kMe)->hasNewMsg);
}

TEST_F(RecordingsPage, TabsShowTheirTableMarkerAndTitleColour) {
  auto page = open();
  for (int tab : {2, 3, 0, 1}) {
    driver.tap(page->tabButton(tab));
    EXPECT_EQ(page->currentTabIndex(), tab);
    for (int other = 0; other < 4; ++other) {
      EXPECT_EQ(page->table(other).hidden(), other != tab);
      EXPECT_EQ(page->tabMarker(other).hidden(), other != tab);
      EXPECT_EQ(page->tabButton(other).currentTitleColor(),
                other == tab ? RecordingListViewController::kTabDark : RecordingListViewController::kTabGrey);
    }
  }
}

TEST_F(RecordingsPage, EachTabTakesItsCachedIdListWhenItIsChosen) {
  files->saveHotestIdList({7, 8});
  files->saveLatestIdList({9});
  files->saveSubscriberRecordingList(kMe, {5, 6, 4});
  auto page = open();
  driver.tap(page->tabButton(2));
  ASSERT_TRUE(page->latestViewController().latestIdArray());
  EXPECT_EQ(page->latestViewController().latestIdArray()->size(), 1u);
  driver.tap(page->tabButton(1));
  ASSERT_TRUE(page->hotestViewController().hotestIdArray());
  EXPECT_EQ(page->hotestViewController().hotestIdArray()->size(), 2u);
  driver.tap(page->tabButton(0));
  ASSERT_TRUE(page->subscribeViewController().subscribeIdArray());
  EXPECT_EQ(page->subscribeViewController().subscribeIdArray()->size(), 3u);
}

TEST_F(RecordingsPage, OpeningOnTheOwnTabKeepsItAndShowsTheTipRows) {
  setNews(true);
  uploadsRunning = 2;
  auto page = open(true);
  EXPECT_EQ(page->currentTabIndex(), RecordingListViewController::kMyTab);
  EXPECT_EQ(page->myViewController().myIdArray(),
            std::optional<RecordingRows>(RecordingRows{std::string("2条录音上传中，点此查看"), NoShareYet{}}));
  EXPECT_EQ(page->table(3).numberOfRowsInSection(0), 2);
  EXPECT_FALSE(page->aNewRecordingTipImageView().hidden());
}

// Back from the page: opened from the channel directory's entry or after publishing (the own list
// by switch) it goes to the channel tab; opened on the own list from the Me tab or the own profile
// (by pop) it goes back there. The lists' playback ends first either way.
TEST_F(RecordingsPage, BackGoesToTheChannelTabOrBackToTheOpenerThatAskedForIt) {
  struct Case {
    const char* opener;
    std::optional<bool> backBySwitchOrPop;  // none: the opener sets nothing
    const char* back;
  };
  const Case cases[] = {
      {"the channel directory's entry", std::nullopt, "channel tab"},
      {"the publish screen", true, "channel tab"},
      {"the Me tab", false, "back from recordings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    auto page = std::make_shared<RecordingListViewController>();
    if (c.backBySwitchOrPop) {
      page->setBackBySwitchOrPop(*c.backBySwitchOrPop);
      page->switchToMyButtonPressed();
    }
    page->view();
    window->addSubview(page->viewPtr());
    page->viewWillAppear(false);
    facade.opened.clear();
    page->backButtonPressed();
    EXPECT_EQ(facade.opened, std::vector<std::string>{c.back});
    page->viewPtr()->removeFromSuperview();
  }
}

TEST_F(RecordingsPage, TheActionButtonOpensWhatTheTabAsksFor) {
  auto page = open();
  struct Case {
    int tab;
    bool guest;
    std::vector<std::string> opened;
    bool sheet;
    bool perform;
  } cases[] = {{0, false, {"followed 77"}, false, false},
               {1, false, {}, false, true},
               {3, false, {}, false, true},
               {0, true, {}, true, false},
               {2, true, {}, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << c.tab << (c.guest ? " guest" : ""));
    facade.opened.clear();
    socHost->guest = c.guest;
    driver.tap(page->tabButton(c.tab));
    const auto before = page->view().subviews().size();
    driver.tap(page->publishNewButton());
    EXPECT_EQ(facade.opened, c.opened);
    EXPECT_EQ(driver.actionSheet() != nullptr, c.sheet);
    if (c.sheet) {
      EXPECT_EQ(driver.actionSheet()->title(), "此功能需要登录后使用");
      driver.pressSheetButton("登录");
      EXPECT_EQ(facade.opened, std::vector<std::string>{"login"});
    }
    EXPECT_EQ(page->view().subviews().size(), before + (c.perform ? 1 : 0));
    if (c.perform) {
      EXPECT_EQ(audio->calls.back(), "stopPlayUrl");
      auto* panel = dynamic_cast<MyPerformViewController*>(page->view().subviews().back()->viewController());
      ASSERT_NE(panel, nullptr);
      panel->ui_CloseMe(false);
    }
    driver.settle();
  }
}

// The own list's empty view: its orange "现场秀一段" opens the perform panel over the page, by the
// page's own road (a guest is offered the login instead, the list's playback stops first).
TEST_F(RecordingsPage, TheOwnListsPerformWordsOpenThePanelOverThePage) {
  auto page = open(true);
  auto& own = page->myViewController();
  page->table(RecordingListViewController::kMyTab).reloadData();
  ASSERT_FALSE(own.nothingToShowView()->hidden()) << "nothing shared yet: the own empty view";
  ASSERT_NE(own.performButton(), nullptr);
  EXPECT_EQ(own.performButton()->superview(), own.nothingToShowView().get());
  EXPECT_EQ(own.performButton()->frame(), ui::Rect::make(125, 189, 80, 20)) << "over the orange words";
  for (const bool guest : {true, false}) {
    SCOPED_TRACE(guest ? "guest" : "member");
    socHost->guest = guest;
    audio->calls.clear();
    const auto before = page->view().subviews().size();
    ASSERT_TRUE(driver.tap(*own.performButton()));
    EXPECT_EQ(driver.actionSheet() != nullptr, guest);
    if (guest) {
      EXPECT_EQ(driver.actionSheet()->title(), "此功能需要登录后使用");
      driver.pressSheetButton("取消");
      EXPECT_EQ(page->view().subviews().size(), before);
      continue;
    }
    ASSERT_EQ(page->view().subviews().size(), before + 1);
    EXPECT_EQ(audio->calls, std::vector<std::string>{"stopPlayUrl"});
    auto* panel = dynamic_cast<MyPerformViewController*>(page->view().subviews().back()->viewController());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->recstat(), MyPerformViewController::kIdle);
    EXPECT_FALSE(panel->startButton().hidden());
    panel->ui_CloseMe(false);
    driver.settle();
  }
}

// The action button's icon is redrawn to 12 x 20 points: the whole picture scaled into exactly that
// size (not cut, not kept in proportion), at the pixels per point of the picture it came from.
TEST_F(RecordingsPage, TheActionIconIsTheWholePictureRedrawnToItsSize) {
  ui::Bitmap halves(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) halves.setPixel(x, y, x < 12 ? 0xFF0000FFu : 0x0000FFFFu);
  struct Case {
    const char* name;
    std::shared_ptr<const ui::Image> picture;
    int pixelWidth, pixelHeight;
  } cases[] = {{"one pixel a point", ui::Image::fromBitmap(halves), 12, 20},
               {"two pixels a point", ui::Image::fromBitmap(halves, ui::Size{12, 12}), 24, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto resized = RecordingListViewController::reSizeImage(c.picture, ui::Size{12, 20});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->size().width, 12);
    EXPECT_EQ(resized->size().height, 20);
    const ui::Bitmap& pixels = resized->bitmap();
    ASSERT_EQ(pixels.width(), c.pixelWidth);
    ASSERT_EQ(pixels.height(), c.pixelHeight);
    EXPECT_EQ(pixels.pixel(1, c.pixelHeight / 2), 0xFF0000FFu);
    EXPECT_EQ(pixels.pixel(c.pixelWidth - 2, c.pixelHeight / 2), 0x0000FFFFu);
  }
  EXPECT_EQ(RecordingListViewController::reSizeImage(nullptr, ui::Size{12, 20}), nullptr);

  auto page = open();
  for (auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted}) {
    auto icon = page->publishNewButton().imageForState(state);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size().width, 12);
    EXPECT_EQ(icon->size().height, 20);
  }
}

}  // namespace
}  // namespace zorva::test
