#include "platform/RunLoop.h"

#include <asio/post.hpp>

#include <condition_variable>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace zorva {

namespace {

thread_local RunLoop* tCurrentLoop = nullptr;
thread_local std::unique_ptr<RunLoop> tOwnedLoop;
std::atomic<RunLoop*> gMainLoop{nullptr};

}  // namespace

// ---- Timer ----

Timer::Timer(Duration interval, bool repeats, Action action)
    : interval_(interval), repeats_(repeats), action_(std::move(action)) {}

Timer::Timer(TimePoint fireDate, Duration interval, bool repeats, Action action)
    : interval_(interval), repeats_(repeats), action_(std::move(action)) {
  fireDate_ = fireDate.time_since_epoch().count();
  dated_ = true;
}

TimePoint Timer::fireDate() const { return TimePoint(Duration(fireDate_.load())); }

void Timer::setFireDate(TimePoint date) {
  if (!isValid()) return;
  if (loop_ != nullptr) {
    loop_->moveTimer(*this, date);
    return;
  }
  fireDate_ = date.time_since_epoch().count();
  dated_ = true;
}

void Timer::fire() {
  if (!isValid()) return;
  auto self = shared_from_this();
  action_(*this);
  if (!repeats_) invalidate();
}

void Timer::invalidate() {
  if (!valid_.exchange(false)) return;
  if (loop_ != nullptr) loop_->removeTimer(*this);
}

// ---- RunLoopRef ----

bool RunLoopRef::post(std::function<void()> task) const {
  if (!anchor_) return false;
  std::lock_guard lock(anchor_->mutex);
  if (anchor_->loop == nullptr) return false;
  anchor_->loop->post(std::move(task));
  return true;
}

bool RunLoopRef::alive() const {
  if (!anchor_) return false;
  std::lock_guard lock(anchor_->mutex);
  return anchor_->loop != nullptr;
}

// ---- RunLoop ----

// Threads blocked in perform(task, true). Held apart from the loop, so a thread released by the
// loop's end never touches the loop again, and a task left queued by a released thread never runs.
struct RunLoop::Waiters {
  enum class State { queued, running, done, abandoned };
  struct Wait {
    State state = State::queued;
  };

  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  std::set<Wait*> waiting;

  // Ends every wait whose task has not started with a failure; later waits fail at once.
  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
      for (Wait* wait : waiting) {
        if (wait->state == State::queued) wait->state = State::abandoned;
      }
    }
    changed.notify_all();
  }
  void reopen() {
    std::lock_guard lock(mutex);
    closed = false;
  }
};

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), wakeTimer_(io_), waiters_(std::make_shared<Waiters>()) {
  anchor_->loop = this;
  thread_ = std::this_thread::get_id();
  if (tCurrentLoop == nullptr) tCurrentLoop = this;
}

RunLoop::~RunLoop() {
  waiters_->close();
  {
    // Waits for a post through a RunLoopRef that is under way, and turns away later ones.
    std::lock_guard lock(anchor_->mutex);
    anchor_->loop = nullptr;
  }
  if (tCurrentLoop == this) tCurrentLoop = nullptr;
  RunLoop* self = this;
  gMainLoop.compare_exchange_strong(self, nullptr);
  std::vector<std::shared_ptr<Timer>> timers;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, entry] : entries_) {
      if (entry.timer) timers.push_back(entry.timer);
    }
    entries_.clear();
    keysById_.clear();
    posted_.clear();
  }
  for (auto& timer : timers) {
    timer->valid_ = false;
    timer->loop_ = nullptr;
  }
}

RunLoop& RunLoop::current() {
  if (tCurrentLoop == nullptr) {
    tOwnedLoop = std::make_unique<RunLoop>();
    tCurrentLoop = tOwnedLoop.get();
  }
  return *tCurrentLoop;
}

RunLoop* RunLoop::main() { return gMainLoop.load(); }

void RunLoop::setMain(RunLoop* loop) { gMainLoop = loop; }

bool RunLoop::isMainThread() {
  RunLoop* loop = gMainLoop.load();
  return loop != nullptr && loop->isLoopThread();
}

void RunLoop::bindToCurrentThread() {
  thread_ = std::this_thread::get_id();
  tCurrentLoop = this;
}

bool RunLoop::isLoopThread() const { return thread_.load() == std::this_thread::get_id(); }

std::uint64_t RunLoop::insert(TimePoint due, Entry entry) {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    Key key{due, id};
    entries_.emplace(key, std::move(entry));
    keysById_.emplace(id, key);
  }
  if (!isLoopThread()) wakeUp();
  return id;
}

