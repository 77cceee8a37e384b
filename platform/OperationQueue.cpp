#include "platform/OperationQueue.h"

#include <algorithm>

namespace zorva {

OperationQueue::OperationQueue(int maxConcurrent, std::string name, Workers workers)
    : maxConcurrent_(std::max(1, maxConcurrent)), name_(std::move(name)), workersEnd_(workers) {}

OperationQueue::~OperationQueue() {
  cancelAll();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

std::shared_ptr<Operation> OperationQueue::add(std::function<void()> work) {
  return add([work = std::move(work)](const Operation&) { work(); });
}

std::shared_ptr<Operation> OperationQueue::add(std::function<void(const Operation&)> work) {
  auto operation = std::make_shared<Operation>();
  operation->work_ = std::move(work);
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(operation);
    joinEnded();
    // Workers are started lazily, one per operation that could run now, up to the limit.
    if (live_ < static_cast<std::size_t>(maxConcurrent_) && live_ < waiting_.size() + running_) {
      workers_.emplace_back([this] { workerLoop(); });
      ++live_;
    }
  }
  wake_.notify_one();
  return operation;
}

void OperationQueue::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (workersEnd_ == Workers::kEndWhenIdle && waiting_.empty()) {
      // Nothing left for it: the worker ends (joined by the next add, a wait or the destructor).
      --live_;
      ended_.push_back(std::this_thread::get_id());
      if (running_ == 0 && live_ == 0) idle_.notify_all();
      return;
    }
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) {
      if (stopping_) return;
      continue;
    }
    auto operation = std::move(waiting_.front());
    waiting_.pop_front();
    if (operation->isCancelled()) {
      operation->finished_ = true;
      if (waiting_.empty() && running_ == 0) idle_.notify_all();
      continue;
    }
    ++running_;
    lock.unlock();
    operation->work_(*operation);
    operation->work_ = nullptr;
    operation->finished_ = true;
    lock.lock();
    --running_;
    if (waiting_.empty() && running_ == 0) idle_.notify_all();
  }
}

void OperationQueue::cancelAll() {
  std::lock_guard lock(mutex_);
  for (auto& operation : waiting_) {
    operation->cancel();
    operation->finished_ = true;
  }
  waiting_.clear();
  if (running_ == 0) idle_.notify_all();
}

void OperationQueue::waitUntilAllFinished() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] {
    return waiting_.empty() && running_ == 0 && (workersEnd_ == Workers::kStay || live_ == 0);
  });
  joinEnded();
}

void OperationQueue::joinEnded() {
  for (const auto id : ended_) {
    const auto it = std::find_if(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == id; });
    if (it == workers_.end()) continue;
    it->join();
    workers_.erase(it);
  }
  ended_.clear();
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(mutex_);
  return waiting_.size() + running_;
}

bool OperationQueue::isWorkerThread() const {
  std::lock_guard lock(mutex_);
  auto self = std::this_thread::get_id();
  return std::any_of(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == self; });
}

}  // namespace zorva
