#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace zorva {

// The password chain of a sub-channel: the record asked about first, each parent the next one up.
struct ChannelPwdInfo {
  std::int32_t sid = 0;
  std::shared_ptr<ChannelPwdInfo> parent;
};

}  // namespace zorva
