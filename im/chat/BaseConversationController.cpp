#include "im/chat/BaseConversationController.h"

#include <algorithm>
#include <climits>

#include "foundation/device/DisplayText.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "foundation/text/ChatMarkup.h"
#include "im/chat/ChatPorts.h"
#include "im/buddy/SectionInfo.h"
#include "im/chat/UIMsgCell.h"
#include "im/chat/UnreadArrivals.h"
#include "platform/NotificationCenter.h"
#include "protocol/envelope/ZProto.pb.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "widgets/SmileIconViewController.h"
#include "widgets/SmileyUtil.h"
#include "widgets/richtext/VoiceNoteViews.h"
#include "widgets/richtext/ZRichEdit.h"

namespace zorva::im {

using namespace ui;

namespace {

constexpr Color kScreenBackground = Color::rgb(0.859, 0.886, 0.929, 1.0);
constexpr double kHistoryHeaderTall = 92;
constexpr double kHistoryHeaderShort = 56;

bool isVoiceNote(const DBTMessage& message) { return Utils::parseAudioUrl(message.text).length > 0; }

std::shared_ptr<Button> textButton(Rect frame, const std::string& title, Color color = style::color::textOnBrand) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(color, ControlState::Normal);
  button->titleLabel().setFont(Font::system(style::fontSize::footnote));
  return button;
}

std::shared_ptr<Button> iconButton(Rect frame, const char* image) {
  auto button = std::make_shared<Button>(frame);
  button->setImage(Image::named(image), ControlState::Normal);
  return button;
}

}  // namespace

BaseConversationController::BaseConversationController(Services services, std::string nibName)
    : ViewController(std::move(nibName)), services_(std::move(services)) {
  if (!services_.biz) services_.biz = ImBiz::shareImBiz();
  if (!services_.store) services_.store = DBCenter::ShareDBCenter();
}

