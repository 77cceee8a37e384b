#pragma once

// The buddy list's folding groups: a SectionInfo holds one group's entries (buddy uids, recent
// conversations or group-chat ids) with its open flag, id, title and online count; its header view,
// SectionHeaderView, shows the title with the counts and an arrow and tells the list when the user
// opens or closes the group. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/View.h"
#include "store/DBTUser.h"

namespace zorva {

class DBTUser_UI;

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace im {

// The group ids the buddy list gives its own sections.
inline constexpr std::int32_t kPhoneBookGroupId = 2147483647;
inline constexpr std::int32_t kColonySectionId = 2147483646;

// One entry of a group: a buddy uid or group-chat id, or a recent conversation.
using SectionEntry = std::variant<std::int32_t, DBRecent>;

// The buddy cache as the groups read it: the shown buddies by uid.
class BuddyLookup {
 public:
  virtual ~BuddyLookup() = default;
  virtual std::shared_ptr<DBTUser_UI> getUserByUID(std::int32_t uid) const = 0;
};

// Whether a cached buddy counts as online in the groups' counts and order: its status says imState
// 0, or it is the secretary, who always looks online.
bool countsAsOnline(const DBTUser_UI& user);

class SectionHeaderView;

class SectionHeaderViewDelegate {
 public:
  virtual ~SectionHeaderViewDelegate() = default;
  virtual void sectionHeaderViewSectionOpened(SectionHeaderView& /*view*/, int /*section*/) {}
  virtual void sectionHeaderViewSectionClosed(SectionHeaderView& /*view*/, int /*section*/) {}
};

class SectionHeaderView : public ui::View {
  ZORVA_UI_CLASS(SectionHeaderView, ui::View)
 public:
  static constexpr double kHeight = 38;

  SectionHeaderView(ui::Rect frame, std::string title, int section, bool isOpen,
                    std::weak_ptr<SectionHeaderViewDelegate> delegate);
  ~SectionHeaderView() override;

  // The arrow and a tap anywhere on the header.
  void toggleOpen();
  // Flips the arrow; with userAction, tells the delegate the new state.
  void toggleOpenWithUserAction(bool userAction);
  // "name (online/total)" and "name (count)".
  void resetTitle(std::int32_t online, std::int32_t total);
  void resetTitle(std::int32_t count);

  const std::string& titleName() const { return titleName_; }
  ui::Label& titleLabel() { return *titleLabel_; }
  ui::Button& disclosureButton() { return *disclosureButton_; }
  int section() const { return section_; }
  void setSection(int section) { section_ = section; }

  // Builds the subviews; called once right after construction (needs shared_from_this).
  void build(ui::Rect frame, bool isOpen);

 private:
  std::string titleName_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> disclosureButton_;
  std::weak_ptr<SectionHeaderViewDelegate> delegate_;
  int section_ = 0;
};

std::shared_ptr<SectionHeaderView> makeSectionHeaderView(ui::Rect frame, std::string title, int section, bool isOpen,
                                                         std::weak_ptr<SectionHeaderViewDelegate> delegate);

class SectionInfo {
 public:
  bool open = false;
  std::shared_ptr<SectionHeaderView> headerView;
  std::vector<SectionEntry> userList;
  std::string sectionTitle;
  std::int32_t onlineCount = 0;
  std::int32_t groupId = 0;

  // Recounts the online entries and rewrites the header's title (when made).
  void resetTitle(const BuddyLookup& cache);
  // Online buddies by pinyin, then offline buddies by pinyin, then the entries without a cached
  // buddy in their order.
  void sortAll(const BuddyLookup& cache);
  // Appends each user's number to the list, in order.
  void addUidFromUserArray(const std::vector<std::shared_ptr<DBTUser_UI>>& users);
  // Sorts when the group holds the uid; the flags are not used.
  bool reorderUser(std::int32_t uid, bool asOnline, bool isInit, const BuddyLookup& cache);
  // Kept for callers of the older interface: the group's order is sortAll's (online first, then by
  // pinyin), so this leaves the list it is given, and the group, as they are.
  void sortUserListByAlphaSequence(const std::vector<SectionEntry>& /*list*/) const {}

  // The entry's id: a number's value, or a recent conversation's uid.
  static std::int32_t entryId(const SectionEntry& entry);
  // Removes the first entry whose id is the uid (either kind); true when one went.
  bool removeFirst(std::int32_t uid);
  bool holdsNumber(std::int32_t value) const;
};

}  // namespace im
}  // namespace zorva
