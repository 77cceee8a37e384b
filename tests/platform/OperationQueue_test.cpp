#include "platform/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/support/ThreadCount.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

// Lets a test hold operations running until it opens the gate.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitForWaiters(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return waiting_ >= count; });
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

TEST(OperationQueue, RunsAtMostTheLimitAtOnce) {
  OperationQueue queue(5);
  Gate gate;
  std::atomic<int> finished{0};
  for (int i = 0; i < 6; ++i) {
    queue.add([&] {
      gate.wait();
      ++finished;
    });
  }
  ASSERT_TRUE(gate.waitForWaiters(5));
  std::this_thread::sleep_for(50ms);  // give a sixth worker the chance to start, if the limit were broken
  EXPECT_EQ(gate.waiting(), 5);
  EXPECT_EQ(queue.operationCount(), 6u);
  gate.open();
  queue.waitUntilAllFinished();
  EXPECT_EQ(finished.load(), 6);
}

TEST(OperationQueue, SerialQueueKeepsOrder) {
  OperationQueue queue(1);
  std::vector<int> order;
  for (int i = 0; i < 100; ++i) queue.add([&order, i] { order.push_back(i); });
  queue.waitUntilAllFinished();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(OperationQueue, CancelledOperationsThatHaveNotStartedNeverRun) {
  OperationQueue queue(1);
  Gate gate;
  std::atomic<bool> firstSawCancel{false};
  std::atomic<int> laterRan{0};
  queue.add([&](const Operation& self) {
    gate.wait();
    firstSawCancel = self.isCancelled();
  });
  auto single = queue.add([&] { ++laterRan; });
  queue.add([&] { ++laterRan; });
  ASSERT_TRUE(gate.waitForWaiters(1));
  single->cancel();
  queue.cancelAll();
  gate.open();
  queue.waitUntilAllFinished();
  EXPECT_EQ(laterRan.load(), 0);
  EXPECT_FALSE(firstSawCancel.load());  // cancelAll does not touch the running one
  EXPECT_TRUE(single->isFinished());
}

TEST(OperationQueue, DestructorWaitsForRunningWorkAndDropsTheRest) {
  std::atomic<int> ran{0};
  std::atomic<bool> started{false};
  std::shared_ptr<Operation> last;
  std::atomic<const Operation*> lastWaiting{nullptr};
  {
    OperationQueue queue(1);
    // The running work lasts until the destructor has dropped the rest (the last one waiting is
    // cancelled then), however slowly the destructor is reached.
    queue.add([&] {
      started = true;
      for (const Operation* waiting = nullptr; waiting == nullptr || !waiting->isCancelled(); waiting = lastWaiting)
        std::this_thread::yield();
      ++ran;
    });
    for (int i = 0; i < 9; ++i) queue.add([&] { ran += 100; });
    last = queue.add([&] { ran += 100; });
    lastWaiting = last.get();
    while (!started) std::this_thread::yield();
  }
  EXPECT_EQ(ran.load(), 1);
}

// A queue whose workers end when idle: the work runs on a worker of its own, in order, and between
// bursts (and after them) the queue keeps no thread; a queue whose workers stay keeps its one.
TEST(OperationQueue, WorkersThatEndWhenIdleLeaveNoThreadBetweenBursts) {
  const std::size_t before = test::threadCount();
  OperationQueue queue(1, "bursts", OperationQueue::Workers::kEndWhenIdle);
  std::vector<int> order;
  std::atomic<bool> onWorker{true};
  for (int burst = 0; burst < 3; ++burst) {
    Gate gate;
    queue.add([&] { gate.wait(); });
    for (int i = 0; i < 3; ++i)
      queue.add([&, i] {
        onWorker = onWorker && queue.isWorkerThread();
        order.push_back(burst * 10 + i);
      });
    ASSERT_TRUE(gate.waitForWaiters(1));
    EXPECT_EQ(test::threadCount(), before + 1) << "one worker while the burst runs";
    gate.open();
    queue.waitUntilAllFinished();
    EXPECT_EQ(test::threadCountSettledAt(before), before) << "burst " << burst << " left its worker";
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
  EXPECT_TRUE(onWorker);

  OperationQueue staying(1, "staying");
  staying.add([] {});
  staying.waitUntilAllFinished();
  EXPECT_EQ(test::threadCount(), before + 1) << "the staying queue's worker waits for more";
}

}  // namespace
}  // namespace zorva
