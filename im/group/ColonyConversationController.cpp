#include "im/group/ColonyConversationController.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "foundation/device/InterfaceHelpers.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/text/ChatMarkup.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "im/chat/PictureSaving.h"
#include "im/chat/UIMsgCell.h"
#include "im/chat/UnreadArrivals.h"
#include "widgets/DBUserIcon.h"
#include "widgets/ViewHelpers.h"
#include "platform/Files.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toaster.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "widgets/SmileyUtil.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im {

using namespace ui;

namespace {

// Seconds from 1970-01-01 to 2001-01-01: the send throttle counts on the clock that starts there.
constexpr std::int64_t kSince2001 = 978307200;
constexpr double kNoticeBarHeight = 33;
constexpr Rect kTableAutoReceive = Rect::make(0, 44, 320, 383);
constexpr Rect kTableBlocked = Rect::make(0, 77, 320, 350);
constexpr Color kChannelBarTitle = Color::rgb(0.6, 0.4, 0.2, 1);
constexpr Color kSenderNameColor = Color::rgb(0.5, 0.5, 0.5, 1);

template <class Record>
const Record* firstOf(const BizDataArray& data) {
  return data.empty() ? nullptr : std::any_cast<Record>(&data.front());
}

std::optional<std::string> portraitBytes(const std::string& portraitUrl) {
  if (portraitUrl.empty()) return std::nullopt;
  const auto path = Utils::getLocalImageFilePath(portraitUrl);
  if (!path || !files::exists(*path)) return std::nullopt;
  return files::read(*path);
}

std::shared_ptr<const Image> imageOfBytes(const std::optional<std::string>& bytes) {
  return bytes ? DBUserIcon::portraitFromBytes(*bytes) : nullptr;
}

}  // namespace

ColonyConversationController::ColonyConversationController(Services services, std::shared_ptr<GroupHost> host,
                                                           std::string nibName)
    : BaseConversationController(std::move(services), std::move(nibName)), host_(std::move(host)) {
  if (!host_) host_ = std::make_shared<StandaloneGroupHost>();
}

ColonyConversationController::~ColonyConversationController() {
  sendConversationIsOpenIfNeeded(false);
  if (host_ && host_->activeColonyId() == mColonyId_) host_->setActiveColonyId(0);
  if (mRefreshHeaderView) mRefreshHeaderView->removeFromSuperview();
  mRefreshHeaderView.reset();
}

std::shared_ptr<ColonyConversationController> ColonyConversationController::colonySelf() {
  return std::static_pointer_cast<ColonyConversationController>(shared_from_this());
}

std::int32_t ColonyConversationController::wallSeconds() const { return zorva::wallSeconds(*clock()); }

// ---- the view

void ColonyConversationController::loadView() {
  BaseConversationController::loadView();
  mBottomBar->setHidden(true);
  mColonySwitch = std::make_shared<Button>(Rect::make(262, 5, 52, 30));
  mColonySwitch->setBackgroundImage(Image::named("icon_conv_qun_kaiqi.png"), ControlState::Normal);
  Utils::setupStretchBackImageForButton(*mColonySwitch, 5, 5);
  mColonySwitch->addAction([this](Control&) { onColonySwitchChanged(); }, ControlEvent::TouchUpInside);
  mHeaderBar->addSubview(mColonySwitch);
  mTopChannelBar->setFrame(Rect::make(0, kTableAutoReceive.minY(), 320, kNoticeBarHeight));
  mJoinChannelButton->setFrame(Rect::make(0, 0, 320, kNoticeBarHeight));
  mJoinChannelButton->titleLabel().setFont(Font::system(12));
  mChannelBarLeftIcon = std::make_shared<ImageView>(Image::named("icon_conv_qun_pingbi.png"));
  mChannelBarLeftIcon->setFrame(Rect::make(8, 8, 17, 17));
  mChannelBarRightIcon = std::make_shared<ImageView>(Image::named("icon_conv_qun_pingbi.png"));
  mChannelBarRightIcon->setFrame(Rect::make(295, 8, 17, 17));
  mTopChannelBar->addSubview(mChannelBarLeftIcon);
  mTopChannelBar->addSubview(mChannelBarRightIcon);
}

