#pragma once
// Interruptions of the sound device reach the streamed recording that plays: the audio manager
// pauses it when one begins and plays it on once every one has ended. Two kinds of source: the
// engine's device taken or lost (its device event), and the playback stream of each device a
// recording plays on (the sound server asking it to make way for another stream, and giving the
// device back; or the stream lost). Every change reaches the audio manager on the main thread, one
// begin and one end per source; a device that goes while it is interrupted ends its interruption.
#include <functional>
#include <memory>
#include <string>

#include "media/device/AudioDevice.h"

namespace zorva::app {

class StreamInterruptions {
 public:
  using Post = std::function<void(std::function<void()>)>;
  // tell: true when an interruption begins, false when it ends (on the thread `post` runs work on).
  StreamInterruptions(std::function<void(bool began)> tell, Post post);

  // Who hears the changes from now on (on the thread `post` runs work on).
  void setTell(std::function<void(bool began)> tell) { shared_->tell = std::move(tell); }
  // The engine's device is interrupted (true) or back (false); from any thread.
  void engine(bool interrupted);
  // A watcher for one device a recording plays on; from any thread.
  std::shared_ptr<media::DeviceWatcher> watcher();
  // Nothing reaches the audio manager any more (on the thread `post` runs work on).
  void detach();

 private:
  struct Shared {
    bool attached = true;
    std::function<void(bool)> tell;
  };
  // One source's state, touched only by work run through `post`.
  struct Source {
    bool interrupted = false;
  };
  class DeviceSource;
  static void change(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Source>& source, bool interrupted);

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Source> engine_ = std::make_shared<Source>();
  Post post_;
};

// A device a recording plays on, named as the engine's device is ("null", "pulse", ""): paced by a
// thread of its own, or the sound server's, whose interruptions go to `interruptions` (none: not
// watched).
std::unique_ptr<media::AudioDevice> makeRecordingDevice(const std::string& name, const std::string& pulseServer,
                                                        const std::shared_ptr<StreamInterruptions>& interruptions);

}  // namespace zorva::app
