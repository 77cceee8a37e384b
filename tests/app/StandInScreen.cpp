#include "tests/app/StandInScreen.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBookContacts.h"

namespace zorva::app {

StandInScreen::StandInScreen(ScreenInit init) : ui::ViewController(), init_(std::move(init)) {}

void StandInScreen::note(const std::string& call) { calls_.push_back({call, navigationController() != nullptr}); }

void StandInScreen::note(const std::string& call, bool value) { note(call + (value ? " YES" : " NO")); }
void StandInScreen::note(const std::string& call, std::int32_t value) { note(fmt::format("{} {}", call, value)); }
void StandInScreen::note(const std::string& call, std::int64_t value) { note(fmt::format("{} {}", call, value)); }
void StandInScreen::note(const std::string& call, const std::string& value) { note(call + " " + value); }

void StandInScreen::setUserUI(const std::shared_ptr<DBTUser_UI>& user) {
  note("setUserUI", user ? user->userInfo.uid : 0);
}
void StandInScreen::setUserInfoUI(const std::shared_ptr<DBTUser_UI>& user) {
  note("setUserInfoUI", user ? user->userInfo.uid : 0);
}
void StandInScreen::setMFriendUid(std::int32_t uid) {
  friendUid_ = uid;
  note("setMFriendUid", uid);
}
void StandInScreen::setMColonyId(std::int32_t id) {
  colonyId_ = id;
  note("setMColonyId", id);
}
void StandInScreen::addUserToRecentGroup(std::int32_t uid, std::int32_t timestamp, std::int32_t type) {
  note(fmt::format("addUserToRecentGroup {} {} {}", uid, timestamp, type));
}
void StandInScreen::setContact(const PhoneBookContact& contact) { note("setContact", contact.phone); }
void StandInScreen::SetImg(const std::any& source, const std::any& image, const std::any& delegate) {
  const auto text = [](const std::any& value) {
    const auto* s = std::any_cast<std::string>(&value);
    return s ? *s : std::string(value.has_value() ? "?" : "-");
  };
  note("SetImg", text(source) + " " + text(image) + " " + text(delegate));
}

void StandInScreen::loadView() {
  const auto frame = ui::Application::shared().applicationFrame();
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(ui::style::color::page);
  auto name = std::make_shared<ui::Label>(ui::Rect::make(10, frame.size.height / 2 - 40, frame.size.width - 20, 30));
  name->setText(className());
  name->setFont(ui::Font::boldSystem(16));
  name->setTextAlignment(ui::TextAlignment::Center);
  name->setAdjustsFontSizeToFitWidth(true);
  name->setMinimumFontSize(10);
  name->setBackgroundColor(ui::Color::clear());
  view->addSubview(name);
  auto note = std::make_shared<ui::Label>(ui::Rect::make(10, frame.size.height / 2 - 8, frame.size.width - 20, 20));
  note->setText("(not built yet)");
  note->setFont(ui::Font::system(13));
  note->setTextColor(ui::style::color::textSecondary);
  note->setTextAlignment(ui::TextAlignment::Center);
  note->setBackgroundColor(ui::Color::clear());
  view->addSubview(note);
  back_ = std::make_shared<ui::Button>(ui::Rect::make(5, 5, 50, 30));
  back_->setTitle("返回", ui::ControlState::Normal);
  back_->setTitleColor(ui::style::color::link, ui::ControlState::Normal);
  back_->titleLabel().setFont(ui::Font::system(ui::style::fontSize::body));
  back_->addAction([this](ui::Control&) { goBack(); }, ui::ControlEvent::TouchUpInside);
  back_->setHidden(true);
  view->addSubview(back_);
  setView(std::move(view));
}

// Only a screen pushed above another on its own stack, or a presented one, has one to go back to:
// a tab's root (its stack is the main window's, where the tabs are) has none.
bool StandInScreen::canGoBack() {
  if (auto* nav = navigationController()) {
    const auto& stack = nav->viewControllers();
    const auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    if (at != stack.end()) return at != stack.begin();
  }
  return presentingViewController() != nullptr;
}

void StandInScreen::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (back_) back_->setHidden(!canGoBack());
}

void StandInScreen::goBack() {
  if (!canGoBack()) return;
  if (auto* presenting = presentingViewController()) {
    presenting->dismissModalViewControllerAnimated(true);
  } else if (auto* nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

ChannelTabStandIn::ChannelTabStandIn() : ui::NavigationController(std::make_shared<ChannelDirectoryStandIn>()) {
  setNavigationBarHidden(true, false);
}

}  // namespace zorva::app
