// libpulse (and libpulse-simple, for the event sounds) is opened on the first call into it
// (LazyLibraries.h): with libpulsecommon, libsndfile and its codecs it cost every program start
// about 1.7 MB of resident memory, and a client that finds no sound server (pulse_server_may_answer)
// never calls it. A function used for the first time anywhere in the project is added here (the
// link fails until it is).
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>
#include <pulse/rtclock.h>
#include <pulse/simple.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include "platform/LazyLibraries.h"

namespace {

const zorva::LazyLibraries kPulseLibraries{{"libpulse.so.0"}, "scripts/install-deps.sh"};
const zorva::LazyLibraries kPulseSimpleLibraries{{"libpulse.so.0", "libpulse-simple.so.0"}, "scripts/install-deps.sh"};

}  // namespace

// The function of that name in the set, called with the definition's own arguments.
#define ZORVA_PULSE(libraries, result, name, parameters, arguments) \
  result name parameters { return ZORVA_LAZY_CALL(libraries, name) arguments; }
#define ZORVA_PA(result, name, parameters, arguments) ZORVA_PULSE(kPulseLibraries, result, name, parameters, arguments)
#define ZORVA_PA_SIMPLE(result, name, parameters, arguments) \
  ZORVA_PULSE(kPulseSimpleLibraries, result, name, parameters, arguments)

extern "C" {

ZORVA_PA(int, pa_context_connect, (pa_context * c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api),
         (c, server, flags, api))
ZORVA_PA(void, pa_context_disconnect, (pa_context * c), (c))
ZORVA_PA(int, pa_context_errno, (const pa_context* c), (c))
ZORVA_PA(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))
ZORVA_PA(pa_context*, pa_context_new, (pa_mainloop_api * mainloop, const char* name), (mainloop, name))
ZORVA_PA(pa_time_event*, pa_context_rttime_new,
         (const pa_context* c, pa_usec_t usec, pa_time_event_cb_t cb, void* userdata), (c, usec, cb, userdata))
ZORVA_PA(void, pa_context_set_state_callback, (pa_context * c, pa_context_notify_cb_t cb, void* userdata),
         (c, cb, userdata))
ZORVA_PA(void, pa_context_unref, (pa_context * c), (c))
ZORVA_PA(void, pa_context_set_subscribe_callback, (pa_context * c, pa_context_subscribe_cb_t cb, void* userdata),
         (c, cb, userdata))
ZORVA_PA(pa_operation*, pa_context_subscribe,
         (pa_context * c, pa_subscription_mask_t m, pa_context_success_cb_t cb, void* userdata), (c, m, cb, userdata))
ZORVA_PA(pa_operation*, pa_context_get_server_info, (pa_context * c, pa_server_info_cb_t cb, void* userdata),
         (c, cb, userdata))
ZORVA_PA(pa_operation*, pa_context_get_sink_info_by_name,
         (pa_context * c, const char* name, pa_sink_info_cb_t cb, void* userdata), (c, name, cb, userdata))
ZORVA_PA(pa_operation*, pa_context_get_source_info_by_name,
         (pa_context * c, const char* name, pa_source_info_cb_t cb, void* userdata), (c, name, cb, userdata))
ZORVA_PA(void, pa_operation_unref, (pa_operation * o), (o))
ZORVA_PA(pa_volume_t, pa_cvolume_avg, (const pa_cvolume* a), (a))
ZORVA_PA(pa_usec_t, pa_rtclock_now, (void), ())
ZORVA_PA(const char*, pa_strerror, (int error), (error))

ZORVA_PA(int, pa_stream_begin_write, (pa_stream * p, void** data, size_t* nbytes), (p, data, nbytes))
ZORVA_PA(int, pa_stream_cancel_write, (pa_stream * p), (p))
ZORVA_PA(int, pa_stream_connect_playback,
         (pa_stream * s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags, const pa_cvolume* volume,
          pa_stream* sync_stream),
         (s, dev, attr, flags, volume, sync_stream))
