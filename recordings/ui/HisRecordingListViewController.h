#pragma once
// One user's published recordings on a page of their own: the title bar ("TA的录音", or "我的录音"
// for the signed-in user) over the recordings list of that owner, which loads, refreshes and grows
// as the own list of the recordings page does. Opened from a profile's recordings button. Main
// thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class Label;
class TableView;
}  // namespace zorva::ui

namespace zorva {

class MyListViewController;

class HisRecordingListViewController : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(HisRecordingListViewController, ui::ViewController)
 public:
  static constexpr double kBarHeight = 44;

  HisRecordingListViewController();
  ~HisRecordingListViewController() override;

  // Whose recordings the page lists; set before the page shows.
  void setUid(std::int32_t uid) override;
  std::int32_t uid() const { return uid_; }
  std::string title() const;

  void loadView() override;
  void viewDidLoad() override;
  void backButtonPressed();

  ui::TableView& table() const { return *table_; }
  MyListViewController& list() const { return *list_; }

 private:
  std::int32_t uid_ = 0;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<MyListViewController> list_;
};

}  // namespace zorva
