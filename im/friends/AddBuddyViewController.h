#pragma once

// The screen that asks one user to become a buddy: it learns the user's verification rule from
// the service, takes a verification text (or the answer to the user's question) of at most 80
// UTF-16 units and a remark of at most 20, sends the request and reports the service's answer.
// A user who is in the phone book is asked without a rule; the request then carries the phone-book
// marker and the account's bound number. Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "im/friends/FriendScreensKit.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "service/biz/ImBizNotificationToUIDelegate.h"
#include "widgets/SwitchViewPort.h"
#include "widgets/TextViews.h"
#include "service/contacts/PhoneBook.h"

namespace zorva::pb {
class ImBuddyVerifyAck;
}  // namespace zorva::pb

namespace zorva::im {

class AddBuddyViewController : public ui::ViewController,
                               public ImBizNotificationToUIDelegate,
                               public ui::TextViewDelegate,
                               public SwitchableScreen {
  ZORVA_UI_CLASS(AddBuddyViewController, ViewController)
 public:
  static constexpr int kMemoLimit = 80;
  static constexpr int kRemarkLimit = 20;
  static constexpr auto kRuleTimeout = std::chrono::seconds(20);
  static constexpr auto kAnswerTimeout = std::chrono::seconds(2);
  static constexpr auto kLeaveAfterAnswer = std::chrono::milliseconds(500);
  static constexpr auto kLeaveAfterRefusal = std::chrono::seconds(2);
  static constexpr const char* kBoundPhoneParam = PhoneBook::kBoundPhoneParam;

  explicit AddBuddyViewController(FriendServices services);
  ~AddBuddyViewController() override;

  void setUid(std::int32_t uid) override { uid_ = uid; }
  std::int32_t uid() const { return uid_; }

  void loadView() override;
  void viewDidLoad() override;

  void addBuddyOKButtonPressed();
  void addBuddyCancelButtonPressed() { backToPrevView(); }
  void backToPrevView();
  void BizNotificationToUI(std::int32_t result, std::int32_t uri, const BizDataArray& data) override;
  void timeOut();
  void getVerifyTypeTimeOut();
  // The wait overlay: shown only when none shows (a second call changes nothing, not even the
  // text); closing removes it and stops the pending time-out.
  void showWaitCyleTip(const std::string& text);
  void closeWaiterCyleTip();
  // A tap on the screen's background and the end of editing of either placeholder field leave the
  // form as it is: the text views keep what was typed and nothing is sent.
  void backgroundTap() {}
  void textFieldDoneEditing(ui::TextField& /*field*/) {}

  bool shouldChangeTextInRange(ui::TextView& view, ui::Range16 range, std::string_view replacement) override;
  void textViewDidChange(ui::TextView& view) override;

  ui::TextView& memoTextView() { return *memoTextView_; }
  ui::TextView& remarkTextView() { return *remarkTextView_; }
  ui::TextField& memoTextField() { return *memoTextField_; }
  ui::TextField& remarkTextField() { return *remarkTextField_; }
  ui::Label& statusLabel() { return *statusLabel_; }
  ui::Label& firstLabel() { return *firstLabel_; }
  ui::Label& phoneBookFriendStatusLabel() { return *phoneBookFriendStatusLabel_; }
  ui::ImageView& phonebookFriendStatusImageView() { return *phonebookFriendStatusImageView_; }
  ui::Button& submitButton() { return *submitButton_; }
  const WaitOverlay& spinner() const { return spinner_; }
  bool rulePending() const { return rulePending_; }

 private:
  void applyRule(const BizDataArray& data);
  bool isOurRule(const pb::ImBuddyVerifyAck& ack) const;
  void applyAnswer(std::int32_t result);
  // Leaves after the delay, when this screen is still the one on top.
  void leaveLater(Duration delay);
  bool isPhoneBookContact() const;
  // A peer who takes no request: the page keeps its form in view behind the refusal while it waits
  // to leave, but the keyboard goes, the fields take no typing and the send button is off, so
  // nothing offers to write a request that cannot be sent.
  void closeForm();

  FriendServices services_;
  std::int32_t uid_ = 0;
  std::shared_ptr<ui::TextField> memoTextField_, remarkTextField_;
  std::shared_ptr<ui::HPAddBuddyTextView> memoTextView_, remarkTextView_;
  std::shared_ptr<ui::Label> statusLabel_, firstLabel_, phoneBookFriendStatusLabel_;
  std::shared_ptr<ui::ImageView> phonebookFriendStatusImageView_;
  std::shared_ptr<ui::Button> submitButton_;
  // The overlay and its time-out: the rule's 20 s while it is asked for, the answer's 2 s after a send.
  WaitOverlay spinner_;
  bool rulePending_ = false;
};

}  // namespace zorva::im
