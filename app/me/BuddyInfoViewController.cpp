#include "app/me/BuddyInfoViewController.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/account/PhoneBindingKit.h"
#include "app/me/LoginSheet.h"
#include "foundation/device/DisplayText.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Style.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "recordings/SocSignals.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/incoming/BizClient.h"
#include "store/DBCenter.h"
#include "widgets/DBUserIcon.h"

namespace zorva::app {

using namespace ui;

namespace {

constexpr Rect kPortraitFrame = Rect::make(15, 59, 70, 70);
constexpr double kTextLeft = 100;
constexpr double kButtonTop = 300;
// The right edge of the caption and signature lines.
constexpr double kLineRight = 305;
constexpr double kRecordingsTop = 146, kRecordingsHeight = 28, kRecordingsTouchMargin = 24;
constexpr double kFollowWidth = 76;

}  // namespace

BuddyInfoViewController::BuddyInfoViewController(Services services) : services_(std::move(services)) {}

BuddyInfoViewController::~BuddyInfoViewController() {
  if (countConnected_) SignalSocRecordingCountByUser::defaultInstance().disconnectAll(this);
  if (followConnected_) {
    SignalSocFollowAddAck::defaultInstance().disconnectAll(this);
    SignalSocFollowRemoveAck::defaultInstance().disconnectAll(this);
    SignalSocFollowListAck::defaultInstance().disconnectAll(this);
  }
  if (connected_ && services_.client) {
    QSigSlot::DisconnectAll(&services_.client->signalImUserInfoAck, this);
    QSigSlot::DisconnectAll(&services_.client->signalImUserDetailAck, this);
    QSigSlot::DisconnectAll(&services_.client->signalImUserImidAck, this);
    services_.client->signalFriendUserPicturesAck.disconnectAll(this);
    QSigSlot::DisconnectAll(&services_.client->signalRemoveMyPictureAck, this);
    QSigSlot::DisconnectAll(&services_.client->signalUploadGalleryImageFinished, this);
    services_.client->signalSmallPhotoDownloaded.disconnectAll(this);
    services_.client->signalPortrait1x1Ack.disconnectAll(this);
    services_.client->signalPortraitDownloaded.disconnectAll(this);
    QSigSlot::DisconnectAll(&services_.client->signalUpdatePortrait1X1Ack, this);
    QSigSlot::DisconnectAll(&services_.client->signalUpdateRemarkAck, this);
  }
  if (connected_ && services_.biz) services_.biz->removeListener(this);
  DBTUserUIRegistry::shared().removeDelegate(this);
}

std::int32_t BuddyInfoViewController::uid() const { return user_ ? user_->userInfo.uid : 0; }

bool BuddyInfoViewController::isSecretary() const { return uid() == DBCenter::kSecyUid; }

void BuddyInfoViewController::setUserUI(const std::shared_ptr<DBTUser_UI>& user) {
  const std::int32_t shown = uid();
  user_ = user;
  detailAnswered_ = false;
  if (!user_) return;
  if (services_.client && !connected_) {
    auto self = std::static_pointer_cast<BuddyInfoViewController>(shared_from_this());
    QSigSlot::Connect(&services_.client->signalImUserInfoAck, self, &BuddyInfoViewController::onInfoAck);
    QSigSlot::Connect(&services_.client->signalImUserDetailAck, self, &BuddyInfoViewController::onDetailAck);
    services_.client->signalMyInfoAck.connect(self, &BuddyInfoViewController::onMyInfoAck);
    QSigSlot::Connect(&services_.client->signalImUserImidAck, self, &BuddyInfoViewController::onImidAck);
    services_.client->signalFriendUserPicturesAck.connect(self, &BuddyInfoViewController::onPictures);
    QSigSlot::Connect(&services_.client->signalRemoveMyPictureAck, self, &BuddyInfoViewController::onPictureRemoved);
    QSigSlot::Connect(&services_.client->signalUploadGalleryImageFinished, self, &BuddyInfoViewController::onPictureAdded);
    services_.client->signalSmallPhotoDownloaded.connect(self, &BuddyInfoViewController::onThumbnail);
    services_.client->signalPortrait1x1Ack.connect(self, &BuddyInfoViewController::onPortraitAck);
    services_.client->signalPortraitDownloaded.connect(self, &BuddyInfoViewController::onPortraitDownloaded);
    QSigSlot::Connect(&services_.client->signalUpdatePortrait1X1Ack, self,
                      &BuddyInfoViewController::onOwnPortraitUpdated);
    QSigSlot::Connect(&services_.client->signalUpdateRemarkAck, self, &BuddyInfoViewController::onRemarkAck);
    if (services_.biz)
      services_.biz->addProtocolListener(self, {pb::ZProto_TypeImBuddyAdded, pb::ZProto_TypeImRemoveBuddyAck,
                                                pb::ZProto_TypeImMoveToBlackAck, pb::ZProto_TypeImUserStatusAck,
                                                pb::ZProto_TypeImUserStatusChange});
    connected_ = true;
  }
  // The number of the user's recordings: what the cache holds from before, until the service tells.
  if (uid() != shown) recordingCount_.reset();
  if (!isSecretary()) {
    if (auto stored = services_.storedRecordingCount ? services_.storedRecordingCount(uid()) : std::nullopt)
      recordingCount_ = stored;
    if (!countConnected_) {
      SignalSocRecordingCountByUser::defaultInstance().connect(
          std::static_pointer_cast<BuddyInfoViewController>(shared_from_this()), &BuddyInfoViewController::onRecordingCount);
      countConnected_ = true;
    }
    if (services_.askRecordingCount) services_.askRecordingCount(uid());
  }
  // Whom he follows, who follows him, and whether the account follows him.
  if (uid() != shown) followed_.reset();
  if (!followConnected_) {
    auto self = std::static_pointer_cast<BuddyInfoViewController>(shared_from_this());
    SignalSocFollowAddAck::defaultInstance().connect(self, &BuddyInfoViewController::onFollowAdded);
    SignalSocFollowRemoveAck::defaultInstance().connect(self, &BuddyInfoViewController::onFollowRemoved);
    SignalSocFollowListAck::defaultInstance().connect(self, &BuddyInfoViewController::onFollowList);
    followConnected_ = true;
  }
  if (social_) {
    social_->show(isSecretary() ? 0 : uid());
    social_->askAgain();
  }
  // The secretary's record is the application's own: nothing is asked for it.
  album_.clear();
  if (!isSecretary() && services_.client) {
    services_.client->queryImUserInfo(uid());
    services_.client->queryImid(uid());
    // The own details come with the own information (a details request for the own uid is not sent).
    if (isSelf() && services_.biz && services_.biz->state.loginedSuccess)
      services_.biz->getMyInfo();
    else
      services_.client->queryImUserDetail(uid());
    if (auto store = DBCenter::installed()) album_ = store->GetPhotoAlbumByUid(uid());
    services_.client->queryFriendUserPicturesWithUid(uid());
    // A user new to the page: his portrait's address is asked, so a portrait he changed while the
    // device heard nothing of it is fetched (onPortraitAck) instead of the stored one staying.
    if (uid() != shown) services_.client->queryPortraitUrl(uid());
    // The portrait: read when the device has it, else fetched; a fetch already under way for the
    // user (the buddy list's) tells this page too when it ends.
    DBTUserUIRegistry::shared().addDelegate(std::static_pointer_cast<BuddyInfoViewController>(shared_from_this()), uid());
    user_->readDBTUser_UIIcon(true);
  }
  if (isViewLoaded()) refresh();
}

void BuddyInfoViewController::onInfoAck(std::int32_t /*result*/, std::int32_t answered) {
  if (answered == uid()) reloadRow();
}

void BuddyInfoViewController::onDetailAck(std::int32_t /*result*/, std::int32_t answered) {
  if (answered != uid()) return;
  detailAnswered_ = true;
  reloadRow();
}

void BuddyInfoViewController::onMyInfoAck(std::int32_t /*result*/, const DBTUser& own) {
  if (own.uid != uid() || !isSelf()) return;
  detailAnswered_ = true;
  reloadRow();
}

bool BuddyInfoViewController::isSelf() const {
  return services_.client && uid() != 0 && uid() == services_.client->loginUid();
}

void BuddyInfoViewController::onImidAck() { reloadRow(); }

void BuddyInfoViewController::onRemarkAck(std::int32_t answered) {
  if (answered == uid()) reloadRow();
}

void BuddyInfoViewController::BizNotificationToUI(std::int32_t /*result*/, std::int32_t /*uri*/,
                                                  const BizDataArray& /*data*/) {
  // The store holds the buddies as the answer left them, the buddy list the presence it brought.
  if (isViewLoaded()) refresh();
}

void BuddyInfoViewController::reloadRow() {
  if (!user_) return;
  auto store = DBCenter::installed();
  if (!store) return;
  if (auto row = store->GetUserByUid(uid())) user_->userInfo = *row;
  if (isViewLoaded()) refresh();
}

void BuddyInfoViewController::onPictures(std::int32_t result, const pb::FriendUserPicturesAck& ack) {
  // The first owner of the answer, when it is the user shown: the album, stored and on show.
  if (result != 0 || ack.infolist_size() == 0 || static_cast<std::int32_t>(ack.infolist(0).uid()) != uid()) return;
  std::vector<PhotoAlbumOnePicture> received;
  for (const auto& item : ack.infolist(0).itemlist()) {
    const bool seen = std::any_of(received.begin(), received.end(),
                                  [&](const auto& picture) { return picture.pictureId == item.pictureid(); });
    if (item.pictureid() == kPortraitPictureId || seen) continue;
    received.push_back({item.pictureid(), item.verificationstatus()});
  }
  if (auto store = DBCenter::installed()) store->UpdatePhotoAlbumByUid(uid(), received);
  // Merged into the pictures on show: those the answer keeps stay in their places with their new
  // review state and the new ones follow, as the stored album orders them; the album screen, which
  // a place opens by its index, reads that stored album. A picture the answer no longer holds goes:
  // kept, it would shift every later place onto another picture there.
  std::vector<PhotoAlbumOnePicture> merged;
  for (const auto& shown : album_) {
    const auto kept = std::find_if(received.begin(), received.end(),
                                   [&](const auto& picture) { return picture.pictureId == shown.pictureId; });
    if (kept != received.end()) merged.push_back(*kept);
  }
  for (const auto& picture : received) {
    const bool shown = std::any_of(merged.begin(), merged.end(),
                                   [&](const auto& other) { return other.pictureId == picture.pictureId; });
    if (!shown) merged.push_back(picture);
  }
  album_ = std::move(merged);
  showAlbum();
}

void BuddyInfoViewController::onPictureRemoved(std::int32_t pictureId) {
  // The service removed one of the own pictures (the album screen asked): the strip drops it, so
  // its places open the pictures the album screen still holds. Picture ids are unique across users.
  const auto removed = std::erase_if(album_, [&](const auto& picture) { return picture.pictureId == pictureId; });
  if (removed != 0) showAlbum();
}

void BuddyInfoViewController::onPictureAdded(std::int32_t pictureId) {
  // The album screen added a picture to the own album and the service took it (the store holds it
  // now, after the others): the strip takes it at the end, where the album screen has it too, so the
  // person sees it on coming back. A failed upload left the store as it was and changes nothing.
  auto store = DBCenter::installed();
  if (!store || uid() == 0) return;
  const auto shown = [&](const PhotoAlbumOnePicture& picture) { return picture.pictureId == pictureId; };
  if (std::any_of(album_.begin(), album_.end(), shown)) return;
  const auto stored = store->GetPhotoAlbumByUid(uid());
  const auto added = std::find_if(stored.begin(), stored.end(), shown);
  if (added == stored.end()) return;
  album_.push_back(*added);
  showAlbum();
}

void BuddyInfoViewController::showAlbum() {
  if (thumbnails_.empty()) return;
  for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
    const bool shown = i < album_.size();
    thumbnails_[i]->setHidden(!shown);
    reviews_[i]->setHidden(!shown);
    albumOpeners_[i]->setHidden(!shown);
    if (!shown) continue;
    const auto& picture = album_[i];
    reviews_[i]->setText(picture.verificationStatus == 0 ? kUnderReview
                                                         : picture.verificationStatus == 2 ? kRejected : "");
    const auto file = Utils::getLocalAlbumFilePath(uid(), picture.pictureId, "small");
    auto image = Image::fromFile(file);
    thumbnails_[i]->setImage(image ? image : Image::named("icon_conv_img_downloading.png"));
    if (!image && services_.client)
      services_.client->downloadSmallPhotoWithUid(uid(), picture.pictureId, static_cast<std::int32_t>(i));
  }
}

