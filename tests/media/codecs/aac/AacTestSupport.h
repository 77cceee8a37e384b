#pragma once
// Test helpers for the AAC decoder: the generated test table set and decoder set-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacState.h"
#include "media/codecs/aac/AacTableFile.h"
#include "tests/media/codecs/aac/AacBitWriter.h"

namespace zorva::aac::test {

// The generated test table set, loaded once.
inline const AacTables& test_tables() {
  static const std::unique_ptr<const AacTables> tables = [] {
    AacTableLoad load = load_aac_tables_file(std::string(ZORVA_TEST_DATA_DIR) + "/codecs/aac_test_tables.txt");
    if (!load.tables) ADD_FAILURE() << load.error;
    return std::move(load.tables);
  }();
  return *tables;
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
