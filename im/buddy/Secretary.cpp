#include "im/buddy/Secretary.h"

#include <chrono>

#include <fmt/format.h>

#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/transfer/UpdateHost.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/BitmapOps.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBBaseMessage.h"
#include "store/DBCenter.h"
#include "service/contacts/FriendInvite.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::im {
namespace {

constexpr const char* kNoticeRequest = "{}请求添加你为好友";
constexpr const char* kNoticeJoined = "{}安装了手机Zorva，点击查看";
constexpr const char* kNoticePending = "还有{}条未处理的好友请求，点击查看";
constexpr ui::Color kNoticeOrange = ui::Color::rgb255(243, 128, 51);
constexpr ui::Color kNoticeGray = ui::Color::rgb255(100, 100, 100);

void storeLocalMessage(DBCenter& store, const std::string& text, std::int32_t from, std::int32_t to,
                       std::int32_t state) {
  ImBiz::addLocalMessage(store, text, static_cast<std::int32_t>(SECY::secyUid()), from, to, state);
}

// The built-in contacts' rows: a 41-point picture at the left, the bold name beside it.
std::shared_ptr<ui::ImageView> addPicture(ui::View& content, const char* image) {
  auto picture = std::make_shared<ui::ImageView>(ui::Rect{{10, 7}, {41, 41}});
  picture->setImage(ui::Image::named(image));
  content.addSubview(picture);
  return picture;
}

std::shared_ptr<ui::Label> addName(ui::View& content, const std::string& text, double width) {
  auto name = std::make_shared<ui::Label>(ui::Rect{{62, 6}, {width, 22}});
  name->setFont(ui::Font::boldSystem(ui::style::fontSize::body));
  name->setTextColor(ui::style::color::text);
  name->setText(text);
  content.addSubview(name);
  return name;
}

// The count badge at the row's right, hidden: its red background and its label.
void addCountBadge(ui::View& content, std::shared_ptr<ui::ImageView>& background, std::shared_ptr<ui::Label>& label) {
  background = std::make_shared<ui::ImageView>(ui::Rect{{276, 17}, {24, 20}});
  background->setBackgroundColor(ui::style::color::negative);
  background->layer().cornerRadius = 10;
  background->setHidden(true);
  content.addSubview(background);
  label = std::make_shared<ui::Label>(ui::Rect{{276, 17}, {24, 20}});
  label->setFont(ui::Font::boldSystem(ui::style::fontSize::footnote));
  label->setTextColor(ui::style::color::textOnBrand);
  label->setTextAlignment(ui::TextAlignment::Center);
  // The digit lies over the badge: a label's own white would cover its red.
  label->setBackgroundColor(ui::Color::clear());
  label->setHidden(true);
  content.addSubview(label);
}

}  // namespace

// ---- SECY

DBTUser SECY::getSecyInfo() {
  DBTUser user;
  user.uid = static_cast<std::int32_t>(secyUid());
  user.imid = user.uid;
  user.nickname = "Zorva小秘书";
  user.signature = "手机Zorva小助理，任何问题帮助你^_^";
  user.birthday = "19920101";
  user.exp = 4185;
  user.portraitUrl = std::string("http://") + kPortraitName;
  return user;
}

std::string SECY::greeting(int index) {
  switch (index) {
    case 0:
      return "很高兴认识你，欢迎使用手机Zorva。希望多提宝贵意见。\n 我的Zorva号是10，仅此一号，其他为冒充，请勿添加";
    case 1:
      return "你知道吗？你可以给好友发送文字、图片、语音留言，还可以直接免费通话";
    case 2:
      return fmt::format("[dyimg]{}{}[/dyimg]", updateHostSetting(), kGreetingPicturePath);
    default:
      return fmt::format("  00:15  [dyimg][dysnd]{}{}[/dysnd][/dyimg]", updateHostSetting(), kGreetingVoicePath);
  }
}

void SECY::initSECYToDB(DBCenter& store) {
  store.AddFriend(getSecyInfo());
  if (!store.ReadParam(kFirstSendParam)) {
    if (Utils::isFirstBoot(false)) pushFirstLoginMsg(store);
    store.WriteParam(kFirstSendParam, std::string("no"));
  }
  // The portrait: the application image as JPEG, under the name its address ends with.
  if (const auto image = ui::Image::named("icon_common_face_mishu.png")) {
    if (const auto jpeg = ui::encodeJpeg(image->bitmap(), 1.0)) store.SaveDBImage(kPortraitName, *jpeg);
  }
}

