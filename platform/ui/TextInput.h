#pragma once

// The one edit path of text fields and text views. Typing, pasting, input-method commits, the
// backspace key and the test driver all end in replaceRange: ranges count UTF-16 units (as the
// delegates' ranges do), the delegate may veto the edit, and an edit that happens fires the
// input's change events and its did-change notification. Setting the text from code does not.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Geometry.h"

namespace zorva::ui {

class Responder;
class View;
struct KeyInput;

enum class KeyboardType : int {
  Default = 0,
  ASCIICapable = 1,
  NumbersAndPunctuation = 2,
  URL = 3,
  NumberPad = 4,
  PhonePad = 5,
  NamePhonePad = 6,
  EmailAddress = 7,
};
enum class ReturnKeyType : int { Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7, Done = 9 };

// The location the toolkit uses for "no selection".
inline constexpr int NotFound = 0x7fffffff;

class TextInput {
 public:
  explicit TextInput(View& owner) : owner_(owner) {}
  virtual ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  std::string text() const;
  const std::u16string& text16() const { return text_; }
  int length16() const { return static_cast<int>(text_.size()); }
  // No delegate call, no events; the caret goes to the end.
  virtual void setText(std::string_view utf8);

  // The caret is a selection of length 0. Kept inside the text and off the middle of a pair.
  Range16 selectedRange() const { return selection_; }
  void setSelectedRange(Range16 range);

  // Replaces the units in range (clamped to the text; a range that cuts a surrogate pair takes all
  // of it) with the text, when the delegate agrees. False when vetoed or not editable.
  bool replaceRange(Range16 range, std::string_view utf8);
  // What the window's keys and input methods do; false when the key is not taken.
  bool handleKey(const KeyInput& key);

  std::string placeholder() const { return placeholder_; }
  virtual void setPlaceholder(std::string text);
  Font font() const { return font_; }
  void setFont(Font font);
  Color textColor = Color::black();
  TextAlignment textAlignment = TextAlignment::Left;
  bool secureTextEntry() const { return secure_; }
  // Toggled while editing, the text stays and is drawn the new way.
  void setSecureTextEntry(bool secure);
  KeyboardType keyboardType = KeyboardType::Default;
  ReturnKeyType returnKeyType = ReturnKeyType::Default;

  // A view shown instead of the keyboard, and one shown above it; reloadInputViews applies a change
  // made while editing.
  std::shared_ptr<View> inputView;
  std::shared_ptr<View> inputAccessoryView;
  void reloadInputViews();

  // An input method's composition, not yet part of the text: drawn at the caret. Cleared by any edit.
  const std::string& markedText() const { return marked_; }
  void setMarkedText(std::string text);
  // The caret as drawn, in the owner's coordinates (where an input method puts its candidates).
  virtual Rect caretRect() const;
  // The location (UTF-16 units) of the character boundary nearest to x along the drawn line.
  int locationNearOffset(double x) const;
  // Whether text typed on a physical keyboard (or pasted) suits the keyboard type: a number pad
  // takes digits only, a phone pad digits and "+*#".
  bool acceptsTyped(std::string_view text) const;

  // Takes the focus (the keyboard moves to this input without hiding between two inputs).
  bool focus();
  bool isEditing() const;
  View& owner() const { return owner_; }

 protected:
  // The delegate's veto, the events after an edit, and the return key: per kind of input.
  virtual bool shouldChange(Range16 range, std::string_view replacement) = 0;
  virtual void didChange() = 0;
  virtual void returnKey() = 0;
  virtual bool editable() const { return true; }
  // Whether the owner would take the focus now (enabled, delegate agrees).
  virtual bool canTakeFocus() const = 0;
  // For the owners' focus hooks: show or hide the keyboard.
  void beganEditing();
  void endedEditing();
  // The text as drawn (bullets when secure, the marked text at the caret) and the caret's x in it
  // (after the marked text); markedOffset is where the marked text begins.
  std::string displayText() const;
  double caretOffset(double limitWidth = 0) const;
  double markedOffset() const;
  // UTF-16 units of the character just before / after a location (2 for a pair, 0 at the ends).
  int unitsBefore(int location) const;
  int unitsAfter(int location) const;
  // UTF-8 bytes of the text before the caret.
  std::size_t caretByte() const;
  void changed();

 private:
  View& owner_;
  std::u16string text_;
  Range16 selection_{};
  std::string marked_;
  std::string placeholder_;
  Font font_{17};
  bool secure_ = false;
};

// Sends a key to the first responder when it is a text input (the window host's key handler).
bool handleKeyInput(Responder& firstResponder, const KeyInput& key);

// The text input behind a responder, or null.
TextInput* textInputOf(Responder* responder);

}  // namespace zorva::ui
