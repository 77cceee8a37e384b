#include "app/me/SelfSettingViewController.h"

#include <fmt/format.h>

#include "app/account/PhoneBindingKit.h"
#include "app/me/LoginSheet.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/ui/Style.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "recordings/SocSignals.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/DBTUser.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/DBUserIcon.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr Rect kOwnPortraitFrame = Rect::make(15, 59, 70, 70);
constexpr double kFirstEntryTop = 166;
constexpr double kEntryHeight = 36;
constexpr double kEntryGap = 5;

}  // namespace

SelfSettingViewController::SelfSettingViewController(Services services) : services_(std::move(services)) {}

SelfSettingViewController::~SelfSettingViewController() {
  if (services_.biz) services_.biz->removeListener(this);
  SignalSocRecordingCountByUser::defaultInstance().disconnectAll(this);
  if (leaveWait_) leaveWait_->invalidate();
}

void SelfSettingViewController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 411));
  root->setBackgroundColor(style::color::page);
  title_ = makeLabel({}, kTitle, 18);
  root->addSubview(makeTitleBar(title_, nullptr));

  portrait_ = std::make_shared<ImageView>(kOwnPortraitFrame);
  root->addSubview(portrait_);
  // The portrait and the name open the own profile, with the own album.
  ownProfile_ = std::make_shared<Button>(Rect::make(15, 59, 290, 95));
  ownProfile_->addAction([this](Control&) { onOwnProfile(); }, ControlEvent::TouchUpInside);
  name_ = makeLabel(Rect::make(100, 62, 205, 26), kGuestName, 18);
  name_->setFont(Font::boldSystem(18));
  number_ = makeLabel(Rect::make(100, 92, 205, 20), "", 14, style::color::textSecondary);
  signature_ = makeLabel(Rect::make(100, 114, 205, 20), "", 14, style::color::textSecondary);
  for (const auto& label : {name_, number_, signature_}) root->addSubview(label);
  root->addSubview(ownProfile_);
  // Whom the account follows and its fans, under the signature (over the profile's button).
  social_ = std::make_shared<SocialCounts>(services_.social, services_.facade);
  social_->addTo(*root);
  social_->placeFrom(100, 134, 20);

  const std::pair<const char*, void (SelfSettingViewController::*)()> entries[] = {
      {kMyRecordings, &SelfSettingViewController::onMyRecordings},
      {kSetPassword, &SelfSettingViewController::onSetPassword},
      {kBindPhone, &SelfSettingViewController::onBindPhone},
      {kAntiDisturb, &SelfSettingViewController::onAntiDisturb},
      {kFeedback, &SelfSettingViewController::onFeedback},
      {kSwitchAccount, &SelfSettingViewController::onSwitchAccount},
  };
  double top = kFirstEntryTop;
  for (const auto& [title, action] : entries) {
    auto button = std::make_shared<Button>(Rect::make(10, top, 300, kEntryHeight));
    button->setTitle(title, ControlState::Normal);
    button->setTitleColor(style::color::text, ControlState::Normal);
    button->titleLabel().setFont(Font::system(16));
    button->setBackgroundColor(style::color::surface);
    button->layer().cornerRadius = 6;
    button->addAction([this, action = action](Control&) { (this->*action)(); }, ControlEvent::TouchUpInside);
    root->addSubview(button);
    entries_.push_back(button);
    top += kEntryHeight + kEntryGap;
  }
  recordings_ = entries_.front();
  setView(root);
}

void SelfSettingViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<SelfSettingViewController>(shared_from_this());
  SignalSocRecordingCountByUser::defaultInstance().connect(self, &SelfSettingViewController::onRecordingCount);
  if (services_.biz) {
    services_.biz->addProtocolListener(self, {pb::ZProto_TypeLoginAck, pb::ZProto_TypeGuestLoginAck,
                                                 pb::ZProto_TypeImLoginAck, pb::ZProto_TypeMyInfoAck,
                                                 pb::ZProto_TypeImUserInfoAck, pb::ZProto_TypeQuitSessionAck});
  }
  refresh();
}

void SelfSettingViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  askOwnInfo();
  refresh();
  askRecordingCount();
  if (social_) social_->askAgain();
}

Button& SelfSettingViewController::entry(const std::string& title) {
  view();
  for (const auto& button : entries_)
    if (button->currentTitle() == title) return *button;
  return *entries_.front();
}

void SelfSettingViewController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray&) {
  if (uri == pb::ZProto_TypeQuitSessionAck) {
    if (leaveWait_) logoutNow();
    return;
  }
  // A login started meanwhile has its own link: nothing is logged out under it.
  if (uri == pb::ZProto_TypeLoginAck || uri == pb::ZProto_TypeGuestLoginAck) endLeaveWait();
  if (uri == pb::ZProto_TypeLoginAck && result == 0) askOwnInfo();
  if (isViewLoaded()) refresh();
  if (uri == pb::ZProto_TypeLoginAck && result == 0) {
    askRecordingCount();
    if (social_) social_->askAgain();
  }
}

void SelfSettingViewController::askRecordingCount() {
  // A guest owns no recordings: nothing is asked.
  if (shownUid_ == 0 || !services_.askRecordingCount) return;
  services_.askRecordingCount(shownUid_);
}

void SelfSettingViewController::onRecordingCount(const std::int32_t& uid, const std::int32_t& count) {
  if (uid == 0 || uid != shownUid_ || !recordings_) return;
  recordings_->setTitle(fmt::format("{} {}", kMyRecordings, count), ControlState::Normal);
}

