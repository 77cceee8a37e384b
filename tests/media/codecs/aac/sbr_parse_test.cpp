// SBR payload reading: header, single and pair channel data written with the test books, the
// CRC against polynomial division, and extension data skipped exactly.

#include <vector>

#include "media/codecs/aac/sbr/SbrParse.h"
#include "media/codecs/aac/sbr/SbrPayload.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

using test::BitWriter;
using test::test_tables;

// Writes the signed value v with SBR book `book` (codes indexed by v + largest value).
void put_sbr(BitWriter& w, int book, int v) {
  const auto& codes = test_tables().sbr_books[static_cast<size_t>(book)];
  const HuffCode& c = codes[static_cast<size_t>(v + static_cast<int>(codes.size()) / 2)];
  w.put(c.code, c.length);
}

BIT_BUFFER reader(const std::vector<uint8_t>& data) { return {data.data(), static_cast<uint32_t>(8 * data.size()), 0}; }

TEST(SbrParse, HeaderStatusAndDefaults) {
  struct Case {
    const char* what;
    int sync;
    int amp, start, stop, xover;
    bool extra1;
    int status;
  };
  const Case cases[] = {{"same header while running", kSbrStateRunning, 1, 5, 0, 0, false, 0},
                        {"only the amplitude resolution", kSbrStateRunning, 0, 5, 0, 0, false, 0},
                        {"another start band", kSbrStateRunning, 1, 6, 0, 0, false, 1},
                        {"not running yet", kSbrStateUpsample, 1, 5, 0, 0, false, 1},
                        {"explicit frequency scale", kSbrStateRunning, 1, 5, 0, 0, true, 1}};
  for (const Case& c : cases) {
    SBR_HEADER_DATA h;  // defaults: amp 1, start 5, stop 0, xover 0, scale 2, alter 1, noise 2
    BitWriter w;
    w.put(static_cast<uint32_t>(c.amp), 1).put(static_cast<uint32_t>(c.start), 4).put(static_cast<uint32_t>(c.stop), 4);
    w.put(static_cast<uint32_t>(c.xover), 3).put(0, 2).put(c.extra1 ? 1 : 0, 1).put(0, 1);
    if (c.extra1) w.put(1, 2).put(0, 1).put(3, 2);
    const auto data = w.align().data();
    BIT_BUFFER b = reader(data);
    EXPECT_EQ(sbr_get_header_data(&h, &b, c.sync), c.status) << c.what;
    EXPECT_EQ(h.ampResolution, c.amp) << c.what;
    EXPECT_EQ(h.freqScale, c.extra1 ? 1 : 2) << c.what;
    EXPECT_EQ(h.limiterGains, 2) << c.what;
  }
}

