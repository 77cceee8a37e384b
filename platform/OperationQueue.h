#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorva {

// One unit of work on an OperationQueue. A cancelled operation that has not started never runs;
// a running one can read isCancelled() and stop early.
class Operation {
 public:
  bool isCancelled() const { return cancelled_.load(); }
  bool isFinished() const { return finished_.load(); }
  void cancel() { cancelled_ = true; }

 private:
  friend class OperationQueue;
  std::function<void(const Operation&)> work_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
};

// Runs operations on worker threads, at most maxConcurrent at once, in the order they were added.
// A queue of one is serial. Safe to use from any thread. The destructor cancels what has not
// started and waits for what is running.
//
// Workers start when work comes. A queue made with Workers::kEndWhenIdle ends each worker once
// nothing is left waiting (work that comes later starts a new one): a queue that works only now
// and then, such as a call's, keeps no idle thread between its bursts.
class OperationQueue {
 public:
  enum class Workers { kStay, kEndWhenIdle };
  explicit OperationQueue(int maxConcurrent = 1, std::string name = {}, Workers workers = Workers::kStay);
  ~OperationQueue();
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  std::shared_ptr<Operation> add(std::function<void()> work);
  std::shared_ptr<Operation> add(std::function<void(const Operation&)> work);
  void cancelAll();
  // Waits until nothing waits or runs (and, with kEndWhenIdle, until the workers have ended).
  void waitUntilAllFinished();
  std::size_t operationCount() const;
  const std::string& name() const { return name_; }
  // True on one of this queue's worker threads.
  bool isWorkerThread() const;

 private:
  void workerLoop();
  // Joins the workers that ended when idle (lock held; they no longer need it).
  void joinEnded();

  const int maxConcurrent_;
  const std::string name_;
  const Workers workersEnd_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::shared_ptr<Operation>> waiting_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  // Workers that have not ended; and those that ended when idle, to be joined.
  std::size_t live_ = 0;
  std::vector<std::thread::id> ended_;
};

}  // namespace zorva
