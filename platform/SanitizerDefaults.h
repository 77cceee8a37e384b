#pragma once
// The address sanitizer's built-in settings for a program of ours. It defines the sanitizer's hook, so
// exactly one file of each program includes it: the one holding its entry point (the test programs',
// the program's). Settings given in ASAN_OPTIONS come after these and win.
//
// intercept_tls_get_addr=0: the leak check at exit no longer finds the threads' dynamic TLS blocks
// (those of libraries opened at run time: FFmpeg's, which the media code opens on first use, bring
// the TLS library) through its own hook. The runtime of clang 16 takes a block that happens to start
// 16 bytes past a page boundary for one carrying an old C library's header, reads the allocator's
// header in front of it as that block's size and start, and scans from there: the main thread's block
// landed there now and then (where depends on the allocations before it, which the threads' timing
// changes), and the check crashed at the process's exit with "Tracer caught signal 11: addr=0x1358"
// (the block's allocation-stack number taken for its start) after every test had passed. Without
// the hook the blocks are still scanned: they are heap blocks the thread's block table points to.
extern "C" const char* __asan_default_options();  // NOLINT: the sanitizer's hook

extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }  // NOLINT(misc-definitions-in-headers)
