// The range coder: a hand-computed vector, round trips over random CDFs and symbols, error codes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codecs/silk/SilkRangeCoder.h"

namespace zorva::silk {
namespace {

TEST(SilkRangeCoder, HandComputedSingleSymbol) {
  // Symbol 1 of {0, 16384, 65535}: base = 0xFFFF * 16384 = 0x3FFFC000, width = 0xFFFF * 49151 =
  // 0xBFFE4001, so range = 0xBFFE and no byte yet. Wrap-up: bits = clz(0xBFFD) - 14 = 2, k = 2,
  // b = 0x3FFFC0 + 0x400000 masked to 0x400000, byte 0x40, low 6 bits set: 0x7F.
  const uint16_t cdf[3] = {0, 16384, 65535};
  silk_range_coder_state enc;
  SKP_Silk_range_enc_init(&enc);
  SKP_Silk_range_encoder(&enc, 1, cdf);
  EXPECT_EQ(enc.range_q16, 0xBFFEu);
  int bytes = 0;
  EXPECT_EQ(SKP_Silk_range_coder_get_length(&enc, &bytes), 2);
  EXPECT_EQ(bytes, 1);
  SKP_Silk_range_enc_wrap_up(&enc);
  ASSERT_EQ(enc.buffer_index, 1);  // the wrap-up writes exactly the bytes the length counted
  EXPECT_EQ(enc.buffer[0], 0x7F);

  silk_range_coder_state dec;
  const uint8_t payload[1] = {0x7F};
  SKP_Silk_range_dec_init(&dec, payload, 1);
  EXPECT_EQ(dec.base_q32, 0x7F000000u);
  int symbol = -1;
  SKP_Silk_range_decoder(&symbol, &dec, cdf, 1);
  EXPECT_EQ(symbol, 1);
  SKP_Silk_range_coder_check_after_decoding(&dec);
  EXPECT_EQ(dec.error, 0);
}

std::vector<uint16_t> random_cdf(std::mt19937& rng, int symbols) {
  std::vector<uint16_t> cdf = {0};
  std::vector<int> cuts;
  for (int i = 0; i < symbols - 1; ++i) cuts.push_back(1 + static_cast<int>(rng() % 65533));
  std::sort(cuts.begin(), cuts.end());
  for (int c : cuts) cdf.push_back(static_cast<uint16_t>(std::max<int>(c, cdf.back() + 1)));
  if (cdf.back() >= 65535) return {0, 32768, 65535};
  cdf.push_back(65535);
  return cdf;
}

TEST(SilkRangeCoder, RandomSymbolStreamsRoundTrip) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<std::vector<uint16_t>> cdfs;
    std::vector<int> symbols;
    const int count = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < count; ++i) {
      cdfs.push_back(random_cdf(rng, 2 + static_cast<int>(rng() % 40)));
      const int n = static_cast<int>(cdfs.back().size()) - 1;
      // Skewed choice so that narrow and wide symbols both appear.
      symbols.push_back(rng() % 4 == 0 ? n - 1 : static_cast<int>(rng() % n));
    }
    silk_range_coder_state enc;
    SKP_Silk_range_enc_init(&enc);
    for (int i = 0; i < count; ++i) SKP_Silk_range_encoder(&enc, symbols[i], cdfs[i].data());
    int bytes = 0;
    SKP_Silk_range_coder_get_length(&enc, &bytes);
    SKP_Silk_range_enc_wrap_up(&enc);
    ASSERT_EQ(enc.error, 0);
    ASSERT_EQ(enc.buffer_index, bytes);

    silk_range_coder_state dec;
    SKP_Silk_range_dec_init(&dec, enc.buffer, bytes);
    for (int i = 0; i < count; ++i) {
      int got = -1;
      const int start = static_cast<int>(rng() % (cdfs[i].size() - 1));  // the start only affects speed
      SKP_Silk_range_decoder(&got, &dec, cdfs[i].data(), start);
      ASSERT_EQ(got, symbols[i]) << "trial " << trial << " symbol " << i;
    }
    int used = 0;
    SKP_Silk_range_coder_get_length(&dec, &used);
    EXPECT_EQ(used, bytes);
    SKP_Silk_range_coder_check_after_decoding(&dec);
    EXPECT_EQ(dec.error, 0);
  }
}

TEST(SilkRangeCoder, ErrorCodes) {
  std::vector<uint8_t> payload(1025, 0x55);
  silk_range_coder_state dec;
  SKP_Silk_range_dec_init(&dec, payload.data(), 1024);
  EXPECT_EQ(dec.error, 0);
  SKP_Silk_range_dec_init(&dec, payload.data(), 1025);
  EXPECT_EQ(dec.error, rc_error_payload_too_long);
  SKP_Silk_range_dec_init(&dec, payload.data(), -1);
  EXPECT_EQ(dec.error, rc_error_payload_too_long);

  // The last byte without the wrap-up's 1-bits fails the end-of-stream check.
  const uint16_t cdf[3] = {0, 16384, 65535};
  const uint8_t stripped[1] = {0x40};
  SKP_Silk_range_dec_init(&dec, stripped, 1);
  int symbol = 0;
  SKP_Silk_range_decoder(&symbol, &dec, cdf, 1);
  SKP_Silk_range_coder_check_after_decoding(&dec);
  EXPECT_EQ(dec.error, rc_error_trailing_bits);

  // After the first error every call reads 0 and the error stays.
  SKP_Silk_range_decoder(&symbol, &dec, cdf, 1);
  EXPECT_EQ(symbol, 0);
  EXPECT_EQ(dec.error, rc_error_trailing_bits);

  // The encoder stops at its 1024-byte buffer with -1 and keeps what it had.
  silk_range_coder_state enc;
  SKP_Silk_range_enc_init(&enc);
  const uint16_t narrow[3] = {0, 1, 65535};
  for (int i = 0; i < 2000 && enc.error == 0; ++i) SKP_Silk_range_encoder(&enc, 0, narrow);
  EXPECT_EQ(enc.error, rc_error_write_beyond);
  EXPECT_LE(enc.buffer_index, 1024);

  // The search never runs past the last symbol: a base at the very top fails with -2.
  const uint8_t top[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  SKP_Silk_range_dec_init(&dec, top, 4);
  SKP_Silk_range_decoder(&symbol, &dec, cdf, 0);
  EXPECT_EQ(dec.error, rc_error_cdf_out_of_range);
}

}  // namespace
}  // namespace zorva::silk
