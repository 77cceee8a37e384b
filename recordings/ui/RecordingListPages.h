#pragma once
// The four lists of the recordings page over the list base: the hot, latest and subscribed lists
// and the user's own list, each with its id list, its cached list, its paged query, its page signal
// and what it shows while it has nothing. The own list also shows one tip row about local
// recordings and rebuilds itself when a publish or an upload changes. The same list, given another
// owner, shows that user's published recordings (no tip, an empty view of its own). Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recordings/ui/VirtualRecordingListViewController.h"

namespace zorva {

// The grey and orange labels of the empty views.
inline constexpr ui::Color kEmptyGrey = ui::Color::rgb255(165, 171, 178);
inline constexpr ui::Color kEmptyOrange = ui::Color::rgb255(226, 120, 62);

class PagedRecordingListController : public VirtualRecordingListViewController {
 public:
  static constexpr std::int32_t kPrefetch = 10;
  void refreshListArrayFromServer() override;
  void fetchMore(std::int32_t toRows) override;

 protected:
  // Sends one page query of the list.
  virtual void query(std::int32_t start, std::int32_t count, bool refresh) = 0;
  virtual bool logsFetchMore() const { return true; }
  VirtualRecordingListViewController* asList() { return this; }
};

class HotestListViewController : public PagedRecordingListController {
 public:
  ~HotestListViewController() override;
  void viewDidLoad() override;
  std::optional<RecordingRows> getRecordingIdList() override;
  void reloadListFromFile() override;
  void setHotestIdArray(std::optional<RecordingRows> rows) { hotestIdArray_ = std::move(rows); }
  const std::optional<RecordingRows>& hotestIdArray() const { return hotestIdArray_; }

 protected:
  void query(std::int32_t start, std::int32_t count, bool refresh) override;

 private:
  std::optional<RecordingRows> hotestIdArray_;
};

class LatestListViewController : public PagedRecordingListController {
 public:
  ~LatestListViewController() override;
  void viewDidLoad() override;
  std::optional<RecordingRows> getRecordingIdList() override;
  void reloadListFromFile() override;
  void setLatestIdArray(std::optional<RecordingRows> rows) { latestIdArray_ = std::move(rows); }
  const std::optional<RecordingRows>& latestIdArray() const { return latestIdArray_; }

 protected:
  void query(std::int32_t start, std::int32_t count, bool refresh) override;

 private:
  // A recording the service took is its newest: the list asks for its first page again.
  void onPublishAck(const std::int32_t& result, const std::int32_t&, const pb::RecordingInfo&);

  std::optional<RecordingRows> latestIdArray_;
};

class SubscribeListViewController : public PagedRecordingListController {
 public:
  static constexpr const char* kNobody = "你还没收听任何人哦";
  static constexpr const char* kGoListen = "去 \"               \" 收听一些有趣的人吧";
  static constexpr const char* kHotListName = "热音排行";
  ~SubscribeListViewController() override;
  void viewDidLoad() override;
  std::optional<RecordingRows> getRecordingIdList() override;
  void reloadListFromFile() override;
  bool isInSubscribeListView() const override { return true; }
  void onFollowListAck();
  void setSubscribeIdArray(std::optional<RecordingRows> rows) { subscribeIdArray_ = std::move(rows); }
  const std::optional<RecordingRows>& subscribeIdArray() const { return subscribeIdArray_; }

 protected:
  void query(std::int32_t start, std::int32_t count, bool refresh) override;

 private:
  void showEmptyView();
  std::optional<RecordingRows> subscribeIdArray_;
};

class MyListViewController : public PagedRecordingListController {
 public:
  static constexpr const char* kNothingShared = "你还没有任何分享哦";
  // Another user's list with nothing in it.
  static constexpr const char* kTheyShareNothing = "TA还没有任何分享哦";
  static constexpr const char* kGoRecord = "去                    一些有趣的内容";
  static constexpr const char* kRecordInChannel = "频道内录制";
  static constexpr const char* kOrElse = "或者                    吧";
  static constexpr const char* kPerformOnce = "现场秀一段";
  static constexpr const char* kFailedTip = "{}个任务发布失败";
  static constexpr const char* kUploadingTip = "{}条录音上传中，点此查看";
  static constexpr const char* kUnpublishedTip = "还有{}条录音未发布，点此查看";

  ~MyListViewController() override;
  void viewDidLoad() override;
  std::optional<RecordingRows> getRecordingIdList() override;
  void reloadListFromFile() override { refreshShowByUpdate(); }
  // Another user's list is no "own list": its rows are not the user's own.
  bool isInMyListView() const override { return isOwn(); }
  // Whose published recordings the list shows; 0 (the default) is the signed-in user.
  void setOwnerUid(std::int32_t uid) { ownerUid_ = uid; }
  std::int32_t ownerUid() const;
  bool isOwn() const;
  void setMyIdArray(std::optional<RecordingRows> rows) { myIdArray_ = std::move(rows); }
  const std::optional<RecordingRows>& myIdArray() const { return myIdArray_; }

  // Puts the one tip about local recordings at the front of the list, when one applies.
  void addTipsCountToArray();
  // The cached published list with its tip, and the no-share-yet row after a lone tip.
  void refreshShowByUpdate();
  void onPublishAck(const std::int32_t&, const std::int32_t&, const pb::RecordingInfo&);
  void onUploadFail(const std::string&) { refreshShowByUpdate(); }
  void onUploadStart(const std::string&) { refreshShowByUpdate(); }
  // Rebuilds the list and ends the loading of both refresh views; no signal is connected to it.
  void onByPublisher();
  // The empty view's "perform once" opens the perform panel through the page's own road.
  void setPerformOpener(std::function<void()> opener) { performOpener_ = std::move(opener); }
  void performButtonPressed();
  ui::Button* performButton() const { return performButton_.get(); }

 protected:
  void query(std::int32_t start, std::int32_t count, bool refresh) override;
  bool logsFetchMore() const override { return false; }

 private:
  void showOwnEmptyView(const std::optional<RecordingRows>& rows);
  // One loader serves every user's list: a page notice counts for this list only while the loader
  // serves its owner.
  void onPageNotify(const std::int32_t& result, const std::int32_t& start);
  std::int32_t ownerUid_ = 0;
  std::optional<RecordingRows> myIdArray_;
  std::function<void()> performOpener_;
  std::shared_ptr<ui::Button> performButton_;
};

// Rows of recording ids from a cached id list.
std::optional<RecordingRows> recordingRowsOf(const std::optional<std::vector<std::uint64_t>>& ids);

}  // namespace zorva
