#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace zorva {

// The rules of one sub-channel that its store record does not hold (codec, style, guest and text
// limits, the member's capabilities). Kept beside the store's records, keyed by sid.
struct SubChannelDetail {
  std::int32_t codec = 0;
  std::int32_t style = 0;
  bool sub_member_only = false;
  bool is_text_limit = false;
  std::int32_t text_limit_intervel = 0;
  bool text_limit_guest_only = false;
  bool is_guest_limit = false;
  std::int32_t guest_max_text = 0;
  std::int32_t guest_wait_time = 0;
  bool guest_join_mic_queue = false;
  bool guest_no_speak = false;
  bool guest_no_enter = false;
  bool topAccessLimit = false;
  std::int32_t text_limit_mode = 0;
  std::int32_t deny_text = 0;
  std::int32_t deny_voice = 0;
};

// The password chain of a sub-channel: the record asked about first, each parent the next one up.
struct ChannelPwdInfo {
  std::int32_t sid = 0;
  std::shared_ptr<ChannelPwdInfo> parent;
};

// Thread-safe table of sub-channel details; the queue worker writes, the screens read.
class SubChannelDetails {
 public:
  template <class Change>
  SubChannelDetail update(std::int32_t sid, Change&& change) {
    std::lock_guard lock(mutex_);
    auto& detail = details_[sid];
    change(detail);
    return detail;
  }
  std::optional<SubChannelDetail> get(std::int32_t sid) const {
    std::lock_guard lock(mutex_);
    const auto found = details_.find(sid);
    if (found == details_.end()) return std::nullopt;
    return found->second;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    details_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int32_t, SubChannelDetail> details_;
};

}  // namespace zorva
