// The chat header: the presence line, the channel bar, the add-buddy, call and profile buttons,
// leaving edit mode and the screen; and the one-to-one screen's own loading.

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "im/chat/BaseConversationController.h"
#include "im/chat/ChatPorts.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/envelope/ZorvaCsEnums.pb.h"
#include "im/buddy/SectionInfo.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/statistics/HttpStatisticUtil.h"
#include "store/DBCenter.h"
#include "widgets/ViewHelpers.h"

namespace zorva::im {

using namespace ui;

std::shared_ptr<DBTUser_UI> BaseConversationController::cachedPeer() const {
  if (mFriendUid_ == 0 || !services_.buddies) return nullptr;
  return services_.buddies->getUserByUID(mFriendUid_);
}

void BaseConversationController::updateOnlineStatus(std::int32_t lastLogout) {
  // From the buddy cache's record of the peer, as the buddy list and the profile show him; the
  // sign-out time goes into that record, so the chat opened again later starts from it rather
  // than from "离线" until the service answers anew.
  std::optional<std::string> text;
  if (mColonyId() == 0) {
    if (const auto user = cachedPeer(); user && user->status) {
      if (lastLogout != 0 && user->lastLoginTime < lastLogout) user->lastLoginTime = lastLogout;
      text = presenceText(PeerPresence::fromStatus(*user->status), user->lastLoginTime, clock()->wallNow());
    }
  }
  if (!mTitle_ || !mOnlineState) return;
  const Rect title = mTitle_->frame();
  mOnlineState->setHidden(!text);
  if (text) mOnlineState->setText(*text);
  mTitle_->setFrame(Rect::make(title.minX(), title.minY(), title.size.width, text ? 18 : 30));
}

void BaseConversationController::showChannelBar() {
  if (!mTopChannelBar || !mDlgTable) return;
  const auto user = cachedPeer();
  const bool offline = user && user->status && !PeerPresence::fromStatus(*user->status).online();
  const std::int32_t channel = user ? user->curChannelId.load() : 0;
  // The id marks a buddy in no channel (0 or -1); an empty name is a channel without one.
  const bool wanted = user && !offline && channel != -1 && channel != 0;
  const double barHeight = mTopChannelBar->frame().size.height;
  double d = 0;
  if (wanted) {
    const std::string title = channelBarText(channel);
    mJoinChannelButton->setTitle(title, ControlState::Normal);
    mJoinChannelButton->setTitle(title, ControlState::Highlighted);
    if (mTopChannelBar->hidden()) d = -barHeight;
    mTopChannelBar->setHidden(false);
  } else {
    if (!mTopChannelBar->hidden()) d = barHeight;
    mTopChannelBar->setHidden(true);
  }
  if (d == 0) return;
  const Rect list = mDlgTable->frame();
  mDlgTable->setFrame(Rect::make(list.minX(), list.minY() - d, list.size.width, list.size.height + d));
  mBackgroundButton->setFrame(mDlgTable->frame());
}

void BaseConversationController::onJoinChannel() {
  const auto user = cachedPeer();
  if (!user) return;
  if (auto* facade = getStaticSwitchViewController())
    facade->switchToChannelWithSidFollowUid(user->curChannelId.load(), mFriendUid_);
}

void BaseConversationController::onAddFriend() {
  std::optional<DBInviteInfo> invite = store() ? store()->GetInviteInfoForUser(mFriendUid_) : std::nullopt;
  if (invite) {
    auto sheet = std::make_shared<ActionSheet>("该用户已经向你提出添加好友的邀请，是否同意？", self(), std::string("取消"),
                                               std::string("同意"));
    sheet->showInView(view());
    return;
  }
  if (auto* facade = getStaticSwitchViewController()) facade->switchToAddBuddyView(mFriendUid_);
}

void BaseConversationController::onCall() {
  onStopRecord();
  endEditingInput();
  if (auto statistics = HttpStatisticUtil::Share()) statistics->phoneStartCall(2);
  if (auto* facade = getStaticSwitchViewController()) facade->switchToCallView(mFriendUid_, true);
}

void BaseConversationController::onCheckDetail() {
  if (auto* facade = getStaticSwitchViewController()) facade->showFriendOrStrangerInfoViewByUid(mFriendUid_);
}

void BaseConversationController::onViewDetail() {
  // Does nothing on purpose (see the header).
}

void BaseConversationController::onCancelEdit() {
  mRemoveAllButton->setHidden(true);
  mCancelEditButton->setHidden(true);
  mBackButton->setHidden(false);
  mPhoneCallButton->setHidden(false);
  view().setBackgroundColor(Color::rgb(0.859, 0.886, 0.929, 1.0));
  mDlgTable->separatorStyle = SeparatorStyle::None;
  setHeaderView();
  LoadDlgMsg(false);
  mDlgTable->setEditing(false, true);
}

void BaseConversationController::onReturnDlg() {
  onStopRecord();
  unRegisterForKeyboardNotifications();
  endEditingInput();
  if (auto* facade = getStaticSwitchViewController()) facade->switchFromConversationView();
}

// ---- the one-to-one screen

void BaseConversationController::setHeaderButtons() {
  if (!store()) return;
  // The secretary keeps both buttons hidden, also when the screen comes back: it counts as a buddy,
  // so the buddy rule would offer its call button, and calling (or adding) the built-in contact 10
  // reaches no one on the service.
  if (mFriendUid_ == kSecretaryUid) {
    mAddFriendButton->setHidden(true);
    mPhoneCallButton->setHidden(true);
    return;
  }
  if (store()->IsFriend(mFriendUid_)) {
    mAddFriendButton->setHidden(true);
    mPhoneCallButton->setHidden(false);
  } else if (store()->GetInviteInfoForUser(mFriendUid_)) {
    mAddFriendButton->setHidden(true);
    mPhoneCallButton->setHidden(true);
  } else {
    mAddFriendButton->setHidden(false);
    mPhoneCallButton->setHidden(true);
  }
}

void ConversationController::onCancelEdit() {
  BaseConversationController::onCancelEdit();
  // The secretary's chat never offers the call: calling the built-in contact 10 reaches no one,
  // and the header hides the button for it whenever it decides the buttons.
  if (mFriendUid_ == kSecretaryUid) mPhoneCallButton->setHidden(true);
}

void ConversationController::viewDidLoad() {
  BaseConversationController::viewDidLoad();
  for (const auto& button : {mAddFriendButton, mPhoneCallButton, mCancelEditButton, mRemoveAllButton,
                             mCheckDetailButton, mEditAll})
    Utils::setupStretchBackImageForButton(*button, 5, 5);
  mIsStranger = store() && !(store()->IsFriend(mFriendUid_) || mFriendUid_ == kSecretaryUid);
  setHeaderButtons();
  LoadDlgMsg(true);
  if (biz()) {
    biz()->addProtocolListener(std::static_pointer_cast<ConversationController>(shared_from_this()),
                               {pb::ZProto_TypeImLoginAck, pb::ZProto_TypeImMsgReceivedReq,
                                pb::ZProto_TypeImMsgReachedServer, pb::ZProto_TypeImMsgSendAck,
                                pb::ZProto_TypeImMsgPeerRead, pb::ZProto_TypeImOfflineMsgReq,
                                pb::ZProto_TypeLastLogoutQueryAck, pb::ZProto_TypeImUserStatusChange,
                                pb::ZProto_TypeImUserChannelChanged, pb::ZProto_TypeImUserStatusAck});
    biz()->QueryImUserStatus({mFriendUid_});
  }
  mSecy = std::make_shared<SECY>();
  mSecy->delegate = std::static_pointer_cast<ConversationController>(shared_from_this());
  if (mFriendUid_ == kSecretaryUid) {
    mAddFriendButton->setHidden(true);
    mPhoneCallButton->setHidden(true);
  }
}

}  // namespace zorva::im
