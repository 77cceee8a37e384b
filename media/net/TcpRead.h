#pragma once

#include <cstdint>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/net/LinkCipher.h"

// Cuts the TCP link's byte stream into packets. Bytes are kept as they came and decrypted only
// as packets are taken, one at a time, so that keying the receive cipher between two packets
// (the key answer is the last packet in clear) applies to exactly the bytes that follow it.
namespace zorva::media {

class tcp_framer {
 public:
  enum class result { packet, more, broken, no_memory };

  void feed(const std::uint8_t* data, std::size_t length);
  // The next complete packet (a new buffer the caller releases), decrypted with cipher when it is
  // keyed; more when it has not all come yet; broken when its length cannot be right, no_memory
  // when its buffer cannot be made (either way the link must be broken).
  result next(link_rc4& cipher, audio_buffer** packet);
  void reset();
  std::size_t buffered() const { return raw_.size() - pos_; }

 private:
  void decrypt_to(link_rc4& cipher, std::size_t count);
  std::vector<std::uint8_t> raw_;
  std::size_t pos_ = 0;    // start of the packet being cut
  std::size_t plain_ = 0;  // bytes from pos_ already decrypted
};

}  // namespace zorva::media
