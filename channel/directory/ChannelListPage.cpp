#include "channel/directory/ChannelListPage.h"

#include "channel/basketball/BasketballModel.h"

#include <fmt/format.h>

#include "channel/controller/RoomController.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/model/InChannel.h"
#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "service/contacts/MUser.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::channel {
namespace {

namespace style = ui::style;

constexpr double kBarHeight = 50;
constexpr double kTabBarHeight = 49;

std::int32_t modelTopSid() {
  const auto model = CurrentChannelInfo::sharePtr();
  return model ? model->topSid() : 0;
}

// The attributes of the user's own lists: the answer's flag and the uid it arrived for.
struct OwnListKeys {
  const char* flag;
  const char* uid;
};
std::optional<OwnListKeys> ownListKeys(int index) {
  switch (index) {
    case 1: return OwnListKeys{"macro_FavoriteListGetFlag", "oldUserId_fav"};
    case 2: return OwnListKeys{"macro_guildListGetFlag", "oldUserId_guild"};
    default: return std::nullopt;
  }
}

}  // namespace

bool channelListUidIs(int index, std::int32_t uid) {
  const auto keys = ownListKeys(index);
  if (!keys) return false;
  const auto stored = MUser::sharedUser()->attr(keys->uid);
  const auto* value = stored ? std::any_cast<std::int32_t>(&*stored) : nullptr;
  return value && *value == uid;
}

bool channelListGotFor(int index, std::int32_t uid) {
  const auto keys = ownListKeys(index);
  return keys && MUser::sharedUser()->attr(keys->flag).has_value() && channelListUidIs(index, uid);
}

std::string joinErrorText(int code) {
  switch (code) {
    case 2: return "无效的请求";
    case 3: return "频道不存在";
    case 4: return "频道被删除";
    case 5: return "频道被冻结";
    case 6: return "频道人数达到上限，请稍候再试";
    case 7: return "同时进频道人数过多，请稍候重试";
    default: return "进入频道失败";
  }
}

std::string sessionEventText(int event) {
  switch (event) {
    case 1: return "发生未知错误";
    case 2: return "被踢出频道";
    case 3: return "你被禁止进入此频道";
    case 4: return "你所在的网段被禁止进入此频道";
    case 5: return "被踢出子频道";
    default: return "频道服务器错误";
  }
}

// ---- the home view

ChannelRootView::ChannelRootView(ui::Rect frame, std::weak_ptr<ChannelNavController> nav)
    : ui::View(frame), nav_(std::move(nav)) {
  setBackgroundColor(style::color::page);
  listArea_ = std::make_shared<ui::View>(ui::Rect::make(0, 0, frame.size.width, frame.size.height));
  addSubview(listArea_);
  bar_ = std::make_shared<ui::View>(ui::Rect::make(0, frame.size.height - kBarHeight, frame.size.width, kBarHeight));
  barImage_ = std::make_shared<ui::ImageView>(ui::Rect::make(0, 0, frame.size.width, kBarHeight));
  bar_->addSubview(barImage_);
  // The row takes no touches: a tap anywhere on the bar but its close button opens the room.
  barButton_ = std::make_shared<ui::Button>(barImage_->frame());
  barButton_->addAction([this](ui::Control&) { clickCurrentChannelButton(); }, ui::ControlEvent::TouchUpInside);
  bar_->addSubview(barButton_);
  bar_->setHidden(true);
  addSubview(bar_);
}

void ChannelRootView::clickCurrentChannelButton() {
  auto nav = nav_.lock();
  const auto top = modelTopSid();
  if (nav && !nav->viewControllers().empty() && isInChannel(top)) nav->listPage().joinChannel(top);
}

void ChannelRootView::initMySubViews() {
  initTableViewFrame();
  initCurrentChannel();
  showTableView();
}

void ChannelRootView::initCurrentChannel() {
  const auto nav = nav_.lock();
  const bool pageHasChannel = nav && !nav->viewControllers().empty() && nav->listPage().myCurrentChannelInfo();
  bar_->setHidden(!pageHasChannel);
}

