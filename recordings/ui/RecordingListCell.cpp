#include "recordings/ui/RecordingListCell.h"

#include <fmt/format.h>

#include "foundation/device/DisplayText.h"
#include "foundation/logging/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/ui/RecordingViews.h"
#include "recordings/ui/VirtualRecordingListViewController.h"
#include "widgets/SwitchViewPort.h"

namespace zorva {
namespace {

namespace c = ui::style::color;

std::shared_ptr<const ui::Image> imageFromFile(const std::optional<std::filesystem::path>& path) {
  if (!path) return nullptr;
  std::error_code error;
  if (!std::filesystem::exists(*path, error)) return nullptr;
  auto image = ui::Image::fromFile(*path);
  return image && !image->isPlaceholder() ? image : nullptr;
}

}  // namespace

// ---- comments

void RecordingCommentsView::setParameters(std::int32_t maxLines, const std::optional<std::vector<std::uint64_t>>& ids,
                                          std::int32_t fromIndex, std::int64_t recordingId, std::int32_t fontSize,
                                          std::int32_t /*rowInList*/, std::int32_t oneLineHeight, bool /*canClick*/,
                                          const std::optional<CommentInfoDictCoder>& dict, bool needNoComment) {
  for (auto& view : added_) view->removeFromSuperview();
  added_.clear();
  const double width = frame().size.width;
  std::vector<std::string> texts;
  if (ids && dict && dict->commentInfoDict) {
    auto* soc = screensHost().socBiz();
    for (std::size_t i = static_cast<std::size_t>(std::max(0, fromIndex)); i < ids->size(); ++i) {
      if (static_cast<std::int32_t>(texts.size()) >= maxLines) break;
      const auto found = dict->commentInfoDict->find(fmt::format("{}", (*ids)[i]));
      if (found == dict->commentInfoDict->end()) {
        // A top comment written since the recording's comments were cached: asked for by its id,
        // the row redraws when it comes.
        if (soc && recordingId != 0) soc->queryCommentDetailById((*ids)[i], static_cast<std::uint64_t>(recordingId));
        continue;
      }
      if (!found->second.content) continue;
      texts.push_back(*found->second.content);
    }
  }
  if (texts.empty() && needNoComment) texts.push_back(kNoComment);
  double y = 0;
  for (const auto& text : texts) {
    auto line = recui::label(ui::Rect::make(0, y, width, oneLineHeight), fontSize, c::textSecondary);
    line->setText(text);
    addSubview(line);
    added_.push_back(line);
    y += oneLineHeight;
  }
}

std::vector<std::string> RecordingCommentsView::lines() const {
  std::vector<std::string> out;
  for (const auto& view : added_) {
    if (auto* label = dynamic_cast<ui::Label*>(view.get())) out.push_back(label->text());
  }
  return out;
}

// ---- the cell

RecordingListCell::RecordingListCell() : ui::TableViewCell(ui::CellStyle::Default, kReuseIdentifier) {
  setFrame(ui::Rect::make(0, 0, kCellWidth, kCellHeight));
  setSelectionStyle(ui::CellSelectionStyle::None);
  buildContent();
}

RecordingListCell::~RecordingListCell() {
  *alive_ = false;
  NotificationCenter::defaultCenter().removeObserver(this);
  SignalSocRecordingTopCommentAck::defaultInstance().disconnectAll(this);
  SignalSocCommentByUidAck::defaultInstance().disconnectAll(this);
  SignalSocCommentDetailByIDAck::defaultInstance().disconnectAll(this);
  SignalSocCommentCreateAck::defaultInstance().disconnectAll(this);
  cancelRefreshTimer();
}

void RecordingListCell::connectSignals() {
  SignalSocRecordingTopCommentAck::defaultInstance().connect(this, &RecordingListCell::onTopCommentAck);
  SignalSocCommentByUidAck::defaultInstance().connect(this, &RecordingListCell::commentsByUidsAck);
  SignalSocCommentDetailByIDAck::defaultInstance().connect(this, &RecordingListCell::onCommentDetailAck);
  SignalSocCommentCreateAck::defaultInstance().connect(this, &RecordingListCell::onCommentCreateAck);
}

void RecordingListCell::buildContent() {
  auto& content = contentView();
  const auto card = ui::Rect::make(kCardX, kCardY, kCellWidth - 2 * kCardX, kCellHeight - 2 * kCardY);
  backgroundImageView_ = recui::picture(card, "");
  content.addSubview(backgroundImageView_);
  activityView_ = std::make_shared<ui::View>(ui::Rect::make(0, 0, kCellWidth, kCellHeight));
  backgroundImageViewInActivityView_ = recui::picture(card, "");
  activityView_->addSubview(backgroundImageViewInActivityView_);
  auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  spinner->setCenter(ui::Point{kCellWidth / 2, kCellHeight / 2});
  spinner->startAnimating();
  activityView_->addSubview(spinner);
  content.addSubview(activityView_);

  rowContent_ = std::make_shared<ui::View>(ui::Rect::make(0, 0, kCellWidth, kCellHeight));
  content.addSubview(rowContent_);
  performerIconImage_ = recui::picture(ui::Rect::make(16, 14, 66, 66), "");
  performerIconImage_->layer().cornerRadius = ui::style::radius::small;
  performerIconImage_->setClipsToBounds(true);
  rowContent_->addSubview(performerIconImage_);
  playButton_ = std::make_shared<ui::Button>(ui::Rect::make(31, 29, 36, 36));
  playButton_->setUserInteractionEnabled(false);
  rowContent_->addSubview(playButton_);
  loadingIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
  loadingIndicator_->setCenter(ui::Point{49, 47});
  loadingIndicator_->setHidden(true);
  rowContent_->addSubview(loadingIndicator_);
  performerIconButton_ = std::make_shared<ui::Button>(ui::Rect::make(16, 14, 66, 66));
  performerIconButton_->addAction([this](ui::Control&) { startPlayButtonDown(); }, ui::ControlEvent::TouchDown);
  performerIconButton_->addAction([this](ui::Control&) { startPlayButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  performerIconButton_->addAction([this](ui::Control&) { startPlayButtonUpOutside(); },
                                  ui::ControlEvent::TouchUpOutside);
  performerIconButton_->addAction([this](ui::Control&) { startPlayButtonCanceled(); }, ui::ControlEvent::TouchCancel);
  rowContent_->addSubview(performerIconButton_);
  recordingDurationLabel_ = recui::label(ui::Rect::make(10, 84, 78, 16), ui::style::fontSize::caption, c::textSecondary,
                                         ui::TextAlignment::Center);
  rowContent_->addSubview(recordingDurationLabel_);

  // Right of the card picture: the title, the who-line, the time and count, then the comments'
  // bubble down to the card's foot.
  recordingTitle_ = recui::label(ui::Rect::make(92, 10, 214, 20), ui::style::fontSize::body, c::text);
  recordingTitle_->setFont(ui::Font::boldSystem(ui::style::fontSize::body));
  rowContent_->addSubview(recordingTitle_);
  userIconImageView_ = recui::picture(ui::Rect::make(92, 33, 20, 20), "");
  userIconImageView_->layer().cornerRadius = 4;
  userIconImageView_->setClipsToBounds(true);
  rowContent_->addSubview(userIconImageView_);
  nameLabel_ = recui::label(ui::Rect::make(118, 33, 188, 20), ui::style::fontSize::footnote, c::link);
  rowContent_->addSubview(nameLabel_);
  nameButton_ = std::make_shared<ui::Button>(ui::Rect::make(92, 33, 214, 20));
  nameButton_->addAction([this](ui::Control&) { userIconButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  rowContent_->addSubview(nameButton_);
  createTimeLabel_ = recui::label(ui::Rect::make(92, 55, 110, 16), ui::style::fontSize::caption, c::textTertiary);
  rowContent_->addSubview(createTimeLabel_);
  recordingCommentCountLabel_ = recui::label(ui::Rect::make(206, 55, 100, 16), ui::style::fontSize::caption,
                                             c::textTertiary, ui::TextAlignment::Right);
  rowContent_->addSubview(recordingCommentCountLabel_);
  const double bubbleHeight = card.maxY() - kBubbleFoot - kBubbleY;
  commentsBubble_ = std::make_shared<ui::ImageView>(ui::Rect::make(kBubbleX, kBubbleY, kBubbleWidth, bubbleHeight));
  commentsBubble_->setImage(recui::stretched("bg_huiyin_qipao", 24, 30));
  rowContent_->addSubview(commentsBubble_);
  // The lines start past the bubble's tail and stand in its middle.
  const double linesHeight = kCommentLineHeight * kCommentLines;
  commentsView_ = std::make_shared<RecordingCommentsView>(ui::Rect::make(
      kBubbleX + 12, kBubbleY + (bubbleHeight - linesHeight) / 2, kBubbleWidth - 20, linesHeight));
  rowContent_->addSubview(commentsView_);
}

void RecordingListCell::resetForRow(VirtualRecordingListViewController& list) {
  performerOrCommentUid = 0;
  userIconImageView_->setImage(list.defaultImage());
  setWhoLine("");
}

void RecordingListCell::setWhoLine(const std::string& text) {
  nameLabel_->setText(text);
  nameButton_->setTitle(text, ui::ControlState::Normal);
  nameButton_->setTitleColor(ui::Color::clear(), ui::ControlState::Normal);
}

void RecordingListCell::cancelRefreshTimer() {
  if (refreshTimer_) refreshTimer_->invalidate();
  refreshTimer_.reset();
}

void RecordingListCell::refreshShow() {
  cancelRefreshTimer();
  if (!superview() && !window()) return;
  std::weak_ptr<bool> alive = alive_;
  refreshTimer_ = ui::Application::shared().runLoop().scheduleTimer(
      VirtualRecordingListViewController::kRefreshDelay, false, [this, alive](Timer&) {
        if (alive.lock()) doRefreshShow();
      });
}

std::optional<ShownUser> RecordingListCell::getUserByUid(std::int32_t uid, VirtualRecordingListViewController* controller) {
  if (uid == 0 || !screensHost().user) return std::nullopt;
  std::weak_ptr<ui::Object> list = controller ? controller->weak_from_this() : std::weak_ptr<ui::Object>{};
  return screensHost().user(uid, [list, uid] {
    auto owner = std::dynamic_pointer_cast<VirtualRecordingListViewController>(list.lock());
    if (!owner) return;
    // What arrived is in the store now: the list's shared record is read again (without asking
    // once more) and every row redraws from it.
    if (auto fresh = screensHost().user(uid, nullptr))
      owner->userInfoUiArray()[uid] = *fresh;
    else
      owner->userInfoUiArray().erase(uid);
    owner->infoFetched();
  });
}

std::map<std::int32_t, ShownUser>* RecordingListCell::getUserInfoArray() {
  return viewController ? &viewController->userInfoUiArray() : nullptr;
}

ShownUser RecordingListCell::personFor(std::int32_t uid) {
  auto& cache = *getUserInfoArray();
  if (auto found = cache.find(uid); found != cache.end()) return found->second;
  ShownUser person{0, kUnknownName, nullptr};
  if (uid != 0) {
    auto fetched = getUserByUid(uid, viewController);
    person = fetched ? *fetched : ShownUser{uid, "", nullptr};
  }
  cache[uid] = person;
  return person;
}

bool RecordingListCell::scanFollowed(const std::vector<std::int32_t>& uids, const char* ending) {
  auto* soc = screensHost().socBiz();
  std::string text;
  bool found = false;
  for (const auto uid : uids) {
    if (!soc || soc->isUserFollowed(uid) != 0) continue;
    found = true;
    if (performerOrCommentUid == 0) performerOrCommentUid = uid;
    const auto person = personFor(uid);
    if (!person.nickname.empty()) {
      text += person.nickname + ",";
      if (uid == performerOrCommentUid) setWhoLine(person.nickname);
    }
    if (uid == performerOrCommentUid && person.icon) userIconImageView_->setImage(person.icon);
  }
  if (found) {
    if (!text.empty()) text.pop_back();
    setWhoLine(text + ending);
  }
  return found;
}

void RecordingListCell::doRefreshShow() {
  cancelRefreshTimer();
  ++redraws_;
  userIconImageView_->layer().cornerRadius = 4;
  if (viewController) durationTimeout();
  const auto backgrounds = [&] {
    backgroundImageView_->setImage(recui::stretched("bg_huiyin_list_cell", 30, 30));
    backgroundImageViewInActivityView_->setImage(recui::stretched("bg_huiyin_list_cell", 30, 30));
  };
  if (!recordingInfo || !viewController) {
    activityView_->setHidden(false);
    rowContent_->setHidden(true);
    backgrounds();
    return;
  }
  auto& list = *viewController;
  const auto& record = *recordingInfo;
  showPerformerCardImage();

  if (userInfoUI && userInfoUI->uid != record.publisherUid) userInfoUI.reset();
  if (record.publisherUid == 0) {
    if (!userInfoUI) userInfoUI = ShownUser{0, kUnknownName, list.defaultImage()};
  } else {
    // The list's shared record wins over the row's own copy: a name or picture that arrived later
    // is there.
    auto& cache = *getUserInfoArray();
    if (auto found = cache.find(record.publisherUid); found != cache.end()) {
      userInfoUI = found->second;
    } else if (auto fetched = getUserByUid(record.publisherUid, &list)) {
      userInfoUI = fetched;
      cache[record.publisherUid] = *fetched;
    }
  }
  const std::string nickname = userInfoUI ? userInfoUI->nickname : std::string();
  const bool hasName = !nickname.empty();
  const bool hasIcon = userInfoUI && userInfoUI->icon;
  userIconImageView_->setImage(hasIcon ? userInfoUI->icon : list.defaultImage());

  if (!inSubscribeListView) {
    if (hasName) {
      const bool recordedMe = list.isInMyListView() && record.publisherUid != screensHost().myUid();
      setWhoLine(recordedMe ? fmt::format(kRecordedMe, nickname) : nickname);
    }
  } else {
    auto* soc = screensHost().socBiz();
    bool found = soc && soc->isUserFollowed(record.publisherUid) == 0;
    if (found && hasName) setWhoLine(fmt::format(kPublished, nickname));
    if (!found) found = scanFollowed(record.performer_list.value_or(std::vector<std::int32_t>{}), kPerformed);
    if (!found && friendCommentIdList) {
      std::vector<std::int32_t> commenters;
      for (const auto& comment : *friendCommentIdList) commenters.push_back(comment.mUid);
      found = scanFollowed(commenters, kCommented);
    }
    if (!found && hasName) setWhoLine(nickname);
  }

  std::string title = record.title.value_or("");
  if (auto* files = screensHost().fileService()) {
    for (const auto& tag : files->getTagList().value_or(std::vector<RecordingTag>{})) {
      if (tag.tagId != record.tagId) continue;
      title = fmt::format("[{}] {}", tag.tagValue.value_or(""), title);
      break;
    }
  }
  recordingTitle_->setText(title);
  const auto now = ui::Application::shared().runLoop().clock()->wallNow();
  createTimeLabel_->setText(Utils::getDisplayTime(record.createTime, true, now));
  recordingCommentCountLabel_->setText(fmt::format("{}人评论", static_cast<std::int32_t>(record.commentCount)));

  const auto me = screensHost().myUid();
  bool ownComment = false;
  if (commentIdList && commentDict && commentDict->commentInfoDict) {
    for (const auto id : *commentIdList) {
      const auto found = commentDict->commentInfoDict->find(fmt::format("{}", id));
      if (found != commentDict->commentInfoDict->end() && found->second.creater_uid == me) ownComment = true;
    }
  }
  if (friendCommentIdList) {
    for (const auto& comment : *friendCommentIdList) ownComment = ownComment || comment.mUid == me;
  }
  commentsView_->setParameters(3, commentIdList, 0, record.recordingId, 12, 0, 24, false, commentDict, !ownComment);
  commentsBubble_->setHidden(commentsView_->lines().empty());
  rowContent_->setHidden(false);
  activityView_->setHidden(true);
  backgrounds();
}

void RecordingListCell::showPerformerCardImage() {
  auto& list = *viewController;
  const auto url = recordingInfo->performerCardUrl.value_or("");
  auto& pictures = list.performerCardImageDict();
  if (auto found = pictures.find(url); !url.empty() && found != pictures.end()) {
    performerIconImage_->setImage(found->second);
    return;
  }
  if (!url.empty()) {
    if (auto picture = imageFromFile(screensHost().localImageFile(url))) pictures[url] = picture;
  }
  performerIconImage_->setImage(list.defaultPerformerCardImage());
  if (url.empty() || observingCard_) return;
  observingCard_ = true;
  std::weak_ptr<bool> alive = alive_;
  NotificationCenter::defaultCenter().addObserver(this, kPerformerCardAction, nullptr,
                                                  [this, alive](const Notification& note) {
                                                    if (alive.lock()) downloadPerformerCardFinished(note.userInfo);
                                                  });
  if (screensHost().downloadPerformerCard) screensHost().downloadPerformerCard(url, recordingId);
}

void RecordingListCell::downloadPerformerCardFinished(const Value& result) {
  // Every cell hears every card download: only the notice about this cell's recording ends its wait.
  if (!result.is_object() || !result.contains("key_user_id") || !result["key_user_id"].is_number_integer() ||
      result["key_user_id"].get<std::int64_t>() != recordingId)
    return;
  NotificationCenter::defaultCenter().removeObserver(this);
  observingCard_ = false;
  if (!result.contains("key_result") || result["key_result"] != "result_ok" || !recordingInfo || !viewController) return;
  const auto url = recordingInfo->performerCardUrl.value_or("");
  if (auto picture = imageFromFile(screensHost().localImageFile(url))) {
    performerIconImage_->setImage(picture);
    viewController->performerCardImageDict()[url] = picture;
  }
}

void RecordingListCell::durationTimeout() {
  if (!viewController) return;
  auto& list = *viewController;
  const auto soundId = screensHost().audio ? screensHost().audio->getSoundId() : 0;
  const bool mine = soundId != 0 && soundId == recordingId;
  if (mine) {
    // The list hears the replay's end only while it is the screen shown: under a recording's page
    // that plays it, a row redrawn by an answer must not take the end away from that page, which
    // would keep showing "停止" after the recording ended.
    const bool shown = list.isViewLoaded() && list.view().window() != nullptr;
    if (shown && screensHost().audio) screensHost().audio->setSocAudioReplayDelegate(&list);
    if (list.playStatus() == 0) {
      list.setPlayStatus(1);
      list.startDurationTimer();
    }
    playButton_->setBackgroundImage(ui::Image::named("icon_huiyin_listpause.png"), ui::ControlState::Normal);
  } else {
    list.setPlayStatus(0);
    playButton_->setBackgroundImage(ui::Image::named("icon_huiyin_listplay.png"), ui::ControlState::Normal);
  }
  playButton_->setHidden(false);
  loadingIndicator_->setHidden(true);
  const std::int32_t duration = recordingInfo ? recordingInfo->duration : 0;
  if (list.playStatus() == 1 && mine) {
    recordingDurationLabel_->setText(list.duration_inpregress() == 0
                                         ? std::string(kLoadingText)
                                         : fmt::format("{}/{}", Utils::getDisplayElappsedTime(list.duration_inpregress()),
                                                       Utils::getDisplayElappsedTime(duration)));
  } else {
    recordingDurationLabel_->setText(Utils::getDisplayElappsedTime(duration));
  }
}

void RecordingListCell::prepareForReuse() {
  commentsView_->setParameters(0, std::nullopt, 0, 0, 12, 0, 24, false, std::nullopt, false);
  commentDict.reset();
  commentIdList.reset();
  friendCommentIdList.reset();
  ui::TableViewCell::prepareForReuse();
}

void RecordingListCell::startPlayButtonDown() {
  performerIconButton_->setBackgroundColor(ui::Color::rgb255(0, 0, 0));
  performerIconButton_->setAlpha(0.5);
}

void RecordingListCell::startPlayButtonUpOutside() {
  performerIconButton_->setBackgroundColor(ui::Color::clear());
  performerIconButton_->setAlpha(1);
}

void RecordingListCell::startPlayButtonCanceled() { startPlayButtonUpOutside(); }

void RecordingListCell::startPlayButtonPressed() {
  startPlayButtonUpOutside();
  if (!viewController || !recordingInfo) return;
  viewController->startOrStopPlaySound(*recordingInfo);
  viewController->refreshShow();
}

void RecordingListCell::userIconButtonPressed() {
  if (!recordingInfo) return;
  const auto person = performerOrCommentUid != 0 ? performerOrCommentUid : recordingInfo->publisherUid;
  auto* facade = getStaticSwitchViewController();
  if (!facade) return;
  if (person == screensHost().myUid()) facade->popAndShowViewFromStackNoAnimated();
  facade->showFriendOrStrangerInfoViewByUid(person);
}

void RecordingListCell::onTopCommentAck(const std::string& /*context*/, const SocIdList& ids) {
  auto* files = screensHost().fileService();
  for (const auto id : ids) {
    if (static_cast<std::int64_t>(id) != recordingId || !files) continue;
    recordingInfo = files->getRecordingInfo(id);
    commentIdList = files->getCommentIdList(id);
    Utils::logf(LogModule::kService, LogLevel::kInfo, "Top Comment ACK title:{} recordingId:{} count:{} commentCount:{}",
                recordingInfo ? recordingInfo->title.value_or("") : "", id, commentIdList ? commentIdList->size() : 0,
                recordingInfo ? static_cast<std::int32_t>(recordingInfo->commentCount) : 0);
    refreshShow();
  }
}

void RecordingListCell::commentsByUidsAck(const std::uint64_t& recording, const std::vector<FriendCommentCoder>& list) {
  if (static_cast<std::int64_t>(recording) == recordingId) friendCommentIdList = list;
  refreshShow();
}

void RecordingListCell::onCommentCreateAck(const std::int32_t& result, const std::uint64_t& recording) {
  // A comment written on the detail screen counts at once, not only after the list is reloaded.
  if (result != 0 || static_cast<std::int64_t>(recording) != recordingId) return;
  if (auto* files = screensHost().fileService()) {
    if (auto record = files->getRecordingInfo(recording)) recordingInfo = record;
  }
  refreshShow();
}

void RecordingListCell::onCommentDetailAck(const std::uint64_t& recording, const CommentInfoDictCoder& dict) {
  if (static_cast<std::int64_t>(recording) == recordingId) commentDict = dict;
  refreshShow();
}

}  // namespace zorva
