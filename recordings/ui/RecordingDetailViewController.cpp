#include "recordings/ui/RecordingDetailViewController.h"

#include <fmt/format.h>

#include "foundation/device/DisplayText.h"
#include "foundation/logging/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "recordings/FileService.h"
#include "recordings/SocBiz.h"
#include "recordings/SocSignals.h"
#include "recordings/ui/RecordingScreensHost.h"
#include "recordings/ui/RecordingViews.h"

namespace zorva {
namespace {

namespace c = ui::style::color;
namespace fsize = ui::style::fontSize;
constexpr double kDetailBarHeight = 44;
constexpr const char* kDetailCommentCell = "RecordingCommentCell";

RecordingScreensHost& detailHost() { return RecordingScreensHost::shared(); }

std::string detailCommentKey(std::uint64_t id) { return fmt::format("{}", id); }

}  // namespace

RecordingDetailViewController::RecordingDetailViewController() : ui::ViewController("RecordingDetailViewController") {}

RecordingDetailViewController::~RecordingDetailViewController() {
  *alive_ = false;
  SignalSocCommentListWithDetailAck::defaultInstance().disconnectAll(this);
  SignalSocCommentCreateAck::defaultInstance().disconnectAll(this);
  SignalSocCommentReferCreateAck::defaultInstance().disconnectAll(this);
  SignalSocCommentDetailByIDAck::defaultInstance().disconnectAll(this);
  SignalSocCommentByUidAck::defaultInstance().disconnectAll(this);
  SignalSocFollowListAck::defaultInstance().disconnectAll(this);
  SignalSocFollowAddAck::defaultInstance().disconnectAll(this);
  SignalSocFollowRemoveAck::defaultInstance().disconnectAll(this);
  SignalSocFansCountAck::defaultInstance().disconnectAll(this);
  SignalSocTagListAck::defaultInstance().disconnectAll(this);
  if (playing_) {
    if (auto audio = detailHost().audio) audio->stopPlayUrl();
  }
  if (auto audio = detailHost().audio; audio && audio->socAudioReplayDelegate() == this) {
    audio->setSocAudioReplayDelegate(nullptr);
  }
  if (table_) {
    table_->setDelegate({});
    table_->setDataSource({});
  }
}

void RecordingDetailViewController::setRecordingInfo(const Value& recording) {
  info_ = RecordingInfoCoder::decode(recording);
  if (!info_) Utils::logf(LogModule::kBizClient, LogLevel::kWarning, "a recording page without its recording");
  if (isViewLoaded()) showHead();
}

void RecordingDetailViewController::connectSignals() {
  auto self = std::static_pointer_cast<RecordingDetailViewController>(shared_from_this());
  using Self = RecordingDetailViewController;
  SignalSocCommentListWithDetailAck::defaultInstance().connect(self, &Self::onCommentListAck);
  SignalSocCommentCreateAck::defaultInstance().connect(self, &Self::onCommentCreateAck);
  SignalSocCommentReferCreateAck::defaultInstance().connect(self, &Self::onCommentReferAck);
  SignalSocCommentDetailByIDAck::defaultInstance().connect(self, &Self::onCommentDetailAck);
  SignalSocCommentByUidAck::defaultInstance().connect(self, &Self::onFriendCommentsAck);
  SignalSocFollowListAck::defaultInstance().connect(self, &Self::onFollowListAck);
  SignalSocFollowAddAck::defaultInstance().connect(self, &Self::onFollowAck);
  SignalSocFollowRemoveAck::defaultInstance().connect(self, &Self::onUnfollowAck);
  SignalSocFansCountAck::defaultInstance().connect(self, &Self::onFansCountAck);
  SignalSocTagListAck::defaultInstance().connect(self, &Self::onTagListAck);
}

void RecordingDetailViewController::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  const double width = frame.size.width;
  auto root = std::make_shared<ui::View>(ui::Rect::make(0, 0, width, frame.size.height));
  root->setBackgroundColor(c::page);
  auto [bar, back] = recui::titleBar(width, kDetailBarHeight, kTitle);
  root->addSubview(bar);
  backButton_ = back;
  backButton_->addAction([this](ui::Control&) { backButtonPressed(); }, ui::ControlEvent::TouchUpInside);

