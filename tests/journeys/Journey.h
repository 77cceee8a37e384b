#pragma once

// Journeys: the program started as `scripts/run.sh` starts it and driven as a person drives it.
//
// A journey starts the program as its entry point does (the shared start-up with the embedded
// world, then the client's window: the same window host with its key, Esc and close handlers and
// its badge in the title, the same client, main window and openers, every real port) on Qt's
// offscreen platform, with the sound on the null device (or the journey's own sound server) and the
// real clock. It then does only what
// a person does in the window: tap what shows a text or an image, type keys into the field that
// has the focus, hold a button, wait until a text shows, press Esc, close the window. Nothing
// reaches inside a controller: when a journey cannot get somewhere by touches, the program has a
// dead end, and that is what the journey is there to find.
//
// How to write one:
//   - One journey is one test, in a test suite of its own (CTest runs each suite as one test, so the
//     journeys run side by side): `class ChatJourney : public Journey {};` then
//     `TEST_F(ChatJourney, TextSmileyPictureAndVoiceNote) { ... }`, in a file named after it
//     (`ChatJourney_test.cpp`).
//   - `startProgram()` starts the program on the journey's home folder (fresh for each test); a
//     second call after `endProgram()` is the next start of the program on the same home.
//     `Start{.login = false}` leaves out run.sh's `--login`. On a fresh home the first-run guide
//     comes first; with the login screen asked for, the start leaves the guide as a guest and waits
//     for the login screen (`Start{.passGuide = false}` to meet the guide in the journey).
//   - Steps return an AssertionResult that says what was on the screen when it failed: write them
//     as `ASSERT_TRUE(tap("登录"));`, `ASSERT_TRUE(waitFor("我的Z友"));`.
//   - `signIn()` is the usual opening: the first start, the guide's login, the demo account.
//   - Every step that asks something of the service waits for the service's side of it:
//     `waitForWorld("flower from 10001 to 1002")` waits for the world's record of what it received
//     and did (see ServicePeer::deeds for its lines), or for the other party's visible reaction.
//   - The world's record is written as the world answers, before its answer has crossed the link:
//     it proves nothing about this side. A step whose outcome hangs on the program having handled
//     that answer (a role the administrator gave, a count the service set, the guest's login)
//     waits for it on this side: for what the screen shows, else `receiveWorldSends()` or
//     `waitForOwnSignIn()`, which read the program's own state and never drive it.
//   - Assert what a person reads (a title, a badge, a toast's text), not which screen class is on
//     top; `stack()` is for journeys about navigation itself.
//   - Waits take a time limit (60 s by default, only to end a broken run), never a fixed pause;
//     `rest(seconds)` lets the world's time pass when the step itself is a wait (holding a button,
//     a call's talk time).
//   - Keep a journey short: it runs under the sanitizers, and every second counts in CI.
//   - A step the program cannot do yet is left out with a comment naming the missing behaviour.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/Geometry.h"
#include "tests/support/TempDir.h"

namespace zorva {
class RunLoop;
}
namespace zorva::localpeers {
class EmbeddedWorld;
}
namespace zorva::ui {
class UiDriver;
class View;
}  // namespace zorva::ui
namespace zorva::app {
class ClientWindow;
class ProgramStartup;
}  // namespace zorva::app

namespace zorva::journeys {

class Journey : public ::testing::Test {
 protected:
  struct Start {
    // run.sh passes --login: the login screen opens over the home tabs at start (on a fresh home,
    // once the first-run guide is left).
    bool login = true;
    // With login, on a fresh home: the person leaves the first-run guide as a guest ("先随便看看")
    // and meets the login screen, as most journeys begin. false: the journey meets the guide itself.
    bool passGuide = true;
    // What the service holds when the program starts (the world is new at each start): called once
    // the world is up, before the client opens.
    std::function<void(localpeers::EmbeddedWorld&)> worldBefore = nullptr;
    // The sound device, as run.sh's --sound names it; empty: the program's own choice, the sound
    // server where one answers (PULSE_SERVER and the other places the program looks), else none.
    std::string sound = "null";
  };