void ChannelRootView::showTableView() {
  if (!contentNav_) {
    grid_ = std::make_shared<Channel9GridController>(nav_);
    contentNav_ = std::make_shared<ui::NavigationController>(grid_);
    contentNav_->setNavigationBarHidden(true, false);
  }
  if (listArea_->subviews().empty()) {
    auto inner = std::static_pointer_cast<ui::View>(contentNav_->view().shared_from_this());
    inner->setFrame(listArea_->bounds());
    listArea_->addSubview(inner);
  }
}

void ChannelRootView::initTableViewFrame() {
  const auto size = bounds().size;
  const double listHeight = isInChannel(modelTopSid()) ? size.height - kBarHeight : size.height;
  listArea_->setFrame(ui::Rect::make(0, 0, size.width, listHeight));
  for (const auto& subview : listArea_->subviews()) subview->setFrame(ui::Rect::make(0, 0, size.width, listHeight));
  bar_->setFrame(ui::Rect::make(0, size.height - kBarHeight, size.width, kBarHeight));
  if (grid_ && grid_->isViewLoaded()) grid_->setNewContentSize();
}

void ChannelRootView::clickInputChannelIDButton() {
  auto nav = nav_.lock();
  if (!nav || nav->viewControllers().empty()) return;
  auto& page = nav->listPage();
  page.clickInputChannelIDButton();
  if (auto* search = page.searchC()) search->frameHasBeenChangedSize();
}

void ChannelRootView::removeSearchView() {
  if (auto nav = nav_.lock(); nav && !nav->viewControllers().empty()) nav->listPage().removeSearchView();
}

void ChannelRootView::hideSearchController() {
  if (auto nav = nav_.lock(); nav && !nav->viewControllers().empty()) nav->listPage().hideSearchController();
}

void ChannelRootView::reloadTableView(int index) {
  if (auto* table = tableView(index)) table->reloadData();
}

ui::TableView* ChannelRootView::tableView(int index) const {
  return index >= 0 && index < kTableSlots ? tableViewAry_[static_cast<std::size_t>(index)].get() : nullptr;
}

