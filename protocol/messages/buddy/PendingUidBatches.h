#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zorva {

// The uids still to fetch after the buddy list arrives (user information or square portraits):
// requested in batches of at most 70, each taken when the answer to the previous one is stored.
class PendingUidBatches {
 public:
  static constexpr std::size_t kMaxBatch = 70;

  // Replaces whatever was pending.
  void reset(const std::vector<std::uint32_t>& uids) { pending_.assign(uids.begin(), uids.end()); }
  // All pending uids when fewer than 71 are left, else the first 70; they leave the list.
  std::vector<std::uint32_t> takeBatch();
  bool empty() const { return pending_.empty(); }
  std::size_t size() const { return pending_.size(); }

 private:
  std::deque<std::uint32_t> pending_;
};

}  // namespace zorva