BaseConversationController::~BaseConversationController() {
  if (mDlgTable) {
    mDlgTable->setDelegate({});
    mDlgTable->setDataSource({});
  }
  if (auto recorder = ChatRecorderPort::shared()) recorder->reset();
  if (mRecoderTimer) {
    mRecoderTimer->invalidate();
    doStopRecord();
  }
  if (biz()) biz()->removeListener(this);
  NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<Clock> BaseConversationController::clock() const {
  return biz() ? biz()->mainLoop().clock() : Clock::system();
}

std::shared_ptr<BaseConversationController> BaseConversationController::self() {
  return std::static_pointer_cast<BaseConversationController>(shared_from_this());
}

// ---- the view

void BaseConversationController::loadView() {
  auto root = std::make_shared<View>(Rect::make(0, 0, 320, kContentHeight));
  root->setBackgroundColor(kScreenBackground);
  const double listTop = kHeaderHeight;
  const double toolTop = kContentHeight - bottomBarHeight() - kToolBarHeight;

  mDlgTable = std::make_shared<TableView>(Rect::make(0, listTop, 320, toolTop - listTop));
  mDlgTable->setBackgroundColor(Color::clear());
  mDlgTable->separatorStyle = SeparatorStyle::None;
  root->addSubview(mDlgTable);

  mBackgroundButton = std::make_shared<Button>(mDlgTable->frame());
  mBackgroundButton->addAction([this](Control&) { onBackgroundTap(); }, ControlEvent::TouchUpInside);
  root->addSubview(mBackgroundButton);

  mTopToolView = std::make_shared<View>(Rect::make(0, 0, 320, kHistoryHeaderShort));
  mDisplayMoreButton = textButton(Rect::make(40, 12, 240, 32), "查看历史消息", style::color::link);
  mDisplayMoreButton->addAction([this](Control&) { onLoadMoreMsg(); }, ControlEvent::TouchUpInside);
  mEditAll = textButton(Rect::make(110, 14, 100, 28), "清空记录", style::color::textSecondary);
  mEditAll->addAction([this](Control&) { onEditAll(); }, ControlEvent::TouchUpInside);
  mTopToolView->addSubview(mDisplayMoreButton);
  mTopToolView->addSubview(mEditAll);

  mHeaderBar = std::make_shared<View>(Rect::make(0, 0, 320, kHeaderHeight));
  mHeaderBar->setBackgroundColor(style::color::brand);
  mBackButton = textButton(Rect::make(5, 5, 50, 30), "返回");
  mBackButton->addAction([this](Control&) { onReturnDlg(); }, ControlEvent::TouchUpInside);
  mRemoveAllButton = textButton(Rect::make(5, 5, 60, 30), "全部删除");
  mRemoveAllButton->addAction([this](Control&) { onDeleteAll(); }, ControlEvent::TouchUpInside);
  mRemoveAllButton->setHidden(true);
  mTitle_ = std::make_shared<Label>(Rect::make(70, 5, 150, 30));
  mTitle_->setFont(Font::boldSystem(style::fontSize::headline));
  mTitle_->setTextColor(style::color::textOnBrand);
  mTitle_->setTextAlignment(TextAlignment::Center);
  mTitle_->setBackgroundColor(Color::clear());
  mOnlineState = std::make_shared<Label>(Rect::make(70, 23, 150, 14));
  mOnlineState->setFont(Font::system(style::fontSize::caption));
  mOnlineState->setTextColor(style::color::brandTint);
  mOnlineState->setTextAlignment(TextAlignment::Center);
  mOnlineState->setBackgroundColor(Color::clear());
  mOnlineState->setHidden(true);
  mCheckDetailButton = iconButton(Rect::make(222, 5, 44, 30), "icon_conv_profile.png");
  mCheckDetailButton->addAction([this](Control&) { onCheckDetail(); }, ControlEvent::TouchUpInside);
  mPhoneCallButton = iconButton(Rect::make(270, 5, 44, 30), "icon_conv_call.png");
  mPhoneCallButton->addAction([this](Control&) { onCall(); }, ControlEvent::TouchUpInside);
  mAddFriendButton = iconButton(Rect::make(270, 5, 44, 30), "icon_conv_addfriend.png");
  mAddFriendButton->addAction([this](Control&) { onAddFriend(); }, ControlEvent::TouchUpInside);
  mCancelEditButton = textButton(Rect::make(262, 5, 52, 30), "完成");
  mCancelEditButton->addAction([this](Control&) { onCancelEdit(); }, ControlEvent::TouchUpInside);
  mCancelEditButton->setHidden(true);
  for (const auto& view : std::initializer_list<std::shared_ptr<View>>{
           mBackButton, mRemoveAllButton, mTitle_, mOnlineState, mCheckDetailButton, mPhoneCallButton,
           mAddFriendButton, mCancelEditButton})
    mHeaderBar->addSubview(view);
  root->addSubview(mHeaderBar);

  mTopChannelBar = std::make_shared<View>(Rect::make(0, kHeaderHeight, 320, kChannelBarHeight));
  mTopChannelBar->setHidden(true);
  mJoinChannelButton = std::make_shared<Button>(Rect::make(0, 0, 320, kChannelBarHeight));
  mJoinChannelButton->setBackgroundImage(Image::named("bg_conv_channelbg.png")->stretchable(10, 10),
                                         ControlState::Normal);
  mJoinChannelButton->setBackgroundImage(Image::named("bg_conv_channelbg_btn.png")->stretchable(10, 10),
                                         ControlState::Highlighted);
  mJoinChannelButton->setTitleColor(style::color::text, ControlState::Normal);
  mJoinChannelButton->titleLabel().setFont(Font::system(style::fontSize::footnote));
  mJoinChannelButton->addAction([this](Control&) { onJoinChannel(); }, ControlEvent::TouchUpInside);
  mTopChannelBar->addSubview(mJoinChannelButton);
  root->addSubview(mTopChannelBar);

  mToolBar = std::make_shared<View>(Rect::make(0, toolTop, 320, kToolBarHeight));
  mToolBar->setBackgroundColor(style::color::surface);
  mMediaButton = iconButton(Rect::make(6, 7, 32, 30), "icon_conv_picture.png");
  mMediaButton->addAction([this](Control&) { doActionSheet(); }, ControlEvent::TouchUpInside);
  mSmileyButton = iconButton(Rect::make(284, 7, 32, 30), "icon_conv_smiley.png");
  mSmileyButton->addAction([this](Control&) { onPickSmiley(); }, ControlEvent::TouchUpInside);
  mToolBar->addSubview(mMediaButton);
  mToolBar->addSubview(mSmileyButton);
  root->addSubview(mToolBar);

  mBottomBar = std::make_shared<View>(Rect::make(0, kContentHeight - bottomBarHeight(), 320, bottomBarHeight()));
  mBottomBar->setBackgroundColor(style::color::page);
  mTalkButton = textButton(Rect::make(10, 4, 300, 32), "按住 说话", style::color::text);
  mTalkButton->setTitle("松开 发送", ControlState::Highlighted);
  mTalkButton->setBackgroundImage(Image::named("btn_conv_talk.png")->stretchable(12, 0), ControlState::Normal);
  mTalkButton->setBackgroundImage(Image::named("btn_conv_talk_down.png")->stretchable(12, 0), ControlState::Highlighted);
  mTalkButton->addAction([this](Control&) { onStartRecord(); }, ControlEvent::TouchDown);
  mTalkButton->addAction([this](Control&) { onStopRecord(); },
                         ControlEvent::TouchUpInside | ControlEvent::TouchUpOutside | ControlEvent::TouchCancel);
  mBottomBar->addSubview(mTalkButton);
  root->addSubview(mBottomBar);

  mCopyButton = textButton(Rect::make(0, 0, 64, 36), "复制");
  mCopyButton->setBackgroundColor(style::color::overlay);
  mCopyButton->layer().cornerRadius = style::radius::medium;
  mCopyButton->addAction([this](Control&) { onDoCopy(); }, ControlEvent::TouchUpInside);
  root->addSubview(mCopyButton);
  setView(root);
}

void BaseConversationController::viewDidLoad() {
  mDlgTable->setContentInset(EdgeInsets{0, 0, 12, 0});
  mDlgTable->setDataSource(self());
  mDlgTable->setDelegate(self());
  if (!mTitleText.empty()) mTitle_->setText(mTitleText);
  mBackgroundButton->setEnabled(false);
  mBackgroundButton->setHidden(true);
  mCurrentSegNo_ = 0;
  mHasMoreSeg_ = false;
  mUndisplayedUnreadMsgCount_ = -1;
  mMyselfUid = DBMyInfo::sharedUid();

  registerForKeyboardNotifications();
  mCopyButton->setHidden(true);
  addNotiObserver([this](const Notification& notice) { shouldStopRecordVoice(notice); }, kBecomeInactiveNotification);
  addNotiObserver([this](const Notification& notice) { didBecomeActive(notice); }, kBecomeActiveNotification);
  addNotiObserver([this](const Notification& notice) { imageDownloaded(notice); }, kDownloadImImageNotification);
  addNotiObserver([this](const Notification& notice) { audioDownloaded(notice); }, kDownloadImAudioNotification);
  addNotiObserver([this](const Notification& notice) { localMsgAdded(notice); }, kLocalMessageAddedNotification);
  addNotiObserver([this](const Notification& notice) { voicePlayFinished(notice); }, kVoicePlayFinishedNotification);

  mMsgEdit = std::make_shared<GrowingTextView>(Rect::make(45, 9, 235, 26));
  mMsgEdit->setMinNumberOfLines(1);
  mMsgEdit->setMaxNumberOfLines(6);
  mMsgEdit->setReturnKeyType(static_cast<int>(ReturnKeyType::Send));
  mMsgEdit->setFont(Font::system(style::fontSize::body));
  mMsgEdit->setDelegate(self());
  // Outlined like the other text fields, so the bar reads as a place to type between its icons.
  mMsgEdit->setBackgroundColor(style::color::surface);
  mMsgEdit->layer().borderColor = style::color::fieldBorder;
  mMsgEdit->layer().borderWidth = 1;
  mMsgEdit->layer().cornerRadius = style::radius::medium;
  mToolBar->addSubview(mMsgEdit);
  enableCloseToFaceDetection();
  showChannelBar();
  updateOnlineStatus(0);
  firstAppearance_ = true;
}

void BaseConversationController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (firstAppearance_) {
    firstAppearance_ = false;
    return;
  }
  viewDidActive();
}