// Leaving edit mode keeps the call button hidden: a group has no one to call, and the screen hides
// it when it loads.
void ColonyConversationController::onCancelEdit() {
  BaseConversationController::onCancelEdit();
  mPhoneCallButton->setHidden(true);
}

void ColonyConversationController::viewDidLoad() {
  BaseConversationController::viewDidLoad();
  mAddFriendButton->setHidden(true);
  mPhoneCallButton->setHidden(true);
  mCheckDetailButton->setHidden(true);
  mDlgTable->scrollsToTop = false;
  mDlgTable->setTableHeaderView(nullptr);
  LoadDlgMsg(true);
  mCopyButton->setHidden(true);
  mChannelBarRightIcon->setHidden(true);
  mChannelBarLeftIcon->setImage(Image::named("icon_conv_qun_pingbi.png"));
  mToolBar->setFrame(Rect::make(0, 420, 320, 40));
  if (biz()) {
    biz()->addProtocolListener(colonySelf(), {pb::ZProto_TypeImForumUnreadMsgCountNotify, pb::ZProto_TypeImForumMsgReceivedReq,
                                              pb::ZProto_TypeImForumMsgSendAck, pb::ZProto_TypeImForumKickoutNotify,
                                              pb::ZProto_TypeImForumGetUnreadMsgAck, pb::ZProto_TypeImForumDeleteNotify,
                                              pb::ZProto_TypeGetForumDisplayModeAck});
  }
  for (const auto state : {ControlState::Normal, ControlState::Highlighted}) {
    mJoinChannelButton->setTitleColor(kChannelBarTitle, state);
  }
  sendConversationIsOpenIfNeeded(true);
  const auto colony = store() ? store()->GetColonyById(mColonyId_) : std::nullopt;
  mIsAutoReceive_ = colony && Utils::isFlagSet(1, colony->receive_msg_flag);
  refreshAutoReceiveUI(mIsAutoReceive_);
  host_->setActiveColonyId(mColonyId_);
  if (!mRefreshHeaderView) {
    const double h = mDlgTable->bounds().size.height;
    mRefreshHeaderView = std::make_shared<EGORefreshTableHeaderView>(Rect::make(0, -h, view().frame().size.width, h));
    mRefreshHeaderView->setDelegate(colonySelf());
    mRefreshHeaderView->mTextReleaseToUpdate = "松开获取更多...";
    mRefreshHeaderView->mTextFetchingUpdate = "正在获取...";
    mRefreshHeaderView->mTextPullDownToUpdate = "下拉获取更多...";
    mRefreshHeaderView->setState(EGORefreshTableHeaderView::Normal);
    mDlgTable->addSubview(mRefreshHeaderView);
  }
  mRefreshHeaderView->refreshLastUpdatedDate();
}

void ColonyConversationController::viewDidUnload() {
  if (mRefreshHeaderView) mRefreshHeaderView->removeFromSuperview();
  mRefreshHeaderView.reset();
  BaseConversationController::viewDidUnload();
}

// ---- the window state and the block switch

void ColonyConversationController::sendConversationIsOpenIfNeeded(bool isOpen) {
  if (!biz()) return;
  if (isOpen) {
    const auto colony = store() ? store()->GetColonyById(mColonyId_) : std::nullopt;
    // Without automatic reception the group's messages are fetched only while its window is open.
    if (colony && !Utils::isFlagSet(1, colony->receive_msg_flag)) biz()->getUnreadColonyMsg(mColonyId_);
  }
  biz()->setColonyConversationIsOpen(mColonyId_, isOpen);
}

