#include "channel/directory/ChannelDirectoryViews.h"

#include <fmt/format.h>

#include <algorithm>
#include <any>

#include "channel/controller/RoomController.h"
#include "channel/directory/ChannelListPage.h"
#include "channel/directory/ChannelNavController.h"
#include "channel/model/CurrentChannelInfo.h"
#include "channel/model/InChannel.h"
#include "channel/room/MajiaType.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Style.h"
#include "service/contacts/MUser.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/ChannelDirectory.h"

namespace zorva::channel {
namespace {

namespace style = ui::style;

constexpr ui::Color kIdBlue = ui::Color::rgb255(31, 48, 172);
constexpr ui::Color kIdOrange = ui::Color::rgb255(228, 97, 62);
constexpr ui::Color kBarColour = ui::Color::rgb255(163, 67, 29);
constexpr ui::Color kIdleGrey = ui::Color::rgb255(67, 69, 75);
constexpr ui::Color kDescription = ui::Color::rgb255(66, 67, 77);
constexpr ui::Color kCount = ui::Color::rgb255(137, 140, 153);
// The mark's art is 28 x 16: drawn into a square its lettering and corners would be squeezed.
constexpr ui::Size kNewRecordingTipSize{28, 16};

// What a tap on a grid entry stores as the channel category (-1: the recordings entry leaves it).
constexpr int kGridCategoryCodes[9] = {2, 7, 6, 3, 10, 0, 0, 1, -1};

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, double size, ui::Color colour, bool bold = false) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(bold ? ui::Font::boldSystem(size) : ui::Font::system(size));
  label->setTextColor(colour);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

std::optional<std::int64_t> attrCount(const std::any& value) {
  if (const auto* v = std::any_cast<Value>(&value)) {
    if (v->is_number()) return v->get<std::int64_t>();
    return std::nullopt;
  }
  if (const auto* i = std::any_cast<std::int32_t>(&value)) return *i;
  if (const auto* l = std::any_cast<std::int64_t>(&value)) return *l;
  return std::nullopt;
}

// The status line of a signed-in user, and a guest's beside the login button.
constexpr ui::Rect kSignedInStatusFrame = ui::Rect::make(36, 48, 248, 20);
constexpr ui::Rect kGuestStatusFrame = ui::Rect::make(10, 44, 240, 24);
// Left by the room when it is made: the grid, shown again in a channel, scrolls once.
constexpr const char* kShouldSetNewOffset = "9grid_should_setNewOffset";

std::int32_t currentTopSid() {
  const auto model = CurrentChannelInfo::sharePtr();
  return model ? model->topSid() : 0;
}

ChannelDirectory* directoryOf(const std::weak_ptr<ChannelNavController>& nav) {
  auto owner = nav.lock();
  return owner ? owner->port().directory() : nullptr;
}

std::shared_ptr<ChannelItemCell> channelCell(ui::TableView& table, const char* identifier,
                                             const std::weak_ptr<ChannelNavController>& nav) {
  auto reused = std::dynamic_pointer_cast<ChannelItemCell>(table.dequeueReusableCellWithIdentifier(identifier));
  auto cell = reused ? reused : std::make_shared<ChannelItemCell>(identifier);
  cell->row().setNav(nav);
  return cell;
}

void joinFromList(const std::weak_ptr<ChannelNavController>& nav, std::int32_t sid) {
  if (auto owner = nav.lock()) owner->showNotLoginSuccess(sid);
}

// A typed number past the largest channel number names no channel: nothing is joined, and the
// person reads what the service says of a channel that does not exist.
constexpr int kNoSuchChannel = 3;
void refuseTypedNumber(const std::weak_ptr<ChannelNavController>& nav) {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "a typed channel number past the largest channel number is refused");
  if (auto owner = nav.lock()) owner->port().showWarning(joinErrorText(kNoSuchChannel));
}

}  // namespace

DirectoryPage::DirectoryPage(ui::Rect frame, double top) : ui::View(frame), top_(top) {
  setBackgroundColor(style::color::page);
}

void DirectoryPage::layoutSubviews() {
  const auto size = bounds().size;
  if (auto filler = filler_.lock()) filler->setFrame(ui::Rect::make(0, top_, size.width, std::max(0.0, size.height - top_)));
}

// ---- the channel row

ChannelItemContentView::ChannelItemContentView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(style::color::surface);
  imageView_ = std::make_shared<ZorvaImageView>(ui::Rect::make(8, 5, 40, 40), nullptr);
  imageView_->setNewImageUrl(data_.logoUrl);
  addSubview(imageView_);
  idLabel_ = makeLabel(ui::Rect::make(56, 5, 120, 20), style::fontSize::body, kIdBlue, true);
  addSubview(idLabel_);
  descriptionLabel_ = makeLabel(ui::Rect::make(56, 26, 200, 18), style::fontSize::footnote, kDescription);
  addSubview(descriptionLabel_);
  countLabel_ = makeLabel(ui::Rect::make(200, 5, 96, 20), style::fontSize::footnote, kCount);
  countLabel_->setTextAlignment(ui::TextAlignment::Right);
  addSubview(countLabel_);
  closureIndicator_ = std::make_shared<ui::ImageView>(ui::Rect::make(300, 19, 12, 12));
  closureIndicator_->setImage(ui::Image::named("icon_channel_maixu_r.png"));
  addSubview(closureIndicator_);
  auto line = std::make_shared<ui::View>(ui::Rect::make(0, frame.size.height - 0.5, frame.size.width, 0.5));
  line->setBackgroundColor(style::color::separator);
  addSubview(line);
}

void ChannelItemContentView::setIdLabelText(const std::string& text) { idLabel_->setText(text); }
void ChannelItemContentView::setDescriptionText(const std::string& text) { descriptionLabel_->setText(text); }
void ChannelItemContentView::refreshOnlyImage() {
  const auto nav = nav_.lock();
  // Addresses "1" and "2" load nothing, so the default picture stays.
  if (isBottomView && nav && nav->room()) {
    if (nav->room()->isBasketballClub()) {
      imageView_->setNewDefaultImage("icon_lanqiu_qiumi.png");
      imageView_->setNewImageUrl("1");
      return;
    }
    if (nav->room()->channelType() == 1) {
      imageView_->setNewDefaultImage("icon_lanqiu_fudonglogo.png");
      imageView_->setNewImageUrl("2");
      return;
    }
  }
  imageView_->setNewDefaultImage(ZorvaImageView::kDefaultPicture);
  if (nav) imageView_->setLogoSource(nav->port().logoSource());
  imageView_->setNewImageUrl(data_.logoUrl);
}

void ChannelItemContentView::setNewData(const DBTChannel& channel) {
  data_ = channel;
  refreshViewWithData();
}

