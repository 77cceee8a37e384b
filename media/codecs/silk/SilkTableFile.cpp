#include "media/codecs/silk/SilkTableFile.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace zorva::silk {
namespace {

using Values = std::vector<int64_t>;
using Store = std::function<std::string(const Values&, SilkTables&)>;

struct TableSpec {
  std::string name;
  int count;  // 0: the length is checked by the store function
  Store store;
};

std::string check_range(const Values& v, int64_t lo, int64_t hi) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] < lo || v[i] > hi) {
      return "value " + std::to_string(v[i]) + " at " + std::to_string(i) + " outside " + std::to_string(lo) +
             ".." + std::to_string(hi);
    }
  }
  return {};
}

// A CDF: starts at 0, never decreases, ends at 65535.
std::string check_cdf(const int64_t* v, size_t n) {
  if (n < 2 || v[0] != 0 || v[n - 1] != 65535) return "a CDF must start at 0 and end at 65535";
  for (size_t i = 1; i < n; ++i) {
    if (v[i] < v[i - 1]) return "a CDF decreases at entry " + std::to_string(i);
  }
  return {};
}

template <size_t Rows, size_t Cols, typename T>
Store cdf_rows(std::array<std::array<T, Cols>, Rows> SilkTables::*member) {
  return [member](const Values& v, SilkTables& t) -> std::string {
    for (size_t r = 0; r < Rows; ++r) {
      if (auto e = check_cdf(v.data() + r * Cols, Cols); !e.empty()) return "row " + std::to_string(r) + ": " + e;
      for (size_t c = 0; c < Cols; ++c) (t.*member)[r][c] = static_cast<T>(v[r * Cols + c]);
    }
    return {};
  };
}

template <size_t N>
Store cdf(std::array<uint16_t, N> SilkTables::*member) {
  return [member](const Values& v, SilkTables& t) -> std::string {
    if (auto e = check_cdf(v.data(), N); !e.empty()) return e;
    for (size_t i = 0; i < N; ++i) (t.*member)[i] = static_cast<uint16_t>(v[i]);
    return {};
  };
}

template <size_t N, typename T>
Store plain(std::array<T, N> SilkTables::*member, int64_t lo, int64_t hi) {
  return [member, lo, hi](const Values& v, SilkTables& t) -> std::string {
    if (auto e = check_range(v, lo, hi); !e.empty()) return e;
    for (size_t i = 0; i < N; ++i) (t.*member)[i] = static_cast<T>(v[i]);
    return {};
  };
}

template <size_t Rows, size_t Cols>
Store int16_rows(std::array<std::array<int16_t, Cols>, Rows> SilkTables::*member) {
  return [member](const Values& v, SilkTables& t) -> std::string {
    if (auto e = check_range(v, -32768, 32767); !e.empty()) return e;
    for (size_t i = 0; i < Rows * Cols; ++i) (t.*member)[i / Cols][i % Cols] = static_cast<int16_t>(v[i]);
    return {};
  };
}

Store shell_table(int which) {
  return [which](const Values& v, SilkTables& t) -> std::string {
    const int least = SKP_Silk_max_pulses_table[which];
    int covered = -1;
    for (int n = least; n <= kShellMaxPulses; ++n) {
      if (static_cast<int>(v.size()) == SKP_Silk_shell_code_table_offsets[n] + n + 2) covered = n;
    }
    if (covered < 0) return "length " + std::to_string(v.size()) + " covers no pulse count from " + std::to_string(least);
    for (int n = 1; n <= covered; ++n) {
      if (auto e = check_cdf(v.data() + SKP_Silk_shell_code_table_offsets[n], n + 2); !e.empty()) {
        return "count " + std::to_string(n) + ": " + e;
      }
    }
    auto& table = t.shell_code_table[which];
    table.max_pulses = covered;
    for (size_t i = 0; i < v.size(); ++i) table.cdf[i] = static_cast<uint16_t>(v[i]);
    return {};
  };
}

