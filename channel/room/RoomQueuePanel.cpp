// The room's top area: the queue panel and its layout pass, the advice line, the queue and
// microphone buttons, the countdown, the speaker row and the queue list with the speakers merged in
// from the media.
#include <fmt/format.h>

#include <algorithm>

#include "channel/basketball/BasketballViews.h"
#include "channel/room/MajiaType.h"
#include "channel/room/SubChannelListView.h"
#include "channel/room/SingleChannelView.h"
#include "channel/room/TextMessageView.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"
#include "widgets/ViewHelpers.h"

namespace zorva::channel {
namespace {

constexpr int kRoomQueueStyle = 2;
constexpr ui::Color kAdviceGrey = ui::Color::rgb(0.278, 0.278, 0.278);
constexpr ui::Color kPlaceholderGrey = ui::Color::rgb(0.392, 0.392, 0.392);
constexpr ui::Color kQueueButtonGrey = ui::Color::rgb(0.706, 0.729, 0.761);
constexpr int kCellViewTag = 4711;

std::shared_ptr<ui::Label> panelLabel(ui::Rect frame, double size, ui::Color color) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(ui::Font::system(size));
  label->setTextColor(color);
  label->setBackgroundColor(ui::Color::clear());
  return label;
}

const char* modeText(std::int32_t style) {
  switch (style) {
    case 0: return "自由模式";
    case 1: return "主席模式";
    case 2: return "麦序模式";
    default: return "";
  }
}

std::string roleIconName(RoomController& room, const RoomController::QueueEntry& entry) {
  auto& model = room.channel();
  const auto role = MajiaType::getRealRoleNew(entry.role.get(), model.currentSid(), model.topSid(), model.asid());
  return MajiaType::getMajia24ImageName(role, entry.member ? entry.member->gender : 0);
}

}  // namespace

// ---- rows

MaixuBabyCellView::MaixuBabyCellView(ui::Rect frame, std::weak_ptr<RoomController> room)
    : ui::View(frame), room_(std::move(room)) {
  majiaImageView = std::make_shared<ui::ImageView>(ui::Rect::make(6, 6, 16, 16));
  addSubview(majiaImageView);
  dotImageView = std::make_shared<ui::ImageView>(ui::Rect::make(30, 9, 10, 10));
  addSubview(dotImageView);
  nameLabel = panelLabel(ui::Rect::make(51, 3, 244, 21), 14, ui::Color::black());
  addSubview(nameLabel);
  flowerImageView = std::make_shared<ui::ImageView>(ui::Rect::make(232, 2, 20, 24));
  flowerImageView->setImage(ui::Image::named("icon_channel_flower.png"));
  flowerImageView->setHidden(true);
  addSubview(flowerImageView);
  flowerCountLabel = panelLabel(ui::Rect::make(254, 3, 44, 21), 13, kRoomOrange);
  flowerCountLabel->setHidden(true);
  addSubview(flowerCountLabel);
}

void MaixuBabyCellView::writeName() {
  nameLabel->setText(maixuIndex > 0 ? fmt::format("{}.{}", maixuIndex, nickName) : nickName);
}

void MaixuBabyCellView::setNewName(const std::string& name, bool dotImageLight, const std::string& iconName) {
  nickName = name;
  dotIsLight = dotImageLight;
  majiaName = iconName;
  majiaImageView->setImage(ui::Image::named(majiaName));
  writeName();
  dotImageView->setImage(ui::Image::named(dotIsLight ? "icon_channel_green10.png" : "icon_channel_gray10.png"));
  setNewColorOfText();
}

void MaixuBabyCellView::setNewIndex(std::int32_t index) {
  maixuIndex = index;
  setNewColorOfText();
}

void MaixuBabyCellView::setUid(std::int32_t who) {
  uid = who;
  setNewColorOfText();
}

void MaixuBabyCellView::setNewColorOfText() {
  const auto room = room_.lock();
  const bool own = room && uid == room->port().myUid() && maixuIndex > 0;
  nameLabel->setTextColor(own ? kRoomOrange : ui::Color::black());
}

void MaixuBabyCellView::refreshNewName() {
  const auto room = room_.lock();
  if (room && uid > 0) {
    if (const auto member = room->port().memberOf(uid); member && member->nickname != nickName) {
      nickName = member->nickname;
      writeName();
    }
  }
  setNewColorOfText();
}