  // The head: title and play, who sings it, tag and report.
  auto head = std::make_shared<ui::View>(ui::Rect::make(0, kDetailBarHeight, width, 112));
  head->setBackgroundColor(c::surface);
  root->addSubview(head);
  titleLabel_ = recui::label(ui::Rect::make(12, 8, width - 96, 24), fsize::body, c::text);
  titleLabel_->setFont(ui::Font::boldSystem(fsize::body));
  head->addSubview(titleLabel_);
  playButton_ = recui::button(ui::Rect::make(width - 76, 6, 64, 28), kPlay, "btn_common_green32");
  playButton_->addAction([this](ui::Control&) { playButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  head->addSubview(playButton_);

  singerLabel_ = recui::label(ui::Rect::make(12, 40, 44, 24), fsize::footnote, c::textSecondary);
  singerLabel_->setText("演唱：");
  head->addSubview(singerLabel_);
  publisherButton_ = std::make_shared<ui::Button>(ui::Rect::make(50, 40, 60, 24));
  publisherButton_->setTitleColor(c::link, ui::ControlState::Normal);
  publisherButton_->titleLabel().setFont(ui::Font::system(fsize::footnote));
  publisherButton_->titleLabel().setTextAlignment(ui::TextAlignment::Left);
  publisherButton_->addAction([this](ui::Control&) { publisherPressed(); }, ui::ControlEvent::TouchUpInside);
  head->addSubview(publisherButton_);
  fansButton_ = std::make_shared<ui::Button>(ui::Rect::make(124, 40, 80, 24));
  fansLabel_ = recui::label(ui::Rect::make(0, 0, 80, 24), fsize::footnote, c::textSecondary);
  fansButton_->addSubview(fansLabel_);
  fansButton_->addAction([this](ui::Control&) { fansPressed(); }, ui::ControlEvent::TouchUpInside);
  head->addSubview(fansButton_);
  followButton_ = recui::button(ui::Rect::make(width - 88, 38, 76, 28), kFollow, "btn_common_green32");
  followButton_->addAction([this](ui::Control&) { followButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  head->addSubview(followButton_);

  tagLabel_ = recui::label(ui::Rect::make(12, 76, 120, 24), fsize::footnote, c::textSecondary);
  head->addSubview(tagLabel_);
  reportButton_ = std::make_shared<ui::Button>(ui::Rect::make(width - 60, 74, 48, 28));
  reportButton_->setTitle(kReport, ui::ControlState::Normal);
  reportButton_->setTitleColor(c::negative, ui::ControlState::Normal);
  reportButton_->titleLabel().setFont(ui::Font::system(fsize::footnote));
  reportButton_->addAction([this](ui::Control&) { reportButtonPressed(); }, ui::ControlEvent::TouchUpInside);
  head->addSubview(reportButton_);

  // Writing a comment.
  double y = kDetailBarHeight + 112 + 8;
  commentField_ = std::make_shared<ui::TextField>(ui::Rect::make(12, y, width - 90, 34));
  commentField_->setPlaceholder(kCommentPlaceholder);
  commentField_->setBackgroundColor(c::surface);
  commentField_->setDelegate(std::static_pointer_cast<RecordingDetailViewController>(shared_from_this()));
  root->addSubview(commentField_);
  sendButton_ = recui::button(ui::Rect::make(width - 72, y + 2, 60, 30), kSend, "btn_common_green32");
  sendButton_->addAction([this](ui::Control&) { sendCommentPressed(); }, ui::ControlEvent::TouchUpInside);
  root->addSubview(sendButton_);

  y += 42;
  commentsHeader_ = recui::label(ui::Rect::make(12, y, width - 24, 22), fsize::footnote, c::textSecondary);
  root->addSubview(commentsHeader_);
  y += 24;
  table_ = std::make_shared<ui::TableView>(ui::Rect::make(0, y, width, frame.size.height - y));
  table_->setBackgroundColor(c::page);
  root->addSubview(table_);
  setView(root);
}

void RecordingDetailViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<RecordingDetailViewController>(shared_from_this());
  table_->setDataSource(self);
  table_->setDelegate(self);
  connectSignals();
  showHead();
  if (!info_) return;
  auto* soc = detailHost().socBiz();
  auto* files = detailHost().fileService();
  if (files) {
    if (auto cached = files->getCommentInfoDict(recordingId())) comments_ = *cached;
    if (auto profile = files->getPersonProfile(publisher()); profile) showFans(profile->fansCount);
  }
  if (!soc) return;
  queryComments(0);
  // The user's friends who commented on it: the service knows them, the request names no one.
  soc->queryCommentsForRecord(recordingId(), std::nullopt);
  soc->queryFansCount(publisher());
  if (!files || !files->getTagList()) soc->queryTagList();
}

void RecordingDetailViewController::queryComments(std::int32_t from) {
  auto* soc = detailHost().socBiz();
  if (!soc || !info_) return;
  askedFrom_ = from;
  // The service holds back a repeat of this query for a while whatever its offset; a later page
  // is a new question, not a repeat.
  if (from > 0) soc->delRequestHistory(static_cast<std::int64_t>(recordingId()), 21);
  soc->queryCommentListWithDetail(recordingId(), from, kCommentPage);
}

std::string RecordingDetailViewController::nameOf(std::int32_t uid) {
  if (uid == 0) return "";
  if (uid == detailHost().myUid()) return "我";
  if (detailHost().user) {
    std::weak_ptr<bool> alive = alive_;
    auto shown = detailHost().user(uid, [this, alive] {
      if (alive.lock() && isViewLoaded()) {
        showHead();
        reloadComments();
      }
    });
    if (shown && !shown->nickname.empty()) return shown->nickname;
  }
  return std::to_string(uid);
}

void RecordingDetailViewController::showHead() {
  if (!isViewLoaded()) return;
  if (!info_) {
    titleLabel_->setText("");
    return;
  }
  titleLabel_->setText(info_->title.value_or(""));
  publisherButton_->setTitle(nameOf(publisher()), ui::ControlState::Normal);
  std::string tag;
  if (auto* files = detailHost().fileService()) {
    for (const auto& t : files->getTagList().value_or(std::vector<RecordingTag>{}))
      if (t.tagId == info_->tagId) tag = t.tagValue.value_or("");
  }
  tagLabel_->setText(tag.empty() ? std::string() : fmt::format("标签：{}", tag));
  showFollow();
  showPlaying(playing_);
}

void RecordingDetailViewController::showFollow() {
  if (!isViewLoaded()) return;
  const bool own = publisher() == detailHost().myUid() || publisher() == 0;
  followButton_->setHidden(own);
  if (auto* soc = detailHost().socBiz(); soc && !own) followed_ = soc->isUserFollowed(publisher()) == 0;
  followButton_->setTitle(followed_ ? kUnfollow : kFollow, ui::ControlState::Normal);
}

void RecordingDetailViewController::showFans(std::int32_t count) {
  if (fansLabel_) fansLabel_->setText(fmt::format("粉丝 {}", count));
}

void RecordingDetailViewController::showPlaying(bool playing) {
  playing_ = playing;
  if (playButton_) playButton_->setTitle(playing ? kStop : kPlay, ui::ControlState::Normal);
}

void RecordingDetailViewController::warn(const std::string& text) const {
  if (detailHost().warning) detailHost().warning(text);
}

// ---- what a person does

void RecordingDetailViewController::playButtonPressed() {
  auto audio = detailHost().audio;
  if (!audio || !info_) return;
  if (playing_ && audio->getSoundId() == info_->recordingId) {
    audio->stopPlayUrl();
    showPlaying(false);
    return;
  }
  Utils::logf(LogModule::kBizClient, LogLevel::kInfo, "try play in detail:{}", info_->recordingId);
  showPlaying(audio->startPlayUrl(info_->recordingUrl.value_or(""), this, static_cast<std::uint32_t>(info_->duration),
                                  info_->recordingId));
}

void RecordingDetailViewController::onStopped(int) { showPlaying(false); }

void RecordingDetailViewController::sendCommentPressed() {
  if (!info_) return;
  const std::string text = commentField_->text();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    warn(kEmptyComment);
    return;
  }
  if (const auto& needFilter = detailHost().needFilter; needFilter && needFilter(text)) {
    warn(kSensitiveComment);
    return;
  }
  commentField_->resignFirstResponder();
  if (auto* soc = detailHost().socBiz()) soc->createComment(text, recordingId());
}

bool RecordingDetailViewController::textFieldShouldReturn(ui::TextField&) {
  sendCommentPressed();
  return true;
}

void RecordingDetailViewController::followButtonPressed() {
  auto* soc = detailHost().socBiz();
  if (!soc || publisher() == 0) return;
  if (followed_) {
    soc->removeFollow(publisher());
  } else {
    soc->addFollow(publisher());
  }
}

void RecordingDetailViewController::reportButtonPressed() {
  if (!info_) return;
  reportSheet_ = std::make_shared<ui::ActionSheet>(
      kReport, std::static_pointer_cast<RecordingDetailViewController>(shared_from_this()), "取消", std::nullopt,
      std::vector<std::string>{kReportIndecent, kReportInfringing});
  reportSheet_->showInView(view());
}

void RecordingDetailViewController::actionSheet(ui::ActionSheet& sheet, int index) {
  if (&sheet != reportSheet_.get() || !info_ || index == sheet.cancelButtonIndex()) return;
  const int reason = index - sheet.firstOtherButtonIndex();
  if (reason == 0) {
    if (auto* soc = detailHost().socBiz()) soc->reportBadRecording(recordingId(), kReportIndecent);
  } else if (reason == 1) {
    if (auto* facade = getStaticSwitchViewController()) facade->switchToReportBadSocRecording(info_->recordingId);
  }
}

void RecordingDetailViewController::publisherPressed() {
  if (auto* facade = getStaticSwitchViewController(); facade && publisher() != 0) {
    facade->switchToMyFollowedListView(publisher());
  }
}

void RecordingDetailViewController::fansPressed() {
  if (auto* facade = getStaticSwitchViewController(); facade && publisher() != 0) facade->switchToFansList(publisher());
}

void RecordingDetailViewController::moreCommentsPressed() {
  queryComments(static_cast<std::int32_t>(commentIds_.size()));
}

void RecordingDetailViewController::referComment(std::uint64_t commentId) {
  auto* soc = detailHost().socBiz();
  if (!soc || !info_) return;
  referring_ = commentId;
  soc->createReferForComment(commentId, recordingId());
}

void RecordingDetailViewController::backButtonPressed() {
  if (playing_) {
    if (auto audio = detailHost().audio) audio->stopPlayUrl();
    showPlaying(false);
  }
  if (auto* facade = getStaticSwitchViewController()) facade->switchFromRecordingDetailViewController();
}

// ---- results

void RecordingDetailViewController::onCommentListAck(const std::uint64_t& rid, const std::vector<std::uint64_t>& ids,
                                                     const CommentInfoDictCoder& page) {
  if (rid != recordingId()) return;
  if (askedFrom_ == 0) commentIds_.clear();
  // A page joins what is shown; a comment seen before keeps its place.
  for (const auto id : ids)
    if (std::find(commentIds_.begin(), commentIds_.end(), id) == commentIds_.end()) commentIds_.push_back(id);
  if (auto* files = detailHost().fileService(); files && files->getCommentInfoDict(rid)) {
    comments_ = *files->getCommentInfoDict(rid);
  } else if (page.commentInfoDict) {
    if (!comments_.commentInfoDict) comments_.commentInfoDict.emplace();
    for (const auto& [key, comment] : *page.commentInfoDict) (*comments_.commentInfoDict)[key] = comment;
  }
  morePossible_ = static_cast<std::int32_t>(ids.size()) >= kCommentPage;
  reloadComments();
}

void RecordingDetailViewController::onCommentCreateAck(const std::int32_t& result, const std::uint64_t& rid) {
  if (rid != recordingId()) return;
  if (result == 0) {
    commentField_->setText("");
    // Creating a comment opened the held-back queries again: the first page comes afresh with it,
    // and the recording's top comments and count, which the lists draw, are asked for again.
    queryComments(0);
    if (auto* soc = detailHost().socBiz()) soc->queryTopComment({recordingId()}, kHotCommentCount, kOwnRequestId);
    if (info_) info_->commentCount += 1;
  } else if (result == 3) {
    warn(kRepeated);
  } else {
    warn(kCommentFailed);
  }
}

void RecordingDetailViewController::onCommentReferAck(const std::int32_t& result, const std::uint64_t& rid) {
  if (rid != recordingId()) return;
  const auto referred = referring_;
  referring_.reset();
  if (result == 3) {
    warn(kRepeated);
  } else if (result != 0) {
    warn(kCommentFailed);
  } else if (referred) {
    if (auto* soc = detailHost().socBiz()) soc->queryCommentDetailById(*referred, rid);
  }
}

void RecordingDetailViewController::onCommentDetailAck(const std::uint64_t& rid, const CommentInfoDictCoder& comments) {
  if (rid != recordingId()) return;
  comments_ = comments;
  reloadComments();
}

void RecordingDetailViewController::onFriendCommentsAck(const std::uint64_t& rid,
                                                        const std::vector<FriendCommentCoder>& comments) {
  if (rid != recordingId()) return;
  friendComments_ = static_cast<std::int32_t>(comments.size());
  reloadComments();
}

void RecordingDetailViewController::onFollowListAck() { showFollow(); }

void RecordingDetailViewController::onFollowAck(const bool& ok, const std::int32_t& peer) {
  followAnswered(ok, peer, true);
}

void RecordingDetailViewController::onUnfollowAck(const bool& ok, const std::int32_t& peer) {
  followAnswered(ok, peer, false);
}

// The fans count changed with a follow or an unfollow that went through.
void RecordingDetailViewController::followAnswered(bool ok, std::int32_t peer, bool follow) {
  if (peer != publisher()) return;
  if (!ok) {
    warn(follow ? kFollowFailed : kUnfollowFailed);
    return;
  }
  followed_ = follow;
  showFollow();
  if (auto* soc = detailHost().socBiz()) soc->queryFansCount(publisher());
}

void RecordingDetailViewController::onFansCountAck(const std::int32_t& uid, const std::int32_t& count) {
  if (uid == publisher()) showFans(count);
}

void RecordingDetailViewController::onTagListAck() { showHead(); }

void RecordingDetailViewController::reloadComments() {
  if (!isViewLoaded()) return;
  std::string header = fmt::format("评论 {}", commentIds_.size());
  if (friendComments_ > 0) header += fmt::format("（你关注的{}人评论过）", friendComments_);
  commentsHeader_->setText(header);
  table_->reloadData();
}

std::string RecordingDetailViewController::commentLine(const CommentInfoCoder& comment) {
  // Shown with the words of the sensitive-word list masked.
  const auto& filtered = detailHost().filtered;
  const std::string content = comment.content.value_or("");
  return fmt::format("{}：{}", nameOf(comment.creater_uid), filtered ? filtered(content) : content);
}

std::vector<std::string> RecordingDetailViewController::commentLines() {
  std::vector<std::string> lines;
  for (const auto id : commentIds_) {
    if (!comments_.commentInfoDict) break;
    const auto found = comments_.commentInfoDict->find(detailCommentKey(id));
    if (found == comments_.commentInfoDict->end()) continue;
    lines.push_back(commentLine(found->second));
  }
  return lines;
}

// ---- table: one row per comment, then the way to the next page (or the empty line)

int RecordingDetailViewController::numberOfRowsInSection(ui::TableView&, int) {
  if (commentIds_.empty()) return 1;
  return static_cast<int>(commentIds_.size()) + (morePossible_ ? 1 : 0);
}

std::shared_ptr<ui::TableViewCell> RecordingDetailViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                       ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kDetailCommentCell);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, kDetailCommentCell);
  auto* text = cell->textLabel();
  auto* detail = cell->detailTextLabel();
  text->setTextColor(c::text);
  text->setFont(ui::Font::system(fsize::footnote));
  detail->setTextColor(c::textTertiary);
  detail->setFont(ui::Font::system(fsize::caption));
  const auto row = static_cast<std::size_t>(path.row);
  if (commentIds_.empty()) {
    text->setText(kNoComment);
    text->setTextColor(c::textSecondary);
    detail->setText("");
    return cell;
  }
  if (row >= commentIds_.size()) {
    text->setText(kMoreComments);
    text->setTextColor(c::link);
    detail->setText("");
    return cell;
  }
  const CommentInfoCoder* comment = nullptr;
  if (comments_.commentInfoDict) {
    const auto found = comments_.commentInfoDict->find(detailCommentKey(commentIds_[row]));
    if (found != comments_.commentInfoDict->end()) comment = &found->second;
  }
  if (!comment) {
    text->setText("");
    detail->setText("");
    return cell;
  }
  text->setText(commentLine(*comment));
  const auto now = ui::Application::shared().runLoop().clock()->wallNow();
  // Only a comment asked for on its own carries its time.
  const auto when = Utils::getDisplayTime(comment->create_time, true, now);
  detail->setText(when.empty() ? fmt::format("顶 {}", comment->refer_count)
                               : fmt::format("{}  顶 {}", when, comment->refer_count));
  return cell;
}

std::optional<double> RecordingDetailViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) {
  return kCommentRowHeight;
}

std::optional<ui::IndexPath> RecordingDetailViewController::willSelectRowAtIndexPath(ui::TableView&,
                                                                                    ui::IndexPath path) {
  const auto row = static_cast<std::size_t>(path.row);
  if (commentIds_.empty()) return std::nullopt;
  if (row >= commentIds_.size()) {
    moreCommentsPressed();
  } else {
    referComment(commentIds_[row]);
  }
  return std::nullopt;
}

}  // namespace zorva