void BuddyInfoViewController::onPortraitAck(std::int32_t /*result*/, const BizDataArray& data) {
  // The shown user's portrait address: its picture is fetched (the facade fetches the own one itself).
  for (const auto& element : data) {
    const auto* row = std::any_cast<DBTUser>(&element);
    if (!row || row->uid != uid() || row->uid == services_.client->loginUid()) continue;
    services_.client->downloadPortraitWithUid(row->uid, row->portraitUrl);
  }
}

void BuddyInfoViewController::onPortraitDownloaded(bool ok, std::int32_t owner) {
  if (ok && owner == uid()) showStoredPortrait();
}

void BuddyInfoViewController::portraitFetched(DBTUser_UI& user) {
  if (!user_ || user.userInfo.uid != uid() || !user.iconImage) return;
  user_->iconImage = user.iconImage;
  if (isViewLoaded()) refresh();
}

void BuddyInfoViewController::onOwnPortraitUpdated(std::int32_t result) {
  if (result == 0 && uid() != 0 && uid() == services_.client->loginUid()) showStoredPortrait();
}

// The picture of the stored row's portrait address, when the device has it.
void BuddyInfoViewController::showStoredPortrait() {
  auto store = DBCenter::installed();
  const auto row = store ? store->GetUserByUid(uid()) : std::nullopt;
  const auto file = row ? Utils::getLocalImageFilePath(row->portraitUrl) : std::nullopt;
  const auto bytes = file ? files::read(*file) : std::nullopt;
  if (!bytes || !user_) return;
  user_->iconImage = *bytes;
  if (isViewLoaded()) refresh();
}

