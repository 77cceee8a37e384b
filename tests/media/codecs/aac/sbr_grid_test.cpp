// The SBR time/frequency grid: borders, resolutions, noise borders and the refused grids.

#include <gtest/gtest.h>

#include <vector>

#include "media/codecs/aac/sbr/SbrGrid.h"
#include "tests/media/codecs/aac/AacBitWriter.h"

namespace zorva::aac {
namespace {

using test::BitWriter;

struct Grid {
  int status;
  SBR_FRAME_DATA f;
  std::vector<int> borders() const {
    std::vector<int> t;
    for (int l = 0; l <= f.frameInfo[0]; ++l) t.push_back(f.frameInfo[static_cast<size_t>(1 + l)]);
    return t;
  }
  int res(int l) const { return f.frameInfo[static_cast<size_t>(f.frameInfo[0] + 2 + l)]; }
  int transient() const { return f.frameInfo[static_cast<size_t>(2 * f.frameInfo[0] + 2)]; }
  std::vector<int> noise() const {
    const int n = f.frameInfo[0];
    std::vector<int> q;
    for (int i = 0; i <= f.frameInfo[static_cast<size_t>(2 * n + 3)]; ++i) q.push_back(f.frameInfo[static_cast<size_t>(2 * n + 4 + i)]);
    return q;
  }
};

Grid read(const BitWriter& w) {
  const auto data = w.data();
  BIT_BUFFER b{data.data(), static_cast<uint32_t>(8 * data.size()), 0};
  Grid g;
  g.status = extractFrameInfo(&b, &g.f);
  return g;
}

TEST(SbrGrid, FixFix) {
  const Grid g = read(BitWriter().put(0, 2).put(2, 2).put(1, 1));  // 4 envelopes, high resolution
  ASSERT_EQ(g.status, 0);
  EXPECT_EQ(g.borders(), (std::vector<int>{0, 4, 8, 12, 16}));
  EXPECT_EQ(g.res(3), 1);
  EXPECT_EQ(g.transient(), -1);
  EXPECT_EQ(g.noise(), (std::vector<int>{0, 8, 16}));
  const Grid one = read(BitWriter().put(0, 2).put(0, 2).put(0, 1));
  EXPECT_EQ(one.borders(), (std::vector<int>{0, 16}));
  EXPECT_EQ(one.noise(), (std::vector<int>{0, 16}));
  // 2^3 = 8 envelopes are capped at 4.
  EXPECT_EQ(read(BitWriter().put(0, 2).put(3, 2).put(0, 1)).f.frameInfo[0], 4);
}

TEST(SbrGrid, VariableBorders) {
  // FIXVAR: right border 18, two right relative borders 4 and 6 (from the right), pointer 2,
  // resolutions read last envelope first.
  Grid fv = read(BitWriter().put(1, 2).put(2, 2).put(2, 2).put(1, 2).put(2, 2).put(2, 2).put(0b110, 3));
  ASSERT_EQ(fv.status, 0);
  EXPECT_EQ(fv.borders(), (std::vector<int>{0, 8, 14, 18}));
  EXPECT_EQ(fv.res(2), 1);
  EXPECT_EQ(fv.res(1), 1);
  EXPECT_EQ(fv.res(0), 0);
  EXPECT_EQ(fv.transient(), 2);
  EXPECT_EQ(fv.noise(), (std::vector<int>{0, 14, 18}));
  // VARFIX: left border 2, one left relative border 6, pointer 0.
  Grid vf = read(BitWriter().put(2, 2).put(2, 2).put(1, 2).put(2, 2).put(0, 1).put(0b01, 2));
  ASSERT_EQ(vf.status, 0);
  EXPECT_EQ(vf.borders(), (std::vector<int>{2, 8, 16}));
  EXPECT_EQ(vf.transient(), -1);
  EXPECT_EQ(vf.noise(), (std::vector<int>{2, 8, 16}));
  // VARVAR: 1 + 1 relative borders.
  Grid vv = read(BitWriter().put(3, 2).put(1, 2).put(3, 2).put(1, 2).put(1, 2).put(0, 2).put(1, 2).put(0, 2).put(0b101, 3));
  ASSERT_EQ(vv.status, 0);
  EXPECT_EQ(vv.borders(), (std::vector<int>{1, 3, 15, 19}));
  EXPECT_EQ(vv.transient(), -1);
}

// Relative borders that overshoot give borders that do not rise: refused, never indexed.
TEST(SbrGrid, RefusedGrids) {
  struct Case {
    const char* what;
    BitWriter w;
  };
  const Case cases[] = {
      // VARVAR: left 3 + 3 x 8 passes the right border 16.
      {"left borders past the right", BitWriter().put(3, 2).put(3, 2).put(0, 2).put(3, 2).put(0, 2).put(3, 2).put(3, 2).put(3, 2).put(0, 2).put(0, 4)},
      // FIXVAR: three right relative borders of 8 reach below 0.
      {"right borders below zero", BitWriter().put(1, 2).put(0, 2).put(3, 2).put(3, 2).put(3, 2).put(3, 2).put(0, 2).put(0, 4)},
      // FIXVAR with 4 envelopes: pointer 7 is beyond L_E + 1 (it would name border -2).
      {"pointer past the envelopes", BitWriter().put(1, 2).put(0, 2).put(3, 2).put(0, 2).put(0, 2).put(0, 2).put(7, 3).put(0, 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.w).status, kSbrGridError) << c.what;
}

TEST(SbrGrid, ReaderStaysInsideThePayload) {
  const uint8_t one[1] = {0xA5};
  BIT_BUFFER b{one, 8, 0};
  EXPECT_EQ(buf_getbits(&b, 4), 0xAu);
  EXPECT_EQ(buf_getbits(&b, 8), 0x50u);  // the last 4 bits, then zeros
  EXPECT_EQ(b.nrBitsRead, 12u);
}

}  // namespace
}  // namespace zorva::aac