void ChannelRootView::showCurrentChannelView() {
  const auto top = modelTopSid();
  if (!isInChannel(top)) {
    bar_->setHidden(true);
    if (currentRow_) currentRow_->removeFromSuperview();
    currentRow_.reset();
    initTableViewFrame();
    return;
  }
  bar_->setHidden(false);
  auto nav = nav_.lock();
  RoomController* room = nav ? nav->room() : nullptr;
  auto* directory = nav ? nav->port().directory() : nullptr;
  DBTChannel channel = directory ? directory->GetChannel(top).value_or(DBTChannel{}) : DBTChannel{};
  if (channel.sid == 0) channel.sid = top;
  const bool idle = room && room->guajiFlag();
  const std::string speaker = room ? (!room->currMikeBabyName().empty() ? room->currMikeBabyName()
                                                                         : room->getMikeBabyNameOfSpeaking().value_or(""))
                                   : std::string();
  const bool voice = room ? room->flagOfShowVoice() : true;
  // The row is made again when the speaker it shows changes: the room's name for the microphone,
  // else who is heard speaking (so a speaker heard since the last drawing shows up). Made again on
  // every redraw while the room names nobody, the row asked for the channel's logo each time and the
  // logo at the room's head never arrived: the room redraws the bar all the time.
  const bool rebuild = !currentRow_ || currentRow_->data().sid != top || currentRow_->guajiFlag != idle ||
                       currentRow_->mikeBabyName != speaker || currentRow_->data().title != channel.title ||
                       currentRow_->showVoiceFlag != voice;
  if (rebuild) {
    if (close_) close_->removeFromSuperview();
    close_.reset();
    if (currentRow_) {
      Utils::logf(LogModule::kChannel, LogLevel::kDebug, "Remove currentChannelContentView:{}", currentRow_->data().sid);
      currentRow_->removeFromSuperview();
    }
    currentRow_ = std::make_shared<ChannelItemContentView>(ui::Rect::make(0, 0, bounds().size.width, kBarHeight));
    currentRow_->setUserInteractionEnabled(false);
    currentRow_->isBottomView = true;
    currentRow_->setNav(nav_);
    currentRow_->showVoiceFlag = voice;
    currentRow_->guajiFlag = idle;
    currentRow_->mikeBabyName = speaker;
    currentRow_->setNewData(channel);
    bar_->addSubview(currentRow_);
    // The bar's own picture shows through the row, its subviews and theirs.
    currentRow_->setBackgroundColor(ui::Color::clear());
    for (const auto& sub : currentRow_->subviews()) {
      sub->setBackgroundColor(ui::Color::clear());
      for (const auto& inner : sub->subviews()) inner->setBackgroundColor(ui::Color::clear());
    }
    close_ = std::make_shared<ui::Button>(ui::Rect::make(bounds().size.width - 50, 0, 50, 50));
    close_->setImage(ui::Image::named("icon_channel_close.png"), ui::ControlState::Normal);
    close_->setImage(ui::Image::named("icon_channel_close_down.png"), ui::ControlState::Highlighted);
    close_->setImage(ui::Image::named("icon_channel_close_down.png"), ui::ControlState::Selected);
    std::weak_ptr<ChannelRootView> weak = std::static_pointer_cast<ChannelRootView>(shared_from_this());
    close_->addAction([weak](ui::Control&) {
      if (auto self = weak.lock()) self->clickLeaveChannelCleanSidBuffer();
    }, ui::ControlEvent::TouchUpInside);
    bar_->addSubview(close_);
  }
  // A game's bar reads its score and its teams; the fans' club its own name.
  const auto game = room && room->channelType() == 1 ? room->myBasketballModel() : nullptr;
  if (game) {
    currentRow_->setDescriptionText(game->scoreText());
    currentRow_->setIdLabelText(game->teamsText());
    currentRow_->refreshOnlyImage();
  } else if (room && room->isBasketballClub()) {
    currentRow_->setIdLabelText("球迷俱乐部");
    currentRow_->refreshOnlyImage();
  }
  barBackground_ = idle ? "bg_channel_guaji_bg.png" : "bg_channel_currentChannel.png";
  barImage_->setImage(ui::Image::named(barBackground_));
  initTableViewFrame();
}

void ChannelRootView::reGetDataWhenLogin() {
  auto nav = nav_.lock();
  if (!nav || nav->viewControllers().empty()) return;
  const auto uid = nav->port().myUid();
  for (const int index : {1, 2}) {
    if (!channelListGotFor(index, uid)) nav->listPage().getArrayFromNetworkOfIndex(index);
  }
}

