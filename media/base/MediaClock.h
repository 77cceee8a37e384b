#pragma once

#include <cstdint>
#include <memory>

#include "platform/Clock.h"

// The media library's millisecond clock: milliseconds since timer_init, as an unsigned 32-bit
// count that wraps after about 49.7 days; every comparison of times is made on these values.
// The clock it reads is the platform's; tests install a ManualClock to drive every timing rule.
namespace zorva::media {

int timer_init();
std::uint32_t now();
void timer_finalize();

// Reads time from this clock from now on and restarts the count at 0 (nullptr: the system clock).
void media_clock_use(std::shared_ptr<Clock> clock);

// Unsigned wrap-around time comparison: a is later than b.
inline bool time_after(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }

}  // namespace zorva::media