void MaixuBabyCellView::flowerDo() {
  const auto room = room_.lock();
  const auto& flowers = room ? room->flowerModelPtr() : nullptr;
  const bool show = shouldShowFlower && flowers && flowers->flowerFunctionEnable == ChannelFlowerModel::kFlowersOn &&
                    flowers->micqueue_uid == uid && uid != 0;
  flowerImageView->setHidden(!show);
  flowerCountLabel->setHidden(!show);
  if (show) flowerCountLabel->setText(fmt::format("{}", flowers->micqueue_flower_count));
  nameLabel->setFrame(show ? ui::Rect::make(51, 3, 177, 21) : ui::Rect::make(51, 3, 244, 21));
}

RemainTimeView::RemainTimeView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clear());
  timeLabel = panelLabel(bounds(), 16, kRoomOrange);
  timeLabel->setFont(ui::Font::boldSystem(16));
  timeLabel->setTextAlignment(ui::TextAlignment::Center);
  addSubview(timeLabel);
}

void RemainTimeView::setStr(const std::string& text) { timeLabel->setText(text); }

// ---- building

void SingleChannelView::buildQueuePanel() {
  maixuButton = std::make_shared<ui::Button>(ui::Rect::make(5, 60, 250, 48));
  maixuButton->setBackgroundImage(ui::Image::named("bg_channel_maixu.png")->stretchable(8, 8), ui::ControlState::Normal);
  maixuButton->setBackgroundImage(ui::Image::named("bg_channel_maixu_down.png")->stretchable(8, 8), ui::ControlState::Highlighted);
  maixuButton->addAction([this](ui::Control&) { clickMaixuButton(); }, ui::ControlEvent::TouchUpInside);
  topParentView->addSubview(maixuButton);
  channelModeLabel = panelLabel(ui::Rect::make(0, 0, 50, 17), 12, ui::style::color::text);
  maixuNoUserLabel = panelLabel(ui::Rect::make(0, 0, 200, 17), 13, ui::style::color::textSecondary);
  maixuNoUserLabel->setText("麦序模式，当前无人排麦");
  maixuNoUserLabel->setHidden(true);
  maixuUserCount = panelLabel(ui::Rect::make(0, 0, 40, 17), 13, ui::style::color::text);
  maixuTime = panelLabel(ui::Rect::make(0, 0, 80, 17), 13, kRoomOrange);
  arrowImage = std::make_shared<ui::ImageView>(ui::Rect::make(0, 0, 12, 12));
  for (auto* v : std::initializer_list<ui::View*>{channelModeLabel.get(), maixuNoUserLabel.get(), maixuUserCount.get(),
                                                  maixuTime.get(), arrowImage.get()}) {
    v->setUserInteractionEnabled(false);
  }
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{channelModeLabel, maixuNoUserLabel,
                                                                       maixuUserCount, maixuTime, arrowImage}) {
    topParentView->addSubview(v);
  }
  maixuButtonDescriptionLabel = panelLabel(ui::Rect::make(10, 84, 230, 20), 12, kAdviceGrey);
  maixuButtonDescriptionLabel->setUserInteractionEnabled(false);
  topParentView->addSubview(maixuButtonDescriptionLabel);
  mikeButton = std::make_shared<ui::Button>(ui::Rect::make(263, 60, 52, 48));
  mikeButton->addAction([this](ui::Control&) { clickMike(); }, ui::ControlEvent::TouchUpInside);
  topParentView->addSubview(mikeButton);

  maixuBorderBgView = std::make_shared<ui::ImageView>(ui::Rect::make(5, 113, 310, 200));
  maixuBorderBgView->setImage(ui::Image::named("bg_channel_maixu.png")->stretchable(8, 8));
  maixuBorderBgView->setHidden(true);
  topParentView->addSubview(maixuBorderBgView);
  maixuTableView = std::make_shared<ui::TableView>(ui::Rect::make(10, 116, 300, 200));
  maixuTableView->setRowHeight(kQueueRowHeight);
  maixuTableView->separatorStyle = ui::SeparatorStyle::None;
  maixuTableView->setBackgroundColor(ui::Color::clear());
  maixuTableView->setHidden(true);
  topParentView->addSubview(maixuTableView);

  qiangmaiButton = std::make_shared<ui::Button>(ui::Rect::make(60, 318, 200, 34));
  qiangmaiButton->titleLabel().setFont(ui::Font::boldSystem(16));
  qiangmaiButton->addAction([this](ui::Control&) { qiangmaiButtonAction(); }, ui::ControlEvent::TouchUpInside);
  topParentView->addSubview(qiangmaiButton);
}

