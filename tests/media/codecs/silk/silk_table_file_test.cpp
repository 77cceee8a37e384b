// The table file: the generated test set loads, is marked as a test set, and damaged files are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "media/codecs/silk/SilkTableFile.h"
#include "tests/media/codecs/silk/SilkTestWriter.h"

namespace zorva::silk {
namespace {

std::string test_file_text() {
  std::ifstream in(testing::test_table_path());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the first occurrence of `from` (which must exist) by `to`.
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(SilkTableFile, TestSetLoadsWithItsShapes) {
  const SilkTableLoad load = load_silk_tables_file(testing::test_table_path());
  ASSERT_TRUE(load.tables) << load.error;
  const SilkTables& t = *load.tables;
  EXPECT_TRUE(t.test_set);
  EXPECT_EQ(t.lsf_cos_tab_q12[0], 8192);
  EXPECT_EQ(t.lsf_cos_tab_q12[128], -8192);
  EXPECT_EQ(t.nlsf_cb0_16.stages, 10);
  EXPECT_EQ(t.nlsf_cb0_16.vectors[0], 128);
  EXPECT_EQ(t.nlsf_cb1_10.cdf_start[1], 33);
  EXPECT_EQ(t.shell_code_table[3].max_pulses, 18);
  EXPECT_EQ(t.resampler_frac_fir_144[0][2], 30078);

  const SilkTableLoad published = load_silk_tables_text(edited(test_file_text(), "set test", "set published"));
  ASSERT_TRUE(published.tables) << published.error;
  EXPECT_FALSE(published.tables->test_set);
}

TEST(SilkTableFile, DamagedFilesAreRefused) {
  const std::string good = test_file_text();
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"wrong magic", edited(good, "zorva-silk-tables 1", "zorva-silk-tables 2"), "version 1"},
      {"no set line", edited(good, "set test", "set maybe"), "set test"},
      {"count too small", edited(good, "table SKP_Silk_delta_gain_CDF 46", "table SKP_Silk_delta_gain_CDF 45"),
       "too many values"},
      {"count too large", edited(good, "table SKP_Silk_delta_gain_CDF 46", "table SKP_Silk_delta_gain_CDF 47"),
       "short"},
      {"decreasing CDF", edited(good, "table SKP_Silk_LTP_gain_CDF_0 11\n0 ", "table SKP_Silk_LTP_gain_CDF_0 11\n0 65000\n"),
       "too many values"},
      {"missing table", edited(good, "table SKP_Silk_sign_CDF", "table SKP_Silk_sign_CDF_renamed"), "missing"},
      {"not a number", edited(good, "table SKP_Silk_sign_CDF 36\n", "table SKP_Silk_sign_CDF 36\nx"), "not an integer"},
      {"repeated table", good + "table SKP_Silk_sign_CDF 1\n5\n", "repeated"},
      {"unknown table", good + "table SKP_Silk_bogus 1\n5\n", "unknown table"},
      {"empty file", "", "missing header"},
  };
  for (const Case& c : cases) {
    const SilkTableLoad load = load_silk_tables_text(c.text);
    EXPECT_FALSE(load.tables) << c.what;
    EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.what << ": " << load.error;
  }
  EXPECT_FALSE(load_silk_tables_file("/nonexistent/silk_tables.txt").tables);
}

TEST(SilkTableFile, ValuesThatBreakTheCodecAreRefused) {
  // Rewrites one whole table of the good file.
  const std::string good = test_file_text();
  auto with_table = [&good](const std::string& name, const std::string& values) {
    const auto head = good.find("table " + name + " ");
    const auto body = good.find('\n', head) + 1;
    const auto found = good.find("table ", body);
    const auto next = found == std::string::npos ? good.size() : found;
    const auto count = std::count(values.begin(), values.end(), ' ') + 1;
    return good.substr(0, head) + "table " + name + " " + std::to_string(count) + "\n" + values + "\n" +
           good.substr(next);
  };
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"CDF not ending at 65535", with_table("SKP_Silk_LTP_gain_CDF_0", "0 1 2 3 4 5 6 7 8 9 10"), "65535"},
      {"CDF going down", with_table("SKP_Silk_LTP_gain_CDF_0", "0 9 8 30 40 50 60 70 80 90 65535"), "decreases"},
      {"spacings too wide", with_table("SKP_Silk_NLSF_MSVQ_CB1_10_ndelta_min_Q15", "4000 4000 4000 4000 4000 4000 4000 4000 4000 4000 4000"),
       "add up"},
      {"zero spacing", with_table("SKP_Silk_NLSF_MSVQ_CB1_10_ndelta_min_Q15", "0 100 100 100 100 100 100 100 100 100 100"),
       "outside"},
      {"middle index beyond stage", with_table("SKP_Silk_NLSF_MSVQ_CB1_10_CDF_middle_idx", "32 4 4 4 4 4"), "start"},
      {"shell table too short", with_table("SKP_Silk_shell_code_table3", "0 65535 0 30000 65535"), "covers"},
      {"int16 out of range", with_table("SKP_Silk_resampler_frac_FIR_144_alt", "40000"), "values"},
      {"increasing cosines", with_table("SKP_Silk_LSFCosTab_FIX_Q12", [] {
         std::string v = "0";
         for (int i = 1; i < 129; ++i) v += " " + std::to_string(i);
         return v;
       }()), "increase"},
      // Contour 9 of subframe 1 is searched at every complexity; at complexity 0 its lags must
      // stay within -1..5 including the four after it.
      {"stage-3 contour past its lag range", with_table("SKP_Silk_CB_lags_stage3", [] {
         std::string v;
         for (int i = 0; i < 136; ++i) v += (i ? " " : "") + std::string(i == 34 + 9 ? "2" : "0");
         return v;
       }()), "lag range of complexity 0"},
  };
  for (const Case& c : cases) {
    const SilkTableLoad load = load_silk_tables_text(c.text);
    EXPECT_FALSE(load.tables) << c.what;
    EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.what << ": " << load.error;
  }
}

}  // namespace
}  // namespace zorva::silk