void BuddyInfoViewController::onChangePortrait() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToTakePictureView();
}

void BuddyInfoViewController::onEditOwnProfile() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToBuddySettingView(uid());
}

void BuddyInfoViewController::onOpenAlbum(int index) {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToSelfPhotoAlbum(user_, index);
}

void BuddyInfoViewController::onThumbnail(bool ok, std::int32_t owner, std::int32_t index) {
  if (!ok || owner != uid() || index < 0 || static_cast<std::size_t>(index) >= album_.size() ||
      static_cast<std::size_t>(index) >= thumbnails_.size())
    return;
  if (auto image = Image::fromFile(Utils::getLocalAlbumFilePath(owner, album_[index].pictureId, "small")))
    thumbnails_[index]->setImage(image);
}

void BuddyInfoViewController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, 460));
  root->setBackgroundColor(style::color::page);
  title_ = makeLabel({}, kLoadingTitle, 18);
  back_ = makeButton({}, "返回");
  back_->addAction([this](Control&) { onBack(); }, ControlEvent::TouchUpInside);
  root->addSubview(makeTitleBar(title_, back_));

  portrait_ = std::make_shared<ImageView>(kPortraitFrame);
  root->addSubview(portrait_);
  name_ = makeLabel(Rect::make(kTextLeft, 62, 205, 26), "", 18);
  name_->setFont(Font::boldSystem(18));
  presence_ = makeLabel(Rect::make(kTextLeft, 94, 205, 20), "", 14, style::color::textSecondary);
  details_ = makeLabel(Rect::make(kTextLeft, 114, 205, 20), "", 14, style::color::textSecondary);
  signatureCaption_ = makeLabel(Rect::make(15, 150, 150, 20), "个性签名", 14, style::color::textSecondary);
  // The user's recordings, on the caption's line, flush with its right edge (showRecordingCount
  // sizes it to its title); a margin on its left widens what a finger can hit.
  recordings_ = std::make_shared<Button>(Rect::make(kLineRight - 120, kRecordingsTop, 120, kRecordingsHeight));
  recordings_->contentEdgeInsets.left = kRecordingsTouchMargin;
  recordings_->setTitle(kRecordingsTitle, ControlState::Normal);
  recordings_->setTitleColor(style::color::link, ControlState::Normal);
  recordings_->setTitleColor(style::color::textSecondary, ControlState::Disabled);
  recordings_->titleLabel().setFont(Font::system(14));
  recordings_->titleLabel().setTextAlignment(TextAlignment::Right);
  recordings_->addAction([this](Control&) { onRecordings(); }, ControlEvent::TouchUpInside);
  root->addSubview(recordings_);
  // Whom the user follows and his fans, on the same line left of his recordings.
  social_ = std::make_shared<SocialCounts>(services_.social, services_.facade);
  social_->addTo(*root);
  // Following him: at the right of his name.
  follow_ = std::make_shared<Button>(Rect::make(kLineRight - kFollowWidth, 62, kFollowWidth, 28));
  follow_->setTitle(kFollowTitle, ControlState::Normal);
  follow_->setTitleColor(style::color::link, ControlState::Normal);
  follow_->titleLabel().setFont(Font::system(14));
  follow_->layer().borderWidth = 1;
  follow_->layer().borderColor = style::color::link;
  follow_->layer().cornerRadius = 14;
  follow_->setHidden(true);
  follow_->addAction([this](Control&) { onFollow(); }, ControlEvent::TouchUpInside);
  root->addSubview(follow_);
  signature_ = makeLabel(Rect::make(15, 170, 290, 40), "", 15);
  signature_->setNumberOfLines(2);
  for (const auto& label : {name_, presence_, details_, signatureCaption_, signature_}) root->addSubview(label);

  chat_ = makeButton(Rect::make(20, kButtonTop, 135, 40), kChatTitle, "btn_register_green.png", "btn_register_green_down.png");
  chat_->addAction([this](Control&) { onChat(); }, ControlEvent::TouchUpInside);
  call_ = makeButton(Rect::make(165, kButtonTop, 135, 40), kCallTitle, "btn_register_green.png", "btn_register_green_down.png");
  call_->addAction([this](Control&) { onCall(); }, ControlEvent::TouchUpInside);
  add_ = makeButton(Rect::make(20, kButtonTop + 52, 280, 40), kAddTitle, "btn_register_green.png", "btn_register_green_down.png");
  add_->addAction([this](Control&) { onAddBuddy(); }, ControlEvent::TouchUpInside);
  // The album strip: the first pictures of the user's album, with their review state.
  for (int i = 0; i < kAlbumStripSize; ++i) {
    auto thumbnail = std::make_shared<ImageView>(Rect::make(15 + 72 * i, 216, 60, 60));
    thumbnail->setContentMode(ContentMode::ScaleAspectFit);
    thumbnail->setHidden(true);
    auto review = makeLabel(Rect::make(15 + 72 * i, 278, 60, 16), "", 12, style::color::textSecondary);
    review->setHidden(true);
    // A tap on a picture or its state opens the album there.
    auto open = std::make_shared<Button>(Rect::make(15 + 72 * i, 216, 60, 78));
    open->addAction([this, i](Control&) { onOpenAlbum(i); }, ControlEvent::TouchUpInside);
    root->addSubview(thumbnail);
    root->addSubview(review);
    root->addSubview(open);
    thumbnails_.push_back(thumbnail);
    reviews_.push_back(review);
    albumOpeners_.push_back(open);
  }
  // The own profile: a new portrait.
  portraitChange_ = makeButton(Rect::make(20, kButtonTop, 280, 40), kPortraitTitle, "btn_register_green.png",
                               "btn_register_green_down.png");
  portraitChange_->addAction([this](Control&) { onChangePortrait(); }, ControlEvent::TouchUpInside);
  editOwn_ = makeButton(Rect::make(20, kButtonTop + 52, 280, 40), kEditTitle, "btn_register_green.png",
                        "btn_register_green_down.png");
  editOwn_->addAction([this](Control&) { onEditOwnProfile(); }, ControlEvent::TouchUpInside);
  // A buddy's place of 加为好友 holds the remark and the removal.
  remark_ = makeButton(Rect::make(20, kButtonTop + 52, 135, 40), kRemarkTitle, "btn_register_green.png",
                       "btn_register_green_down.png");
  remark_->addAction([this](Control&) { onRemark(); }, ControlEvent::TouchUpInside);
  delete_ = makeButton(Rect::make(165, kButtonTop + 52, 135, 40), kDeleteTitle, "btn_register_green.png",
                       "btn_register_green_down.png");
  delete_->addAction([this](Control&) { onDelete(); }, ControlEvent::TouchUpInside);
  black_ = makeButton(Rect::make(20, kButtonTop + 104, 280, 40), kBlackTitle, "btn_register_green.png",
                      "btn_register_green_down.png");
  black_->addAction([this](Control&) { onBlackList(); }, ControlEvent::TouchUpInside);
  for (const auto& button : {chat_, call_, add_, remark_, delete_, black_, portraitChange_, editOwn_}) {
    button->setTitleColor(Color::white(), ControlState::Normal);
    root->addSubview(button);
  }
  setView(root);
  if (user_) {
    social_->show(isSecretary() ? 0 : uid());
    social_->askAgain();
  }
  refresh();
  showAlbum();
}

void BuddyInfoViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Back from the add-buddy screen the user may be a buddy now; back from the own profile's editor
  // the stored row holds the edit.
  if (isSelf()) reloadRow();
  refresh();
}

void BuddyInfoViewController::refresh() {
  if (!user_ || !title_) return;
  const auto& info = user_->userInfo;
  title_->setText(info.imid != 0 ? fmt::format("Zorva:{}", info.imid) : std::string(kLoadingTitle));
  name_->setText(info.remark.empty() ? info.nickname
                                     : (info.nickname.empty() ? info.remark : fmt::format("{}({})", info.remark, info.nickname)));
  const DBTUser_UI& listed = presenceSource();
  std::string presence;
  if (isSecretary() || listed.status) presence = isSecretary() || listed.isOnline() ? kOnlineText : kOfflineText;
  if (!listed.curChannelName.empty()) presence += (presence.empty() ? "" : "  ") + std::string("在 ") + listed.curChannelName;
  presence_->setText(presence);
  signature_->setText(info.signature.empty() ? std::string(kNoSignature) : info.signature);
  details_->setText(detailsText());

  std::shared_ptr<const Image> portrait;
  if (isSecretary()) portrait = Image::named("icon_common_face_mishu.png");
  if (!portrait && user_->iconImage) portrait = DBUserIcon::portraitFromBytes(*user_->iconImage);
  if (!portrait) portrait = DBUserIcon::defaultPortrait(info.gender);
  portrait_->setImage(DBUserIcon::createRoundedRectImage(portrait, kPortraitFrame.size));

  // The secretary is written to but neither called nor asked; a buddy is not asked again.
  const bool buddy = services_.isBuddy && services_.isBuddy(info.uid);
  // The own profile offers nothing but its album.
  const bool self = isSelf();
  chat_->setHidden(self);
  call_->setHidden(isSecretary() || self);
  add_->setHidden(isSecretary() || buddy || self);
  remark_->setHidden(isSecretary() || !buddy);
  delete_->setHidden(isSecretary() || !buddy);
  black_->setHidden(isSecretary() || self);
  portraitChange_->setHidden(!self);
  editOwn_->setHidden(!self);
  recordings_->setHidden(isSecretary());
  showRecordingCount();
  showFollow();
}