void ColonyConversationController::refreshAutoReceiveUI(bool autoReceive) {
  if (!mColonySwitch) return;
  const char* image = autoReceive ? "icon_conv_qun_kaiqi.png" : "icon_conv_qun_guanbi.png";
  for (const auto state : {ControlState::Normal, ControlState::Highlighted})
    mColonySwitch->setBackgroundImage(Image::named(image), state);
  Utils::setupStretchBackImageForButton(*mColonySwitch, 5, 5);
  if (autoReceive) {
    mTopChannelBar->setHidden(true);
    mDlgTable->setFrame(kTableAutoReceive);
  } else {
    for (const auto state : {ControlState::Normal, ControlState::Highlighted}) mJoinChannelButton->setTitle(kBlockedText, state);
    mTopChannelBar->setHidden(false);
    mDlgTable->setFrame(kTableBlocked);
  }
  mBackgroundButton->setFrame(mDlgTable->frame());
}

void ColonyConversationController::updateAutoReceive() {
  if (!store()) return;
  auto colony = store()->GetColonyById(mColonyId_);
  if (!colony) return;
  mIsAutoReceive_ = !Utils::isFlagSet(1, colony->receive_msg_flag);
  if (mIsAutoReceive_) {
    colony->receive_msg_flag = Utils::setFlag(1, colony->receive_msg_flag);
  } else {
    colony->receive_msg_flag = Utils::unsetFlag(1, colony->receive_msg_flag);
    store()->updateTimestamp(0, mColonyId_);
    if (auto* facade = getStaticSwitchViewController()) facade->reloadRecentGroup();
  }
  refreshAutoReceiveUI(mIsAutoReceive_);
  store()->updateFlag(colony->receive_msg_flag, colony->colony_id);
  if (biz()) biz()->setColonyMsgAutoReceiveMode(mColonyId_, mIsAutoReceive_);
}

// ---- pages and arrivals

void ColonyConversationController::LoadDlgMsg(bool needScroll) {
  if (!store()) return;
  // The page before the oldest row shown (keyed by the store's row id, not by position).
  std::int32_t before = INT32_MAX;
  for (const auto& row : mColonyModel_) {
    if (row.nid > 0) {
      before = row.nid;
      break;
    }
  }
  auto page = store()
                  ->getColonyMsgFromSql("select * from (SELECT * FROM t_colony_msg where colony_id = ? and id < ? "
                                        "ORDER BY id desc limit ?) order by id asc",
                                        {mColonyId_, before, kPageSize})
                  .value_or(std::vector<DBColonyMsg>{});
  mHasMoreSeg_ = static_cast<std::int32_t>(page.size()) == kPageSize;
  bool older = false;
  const bool refreshing = mModelLoaded_;
  if (mModelLoaded_) {
    older = mLastPageRowId_ != 0;
    mLastPageRowId_ = static_cast<std::int32_t>(page.size());
    page.insert(page.end(), mColonyModel_.begin(), mColonyModel_.end());
  }
  mColonyModel_ = std::move(page);
  mModelLoaded_ = true;
  store()->localReadAllMessageInColony(mColonyId_);
  for (auto& message : mColonyModel_)
    if (message.fromUid != mMyselfUid && message.state == MessageState::kUnread) message.state = MessageState::kRead;
  ++mCurrentSegNo_;

  const double before0 = mDlgTable ? mDlgTable->contentSize().height : 0;
  if (mDlgTable) mDlgTable->reloadData();
  const double after = mDlgTable ? mDlgTable->contentSize().height : 0;
  if (mDlgTable) {
    if (needScroll && !mColonyModel_.empty()) {
      scrollToBottom(false);
    } else if (refreshing) {
      // Keeps the rows the user saw in place.
      const double y = std::floor(after - before0 - mDlgTable->contentInset().top) + (older ? 20 : 0);
      mDlgTable->setContentOffset(Point{0, y});
    }
  }
  store()->updateUnreadMsgCount(0, mColonyId_);
}

