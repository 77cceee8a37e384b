#include "platform/ui/qt/WindowHost.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QWheelEvent>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <optional>

#include "platform/LazyLibraries.h"
#include "platform/ResidentPages.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Vibration.h"
#include "platform/ui/View.h"
#include "platform/ui/qt/Painter.h"
#include "platform/ui/qt/QtInterop.h"
#include "platform/ui/qt/QtSession.h"
#include "platform/ui/qt/Renderer.h"

namespace zorva::ui {

namespace {

constexpr auto kFrameInterval = std::chrono::microseconds(1'000'000 / 60);
// How long the window draws nothing before it counts as at rest.
constexpr auto kRestBeforeRelease = std::chrono::seconds(2);

// Gives the pages the allocator keeps free back to the system. glibc keeps what a screen, a played
// recording or a call freed in its arenas (one per thread that allocated), where it stays resident
// until the same arena needs it again.
void releaseFreeMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// The minute the status-bar clock shows at a wall time.
std::int64_t wallMinute(WallTime wall) {
  return std::chrono::duration_cast<std::chrono::minutes>(wall.time_since_epoch()).count();
}

std::optional<KeyInput::Kind> specialKey(int key) {
  switch (key) {
    case Qt::Key_Backspace: return KeyInput::Kind::Backspace;
    case Qt::Key_Delete: return KeyInput::Kind::DeleteForward;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyInput::Kind::Return;
    case Qt::Key_Tab: return KeyInput::Kind::Tab;
    case Qt::Key_Escape: return KeyInput::Kind::Escape;
    case Qt::Key_Left: return KeyInput::Kind::Left;
    case Qt::Key_Right: return KeyInput::Kind::Right;
    case Qt::Key_Up: return KeyInput::Kind::Up;
    case Qt::Key_Down: return KeyInput::Kind::Down;
    case Qt::Key_Home: return KeyInput::Kind::Home;
    case Qt::Key_End: return KeyInput::Kind::End;
    default: return std::nullopt;
  }
}

// The desktop's editing shortcuts (Ctrl+A, C, X, V and their platform equivalents).
std::optional<KeyInput::Kind> editingShortcut(const QKeyEvent& event) {
  if (event.matches(QKeySequence::SelectAll)) return KeyInput::Kind::SelectAll;
  if (event.matches(QKeySequence::Copy)) return KeyInput::Kind::Copy;
  if (event.matches(QKeySequence::Cut)) return KeyInput::Kind::Cut;
  if (event.matches(QKeySequence::Paste)) return KeyInput::Kind::Paste;
  return std::nullopt;
}

}  // namespace

class WindowHost::Surface : public QRasterWindow {
 public:
  Surface(QtSession& session, Application& application, double scale)
      : session_(session), application_(application), scale_(scale) {
    resizeToScale();
    setTitle(QStringLiteral("zorva"));
    session_.setBeforeWait([this] { afterTurn(); });
    // Until the window is shown and focused the application is launching: inactive, as on the phone.
    application_.startInactive();
    // Some platforms change a window's state without an event: its signals say so too.
    QObject::connect(this, &QWindow::visibilityChanged, this, [this] { lifeCyclePending(); });
    QObject::connect(this, &QWindow::activeChanged, this, [this] { lifeCyclePending(); });
    QObject::connect(this, &QWindow::windowStateChanged, this, [this] { lifeCyclePending(); });
  }
  ~Surface() override {
    QObject::disconnect(this, nullptr, this, nullptr);
    session_.setBeforeWait({});
    application_.runLoop().cancel(this);
    *alive_ = false;
  }

  double scale() const { return scale_; }
  void setScale(double scale) {
    scale_ = scale > 0 ? scale : 1;
    resizeToScale();
    update();
  }

  void afterTurn() {
    tellInputMethod();
    const TimePoint now = application_.clock()->now();
    const bool animating = application_.animator().hasRunningAnimations(now);
    const bool clockChanged = wallMinute(application_.clock()->wallNow()) != paintedMinute_;
    if (!animating && View::treeGeneration() == paintedGeneration_ && !animatedLastPaint_ && !clockChanged) return;
    if (!isExposed() || repaintPending_) return;
    const auto since = std::chrono::steady_clock::now() - lastPaint_;
    if (since >= kFrameInterval) {
      repaintPending_ = true;
      update();  // marks the whole window dirty and asks Qt for an update request
      return;
    }
    // Too soon after the last picture: look again when the frame interval has passed.
    if (!recheckPending_) {
      recheckPending_ = true;
      std::weak_ptr<bool> alive = alive_;
      application_.runLoop().performAfter(
          std::chrono::duration_cast<Duration>(kFrameInterval - since), [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            recheckPending_ = false;
            afterTurn();
          });
    }
  }