std::string ChannelItemContentView::guildIconName() const {
  constexpr const char* kFavourite = "icon_channel_shoucang.png";
  if (isFav) return kFavourite;
  // The user's own role in the channel, as the guild list left it.
  const auto uid = DBMyInfo::sharedUid();
  const auto stored = MUser::sharedUser()->appAttr(fmt::format("uid_sid_role_{}_{}", uid, data_.sid));
  if (!stored || !stored->is_number_integer()) return kFavourite;
  std::int32_t gender = 0;
  if (auto store = DBCenter::installed()) {
    if (const auto me = store->GetUserByUid(uid)) gender = me->gender;
  }
  return MajiaType::getMajia24ImageName(stored->get<std::int32_t>(), gender);
}

void ChannelItemContentView::refreshViewWithData() {
  if (listeningLabel_) {
    listeningLabel_->removeFromSuperview();
    listeningLabel_.reset();
  }
  if (roleImageView_) {
    roleImageView_->removeFromSuperview();
    roleImageView_.reset();
  }
  auto idFrame = idLabel_->frame();
  idFrame.origin.x = 56;
  if (isBottomView) {
    idFrame.size.width = 220;
    idLabel_->setFrame(idFrame);
    auto description = descriptionLabel_->frame();
    description.size.width = 220;
    descriptionLabel_->setFrame(description);
    if (guajiFlag) {
      setIdLabelText(fmt::format("{}", data_.asid));
      setDescriptionText("正在挂机");
      idLabel_->setTextColor(kIdleGrey);
      descriptionLabel_->setTextColor(kIdleGrey);
    } else {
      setIdLabelText(fmt::format("[{}]{}", data_.asid, data_.title));
      setDescriptionText(!showVoiceFlag          ? std::string("频道声音已关闭")
                                 : !mikeBabyName.empty() ? mikeBabyName
                                                         : std::string("麦上无人"));
      idLabel_->setTextColor(kBarColour);
      descriptionLabel_->setTextColor(kBarColour);
    }
    closureIndicator_->setHidden(true);
    hideCountLabel();
    refreshOnlyImage();
    return;
  }
  idFrame.size.width = 120;
  closureIndicator_->setHidden(false);
  setIdLabelText(fmt::format("{}", data_.asid));
  if (const auto online = MUser::sharedUser()->attr(onlineCountKey(data_.sid)); online && attrCount(*online)) {
    data_.count = static_cast<std::int32_t>(*attrCount(*online));
    countLabel_->setText(fmt::format("在线: {}", data_.count));
  } else {
    countLabel_->setText("");
  }
  askOnlineCountOnce();
  setDescriptionText(data_.title);
  if (isGuild) {
    // The mark stands in front of the short id, which starts 3 points after it.
    const auto mark = ui::Rect::make(51, 6, 16, 16);
    roleImageView_ = std::make_shared<ui::ImageView>(mark);
    roleImageView_->setImage(ui::Image::named(guildIconName()));
    addSubview(roleImageView_);
    idFrame.origin.x = mark.origin.x + mark.size.width + 3;
  }
  if (isInChannel(currentTopSid()) && data_.sid == currentTopSid()) {
    idLabel_->setTextColor(kIdOrange);
    idFrame.size.width = std::min(120.0, idLabel_->sizeThatFits(ui::Size{120, idFrame.size.height}).width + 2);
    listeningLabel_ = makeLabel(ui::Rect::make(idFrame.origin.x + idFrame.size.width + 5, idFrame.origin.y, 90, idFrame.size.height),
                                14, kIdOrange);
    listeningLabel_->setText("正在收听...");
    addSubview(listeningLabel_);
  } else {
    idLabel_->setTextColor(kIdBlue);
  }
  idLabel_->setFrame(idFrame);
  countLabel_->setHidden(false);
  refreshOnlyImage();
}

// The answer (uri 42) lands in "onLineCount_<sid>" and the tab redraws its rows. The marker
// "getCount_<sid>" is set only when the question went out, so a row drawn before the login asks
// once the user is logged in.
void ChannelItemContentView::askOnlineCountOnce() {
  const auto nav = nav_.lock();
  if (!nav || data_.sid <= 0) return;
  auto user = MUser::sharedUser();
  const auto asked = fmt::format("getCount_{}", data_.sid);
  if (user->attr(asked) || !nav->port().loginedSuccess()) return;
  user->setAttr(Value(), asked);
  nav->port().queryChannelOnlineCount(data_.sid);
}

void ChannelItemContentView::hideCountLabel() { countLabel_->setHidden(true); }

std::string ChannelItemContentView::getCurrentDesText() const { return descriptionLabel_->text(); }

void ChannelItemContentView::setSelectState(bool selected) {
  if (isBottomView) {
    closureIndicator_->setHidden(true);
    return;
  }
  closureIndicator_->setHidden(false);
  const bool current = isInChannel(currentTopSid()) && data_.sid == currentTopSid();
  idLabel_->setTextColor(selected ? style::color::textOnBrand : current ? kIdOrange : kIdBlue);
  descriptionLabel_->setTextColor(selected ? style::color::textOnBrand : kDescription);
  countLabel_->setTextColor(selected ? style::color::textOnBrand : kCount);
  setBackgroundColor(selected ? style::color::brand : style::color::surface);
}

ChannelItemCell::ChannelItemCell(std::string reuseIdentifier) : ui::TableViewCell(ui::CellStyle::Default, std::move(reuseIdentifier)) {
  row_ = std::make_shared<ChannelItemContentView>();
  contentView().addSubview(row_);
}

void ChannelItemCell::setSelected(bool selected, bool animated) {
  ui::TableViewCell::setSelected(selected, animated);
  row_->setSelectState(selected);
}

void ChannelItemCell::setHighlighted(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlighted(highlighted, animated);
  row_->setSelectState(highlighted);
}

// ---- the grid

Value gridDic(ChannelDirectory* directory, int index) {
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, 8));
  auto dic = directory ? directory->getDicOf9Grid(at) : ChannelDirectory::defaultDicOf9Grid(at);
  return dic.is_object() ? dic : ChannelDirectory::defaultDicOf9Grid(at);
}

namespace {
std::string dicText(const Value& dic, const char* key) {
  const auto found = dic.find(key);
  return found != dic.end() && found->is_string() ? found->get<std::string>() : std::string();
}
}  // namespace

std::string gridTitle(ChannelDirectory* directory, int index) { return dicText(gridDic(directory, index), "title"); }

int gridCategoryCode(int index) { return kGridCategoryCodes[std::clamp(index, 0, 8)]; }

std::string gridCountText(std::int64_t count) { return fmt::format("{}人", count); }

std::string badgeText(std::int64_t count) {
  if (count <= 0) return {};
  return count > 99 ? std::string("99+") : fmt::format("{}", count);
}

