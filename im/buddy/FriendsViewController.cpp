#include "im/buddy/FriendsViewController.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/text/ContactSearchUtils.h"
#include "foundation/transfer/location.h"
#include "im/buddy/Secretary.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"

namespace zorva::im {
namespace {

constexpr ui::Color kBuddyTableBackground{0.921, 0.937, 0.96, 1};
constexpr double kTopBarHeight = 44;
constexpr double kSearchRowHeight = 44;
// Sentence flag and query flags of the buddy search.
constexpr std::uint32_t kSentenceFlag = 1024;
constexpr std::uint32_t kQueryFlags = 3;

}  // namespace

FriendsViewController::FriendsViewController(ImBiz& biz, std::shared_ptr<DBCenter> store, BuddyListHost& host)
    : biz_(biz), bizAlive_(biz.weak_from_this()), bizShared_(!bizAlive_.expired()), store_(store), host_(host),
      model_(biz, store, host) {
  cellContext_.store = store_;
  cellContext_.cache = &host_;
  cellContext_.searchText = [this] { return searchField_ ? searchField_->text() : std::string{}; };
  cellContext_.openProfile = [this](const std::shared_ptr<DBTUser_UI>& user, bool friendPage) {
    if (auto* nav = host_.navigator()) {
      if (friendPage) {
        nav->switchToFriendInfoView(user);
      } else {
        nav->switchToStrangerInfoView(user);
      }
    }
  };
  cellContext_.addDelegate = [](const std::shared_ptr<DBTUser_UI_Delegate>& delegate, std::int32_t uid) {
    DBTUserUIRegistry::shared().addDelegate(delegate, uid);
  };
  cellContext_.removeDelegate = [](const DBTUser_UI_Delegate* delegate) {
    DBTUserUIRegistry::shared().removeDelegate(delegate);
  };
  model_.redraw = [this] { redraw(); };
  model_.refreshPlaceHolder = [this] { refreshPlaceHolder(); };
}

FriendsViewController::~FriendsViewController() {
  if (refreshTimer_) refreshTimer_->invalidate();
  if (attached_ && (!bizShared_ || !bizAlive_.expired())) biz_.removeListener(this);
  DBTUserUIRegistry::shared().removeDelegate(this);
  location::GetLocationCenter().RemoveNotification(this);
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "FriendsAndStrangersViewController will dealloc,remove delegate");
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "FriendsViewController dealloc");
}

const std::vector<std::int32_t>& FriendsViewController::listenedUris() {
  // 109: a user the service put on the black list is no buddy any more, and leaves the list as a
  // removed buddy does.
  static const std::vector<std::int32_t> uris{94,  8,   229, 55,  52,  101, 88,  62,  66,  79,  15,  98,  92,  172, 173,
                                              110, 61,  65,  245, 243, 59,  10,  252, 264, 261, 272, 274, 260, 270, 90,
                                              109};
  return uris;
}

void FriendsViewController::attach() {
  if (attached_) return;
  std::shared_ptr<ImBizNotificationToUIDelegate> self(shared_from_this(), static_cast<ImBizNotificationToUIDelegate*>(this));
  const auto& uris = listenedUris();
  for (const auto uri : uris) biz_.addProtocolListener(self, {uri});
  attached_ = true;
}

std::shared_ptr<FriendsViewController> FriendsViewController::make(ImBiz& biz, std::shared_ptr<DBCenter> store,
                                                                   BuddyListHost& host) {
  auto screen = std::make_shared<FriendsViewController>(biz, std::move(store), host);
  screen->attach();
  return screen;
}

// ---- life cycle

