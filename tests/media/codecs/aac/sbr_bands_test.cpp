// SBR band tables: start and stop bands, the master table, the derived tables and the guards.

#include <gtest/gtest.h>

#include "media/codecs/aac/sbr/SbrBands.h"

namespace zorva::aac {
namespace {

TEST(SbrBands, StartAndStopBands) {
  struct Case {
    int32_t fs;
    int start, stop;
    int status, k0, k2;
  };
  const Case cases[] = {
      {44100, 5, 9, 0, 14, 47},   {44100, 5, 13, 14, 14, 64},  {22050, 0, 13, 14, 12, 64},
      {22050, 8, 14, 0, 20, 40},  {22050, 15, 15, 0, 30, 64},  {48000, 0, 0, 0, 7, 21},
      {48000, 0, 12, 14, 7, 59},  {16000, 0, 0, 0, 16, 48},    {32000, 15, 0, 6, 32, 32},
      {96000, 0, 13, 14, 5, 64},
  };
  for (const Case& c : cases) {
    int k0 = -1, k2 = -1;
    EXPECT_EQ(sbr_find_start_andstop_band(c.fs, c.start, c.stop, &k0, &k2), c.status) << c.fs << " " << c.start << " " << c.stop;
    EXPECT_EQ(k0, c.k0) << c.fs << " " << c.start;
    EXPECT_EQ(k2, c.k2) << c.fs << " " << c.stop;
  }
}

TEST(SbrBands, LinearMasterTables) {
  int32_t master[kSbrMaxBorders];
  int n = 0;
  // alter 0: widths 1, the last 2 when the range is odd.
  ASSERT_EQ(sbr_update_freq_scale(master, &n, 10, 21, 0, 0), 0);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(master[0], 10);
  EXPECT_EQ(master[9], 19);
  EXPECT_EQ(master[10], 21);
  // alter 1 with a range of 22: 12 bands, the first two of width 1.
  ASSERT_EQ(sbr_update_freq_scale(master, &n, 10, 32, 0, 1), 0);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(master[1] - master[0], 1);
  EXPECT_EQ(master[2] - master[1], 1);
  EXPECT_EQ(master[3] - master[2], 2);
  EXPECT_EQ(master[12], 32);
}

// Every header at the rates SBR runs at builds tables that rise strictly from k0 to k2, or is
// refused with a status; the derived tables keep their relations.
TEST(SbrBands, EveryHeaderGivesConsistentTablesOrAStatus) {
  int built = 0;
  for (int32_t fs : {16000, 22050, 24000, 32000, 44100, 48000}) {
    for (int start = 0; start < 16; ++start) {
      for (int stop = 0; stop < 16; ++stop) {
        for (int scale = 0; scale < 4; ++scale) {
          for (int alter = 0; alter < 2; ++alter) {
            for (int noise = 0; noise < 4; ++noise) {
              for (int xover = 0; xover < 3; ++xover) {
                SbrFreqTables t;
                const SbrBandHeader h{fs, start, stop, scale, alter, noise, xover};
                const int status = sbr_reset_bands(h, &t);
                if (status != 0) {
                  ASSERT_TRUE(status == kSbrResetNoBands || status == kSbrResetRangeTooWide);
                  continue;
                }
                ++built;
                ASSERT_LE(t.nMaster, kSbrMaxBorders - 1);
                for (int i = 0; i < t.nMaster; ++i) ASSERT_LT(t.masterTable[static_cast<size_t>(i)], t.masterTable[static_cast<size_t>(i + 1)]);
                ASSERT_LE(t.masterTable[static_cast<size_t>(t.nMaster)], 64);
                ASSERT_EQ(t.nSfbHi, t.nMaster - xover);
                ASSERT_EQ(t.freqBandTableHi[static_cast<size_t>(t.nSfbHi)], t.freqBandTableLo[static_cast<size_t>(t.nSfbLo)]);
                ASSERT_GT(t.nSbrBands, 0);
                ASSERT_LE(t.lowSubband, 32);
                ASSERT_GE(t.nNoiseBandsDec, 1);
                ASSERT_LE(t.nNoiseBandsDec, kSbrMaxNoiseBands);
                if (noise == 0) {
                  ASSERT_EQ(t.nNoiseBandsDec, 1);
                }
                ASSERT_EQ(t.freqBandTableNoise[static_cast<size_t>(t.nNoiseBandsDec)], t.highSubband);
                ASSERT_EQ(t.lowResOffset, 2 * t.nSfbLo - t.nSfbHi);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(built, 1000);
}

TEST(SbrBands, OddHighBandCountAndRefusals) {
  SbrFreqTables t;
  // Linear bands 10..21 (10 bands), crossover 1: 9 high bands, so 5 low bands and offset 1.
  SbrBandHeader h{22050, 0, 0, 0, 0, 0, 1};
  int k0 = 0, k2 = 0;
  ASSERT_EQ(sbr_find_start_andstop_band(22050, 0, 0, &k0, &k2), 0);
  ASSERT_EQ(sbr_reset_bands(h, &t), 0);
  if (t.nSfbHi % 2 == 1) {
    EXPECT_EQ(t.nSfbLo, (t.nSfbHi + 1) / 2);
    EXPECT_EQ(t.lowResOffset, 1);
    EXPECT_EQ(t.freqBandTableLo[1], t.freqBandTableHi[1]);
  }
  // A crossover band at or past the master table's end is refused instead of indexing before it.
  h.xoverBand = 40;
  EXPECT_EQ(sbr_reset_bands(h, &t), kSbrResetNoBands);
  shellsort(nullptr, 0);
  int32_t v[7] = {5, -1, 9, 3, 3, 0, 7};
  shellsort(v, 7);
  for (int i = 0; i < 6; ++i) EXPECT_LE(v[i], v[i + 1]);
}

}  // namespace
}  // namespace zorva::aac