SingleNineGridView::SingleNineGridView(int index, std::weak_ptr<ChannelNavController> nav)
    : ui::View(ui::Rect::make(0, 0, 64, 96)), index_(index), nav_(std::move(nav)) {
  setTag(index);
  imageButton_ = std::make_shared<ui::Button>(ui::Rect::make(3, 0, 57, 57));
  imageButton_->addAction(
      [](ui::Control& button) {
        if (auto* cell = dynamic_cast<SingleNineGridView*>(button.superview())) cell->clickButton();
      },
      ui::ControlEvent::TouchUpInside);
  addSubview(imageButton_);
  titleLabel_ = makeLabel(ui::Rect::make(-8, 59, 80, 18), style::fontSize::footnote, style::color::text);
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(titleLabel_);
  countLabel_ = makeLabel(ui::Rect::make(-8, 77, 80, 16), style::fontSize::caption, style::color::textSecondary);
  countLabel_->setTextAlignment(ui::TextAlignment::Center);
  countLabel_->setHidden(index >= 5);
  addSubview(countLabel_);
  badge_ = std::make_shared<ChannelTipsIconView>(ui::Rect::make(46, -6, 18, 18));
  addSubview(badge_);
  // The cell's name and count open it as its picture does.
  auto nameButton = std::make_shared<ui::Button>(ui::Rect::make(-8, 59, 80, 34));
  nameButton->addAction([picture = std::weak_ptr<ui::Button>(imageButton_)](ui::Control&) {
    if (auto button = picture.lock()) button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  }, ui::ControlEvent::TouchUpInside);
  insertSubviewBelowSubview(nameButton, titleLabel_.get());
}

void SingleNineGridView::clickButton() {
  const auto nav = nav_.lock();
  if (!nav) return;
  if (gridCategoryCode(index_) >= 0) {
    MUser::sharedUser()->setAttr(std::int32_t{gridCategoryCode(index_)}, "macro_channelCategoryString");
  }
  nav->pushIndexCategory(index_);
}

void SingleNineGridView::setDic(const Value& dic) {
  imageButton_->setImage(ui::Image::named(dicText(dic, "bgName")), ui::ControlState::Normal);
  titleLabel_->setText(dicText(dic, "title"));
  if (index_ < 5) {
    const auto count = dic.find("countNum");
    const bool shown = count != dic.end() && count->is_number() && count->get<std::int64_t>() >= 0;
    countLabel_->setText(shown ? gridCountText(count->get<std::int64_t>()) : std::string());
    refreshAll();
  }
  refreshUnreadMessageCount();
}

void SingleNineGridView::refreshAll() {
  if (index_ >= 5) return;
  auto nav = nav_.lock();
  countLabel_->setText(gridCountText(nav ? nav->lists().onlineCountOfIndex(index_) : 0));
}

void SingleNineGridView::refreshUnreadMessageCount() {
  if (index_ != 6) return;
  std::int64_t unread = 0;
  if (auto store = DBCenter::installed()) {
    unread = std::int64_t{store->getUnReadColonyInviteCount()} + store->getUnReadCommunityMessageCount();
  }
  refreshUnreadMessageCount(unread);
}

void SingleNineGridView::refreshUnreadMessageCount(std::int64_t count) {
  const auto text = badgeText(count);
  badge_->setNewCount(text.empty() ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(count, 99)));
  if (!text.empty()) badge_->label->setText(text);  // "99+" above 99
  auto frame = badge_->frame();
  frame.size.width = text.size() <= 1 ? 18 : text.size() == 2 ? 24 : 30;
  badge_->setFrame(frame);
  badge_->layoutIfNeeded();
}

// ---- the nine cells

NineGridView::NineGridView(ui::Rect frame, std::weak_ptr<ChannelNavController> nav) : ui::View(frame), nav_(std::move(nav)) {
  const auto owner = nav_.lock();
  ChannelDirectory* directory = owner ? owner->port().directory() : nullptr;
  const ui::Point places[9] = {{0, 0}, {99, 0}, {198, 0}, {0, 104}, {99, 104}, {0, 225}, {99, 225}, {198, 225}, {198, 104}};
  for (int i = 0; i < 9; ++i) {
    auto cell = std::make_shared<SingleNineGridView>(i, nav_);
    cell->setDic(gridDic(directory, i));
    cell->setFrame(ui::Rect::make(places[i].x, places[i].y, 64, 96));
    addSubview(cell);
    myAry_.push_back(std::move(cell));
  }
  // Over the top right corner of the group-notices entry (index 6).
  tipView_ = std::make_shared<ChannelTipsIconView>(ui::Rect::make(places[6].x + 64 - 14, places[6].y - 6, 20, 20));
  tipView_->setNewCount(ChannelNavController::getSheQuXiaoXiCount());
  addSubview(tipView_);
  // At the top right of the recordings entry (index 8).
  newRecordingTip_ = std::make_shared<ui::ImageView>(
      ui::Rect::make(places[8].x + 64 - kNewRecordingTipSize.width, places[8].y, kNewRecordingTipSize.width,
                     kNewRecordingTipSize.height));
  newRecordingTip_->setImage(ui::Image::named("icon_setting_topnew.png"));
  newRecordingTip_->setHidden(true);
  addSubview(newRecordingTip_);
  if (owner) owner->lists().send9All();
}

// The own recordings' news, passed to the navigation controller, which shows or hides the grid's mark.
void NineGridView::onSubscribeList() {
  if (auto nav = nav_.lock()) ChannelNavController::showHideNewRecordingTip(nav->port().ownRecordingsHaveNews());
}

void NineGridView::refreshAll() {
  onSubscribeList();
  auto user = MUser::sharedUser();
  bool recount = user->attr(ChannelCategoryLists::kRefreshMarker).has_value();
  for (int i = 0; i < 5 && !recount && i < static_cast<int>(myAry_.size()); ++i) recount = myAry_[i]->countLabel().text().empty();
  if (!recount) return;
  user->removeAttr(ChannelCategoryLists::kRefreshMarker);
  for (int i = 0; i < 5 && i < static_cast<int>(myAry_.size()); ++i) myAry_[i]->refreshAll();
}

// The grid's own part is fixed at 320 x 367, whatever size is asked. This table also lists the
// recommended channels below the grid: a height fixed at 367 would leave them out of reach, so the
// rows below extend it.
void NineTableView::setContentSize(ui::Size) {
  double rows = 0;
  for (int section = numberOfSections() - 1; section >= 0 && rows == 0; --section) {
    const int count = numberOfRowsInSection(section);
    if (count > 0) rows = rectForRowAtIndexPath(ui::IndexPath{section, count - 1}).maxY();
  }
  ui::TableView::setContentSize(ui::Size{kContentSize.width, std::max(kContentSize.height, rows)});
}

// ---- the grid's screen

Channel9GridController::Channel9GridController(std::weak_ptr<ChannelNavController> nav) : nav_(std::move(nav)) {}

Channel9GridController::~Channel9GridController() {
  if (ui::Application::hasShared()) ui::Application::shared().runLoop().cancel(this);
}

