#include "im/buddy/SectionInfo.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "foundation/text/PinyinSortingKey.h"
#include "im/buddy/Secretary.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "service/contacts/DBTUser_UI.h"

namespace zorva::im {
namespace {

// Made once per name and kept on the buddy, folded to lower case (A-Z only), so that the sort is
// case-insensitive and compares plain bytes.
const std::string& sortingKey(DBTUser_UI& user) {
  if (!user.pinyin) {
    auto key = Utils::getPinyinSortingKeyOfHanziString(std::string_view(user.getDispName()));
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    user.pinyin = std::move(key);
  }
  return *user.pinyin;
}

}  // namespace

bool countsAsOnline(const DBTUser_UI& user) {
  return user.isOnline() || user.userInfo.uid == static_cast<std::int32_t>(SECY::secyUid());
}

// ---- SectionHeaderView

SectionHeaderView::SectionHeaderView(ui::Rect frame, std::string title, int section, bool /*isOpen*/,
                                     std::weak_ptr<SectionHeaderViewDelegate> delegate)
    : ui::View(frame), titleName_(std::move(title)), delegate_(std::move(delegate)), section_(section) {}

SectionHeaderView::~SectionHeaderView() {
  Utils::consoleLog(fmt::format("dealloc section header view={}", titleName_));
}

void SectionHeaderView::build(ui::Rect frame, bool isOpen) {
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<SectionHeaderView> self = std::static_pointer_cast<SectionHeaderView>(shared_from_this());
  tap->addTarget({}, [self](ui::GestureRecognizer& gesture) {
    if (gesture.state() != ui::GestureState::Ended) return;
    if (auto header = self.lock()) header->toggleOpen();
  });
  addGestureRecognizer(tap);
  setUserInteractionEnabled(true);

  // Opaque: the header stays over the rows while they scroll under it.
  setBackgroundColor(ui::style::color::page);
  auto background = std::make_shared<ui::ImageView>(ui::Rect{{0, 0}, frame.size});
  background->setImage(ui::Image::named("bg_friends_fenzubg.png"));
  insertSubviewAtIndex(background, 0);

  const ui::Rect inner{{20, 5}, {frame.size.width - 20, frame.size.height - 10}};
  titleLabel_ = std::make_shared<ui::Label>(inner);
  titleLabel_->setFont(ui::Font::system(14));
  titleLabel_->setTextColor(ui::Color::black());
  titleLabel_->setBackgroundColor(ui::Color::clear());
  titleLabel_->setText(fmt::format("{} (0/0)", titleName_));
  addSubview(titleLabel_);

  disclosureButton_ = std::make_shared<ui::Button>(ui::Rect{{6, 15}, {9, 9}});
  disclosureButton_->setImage(ui::Image::named("icon_friends_fenzu_jiantou1.png"), ui::ControlState::Normal);
  disclosureButton_->setImage(ui::Image::named("icon_friends_fenzu_jiantou2.png"), ui::ControlState::Selected);
  disclosureButton_->addTarget(shared_from_this(), [self](ui::Control&) {
    if (auto header = self.lock()) header->toggleOpen();
  }, ui::ControlEvent::TouchUpInside);
  disclosureButton_->setSelected(isOpen);
  addSubview(disclosureButton_);
}

std::shared_ptr<SectionHeaderView> makeSectionHeaderView(ui::Rect frame, std::string title, int section, bool isOpen,
                                                         std::weak_ptr<SectionHeaderViewDelegate> delegate) {
  auto view = std::make_shared<SectionHeaderView>(frame, std::move(title), section, isOpen, std::move(delegate));
  view->build(frame, isOpen);
  return view;
}

void SectionHeaderView::toggleOpen() { toggleOpenWithUserAction(true); }

void SectionHeaderView::toggleOpenWithUserAction(bool userAction) {
  disclosureButton_->setSelected(!disclosureButton_->selected());
  if (!userAction) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (disclosureButton_->selected()) {
    delegate->sectionHeaderViewSectionOpened(*this, section_);
  } else {
    delegate->sectionHeaderViewSectionClosed(*this, section_);
  }
}

void SectionHeaderView::resetTitle(std::int32_t online, std::int32_t total) {
  titleLabel_->setText(fmt::format("{} ({}/{})", titleName_, online, total));
}

void SectionHeaderView::resetTitle(std::int32_t count) { titleLabel_->setText(fmt::format("{} ({})", titleName_, count)); }

// ---- SectionInfo

std::int32_t SectionInfo::entryId(const SectionEntry& entry) {
  if (const auto* number = std::get_if<std::int32_t>(&entry)) return *number;
  return std::get<DBRecent>(entry).uid;
}

bool SectionInfo::removeFirst(std::int32_t uid) {
  const auto found = std::find_if(userList.begin(), userList.end(),
                                  [uid](const SectionEntry& entry) { return entryId(entry) == uid; });
  if (found == userList.end()) return false;
  userList.erase(found);
  return true;
}

bool SectionInfo::holdsNumber(std::int32_t value) const {
  return std::any_of(userList.begin(), userList.end(), [value](const SectionEntry& entry) {
    const auto* number = std::get_if<std::int32_t>(&entry);
    return number && *number == value;
  });
}

void SectionInfo::resetTitle(const BuddyLookup& cache) {
  const auto total = static_cast<std::int32_t>(userList.size());
  if (groupId == kColonySectionId) {
    if (headerView) headerView->resetTitle(total);
    return;
  }
  onlineCount = 0;
  for (const auto& entry : userList) {
    std::int32_t uid = 0;
    if (const auto* number = std::get_if<std::int32_t>(&entry)) {
      uid = *number;
    } else if (const auto& recent = std::get<DBRecent>(entry); recent.type == 1) {
      uid = recent.uid;
    } else if (recent.type == 2) {
      ++onlineCount;  // a group chat among the recent conversations counts as online
    }
    if (uid == 0) continue;
    if (const auto user = cache.getUserByUID(uid); user && countsAsOnline(*user)) ++onlineCount;
  }
  if (headerView) headerView->resetTitle(onlineCount, total);
}

void SectionInfo::sortAll(const BuddyLookup& cache) {
  // Each buddy looked up once and sorted by its kept key.
  struct Keyed {
    const std::string* key;
    std::shared_ptr<DBTUser_UI> user;  // holds the key
  };
  std::vector<Keyed> online;
  std::vector<Keyed> offline;
  std::vector<SectionEntry> uncached;
  online.reserve(userList.size());
  offline.reserve(userList.size());
  for (const auto& entry : userList) {
    auto user = cache.getUserByUID(entryId(entry));
    if (!user) {
      uncached.push_back(entry);
    } else {
      const auto* key = &sortingKey(*user);
      (countsAsOnline(*user) ? online : offline).push_back({key, std::move(user)});
    }
  }
  const auto ascending = [](const Keyed& a, const Keyed& b) { return *a.key < *b.key; };
  std::stable_sort(online.begin(), online.end(), ascending);
  std::stable_sort(offline.begin(), offline.end(), ascending);
  userList.clear();
  userList.reserve(online.size() + offline.size() + uncached.size());
  const auto users = [](const std::vector<Keyed>& keyedList) {
    std::vector<std::shared_ptr<DBTUser_UI>> list;
    list.reserve(keyedList.size());
    for (const auto& keyed : keyedList) list.push_back(keyed.user);
    return list;
  };
  addUidFromUserArray(users(online));
  addUidFromUserArray(users(offline));
  userList.insert(userList.end(), uncached.begin(), uncached.end());
}

void SectionInfo::addUidFromUserArray(const std::vector<std::shared_ptr<DBTUser_UI>>& users) {
  for (const auto& user : users) userList.emplace_back(user->userInfo.uid);
}

bool SectionInfo::reorderUser(std::int32_t uid, bool /*asOnline*/, bool /*isInit*/, const BuddyLookup& cache) {
  if (!holdsNumber(uid)) return false;
  sortAll(cache);
  return true;
}

}  // namespace zorva::im
