#pragma once

#include <pthread.h>
#include <time.h>

// An event object that one thread waits on and others signal: automatic-reset events let one
// wait through per signal, manual-reset ones stay signalled until reset.
namespace zorva::media {

// The time ms after from, the nanoseconds carried into the seconds once they reach one second.
timespec time_forward(const timespec& from, int ms);

class win_event {
 public:
  win_event(bool manual_reset, bool signalled);
  ~win_event();
  win_event(const win_event&) = delete;
  win_event& operator=(const win_event&) = delete;

  // 0 once signalled (clearing the signal unless manual-reset), 1 when ms have passed first (0 ms
  // looks without waiting), -1 when the wait fails; ms -1 waits without limit.
  int wait_object(int ms);
  void set_event();
  void reset_event();

 private:
  const bool manual_reset_;
  bool signalled_;
  pthread_mutex_t mutex_;
  pthread_cond_t cond_;
};

}  // namespace zorva::media
