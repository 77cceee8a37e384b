#include "channel/room/SubChannelListView.h"

#include "channel/basketball/BasketballListController.h"
#include "channel/basketball/BasketballViews.h"

#include <fmt/format.h>

#include <algorithm>

#include "channel/controller/RoomController.h"
#include "channel/room/RoomTables.h"
#include "channel/room/SingleChannelView.h"
#include "channel/room/TextMessageView.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"
#include "widgets/ViewHelpers.h"

namespace zorva::channel {
namespace {

constexpr ui::Color kCurrentName = ui::Color::rgb255(221, 53, 0);
constexpr ui::Color kOtherName = ui::Color::rgb255(71, 71, 71);
constexpr int kRowViewTag = 5150;

}  // namespace

// ---- rows

SubChannelCellView::SubChannelCellView(ui::Rect frame, SubChannelRow data, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), mySubChannelData(std::move(data)), roomView_(std::move(room)) {
  setBackgroundColor(ui::Color::white());
  bgImageView = std::make_shared<ui::ImageView>(bounds());
  addSubview(bgImageView);
  bgButton = std::make_shared<ui::Button>(bounds());
  bgButton->addAction([this](ui::Control&) { clickBg(); }, ui::ControlEvent::TouchUpInside);
  addSubview(bgButton);
  iconImageView = std::make_shared<ui::ImageView>(ui::Rect::make(11, 12, 18, 18));
  iconImageView->setUserInteractionEnabled(false);
  addSubview(iconImageView);
  iconButton = std::make_shared<ui::Button>(ui::Rect::make(0, 0, 40, 42));
  iconButton->addAction([this](ui::Control&) { clickIcon(); }, ui::ControlEvent::TouchUpInside);
  addSubview(iconButton);
  leftOneLineView = std::make_shared<OneLineView>(ui::Rect::make(40, 10, 1, 22), ui::Color::rgb255(214, 218, 226));
  addSubview(leftOneLineView);
  nameLabel = std::make_shared<ui::Label>(ui::Rect::make(50, 0, 210, 42));
  nameLabel->setFont(ui::Font::system(15));
  nameLabel->setBackgroundColor(ui::Color::clear());
  nameLabel->setUserInteractionEnabled(false);
  addSubview(nameLabel);
  countLabel = std::make_shared<ui::Label>(ui::Rect::make(262, 0, 50, 42));
  countLabel->setFont(ui::Font::system(13));
  countLabel->setTextColor(ui::Color::rgb255(125, 125, 125));
  countLabel->setTextAlignment(ui::TextAlignment::Right);
  countLabel->setBackgroundColor(ui::Color::clear());
  countLabel->setUserInteractionEnabled(false);
  addSubview(countLabel);
  oneLineView = std::make_shared<OneLineView>(ui::Rect::make(0, 41, 320, 1), ui::Color::rgb255(226, 228, 234));
  addSubview(oneLineView);
  shadowImageView = std::make_shared<ui::ImageView>(ui::Rect::make(0, 0, 320, 8));
  shadowImageView->setImage(ui::Image::named("bg_channel_shadow8.png"));
  shadowImageView->setUserInteractionEnabled(false);
  addSubview(shadowImageView);
  refreshView();
}

std::shared_ptr<RoomController> SubChannelCellView::room() const {
  const auto view = roomView_.lock();
  return view ? view->parentController() : nullptr;
}

void SubChannelCellView::setNewData(SubChannelRow data) {
  mySubChannelData = std::move(data);
  refreshView();
}

void SubChannelCellView::refreshView() {
  const auto r = room();
  const auto view = roomView_.lock();
  const double h = bounds().size.height;
  const auto& row = mySubChannelData;
  const std::int32_t unfolded = r ? r->unFoldSubChannelSid : -1;
  const bool child = row.sub && row.sub->pid == unfolded;
  const auto* list = static_cast<SubChannelListView*>(ui::getParentView(*this, "SubChannelListView"));
  if (child) {
    bgImageView->setImage(nullptr);
    oneLineView->setFrame(ui::Rect::make(0, h - 1, 320, 1));
    oneLineView->setHidden(false);
    iconImageView->setFrame(ui::Rect::make(23, (h - 18) / 2, 18, 18));
    leftOneLineView->setFrame(ui::Rect::make(52, (h - 22) / 2, 1, 22));
    nameLabel->setFrame(ui::Rect::make(62, 0, 198, h));
    shadowImageView->setHidden(!(list && myIndex >= 0 && list->isFirstSec(myIndex)));
  } else {
    bgImageView->setImage(ui::Image::named("bg_channel_zi_bg42.png")->stretchable(10, 10));
    oneLineView->setHidden(true);
    shadowImageView->setHidden(true);
    iconImageView->setFrame(ui::Rect::make(11, (h - 18) / 2, 18, 18));
    leftOneLineView->setFrame(ui::Rect::make(40, (h - 22) / 2, 1, 22));
    nameLabel->setFrame(ui::Rect::make(50, 0, 210, h));
  }
  bgImageView->setFrame(bounds());
  bgButton->setFrame(bounds());
  iconButton->setFrame(ui::Rect::make(0, 0, child ? 52 : 40, h));
  countLabel->setFrame(ui::Rect::make(262, 0, 50, h));
  nameLabel->setText(row.title());
  refreshOnlineCount();

  // The sub-channel the user is in, and its parent row, in orange.
  bool current = false;
  if (r && row.sub) {
    const auto cur = r->channel().currentSid();
    if (row.sub->sid == cur) current = true;
    const auto mine = r->port().subchannel(cur);
    if (mine && mine->pid == row.sub->sid && mine->pid != r->channel().topSid() && view &&
        view->screens().isParentSubChannel(row.sub->sid)) {
      current = true;
    }
  } else if (r && row.home) {
    current = row.home->sid == r->channel().currentSid();
  }
  nameLabel->setTextColor(current ? kCurrentName : kOtherName);

  std::string icon = "icon_channel_now.png";
  bool fold = false;
  if (row.home) {
    icon = "icon_channel_parent_channel.png";
  } else if (row.sub) {
    const bool parent = view && view->screens().isParentSubChannel(row.sub->sid);
    if (row.sub->is_protect) {
      icon = "icon_channel_lock.png";
      fold = parent;
    } else if (parent) {
      icon = row.sub->sid == unfolded ? "icon_channel_jian.png" : "icon_channel_jia.png";
      fold = true;
    }
  }
  iconImageView->setImage(ui::Image::named(icon));
  iconButton->setHidden(!fold);
}

void SubChannelCellView::refreshOnlineCount() {
  const auto r = room();
  if (r && r->guajiFlag()) return;
  const auto view = roomView_.lock();
  countLabel->setText(view ? fmt::format("{}", view->screens().subChannelOnlineCount(mySubChannelData.sid())) : "");
}

void SubChannelCellView::clickIcon() {
  auto* list = static_cast<SubChannelListView*>(ui::getParentView(*this, "SubChannelListView"));
  const auto r = room();
  if (!list || !r) return;
  const auto sid = mySubChannelData.sid();
  if (sid == r->unFoldSubChannelSid) {
    list->foldChannelAndViewChange(sid);
  } else {
    list->unfoldChannelWithViewChange(sid);
  }
}

void SubChannelCellView::clickBg() {
  const auto r = room();
  if (!r) return;
  const auto sid = mySubChannelData.sid();
  if (!r->canJoinSubChannel(sid)) return;
  r->nav().resetAllChannelSid();
  r->clickJoinSubChannel(sid);
}

// ---- the page

SubChannelListView::SubChannelListView(ui::Rect frame, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), roomView_(std::move(room)) {
  setBackgroundColor(ui::Color::white());
  setClipsToBounds(true);
}

std::shared_ptr<RoomController> SubChannelListView::room() const {
  const auto view = roomView_.lock();
  return view ? view->parentController() : nullptr;
}

std::int32_t SubChannelListView::unfoldedSid() const {
  const auto r = room();
  return r ? r->unFoldSubChannelSid : -1;
}

void SubChannelListView::refreshBasketballLive() {
  if (myLiveView) myLiveView->refreshLive();
}

void SubChannelListView::refreshBasketballSpeaker() {
  if (myLiveView) myLiveView->refreshSpeaker();
}

// The fans' club keeps its play-fill sub-channels out of sight, once the game list named them.
void SubChannelListView::filterBasketball(std::vector<SubChannelRow>& rows) {
  const auto list = BasketballListController::share();
  if (!list->isDownloadPlayFill()) return;
  const auto& fill = list->getPlayFillArray();
  if (fill.empty()) return;
  std::erase_if(rows, [&](const SubChannelRow& row) {
    return row.sub && std::find(fill.begin(), fill.end(), row.sub->sid) != fill.end();
  });
}

void SubChannelListView::insertHomeChannel(std::vector<SubChannelRow>& rows) {
  if (!rows.empty() && rows.front().home) return;
  const auto view = roomView_.lock();
  if (!view) return;
  if (auto top = view->screens().topChannel()) rows.insert(rows.begin(), SubChannelRow{std::move(top), nullptr});
}

std::vector<SubChannelRow> SubChannelListView::freshList() {
  std::vector<SubChannelRow> rows;
  const auto r = room();
  if (r) {
    if (const auto subs = r->getCurrentSubChannelArray()) {
      for (const auto& sub : *subs) rows.push_back(SubChannelRow{std::nullopt, sub});
    }
  }
  insertHomeChannel(rows);
  if (r && r->isBasketballClub()) filterBasketball(rows);
  return rows;
}

void SubChannelListView::initSubViews() {
  const bool first = !initSubViewsExecuted;
  initSubViewsExecuted = true;
  const auto r = room();
  if (!r) return;
  if (r->channelType() == 1) {
    if (!myLiveView) {
      const double top = BasketballHeadView::kHeight;
      std::weak_ptr<RoomController> weakRoom = r;
      std::weak_ptr<SingleChannelView> weakView = roomView_;
      myLiveView = std::make_shared<BasketballLiveView>(
          ui::Rect::make(0, top, 320, bounds().size.height - top),
          [weakRoom]() -> std::shared_ptr<BasketballModel> {
            const auto room = weakRoom.lock();
            return room ? room->myBasketballModel() : nullptr;
          },
          // The commentators are those speaking now; a queue nobody speaks in has none (its first
          // entry only waits for the microphone).
          [weakView] {
            std::vector<std::string> names;
            if (const auto view = weakView.lock()) {
              for (const auto& entry : view->maixuCacheAry()) {
                if (entry.member && entry.isSpeaking) names.push_back(entry.member->nickname);
              }
            }
            return names;
          });
      addSubview(myLiveView);
    }
    myLiveView->initSubViews();
    return;
  }
  ui::removeAllSubViews(*this);
  myTableView.reset();
  refreshHeaderView.reset();
  firstHeaderView.reset();
  tumbleView.reset();
  notLoadedButton.reset();
  const auto subs = r->getCurrentSubChannelArray();
  if (!subs && r->subChannelListOverdue()) {
    // No answer after every paced try: the page says so, and a touch asks again at once (the room
    // goes on asking at its longest pause meanwhile, and the answer replaces the text).
    std::weak_ptr<SubChannelListView> weak = std::static_pointer_cast<SubChannelListView>(shared_from_this());
    notLoadedButton = listNotLoadedButton(kSubChannelsNotLoaded, [weak] {
      if (auto self = weak.lock()) self->refreshData();
    });
    addSubview(notLoadedButton);
  } else if (!subs) {
    firstHeaderView = std::make_shared<ui::EGORefreshTableHeaderView>(ui::Rect::make(0, 0, 320, 60));
    firstHeaderView->setState(ui::EGORefreshTableHeaderView::Loading);
    addSubview(firstHeaderView);
  } else {
    myDataArray = freshList();
    addTableView();
    const auto view = roomView_.lock();
    if (first && r->channelType() == 0 && view && (view->screens().isWifi() || subs->size() < 20)) {
      r->port().queryAllSubChannels();
    }
  }
  // The parent of the user's own sub-channel is unfolded after every rebuild.
  const auto mine = r->port().subchannel(r->channel().currentSid());
  const auto view = roomView_.lock();
  if (mine && mine->pid != r->channel().topSid() && view && view->screens().isParentSubChannel(mine->pid) &&
      std::any_of(myDataArray.begin(), myDataArray.end(), [&](const SubChannelRow& row) { return row.sid() == mine->pid; })) {
    unfoldChannelWithViewChange(mine->pid);
  }
}

void SubChannelListView::addTableView() {
  if (const auto r = room()) r->unFoldSubChannelSid = -1;
  myTableView = addPageTable(*this, refreshHeaderView);
  myTableView->separatorStyle = ui::SeparatorStyle::None;
  reloading = false;
  refreshHeaderView->egoRefreshScrollViewDataSourceDidFinishedLoading(*myTableView);
  if (const auto r = room()) r->port().queryChannelOnlineCount(r->channel().topSid());
}

void SubChannelListView::foldChannel() {
  myDataArray = freshList();
  if (const auto r = room()) r->unFoldSubChannelSid = -1;
  unFoldParentCellRect = {};
  lastUnFoldSecCellRect = {};
  if (tumbleView) {
    tumbleView->removeFromSuperview();
    tumbleView.reset();
  }
}

void SubChannelListView::unfoldChannel(std::int32_t sid) {
  foldChannel();
  const auto view = roomView_.lock();
  const auto children = view ? view->screens().children(sid).value_or(std::vector<std::shared_ptr<DBTSubchannel>>{})
                             : std::vector<std::shared_ptr<DBTSubchannel>>{};
  // The fans' club hides its play-fill sub-channels at every level: a child of the unfolded row is
  // filtered as the first level was, so no play-fill row can be listed and touched. The last child's
  // rectangle counts the children that are shown, so the pinned row leaves with the last visible one.
  std::vector<SubChannelRow> childRows;
  for (const auto& child : children) childRows.push_back(SubChannelRow{std::nullopt, child});
  if (const auto r = room(); r && r->isBasketballClub()) filterBasketball(childRows);
  std::vector<SubChannelRow> walked;
  int i = 0;
  for (const auto& row : myDataArray) {
    walked.push_back(row);
    if (!row.home && row.sid() == sid) {
      walked.insert(walked.end(), childRows.begin(), childRows.end());
      const double top = kRowHeight * i;
      unFoldParentCellRect = ui::Rect::make(0, top, 320, kRowHeight);
      lastUnFoldSecCellRect =
          ui::Rect::make(0, top + kChildHeight * static_cast<double>(childRows.size()) + 9, 320, kChildHeight);
    }
    ++i;
  }
  insertHomeChannel(walked);
  myDataArray = std::move(walked);
  if (const auto r = room()) r->unFoldSubChannelSid = sid;
}

void SubChannelListView::unfoldChannelWithViewChange(std::int32_t sid) {
  unfoldChannel(sid);
  if (!myTableView) return;
  myTableView->reloadData();
  myTableView->setContentOffset(ui::Point{0, unFoldParentCellRect.origin.y});
}

void SubChannelListView::foldChannelAndViewChange(std::int32_t sid) {
  foldChannel();
  if (!myTableView) return;
  myTableView->reloadData();
  for (std::size_t i = 0; i < myDataArray.size(); ++i) {
    if (myDataArray[i].sid() != sid) continue;
    myTableView->setContentOffset(myTableView->rectForRowAtIndexPath({0, static_cast<int>(i)}).origin);
    break;
  }
}

bool SubChannelListView::isFirstSec(int row) const {
  if (row < 1 || static_cast<std::size_t>(row) >= myDataArray.size()) return false;
  const auto& here = myDataArray[static_cast<std::size_t>(row)];
  const auto& before = myDataArray[static_cast<std::size_t>(row) - 1];
  return here.sub && before.sid() == here.sub->pid;
}

std::shared_ptr<SubChannelCellView> SubChannelListView::getCurrentCellView() {
  const auto sid = unfoldedSid();
  if (sid < 0) return nullptr;
  for (const auto& row : myDataArray) {
    if (!row.home && row.sid() == sid) {
      auto cell = std::make_shared<SubChannelCellView>(ui::Rect::make(0, 0, 320, kRowHeight), row, roomView_);
      return cell;
    }
  }
  return nullptr;
}

void SubChannelListView::findNewSubChannelInCurrentTableViewAndChangeCell() {
  if (!myTableView) return;
  for (auto* cell : myTableView->visibleCells()) {
    const auto path = myTableView->indexPathForCell(*cell);
    auto* row = static_cast<SubChannelCellView*>(cell->contentView().viewWithTag(kRowViewTag));
    if (!path || !row || static_cast<std::size_t>(path->row) >= myDataArray.size()) continue;
    row->setNewData(myDataArray[static_cast<std::size_t>(path->row)]);
  }
  if (tumbleView) {
    if (auto* pinned = static_cast<SubChannelCellView*>(tumbleView->viewWithTag(kRowViewTag))) pinned->refreshView();
  }
}

void SubChannelListView::refreshCurrentCellOnlineCount() {
  const auto r = room();
  if (!myTableView || (r && r->guajiFlag())) return;
  for (auto* cell : myTableView->visibleCells()) {
    if (auto* row = static_cast<SubChannelCellView*>(cell->contentView().viewWithTag(kRowViewTag))) row->refreshOnlineCount();
  }
}

int SubChannelListView::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(myDataArray.size()); }