void FriendsViewController::loadView() {
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, ui::ScreenWidth, 411));
  root->setBackgroundColor(kBuddyTableBackground);
  auto self = std::static_pointer_cast<FriendsViewController>(shared_from_this());

  auto bar = std::make_shared<ui::View>(ui::Rect::make(0, 0, ui::ScreenWidth, kTopBarHeight));
  bar->setBackgroundColor(ui::style::color::brand);
  root->addSubview(bar);
  auto me = std::make_shared<ui::ImageView>(ui::Rect::make(12, 6, 32, 32));
  me->setImage(ui::Image::named("icon_friends_add.png"));
  bar->addSubview(me);
  userNameLabel_ = std::make_shared<ui::Label>(ui::Rect::make(57, 7, 207, 22));
  userNameLabel_->setFont(ui::Font::boldSystem(ui::style::fontSize::headline));
  userNameLabel_->setTextColor(ui::style::color::textOnBrand);
  userNameLabel_->setBackgroundColor(ui::Color::clear());
  bar->addSubview(userNameLabel_);
  indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
  indicator_->setFrame(ui::Rect::make(57, 29, 12, 12));
  bar->addSubview(indicator_);
  statusLabel_ = std::make_shared<ui::Label>(ui::Rect::make(73, 27, 190, 15));
  statusLabel_->setFont(ui::Font::system(ui::style::fontSize::caption));
  statusLabel_->setTextColor(ui::style::color::textOnBrand);
  statusLabel_->setBackgroundColor(ui::Color::clear());
  bar->addSubview(statusLabel_);
  // The icon and the own name: a tap shows the recent contacts.
  selfInfoButton_ = std::make_shared<ui::Button>(ui::Rect::make(0, 0, 250, kTopBarHeight));
  selfInfoButton_->addTarget(self, [weak = std::weak_ptr<FriendsViewController>(self)](ui::Control&) {
    if (auto screen = weak.lock()) screen->showSelfInfo();
  }, ui::ControlEvent::TouchUpInside);
  bar->addSubview(selfInfoButton_);
  loginButton_ = std::make_shared<ui::Button>(ui::Rect::make(254, 8, 58, 28));
  loginButton_->setTitle("登录", ui::ControlState::Normal);
  loginButton_->setTitleColor(ui::style::color::textOnBrand, ui::ControlState::Normal);
  loginButton_->layer().borderWidth = 1;
  loginButton_->layer().borderColor = ui::style::color::textOnBrand;
  loginButton_->layer().cornerRadius = ui::style::radius::small;
  std::weak_ptr<FriendsViewController> weak = self;
  loginButton_->addTarget(self, [weak](ui::Control&) {
    if (auto screen = weak.lock()) screen->loginButtonPressed();
  }, ui::ControlEvent::TouchUpInside);
  bar->addSubview(loginButton_);

  searchBackground_ = std::make_shared<ui::ImageView>(ui::Rect::make(6, kTopBarHeight + 7, 308, 30));
  root->addSubview(searchBackground_);
  searchField_ = std::make_shared<ui::TextField>(ui::Rect::make(26, kTopBarHeight + 7, 252, 30));
  searchField_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
  searchField_->addTarget(self, [weak](ui::Control&) {
    if (auto screen = weak.lock()) screen->textFieldValueChanged();
  }, ui::ControlEvent::EditingChanged);
  root->addSubview(searchField_);
  cancelButton_ = std::make_shared<ui::Button>(ui::Rect::make(280, kTopBarHeight + 9, 30, 26));
  cancelButton_->setTitle("取消", ui::ControlState::Normal);
  cancelButton_->setTitleColor(ui::style::color::brand, ui::ControlState::Normal);
  cancelButton_->titleLabel().setFont(ui::Font::system(ui::style::fontSize::footnote));
  cancelButton_->addTarget(self, [weak](ui::Control&) {
    if (auto screen = weak.lock()) screen->searchCancelButtonPressed();
  }, ui::ControlEvent::TouchUpInside);
  root->addSubview(cancelButton_);

  const double top = kTopBarHeight + kSearchRowHeight;
  table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, top, ui::ScreenWidth, 411 - top));
  table_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  table_->setRowHeight(CustomCell::kHeight);
  root->addSubview(table_);
  setView(root);
}

void FriendsViewController::viewDidLoad() {
  table_->setBackgroundColor(kBuddyTableBackground);
  searchBackground_->setImage(ui::Image::named("bg_conmmon_seach_bg.png")->stretchable(20, 0));
  indicator_->startAnimating();
  showOrHideCancelButton();
  refreshIndicator();
  refreshSelfNickName();
  refreshPlaceHolder();
}

