#include "media/net/TcpRead.h"

#include <cstring>

#include "media/net/Channel.h"
#include "media/protocol/Decoder.h"

namespace zorva::media {
void tcp_frame_read::feed(const std::uint8_t* data, std::size_t length) {
  if (pos_ > 0 && pos_ == raw_.size()) {
    raw_.clear();
    pos_ = 0;
    plain_ = 0;
  }
  raw_.insert(raw_.end(), data, data + length);
}

void tcp_frame_read::reset() {
  raw_.clear();
  pos_ = 0;
  plain_ = 0;
}

channel::read_result channel::my_read(tcp_frame_read& frame, link_rc4& cipher, audio_buffer** packet) {
  *packet = nullptr;
  auto& raw = frame.raw_;
  // Decrypts the packet being cut up to count bytes from its start, once the cipher is keyed.
  const auto decrypt_to = [&](std::size_t count) {
    if (frame.plain_ >= count) return;
    if (cipher.keyed()) cipher.apply(raw.data() + frame.pos_ + frame.plain_, count - frame.plain_);
    frame.plain_ = count;
  };
  if (frame.buffered() < 4) return read_result::more;
  decrypt_to(4);
  const std::int32_t length = proto_stream_packet_length(raw.data() + frame.pos_);
  if (length < 0) return read_result::broken;
  const auto need = static_cast<std::size_t>(length);
  if (frame.buffered() < need) return read_result::more;
  decrypt_to(need);
  audio_buffer* b = buf_alloc2(length);
  if (b == nullptr) return read_result::no_memory;
  std::memcpy(b->data, raw.data() + frame.pos_, need);
  frame.pos_ += need;
  frame.plain_ = 0;
  // Keep the kept bytes small: drop what was taken once it is most of the store.
  if (frame.pos_ > 65536 && frame.pos_ * 2 > raw.size()) {
    raw.erase(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(frame.pos_));
    frame.pos_ = 0;
  }
  *packet = b;
  return read_result::packet;
}

}  // namespace zorva::media
