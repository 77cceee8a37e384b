#include "im/buddy/CustomCell.h"

#include <algorithm>
#include <map>
#include <span>

#include <fmt/format.h>

#include "foundation/device/DisplayText.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/FileOps.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "im/buddy/Secretary.h"
#include "im/buddy/SectionInfo.h"
#include "platform/Files.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "widgets/ImageResize.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextMetrics.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "widgets/DBUserIcon.h"
#include "widgets/SmileyUtil.h"
#include "foundation/device/Version.h"

namespace zorva::im {
namespace {

constexpr ui::Font kRowNameFont = ui::Font::system(16);
constexpr ui::Font kRowDetailFont = ui::Font::system(13);
constexpr ui::Font kRowSmallFont = ui::Font::system(11);
constexpr ui::Size kBadgeSize{20, 18};
constexpr double kNameX = 70;
constexpr std::int32_t kSportsChannel = 96;

// Decoded portraits by uid, with the size of the bytes they came from; grey copies by picture.
struct RowPortraitCache {
  std::map<std::int32_t, std::pair<std::size_t, std::shared_ptr<const ui::Image>>> decoded;
  std::map<const ui::Image*, std::pair<std::weak_ptr<const ui::Image>, std::shared_ptr<const ui::Image>>> grey;
  static constexpr std::size_t kMax = 512;

