#pragma once

// A text field for the number pad: while it has the focus the pad's empty bottom-left key types
// "." (or, with a delegate, the delegate hears the keyboard show and hide instead). It can also
// lay a button of its own over a named key.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextField.h"

namespace zorva::ui {

class KeyView;
class KBCustomTextField;

class KBCustomTextFieldDelegate {
 public:
  virtual ~KBCustomTextFieldDelegate() = default;
  virtual void keyboardShow(KBCustomTextField& field) = 0;
  virtual void keyboardHide(KBCustomTextField& field) = 0;
};

class KBCustomTextField : public TextField {
  ZORVA_UI_CLASS(KBCustomTextField, TextField)
 public:
  static constexpr const char* EmptyKey = "NumberPad-Empty";
  // The tag of the buttons laid over keys (and, on the key, the mark that it has one).
  static constexpr int CustomButtonTag = 0x4B42;

  using TextField::TextField;

  // Not retained.
  void setKbDelegate(std::weak_ptr<KBCustomTextFieldDelegate> delegate) { kbDelegate_ = std::move(delegate); }

  // The key of the on-screen keyboard with that name; null while no such key shows.
  static KeyView* findKeyView(const std::string& name);
  // Changes what the key shows, types and does; the key, or null when it does not show.
  static KeyView* modifyKeyView(const std::string& name, const std::string& display, const std::string& represent,
                                const std::string& interaction);
  // Lays a button with the title over the key, in place of one that already has the title (the new
  // action is the one the key runs); the key, or null.
  static KeyView* addCustomButton(const std::string& name, const std::string& title, std::function<void()> action);
  // Takes the key's button away; the key, or null.
  static KeyView* delCustomButton(const std::string& name);
  // A debugging aid: one log line (INFO) with the key's properties, each as a tab, its name, "="
  // and its value; the line is also returned. The toolkit's keys have no display type or row
  // hint, so those two are written empty.
  static std::string logKeyView(const KeyView& key);

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  std::weak_ptr<KBCustomTextFieldDelegate> kbDelegate_;
};

}  // namespace zorva::ui