void SingleChannelView::buildSpeakerRow() {
  currMikeBabyView = std::make_shared<MaixuBabyCellView>(ui::Rect::make(10, 28, 300, 28), room_);
  currMikeBabyView->shouldShowFlower = true;
  topParentView->addSubview(currMikeBabyView);
  currTextOfMikeBabyView = panelLabel(ui::Rect::make(8, 28, 300, 28), 12, kPlaceholderGrey);
  topParentView->addSubview(currTextOfMikeBabyView);
}

// ---- layout pass

void SingleChannelView::placeTextHolder(double top) {
  const auto page = messageParentView->bounds();
  realMessageParentView->setFrame(ui::Rect::make(0, top, kWidth, std::max(0.0, page.size.height - top)));
  if (myTextMsgView) myTextMsgView->setNewFrame(realMessageParentView->bounds());
}

void SingleChannelView::setNewFrameOfAllView() {
  if (keyboardShowedFlag) return;
  const auto room = room_.lock();
  const auto sub = currentSub();
  const std::int32_t style = sub ? sub->style : 0;
  const auto title = subChannelTitleLabel->frame();
  double y0 = title.origin.y + title.size.height + 4;
  // A game's head lies over the top of the area (the sub-channel's title under it): the speaker
  // row and what follows start below the head.
  if (myBasketballHeadView && !myBasketballHeadView->hidden()) {
    const auto head = myBasketballHeadView->frame();
    y0 = std::max(y0, head.origin.y + head.size.height + 4 - topParentViewY);
  }
  currMikeBabyView->setFrame(ui::Rect::make(10, y0, 300, 28));
  currTextOfMikeBabyView->setFrame(ui::Rect::make(8, y0, 300, 28));
  const double y1 = y0 + 28 + 4;
  auto area = topParentView->frame();
  if (style < 0 || style > 2) {
    for (auto* v : std::initializer_list<ui::View*>{maixuButton.get(), mikeButton.get(), maixuButtonDescriptionLabel.get(),
                                                    maixuTableView.get(), maixuBorderBgView.get(), arrowImage.get()}) {
      v->setHidden(true);
    }
    topParentView->setFrame(ui::Rect::make(0, topParentViewY, kWidth, y1 - 4));
    placeTextHolder(topParentViewY + y1 - 4);
    return;
  }
  maixuButton->setHidden(false);
  auto& model = room ? room->channel() : *CurrentChannelInfo::sharePtr();
  const bool first = room && room->selfIsFirstInMaixuArray();
  const bool second = room && room->selfIsSecondInMaixuArray();
  const bool manager = room && room->selfIsManager();
  bool tall = true;
  if (style == kRoomQueueStyle) tall = first || second || manager || model.checkRecorder();
  const ui::Rect panel = tall ? ui::Rect::make(5, y1, 250, 48) : ui::Rect::make(5, y1, 310, 28);
  maixuButton->setFrame(panel);
  if (tall) mikeButton->setFrame(ui::Rect::make(263, y1, 52, 48));
  maixuButton->setUserInteractionEnabled(style == kRoomQueueStyle);
  arrowImage->setHidden(style != kRoomQueueStyle);

  const auto at = [&](ui::View& v, double dx) {
    auto f = v.frame();
    v.setFrame(ui::Rect::make(panel.origin.x + dx, panel.origin.y + 7, f.size.width, f.size.height));
  };
  at(*channelModeLabel, 7);
  at(*maixuNoUserLabel, 7);
  at(*maixuUserCount, 57);
  at(*maixuTime, 96);
  at(*arrowImage, panel.size.width - 10 - arrowImage->frame().size.width);

  // The advice line and the microphone button, by mode and place in the queue.
  bool needRemain = false;
  if (panel.size.height <= 35) {
    mikeButton->setHidden(true);
    maixuButtonDescriptionLabel->setHidden(true);
  } else {
    maixuButtonDescriptionLabel->setFrame(ui::Rect::make(panel.origin.x + 5, panel.origin.y + 24, 230, 20));
    maixuButtonDescriptionLabel->setHidden(false);
    maixuButtonDescriptionLabel->setTextColor(kAdviceGrey);
    mikeButton->setHidden(false);
    std::string advice;
    if (style == 0) {
      advice = model.isGuestUser() ? "注册后才可发言" : "任何人可以发言，点击右侧按钮说话";
    } else if (style == 1) {
      advice = mikeButtonState == 1 ? "只有管理员可以说话" : "管理员可以点击右侧按钮直接说话";
    } else {
      maixuButtonDescriptionLabel->setTextColor(kRoomOrange);
      if (first) {
        advice = "是时候上麦了，点击右侧按钮说话";
      } else if (second) {
        advice = "下一个就轮到你了，请准备上麦";
        if (!manager) needRemain = true;
      } else if (manager) {
        advice = "管理员可以点击右侧按钮直接说话";
      }
    }
    maixuButtonDescriptionLabel->setText(advice);
  }
  if (needRemain) {
    if (!remainView) {
      remainView = std::make_shared<RemainTimeView>(mikeButton->frame());
      topParentView->addSubview(remainView);
      remainView->setStr(maixuTime->text());
    }
    remainView->setFrame(mikeButton->frame());
    mikeButton->setHidden(true);
  } else if (remainView) {
    remainView->removeFromSuperview();
    remainView.reset();
  }

  const bool unfolded = room && room->unfoldMaixu;
  if (unfolded) {
    const double height = messageParentView->bounds().size.height - topParentViewY;
    area = ui::Rect::make(0, topParentViewY, kWidth, height);
    topParentView->setFrame(area);
    const double buttonY = height - 34 - 10;
    qiangmaiButton->setFrame(ui::Rect::make(60, buttonY, 200, 34));
    const double listTop = panel.origin.y + panel.size.height + 8;
    maixuTableView->setFrame(ui::Rect::make(10, listTop, 300, std::max(0.0, buttonY - 5 - listTop)));
    const double borderTop = panel.origin.y + panel.size.height + 5;
    maixuBorderBgView->setFrame(ui::Rect::make(5, borderTop, 310, std::max(0.0, buttonY - 2 - borderTop)));
    maixuTableView->setHidden(false);
    maixuBorderBgView->setHidden(false);
  } else {
    area = ui::Rect::make(0, topParentViewY, kWidth, panel.origin.y + panel.size.height + 3);
    topParentView->setFrame(area);
    qiangmaiButton->setFrame(ui::Rect::make(60, 318, 200, 34));
    maixuTableView->setHidden(true);
    maixuBorderBgView->setHidden(true);
  }

  const bool hint = !maixuBorderBgView->hidden() && style == kRoomQueueStyle && room && room->maixuArray().empty() &&
                    room->getMicQueueStatus() == 0;
  if (hint && !maixuIsZeroLabel) {
    maixuIsZeroLabel = panelLabel(ui::Rect::make(0, 190, 320, 18), 14, ui::Color::rgb(0.51, 0.51, 0.51));
    maixuIsZeroLabel->setText("请点击下面按钮排麦，然后发言");
    maixuIsZeroLabel->setTextAlignment(ui::TextAlignment::Center);
    topParentView->addSubview(maixuIsZeroLabel);
  } else if (!hint && maixuIsZeroLabel) {
    maixuIsZeroLabel->removeFromSuperview();
    maixuIsZeroLabel.reset();
  }

  bottomLineInTopParentView->setFrame(ui::Rect::make(0, area.size.height - 2, kWidth, 2));
  bottomLineInTopParentView->setHidden(true);
  placeTextHolder(area.origin.y + area.size.height);
}

