#pragma once
// A bit writer for hand-built AAC streams (tests and benchmarks), and ADTS framing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorva::aac::test {

class BitWriter {
 public:
  BitWriter& put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) put_bit((value >> i) & 1u);
    return *this;
  }
  BitWriter& align() {
    while (bit_ != 0) put_bit(0);
    return *this;
  }
  BitWriter& bytes(const std::vector<uint8_t>& b) {
    for (uint8_t v : b) put(v, 8);
    return *this;
  }
  [[nodiscard]] size_t bit_count() const { return 8 * data_.size() - (bit_ ? 8 - bit_ : 0); }
  [[nodiscard]] std::vector<uint8_t> data() const { return data_; }

 private:
  void put_bit(uint32_t b) {
    if (bit_ == 0) data_.push_back(0);
    if (b) data_.back() = static_cast<uint8_t>(data_.back() | (0x80 >> bit_));
    bit_ = (bit_ + 1) & 7;
  }
  std::vector<uint8_t> data_;
  int bit_ = 0;
};

// One ADTS frame (no CRC) around `payload`.
inline std::vector<uint8_t> adts_frame(const std::vector<uint8_t>& payload, int profile = 1, int sf_index = 4,
                                       int channels = 2, int raw_blocks = 0) {
  BitWriter w;
  const uint32_t length = static_cast<uint32_t>(payload.size() + 7);
  w.put(0xFFF, 12).put(0, 1).put(0, 2).put(1, 1);                    // sync, id, layer, no CRC
  w.put(static_cast<uint32_t>(profile), 2).put(static_cast<uint32_t>(sf_index), 4).put(0, 1);
  w.put(static_cast<uint32_t>(channels), 3).put(0, 1).put(0, 1);     // channels, original, home
  w.put(0, 1).put(0, 1).put(length, 13).put(0x7FF, 11).put(static_cast<uint32_t>(raw_blocks), 2);
  w.bytes(payload);
  return w.data();
}

}  // namespace zorva::aac::test
