#pragma once
// One row of a recordings list: the performer card picture (also the play control) with its play
// or pause mark, the title with its tag, the who-line (publisher, or the followed people who
// performed in it or commented on it) with that person's icon, the publishing time, the comment
// count, the duration or the playback progress, and up to three top comments. It redraws itself
// on comment results, on arrived users and card pictures, and on each playback tick of its list.
// Main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/TableViewCell.h"
#include "recordings/SocRecords.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/RecordingScreensHost.h"

namespace zorva::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}  // namespace zorva::ui

namespace zorva {

class VirtualRecordingListViewController;

// Up to N lines of a recording's top comments; a comment missing from the recording's cached
// comments is asked for by its id.
class RecordingCommentsView : public ui::View {
 public:
  static constexpr const char* kNoComment = "还没有人评论，快来抢沙发吧";
  explicit RecordingCommentsView(ui::Rect frame) : ui::View(frame) {}
  void setParameters(std::int32_t maxLines, const std::optional<std::vector<std::uint64_t>>& commentIdList,
                     std::int32_t fromIndex, std::int64_t recordingId, std::int32_t fontSize, std::int32_t rowInList,
                     std::int32_t oneLineHeight, bool canClick, const std::optional<CommentInfoDictCoder>& commentIdDict,
                     bool needNoComment);
  std::vector<std::string> lines() const;

 private:
  std::vector<std::shared_ptr<ui::View>> added_;
};

// Gives the user records a list keeps for its rows (keyed by uid), shared by all its rows.
class DBTUser_UI_Array_Delegate {
 public:
  virtual ~DBTUser_UI_Array_Delegate() = default;
  // None while the row belongs to no list.
  virtual std::map<std::int32_t, ShownUser>* getUserInfoArray() = 0;
};

class RecordingListCell : public ui::TableViewCell, public DBTUser_UI_Array_Delegate {
 public:
  static constexpr const char* kReuseIdentifier = "RecordingListCell";
  static constexpr const char* kUnknownName = "未知";
  static constexpr const char* kPublished = "{} 发布了";
  static constexpr const char* kRecordedMe = "{} 录制了我";
  static constexpr const char* kPerformed = " 表演了";
  static constexpr const char* kCommented = " 评论了";
  static constexpr const char* kLoadingText = "加载中...";
  static constexpr const char* kPerformerCardAction = "kDownloadUserPortraitNotification";
  static constexpr double kCellWidth = 320, kCellHeight = 155;
  // The card inside the row, and the comments' bubble that fills the card's foot: three lines of
  // comments fit in it exactly.
  static constexpr double kCardX = 6, kCardY = 4;
  static constexpr double kCommentLineHeight = 24, kCommentLines = 3;
  static constexpr double kBubbleX = 88, kBubbleY = 74, kBubbleWidth = 222, kBubbleFoot = 4;

  RecordingListCell();
  ~RecordingListCell() override;
  // Connects the cell's comment slots (needs the cell's shared owner).
  void connectSignals();

  // ---- set up by the list, in this order, then doRefreshShow
  std::int32_t performerOrCommentUid = 0;
  std::int64_t recordingId = 0;
  std::optional<RecordingInfoCoder> recordingInfo;
  std::optional<std::vector<FriendCommentCoder>> friendCommentIdList;
  std::optional<std::vector<std::uint64_t>> commentIdList;
  std::optional<CommentInfoDictCoder> commentDict;
  bool inSubscribeListView = false;
  VirtualRecordingListViewController* viewController = nullptr;
  std::int32_t row = 0;
  std::optional<ShownUser> userInfoUI;
  void resetForRow(VirtualRecordingListViewController& list);
  // The owning list's user records.
  std::map<std::int32_t, ShownUser>* getUserInfoArray() override;

  void refreshShow();
  void doRefreshShow();
  void showPerformerCardImage();
  void durationTimeout();
  void prepareForReuse() override;
  void downloadPerformerCardFinished(const Value& result);
  bool observingPerformerCard() const { return observingCard_; }

  void startPlayButtonDown();
  void startPlayButtonPressed();
  void startPlayButtonUpOutside();
  void startPlayButtonCanceled();
  void userIconButtonPressed();

  void onTopCommentAck(const std::string& context, const SocIdList& ids);
  void commentsByUidsAck(const std::uint64_t& recording, const std::vector<FriendCommentCoder>& list);
  void onCommentDetailAck(const std::uint64_t& recording, const CommentInfoDictCoder& dict);
  void onCommentCreateAck(const std::int32_t& result, const std::uint64_t& recording);

  // The user record for display; starts fetching what is missing (none for uid 0).
  static std::optional<ShownUser> getUserByUid(std::int32_t uid, VirtualRecordingListViewController* controller);

  ui::ImageView& performerIconImage() const { return *performerIconImage_; }
  ui::Button& performerIconButton() const { return *performerIconButton_; }
  ui::Button& playButton() const { return *playButton_; }
  ui::Label& nameLabel() const { return *nameLabel_; }
  ui::ImageView& userIconImageView() const { return *userIconImageView_; }
  ui::Label& recordingTitle() const { return *recordingTitle_; }
  ui::Label& createTimeLabel() const { return *createTimeLabel_; }
  ui::Label& recordingDurationLabel() const { return *recordingDurationLabel_; }
  ui::Label& recordingCommentCountLabel() const { return *recordingCommentCountLabel_; }
  RecordingCommentsView& commentsView() const { return *commentsView_; }
  ui::ImageView& commentsBubble() const { return *commentsBubble_; }
  ui::ImageView& cardBackground() const { return *backgroundImageView_; }
  ui::View& recordingContentView() const { return *rowContent_; }
  ui::View& activityIndicatorView() const { return *activityView_; }
  int redraws() const { return redraws_; }

 private:
  void buildContent();
  void setWhoLine(const std::string& text);
  ShownUser personFor(std::int32_t uid);
  // Runs the followed-people scan over uids; true when one was followed.
  bool scanFollowed(const std::vector<std::int32_t>& uids, const char* ending);
  void cancelRefreshTimer();

  std::shared_ptr<ui::ImageView> performerIconImage_, userIconImageView_, backgroundImageView_,
      backgroundImageViewInActivityView_, commentsBubble_;
  std::shared_ptr<ui::Button> performerIconButton_, playButton_, nameButton_;
  std::shared_ptr<ui::ActivityIndicatorView> loadingIndicator_;
  std::shared_ptr<ui::Label> nameLabel_, recordingTitle_, createTimeLabel_, recordingDurationLabel_,
      recordingCommentCountLabel_;
  std::shared_ptr<RecordingCommentsView> commentsView_;
  std::shared_ptr<ui::View> rowContent_, activityView_;
  std::shared_ptr<Timer> refreshTimer_;
  bool observingCard_ = false;
  int redraws_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
