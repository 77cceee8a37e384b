// The media link's socket layer: the wait on descriptor sets (interruptions, time-outs, errors,
// descriptors of any number) and the filling of a set from a descriptor array.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/net/Sockets.h"

namespace zorva::media {
namespace {

std::vector<int> sorted(std::vector<int> fds) {
  std::sort(fds.begin(), fds.end());
  return fds;
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (const int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_write() {
    ::close(fd[1]);
    fd[1] = -1;
  }
};

TEST(MyFillSet, AddsEveryDescriptorButMinusOneAndGivesTheHighestPlusOne) {
  struct Case {
    const char* name;
    std::vector<int> fds;
    int result;
    std::vector<int> set;
  };
  socket_set set;
  set.add(42);  // left from an earlier fill: every fill starts from an empty set
  for (const Case& c : {
           Case{"none", {}, 0, {}},
           Case{"only unused slots", {-1, -1, -1}, 0, {}},
           Case{"unused slots between", {7, -1, 3, -1}, 8, {3, 7}},
           Case{"highest first", {9, 4}, 10, {4, 9}},
           Case{"a descriptor twice", {5, 5}, 6, {5}},
           Case{"above select's 1024", {1500, 2}, 1501, {2, 1500}},
       }) {
    EXPECT_EQ(my_fill_set(set, c.fds.data(), static_cast<int>(c.fds.size())), c.result) << c.name;
    EXPECT_EQ(sorted(set.descriptors()), c.set) << c.name;
  }
}

TEST(MySelect, LeavesInEachSetOnlyItsReadyDescriptors) {
  Pipe data, quiet, hung;
  ASSERT_EQ(::write(data.fd[1], "x", 1), 1);
  hung.close_write();
  int gone;  // opened after the others, so that none of them takes its number again
  {
    const Pipe closed;
    gone = closed.fd[0];
  }
  struct Case {
    const char* name;
    std::vector<int> read, write;
    int count;  // -1: every descriptor given
    int result;
    std::vector<int> read_after, write_after;
  };
  for (const Case& c : {
           Case{"readable and writable", {data.fd[0], quiet.fd[0]}, {quiet.fd[1]}, -1, 2, {data.fd[0]}, {quiet.fd[1]}},
           Case{"nothing ready", {quiet.fd[0]}, {}, -1, 0, {}, {}},
           Case{"hang-up reads", {hung.fd[0], quiet.fd[0]}, {}, -1, 1, {hung.fd[0]}, {}},
           Case{"at or above the count: not watched", {data.fd[0]}, {}, data.fd[0], 0, {}, {}},
       }) {
    socket_set readable, writable;
    int highest = -1;
    for (const int fd : c.read) readable.add(fd), highest = std::max(highest, fd);
    for (const int fd : c.write) writable.add(fd), highest = std::max(highest, fd);
    EXPECT_EQ(my_select(&readable, &writable, c.count < 0 ? highest + 1 : c.count, 0), c.result) << c.name;
    EXPECT_EQ(sorted(readable.descriptors()), sorted(c.read_after)) << c.name;
    EXPECT_EQ(sorted(writable.descriptors()), sorted(c.write_after)) << c.name;
  }
  socket_set readable;
  readable.add(quiet.fd[0]);
  readable.add(gone);
  errno = 0;
  EXPECT_EQ(my_select(&readable, nullptr, std::max(gone, quiet.fd[0]) + 1, 0), -1);
  EXPECT_EQ(errno, EBADF) << "a descriptor that is not open";
}

// A descriptor numbered past select's bound is waited on like any other.
TEST(MySelect, WaitsOnDescriptorsAboveSelectsBound) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit before = limit;
  if (limit.rlim_cur < 1200) {
    if (limit.rlim_max < 1200) GTEST_SKIP() << "the process may not open descriptors past 1200";
    limit.rlim_cur = 1200;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  Pipe p;
  const int high = ::fcntl(p.fd[0], F_DUPFD_CLOEXEC, 1100);
  ASSERT_GE(high, 1100);
  ASSERT_EQ(::write(p.fd[1], "x", 1), 1);
  const int fds[] = {-1, high};
  socket_set readable;
  const int count = my_fill_set(readable, fds, 2);
  EXPECT_EQ(my_select(&readable, nullptr, count, 0), 1);
  EXPECT_TRUE(readable.has(high));
  ::close(high);
  ::setrlimit(RLIMIT_NOFILE, &before);
}

// SIGUSR1 caught by a handler that only counts, installed without SA_RESTART while a test runs.
class CountedSignal {
 public:
  CountedSignal() {
    caught_ = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { caught_.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous_);
  }
  ~CountedSignal() { sigaction(SIGUSR1, &previous_, nullptr); }
  static int caught() { return caught_.load(); }

 private:
  static inline std::atomic<int> caught_{0};
  struct sigaction previous_ {};
};

// Whether thread `tid` of this process is blocked in poll (the system call under my_select).
bool in_poll(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  if (!(file >> number)) return false;  // "running", or the thread is gone
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

TEST(MySelect, AnInterruptionResumesTheWaitWithTheTimeLeft) {
  if (!std::ifstream("/proc/self/task/" + std::to_string(::gettid()) + "/syscall"))
    GTEST_SKIP() << "no way here to see that a thread waits in poll";
  struct Case {
    const char* name;
    int timeout_ms;
    int interruptions;
    bool write;  // the pipe is written once the last interruption was taken and the wait resumed
    int result;
  };
  for (const Case& c : {
           Case{"no limit", -1, 3, true, 1},
           Case{"time left", 600000, 3, true, 1},
           Case{"time runs out", 300, 1, false, 0},
       }) {
    CountedSignal signal;
    Pipe p;
    socket_set readable;
    readable.add(p.fd[0]);
    const pid_t waiter_tid = ::gettid();
    const pthread_t waiter = ::pthread_self();
    std::atomic<bool> returned{false};
    // Waits until the waiter sits in poll; false once my_select has returned.
    const auto until_waiting = [&] {
      while (!returned.load()) {
        if (in_poll(waiter_tid)) return true;
        std::this_thread::yield();
      }
      return false;
    };
    int sent = 0;
    std::thread interrupter([&] {
      for (; sent < c.interruptions; ++sent) {
        if (!until_waiting()) return;
        const int before = CountedSignal::caught();
        ::pthread_kill(waiter, SIGUSR1);
        while (CountedSignal::caught() == before) std::this_thread::yield();
      }
      if (c.write && until_waiting()) {
        EXPECT_EQ(::write(p.fd[1], "x", 1), 1);
      }
    });
    const int rc = my_select(&readable, nullptr, p.fd[0] + 1, c.timeout_ms);
    const int error = errno;
    returned = true;
    interrupter.join();
    EXPECT_EQ(rc, c.result) << c.name << ", errno " << error;
    EXPECT_EQ(readable.has(p.fd[0]), c.result == 1) << c.name;
    if (c.write) {
      EXPECT_EQ(sent, c.interruptions) << c.name << ": the wait ended before it was interrupted";
    }
  }
}

}  // namespace
}  // namespace zorva::media