void add_nlsf_specs(std::vector<TableSpec>& specs, int which, SilkNlsfCodebook SilkTables::*member) {
  const NlsfCodebookShape& shape = kNlsfShapes[which];
  int total = 0;
  for (int s = 0; s < shape.stages; ++s) total += shape.vectors[s];
  const std::string prefix = std::string("SKP_Silk_NLSF_MSVQ_") + shape.name;
  specs.push_back({prefix + "_CDF", total + shape.stages, [&shape, member](const Values& v, SilkTables& t) {
                     SilkNlsfCodebook& cb = t.*member;
                     cb.order = shape.order;
                     cb.stages = shape.stages;
                     int at = 0;
                     int first_vector = 0;
                     for (int s = 0; s < shape.stages; ++s) {
                       cb.vectors[s] = shape.vectors[s];
                       cb.cdf_start[s] = at;
                       cb.vector_start[s] = first_vector;
                       if (auto e = check_cdf(v.data() + at, shape.vectors[s] + 1); !e.empty()) {
                         return "stage " + std::to_string(s) + ": " + e;
                       }
                       at += shape.vectors[s] + 1;
                       first_vector += shape.vectors[s];
                     }
                     for (size_t i = 0; i < v.size(); ++i) cb.cdf[i] = static_cast<uint16_t>(v[i]);
                     return std::string();
                   }});
  specs.push_back({prefix + "_CDF_middle_idx", shape.stages, [&shape, member](const Values& v, SilkTables& t) {
                     for (int s = 0; s < shape.stages; ++s) {
                       if (v[s] < 0 || v[s] >= shape.vectors[s]) return "stage " + std::to_string(s) + " start out of range";
                       (t.*member).middle_idx[s] = static_cast<int>(v[s]);
                     }
                     return std::string();
                   }});
  specs.push_back({prefix + "_Q15", total * shape.order, [member](const Values& v, SilkTables& t) {
                     if (auto e = check_range(v, -32768, 32767); !e.empty()) return e;
                     for (size_t i = 0; i < v.size(); ++i) (t.*member).vectors_q15[i] = static_cast<int16_t>(v[i]);
                     return std::string();
                   }});
  specs.push_back({prefix + "_rates_Q5", total, [member](const Values& v, SilkTables& t) {
                     if (auto e = check_range(v, 0, 32767); !e.empty()) return e;
                     for (size_t i = 0; i < v.size(); ++i) (t.*member).rates_q5[i] = static_cast<int16_t>(v[i]);
                     return std::string();
                   }});
  specs.push_back({prefix + "_ndelta_min_Q15", shape.order + 1, [member](const Values& v, SilkTables& t) {
                     if (auto e = check_range(v, 1, 32767); !e.empty()) return e;
                     int64_t sum = 0;
                     for (size_t i = 0; i < v.size(); ++i) {
                       sum += v[i];
                       (t.*member).ndelta_min_q15[i] = static_cast<int>(v[i]);
                     }
                     if (sum > 32768) return std::string("minimum spacings add up to more than 32768");
                     return std::string();
                   }});
}