void ColonyConversationController::retrieveAndAddUnreadMessageFromDB() {
  if (!store()) return;
  auto unread = store()->getColonyUnreadMsg(mColonyId_).value_or(std::vector<DBColonyMsg>{});
  // Asked before the rows grow: a reader at the newest line follows the new ones down.
  const bool atEnd = showsNewestRow();
  // Rows already shown (a message stored while the page was loading) are not added twice; each
  // other one goes where its row puts it, as in the one-to-one chat.
  const auto placed = placeUnreadRows(mColonyModel_, std::move(unread), mHasMoreSeg_);
  if (placed.empty()) return;
  std::vector<IndexPath> paths;
  for (const auto at : placed.added) {
    changeMsg(mColonyModel_[at], MessageState::kRead);
    paths.push_back(IndexPath{0, static_cast<int>(at)});
  }
  for (const auto at : placed.shown) changeMsg(mColonyModel_[at], MessageState::kRead);
  mModelLoaded_ = true;
  if (mDlgTable && !paths.empty() && !mDlgTable->insertRowsAtIndexPaths(paths, RowAnimation::None)) {
    Utils::log(LogModule::kColony, LogLevel::kWarning,
               "exception of tableView's insertRowsAtIndexPaths:withRowAnimation: in "
               "ColonyConversationController::retrieveAndAddUnreadMessageFromDB");
    mDlgTable->reloadData();
  }
  if (atEnd && !paths.empty()) scrollToBottom(true);
  storeUnreadColonyCount();
}

bool ColonyConversationController::showsNewestRow() {
  if (!mDlgTable) return false;
  // The list's geometry as it stands now, not the cells drawn last: a burst may come before the
  // list has drawn the rows before it, and an empty list has no cells at all.
  mDlgTable->layoutIfNeeded();
  const int rows = mDlgTable->numberOfRowsInSection(0);
  if (rows == 0) return true;
  const Rect newest = mDlgTable->rectForRowAtIndexPath(IndexPath{0, rows - 1});
  return newest.minY() < mDlgTable->contentOffset().y + mDlgTable->bounds().size.height;
}

void ColonyConversationController::storeUnreadColonyCount() {
  if (store()) store()->updateUnreadMsgCount(store()->getUnreadMsgCountForColony(mColonyId_), mColonyId_);
}

std::int32_t ColonyConversationController::getTimestampForRow(std::int32_t row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return mColonyModel_[static_cast<std::size_t>(row)].timeStamp;
}

void ColonyConversationController::changeMsg(DBColonyMsg& message, std::int32_t state) {
  if (store()) store()->updateColonyMessgeFromUser(message.msgId, message.fromUid, state);
  message.state = state;
}

// ---- sending

bool ColonyConversationController::canSendMessage() {
  const std::int32_t now = static_cast<std::int32_t>(wallSeconds() - kSince2001);
  if (!biz()) return false;
  if (now - biz()->send_colony_msg_time >= kSendGapSeconds) {
    biz()->send_colony_msg_time = now;
    return true;
  }
  Toaster::showWarning(kTooFastText);
  return false;
}