// ---- labels and countdown

void SingleChannelView::setMaixuTimeStr(const std::string& text) {
  maixuTime->setText(text);
  if (remainView) remainView->setStr(text);
}

void SingleChannelView::refreshMikeCountAndTime(bool flag) {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  const auto n = room->maixuArray().size();
  maixuUserCount->setText(n == 0 ? std::string() : fmt::format("{}人", n));
  const auto sub = currentSub();
  const bool queueMode = sub && sub->style == kRoomQueueStyle;
  const bool empty = queueMode && n == 0;
  maixuNoUserLabel->setHidden(!empty);
  channelModeLabel->setHidden(empty);
  maixuUserCount->setHidden(!queueMode || empty);
  maixuTime->setHidden(!queueMode || empty);
  if (sub) {
    channelModeLabel->setText(modeText(sub->style));
    refreshFlowerView();
  } else {
    channelModeLabel->setText("");
    room->queryChannelDetail(room->channel().currentSid());
  }
  if (!queueMode && room->unfoldMaixu) {
    room->unfoldMaixu = false;
    setNewFrameOfAllView();
  }
  const auto& info = room->micqueueInfo();
  if (room->muted() && info && info->isMute) {
    setMaixuTimeStr("控麦");
  } else if (!info || info->mutableUidsList.empty()) {
    setMaixuTimeStr("");
  } else if (info->totalTime > 10) {
    if (const auto left = room->turnSecondsLeft()) {
      if (*left >= 0) {
        setMaixuTimeStr(fmt::format("{}s", *left));
      } else if (flag) {
        room->removeFirstMaixuBaby();
        refreshMaixuTableView();
        refreshMikeCountAndTime(false);
        return;
      }
    }
  }
  refreshQiangmaiButton();
}

