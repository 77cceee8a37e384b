#include "recordings/ui/RecordingListViewController.h"

#include <cmath>

#include "foundation/device/DeviceInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableView.h"
#include "recordings/FileService.h"
#include "recordings/ui/MyPerformViewController.h"
#include "recordings/ui/RecordingListPages.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"
#include "widgets/ImageResize.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
constexpr const char* kTabTitles[] = {"我的收听", "热音排行", "最新录音", "我的录音"};
constexpr double kTabWidth = 80;


}  // namespace

RecordingListViewController::RecordingListViewController() : ui::ViewController("RecordingListViewController") {}

RecordingListViewController::~RecordingListViewController() {
  for (auto& table : tables_) {
    if (!table) continue;
    table->setDelegate({});
    table->setDataSource({});
  }
}

void RecordingListViewController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  const double width = frame.size.width;
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, frame.size.height));
  root->setBackgroundColor(c::page);
  auto [bar, back] = recui::titleBar(width, kBarHeight, "热音");
  root->addSubview(bar);
  backButton_ = back;
  backButton_->addAction([this](ui::Control&) { backButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  publishNewButton_ = std::make_shared<ui::Button>(ui::Rect::make(width - 58, 7, 50, 30));
  publishNewButton_->addAction([this](ui::Control&) { publishNewButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  bar->addSubview(publishNewButton_);

  auto strip = std::make_shared<ui::View>(ui::Rect::make(0, kBarHeight, width, kTabHeight));
  strip->setBackgroundColor(c::surface);
  root->addSubview(strip);
  for (int i = 0; i < 4; ++i) {
    auto tab = std::make_shared<ui::Button>(ui::Rect::make(i * kTabWidth, 0, kTabWidth, kTabHeight));
    tab->setTitle(kTabTitles[i], ui::ControlState::Normal);
    tab->titleLabel().setFont(ui::Font::system(ui::style::fontSize::footnote));
    static constexpr void (RecordingListViewController::*actions[])() = {
        &RecordingListViewController::switchToSubscriberButtomPressed,
        &RecordingListViewController::switchToHotestButtomPressed,
        &RecordingListViewController::switchToLatestButtomPressed, &RecordingListViewController::switchToMyButtonPressed};
    const auto action = actions[i];
    tab->addAction([this, action](ui::Control&) { (this->*action)(); }, ui::ControlEvent::TouchUpInside);
    strip->addSubview(tab);
    tabButtons_[static_cast<std::size_t>(i)] = tab;
    auto marker = recui::picture(ui::Rect::make(i * kTabWidth + 10, kTabHeight - 3, kTabWidth - 20, 3), "icon_huiyin_tab_jt");
    strip->addSubview(marker);
    markers_[static_cast<std::size_t>(i)] = marker;
  }
  newTip_ = recui::picture(ui::Rect::make(kTabWidth - 16, 6, 8, 8), "icon_huiyin_new_tip");
  newTip_->setHidden(true);
  strip->addSubview(newTip_);

  const double top = kBarHeight + kTabHeight;
  template_ = std::make_shared<ui::TableView>(ui::Rect::make(0, top, width, frame.size.height - top));
  template_->setBackgroundColor(c::page);
  root->addSubview(template_);
  setView(root);
}

std::shared_ptr<ui::TableView> RecordingListViewController::cloneOneTableView(const ui::TableView* tableTemplate) {
  auto table = std::make_shared<ui::TableView>(tableTemplate ? tableTemplate->frame() : ui::Rect{});
  if (tableTemplate) {
    table->setBackgroundColor(tableTemplate->backgroundColor());
    table->separatorStyle = tableTemplate->separatorStyle;
  }
  view().insertSubviewBelowSubview(table, tables_[kSubscribeTab].get());
  return table;
}

void RecordingListViewController::initOneViewController(
    const std::shared_ptr<VirtualRecordingListViewController>& controller, const std::shared_ptr<ui::TableView>& table) {
  controller->setTableViewInController(table);
  table->setDelegate(controller);
  table->setDataSource(controller);
  auto empty = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460));
  controller->setNothingToShowView(empty);
  table->addSubview(empty);
  empty->setHidden(true);
  controller->viewDidLoad();
}

void RecordingListViewController::viewDidLoad() {
  tables_[kSubscribeTab] = template_;
  tables_[kLatestTab] = cloneOneTableView(template_.get());
  tables_[kHotestTab] = cloneOneTableView(template_.get());
  tables_[kMyTab] = cloneOneTableView(template_.get());
  hotest_ = std::make_shared<HotestListViewController>();
  initOneViewController(hotest_, tables_[kHotestTab]);
  latest_ = std::make_shared<LatestListViewController>();
  initOneViewController(latest_, tables_[kLatestTab]);
  subscribe_ = std::make_shared<SubscribeListViewController>();
  initOneViewController(subscribe_, tables_[kSubscribeTab]);
  mine_ = std::make_shared<MyListViewController>();
  std::weak_ptr<RecordingListViewController> page = std::static_pointer_cast<RecordingListViewController>(shared_from_this());
  mine_->setPerformOpener([page] {
    if (auto self = page.lock()) self->openPerformView();
  });
  initOneViewController(mine_, tables_[kMyTab]);
  if (currentTabIndex_ != kMyTab) {
    auto* files = screensHost().fileService();
    const auto profile = files ? files->getPersonProfile(screensHost().myUid()) : std::nullopt;
    if (profile && profile->hasNewMsg) {
      switchToSubscriberButtomPressed();
    } else {
      switchToHotestButtomPressed();
    }
  }
}

void RecordingListViewController::showHideView() {
  if (!isViewLoaded() || !tables_[0]) return;
  for (int i = 0; i < 4; ++i) {
    tables_[static_cast<std::size_t>(i)]->setHidden(true);
    markers_[static_cast<std::size_t>(i)]->setHidden(true);
    tabButtons_[static_cast<std::size_t>(i)]->setTitleColor(kTabGrey, ui::ControlState::Normal);
  }
  const auto index = static_cast<std::size_t>(currentTabIndex_);
  tables_[index]->setHidden(false);
  markers_[index]->setHidden(false);
  tabButtons_[index]->setTitleColor(kTabDark, ui::ControlState::Normal);
  if (currentTabIndex_ == kSubscribeTab && !newTip_->hidden()) newTip_->setHidden(true);
}

std::shared_ptr<const ui::Image> RecordingListViewController::reSizeImage(const std::shared_ptr<const ui::Image>& image,
                                                                          ui::Size size) {
  if (!image) return nullptr;
  const ui::Bitmap& pixels = image->bitmap();
  const double perPoint = image->size().width > 0 ? pixels.width() / image->size().width : 1.0;
  const ui::Size target{std::round(size.width * perPoint), std::round(size.height * perPoint)};
  return ui::Image::fromBitmap(ui::resizedImage(ui::OrientedPicture{pixels}, target), size);
}

void RecordingListViewController::setPulishNewBtnBackGround() {
  if (!publishNewButton_) return;
  auto icon = reSizeImage(ui::Image::named("icon_huiyin_top_by"), ui::Size{12, 20});
  publishNewButton_->setImage(icon, ui::ControlState::Normal);
  publishNewButton_->setImage(icon, ui::ControlState::Highlighted);
  publishNewButton_->setBackgroundImage(recui::stretched("bg_huiyin_top_by", 8, 8), ui::ControlState::Normal);
  publishNewButton_->setBackgroundImage(recui::stretched("bg_huiyin_top_by_down", 8, 8), ui::ControlState::Highlighted);
}

void RecordingListViewController::switchToHotestButtomPressed() {
  if (hotest_) {
    auto* files = screensHost().fileService();
    hotest_->setHotestIdArray(recordingRowsOf(files ? files->getHotestIdList() : std::nullopt));
  }
  currentTabIndex_ = kHotestTab;
  showHideView();
  if (tables_[kHotestTab]) tables_[kHotestTab]->reloadData();
  setPulishNewBtnBackGround();
}

void RecordingListViewController::switchToLatestButtomPressed() {
  if (latest_) {
    auto* files = screensHost().fileService();
    latest_->setLatestIdArray(recordingRowsOf(files ? files->getLatestIdList() : std::nullopt));
  }
  currentTabIndex_ = kLatestTab;
  showHideView();
  if (tables_[kLatestTab]) tables_[kLatestTab]->reloadData();
  setPulishNewBtnBackGround();
}

void RecordingListViewController::switchToMyButtonPressed() {
  currentTabIndex_ = kMyTab;
  if (!mine_) return;
  auto* files = screensHost().fileService();
  auto rows = recordingRowsOf(files ? files->getPublishedIdList(screensHost().myUid()) : std::nullopt);
  mine_->setMyIdArray(rows ? *rows : RecordingRows{});
  const auto published = mine_->myIdArray()->size();
  mine_->addTipsCountToArray();
  auto list = *mine_->myIdArray();
  if (published == 0 && !list.empty()) list.emplace_back(NoShareYet{});
  mine_->setMyIdArray(std::move(list));
  showHideView();
  tables_[kMyTab]->reloadData();
  setPulishNewBtnBackGround();
}

void RecordingListViewController::switchToSubscriberButtomPressed() {
  auto* files = screensHost().fileService();
  if (subscribe_) {
    subscribe_->setSubscribeIdArray(
        recordingRowsOf(files ? files->getSubscriberRecordingList(screensHost().myUid()) : std::nullopt));
  }
  currentTabIndex_ = kSubscribeTab;
  showHideView();
  if (tables_[kSubscribeTab]) tables_[kSubscribeTab]->reloadData();
  if (files) {
    const auto profile = files->updatePersonProfile(screensHost().myUid(), [](PersonProfile& p) { p.hasNewMsg = false; });
    if (screensHost().showHideNewRecordingTip) screensHost().showHideNewRecordingTip(profile.hasNewMsg);
  }
  if (publishNewButton_) {
    publishNewButton_->setImage(ui::Image::named("icon_huiyin_top_shouting.png"), ui::ControlState::Normal);
    publishNewButton_->setImage(nullptr, ui::ControlState::Highlighted);
    publishNewButton_->setBackgroundImage(recui::stretched("bg_common_right_btn", 8, 8), ui::ControlState::Normal);
    publishNewButton_->setBackgroundImage(recui::stretched("bg_common_right_btn_down", 8, 8),
                                          ui::ControlState::Highlighted);
  }
}

void RecordingListViewController::switchTo(std::int32_t index) {
  switch (index) {
    case kSubscribeTab:
      switchToSubscriberButtomPressed();
      break;
    case kHotestTab:
      switchToHotestButtomPressed();
      break;
    case kLatestTab:
      switchToLatestButtomPressed();
      break;
    default:
      switchToMyButtonPressed();
      break;
  }
}

void RecordingListViewController::viewWillAppear(bool) {
  if (currentTabIndex_ == kSubscribeTab) switchToSubscriberButtomPressed();
  if (currentTabIndex_ == kMyTab) switchToMyButtonPressed();
  auto* files = screensHost().fileService();
  if (!files) return;
  const auto uid = screensHost().myUid();
  auto profile = files->getPersonProfile(uid);
  if (!profile) {
    profile = PersonProfile{};
    files->savePersonProfile(*profile, uid);
  }
  if (!profile->hasNewMsg) {
    newTip_->setHidden(true);
  } else if (currentTabIndex_ == kSubscribeTab) {
    newTip_->setHidden(true);
    profile->hasNewMsg = false;
    files->savePersonProfile(*profile, uid);
  } else {
    newTip_->setHidden(false);
  }
  switchTo(currentTabIndex_);
}

bool RecordingListViewController::mayLeaveTheLists() {
  if (screensHost().isGuest()) {
    sheet_ = std::make_shared<ui::ActionSheet>(
        kLoginSheetTitle,
        std::static_pointer_cast<RecordingListViewController>(shared_from_this()), "取消", std::nullopt,
        std::vector<std::string>{Utils::getRegTextByPlatform(), "登录"});
    sheet_->showInView(view());
    return false;
  }
  if (!screensHost().isOnline(true)) return false;
  if (screensHost().audio) screensHost().audio->stopPlayUrl();
  for (VirtualRecordingListViewController* list : std::initializer_list<VirtualRecordingListViewController*>{
           subscribe_.get(), hotest_.get(), latest_.get(), mine_.get()}) {
    if (list) list->setPlayStatus(0);
  }
  return true;
}

void RecordingListViewController::publishNewButtonPressed() {
  if (currentTabIndex_ != kSubscribeTab) {
    openPerformView();
  } else if (mayLeaveTheLists()) {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToMyFollowedListView(screensHost().myUid());
  }
}

void RecordingListViewController::openPerformView() {
  if (mayLeaveTheLists()) MyPerformViewController::openMyPerformView(view());
}

void RecordingListViewController::actionSheet(ui::ActionSheet& sheet, int index) {
  if (sheet.title() != kLoginSheetTitle) return;
  auto* facade = getStaticSwitchViewController();
  if (!facade) return;
  if (index == 0) {
    facade->switchToRegisterView(true);
  } else if (index == 1) {
    facade->switchToLoginView(true);
  }
}

void RecordingListViewController::backButtonPressed() {
  for (VirtualRecordingListViewController* list : std::initializer_list<VirtualRecordingListViewController*>{
           hotest_.get(), latest_.get(), subscribe_.get(), mine_.get()}) {
    if (list) list->backButtonPressed();
  }
  auto* facade = getStaticSwitchViewController();
  if (!facade) return;
  // The channel directory's entry and the publish screen (YES) lead here from the channel tab's
  // world, and back goes to the channel tab. The Me tab and the own profile open the own list with
  // NO: back pops to them, so a person who came from the Me tab is not moved to another tab.
  if (backChosen_ && !backBySwitchOrPop_) {
    facade->switchFromRecordingViewController();
    return;
  }
  facade->switchToChannelTabView(true, true);
}

}  // namespace zorva
