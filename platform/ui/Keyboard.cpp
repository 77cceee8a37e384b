#include "platform/ui/Keyboard.h"

#include <chrono>

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/WindowHost.h"

namespace zorva::ui {

namespace {
constexpr Color KeysColor = Color::rgb255(210, 213, 219);

Value rectValue(Rect r) { return Value::array({r.origin.x, r.origin.y, r.size.width, r.size.height}); }

Rect rectOf(const Value& v) {
  if (!v.is_array() || v.size() != 4) return Rect{};
  return Rect::make(v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>());
}

Rect shownFrame(double height) { return Rect::make(0, ScreenHeight - height, ScreenWidth, height); }
Rect hiddenFrame(double height) { return Rect::make(0, ScreenHeight, ScreenWidth, height); }
}  // namespace

// A window over the whole screen that takes only the touches its keyboard panel takes, so that
// screen coordinates work inside it (toasts placed on it use them).
class KeyboardWindow : public Window {
 public:
  KeyboardWindow() : Window(Rect::make(0, 0, ScreenWidth, ScreenHeight)) { setBackgroundColor(Color::clear()); }
  View* hitTest(Point point, const Event* event) override {
    View* hit = Window::hitTest(point, event);
    return hit == this ? nullptr : hit;
  }
};

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

bool Keyboard::visible() const { return input_ != nullptr; }
double Keyboard::height() const { return visible() ? frame_.size.height : 0; }
Rect Keyboard::frame() const { return visible() ? frame_ : Rect{}; }
View* Keyboard::hostView() const { return visible() ? window_.get() : nullptr; }
View* Keyboard::panel() const { return visible() ? panel_.get() : nullptr; }

KeyView* Keyboard::findKeyView(std::string_view name) const {
  for (const auto& key : keys_) {
    if (key->name() == name) return key.get();
  }
  return nullptr;
}

KeyView::KeyView(Rect frame, std::string name, std::string display, std::string represented, std::string interaction)
    : Control(frame), name_(std::move(name)), display_(std::move(display)), represented_(std::move(represented)),
      interaction_(std::move(interaction)) {}

void KeyView::modify(std::string display, std::string represented, std::string interaction) {
  display_ = std::move(display);
  represented_ = std::move(represented);
  interaction_ = std::move(interaction);
  setNeedsDisplay();
}

void KeyView::drawContent(Canvas& canvas) const {
  const Rect b = bounds();
  // Character keys and a latched shift are white, the other keys the keyboard's grey.
  const bool white = interaction_ == "String" || selected();
  canvas.fillRect(Rect::make(0, 0, b.size.width, b.size.height), white ? Color::white() : KeysColor);
  canvas.strokeRect(Rect::make(0, 0, b.size.width, b.size.height), Color::gray(), 0.5);
  if (display_.empty()) return;
  // One character large; a word ("123", "空格", "发送") smaller, to fit its key.
  std::size_t characters = 0;
  for (const char c : display_) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  const bool oneCharacter = characters == 1;
  const Font font = Font::system(oneCharacter ? 24 : 16);
  const auto& metrics = TextMetrics::shared();
  const double w = metrics.width(display_, font);
  canvas.drawText(display_, font, Color::black(), Point{(b.size.width - w) / 2, (b.size.height - metrics.lineHeight(font)) / 2});
}

KeyboardNotice Keyboard::notice(const Value& userInfo) {
  KeyboardNotice n;
  if (!userInfo.is_object()) return n;
  n.frameBegin = rectOf(userInfo.value(KeyboardFrameBeginUserInfoKey, Value()));
  n.frameEnd = rectOf(userInfo.value(KeyboardFrameEndUserInfoKey, Value()));
  n.duration = userInfo.value(KeyboardAnimationDurationUserInfoKey, 0.0);
  n.curve = static_cast<AnimationCurve>(userInfo.value(KeyboardAnimationCurveUserInfoKey, 0));
  return n;
}

double Keyboard::heightFor(const TextInput& input) const {
  const double keys = input.inputView ? input.inputView->bounds().size.height : keysHeight_;
  return keys + (input.inputAccessoryView ? input.inputAccessoryView->bounds().size.height : 0);
}

void Keyboard::post(const char* name, Rect begin, Rect end) const {
  Value info = Value::object();
  info[KeyboardFrameBeginUserInfoKey] = rectValue(begin);
  info[KeyboardFrameEndUserInfoKey] = rectValue(end);
  info[KeyboardBoundsUserInfoKey] = rectValue(Rect::make(0, 0, end.size.width, end.size.height));
  info[KeyboardCenterBeginUserInfoKey] = Value::array({begin.midX(), begin.midY()});
  info[KeyboardCenterEndUserInfoKey] = Value::array({end.midX(), end.midY()});
  info[KeyboardAnimationDurationUserInfoKey] = AnimationDuration;
  info[KeyboardAnimationCurveUserInfoKey] = static_cast<int>(AnimationCurve::EaseInOut);
  NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

void Keyboard::rebuild(TextInput& input) {
  if (!window_) {
    window_ = std::make_shared<KeyboardWindow>();
    window_->setWindowLevel(WindowLevel);
  }
  if (panel_) panel_->removeFromSuperview();
  panel_ = std::make_shared<View>(frame_);
  window_->addSubview(panel_);
  keys_.clear();
  double y = 0;
  if (input.inputAccessoryView) {
    const double h = input.inputAccessoryView->bounds().size.height;
    input.inputAccessoryView->setFrame(Rect::make(0, 0, ScreenWidth, h));
    panel_->addSubview(input.inputAccessoryView);
    y = h;
  }
  if (input.inputView) {
    input.inputView->setFrame(Rect::make(0, y, ScreenWidth, input.inputView->bounds().size.height));
    panel_->addSubview(input.inputView);
    return;
  }
  auto pad = std::make_shared<View>(Rect::make(0, y, ScreenWidth, keysHeight_));
  pad->setBackgroundColor(KeysColor);
  panel_->addSubview(pad);
  if (input.keyboardType == KeyboardType::NumberPad || input.keyboardType == KeyboardType::PhonePad) {
    addNumberPad(*pad);
  } else {
    addFullKeys(*pad, input.returnKeyType);
  }
}

void Keyboard::addKey(View& pad, Rect frame, const std::string& name, const std::string& display,
                      const std::string& represented, const std::string& interaction) {
  auto key = std::make_shared<KeyView>(frame, name, display, represented, interaction);
  KeyView* raw = key.get();
  // The key keeps itself alive while its actions run, also when a page turn replaces it.
  key->addAction([this, raw](Control&) { pressed(*raw); }, ControlEvent::TouchUpInside);
  pad.addSubview(key);
  keys_.push_back(std::move(key));
}

void Keyboard::pressed(KeyView& key) {
  if (!input_) return;
  const std::string& interaction = key.interactionType();
  if (interaction == "Shift") {
    shifted_ = !shifted_;
    relabelLetters();
    return;
  }
  if (interaction == "Page") {
    const std::string& to = key.representedString();
    showPage(to == "Digits" ? Page::Digits : to == "Symbols" ? Page::Symbols : Page::Letters);
    return;
  }
  KeyInput press;
  press.onScreenKey = true;
  if (interaction == "Delete") {
    press.kind = KeyInput::Kind::Backspace;
  } else if (interaction == "Return") {
    press.kind = KeyInput::Kind::Return;
  } else if (interaction == "String" && !key.representedString().empty()) {
    press.text = key.representedString();
  } else {
    return;
  }
  const bool letter = key.name().starts_with("Letter-");
  input_->handleKey(press);
  // Shift holds for one letter.
  if (letter && shifted_) {
    shifted_ = false;
    relabelLetters();
  }
}

void Keyboard::relabelLetters() {
  for (const auto& key : keys_) {
    if (key->name() == "Shift") {
      key->setSelected(shifted_);
      key->setNeedsDisplay();
    }
    if (!key->name().starts_with("Letter-")) continue;
    std::string letter = key->name().substr(std::string_view("Letter-").size());
    if (shifted_) {
      for (char& c : letter) c = static_cast<char>(c - 'a' + 'A');
    }
    key->modify(letter, letter, "String");
  }
}

void Keyboard::showPage(Page page) {
  if (page_ == page) return;
  page_ = page;
  shifted_ = false;
  if (input_ && !input_->inputView) rebuild(*input_);
}

void Keyboard::addNumberPad(View& pad) {
  // 1-9 in three rows, then an empty key (inert until a screen relabels it), 0 and delete.
  static const char* const names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "Empty", "0", "Delete"};
  const double w = ScreenWidth / 3, h = keysHeight_ / 4;
  for (int i = 0; i < 12; ++i) {
    const std::string name = names[i];
    const bool digit = name.size() == 1;
    addKey(pad, Rect::make((i % 3) * w, (i / 3) * h, w, h), "NumberPad-" + name,
           digit ? name : name == "Delete" ? "⌫" : "", digit ? name : "",
           digit ? "String" : name == "Delete" ? "Delete" : "None");
  }
}

void Keyboard::addCharacterRow(View& pad, const std::vector<std::string>& characters, double left, double width,
                               double y, const char* prefix) {
  const double h = keysHeight_ / 4;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::string& c = characters[i];
    addKey(pad, Rect::make(left + width * static_cast<double>(i), y, width, h), prefix + c, c, c, "String");
  }
}