  std::shared_ptr<const ui::Image> portrait(std::int32_t uid, const std::string& bytes) {
    if (decoded.size() > kMax) decoded.clear();
    auto& slot = decoded[uid];
    if (slot.second && slot.first == bytes.size()) return slot.second;
    auto image = ui::DBUserIcon::portraitFromBytes(bytes);
    if (!image) return nullptr;
    slot = {bytes.size(), std::move(image)};
    return slot.second;
  }
  std::shared_ptr<const ui::Image> remember(std::int32_t uid, const std::string& bytes, std::shared_ptr<const ui::Image> image) {
    if (decoded.size() > kMax) decoded.clear();
    auto& slot = decoded[uid];
    slot = {bytes.size(), std::move(image)};
    return slot.second;
  }
  std::shared_ptr<const ui::Image> greyOf(const std::shared_ptr<const ui::Image>& image) {
    if (!image) return nullptr;
    auto found = grey.find(image.get());
    if (found != grey.end() && found->second.first.lock() == image) return found->second.second;
    if (grey.size() > kMax) grey.clear();
    auto copy = Utils::grayImage(image);
    grey[image.get()] = {image, copy};
    return copy;
  }
};

RowPortraitCache& rowPortraits() {
  static RowPortraitCache cache;
  return cache;
}

double rowTextWidth(const std::string& text, ui::Font font) { return ui::TextMetrics::shared().width(text, font); }

std::shared_ptr<ui::Label> rowLabel(ui::Rect frame, ui::Font font, ui::Color color) {
  auto made = std::make_shared<ui::Label>(frame);
  made->setFont(font);
  made->setTextColor(color);
  made->setBackgroundColor(ui::Color::clear());
  return made;
}

}  // namespace

CustomCell::CustomCell(CustomCellContext context)
    : ui::TableViewCell(ui::CellStyle::Default, kIdentifier), context_(std::move(context)) {
  setFrame({{0, 0}, {320, kHeight}});
  setBackgroundColor(ui::style::color::surface);
  auto& content = contentView();
  portrait_ = std::make_shared<ui::ImageView>(ui::Rect{{10, 8}, {49, 49}});
  portrait_->layer().cornerRadius = 4;
  portrait_->setClipsToBounds(true);
  // A tap on a buddy's portrait opens the buddy's profile, not the chat that the row opens.
  auto portraitTap = std::make_shared<ui::TapGestureRecognizer>();
  portraitTap->addTarget({}, [this](ui::GestureRecognizer& gesture) {
    if (gesture.state() == ui::GestureState::Ended) viewUserInfo();
  });
  portrait_->addGestureRecognizer(portraitTap);
  portrait_->setUserInteractionEnabled(true);
  content.addSubview(portrait_);
  bubble_ = std::make_shared<ui::ImageView>(ui::Rect{{64, 31}, {234, 26}});
  const auto bubbleImage = ui::Image::named("bg_conv_tipsbg.png")->stretchable(12, 12);
  bubble_->setImage(bubbleImage);
  bubble_->setHighlightedImage(bubbleImage);
  content.addSubview(bubble_);
  nameLabel_ = rowLabel({{kNameX, 5}, {222, 29}}, kRowNameFont, kOnlineName);
  content.addSubview(nameLabel_);
  matchedLabel_ = rowLabel({{kNameX, 5}, {0, 29}}, kRowNameFont, ui::style::color::brand);
  matchedLabel_->setBackgroundColor(ui::style::color::noticeTint);
  matchedLabel_->setHidden(true);
  content.addSubview(matchedLabel_);
  detailLabel_ = rowLabel({{kNameX, 32}, {222, 29}}, kRowDetailFont, kOnlineDetail);
  content.addSubview(detailLabel_);
  typeTip_ = std::make_shared<ui::ImageView>(ui::Rect{{kNameX, 39}, {15, 15}});
  content.addSubview(typeTip_);
  channelIcon_ = std::make_shared<ui::ImageView>(ui::Rect{{296, 24}, {16, 16}});
  content.addSubview(channelIcon_);
  lastTimeLabel_ = rowLabel({{238, 8}, {74, 18}}, kRowSmallFont, ui::style::color::textTertiary);
  lastTimeLabel_->setTextAlignment(ui::TextAlignment::Right);
  content.addSubview(lastTimeLabel_);
  msgStateLabel_ = rowLabel({{262, 34}, {50, 18}}, kRowSmallFont, ui::style::color::textSecondary);
  msgStateLabel_->setTextAlignment(ui::TextAlignment::Right);
  content.addSubview(msgStateLabel_);
  unreadBackground_ = std::make_shared<ui::ImageView>(ui::Rect{{0, 0}, kBadgeSize});
  unreadBackground_->setBackgroundColor(ui::style::color::negative);
  unreadBackground_->layer().cornerRadius = kBadgeSize.height / 2;
  content.addSubview(unreadBackground_);
  totalMessageLabel_ = rowLabel({{0, 0}, kBadgeSize}, ui::Font::boldSystem(12), ui::style::color::textOnBrand);
  totalMessageLabel_->setTextAlignment(ui::TextAlignment::Center);
  content.addSubview(totalMessageLabel_);
  resetCell();
}

CustomCell::~CustomCell() {
  if (registered_ && context_.removeDelegate) context_.removeDelegate(this);
}

void CustomCell::clearForReuse() {
  if (registered_ && context_.removeDelegate) context_.removeDelegate(this);
  registered_ = false;
  userInfoUI.reset();
  colonyInfo.reset();
  portrait_->setImage(nullptr);
}

void CustomCell::resetCell() {
  for (ui::View* view : std::initializer_list<ui::View*>{typeTip_.get(), channelIcon_.get(), totalMessageLabel_.get(),
                                                          unreadBackground_.get(), msgStateLabel_.get(), bubble_.get(),
                                                          lastTimeLabel_.get()})
    view->setHidden(true);
}

bool CustomCell::looksOnline() const {
  return userInfoUI && countsAsOnline(*userInfoUI);
}

void CustomCell::setDetail(const std::string& text, ui::Color color) {
  detailLabel_->setText(text);
  detailLabel_->setTextColor(color);
}

void CustomCell::refreshData() {
  drawn_ = Drawn::Buddy;
  resetCell();
  refreshNameAndPortraitAndMsg();
  nameLabel_->setHighlightedTextColor(ui::Color::white());
  detailLabel_->setHighlightedTextColor(ui::Color::white());
  refreshUnreadMsgCount(222, 10);
  nameLabel_->setFrame({{kNameX, 5}, {222, 29}});
  detailLabel_->setFrame({{kNameX, 32}, {222, 29}});
  if (userInfoUI) {
    const bool cached = context_.cache && context_.cache->getUserByUID(userInfoUI->userInfo.uid);
    detailLabel_->setText(cached ? userInfoUI->userInfo.signature : "好友请求待确认");
  }
  refreshChannelStatusIcon({{kNameX, 39}, {15, 15}});
}

void CustomCell::refreshNameAndPortraitAndMsg() {
  if (!userInfoUI) return;
  auto& user = *userInfoUI;
  const auto& info = user.userInfo;
  std::string name = info.nickname;
  if (!info.remark.empty()) {
    const std::string search = context_.searchText ? context_.searchText() : std::string{};
    name = search.empty() ? info.remark : fmt::format("{}({})", info.remark, info.nickname);
  }
  nameLabel_->setText(name);

  bool fetchInfo = false;
  if (info.nickname.empty()) {
    user.infoFetched = false;
    fetchInfo = true;
  }
  std::shared_ptr<const ui::Image> image;
  bool fetchPortrait = false;
  if (info.uid == static_cast<std::int32_t>(SECY::secyUid())) {
    // The secretary's portrait is the application's own picture, never downloaded.
    image = ui::Image::named("icon_common_face_mishu.png");
  } else if (!info.portraitUrl.empty()) {
    if (!user.iconImage) {
      // The cached file only when it decodes: a broken one is gone now, so the fetch below writes it anew.
      if (auto local = readLocalImage(info.portraitUrl)) {
        user.iconImage = std::move(local->bytes);
        image = rowPortraits().remember(info.uid, *user.iconImage, std::move(local->image));
      }
    }
    if (!image && user.iconImage) image = rowPortraits().portrait(info.uid, *user.iconImage);
    fetchPortrait = image == nullptr;
  } else {
    fetchPortrait = true;
  }
  if ((fetchInfo || fetchPortrait) && !registered_) {
    auto self = std::static_pointer_cast<CustomCell>(shared_from_this());
    std::shared_ptr<DBTUser_UI_Delegate> delegate(self, static_cast<DBTUser_UI_Delegate*>(this));
    if (context_.addDelegate) {
      context_.addDelegate(delegate, info.uid);
      registered_ = true;
    }
    user.startFetchUserInfo(delegate, fetchInfo, false, fetchPortrait, true, false);
  }
  if (!image) image = ui::DBUserIcon::defaultPortrait(info.gender);
  setSelectionStyle(ui::CellSelectionStyle::Blue);
  if (looksOnline()) {
    nameLabel_->setTextColor(kOnlineName);
    detailLabel_->setTextColor(kOnlineDetail);
    portrait_->setImage(image);
  } else {
    portrait_->setImage(rowPortraits().greyOf(image));
    nameLabel_->setTextColor(kOffline);
    detailLabel_->setTextColor(kOffline);
  }
}

void CustomCell::refreshUnreadMsgCount(int maxNameWidth, int y) {
  const std::int32_t count = colonyInfo ? colonyInfo->unread_msg_count : (userInfoUI ? userInfoUI->userInfo.unreadMessageCount : 0);
  if (count < 1) return;
  const double nameWidth = std::min<double>(rowTextWidth(nameLabel_->text(), nameLabel_->font()), maxNameWidth);
  const double x = nameWidth + kNameX;
  totalMessageLabel_->setText(count < 100 ? fmt::format("{}", count) : std::string("99"));
  const double width = std::max(kBadgeSize.width, rowTextWidth(totalMessageLabel_->text(), totalMessageLabel_->font()) + 10);
  const ui::Rect frame{{x, static_cast<double>(y)}, {width, kBadgeSize.height}};
  totalMessageLabel_->setFrame(frame);
  unreadBackground_->setFrame(frame);
  totalMessageLabel_->setHidden(false);
  unreadBackground_->setHidden(false);
}

void CustomCell::refreshChannelStatusIcon(ui::Rect rect) {
  // Shown while the buddy is in a channel and no status says he is offline: a buddy whose status
  // has not arrived yet shows his channel, as his chat's header does.
  if (!userInfoUI || userInfoUI->curChannelName.empty()) return;
  if (userInfoUI->status && !isOnlineStatus(*userInfoUI->status)) return;
  typeTip_->setFrame(rect);
  typeTip_->setImage(ui::Image::named("icon_friends_list_pindao.png"));
  typeTip_->setHidden(false);
  const std::string where = userInfoUI->curChannelId.load() == kSportsChannel ? "TA正在听体育直播" : userInfoUI->curChannelName;
  setDetail("     " + where, kChannel);
  msgStateLabel_->setHidden(true);
}

void CustomCell::refreshColonyStatusIcon() {
  if (!colonyInfo || Utils::isFlagSet(1, colonyInfo->receive_msg_flag)) return;
  channelIcon_->setImage(ui::Image::named("icon_conv_qun_pingbi.png"));
  channelIcon_->setHidden(false);
}

std::optional<CustomCell::LocalImage> CustomCell::readLocalImage(const std::string& address) {
  const auto path = Utils::getLocalImageFilePath(address);
  if (!path || !std::filesystem::exists(*path)) return std::nullopt;
  auto bytes = files::read(*path);
  auto image = bytes ? ui::DBUserIcon::portraitFromBytes(*bytes) : nullptr;
  if (!image) {
    Utils::logf(LogModule::kUserList, LogLevel::kError, "failed to decode image:{}", address);
    Utils::removeFile(*path);
    return std::nullopt;
  }
  return LocalImage{std::move(*bytes), std::move(image)};
}

std::shared_ptr<const ui::Image> CustomCell::LoadLocalImage(const std::string& address) {
  auto local = readLocalImage(address);
  return local ? std::move(local->image) : nullptr;
}

std::shared_ptr<const ui::Image> CustomCell::getColonyIcon() {
  std::shared_ptr<const ui::Image> image;
  if (colonyInfo && !colonyInfo->colony_icon_url.empty()) {
    image = LoadLocalImage(colonyInfo->colony_icon_url);
    if (!image)
      NetworkTaskMgr2::shareNetworkTaskMgr().addDownloadImageTask(colonyInfo->colony_icon_url, nullptr,
                                                                  "kDownloadColonyLogoNotification", false, nullptr);
  }
  return image ? image : ui::Image::named("icon_conv_qun_logo.png");
}

void CustomCell::refreshColonyData() {
  drawn_ = Drawn::Colony;
  resetCell();
  portrait_->setImage(getColonyIcon());
  nameLabel_->setTextColor(kOnlineName);
  nameLabel_->setFrame({{kNameX, 18}, {222, 29}});
  nameLabel_->setText(colonyInfo ? colonyInfo->colony_name : std::string{});
  detailLabel_->setText({});
  refreshUnreadMsgCount(222, 22);
  refreshColonyStatusIcon();
}

void CustomCell::refreshRecentCell() {
  drawn_ = Drawn::Recent;
  resetCell();
  if (colonyInfo) {
    portrait_->setImage(getColonyIcon());
    nameLabel_->setTextColor(kOnlineName);
    detailLabel_->setTextColor(kOnlineDetail);
    refreshColonyStatusIcon();
    nameLabel_->setText(colonyInfo->colony_name);
  } else {
    refreshNameAndPortraitAndMsg();
  }
  std::optional<DBBaseMessage> last;
  if (colonyInfo) {
    if (auto message = context_.store->GetLastMessageForColony(colonyInfo->colony_id)) last = *message;
  } else if (userInfoUI) {
    if (auto message = context_.store->GetLastMessageForUser(userInfoUI->userInfo.uid)) last = *message;
  }
  const std::int32_t count = colonyInfo ? colonyInfo->unread_msg_count : (userInfoUI ? userInfoUI->userInfo.unreadMessageCount : 0);
  double width = 180;
  if (count > 0) width -= static_cast<int>(unreadBackground_->frame().size.width);
  nameLabel_->setFrame({{kNameX, 8}, {width, 29}});
  nameLabel_->setHighlightedTextColor(nameLabel_->textColor());
  detailLabel_->setHighlightedTextColor(detailLabel_->textColor());
  refreshUnreadMsgCount(static_cast<int>(width), 12);
  bubble_->setImage(ui::Image::named("bg_conv_tipsbg.png")->stretchable(12, 12));
  bubble_->setHighlightedImage(nullptr);
  bubble_->setHidden(false);
  lastTimeLabel_->setHidden(false);

  const std::string text = last ? last->text : std::string{};
  std::string line;
  bool callIcon = false;
  if (Utils::parseAudioUrl(text).length > 0) {
    line = "语音留言";
  } else if (Utils::parseImageUrl(text)) {
    line = "图片消息";
  } else if (const auto action = Utils::parseActionStr(text); action.length > 0) {
    line = text;
    const auto kindText = text.substr(action.location, action.length);
    const int kind = Utils::intValue(kindText);
    const char* icon = nullptr;
    const auto tail = [&text] {
      // The text's last four characters (UTF-8 aware).
      std::size_t cut = text.size();
      for (int n = 0; n < 4 && cut > 0;) {
        --cut;
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) ++n;
      }
      return text.substr(cut);
    };
    switch (kind) {
      case 0: line = "     " + tail(); icon = "icon_call_weijietong.png"; break;
      case 1: line = "     " + tail(); icon = "icon_call_weiyingda.png"; break;
      case 2: line = "     呼入电话"; icon = "icon_call_daru.png"; break;
      case 3: line = "     呼出电话"; icon = "icon_call_bochu.png"; break;
      default: break;
    }
    typeTip_->setFrame({{kNameX, 35}, {15, 15}});
    typeTip_->setHidden(false);
    if (icon) {
      typeTip_->setImage(ui::Image::named(icon));
      callIcon = true;
    } else {
      typeTip_->setImage(nullptr);
    }
  } else {
    line = ui::SmileyUtil::convertSmileyToDisplayMode(text);
  }
  double detailWidth = 222;
  if (last && context_.store && last->fromUid == context_.store->ownUid() && !callIcon &&
      (!colonyInfo || last->state == -10 || last->state == -9)) {
    msgStateLabel_->setText(last->getStringFromState());
    msgStateLabel_->setHidden(false);
    detailWidth = 190;
  }
  const std::int32_t stamp = colonyInfo ? colonyInfo->timestamp : (userInfoUI ? userInfoUI->userInfo.timestamp : 0);
  lastTimeLabel_->setText(Utils::getDisplayTime(stamp, true));
  detailLabel_->setFrame({{kNameX, 28}, {detailWidth, 29}});
  detailLabel_->setText(line);
  if (!colonyInfo && count <= 0) refreshChannelStatusIcon({{kNameX, 35}, {15, 15}});
}