void SelfSettingViewController::askOwnInfo() {
  auto& biz = services_.biz;
  if (!biz || !biz->state.loginedSuccess || biz->state.is_guest) return;
  const auto uid = DBMyInfo::sharedUid();
  if (uid == askedFor_) return;
  askedFor_ = uid;
  biz->getMyInfo();
}

SelfSettingViewController::OwnRecord SelfSettingViewController::storedOwnRecord(const ImBiz* biz) {
  OwnRecord record;
  const auto uid = DBMyInfo::sharedUid();
  if (!biz || biz->state.is_guest || uid <= DBCenter::kSecyUid) return record;
  record.uid = uid;
  auto info = DBMyInfo::ShareDBCenter();
  std::optional<DBTUser> row;
  if (auto store = DBCenter::installed()) row = store->GetUserByUid(uid);
  if (row) {
    record.name = row->nickname;
    record.imid = row->imid;
    record.signature = row->signature;
    record.gender = row->gender;
  }
  if (record.name.empty() && info) record.name = info->name().value_or("");
  if (record.imid == 0 && info) record.imid = info->imid();
  return record;
}

void SelfSettingViewController::refresh() {
  if (!name_) return;
  const auto own = services_.own ? services_.own() : storedOwnRecord(services_.biz.get());
  // Another account's number is not this one's.
  if (own.uid != shownUid_ && recordings_) recordings_->setTitle(kMyRecordings, ControlState::Normal);
  shownUid_ = own.uid;
  const bool account = own.uid != 0;
  name_->setText(account ? own.name : std::string(kGuestName));
  number_->setText(account && own.imid != 0 ? fmt::format("Zorva号：{}", own.imid) : std::string());
  signature_->setText(own.signature);
  // A guest follows nobody and has no fans.
  if (social_) social_->show(own.uid);
  portrait_->setImage(DBUserIcon::createRoundedRectImage(DBUserIcon::defaultPortrait(own.gender), kOwnPortraitFrame.size));
}

bool SelfSettingViewController::signedInOrAsk() {
  if (shownUid_ != 0) return true;
  loginSheet_ = showLoginSheet(std::static_pointer_cast<SelfSettingViewController>(shared_from_this()), view());
  return false;
}

void SelfSettingViewController::didDismissWithButtonIndex(ActionSheet& sheet, int index) {
  if (sheet.title() != kLoginSheetTitle) return;
  auto keep = std::move(loginSheet_);  // the sheet lives until this call returns
  answerLoginSheet(sheet, index, services_.facade ? services_.facade() : nullptr);
}

void SelfSettingViewController::onMyRecordings() {
  if (!signedInOrAsk()) return;
  if (auto* facade = services_.facade ? services_.facade() : nullptr)
    facade->switchToRecordingViewControllerOnMyTab(false);
}

void SelfSettingViewController::onSetPassword() {
  if (!signedInOrAsk()) return;
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToChangePassword(true);
}

void SelfSettingViewController::onBindPhone() {
  if (!signedInOrAsk()) return;
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToBindMobileView();
}

void SelfSettingViewController::onOwnProfile() {
  if (!signedInOrAsk() || !services_.biz) return;
  auto* facade = services_.facade ? services_.facade() : nullptr;
  if (!facade) return;
  // The profile page of the own record (the facade's way by uid leads back to this tab).
  DBTUser row;
  row.uid = shownUid_;
  if (auto store = DBCenter::installed())
    if (auto stored = store->GetUserByUid(shownUid_)) row = *stored;
  facade->switchToStrangerInfoView(DBTUser_UI::getDBTUser_UI(row, std::nullopt, *services_.biz));
}

void SelfSettingViewController::onAntiDisturb() {
  if (!signedInOrAsk()) return;
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToAntiDisturb();
}

void SelfSettingViewController::onFeedback() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToFeedbakcView(true);
}

void SelfSettingViewController::endLeaveWait() {
  if (leaveWait_) leaveWait_->invalidate();
  leaveWait_.reset();
}

void SelfSettingViewController::logoutNow() {
  endLeaveWait();
  if (services_.biz) services_.biz->logout();
}

void SelfSettingViewController::onSwitchAccount() {
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "switch account from {}", shownUid_);
  if (services_.regSwitchUser) services_.regSwitchUser(shownUid_);
  switchAccount();
}

void SelfSettingViewController::switchAccount() {
  // The account's channel goes with it: nothing of its room stays for the guest or the next login.
  // While the service is told of the channel's leave, the logout waits for its answer (a few
  // seconds at most), so the user's leave is settled before the account goes. An account the
  // service already logged out has no link to wait on: a wait would only log out the next login.
  const bool leaving = services_.userLoggingOut && services_.userLoggingOut();
  endLeaveWait();
  if (leaving && services_.biz && services_.biz->state.loginedSuccess && RunLoop::main()) {
    std::weak_ptr<SelfSettingViewController> weak = std::static_pointer_cast<SelfSettingViewController>(shared_from_this());
    leaveWait_ = RunLoop::main()->scheduleTimer(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(kLeaveAnswerWait)), false, [weak](Timer&) {
          if (auto self = weak.lock()) self->logoutNow();
        });
  } else {
    logoutNow();
  }
  askedFor_ = 0;
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToLoginView(true);
}

}  // namespace zorva::app