void ColonyConversationController::sendMessage(const std::string& content, std::int32_t kind) {
  if (!store()) return;
  std::string nickname;
  if (biz()) {
    if (auto card = biz()->colonyCard.find(mColonyId_); card != biz()->colonyCard.end()) nickname = card->second;
  }
  if (nickname.empty()) {
    if (auto me = host_->loginUser()) nickname = me->userInfo.nickname;
  }
  DBColonyMsg message = DBColonyMsg::allocWithContent(content, nickname, mMyselfUid, mColonyId_);
  message.timeStamp = wallSeconds();
  message.state = MessageState::kWaitingSend;
  if (kind == 1) {
    const auto address = placedPictureAddress(content);
    if (!address) return;
    message.text = Utils::formatImageTag(*address);
    message.state = MessageState::kWaitingUpload;
  } else if (kind == 0) {
    message.text = SmileyUtil::convertSmiley(content);
  } else {
    Utils::log(LogModule::kConversation, LogLevel::kWarning, "Unknow message type");
  }
  if (biz() && showAddColonyTailText()) message.text += biz()->colonyTailText;
  if (!store()->saveColonyMessage(message)) {
    Toaster::showWarning("消息保存失败");
    return;
  }
  if (mIsAutoReceive_) {
    if (auto* facade = getStaticSwitchViewController()) facade->addUserToRecentGroup(mColonyId_, message.timeStamp, 2);
  }
  if (biz()) biz()->sendColonyMsg();
  // The stored row (with its row id, the key of the pages).
  if (auto stored = store()->getColonyMsgFromSql("SELECT * FROM t_colony_msg where seq_id = ? and sender_uid = ? "
                                                 "order by id desc limit 1",
                                                 {message.msgId, message.fromUid});
      stored && !stored->empty())
    message = std::move(stored->front());
  mColonyModel_.push_back(std::move(message));
  mModelLoaded_ = true;
  if (!mDlgTable) return;
  const int shown = mDlgTable->numberOfRowsInSection(0);
  if (rowCount() == shown + 1) {
    if (!mDlgTable->insertRowsAtIndexPaths({IndexPath{0, shown}}, RowAnimation::Bottom)) mDlgTable->reloadData();
    if (mKeyboardHeightChanged) {
      mKeyboardHeightChanged = false;
    } else {
      scrollToBottom(true);
    }
  } else {
    Utils::logf(LogModule::kColony, LogLevel::kError, "failed to insert msg to table, numOfRows={}, model count={}",
                shown, rowCount());
  }
}

bool ColonyConversationController::showAddColonyTailText() {
  if (!store() || !biz()) return false;
  const auto colony = store()->GetColonyById(mColonyId_);
  const std::int32_t now = wallSeconds();
  if (!colony) return false;
  bool add = false;
  if (colony->sendtimestamp == 0 || now - colony->sendtimestamp >= kTailTextPeriod) {
    add = true;
  } else if (rowCount() < 10) {
    add = false;
  } else {
    add = true;
    const std::string& tail = biz()->colonyTailText;
    for (std::int32_t i = rowCount() - 1; i >= rowCount() - kTailTextRows; --i) {
      const auto& row = mColonyModel_[static_cast<std::size_t>(i)];
      if (row.fromUid == mMyselfUid && !tail.empty() && row.text.find(tail) != std::string::npos) {
        add = false;
        break;
      }
    }
  }
  if (add) store()->updateSendTimestamp(now, mColonyId_);
  return add;
}

// ---- copying and deleting

std::string ColonyConversationController::customizeCopyText(const std::string& text) {
  if (mCopyCellId < 0 || mCopyCellId >= rowCount()) return text;
  const auto& message = mColonyModel_[static_cast<std::size_t>(mCopyCellId)];
  if (message.fromUid == mMyselfUid) {
    // The row's text comes here trimmed and with smileys in display form, so the tail is looked for
    // in that same form: a tail holding a smiley, or ending in a space or a line break, would never
    // be found at the end of the text and would stay in every copy. Looked for trimmed, the tail
    // leaves the line break before it (the default tail starts with one) in the text; that goes too.
    const auto tail = biz() ? trimmed(SmileyUtil::convertSmileyToDisplayMode(biz()->colonyTailText)) : std::string();
    if (tail.empty()) return text;
    const auto at = text.find(tail);
    if (at != std::string::npos && at + tail.size() == text.size()) return trimmed(text.substr(0, at));
    return text;
  }
  // The row's text starts with the line break after the name; the name goes in front of it. The name
  // is the one the row shows: a message stored without the sender's nickname (a buddy's, named by
  // the buddy list) would otherwise copy as a bare line break that names no one.
  return senderName(message) + "\r\n" + text;
}

void ColonyConversationController::deleteColonyRow(std::int32_t row) {
  if (row < 0 || row >= rowCount() || !store()) return;
  const DBColonyMsg message = mColonyModel_[static_cast<std::size_t>(row)];
  store()->delColonyMsg(message.colonyId, message.msgId, message.fromUid);
  removeMediaUnlessShared(message.text);
  mColonyModel_.erase(mColonyModel_.begin() + row);
  if (mDlgTable && !mDlgTable->deleteRowsAtIndexPaths({IndexPath{0, row}}, RowAnimation::Fade)) mDlgTable->reloadData();
  if (mLastPageRowId_ > row) --mLastPageRowId_;
}