  Journey();
  ~Journey() override;

  // --- the program ---
  void startProgram(Start how);
  void startProgram() { startProgram(Start{}); }
  // Ends the program as a person does: closes its window (which must end the program).
  void endProgram();
  // The window was closed or the client quit.
  bool programEnded() const;
  // The embedded world the program runs against.
  localpeers::EmbeddedWorld& world();
  // The world's upload service takes no part of a recording until releaseUploads (or the program's
  // end): what the program shows while an upload is under way stays until the journey has read it.
  void holdUploads();
  void releaseUploads();
  // Waits until the world's record of what it received and did has a line holding the text, after
  // the line the last such wait found: each step waits for its own deed, in order.
  ::testing::AssertionResult waitForWorld(std::string_view deed, std::chrono::milliseconds limit = kDefaultLimit);
  // Waits until the world's feedback host holds a report whose text ends with the given one (the
  // program puts its version before it); withLog, when given, learns whether the log came with it.
  ::testing::AssertionResult waitForFeedback(std::string_view textEnd, bool* withLog = nullptr,
                                             std::chrono::milliseconds limit = kDefaultLimit);
  // Waits until the program has read and handled everything the world's service sent it before
  // this call. The world's heartbeat goes out behind it on the same link; the program answers it
  // once every envelope read before it is on the messaging core's queue, which is then run dry.
  ::testing::AssertionResult receiveWorldSends(std::chrono::milliseconds limit = kDefaultLimit);
  // Whether the program counts itself signed in, as the guest or as an account: the service's
  // answer to its login read and handled here, which the world's record of the login cannot say.
  bool signedIn(bool asGuest) const;
  // Waits until the program is signed in so (signedIn), and has handled what the world sent
  // with the login's answer and after it.
  ::testing::AssertionResult waitForOwnSignIn(bool asGuest, std::chrono::milliseconds limit = kDefaultLimit);
  // The next waits for the world's deeds start after its record's last line: what a step given up
  // left behind there answers none of them.
  void passWorldRecord();
  // The texts of the notices the program showed on the desktop (a buddy's line while the window is
  // minimized), oldest first.
  std::vector<std::string> desktopNotices() const;
  // Waits until a notice on the desktop holds the text.
  ::testing::AssertionResult waitForDesktopNotice(std::string_view text, std::chrono::milliseconds limit = kDefaultLimit);
  // The title of the program's desktop window ("zorva", "zorva (3)" with unread messages).
  std::string windowTitle() const;
  // Minimizes the program's window (the client goes to the background), and shows it again.
  void minimizeWindow();
  void restoreWindow();
  const std::filesystem::path& home() const { return home_.path(); }

