#pragma once

// A one-line text input: placeholder, secure entry (toggled while editing keeps the text), keyboard
// type, return key, a background image or border; editing events to its targets and the delegate.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/TextInput.h"

namespace zorva::ui {

class Image;
class TextField;

inline constexpr const char* TextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* TextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* TextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// Every call has a default that allows.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
  virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
  virtual void textFieldDidEndEditing(TextField& /*field*/) {}
  // range in UTF-16 units of the current text; replacement is what would go there.
  virtual bool shouldChangeCharactersInRange(TextField& /*field*/, Range16 /*range*/, std::string_view /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

enum class TextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class TextField : public Control, public TextInput {
  ZORVA_UI_CLASS(TextField, Control)
 public:
  TextField();
  explicit TextField(Rect frame);
  ~TextField() override;

  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

  void setBackground(std::shared_ptr<const Image> image);
  TextBorderStyle borderStyle = TextBorderStyle::None;
  Color placeholderColor = Color::rgb255(179, 179, 179);
  // Insets of the text inside the bounds.
  static constexpr double TextInset = 6;

  bool canBecomeFirstResponder() const override;
  bool canResignFirstResponder() const override;
  // A tap takes the focus (the caret at the end); a tap while editing puts the caret at the
  // character boundary nearest to it.
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void drawContent(Canvas& canvas) const override;
  Rect caretRect() const override;
  bool applyProperty(std::string_view key, const Value& value, std::string& error) override;
  bool connectProperty(std::string_view property, const std::shared_ptr<Object>& target) override;

 protected:
  bool shouldChange(Range16 range, std::string_view replacement) override;
  void didChange() override;
  void returnKey() override;
  bool editable() const override { return enabled(); }
  bool canTakeFocus() const override { return canBecomeFirstResponder(); }
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  // Where the text line starts: long text slides left while editing so the caret stays in sight.
  Point textOrigin() const;

  std::weak_ptr<TextFieldDelegate> delegate_;
  std::shared_ptr<const Image> background_;
};

// Reads the text-input keys an interface file may set on a field or text view ("text",
// "placeholder", "keyboardType", "returnKeyType", "secureTextEntry", "fontSize"); false when the
// key is not one of them, with error set when its value is wrong.
bool applyTextInputProperty(TextInput& input, std::string_view key, const Value& value, std::string& error, bool& handled);

// Draws the caret (and the selection) of an input whose text line starts at origin.
void drawCaret(Canvas& canvas, const TextInput& input, Point origin, double caretX, double lineHeight);

}  // namespace zorva::ui