void ChannelRootView::clickLeaveChannelCleanSidBuffer() {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "clear MUser's NewJoinChannel_XXX (in ChannelRootView::clickLeaveChannelCleanSidBuffer)");
  for (const char* key : {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"}) user->removeAttr(key);
  clickLeaveChannel();
}

void ChannelRootView::clickLeaveChannel() {
  auto nav = nav_.lock();
  if (nav) nav->port().sendUsedTimeInChannel();
  if (nav) nav->resetAllChannelSid();
  bar_->setHidden(true);
  if (nav) nav->leaveChannel();
  if (currentRow_) currentRow_->removeFromSuperview();
  currentRow_.reset();
  showCurrentChannelView();
  if (contentNav_) {
    for (const auto& controller : contentNav_->viewControllers()) controller->viewWillAppear(false);
  }
}

// ---- the page

ChannelViewController::ChannelViewController(std::weak_ptr<ChannelNavController> nav) : nav_(std::move(nav)) {}

void ChannelViewController::loadView() {
  auto frame = ui::Application::shared().applicationFrame();
  const double height = frame.size.height - kTabBarHeight;
  categoryAry_ = {};
  offsetAry_ = {};
  auto nav = nav_.lock();
  auto* directory = nav ? nav->port().directory() : nullptr;
  const auto recent = directory ? directory->getRecent() : std::nullopt;
  currentCategory_ = recent && !recent->empty() ? 0 : 3;
  root_ = std::make_shared<ChannelRootView>(ui::Rect::make(0, 0, 320, height), nav_);
  setView(root_);
  root_->initMySubViews();
  getArrayFromDBOfIndex(3);
}

void ChannelViewController::viewWillAppear(bool) {
  (void)view();
  root_->showCurrentChannelView();
  for (const auto& controller : root_->contentNavController().viewControllers()) controller->viewWillAppear(false);
  getRecommendations();
}

void ChannelViewController::viewDidAppear(bool animated) {
  // The inner stack is no child of this page: the page on its top hears of the appearance from
  // here, as it does of the one coming.
  if (root_) {
    if (auto* top = root_->contentNavController().topViewController()) top->viewDidAppear(animated);
  }
  if (errMessage_) {
    if (auto nav = nav_.lock()) nav->port().showWarning(*errMessage_);
    errMessage_.reset();
  }
}

void ChannelViewController::getRecommendations() {
  if (recommendationsAsked_ || nav_.expired() || !RunLoop::main()) return;
  recommendationsAsked_ = true;
  getArrayFromNetworkOfIndex(3);
}

void ChannelViewController::FetchRecommendSongListOver(std::optional<std::vector<DBTChannel>> channels) {
  recommendListOver(std::move(channels), true);
}

void ChannelViewController::FetchRecommendAmusementListOver(std::optional<std::vector<DBTChannel>> channels) {
  recommendListOver(std::move(channels), false);
}

void ChannelViewController::recommendListOver(std::optional<std::vector<DBTChannel>> channels, bool recommended) {
  if (!channels) {
    if (recommended) recommendationsAsked_ = false;  // asked again when the page next shows
    getArrayFromDBOfIndex(3);                         // meanwhile the list the last fetch left
    return;
  }
  auto nav = nav_.lock();
  if (nav && nav->port().directory() && nav->port().directory()->UpdateRecommend(*channels)) {
    getArrayFromDBOfIndex(3);
  } else if (root_) {
    root_->grid().setRecommended(std::move(*channels));  // the store could not keep it
  }
  if (root_) root_->reloadTableView(3);
  if (recommended) MUser::sharedUser()->setAttr(true, "macro_RecommendListGetFlag");
}

void ChannelViewController::getArrayFromDBOfIndex(int index) {
  auto nav = nav_.lock();
  auto* directory = nav ? nav->port().directory() : nullptr;
  if (!directory || index < 0 || index > 3) return;
  std::optional<std::vector<DBTChannel>> stored;
  switch (index) {
    case 0: stored = directory->getRecent(); break;
    case 1: stored = directory->getFavorite(); break;
    case 2: stored = directory->getGuild(); break;
    default: stored = directory->getRecommend(); break;
  }
  if (!stored) return;
  categoryAry_[static_cast<std::size_t>(index)] = *stored;
  if (index == 3 && root_) root_->grid().setRecommended(std::move(*stored));
}

void ChannelViewController::getArrayFromNetworkOfIndex(int index) {
  auto nav = nav_.lock();
  if (!nav) return;
  nav->listenFor({14, 12});
  auto& port = nav->port();
  Utils::logf(LogModule::kChannel, LogLevel::kDebug, "ask channel list {} (logged in: {})", index, port.loginedSuccess() ? 1 : 0);
  if (index == 3) {
    // The recommended channels need no login; a new fetch replaces one under way.
    if (!RunLoop::main()) return;
    std::weak_ptr<ChannelViewController> weak = std::static_pointer_cast<ChannelViewController>(shared_from_this());
    nav->recommendations().FetchRecommendSongList(
        [weak](std::optional<std::vector<DBTChannel>> channels) {
          if (auto self = weak.lock()) self->FetchRecommendSongListOver(std::move(channels));
        },
        nav->httpQueue(), *RunLoop::main());
    return;
  }
  if ((index != 1 && index != 2) || !port.loginedSuccess()) return;
  askedFor_[index] = port.myUid();
  if (index == 1) {
    port.queryFavoriteList();
  } else {
    port.queryGuildList();
  }
}

void ChannelViewController::channelListAnswer(std::int32_t uri, std::int32_t result) {
  // A refused list is not the user's list: it stays unmarked and is asked for again.
  if (result != 0) {
    Utils::logf(LogModule::kChannel, LogLevel::kWarning, "channel list answer {} refused: {}", uri, result);
    return;
  }
  auto nav = nav_.lock();
  if (!nav) return;
  const int index = uri == 12 ? 1 : uri == 14 ? 2 : 0;
  const auto keys = ownListKeys(index);
  if (!keys) return;
  const auto asked = askedFor_.find(index);
  auto user = MUser::sharedUser();
  user->setAttr(true, keys->flag);
  user->setAttr(asked != askedFor_.end() ? asked->second : nav->port().myUid(), keys->uid);
  if (!root_) return;
  const auto& stack = root_->contentNavController().viewControllers();
  if (stack.size() < 2) return;
  if (auto* list = dynamic_cast<ChannelCategoryController*>(stack[1].get())) list->reloadOfIndex(7);
}

void ChannelViewController::popContentNavigatorToRoot() {
  if (auto nav = nav_.lock()) nav->popContentNavigatorToRoot();
}

void ChannelViewController::showNotLoginSuccess(std::int32_t sid) {
  if (auto nav = nav_.lock()) nav->showNotLoginSuccess(sid);
}

void ChannelViewController::initSearchControllerInBuffer() {
  if (!root_) return;
  if (searchC_ && searchC_->isViewLoaded()) searchC_->view().removeFromSuperview();
  searchC_ = std::make_shared<ChannelSearchController>(nav_);
  searchC_->setShouldShowKeyboardAtLoad(true);
  auto& screen = searchC_->view();
  screen.setFrame(root_->bounds());
  screen.setHidden(true);
  root_->addSubview(std::static_pointer_cast<ui::View>(screen.shared_from_this()));
}

void ChannelViewController::clickInputChannelIDButton() {
  (void)view();
  if (!root_) return;
  if (!searchC_) initSearchControllerInBuffer();
  // The screen is kept between searches: what the directory holds now (channels stored since the
  // screen was made) is what it searches.
  searchC_->reloadAllChannels();
  auto& field = searchC_->inputField();
  field.setText("");
  searchC_->valueChanged();
  auto& screen = searchC_->view();
  screen.setFrame(root_->bounds());
  root_->bringSubviewToFront(&screen);
  screen.setHidden(false);
  searchC_->showKey();
}

void ChannelViewController::removeSearchView() { hideSearchController(); }

void ChannelViewController::hideSearchController() {
  if (!searchC_ || !searchC_->isViewLoaded()) return;
  searchC_->view().setHidden(true);
  auto& field = searchC_->inputField();
  if (field.isFirstResponder()) field.resignFirstResponder();
}

void ChannelViewController::didReceiveMemoryWarning() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "ChannelViewController didReceiveMemoryWarning");
  const auto* stack = navigationController();
  if (stack && stack->topViewController() == this) return;
  ui::ViewController::didReceiveMemoryWarning();
}