// One channel: FIXFIX with one envelope (start value of 7 bits whatever bs_amp_res), 4 low-
// resolution bands coded in frequency, two noise bands, added harmonics, 3 bytes of extension.
TEST(SbrParse, SingleChannelReadsBack) {
  BitWriter w;
  w.put(0, 1);                      // no extra data
  w.put(0, 2).put(0, 2).put(0, 1);  // FIXFIX, 1 envelope, low resolution
  w.put(0, 1).put(0, 1);            // envelope and noise coded in frequency
  w.put(2, 2).put(1, 2);            // invf modes of 2 noise bands
  w.put(40, 7);
  for (int d : {3, -2, 0}) put_sbr(w, 1, d);  // f_huffman_env_1_5dB
  w.put(20, 5);
  put_sbr(w, 5, -4);                // noise band 2 with f_huffman_env_3_0dB
  w.put(1, 1).put(0b10010001, 8);   // added harmonics on 8 high bands
  w.put(1, 1).put(3, 4).put(2, 2).put(0x1234, 16).put(0x3F, 6);  // extension: 3 bytes
  const size_t bits = w.bit_count();
  const auto data = w.align().data();
  SBR_FRAME_DATA f;
  f.nSfb = {4, 8};
  f.nNoiseBands = 2;
  f.header.ampResolution = 1;
  BIT_BUFFER b = reader(data);
  ASSERT_EQ(sbr_get_sce(test_tables(), &f, &b), 0);
  EXPECT_EQ(b.nrBitsRead, bits);
  EXPECT_EQ(f.frameAmpResolution, 0);
  EXPECT_EQ(f.nEnvelopeValues, 4);
  const int want_env[4] = {40, 3, -2, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(f.envelope[static_cast<size_t>(k)], want_env[k]) << k;
  EXPECT_EQ(f.nNoiseValues, 2);
  EXPECT_EQ(f.noiseLevel[0], 20);
  EXPECT_EQ(f.noiseLevel[1], -4);
  EXPECT_EQ(f.invfMode[0], 2);
  EXPECT_EQ(f.addHarmonics[0], 1);
  EXPECT_EQ(f.addHarmonics[3], 1);
  EXPECT_EQ(f.addHarmonics[1], 0);
}

// A coupled pair shares the grid and the inverse-filtering modes; the balance channel's values
// are stored doubled and read with the balance books.
TEST(SbrParse, CoupledPairSharesGridAndDoublesBalance) {
  BitWriter w;
  w.put(0, 1).put(1, 1);                      // no extra data, coupled
  w.put(0, 2).put(1, 2).put(1, 1);            // FIXFIX, 2 envelopes, high resolution
  w.put(0, 1).put(1, 1).put(0, 1).put(0, 1);  // left: env freq, time; noise freq, freq
  w.put(0, 1).put(0, 1).put(0, 1).put(0, 1);  // right: all in frequency
  w.put(3, 2);                                // one noise band: shared invf mode
  // Left level (3 dB, header amp 1): envelope 0 start 6 bits + 1 code, envelope 1 two time codes.
  w.put(30, 6);
  put_sbr(w, 5, 1);
  put_sbr(w, 4, -1);
  put_sbr(w, 4, 2);
  w.put(10, 5).put(12, 5);  // left noise, two envelopes of one band
  // Right balance: start values of 5 bits at 3 dB, frequency codes from the balance book.
  w.put(12, 5);
  put_sbr(w, 7, -3);
  w.put(13, 5);
  put_sbr(w, 7, 2);
  w.put(6, 5).put(7, 5);    // right noise balance
  w.put(0, 1).put(0, 1);    // no harmonics
  w.put(0, 1);              // no extension
  const size_t bits = w.bit_count();
  const auto data = w.align().data();
  SBR_FRAME_DATA left, right;
  for (SBR_FRAME_DATA* f : {&left, &right}) {
    f->nSfb = {1, 2};
    f->nNoiseBands = 1;
    f->header.ampResolution = 1;
  }
  BIT_BUFFER b = reader(data);
  ASSERT_EQ(sbr_get_cpe(test_tables(), &left, &right, &b), 0);
  EXPECT_EQ(b.nrBitsRead, bits);
  EXPECT_EQ(right.frameInfo, left.frameInfo);
  EXPECT_EQ(left.coupling, 1);
  EXPECT_EQ(right.coupling, 2);
  EXPECT_EQ(right.invfMode[0], 3);
  const int want_left[4] = {30, 1, -1, 2};
  const int want_right[4] = {24, -6, 26, 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(left.envelope[static_cast<size_t>(k)], want_left[k]) << k;
    EXPECT_EQ(right.envelope[static_cast<size_t>(k)], want_right[k]) << k;
  }
  EXPECT_EQ(right.noiseLevel[0], 12);
  EXPECT_EQ(right.noiseLevel[1], 14);
}

// Remainder of message x^10 modulo x^10 + x^9 + x^5 + x^4 + x + 1, by long division.
uint32_t crc_by_division(const std::vector<int>& bits) {
  std::vector<int> r(bits);
  r.resize(bits.size() + 10, 0);
  const int poly[11] = {1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1};  // x^10 .. x^0
  for (size_t i = 0; i < bits.size(); ++i) {
    if (r[i]) {
      for (int j = 0; j < 11; ++j) r[i + static_cast<size_t>(j)] ^= poly[j];
    }
  }
  uint32_t crc = 0;
  for (size_t i = bits.size(); i < r.size(); ++i) crc = (crc << 1) | static_cast<uint32_t>(r[i]);
  return crc;
}

TEST(SbrParse, CrcMatchesPolynomialDivision) {
  std::vector<int> message;
  uint32_t x = 12345;
  for (int i = 0; i < 77; ++i) {
    x = x * 1103515245u + 12345u;
    message.push_back(static_cast<int>((x >> 16) & 1));
  }
  for (bool damaged : {false, true}) {
    BitWriter w;
    w.put(crc_by_division(message), 10);
    for (size_t i = 0; i < message.size(); ++i) w.put(static_cast<uint32_t>(message[i] ^ (damaged && i == 40)), 1);
    const auto data = w.align().data();
    BIT_BUFFER b = reader(data);
    EXPECT_EQ(sbr_crc_check(&b, 77), damaged ? 0 : 1);
    EXPECT_EQ(b.nrBitsRead, 10u);  // the reader stays after the CRC word
  }
}

}  // namespace
}  // namespace zorva::aac