  WindowHost::KeyHandler keyHandler;
  std::function<void()> closeHandler;
  std::function<void()> escapeHandler;
  int paints = 0;
  int inputMethodTold = 0;
  int releases = 0;
  QImage picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    repaintPending_ = false;
    lastPaint_ = std::chrono::steady_clock::now();
    paintedGeneration_ = View::treeGeneration();
    const TimePoint now = application_.clock()->now();
    animatedLastPaint_ = application_.animator().hasRunningAnimations(now);
    const WallTime wall = application_.clock()->wallNow();
    paintedMinute_ = wallMinute(wall);
    wakeAtNextMinute(wall);

    Canvas canvas;
    recordScreen(application_, canvas, now);
    // Drawn into an image first: tests and people can look at the same picture.
    QImage image(static_cast<int>(std::lround(ScreenWidth * scale_)), static_cast<int>(std::lround(ScreenHeight * scale_)),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    qt::prepare(painter);
    painter.scale(scale_, scale_);
    qt::replay(canvas.ops(), painter);
    painter.end();
    QPainter window(this);
    window.drawImage(QPoint(0, 0), image);
    picture = std::move(image);
    ++paints;
    releaseAtRest();
  }

  void mousePressEvent(QMouseEvent* event) override {
    // A tap on the status bar scrolls the frontmost scroll view to its top, as on the phone.
    if (event->button() == Qt::LeftButton && event->position().y() / scale_ < application_.statusBarFrame().size.height &&
        scrollToTopFromStatusBar(application_)) {
      afterTurn();
      return;
    }
    touch(TouchPhase::Began, event);
  }
  void wheelEvent(QWheelEvent* event) override {
    pointer_ = event->position() / scale_;
    if (ScrollView* scroll = scrollViewUnderPointer()) {
      // One notch (120) scrolls 40 points.
      const QPoint delta = event->angleDelta();
      scroll->scrollByWheel(Point{-delta.x() / 3.0, -delta.y() / 3.0});
    }
    afterTurn();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    pointer_ = event->position() / scale_;
    if (event->buttons() & Qt::LeftButton) touch(TouchPhase::Moved, event);
  }