void Channel9GridController::loadView() {
  page_ = std::make_shared<DirectoryPage>(ui::Rect::make(0, 0, 320, 367), 68);
  auto& view = page_;
  // The search bar: the channel-number field with its right button, and the search screen's way in.
  auto bar = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 44));
  bar->setBackgroundColor(style::color::surface);
  const std::weak_ptr<Channel9GridController> weak = std::static_pointer_cast<Channel9GridController>(shared_from_this());
  searchBarView_ = std::make_shared<CustomSearchBarView>(ui::Rect::make(0, 0, 270, 44));
  searchBarView_->textField->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
  searchBarView_->textField->returnKeyType = ui::ReturnKeyType::Search;
  searchBarView_->shouldJoinChannel = [nav = nav_](std::int32_t sid) {
    auto owner = nav.lock();
    return owner && owner->shouldJoinChannelSid(sid);
  };
  searchBarView_->joinChannel = [weak](std::int32_t sid) {
    if (auto self = weak.lock()) self->joinTypedChannel(sid);
  };
  searchBarView_->numberRefused = [nav = nav_] { refuseTypedNumber(nav); };
  searchBarView_->coverButtons = [weak](bool shown) {
    if (auto self = weak.lock(); self && self->bgClickButton_) self->bgClickButton_->setHidden(!shown);
  };
  searchBarView_->textChanged = [weak] {
    if (auto self = weak.lock()) self->searchBarTextDidChange();
  };
  searchBarView_->rightButtonClicked = [weak] {
    if (auto self = weak.lock()) self->searchBarCancelButtonClicked();
  };
  bar->addSubview(searchBarView_);
  // The channel-number search screen with its list of matches (the home view's enter-channel-id
  // control).
  auto find = std::make_shared<ui::Button>(ui::Rect::make(268, 7, 46, 30));
  find->setTitle("查找", ui::ControlState::Normal);
  find->setTitleColor(style::color::textOnBrand, ui::ControlState::Normal);
  find->setBackgroundColor(style::color::brand);
  find->layer().cornerRadius = style::radius::medium;
  find->addAction([weak](ui::Control&) {
    auto self = weak.lock();
    if (!self) return;
    // The number typed in the bar goes along: the search screen opens with its matches.
    const auto typed = self->searchField().text();
    // The search screen takes the keys: the grid's search ends first. The number is the search
    // screen's now; back at the grid the bar is empty.
    self->endSearch(false);
    self->forgetTypedNumber();
    auto owner = self->nav_.lock();
    if (!owner || owner->viewControllers().empty()) return;
    auto* root = owner->listPage().myRealContentView();
    if (!root) return;
    root->clickInputChannelIDButton();
    if (auto* search = owner->listPage().searchC(); search && !typed.empty()) search->searchFor(typed);
  }, ui::ControlEvent::TouchUpInside);
  bar->addSubview(find);
  view->addSubview(bar);

  loginStatusLabel_ = makeLabel(kSignedInStatusFrame, style::fontSize::footnote, style::color::textSecondary);
  loginStatusLabel_->setTextAlignment(ui::TextAlignment::Center);
  view->addSubview(loginStatusLabel_);
  // A guest's way to an account, at the end of the status line.
  dengluButton_ = std::make_shared<ui::Button>(ui::Rect::make(254, 46, 56, 20));
  dengluButton_->setTitle("登录", ui::ControlState::Normal);
  dengluButton_->setTitleColor(style::color::textOnBrand, ui::ControlState::Normal);
  dengluButton_->setBackgroundColor(style::color::brand);
  dengluButton_->layer().cornerRadius = style::radius::medium;
  dengluButton_->setHidden(true);
  dengluButton_->addAction([weak](ui::Control&) {
    if (auto self = weak.lock()) self->clickDengluButton();
  }, ui::ControlEvent::TouchUpInside);
  view->addSubview(dengluButton_);
  indicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  indicatorView_->setFrame(ui::Rect::make(14, 48, 20, 20));
  view->addSubview(indicatorView_);

  // The cells, their counts and marks, made once with the screen and shown in the table's row.
  nineView_ = std::make_shared<NineGridView>(NineGridView::kFrame, nav_);
  const auto owner = nav_.lock();
  if (owner) {
    followListWatch_ = owner->port().watchRecordingFollowList([weak] {
      if (auto self = weak.lock()) self->onSubscribeList();
    });
  }
  table_ = std::make_shared<NineTableView>(ui::Rect::make(0, 68, 320, 299));
  table_->setBackgroundColor(style::color::page);
  table_->separatorStyle = ui::SeparatorStyle::None;
  table_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
  table_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
  view->addSubview(table_);
  view->setFiller(table_);
  bgClickButton_ = std::make_shared<ui::Button>(ui::Rect::make(0, 44, 320, 323));
  bgClickButton_->setHidden(true);
  bgClickButton_->addAction([weak](ui::Control&) {
    if (auto self = weak.lock()) self->clickBgButton();
  }, ui::ControlEvent::TouchUpInside);
  view->addSubview(bgClickButton_);
  // The search's results: one dark row over the grid while a number is typed.
  searchResults_ = std::make_shared<ui::TableView>(ui::Rect::make(0, 44, 320, 323));
  searchResults_->setBackgroundColor(ui::Color::clear());
  searchResults_->separatorStyle = ui::SeparatorStyle::None;
  searchResults_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
  searchResults_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
  searchResults_->setHidden(true);
  view->addSubview(searchResults_);
  setView(view);
  loginSuccessOrNot();
  if (auto text = MUser::sharedUser()->getLoginProgressText()) setNewStatusTitle(*text);
  onSubscribeList();
  // At the grid's top, in a channel or not (see setNewOffset).
  table_->setContentOffset(ui::Point{0, 0});
  setNewContentSize();
}

void Channel9GridController::viewWillAppear(bool) {
  loginSuccessOrNot();
  auto user = MUser::sharedUser();
  if (!isInChannel(currentTopSid())) {
    table_->setContentOffset(ui::Point{0, 0});
  } else if (user->attr(kShouldSetNewOffset)) {
    user->removeAttr(kShouldSetNewOffset);
    setNewOffset();
  }
  refreshAll();
  setNewContentSize();
}

// A page that holds its search bar at the top of the grid's table scrolls the table by the bar's
// height in a channel, so that the bar goes and the cells stand above the channel bar. Here the
// search bar and the login status line stand above the table, outside it: the same scroll would
// only put the grid's first row under the status line, cut in half. The grid starts at the table's
// top whether the channel bar shows or not; the rows the channel bar covers are a scroll away.
void Channel9GridController::setNewOffset() {
  if (table_) table_->setContentOffset(ui::Point{0, 0});
}

void Channel9GridController::setNewContentSize() {
  if (table_) table_->setContentSize(NineTableView::kContentSize);
}

void Channel9GridController::loginSuccessOrNot() {
  if (!loginStatusLabel_) return;
  auto nav = nav_.lock();
  const bool guest = !nav || nav->port().isGuest();
  const bool online = nav && nav->port().loginedSuccess();
  dengluButton_->setHidden(!guest);
  loginStatusLabel_->setFrame(guest ? kGuestStatusFrame : kSignedInStatusFrame);
  if (statusTitle_.empty()) {
    loginStatusLabel_->setText(!online ? "正在登录..." : guest ? "游客身份: 登录后可收藏频道" : "已登录");
  }
  showOrHideIndicator();
}

