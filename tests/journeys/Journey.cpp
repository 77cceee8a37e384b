#include "tests/journeys/Journey.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/ClientStart.h"
#include "app/program/ProgramStartup.h"
#include "app/voice/VoiceStartup.h"
#include "app/ui/RunWindow.h"
#include "foundation/transfer/NetworkTaskMgr2.h"
#include "channel/model/CurrentChannelInfo.h"
#include "foundation/ports/SystemServicesPort.h"
#include "media/device/AudioDevice.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiDriver.h"
#include "tests/support/ui/UiDriverInput.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "widgets/DBUserIcon.h"
#include "platform/ui/qt/WindowHost.h"
#include "protocol/envelope/ZProto.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/MUser.h"
#include "service/link/HeartbeatKey.h"
#include "store/DBCenter.h"
#include "store/accounts/DBMyInfo.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/BuddyListWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/ServicePeer.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {

namespace {

// The finger that putFingerOn() lays on a view and liftFinger() lifts.
constexpr int kHeldFinger = 9201;

// What a new process would not have: the shared folders, defaults, databases and user of the last
// start of the program in this process.
void forgetProcessState() {
  DBCenter::setShared(nullptr);
  DBMyInfo::setShared(nullptr);
  MUser::setShared(nullptr);
  UserDefaults::setStandard(nullptr);
  AppFolders::setShared(nullptr);
  channel::CurrentChannelInfo::setShared(nullptr);
  // The system services of the last start post to its run loop, which went with it.
  SystemServicesPort::setShared(nullptr);
}

// The texts a view shows to a person: a label's text, a button's title, a field's text or placeholder.
std::vector<std::string> journeyViewTexts(const ui::View& view) {
  std::vector<std::string> texts;
  if (const auto* label = dynamic_cast<const ui::Label*>(&view)) texts.push_back(label->text());
  if (const auto* button = dynamic_cast<const ui::Button*>(&view)) texts.push_back(button->currentTitle());
  // A key of the on-screen keyboard by the letter it shows.
  if (const auto* key = dynamic_cast<const ui::KeyView*>(&view)) texts.push_back(key->displayString());
  // A web page is drawn as rich text: its text as a whole.
  if (const auto* web = dynamic_cast<const ui::WebView*>(&view)) texts.push_back(web->page().text);
  if (const auto* input = dynamic_cast<const ui::TextInput*>(&view)) {
    // A field is known by its text (never a password's) and by its place, which its placeholder names.
    if (!input->secureTextEntry()) texts.push_back(input->text());
    texts.push_back(input->placeholder());
  }
  return texts;
}

std::vector<std::string> journeyViewImages(const ui::View& view) {
  std::vector<std::string> names;
  const auto add = [&](const std::shared_ptr<const ui::Image>& image) {
    if (image && !image->resourceName().empty()) names.push_back(image->resourceName());
  };
  if (const auto* imageView = dynamic_cast<const ui::ImageView*>(&view)) add(imageView->image());
  if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
    add(button->currentImage());
    add(button->currentBackgroundImage());
  }
  return names;
}

bool journeyShown(const ui::View& view) { return !view.hidden() && view.alpha() >= 0.01; }

// Every shown view under the windows, front-most first (later windows and later subviews are in front).
void journeyFrontFirst(const ui::View& view, const std::function<bool(const ui::View&)>& visit, bool& stop) {
  if (stop || !journeyShown(view)) return;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend() && !stop; ++it) journeyFrontFirst(**it, visit, stop);
  if (!stop && visit(view)) stop = true;
}

// Whether a touch that lands on `hit` reaches where `view` is: `hit` is the view or inside it, or holds
// it with nothing between them that refuses touches (a panel still sliding in keeps its buttons out
// of reach until it takes touches again).
bool journeyTouchReaches(const ui::View& view, const ui::View& hit) {
  if (&hit == &view || hit.isDescendantOfView(&view)) return true;
  if (!view.isDescendantOfView(&hit)) return false;
  for (const ui::View* between = view.superview(); between && between != &hit; between = between->superview()) {
    if (!between->userInteractionEnabled()) return false;
  }
  return true;
}

// The program's desktop window (the window host's), as the desktop lists it: titled "zorva", with the
// unread count after it when there is one.
QWindow* programWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && window->title().startsWith(QStringLiteral("zorva"))) return window;
  }
  return nullptr;
}

// A key pressed and released on the program's window, as the desktop delivers it.
bool pressKeyOnWindow(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow* window = programWindow();
  if (!window) return false;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(window, &release);
  return true;
}

bool imageNameMatches(const std::string& name, std::string_view wanted) {
  if (name == wanted) return true;
  const auto strip = [](std::string_view n) {
    return n.size() > 4 && n.substr(n.size() - 4) == ".png" ? n.substr(0, n.size() - 4) : n;
  };
  return strip(name) == strip(wanted);
}

}  // namespace

Journey::Journey() = default;

Journey::~Journey() { endProgram(); }

void Journey::startProgram(Start how) {
  endProgram();
  // As a new process on this home folder: the program's folders, defaults and databases are made
  // afresh from ZORVA_HOME.
  ::setenv("ZORVA_HOME", home_.path().c_str(), 1);
  forgetProcessState();
  loop_ = std::make_unique<RunLoop>();
  loop_->bindToCurrentThread();
  RunLoop::setMain(loop_.get());
  // The program's own start-up and window, as `zorva --window --login` opens them; the sound on
  // the device the journey names (the null device unless it says otherwise), the window on Qt's
  // offscreen platform.
  std::string error;
  startup_ = app::ProgramStartup::start({app::ServiceAddress{{}, 0}, "alice", "demo-password", 1}, error);
  ASSERT_NE(startup_, nullptr) << error;
  ASSERT_NE(startup_->world(), nullptr) << "the embedded world did not start";
  if (how.worldBefore) how.worldBefore(*startup_->world());
  app::ClientWindow::Options options;
  options.platform = "offscreen";
  options.client.service = startup_->service();
  options.client.openLogin = how.login;
  options.client.soundDevice = how.sound;
  deedsSeen_ = 0;
  window_ = app::ClientWindow::open(*loop_, std::move(options), error);
  ASSERT_NE(window_, nullptr) << error;
  auto& application = ui::Application::shared();
  driver_ = std::make_unique<ui::UiDriver>(application, *driverClock_, *loop_);
  // The window comes up and takes the focus: the client becomes active.
  window_->show();
  ASSERT_TRUE(waitUntil([&] { return application.applicationState() == ui::AppState::Active; }, "the window active"));
  // A fresh home's first-run guide lies over the tabs before the login screen run.sh asks for: the
  // person tries the client as a guest, and the login screen opens.
  if (how.login && how.passGuide && shows("先随便看看")) {
    ASSERT_TRUE(tap("先随便看看"));
    ASSERT_TRUE(waitFor("忘记密码？"));
  }
}

void Journey::holdUploads() {
  releaseUploads();
  uploadGate_ = std::make_shared<std::promise<void>>();
  world().peers().uploads().setOverride(
      [opened = uploadGate_->get_future().share()](
          const uploadpeer::UploadPeer::Call&) -> std::optional<uploadpeer::UploadPeer::Reply> {
        opened.wait();
        return std::nullopt;
      });
}

