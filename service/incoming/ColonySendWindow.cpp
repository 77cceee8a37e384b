#include "service/incoming/ColonySendWindow.h"

#include <chrono>

#include "foundation/logging/Log.h"

namespace zorva {

ColonySendWindow::ColonySendWindow(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

std::int32_t ColonySendWindow::nowSeconds() const {
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(clock_->wallNow().time_since_epoch()).count());
}

bool ColonySendWindow::mayHandOff() {
  const auto now = nowSeconds();
  if (last_send_colony_msg_time_ == 0) last_send_colony_msg_time_ = now;
  if (colony_msg_sent_count_in_one_min_ >= kMessagesPerWindow) {
    if (now - last_send_colony_msg_time_ < kWindowSeconds) {
      Utils::log(LogModule::kService, LogLevel::kInfo, "send colony msg more than 60 within in one minute, stop sending");
      return false;
    }
    last_send_colony_msg_time_ = now;
    colony_msg_sent_count_in_one_min_ = 0;
  }
  return true;
}

}  // namespace zorva