void RunLoop::post(Task task, const void* target, std::string action) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(Posted{clock_->now(), Entry{std::move(task), target, std::move(action), nullptr}});
  }
  if (!isLoopThread()) wakeUp();
}

void RunLoop::performAfter(Duration delay, Task task, const void* target, std::string action) {
  insert(clock_->now() + delay, Entry{std::move(task), target, std::move(action), nullptr});
}

void RunLoop::cancel(const void* target) {
  std::lock_guard lock(mutex_);
  std::erase_if(posted_, [&](const Posted& p) { return p.entry.target == target; });
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.timer && it->second.target == target) {
      keysById_.erase(it->first.second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void RunLoop::cancel(const void* target, std::string_view action) {
  std::lock_guard lock(mutex_);
  std::erase_if(posted_, [&](const Posted& p) { return p.entry.target == target && p.entry.action == action; });
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.timer && it->second.target == target && it->second.action == action) {
      keysById_.erase(it->first.second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(Duration interval, bool repeats, Timer::Action action) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(action));
  addTimer(timer);
  return timer;
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  if (!timer->isValid() || timer->loop_ != nullptr) return;
  timer->loop_ = this;
  TimePoint due = timer->dated_.exchange(false) ? timer->fireDate() : clock_->now() + timer->interval_;
  timer->fireDate_ = due.time_since_epoch().count();
  timer->entryId_ = insert(due, Entry{nullptr, nullptr, {}, timer});
}

void RunLoop::moveTimer(Timer& timer, TimePoint date) {
  {
    std::lock_guard lock(mutex_);
    // The pending tick goes, whichever entry holds it; a timer in its own action has none yet
    // (a repeating one has its next one already).
    auto found = keysById_.find(timer.entryId_);
    if (found != keysById_.end()) {
      auto entry = entries_.find(found->second);
      if (entry != entries_.end() && entry->second.timer.get() == &timer) entries_.erase(entry);
      keysById_.erase(found);
    }
    if (!timer.isValid()) return;
    timer.fireDate_ = date.time_since_epoch().count();
    const std::uint64_t id = nextId_++;
    Key key{date, id};
    entries_.emplace(key, Entry{nullptr, nullptr, {}, timer.shared_from_this()});
    keysById_.emplace(id, key);
    timer.entryId_ = id;
  }
  if (!isLoopThread()) wakeUp();
}

void RunLoop::removeTimer(Timer& timer) {
  std::lock_guard lock(mutex_);
  auto found = keysById_.find(timer.entryId_);
  if (found == keysById_.end()) return;
  auto entry = entries_.find(found->second);
  if (entry != entries_.end() && entry->second.timer.get() == &timer) entries_.erase(entry);
  keysById_.erase(found);
}

void RunLoop::rescheduleTimer(Timer& timer, TimePoint from) {
  // The next date keeps the period's phase; dates missed while the loop was busy are skipped.
  TimePoint now = clock_->now();
  Duration period = timer.interval_.count() > 0 ? timer.interval_ : Duration(1);
  TimePoint next = from + period;
  if (next <= now) next += ((now - next) / period + 1) * period;
  timer.fireDate_ = next.time_since_epoch().count();
  std::lock_guard lock(mutex_);
  std::uint64_t id = nextId_++;
  Key key{next, id};
  entries_.emplace(key, Entry{nullptr, nullptr, {}, timer.shared_from_this()});
  keysById_.emplace(id, key);
  timer.entryId_ = id;
}

namespace {
// The time by which timed work must have been due to run in the current batch of run() (see there);
// set for one runOneDue call, so work it runs (a nested runUntil) is not bound by it.
thread_local std::optional<TimePoint> t_batchHorizon;
}  // namespace

bool RunLoop::runOneDue() {
  const std::optional<TimePoint> horizon = std::exchange(t_batchHorizon, std::nullopt);
  Entry entry;
  TimePoint due;
  {
    std::lock_guard lock(mutex_);
    auto first = entries_.begin();
    bool timedDue = first != entries_.end() && first->first.first <= clock_->now() &&
                    (!horizon || first->first.first <= *horizon);
    if (!posted_.empty() && (!timedDue || posted_.front().postedAt <= first->first.first)) {
      entry = std::move(posted_.front().entry);
      posted_.pop_front();
    } else if (timedDue) {
      due = first->first.first;
      entry = std::move(first->second);
      keysById_.erase(first->first.second);
      entries_.erase(first);
    } else {
      return false;
    }
  }
  if (entry.timer) {
    auto timer = entry.timer;
    if (!timer->isValid()) return true;
    if (timer->repeats_) rescheduleTimer(*timer, due);
    timer->action_(*timer);
    if (!timer->repeats_) timer->invalidate();
  } else if (entry.task) {
    entry.task();
  }
  return true;
}

std::size_t RunLoop::runUntilIdle() {
  bindToCurrentThread();
  std::size_t count = 0;
  for (;;) {
    std::size_t before = count;
    if (io_.stopped()) io_.restart();
    count += io_.poll();
    while (runOneDue()) ++count;
    if (count == before) break;
  }
  return count;
}

void RunLoop::armWakeTimer() {
  std::optional<TimePoint> next;
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) {
      next = clock_->now();
    } else if (!entries_.empty()) {
      next = entries_.begin()->first.first;
    }
  }
  // A wait already armed for the same time or earlier is kept: re-arming cancels it, and the
  // cancelled wait's handler would end the next wait at once, so the loop would spin until the
  // due time. An armed wait that is no longer needed only costs one turn when it fires.
  if (!next) return;
  auto wait = *next - clock_->now();
  if (wait < Duration::zero()) wait = Duration::zero();
  const auto at = asio::steady_timer::clock_type::now() + wait;
  if (wakeArmed_ && wakeTimer_.expiry() <= at) return;
  wakeTimer_.expires_at(at);
  wakeArmed_ = true;
  wakeTimer_.async_wait([this](const std::error_code& error) {
    if (error != asio::error::operation_aborted) wakeArmed_ = false;
  });
}