void BuddyInfoViewController::showRecordingCount() {
  if (!recordings_) return;
  recordings_->setTitle(recordingCount_ ? fmt::format("{} {}", kRecordingsTitle, *recordingCount_)
                                        : std::string(kRecordingsTitle),
                        ControlState::Normal);
  const double width = recordings_->sizeThatFits(Size{}).width;
  recordings_->setFrame(Rect::make(kLineRight - width, kRecordingsTop, width, kRecordingsHeight));
  if (social_) social_->placeEndingAt(kLineRight - width + kRecordingsTouchMargin - 14, kRecordingsTop, kRecordingsHeight);
}

bool BuddyInfoViewController::canFollow() const {
  const bool signedIn = services_.biz && services_.biz->state.loginedSuccess && !services_.biz->state.is_guest;
  return user_ && signedIn && !isSelf() && !isSecretary() && services_.social.setFollowed;
}

void BuddyInfoViewController::showFollow() {
  if (!follow_) return;
  if (canFollow() && !followed_ && services_.social.followed) followed_ = services_.social.followed(uid());
  const bool shown = canFollow() && followed_.has_value();
  follow_->setHidden(!shown);
  if (shown) follow_->setTitle(*followed_ ? kUnfollowTitle : kFollowTitle, ControlState::Normal);
  // The name keeps clear of the button.
  name_->setFrame(Rect::make(kTextLeft, 62, shown ? kLineRight - kFollowWidth - 6 - kTextLeft : 205, 26));
}