void SECY::pushFirstLoginMsg(DBCenter& store) {
  for (int i = 0; i < 4; ++i) sendMsgToUser(store, greeting(i), 0);
  store.UpdateUnreadMsgCount(4, static_cast<std::int32_t>(secyUid()));
}

void SECY::sendMsgToUser(DBCenter& store, const std::string& text, std::int32_t state) {
  storeLocalMessage(store, text, static_cast<std::int32_t>(secyUid()), store.ownUid(), state);
}

void SECY::sendMsgToSecy(DBCenter& store, const std::string& text, std::int32_t state) {
  storeLocalMessage(store, text, store.ownUid(), static_cast<std::int32_t>(secyUid()), state);
}

void SECY::sendMsg(DBCenter& store) {
  sendMsgToSecy(store, "你好啊！Zorva小秘书为你服务！", 1);
  if (auto target = delegate.lock()) target->SECYToUi(nullptr);
}

void SECY::showSecyInfo(SwitchViewPort& nav) { nav.showFriendOrStrangerInfoViewByUid(static_cast<std::int32_t>(secyUid())); }

// ---- SECYCell

SECYCell::SECYCell(std::shared_ptr<DBCenter> store, std::weak_ptr<SwitchViewPort> nav)
    : ui::TableViewCell(ui::CellStyle::Default, "SECYCell"), store_(std::move(store)), nav_(std::move(nav)) {
  setFrame({{0, 0}, {320, 55}});
  setBackgroundColor(ui::style::color::surface);
  const DBTUser secretary = SECY::getSecyInfo();
  mBkImg_ = addPicture(contentView(), "icon_common_face_mishu.png");
  infoButton_ = std::make_shared<ui::Button>(mBkImg_->frame());
  infoButton_->addAction([this](ui::Control&) { onGetInfo(); }, ui::ControlEvent::TouchUpInside);
  contentView().addSubview(infoButton_);
  mName_ = addName(contentView(), secretary.nickname, 200);
  mSignature_ = std::make_shared<ui::Label>(ui::Rect{{62, 29}, {210, 20}});
  mSignature_->setFont(ui::Font::system(ui::style::fontSize::footnote));
  mSignature_->setTextColor(ui::style::color::textSecondary);
  mSignature_->setText(secretary.signature);
  contentView().addSubview(mSignature_);
  addCountBadge(contentView(), mCountBk_, mCount_);
}

void SECYCell::setCell() {
  const std::int32_t unread = store_ ? store_->GetUnreadMsgCountForUser(static_cast<std::int32_t>(SECY::secyUid())) : 0;
  const bool shown = unread > 0;
  mCount_->setHidden(!shown);
  mCountBk_->setHidden(!shown);
  if (shown) mCount_->setText(fmt::format("{}", unread));
}

void SECYCell::onGetInfo() {
  if (auto nav = nav_.lock()) SECY::showSecyInfo(*nav);
}

// ---- OnTopSearchUser

DBTUser OnTopSearchUser::info() {
  DBTUser user;
  user.uid = static_cast<std::int32_t>(secyUid());
  user.nickname = "找到更多好友";
  user.signature = "添加好友，就来找我吧";
  return user;
}

void OnTopSearchUser::initOnTopSearchUserToDB(DBCenter& store) { store.AddFriend(info()); }

void initFixedContacts(DBCenter& store) {
  SECY::initSECYToDB(store);
  OnTopSearchUser::initOnTopSearchUserToDB(store);
}

// ---- OnTopSearchUserCell

OnTopSearchUserCell::OnTopSearchUserCell(ImBiz& biz, std::shared_ptr<DBCenter> store)
    : ui::TableViewCell(ui::CellStyle::Default, "OnTopSearchUserCell"), biz_(biz), bizAlive_(biz.weak_from_this()), bizShared_(!bizAlive_.expired()), store_(std::move(store)) {
  setFrame({{0, 0}, {320, 55}});
  setBackgroundColor(ui::style::color::surface);
  icon_ = addPicture(contentView(), "icon_friends_add.png");
  name_ = addName(contentView(), OnTopSearchUser::info().nickname, 180);
  inviteNotificationLabel_ = std::make_shared<ui::Label>(ui::Rect{{62, 29}, {220, 20}});
  inviteNotificationLabel_->setFont(ui::Font::system(ui::style::fontSize::footnote));
  contentView().addSubview(inviteNotificationLabel_);
  addCountBadge(contentView(), totalInviteCountBackground_, totalInviteCountLabel_);
  setNotice(kIdleText, false);
}

OnTopSearchUserCell::~OnTopSearchUserCell() {
  if (listening_ && (!bizShared_ || !bizAlive_.expired())) biz_.removeListener(this);
}

