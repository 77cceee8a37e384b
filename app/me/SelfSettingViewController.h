#pragma once

// The Me tab's root: the signed-in person's own record (portrait, name, IM number, signature) and
// the entries that lead on from it: the own recordings (with their number, asked of the service
// each time the tab appears signed in), setting the password, binding a phone number, feedback and
// switching the account (the current one logs out and the login screen opens). A guest sees
// "游客"; the password and phone entries ask a guest to register or log in first. The record is read from the account's store whenever the tab
// appears and whenever the service answers a login or the own information. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/me/LoginSheet.h"
#include "app/me/SocialCounts.h"
#include "platform/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
class ImBiz;
class BizClient;
struct DBTUser;
}  // namespace zorva

namespace zorva::app {

class SelfSettingViewController : public ui::ViewController,
                                  public ImBizNotificationToUIDelegate,
                                  public ui::ActionSheetDelegate,
                                  public SwitchableScreen {
  ZORVA_UI_CLASS(SelfSettingViewController, ViewController)
 public:
  static constexpr const char* kTitle = "我的设置";
  static constexpr const char* kMyRecordings = "我的录音";
  static constexpr const char* kGuestName = "游客";
  static constexpr const char* kSetPassword = "设置密码";
  static constexpr const char* kBindPhone = "绑定手机";
  static constexpr const char* kAntiDisturb = "防打扰设置";
  static constexpr const char* kFeedback = "意见反馈";
  static constexpr const char* kSwitchAccount = "切换帐号";
  static constexpr const char* kLoginSheetTitle = app::kLoginSheetTitle;

  // Who is signed in: an account (its uid above the reserved numbers) with its stored row, or a guest.
  struct OwnRecord {
    std::int32_t uid = 0;  // 0: a guest
    std::string name;      // the row's nickname, else the account's name
    std::int32_t imid = 0;
    std::string signature;
    std::int32_t gender = 1;
  };
  // The record of the running login, from the account's store.
  static OwnRecord storedOwnRecord(const ImBiz* biz);

  struct Services {
    std::shared_ptr<ImBiz> biz;                         // the login state, the logout, the own information
    std::function<OwnRecord()> own;                     // the record shown
    std::function<SwitchViewPort*()> facade;            // the screens it opens
    std::function<void(std::int32_t)> regSwitchUser;    // the switch-account statistic, with the uid shown
    // The account's logout as the program runs it for every screen (its channel left and forgotten),
    // before the link goes; true when the service was asked to let the account's channel go.
    std::function<bool()> userLoggingOut;
    // Asks the recordings service how many recordings the user owns; the answer comes as
    // SignalSocRecordingCountByUser.
    std::function<void(std::int32_t uid)> askRecordingCount;
    // Whom the account follows and who follows it, shown under its signature.
    SocialPort social;
  };
  // How long the logout waits at most for the service's answer to the channel's leave.
  static constexpr double kLeaveAnswerWait = 3.0;

  explicit SelfSettingViewController(Services services);
  ~SelfSettingViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;

  void onMyRecordings();
  void onSetPassword();
  void onBindPhone();
  void onAntiDisturb();
  void onOwnProfile();
  void onFeedback();
  // The switch-account button: its statistic, then switchAccount.
  void onSwitchAccount();
  // The account goes and the login screen opens: the account's channel is left and forgotten (no
  // later login is taken back into it), then the account is logged out. The one way an account is
  // switched, from this tab and from the prompt after the service logged the account out.
  void switchAccount();
  void didDismissWithButtonIndex(ui::ActionSheet& sheet, int index) override;

  // The uid whose record the tab shows (0 for a guest).
  std::int32_t shownUid() const { return shownUid_; }
  ui::Label& nameLabel() { return *name_; }
  ui::Label& numberLabel() { return *number_; }
  ui::Label& signatureLabel() { return *signature_; }
  ui::Button& entry(const std::string& title);
  ui::Button& ownProfileButton() { return *ownProfile_; }
  // Opens the own recordings; its title carries their number once the service told it.
  ui::Button& recordingsButton() { return *recordings_; }
  // "关注 N" and "粉丝 N" of the signed-in account, each opening its list.
  SocialCounts& socialCounts() { return *social_; }

 private:
  void refresh();
  void askRecordingCount();
  void onRecordingCount(const std::int32_t& uid, const std::int32_t& count);
  // Asks the service for the own information once per signed-in account.
  void askOwnInfo();
  // A guest is asked to register or log in first; true when the entry may go on.
  bool signedInOrAsk();
  // The link's logout; the wait for the leave's answer ends with it.
  void logoutNow();
  // The wait ends without a logout (a login started meanwhile has a link of its own).
  void endLeaveWait();

  Services services_;
  std::int32_t shownUid_ = 0;
  std::int32_t askedFor_ = 0;
  // The logout waiting for the answer to the channel's leave.
  std::shared_ptr<Timer> leaveWait_;
  std::shared_ptr<ui::Label> title_, name_, number_, signature_;
  std::shared_ptr<ui::ImageView> portrait_;
  std::vector<std::shared_ptr<ui::Button>> entries_;
  std::shared_ptr<ui::Button> ownProfile_, recordings_;
  std::shared_ptr<ui::ActionSheet> loginSheet_;
  std::shared_ptr<SocialCounts> social_;
};

}  // namespace zorva::app