void SingleChannelView::refreshMuteMike() {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  const auto& info = room->micqueueInfo();
  if (room->muted() && info && info->isMute) setMaixuTimeStr("控麦");
  refreshQiangmaiButton();
}

// ---- buttons

void SingleChannelView::refreshQiangmaiButton() {
  const auto room = room_.lock();
  if (!room) return;
  const int status = room->getMicQueueStatus();
  auto& b = *qiangmaiButton;
  const std::uint32_t states[] = {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Selected};
  const auto titles = [&](const std::string& title, ui::Color color) {
    for (const auto s : states) {
      b.setTitle(title, s);
      b.setTitleColor(color, s);
    }
  };
  if (status == 2) {
    b.setTag(kQueueLeave);
    titles("下 麦", ui::Color::white());
    b.setBackgroundImage(ui::Image::named("btn_call_red.png")->stretchable(8, 0), ui::ControlState::Normal);
    b.setBackgroundImage(ui::Image::named("btn_call_red_down.png")->stretchable(8, 0), ui::ControlState::Highlighted);
    b.setUserInteractionEnabled(true);
  } else if (status == 0) {
    b.setTag(kQueueJoin);
    titles("排 麦", ui::Color::white());
    b.setBackgroundImage(ui::Image::named("btn_login_denglu.png")->stretchable(8, 0), ui::ControlState::Normal);
    b.setBackgroundImage(ui::Image::named("btn_login_denglu_down.png")->stretchable(8, 0), ui::ControlState::Highlighted);
    b.setUserInteractionEnabled(true);
  } else {
    b.setTag(kQueueNone);
    titles(room->channel().isGuestUser() ? "注册后才可排麦" : "当前禁止排麦", kQueueButtonGrey);
    b.setBackgroundImage(ui::Image::named("icon_channel_btn_hui.png")->stretchable(8, 0), ui::ControlState::Normal);
    b.setBackgroundImage(ui::Image::named("icon_channel_btn_hui.png")->stretchable(8, 0), ui::ControlState::Highlighted);
    b.setUserInteractionEnabled(false);
  }
  b.setHidden(false);
  refreshMikeButtonView();
}

void SingleChannelView::qiangmaiButtonAction() {
  const auto room = room_.lock();
  if (!room) return;
  const auto sid = room->channel().currentSid();
  switch (qiangmaiButton->tag()) {
    case kQueueJoin:
      room->port().joinMicQueue(sid);
      break;
    case kQueueLeave:
      if (room->port().speaking()) clickMike();
      room->port().leaveMicQueue(sid);
      break;
    default:
      break;
  }
}

void SingleChannelView::setMikeButtonStateRefresh() {
  auto& b = *mikeButton;
  if (mikeButtonState == 1) {
    for (const auto s : {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Selected}) {
      b.setBackgroundImage(ui::Image::named("icon_channel_jinzhifayan.png"), s);
    }
    b.setUserInteractionEnabled(false);
  } else {
    b.setBackgroundImage(ui::Image::named("icon_channel_talk.png"), ui::ControlState::Normal);
    b.setBackgroundImage(ui::Image::named("icon_channel_talking.png"), ui::ControlState::Highlighted);
    b.setBackgroundImage(ui::Image::named("icon_channel_talking.png"), ui::ControlState::Selected);
    b.setUserInteractionEnabled(true);
  }
}