std::optional<double> SubChannelListView::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath path) {
  const auto r = static_cast<std::size_t>(path.row);
  if (r >= myDataArray.size()) return kRowHeight;
  const auto& row = myDataArray[r];
  return row.sub && row.sub->pid == unfoldedSid() ? kChildHeight : kRowHeight;
}

std::shared_ptr<ui::TableViewCell> SubChannelListView::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("subchannelItemCell");
  const double h = heightForRowAtIndexPath(table, path).value_or(kRowHeight);
  const auto r = static_cast<std::size_t>(path.row);
  const SubChannelRow data = r < myDataArray.size() ? myDataArray[r] : SubChannelRow{};
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "subchannelItemCell");
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    auto row = std::make_shared<SubChannelCellView>(ui::Rect::make(0, 0, 320, h), data, roomView_);
    row->setTag(kRowViewTag);
    cell->contentView().addSubview(row);
  }
  cell->setFrame(ui::Rect::make(0, 0, 320, h));
  if (auto* row = static_cast<SubChannelCellView*>(cell->contentView().viewWithTag(kRowViewTag))) {
    row->setFrame(ui::Rect::make(0, 0, 320, h));
    row->setNewIndex(path.row);
    row->setNewData(data);
  }
  return cell;
}

void SubChannelListView::placePinnedRow(double offset) {
  const bool pin = unFoldParentCellRect.size.width > 1 && offset > unFoldParentCellRect.origin.y &&
                   offset < lastUnFoldSecCellRect.origin.y;
  if (!pin) {
    if (tumbleView) {
      tumbleView->removeFromSuperview();
      tumbleView.reset();
    }
    return;
  }
  if (!tumbleView) {
    tumbleView = std::make_shared<ui::View>(ui::Rect::make(0, 0, 320, kRowHeight));
    if (auto row = getCurrentCellView()) {
      row->setTag(kRowViewTag);
      tumbleView->addSubview(row);
    }
    auto shadow = std::make_shared<ui::ImageView>(ui::Rect::make(0, kRowHeight, 320, 8));
    shadow->setImage(ui::Image::named("bg_channel_shadow8.png"));
    tumbleView->addSubview(shadow);
  }
  const double d = lastUnFoldSecCellRect.origin.y - offset;
  const double top = d > kRowHeight ? 0 : d - kRowHeight;
  tumbleView->setFrame(ui::Rect::make(0, top, 320, kRowHeight));
  tumbleView->setHidden(false);
  if (!tumbleView->superview()) addSubview(tumbleView);
}

void SubChannelListView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  placePinnedRow(scrollView.contentOffset().y);
  if (refreshHeaderView) refreshHeaderView->egoRefreshScrollViewDidScroll(scrollView);
}

void SubChannelListView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
  if (refreshHeaderView) refreshHeaderView->egoRefreshScrollViewDidEndDragging(scrollView);
}

void SubChannelListView::egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView&) { refreshData(); }

void SubChannelListView::refreshData() {
  const auto view = roomView_.lock();
  const auto r = room();
  if (!view || !r) return;
  view->screens().markSubChannelsNotFetched();
  r->askListsAgain();
  r->getCurrentSubChannelArray();
  reloading = true;
  if (notLoadedButton) initSubViews();  // the loading header in place of the text
}

}  // namespace zorva::channel
