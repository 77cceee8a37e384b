// The plain openers of the navigation facade: make the screen from its interface file, give it its
// values before or after the push, push it animated.
#include "app/ui/MainWindow.h"
#include "app/ui/TabViewController.h"
#include "widgets/WaitingViewController.h"

namespace zorva::app {

using Screen = SwitchableScreen;

void MainWindow::switchToFriendInfoView(const std::shared_ptr<DBTUser_UI>& user) {
  open("BuddyInfoViewController", "BuddyInfoViewController", [&](Screen& s) { s.setUserUI(user); });
}

void MainWindow::switchToStrangerInfoView(const std::shared_ptr<DBTUser_UI>& user) { switchToFriendInfoView(user); }

void MainWindow::switchToSearchNewFriendView() {
  open("SearchNewFriendViewController", "SearchNewFriendViewController", {}, [](Screen& s) { s.refreshData(); });
}

void MainWindow::switchToSearchNewFriendByZorvaView() {
  open("SearchNewFriendByZorvaViewController", "SearchNewFriendByZorvaViewController", {});
}

void MainWindow::switchToSearchNewFriendByPhoneView() {
  if (!searchFriendController_) {
    searchFriendController_ = make("SearchNewFriendByPhoneViewController", "SearchNewFriendByPhoneViewController");
  }
  switchViewAnimated(searchFriendController_);
}

void MainWindow::switchFromSearchNewFriendByPhone() {
  popAndShowViewFromStack();
  searchFriendController_.reset();
}

void MainWindow::switchToInvitePhonebookFriendView(const PhoneBookContact& contact) {
  open("InvitePhonbookFriend", "InvitePhonbookFriend", [&](Screen& s) { s.setContact(contact); });
}

void MainWindow::switchToBroadcastImgShow(const std::any& source, const std::any& image, const std::any& delegate) {
  open("BroadcastImgShow", "BroadcastImgShow", {}, [&](Screen& s) { s.SetImg(source, image, delegate); });
}

void MainWindow::switchToAddBuddyView(std::int32_t uid) {
  open("AddBuddyViewController", "AddBuddyViewController", [&](Screen& s) { s.setUid(uid); });
}

void MainWindow::switchFromAddBuddyView() {
  popAndShowViewFromStack();
  refreshTabView();
}

void MainWindow::switchToRemarkView(std::int32_t uid) {
  open("RemarkViewController", "RemarkViewController", [&](Screen& s) { s.setUid(uid); });
}

void MainWindow::switchToRegisterView(bool animated) {
  auto login = switchToLoginView(animated);
  if (auto* screen = dynamic_cast<Screen*>(login.get())) {
    screen->onBtnRegisterNewUser();
    screen->setMOpenedByRegisterBtn(true);
  }
}

void MainWindow::switchToBindMobileView() { open("BindMobileController", "BindMobileController", {}); }

void MainWindow::switchToChangePassword(bool flag) {
  open("ChangePasswordController", "ChangePasswordController", {}, [&](Screen& s) { s.reloadView(flag); });
}

void MainWindow::switchToOneKeyRegOk(const Value& result) {
  open("OneKeyRegOk", "OneKeyRegOk", {}, [&](Screen& s) { s.Reload(result); });
}

void MainWindow::switchToBBSView(const std::string& url, const std::string& title) {
  auto controller = services_.screens.make("BBSViewController", ScreenInit{"BBSViewController", url, title, false});
  if (controller) switchViewAnimated(controller);
}

void MainWindow::switchToAboutView() { open("AboutViewController", "AboutViewController", {}); }

std::shared_ptr<ui::ViewController> MainWindow::switchToTakePictureView() {
  auto controller = make("TakePictureViewController", "TakePictureView");
  if (controller) switchToView(controller);
  return controller;
}

void MainWindow::switchToClipPhotoAlbumView(std::int32_t pictureId) {
  open(
      "TakePictureViewController", "TakePictureView",
      [&](Screen& s) {
        s.setTakeNewPicture(false);
        s.setNeedToDoAction(false);
        s.setPictureid(pictureId);
      },
      [](Screen& s) { s.refreshData(); });
}

void MainWindow::switchFromTakePictureView() {
  popAndShowViewFromStack();
  if (auto* top = dynamic_cast<Screen*>(getTopViewController())) top->refreshData();
}

void MainWindow::switchToSelectGenderView(std::int32_t selectType, const std::string& selectedValue) {
  open(
      "SeleterGenderViewController", "SeleterGenderView",
      [&](Screen& s) {
        s.setSelectType(selectType);
        s.setSelectedValue(selectedValue);
      },
      [](Screen& s) { s.refreshData(); });
}

void MainWindow::switchToFeedbakcView(bool attachLog) {
  open("FeedbackController", "FeedbackController", [&](Screen& s) { s.setMSelLog(attachLog); });
}

void MainWindow::switchToReportBadSocRecording(std::int64_t recordingId) {
  open("FeedbackController", "FeedbackController", [&](Screen& s) {
    s.setMReportBadSoc(true);
    s.setMRecordingId(recordingId);
  });
}

void MainWindow::switchToSetPushView() {
  open("SetPushViewController", "SetPushViewController", {}, [](Screen& s) { s.reload(); });
}

void MainWindow::switchToSelfPhotoAlbum(const std::shared_ptr<DBTUser_UI>& user, std::int32_t index) {
  open("PhotoAlbumViewController", "PhotoAlbumViewController", [&](Screen& s) {
    s.setUserInfoUI(user);
    s.setToShowIndex(index);
  });
}

std::shared_ptr<ui::WaitingViewController> MainWindow::switchToWaitingView(const std::string& text,
                                                                           std::int32_t timeout) {
  auto overlay = std::make_shared<ui::WaitingViewController>();
  overlay->text = text;
  overlay->timeoutInterval = timeout;
  auto* top = getTopViewController();
  if (!top) return overlay;
  auto& view = overlay->view();
  view.setFrame(top->view().bounds());
  top->view().addSubview(overlay->viewPtr());
  return overlay;
}

void MainWindow::switchToBuddySettingView(std::int32_t uid) {
  open("MySettingController", "MySettingController", [&](Screen& s) { s.setUid(uid); });
}

void MainWindow::switchToAntiDisturb() {
  open("AntiDisturbMainViewController", "AntiDisturbMainViewController", {},
       [](Screen& s) { s.fetchLatestSettingFromServer(); });
}

void MainWindow::switchToAntiDisturbLowestExp() {
  open("AntiDisturbLowestExpViewController", "AntiDisturbLowestExpViewController", {},
       [](Screen& s) { s.refreshShow(); });
}

void MainWindow::switchToAntiDisturbQuestion() {
  open("AntiDisturbQuestionViewController", "AntiDisturbQuestionViewController", {},
       [](Screen& s) { s.refreshShow(); });
}

void MainWindow::switchToPublishRecordView(const std::string& fileName, std::int32_t from) {
  open("PublishAudioRecordController", "PublishAudioRecordController", [&](Screen& s) {
    s.setFileName(fileName);
    s.setFrom(from);
  });
}

void MainWindow::switchToLocalRecordListView(std::int32_t selectedPage) {
  open("LocalRecordingListViewController", "LocalRecordingListViewController",
       [&](Screen& s) { s.setNCurrentSelectedView(selectedPage); });
}

void MainWindow::switchToMyFollowedListView(std::int32_t uid) {
  open("MyFollowedListViewController", "MyFollowedListViewController", [&](Screen& s) {
    s.setUid(uid);
    s.setNTableMode(0);
  });
}

void MainWindow::switchToFansList(std::int32_t uid) {
  open("MyFollowedListViewController", "MyFollowedListViewController", [&](Screen& s) {
    s.setUid(uid);
    s.setNTableMode(1);
  });
}

void MainWindow::switchToRecordingViewController() {
  open("RecordingListViewController", "RecordingListViewController", {});
}

void MainWindow::switchToRecordingViewControllerOnMyTab(bool backBySwitchOrPop) {
  // A page of its own, turned to the own list before it is pushed, even over a recordings page
  // already stacked (the one a take was published from): the way back passes that page again.
  open("RecordingListViewController", "RecordingListViewController", [&](Screen& s) {
    s.setBackBySwitchOrPop(backBySwitchOrPop);
    s.switchToMyButtonPressed();
  });
}

void MainWindow::switchToHisRecordingListView(std::int32_t uid) {
  open("HisRecordingListViewController", "HisRecordingListViewController", [&](Screen& s) { s.setUid(uid); });
}

void MainWindow::switchToRecordingDetailViewController(const Value& recording) {
  open("RecordingDetailViewController", "RecordingDetailViewController",
       [&](Screen& s) { s.setRecordingInfo(recording); });
}

}  // namespace zorva::app