void Journey::releaseUploads() {
  if (!uploadGate_) return;
  uploadGate_->set_value();
  uploadGate_.reset();
}

void Journey::endProgram() {
  // No upload waits on the journey once the program ends.
  releaseUploads();
  if (!loop_) return;
  if (window_) {
    // The person closes the window: the program ends.
    if (QWindow* window = programWindow()) {
      QCloseEvent close;
      QCoreApplication::sendEvent(window, &close);
    }
    EXPECT_TRUE(window_->ended()) << "closing the window did not end the program";
  }
  driver_.reset();
  window_.reset();
  startup_.reset();
  RunLoop::setMain(nullptr);
  loop_.reset();
  // As at the program's end: the transfers it started end with it (the world has gone, so they end
  // at once), and none runs into the next program or the process's exit.
  NetworkTaskMgr2::shareNetworkTaskMgr().waitForTransfers();
  forgetProcessState();
}

bool Journey::programEnded() const { return window_ && window_->ended(); }

localpeers::EmbeddedWorld& Journey::world() { return *startup_->world(); }

void Journey::passWorldRecord() { deedsSeen_ = world().deeds().size(); }

::testing::AssertionResult Journey::waitForWorld(std::string_view deed, std::chrono::milliseconds limit) {
  const auto found = [&] {
    const auto deeds = world().deeds();
    for (std::size_t i = deedsSeen_; i < deeds.size(); ++i) {
      if (deeds[i].find(deed) == std::string::npos) continue;
      deedsSeen_ = i + 1;
      return true;
    }
    return false;
  };
  auto waited = waitUntil(found, "the world to record \"" + std::string(deed) + "\"", limit);
  if (waited) return waited;
  std::string deeds;
  for (const auto& line : world().deeds()) deeds += "\n    " + line;
  return waited << "\n  the world's record (" << deedsSeen_ << " lines passed already):" << deeds;
}

::testing::AssertionResult Journey::receiveWorldSends(std::chrono::milliseconds limit) {
  auto& service = world().peers().service();
  // A challenge of its own: the answer to it is told apart from the answer to any other heartbeat
  // (the one the world sends after each login among them) by what it reads.
  static int markers = 0;
  const std::string challenge = "journey marker " + std::to_string(++markers);
  const auto answer = HeartbeatKey::answerChallenge(challenge);
  if (!answer) return failure("no answer can be made to the marker \"" + challenge + "\"");
  std::size_t acks = service.receivedCount(pb::ZProto_TypeHeartBeatAck);
  // Sent on the world's own thread, behind whatever its handlers sent before this call.
  service.sendHeartbeatRequest(challenge);
  const auto answered = [&] {
    const auto now = service.receivedCount(pb::ZProto_TypeHeartBeatAck);
    if (now == acks) return false;
    acks = now;
    const auto received = service.received();
    return std::any_of(received.rbegin(), received.rend(), [&](const pb::ZProto& envelope) {
      return envelope.uri() == pb::ZProto_TypeHeartBeatAck && envelope.heartbeatack().response() == *answer;
    });
  };
  if (auto waited = waitUntil(answered, "the program's answer to the world's marker heartbeat", limit); !waited)
    return waited;
  // Everything read before the heartbeat is on the core's serial queue, whose worker waits for the
  // main loop to deliver each envelope's results before it takes the next: a mark put on that queue
  // now is passed once all of it has been handled. (An empty queue would say the same only while
  // nothing else comes: in a room the members' lines keep it busy.)
  auto passed = std::make_shared<std::atomic<bool>>(false);
  window_->client().biz().taskQueue().add([passed] { passed->store(true); });
  return waitUntil([&] { return passed->load(); }, "the messaging core to handle what the world sent", limit);
}

bool Journey::signedIn(bool asGuest) const {
  if (!window_) return false;
  const auto& state = window_->client().biz().state;
  return state.loginedSuccess && state.is_guest == asGuest;
}

::testing::AssertionResult Journey::waitForOwnSignIn(bool asGuest, std::chrono::milliseconds limit) {
  if (auto waited = waitUntil([&] { return signedIn(asGuest); },
                              asGuest ? "the program signed in as the guest" : "the program signed in as an account",
                              limit);
      !waited) {
    return waited;
  }
  return receiveWorldSends(limit);
}

::testing::AssertionResult Journey::waitForFeedback(std::string_view textEnd, bool* withLog,
                                                   std::chrono::milliseconds limit) {
  auto* host = world().chatMedia();
  if (!host) return failure("the world has no feedback host");
  const auto found = [&] {
    for (const auto& report : host->feedbacks()) {
      const auto text = report.fields.find("feedback");
      if (text == report.fields.end() || !text->second.ends_with(textEnd)) continue;
      if (withLog) *withLog = report.withLog;
      return true;
    }
    return false;
  };
  auto waited = waitUntil(found, "the feedback host's report \"" + std::string(textEnd) + "\"", limit);
  if (waited) return waited;
  std::string texts;
  for (const auto& report : host->feedbacks()) {
    const auto text = report.fields.find("feedback");
    texts += "\n    " + (text == report.fields.end() ? std::string("(no text)") : text->second);
  }
  return waited << "\n  the reports received:" << texts;
}

std::string Journey::screenTitle() const {
  // The labels of the title bar a touch reaches (the bar of a screen underneath is covered), left to
  // right, without the bar's buttons.
  if (!ui::Application::hasShared()) return {};
  auto& application = ui::Application::shared();
  constexpr double kBarBottom = 20 + 44;  // the status bar, then the title bar
  std::vector<std::pair<double, std::string>> labels;
  for (ui::Window* window : application.windows()) {
    bool stop = false;
    journeyFrontFirst(
        *window,
        [&](const ui::View& view) {
          const auto* label = dynamic_cast<const ui::Label*>(&view);
          if (!label || label->text().empty()) return false;
          for (const auto* up = view.superview(); up; up = up->superview())
            if (dynamic_cast<const ui::Button*>(up)) return false;
          ui::Point at;
          if (!driver_->screenCenter(view, at) || at.y >= kBarBottom) return false;
          ui::View* hit = application.hitTest(at);
          if (!hit || !(hit == &view || view.isDescendantOfView(hit))) return false;
          labels.emplace_back(at.x, label->text());
          return false;
        },
        stop);
  }
  std::sort(labels.begin(), labels.end());
  std::string title;
  for (const auto& [x, text] : labels) title += (title.empty() ? "" : " ") + text;
  return title;
}

void Journey::minimizeWindow() {
  if (QWindow* window = programWindow()) window->showMinimized();
  settle();
}

void Journey::restoreWindow() {
  if (QWindow* window = programWindow()) {
    window->showNormal();
    window->requestActivate();
  }
  settle();
}

std::string Journey::tabBadge(std::string_view tab) const {
  const auto* bar = dynamic_cast<const ui::TabBar*>(
      frontMost([](const ui::View& view) { return dynamic_cast<const ui::TabBar*>(&view) != nullptr; }, false));
  if (!bar) return {};
  for (const auto& button : bar->itemButtons()) {
    if (button->currentTitle() != tab) continue;
    const auto cell = button->frame();
    for (const auto& view : bar->subviews()) {
      const auto* badge = dynamic_cast<const ui::Label*>(view.get());
      if (!badge || !journeyShown(*badge) || badge->text().empty()) continue;
      const double middle = badge->frame().origin.x + badge->frame().size.width / 2;
      if (middle >= cell.origin.x && middle < cell.origin.x + cell.size.width) return badge->text();
    }
  }
  return {};
}