void ChannelViewController::viewDidUnload() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "ChannelViewController viewDidUnload");
  if (searchC_ && searchC_->isViewLoaded()) searchC_->view().removeFromSuperview();
  searchC_.reset();
  root_.reset();
}

void ChannelViewController::viewDidDisappear(bool) {
  if (root_) root_->removeSearchView();
}

void ChannelViewController::frameHasBeenChangedSize() {
  if (!isViewLoaded()) return;
  auto frame = view().frame();
  frame.size.height = ui::Application::shared().applicationFrame().size.height - kTabBarHeight;
  view().setFrame(frame);  // the home view is the page's view
  if (root_) root_->frameHasBeenChangedSize();
}

void ChannelViewController::goSingleController() {
  if (auto nav = nav_.lock()) nav->goSingleController();
}

void ChannelViewController::showOverlay() {
  if (joinAlertView_ || !root_) return;
  joinAlertView_ = std::make_shared<ShowAlertView>(ui::Rect::make(0, 0, 320, 416));
  // The cancel goes to the first screen of the channel tab, this page.
  joinAlertView_->onCancel = [nav = nav_] {
    if (auto owner = nav.lock(); owner && !owner->viewControllers().empty()) owner->listPage().cancelJoinChannel();
  };
  root_->addSubview(joinAlertView_);
}