void Channel9GridController::setNewStatusTitle(const std::string& text) {
  statusTitle_ = text;
  if (loginStatusLabel_) loginStatusLabel_->setText(text);
  showOrHideIndicator();
}

void Channel9GridController::showOrHideIndicator() {
  if (!indicatorView_) return;
  auto nav = nav_.lock();
  const bool guest = !nav || nav->port().isGuest();
  if (!guest && loginStatusLabel_->text().find("正在登录") != std::string::npos) {
    indicatorView_->startAnimating();
  } else {
    indicatorView_->stopAnimating();
  }
}

void Channel9GridController::clickDengluButton() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "channel grid: a guest asks for the login screen");
  if (auto nav = nav_.lock()) nav->port().openLoginScreen();
}

void Channel9GridController::refreshAll() {
  if (nineView_) nineView_->refreshAll();
  if (auto nav = nav_.lock()) nav->refreshUnreadMessageCount();
}

void Channel9GridController::setRecommended(std::vector<DBTChannel> channels) {
  recommended_ = std::move(channels);
  if (table_) table_->reloadData();
}

SingleNineGridView* Channel9GridController::cell(int index) const {
  if (!nineView_) return nullptr;
  const auto& cells = nineView_->getSingleAry();
  return index >= 0 && index < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(index)].get() : nullptr;
}

void Channel9GridController::showHideNewRecordingTip(bool shown) {
  if (nineView_) nineView_->aNewRecordingTipImageView().setHidden(!shown);
}

void Channel9GridController::onSubscribeList() {
  if (nineView_) nineView_->onSubscribeList();
}

bool Channel9GridController::newRecordingTipShown() const { return nineView_ && !nineView_->aNewRecordingTipImageView().hidden(); }

void Channel9GridController::joinTypedChannel(std::int32_t sid) {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  Utils::log(LogModule::kChannel, LogLevel::kDebug,
             "clear MUser's NewJoinChannel_XXX (in Channel9GridController::searchBarCancelButtonClicked:)");
  for (const char* key : {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"}) user->removeAttr(key);
  // Channel 0 is no channel: joining it would only forget the channel a relogin returns to.
  if (sid <= 0) return;
  forgetTypedNumber();
  joinFromList(nav_, sid);
}

void Channel9GridController::forgetTypedNumber() {
  if (!searchBarView_ || searchBarView_->textField->text().empty()) return;
  searchBarView_->textField->setText("");
  searchBarView_->valueChanged();
}

void Channel9GridController::clickBgButton() {
  if (searchBarView_->textField->isFirstResponder()) searchBarView_->textField->resignFirstResponder();
}

void Channel9GridController::placeSearchResults() {
  const bool shown = searchActive_ && !searchBarView_->textField->text().empty();
  if (shown) {
    const auto size = view().bounds().size;
    searchResults_->setFrame(ui::Rect::make(0, 44, size.width, std::max(0.0, size.height - 44)));
    view().bringSubviewToFront(searchResults_.get());
    searchResults_->reloadData();
  }
  searchResults_->setHidden(!shown);
}

void Channel9GridController::searchBarTextDidChange() { placeSearchResults(); }

void Channel9GridController::endSearch(bool /*animated*/) {
  if (!searchBarView_) return;
  ui::Application::shared().runLoop().cancel(this, "endSearch");
  searchActive_ = false;
  auto& field = *searchBarView_->textField;
  if (field.isFirstResponder()) field.resignFirstResponder();
  searchBarView_->setSearching(false);
  placeSearchResults();
}

void Channel9GridController::clickBlack() { endSearch(true); }

void Channel9GridController::searchBarSearchButtonClicked() {
  const bool enter = searchBarView_->buttonToEnter->currentTitle() == CustomSearchBarView::kEnterTitle;
  const auto text = searchBarView_->textField->text();
  endSearch(true);
  if (!enter) return;
  // The search key joins the number and nothing more: the re-join record ("NewJoinChannel_") is the
  // right button's to clear, so a typed join that fails still lets a relogin return to the channel.
  const auto sid = CustomSearchBarView::channelNumber(text);
  if (!sid) {
    refuseTypedNumber(nav_);
    return;
  }
  // No channel has the number 0 (a field of letters reads as 0): the join would join nothing, yet it
  // would first forget the channel a relogin returns to.
  if (*sid > 0) {
    forgetTypedNumber();
    joinFromList(nav_, *sid);
  }
}

void Channel9GridController::searchBarCancelButtonClicked() {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  if (searchBarView_->buttonToEnter->currentTitle() == CustomSearchBarView::kCancelTitle) {
    endSearch(true);
    return;
  }
  searchBarView_->clickEnterButton();
  endSearch(true);
}

void Channel9GridController::textFieldDidBeginEditing(ui::TextField& field) {
  // A new edit within the delay of the last one's end keeps its search.
  ui::Application::shared().runLoop().cancel(this, "endSearch");
  searchActive_ = true;
  searchBarView_->setSearching(true);
  searchBarView_->textFieldDidBeginEditing(field);
  loginStatusLabel_->setHidden(true);
  dengluButton_->setHidden(true);
  indicatorView_->stopAnimating();
  page_->setTop(44);  // the table takes the whole height under the bar
  placeSearchResults();
}

void Channel9GridController::textFieldDidEndEditing(ui::TextField& field) {
  searchBarView_->textFieldDidEndEditing(field);
  loginStatusLabel_->setHidden(false);
  loginSuccessOrNot();
  for (const auto& cell : searchResults_->visibleCells()) cell->setHidden(true);
  page_->setTop(68);  // back under the status line
  std::weak_ptr<Channel9GridController> weak = std::static_pointer_cast<Channel9GridController>(shared_from_this());
  ui::Application::shared().runLoop().performAfter(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kSearchEndDelay)),
      [weak] {
        if (auto self = weak.lock(); self && self->searchActive_) self->endSearch(false);
      },
      this, "endSearch");
}

bool Channel9GridController::textFieldShouldReturn(ui::TextField&) {
  searchBarSearchButtonClicked();
  return true;
}

int Channel9GridController::numberOfSectionsInTableView(ui::TableView& table) {
  if (&table == searchResults_.get()) return 1;
  return recommended_.empty() ? 1 : 2;
}

int Channel9GridController::numberOfRowsInSection(ui::TableView& table, int section) {
  if (&table == searchResults_.get()) return 1;
  return section == 0 ? 1 : static_cast<int>(recommended_.size());
}