void FriendsViewController::viewWillAppear(bool) {
  Utils::log(LogModule::kUserList, LogLevel::kInfo, "Into FriendsViewController");
  // The tab's content may have changed size: the table fills what is left below the header.
  const auto bounds = view().bounds();
  const double top = kTopBarHeight + kSearchRowHeight;
  table_->setFrame(ui::Rect::make(0, top, bounds.size.width, std::max(0.0, bounds.size.height - top)));
  redraw();
}

void FriendsViewController::redraw() {
  if (table_) table_->reloadData();
}

// ---- header and refresh

void FriendsViewController::refreshIndicator() {
  if (!isViewLoaded()) return;
  const bool guest = biz_.state.is_guest;
  userNameLabel_->setFrame(guest ? ui::Rect::make(57, 0, 207, 44) : ui::Rect::make(57, 7, 207, 22));
  const auto text = host_.loginProgressStatusText();
  statusLabel_->setText(text);
  loginButton_->setHidden(!guest);
  statusLabel_->setHidden(guest);
  indicator_->setHidden(guest || text.find("正在登录") == std::string::npos);
}

void FriendsViewController::showLoginProgressStatus(const std::string&) { refreshIndicator(); }

void FriendsViewController::refreshSelfNickName() {
  if (!isViewLoaded()) return;
  const auto user = host_.loginUser();
  userNameLabel_->setText(user && !user->userInfo.nickname.empty() ? user->userInfo.nickname : host_.loginUserName());
}

void FriendsViewController::refreshPlaceHolder() {
  if (!isViewLoaded()) return;
  searchField_->setPlaceholder(fmt::format("在{}个好友中查找", model_.getDisplayFriendListCount()));
}

void FriendsViewController::refreshData() {
  if (refreshTimer_) refreshTimer_->invalidate();
  std::weak_ptr<FriendsViewController> self = std::static_pointer_cast<FriendsViewController>(shared_from_this());
  refreshTimer_ = biz_.mainLoop().scheduleTimer(kRefreshDelay, false, [self](Timer&) {
    if (auto screen = self.lock()) screen->doRefreshData();
  });
}

void FriendsViewController::refreshFriendListFromDB() {
  model_.refreshFriendListFromDB();
}

void FriendsViewController::doRefreshData() {
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "into FriendsViewController refreshData");
  refreshTimer_.reset();
  ++rebuilds_;
  refreshIndicator();
  refreshPlaceHolder();
  refreshSelfNickName();
  refreshFriendListFromDB();
  redraw();
  if (searching()) doSearch(searchField_->text());
  model_.sortFriendGroups();
}

void FriendsViewController::setStatusText(const std::string& text) {
  host_.setLoginProgressStatusText(text);
  store_->setNewLoginStatusText(text);
  refreshIndicator();
}

void FriendsViewController::startLogin() { host_.startLogin(); }

void FriendsViewController::loginButtonPressed() {
  if (auto* nav = host_.navigator()) nav->switchToLoginView(true);
}

void FriendsViewController::showSelfInfo() {
  auto* recent = model_.recentSection();
  if (!recent || recent->userList.empty()) return;
  if (!recent->open) {
    if (recent->headerView) {
      recent->headerView->toggleOpenWithUserAction(true);
    } else {
      sectionHeaderViewSectionOpened(*makeSectionHeaderView({}, recent->sectionTitle, 1, false, {}), 1);
    }
  }
  table_->scrollRectToVisible(ui::Rect::make(0, 0, 1, 1), true);
}

void FriendsViewController::addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) {
  model_.addUserToRecentGroup(uid, timestamp, type);
  // The recent section's rows and its header's count changed: the table must show the same rows.
  redraw();
}

// ---- search

bool FriendsViewController::searching() const { return searchField_ && !searchField_->text().empty(); }

void FriendsViewController::showOrHideCancelButton() { cancelButton_->setHidden(searchField_->text().empty()); }

void FriendsViewController::textFieldValueChanged() {
  showOrHideCancelButton();
  searchAsTyped();
}

bool FriendsViewController::textFieldShouldReturn(ui::TextField& field) {
  field.resignFirstResponder();
  showOrHideCancelButton();
  searchAsTyped();
  return true;
}