void Keyboard::addFullKeys(View& pad, ReturnKeyType returnKey) {
  // Three rows of characters (the third between a page or shift key and delete), then a page key,
  // space and the return key. Between the digits and the symbols pages every printable ASCII
  // character has its key, so any password can be typed.
  using Row = std::vector<std::string>;
  const double h = keysHeight_ / 4, w = ScreenWidth / 10, side = w * 1.5;
  const double middle = ScreenWidth - 2 * side;
  switch (page_) {
    case Page::Letters: {
      static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
      for (int r = 0; r < 3; ++r) {
        Row letters;
        for (const char* c = rows[r]; *c; ++c) letters.emplace_back(1, *c);
        const double left = (ScreenWidth - w * static_cast<double>(letters.size())) / 2;
        addCharacterRow(pad, letters, left, w, h * r, "Letter-");
      }
      addKey(pad, Rect::make(0, h * 2, side, h), "Shift", "⇧", "", "Shift");
      addKey(pad, Rect::make(0, h * 3, ScreenWidth * 0.2, h), "Page-Digits", "123", "Digits", "Page");
      break;
    }
    case Page::Digits:
      addCharacterRow(pad, Row{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, 0, w, 0, "Digit-");
      addCharacterRow(pad, Row{"-", "/", ":", ";", "(", ")", "$", "&", "@", "\""}, 0, w, h, "Symbol-");
      addCharacterRow(pad, Row{".", ",", "?", "!", "'"}, side, middle / 5, h * 2, "Symbol-");
      addKey(pad, Rect::make(0, h * 2, side, h), "Page-Symbols", "#+=", "Symbols", "Page");
      addKey(pad, Rect::make(0, h * 3, ScreenWidth * 0.2, h), "Page-Letters", "ABC", "Letters", "Page");
      break;
    case Page::Symbols:
      addCharacterRow(pad, Row{"[", "]", "{", "}", "#", "%", "^", "*", "+", "="}, 0, w, 0, "Symbol-");
      addCharacterRow(pad, Row{"_", "\\", "|", "~", "<", ">", "`"}, (ScreenWidth - 7 * w) / 2, w, h, "Symbol-");
      addCharacterRow(pad, Row{".", ",", "?", "!", "'"}, side, middle / 5, h * 2, "Symbol-");
      addKey(pad, Rect::make(0, h * 2, side, h), "Page-Digits", "123", "Digits", "Page");
      addKey(pad, Rect::make(0, h * 3, ScreenWidth * 0.2, h), "Page-Letters", "ABC", "Letters", "Page");
      break;
  }
  addKey(pad, Rect::make(ScreenWidth - side, h * 2, side, h), "Delete", "⌫", "", "Delete");
  addKey(pad, Rect::make(ScreenWidth * 0.2, h * 3, ScreenWidth * 0.5, h), "Space", "空格", " ", "String");
  const char* title = "换行";
  switch (returnKey) {
    case ReturnKeyType::Send: title = "发送"; break;
    case ReturnKeyType::Search: case ReturnKeyType::Google: title = "搜索"; break;
    case ReturnKeyType::Done: title = "完成"; break;
    case ReturnKeyType::Go: case ReturnKeyType::Route: title = "前往"; break;
    case ReturnKeyType::Next: title = "下一项"; break;
    case ReturnKeyType::Join: title = "加入"; break;
    case ReturnKeyType::Default: break;
  }
  addKey(pad, Rect::make(ScreenWidth * 0.7, h * 3, ScreenWidth * 0.3, h), "Return", title, "", "Return");
  if (shifted_) relabelLetters();
}

void Keyboard::place(TextInput* input, bool show) {
  const Rect before = visible() ? frame_ : hiddenFrame(input ? heightFor(*input) : frame_.size.height);
  if (!show) {
    const Rect end = hiddenFrame(frame_.size.height);
    post(KeyboardWillChangeFrameNotification, before, end);
    post(KeyboardWillHideNotification, before, end);
    input_ = nullptr;
    pageInput_ = nullptr;
    dropWindow();
    Application::shared().runLoop().performAfter(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(AnimationDuration)), [this, before, end] {
          if (visible()) return;
          post(KeyboardDidHideNotification, before, end);
          post(KeyboardDidChangeFrameNotification, before, end);
        }, this, "didHide");
    return;
  }
  const bool wasUp = visible();
  if (input != pageInput_) {
    pageInput_ = input;
    page_ = input->keyboardType == KeyboardType::NumbersAndPunctuation ? Page::Digits : Page::Letters;
    shifted_ = false;
  }
  input_ = input;
  frame_ = shownFrame(heightFor(*input));
  rebuild(*input);
  // Over the window of the field it types into: a field on an alert (whose window dims and takes
  // every touch of the screen below it) must get its keys too.
  double level = WindowLevel;
  if (Window* host = input->owner().window(); host && host != window_.get()) level = std::max(level, host->windowLevel() + 1);
  window_->setWindowLevel(level);
  window_->setVisible(true);
  if (wasUp && before == frame_) return;  // handed to another input of the same height: no notice
  Application::shared().runLoop().cancel(this, "didHide");
  post(KeyboardWillChangeFrameNotification, before, frame_);
  post(KeyboardWillShowNotification, before, frame_);
  const Rect end = frame_;
  Application::shared().runLoop().performAfter(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(AnimationDuration)), [this, before, end] {
        if (!visible()) return;
        post(KeyboardDidShowNotification, before, end);
        post(KeyboardDidChangeFrameNotification, before, end);
      }, this, "didShow");
}