void BuddyInfoViewController::onFollow() {
  if (!canFollow() || !followed_) return;
  services_.social.setFollowed(uid(), !*followed_);
}

void BuddyInfoViewController::onFollowAdded(const bool& ok, const std::int32_t& peer) { onFollowAnswer(ok, peer, true); }

void BuddyInfoViewController::onFollowRemoved(const bool& ok, const std::int32_t& peer) { onFollowAnswer(ok, peer, false); }

// A follow or an unfollow of the shown user answered: the button follows it, and his fans are
// asked again (one more, or one fewer).
void BuddyInfoViewController::onFollowAnswer(bool ok, std::int32_t peer, bool follow) {
  if (!user_ || peer != uid()) return;
  if (!ok) {
    Toaster::showWarning(follow ? kFollowFailed : kUnfollowFailed);
    return;
  }
  followed_ = follow;
  showFollow();
  if (social_) social_->askAgain();
}

void BuddyInfoViewController::onFollowList() {
  // The account's follow list came: whether it follows the user is known now.
  followed_.reset();
  showFollow();
}

void BuddyInfoViewController::onRecordingCount(const std::int32_t& answered, const std::int32_t& count) {
  if (!user_ || answered != uid()) return;
  recordingCount_ = count;
  showRecordingCount();
}

