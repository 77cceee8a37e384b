#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "media/base/AudioBuffer.h"

// Packets waiting to be written on one link. One packet may wait in the queues of two UDP links
// and in the resend cache at once; it is freed with its last reference.
namespace zorva::media {

struct output_packet {
  std::atomic<std::int32_t> refs{1};  // the creator's
  audio_buffer* buffer = nullptr;     // the packet's bytes
};

// A packet holding buffer (ownership passes); nullptr without memory (the buffer is released).
output_packet* packet_new(audio_buffer* buffer);
void packet_ref(output_packet* p);
void packet_unref(output_packet* p);  // nullptr: nothing

// The send queue of one link. Link i queues on node max(i-1, 0) of its packets (index), so that
// the two UDP links can hold the same packet at once; index -1 is detached and refuses pushes.
class socket_buf_list {
 public:
  socket_buf_list();
  ~socket_buf_list();
  socket_buf_list(const socket_buf_list&) = delete;
  socket_buf_list& operator=(const socket_buf_list&) = delete;

  // Queues p with a reference of its own: 1 when the queue was empty (wake the writer), 0
  // otherwise, -1 when detached.
  int packet_push(output_packet* p);
  // The oldest packet (the queue keeps its reference), or nullptr when empty or detached.
  output_packet* packet_head();
  // Unlinks p, or the oldest packet when p is nullptr, and returns it with the queue's reference,
  // which the caller drops; nullptr when it is not queued.
  output_packet* packet_pop(output_packet* p = nullptr);
  // Unlinks every queued packet and drops the queue's references.
  void buflist_clear();
  // Refuses further pushes, then clears the queue.
  void buflist_detach();
  // Accepts pushes again, on node index (0 or 1).
  void attach(int index);
  int index();
  bool attached() { return index() >= 0; }
  bool empty();

 private:
  std::int32_t lock_ = 0;
  int index_ = -1;
  std::deque<output_packet*> packets_;
};

}  // namespace zorva::media