::testing::AssertionResult Journey::waitUntilTappable(std::string_view text, std::chrono::milliseconds limit) {
  // As a tap finds it: the touch reaches the view, or a text that takes none is in the window the
  // touch goes to (nothing of another window, a toast, say, over it).
  const auto tappable = [&] {
    ui::View* view = find(text, false, false);
    ui::Point at;
    if (!view || !driver_->screenCenter(*view, at)) return false;
    ui::View* hit = ui::Application::shared().hitTest(at);
    if (!hit) return false;
    if (view->userInteractionEnabled() || view->isDescendantOfView(hit)) return journeyTouchReaches(*view, *hit);
    return hit->window() == view->window();
  };
  return waitUntil(tappable, "\"" + std::string(text) + "\" to take a touch", limit);
}

bool Journey::rowHolds(std::string_view row, std::string_view text) const {
  const auto texts = rowTexts(row);
  return std::find(texts.begin(), texts.end(), std::string(text)) != texts.end();
}

namespace {
// The non-empty texts shown in a view and the views inside it, front first, but `leftOut`.
std::vector<std::string> journeyTextsIn(const ui::View* root, std::string_view leftOut = {}) {
  std::vector<std::string> texts;
  if (!root) return texts;
  bool stop = false;
  journeyFrontFirst(
      *root,
      [&](const ui::View& view) {
        for (const auto& shown : journeyViewTexts(view))
          if (!shown.empty() && shown != leftOut) texts.push_back(shown);
        return false;
      },
      stop);
  return texts;
}
}  // namespace

std::vector<std::string> Journey::rowTexts(std::string_view text) const {
  ui::View* row = find(text, false, false);
  while (row && !dynamic_cast<ui::TableViewCell*>(row)) row = row->superview();
  return journeyTextsIn(row);
}