// ---- the service core

void ColonyConversationController::BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) {
  switch (uri) {
    case pb::ZProto_TypeImForumMsgSendAck:
      if (const auto* ack = firstOf<pb::ImForumMsgSendAck>(data)) {
        const auto code = ack->has_result() ? static_cast<int>(ack->result()) : -1;
        if ((code == 3 || code == 4 || code == 5) && static_cast<std::int32_t>(ack->forumid()) == mColonyId_) {
          auto alert = std::make_shared<AlertView>("群通知", kBarredText, std::weak_ptr<AlertViewDelegate>{},
                                                   std::string("确定"));
          alert->show();
          // The refused message stays in the store as the service core marked it; its row shows it.
          for (auto& row : mColonyModel_)
            if (row.fromUid == mMyselfUid && row.msgId == static_cast<std::int32_t>(ack->seqid())) row.state = 1;
        }
      }
      break;
    case pb::ZProto_TypeImForumUnreadMsgCountNotify:
      sendConversationIsOpenIfNeeded(false);
      break;
    case pb::ZProto_TypeImForumKickoutNotify:
      if (const auto* notice = firstOf<pb::ImForumKickoutNotify>(data))
        colonyNotValid(static_cast<std::int32_t>(notice->forumid()), kKickedFormat);
      break;
    case pb::ZProto_TypeImForumDeleteNotify:
      if (const auto* notice = firstOf<pb::ImForumDeleteNotify>(data))
        colonyNotValid(static_cast<std::int32_t>(notice->forumid()), kDissolvedFormat);
      break;
    case pb::ZProto_TypeImForumMsgReceivedReq:
    case pb::ZProto_TypeImForumGetUnreadMsgAck:
      BaseConversationController::BizNotificationToUI(result, pb::ZProto_TypeImMsgReceivedReq, data);
      break;
    case pb::ZProto_TypeGetForumDisplayModeAck:
      // The service's display mode, stored after the chat opened (the login's answer can come that
      // late): the switch follows it.
      if (const auto colony = store() ? store()->GetColonyById(mColonyId_) : std::nullopt) {
        const bool autoReceive = Utils::isFlagSet(1, colony->receive_msg_flag);
        if (autoReceive != mIsAutoReceive_) {
          mIsAutoReceive_ = autoReceive;
          refreshAutoReceiveUI(autoReceive);
        }
      }
      break;
    default:
      break;
  }
}

void ColonyConversationController::colonyNotValid(std::int32_t colonyId, const char* format) {
  if (colonyId != mColonyId_) return;
  const std::string name = !mTitleText.empty() ? mTitleText : (mTitle_ ? mTitle_->text() : std::string());
  auto alert = std::make_shared<AlertView>("群通知", fmt::format(fmt::runtime(format), name),
                                           std::weak_ptr<AlertViewDelegate>{}, std::string("确定"));
  alert->show();
  // The group's own notices are marked read, and the group goes by its id (another group of the
  // same name stays).
  if (biz()) biz()->setKickoutMessageReaded(mColonyId_);
  onReturnDlg();
}

// ---- pull-to-refresh

void ColonyConversationController::scrollViewDidScroll(ScrollView& scrollView) {
  if (mRefreshHeaderView) mRefreshHeaderView->egoRefreshScrollViewDidScroll(scrollView);
}

void ColonyConversationController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  if (mRefreshHeaderView) mRefreshHeaderView->egoRefreshScrollViewDidEndDragging(scrollView);
}

void ColonyConversationController::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) {
  std::weak_ptr<ColonyConversationController> weak = colonySelf();
  RunLoop::current().post([weak] {
    if (auto screen = weak.lock()) screen->doneLoadingTableViewData();
  });
}

void ColonyConversationController::reloadTableViewDataSource() {
  reloading_ = true;
  LoadDlgMsg(false);
}

