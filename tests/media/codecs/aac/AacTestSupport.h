#pragma once
// Test helpers for the AAC decoder: a bit writer for hand-built streams, the generated test
// table set, and decoder set-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacState.h"
#include "media/codecs/aac/AacTableFile.h"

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

// The generated test table set, loaded once.
inline const AacTables& test_tables() {
  static const std::unique_ptr<const AacTables> tables = [] {
    AacTableLoad load = load_aac_tables_file(std::string(ZORVA_TEST_DATA_DIR) + "/codecs/aac_test_tables.txt");
    if (!load.tables) ADD_FAILURE() << load.error;
    return std::move(load.tables);
  }();
  return *tables;
}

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

// A decoder state with its external structure and a stereo output buffer.
struct Decoder {
  std::vector<uint64_t> memory;  // 8-byte aligned storage for the state
  tPVMP4AudioDecoderExternal ext{};
  std::vector<int16_t> pcm = std::vector<int16_t>(4096, 0);

  explicit Decoder(bool sbr = false) {
    memory.assign((PVMP4AudioDecoderGetMemRequirements() + 7) / 8, 0);
    ext.outputChannels = 2;
    ext.maxInputLength = 1536;
    ext.sbrEnabled = sbr ? 1 : 0;
    ext.outputSamples = pcm.data();
    ext.outputSamples2 = pcm.data() + 2048;
    EXPECT_EQ(PVMP4AudioDecoderInitLibrary(&ext, state(), &test_tables()), 0);
  }
  void* state() { return memory.data(); }
  tDec_Int_File& s() { return *static_cast<tDec_Int_File*>(state()); }
  int32_t decode(const std::vector<uint8_t>& input) {
    ext.inputData = input.data();
    ext.inputLength = static_cast<int32_t>(input.size());
    return PVMP4AudioDecodeFrame(&ext, state());
  }
  [[nodiscard]] int64_t position() const { return int64_t{ext.consumedBytes} * 8 + ext.consumedBits; }
};

}  // namespace zorva::aac::test
