#pragma once
// The recordings page: four lists of recordings in one view (subscribed, hot, latest, own), one
// shown at a time under four tab buttons, a tip on the subscribed tab when it has something new,
// and an action button that opens the perform screen, or on the subscribed tab the list of
// people the user follows. Guests are asked to log in or register. Main thread.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class ImageView;
class TableView;
}  // namespace zorva::ui

namespace zorva {

class HotestListViewController;
class LatestListViewController;
class MyListViewController;
class SubscribeListViewController;
class VirtualRecordingListViewController;

class RecordingListViewController : public ui::ViewController,
                                    public ui::ActionSheetDelegate,
                                    public SwitchableScreen {
  ZORVA_UI_CLASS(RecordingListViewController, ui::ViewController)
 public:
  enum Tab : std::int32_t { kSubscribeTab = 0, kHotestTab = 1, kLatestTab = 2, kMyTab = 3 };
  static constexpr const char* kLoginSheetTitle = "此功能需要登录后使用";
  static constexpr double kBarHeight = 44, kTabHeight = 36;
  static constexpr ui::Color kTabGrey = ui::Color::rgb255(170, 170, 170);
  static constexpr ui::Color kTabDark = ui::Color::rgb255(60, 60, 60);

  RecordingListViewController();
  ~RecordingListViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void switchToSubscriberButtomPressed();
  void switchToHotestButtomPressed();
  void switchToLatestButtomPressed();
  void switchToMyButtonPressed() override;
  void publishNewButtonPressed();
  // The perform panel over the page, after the checks every way off the lists makes (the login
  // sheet for a guest, the network, the list's playback stopped); also the own list's button.
  void openPerformView();
  // The lists' playback ends; then the page leaves for the channel tab at its root, or, opened on
  // the own list by an opener that asked to be popped back to (backBySwitchOrPop NO: the Me tab,
  // the own profile), back to that opener.
  void backButtonPressed();
  void actionSheet(ui::ActionSheet& sheet, int index) override;
  void setBackBySwitchOrPop(bool flag) override {
    backBySwitchOrPop_ = flag;
    backChosen_ = true;
  }
  bool backBySwitchOrPop() const { return backBySwitchOrPop_; }

  std::int32_t currentTabIndex() const { return currentTabIndex_; }
  ui::Button& tabButton(int index) const { return *tabButtons_[static_cast<std::size_t>(index)]; }
  ui::ImageView& tabMarker(int index) const { return *markers_[static_cast<std::size_t>(index)]; }
  ui::TableView& table(int index) const { return *tables_[static_cast<std::size_t>(index)]; }
  ui::ImageView& aNewRecordingTipImageView() const { return *newTip_; }
  ui::Button& publishNewButton() const { return *publishNewButton_; }
  SubscribeListViewController& subscribeViewController() const { return *subscribe_; }
  HotestListViewController& hotestViewController() const { return *hotest_; }
  LatestListViewController& latestViewController() const { return *latest_; }
  MyListViewController& myViewController() const { return *mine_; }

  // A new picture of exactly that size in points with the whole picture drawn scaled into it, at
  // the pixels per point of the given one; none for none.
  static std::shared_ptr<const ui::Image> reSizeImage(const std::shared_ptr<const ui::Image>& image, ui::Size size);

 private:
  void showHideView();
  void setPulishNewBtnBackGround();
  std::shared_ptr<ui::TableView> cloneOneTableView(const ui::TableView* tableTemplate);
  void initOneViewController(const std::shared_ptr<VirtualRecordingListViewController>& controller,
                             const std::shared_ptr<ui::TableView>& table);
  void switchTo(std::int32_t index);
  // A guest gets the login sheet, an offline device its notice: false. Otherwise the lists' playback
  // stops and the way off the lists is open.
  bool mayLeaveTheLists();

  std::int32_t currentTabIndex_ = kSubscribeTab;
  bool backBySwitchOrPop_ = false;
  bool backChosen_ = false;  // an opener set backBySwitchOrPop (the directory's entry sets nothing)
  std::shared_ptr<ui::TableView> template_;
  std::array<std::shared_ptr<ui::TableView>, 4> tables_;
  std::array<std::shared_ptr<ui::Button>, 4> tabButtons_;
  std::array<std::shared_ptr<ui::ImageView>, 4> markers_;
  std::shared_ptr<ui::ImageView> newTip_;
  std::shared_ptr<ui::Button> publishNewButton_, backButton_;
  std::shared_ptr<SubscribeListViewController> subscribe_;
  std::shared_ptr<HotestListViewController> hotest_;
  std::shared_ptr<LatestListViewController> latest_;
  std::shared_ptr<MyListViewController> mine_;
  std::shared_ptr<ui::ActionSheet> sheet_;
};

}  // namespace zorva