void SingleChannelView::refreshMikeButtonView() {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  mikeButtonState = room->channel().checkRecorder() ? 0 : 1;
  setMikeButtonStateRefresh();
  if (mikeButtonState == 1 && room->port().speaking()) room->port().stopSpeak();
  mikeButton->setSelected(room->port().speaking());
}

void SingleChannelView::clickMike() {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  room->clickMike();
  const bool speaking = room->port().speaking();
  mikeButton->setSelected(speaking);
  if (speaking) {
    screens_->startSelfSpeakTimer();
  } else {
    screens_->stopSelfSpeakTimer();
    room->removeSelfSpeakingUserNotInMaixu();
    room->changeToNotSpeak(true);
    room->alreadyAddSelfToMike = false;
  }
  refreshMikeBaby(true);
}

void SingleChannelView::clickMaixuButton() {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  room->unfoldMaixu = !room->unfoldMaixu;
  refreshMikeBaby(true);
  setNewFrameOfAllView();
}

// ---- speakers merged into the queue

std::vector<std::int32_t> SingleChannelView::uidArrayOfMaixuArray(const std::vector<RoomController::QueueEntry>& queue,
                                                                  bool isSpeaking) {
  std::vector<std::int32_t> uids;
  for (const auto& e : queue) {
    if (e.member && (!isSpeaking || e.isSpeaking)) uids.push_back(e.member->uid);
  }
  return uids;
}

bool SingleChannelView::compare(const std::vector<std::int32_t>& heard,
                                const std::vector<RoomController::QueueEntry>& queue, std::int32_t channelStyle) {
  const auto listed = uidArrayOfMaixuArray(queue, channelStyle == kRoomQueueStyle);
  return listed.size() != heard.size() ||
         std::any_of(listed.begin(), listed.end(),
                     [&](std::int32_t uid) { return std::find(heard.begin(), heard.end(), uid) == heard.end(); });
}

void SingleChannelView::refreshMikeBaby(bool force) {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  auto& model = room->channel();
  const auto sid = model.currentSid();
  auto heard = screens_->currentMikeUids(sid);
  const auto me = room->port().myUid();
  if (room->port().voiceDetected() && std::find(heard.begin(), heard.end(), me) == heard.end()) heard.push_back(me);
  bool differs = false;
  if (const auto sub = currentSub()) {
    differs = compare(heard, room->maixuArray(), sub->style);
    if (differs) {
      if (sub->style == kRoomQueueStyle) {
        room->removeSpeakingUserNotInMaixu();
      } else {
        room->removeAllMaixuArray();
      }
      for (const auto uid : heard) {
        const auto member = room->port().memberOf(uid);
        const auto role = room->port().roleOf(uid);
        if (member && role) {
          setNewMikeBabyName(member->nickname);
          room->addMember(member, role, true);
        } else {
          room->askMemberRecord(uid);
        }
      }
    }
  }
  if (differs || force) {
    room->insertUidAryToFirst(heard);
    refreshMaixuTableView();
    refreshMuteMike();
  }
  if (heard.empty()) cleanMikeBaby();
  refreshQiangmaiButton();
}

void SingleChannelView::refreshMaixuTableView() {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  arrowImage->setImage(ui::Image::named(room->unfoldMaixu ? "icon_channel_maixu_d.png" : "icon_channel_maixu_r.png"));
  refreshQiangmaiButton();
  if (reloadQueued_) return;
  reloadQueued_ = true;
  std::weak_ptr<ui::View> weak = sharedFromThis();
  ui::Application::shared().runLoop().post([weak] {
    if (auto v = std::static_pointer_cast<SingleChannelView>(weak.lock())) v->reloadMaixuInMainThread();
  });
}