void BaseConversationController::viewDidActive() {
  if (mColonyId() != 0) return;
  setHeaderButtons();
  if (!mCancelEditButton->hidden()) {
    mAddFriendButton->setHidden(true);
    mPhoneCallButton->setHidden(true);
  }
  if (store() && store()->GetMsgCountByConversationId(mFriendUid_) == 0 && !mModel_.empty()) {
    mModel_.clear();
    reloadView();
  }
}

void BaseConversationController::shouldStopRecordVoice(const Notification&) { onStopRecord(); }

void BaseConversationController::didBecomeActive(const Notification&) { retrieveAndAddUnreadMessageFromDB(); }

void BaseConversationController::addNotiObserver(std::function<void(const Notification&)> handler, const char* name) {
  NotificationCenter::defaultCenter().addObserver(this, name, nullptr, std::move(handler));
}

// ---- history

void BaseConversationController::LoadDlgMsg(bool needScroll) {
  if (!store()) return;
  // The page before the oldest row shown, keyed by the store's row id, not by position: an offset page
  // shifts when messages arrive while the chat is open, so the next page would repeat rows.
  std::int32_t before = INT32_MAX;
  for (const auto& row : mModel_) {
    if (row.nid > 0) {
      before = row.nid;
      break;
    }
  }
  auto page = store()
                  ->GetMsgFromSql("select * from (SELECT * FROM t_message where conversationid = ? and id < ? ORDER BY "
                                  "id desc limit ?) order by id asc",
                                  {mFriendUid_, before, kPageSize})
                  .value_or(std::vector<DBTMessage>{});
  mHasMoreSeg_ = !page.empty() &&
                 store()->getOneMessageFromSql("SELECT * FROM t_message where conversationid = ? and id < ? limit 1",
                                               {mFriendUid_, page.front().nid}).has_value();
  const std::int32_t unread = store()->GetUnreadMsgCountForUser(mFriendUid_);
  std::int32_t read = 0, voices = 0;
  for (auto& message : page) {
    if (!isIncoming(message)) continue;
    if (message.state == MessageState::kUnread && isVoiceNote(message)) {
      localDisplayedAudioMessage(message);
      ++voices;
    } else if (message.state == MessageState::kUnread) {
      localReadMessage(message);
      ++read;
    } else if (message.state == MessageState::kVoiceShown) {
      ++voices;
    }
  }
  // Never below 0: a page can hold more unread rows than the count read before it (messages that
  // arrived since), and a negative count would show on the button as "还有-N条未读消息".
  mUndisplayedUnreadMsgCount_ =
      std::max(0, (mUndisplayedUnreadMsgCount_ == -1 ? unread : mUndisplayedUnreadMsgCount_) - read - voices);
  bool keepPlace = false;
  if (mModelLoaded_) {
    keepPlace = mLastPageRowId_ != 0;
    mLastPageRowId_ = static_cast<std::int32_t>(page.size());
    page.insert(page.end(), mModel_.begin(), mModel_.end());
  }
  const bool older = mModelLoaded_;
  mModel_ = std::move(page);
  mModelLoaded_ = true;
  ++mCurrentSegNo_;

  const double before0 = mDlgTable ? mDlgTable->contentSize().height : 0;
  if (mDlgTable) mDlgTable->reloadData();
  const double after = mDlgTable ? mDlgTable->contentSize().height : 0;
  setHeaderView();
  if (mDlgTable) {
    if (needScroll && !mModel_.empty()) {
      scrollToBottom(false);
    } else if (older) {
      mDlgTable->setContentOffset(
          Point{0, after - before0 - mDlgTable->contentInset().top + (keepPlace ? 20 : 0)});
    }
  }
  if (read > 0) storeUnreadCount(unread - read);
}