void Keyboard::inputBegan(TextInput& input) { place(&input, true); }

void Keyboard::inputEnded(TextInput& input) {
  if (input_ != &input || handingOver) return;
  place(nullptr, false);
}

void Keyboard::inputReloaded(TextInput& input) {
  if (input_ == &input) place(&input, true);
}

void Keyboard::inputDestroyed(TextInput& input) {
  if (pageInput_ == &input) pageInput_ = nullptr;
  if (input_ != &input) return;
  input_ = nullptr;
  dropWindow();
}

void Keyboard::dropWindow() {
  keys_.clear();
  // Inputs own their input and accessory views: take them out of the panel.
  if (panel_) {
    for (const auto& view : std::vector<std::shared_ptr<View>>(panel_->subviews())) view->removeFromSuperview();
    panel_->removeFromSuperview();
  }
  panel_.reset();
  // What was shown over the keys (a toast) stays on screen when they go: it moves to the key window,
  // at the same place (both cover the screen).
  if (window_) {
    Window* key = Application::hasShared() ? Application::shared().keyWindow() : nullptr;
    for (const auto& view : std::vector<std::shared_ptr<View>>(window_->subviews())) {
      view->removeFromSuperview();
      if (key && key != window_.get()) key->addSubview(view);
    }
  }
  if (window_) window_->setVisible(false);
  window_.reset();
}

void Keyboard::setKeysHeight(double height) {
  keysHeight_ = height;
  if (input_) place(input_, true);
}

}  // namespace zorva::ui
