#include "media/base/WinEvent.h"

#include <cerrno>

namespace zorva::media {

namespace {

constexpr long kNsPerSecond = 1000000000L;

// Deadlines are kept on the monotonic clock: on the time of day a clock step (a correction, a
// resume) would cut a wait short or stretch a reconnection wait by hours.
timespec monotonic_now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

}  // namespace

timespec time_forward(const timespec& from, int ms) {
  timespec t = from;
  t.tv_sec += ms / 1000;
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (t.tv_nsec >= kNsPerSecond) {
    t.tv_sec += 1;
    t.tv_nsec -= kNsPerSecond;
  }
  return t;
}

win_event::win_event(bool manual_reset, bool signalled) : manual_reset_(manual_reset), signalled_(signalled) {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&cond_, &attr);
  pthread_condattr_destroy(&attr);
}

win_event::~win_event() {
  pthread_cond_destroy(&cond_);
  pthread_mutex_destroy(&mutex_);
}

int win_event::wait_object(int ms) {
  pthread_mutex_lock(&mutex_);
  int result = 0;
  if (!signalled_) {
    if (ms == 0) {
      result = 1;
    } else if (ms < 0) {
      while (!signalled_ && result == 0) result = pthread_cond_wait(&cond_, &mutex_) == 0 ? 0 : -1;
    } else {
      const timespec deadline = time_forward(monotonic_now(), ms);
      while (!signalled_ && result == 0) {
        const int rc = pthread_cond_timedwait(&cond_, &mutex_, &deadline);
        if (rc == ETIMEDOUT)
          result = signalled_ ? 0 : 1;
        else if (rc != 0)
          result = -1;
      }
    }
  }
  if (result == 0 && !manual_reset_) signalled_ = false;
  pthread_mutex_unlock(&mutex_);
  return result;
}

void win_event::set_event() {
  pthread_mutex_lock(&mutex_);
  if (!signalled_) {
    signalled_ = true;
    pthread_cond_broadcast(&cond_);
  }
  pthread_mutex_unlock(&mutex_);
}

void win_event::reset_event() {
  pthread_mutex_lock(&mutex_);
  signalled_ = false;
  pthread_mutex_unlock(&mutex_);
}

}  // namespace zorva::media