  // --- what a person does ---
  // Taps the front-most view showing the text (a label, a button's title, a field's placeholder);
  // partial: a text that holds it ("我的Z友 (" for the group's header, whatever its counts).
  ::testing::AssertionResult tap(std::string_view text, bool partial = false);
  // Taps the front-most view showing the named image (an image view or a button's image).
  ::testing::AssertionResult tapImage(std::string_view imageName);
  // Taps the front-most text input on screen (a chat's message field shows no text of its own).
  ::testing::AssertionResult tapInput();
  // Types into the input that has the focus (tap the field first), key by key on the window.
  ::testing::AssertionResult type(std::string_view text);
  // Pastes the clipboard into the input that has the focus (the desktop's paste key).
  ::testing::AssertionResult paste();
  // Types into the input that has the focus by tapping the on-screen keys, as a person without a
  // keyboard does: the page keys turn to the digits and symbols, shift gives a capital; on a number
  // pad, its digit keys.
  ::testing::AssertionResult tapKeys(std::string_view text);
  // Taps the field showing the text or placeholder, then types.
  ::testing::AssertionResult typeInto(std::string_view field, std::string_view text);
  // Taps the field, deletes what it holds and types the text.
  ::testing::AssertionResult replaceIn(std::string_view field, std::string_view text);
  ::testing::AssertionResult pressReturn();
  // Holds the view showing the text for so long, then lifts the finger on it.
  ::testing::AssertionResult hold(std::string_view text, std::chrono::milliseconds howLong);
  // Holds a chat line until its copy button shows and taps the button (the line is on the
  // clipboard once the button has gone).
  ::testing::AssertionResult copyLine(std::string_view text);
  // Waits until a view shows the text (anywhere on screen, also inside a longer text when partial).
  ::testing::AssertionResult waitFor(std::string_view text, std::chrono::milliseconds limit = kDefaultLimit,
                                     bool partial = false);
  // Waits until no view shows the text any more.
  ::testing::AssertionResult waitUntilGone(std::string_view text, std::chrono::milliseconds limit = kDefaultLimit);
  // Waits until the predicate over the screen holds.
  ::testing::AssertionResult waitUntil(const std::function<bool()>& condition, std::string_view what,
                                       std::chrono::milliseconds limit = kDefaultLimit);
  // The screen's way back: its "返回" button, else the Esc key.
  ::testing::AssertionResult back();
  // The Esc key on the window (what it did shows on the screen).
  ::testing::AssertionResult pressEscape();
  // A key of the desktop's keyboard on the window, by its Qt key code (Qt::Key_PageDown, Qt::Key_End).
  ::testing::AssertionResult pressKey(int qtKey);
  // The desktop's mouse: the left button pressed and released on the front-most view showing the
  // text, as the window receives a person's click.
  ::testing::AssertionResult click(std::string_view text, bool partial = false);
  // A click on the status bar at the top of the window.
  ::testing::AssertionResult clickStatusBar();
  // Presses a button of the alert on top.
  ::testing::AssertionResult pressAlertButton(std::string_view title);
  // Lets the world's time pass while the program runs.
  void rest(std::chrono::milliseconds howLong);
  // Drags the list in the lower middle of the screen up, most of a screen at a time, until a view
  // shows the text, or a text that holds it when partial (the list loads more rows when dragged past
  // its end).
  ::testing::AssertionResult scrollUntil(std::string_view text, int drags = 20, bool partial = false);
  // Drags the list up (as scrollUntil) until the row showing the text in the section (as swipeLeft
  // takes it) is where a touch reaches it.
  ::testing::AssertionResult scrollUntilInSection(std::string_view text, std::string_view section, int drags = 20);
  // Drags the list up (as scrollUntil) until the view showing the text is where a tap reaches it
  // (findTappable): a cell's name that takes no touches itself counts once its cell takes the touch,
  // not while a bar over the list's foot (the channel bar) takes it.
  ::testing::AssertionResult scrollUntilTappable(std::string_view text, int drags = 20, bool partial = false);
  // scrollUntilTappable, then taps the text where the list has come to rest (again when news growing
  // the list above pushed it out of sight meanwhile).
  ::testing::AssertionResult scrollToAndTap(std::string_view text, bool partial = false);
  // The buddy tab's friend group whose header holds the title, once the buddy list has all the
  // world's buddies (its search field counts them): scrolled down to when the recent contacts fill
  // the screen above it (buddies who wrote while the login was slow).
  ::testing::AssertionResult waitForFriendGroup(std::string_view title);
  // Drags the list in the upper middle of the screen down, towards its top, until the view showing
  // the text is where a touch reaches it (a button of the list's header scrolled away above it).
  ::testing::AssertionResult scrollBackUntilTappable(std::string_view text, int drags = 20);
  // A finger drawn leftwards across the view showing the text (a list row's swipe, which offers
  // the row's delete button).
  // With a section given: the row of that section, the one further down the window than the
  // header holding `section` (a header's title with its count, "我的Z友 (").
  ::testing::AssertionResult swipeLeft(std::string_view text, std::string_view section = {});
  // Swipes across the row showing the text (in the section, when one is given) and taps the "删除"
  // it offers; swipes again when the list redrew and folded the button away before the tap (a few
  // times at most).
  ::testing::AssertionResult swipeToDelete(std::string_view text, std::string_view section = {});
  // The same with the mouse wheel over the lower middle of the window, three notches a turn (the
  // list loads more rows when the wheel brings it to its end).
  ::testing::AssertionResult wheelUntil(std::string_view text, int turns = 40);
  // One turn of the wheel (three notches) downwards over the lower middle of the window.
  ::testing::AssertionResult turnWheel();
  // A finger lands on the centre of the front-most view showing the named image, moves by dx, dy
  // points in small steps and lifts there (a slider dragged along its bar).
  ::testing::AssertionResult dragImage(std::string_view imageName, double dx, double dy = 0);
  // A finger lands on the front-most view showing the text and stays there until liftFinger():
  // what happens meanwhile (a message arriving) happens under the finger.
  ::testing::AssertionResult putFingerOn(std::string_view text);
  void liftFinger();
  // Taps the image in the list row that shows the text (a row's own play button, say).
  ::testing::AssertionResult tapImageInRowOf(std::string_view imageName, std::string_view text);
  // Taps the portrait of the list row that shows the text (its picture nearest the left edge).
  ::testing::AssertionResult tapPortraitInRowOf(std::string_view text);