void RunLoop::run() {
  bindToCurrentThread();
  stopped_ = false;
  waiters_->reopen();
  if (io_.stopped()) io_.restart();
  auto guard = asio::make_work_guard(io_);
  while (!stopped_) {
    // Sockets get a turn after every batch of due work, so a busy queue cannot starve them. Timed
    // work is what was due when the batch began: a repeating timer whose action outlasts its
    // interval is due again at once, and would otherwise keep the wait hooks (the window's events
    // and repaints) from ever running.
    int batch = 0;
    const TimePoint horizon = clock_->now();
    const auto runOneDueByHorizon = [&] {
      t_batchHorizon = horizon;
      return runOneDue();
    };
    while (!stopped_ && runOneDueByHorizon()) {
      if (++batch == 64) {
        batch = 0;
        io_.poll();
      }
    }
    if (stopped_) break;
    armWakeTimer();
    if (waitHooks_.beforeWait) waitHooks_.beforeWait();
    io_.run_one();
    if (waitHooks_.afterWait) waitHooks_.afterWait();
  }
  wakeTimer_.cancel();
  wakeArmed_ = false;
  io_.poll();
}

void RunLoop::stop() {
  stopped_ = true;
  waiters_->close();
  wakeUp();
}

void RunLoop::wakeUp() {
  if (!wakePending_.exchange(true)) {
    asio::post(io_, [this] { wakePending_ = false; });
  }
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  bindToCurrentThread();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return predicate();
    if (runUntilIdle() == 0) {
      if (io_.stopped()) io_.restart();
      io_.run_one_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

bool RunLoop::perform(Task task, bool wait) {
  if (isLoopThread() && wait) {
    task();
    return true;
  }
  if (!wait) {
    post(std::move(task));
    return true;
  }
  using State = Waiters::State;
  const auto waiters = waiters_;
  const auto pending = std::make_shared<Waiters::Wait>();
  const RunLoopRef loop = ref();
  std::unique_lock lock(waiters->mutex);
  if (waiters->closed) return false;
  // Counted among the waits before the lock is let go: a close() from here on abandons it.
  waiters->waiting.insert(pending.get());
  // Posted without the waiters' lock, which the loop's thread takes first: woken by the post, it
  // would otherwise wait for this thread to get to its wait, a round of thread switches each time.
  // Through the anchor, so a loop going away meanwhile turns the task away; one that stopped keeps
  // it, and it does nothing once the wait is abandoned.
  lock.unlock();
  loop.post([waiters, pending, &task] {
    {
      std::lock_guard guard(waiters->mutex);
      if (pending->state != State::queued) return;
      pending->state = State::running;
    }
    struct Finish {
      Waiters& waiters;
      Waiters::Wait& wait;
      ~Finish() {
        {
          std::lock_guard guard(waiters.mutex);
          wait.state = State::done;
        }
        waiters.changed.notify_all();
      }
    } finish{*waiters, *pending};
    task();
  });
  lock.lock();
  waiters->changed.wait(lock, [&] { return pending->state == State::done || pending->state == State::abandoned; });
  waiters->waiting.erase(pending.get());
  return pending->state == State::done;
}

bool RunLoop::performOnMain(Task task, bool wait) {
  RunLoop* loop = main();
  if (loop == nullptr) loop = &current();
  return loop->perform(std::move(task), wait);
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return posted_.size() + entries_.size();
}

}  // namespace zorva