void BuddyInfoViewController::onRecordings() {
  if (!user_ || isSecretary()) return;
  auto* facade = services_.facade ? services_.facade() : nullptr;
  if (!facade) return;
  // The own recordings are the recordings page's own list; anyone else's have a page of their own.
  if (isSelf()) {
    facade->switchToRecordingViewControllerOnMyTab(false);
  } else {
    facade->switchToHisRecordingListView(uid());
  }
}

const DBTUser_UI& BuddyInfoViewController::presenceSource() const {
  // A page opened from a search holds a record of its own, which no presence notice reaches.
  const auto listed = services_.listedUser ? services_.listedUser(uid()) : nullptr;
  return listed ? *listed : *user_;
}

std::string BuddyInfoViewController::detailsText() const {
  const auto& info = user_->userInfo;
  std::string text;
  // The age reads "正在读取..." until the details arrive; a user who gave no birthday shows none.
  if (!info.birthday.empty() || (!detailAnswered_ && !isSecretary())) {
    const std::string age = Utils::getDisplayAge(info.birthday);
    text = age.empty() || age == Utils::kReadingPlaceholder ? age : age + "岁";
  }
  if (info.province != 0 || info.city != 0) {
    if (auto place = services_.placeName ? services_.placeName(info.province, info.city) : std::nullopt)
      text += (text.empty() ? "" : "  ") + *place;
  }
  return text;
}