void FriendsViewController::searchCancelButtonPressed() {
  searchField_->setText("");
  showOrHideCancelButton();
  searchAsTyped();
  searchField_->resignFirstResponder();
}

void FriendsViewController::resetGroup() {
  model_.resetGroup();
  if (!searching()) return;
  searchField_->setText("");
  showOrHideCancelButton();
  searchResults_.reset();
  redraw();
}

void FriendsViewController::searchAsTyped() {
  doSearch(searchField_->text());
  // A new text shows its matches from the first one, not at the offset the list had before.
  if (table_) table_->setContentOffset(ui::Point{0, -table_->contentInset().top});
}

void FriendsViewController::doSearch(const std::string& text) {
  if (text.empty()) {
    searchResults_.reset();
    redraw();
    return;
  }
  searchResults_.emplace();
  // The index is made anew from the cache on every search: any writer of a cached buddy's name
  // (a remark edited on his card, an answer, a refresh) is seen by the next keystroke.
  Utils::removeAllSentences();
  for (const auto& user : host_.cachedUsers()) {
    Utils::addSentence(std::string_view(user->userInfo.nickname), kSentenceFlag, user->userInfo.uid);
    Utils::addSentence(std::string_view(user->userInfo.remark), kSentenceFlag, user->userInfo.uid);
  }
  const auto hits = Utils::search(std::string_view(text), kQueryFlags);
  Utils::consoleLog(fmt::format("SearchResult Count:{}", hits.size()));
  for (const auto uid : hits) {
    Utils::consoleLog(fmt::format("SearchResult Matched:{}", uid));
    if (auto user = host_.getUserByUID(uid)) searchResults_->push_back(std::move(user));
  }
  redraw();
}

void FriendsViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
  if (searchField_) searchField_->resignFirstResponder();
}

// ---- table

std::shared_ptr<SectionInfo> FriendsViewController::section(int index) const {
  auto& groups = const_cast<BuddyListModel&>(model_).groupInfo();
  if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) return nullptr;
  return groups[static_cast<std::size_t>(index)];
}

int FriendsViewController::numberOfSectionsInTableView(ui::TableView&) {
  if (searching()) return 1;
  return static_cast<int>(model_.groupInfo().size());
}

int FriendsViewController::numberOfRowsInSection(ui::TableView&, int index) {
  if (searching()) {
    const int count = searchResults_ ? static_cast<int>(searchResults_->size()) : 0;
    Utils::logf(LogModule::kUserList, LogLevel::kDebug, "FriendArrayForSearch Count:{}", count);
    return count;
  }
  const auto group = section(index);
  return group && group->open ? static_cast<int>(group->userList.size()) : 0;
}

std::optional<double> FriendsViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath path) {
  if (!searching() && path.section == 0 && path.row == 0) return kFindFriendsRowHeight;
  return CustomCell::kHeight;
}

std::optional<double> FriendsViewController::heightForHeaderInSection(ui::TableView&, int index) {
  if (searching() || index == 0) return 0.0;
  return kHeaderHeight;
}

std::shared_ptr<ui::View> FriendsViewController::viewForHeaderInSection(ui::TableView& table, int index) {
  if (searching() || index == 0) return nullptr;
  const auto group = section(index);
  if (!group) return nullptr;
  if (!group->headerView) {
    std::shared_ptr<SectionHeaderViewDelegate> self(shared_from_this(), static_cast<SectionHeaderViewDelegate*>(this));
    group->headerView = makeSectionHeaderView(ui::Rect::make(0, 0, table.bounds().size.width, kHeaderHeight),
                                              group->sectionTitle, index, group->open, self);
    group->resetTitle(host_);
  }
  return group->headerView;
}

std::shared_ptr<OnTopSearchUserCell> FriendsViewController::getSearchFriendCell() {
  if (!onTopSearchUserCell_) onTopSearchUserCell_ = std::make_shared<OnTopSearchUserCell>(biz_, store_);
  onTopSearchUserCell_->setCell();
  return onTopSearchUserCell_;
}