void BaseConversationController::setHeaderView() {
  if (!mTopToolView || !mDlgTable) return;
  if (mHasMoreSeg_) {
    mDisplayMoreButton->setTitle(mUndisplayedUnreadMsgCount_ != 0
                                     ? "查看历史消息(还有" + std::to_string(mUndisplayedUnreadMsgCount_) + "条未读消息)"
                                     : std::string("查看历史消息"),
                                 ControlState::Normal);
    mDisplayMoreButton->setHidden(false);
    mTopToolView->setFrame(Rect::make(0, 0, 320, kHistoryHeaderTall));
    mEditAll->setFrame(Rect::make(110, 52, 100, 28));
  } else {
    mDisplayMoreButton->setHidden(true);
    mTopToolView->setFrame(Rect::make(0, 0, 320, kHistoryHeaderShort));
    mEditAll->setFrame(Rect::make(110, 14, 100, 28));
  }
  mEditAll->setHidden(mModel_.empty());
  mDlgTable->setTableHeaderView(mTopToolView);
}

void BaseConversationController::localReadMessage(DBTMessage& message) {
  if (biz()) biz()->sendMessageReadNotification(mFriendUid_, message.msgId);
  if (store())
    store()->UpdateIncomingMsgState(message.msgId, message.uuid, MessageState::kRead, message.fromUid, message.toUid);
  message.state = MessageState::kRead;
}

void BaseConversationController::localDisplayedAudioMessage(DBTMessage& message) {
  if (store())
    store()->UpdateIncomingMsgState(message.msgId, message.uuid, MessageState::kVoiceShown, message.fromUid,
                                    message.toUid);
  message.state = MessageState::kVoiceShown;
}

void BaseConversationController::storeUnreadCount(std::int32_t count) {
  if (store()) store()->UpdateUnreadMsgCount(std::max(0, count), mFriendUid_);
}

