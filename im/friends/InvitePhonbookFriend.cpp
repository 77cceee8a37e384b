#include "im/friends/InvitePhonbookFriend.h"

#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/Toaster.h"

namespace zorva::im {

using namespace ui;

namespace {

std::shared_ptr<SmsComposer>& installedComposer() {
  static std::shared_ptr<SmsComposer> composer;
  return composer;
}

}  // namespace

std::shared_ptr<SmsComposer> SmsComposer::shared() { return installedComposer(); }
void SmsComposer::setShared(std::shared_ptr<SmsComposer> composer) { installedComposer() = std::move(composer); }

InvitePhonbookFriend::InvitePhonbookFriend(FriendServices services, std::string downloadPage)
    : ViewController("InvitePhonbookFriend"), services_(std::move(services)), downloadPage_(std::move(downloadPage)) {}

std::string InvitePhonbookFriend::invitationText() const {
  return "发现个好东西，手机Zorva，可以不花钱打电话。点此安装并加我为好友：" + downloadPage_ + " 装完给我打个Zorva电话啊！";
}

void InvitePhonbookFriend::loadView() {
  auto root = friendsRootView();
  root->addSubview(friendsTitleBar("邀请好友", [this] { backButtonPressed(); }));
  auto card = std::make_shared<View>(Rect::make(10, 60, 300, 110));
  card->setBackgroundColor(style::color::surface);
  card->layer().cornerRadius = style::radius::medium;
  friendNameLabel_ = friendsLabel(Rect::make(14, 12, 272, 24), "", style::fontSize::headline, style::color::text);
  friendNameLabel_->setFont(Font::boldSystem(style::fontSize::headline));
  friendMobileLabel_ = friendsLabel(Rect::make(14, 44, 272, 20), "", style::fontSize::body, style::color::textSecondary);
  friendStatusLabel_ = friendsLabel(Rect::make(14, 74, 272, 20), "", style::fontSize::footnote, style::color::notice);
  card->addSubview(friendNameLabel_);
  card->addSubview(friendMobileLabel_);
  card->addSubview(friendStatusLabel_);
  inviteButton_ = friendsButton(Rect::make(10, 190, 300, 44), "发短信邀请TA");
  inviteButton_->addAction([this](Control&) { sendSMSButtonPressed(); }, ControlEvent::TouchUpInside);
  root->addSubview(card);
  root->addSubview(inviteButton_);
  setView(root);
}

void InvitePhonbookFriend::viewDidLoad() {
  view().setBackgroundPattern(Image::named("zorva_win_bg.png"));
  for (auto [state, name] : {std::pair{ControlState::Normal, "btn_register_green.png"},
                             std::pair{ControlState::Highlighted, "btn_register_green_down.png"}})
    inviteButton_->setBackgroundImage(Image::named(name)->stretchable(12, 0), state);
  inviteButton_->setTitleColor(Color::white(), ControlState::Normal);
}

void InvitePhonbookFriend::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  friendNameLabel_->setText(contact_.name);
  friendMobileLabel_->setText(contact_.phone);
  switch (contact_.userStatus) {
    case 0: friendStatusLabel_->setText("尚未安装手机Zorva"); break;
    case 1: friendStatusLabel_->setText("已经安装手机Zorva"); break;
    case 2: friendStatusLabel_->setText("已经成为好友"); break;
    default: break;
  }
}

void InvitePhonbookFriend::backButtonPressed() {
  if (auto* nav = services_.navigator()) nav->switchFromInvitePhonebookFriend();
}

void InvitePhonbookFriend::sendSMSButtonPressed() { sendSMSToServer(contact_.phone, invitationText()); }

void InvitePhonbookFriend::sendSMSToServer(const std::string& number, const std::string& message) {
  auto composer = SmsComposer::shared();
  if (!composer || !composer->canSendText()) {
    Toaster::showWarning("终端不支持短信");
    return;
  }
  composer_ = composer;
  std::weak_ptr<InvitePhonbookFriend> weak = std::static_pointer_cast<InvitePhonbookFriend>(shared_from_this());
  composer->present(*this, {number}, message, [weak](int result) {
    if (auto self = weak.lock()) self->messageComposeDidFinish(result);
  });
}

void InvitePhonbookFriend::messageComposeDidFinish(int result) {
  // Both outcomes are short results, shown in the warning toast as the program's results are.
  Toaster::showWarning(result == SmsComposer::Sent ? "短信发送成功" : "短信发送失败");
  if (auto composer = std::move(composer_)) composer->dismiss();
}

}  // namespace zorva::im