std::shared_ptr<ui::TableViewCell> Channel9GridController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  if (&table == searchResults_.get()) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "searchBlack");
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    cell->contentView().setBackgroundColor(ui::Color::clear());
    auto black = std::make_shared<ui::Button>(ui::Rect::make(0, 0, table.bounds().size.width, kSearchResultsRowHeight));
    black->setBackgroundColor(style::color::overlay);
    std::weak_ptr<Channel9GridController> weak = std::static_pointer_cast<Channel9GridController>(shared_from_this());
    black->addAction([weak](ui::Control&) {
      if (auto self = weak.lock()) self->clickBlack();
    }, ui::ControlEvent::TouchUpInside);
    cell->contentView().addSubview(black);
    return cell;
  }
  if (path.section == 0) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "nineGrid");
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->contentView().setBackgroundColor(style::color::page);
    nineView_->removeFromSuperview();
    cell->contentView().addSubview(nineView_);
    auto divider = std::make_shared<ui::ImageView>(kDividerFrame);
    divider->setImage(ui::Image::named("bg_yuyin_line2.png"));
    cell->contentView().addSubview(divider);
    return cell;
  }
  auto cell = channelCell(table, "channelItemCell", nav_);
  cell->row().setNewData(recommended_.at(static_cast<std::size_t>(path.row)));
  return cell;
}

std::optional<double> Channel9GridController::heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  if (&table == searchResults_.get()) return kSearchResultsRowHeight;
  if (path.section != 0) return ChannelItemContentView::kHeight;
  return isInChannel(currentTopSid()) ? kGridRowHeightInChannel : kGridRowHeight;
}

std::optional<double> Channel9GridController::heightForHeaderInSection(ui::TableView& table, int section) {
  if (&table == searchResults_.get()) return 0.0;
  return section == 1 ? 26.0 : 0.0;
}

std::shared_ptr<ui::View> Channel9GridController::viewForHeaderInSection(ui::TableView& table, int section) {
  if (&table == searchResults_.get() || section != 1) return nullptr;
  auto header = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 26));
  header->setBackgroundColor(style::color::brandTint);
  auto label = makeLabel(ui::Rect::make(12, 4, 296, 18), style::fontSize::footnote, style::color::brand, true);
  label->setText("推荐频道");
  header->addSubview(label);
  return header;
}

void Channel9GridController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  table.deselectRowAtIndexPath(path, true);
  if (&table == searchResults_.get()) return;
  if (path.section != 1 || path.row >= static_cast<int>(recommended_.size())) return;
  joinFromList(nav_, recommended_[static_cast<std::size_t>(path.row)].sid);
}

// ---- a category's list

ChannelCategoryController::ChannelCategoryController(int index, std::weak_ptr<ChannelNavController> nav)
    : index_(index), nav_(std::move(nav)) {}

std::shared_ptr<ui::View> directoryTitleBar(const std::string& title, std::function<void()> back) {
  auto bar = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, 44));
  bar->setBackgroundColor(style::color::brand);
  auto label = makeLabel(ui::Rect::make(70, 0, 180, 44), style::fontSize::barTitle, style::color::textOnBrand, true);
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setText(title);
  bar->addSubview(label);
  if (back) {
    auto button = std::make_shared<ui::Button>(ui::Rect::make(4, 6, 60, 32));
    button->setTitle("返回", ui::ControlState::Normal);
    button->setTitleColor(style::color::textOnBrand, ui::ControlState::Normal);
    button->addAction([back = std::move(back)](ui::Control&) { back(); }, ui::ControlEvent::TouchUpInside);
    bar->addSubview(button);
  }
  return bar;
}

std::shared_ptr<DirectoryPage> directoryListPage(const std::string& title, const std::shared_ptr<ui::ViewController>& controller,
                                                 std::shared_ptr<ui::TableView>& table, std::function<void()> back) {
  auto view = std::make_shared<DirectoryPage>(ui::Rect::make(0, 0, 320, 367), 44);
  std::weak_ptr<ui::ViewController> weak = controller;
  if (!back) {
    back = [weak] {
      auto self = weak.lock();
      if (self && self->navigationController()) self->navigationController()->popViewControllerAnimated(Utils::isAnimated(true));
    };
  }
  view->addSubview(directoryTitleBar(title, std::move(back)));
  table = std::make_shared<ui::TableView>(ui::Rect::make(0, 44, 320, 323));
  table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(controller));
  table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(controller));
  view->addSubview(table);
  view->setFiller(table);
  return view;
}

void ChannelCategoryController::loadView() {
  const auto owner = nav_.lock();
  const std::weak_ptr<ChannelCategoryController> weak = std::static_pointer_cast<ChannelCategoryController>(shared_from_this());
  auto view = directoryListPage(gridTitle(owner ? owner->port().directory() : nullptr, index_),
                                std::static_pointer_cast<ui::ViewController>(shared_from_this()), table_, [weak] {
                                  if (auto self = weak.lock()) self->clickBack();
                                });
  emptyLabel_ = makeLabel(ui::Rect::make(20, 120, 280, 60), style::fontSize::body, style::color::textSecondary);
  emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
  emptyLabel_->setNumberOfLines(0);
  view->addSubview(emptyLabel_);
  setView(view);
  reloadTableData();
}

void ChannelCategoryController::viewWillAppear(bool) {
  if (table_) table_->reloadData();
  refreshEmptyLabel();
}

void ChannelCategoryController::clickBack() {
  auto* stack = navigationController();
  if (!stack) return;
  if (auto nav = nav_.lock(); nav && !nav->viewControllers().empty()) {
    if (auto* root = nav->listPage().myRealContentView()) root->grid().viewWillAppear(false);
  }
  stack->popViewControllerAnimated(Utils::isAnimated(true));
}

void ChannelCategoryController::reloadOfIndex(int index) {
  if (index == -1 || index == index_) reloadDo();
}

void ChannelCategoryController::reloadDo() {
  reloadTableData();
  if (table_) table_->reloadData();
  refreshEmptyLabel();
}

std::string ChannelCategoryController::emptyText() const {
  if (!myAry_.empty()) return {};
  const auto nav = nav_.lock();
  switch (index_) {
    case 5: return "还没有进过频道，去频道分类里看看吧";
    case 7:
      if (!nav || nav->port().isGuest()) return "登录后，你加入和收藏的频道会在这里";
      return "你还没有加入或收藏频道";
    default: return "这个分类的频道还没有取到，稍后再来看看";
  }
}

void ChannelCategoryController::refreshEmptyLabel() {
  if (!emptyLabel_) return;
  const auto text = emptyText();
  emptyLabel_->setText(text);
  emptyLabel_->setHidden(text.empty());
}