void BaseConversationController::retrieveAndAddUnreadMessageFromDB() {
  if (!store()) return;
  std::vector<DBTMessage> unread;
  for (auto& message : store()->GetMsgByStateWithFromUid(MessageState::kUnread, mFriendUid_))
    if (message.conversationId == mFriendUid_) unread.push_back(std::move(message));
  // A picture or voice note turns unread on its own row once its media is in, which may be after a
  // later text is on show: it goes where its row puts it, and a row shown while its media was on
  // its way is marked here too (skipping every row older than the newest shown lost both, and the
  // peer's unread count stayed up).
  const auto placed = placeUnreadRows(mModel_, std::move(unread), mHasMoreSeg_);
  if (placed.empty()) return;
  for (const auto at : placed.shown) {
    // The stored row, as its media left it.
    auto& row = mModel_[at];
    if (auto fresh = store()->getOneMessageFromSql("SELECT * FROM t_message where id = ?", {row.nid})) row = *fresh;
  }
  std::vector<std::size_t> marked = placed.added;
  marked.insert(marked.end(), placed.shown.begin(), placed.shown.end());
  std::sort(marked.begin(), marked.end());
  for (const auto at : marked) {
    auto& message = mModel_[at];
    if (isVoiceNote(message)) {
      localDisplayedAudioMessage(message);
    } else {
      localReadMessage(message);
    }
  }
  mModelLoaded_ = true;
  if (mDlgTable) {
    std::vector<IndexPath> paths;
    for (const auto at : placed.added) paths.push_back(IndexPath{0, static_cast<int>(at)});
    if (!placed.shown.empty() || !mDlgTable->insertRowsAtIndexPaths(paths, RowAnimation::None)) {
      // Rows already drawn are drawn again as they now are.
      mDlgTable->reloadData();
    }
    if (mEditAll) mEditAll->setHidden(mModel_.empty());
  }
  if (!placed.added.empty()) scrollToBottom(true);
  storeUnreadCount(store()->GetUnreadMsgCountForUser(mFriendUid_));
}

void BaseConversationController::appendRows(std::vector<DBTMessage> messages, RowAnimation animation,
                                            std::string_view caller) {
  std::vector<IndexPath> paths;
  for (auto& message : messages) {
    paths.push_back(IndexPath{0, static_cast<int>(mModel_.size())});
    mModel_.push_back(std::move(message));
  }
  mModelLoaded_ = true;
  if (!mDlgTable) return;
  const int listed = mDlgTable->numberOfRowsInSection(0);
  if (!mDlgTable->insertRowsAtIndexPaths(paths, animation)) {
    Utils::logf(LogModule::kConversation, LogLevel::kWarning,
                "baseConversationController.{} call insertRowsAtIndexPaths:withRowAnimation: at [{}, {}] except, "
                "mModel.count={}, using reloadData.",
                caller, paths.empty() ? 0 : paths.front().section, paths.empty() ? -1 : paths.front().row,
                mModel_.size());
    Utils::logf(LogModule::kConversation, LogLevel::kDebug,
                "  its reason: the list showed {} rows, the model holds {} after {} more", listed, mModel_.size(),
                paths.size());
    mDlgTable->reloadData();
  }
  if (mEditAll) mEditAll->setHidden(mModel_.empty());
}

void BaseConversationController::scrollToBottom(bool animated) {
  if (!mDlgTable || rowCount() == 0) return;
  mDlgTable->scrollToRowAtIndexPath(IndexPath{0, rowCount() - 1}, ScrollPosition::Bottom, animated);
}

std::int32_t BaseConversationController::getTimestampForRow(std::int32_t row) const {
  if (row < 0 || row >= static_cast<std::int32_t>(mModel_.size())) return 0;
  return mModel_[static_cast<std::size_t>(row)].timeStamp;
}

std::optional<std::string> BaseConversationController::convertTimestampWhenNeededForRow(std::int32_t row) const {
  if (row < 0 || row >= rowCount()) return std::nullopt;
  const std::int32_t stamp = getTimestampForRow(row);
  if (row == 0 || row == mLastPageRowId_) return getFormattedTimeFromTimestamp(stamp);
  if (static_cast<std::int64_t>(stamp) - getTimestampForRow(row - 1) >= kTimeLineGap)
    return Utils::getDisplayTime(stamp, false, clock()->wallNow());
  return std::nullopt;
}

std::optional<std::int32_t> BaseConversationController::rowOfMessage(std::int32_t msgId, std::int32_t fromUid) const {
  for (auto i = static_cast<std::int32_t>(mModel_.size()) - 1; i >= 0; --i) {
    const auto& row = mModel_[static_cast<std::size_t>(i)];
    if (row.msgId == msgId && row.fromUid == fromUid) return i;
  }
  return std::nullopt;
}

View* BaseConversationController::cellPart(std::int32_t row, int tag) const {
  if (!mDlgTable) return nullptr;
  auto* cell = mDlgTable->cellForRowAtIndexPath(IndexPath{0, row});
  return cell ? cell->viewWithTag(tag) : nullptr;
}

// ---- the table

int BaseConversationController::numberOfRowsInSection(TableView&, int) { return static_cast<int>(mModel_.size()); }