std::vector<TableSpec> table_specs() {
  std::vector<TableSpec> s;
  s.push_back({"SKP_Silk_LSFCosTab_FIX_Q12", 129, [](const Values& v, SilkTables& t) {
                 if (auto e = check_range(v, -8192, 8192); !e.empty()) return e;
                 for (size_t i = 1; i < v.size(); ++i) {
                   if (v[i] > v[i - 1]) return std::string("the cosine table must not increase");
                 }
                 for (size_t i = 0; i < v.size(); ++i) t.lsf_cos_tab_q12[i] = static_cast<int32_t>(v[i]);
                 return std::string();
               }});
  s.push_back({"SKP_Silk_type_offset_joint_CDF", 20, cdf_rows(&SilkTables::type_offset_joint_cdf)});
  s.push_back({"SKP_Silk_gain_CDF", 130, cdf_rows(&SilkTables::gain_cdf)});
  s.push_back({"SKP_Silk_delta_gain_CDF", 46, cdf(&SilkTables::delta_gain_cdf)});
  s.push_back({"SKP_Silk_pitch_lag_NB_CDF", 130, cdf(&SilkTables::pitch_lag_nb_cdf)});
  s.push_back({"SKP_Silk_pitch_lag_MB_CDF", 194, cdf(&SilkTables::pitch_lag_mb_cdf)});
  s.push_back({"SKP_Silk_pitch_lag_WB_CDF", 258, cdf(&SilkTables::pitch_lag_wb_cdf)});
  s.push_back({"SKP_Silk_pitch_lag_SWB_CDF", 386, cdf(&SilkTables::pitch_lag_swb_cdf)});
  s.push_back({"SKP_Silk_pitch_contour_NB_CDF", 12, cdf(&SilkTables::pitch_contour_nb_cdf)});
  s.push_back({"SKP_Silk_pitch_contour_CDF", 35, cdf(&SilkTables::pitch_contour_cdf)});
  s.push_back({"SKP_Silk_LTP_gain_CDF_0", 11, cdf(&SilkTables::ltp_gain_cdf_0)});
  s.push_back({"SKP_Silk_LTP_gain_CDF_1", 21, cdf(&SilkTables::ltp_gain_cdf_1)});
  s.push_back({"SKP_Silk_LTP_gain_CDF_2", 41, cdf(&SilkTables::ltp_gain_cdf_2)});
  s.push_back({"SKP_Silk_LTP_gain_BITS_Q6_0", 10, plain(&SilkTables::ltp_gain_bits_q6_0, 0, 32767)});
  s.push_back({"SKP_Silk_LTP_gain_BITS_Q6_1", 20, plain(&SilkTables::ltp_gain_bits_q6_1, 0, 32767)});
  s.push_back({"SKP_Silk_LTP_gain_BITS_Q6_2", 40, plain(&SilkTables::ltp_gain_bits_q6_2, 0, 32767)});
  s.push_back({"SKP_Silk_LTP_gain_vq_0_Q14", 50, int16_rows(&SilkTables::ltp_gain_vq_0_q14)});
  s.push_back({"SKP_Silk_LTP_gain_vq_1_Q14", 100, int16_rows(&SilkTables::ltp_gain_vq_1_q14)});
  s.push_back({"SKP_Silk_LTP_gain_vq_2_Q14", 200, int16_rows(&SilkTables::ltp_gain_vq_2_q14)});
  s.push_back({"SKP_Silk_rate_levels_CDF", 20, cdf_rows(&SilkTables::rate_levels_cdf)});
  s.push_back({"SKP_Silk_pulses_per_block_CDF", 210, cdf_rows(&SilkTables::pulses_per_block_cdf)});
  s.push_back({"SKP_Silk_pulses_per_block_BITS_Q6", 180, int16_rows(&SilkTables::pulses_per_block_bits_q6)});
  s.push_back({"SKP_Silk_rate_levels_BITS_Q6", 18, int16_rows(&SilkTables::rate_levels_bits_q6)});
  for (int i = 0; i < 4; ++i) s.push_back({"SKP_Silk_shell_code_table" + std::to_string(i), 0, shell_table(i)});
  s.push_back({"SKP_Silk_sign_CDF", 36, plain(&SilkTables::sign_cdf, 0, 65535)});
  s.push_back({"SKP_Silk_CB_lags_stage3", 136, [](const Values& v, SilkTables& t) {
                 // Every contour a complexity searches, with the four lags after it, must lie inside
                 // that complexity's lag range of each subframe: the pitch search reads only those.
                 for (int c = 0; c < 3; ++c) {
                   for (int k = 0; k < 4; ++k) {
                     for (int j = SKP_Silk_cbk_offsets_stage3[c];
                          j < SKP_Silk_cbk_offsets_stage3[c] + SKP_Silk_cbk_sizes_stage3[c]; ++j) {
                       const int64_t lag = v[static_cast<size_t>(k * 34 + j)];
                       if (lag < SKP_Silk_Lag_range_stage3[c][k][0] || lag + 4 > SKP_Silk_Lag_range_stage3[c][k][1]) {
                         return "contour " + std::to_string(j) + " of subframe " + std::to_string(k) +
                                " leaves the lag range of complexity " + std::to_string(c);
                       }
                     }
                   }
                 }
                 for (int k = 0; k < 4; ++k)
                   for (int j = 0; j < 34; ++j) t.cb_lags_stage3[k][j] = static_cast<int16_t>(v[k * 34 + j]);
                 return std::string();
               }});
  add_nlsf_specs(s, 0, &SilkTables::nlsf_cb0_10);
  add_nlsf_specs(s, 1, &SilkTables::nlsf_cb1_10);
  add_nlsf_specs(s, 2, &SilkTables::nlsf_cb0_16);
  add_nlsf_specs(s, 3, &SilkTables::nlsf_cb1_16);
  s.push_back({"SKP_Silk_Resampler_3_4_COEFS", 20, plain(&SilkTables::resampler_3_4_coefs, -32768, 32767)});
  s.push_back({"SKP_Silk_Resampler_2_3_COEFS", 14, plain(&SilkTables::resampler_2_3_coefs, -32768, 32767)});
  s.push_back({"SKP_Silk_Resampler_3_8_COEFS", 20, plain(&SilkTables::resampler_3_8_coefs, -32768, 32767)});
  const char* arma[5] = {"320", "240", "160", "120", "80"};
  for (int i = 0; i < 5; ++i) {
    s.push_back({std::string("SKP_Silk_Resampler_") + arma[i] + "_441_ARMA4_COEFS", 7,
                 [i](const Values& v, SilkTables& t) {
                   if (auto e = check_range(v, -32768, 32767); !e.empty()) return e;
                   for (int k = 0; k < 7; ++k) t.resampler_arma4_coefs[i][k] = static_cast<int16_t>(v[k]);
                   return std::string();
                 }});
  }
  s.push_back({"SKP_Silk_resampler_frac_FIR_144_alt", 864, int16_rows(&SilkTables::resampler_frac_fir_144)});
  return s;
}

