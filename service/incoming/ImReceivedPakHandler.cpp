#include "service/incoming/ImReceivedPakHandler.h"

#include <mutex>
#include <utility>

#include "platform/RunLoop.h"
#include "service/biz/ImBiz.h"
#include "service/incoming/IncomingResult.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "store/channel/SubChannelBuffer.h"

namespace zorva {

using H = ImReceivedPakHandler;

namespace {

struct Entry {
  std::int32_t uri;
  H::Handler handler;
};

// clang-format off
constexpr Entry kEntries[] = {
    {8, &H::LoginAck}, {10, &H::MyInfoAck}, {12, &H::FavoriteAck}, {14, &H::GuildAck}, {15, &H::LoginEvent},
    {18, &H::JoinSessionAck}, {20, &H::SessionFaceAck}, {22, &H::SubsessionListAck},
    {24, &H::SubsessionListallAck}, {26, &H::SubsessionNamesAck}, {28, &H::SubsessionDetailAck},
    {29, &H::SubsessionDetailChanged}, {31, &H::SubsessionChanged}, {33, &H::SessionPwdAck},
    {35, &H::SubsessionUserListAck}, {37, &H::SessionUserInfoAck}, {39, &H::QuitSessionAck},
    {40, &H::SessionEvent}, {42, &H::SessionOnlineCountAck}, {43, &H::SessionMediaInfoChanged},
    {44, &H::IspTypeChanged}, {47, &H::SessionUserRoleChanged}, {48, &H::SessionUserCapabilityChanged},
    {49, &H::SessionTextLimitModeChanged}, {51, &H::ImLoginAck}, {52, &H::ImBuddyList},
    {55, &H::ImUserInfoAck}, {59, &H::ImBuddyRemarkAck}, {61, &H::ImMsgSendAck}, {62, &H::ImMsgReceivedReq},
    {65, &H::ImMsgPeerRead}, {66, &H::ImOfflineMsgReq}, {69, &H::ImUserInfoFromImidAck},
    {74, &H::ImUsersLocationAck}, {76, &H::ImAddBuddyAck}, {77, &H::ImAddBuddyResponseReq},
    {79, &H::ImBuddyAdded}, {81, &H::ImPhoneVerifyAck}, {85, &H::ImUserImidAck}, {86, &H::ImMsgSavedOnServer},
    {88, &H::ImUpdateRemarkAck}, {90, &H::UpdateMyInfoAck}, {92, &H::ImRemoveBuddyAck},
    {94, &H::ImUserDetailAck}, {97, &H::ImUserPortraitChanged}, {98, &H::ImUserInfoChanged},
    {101, &H::ImUpdateMyLocationAck}, {109, &H::ImMoveToBlackAck}, {110, &H::ImMsgReachedServer},
    {112, &H::Session1On1CallAck}, {113, &H::Session1On1CallResponse}, {115, &H::Session1On1CancelAck},
    {116, &H::Session1on1IncomingCallReq}, {119, &H::Session1On1JoinAck}, {122, &H::Session1On1Event},
    {123, &H::Session1On1MediaInfoChanged}, {136, &H::Session1On1PeerCapability},
    {138, &H::ChangePasswordAck}, {140, &H::RegisterAck},
    {157, &H::SessionMicqueueDisable}, {158, &H::SessionMicqueueDrag}, {159, &H::SessionMicqueueLeave},
    {160, &H::SessionMicqueueJoin}, {161, &H::SessionMicqueueKick}, {162, &H::SessionMicqueueKickAll},
    {163, &H::SessionMicqueueDoubleTime}, {164, &H::SessionMicqueueMute}, {165, &H::SessionMicqueueMove},
    {166, &H::SessionMicqueueTurn}, {167, &H::SessionMicqueueTimeout}, {168, &H::SessionMicqueueTop},
    {169, &H::SessionMicqueueNotify},
    {172, &H::ImUserStatusAck}, {173, &H::ImUserStatusChange}, {175, &H::FriendUserInfoAck},
    {177, &H::FriendUpdateMyInfoAck}, {179, &H::FriendUserPicturesAck}, {181, &H::FriendRemoveMyPictureAck},
    {183, &H::CheckAccountExistAck}, {185, &H::ImUserPortrait1X1Ack}, {187, &H::ImUpdateMyPortrait1X1Ack},
    {188, &H::ImUserPortrait1X1Changed}, {190, &H::ImBuddyVerifyAck}, {192, &H::ImMyBuddyVerifyAck},
    {194, &H::ImUpdateMyBuddyVerifyAck}, {196, &H::GetBindMobileAck}, {198, &H::SearchContactAck},
    {202, &H::LastLogoutQueryAck}, {208, &H::ImForumBannedNotify}, {210, &H::UpdateContactAck},
    {214, &H::UpdateIgnorePushAck}, {215, &H::ImUserInfoChangedNotify}, {219, &H::AppAddedNotify},
    {220, &H::AppRemovedNotify}, {222, &H::FlowerConfigNotify}, {224, &H::FlowerGiftNotify},
    {225, &H::FlowerSyncMyData}, {226, &H::FlowerChannelConfigNotify}, {227, &H::CardMicqueueNotify},
    {229, &H::GuestLoginAck}, {237, &H::QueryUserPassAck}, {240, &H::SingerCardPush},
    {242, &H::ClientConfigAck}, {243, &H::ImUserChannelChanged},
    {245, &H::ImQueryUserChannelAck}, {247, &H::ApplicationDownLink},
    {249, &H::SystemMessageInfo2Notify}, {251, &H::SessionUserSubsessionAck}, {252, &H::ForumInfoNotify},
    {254, &H::UpdateForumChatWindowStateAck}, {256, &H::SaveForumDisplayModeAck},
    {258, &H::GetForumDisplayModeAck}, {260, &H::ImForumMsgSendAck}, {261, &H::ImForumMsgReceivedReq},
    {263, &H::ImForumUnreadMsgCountNotify}, {264, &H::ImForumKickoutNotify}, {265, &H::ImForumIdNotify},
    {266, &H::ImForumAddForumReq}, {268, &H::ImForumAddForumAckRes}, {269, &H::JoinSessionReal},
    {270, &H::ImNewForumNotify}, {271, &H::ImRejectAddForumNotify}, {272, &H::ImForumDeleteNotify},
    {274, &H::ImForumGetUnreadMsgAck}, {276, &H::ImGetForumPropertyAck}, {277, &H::ImForumTailNotify},
    {278, &H::ImForumCardNickNotify},
};
// clang-format on

std::mutex sharedHandlerMutex;
std::shared_ptr<ImReceivedPakHandler> sharedHandler;

}  // namespace

std::shared_ptr<ImReceivedPakHandler> ImReceivedPakHandler::shareImReceivedPakHandler() {
  std::lock_guard lock(sharedHandlerMutex);
  if (!sharedHandler) {
    auto biz = ImBiz::shareImBiz();
    sharedHandler = std::make_shared<ImReceivedPakHandler>(*biz);
    biz->setIncomingHandler(sharedHandler);
  }
  return sharedHandler;
}

void ImReceivedPakHandler::setShared(std::shared_ptr<ImReceivedPakHandler> handler) {
  std::lock_guard lock(sharedHandlerMutex);
  sharedHandler = std::move(handler);
}

const std::array<H::Handler, H::kTableSize>& ImReceivedPakHandler::table() {
  static const std::array<Handler, kTableSize> built = [] {
    std::array<Handler, kTableSize> slots{};
    for (const auto& entry : kEntries) slots[static_cast<std::size_t>(entry.uri - kFirstUri)] = entry.handler;
    return slots;
  }();
  return built;
}

ImReceivedPakHandler::ImReceivedPakHandler(ImBiz& biz, IncomingServices services)
    : biz_(biz), services_(std::move(services)) {
  // Media of messages received before the last session are fetched again after each IM login.
  if (!services_.fetchMsgPicture) services_.fetchMsgPicture = [&biz] { biz.FetchMsgPicture(); };
}

bool ImReceivedPakHandler::hasHandler(std::int32_t uri) {
  const auto index = static_cast<std::uint32_t>(uri) - static_cast<std::uint32_t>(kFirstUri);
  return index < kTableSize && table()[index] != nullptr;
}

std::int32_t ImReceivedPakHandler::toHandler(const pb::ZProto& envelope, BizDataArray& data) {
  const auto index = static_cast<std::uint32_t>(envelope.uri()) - static_cast<std::uint32_t>(kFirstUri);
  if (index >= kTableSize) return incoming::kDrop;
  const Handler handler = table()[index];
  if (handler == nullptr) return incoming::kDrop;
  return (this->*handler)(envelope, data);
}

void ImReceivedPakHandler::resetFetchesAfterLogin(const std::string& account) {
  std::lock_guard lock(fetchMutex_);
  loginAccount_ = account;
  fetch_.fetchAllBuddyUserInfoOver = false;
  fetch_.fetchAllPortraitsInfoOver = false;
  fetch_.fetchRemarkInfoOver = false;
}

ImReceivedPakHandler::FetchState ImReceivedPakHandler::fetchState() const {
  std::lock_guard lock(fetchMutex_);
  return fetch_;
}

void ImReceivedPakHandler::onMain(std::function<void()> work) const { RunLoop::performOnMain(std::move(work), true); }

std::int32_t ImReceivedPakHandler::ownUid() const {
  return DBMyInfo::sharedUid();
}

std::int32_t ImReceivedPakHandler::nowUnix() const {
  const auto wall = biz_.mainLoop().clock()->wallNow();
  return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(wall.time_since_epoch()).count());
}

std::shared_ptr<DBTSubchannel> ImReceivedPakHandler::editSubchannel(
    std::int32_t sid, const std::function<void(DBTSubchannel&)>& change) {
  auto& buffer = DBCenter::ShareDBCenter()->subChannels();
  // A buffered record is replaced by a changed copy (the main thread may be reading it); a new one
  // gets its id and is complete before anyone sees it.
  if (auto edited = buffer.replaceSubchannel(sid, change)) return edited;
  auto record = buffer.newSubchannel();
  buffer.setSid(record, sid, change);
  return record;
}

}  // namespace zorva