  // The innermost scroll view under the pointer (the wheel's and the paging keys' target); before
  // the pointer has been over the window, the one in the middle of the screen.
  ScrollView* scrollViewUnderPointer() {
    const QPointF at = pointer_.value_or(QPointF(ScreenWidth / 2, ScreenHeight / 2));
    for (View* view = application_.hitTest(Point{at.x(), at.y()}); view != nullptr; view = view->superview()) {
      if (auto* scroll = dynamic_cast<ScrollView*>(view); scroll != nullptr && scroll->scrollEnabled) return scroll;
    }
    return nullptr;
  }
  // Page Down / Page Up, and End / Home that no text field took: the list under the pointer pages.
  bool pageByKey(int key) {
    ScrollView* scroll = scrollViewUnderPointer();
    if (scroll == nullptr) return false;
    switch (key) {
      case Qt::Key_PageDown: scroll->scrollByPage(1); return true;
      case Qt::Key_PageUp: scroll->scrollByPage(-1); return true;
      case Qt::Key_End: scroll->scrollToEdgeByKey(true); return true;
      case Qt::Key_Home: scroll->scrollToEdgeByKey(false); return true;
      default: return false;
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override { touch(TouchPhase::Ended, event); }

  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
      if (pageByKey(event->key())) afterTurn();
      return;
    }
    KeyInput key;
    if (auto kind = editingShortcut(*event)) {
      key.kind = *kind;
    } else if (auto special = specialKey(event->key())) {
      key.kind = *special;
    } else if (!event->text().isEmpty() && event->text()[0].isPrint() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      key.text = event->text().toStdString();
    } else {
      return;
    }
    if (!deliver(key) && (event->key() == Qt::Key_End || event->key() == Qt::Key_Home) && pageByKey(event->key())) {
      afterTurn();
    }
  }

  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::InputMethodQuery:
        answerInputMethod(*static_cast<QInputMethodQueryEvent*>(event));
        return true;
      case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (!input->commitString().isEmpty()) {
          deliver(KeyInput{KeyInput::Kind::Text, input->commitString().toStdString(), true});
        }
        // What is still being composed is drawn in the field, not yet part of its text (a commit
        // alone ends the composition by itself).
        if (!input->preeditString().isEmpty() || input->commitString().isEmpty()) {
          deliver(KeyInput{KeyInput::Kind::Preedit, input->preeditString().toStdString(), true});
        }
        input->accept();
        return true;
      }
      case QEvent::Close:
        if (closeHandler) closeHandler();
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Expose:
      case QEvent::WindowStateChange:
        // Read once Qt has settled the window's state, on a later turn, never inside Qt's handling.
        lifeCyclePending();
        break;
      case QEvent::UpdateRequest: {
        // Painted now if anything was dirty; either way a later change may ask again.
        const bool handled = QRasterWindow::event(event);
        repaintPending_ = false;
        return handled;
      }
      default:
        break;
    }
    return QRasterWindow::event(event);
  }

 private:
  void resizeToScale() {
    const QSize size(static_cast<int>(std::lround(ScreenWidth * scale_)), static_cast<int>(std::lround(ScreenHeight * scale_)));
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
  }

  void touch(TouchPhase phase, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && phase != TouchPhase::Moved) return;
    const QPointF at = event->position() / scale_;
    application_.dispatchTouch(phase, Point{at.x(), at.y()}, 0);
    afterTurn();
  }

  // What the input method asks of the focused input: whether it takes text, where the caret is (for
  // the candidate window, in the window's pixels), the text around it and what kind of text it is.
  void answerInputMethod(QInputMethodQueryEvent& query) {
    TextInput* input = textInputOf(application_.firstResponder());
    query.setValue(Qt::ImEnabled, input != nullptr && static_cast<bool>(keyHandler));
    if (input != nullptr) {
      const Rect caret = input->owner().convertRectToView(input->caretRect(), nullptr);
      query.setValue(Qt::ImCursorRectangle, QRectF(caret.origin.x * scale_, caret.origin.y * scale_,
                                                   caret.size.width * scale_, caret.size.height * scale_));
      const Range16 selection = input->selectedRange();
      Qt::InputMethodHints hints = Qt::ImhNone;
      if (input->keyboardType == KeyboardType::NumberPad) hints |= Qt::ImhDigitsOnly;
      if (input->keyboardType == KeyboardType::PhonePad) hints |= Qt::ImhDialableCharactersOnly;
      if (input->secureTextEntry()) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
      } else {
        query.setValue(Qt::ImSurroundingText, QString::fromStdU16String(input->text16()));
      }
      query.setValue(Qt::ImCursorPosition, selection.location + selection.length);
      query.setValue(Qt::ImAnchorPosition, selection.location);
      query.setValue(Qt::ImHints, static_cast<int>(hints));
    }
    query.accept();
  }

  // The input method follows the focus: a new first responder drops any composition and is asked
  // about afresh; a moved caret moves the candidate window.
  void tellInputMethod() {
    Responder* responder = application_.firstResponder();
    QInputMethod* method = QGuiApplication::inputMethod();
    if (responder != imResponder_) {
      imResponder_ = responder;
      if (method != nullptr) {
        method->reset();
        method->update(Qt::ImQueryAll);
      }
      ++inputMethodTold;
    } else if (method != nullptr && responder != nullptr && View::treeGeneration() != imGeneration_) {
      method->update(Qt::ImCursorRectangle | Qt::ImCursorPosition | Qt::ImSurroundingText);
    }
    imGeneration_ = View::treeGeneration();
  }

  // The application's state follows the window: shown and focused is active, shown without the
  // focus inactive, minimised or hidden in the background.
  void lifeCyclePending() {
    if (lifeCyclePending_) return;
    lifeCyclePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    application_.runLoop().post(
        [this, alive] {
          if (alive.expired() || !*alive.lock()) return;
          lifeCyclePending_ = false;
          application_.setApplicationState(windowState());
          afterTurn();
        },
        this, "lifeCycle");
  }
  AppState windowState() const {
    if (!isVisible() || (windowStates() & Qt::WindowMinimized)) return AppState::Background;
    return isActive() ? AppState::Active : AppState::Inactive;
  }

  // The status-bar clock changes with the minute: look again just after the next one begins.
  // Once the window has drawn nothing for a while after it drew, the memory freed meanwhile goes
  // back to the system (one check per rest period while drawing, none while nothing is drawn).
  void releaseAtRest() {
    if (releaseCheckPending_) return;
    releaseCheckPending_ = true;
    const auto since = std::chrono::steady_clock::now() - lastPaint_;
    const auto wait = since >= kRestBeforeRelease ? Duration::zero()
                                                  : std::chrono::duration_cast<Duration>(kRestBeforeRelease - since);
    std::weak_ptr<bool> alive = alive_;
    application_.runLoop().performAfter(
        wait,
        [this, alive] {
          if (alive.expired() || !*alive.lock()) return;
          releaseCheckPending_ = false;
          if (std::chrono::steady_clock::now() - lastPaint_ < kRestBeforeRelease) {
            releaseAtRest();  // drawn since: look again when the rest period after that has passed
            return;
          }
          forgetUnusedNamedImages();
          releaseFreeMemory();
          releaseLazyLibraryPages();
          releaseFontPages();
          ++releases;
        },
        this, "release");
  }

  void wakeAtNextMinute(WallTime wall) {
    if (minuteCheckPending_) return;
    minuteCheckPending_ = true;
    const auto intoMinute = wall.time_since_epoch() % std::chrono::minutes(1);
    const auto wait = std::chrono::duration_cast<Duration>(std::chrono::minutes(1) - intoMinute) + std::chrono::milliseconds(5);
    std::weak_ptr<bool> alive = alive_;
    application_.runLoop().performAfter(
        wait,
        [this, alive] {
          if (alive.expired() || !*alive.lock()) return;
          minuteCheckPending_ = false;
          afterTurn();
        },
        this, "minute");
  }

  // True when the first responder took the key.
  bool deliver(const KeyInput& key) {
    Responder* responder = application_.firstResponder();
    const bool taken = responder != nullptr && keyHandler && keyHandler(*responder, key);
    if (!taken && key.kind == KeyInput::Kind::Escape && escapeHandler) escapeHandler();
    afterTurn();
    return taken;
  }

  QtSession& session_;
  Application& application_;
  double scale_;
  std::uint64_t paintedGeneration_ = ~std::uint64_t{0};
  bool animatedLastPaint_ = false;
  bool repaintPending_ = false;
  bool recheckPending_ = false;
  bool lifeCyclePending_ = false;
  std::optional<QPointF> pointer_;  // where the pointer last was, in points
  Responder* imResponder_ = nullptr;
  std::uint64_t imGeneration_ = 0;
  bool minuteCheckPending_ = false;
  bool releaseCheckPending_ = false;
  std::int64_t paintedMinute_ = 0;
  std::chrono::steady_clock::time_point lastPaint_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