void OnTopSearchUserCell::listen(std::int32_t uri) {
  biz_.addProtocolListener(std::shared_ptr<ImBizNotificationToUIDelegate>(shared_from_this(), this), {uri});
  listening_ = true;
}

void OnTopSearchUserCell::setNotice(const std::string& text, bool orange) {
  inviteNotificationLabel_->setText(text);
  inviteNotificationLabel_->setTextColor(orange ? kNoticeOrange : kNoticeGray);
}

void OnTopSearchUserCell::setCell() {
  const auto now = wallSeconds(*biz_.mainLoop().clock());
  const auto bound = store_->ReadParam(PhoneBook::kBoundPhoneParam);
  if (bound && !bound->empty() && biz_.state.loginedSuccess && now - last_search_phonebook_time > kPhoneBookSearchPeriod) {
    last_search_phonebook_time = now;
    listen(51);
    biz_.phoneBook().startSearchContact();
  }

  const auto invites = store_->GetInvitesList().value_or(std::vector<DBInviteInfo>{});
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "OnTopSearchUserCell Invite Count:{}", invites.size());
  int pending = 0, unread = 0, matched = 0;
  std::string matchedName;
  bool haveMatchedName = false;
  common_zorva_uid = 0;
  has_my_phone_uid = 0;
  const auto contacts = biz_.phoneBook().contactsCopy();
  for (const auto& invite : invites) {
    if (store_->IsFriend(invite.uid)) {
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "OnTopSearchUserCell One Invite Already friend uid:{}", invite.uid);
      continue;
    }
    if (invite.read_status == 0) {
      Utils::logf(LogModule::kUserList, LogLevel::kInfo, "OnTopSearchUserCell One Invite not readed uid:{}", invite.uid);
      ++unread;
      common_zorva_uid = invite.uid;
      for (const auto& contact : contacts) {
        if (contact.uid != invite.uid) continue;
        ++matched;
        if (!haveMatchedName) {
          matchedName = contact.name;
          haveMatchedName = true;
        }
      }
      if (!invite.inviteMsg.empty() && invite.inviteMsg.back() == kPhoneBookMarker) has_my_phone_uid = invite.uid;
    }
    if (invite.deal_status == 0) ++pending;
  }
  int newCount = 0;
  std::int32_t joinerUid = 0;
  std::string joinerName;
  for (const auto& contact : contacts) {
    if (contact.userStatus != 1 || contact.isNewZorvaReaded != 0) continue;
    ++newCount;
    joinerUid = contact.uid;
    joinerName = contact.name;
  }

  const auto total = store_->GetUnReadInvitesCount() + newCount;
  totalInviteCountLabel_->setHidden(total < 1);
  totalInviteCountBackground_->setHidden(total < 1);
  if (total >= 1) totalInviteCountLabel_->setText(fmt::format("{}", total));

  const auto named = [this](std::int32_t uid) {
    const auto user = store_->GetUserByUid(uid);
    if (user && !user->nickname.empty()) {
      setNotice(fmt::format(kNoticeRequest, user->nickname), true);
      return;
    }
    // The nickname is asked for; the line keeps its text until the answer.
    if (biz_.state.loginedSuccess) {
      listen(55);
      biz_.QueryImUserByUid({uid});
    }
  };
  if (matched >= 1) {
    setNotice(fmt::format(kNoticeRequest, matchedName), true);
  } else if (joinerUid != 0) {
    setNotice(fmt::format(kNoticeJoined, joinerName), true);
  } else if (has_my_phone_uid != 0) {
    named(has_my_phone_uid);
  } else if (unread >= 1) {
    named(common_zorva_uid);
  } else if (pending >= 1) {
    setNotice(fmt::format(kNoticePending, pending), false);
  } else {
    setNotice(kIdleText, false);
  }
}

void OnTopSearchUserCell::serviceEventNotificationHandler(std::int32_t code) {
  if (code == 10018) setCell();
}

void OnTopSearchUserCell::BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray& data) {
  if (uri != 55) return;
  for (const auto& element : data) {
    const auto* user = std::any_cast<DBTUser>(&element);
    if (!user || (user->uid != common_zorva_uid && user->uid != has_my_phone_uid)) continue;
    const auto stored = store_->GetUserByUid(user->uid);
    const std::string nickname = stored ? stored->nickname : user->nickname;
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "User Nickname Query From Server:{}", nickname);
    setNotice(fmt::format(kNoticeRequest, nickname), true);
    biz_.removeListener(this);
    listening_ = false;
  }
}

}  // namespace zorva::im
