#pragma once

// A user's profile page, for a buddy and for anyone else alike: the portrait, the name, the IM
// number in the title, the presence and the signature, and what a person does from a profile:
// write to the user, call the user, ask the user to be a buddy (or agree to the user's own
// invitation, when one is stored: the same answer the request list and the chat give); the first pictures of the user's
// album with their review state (the stored album first, then the service's), each opening the
// album, and a picture the service removed dropped from them; on the own profile a new portrait and the editor of the own nickname and signature; for a buddy, edit the remark and
// delete the buddy (after a question); put the user on the black list (a guest is asked to log in
// instead). The number of the user's recordings shows on the button that opens them: the
// stored number at once, the service's when it answers. Every time it is given a user it
// asks the service for the user's information, IM number and details (not for the secretary,
// whose stored record is shown as it is) and redraws from the stored row as each answer comes; its
// buttons follow the user becoming a buddy or ceasing to be one while it shows.
// Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/me/LoginSheet.h"
#include "app/me/SocialCounts.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "service/biz/BizNotifications.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "service/contacts/DBTUserUIRegistry.h"
#include "protocol/messages/profile/Profile.pb.h"
#include "recordings/ui/RecordingDetailViewController.h"
#include "store/ColonyRecords.h"
#include "store/DBTUser.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class BizClient;
class DBTUser_UI;
class ImBiz;
}  // namespace zorva

