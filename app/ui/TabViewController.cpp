#include "app/ui/TabViewController.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "im/buddy/FriendsViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "store/DBCenter.h"

namespace zorva::app {
namespace {
// Each tab's icon, unselected and selected.
constexpr std::pair<const char*, const char*> kTabIcons[] = {
    {"icon_tab_haoyou.png", "icon_tab_haoyou_on.png"},
    {"icon_tab_yuyin.png", "icon_tab_yuyin_on.png"},
    {"icon_tab_shezhi.png", "icon_tab_shezhi_on.png"},
};
}  // namespace

TabViewController::TabViewController(std::shared_ptr<ui::ViewController> friends,
                                     std::shared_ptr<ui::ViewController> channels,
                                     std::shared_ptr<ui::ViewController> selfSetting,
                                     std::function<UnreadCounts()> counts)
    : counts_(std::move(counts)) {
  setViewControllers({std::move(friends), std::move(channels), std::move(selfSetting)});
  // The bar's current look (tint and selection picture, set when the view loads) is the only one:
  // no should-select answer swaps in the older look's background pictures.
  setSelectedIndex(kChannelTab);
}

UnreadCounts TabViewController::storeUnreadCounts() {
  UnreadCounts counts;
  auto store = DBCenter::installed();
  if (!store) return counts;
  counts.friendMessages = store->GetFriendUnreadMsgCount();
  counts.groupsWithUnread = store->getCountForColonyHasUnreadMessages();
  counts.colonyInvites = store->getUnReadColonyInviteCount();
  counts.communityMessages = store->getUnReadCommunityMessageCount();
  return counts;
}

std::optional<std::string> TabViewController::countBadge(std::int32_t count) {
  if (count <= 0) return std::nullopt;
  return std::to_string(count);
}

void TabViewController::refreshMessageCountData() {
  const UnreadCounts counts = counts_ ? counts_() : UnreadCounts{};
  // Summed in 64 bits: two large counts must not wrap to a negative (hidden) badge.
  const auto clamp = [](std::int64_t sum) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
  };
  setFriendBarItemText(countBadge(clamp(std::int64_t{counts.friendMessages} + counts.groupsWithUnread)));
  setChannelBarItemText(countBadge(clamp(std::int64_t{counts.colonyInvites} + counts.communityMessages)));
}

void TabViewController::addPendingFriend(std::int32_t uid) {
  const auto& tabs = viewControllers();
  if (tabs.size() <= static_cast<std::size_t>(kFriendTab)) return;
  if (auto* friends = dynamic_cast<im::FriendsViewController*>(tabs[kFriendTab].get())) friends->model().addPendingFriend(uid);
}

void TabViewController::viewDidLoad() {
  TabBarController::viewDidLoad();
  // No system-version test here: this platform has one system, and it has the current bar. The look
  // of systems older than 5.0 is therefore absent, not forgotten: no image view `viewa` (320 x 49)
  // inserted at index 0 showing the selected tab's background picture, no controller acting as its
  // own bar delegate, no item pictures taken off, and no answer to
  // `tabBarController:shouldSelectViewController:` (it only swapped `viewa`'s picture per tab,
  // "bg_common_bottom_tab_haoyou.png", "_yuyin.png" or "_shezhi.png", and always allowed the tab).
  // The dark bar: a plain view of the bar's colour under the items, the same tint, white selection.
  // It goes beneath the item buttons (the place just above a phone tab bar's own background):
  // laid over them it would hide the tabs and take their taps.
  const ui::Color bar = ui::Color::rgb(0.086, 0.09, 0.149);
  auto backing = std::make_shared<ui::View>(ui::Rect::make(0, 0, 400, 148));
  backing->setBackgroundColor(bar);
  const auto& items = tabBar().itemButtons();
  if (items.empty()) {
    tabBar().insertSubviewAtIndex(backing, 0);
  } else {
    tabBar().insertSubviewBelowSubview(backing, items.front().get());
  }
  tabBar().tintColor = bar;
  tabBar().selectedImageTintColor = ui::Color::white();
  const auto& controllers = viewControllers();
  for (std::size_t i = 0; i < controllers.size() && i < std::size(kTabIcons); ++i) {
    if (!controllers[i]) continue;
    controllers[i]->tabBarItem().image = ui::Image::named(kTabIcons[i].first);
    controllers[i]->tabBarItem().selectedImage = ui::Image::named(kTabIcons[i].second);
  }
  tabBar().selectionIndicatorImage = ui::Image::named("bg_common_bottom_tab_down.png");
  setSelectedIndex(selectedIndex());
}

void TabViewController::viewWillAppear(bool animated) {
  refreshMessageCountData();
  TabBarController::viewWillAppear(animated);
}

void TabViewController::setBadge(int index, std::optional<std::string> text) {
  const auto& controllers = viewControllers();
  if (index < 0 || static_cast<std::size_t>(index) >= controllers.size() || !controllers[index]) return;
  controllers[index]->tabBarItem().badgeValue = std::move(text);
  refreshTabBar();
}

}  // namespace zorva::app
