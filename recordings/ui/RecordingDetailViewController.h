#pragma once
// One recording's page: its head (title with its tag, who sings it, how many recordings that
// person sings, play), the publisher with a follow button and the fans count, a report button, a
// field to write a comment, and the comments page by page (a tap on a comment seconds it). The
// publisher's name opens the people they follow, the fans count their fans. Every result arrives as
// a recordings signal; the page redraws from the cache. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/client/AudioMgr.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "recordings/SocRecords.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class Label;
}  // namespace zorva::ui

namespace zorva {

class RecordingDetailViewController : public ui::ViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::TextFieldDelegate,
                                      public ui::ActionSheetDelegate,
                                      public media::SocAudioPlayProtocol,
                                      public SwitchableScreen {
  ZORVA_UI_CLASS(RecordingDetailViewController, ui::ViewController)
 public:
  static constexpr const char* kTitle = "录音详情";
  static constexpr const char* kCommentPlaceholder = "写下你的评论";
  static constexpr const char* kSend = "发表";
  static constexpr const char* kFollow = "+关注";
  static constexpr const char* kUnfollow = "取消关注";
  static constexpr const char* kReport = "举报";
  // The report sheet's reasons: the first goes to the service as it is, the second opens the report
  // page for the person's own words.
  static constexpr const char* kReportIndecent = "包含色情、政治等违规内容";
  static constexpr const char* kReportInfringing = "此内容侵犯了我的权益";
  static constexpr const char* kPlay = "播放";
  static constexpr const char* kStop = "停止";
  static constexpr const char* kMoreComments = "查看更多评论";
  static constexpr const char* kNoComment = "还没有人评论，快来抢沙发吧";
  static constexpr const char* kRepeated = "你已经评论过了";
  static constexpr const char* kCommentFailed = "评论失败，请稍后再试";
  static constexpr const char* kFollowFailed = "关注失败，请稍后再试";
  static constexpr const char* kUnfollowFailed = "取消关注失败，请稍后再试";
  static constexpr const char* kEmptyComment = "请输入评论内容";
  // A comment that holds a word of the sensitive-word list.
  static constexpr const char* kSensitiveComment = "包含敏感词汇";
  static constexpr std::int32_t kCommentPage = 20;
  // The recording's top comments asked for again after the user's comment: as many as the lists
  // ask for, under a request id no list loader uses.
  static constexpr std::int32_t kHotCommentCount = 100;
  static constexpr std::int32_t kOwnRequestId = -1;
  static constexpr double kCommentRowHeight = 52;

  RecordingDetailViewController();
  ~RecordingDetailViewController() override;

  // The recording as the list caches it (a RecordingInfoCoder's archive).
  void setRecordingInfo(const Value& recording) override;

  void loadView() override;
  void viewDidLoad() override;

  // ---- what a person does
  void playButtonPressed();
  void sendCommentPressed();
  void followButtonPressed();
  void reportButtonPressed();
  void publisherPressed();
  void fansPressed();
  void moreCommentsPressed();
  // Seconds the comment (a reference to it).
  void referComment(std::uint64_t commentId);
  void backButtonPressed();
  bool textFieldShouldReturn(ui::TextField& field) override;
  void actionSheet(ui::ActionSheet& sheet, int index) override;

  // ---- results
  void onCommentListAck(const std::uint64_t& recordingId, const std::vector<std::uint64_t>& ids,
                        const CommentInfoDictCoder& page);
  void onCommentCreateAck(const std::int32_t& result, const std::uint64_t& recordingId);
  void onCommentReferAck(const std::int32_t& result, const std::uint64_t& recordingId);
  void onCommentDetailAck(const std::uint64_t& recordingId, const CommentInfoDictCoder& comments);
  void onFriendCommentsAck(const std::uint64_t& recordingId, const std::vector<FriendCommentCoder>& comments);
  void onFollowListAck();
  void onFollowAck(const bool& ok, const std::int32_t& peer);
  void onUnfollowAck(const bool& ok, const std::int32_t& peer);
  void onFansCountAck(const std::int32_t& uid, const std::int32_t& count);
  void onTagListAck();
  void onStopped(int reason) override;

  // ---- table
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

  // ---- what the page shows
  const std::vector<std::uint64_t>& commentIds() const { return commentIds_; }
  // "name：text" of each comment shown, in order.
  std::vector<std::string> commentLines();
  bool followed() const { return followed_; }
  ui::Label& fansLabel() const { return *fansLabel_; }
  ui::Button& followButton() const { return *followButton_; }
  ui::TextField& commentField() const { return *commentField_; }
  ui::Label& headTitleLabel() const { return *titleLabel_; }
  ui::Label& tagLabel() const { return *tagLabel_; }

 private:
  std::uint64_t recordingId() const { return info_ ? static_cast<std::uint64_t>(info_->recordingId) : 0; }
  std::int32_t publisher() const { return info_ ? info_->publisherUid : 0; }
  void connectSignals();
  void queryComments(std::int32_t from);
  void showHead();
  void showFollow();
  void showFans(std::int32_t count);
  void showPlaying(bool playing);
  void followAnswered(bool ok, std::int32_t peer, bool follow);
  std::string nameOf(std::int32_t uid);
  // A comment as its row reads: "name：text".
  std::string commentLine(const CommentInfoCoder& comment);
  void reloadComments();
  void warn(const std::string& text) const;

  std::optional<RecordingInfoCoder> info_;
  std::vector<std::uint64_t> commentIds_;
  CommentInfoDictCoder comments_;
  std::int32_t askedFrom_ = 0;
  bool morePossible_ = false;
  bool followed_ = false;
  bool playing_ = false;
  std::int32_t friendComments_ = 0;
  std::optional<std::uint64_t> referring_;
  std::shared_ptr<ui::Label> titleLabel_, singerLabel_, tagLabel_, fansLabel_, commentsHeader_;
  std::shared_ptr<ui::Button> backButton_, playButton_, publisherButton_, followButton_, fansButton_, reportButton_,
      sendButton_;
  std::shared_ptr<ui::TextField> commentField_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<ui::ActionSheet> reportSheet_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
