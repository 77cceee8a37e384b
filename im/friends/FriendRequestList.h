#pragma once

// The friend requests the user received, as the find-friends page lists them: one row per
// requester, the order of the list, the phone-book hint of a row and its height, and the row's
// cell with its agree, ignore and talk buttons. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBookContacts.h"
#include "store/ColonyRecords.h"

namespace zorva::im {

// One requester: the user record (kept across rebuilds, so a loaded portrait stays), the
// invitation, the phone-book hint and why the row sorted where it did.
struct FriendRequestRow {
  std::shared_ptr<DBTUser_UI> user;
  std::optional<DBInviteInfo> inviteInfo;
  std::optional<std::string> isPhonebookFriendLabelText;
  std::int32_t uid() const { return user->userInfo.uid; }
};

inline constexpr double kRequestRowHeight = 115;
inline constexpr double kRequestRowWithHintHeight = 145;
inline constexpr double kRequestHeaderHeight = 30;

// The order of the list, stable within each rank: unread before read; then unhandled before
// handled; then phone-book contacts first; then requesters who have the user's number first.
// A requester whom the buddy list shows counts as handled (in memory). The words of each
// partition go into the invitation's sortReasonForDebug.
void sortFriendList(std::vector<std::shared_ptr<FriendRequestRow>>& rows, const std::vector<PhoneBookContact>* contacts,
                    const std::function<bool(std::int32_t uid)>& shownInBuddyList);

// The row's phone-book hint: "TA有你的手机号" when the request ends with the marker, overridden by
// "TA是你的手机联系人<name>" of the last phone-book contact with the requester's uid.
std::optional<std::string> friendRequestHint(const FriendRequestRow& row, const std::vector<PhoneBookContact>* contacts);

// What the cell asks of the page it is in.
class FriendRequestActions {
 public:
  virtual ~FriendRequestActions() = default;
  virtual void agree(FriendRequestRow& row) = 0;
  virtual void ignore(FriendRequestRow& row) = 0;
  virtual void talk(FriendRequestRow& row) = 0;
  virtual void showUserInfo(FriendRequestRow& row) = 0;
  virtual bool isFriend(std::int32_t uid) const = 0;
  // The name the phone book gives the uid (the last contact's), or none.
  virtual std::optional<std::string> phoneBookName(std::int32_t uid) const = 0;
};

class AddBuddyRequestCustomCell : public ui::TableViewCell, public DBTUser_UI_Delegate {
  ZORVA_UI_CLASS(AddBuddyRequestCustomCell, TableViewCell)
 public:
  static constexpr const char* kIdentifier = "AddBuddyRequestCustomCellIdentifier";

  AddBuddyRequestCustomCell();
  ~AddBuddyRequestCustomCell() override;

  void setRow(std::shared_ptr<FriendRequestRow> row, FriendRequestActions* actions);
  void refreshData();
  void prepareForReuse() override;

  void okButtonPressed();
  void ignoreButtonPressed();
  void talkButtonPressed();
  void showUserInfo();

  void infoFetched(DBTUser_UI&) override { refreshData(); }
  void detailFetched(DBTUser_UI&) override { refreshData(); }
  void portraitFetched(DBTUser_UI&) override { refreshData(); }

  ui::Label& nameLabel() { return *nameLabel_; }
  ui::Label& inviteMsgLabel() { return *inviteMsgLabel_; }
  ui::Label& inviteTimeLabel() { return *inviteTimeLabel_; }
  ui::Label& inviteStatusLabel() { return *inviteStatusLabel_; }
  ui::Label& phoneBookFriendStatusLabel() { return *phoneBookFriendStatusLabel_; }
  ui::Label& sortReasonLabel() { return *sortReasonLabel_; }
  ui::Button& agreeButton() { return *agreeButton_; }
  ui::Button& rejectButton() { return *rejectButton_; }
  ui::Button& talkButton() { return *talkButton_; }
  ui::View& isPhoneBookUserView() { return *isPhoneBookUserView_; }
  ui::ImageView& userImageImageView() { return *userImageImageView_; }
  const std::shared_ptr<FriendRequestRow>& row() const { return row_; }

 private:
  std::shared_ptr<FriendRequestRow> row_;
  FriendRequestActions* actions_ = nullptr;
  bool registered_ = false;
  std::shared_ptr<ui::Label> nameLabel_, inviteMsgLabel_, inviteTimeLabel_, sortReasonLabel_, phoneBookFriendStatusLabel_,
      inviteStatusLabel_;
  std::shared_ptr<ui::ImageView> userImageImageView_, phonebookFriendStatusImageView_;
  std::shared_ptr<ui::Button> talkButton_, rejectButton_, agreeButton_;
  std::shared_ptr<ui::View> isPhoneBookUserView_;
};

}  // namespace zorva::im
