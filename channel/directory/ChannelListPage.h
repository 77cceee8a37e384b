#pragma once
// The channel tab's root page and its home view. The home view holds the inner navigation stack
// (the grid at its root, the category lists pushed over it), the channel-number search screen as a
// hidden view over it and, while the user is in a channel, the current-channel bar with its close
// button. The page is the one place where a
// join starts: it opens the room of the channel the user is already in, leaves the old channel,
// shows the joining overlay (with its cancel button), asks the service and shows the join errors.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/room/SmallChannelViews.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {

class ChannelNavController;
class BasketballModel;
class CurrentChannelInfo;

// The join errors (the room controller's first failed join) and the channel events shown here.
std::string joinErrorText(int code);
std::string sessionEventText(int event);

// The user's own channel lists as the service hands them: 1 the favourites, 2 the guild channels.
// Whether the list's answer has arrived for this uid (its flag is set and its stored uid is it),
// and whether its stored uid alone is it.
bool channelListGotFor(int index, std::int32_t uid);
bool channelListUidIs(int index, std::int32_t uid);

class ChannelRootView : public ui::View, public ResizeFrameProtocol {
  ZORVA_UI_CLASS(ChannelRootView, ui::View)
 public:
  static constexpr int kTableSlots = 4;
  ChannelRootView(ui::Rect frame, std::weak_ptr<ChannelNavController> nav);
  // initTableViewFrame, initCurrentChannel, showTableView.
  void initMySubViews();
  // The bar follows the page's own channel record, which the page never sets: hidden until
  // showCurrentChannelView finds the user in a channel.
  void initCurrentChannel();
  // The inner stack with the grid at its root, made once and put into the list area.
  void showTableView();
  // Shows, rebuilds or hides the current-channel bar from the channel model and the room.
  void showCurrentChannelView();
  void clickLeaveChannelCleanSidBuffer();
  void clickLeaveChannel();
  // The bar's tap: back into the room of the current channel.
  void clickCurrentChannelButton();
  // Lays out the list area and the bar, then the grid's table gets its content size again.
  void initTableViewFrame();
  void frameHasBeenChangedSize() override { initTableViewFrame(); }
  // The enter-channel-id control: the page shows its search screen, which then lays itself out.
  void clickInputChannelIDButton();
  // The search screen's ways out, carried out by the page.
  void removeSearchView();
  void hideSearchController();
  // A table slot reloads when it holds a table; the four slots start as empty placeholders and
  // the grid's own table shows the lists this view would.
  void reloadTableView(int index);
  ui::TableView* tableView(int index) const;
  // After a login: the favourite and guild lists asked again unless they arrived for this user.
  void reGetDataWhenLogin();
  // Another account logged in. The view keeps nothing of the account itself: the lists are asked
  // again by reGetDataWhenLogin and the channel was left by the navigator.
  void userChanged() {}
  // The navigator's and the room view's calls that the home view has nothing to do for: the tab
  // has no category buttons of its own (the grid's cells open the categories).
  void clickCurrentButton() {}
  void clickTopCategoryButton(int /*index*/) {}
  ui::NavigationController& contentNavController() { return *contentNav_; }
  Channel9GridController& grid() { return *grid_; }
  ChannelItemContentView* currentChannelContentView() const { return currentRow_.get(); }
  // The bar's background picture.
  const ui::ImageView& barImage() const { return *barImage_; }

 private:
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<ui::View> listArea_;
  std::shared_ptr<ui::View> bar_;
  std::shared_ptr<ui::ImageView> barImage_;
  std::shared_ptr<ui::Button> barButton_;
  std::shared_ptr<ChannelItemContentView> currentRow_;
  std::shared_ptr<ui::Button> close_;
  std::shared_ptr<Channel9GridController> grid_;
  std::shared_ptr<ui::NavigationController> contentNav_;
  std::array<std::shared_ptr<ui::TableView>, kTableSlots> tableViewAry_{};
  std::string barBackground_;
};

class ChannelViewController : public ui::ViewController, public SwitchableScreen, public ResizeFrameProtocol {
  ZORVA_UI_CLASS(ChannelViewController, ui::ViewController)
 public:
  explicit ChannelViewController(std::weak_ptr<ChannelNavController> nav);
  // The application's navigation: the inner stack back to the grid, and a channel to join.
  void popContentNavigatorToRoot() override;
  void showNotLoginSuccess(std::int32_t sid) override;
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // Leaving the page (a room pushed over it) puts the search screen away.
  void viewDidDisappear(bool animated) override;
  // The page takes the application frame's height above the tab bar again and lays out its view.
  void frameHasBeenChangedSize() override;
  // Logged; under another screen of the tab's stack (and out of the window) the page lets its
  // home view go, rebuilt when the page shows again.
  void didReceiveMemoryWarning() override;
  // The search screen and the home view released.
  void viewDidUnload() override;