WindowHost::WindowHost(QtSession& session, Application& application, double scale)
    : surface_(std::make_unique<Surface>(session, application, scale > 0 ? scale : 1)) {
  // A vibration asks for the person's attention for two seconds (nothing while the window is active).
  Vibration::setAttention([surface = surface_.get()] { surface->alert(2000); });
}

WindowHost::~WindowHost() { Vibration::setAttention(nullptr); }

void WindowHost::show() {
  surface_->show();
  // A desktop without a window manager gives no focus by itself.
  surface_->requestActivate();
}
bool WindowHost::visible() const { return surface_->isVisible(); }
double WindowHost::scale() const { return surface_->scale(); }
void WindowHost::setScale(double scale) { surface_->setScale(scale); }
void WindowHost::setTitle(const std::string& title) { surface_->setTitle(QString::fromStdString(title)); }
void WindowHost::setKeyHandler(KeyHandler handler) { surface_->keyHandler = std::move(handler); }
void WindowHost::setCloseHandler(std::function<void()> handler) { surface_->closeHandler = std::move(handler); }
void WindowHost::setEscapeHandler(std::function<void()> handler) { surface_->escapeHandler = std::move(handler); }
void WindowHost::afterTurn() { surface_->afterTurn(); }
int WindowHost::paintCount() const { return surface_->paints; }
int WindowHost::inputMethodUpdates() const { return surface_->inputMethodTold; }
int WindowHost::memoryReleases() const { return surface_->releases; }
Bitmap WindowHost::lastPicture() const { return qt::bitmap(surface_->picture); }

}  // namespace zorva::ui
