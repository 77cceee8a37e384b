// The AAC bit reader and the table file.

#include <fstream>
#include <sstream>

#include "media/codecs/aac/AacBits.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

using test::test_tables;

TEST(AacBitReader, ReadsMostSignificantBitFirstAndZerosPastTheEnd) {
  const uint8_t data[] = {0xA5, 0x3C, 0xFF};
  struct Case {
    uint32_t start;
    int n;
    int reader;  // 0 getbits, 1 get17, 2 get9, 3 get1
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 8, 0, 0xA5},        {4, 8, 0, 0x53},       {1, 17, 1, 0x94F3},      {3, 9, 2, 0x053},
      {23, 1, 3, 1},          {23, 9, 2, 0x100},     {20, 25, 0, 0xF << 21},  {24, 8, 0, 0},
      {100, 16, 1, 0},        {7, 0, 0, 0},          {0, 24, 0, 0xA53CFF},    {12, 12, 0, 0xCFF},
  };
  for (const Case& c : cases) {
    BITS b{data, c.start, 24, 3};
    uint32_t v = 0;
    switch (c.reader) {
      case 0: v = getbits(c.n, &b); break;
      case 1: v = get17_n_lessbits(c.n, &b); break;
      case 2: v = get9_n_lessbits(c.n, &b); break;
      default: v = get1bits(&b); break;
    }
    EXPECT_EQ(v, c.expected) << "start " << c.start << " n " << c.n;
    EXPECT_EQ(b.usedBits, c.start + static_cast<uint32_t>(c.n));
  }
}

TEST(AacBitReader, ByteAlignAndOverrun) {
  const uint8_t data[] = {0xFF};
  BITS b{data, 8, 8, 1};
  byte_align(&b);
  EXPECT_EQ(b.usedBits, 8u);
  EXPECT_FALSE(overrun(&b));
  b.usedBits = 3;
  byte_align(&b);
  EXPECT_EQ(b.usedBits, 8u);
  getbits(1, &b);
  EXPECT_TRUE(overrun(&b));
  // A reader with no input at all reads zeros.
  BITS empty{nullptr, 0, 0, 0};
  EXPECT_EQ(getbits(25, &empty), 0u);
}

TEST(AacTableFile, TheTestSetLoadsWithItsShapes) {
  const AacTables& t = test_tables();
  EXPECT_TRUE(t.test_set);
  for (int i = 0; i < kSfbTableCount; ++i) {
    EXPECT_EQ(t.sfb_counts[static_cast<size_t>(i)], kSfbTableCounts[static_cast<size_t>(i)]);
    EXPECT_EQ(t.sfb_tops[static_cast<size_t>(i)][static_cast<size_t>(kSfbTableCounts[static_cast<size_t>(i)] - 1)],
              i < sfb_64_128 ? 1024 : 128);
  }
  EXPECT_EQ(t.spectral[1].codes[40].length, 1);  // the all-zero quad of book 1 costs one bit
  EXPECT_EQ(t.scalefactor.codes[60].length, 1);  // "no change" costs one bit
  EXPECT_EQ(t.spectral[11].codes.size(), 289u);
}

// Every codeword of every book, looked up through its slot table as the decoder does, gives
// its own index and length.
TEST(AacTableFile, EveryCodewordLooksUpToItself) {
  const AacTables& t = test_tables();
  auto check = [](const HuffLookupShape& shape, const HuffBook& book, const char* name) {
    for (size_t i = 0; i < book.codes.size(); ++i) {
      const HuffCode c = book.codes[i];
      const uint32_t b = c.code << (shape.peek_bits - c.length);
      int index = -1, length = -1;
      if (shape.short_threshold != 0 && b < shape.short_threshold) {
        index = shape.short_index;
        length = shape.short_length;
      } else {
        for (int r = 0; r < shape.range_count; ++r) {
          const HuffRange& range = shape.ranges[static_cast<size_t>(r)];
          if (b < range.threshold || r == shape.range_count - 1) {
            const int32_t slot = book.slots[static_cast<size_t>((static_cast<int32_t>(b >> range.shift)) - range.offset)];
            index = slot >> 16;
            length = slot & 0xFFFF;
            break;
          }
        }
      }
      ASSERT_EQ(index, static_cast<int>(i)) << name;
      ASSERT_EQ(length, c.length) << name;
    }
  };
  for (int n = 1; n <= 11; ++n) check(kSpectralLookup[static_cast<size_t>(n)], t.spectral[static_cast<size_t>(n)], "spectral");
  check(kScalefactorLookup, t.scalefactor, "scale factors");
}