ZORVA_PA(int, pa_stream_connect_record,
         (pa_stream * s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags), (s, dev, attr, flags))
ZORVA_PA(int, pa_stream_disconnect, (pa_stream * s), (s))
ZORVA_PA(int, pa_stream_drop, (pa_stream * p), (p))
ZORVA_PA(int, pa_stream_get_latency, (pa_stream * s, pa_usec_t* r_usec, int* negative), (s, r_usec, negative))
ZORVA_PA(pa_stream_state_t, pa_stream_get_state, (const pa_stream* p), (p))
ZORVA_PA(pa_operation*, pa_stream_cork, (pa_stream * s, int b, pa_stream_success_cb_t cb, void* userdata),
         (s, b, cb, userdata))
ZORVA_PA(pa_operation_state_t, pa_operation_get_state, (const pa_operation* o), (o))
ZORVA_PA(void, pa_stream_set_event_callback, (pa_stream * p, pa_stream_event_cb_t cb, void* userdata), (p, cb, userdata))
ZORVA_PA(pa_stream*, pa_stream_new,
         (pa_context * c, const char* name, const pa_sample_spec* ss, const pa_channel_map* map), (c, name, ss, map))
ZORVA_PA(int, pa_stream_peek, (pa_stream * p, const void** data, size_t* nbytes), (p, data, nbytes))
ZORVA_PA(void, pa_stream_set_read_callback, (pa_stream * p, pa_stream_request_cb_t cb, void* userdata), (p, cb, userdata))
ZORVA_PA(void, pa_stream_set_state_callback, (pa_stream * s, pa_stream_notify_cb_t cb, void* userdata), (s, cb, userdata))
ZORVA_PA(void, pa_stream_set_write_callback, (pa_stream * p, pa_stream_request_cb_t cb, void* userdata),
         (p, cb, userdata))
ZORVA_PA(void, pa_stream_unref, (pa_stream * s), (s))
ZORVA_PA(int, pa_stream_write,
         (pa_stream * p, const void* data, size_t nbytes, pa_free_cb_t free_cb, int64_t offset, pa_seek_mode_t seek),
         (p, data, nbytes, free_cb, offset, seek))

ZORVA_PA(void, pa_threaded_mainloop_free, (pa_threaded_mainloop * m), (m))
ZORVA_PA(pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop * m), (m))
ZORVA_PA(int, pa_threaded_mainloop_in_thread, (pa_threaded_mainloop * m), (m))
ZORVA_PA(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop * m), (m))
ZORVA_PA(pa_threaded_mainloop*, pa_threaded_mainloop_new, (void), ())
ZORVA_PA(void, pa_threaded_mainloop_signal, (pa_threaded_mainloop * m, int wait_for_accept), (m, wait_for_accept))
ZORVA_PA(int, pa_threaded_mainloop_start, (pa_threaded_mainloop * m), (m))
ZORVA_PA(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop * m), (m))
ZORVA_PA(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop * m), (m))
ZORVA_PA(void, pa_threaded_mainloop_wait, (pa_threaded_mainloop * m), (m))

ZORVA_PA_SIMPLE(pa_simple*, pa_simple_new,
                (const char* server, const char* name, pa_stream_direction_t dir, const char* dev,
                 const char* stream_name, const pa_sample_spec* ss, const pa_channel_map* map,
                 const pa_buffer_attr* attr, int* error),
                (server, name, dir, dev, stream_name, ss, map, attr, error))
ZORVA_PA_SIMPLE(int, pa_simple_write, (pa_simple * s, const void* data, size_t bytes, int* error), (s, data, bytes, error))
ZORVA_PA_SIMPLE(int, pa_simple_drain, (pa_simple * s, int* error), (s, error))
ZORVA_PA_SIMPLE(void, pa_simple_free, (pa_simple * s), (s))

}  // extern "C"