namespace zorva::app {

class BuddyInfoViewController : public ui::ViewController,
                                public ui::AlertViewDelegate,
                                public ui::ActionSheetDelegate,
                                public ImBizNotificationToUIDelegate,
                                public DBTUser_UI_Delegate,
                                public SwitchableScreen {
  ZORVA_UI_CLASS(BuddyInfoViewController, ViewController)
 public:
  static constexpr const char* kLoadingTitle = "正在加载...";
  static constexpr const char* kOnlineText = "在线";
  static constexpr const char* kOfflineText = "离线";
  static constexpr const char* kNoSignature = "这个人很懒，什么也没留下";
  static constexpr const char* kChatTitle = "发消息";
  static constexpr const char* kCallTitle = "打电话";
  static constexpr const char* kAddTitle = "加为好友";
  static constexpr const char* kRemarkTitle = "修改备注";
  static constexpr const char* kDeleteTitle = "删除好友";
  static constexpr const char* kDeleteQuestion = "确认删除吗？";
  static constexpr const char* kBlackTitle = "加入黑名单";
  static constexpr const char* kLoginSheetTitle = app::kLoginSheetTitle;
  // Asked when "加为好友" is tapped on the profile of a user whose invitation is stored.
  static constexpr const char* kAgreeSheetTitle = "该用户已经向你提出添加好友的邀请，是否同意？";
  static constexpr const char* kPortraitTitle = "更换头像";
  // Following reads as it does on a recording's page.
  static constexpr const char* kFollowTitle = RecordingDetailViewController::kFollow;
  static constexpr const char* kUnfollowTitle = RecordingDetailViewController::kUnfollow;
  static constexpr const char* kFollowFailed = RecordingDetailViewController::kFollowFailed;
  static constexpr const char* kUnfollowFailed = RecordingDetailViewController::kUnfollowFailed;
  static constexpr const char* kEditTitle = "编辑资料";
  static constexpr const char* kRecordingsTitle = "录音";
  static constexpr const char* kUnderReview = "审核中";
  static constexpr const char* kRejected = "未通过";
  static constexpr int kAlbumStripSize = 4;
  static constexpr std::int32_t kPortraitPictureId = 1;  // the portrait, never an album picture

  struct Services {
    std::shared_ptr<BizClient> client;          // the service's answers and the three requests
    std::function<SwitchViewPort*()> facade;    // the screens it opens
    std::function<bool(std::int32_t)> isBuddy;  // whether the user is a buddy now
    std::shared_ptr<ImBiz> biz;                 // removal and the black list; whether signed in
    // "<province> <city>" of the place ids of a user's details, when the table knows them.
    std::function<std::optional<std::string>(std::int32_t province, std::int32_t city)> placeName;
    // The buddy list's record of a user, when it holds one: his presence, as every screen shows it.
    std::function<std::shared_ptr<DBTUser_UI>(std::int32_t uid)> listedUser;
    // Asks the recordings service how many recordings the user owns (answered as
    // SignalSocRecordingCountByUser), and the number the recordings cache holds from before.
    std::function<void(std::int32_t uid)> askRecordingCount;
    std::function<std::optional<std::int32_t>(std::int32_t uid)> storedRecordingCount;
    // Whom the user follows and who follows the user; following the user.
    SocialPort social;
  };

  explicit BuddyInfoViewController(Services services);
  ~BuddyInfoViewController() override;

  void setUserUI(const std::shared_ptr<DBTUser_UI>& user) override;
  const std::shared_ptr<DBTUser_UI>& user() const { return user_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;

  void onChat();
  void onCall();
  void onAddBuddy();
  void onRemark();
  void onDelete();
  void onBlackList();
  void onBack();
  using ui::AlertViewDelegate::didDismissWithButtonIndex;
  void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
  void didDismissWithButtonIndex(ui::ActionSheet& sheet, int index) override;
  // A user became a buddy or stopped being one (a request confirmed while the page shows, a
  // removal, the black list): the buttons follow. A presence answer or notice: the presence line
  // follows (the buddy list, served first, has taken it).
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  // The user's portrait arrived, whoever fetched it (the buddy list's row, say): shown at once.
  void portraitFetched(DBTUser_UI& user) override;

  ui::Label& titleLabel() { return *title_; }
  ui::Label& nameLabel() { return *name_; }
  ui::Label& presenceLabel() { return *presence_; }
  ui::Label& signatureLabel() { return *signature_; }
  // The age and the place of the user's details ("25岁  北京 海淀").
  ui::Label& detailsLabel() { return *details_; }
  ui::Button& chatButton() { return *chat_; }
  ui::Button& callButton() { return *call_; }
  ui::Button& addButton() { return *add_; }
  ui::Button& remarkButton() { return *remark_; }
  ui::Button& deleteButton() { return *delete_; }
  ui::Button& blackButton() { return *black_; }
  // "录音 N"; it opens the user's recordings (the own ones on the recordings page's own list).
  ui::Button& recordingsButton() { return *recordings_; }
  // "关注 N" and "粉丝 N" beside it, each opening its list.
  SocialCounts& socialCounts() { return *social_; }
  // "+关注" / "取消关注" on another user's profile, for a signed-in account.
  ui::Button& followButton() { return *follow_; }
  void onFollow();
  const std::vector<PhotoAlbumOnePicture>& album() const { return album_; }
  ui::Label& reviewLabel(std::size_t index) { return *reviews_.at(index); }
  ui::ImageView& thumbnail(std::size_t index) { return *thumbnails_.at(index); }
  ui::Button& albumOpener(std::size_t index) { return *albumOpeners_.at(index); }

 private:
  // The service's answers about a user: the shown one's row is read again.
  void onInfoAck(std::int32_t result, std::int32_t uid);
  void onDetailAck(std::int32_t result, std::int32_t uid);
  void onImidAck();
  // The service took a new remark of a user: the shown one's row (with it) is read again.
  void onRemarkAck(std::int32_t uid);
  void onMyInfoAck(std::int32_t result, const DBTUser& own);
  // The page shows the signed-in account.
  bool isSelf() const;
  void reloadRow();
  void onPictures(std::int32_t result, const pb::FriendUserPicturesAck& ack);
  void onPictureRemoved(std::int32_t pictureId);
  void onPictureAdded(std::int32_t pictureId);
  void onThumbnail(bool ok, std::int32_t owner, std::int32_t index);
  void showAlbum();
  void onOpenAlbum(int index);
  void onChangePortrait();
  void onEditOwnProfile();
  void onRecordings();
  void onRecordingCount(const std::int32_t& uid, const std::int32_t& count);
  void showRecordingCount();
  void showFollow();
  void onFollowAnswer(bool ok, std::int32_t peer, bool follow);
  void onFollowAdded(const bool& ok, const std::int32_t& peer);
  void onFollowRemoved(const bool& ok, const std::int32_t& peer);
  void onFollowList();
  [[nodiscard]] bool canFollow() const;
  void onPortraitAck(std::int32_t result, const BizDataArray& data);
  void onPortraitDownloaded(bool ok, std::int32_t owner);
  void onOwnPortraitUpdated(std::int32_t result);
  void showStoredPortrait();
  void refresh();
  // The record whose presence the page shows: the buddy list's, else the one it was given.
  const DBTUser_UI& presenceSource() const;
  std::string detailsText() const;
  [[nodiscard]] std::int32_t uid() const;
  [[nodiscard]] bool isSecretary() const;

  Services services_;
  std::shared_ptr<DBTUser_UI> user_;
  bool connected_ = false;
  std::shared_ptr<ui::Label> title_, name_, presence_, details_, signatureCaption_, signature_;
  bool detailAnswered_ = false;  // the service answered the details asked for this user
  std::shared_ptr<ui::ImageView> portrait_;
  std::shared_ptr<ui::Button> back_, chat_, call_, add_, remark_, delete_, black_;
  std::shared_ptr<ui::ActionSheet> loginSheet_;
  std::shared_ptr<ui::ActionSheet> agreeSheet_;
  std::vector<PhotoAlbumOnePicture> album_;
  std::vector<std::shared_ptr<ui::ImageView>> thumbnails_;
  std::vector<std::shared_ptr<ui::Label>> reviews_;
  std::vector<std::shared_ptr<ui::Button>> albumOpeners_;
  std::shared_ptr<ui::Button> portraitChange_;
  std::shared_ptr<ui::Button> editOwn_;
  std::shared_ptr<ui::Button> recordings_;
  std::optional<std::int32_t> recordingCount_;
  bool countConnected_ = false;
  std::shared_ptr<SocialCounts> social_;
  std::shared_ptr<ui::Button> follow_;
  std::optional<bool> followed_;
  bool followConnected_ = false;
};

}  // namespace zorva::app
