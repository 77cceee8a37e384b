#pragma once
// The channel tab's root page and its home view. The home view holds the inner navigation stack
// (the grid at its root, the category lists and the search pushed over it) and, while the user is
// in a channel, the current-channel bar with its close button. The page is the one place where a
// join starts: it opens the room of the channel the user is already in, leaves the old channel,
// shows the joining overlay (with its cancel button), asks the service and shows the join errors.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/directory/ChannelDirectoryViews.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::channel {

class ChannelNavController;
class BasketballModel;

// The join errors (the room controller's first failed join) and the channel events shown here.
std::string joinErrorText(int code);
std::string sessionEventText(int event);

class ChannelRootView : public ui::View {
  ZORVA_UI_CLASS(ChannelRootView, ui::View)
 public:
  ChannelRootView(ui::Rect frame, std::weak_ptr<ChannelNavController> nav);
  void initMySubViews();
  // Shows, rebuilds or hides the current-channel bar from the channel model and the room.
  void showCurrentChannelView();
  void clickLeaveChannelCleanSidBuffer();
  void clickLeaveChannel();
  // The bar's tap: back into the room of the current channel.
  void clickCurrentChannelButton();
  void initTableViewFrame();
  ui::NavigationController& contentNavController() { return *contentNav_; }
  Channel9GridController& grid() { return *grid_; }
  bool barShown() const;
  ChannelItemContentView* currentChannelContentView() const { return currentRow_.get(); }
  const std::string& barBackground() const { return barBackground_; }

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
  std::string barBackground_;
};

class ChannelViewController : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(ChannelViewController, ui::ViewController)
 public:
  explicit ChannelViewController(std::weak_ptr<ChannelNavController> nav);
  // The application's navigation: the inner stack back to the grid, and a channel to join.
  void popContentNavigatorToRoot() override;
  void showNotLoginSuccess(std::int32_t sid) override;
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  ChannelRootView* myRealContentView() const { return root_.get(); }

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
  bool joining() const { return overlay_ != nullptr; }
  // The recommended channels (fetched when the page is first shown).
  void getRecommendations();
  // The channel-number search page, going on with a number typed elsewhere.
  void openSearch(const std::string& typed = {});

 private:
  void showOverlay();
  void joinWithSubChannel(std::int32_t sid, std::int32_t subSid, std::shared_ptr<BasketballModel> game);
  void removeOverlay();
  std::weak_ptr<ChannelNavController> nav_;
  std::shared_ptr<ChannelRootView> root_;
  std::shared_ptr<ui::View> overlay_;
  std::optional<std::string> errMessage_;
  bool recommendationsAsked_ = false;
};

}  // namespace zorva::channel