void ChannelCategoryController::reloadTableData() {
  auto* directory = directoryOf(nav_);
  favOnly_.clear();
  if (index_ == 5) {
    myAry_.clear();
    if (directory) {
      // Every recent channel, in order; one the service never named shows its number.
      if (auto recent = directory->getRecent()) {
        for (const auto& channel : *recent) myAry_.push_back(channel.sid);
      }
    }
  } else if (index_ == 7) {
    myAry_.clear();
    auto nav = nav_.lock();
    const auto uid = nav ? nav->port().myUid() : 0;
    // Only lists that arrived for this account: another account's stored lists are not shown.
    const bool mine = channelListUidIs(1, uid) && channelListUidIs(2, uid);
    if (directory && mine) {
      const auto guild = directory->getGuild().value_or(std::vector<DBTChannel>{});
      for (const auto& channel : guild) myAry_.push_back(channel.sid);
      for (const auto& channel : directory->getFavorite().value_or(std::vector<DBTChannel>{})) {
        if (std::find(myAry_.begin(), myAry_.end(), channel.sid) != myAry_.end()) continue;
        myAry_.push_back(channel.sid);
        favOnly_.push_back(channel.sid);
      }
    }
    if (!channelListGotFor(1, uid) || !channelListGotFor(2, uid)) {
      favOnly_.clear();
      if (nav && !nav->viewControllers().empty()) {
        if (auto* root = nav->listPage().myRealContentView()) root->reGetDataWhenLogin();
      }
    }
  } else if (index_ < ChannelCategoryLists::kCategories) {
    auto nav = nav_.lock();
    const auto ary = nav ? nav->lists().getCategoryAryOfIndex(index_) : std::nullopt;
    if (ary) {
      myAry_.clear();
      for (const auto& sid : *ary) {
        if (sid.is_number_integer()) myAry_.push_back(sid.get<std::int32_t>());
        else if (sid.is_string()) myAry_.push_back(static_cast<std::int32_t>(std::atol(sid.get<std::string>().c_str())));
      }
    }
  }
}

int ChannelCategoryController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(myAry_.size()); }

std::shared_ptr<ui::TableViewCell> ChannelCategoryController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = channelCell(table, "channelItemCell", nav_);
  const auto sid = myAry_.at(static_cast<std::size_t>(path.row));
  auto* directory = directoryOf(nav_);
  DBTChannel channel = directory ? directory->GetChannel(sid).value_or(DBTChannel{}) : DBTChannel{};
  if (channel.sid == 0) channel.sid = sid;
  cell->row().isGuild = index_ == 7;
  cell->row().isFav = index_ == 7 && std::find(favOnly_.begin(), favOnly_.end(), sid) != favOnly_.end();
  cell->row().setNewData(channel);
  return cell;
}

bool ChannelCategoryController::canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) { return index_ == 5; }

void ChannelCategoryController::commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, ui::IndexPath path) {
  if (index_ != 5 || style != ui::CellEditingStyle::Delete || path.row >= static_cast<int>(myAry_.size())) return;
  if (auto* directory = directoryOf(nav_)) directory->removeChannelInRecent(myAry_[static_cast<std::size_t>(path.row)]);
  myAry_.erase(myAry_.begin() + path.row);
  if (!table.deleteRowsAtIndexPaths({path}, ui::RowAnimation::Fade)) table.reloadData();
  refreshEmptyLabel();  // the last row gone: the page says why it is empty
}

std::optional<double> ChannelCategoryController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
  return ChannelItemContentView::kHeight;
}

void ChannelCategoryController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto user = MUser::sharedUser();
  user->removeAttr("cancelJoinChannel");
  user->removeAttr("clickCancelJoinChannelButton");
  table.deselectRowAtIndexPath(path, true);
  if (path.row >= static_cast<int>(myAry_.size())) return;
  const auto sid = myAry_[static_cast<std::size_t>(path.row)];
  auto nav = nav_.lock();
  if (!nav || !nav->shouldJoinChannelSid(sid)) return;
  if (isInChannel(currentTopSid()) && currentTopSid() == sid) {
    nav->goSingleController();
    return;
  }
  Utils::log(LogModule::kChannel, LogLevel::kDebug,
             "clear MUser's NewJoinChannel_XXX (in CHannelCategoryController::tableView:didSelectRowAtIndexPath:");
  for (const char* key : {"NewJoinChannel_topSid", "NewJoinChannel_currentSid", "NewJoinChannel_basketballModel"}) user->removeAttr(key);
  nav->showNotLoginSuccess(sid);
}

// ---- search

ChannelSearchController::ChannelSearchController(std::weak_ptr<ChannelNavController> nav) : nav_(std::move(nav)) {}

ChannelSearchController::~ChannelSearchController() {
  if (observing_) NotificationCenter::defaultCenter().removeObserver(this);
  if (ui::Application::hasShared()) ui::Application::shared().runLoop().cancel(this);
}

std::vector<DBTChannel> ChannelSearchController::match(const std::vector<DBTChannel>& all, const std::string& text) {
  std::vector<DBTChannel> found;
  for (const auto& channel : all) {
    if (std::to_string(channel.asid).find(text) != std::string::npos) found.push_back(channel);
  }
  return found;
}

void ChannelSearchController::didReceiveMemoryWarning() {
  Utils::log(LogModule::kChannel, LogLevel::kInfo, "ChannelSearchController didReceiveMemoryWarning");
  // A screen the home view holds stays whole: the home view keeps and shows the view it was given,
  // so a view made again would never be shown and the search would be lost.
  if (isViewLoaded() && view().superview()) return;
  ui::ViewController::didReceiveMemoryWarning();
}

void ChannelSearchController::viewDidUnload() {
  inputField_.reset();
  searchButton_.reset();
  table_.reset();
  dataAry_.clear();
}

void ChannelSearchController::loadView() {
  auto view = std::make_shared<DirectoryPage>(ui::Rect::make(0, 0, 320, 367), kResultsTop);
  std::weak_ptr<ChannelSearchController> weak = std::static_pointer_cast<ChannelSearchController>(shared_from_this());
  // The title bar's back button leaves as the pad's cancel key does.
  view->addSubview(directoryTitleBar("频道号搜索", [weak] {
    if (auto self = weak.lock()) self->clickHideButton();
  }));
  auto bar = std::make_shared<ui::View>(ui::Rect::make(0, 44, 320, 44));
  bar->setBackgroundColor(style::color::surface);
  inputField_ = std::make_shared<ui::KBCustomTextField>(ui::Rect::make(8, 7, 250, 30));
  inputField_->setBackground(ui::Image::named("bg_channel_searchBar.png")->stretchable(22, 0));
  inputField_->setPlaceholder("输入频道号");
  inputField_->setFont(ui::Font::system(style::fontSize::body));
  inputField_->keyboardType = ui::KeyboardType::NumberPad;
  inputField_->returnKeyType = ui::ReturnKeyType::Join;  // a desktop keyboard's return joins too
  inputField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
  inputField_->setKbDelegate(std::dynamic_pointer_cast<ui::KBCustomTextFieldDelegate>(shared_from_this()));
  inputField_->addAction([weak](ui::Control&) {
    if (auto self = weak.lock()) self->valueChanged();
  }, ui::ControlEvent::EditingChanged);
  bar->addSubview(inputField_);
  searchButton_ = std::make_shared<ui::Button>(ui::Rect::make(264, 7, 48, 30));
  searchButton_->setTitleColor(style::color::textOnBrand, ui::ControlState::Normal);
  searchButton_->setBackgroundColor(style::color::brand);
  searchButton_->layer().cornerRadius = style::radius::medium;
  searchButton_->addAction([weak](ui::Control&) {
    if (auto self = weak.lock()) self->searchBarButtonClicked();
  }, ui::ControlEvent::TouchUpInside);
  bar->addSubview(searchButton_);
  refreshSearchButton();
  view->addSubview(bar);
  table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, kResultsTop, 320, 367 - kResultsTop));
  table_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
  table_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
  table_->setHidden(true);
  view->addSubview(table_);
  view->setFiller(table_);
  setView(view);
  reloadAllChannels();
  if (shouldShowKeyboardAtLoad_ && !observing_) {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, ui::KeyboardWillHideNotification, nullptr, [weak](const Notification&) {
      if (auto self = weak.lock()) self->hidekk();
    });
    center.addObserver(this, ui::KeyboardWillShowNotification, nullptr, [weak](const Notification&) {
      if (auto self = weak.lock()) self->showKK();
    });
    observing_ = true;
  }
}

