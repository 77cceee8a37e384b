#pragma once
// The people a user follows (table mode 0) or the user's fans (mode 1), with the user's counts in
// the head (follows or fans, and recordings). A row shows the person and whether the signed-in user
// follows them, and where the person is now: "正在麦上" (on a channel's microphone) or "在频道里" (in
// a channel), as the recordings service answers for the people listed. A tap opens the person's
// page. The lists come from the cache and are asked for again on opening; follow changes redraw the
// rows. Main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "protocol/recordings/ZSoc.pb.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::ui {
class Button;
class Label;
}  // namespace zorva::ui

namespace zorva {

class MyFollowedListViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public SwitchableScreen {
  ZORVA_UI_CLASS(MyFollowedListViewController, ui::ViewController)
 public:
  enum TableMode : std::int32_t { kFollowed = 0, kFans = 1 };
  static constexpr const char* kNobodyFollowed = "还没有关注任何人";
  static constexpr const char* kNoFans = "还没有粉丝";
  static constexpr const char* kFollowedMark = "已关注";
  static constexpr const char* kOnMic = "正在麦上";
  static constexpr const char* kInChannel = "在频道里";
  static constexpr std::int32_t kFansPage = 50;
  static constexpr double kRowHeight = 48;

  MyFollowedListViewController();
  ~MyFollowedListViewController() override;

  void setUid(std::int32_t uid) override;
  void setNTableMode(std::int32_t mode) override;
  std::int32_t uid() const { return uid_; }
  std::int32_t nTableMode() const { return mode_; }
  // "我的关注", "TA的关注", "我的粉丝" or "TA的粉丝".
  std::string title() const;

  void loadView() override;
  void viewDidLoad() override;
  void backButtonPressed();
  // Reads the list from the cache and redraws.
  void reloadList();

  // ---- results
  void onFollowListAck();
  void onFansListAck(const std::int32_t& uid, const std::int32_t& offset, const std::vector<std::uint64_t>& fans);
  void onFollowChanged(const bool& ok, const std::int32_t& peer);
  void onFansCountAck(const std::int32_t& uid, const std::int32_t& count);
  void onFollowCountAck(const std::int32_t& uid, const std::int32_t& count);
  void onRecordCountAck(const std::int32_t& uid, const std::int32_t& count);
  void onMicStatusAck(const bool& ok, const std::vector<pb::MicqueueStatusAck_MicqueueStatus>& statuses);
  // Where the person is, as last answered: kOnMic, kInChannel, or "".
  std::string whereIs(std::int32_t uid) const;

  // ---- table
  int numberOfRowsInSection(ui::TableView& table, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
  std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

  const std::vector<std::int32_t>& people() const { return people_; }
  // "name" of each row, then " 正在麦上" or " 在频道里" where the person is, then " 已关注" when the
  // signed-in user follows them.
  std::vector<std::string> rowLines();
  ui::Label& countsLabel() const { return *counts_; }
  ui::Label& nothingLabel() const { return *nothing_; }

 private:
  std::string nameOf(std::int32_t uid);
  void showCounts();
  void ask();
  void askWhereTheyAre();
  std::string detailOf(std::int32_t uid);

  std::int32_t uid_ = 0;
  std::int32_t mode_ = kFollowed;
  std::vector<std::int32_t> people_;
  std::vector<std::int32_t> askedWhere_;  // the people whose places were asked last
  struct Place {
    std::int32_t sid = 0;
    std::int32_t micqueue = 0;
  };
  std::map<std::int32_t, Place> places_;  // by uid
  std::optional<std::int32_t> peopleCount_, recordCount_;
  std::shared_ptr<ui::Label> titleLabel_, counts_, nothing_;
  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::TableView> table_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorva
