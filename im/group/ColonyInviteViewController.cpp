#include "im/group/ColonyInviteViewController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "foundation/device/DisplayText.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextMetrics.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "widgets/DBUserIcon.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Color kInviteTextColor = Color::rgb(100 / 255.0, 100 / 255.0, 100 / 255.0, 1);
constexpr double kTextX = 65;
constexpr double kTextY = 35;

std::int32_t timeOf(const ColonyInviteEntry& entry) {
  return std::visit([](const auto& record) { return record.time; }, entry);
}

std::shared_ptr<const Image> pictureFile(const std::optional<std::filesystem::path>& path) {
  if (!path || !files::exists(*path)) return nullptr;
  return ZRichEdit::loadImageFromPath(*path);
}

std::shared_ptr<ZRichEdit> inviteTextView(std::int32_t features) {
  auto text = ZRichEdit::initMinWidth(ColonyInviteViewController::kTextWidth, ColonyInviteViewController::kTextWidth,
                                      features);
  text->setMFont(Font::system(14));
  text->setMTextColor(kInviteTextColor);
  text->setBackgroundColor(Color::clear());
  text->setContentMode(ContentMode::Left);
  return text;
}

std::shared_ptr<Button> stripButton(Rect frame, const char* title, Color color, const char* image, const char* pressed) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(color, ControlState::Normal);
  button->titleLabel().setFont(Font::system(style::fontSize::footnote));
  button->setBackgroundImage(Image::named(image)->stretchable(12, 0), ControlState::Normal);
  button->setBackgroundImage(Image::named(pressed)->stretchable(12, 0), ControlState::Highlighted);
  return button;
}

}  // namespace

std::vector<ColonyInviteEntry> mergeInvitesAndNotices(std::vector<DBColonyInvite> invites,
                                                      const std::vector<DBCommunityMessage>& notices) {
  std::vector<ColonyInviteEntry> list(std::make_move_iterator(invites.begin()), std::make_move_iterator(invites.end()));
  for (const auto& notice : notices) {
    const auto older = std::find_if(list.begin(), list.end(),
                                    [&](const ColonyInviteEntry& entry) { return timeOf(entry) < notice.time; });
    list.insert(older, notice);
  }
  return list;
}

// ---- the row

ColonyInviteCell::ColonyInviteCell() : TableViewCell(CellStyle::Default, kIdentifier) {
  auto& content = contentView();
  colonyIconImageView = std::make_shared<ImageView>(Image::named("icon_yuyin_tongzhi.png"));
  colonyIconImageView->setFrame(Rect::make(10, 10, 45, 45));
  colonyIconImageView->layer().cornerRadius = style::radius::small;
  colonyIconImageView->setClipsToBounds(true);
  colonyNameLabel = std::make_shared<Label>(Rect::make(kTextX, 8, 170, 22));
  colonyNameLabel->setFont(Font::boldSystem(15));
  colonyNameLabel->setTextColor(style::color::text);
  colonyNameLabel->setBackgroundColor(Color::clear());
  inviteTimeLabel = std::make_shared<Label>(Rect::make(230, 10, 80, 18));
  inviteTimeLabel->setFont(Font::system(12));
  inviteTimeLabel->setTextColor(style::color::textSecondary);
  inviteTimeLabel->setTextAlignment(TextAlignment::Right);
  inviteTimeLabel->setBackgroundColor(Color::clear());

  isColonyInviteView = std::make_shared<View>(Rect::make(0, 60, 320, 50));
  agreeButton = stripButton(Rect::make(130, 10, 80, 30), "同意", style::color::textOnBrand, "btn_colony_agree.png", "btn_colony_agree_down.png");
  agreeButton->addAction([this](Control&) { agreeButtonPressed(); }, ControlEvent::TouchUpInside);
  rejectButton = stripButton(Rect::make(225, 10, 80, 30), "拒绝", style::color::text, "btn_colony_reject.png", "btn_colony_reject_down.png");
  rejectButton->addAction([this](Control&) { rejectButtonPressed(); }, ControlEvent::TouchUpInside);
  agreeIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  agreeIndicator->setFrame(Rect::make(105, 15, 20, 20));
  agreeIndicator->setHidden(true);
  rejectIndicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  rejectIndicator->setFrame(Rect::make(200, 15, 20, 20));
  rejectIndicator->setHidden(true);
  for (const auto& part : std::initializer_list<std::shared_ptr<View>>{agreeButton, rejectButton, agreeIndicator,
                                                                        rejectIndicator})
    isColonyInviteView->addSubview(part);

  bottomLineImageView = std::make_shared<ImageView>(Image::named("bg_colony_cell_line.png"));
  bottomLineImageView->setFrame(Rect::make(0, 0, 320, 1));
  for (const auto& part : std::initializer_list<std::shared_ptr<View>>{colonyIconImageView, colonyNameLabel,
                                                                        inviteTimeLabel, isColonyInviteView,
                                                                        bottomLineImageView})
    content.addSubview(part);
  inviteMsgLabel = inviteTextView(ColonyInviteViewController::kRowFeatures);
  inviteMsgLabel->setOrigin(static_cast<std::int32_t>(kTextX), static_cast<std::int32_t>(kTextY));
  content.addSubview(inviteMsgLabel);
}

ColonyInviteCell::~ColonyInviteCell() {
  if (timer) timer->invalidate();
  DBTUserUIRegistry::shared().removeDelegate(this);
  if (auto screen = viewController.lock(); screen && screen->biz()) screen->biz()->removeListener(this);
}

void ColonyInviteCell::refreshData() {
  auto screen = viewController.lock();
  if (!screen || !screen->store()) return;
  auto& store = *screen->store();
  const auto now = screen->biz() ? screen->biz()->mainLoop().clock()->wallNow() : Clock::system()->wallNow();
  if (const auto* request = invite()) {
    const auto colony = store.GetColonyById(request->colony_id);
    colonyNameLabel->setText(fmt::format("[群通知]{}", colony ? colony->colony_name : std::string()));
    inviteTimeLabel->setText(Utils::getDisplayTime(request->time, true, now));
    isColonyInviteView->setHidden(false);
    if (!userInfoUIApply || userInfoUIApply->userInfo.uid != request->uid) {
      auto record = store.GetUserByUid(request->uid);
      if (!record) {
        DBTUser bare;
        bare.uid = request->uid;
        store.AddUser(bare);
        record = bare;
      }
      std::optional<std::string> bytes;
      if (const auto path = record->portraitUrl.empty() ? std::nullopt : Utils::getLocalImageFilePath(record->portraitUrl))
        bytes = files::read(*path);
      if (screen->biz()) userInfoUIApply = DBTUser_UI::getDBTUser_UI(*record, bytes, *screen->biz());
    }
    std::shared_ptr<const Image> icon;
    if (userInfoUIApply && userInfoUIApply->iconImage) icon = DBUserIcon::portraitFromBytes(*userInfoUIApply->iconImage);
    const bool male = userInfoUIApply && userInfoUIApply->userInfo.gender == 1;
    colonyIconImageView->setImage(icon ? icon : DBUserIcon::defaultPortrait(male ? 1 : 0));
    const std::string nickname = userInfoUIApply ? userInfoUIApply->userInfo.nickname : std::string();
    inviteMsgLabel->setText(nickname.empty() ? kFetchingText
                                             : ColonyInviteViewController::requestText(nickname, request->inviteMsg));
    if ((nickname.empty() || !icon) && userInfoUIApply)
      userInfoUIApply->startFetchUserInfo(std::static_pointer_cast<ColonyInviteCell>(sharedFromThis()), true, false,
                                          true, true, false);
  } else {
    const auto& notice = std::get<DBCommunityMessage>(toShowObject);
    colonyNameLabel->setText(notice.title);
    inviteMsgLabel->setText(notice.content);
    inviteTimeLabel->setText(Utils::getDisplayTime(notice.time, true, now));
    isColonyInviteView->setHidden(true);
    std::shared_ptr<const Image> icon;
    if (notice.reserve1 != 0) {
      const auto colony = store.GetColonyById(notice.reserve1);
      if (colony) {
        icon = pictureFile(Utils::getLocalImageFilePath(colony->colony_icon_url));
        if (!icon && !colony->colony_icon_url.empty()) screen->fetchIcon(colony->colony_icon_url, notice.messageid);
      }
      if (!icon) icon = Image::named("icon_conv_qun_logo.png");
    } else {
      if (!notice.reserve3.empty()) {
        icon = pictureFile(Utils::getLocalImageFilePath(notice.reserve3));
        if (!icon) screen->fetchIcon(notice.reserve3, notice.messageid);
      }
      if (!icon) icon = Image::named("icon_yuyin_tongzhi.png");
    }
    colonyIconImageView->setImage(icon);
  }
  layoutParts();
}