void ChannelSearchController::reloadAllChannels() {
  if (auto* directory = directoryOf(nav_)) allChannelAry_ = directory->allChannels();
}

void ChannelSearchController::showKey() {
  (void)view();
  inputField_->focus();
  auto& loop = ui::Application::shared().runLoop();
  loop.cancel(this, "changeTextOfGo");
  std::weak_ptr<ChannelSearchController> weak = std::static_pointer_cast<ChannelSearchController>(shared_from_this());
  loop.performAfter(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kCancelKeyDelay)), [weak] {
    if (auto self = weak.lock()) self->changeTextOfGo();
  }, this, "changeTextOfGo");
}

void ChannelSearchController::changeTextOfGo() {
  std::weak_ptr<ChannelSearchController> weak = std::static_pointer_cast<ChannelSearchController>(shared_from_this());
  ui::KBCustomTextField::addCustomButton(ui::KBCustomTextField::EmptyKey, kCancelTitle, [weak] {
    if (auto self = weak.lock()) self->clickHideButton();
  });
}

void ChannelSearchController::hidekk() {
  if (searchButton_) searchButton_->setTitle(kCancelTitle, ui::ControlState::Normal);
}

void ChannelSearchController::refreshSearchButton() {
  if (searchButton_) searchButton_->setTitle(inputField_->text().empty() ? kCancelTitle : kEnterTitle, ui::ControlState::Normal);
}

void ChannelSearchController::keyboardShow(ui::KBCustomTextField&) {}

void ChannelSearchController::keyboardHide(ui::KBCustomTextField&) {
  ui::KBCustomTextField::delCustomButton(ui::KBCustomTextField::EmptyKey);
}

void ChannelSearchController::hideScreen() {
  const auto nav = nav_.lock();
  if (!nav || nav->viewControllers().empty()) return;
  if (auto* root = nav->listPage().myRealContentView()) root->hideSearchController();
}

void ChannelSearchController::clickHideButton() {
  const auto keep = shared_from_this();
  ui::KBCustomTextField::delCustomButton(ui::KBCustomTextField::EmptyKey);
  hideScreen();
}

void ChannelSearchController::searchBarButtonClicked() {
  if (!searchButton_) return;
  if (searchButton_->currentTitle() == kCancelTitle) {
    const auto keep = shared_from_this();
    hideScreen();
    return;
  }
  joinTypedNumber(inputField_->text());
}

void ChannelSearchController::searchText(const std::string& text) {
  if (allChannelAry_.empty()) reloadAllChannels();
  dataAry_ = match(allChannelAry_, text);
}

void ChannelSearchController::searchFor(const std::string& text) {
  (void)view();  // the views again after a memory warning let them go
  inputField_->setText(text);
  valueChanged();
}

void ChannelSearchController::valueChanged() {
  (void)view();  // the views again after a memory warning let them go
  const auto text = inputField_->text();
  refreshSearchButton();
  if (!text.empty()) searchText(text);
  table_->setHidden(text.empty());
  table_->reloadData();
}

void ChannelSearchController::clickJoinChannel() {
  (void)view();  // the views again after a memory warning let them go
  const auto text = inputField_->text();
  if (text.empty()) return;
  joinTypedNumber(text);
}

// The grid's bar reads a typed number by the same rule: its leading digits; past the largest
// channel number it names no channel (cast from a wider integer, "4294967297" would wrap around to
// channel 1 and "2147483648" to a negative channel; clamped, both would join channel 2147483647).
void ChannelSearchController::joinTypedNumber(const std::string& text) {
  const auto number = CustomSearchBarView::channelNumber(text);
  if (!number) {
    refuseTypedNumber(nav_);
    return;
  }
  showNotLoginSuccess(*number);
}

void ChannelSearchController::showNotLoginSuccess(std::int32_t number) {
  auto nav = nav_.lock();
  if (nav && nav->port().isOnline()) myJoinChannelDo(number);
}

void ChannelSearchController::myJoinChannelDo(std::int32_t number) {
  (void)view();  // the views again after a memory warning let them go
  if (number == 0) return;
  auto nav = nav_.lock();
  if (!nav) return;
  const auto top = currentTopSid();
  std::optional<DBTChannel> current;
  if (isInChannel(top) && nav->port().directory()) current = nav->port().directory()->GetChannel(top);
  if (isInChannel(top) && (number == top || (current && current->asid == number))) {
    nav->goSingleController();
    return;
  }
  nav->resetAllChannelSid();
  // The results reach down to the bottom of the application's frame under the joining box.
  table_->setFrame(ui::Rect::make(0, kResultsTop, 320, ui::Application::shared().applicationFrame().size.height - kResultsTop));
  frameHasBeenChangedSize();
  nav->listPage().joinChannel(number);
}

int ChannelSearchController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(dataAry_.size()); }

std::shared_ptr<ui::TableViewCell> ChannelSearchController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = channelCell(table, "channelItemCellsearch", nav_);
  cell->row().setNewData(dataAry_.at(static_cast<std::size_t>(path.row)));
  return cell;
}

std::optional<double> ChannelSearchController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
  return ChannelItemContentView::kHeight;
}

void ChannelSearchController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  if (path.row >= static_cast<int>(dataAry_.size())) return;
  const auto sid = dataAry_[static_cast<std::size_t>(path.row)].sid;
  // Picked while the keys are up: the joining box stands over the results, above the keys.
  const bool typing = inputField_ && inputField_->isFirstResponder();
  showNotLoginSuccess(sid);
  auto nav = nav_.lock();
  if (typing && nav && !nav->viewControllers().empty()) nav->listPage().suitForSearch();
  table.deselectRowAtIndexPath(path, true);
}

bool ChannelSearchController::textFieldShouldReturn(ui::TextField&) {
  clickJoinChannel();
  return true;
}

}  // namespace zorva::channel