void ChannelViewController::removeOverlay() {
  if (joinAlertView_) joinAlertView_->removeFromSuperview();
  joinAlertView_.reset();
}

void ChannelViewController::suitForSearch() {
  if (joinAlertView_) joinAlertView_->changeContentFrame(joinAlertView_->contentView->frame(), 76);
}

void ChannelViewController::joinChannel(std::int32_t sid) {
  auto nav = nav_.lock();
  if (!nav) return;
  auto& port = nav->port();
  port.stopAllPreviousSound();
  auto user = MUser::sharedUser();
  user->removeAttr("clickCancelJoinChannelButton");
  if (sid == 0) return;
  const auto top = port.topSid();
  if (isInChannel(top)) {
    const auto current = port.directory() ? port.directory()->GetChannel(top) : std::nullopt;
    if (top == sid || (current && (current->sid == sid || current->asid == sid))) {
      goSingleController();
      return;
    }
  }
  (void)view();
  showOverlay();
  nav->listenFor({18, 40});
  // Channel 1 is left as well (see InChannel.h).
  if (isInChannel(top)) {
    if (port.currentSid() > 0) port.sendUsedTimeInChannel();
    nav->leaveChannel();
  }
  if (root_) root_->showCurrentChannelView();
  port.initBuffer();
  nav->createSingleController();
  user->setAttr(static_cast<std::uint64_t>(port.uptimeMs()), "macro_startJoinChannelDate");
  user->setAttr(sid, "macro_joinChannelSid");
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "join channel {}", sid);
  port.joinChannel(sid);
}

void ChannelViewController::joinBasketballChannel(std::shared_ptr<BasketballModel> game, bool isReLogin) {
  auto nav = nav_.lock();
  if (!nav || !game) return;
  const auto* room = nav->room();
  if (!isReLogin && room && BasketballModel::compareNewModel(*game, room->myBasketballModel().get())) {
    goSingleController();
    return;
  }
  // The ids are read before the game is handed over: a call's arguments are evaluated in no fixed
  // order, and GCC moves the game out first.
  const auto sid = game->sid();
  const auto subSid = game->subSid();
  joinWithSubChannel(sid, subSid, std::move(game));
}

void ChannelViewController::joinBasketballClub(std::int32_t sid, std::int32_t subSid, bool isReLogin) {
  auto nav = nav_.lock();
  if (!nav) return;
  auto& port = nav->port();
  if (!isReLogin && port.topSid() == sid && port.currentSid() == subSid) {
    goSingleController();
    return;
  }
  joinWithSubChannel(sid, subSid, nullptr);
}