  ChannelRootView* myRealContentView() const { return root_.get(); }
  // The channel the page itself was given: never set (the bar follows the channel model).
  const std::shared_ptr<CurrentChannelInfo>& myCurrentChannelInfo() const { return myCurrentChannelInfo_; }

  void joinChannel(std::int32_t sid);
  void joinBasketballClub(std::int32_t sid, std::int32_t subSid, bool isReLogin);
  // A game's channel and sub-channel; the new room gets the game.
  void joinBasketballChannel(std::shared_ptr<BasketballModel> game, bool isReLogin);
  void goSingleController();
  // The service's join answer (uri 18) and channel events (uri 40).
  void joinAnswer(std::int32_t result);
  void sessionEvent(std::int32_t event);
  void loginFail(int code);
  void loginFailWithStr(const std::optional<std::string>& text);
  void cancelJoinChannel();
  void cancelJoinChannelDo();
  void refreshWhenLeave();
  void setNewErrMessage(const std::string& text) { errMessage_ = text; }
  bool joining() const { return joinAlertView_ != nullptr; }
  // The joining overlay while a join is under way (null otherwise).
  ShowAlertView* joinAlertView() const { return joinAlertView_.get(); }
  // A channel picked from the search's results: the overlay's box moves up over the results.
  void suitForSearch();
  // The recommended channels (list 3, fetched when the page is first shown; until the fetch answers, and
  // when it fails, the grid shows the list the store kept from the last one).
  void getRecommendations();
  // A recommendation list arrived (none: the fetch gave no list): stored as the recommended
  // channels and shown; the recommended list also marks recommendations as fetched.
  void FetchRecommendSongListOver(std::optional<std::vector<DBTChannel>> channels);
  void FetchRecommendAmusementListOver(std::optional<std::vector<DBTChannel>> channels);
  // One list reloaded from the store into categoryAry: 0 recent, 1 favourite, 2 guild, 3
  // recommended (the recommended channels are also shown under the grid). A missing list, or any
  // other index, leaves what is held as it is.
  void getArrayFromDBOfIndex(int index);
  // The four channel lists by index (0 recent, 1 favourite, 2 guild, 3 recommended), one scroll
  // offset per list, and the list shown first (0 when there are recent channels, else 3), all set
  // when the view is made.
  const std::array<std::vector<DBTChannel>, 4>& categoryAry() const { return categoryAry_; }
  const std::array<double, 4>& offsetAry() const { return offsetAry_; }
  std::int32_t currentCategory() const { return currentCategory_; }
  // One list asked for (the page listens for the favourite and guild answers from then on): 1 the
  // favourites and 2 the guild channels of the service, only while logged in; 3 the recommended
  // channels of the directory host (a new fetch each call); others nothing.
  void getArrayFromNetworkOfIndex(int index);
  // The service's favourite (uri 12) and guild (uri 14) list answers, already stored: the list is
  // marked as the user's and the "my channels" page on the inner stack shows it.
  void channelListAnswer(std::int32_t uri, std::int32_t result);
  // The channel-number search screen: made once (initSearchControllerInBuffer) and kept hidden
  // over the home view; shown empty with the keys up, hidden again with the keys away.
  void clickInputChannelIDButton();
  void initSearchControllerInBuffer();
  void removeSearchView();
  void hideSearchController();
  ChannelSearchController* searchC() const { return searchC_.get(); }

 private:
  void recommendListOver(std::optional<std::vector<DBTChannel>> channels, bool recommended);
  void showOverlay();
  void joinWithSubChannel(std::int32_t sid, std::int32_t subSid, std::shared_ptr<BasketballModel> game);
  void removeOverlay();
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<ChannelRootView> root_;
  std::shared_ptr<ShowAlertView> joinAlertView_;
  std::shared_ptr<ChannelSearchController> searchC_;
  std::shared_ptr<CurrentChannelInfo> myCurrentChannelInfo_;
  std::optional<std::string> errMessage_;
  std::array<std::vector<DBTChannel>, 4> categoryAry_;
  std::array<double, 4> offsetAry_{};
  std::int32_t currentCategory_ = 3;
  bool recommendationsAsked_ = false;
  // The account each own list was last asked for (index 1 and 2): an answer is that account's list,
  // even when it is handed over after another account has started to sign in.
  std::map<int, std::int32_t> askedFor_;
};

}  // namespace zorva::channel
