#include "recordings/ui/HisRecordingListViewController.h"

#include <fmt/format.h>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableView.h"
#include "recordings/ui/RecordingListPages.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {

HisRecordingListViewController::HisRecordingListViewController()
    : ui::ViewController("HisRecordingListViewController") {}

HisRecordingListViewController::~HisRecordingListViewController() {
  if (list_) list_->backButtonPressed();  // the player no longer reports to the list
  if (table_) {
    table_->setDelegate({});
    table_->setDataSource({});
  }
}

void HisRecordingListViewController::setUid(std::int32_t uid) {
  uid_ = uid;
  if (titleLabel_) titleLabel_->setText(title());
}

std::string HisRecordingListViewController::title() const {
  const auto& host = RecordingScreensHost::shared();
  const bool mine = host.myUid && uid_ == host.myUid();
  return fmt::format("{}的录音", mine ? "我" : "TA");
}

void HisRecordingListViewController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  const double width = frame.size.width;
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, frame.size.height));
  root->setBackgroundColor(ui::style::color::page);
  auto [bar, back] = recui::titleBar(width, kBarHeight, title());
  root->addSubview(bar);
  titleLabel_ = std::dynamic_pointer_cast<ui::Label>(bar->subviews().front());
  backButton_ = back;
  backButton_->addAction([this](ui::Control&) { backButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, kBarHeight, width, frame.size.height - kBarHeight));
  table_->setBackgroundColor(ui::style::color::page);
  root->addSubview(table_);
  setView(root);
}

void HisRecordingListViewController::viewDidLoad() {
  // The same list as the recordings page's own one, for this owner.
  list_ = std::make_shared<MyListViewController>();
  list_->setOwnerUid(uid_);
  list_->setTableViewInController(table_);
  table_->setDelegate(list_);
  table_->setDataSource(list_);
  auto empty = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 460));
  list_->setNothingToShowView(empty);
  table_->addSubview(empty);
  empty->setHidden(true);
  list_->viewDidLoad();
  // What the cache holds shows at once; the first page's answer redraws it.
  list_->refreshShowByUpdate();
}

void HisRecordingListViewController::backButtonPressed() {
  // A recording the page plays stops as the person leaves it.
  if (list_ && list_->playStatus() != 0) {
    if (auto audio = RecordingScreensHost::shared().audio) audio->stopPlayUrl();
    list_->setPlayStatus(0);
  }
  if (list_) list_->backButtonPressed();
  if (auto* facade = getStaticSwitchViewController()) facade->popAndShowViewFromStack();
}

}  // namespace zorva