std::string test_set_text() {
  std::ifstream f(std::string(ZORVA_TEST_DATA_DIR) + "/codecs/aac_test_tables.txt");
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(AacTableFile, RefusesDamagedFilesWithAReason) {
  const std::string good = test_set_text();
  ASSERT_TRUE(load_aac_tables_text(good).tables);
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // The text without one table: from its line up to the next table line (or the end).
  auto without_table = [](const std::string& text, const std::string& name) {
    const size_t from = text.find("table " + name + " ");
    EXPECT_NE(from, std::string::npos) << name;
    if (from == std::string::npos) return text;
    const size_t next = text.find("\ntable ", from);
    return text.substr(0, from) + (next == std::string::npos ? "" : text.substr(next + 1));
  };
  const Case cases[] = {
      {"wrong header", replace("zorva-aac-tables 1", "zorva-aac-tables 2"), "version"},
      {"no set line", replace("set test\n", ""), "set line"},
      {"unknown table", replace("table sfb_8_128 15", "table sfb_7_128 15"), "unknown"},
      {"wrong count", replace("table huff_scl 242", "table huff_scl 240"), "expected"},
      {"missing last table", without_table(good, "sbr_noise_table"), "missing"},
      {"missing middle table", without_table(good, "sbr_qmf_prototype"), "missing"},
      {"band width not a multiple of 4", replace("table sfb_48_128 14\n4 8", "table sfb_48_128 14\n4 9"), "multiple"},
      {"last band short", replace(" 128\ntable sfb_24_128", " 124\ntable sfb_24_128"), "end at"},
      {"incomplete code", replace("table huff_cb1 162\n11 2032", "table huff_cb1 162\n11 2031"), "prefix"},
      {"bad number", replace("table sfb_48_128 14\n4 8", "table sfb_48_128 14\n4 x8"), "bad number"},
      {"twice", good + "table sfb_8_128 15\n" + "8 16 24 32 40 48 56 64 72 80 88 96 104 112 128\n", "twice"},
  };
  for (const Case& c : cases) {
    AacTableLoad load = load_aac_tables_text(c.text);
    EXPECT_FALSE(load.tables) << c.what;
    EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.what << ": " << load.error;
  }
  EXPECT_FALSE(load_aac_tables_file("/nonexistent/aac.txt").tables);
}

// A book whose codes are a complete prefix code but do not fit the lookup's ranges is refused.
TEST(AacTableFile, RefusesACodeThatDoesNotFitTheLookup) {
  HuffBook book;
  // Book 4 peeks 12 bits; its first range (shift 7) needs codewords of at most 5 bits there.
  // A canonical code with 81 codewords of 7 bits and the rest longer cannot fit.
  for (int i = 0; i < 81; ++i) book.codes.push_back({12, static_cast<uint32_t>(i)});
  EXPECT_NE(build_huff_slots(kSpectralLookup[4], book), "");
}

}  // namespace
}  // namespace zorva::aac

namespace zorva::aac {
namespace {

// Every SBR codeword walks its tree to its own signed value.
TEST(AacTableFile, EverySbrCodewordDecodesToItsValue) {
  const AacTables& t = test::test_tables();
  for (int b = 0; b < kSbrBookCount; ++b) {
    const auto& codes = t.sbr_books[static_cast<size_t>(b)];
    ASSERT_EQ(t.sbr_trees[static_cast<size_t>(b)].size(), codes.size() - 1) << kSbrBookNames[static_cast<size_t>(b)];
    const int lav = static_cast<int>(codes.size()) / 2;
    for (size_t symbol = 0; symbol < codes.size(); ++symbol) {
      int bit = codes[symbol].length;
      const int value = sbr_decode_huff_cw(t.sbr_trees[static_cast<size_t>(b)],
                                           [&] { return (codes[symbol].code >> --bit) & 1; });
      ASSERT_EQ(value, static_cast<int>(symbol) - lav) << kSbrBookNames[static_cast<size_t>(b)];
      ASSERT_EQ(bit, 0);
    }
  }
}

}  // namespace
}  // namespace zorva::aac
