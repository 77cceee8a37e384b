#include "channel/room/MajiaView.h"

#include <algorithm>

#include "channel/controller/RoomController.h"
#include "channel/room/MajiaType.h"
#include "channel/room/RoomTables.h"
#include "channel/room/SingleChannelView.h"
#include "foundation/device/AccountHelpers.h"
#include "platform/ui/Image.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"

namespace zorva::channel {
namespace {

constexpr int kMemberRowTag = 6160;

}  // namespace

MajiaItemCellView::MajiaItemCellView(ui::Rect frame, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), roomView_(std::move(room)) {
  realContentView = std::make_shared<ui::View>(bounds());
  addSubview(realContentView);
  imageView = std::make_shared<ui::ImageView>(ui::Rect::make(12, 13, 16, 16));
  realContentView->addSubview(imageView);
  nameLabel = std::make_shared<ui::Label>(ui::Rect::make(36, 0, 250, frame.size.height));
  nameLabel->setFont(ui::Font::system(15));
  nameLabel->setBackgroundColor(ui::Color::clear());
  realContentView->addSubview(nameLabel);
}

void MajiaItemCellView::setNewMember(std::shared_ptr<ChannelMember> newMember, std::shared_ptr<ChannelRole> newRole) {
  member = std::move(newMember);
  role = std::move(newRole);
  refreshView();
}

void MajiaItemCellView::refreshView() {
  if (!member) return;
  nameLabel->setText(Utils::uidIsGuest(member->uid) ? std::string("手机游客") : member->nickname);
  const auto view = roomView_.lock();
  const auto r = view ? view->parentController() : nullptr;
  const std::int32_t effective = r ? r->port().effectiveRole(role.get(), r->channel().currentSid()) : kRoleGuest;
  imageView->setImage(ui::Image::named(MajiaType::getMajia24ImageName(role ? effective : kRoleGuest, member->gender)));
}

MajiaView::MajiaView(ui::Rect frame, std::weak_ptr<SingleChannelView> room)
    : ui::View(frame), roomView_(std::move(room)) {
  setBackgroundColor(ui::Color::white());
}

std::shared_ptr<RoomController> MajiaView::room() const {
  const auto view = roomView_.lock();
  return view ? view->parentController() : nullptr;
}

void MajiaView::initSubViews() {
  const auto view = roomView_.lock();
  const auto r = room();
  if (!view || !r) return;
  const auto sid = r->channel().currentSid();
  const auto list = view->screens().memberList(sid);
  if (!list) {
    r->getCurrentMajiaList();  // asks the service, at its pace
    if (r->memberListOverdue()) {
      // No answer after every paced try: the page says so, and a touch asks again at once (the
      // room goes on asking at its longest pause meanwhile, and the answer replaces the text).
      if (firstHeaderView) firstHeaderView->setHidden(true);
      if (!notLoadedButton) {
        std::weak_ptr<MajiaView> weak = std::static_pointer_cast<MajiaView>(shared_from_this());
        notLoadedButton = listNotLoadedButton(kMembersNotLoaded, [weak] {
          if (auto self = weak.lock()) self->refreshData();
        });
        addSubview(notLoadedButton);
      }
      return;
    }
    if (notLoadedButton) {
      notLoadedButton->removeFromSuperview();
      notLoadedButton.reset();
    }
    if (!firstHeaderView) {
      firstHeaderView = std::make_shared<ui::EGORefreshTableHeaderView>(ui::Rect::make(0, 0, 320, 60));
      firstHeaderView->setState(ui::EGORefreshTableHeaderView::Loading);
      addSubview(firstHeaderView);
    }
    firstHeaderView->setHidden(false);
    return;
  }
  if (notLoadedButton) {
    notLoadedButton->removeFromSuperview();
    notLoadedButton.reset();
  }
  // The loading header of the first build stays beneath the table, out of sight.
  if (firstHeaderView) firstHeaderView->setHidden(true);
  mySid = sid;
  memberAry.clear();
  roleAry.clear();
  orderAry.clear();
  for (const auto& member : *list) {
    if (!member) continue;
    auto role = r->port().roleOf(member->uid);
    const std::int32_t effective = role ? r->port().effectiveRole(role.get(), sid) : kRoleGuest;
    orderAry.emplace_back(memberAry.size(), effective);
    memberAry.push_back(member);
    roleAry.push_back(std::move(role));
  }
  // Highest role first; members of equal role keep the order of the list.
  std::stable_sort(orderAry.begin(), orderAry.end(),
                   [](const RoleOrderEntry& a, const RoleOrderEntry& b) { return compareWith(a, b) < 0; });
  if (!myTableView) {
    myTableView = addPageTable(*this, refreshHeaderView);
  } else {
    myTableView->reloadData();
  }
  if (reloading) {
    reloading = false;
    refreshHeaderView->egoRefreshScrollViewDataSourceDidFinishedLoading(*myTableView);
  }
}

const ChannelMember* MajiaView::memberAtRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= orderAry.size()) return nullptr;
  return memberAry[orderAry[static_cast<std::size_t>(row)].first].get();
}

int MajiaView::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(memberAry.size()); }

std::shared_ptr<ui::TableViewCell> MajiaView::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("majialistCell");
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "majialistCell");
    cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
    auto row = std::make_shared<MajiaItemCellView>(ui::Rect::make(0, 0, 320, kRowHeight), roomView_);
    row->setTag(kMemberRowTag);
    cell->contentView().addSubview(row);
  }
  const auto r = static_cast<std::size_t>(path.row);
  if (auto* row = static_cast<MajiaItemCellView*>(cell->contentView().viewWithTag(kMemberRowTag)); row && r < orderAry.size()) {
    const auto i = orderAry[r].first;
    row->setNewMember(memberAry[i], roleAry[i]);
  }
  return cell;
}

void MajiaView::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) {
  const auto view = roomView_.lock();
  if (const auto* member = memberAtRow(path.row); member && view) view->screens().openProfile(member->uid);
  table.deselectRowAtIndexPath(path, true);
}

void MajiaView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (refreshHeaderView) refreshHeaderView->egoRefreshScrollViewDidScroll(scrollView);
}

void MajiaView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
  if (refreshHeaderView) refreshHeaderView->egoRefreshScrollViewDidEndDragging(scrollView);
}

void MajiaView::egoRefreshTableHeaderDidTriggerRefresh(ui::EGORefreshTableHeaderView&) { refreshData(); }

void MajiaView::refreshData() {
  const auto r = room();
  if (!r || r->channel().currentSid() <= 0) return;
  // Asked at once, and again at the room's pace while unanswered.
  r->askListsAgain();
  if (r->getCurrentMajiaList()) r->port().querySubChannelUserList(r->channel().currentSid());
  reloading = true;
  if (!myTableView) initSubViews();
}

MoreViewInChannel::MoreViewInChannel(ui::Rect frame) : ui::View(frame) { setBackgroundColor(ui::style::color::negative); }

}  // namespace zorva::channel
