#include "media/device/AudioControl.h"

#include "media/base/MediaLog.h"

namespace zorva::media {

int AudioControl::audio_control(int request, int flags) {
  std::lock_guard guard(control_lock_);
  if (request == kControlReset) {
    output_stat_ = output_stat_ == 2 ? 1 : 0;
    interrupted_ = false;
    return 0;
  }
  if (interrupted_ && (request == kControlPause || request == kControlStart)) {
    if (refused_ < 16 || refused_ % 256 == 0) {
      if (request == kControlPause) media_log("call pause in interrupt, ignore %u", refused_);
      else media_log("call running in interrupt, fail it %u", refused_);
    }
    ++refused_;
    return request == kControlPause ? 1 : -1;
  }
  if (!interrupted_) refused_ = 0;

  const int old_output = output_stat_;
  int o = output_stat_;
  if (flags & kControlPlayback) {
    if (request == kControlStart || request == kControlResume) {
      o = ports_.output_start(request, output_stat_);
      if (o == -1) return -1;
    } else if (request == kControlPause) {
      o = ports_.output_stop(kControlPause, output_stat_);
      if (o == -1) o = 2;  // a failed pause counts as paused
    } else {
      o = ports_.output_stop(kControlStop, output_stat_);
      if (o == -1) return -1;
    }
  }
  int i = in_stat_;
  if (flags & kControlCapture) {
    if (request == kControlStart) {
      i = session_.input_available() ? ports_.start_input() : -1;
    } else if ((request == kControlStop || request == kControlPause) && in_stat_ == 1) {
      i = ports_.stop_input(session_.input_available());
      if (request == kControlPause) {
        session_.audio_dev_event(kEventCaptureStop, 1, false);
        if (i == -1) media_log("audio_stop_input failed, pretended to be successful");
        i = 0;
      }
    }
  }
  if (i == -1) {
    // A capture that cannot start leaves playback as it was before the call.
    if (o == 1 && old_output != 1) ports_.output_stop(old_output, 1);
    else if (o != 1 && old_output == 1) ports_.output_start(kControlStart, o);
    return -1;
  }
  in_stat_ = i;
  output_stat_ = o;
  if (request == kControlPause && output_stat_ == 2) interrupted_ = true;
  if (request == kControlResume) interrupted_ = false;
  return interrupted_ ? 1 : 0;
}

void AudioControl::on_interrupt(int state) {
  std::lock_guard guard(interrupt_lock_);
  media_log("for_appl_bug = %d", for_appl_bug_);
  if (state == 1) {
    if (for_appl_bug_ != 0) return;
    sched_audio_start(0);
    int r = audio_control(kControlPause, kControlPlayback | kControlCapture);
    for_appl_bug_ = r == 1 ? 1 : 0;
    session_.audio_dev_event(kEventInterrupt, r == 1 ? 1 : 0, false);
  } else {
    end_interruption();
  }
}

void AudioControl::end_interruption() {
  if (for_appl_bug_ != 1) return;
  audio_resume(1);
  for_appl_bug_ = 0;
}

void AudioControl::trylock_audev() {
  std::lock_guard guard(interrupt_lock_);
  end_interruption();
}

int AudioControl::audio_resume(int level) {
  int r = audio_control(kControlResume, kControlPlayback);
  media_log("audio_control returns %d", r);
  if (r != -1) {
    session_.audio_dev_event(kEventInterrupt, 0, false);
    return r;
  }
  if (level == 1) {
    media_log("schedule retry when enter fg, level = %d", level);
    if (sched_audio_start(1) != 0) {
      audio_control(kControlReset, 0);
      media_log("ok, schedule retry failed too, reset stat to everything ok, except no sound you can hear");
    } else {
      media_log("retry scheduled ok");
    }
  } else {
    media_log("this is retry when enter fg, however, it also failed, no more re-schedule");
    audio_control(kControlReset, 0);
  }
  return r;
}

int AudioControl::sched_audio_start(int level) {
  std::lock_guard guard(app_lock_);
  media_log("current active = %d, level require = %d", active_, level);
  if (!active_ || level == 0) {
    require_ = level;
    return 0;
  }
  return -1;
}

void AudioControl::app_active(int flag) {
  std::lock_guard guard(app_lock_);
  media_log("app_active(%d)", flag);
  active_ = flag;
  if (flag && require_) {
    require_ = 0;
    audio_resume(0);  // the retry: a second failure is not scheduled again
  }
}

void AudioControl::on_microphone(bool present) {
  if (!present && in_stat() == 1) audio_control(kControlPause, kControlCapture);
}

int AudioControl::output_stat() const {
  std::lock_guard guard(control_lock_);
  return output_stat_;
}
int AudioControl::in_stat() const {
  std::lock_guard guard(control_lock_);
  return in_stat_;
}
bool AudioControl::interrupted() const {
  std::lock_guard guard(control_lock_);
  return interrupted_;
}

}  // namespace zorva::media
