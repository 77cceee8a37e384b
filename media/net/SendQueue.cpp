#include "media/net/SendQueue.h"

#include <mutex>
#include <new>

#include "media/base/MutexPool.h"

namespace zorva::media {

output_packet* packet_new(audio_buffer* buffer) {
  if (buffer == nullptr) return nullptr;
  auto* p = new (std::nothrow) output_packet;
  if (p == nullptr) {
    buffer->release(buffer);
    return nullptr;
  }
  p->buffer = buffer;
  return p;
}

void packet_ref(output_packet* p) { p->refs.fetch_add(1); }

void packet_unref(output_packet* p) {
  if (p->refs.fetch_sub(1) != 1) return;
  buf_release(p->buffer);
  delete p;
}

send_queue::send_queue() = default;

send_queue::~send_queue() {
  clear();
  mutex_put(&lock_);
}

int send_queue::push(output_packet* p) {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (!attached_) return -1;
  packet_ref(p);
  packets_.push_back(p);
  return packets_.size() == 1 ? 1 : 0;
}

output_packet* send_queue::head() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return !attached_ || packets_.empty() ? nullptr : packets_.front();
}

void send_queue::pop() {
  output_packet* p = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    if (packets_.empty()) return;
    p = packets_.front();
    packets_.pop_front();
  }
  packet_unref(p);
}

bool send_queue::empty() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return !attached_ || packets_.empty();
}

bool send_queue::attached() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return attached_;
}

void send_queue::attach() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  attached_ = true;
}

void send_queue::detach() {
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    attached_ = false;
  }
  clear();
}

void send_queue::clear() {
  std::deque<output_packet*> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    dropped.swap(packets_);
  }
  for (auto* p : dropped) packet_unref(p);
}

}  // namespace zorva::media
