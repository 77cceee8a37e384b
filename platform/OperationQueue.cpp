#include "platform/OperationQueue.h"

#include <algorithm>

namespace zorva {

OperationQueue::OperationQueue(int maxConcurrent, std::string name)
    : maxConcurrent_(std::max(1, maxConcurrent)), name_(std::move(name)) {}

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
    // Workers are started lazily, one per operation that could run now, up to the limit.
    if (workers_.size() < static_cast<std::size_t>(maxConcurrent_) && workers_.size() < waiting_.size() + running_) {
      workers_.emplace_back([this] { workerLoop(); });
    }
  }
  wake_.notify_one();
  return operation;
}

void OperationQueue::workerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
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
  idle_.wait(lock, [this] { return waiting_.empty() && running_ == 0; });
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
