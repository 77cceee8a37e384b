#include "protocol/messages/buddy/PendingUidBatches.h"

#include <algorithm>

namespace zorva {

std::vector<std::uint32_t> PendingUidBatches::takeBatch() {
  const auto count = static_cast<std::ptrdiff_t>(std::min(pending_.size(), kMaxBatch));
  std::vector<std::uint32_t> batch(pending_.begin(), pending_.begin() + count);
  pending_.erase(pending_.begin(), pending_.begin() + count);
  return batch;
}

}  // namespace zorva