std::shared_ptr<CustomCell> FriendsViewController::getCellForTable(ui::TableView& table) {
  if (auto reused = std::dynamic_pointer_cast<CustomCell>(table.dequeueReusableCellWithIdentifier(CustomCell::kIdentifier))) {
    reused->clearForReuse();
    return reused;
  }
  return std::make_shared<CustomCell>(cellContext_);
}

std::shared_ptr<DBTUser_UI> FriendsViewController::buddyOrPending(std::int32_t uid) const {
  if (auto user = host_.getUserByUID(uid)) return user;
  return const_cast<BuddyListModel&>(model_).pendingUser(uid);
}

std::shared_ptr<ui::TableViewCell> FriendsViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  return searching() ? getQuickMatchFriendCell(table, path) : getNormalFriendCell(table, path);
}

std::string FriendsViewController::searchText() const { return searchField_ ? searchField_->text() : std::string{}; }

std::shared_ptr<ui::TableViewCell> FriendsViewController::getQuickMatchFriendCell(ui::TableView& table,
                                                                                  ui::IndexPath path) {
  auto cell = getCellForTable(table);
  if (searchResults_ && static_cast<std::size_t>(path.row) < searchResults_->size())
    cell->userInfoUI = (*searchResults_)[static_cast<std::size_t>(path.row)];
  cell->refreshData();
  cell->highlightSearchKeyWord(searchText());
  return cell;
}

std::shared_ptr<ui::TableViewCell> FriendsViewController::getNormalFriendCell(ui::TableView& table, ui::IndexPath path) {
  if (path.section == 0 && path.row == 0) return getSearchFriendCell();
  const std::string text = searchText();
  const auto group = section(path.section);
  auto cell = getCellForTable(table);
  if (!group || static_cast<std::size_t>(path.row) >= group->userList.size()) return cell;
  const auto& entry = group->userList[static_cast<std::size_t>(path.row)];
  if (path.section == 1 && std::holds_alternative<DBRecent>(entry)) {
    const auto& recent = std::get<DBRecent>(entry);
    if (recent.type == 2) {
      cell->colonyInfo = store_->GetColonyById(recent.uid);
    } else {
      cell->userInfoUI = buddyOrPending(recent.uid);
    }
    cell->refreshRecentCell();
  } else {
    const auto id = SectionInfo::entryId(entry);
    if (group->groupId == kColonySectionId) {
      cell->colonyInfo = store_->GetColonyById(id);
      cell->refreshColonyData();
    } else {
      cell->userInfoUI = buddyOrPending(id);
      cell->refreshData();
    }
  }
  cell->highlightSearchKeyWord(text);
  return cell;
}

std::optional<FriendsViewController::RowTarget> FriendsViewController::targetOf(ui::IndexPath path) {
  if (searching()) {
    if (!searchResults_ || static_cast<std::size_t>(path.row) >= searchResults_->size()) return std::nullopt;
    return RowTarget{(*searchResults_)[static_cast<std::size_t>(path.row)]->userInfo.uid, false};
  }
  const auto group = section(path.section);
  if (!group || static_cast<std::size_t>(path.row) >= group->userList.size()) return std::nullopt;
  const auto& entry = group->userList[static_cast<std::size_t>(path.row)];
  if (path.section == 1) {
    if (const auto* recent = std::get_if<DBRecent>(&entry)) return RowTarget{recent->uid, recent->type == 2};
  }
  return RowTarget{SectionInfo::entryId(entry), group->groupId == kColonySectionId};
}

std::optional<std::string> FriendsViewController::identityForRowAtIndexPath(ui::TableView&, ui::IndexPath path) {
  if (!searching() && path.section == 0 && path.row == 0) return std::string("find");
  const auto target = targetOf(path);
  if (!target) return std::nullopt;
  const auto group = searching() ? nullptr : section(path.section);
  return std::to_string(group ? group->groupId : -1) + (target->colony ? ":c" : ":u") + std::to_string(target->id);
}

void FriendsViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  table.deselectRowAtIndexPath(path, true);
  auto* nav = host_.navigator();
  if (!nav) return;
  if (!searching() && path.section == 0 && path.row == 0) {
    nav->switchToSearchNewFriendView();
    return;
  }
  const auto target = targetOf(path);
  if (!target) return;
  if (target->colony) {
    nav->switchToColonyTalkView(target->id);
  } else if (model_.isInPendingList(target->id)) {
    nav->showFriendOrStrangerInfoViewByUid(target->id);
  } else {
    nav->switchToTalkView(target->id);
  }
}

std::optional<ui::CellEditingStyle> FriendsViewController::editingStyleForRowAtIndexPath(ui::TableView&,
                                                                                        ui::IndexPath path) {
  if (!searching()) {
    if (path.section == 0 && path.row == 0) return ui::CellEditingStyle::None;
    if (const auto group = section(path.section); group && group->groupId == kColonySectionId)
      return ui::CellEditingStyle::None;
  }
  return ui::CellEditingStyle::Delete;
}

void FriendsViewController::willBeginEditingRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  if (auto* cell = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath(path))) cell->beginSwipeLayout();
}

void FriendsViewController::didEndEditingRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto* cell = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath(path));
  if (!cell) return;
  if (!searching() && path.section == 1) {
    cell->refreshRecentCell();
  } else {
    cell->refreshData();
  }
  cell->lastTimeLabel().setHidden(false);
}

void FriendsViewController::commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) {
  if (style != ui::CellEditingStyle::Delete) return;
  (void)table;
  deleteRow(path);
}

void FriendsViewController::deleteRow(ui::IndexPath path) {
  const bool search = searching();
  if (!search && path.section == 0) return;
  const auto deleteRows = [this](const std::vector<ui::IndexPath>& paths) {
    if (paths.empty() || !table_->deleteRowsAtIndexPaths(paths, ui::RowAnimation::Fade)) table_->reloadData();
  };
  if (!search && path.section == 1) {
    auto* recent = model_.recentSection();
    if (!recent || static_cast<std::size_t>(path.row) >= recent->userList.size()) return;
    const auto entry = recent->userList[static_cast<std::size_t>(path.row)];
    if (const auto* record = std::get_if<DBRecent>(&entry)) {
      if (record->type == 2) {
        store_->updateTimestamp(0, record->uid);
      } else {
        store_->UpdateLastMsgTimestamp(0, record->uid);
      }
    }
    recent->userList.erase(recent->userList.begin() + path.row);
    recent->resetTitle(host_);
    deleteRows({path});
    return;
  }
  const auto target = targetOf(path);
  if (!target) return;
  const auto uid = target->id;
  if (uid == static_cast<std::int32_t>(SECY::secyUid())) return;
  if (!search) model_.deleteFriendInPendingList(uid);
  if (store_->IsFriend(uid)) {
    if (!biz_.state.loginedSuccess) {
      host_.showWarning("你未登录，请登录后再试");
      return;
    }
    biz_.removeBuddy(uid);
    host_.removeUser(uid);
    const auto paths = model_.removeUserFromGroup(uid);
    if (search) {
      auto& results = *searchResults_;
      results.erase(results.begin() + path.row);
      model_.deleteFriendInPendingList(uid);
      model_.loadGroupDataModel();
      redraw();
    } else {
      deleteRows(paths);
    }
    refreshPlaceHolder();
    return;
  }
  store_->RemoveFromStranger(uid);
  const auto paths = model_.removeUserFromGroup(uid);
  if (search) {
    redraw();
  } else {
    deleteRows(paths);
  }
}

void FriendsViewController::sectionHeaderViewSectionOpened(SectionHeaderView&, int index) {
  const auto group = section(index);
  if (!group) return;
  group->open = true;
  redraw();
  if (!group->userList.empty() && index < table_->numberOfSections() && table_->numberOfRowsInSection(index) > 0)
    table_->scrollToRowAtIndexPath({index, 0}, ui::ScrollPosition::None, true);
}

void FriendsViewController::sectionHeaderViewSectionClosed(SectionHeaderView&, int index) {
  if (const auto group = section(index)) group->open = false;
  redraw();
}

void FriendsViewController::portraitFetched(DBTUser_UI& user) {
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "portraitFetched RefreshData {}", user.userInfo.portraitUrl);
  redraw();
}

}  // namespace zorva::im
