#pragma once
// Lists of buffers over a test's own bytes (their release does nothing) for the mixers' pulls, and
// an input whose pull a test holds while it removes the input.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "media/base/AudioBuffer.h"
#include "tests/support/ThreadState.h"

namespace zorva::media::testing {

class BufferList {
 public:
  BufferList() { buf_list_init(&head_); }
  BufferList(const BufferList&) = delete;
  BufferList& operator=(const BufferList&) = delete;
  // A buffer of `bytes` at `data`, linked after those added before.
  BufferList& add(void* data, std::size_t bytes) {
    buffers_.push_back(audio_buffer{nullptr, nullptr, static_cast<std::int32_t>(bytes),
                                    static_cast<std::uint8_t*>(data), [](audio_buffer*) {}});
    buf_link_tail(&head_, &buffers_.back());
    return *this;
  }
  audio_buffer* head() { return &head_; }

 private:
  audio_buffer head_;
  std::deque<audio_buffer> buffers_;  // stable addresses
};

// An input whose pull waits, once inside, until the test lets it go, and notes whether its input
// had been removed by then; it fills what it is asked for with `level`.
struct HeldPull {
  std::mutex lock;
  std::condition_variable changed;
  bool inside = false, release = false;
  std::atomic<bool> removed{false};
  bool removed_before_return = false;
  int calls = 0;
  std::int16_t level = 1000;

  static int pull(void* user, audio_buffer* list, audio_buffer*) {
    auto* h = static_cast<HeldPull*>(user);
    std::unique_lock guard(h->lock);
    ++h->calls;
    h->inside = true;
    h->changed.notify_all();
    h->changed.wait(guard, [h] { return h->release; });
    h->removed_before_return = h->removed.load();
    auto* out = reinterpret_cast<std::int16_t*>(list->data);
    for (int i = 0; i < list->length / 2; ++i) out[i] = h->level;
    return list->length;
  }

  // Runs `render` on a thread of its own and, once it is inside the pull, `remove` on another; the
  // pull is let go when the removal has returned (the fault) or waits. Both threads have ended on
  // return.
  void remove_during_pull(const std::function<void()>& render, const std::function<void()>& remove) {
    std::thread renderer(render);
    {
      std::unique_lock guard(lock);
      changed.wait(guard, [this] { return inside; });
    }
    std::atomic<pid_t> remover_tid{0};
    std::thread remover([&] {
      remover_tid = zorva::test::currentThreadId();
      remove();
      removed = true;
    });
    while (remover_tid.load() == 0) std::this_thread::yield();
    while (!removed.load() && !zorva::test::threadAsleep(remover_tid.load())) std::this_thread::yield();
    {
      std::lock_guard guard(lock);
      release = true;
      changed.notify_all();
    }
    renderer.join();
    remover.join();
  }
};

}  // namespace zorva::media::testing