void BuddyInfoViewController::onChat() {
  auto* facade = services_.facade ? services_.facade() : nullptr;
  if (!facade) return;
  // Opened from the chat with this user: back to that chat rather than a second one over it.
  if (auto* nav = navigationController()) {
    const auto& stack = nav->viewControllers();
    for (std::size_t i = 1; i < stack.size(); ++i) {
      if (stack[i].get() != this) continue;
      auto* below = stack[i - 1].get();
      auto* chat = dynamic_cast<SwitchableScreen*>(below);
      if (chat && below->isKindOf("ConversationController") && chat->mFriendUid() == uid()) {
        facade->popAndShowViewFromStack();
        return;
      }
    }
  }
  facade->switchToTalkView(uid());
}

void BuddyInfoViewController::onCall() {
  Utils::logf(LogModule::kPhoneCall, LogLevel::kInfo, "call {} from the profile", uid());
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToCallView(uid(), true);
}

void BuddyInfoViewController::onAddBuddy() {
  // A user who has asked first is answered, as the request list and the chat answer him: a request
  // of our own would leave his invitation (and its code) unanswered and still pending in the list.
  auto store = DBCenter::installed();
  if (store && store->GetInviteInfoForUser(uid())) {
    agreeSheet_ = std::make_shared<ActionSheet>(kAgreeSheetTitle,
                                                std::static_pointer_cast<BuddyInfoViewController>(shared_from_this()),
                                                std::string("取消"), std::string("同意"));
    agreeSheet_->showInView(view());
    return;
  }
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToAddBuddyView(uid());
}

void BuddyInfoViewController::onRemark() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->switchToRemarkView(uid());
}

void BuddyInfoViewController::onDelete() {
  auto self = std::static_pointer_cast<BuddyInfoViewController>(shared_from_this());
  auto question = std::make_shared<AlertView>(kDeleteQuestion, "", self, std::string("取消"),
                                              std::vector<std::string>{"确定"});
  question->show();
}

void BuddyInfoViewController::clickedButtonAtIndex(AlertView& alert, int index) {
  if (alert.title() != kDeleteQuestion || index == alert.cancelButtonIndex() || !services_.biz) return;
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "remove buddy {} from the profile", uid());
  services_.biz->removeBuddy(uid());
}

void BuddyInfoViewController::onBlackList() {
  if (!services_.biz) return;
  if (!services_.biz->state.loginedSuccess || services_.biz->state.is_guest) {
    loginSheet_ = showLoginSheet(std::static_pointer_cast<BuddyInfoViewController>(shared_from_this()), view());
    return;
  }
  Utils::logf(LogModule::kUserList, LogLevel::kInfo, "black list {} from the profile", uid());
  services_.biz->MoveToBlacklist(uid());
}

void BuddyInfoViewController::didDismissWithButtonIndex(ActionSheet& sheet, int index) {
  if (sheet.title() == kAgreeSheetTitle) {
    auto keep = std::move(agreeSheet_);  // the sheet lives until this call returns
    if (sheet.buttonTitleAtIndex(index) != "同意" || !services_.biz || !services_.biz->IsOnline(true)) return;
    Utils::logf(LogModule::kUserList, LogLevel::kInfo, "agree to the invitation of {} from the profile", uid());
    services_.biz->acceptAddBuddyRequest(uid(), true);
    return;
  }
  if (sheet.title() != kLoginSheetTitle) return;
  auto keep = std::move(loginSheet_);  // the sheet lives until this call returns
  answerLoginSheet(sheet, index, services_.facade ? services_.facade() : nullptr);
}

void BuddyInfoViewController::onBack() {
  if (auto* facade = services_.facade ? services_.facade() : nullptr) facade->popAndShowViewFromStack();
}

}  // namespace zorva::app
