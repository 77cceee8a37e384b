#include "media/net/TcpFramer.h"

#include <cstring>

#include "media/protocol/Decoder.h"

namespace zorva::media {

void tcp_framer::feed(const std::uint8_t* data, std::size_t length) {
  if (pos_ > 0 && pos_ == raw_.size()) {
    raw_.clear();
    pos_ = 0;
    plain_ = 0;
  }
  raw_.insert(raw_.end(), data, data + length);
}

void tcp_framer::reset() {
  raw_.clear();
  pos_ = 0;
  plain_ = 0;
}

void tcp_framer::decrypt_to(link_rc4& cipher, std::size_t count) {
  if (plain_ >= count) return;
  if (cipher.keyed()) cipher.apply(raw_.data() + pos_ + plain_, count - plain_);
  plain_ = count;
}

tcp_framer::result tcp_framer::next(link_rc4& cipher, audio_buffer** packet) {
  *packet = nullptr;
  if (buffered() < 4) return result::more;
  decrypt_to(cipher, 4);
  const std::int32_t length = proto_stream_packet_length(raw_.data() + pos_);
  if (length < 0) return result::broken;
  const auto need = static_cast<std::size_t>(length);
  if (buffered() < need) return result::more;
  decrypt_to(cipher, need);
  audio_buffer* b = buf_alloc2(length);
  if (b == nullptr) return result::no_memory;
  std::memcpy(b->data, raw_.data() + pos_, need);
  pos_ += need;
  plain_ = 0;
  // Keep the kept bytes small: drop what was taken once it is most of the store.
  if (pos_ > 65536 && pos_ * 2 > raw_.size()) {
    raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
  *packet = b;
  return result::packet;
}

}  // namespace zorva::media