SilkTableLoad refuse(std::string why) { return {nullptr, "SILK table file refused: " + std::move(why)}; }

}  // namespace

SilkTableLoad load_silk_tables_text(std::string_view text) {
  std::map<std::string, Values> found;
  std::istringstream in{std::string(text)};
  std::string line;
  int header = 0;  // 0: magic expected, 1: set expected, 2: tables
  bool test_set = true;
  Values* current = nullptr;
  std::string current_name;
  size_t expected = 0;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    const std::string where = " (line " + std::to_string(line_no) + ")";
    if (header == 0) {
      std::string version;
      words >> version;
      if (word != "zorva-silk-tables" || version != "1") return refuse("not a version 1 SILK table file" + where);
      header = 1;
      continue;
    }
    if (header == 1) {
      std::string kind;
      words >> kind;
      if (word != "set" || (kind != "test" && kind != "published")) return refuse("expected 'set test' or 'set published'" + where);
      test_set = kind == "test";
      header = 2;
      continue;
    }
    if (word == "table") {
      if (current != nullptr && current->size() != expected) return refuse("table " + current_name + " is short" + where);
      int64_t count = -1;
      words >> current_name >> count;
      if (current_name.empty() || count < 0 || count > 100000) return refuse("bad table line" + where);
      if (found.count(current_name) != 0) return refuse("table " + current_name + " repeated" + where);
      current = &found[current_name];
      expected = static_cast<size_t>(count);
      current->reserve(expected);
      continue;
    }
    if (current == nullptr) return refuse("values before any table" + where);
    do {
      int64_t value = 0;
      const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
      if (ec != std::errc() || end != word.data() + word.size()) return refuse("not an integer: " + word + where);
      if (current->size() == expected) return refuse("table " + current_name + " has too many values" + where);
      current->push_back(value);
    } while (words >> word);
  }
  if (header < 2) return refuse("missing header");
  if (current != nullptr && current->size() != expected) return refuse("table " + current_name + " is short");

  auto tables = std::make_unique<SilkTables>();
  tables->test_set = test_set;
  const auto specs = table_specs();
  for (const auto& spec : specs) {
    auto it = found.find(spec.name);
    if (it == found.end()) return refuse("table " + spec.name + " missing");
    if (spec.count != 0 && it->second.size() != static_cast<size_t>(spec.count)) {
      return refuse("table " + spec.name + " has " + std::to_string(it->second.size()) + " values, expected " +
                    std::to_string(spec.count));
    }
    if (auto e = spec.store(it->second, *tables); !e.empty()) return refuse("table " + spec.name + ": " + e);
    found.erase(it);
  }
  if (!found.empty()) return refuse("unknown table " + found.begin()->first);
  return {std::move(tables), {}};
}

SilkTableLoad load_silk_tables_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return refuse("cannot open " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return load_silk_tables_text(content.str());
}

}  // namespace zorva::silk
