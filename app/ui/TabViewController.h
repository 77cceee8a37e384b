#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TabBarController.h"

namespace zorva::app {

// The unread counts behind the badges of the buddy and channel tabs.
struct UnreadCounts {
  std::int32_t friendMessages = 0;     // unread buddy messages
  std::int32_t groupsWithUnread = 0;   // groups with unread messages
  std::int32_t colonyInvites = 0;      // unread group invitations
  std::int32_t communityMessages = 0;  // unread community messages
};

// The client's home screen: three tabs (0 buddies, 1 channels, selected at start, 2 Me) whose
// badges carry the unread counts and, on the Me tab, "new" while a newer client version is known.
class TabViewController : public ui::TabBarController {
  ZORVA_UI_CLASS(TabViewController, ui::TabBarController)
 public:
  static constexpr int kFriendTab = 0;
  static constexpr int kChannelTab = 1;
  static constexpr int kSelfSettingTab = 2;
  static constexpr const char* kNewVersionBadge = "new";

  // The three tab screens in order; by default the counts come from the shared store.
  TabViewController(std::shared_ptr<ui::ViewController> friends, std::shared_ptr<ui::ViewController> channels,
                    std::shared_ptr<ui::ViewController> selfSetting,
                    std::function<UnreadCounts()> counts = storeUnreadCounts);

  static UnreadCounts storeUnreadCounts();
  // "%d" for a count above 0, else no badge.
  static std::optional<std::string> countBadge(std::int32_t count);

  // Recomputes the buddy and channel tabs' badges.
  void refreshMessageCountData();
  // The buddy list (the first tab) shows the user asked to be a buddy as pending.
  void addPendingFriend(std::int32_t uid);
  void setFriendBarItemText(std::optional<std::string> text) { setBadge(kFriendTab, std::move(text)); }
  void setChannelBarItemText(std::optional<std::string> text) { setBadge(kChannelTab, std::move(text)); }
  void setSelfSettingBarItemText(std::optional<std::string> text) { setBadge(kSelfSettingTab, std::move(text)); }
  // The Me tab's "new" while the update check knows a newer version.
  void setNewVersionKnown(bool known) { setSelfSettingBarItemText(known ? std::optional<std::string>(kNewVersionBadge) : std::nullopt); }


  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void setBadge(int index, std::optional<std::string> text);

  std::function<UnreadCounts()> counts_;
};

}  // namespace zorva::app
