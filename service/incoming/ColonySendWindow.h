#pragma once

#include <cstdint>
#include <memory>

#include "platform/Clock.h"

namespace zorva {

// The rate window of the group-message send queue: at most 55 group messages are handed off per
// window, and a window is renewed only when the 56th is due at least 61 seconds after it began.
// Buddy messages are not limited. Used on the main thread only.
class ColonySendWindow {
 public:
  static constexpr std::int32_t kMessagesPerWindow = 55;
  static constexpr std::int32_t kWindowSeconds = 61;

  explicit ColonySendWindow(std::shared_ptr<Clock> clock);

  // Whether the next group message may go now; false ends the pass (the log line says why).
  bool mayHandOff();
  // Counts a group message handed off.
  void handedOff() { ++colony_msg_sent_count_in_one_min_; }

  std::int32_t sentInWindow() const { return colony_msg_sent_count_in_one_min_; }
  std::int32_t windowStart() const { return last_send_colony_msg_time_; }

 private:
  std::int32_t nowSeconds() const;

  std::shared_ptr<Clock> clock_;
  std::int32_t last_send_colony_msg_time_ = 0;
  std::int32_t colony_msg_sent_count_in_one_min_ = 0;
};

}  // namespace zorva