void SingleChannelView::reloadMaixuInMainThread() {
  reloadQueued_ = false;
  const auto room = room_.lock();
  if (!room) return;
  maixuCacheAry_ = room->maixuArray();
  resizeAllViewInMessageView();
  maixuTableView->setDataSource(std::static_pointer_cast<SingleChannelView>(sharedFromThis()));
  maixuTableView->setDelegate(std::static_pointer_cast<SingleChannelView>(sharedFromThis()));
  maixuTableView->reloadData();
  refreshFlowerView();
  // The sub-channel page, found in its parent by class: a basketball channel's live view redraws its speaker.
  if (subChannelListParentView) {
    if (auto* page = dynamic_cast<SubChannelListView*>(ui::getSubViewOfClass(*subChannelListParentView, "SubChannelListView")))
      page->refreshBasketballSpeaker();
  }
  setNewCurrMikeBabyView();
  setNewFrameOfAllView();
  refreshMikeCountAndTime(false);
  scrollToCurrentUser();
}

void SingleChannelView::setNewCurrMikeBabyView() {
  const auto room = room_.lock();
  if (room && !maixuCacheAry_.empty() && maixuCacheAry_[0].member) {
    const auto& entry = maixuCacheAry_[0];
    currMikeBabyView->shouldShowFlower = true;
    currMikeBabyView->setNewName(entry.member->nickname, entry.isSpeaking, roleIconName(*room, entry));
    currMikeBabyView->setUid(entry.member->uid);
    currMikeBabyView->flowerDo();
    currMikeBabyView->setHidden(false);
    currTextOfMikeBabyView->setHidden(true);
    return;
  }
  currMikeBabyView->setHidden(true);
  currTextOfMikeBabyView->setHidden(false);
  const auto sub = currentSub();
  currTextOfMikeBabyView->setText(sub && sub->style == kRoomQueueStyle ? "当前无人排麦" : "当前无人说话");
}

int SingleChannelView::numberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(std::min(maixuCacheAry_.size(), kMaxQueueRows));
}

std::shared_ptr<ui::TableViewCell> SingleChannelView::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("maixuBaby");
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "maixuBaby");
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    auto row = std::make_shared<MaixuBabyCellView>(ui::Rect::make(0, 0, 300, 28), room_);
    row->setTag(kCellViewTag);
    cell->contentView().addSubview(row);
  }
  auto* row = static_cast<MaixuBabyCellView*>(cell->contentView().viewWithTag(kCellViewTag));
  const auto room = room_.lock();
  const auto r = static_cast<std::size_t>(path.row);
  if (room && row && r < maixuCacheAry_.size() && maixuCacheAry_[r].member) {
    const auto& entry = maixuCacheAry_[r];
    row->setNewIndex(path.row + 1);
    row->shouldShowFlower = path.row == 0;
    row->setNewName(entry.member->nickname, entry.isSpeaking, roleIconName(*room, entry));
    row->setUid(entry.member->uid);
    row->flowerDo();
  }
  cell->setBackgroundColor(ui::Color::clear());
  cell->contentView().setBackgroundColor(ui::Color::clear());
  return cell;
}

void SingleChannelView::scrollToCurrentUser() {
  if (maixuTableView->hidden()) return;
  const auto room = room_.lock();
  if (!room) return;
  const auto me = room->port().myUid();
  const auto rows = std::min(maixuCacheAry_.size(), kMaxQueueRows);
  for (std::size_t i = 0; i < rows; ++i) {
    if (!maixuCacheAry_[i].member || maixuCacheAry_[i].member->uid != me) continue;
    const ui::IndexPath path{0, static_cast<int>(i)};
    if (!maixuTableView->cellForRowAtIndexPath(path)) {
      maixuTableView->scrollToRowAtIndexPath(path, ui::ScrollPosition::Bottom, false);
    }
    return;
  }
}

void SingleChannelView::refreshGeCi() {
  for (const auto& path : maixuTableView->indexPathsForVisibleRows()) {
    if (path.row <= 0 || path.row >= 6) continue;
    if (auto* cell = maixuTableView->cellForRowAtIndexPath(path)) {
      if (auto* row = static_cast<MaixuBabyCellView*>(cell->contentView().viewWithTag(kCellViewTag))) row->refreshNewName();
    }
  }
}

void SingleChannelView::cleanMikeBaby() {
  if (frozen()) return;
  refreshMaixuTableView();
  mikeBabyHeadImageView->setImage(nullptr);
  setNewMikeBabyName("");
}

void SingleChannelView::setNewMikeBabyName(const std::string& name) {
  const auto room = room_.lock();
  if (!room || room->guajiFlag()) return;
  mikeBabyLabel->setText(name);
  room->setNewMikeBaby(name);
}

}  // namespace zorva::channel