std::shared_ptr<TableViewCell> BaseConversationController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<TableViewCell>(CellStyle::Default, kCellIdentifier);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    CreateMsgCell(path.row, *cell);
  }
  customizeCell(path.row, *cell);
  return cell;
}

void BaseConversationController::CreateMsgCell(std::int32_t, TableViewCell& cell) {
  cell.contentView().addSubview(UIMsgCell::initWithMinWidth(kMinTextWidth, kMaxTextWidth));
}

std::optional<double> BaseConversationController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(mModel_.size())) return 0.0;
  const auto& message = mModel_[static_cast<std::size_t>(path.row)];
  const bool timeLine = convertTimestampWhenNeededForRow(path.row).has_value();
  double body = 40;
  // Measured with the features the row is drawn with, so height and drawing agree.
  if (!isVoiceNote(message))
    body = std::max(static_cast<double>(kMinTextWidth),
                    ZRichEdit::rowSize(message.text, UIMsgCell::kFeatures, kMaxTextWidth, isIncoming(message)).height);
  return rowHeight(body, timeLine);
}

void BaseConversationController::customizeCell(std::int32_t row, TableViewCell& cell) {
  auto* view = dynamic_cast<UIMsgCell*>(cell.viewWithTag(UIMsgCell::kCellTag));
  if (!view || row < 0 || row >= static_cast<std::int32_t>(mModel_.size())) return;
  const auto& message = mModel_[static_cast<std::size_t>(row)];
  const bool incoming = isIncoming(message);
  view->mSenderUid = message.fromUid;
  auto& bubble = view->mBubbleImageView();
  bubble.setImage(Image::named(incoming ? "icon_conv_leftbubble.png" : "icon_conv_rightbubble.png")->stretchable(19, 28));
  const double leftInset = incoming ? 15 : 10;

  auto& text = view->mBubbleText();
  text.setMIsOnLeftSide(incoming);
  text.setFeature(rowFeatures(UIMsgCell::kFeatures | ZRichEdit::kFetch, message.fromUid, message.msgId));
  text.setDownloadInfo(mFriendUid_, message.msgId);
  text.setAttachedCellId(row);
  std::shared_ptr<VoiceNoteMessage> attached;
  if (incoming && message.state == MessageState::kVoiceShown) {
    attached = std::make_shared<VoiceNoteMessage>(
        VoiceNoteMessage{message.msgId, message.uuid, message.conversationId, message.toUid, message.state});
  }
  text.setVoiceMsgAttachedInfo(attached, {});
  text.setText(message.text);
  text.setAttachedCellId(row);
  const double width = text.frame().size.width;
  const double height = std::max(24.0, text.frame().size.height);

  auto& time = view->mTimeText();
  const auto timeLine = convertTimestampWhenNeededForRow(row);
  time.setHidden(!timeLine);
  if (timeLine) time.setText(*timeLine);
  const double d = timeLine ? time.frame().size.height : 0;

  const double x = incoming ? 25 : 320 - 20 - width;
  const double y = timeLine ? d + 10 : 20;
  text.setFrame(Rect::make(x, y, width, height));
  const Rect bubbleFrame = Rect::make(x - leftInset, y - 5, width + 25, height + 15);
  bubble.setFrame(bubbleFrame);

  auto& mark = view->mUnplayedAudioView();
  mark.setHidden(true);
  auto& status = view->mStatusText();
  if (incoming) {
    status.setFrame(Rect{});
    status.setHidden(true);
    if (message.state == MessageState::kVoiceShown) {
      mark.setFrame(Rect::make(bubbleFrame.maxX() + 6, bubbleFrame.minY() + 6, 10, 10));
      mark.setHidden(false);
      text.setVoiceMsgAttachedInfo(attached, std::static_pointer_cast<View>(mark.sharedFromThis()));
    }
  } else if (text.isAction()) {
    status.setFrame(Rect{});
    status.setHidden(true);
  } else {
    status.setHidden(false);
    status.setText(message.getStringFromState());
    status.sizeToFit();
    const Size size = status.frame().size;
    status.setFrame(Rect::make(bubbleFrame.minX() - 10 - size.width, bubbleFrame.minY() + (bubbleFrame.size.height - size.height) / 2,
                               size.width, size.height));
  }
  view->mPortraitImgView().setHidden(true);
  view->setFrame(Rect::make(0, 0, 320, d + bubbleFrame.size.height + 20));
}

std::optional<IndexPath> BaseConversationController::willSelectRowAtIndexPath(TableView&, IndexPath) {
  return std::nullopt;
}

void BaseConversationController::commitEditingStyle(TableView&, CellEditingStyle style, IndexPath path) {
  if (style == CellEditingStyle::Delete) deleteRow(path.row);
}

