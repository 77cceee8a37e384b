#pragma once
// The program's headless recording play: signs in as a guest, waits for the recordings download
// address of the client configuration, and plays one recording by its address through the audio
// manager (streamed the first time, from the kept download after that), reporting its progress.
#include <chrono>
#include <functional>
#include <string>

#include "app/voice/VoiceStartup.h"

namespace zorva {

class RunLoop;

namespace app {

struct RecordingPlayOptions {
  // The recording's address as the recordings service gives it ("/rec/1001.m4a"), or a whole
  // http(s) address, whose server then stands in for the download address.
  std::string address;
  VoiceStartupOptions voice;
  // Each progress line, about once a second, and the last one; a play that never started ends on
  // "--play: <address> refused: <why>" (the audio manager would not take the address) or
  // "--play: <address> not played: <why>" (no sign-in, no voice engine).
  std::function<void(const std::string&)> report;
  std::chrono::milliseconds bound{600'000};
};

struct RecordingPlayResult {
  bool signedIn = false;
  bool started = false;
  bool finished = false;  // played to its end
  double seconds = 0;     // the last position reported
  bool ok() const { return signedIn && started && finished; }
};

RecordingPlayResult runRecordingPlay(RunLoop& mainLoop, const std::string& address, std::uint16_t port,
                                     RecordingPlayOptions options);

}  // namespace app
}  // namespace zorva
