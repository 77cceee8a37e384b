#include <gtest/gtest.h>

#include <numeric>

#include "protocol/messages/buddy/PendingUidBatches.h"

namespace zorva {
namespace {

std::vector<std::uint32_t> uids(std::size_t count) {
  std::vector<std::uint32_t> result(count);
  std::iota(result.begin(), result.end(), 100u);
  return result;
}

TEST(PendingUidBatches, BatchSizesAtTheEdges) {
  struct Case { std::size_t pending; std::vector<std::size_t> batches; };
  const Case cases[] = {
      {1, {1}}, {70, {70}}, {71, {70, 1}}, {140, {70, 70}}, {151, {70, 70, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pending);
    PendingUidBatches pending;
    pending.reset(uids(c.pending));
    std::vector<std::uint32_t> seen;
    for (std::size_t expected : c.batches) {
      ASSERT_FALSE(pending.empty());
      std::vector<std::uint32_t> batch = pending.takeBatch();
      EXPECT_EQ(batch.size(), expected);
      seen.insert(seen.end(), batch.begin(), batch.end());
    }
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(seen, uids(c.pending));  // in order, each once
  }
}

TEST(PendingUidBatches, ResetReplacesAndEmptyGivesNothing) {
  PendingUidBatches pending;
  EXPECT_TRUE(pending.takeBatch().empty());
  pending.reset(uids(100));
  pending.reset({7});
  EXPECT_EQ(pending.takeBatch(), std::vector<std::uint32_t>{7});
  EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace zorva
