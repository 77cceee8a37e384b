// The sound server's client libraries are opened on the first call into them (platform/
// LazyLibraries.h): with what they need (D-Bus, systemd, X11, libsndfile and its codecs) they cost
// every program start, and most starts (every test program's) never open a sound stream. A function
// used for the first time anywhere in the project is added here (the link fails until it is).
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/simple.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include "platform/LazyLibraries.h"

namespace {

const zorva::LazyLibraries kPulseLibraries{{"libpulse.so.0", "libpulse-simple.so.0"},
                                                  "scripts/install-deps.sh"};

}  // namespace

#define ZORVA_PULSE_CALL(name) ZORVA_LAZY_CALL(kPulseLibraries, name)

extern "C" {

int pa_context_connect(pa_context *c, const char *server, pa_context_flags_t flags, const pa_spawn_api *api) {
  return ZORVA_PULSE_CALL(pa_context_connect)(c, server, flags, api);
}
void pa_context_disconnect(pa_context *c) {
  ZORVA_PULSE_CALL(pa_context_disconnect)(c);
}
int pa_context_errno(const pa_context *c) {
  return ZORVA_PULSE_CALL(pa_context_errno)(c);
}
pa_context_state_t pa_context_get_state(const pa_context *c) {
  return ZORVA_PULSE_CALL(pa_context_get_state)(c);
}
pa_context *pa_context_new(pa_mainloop_api *mainloop, const char *name) {
  return ZORVA_PULSE_CALL(pa_context_new)(mainloop, name);
}
pa_time_event* pa_context_rttime_new(const pa_context *c, pa_usec_t usec, pa_time_event_cb_t cb, void *userdata) {
  return ZORVA_PULSE_CALL(pa_context_rttime_new)(c, usec, cb, userdata);
}
void pa_context_set_state_callback(pa_context *c, pa_context_notify_cb_t cb, void *userdata) {
  ZORVA_PULSE_CALL(pa_context_set_state_callback)(c, cb, userdata);
}
void pa_context_unref(pa_context *c) {
  ZORVA_PULSE_CALL(pa_context_unref)(c);
}
pa_usec_t pa_rtclock_now(void) {
  return ZORVA_PULSE_CALL(pa_rtclock_now)();
}
int pa_simple_drain(pa_simple *s, int *error) {
  return ZORVA_PULSE_CALL(pa_simple_drain)(s, error);
}
void pa_simple_free(pa_simple *s) {
  ZORVA_PULSE_CALL(pa_simple_free)(s);
}
pa_simple* pa_simple_new(const char *server, const char *name, pa_stream_direction_t dir, const char *dev, const char *stream_name, const pa_sample_spec *ss, const pa_channel_map *map, const pa_buffer_attr *attr, int *error ) {
  return ZORVA_PULSE_CALL(pa_simple_new)(server, name, dir, dev, stream_name, ss, map, attr, error);
}
int pa_simple_write(pa_simple *s, const void *data, size_t bytes, int *error) {
  return ZORVA_PULSE_CALL(pa_simple_write)(s, data, bytes, error);
}
int pa_stream_begin_write(pa_stream *p, void **data, size_t *nbytes) {
  return ZORVA_PULSE_CALL(pa_stream_begin_write)(p, data, nbytes);
}
int pa_stream_cancel_write(pa_stream *p) {
  return ZORVA_PULSE_CALL(pa_stream_cancel_write)(p);
}
int pa_stream_connect_playback(pa_stream *s, const char *dev, const pa_buffer_attr *attr, pa_stream_flags_t flags, const pa_cvolume *volume, pa_stream *sync_stream ) {
  return ZORVA_PULSE_CALL(pa_stream_connect_playback)(s, dev, attr, flags, volume, sync_stream);
}
int pa_stream_connect_record(pa_stream *s, const char *dev, const pa_buffer_attr *attr, pa_stream_flags_t flags ) {
  return ZORVA_PULSE_CALL(pa_stream_connect_record)(s, dev, attr, flags);
}
int pa_stream_disconnect(pa_stream *s) {
  return ZORVA_PULSE_CALL(pa_stream_disconnect)(s);
}
int pa_stream_drop(pa_stream *p) {
  return ZORVA_PULSE_CALL(pa_stream_drop)(p);
}
int pa_stream_get_latency(pa_stream *s, pa_usec_t *r_usec, int *negative) {
  return ZORVA_PULSE_CALL(pa_stream_get_latency)(s, r_usec, negative);
}
pa_stream_state_t pa_stream_get_state(const pa_stream *p) {
  return ZORVA_PULSE_CALL(pa_stream_get_state)(p);
}
pa_stream* pa_stream_new(pa_context *c, const char *name, const pa_sample_spec *ss, const pa_channel_map *map ) {
  return ZORVA_PULSE_CALL(pa_stream_new)(c, name, ss, map);
}
int pa_stream_peek(pa_stream *p, const void **data, size_t *nbytes ) {
  return ZORVA_PULSE_CALL(pa_stream_peek)(p, data, nbytes);
}
void pa_stream_set_read_callback(pa_stream *p, pa_stream_request_cb_t cb, void *userdata) {
  ZORVA_PULSE_CALL(pa_stream_set_read_callback)(p, cb, userdata);
}
void pa_stream_set_state_callback(pa_stream *s, pa_stream_notify_cb_t cb, void *userdata) {
  ZORVA_PULSE_CALL(pa_stream_set_state_callback)(s, cb, userdata);
}
void pa_stream_set_write_callback(pa_stream *p, pa_stream_request_cb_t cb, void *userdata) {
  ZORVA_PULSE_CALL(pa_stream_set_write_callback)(p, cb, userdata);
}
void pa_stream_unref(pa_stream *s) {
  ZORVA_PULSE_CALL(pa_stream_unref)(s);
}
int pa_stream_write(pa_stream *p, const void *data, size_t nbytes, pa_free_cb_t free_cb, int64_t offset, pa_seek_mode_t seek ) {
  return ZORVA_PULSE_CALL(pa_stream_write)(p, data, nbytes, free_cb, offset, seek);
}
const char* pa_strerror(int error) {
  return ZORVA_PULSE_CALL(pa_strerror)(error);
}
void pa_threaded_mainloop_free(pa_threaded_mainloop* m) {
  ZORVA_PULSE_CALL(pa_threaded_mainloop_free)(m);
}
pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop*m) {
  return ZORVA_PULSE_CALL(pa_threaded_mainloop_get_api)(m);
}
int pa_threaded_mainloop_in_thread(pa_threaded_mainloop *m) {
  return ZORVA_PULSE_CALL(pa_threaded_mainloop_in_thread)(m);
}
void pa_threaded_mainloop_lock(pa_threaded_mainloop *m) {
  ZORVA_PULSE_CALL(pa_threaded_mainloop_lock)(m);
}
pa_threaded_mainloop *pa_threaded_mainloop_new(void) {
  return ZORVA_PULSE_CALL(pa_threaded_mainloop_new)();
}
void pa_threaded_mainloop_signal(pa_threaded_mainloop *m, int wait_for_accept) {
  ZORVA_PULSE_CALL(pa_threaded_mainloop_signal)(m, wait_for_accept);
}
int pa_threaded_mainloop_start(pa_threaded_mainloop *m) {
  return ZORVA_PULSE_CALL(pa_threaded_mainloop_start)(m);
}
void pa_threaded_mainloop_stop(pa_threaded_mainloop *m) {
  ZORVA_PULSE_CALL(pa_threaded_mainloop_stop)(m);
}
void pa_threaded_mainloop_unlock(pa_threaded_mainloop *m) {
  ZORVA_PULSE_CALL(pa_threaded_mainloop_unlock)(m);
}
void pa_threaded_mainloop_wait(pa_threaded_mainloop *m) {
  ZORVA_PULSE_CALL(pa_threaded_mainloop_wait)(m);
}

}  // extern "C"
