#include "media/net/SendQueue.h"

#include <algorithm>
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
  if (p == nullptr || p->refs.fetch_sub(1) != 1) return;
  buf_release(p->buffer);
  delete p;
}

socket_buf_list::socket_buf_list() = default;

socket_buf_list::~socket_buf_list() {
  buflist_clear();
  mutex_put(&lock_);
}

int socket_buf_list::packet_push(output_packet* p) {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (index_ < 0) return -1;
  packet_ref(p);
  packets_.push_back(p);
  return packets_.size() == 1 ? 1 : 0;
}

output_packet* socket_buf_list::packet_head() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return index_ < 0 || packets_.empty() ? nullptr : packets_.front();
}

output_packet* socket_buf_list::packet_pop(output_packet* p) {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  if (packets_.empty()) return nullptr;
  if (p == nullptr) {
    p = packets_.front();
    packets_.pop_front();
    return p;
  }
  const auto at = std::find(packets_.begin(), packets_.end(), p);
  if (at == packets_.end()) return nullptr;
  packets_.erase(at);
  return p;
}

bool socket_buf_list::empty() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return index_ < 0 || packets_.empty();
}

int socket_buf_list::index() {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  return index_;
}

void socket_buf_list::attach(int index) {
  std::lock_guard<std::mutex> lock(mutex_get(&lock_));
  index_ = index;
}

void socket_buf_list::buflist_detach() {
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    index_ = -1;
  }
  buflist_clear();
}

void socket_buf_list::buflist_clear() {
  std::deque<output_packet*> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_get(&lock_));
    dropped.swap(packets_);
  }
  for (auto* p : dropped) packet_unref(p);
}

}  // namespace zorva::media