void ColonyConversationController::doneLoadingTableViewData() {
  reloadTableViewDataSource();
  reloading_ = false;
  if (mRefreshHeaderView && mDlgTable) mRefreshHeaderView->egoRefreshScrollViewDataSourceDidFinishedLoading(*mDlgTable);
}

// ---- the table

int ColonyConversationController::numberOfRowsInSection(TableView&, int) { return rowCount(); }

void ColonyConversationController::CreateMsgCell(std::int32_t, TableViewCell& cell) {
  auto row = UIMsgCell::initWithMinWidth(kMinTextWidth, kMaxTextWidth);
  row->mBubbleText().setIsColony(true);
  cell.contentView().addSubview(row);
  cell.setContentMode(ContentMode::ScaleToFill);
  cell.contentView().setContentMode(ContentMode::ScaleToFill);
}

std::optional<double> ColonyConversationController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= rowCount()) return 0.0;
  const bool timeShown = convertTimestampWhenNeededForRow(path.row).has_value();
  // Measured with the features the row is drawn with (web links included), fetches left out: a
  // link is laid out as a run of its own, which can break the lines elsewhere than plain text does,
  // so a height measured without links could be a line short and cut off the drawn message.
  auto measure = ZRichEdit::initMinWidth(kMinTextWidth, kMaxTextWidth,
                                         rowMask() & ~(ZRichEdit::kFetch | ZRichEdit::kShowLoading));
  measure->setIsColony(true);
  setBubble(*measure, mColonyModel_[static_cast<std::size_t>(path.row)]);
  double height = std::floor(measure->frame().size.height) + 22 + (timeShown ? 20 : 10);
  return height <= 59 ? 60.0 : height;
}

std::int32_t ColonyConversationController::rowMask() const {
  return biz() && biz()->isWifi() ? kFeaturesWifi : kFeaturesCellular;
}

void ColonyConversationController::commitEditingStyle(TableView&, CellEditingStyle style, IndexPath path) {
  if (style == CellEditingStyle::Delete) deleteColonyRow(path.row);
}

std::string ColonyConversationController::senderName(const DBColonyMsg& message) const {
  if (!message.senderNickname.empty()) return message.senderNickname;
  if (store()) {
    if (auto buddy = store()->GetFriend(message.fromUid)) return buddy->nickname;
  }
  return {};
}

std::shared_ptr<Label> ColonyConversationController::allocTextLabel(const std::string& name) const {
  auto label = std::make_shared<Label>(Rect{});
  label->setBackgroundColor(Color::clear());
  label->setTextColor(kSenderNameColor);
  label->setFont(Font::boldSystem(12));
  label->setText(name);
  label->sizeToFit();
  Rect frame = label->frame();
  frame.size.height = 20;
  if (std::floor(frame.size.width) > kMaxTextWidth) {
    frame = Utils::resizeRect(frame, kMaxTextWidth - frame.size.width, 0);
    label->setAdjustsFontSizeToFitWidth(true);
  }
  label->setFrame(frame);
  return label;
}

void ColonyConversationController::setBubble(ZRichEdit& text, const DBColonyMsg& message) {
  if (message.fromUid == mMyselfUid) {
    text.setText(message.text);
    return;
  }
  auto name = allocTextLabel(senderName(message));
  text.setDownloadInfo(mColonyId_, message.msgId);
  text.setText("\r\n" + message.text, name, nullptr);
}

std::shared_ptr<DBTUser_UI> ColonyConversationController::senderRecord(std::int32_t uid) {
  if (auto known = senders_.find(uid); known != senders_.end()) return known->second;
  if (!biz() || !store()) return nullptr;
  auto record = store()->GetUserByUid(uid);
  if (!record) {
    DBTUser bare;
    bare.uid = uid;
    store()->AddUser(bare);
    record = bare;
  }
  const auto bytes = portraitBytes(record->portraitUrl);
  auto user = DBTUser_UI::getDBTUser_UI(*record, bytes, *biz());
  senders_[uid] = user;
  return user;
}