void ColonyInviteCell::layoutParts() {
  const Rect text = inviteMsgLabel->frame();
  isColonyInviteView->setFrame(Rect::make(0, text.maxY(), 320, 50));
  const Rect time = inviteTimeLabel->frame();
  const double width = std::ceil(TextMetrics::shared().size(inviteTimeLabel->text(), inviteTimeLabel->font()).width);
  inviteTimeLabel->setFrame(Rect::make(time.maxX() - width, time.minY(), width, time.size.height));
  const Rect title = colonyNameLabel->frame();
  colonyNameLabel->setFrame(
      Rect::make(title.minX(), title.minY(), inviteTimeLabel->frame().minX() - title.minX() - 5, title.size.height));
  const double bottom = isColonyInviteView->hidden() ? std::max(text.maxY() + 10, 75.0) : text.maxY() + 50;
  bottomLineImageView->setFrame(Rect::make(0, std::max(bottom, 75.0), 320, 1));
}

void ColonyInviteCell::agreeButtonPressed() {
  auto screen = viewController.lock();
  if (!screen || !screen->biz()) return;
  if (!screen->biz()->state.loginedSuccess) {
    auto alert = std::make_shared<AlertView>(ColonyInviteViewController::kNotLoggedIn, "你未登录，请登录后再试",
                                             std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
    alert->show();
    return;
  }
  const auto* request = invite();
  if (!request) return;
  screen->biz()->addProtocolListener(std::static_pointer_cast<ColonyInviteCell>(sharedFromThis()),
                                     {pb::ZProto_TypeImForumAddForumAckRes});
  screen->biz()->sendForumAddForumAck(request->colony_id, request->uid, true);
  if (timer) timer->invalidate();
  // No answer within the time: the spinner stops, so that the user can try again.
  std::weak_ptr<ColonyInviteCell> weak = std::static_pointer_cast<ColonyInviteCell>(sharedFromThis());
  timer = RunLoop::current().scheduleTimer(kAgreeTimeout, false, [weak](Timer&) {
    if (auto cell = weak.lock()) cell->stopSpinners();
  });
  agreeIndicator->setHidden(false);
  agreeIndicator->startAnimating();
}

void ColonyInviteCell::stopSpinners() {
  for (const auto& spinner : {agreeIndicator, rejectIndicator}) {
    spinner->stopAnimating();
    spinner->setHidden(true);
  }
  if (timer) timer->invalidate();
  timer.reset();
}

void ColonyInviteCell::rejectButtonPressed() {
  auto screen = viewController.lock();
  const auto* request = invite();
  if (!screen || !request || !screen->store()) return;
  screen->store()->delColonyInviteUid(request->colony_id, request->uid);
  screen->loadArrayFromDB();
  if (screen->tableViewInController) screen->tableViewInController->reloadData();
}

void ColonyInviteCell::BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray&) {
  if (uri == pb::ZProto_TypeImForumAddForumAckRes) stopSpinners();
}

void ColonyInviteCell::infoFetched(DBTUser_UI& user) {
  const auto* request = invite();
  if (!request || user.userInfo.uid != request->uid) return;
  inviteMsgLabel->setText(ColonyInviteViewController::requestText(user.userInfo.nickname, request->inviteMsg));
  if (auto screen = viewController.lock(); screen && screen->tableViewInController)
    screen->tableViewInController->reloadData();
}

void ColonyInviteCell::portraitFetched(DBTUser_UI& user) {
  const auto* request = invite();
  if (!request || user.userInfo.uid != request->uid || !user.iconImage) return;
  if (auto icon = DBUserIcon::portraitFromBytes(*user.iconImage)) colonyIconImageView->setImage(icon);
}

// ---- the list

ColonyInviteViewController::ColonyInviteViewController(Services services) : services_(std::move(services)) {
  if (!services_.biz) services_.biz = ImBiz::shareImBiz();
  if (!services_.store) services_.store = DBCenter::ShareDBCenter();
  if (!services_.host) services_.host = std::make_shared<StandaloneGroupHost>();
}

ColonyInviteViewController::~ColonyInviteViewController() {
  if (tableViewInController) {
    tableViewInController->setDelegate({});
    tableViewInController->setDataSource({});
  }
  if (biz()) biz()->removeListener(this);
  NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<ColonyInviteViewController> ColonyInviteViewController::self() {
  return std::static_pointer_cast<ColonyInviteViewController>(shared_from_this());
}

std::string ColonyInviteViewController::requestText(const std::optional<std::string>& nickname,
                                                    const std::string& inviteMsg) {
  if (!nickname || nickname->empty()) return inviteMsg;
  return fmt::format("{}申请加入群：{}", *nickname, inviteMsg);
}

void ColonyInviteViewController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  auto bar = std::make_shared<View>(Rect::make(0, 0, 320, 44));
  bar->setBackgroundColor(style::color::brand);
  auto title = std::make_shared<Label>(Rect::make(70, 7, 180, 30));
  title->setText("群通知");
  title->setFont(Font::boldSystem(style::fontSize::headline));
  title->setTextColor(style::color::textOnBrand);
  title->setTextAlignment(TextAlignment::Center);
  title->setBackgroundColor(Color::clear());
  mBackButton = std::make_shared<Button>(Rect::make(5, 7, 50, 30));
  mBackButton->setTitle("返回", ControlState::Normal);
  mBackButton->setTitleColor(style::color::textOnBrand, ControlState::Normal);
  mBackButton->titleLabel().setFont(Font::system(style::fontSize::footnote));
  mBackButton->addAction([this](Control&) { backButtonPressed(); }, ControlEvent::TouchUpInside);
  bar->addSubview(title);
  bar->addSubview(mBackButton);
  tableViewInController = std::make_shared<TableView>(Rect::make(0, 44, 320, 416));
  tableViewInController->setBackgroundColor(style::color::surface);
  tableViewInController->separatorStyle = SeparatorStyle::None;
  root->addSubview(tableViewInController);
  root->addSubview(bar);
  setView(root);
}

void ColonyInviteViewController::viewDidLoad() {
  tableViewInController->setDataSource(self());
  tableViewInController->setDelegate(self());
  loadArrayFromDB();
  markAllRead();
  if (biz()) {
    biz()->addProtocolListener(self(), {pb::ZProto_TypeImForumAddForumReq, pb::ZProto_TypeImForumKickoutNotify,
                                        pb::ZProto_TypeImForumAddForumAckRes, pb::ZProto_TypeImNewForumNotify,
                                        pb::ZProto_TypeImRejectAddForumNotify, pb::ZProto_TypeImForumDeleteNotify,
                                        pb::ZProto_TypeSystemMessageInfo2Notify});
  }
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(this, kEnterChannelNavController, nullptr,
                     [this](const Notification& notice) { enterChannelNavController(notice); });
  for (const char* name : {kDownloadColonyPortraitNotification, "kDownloadImImageNotification"}) {
    center.addObserver(this, name, nullptr, [this](const Notification& notice) { downloadPortraitFinished(notice); });
  }
  tableViewInController->reloadData();
}

void ColonyInviteViewController::loadArrayFromDB() {
  if (!store()) return;
  colonyInviteArray_ = mergeInvitesAndNotices(store()->GetColonyInviteList(), store()->GetCommunityMessageList());
}

void ColonyInviteViewController::enterChannelNavController(const Notification&) { markAllRead(); }

void ColonyInviteViewController::downloadPortraitFinished(const Notification&) { tableViewInController->reloadData(); }

void ColonyInviteViewController::markAllRead() {
  if (!store()) return;
  store()->markAllColonyInvite2Readed();
  store()->markAllCommunityMessage2Readed();
  if (biz()) biz()->shell().refreshUnreadMsg();
}

void ColonyInviteViewController::fetchIcon(const std::string& address, std::int32_t key) {
  // Never an address that names no file of the picture folder; each address once.
  if (!Utils::getLocalImageFilePath(address) || !fetchedIcons_.insert(address).second) return;
  Value values = Value::object();
  values["key_url"] = key;
  NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(address, std::move(values),
                                                              kDownloadColonyPortraitNotification, false, nullptr);
}

