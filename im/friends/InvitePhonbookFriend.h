#pragma once

// Shows one phone-book contact (name, number, whether the contact uses the service) and invites
// the contact by SMS through the system's message composer; the invitation does not go through
// the service. Without a composer (the desktop has none) the screen says that the device cannot
// send texts. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "im/friends/FriendScreensKit.h"
#include "platform/ui/ViewController.h"
#include "service/contacts/PhoneBookContacts.h"
#include "widgets/SwitchViewPort.h"

namespace zorva::im {

// The system's SMS composer, where the device has one.
class SmsComposer {
 public:
  enum Result : int { Cancelled = 0, Sent = 1, Failed = 2 };
  virtual ~SmsComposer() = default;
  // Whether texts can be sent now.
  virtual bool canSendText() const = 0;
  // Shows the composer over the screen with the recipients and body; finished runs once with the
  // result, after which the screen dismisses the composer.
  virtual void present(ui::ViewController& over, const std::vector<std::string>& recipients, const std::string& body,
                       std::function<void(int result)> finished) = 0;
  // Takes the composer off the screen once its result is handled.
  virtual void dismiss() = 0;

  // The process's composer; none until one is installed.
  static std::shared_ptr<SmsComposer> shared();
  static void setShared(std::shared_ptr<SmsComposer> composer);
};

class InvitePhonbookFriend : public ui::ViewController, public SwitchableScreen {
  ZORVA_UI_CLASS(InvitePhonbookFriend, ViewController)
 public:
  // The service's mobile download page named in the invitation (a deployment setting).
  static constexpr const char* kDefaultDownloadPage = "http://m.zorva.example";

  explicit InvitePhonbookFriend(FriendServices services, std::string downloadPage = kDefaultDownloadPage);

  void setContact(const PhoneBookContact& contact) override { contact_ = contact; }
  const PhoneBookContact& contact() const { return contact_; }
  // The text sent to the contact.
  std::string invitationText() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void backButtonPressed();
  void sendSMSButtonPressed();
  void sendSMSToServer(const std::string& number, const std::string& message);
  void messageComposeDidFinish(int result);

  ui::Label& friendNameLabel() { return *friendNameLabel_; }
  ui::Label& friendMobileLabel() { return *friendMobileLabel_; }
  ui::Label& friendStatusLabel() { return *friendStatusLabel_; }
  ui::Button& inviteButton() { return *inviteButton_; }

 private:
  FriendServices services_;
  std::string downloadPage_;
  PhoneBookContact contact_;
  std::shared_ptr<SmsComposer> composer_;
  std::shared_ptr<ui::Label> friendNameLabel_, friendMobileLabel_, friendStatusLabel_;
  std::shared_ptr<ui::Button> inviteButton_;
};

}  // namespace zorva::im
