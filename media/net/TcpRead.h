#pragma once

#include <cstdint>
#include <vector>

#include "media/base/AudioBuffer.h"

// The TCP frame being read: the link's byte stream as it came, not yet cut into packets. Bytes
// are kept as they came and decrypted only as packets are cut (channel::my_read), one at a time,
// so that keying the receive cipher between two packets (the key answer is the last packet in
// clear) applies to exactly the bytes that follow it.
namespace zorva::media {

class tcp_frame_read {
 public:
  void feed(const std::uint8_t* data, std::size_t length);
  void reset();
  std::size_t buffered() const { return raw_.size() - pos_; }

 private:
  friend class channel;
  std::vector<std::uint8_t> raw_;
  std::size_t pos_ = 0;    // start of the packet being cut
  std::size_t plain_ = 0;  // bytes from pos_ already decrypted
};

}  // namespace zorva::media
