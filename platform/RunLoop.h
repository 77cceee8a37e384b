#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Clock.h"

namespace zorva {

class RunLoop;

// A handle that posts to a run loop only while the loop exists: work that finishes on another
// thread after its loop is gone is dropped instead of touching freed memory.
class RunLoopRef {
 public:
  RunLoopRef() = default;
  // False when the loop is gone (the task is dropped).
  bool post(std::function<void()> task) const;
  bool alive() const;

 private:
  friend class RunLoop;
  struct Anchor {
    std::mutex mutex;
    RunLoop* loop = nullptr;
  };
  explicit RunLoopRef(std::shared_ptr<Anchor> anchor) : anchor_(std::move(anchor)) {}
  std::shared_ptr<Anchor> anchor_;
};

// A one-shot or repeating timer scheduled on a run loop. The loop keeps a valid timer alive;
// the action runs on the loop's thread. Every member is safe to call from any thread.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Action = std::function<void(Timer&)>;

  Timer(Duration interval, bool repeats, Action action);
  // A timer whose first tick, once it is added to a loop, is at fireDate (the later ones follow
  // by the interval) instead of one interval after the adding.
  Timer(TimePoint fireDate, Duration interval, bool repeats, Action action);

  // Runs the action now. A repeating timer keeps its schedule; a one-shot timer is invalidated.
  void fire();
  // Stops the timer for good: once this returns on the loop's thread, the action never runs again.
  void invalidate();
  bool isValid() const { return valid_.load(); }
  Duration interval() const { return interval_; }
  TimePoint fireDate() const;
  // Moves the next tick to date; a date already past ticks at the loop's next turn. A timer not
  // on a loop keeps the date for its first tick. Nothing for an invalidated timer.
  void setFireDate(TimePoint date);

 private:
  friend class RunLoop;

  const Duration interval_;
  const bool repeats_;
  Action action_;
  std::atomic<bool> valid_{true};
  std::atomic<TimePoint::rep> fireDate_{0};
  std::atomic<bool> dated_{false};  // fireDate_ holds the first tick's date for addTimer
  RunLoop* loop_ = nullptr;
  std::uint64_t entryId_ = 0;
};

// A per-thread loop of posted work, delayed performs and timers, driving an asio::io_context
// for sockets. Time is read from the loop's Clock, so a ManualClock makes every delay testable.
// post, performAfter, cancel and addTimer may be called from any thread; the work runs on the
// thread that runs the loop.
class RunLoop {
 public:
  using Task = std::function<void()>;

  explicit RunLoop(std::shared_ptr<Clock> clock = Clock::system());
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The loop bound to the calling thread; a thread without one gets its own on first use.
  static RunLoop& current();
  // The main loop, or null when none is set.
  static RunLoop* main();
  static void setMain(RunLoop* loop);
  static bool isMainThread();

  // Makes the calling thread this loop's thread (run() and runUntilIdle() do this too).
  void bindToCurrentThread();
  bool isLoopThread() const;

  const std::shared_ptr<Clock>& clock() const { return clock_; }
  RunLoopRef ref() const { return RunLoopRef(anchor_); }
  asio::io_context& io() { return io_; }

  // Queues a task for a later turn of the loop. The target and action name only serve cancel().
  void post(Task task, const void* target = nullptr, std::string action = {});
  void performAfter(Duration delay, Task task, const void* target = nullptr, std::string action = {});
  // Drops every pending perform of a target, or of a target and action.
  void cancel(const void* target);
  void cancel(const void* target, std::string_view action);

  std::shared_ptr<Timer> scheduleTimer(Duration interval, bool repeats, Timer::Action action);
  void addTimer(const std::shared_ptr<Timer>& timer);

  // Runs on this loop's thread: inline when already there and waiting, otherwise queued.
  // With wait, the caller blocks until the task has run and gets true; it gets false without the
  // task having run when the loop stops or is destroyed first (or is stopped already).
  bool perform(Task task, bool wait);
  static bool performOnMain(Task task, bool wait);

  // Runs until stop(). Blocks between events; sockets on io() are served too.
  void run();
  void stop();
  // Runs everything that is due now (posted work, due timers, ready socket handlers), without blocking.
  // Returns how many tasks and handlers ran.
  std::size_t runUntilIdle();
  // Runs until the predicate holds or the real time-out passes; returns the predicate's last value.
  bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  // Interrupts a blocking run() so it reads the clock again (used after moving a ManualClock).
  void wakeUp();

  std::size_t pendingCount() const;

  // Hooks around run()'s wait, for an event source this loop drives itself (a toolkit's main
  // context): beforeWait arms watchers on io(), afterWait serves what became ready. Loop thread only.
  struct WaitHooks {
    std::function<void()> beforeWait;
    std::function<void()> afterWait;
  };
  void setWaitHooks(WaitHooks hooks) { waitHooks_ = std::move(hooks); }

 private:
  struct Entry {
    Task task;
    const void* target = nullptr;
    std::string action;
    std::shared_ptr<Timer> timer;
  };
  using Key = std::pair<TimePoint, std::uint64_t>;

  std::uint64_t insert(TimePoint due, Entry entry);
  void removeTimer(Timer& timer);
  void rescheduleTimer(Timer& timer, TimePoint from);
  void moveTimer(Timer& timer, TimePoint date);
  bool runOneDue();
  void armWakeTimer();

  friend class Timer;

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<RunLoopRef::Anchor> anchor_ = std::make_shared<RunLoopRef::Anchor>();
  asio::io_context io_;
  asio::steady_timer wakeTimer_;
  mutable std::mutex mutex_;
  // Work due now, in posting order; delayed work and timers ordered by due time.
  struct Posted {
    TimePoint postedAt;
    Entry entry;
  };
  std::deque<Posted> posted_;
  std::map<Key, Entry> entries_;
  std::map<std::uint64_t, Key> keysById_;
  std::uint64_t nextId_ = 1;
  struct Waiters;
  std::shared_ptr<Waiters> waiters_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> wakePending_{false};
  bool wakeArmed_ = false;  // loop thread only
  std::atomic<std::thread::id> thread_;
  WaitHooks waitHooks_;
};

}  // namespace zorva
