// libcurl is opened on the first call into it (LazyLibraries.h): with the twenty-odd libraries it
// needs (TLS, Kerberos, LDAP, SSH...) it cost every program start, and most test programs' starts
// never make a request. A function used for the first time anywhere in the project is added here
// (the link fails until it is).
#include <curl/curl.h>

#include <cstdarg>

#include "platform/LazyLibraries.h"

namespace {

const zorva::LazyLibraries kCurlLibraries{{"libcurl.so.4"}, "scripts/install-deps.sh"};

}  // namespace

#define ZORVA_CURL_CALL(name) ZORVA_LAZY_CALL(kCurlLibraries, name)

extern "C" {

// The enum that names an option or a piece of information comes before the `...` as libcurl's
// own prototypes have it; it is passed as the int it promotes to, which clang warns about.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's number says the type of its one value (as libcurl itself reads it).
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = ZORVA_CURL_CALL(curl_easy_setopt)(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = ZORVA_CURL_CALL(curl_easy_setopt)(curl, option, va_arg(args, void *));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)();
    result = ZORVA_CURL_CALL(curl_easy_setopt)(curl, option, va_arg(args, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = ZORVA_CURL_CALL(curl_easy_setopt)(curl, option, va_arg(args, curl_off_t));
  } else {
    result = ZORVA_CURL_CALL(curl_easy_setopt)(curl, option, va_arg(args, void *));
  }
  va_end(args);
  return result;
}
// Every piece of information is written through the one pointer that follows.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void *where = va_arg(args, void *);
  va_end(args);
  return ZORVA_CURL_CALL(curl_easy_getinfo)(curl, info, where);
}
void curl_easy_cleanup(CURL *curl) {
  ZORVA_CURL_CALL(curl_easy_cleanup)(curl);
}
CURL *curl_easy_init(void) {
  return ZORVA_CURL_CALL(curl_easy_init)();
}
CURLcode curl_easy_perform(CURL *curl) {
  return ZORVA_CURL_CALL(curl_easy_perform)(curl);
}
const char *curl_easy_strerror(CURLcode code) {
  return ZORVA_CURL_CALL(curl_easy_strerror)(code);
}
CURLcode curl_global_init(long flags) {
  return ZORVA_CURL_CALL(curl_global_init)(flags);
}
CURLMcode curl_multi_add_handle(CURLM *multi_handle, CURL *curl_handle) {
  return ZORVA_CURL_CALL(curl_multi_add_handle)(multi_handle, curl_handle);
}
CURLMcode curl_multi_cleanup(CURLM *multi_handle) {
  return ZORVA_CURL_CALL(curl_multi_cleanup)(multi_handle);
}
CURLMsg *curl_multi_info_read(CURLM *multi_handle, int *msgs_in_queue) {
  return ZORVA_CURL_CALL(curl_multi_info_read)(multi_handle, msgs_in_queue);
}
CURLM *curl_multi_init(void) {
  return ZORVA_CURL_CALL(curl_multi_init)();
}
CURLMcode curl_multi_perform(CURLM *multi_handle, int *running_handles) {
  return ZORVA_CURL_CALL(curl_multi_perform)(multi_handle, running_handles);
}
CURLMcode curl_multi_poll(CURLM *multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int *ret) {
  return ZORVA_CURL_CALL(curl_multi_poll)(multi_handle, extra_fds, extra_nfds, timeout_ms, ret);
}
CURLMcode curl_multi_remove_handle(CURLM *multi_handle, CURL *curl_handle) {
  return ZORVA_CURL_CALL(curl_multi_remove_handle)(multi_handle, curl_handle);
}
CURLMcode curl_multi_wakeup(CURLM *multi_handle) {
  return ZORVA_CURL_CALL(curl_multi_wakeup)(multi_handle);
}
struct curl_slist *curl_slist_append(struct curl_slist *list, const char *data) {
  return ZORVA_CURL_CALL(curl_slist_append)(list, data);
}
void curl_slist_free_all(struct curl_slist *list) {
  ZORVA_CURL_CALL(curl_slist_free_all)(list);
}

}  // extern "C"