  // --- what a person sees ---
  bool shows(std::string_view text, bool partial = false) const;
  // Whether a view shows the text where a touch on it lands on its own screen: a text of the screen
  // on top, not one of the screen under it that the top one covers (a page pushed over a profile
  // showing the same word), nor one under an alert or a toast.
  bool showsInFront(std::string_view text) const;
  bool showsImage(std::string_view imageName) const;
  // Whether the front-most view showing the named image shows all of it: no view around it that
  // clips what it holds (a list scrolled part of the way) cuts a part of it away.
  bool showsImageWhole(std::string_view imageName) const;
  // Taps the front-most picture that came from elsewhere (a chat's picture: an image view, at least
  // minWidth points wide, whose picture is none of the program's named images).
  ::testing::AssertionResult tapPicture(double minWidth = 60);
  bool showsPicture(double minWidth = 60) const;
  // How many such pictures show.
  int picturesShown(double minWidth = 60) const;
  // Whether a picture (named or from elsewhere) shows on the line of the view showing the text, at
  // most `gap` points left of it, where a touch there lands on it: a channel's logo before its name.
  bool showsPictureBefore(std::string_view text, double gap = 20) const;
  // How far down the window the view showing the text, or the front-most picture from elsewhere,
  // begins (nothing when none shows): which of two chat lines is above the other.
  std::optional<double> topOf(std::string_view text) const;
  // Whether a view shows the text (or a text that holds it, when partial) further down the window
  // than the view showing `above` begins (false when nothing shows `above`): in a chat, a line that
  // came after that one.
  bool showsBelow(std::string_view text, std::string_view above, bool partial = false) const;
  std::optional<double> pictureTop(double minWidth = 60) const;
  // The colour (0xRRGGBB) at the middle of the picture an animated picture on screen shows now (the
  // front-most of them), nothing when no animated picture shows.
  std::optional<std::uint32_t> animatedPictureColour() const;
  // The colour (0xRRGGBB) at the middle of what the front-most picture view of exactly that size
  // shows (a profile's portrait, say), nothing when no such view shows a picture.
  std::optional<std::uint32_t> pictureColourOfSize(double width, double height) const;
  // The colour (0xRRGGBB) at the middle of the default face of that gender as a profile draws it
  // (70 points, rounded): what pictureColourOfSize(70, 70) reads while a profile has no portrait.
  static std::uint32_t defaultFaceColour(std::int32_t gender);
  // How many views show the text (or a text that holds it, when partial).
  int countShown(std::string_view text, bool partial = false) const;
  // Whether a view in a window still holds the text, shown or not: a panel that fades out holds its
  // texts until it is taken away (wait for that with waitUntil on !heldInWindow).
  bool heldInWindow(std::string_view text) const;
  // The texts on screen, front window last, for failure messages.
  std::string screenTexts() const;
  // One line per view, for a failure message.
  std::string dumpViews() const;
  // The title bar of the screen on top as it reads: its title (or title view's texts), without its
  // buttons.
  std::string screenTitle() const;
  // The badge on the tab with the title ("" when it shows none).
  std::string tabBadge(std::string_view tab) const;
  // The texts shown in the list row that shows the text (none when no row does).
  std::vector<std::string> rowTexts(std::string_view text) const;
  // Whether a text reads as a count (digits only), as an unread badge does.
  static bool isCount(std::string_view text);
  // Whether the list row that shows the text is there and shows no unread count.
  bool rowCountsNothingUnread(std::string_view text) const;
  // The texts shown in the picture cell named by the text (a cell of the channel grid: its name,
  // its count, the badge over its picture), the name itself left out; none when no cell shows it.
  std::vector<std::string> cellTexts(std::string_view name) const;
  // Whether the list row that shows the text `row` holds a view showing exactly `text`.
  bool rowHolds(std::string_view row, std::string_view text) const;
  // The names of the pictures shown in that row ("" for a picture that came from elsewhere, a
  // downloaded portrait say).
  std::vector<std::string> rowImages(std::string_view text) const;
  // Waits until a touch on the view showing the text reaches it (nothing fading over it).
  ::testing::AssertionResult waitUntilTappable(std::string_view text, std::chrono::milliseconds limit = kDefaultLimit);
  // The class names of the screens on the stack, bottom first.
  std::vector<std::string> stack() const;
  // What the person hears of the studio's replays (试听, a kept copy): the decoded frames its replays
  // handed to the program's sound device so far.
  std::uint64_t studioFramesHeard() const;
  // What the person hears of the others in a channel or a call: the decoded frames of their voices
  // the program handed to its sound device so far.
  std::uint64_t voicesHeard() const;
  // Whether another use holds the sound device of the program's streamed recordings now (the sound
  // server gave it to another stream, a call, a voice note being recorded): the program has paused
  // the recording it streams for it.
  bool soundTakenOver() const;
  // Runs the program until a timer set now for that delay has fired: every timer of the program
  // due by then (a screen's refresh tick among them) has fired before it.
  void runTimersDueWithin(std::chrono::milliseconds delay);
  // The program's paced sound devices (the null device the journeys run on) capturing or rendering
  // now: none while nothing plays.
  int soundDevicesRunning() const;

