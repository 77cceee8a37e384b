#pragma once

// One row of the buddy list: a buddy, a pending friend request, a group chat, or a recent
// conversation with its last message. Draws the portrait (grey while offline), the name (remark or
// nickname), a second line (signature, the channel the buddy is in, the last message or a call
// record), the unread count capped at "99", the time and sending state of the last message, the
// muted-group icon, and while searching a highlight over the matching part of the name. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"
#include "service/contacts/DBTUserUIRegistry.h"
#include "store/ColonyRecords.h"

namespace zorva {

class DBCenter;
class DBTUser_UI;

namespace ui {
class Image;
class ImageView;
class Label;
}  // namespace ui

namespace im {

class BuddyLookup;

// What a row reads beside its buddy or group.
struct CustomCellContext {
  std::shared_ptr<DBCenter> store;
  const BuddyLookup* cache = nullptr;
  // The list's search text ("" while browsing).
  std::function<std::string()> searchText;
  // Registers the row for its buddy's fetch answers (the application's user-information delegates).
  std::function<void(const std::shared_ptr<DBTUser_UI_Delegate>&, std::int32_t uid)> addDelegate;
  std::function<void(const DBTUser_UI_Delegate*)> removeDelegate;
  // Opens a profile: friend true for a buddy's page.
  std::function<void(const std::shared_ptr<DBTUser_UI>&, bool friendPage)> openProfile;
};

class CustomCell : public ui::TableViewCell, public DBTUser_UI_Delegate {
  ZORVA_UI_CLASS(CustomCell, ui::TableViewCell)
 public:
  static constexpr const char* kIdentifier = "CustomCellIdentifier";
  static constexpr double kHeight = 65;
  static constexpr ui::Color kOnlineName = ui::Color::rgb255(30, 30, 30);
  static constexpr ui::Color kOnlineDetail = ui::Color::rgb255(100, 100, 100);
  static constexpr ui::Color kOffline = ui::Color::rgb255(160, 160, 160);
  static constexpr ui::Color kChannel = ui::Color::rgb255(76, 150, 226);

  explicit CustomCell(CustomCellContext context);
  ~CustomCell() override;

  void resetCell();
  void refreshData();
  void refreshColonyData();
  void refreshRecentCell();
  void refreshNameAndPortraitAndMsg();
  void refreshUnreadMsgCount(int maxNameWidth, int y);
  void refreshChannelStatusIcon(ui::Rect rect);
  void refreshColonyStatusIcon();
  std::shared_ptr<const ui::Image> getColonyIcon();
  // The cached file of a downloaded picture, decoded; nil when there is none. A file that does not
  // decode is logged and deleted.
  static std::shared_ptr<const ui::Image> LoadLocalImage(const std::string& address);
  void highlightSearchKeyWord(const std::optional<std::string>& text);
  void viewUserInfo();
  // Widens the name and moves the badge while the delete button shows; undone by the next refresh.
  void beginSwipeLayout();

  void infoFetched(DBTUser_UI& user) override;
  void detailFetched(DBTUser_UI& user) override;
  void portraitFetched(DBTUser_UI& user) override;

  std::shared_ptr<DBTUser_UI> userInfoUI;
  std::optional<DBColony> colonyInfo;

  ui::Label& nameLabel() { return *nameLabel_; }
  ui::Label& detailLabel() { return *detailLabel_; }
  ui::Label& lastTimeLabel() { return *lastTimeLabel_; }
  ui::Label& totalMessageLabel() { return *totalMessageLabel_; }
  ui::Label& msgStateLabel() { return *msgStateLabel_; }
  ui::Label& nameLabelSearchMatchedLabel() { return *matchedLabel_; }
  ui::ImageView& unreadMessageBackGroundImage() { return *unreadBackground_; }
  ui::ImageView& userImageImageView() { return *portrait_; }
  ui::ImageView& typeTipImageView() { return *typeTip_; }
  ui::ImageView& channelIcon() { return *channelIcon_; }
  ui::ImageView& bubbleImageView() { return *bubble_; }
  // Clears the row for a new use (the list does this before it fills a reused row).
  void clearForReuse();

 private:
  // LoadLocalImage with the file's bytes, which a buddy's record keeps as its portrait.
  struct LocalImage {
    std::string bytes;
    std::shared_ptr<const ui::Image> image;
  };
  static std::optional<LocalImage> readLocalImage(const std::string& address);
  bool looksOnline() const;
  void setDetail(const std::string& text, ui::Color color);

  CustomCellContext context_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> detailLabel_;
  std::shared_ptr<ui::Label> lastTimeLabel_;
  std::shared_ptr<ui::Label> totalMessageLabel_;
  std::shared_ptr<ui::Label> msgStateLabel_;
  std::shared_ptr<ui::Label> matchedLabel_;
  std::shared_ptr<ui::ImageView> unreadBackground_;
  std::shared_ptr<ui::ImageView> portrait_;
  std::shared_ptr<ui::ImageView> typeTip_;
  std::shared_ptr<ui::ImageView> channelIcon_;
  std::shared_ptr<ui::ImageView> bubble_;
  bool registered_ = false;
  // How the row was last drawn: a fetched name or portrait redraws it the same way (a recent
  // conversation keeps its last line, not the buddy's signature).
  enum class Drawn { Buddy, Colony, Recent };
  Drawn drawn_ = Drawn::Buddy;
  void redraw();
};

}  // namespace im
}  // namespace zorva