std::shared_ptr<const Image> ColonyConversationController::getPortraitForColonyMsg(const DBColonyMsg& message,
                                                                                   UIMsgCell& cell) {
  // A buddy is drawn from the buddy list's own record, so the portrait the list has already fetched
  // is shown at once and not asked for again. Without a picture, buddy or not, the group's
  // placeholder shows until the portrait arrives.
  auto buddy = host_->buddyRecord(message.fromUid);
  auto user = buddy ? buddy : senderRecord(message.fromUid);
  if (!user) return Image::named(UIMsgCell::kPlaceholderPortrait);
  if (!user->iconImage) user->iconImage = portraitBytes(user->userInfo.portraitUrl);
  if (auto image = imageOfBytes(user->iconImage)) return image;
  user->startFetchUserInfo(std::static_pointer_cast<UIMsgCell>(cell.sharedFromThis()), false, false, true, true, false);
  return Image::named(UIMsgCell::kPlaceholderPortrait);
}

void ColonyConversationController::customizeColonyCell(std::int32_t row, TableViewCell& cell) {
  auto* view = dynamic_cast<UIMsgCell*>(cell.viewWithTag(UIMsgCell::kCellTag));
  if (!view || row < 0 || row >= rowCount()) return;
  const auto& message = mColonyModel_[static_cast<std::size_t>(row)];
  auto& text = view->mBubbleText();
  text.setFeature(rowFeatures(rowMask(), message.fromUid, message.msgId));
  auto& status = view->mStatusText();
  status.setHidden(true);
  view->mSenderUid = message.fromUid;
  const bool mine = message.fromUid == mMyselfUid;

  view->mBubbleImageView().setImage(
      Image::named(mine ? "icon_conv_rightbubble.png" : "icon_conv_leftbubble.png")->stretchable(19, 28));
  text.setMIsOnLeftSide(!mine);
  const double leftMargin = mine ? 10 : 15;
  const double rightMargin = mine ? 15 : 10;

  setBubble(text, message);
  text.setAttachedCellId(row);
  const double w = std::max(static_cast<double>(kMinTextWidth), text.frame().size.width);
  const double h = text.frame().size.height;

  auto& time = view->mTimeText();
  const auto timeLine = convertTimestampWhenNeededForRow(row);
  time.setHidden(!timeLine);
  if (timeLine) time.setText(*timeLine);
  const double t = timeLine ? time.frame().size.height : 0;

  double x = mine ? std::floor(320 - (10 + 60) - w) : leftMargin + 60;
  const double y = t != 0 ? t + 10 : 20;
  double bubbleX = x - leftMargin;
  if (!mine) {
    bubbleX -= 5;
    x -= 5;
  }
  const double bubbleY = y - 5;
  (void)rightMargin;
  view->mBubbleImageView().setFrame(Rect::make(bubbleX, bubbleY, w + 25, h + 15));
  text.setFrame(Rect::make(x, y, w, h));
  view->mUnplayedAudioView().setHidden(true);

  auto& portrait = view->mPortraitImgView();
  portrait.setHidden(false);
  if (mine) {
    const auto me = host_->loginUser();
    auto image = me ? imageOfBytes(me->iconImage) : nullptr;
    if (!image) image = Image::named(UIMsgCell::kPlaceholderPortrait);
    portrait.setFrame(Rect::make(270, bubbleY, 40, 40));
    portrait.setImage(image, ControlState::Normal);
    portrait.setImage(image, ControlState::Highlighted);
  } else {
    status.setFrame(Rect{});
    portrait.setFrame(Rect::make(10, bubbleY, 40, 40));
    portrait.setImage(getPortraitForColonyMsg(message, *view), ControlState::Normal);
  }
  view->setFrame(Rect::make(0, 0, 320, t + h + 15 + 20));
}

void ColonyConversationController::imageDownloaded(const Notification& notice) {
  const Value& info = notice.userInfo;
  if (!info.is_object() || info.value("key_user_id", 0) != mColonyId_ || fetchFailed(notice)) return;
  reloadView();
}

}  // namespace zorva::im
