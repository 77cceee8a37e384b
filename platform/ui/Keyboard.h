#pragma once

// The on-screen keyboard of a phone, kept for the screens that lay themselves out around it: it
// comes up when a text input takes the focus and goes when the focus leaves text inputs, posting
// the will/did show, hide and change-frame notices with the end frame, duration and curve. It is a
// window of its own (screens find it by walking the windows, and toasts use it as host); its
// height is 216 points unless a test sets another or the input has an input view.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/Geometry.h"

namespace zorva::ui {

class TextInput;
enum class ReturnKeyType : int;
class View;
class Window;

inline constexpr const char* KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* KeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* KeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* KeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* KeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
// userInfo keys: frames as [x, y, width, height], centres as [x, y], duration in seconds, curve a number.
inline constexpr const char* KeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* KeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";
inline constexpr const char* KeyboardCenterBeginUserInfoKey = "UIKeyboardCenterBeginUserInfoKey";
inline constexpr const char* KeyboardCenterEndUserInfoKey = "UIKeyboardCenterEndUserInfoKey";
inline constexpr const char* KeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* KeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// A keyboard notice's user info, read back.
struct KeyboardNotice {
  Rect frameBegin;
  Rect frameEnd;
  double duration = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
};

// One key of the on-screen keyboard, as screens find and relabel it: its name ("NumberPad-Empty"),
// what it shows, what it types (its represented string) and how it acts: "String" types the
// represented string, "Delete" deletes backwards, "Return" is the return key, "Shift" makes the
// next letter a capital, "Page" turns to the page its represented string names, "None" does nothing.
class KeyView : public Control {
  ZORVA_UI_CLASS(KeyView, Control)
 public:
  KeyView() = default;
  KeyView(Rect frame, std::string name, std::string display, std::string represented, std::string interaction);
  const std::string& name() const { return name_; }
  const std::string& displayString() const { return display_; }
  const std::string& representedString() const { return represented_; }
  const std::string& interactionType() const { return interaction_; }
  // Changes what the key shows, types and does, and redraws it.
  void modify(std::string display, std::string represented, std::string interaction);
  void drawContent(Canvas& canvas) const override;

 private:
  std::string name_;
  std::string display_;
  std::string represented_;
  std::string interaction_ = "None";
};

class Keyboard {
 public:
  // The pages of the full keyboard: letters; digits with the common symbols; more symbols. A
  // number or phone pad has no pages.
  enum class Page { Letters, Digits, Symbols };

  static constexpr double StandardHeight = 216;
  static constexpr double AnimationDuration = 0.25;
  static constexpr double WindowLevel = 1500;  // over the screens and the status bar, under alerts

  static Keyboard& shared();

  bool visible() const;
  // The height shown now (input view or keys, plus the accessory view); 0 when down.
  double height() const;
  Rect frame() const;
  // The keys' height (216 by default). While up, a change moves the keyboard with notices.
  void setKeysHeight(double height);
  // The keyboard's window while it is up (over the whole screen: toasts go there), else null.
  View* hostView() const;
  // The keyboard itself in that window (accessory view, then keys or the input view), at frame().
  View* panel() const;
  // A key shown now, by name: on a number pad "NumberPad-Empty", "NumberPad-0".."NumberPad-9",
  // "NumberPad-Delete"; on the full keyboard "Letter-a".."Letter-z", "Digit-0".."Digit-9",
  // "Symbol-<the character>", "Shift", "Page-Letters", "Page-Digits", "Page-Symbols", "Delete",
  // "Space", "Return". Null when the keyboard shows no such key.
  KeyView* findKeyView(std::string_view name) const;
  // The page of the full keyboard shown now, and turning to another (no notice: the height stays).
  // The page a field starts on follows its keyboard type: numbers and punctuation start on the
  // digits, every other full keyboard on the letters.
  Page page() const { return page_; }
  void showPage(Page page);
  // Whether the next letter is a capital (shift pressed; it lets go after one letter).
  bool shifted() const { return shifted_; }

  // Reads the user info of a keyboard notice.
  static KeyboardNotice notice(const Value& userInfo);

  // The text inputs' calls.
  void inputBegan(TextInput& input);
  void inputEnded(TextInput& input);
  void inputReloaded(TextInput& input);
  // A focused input going away: the keyboard goes without notices (observers may be going too).
  void inputDestroyed(TextInput& input);
  // Set while one input hands the focus to another, so the keyboard stays up.
  bool handingOver = false;

 private:
  Keyboard() = default;
  void place(TextInput* input, bool show);
  void post(const char* name, Rect begin, Rect end) const;
  void rebuild(TextInput& input);
  void addKey(View& pad, Rect frame, const std::string& name, const std::string& display, const std::string& represented,
              const std::string& interaction);
  void addNumberPad(View& pad);
  void addFullKeys(View& pad, ReturnKeyType returnKey);
  void addCharacterRow(View& pad, const std::vector<std::string>& characters, double left, double width, double y,
                       const char* prefix);
  void pressed(KeyView& key);
  void relabelLetters();
  double heightFor(const TextInput& input) const;
  void dropWindow();

  double keysHeight_ = StandardHeight;
  TextInput* input_ = nullptr;
  // The input the page was chosen for: a new input starts on its own page.
  const TextInput* pageInput_ = nullptr;
  Page page_ = Page::Letters;
  bool shifted_ = false;
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> panel_;
  std::vector<std::shared_ptr<KeyView>> keys_;
  Rect frame_{};
};

}  // namespace zorva::ui
