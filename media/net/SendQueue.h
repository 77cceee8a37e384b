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
void packet_unref(output_packet* p);

class send_queue {
 public:
  send_queue();
  ~send_queue();
  send_queue(const send_queue&) = delete;
  send_queue& operator=(const send_queue&) = delete;

  // Queues p with a reference of its own: 1 when the queue was empty (wake the writer), 0
  // otherwise, -1 when detached.
  int push(output_packet* p);
  // The oldest packet (the queue keeps its reference), or nullptr.
  output_packet* head();
  // Unlinks the oldest packet and drops the queue's reference.
  void pop();
  bool empty();
  void attach();
  // Refuses further pushes and drops every queued packet.
  void detach();
  void clear();
  bool attached();

 private:
  std::int32_t lock_ = 0;
  bool attached_ = false;
  std::deque<output_packet*> packets_;
};

}  // namespace zorva::media