void ColonyInviteViewController::backButtonPressed() {
  auto* nav = navigationController();
  if (!nav) {
    if (auto* facade = getStaticSwitchViewController()) facade->popAndShowViewFromStack();
    return;
  }
  if (!nav->viewControllers().empty()) nav->viewControllers().front()->viewWillAppear(false);
  nav->popViewControllerAnimated(Utils::isAnimated(true));
}

void ColonyInviteViewController::BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray&) {
  switch (uri) {
    case pb::ZProto_TypeSystemMessageInfo2Notify:
    case pb::ZProto_TypeImForumKickoutNotify:
    case pb::ZProto_TypeImForumAddForumReq:
    case pb::ZProto_TypeImForumAddForumAckRes:
    case pb::ZProto_TypeImNewForumNotify:
    case pb::ZProto_TypeImRejectAddForumNotify:
    case pb::ZProto_TypeImForumDeleteNotify:
      loadArrayFromDB();
      tableViewInController->reloadData();
      // Only while the list is on screen: a list being popped (or kept after it went) would mark a
      // notice read that nobody saw, and the grid's 社区消息 count would lose it.
      if (services_.host->selectedTabIndex() == 1 && isVisible()) markAllRead();
      break;
    default:
      break;
  }
}

int ColonyInviteViewController::numberOfRowsInSection(TableView&, int) {
  return static_cast<int>(colonyInviteArray_.size());
}

std::shared_ptr<TableViewCell> ColonyInviteViewController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(colonyInviteArray_.size())) return nullptr;
  auto cell = std::dynamic_pointer_cast<ColonyInviteCell>(table.dequeueReusableCellWithIdentifier(ColonyInviteCell::kIdentifier));
  if (!cell) cell = std::make_shared<ColonyInviteCell>();
  cell->viewController = self();
  cell->toShowObject = colonyInviteArray_[static_cast<std::size_t>(path.row)];
  cell->setSelectionStyle(CellSelectionStyle::None);
  cell->refreshData();
  return cell;
}

std::optional<double> ColonyInviteViewController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(colonyInviteArray_.size()) || !store()) return 0.0;
  auto measure = inviteTextView(kMeasureFeatures);
  double extra = 50;
  const auto& entry = colonyInviteArray_[static_cast<std::size_t>(path.row)];
  if (const auto* request = std::get_if<DBColonyInvite>(&entry)) {
    const auto applicant = store()->GetUserByUid(request->uid);
    measure->setText(requestText(applicant ? std::optional(applicant->nickname) : std::nullopt, request->inviteMsg));
  } else {
    measure->setText(std::get<DBCommunityMessage>(entry).content);
    extra = 10;
  }
  const double textHeight = std::floor(measure->frame().size.height);
  double height = textHeight + extra + 35;
  if (height <= 75) height = kMinRowHeight;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "ColonyInviteViewController row:{} labelheight:{} resultheight:{}",
              path.row, static_cast<int>(textHeight), static_cast<int>(height));
  return height;
}

void ColonyInviteViewController::commitEditingStyle(TableView& table, CellEditingStyle style, IndexPath path) {
  if (style != CellEditingStyle::Delete || path.row < 0 || path.row >= static_cast<int>(colonyInviteArray_.size()) ||
      !store())
    return;
  const auto& entry = colonyInviteArray_[static_cast<std::size_t>(path.row)];
  if (const auto* request = std::get_if<DBColonyInvite>(&entry)) {
    store()->delColonyInviteUid(request->colony_id, request->uid);
  } else {
    store()->delCommunityMessage(std::get<DBCommunityMessage>(entry));
  }
  colonyInviteArray_.erase(colonyInviteArray_.begin() + path.row);
  if (!table.deleteRowsAtIndexPaths({path}, RowAnimation::Fade)) table.reloadData();
}

std::optional<IndexPath> ColonyInviteViewController::willSelectRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row >= 0 && path.row < static_cast<int>(colonyInviteArray_.size())) {
    if (const auto* request = std::get_if<DBColonyInvite>(&colonyInviteArray_[static_cast<std::size_t>(path.row)])) {
      if (auto* facade = getStaticSwitchViewController()) facade->showFriendOrStrangerInfoViewByUid(request->uid);
    }
  }
  return std::nullopt;
}

}  // namespace zorva::im
