#pragma once
// The room's screen controller: it owns the room controller (installed on the process's messaging
// core, store and media facade while it lives), creates the room view when its view loads, runs
// the room's clocks (RoomClocks: the channel tab navigator's clocks, with its rules) and is the
// room's navigation controller towards the channel tab through three hooks: show the room, go
// back under it, leave the channel.
//
// Typical use by the channel tab: make the screen, then ask the messaging core to join; the join
// answer pushes the screen through the show hook.
#include <cstdint>
#include <functional>
#include <memory>

#include "channel/controller/RoomClocks.h"
#include "channel/controller/RoomController.h"
#include "channel/room/RoomScreenPort.h"
#include "platform/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace zorva::media {
class AudioMgr;
}

namespace zorva::channel {

class InstalledRoom;
class SingleChannelView;

// What a room screen that is its own navigation asks of whoever shows it: all three are needed
// (`create` refuses a set with one missing). The screen of the channel tab's navigator (`forRoom`)
// is shown and dropped by the navigator and takes only `back`, which forRoom sets itself.
struct RoomScreenHooks {
  // Shows the room screen (pushes it on the channel tab's navigation stack).
  std::function<void(std::shared_ptr<ui::ViewController> room)> show;
  // Back to the screen under the room; the channel stays joined.
  std::function<void()> back;
  // The room is over (left, kicked, or the join failed); the screen may go.
  std::function<void()> left;
};

class SingleChannelController : public ui::ViewController {
  ZORVA_UI_CLASS(SingleChannelController, ui::ViewController)
 public:
  // The room on the process's shared objects (the standard ports), installed at once; without a
  // sound device, the one given to setRoomScreenAudio. Throws std::invalid_argument when a hook is
  // missing.
  static std::shared_ptr<SingleChannelController> create(RoomScreenHooks hooks, media::AudioMgr* audio = nullptr);
  // A room on given ports (tests and pictures); install: register it on the messaging core.
  static std::shared_ptr<SingleChannelController> create(std::shared_ptr<RoomPort> port,
                                                         std::shared_ptr<CurrentChannelInfo> channel,
                                                         std::shared_ptr<RoomScreenPort> screens, RoomScreenHooks hooks,
                                                         bool install);
  // The screen of a room controller someone else owns (the channel tab's navigator, which is also
  // its navigation and runs its refresh clocks: the screen runs none); back returns to the root of the tab.
  // `screens` (tests) replaces the standard screens' port.
  static std::shared_ptr<SingleChannelController> forRoom(RoomController& room,
                                                         std::shared_ptr<RoomScreenPort> screens = nullptr);
  SingleChannelController();
  ~SingleChannelController() override;

  // Asks the messaging core to join a channel (the answer comes to the room).
  void joinChannel(std::int32_t sid);

  RoomController& room() { return *room_; }
  const std::shared_ptr<RoomController>& roomPtr() const { return room_; }
  std::shared_ptr<SingleChannelView> myContentView() const { return view_; }
  RoomScreenPort& screens() { return *screens_; }
  RoomScreenHooks& hooks() { return hooks_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidUnload() override;
  void didReceiveMemoryWarning() override;

  // The refresh clocks (the navigation controller's timers of the room, with its rules); a screen
  // of a room someone else owns runs none.
  void startRefreshTimers();
  void releaseRefreshTimers();
  bool timersRunning() const;
  void startSelfSpeakTimer();
  void stopSelfSpeakTimer();
  // The idle cover's clock, drawn now and then every `seconds`.
  void startGuajiTimer(double seconds);
  void stopGuajiTimer();
  void refreshGuaji();
  bool guajiTimerRunning() const;
  // The clocks of a screen of its own; null for forRoom's.
  const std::shared_ptr<RoomClocks>& clocks() const { return clocks_; }

 private:
  // Makes the room view (`myContentView`) and lays it into the root view.
  void addRoomView(ui::View& root);
  class Navigation;
  class ScreenPort;
  std::shared_ptr<RoomController> room_;
  std::shared_ptr<RoomScreenPort> screens_;
  std::shared_ptr<Navigation> nav_;
  std::unique_ptr<InstalledRoom> installed_;
  std::shared_ptr<SingleChannelView> view_;
  RoomScreenHooks hooks_;
  double outputVolume() const;
  std::shared_ptr<RoomClocks> clocks_;
};

// The sound device of rooms opened from the window (none: rooms are silent).
void setRoomScreenAudio(media::AudioMgr* audio);
// The audio manager given to setRoomScreenAudio, or null.
media::AudioMgr* roomScreenAudio();

}  // namespace zorva::channel