void BaseConversationController::willBeginEditingRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(mModel_.size()) || isIncoming(mModel_[static_cast<std::size_t>(path.row)]))
    return;
  moveOutgoingRowParts(path.row, -kSwipeShift);
}

void BaseConversationController::didEndEditingRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= static_cast<int>(mModel_.size()) || isIncoming(mModel_[static_cast<std::size_t>(path.row)]))
    return;
  moveOutgoingRowParts(path.row, kSwipeShift);
}

void BaseConversationController::moveOutgoingRowParts(std::int32_t row, double dx) {
  Animator::shared().animate(AnimationOptions(kSwipeShiftSeconds), [this, row, dx] {
    for (int tag : {UIMsgCell::kTextTag, UIMsgCell::kStatusTag, UIMsgCell::kBubbleTag, UIMsgCell::kPortraitTag}) {
      if (auto* part = cellPart(row, tag)) moveView(*part, dx, 0);
    }
  });
}

void BaseConversationController::moveView(ui::View& view, double dx, double dy) {
  view.setFrame(view.frame().offsetBy(dx, dy));
}

// ---- deleting and copying

void BaseConversationController::deleteRow(std::int32_t row) {
  if (row < 0 || row >= static_cast<std::int32_t>(mModel_.size()) || !store()) return;
  const DBTMessage message = mModel_[static_cast<std::size_t>(row)];
  if (isIncoming(message) && (message.state == MessageState::kUnread || message.state == MessageState::kVoiceShown))
    storeUnreadCount(store()->GetUnreadMsgCountForUser(mFriendUid_) - 1);
  store()->DelFriendMsgWithMsgId(mFriendUid_, message.msgId, message.timeStamp);
  removeMediaUnlessShared(message.text);
  mModel_.erase(mModel_.begin() + row);
  if (mDlgTable && !mDlgTable->deleteRowsAtIndexPaths({IndexPath{0, row}}, RowAnimation::Fade)) mDlgTable->reloadData();
  if (mLastPageRowId_ > row) --mLastPageRowId_;
}

void BaseConversationController::removeMediaUnlessShared(const std::string& text) {
  const TextRange audio = Utils::parseAudioUrl(text);
  std::string address;
  if (audio.length > 0) {
    address = Utils::substringForRange(text, audio);
  } else if (auto pictures = Utils::parseImageUrl(text); pictures && !pictures->empty()) {
    address = Utils::substringForRange(text, pictures->front());
  }
  if (address.empty() || (store() && store()->IsMediaAddressInUse(address))) return;
  Utils::removeRelatedMediaFileForMsg(text);
}

void BaseConversationController::onEditAll() { onDeleteAll(); }

void BaseConversationController::onDeleteAll() {
  auto sheet = std::make_shared<ActionSheet>("删除全部历史消息？", self(), std::string("取消"), std::string("删除"));
  sheet->showInView(view());
}

void BaseConversationController::showCopyButtonOnCell(std::int32_t row) {
  auto* bubble = cellPart(row, UIMsgCell::kBubbleTag);
  if (!bubble) return;
  mCopyCellId = row;
  const Rect inWindow = bubble->convertRectToView(bubble->bounds(), nullptr);
  const Rect inView = view().convertRectFromView(inWindow, nullptr);
  const Size size = mCopyButton->frame().size;
  const double top = std::max(1.0, inWindow.minY() - 73);
  const double viewTop = top - (inWindow.minY() - inView.minY());
  mCopyButton->setFrame(Rect::make(inView.midX() - size.width / 2, viewTop, size.width, size.height));
  mCopyButton->setHidden(false);
  view().bringSubviewToFront(mCopyButton.get());
  mBackgroundButton->setEnabled(true);
  mBackgroundButton->setHidden(false);
}

void BaseConversationController::onDoCopy() {
  if (auto* text = dynamic_cast<ZRichEdit*>(cellPart(mCopyCellId, UIMsgCell::kTextTag))) {
    copyTextToPasteboard(customizeCopyText(trimmed(SmileyUtil::convertSmileyToDisplayMode(text->text()))));
  }
  mCopyButton->setHidden(true);
  mBackgroundButton->setEnabled(false);
  mBackgroundButton->setHidden(true);
}

void BaseConversationController::copyTextToPasteboard(const std::string& text) { Pasteboard::general().setString(text); }

void BaseConversationController::onBackgroundTap() {
  if (mCopyButton->hidden()) {
    endEditingInput();
  } else {
    mCopyButton->setHidden(true);
  }
  mBackgroundButton->setEnabled(false);
  mBackgroundButton->setHidden(true);
}

void BaseConversationController::endEditingInput() {
  if (mMsgEdit) mMsgEdit->resignFirstResponder();
}

