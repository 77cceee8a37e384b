#pragma once
// What the audio manager reports about voice notes: the recording's level and length, and the
// progress and end of a playback. The voice-note views of the chat implement them.
//
// Threads: recordInfo comes on the capture thread; the playback reports on the playback queue's
// thread. Receivers store plain values and hand drawing to the main thread without waiting.

namespace zorva::media {

class RecordProtocol {
 public:
  virtual ~RecordProtocol() = default;
  // The level and the milliseconds recorded so far, each time a piece was written.
  virtual void recordInfo(int level, double milliseconds) = 0;
};

class AudioPlayProgressProtocol {
 public:
  virtual ~AudioPlayProgressProtocol() = default;
  virtual void playDidStarted() = 0;
  virtual void progressInfo(int percent) = 0;
  // completed: the note played to its end (false: stopped or failed).
  virtual void playDidStopped(bool completed) = 0;
};

}  // namespace zorva::media