// The basketball entries always leave the channel the user is in, even the same one.
void ChannelViewController::joinWithSubChannel(std::int32_t sid, std::int32_t subSid, std::shared_ptr<BasketballModel> game) {
  auto nav = nav_.lock();
  if (!nav) return;
  auto& port = nav->port();
  (void)view();
  showOverlay();
  nav->listenFor({18, 40});
  if (isInChannel(port.topSid()) && port.currentSid() > 0) port.sendUsedTimeInChannel();
  nav->leaveChannel();
  nav->popToRootViewControllerAnimated(true);
  if (root_) root_->showCurrentChannelView();
  port.initBuffer();
  nav->createSingleController();
  // A game's channel that the directory has no name for is named after the game.
  if (game && port.directory()) {
    auto record = port.directory()->GetChannel(sid).value_or(DBTChannel{});
    if (record.title.empty()) {
      record.sid = sid;
      record.title = game->teamsText();
      port.directory()->AddChannel(record);
    }
  }
  if (auto* room = nav->room()) room->setMyBasketballModel(std::move(game));
  auto user = MUser::sharedUser();
  user->setAttr(static_cast<std::uint64_t>(port.uptimeMs()), "macro_startJoinChannelDate");
  user->setAttr(sid, "macro_joinChannelSid");
  Utils::consoleLog(fmt::format("join sid = {}   subsid = {}", sid, subSid));
  port.joinChannelSubChannel(sid, subSid);
}

void ChannelViewController::joinAnswer(std::int32_t result) {
  Utils::consoleLog("channelViewController ZProto_TypeJoinSessionAck");
  if (MUser::sharedUser()->attr("clickCancelJoinChannelButton")) return;
  removeOverlay();
  auto nav = nav_.lock();
  // A join the user cancelled has been undone by now (the model left the channel again): no room.
  if (result == 0 && nav && isInChannel(nav->port().topSid())) {
    nav->createSingleController();
    auto& port = nav->port();
    const auto top = port.topSid();
    if (port.directory()) {
      if (!port.directory()->GetChannel(top)) {
        DBTChannel channel;
        channel.sid = top;
        const auto model = CurrentChannelInfo::sharePtr();
        channel.asid = model ? model->asid() : 0;
        port.directory()->AddChannel(channel);
      }
      port.directory()->addChannelToRecent(top);
    }
    getArrayFromDBOfIndex(0);
    if (root_) root_->reloadTableView(0);
    if (root_) root_->showCurrentChannelView();
  }
  Utils::logf(LogModule::kChannel, LogLevel::kInfo, "login : {}", result);
}

void ChannelViewController::sessionEvent(std::int32_t event) {
  if (MUser::sharedUser()->attr("clickCancelJoinChannelButton")) return;
  Utils::log(LogModule::kChannel, LogLevel::kDebug, "ZProto_TypeSessionEvent 处理");
  auto nav = nav_.lock();
  if (nav && nav->viewControllers().size() <= 1) {
    // Said now: a reason the room left for the page's next appearance is not said twice.
    errMessage_.reset();
    loginFailWithStr(sessionEventText(event));
  }
}

void ChannelViewController::loginFail(int code) {
  removeOverlay();
  if (auto nav = nav_.lock()) nav->port().showWarning(joinErrorText(code));
  if (root_) root_->showCurrentChannelView();
}

void ChannelViewController::loginFailWithStr(const std::optional<std::string>& text) {
  removeOverlay();
  if (auto nav = nav_.lock()) nav->port().showWarning(text.value_or("进入频道失败"));
}

void ChannelViewController::cancelJoinChannel() {
  MUser::sharedUser()->setAttr(std::int32_t{0}, "cancelJoinChannel");
  cancelJoinChannelDo();
}

void ChannelViewController::cancelJoinChannelDo() {
  auto nav = nav_.lock();
  if (!nav) return;
  nav->popToRootViewControllerAnimated(false);
  // A join cancelled before its answer: the service is told to leave the channel asked for, else it
  // would seat the user there all the same.
  const auto asked = MUser::sharedUser()->attr("macro_joinChannelSid");
  const auto* sid = asked ? std::any_cast<std::int32_t>(&*asked) : nullptr;
  const std::int32_t unanswered = sid ? *sid : 0;
  nav->leaveChannel(unanswered);
  removeOverlay();
  nav->leaveChannel(unanswered);
  if (root_) root_->showCurrentChannelView();
}

void ChannelViewController::refreshWhenLeave() {
  if (!root_) return;
  const auto& stack = root_->contentNavController().viewControllers();
  if (stack.size() >= 2) stack[1]->viewWillAppear(false);
}

}  // namespace zorva::channel