void BaseConversationController::reloadView() {
  if (mDlgTable) mDlgTable->reloadData();
}

// ---- sheets

void BaseConversationController::actionSheet(ActionSheet& sheet, int index) {
  endEditingInput();
  const std::string title = sheet.buttonTitleAtIndex(index);
  if (title == "选择相册图片" || title == "拍照") {
    picker_ = std::make_shared<ImagePickerController>();
    picker_->setSourceType(title == "拍照" ? ImagePickerSourceType::Camera : ImagePickerSourceType::PhotoLibrary);
    picker_->setDelegate(self());
    presentModalViewController(picker_, true);
  } else if (title == "同意") {
    if (biz() && biz()->IsOnline(true)) biz()->acceptAddBuddyRequest(mFriendUid_, true);
  } else if (title == "删除") {
    if (!store()) return;
    store()->DelFriendMsg(mFriendUid_);
    storeUnreadCount(0);
    if (auto* facade = getStaticSwitchViewController()) facade->reloadRecentGroup();
    mModel_.clear();
    mLastPageRowId_ = 0;
    mHasMoreSeg_ = false;
    reloadView();
    setHeaderView();
  }
}

// ---- the service core

void BaseConversationController::BizNotificationToUI(std::int32_t, std::int32_t uri, const BizDataArray& data) {
  switch (uri) {
    case pb::ZProto_TypeImMsgSendAck:
    case pb::ZProto_TypeImMsgPeerRead:
    case pb::ZProto_TypeImMsgReachedServer:
    case pb::ZProto_TypeImForumMsgSendAck: {
      std::vector<ImMsgNotification> notices;
      for (const auto& item : data)
        if (const auto* notice = std::any_cast<ImMsgNotification>(&item)) notices.push_back(*notice);
      updateMessageStatusModel(notices);
      break;
    }
    case pb::ZProto_TypeImMsgReceivedReq:
    case pb::ZProto_TypeImOfflineMsgReq:
      if (biz() && biz()->shell().isAppActive()) {
        retrieveAndAddUnreadMessageFromDB();
      } else {
        Utils::log(LogModule::kConversation, LogLevel::kDebug, "receive message in background");
      }
      break;
    case pb::ZProto_TypeImUserStatusAck:
    case pb::ZProto_TypeImUserStatusChange:
      for (const auto& item : data) {
        const auto* status = std::any_cast<pb::UserStatus>(&item);
        if (!status || static_cast<std::int32_t>(status->uid()) != mFriendUid_) continue;
        if (!PeerPresence::fromStatus(*status).online() && biz()) biz()->LastLogoutQueryReq({mFriendUid_});
        // The line shows the presence the buddy list keeps (it heard the record first), as the
        // list and the profile do.
        updateOnlineStatus(0);
        showChannelBar();
        break;
      }
      break;
    case pb::ZProto_TypeLastLogoutQueryAck:
      if (!data.empty()) {
        if (const auto* log = std::any_cast<pb::UserLog>(&data.front());
            log && static_cast<std::int32_t>(log->uid()) == mFriendUid_)
          updateOnlineStatus(static_cast<std::int32_t>(log->logout()));
      }
      break;
    case pb::ZProto_TypeImUserChannelChanged:
      // The buddy list has written the peer's channel into the buddy cache.
      showChannelBar();
      break;
    default:
      break;
  }
}

// ---- notifications

void BaseConversationController::localMsgAdded(const Notification& notice) {
  const Value& info = notice.userInfo;
  if (!info.is_object() || !info.contains("conversationId") || info["conversationId"] != mFriendUid_ || !store()) return;
  const auto msgId = info.value("msgId", 0);
  auto message = store()->getOneMessageFromSql("SELECT * FROM t_message where conversationid = ? and msgId = ?",
                                               {mFriendUid_, msgId});
  if (!message || rowOfMessage(message->msgId, message->fromUid)) return;
  appendRows({std::move(*message)}, RowAnimation::Bottom, "localMsgAdded:");
  scrollToBottom(true);
}

void BaseConversationController::imageDownloaded(const Notification& notice) {
  const Value& info = notice.userInfo;
  if (!info.is_object() || info.value("key_user_id", 0) != mFriendUid_) return;
  reloadView();
}

std::int32_t BaseConversationController::rowFeatures(std::int32_t features, std::int32_t fromUid, std::int32_t msgId) {
  if (!fetchedRows_.emplace(fromUid, msgId).second) return features & ~ZRichEdit::kFetch;
  return features;
}

bool BaseConversationController::fetchFailed(const Notification& notice) {
  const Value& info = notice.userInfo;
  return !info.is_object() || info.value("key_result", std::string()) != "result_ok";
}

}  // namespace zorva::im