  // The usual opening: the first start on this home, the guide's login, the demo account 10001
  // signed in, the buddy tab with its friend groups.
  void signIn();
  // From the home tabs, signed in with the demo account: the channel tab's 动听现场, its 语音大厅 (the
  // demo channel, which the world records joined), and the first room's recording guide put away.
  void enterTheHallSignedIn();
  // From the hall's room back to the channel grid, where the channel bar names the hall.
  void backFromTheHallToTheGrid();
  // On the login screen that 切换帐号 opened: 返回, and the guest signs in.
  void returnAsTheGuest();
  // The guest's login (先随便看看, or 返回 from a login screen) through: the world answered it, and
  // the program is signed in as the guest, with what came with the answer handled.
  void waitForGuestSignIn();
  // The channel tab's grid, with no channel bar, no channel named `channel` and no room (`roomText`
  // is a text only the room shows).
  void expectNoChannelOnTheChannelTab(std::string_view channel, std::string_view roomText);
  // On the login screen: the account (or its bound number) with the demo password, then the buddy
  // tab with its friend groups.
  void logInOnTheLoginScreen(std::string_view account);
  // On the buddy tab: opens the friend group 我的Z友 (again, when the list was rebuilt or the group
  // shut meanwhile) until a view shows the text.
  ::testing::AssertionResult openFriendGroupUntil(std::string_view text);
  // The add-friend page a tap opened, once the user's rule has come from the service (or the page
  // gave up asking): its wait for the rule lies over the form until then, and a send tapped
  // meanwhile reaches nothing.
  void waitForTheAddPage();
  // The buddy count the buddy tab's search field gives ("在8个好友中查找"), -1 when none shows.
  int buddiesCounted() const;
  // On the login screen: the account with the demo password, until the login screen is gone (what
  // comes over the home tabs then, an incoming call say, stays on top).
  void logInOnly(std::string_view account);
  // The world's call from 1001 (ZORVA_WORLD_CALL_AFTER) answered on its ringing screen, until the
  // world has heard the answer and the screen says the call is on.
  void answerTheWorldsCall();
  // From the buddy tab: the recordings page's own tab, its microphone button, a take of the given
  // length performed and finished; the publish screen is on top.
  void performATake(std::chrono::seconds length);

