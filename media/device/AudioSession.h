#pragma once
// The audio session as the engine sees it on Linux: whether a microphone is present, the output
// route (a headset or the loudspeaker), the output volume, the output latency and I/O buffer
// duration, and interruptions. A desktop sound server has no such session, so these are values of
// our own that the device backend (or a test) sets; every change is reported as a device event.
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zorva::media {

// Device events: kind and value.
inline constexpr int kEventMicrophone = 0;   // microphone present (0/1)
inline constexpr int kEventHeadset = 1;      // headset present (0/1)
inline constexpr int kEventCaptureStop = 2;  // capture stopped by a pause (1)
inline constexpr int kEventVolume = 3;       // output volume × 100
inline constexpr int kEventInterrupt = 4;    // 1 playback paused by an interruption, 0 otherwise

using device_event_fn = void (*)(void* user, int kind, int value);

class AudioSession {
 public:
  // Stores the callback, applies the category for the microphone, reads the route and puts the
  // loudspeaker override on without a headset, and reports the current microphone, route and
  // volume (events 0, 1, 3).
  void audio_session_setup(device_event_fn callback, void* user);

  // Changes, as the session's property listener (audio_property_listener) hands them on. The microphone going away while the
  // receiver is the output moves the sound to the loudspeaker (or leaves it on the headset).
  // `pause_capture` runs once the new value is recorded and before the category follows it and
  // event 0 is raised (without the session's lock held: it may drive the state machine), so that
  // a capture losing its microphone reports its pause first.
  void set_input_available(bool present, const std::function<void()>& pause_capture = {});
  // A new output device (reason 1) or the old one gone (reason 2: when headphones are unplugged
  // and the loudspeaker was wanted, the loudspeaker override is put back).
  void set_route(const std::string& name, int reason = 1);

  // The loudspeaker override (1 loudspeaker, 0 receiver): 0, or -1 when the platform refuses.
  // While another user holds the route, only the wish is recorded.
  int switch_to_speaker(int on);
  int start_dominate_route(bool keep);
  int stop_dominate_route();
  bool speaker_override() const;  // whether the override is applied now
  int current_output_dev() const;  // 0 loudspeaker wanted or on, 1 receiver
  bool play_and_record() const;
  // Whether Bluetooth input is allowed by the category (it follows play-and-record).
  bool bluetooth_input() const;
  // Makes the platform refuse the override (a test's fault).
  void set_override_fails(bool fails);
  // Makes the platform refuse the category and its Bluetooth-input setting with these statuses;
  // 0 accepts (a test's fault).
  void set_category_errors(int category, int bluetooth_input);
  void set_volume(double volume);  // 0..1
  // Listeners of the output volume, told each change (0..1) on the thread that makes it, besides
  // the device event. Once remove_volume_listener returns, its listener runs no more; a listener
  // neither adds nor removes listeners.
  int add_volume_listener(std::function<void(double)> listener);
  void remove_volume_listener(int id);
  // Seconds each; a negative value means the property cannot be read.
  void set_latency(double output_latency, double io_buffer_duration);

  bool input_available() const;
  double volume() const;  // 0..1
  bool headset() const;
  std::string route() const;
  // Output latency plus I/O buffer duration in ms; 15 when either cannot be read.
  int hardware_latency() const;

  // Delivers a device event to the callback by the session's rules: nothing without a callback;
  // the first event of kinds 0, 1 and 3 always, later ones only from listeners (not from the
  // set-up); kind 4 only when its value differs from the last one delivered; other kinds always.
  void audio_dev_event(int kind, int value, bool from_setup);

 private:
  mutable std::mutex lock_;
  device_event_fn callback_ = nullptr;
  void* user_ = nullptr;
  bool input_available_ = true;
  std::string route_ = "Speaker";
  bool headset_ = false;  // of route_, as read_route found it
  double volume_ = 0.5;
  double output_latency_ = -1, io_duration_ = -1;
  bool reported_[4] = {};
  // Route state (under lock_).
  bool play_and_record_ = true;
  bool route_dominated_ = true;
  int current_output_dev_ = 0;
  bool speaker_override_ = false;
  bool override_fails_ = false;
  bool bluetooth_input_ = false;
  int category_error_ = 0, bluetooth_error_ = 0;
  void apply_category(bool play_and_record);
  // Reads the route's name into headset_ (a name that cannot be read counts as no headset).
  void read_route();
  int route_speaker(int on);
  int last_interrupt_ = 0;
  // Held while listeners run, so that a removal waits for a call under way.
  std::mutex listeners_lock_;
  std::map<int, std::function<void(double)>> volume_listeners_;
  int next_listener_ = 1;
};

// Whether an output route's name is a headset or headphones.
bool route_is_headset(const std::string& name);

}  // namespace zorva::media
