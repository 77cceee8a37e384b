#pragma once
// Which sanitizer a unit is built with, under GCC's and clang's own spellings.

#if defined(__SANITIZE_ADDRESS__)
#define ZORVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ZORVA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORVA_THREAD_SANITIZER 1
#endif
#endif