  // Only ends a broken run: a loaded machine can take many seconds for what takes one when idle.
  static constexpr std::chrono::milliseconds kDefaultLimit{60000};

 private:
  // The front-most shown view that matches (and that a touch at its centre reaches).
  ui::View* frontMost(const std::function<bool(const ui::View&)>& matches, bool reachableOnly) const;
  ui::View* find(std::string_view text, bool partial, bool reachableOnly) const;
  // The view showing the text where a touch reaches it, further down the window than the view
  // holding `section` (none when nothing holds it).
  ui::View* findInSection(std::string_view text, std::string_view section) const;

  // The front-most view showing the text where a tap at its centre reaches it: the touch lands on the
  // view or inside it, or, for a text that takes no touches (a grid cell's name beside its button),
  // on what holds it; not on a bar or a header laid over it, nor outside the list that clips it.
  ui::View* findTappable(std::string_view text, bool partial) const;
  // Taps the view where it shows (a finger down and up at its centre).
  ::testing::AssertionResult tapView(ui::View* view, std::string_view what);
  // Taps the first view of the list row showing the text that matches, front first.
  ::testing::AssertionResult tapInRowOf(std::string_view text, const std::string& what,
                                        const std::function<bool(const ui::View&)>& matches);
  ::testing::AssertionResult failure(std::string_view what) const;
  // One drag of the list under the finger, from that fraction of the window's height by that
  // fraction of it (negative: upwards).
  ::testing::AssertionResult dragList(double from, double by);
  void settle();
  // Runs the program until no animation is under way (at most a moment).
  void waitForStillness();
  // A finger's tap at a point: down, as long as a tap lasts, and up at the same point.
  void fingerTap(ui::Point at);
  // A left-button click at a point of the screen, on the program's window.
  ::testing::AssertionResult mouseClick(ui::Point at);

  std::optional<ui::Point> fingerAt_;
  test::TempDir home_;
  std::shared_ptr<ManualClock> driverClock_ = std::make_shared<ManualClock>();
  std::unique_ptr<RunLoop> loop_;
  std::unique_ptr<app::ProgramStartup> startup_;
  std::unique_ptr<app::ClientWindow> window_;
  std::unique_ptr<ui::UiDriver> driver_;
  // How many lines of the world's record the journey's waits have passed.
  std::size_t deedsSeen_ = 0;
  // Opened by releaseUploads; the world's upload thread waits on it while uploads are held.
  std::shared_ptr<std::promise<void>> uploadGate_;
};

}  // namespace zorva::journeys