bool Journey::isCount(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool Journey::rowCountsNothingUnread(std::string_view text) const {
  const auto row = rowTexts(text);
  return !row.empty() && std::none_of(row.begin(), row.end(), [](const std::string& shown) { return isCount(shown); });
}

std::vector<std::string> Journey::cellTexts(std::string_view name) const {
  const ui::View* label = find(name, false, false);
  return journeyTextsIn(label ? label->superview() : nullptr, name);
}

std::vector<std::string> Journey::rowImages(std::string_view text) const {
  ui::View* row = find(text, false, false);
  while (row && !dynamic_cast<ui::TableViewCell*>(row)) row = row->superview();
  std::vector<std::string> names;
  if (!row) return names;
  bool stop = false;
  journeyFrontFirst(
      *row,
      [&](const ui::View& view) {
        const auto* picture = dynamic_cast<const ui::ImageView*>(&view);
        if (picture && picture->image()) {
          const auto shown = journeyViewImages(view);
          names.push_back(shown.empty() ? std::string() : shown.front());
        }
        return false;
      },
      stop);
  return names;
}

std::vector<std::string> Journey::desktopNotices() const {
  std::vector<std::string> texts;
  if (!ui::Application::hasShared()) return texts;
  for (const auto& notice : ui::Application::shared().presentedLocalNotifications()) texts.push_back(notice.alertBody);
  return texts;
}

::testing::AssertionResult Journey::waitForDesktopNotice(std::string_view text, std::chrono::milliseconds limit) {
  const auto announced = [&] {
    const auto notices = desktopNotices();
    return std::any_of(notices.begin(), notices.end(),
                       [&](const std::string& notice) { return notice.find(text) != std::string::npos; });
  };
  auto waited = waitUntil(announced, "the desktop's notice of \"" + std::string(text) + "\"", limit);
  if (waited) return waited;
  std::string notices;
  for (const auto& notice : desktopNotices()) notices += "\n    " + notice;
  return waited << "\n  the notices shown:" << notices;
}

std::string Journey::windowTitle() const {
  QWindow* window = programWindow();
  return window ? window->title().toStdString() : std::string();
}

void Journey::settle() {
  // The desktop's events reach the window as the run loop would hand them over between its turns.
  QCoreApplication::processEvents();
  if (driver_) driver_->settle();
}

void Journey::waitForStillness() {
  // A person looks where the screen has come to rest: a pushed or popped screen slides for a moment,
  // and a list let go past its end glides back (a finger on a gliding list only stops it).
  if (!loop_ || !ui::Application::hasShared()) return;
  auto& application = ui::Application::shared();
  const auto listGliding = [&] {
    bool gliding = false;
    for (ui::Window* window : application.windows()) {
      journeyFrontFirst(
          *window,
          [](const ui::View& view) {
            const auto* list = dynamic_cast<const ui::ScrollView*>(&view);
            return list && list->isDecelerating();
          },
          gliding);
    }
    return gliding;
  };
  // A glide is a fixed number of the program's frames: slow on a loaded machine, but it ends.
  loop_->runUntil(
      [&] {
        settle();
        return !listGliding();
      },
      std::chrono::seconds(10));
  loop_->runUntil(
      [&] {
        settle();
        return !application.animator().hasRunningAnimations(loop_->clock()->now());
      },
      std::chrono::seconds(2));
}

ui::View* Journey::frontMost(const std::function<bool(const ui::View&)>& matches, bool reachableOnly) const {
  if (!ui::Application::hasShared()) return nullptr;
  auto& application = ui::Application::shared();
  ui::View* found = nullptr;
  const auto windows = application.windows();
  for (auto it = windows.rbegin(); it != windows.rend() && !found; ++it) {
    bool stop = false;
    journeyFrontFirst(
        **it,
        [&](const ui::View& view) {
          if (!matches(view)) return false;
          if (reachableOnly) {
            // A label inside a control or a cell counts: the touch goes where the label is.
            ui::Point at;
            if (!driver_->screenCenter(view, at)) return false;
            ui::View* hit = application.hitTest(at);
            if (!hit || !journeyTouchReaches(view, *hit)) return false;
          }
          found = const_cast<ui::View*>(&view);
          return true;
        },
        stop);
  }
  return found;
}

ui::View* Journey::find(std::string_view text, bool partial, bool reachableOnly) const {
  return frontMost(
      [&](const ui::View& view) {
        for (const auto& shown : journeyViewTexts(view)) {
          if (partial ? (!text.empty() && shown.find(text) != std::string::npos) : shown == text) return true;
        }
        return false;
      },
      reachableOnly);
}

ui::View* Journey::findInSection(std::string_view text, std::string_view section) const {
  const ui::View* header = find(section, true, false);
  if (!header) return nullptr;
  const double headerTop = header->convertPointToView({0, 0}, nullptr).y;
  return frontMost(
      [&](const ui::View& view) {
        if (view.convertPointToView({0, 0}, nullptr).y <= headerTop) return false;
        for (const auto& shown : journeyViewTexts(view))
          if (shown == text) return true;
        return false;
      },
      true);
}

ui::View* Journey::findTappable(std::string_view text, bool partial) const {
  return frontMost(
      [&](const ui::View& view) {
        bool holds = false;
        for (const auto& shown : journeyViewTexts(view)) {
          if (partial ? (!text.empty() && shown.find(text) != std::string::npos) : shown == text) holds = true;
        }
        if (!holds) return false;
        ui::Point at;
        if (!driver_->screenCenter(view, at)) return false;
        const ui::View* hit = ui::Application::shared().hitTest(at);
        if (!hit) return false;
        if (journeyTouchReaches(view, *hit)) return true;
        // A name beside its cell's button: the touch goes to the cell that holds both.
        const ui::View* holder = view.superview();
        return !view.userInteractionEnabled() && holder && (hit == holder || hit->isDescendantOfView(holder));
      },
      false);
}

::testing::AssertionResult Journey::failure(std::string_view what) const {
  return ::testing::AssertionFailure() << what << "\n  stack: " << ::testing::PrintToString(stack())
                                       << "\n  on screen: " << screenTexts();
}

::testing::AssertionResult Journey::tapView(ui::View* view, std::string_view what) {
  if (!view) return failure(std::string("nothing shows ") + std::string(what));
  ui::Point at;
  if (!driver_->screenCenter(*view, at)) return failure(std::string(what) + " is not in a window");
  ui::View* hit = ui::Application::shared().hitTest(at);
  if (!hit) return failure(std::string(what) + ": nothing takes a touch there");
  // A text that takes no touch itself (a bubble's duration, a row's name) is tapped where it shows:
  // the touch goes to whatever of its own screen takes it there. What another screen lays over it
  // (the tab bar over a list row that slid under it) covers it: a tap there is a tap on that bar.
  const auto screenOf = [](const ui::View* of) {
    while (!of->viewController() && of->superview()) of = of->superview();
    return of;
  };
  const bool passesTouches = !view->userInteractionEnabled() && hit->window() == view->window() &&
                             screenOf(hit) == screenOf(view);
  if (!passesTouches && !(hit == view || hit->isDescendantOfView(view) || view->isDescendantOfView(hit))) {
    return failure(std::string(what) + ": covered by " + hit->describe());
  }
  if (view->isDescendantOfView(hit) && !journeyTouchReaches(*view, *hit)) {
    return failure(std::string(what) + ": what holds it takes no touches now (still coming in?)");
  }
  // The finger lifts where it went down, whatever moved meanwhile (a list re-sorting as a message
  // arrives): what the tap did is the program's, and the journey's next step reads it on the screen.
  fingerTap(at);
  return ::testing::AssertionSuccess();
}

void Journey::fingerTap(ui::Point at) {
  // As long as a finger's tap lasts: a scroll view holds a touch back a moment before its content gets it.
  constexpr int kFinger = 9003;
  auto& application = ui::Application::shared();
  application.dispatchTouch(ui::TouchPhase::Began, at, kFinger);
  rest(std::chrono::milliseconds(150));
  application.dispatchTouch(ui::TouchPhase::Ended, at, kFinger);
  settle();
}

::testing::AssertionResult Journey::tap(std::string_view text, bool partial) {
  waitForStillness();
  ui::View* view = find(text, partial, true);
  return tapView(view ? view : find(text, partial, false), "\"" + std::string(text) + "\"");
}

namespace {
std::function<bool(const ui::View&)> journeyShowsImage(std::string_view imageName) {
  return [imageName](const ui::View& view) {
    for (const auto& name : journeyViewImages(view))
      if (imageNameMatches(name, imageName)) return true;
    return false;
  };
}
}  // namespace

bool Journey::showsImage(std::string_view imageName) const {
  return frontMost(journeyShowsImage(imageName), false) != nullptr;
}

bool Journey::showsImageWhole(std::string_view imageName) const {
  const ui::View* view = frontMost(journeyShowsImage(imageName), false);
  if (!view) return false;
  const ui::Rect shown = view->convertRectToView(view->bounds(), nullptr);
  for (const ui::View* around = view->superview(); around; around = around->superview()) {
    if (!around->clipsToBounds() && around->superview()) continue;
    const ui::Rect room = around->convertRectToView(around->bounds(), nullptr);
    if (shown.minX() < room.minX() || shown.minY() < room.minY() || shown.maxX() > room.maxX() ||
        shown.maxY() > room.maxY()) {
      return false;
    }
  }
  return true;
}

namespace {
std::function<bool(const ui::View&)> journeyShowsPicture(double minWidth) {
  return [minWidth](const ui::View& view) {
    const auto* imageView = dynamic_cast<const ui::ImageView*>(&view);
    if (!imageView || view.frame().size.width < minWidth) return false;
    const auto image = imageView->image();
    return image && image->resourceName().empty();
  };
}
}  // namespace

bool Journey::showsPicture(double minWidth) const { return frontMost(journeyShowsPicture(minWidth), false) != nullptr; }

int Journey::picturesShown(double minWidth) const {
  int count = 0;
  const auto isPicture = journeyShowsPicture(minWidth);
  frontMost(
      [&](const ui::View& view) {
        if (isPicture(view)) ++count;
        return false;
      },
      false);
  return count;
}

std::optional<double> Journey::topOf(std::string_view text) const {
  const ui::View* view = find(text, false, false);
  if (!view) return std::nullopt;
  return view->convertPointToView({0, 0}, nullptr).y;
}

bool Journey::showsBelow(std::string_view text, std::string_view above, bool partial) const {
  const auto aboveTop = topOf(above);
  if (!aboveTop) return false;
  return frontMost(
             [&](const ui::View& view) {
               if (view.convertPointToView({0, 0}, nullptr).y <= *aboveTop) return false;
               for (const auto& shown : journeyViewTexts(view)) {
                 if (partial ? (!text.empty() && shown.find(text) != std::string::npos) : shown == text) return true;
               }
               return false;
             },
             false) != nullptr;
}

bool Journey::showsPictureBefore(std::string_view text, double gap) const {
  const ui::View* label = find(text, false, true);
  if (!label) return false;
  const ui::Rect line = label->convertRectToView(label->bounds(), nullptr);
  return frontMost(
             [&](const ui::View& view) {
               const auto* picture = dynamic_cast<const ui::ImageView*>(&view);
               if (!picture || !picture->image() || picture->hidden() || picture->alpha() <= 0) return false;
               const ui::Rect at = view.convertRectToView(view.bounds(), nullptr);
               const bool onTheLine = at.minY() < line.maxY() && at.maxY() > line.minY();
               return onTheLine && at.maxX() <= line.minX() && at.maxX() >= line.minX() - gap && at.size.width > 2;
             },
             true) != nullptr;
}

std::optional<double> Journey::pictureTop(double minWidth) const {
  const ui::View* view = frontMost(journeyShowsPicture(minWidth), false);
  if (!view) return std::nullopt;
  return view->convertPointToView({0, 0}, nullptr).y;
}

::testing::AssertionResult Journey::tapPicture(double minWidth) {
  waitForStillness();
  ui::View* view = frontMost(journeyShowsPicture(minWidth), true);
  return tapView(view ? view : frontMost(journeyShowsPicture(minWidth), false), "a picture");
}

std::optional<std::uint32_t> Journey::pictureColourOfSize(double width, double height) const {
  const ui::View* found = frontMost(
      [width, height](const ui::View& view) {
        const auto* image = dynamic_cast<const ui::ImageView*>(&view);
        return image && image->image() && view.frame().size.width == width && view.frame().size.height == height;
      },
      false);
  if (!found) return std::nullopt;
  const ui::Bitmap& pixels = static_cast<const ui::ImageView*>(found)->image()->bitmap();
  if (pixels.width() == 0 || pixels.height() == 0) return std::nullopt;
  return pixels.pixel(pixels.width() / 2, pixels.height() / 2) >> 8;
}

std::uint32_t Journey::defaultFaceColour(std::int32_t gender) {
  const auto face = ui::DBUserIcon::createRoundedRectImage(ui::DBUserIcon::defaultPortrait(gender), {70, 70});
  const ui::Bitmap& pixels = face->bitmap();
  return pixels.pixel(pixels.width() / 2, pixels.height() / 2) >> 8;
}

std::optional<std::uint32_t> Journey::animatedPictureColour() const {
  const ui::View* found = frontMost(
      [](const ui::View& view) {
        const auto* image = dynamic_cast<const ui::ImageView*>(&view);
        return image && image->isAnimating() && image->animationImages().size() > 1;
      },
      false);
  if (!found) return std::nullopt;
  const auto shown = static_cast<const ui::ImageView*>(found)->displayedImage();
  if (!shown) return std::nullopt;
  const ui::Bitmap& pixels = shown->bitmap();
  return pixels.pixel(pixels.width() / 2, pixels.height() / 2) >> 8;
}

::testing::AssertionResult Journey::tapImage(std::string_view imageName) {
  waitForStillness();
  ui::View* view = frontMost(journeyShowsImage(imageName), true);
  return tapView(view ? view : frontMost(journeyShowsImage(imageName), false), "the image " + std::string(imageName));
}

::testing::AssertionResult Journey::scrollUntil(std::string_view text, int drags, bool partial) {
  for (int drag = 0;; ++drag) {
    settle();
    if (find(text, partial, true)) return ::testing::AssertionSuccess();
    if (drag == drags) break;
    if (auto dragged = dragList(0.8, -0.6); !dragged) return dragged;
  }
  return failure("scrolled " + std::to_string(drags) + " times and \"" + std::string(text) + "\" never showed");
}

::testing::AssertionResult Journey::scrollUntilInSection(std::string_view text, std::string_view section,
                                                         int drags) {
  for (int drag = 0;; ++drag) {
    settle();
    if (findInSection(text, section)) return ::testing::AssertionSuccess();
    if (drag == drags) break;
    if (auto dragged = dragList(0.8, -0.6); !dragged) return dragged;
  }
  return failure("scrolled " + std::to_string(drags) + " times and \"" + std::string(text) + "\" never showed below \"" +
                 std::string(section) + "\"");
}

::testing::AssertionResult Journey::scrollUntilTappable(std::string_view text, int drags, bool partial) {
  for (int drag = 0;; ++drag) {
    settle();
    if (findTappable(text, partial)) return ::testing::AssertionSuccess();
    if (drag == drags) break;
    if (auto dragged = dragList(0.8, -0.6); !dragged) return dragged;
  }
  return failure("scrolled " + std::to_string(drags) + " times and \"" + std::string(text) +
                 "\" never showed where a touch reaches it");
}

::testing::AssertionResult Journey::scrollToAndTap(std::string_view text, bool partial) {
  // The list can grow above the row (news coming in) between the look and the finger and push it off
  // the screen's foot: the person scrolls to it again.
  // The finger goes where the row shows after the list came to rest, with nothing run in between.
  for (int attempt = 1;; ++attempt) {
    auto shown = scrollUntilTappable(text, 20, partial);
    if (!shown) return shown;
    waitForStillness();
    if (ui::View* view = findTappable(text, partial)) return tapView(view, "\"" + std::string(text) + "\"");
    if (attempt == 5) return tap(text, partial);
  }
}

::testing::AssertionResult Journey::scrollBackUntilTappable(std::string_view text, int drags) {
  for (int drag = 0;; ++drag) {
    settle();
    if (findTappable(text, false)) return ::testing::AssertionSuccess();
    if (drag == drags) break;
    if (auto dragged = dragList(0.3, 0.6); !dragged) return dragged;
  }
  return failure("scrolled back " + std::to_string(drags) + " times and \"" + std::string(text) +
                 "\" never showed where a touch reaches it");
}

::testing::AssertionResult Journey::dragList(double from, double by) {
  auto* window = ui::Application::shared().keyWindow();
  if (!window) return failure("no window to scroll in");
  const auto bounds = window->bounds();
  // The finger goes down on the list: where a bar lies over the list at that height (the channel
  // bar at the foot of the channel tab), a little nearer the window's middle, as a person would.
  const auto listAt = [](ui::Point at) {
    ui::View* list = ui::Application::shared().hitTest(at);
    while (list && !dynamic_cast<ui::ScrollView*>(list)) list = list->superview();
    return list;
  };
  constexpr double kNearer = 0.02;
  const double toMiddle = from < 0.5 ? kNearer : -kNearer;
  double height = from;
  while (!listAt(ui::Point{bounds.size.width / 2, bounds.size.height * height}) &&
         std::abs(height + toMiddle - 0.5) < std::abs(height - 0.5))
    height += toMiddle;
  const ui::Point start{bounds.size.width / 2, bounds.size.height * height};
  ui::View* list = listAt(start);
  ui::View* touched = ui::Application::shared().hitTest(ui::Point{bounds.size.width / 2, bounds.size.height * from});
  if (!list)
    return failure("no list under the finger (a touch there lands on " +
                   (touched ? touched->className() : std::string("nothing")) + ")");
  // Most of the screen in small steps on the program's own clock, then the finger rests before it
  // lifts: the list moves as far as the finger and does not fly on.
  constexpr int kSteps = 12;
  constexpr int kFinger = 9101;
  const double distance = bounds.size.height * by;
  auto& application = ui::Application::shared();
  application.dispatchTouch(ui::TouchPhase::Began, start, kFinger);
  ui::Point at = start;
  for (int step = 1; step <= kSteps; ++step) {
    rest(std::chrono::milliseconds(15));
    at = ui::Point{start.x, start.y + distance * step / kSteps};
    application.dispatchTouch(ui::TouchPhase::Moved, at, kFinger);
  }
  rest(std::chrono::milliseconds(100));
  application.dispatchTouch(ui::TouchPhase::Moved, at, kFinger);
  application.dispatchTouch(ui::TouchPhase::Ended, at, kFinger);
  rest(std::chrono::milliseconds(250));
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::swipeToDelete(std::string_view text, std::string_view section) {
  constexpr int kSwipes = 5;
  for (int swipe = 0; swipe < kSwipes; ++swipe) {
    if (auto swiped = swipeLeft(text, section); !swiped) return swiped;
    if (waitFor("删除", std::chrono::seconds(3)) && tap("删除")) return ::testing::AssertionSuccess();
  }
  return failure("no swipe across \"" + std::string(text) + "\" offered \"删除\" long enough to tap it");
}

::testing::AssertionResult Journey::swipeLeft(std::string_view text, std::string_view section) {
  waitForStillness();
  ui::View* view = section.empty() ? find(text, false, true) : findInSection(text, section);
  if (!view)
    return failure("nothing shows \"" + std::string(text) + "\" to swipe" +
                   (section.empty() ? std::string() : " below \"" + std::string(section) + "\""));
  ui::Point start;
  if (!driver_->screenCenter(*view, start)) return failure(std::string(text) + " is not in a window");
  // Across most of the row, in small steps on the program's own clock.
  constexpr int kSteps = 10;
  constexpr int kFinger = 9102;
  constexpr double kDistance = 160;
  auto& application = ui::Application::shared();
  application.dispatchTouch(ui::TouchPhase::Began, start, kFinger);
  ui::Point at = start;
  for (int step = 1; step <= kSteps; ++step) {
    rest(std::chrono::milliseconds(15));
    at = ui::Point{start.x - kDistance * step / kSteps, start.y};
    application.dispatchTouch(ui::TouchPhase::Moved, at, kFinger);
  }
  application.dispatchTouch(ui::TouchPhase::Ended, at, kFinger);
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::dragImage(std::string_view imageName, double dx, double dy) {
  waitForStillness();
  ui::View* view = frontMost(journeyShowsImage(imageName), false);
  if (!view) return failure("nothing shows the image " + std::string(imageName) + " to drag");
  ui::Point start;
  if (!driver_->screenCenter(*view, start)) return failure("the image " + std::string(imageName) + " is not in a window");
  // In small steps on the program's own clock, then the finger rests before it lifts.
  constexpr int kSteps = 10;
  constexpr int kFinger = 9102;
  auto& application = ui::Application::shared();
  application.dispatchTouch(ui::TouchPhase::Began, start, kFinger);
  ui::Point at = start;
  for (int step = 1; step <= kSteps; ++step) {
    rest(std::chrono::milliseconds(15));
    at = ui::Point{start.x + dx * step / kSteps, start.y + dy * step / kSteps};
    application.dispatchTouch(ui::TouchPhase::Moved, at, kFinger);
  }
  rest(std::chrono::milliseconds(50));
  application.dispatchTouch(ui::TouchPhase::Ended, at, kFinger);
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::wheelUntil(std::string_view text, int turns) {
  for (int turn = 0;; ++turn) {
    settle();
    if (find(text, false, true)) return ::testing::AssertionSuccess();
    if (turn == turns) break;
    if (auto turned = turnWheel(); !turned) return turned;
  }
  return failure("turned the wheel " + std::to_string(turns) + " times and \"" + std::string(text) + "\" never showed");
}

::testing::AssertionResult Journey::turnWheel() {
  QWindow* window = programWindow();
  if (!window) return failure("the program's window is not shown");
  // Where a person's pointer rests over the list: the lower middle of the window.
  const QPointF at(window->width() / 2.0, window->height() * 0.7);
  QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window, &wheel);
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::tapImageInRowOf(std::string_view imageName, std::string_view text) {
  return tapInRowOf(text, "the image " + std::string(imageName), [&](const ui::View& view) {
    for (const auto& name : journeyViewImages(view)) {
      if (imageNameMatches(name, imageName)) return true;
    }
    return false;
  });
}

::testing::AssertionResult Journey::tapPortraitInRowOf(std::string_view text) {
  // The row's portrait: the picture nearest its left edge, whatever picture it shows.
  waitForStillness();
  ui::View* row = find(text, false, true);
  while (row && !dynamic_cast<ui::TableViewCell*>(row)) row = row->superview();
  const ui::View* portrait = nullptr;
  double left = 0;
  bool stop = false;
  if (row) {
    journeyFrontFirst(
        *row,
        [&](const ui::View& view) {
          const auto* picture = dynamic_cast<const ui::ImageView*>(&view);
          if (!picture || !picture->image()) return false;
          const double x = view.convertPointToView({0, 0}, row).x;
          if (!portrait || x < left) {
            portrait = &view;
            left = x;
          }
          return false;
        },
        stop);
  }
  return tapInRowOf(text, "the portrait", [&](const ui::View& view) { return &view == portrait; });
}

::testing::AssertionResult Journey::tapInRowOf(std::string_view text, const std::string& what,
                                               const std::function<bool(const ui::View&)>& matches) {
  waitForStillness();
  ui::View* row = find(text, false, true);
  while (row && !dynamic_cast<ui::TableViewCell*>(row)) row = row->superview();
  if (!row) return failure("no row shows \"" + std::string(text) + "\"");
  ui::View* image = nullptr;
  bool stop = false;
  journeyFrontFirst(
      *row,
      [&](const ui::View& view) {
        if (!matches(view)) return false;
        image = const_cast<ui::View*>(&view);
        return true;
      },
      stop);
  const std::string where = what + " in the row of \"" + std::string(text) + "\"";
  // A picture under a clear button is tapped where it shows, as long as the touch stays in the row.
  ui::Point at;
  if (image && driver_->screenCenter(*image, at)) {
    ui::View* hit = ui::Application::shared().hitTest(at);
    if (hit && (hit == row || hit->isDescendantOfView(row))) {
      driver_->tapAt(at);
      return ::testing::AssertionSuccess();
    }
  }
  return tapView(image, where);
}

::testing::AssertionResult Journey::tapInput() {
  waitForStillness();
  const auto isInput = [](const ui::View& view) { return dynamic_cast<const ui::TextInput*>(&view) != nullptr; };
  auto tapped = tapView(frontMost(isInput, true), "a text input");
  if (!tapped) return tapped;
  if (!ui::textInputOf(ui::Application::shared().firstResponder())) return failure("the text input took no focus");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::type(std::string_view text) {
  // Key by key on the window, as the desktop delivers them to the field that has the focus.
  if (!ui::textInputOf(ui::Application::shared().firstResponder())) return failure("no field has the focus to type into");
  const QString keys = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const bool pair = keys[i].isHighSurrogate() && i + 1 < keys.size();
    const QString key = keys.mid(i, pair ? 2 : 1);
    if (pair) ++i;
    const bool ok = key == QStringLiteral("\n") ? pressKeyOnWindow(Qt::Key_Return) : pressKeyOnWindow(0, key);
    if (!ok) return failure("the program's window is not shown to type \"" + std::string(text) + "\"");
  }
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::paste() {
  if (!ui::textInputOf(ui::Application::shared().firstResponder())) return failure("no field has the focus to paste into");
  if (!pressKeyOnWindow(Qt::Key_V, {}, Qt::ControlModifier)) return failure("the program's window is not shown to paste");
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::tapKeys(std::string_view text) {
  auto& keyboard = ui::Keyboard::shared();
  const auto tapKey = [&](const std::string& name) -> ::testing::AssertionResult {
    waitForStillness();
    ui::KeyView* key = keyboard.findKeyView(name);
    if (!key) return failure("the keyboard shows no key " + name);
    return tapView(key, "the key " + name);
  };
  for (const char c : text) {
    if (!keyboard.visible()) return failure("no keyboard is up to type \"" + std::string(text) + "\"");
    const bool upper = c >= 'A' && c <= 'Z';
    std::string name;
    if ((c >= 'a' && c <= 'z') || upper) {
      name = std::string("Letter-") + static_cast<char>(upper ? c - 'A' + 'a' : c);
    } else if (c >= '0' && c <= '9') {
      // The number pad has its own keys for the digits.
      const std::string pad = std::string("NumberPad-") + c;
      name = keyboard.findKeyView(pad) ? pad : std::string("Digit-") + c;
    } else if (c == ' ') {
      name = "Space";
    } else {
      name = std::string("Symbol-") + c;
    }
    // Turn the pages until one has the key (three pages at most).
    for (const char* page : {"Page-Letters", "Page-Digits", "Page-Symbols"}) {
      if (keyboard.findKeyView(name)) break;
      if (!keyboard.findKeyView(page)) continue;
      if (auto turned = tapKey(page); !turned) return turned;
    }
    if (upper && !keyboard.shifted()) {
      if (auto shifted = tapKey("Shift"); !shifted) return shifted;
    }
    if (auto typed = tapKey(name); !typed) return typed;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::typeInto(std::string_view field, std::string_view text) {
  auto tapped = tap(field);
  if (!tapped) return tapped;
  if (!ui::textInputOf(ui::Application::shared().firstResponder()))
    return failure("\"" + std::string(field) + "\" took no focus");
  return type(text);
}

::testing::AssertionResult Journey::replaceIn(std::string_view field, std::string_view text) {
  auto tapped = tap(field);
  if (!tapped) return tapped;
  auto* input = ui::textInputOf(ui::Application::shared().firstResponder());
  if (!input) return failure("\"" + std::string(field) + "\" took no focus");
  const int length = static_cast<int>(input->text16().size());
  input->setSelectedRange(ui::Range16{length, 0});
  // One key at a time: a password field empties itself at the first.
  for (int i = 0; i < length && !input->text16().empty(); ++i) pressKeyOnWindow(Qt::Key_Backspace);
  if (!input->text16().empty()) return failure("\"" + std::string(field) + "\" kept its text");
  return type(text);
}

::testing::AssertionResult Journey::pressReturn() {
  if (!ui::textInputOf(ui::Application::shared().firstResponder())) return failure("no field has the focus for the return key");
  if (!pressKeyOnWindow(Qt::Key_Return)) return failure("the program's window is not shown");
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::copyLine(std::string_view text) {
  if (auto held = hold(text, std::chrono::milliseconds(1200)); !held) return held;
  if (auto shown = waitFor("复制"); !shown) return shown;
  if (auto tapped = tap("复制"); !tapped) return tapped;
  return waitUntilGone("复制");
}

::testing::AssertionResult Journey::hold(std::string_view text, std::chrono::milliseconds howLong) {
  settle();
  ui::View* view = find(text, false, true);
  if (!view) return failure("nothing shows \"" + std::string(text) + "\" to hold");
  // A button's title takes no touch itself: the finger is on the button.
  ui::Point at;
  if (driver_->screenCenter(*view, at)) {
    if (ui::View* hit = ui::Application::shared().hitTest(at); hit && view->isDescendantOfView(hit)) view = hit;
  }
  if (!driver_->press(*view)) return failure("\"" + std::string(text) + "\": " + driver_->lastError());
  rest(howLong);
  driver_->release(*view, true);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::putFingerOn(std::string_view text) {
  waitForStillness();
  ui::View* view = find(text, false, true);
  if (!view) return failure("nothing shows \"" + std::string(text) + "\" to put a finger on");
  ui::Point at;
  if (!driver_->screenCenter(*view, at)) return failure("\"" + std::string(text) + "\" is not in a window");
  fingerAt_ = at;
  ui::Application::shared().dispatchTouch(ui::TouchPhase::Began, at, kHeldFinger);
  settle();
  return ::testing::AssertionSuccess();
}

void Journey::liftFinger() {
  if (!fingerAt_) return;
  ui::Application::shared().dispatchTouch(ui::TouchPhase::Ended, *fingerAt_, kHeldFinger);
  fingerAt_.reset();
  settle();
}

bool Journey::shows(std::string_view text, bool partial) const { return find(text, partial, false) != nullptr; }

bool Journey::showsInFront(std::string_view text) const {
  // The screen a view belongs to: the root view of the nearest controller holding it, else its
  // window (an alert's, a toast's).
  const auto screenOf = [](const ui::View* view) {
    while (!view->viewController() && view->superview()) view = view->superview();
    return view;
  };
  if (!ui::Application::hasShared()) return false;
  auto& application = ui::Application::shared();
  // A touch on the text lands on its own screen (a button of that screen over the text counts).
  return frontMost(
             [&](const ui::View& view) {
               const auto texts = journeyViewTexts(view);
               if (std::find(texts.begin(), texts.end(), text) == texts.end()) return false;
               ui::Point at;
               if (!driver_->screenCenter(view, at)) return false;
               const ui::View* hit = application.hitTest(at);
               return hit && screenOf(hit) == screenOf(&view);
             },
             false) != nullptr;
}

int Journey::countShown(std::string_view text, bool partial) const {
  int count = 0;
  frontMost(
      [&](const ui::View& view) {
        for (const auto& shown : journeyViewTexts(view)) {
          if (partial ? (!text.empty() && shown.find(text) != std::string::npos) : shown == text) {
            ++count;
            break;
          }
        }
        return false;
      },
      false);
  return count;
}

bool Journey::heldInWindow(std::string_view text) const {
  if (!ui::Application::hasShared()) return false;
  const std::function<bool(const ui::View&)> holds = [&](const ui::View& view) {
    for (const auto& held : journeyViewTexts(view))
      if (held == text) return true;
    for (const auto& child : view.subviews())
      if (holds(*child)) return true;
    return false;
  };
  for (ui::Window* window : ui::Application::shared().windows())
    if (holds(*window)) return true;
  return false;
}

::testing::AssertionResult Journey::waitUntil(const std::function<bool()>& condition, std::string_view what,
                                              std::chrono::milliseconds limit) {
  settle();
  if (condition()) return ::testing::AssertionSuccess();
  const bool met = loop_->runUntil(
      [&] {
        settle();
        return condition();
      },
      limit);
  if (met) return ::testing::AssertionSuccess();
  return failure("waited " + std::to_string(limit.count()) + " ms for " + std::string(what));
}

::testing::AssertionResult Journey::waitFor(std::string_view text, std::chrono::milliseconds limit, bool partial) {
  return waitUntil([&] { return shows(text, partial); }, "\"" + std::string(text) + "\"", limit);
}

::testing::AssertionResult Journey::waitUntilGone(std::string_view text, std::chrono::milliseconds limit) {
  return waitUntil([&] { return !shows(text); }, "\"" + std::string(text) + "\" to go", limit);
}

::testing::AssertionResult Journey::back() {
  waitForStillness();
  if (find("返回", false, true)) return tap("返回");
  return pressEscape();
}

::testing::AssertionResult Journey::pressEscape() {
  // On the window: its first responder's chain takes it, else the window's way back from the top
  // screen. What it did, the journey sees on the screen.
  if (!pressKeyOnWindow(Qt::Key_Escape)) return failure("the program's window is not shown");
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::pressKey(int qtKey) {
  if (!pressKeyOnWindow(qtKey)) return failure("the program's window is not shown");
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::mouseClick(ui::Point at) {
  QWindow* window = programWindow();
  if (!window) return failure("the program's window is not shown");
  // The window's pixels per point: the host may show the screen scaled.
  const double scale = window->width() / ui::ScreenWidth;
  const QPointF local(at.x * scale, at.y * scale);
  const QPointF global = window->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  settle();
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &release);
  settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Journey::click(std::string_view text, bool partial) {
  waitForStillness();
  ui::View* view = find(text, partial, true);
  if (!view) return failure("nothing shows \"" + std::string(text) + "\" to click");
  ui::Point at;
  if (!driver_->screenCenter(*view, at)) return failure("\"" + std::string(text) + "\" is not in a window");
  return mouseClick(at);
}

::testing::AssertionResult Journey::clickStatusBar() {
  waitForStillness();
  return mouseClick(ui::Point{ui::ScreenWidth / 2, ui::StatusBarHeight / 2});
}

::testing::AssertionResult Journey::pressAlertButton(std::string_view title) {
  settle();
  if (!driver_->pressAlertButton(title)) return failure(driver_->lastError());
  settle();
  return ::testing::AssertionSuccess();
}

void Journey::rest(std::chrono::milliseconds howLong) {
  loop_->runUntil(
      [&] {
        settle();
        return false;
      },
      howLong);
}

std::string Journey::screenTexts() const {
  if (!ui::Application::hasShared()) return "(the program is not running)";
  std::ostringstream out;
  for (ui::Window* window : ui::Application::shared().windows()) {
    bool stop = false;
    journeyFrontFirst(
        *window,
        [&](const ui::View& view) {
          for (const auto& text : journeyViewTexts(view))
            if (!text.empty()) out << "\"" << text << "\" ";
          for (const auto& name : journeyViewImages(view)) out << "[" << name << "] ";
          return false;
        },
        stop);
  }
  return out.str();
}

std::string Journey::dumpViews() const { return driver_ ? driver_->dump() : std::string(); }

std::vector<std::string> Journey::stack() const { return driver_ ? driver_->stack() : std::vector<std::string>{}; }

std::uint64_t Journey::studioFramesHeard() const {
  app::VoiceStartup* voice = window_ ? window_->client().voice() : nullptr;
  return voice ? voice->studio_frames_played() : 0;
}

std::uint64_t Journey::voicesHeard() const {
  app::VoiceStartup* voice = window_ ? window_->client().voice() : nullptr;
  return voice ? voice->engine().speaker_frames_played() : 0;
}

bool Journey::soundTakenOver() const {
  app::VoiceStartup* voice = window_ ? window_->client().voice() : nullptr;
  return voice && voice->audio().interrupted();
}

void Journey::runTimersDueWithin(std::chrono::milliseconds delay) {
  bool fired = false;
  auto timer = loop_->scheduleTimer(delay, false, [&](Timer&) { fired = true; });
  loop_->runUntil(
      [&] {
        settle();
        return fired;
      },
      kDefaultLimit);
  timer->invalidate();
}

int Journey::soundDevicesRunning() const { return media::PacedDevice::running_devices(); }

void Journey::performATake(std::chrono::seconds length) {
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tapImage("icon_yuyin_huiyin.png"));
  ASSERT_TRUE(tap("我的录音"));
  ASSERT_TRUE(tapImage("bg_huiyin_top_by"));  // the microphone button of the title bar
  ASSERT_TRUE(waitUntilTappable("开始表演"));   // the curtains open
  ASSERT_TRUE(tap("开始表演"));
  ASSERT_TRUE(waitFor("完成"));
  rest(length);
  ASSERT_TRUE(tap("完成"));
  ASSERT_TRUE(waitFor("发布录音"));
}

void Journey::enterTheHallSignedIn() {
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
}

void Journey::backFromTheHallToTheGrid() {
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("语音大厅"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  ASSERT_TRUE(waitFor("[8701]语音大厅"));
  // The grid's first row whole above the channel bar, not cut under the status line.
  EXPECT_TRUE(showsImageWhole("icon_channel_kgwt.png")) << "the grid's first row cut";
}

void Journey::returnAsTheGuest() {
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_NO_FATAL_FAILURE(waitForGuestSignIn());
}

void Journey::waitForGuestSignIn() {
  ASSERT_TRUE(waitForWorld("guest " + std::to_string(servicepeer::kGuestUid) + " signed in"));
  // The world records the login as it answers it: until the program has read that answer it counts
  // itself signed out, and a channel tapped meanwhile is refused ("网络不给力") and logs in again.
  ASSERT_TRUE(waitForOwnSignIn(true));
}

void Journey::expectNoChannelOnTheChannelTab(std::string_view channel, std::string_view roomText) {
  ASSERT_TRUE(tap("语音社区"));
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  EXPECT_FALSE(shows(channel)) << screenTexts();
  EXPECT_FALSE(showsImage("icon_channel_close.png")) << "no channel bar";
  EXPECT_FALSE(shows(roomText)) << "no room";
}

void Journey::signIn() {
  startProgram();
  ASSERT_NO_FATAL_FAILURE(logInOnTheLoginScreen("10001"));
}

void Journey::logInOnly(std::string_view account) {
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(replaceIn("帐号/手机号", account));
  ASSERT_TRUE(replaceIn("密码", "zorva123"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
}

void Journey::answerTheWorldsCall() {
  ASSERT_TRUE(waitFor("接听"));
  ASSERT_TRUE(shows("拒绝"));
  ASSERT_TRUE(tap("接听"));
  ASSERT_TRUE(waitForWorld("call of 1001 answered"));
  ASSERT_TRUE(waitFor("正在通话中"));
}

void Journey::logInOnTheLoginScreen(std::string_view account) {
  ASSERT_NO_FATAL_FAILURE(logInOnly(account));
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));  // a friend group with its online count
  // Back at the list's top, as a person leaves it after a look at the groups.
  if (!find("个好友中查找", true, true)) {
    ASSERT_TRUE(scrollBackUntilTappable("在" + std::to_string(buddiesCounted()) + "个好友中查找", 6));
  }
}

::testing::AssertionResult Journey::openFriendGroupUntil(std::string_view text) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (scrollUntil(text, 4)) return ::testing::AssertionSuccess();
    // The header where the list has come to rest: news growing the list above it may have pushed it
    // under the tab bar since it was seen.
    if (scrollUntil("我的Z友 (", 4, true)) {
      if (auto tapped = scrollToAndTap("我的Z友 (", true); !tapped) return tapped;
    }
  }
  return scrollUntil(text);
}

void Journey::waitForTheAddPage() {
  ASSERT_TRUE(waitFor("添加好友"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));
}

int Journey::buddiesCounted() const {
  // The search field's placeholder: "在<n>个好友中查找".
  const ui::View* field = find("个好友中查找", true, false);
  if (!field) return -1;
  for (const auto& text : journeyViewTexts(*field)) {
    const auto at = text.find("在");
    const auto end = text.find("个好友中查找");
    if (at == std::string::npos || end == std::string::npos) continue;
    const auto from = at + std::string_view("在").size();
    if (end > from) return std::atoi(text.substr(from, end - from).c_str());
  }
  return -1;
}

::testing::AssertionResult Journey::waitForFriendGroup(std::string_view title) {
  const auto everyone = static_cast<int>(world().buddies().buddyCount());
  if (auto listed = waitUntil([&] { return shows(title, true) || buddiesCounted() >= everyone; },
                              "the buddy list with the world's " + std::to_string(everyone) + " buddies");
      !listed) {
    return listed;
  }
  // The groups come in the build that counted the buddies, or in the one that follows at once.
  if (waitFor(title, std::chrono::seconds(2), true)) return ::testing::AssertionSuccess();
  return scrollUntil(title, 6, true);
}

}  // namespace zorva::journeys
