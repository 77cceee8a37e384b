#include "widgets/KBCustomTextField.h"

#include <vector>

#include <fmt/format.h>

#include "foundation/files/FileOps.h"
#include "foundation/logging/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"

namespace zorva::ui {

void KBCustomTextField::didBecomeFirstResponder() {
  TextField::didBecomeFirstResponder();
  if (auto delegate = kbDelegate_.lock())
    delegate->keyboardShow(*this);
  else
    modifyKeyView(EmptyKey, ".", ".", "String");
}

void KBCustomTextField::didResignFirstResponder() {
  TextField::didResignFirstResponder();
  if (auto delegate = kbDelegate_.lock())
    delegate->keyboardHide(*this);
  else
    modifyKeyView(EmptyKey, "", "", "None");
}

KeyView* KBCustomTextField::findKeyView(const std::string& name) { return Keyboard::shared().findKeyView(name); }

KeyView* KBCustomTextField::modifyKeyView(const std::string& name, const std::string& display,
                                          const std::string& represent, const std::string& interaction) {
  KeyView* key = findKeyView(name);
  if (key) key->modify(display, represent, interaction);
  return key;
}

KeyView* KBCustomTextField::addCustomButton(const std::string& name, const std::string& title,
                                            std::function<void()> action) {
  KeyView* key = findKeyView(name);
  if (!key || !key->superview()) return key;
  // A button left with this title goes: the new one carries this caller's action, and repeated
  // calls leave one button.
  std::vector<View*> same;
  for (const auto& sub : key->superview()->subviews()) {
    auto* button = dynamic_cast<Button*>(sub.get());
    if (button && button->titleLabel().text() == title) same.push_back(button);
  }
  for (View* button : same) button->removeFromSuperview();
  auto button = std::make_shared<Button>(key->frame());
  button->titleLabel().setFont(Font::boldSystem(17));
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(Color::rgb(1.0 / 3, 1.0 / 3, 1.0 / 3), ControlState::Normal);
  button->setTitleColor(Color::black(), ControlState::Highlighted);
  button->addAction([action = std::move(action)](Control&) {
    if (action) action();
  }, ControlEvent::TouchUpInside);
  button->setShowsTouchWhenHighlighted(true);
  button->setTag(CustomButtonTag);
  key->superview()->addSubview(button);
  key->setTag(CustomButtonTag);
  return key;
}

KeyView* KBCustomTextField::delCustomButton(const std::string& name) {
  KeyView* key = findKeyView(name);
  if (!key || key->tag() != CustomButtonTag || !key->superview()) return key;
  std::vector<View*> buttons;
  for (const auto& sub : key->superview()->subviews())
    if (sub->tag() == CustomButtonTag && sub.get() != key && sub->frame() == key->frame()) buttons.push_back(sub.get());
  for (View* button : buttons) button->removeFromSuperview();
  key->setTag(0);
  return key;
}

std::string KBCustomTextField::logKeyView(const KeyView& key) {
  std::string line = fmt::format("\tname={}\trepresentedString={}\tdisplayString={}\tdisplayType={}\tinteractionType={}"
                                 "\tdisplayRowHint={}",
                                 key.name(), key.representedString(), key.displayString(), "", key.interactionType(), "");
  Utils::consoleLog(line);
  return line;
}

}  // namespace zorva::ui