void CustomCell::highlightSearchKeyWord(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    matchedLabel_->setHidden(true);
    return;
  }
  const std::string& name = nameLabel_->text();
  // ASCII case-insensitive search over the UTF-8 name: a match never starts inside a character.
  const auto lower = [](std::string s) {
    for (auto& c : s) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
  };
  const auto at = lower(name).find(lower(*text));
  if (at == std::string::npos) {
    matchedLabel_->setHidden(true);
    return;
  }
  const std::string matched = name.substr(at, text->size());
  const auto nameFrame = nameLabel_->frame();
  const double x = nameFrame.origin.x + rowTextWidth(name.substr(0, at), matchedLabel_->font());
  matchedLabel_->setText(matched);
  matchedLabel_->setFrame({{x, nameFrame.origin.y}, {rowTextWidth(matched, matchedLabel_->font()), nameFrame.size.height}});
  matchedLabel_->setHidden(x > nameFrame.origin.x + nameFrame.size.width);
}

void CustomCell::viewUserInfo() {
  if (colonyInfo || !userInfoUI || !context_.openProfile || !context_.store) return;
  context_.openProfile(userInfoUI, context_.store->IsFriend(userInfoUI->userInfo.uid));
}

void CustomCell::beginSwipeLayout() {
  auto name = nameLabel_->frame();
  name.size.width += 60;
  nameLabel_->setFrame(name);
  auto badge = unreadBackground_->frame();
  badge.origin.x += 60;
  unreadBackground_->setFrame(badge);
  totalMessageLabel_->setFrame(badge);
  lastTimeLabel_->setHidden(true);
}

void CustomCell::redraw() {
  switch (drawn_) {
    case Drawn::Buddy:
      refreshData();
      break;
    case Drawn::Colony:
      refreshColonyData();
      break;
    case Drawn::Recent:
      refreshRecentCell();
      break;
  }
}

void CustomCell::infoFetched(DBTUser_UI&) { redraw(); }
void CustomCell::detailFetched(DBTUser_UI&) { redraw(); }
void CustomCell::portraitFetched(DBTUser_UI&) { redraw(); }

}  // namespace zorva::im
