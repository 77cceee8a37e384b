#include "media/codecs/aac/AacTableFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace zorva::aac {

const std::array<HuffLookupShape, 12> kSpectralLookup = {{
    {0, 0, 0, 0, 0, {}},
    {11, 1024, 1, 40, 4, {{{1536, 6, 16}, {1920, 4, 88}, {2016, 2, 448}, {2048, 0, 1960}}}},
    {9, 64, 3, 40, 4, {{{400, 3, 8}, {460, 2, 58}, {498, 1, 173}, {512, 0, 422}}}},
    {16, 32768, 1, 0, 5, {{{59392, 10, 32}, {64128, 7, 438}, {65088, 6, 939}, {65488, 4, 3990}, {65536, 0, 65385}}}},
    {12, 0, 0, 0, 4, {{{3328, 7, 0}, {3952, 4, 182}, {4072, 2, 923}, {4096, 0, 3977}}}},
    {13, 4096, 1, 40, 5, {{{7168, 8, 16}, {7808, 5, 212}, {8096, 3, 944}, {8168, 2, 1956}, {8192, 0, 8082}}}},
    {11, 0, 0, 0, 4, {{{1152, 7, 0}, {1872, 4, 63}, {2028, 2, 414}, {2048, 0, 1935}}}},
    {12, 2048, 1, 0, 4, {{{3584, 6, 32}, {3904, 4, 200}, {4076, 2, 932}, {4096, 0, 3989}}}},
    {10, 0, 0, 0, 4, {{{672, 5, 0}, {944, 3, 63}, {1004, 2, 181}, {1024, 0, 934}}}},
    {15, 0, 0, 0, 8,
     {{{26624, 11, 0}, {29440, 8, 91}, {31168, 6, 436}, {31808, 5, 923}, {32304, 4, 1917}, {32608, 3, 3936},
       {32736, 2, 8012}, {32768, 0, 32564}}}},
    {12, 0, 0, 0, 7,
     {{{2688, 6, 0}, {3232, 5, 42}, {3632, 4, 143}, {3880, 3, 370}, {4044, 2, 855}, {4088, 1, 1866}, {4096, 0, 3910}}}},
    {12, 0, 0, 0, 7,
     {{{1728, 6, 0}, {2240, 5, 27}, {3184, 4, 97}, {3624, 3, 296}, {4004, 2, 749}, {4090, 1, 1750}, {4096, 0, 3795}}}},
}};

const HuffLookupShape kScalefactorLookup = {
    19, 262144, 1, 60, 7,
    {{{491520, 13, 32}, {518144, 10, 452}, {523520, 7, 3994}, {524096, 5, 16264}, {524216, 3, 65398},
      {524242, 1, 261979}, {524288, 0, 524100}}}};

const std::array<const char*, kSbrBookCount> kSbrBookNames = {
    "t_huffman_env_1_5dB",     "f_huffman_env_1_5dB", "t_huffman_env_bal_1_5dB", "f_huffman_env_bal_1_5dB",
    "t_huffman_env_3_0dB",     "f_huffman_env_3_0dB", "t_huffman_env_bal_3_0dB", "f_huffman_env_bal_3_0dB",
    "t_huffman_noise_3_0dB",   "t_huffman_noise_bal_3_0dB"};
const std::array<int, kSbrBookCount> kSbrBookSizes = {121, 121, 49, 49, 63, 63, 25, 25, 63, 25};
const std::array<const char*, kSfbTableCount> kSfbTableNames = {
    "sfb_96_1024", "sfb_64_1024", "sfb_48_1024", "sfb_32_1024", "sfb_24_1024", "sfb_16_1024",
    "sfb_8_1024",  "sfb_64_128",  "sfb_48_128",  "sfb_24_128",  "sfb_16_128",  "sfb_8_128"};
const std::array<int, kSfbTableCount> kSfbTableCounts = {41, 47, 49, 51, 47, 43, 40, 12, 14, 15, 15, 15};

namespace {

using Values = std::vector<int64_t>;
using Store = std::function<std::string(const Values&, AacTables&)>;

struct TableSpec {
  std::string name;
  int count;
  Store store;
};

std::string check_range(const Values& v, int64_t lo, int64_t hi) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] < lo || v[i] > hi) {
      return "value " + std::to_string(v[i]) + " at " + std::to_string(i) + " outside " + std::to_string(lo) + ".." +
             std::to_string(hi);
    }
  }
  return {};
}

// Codes from (length, value) pairs; checks that they form a complete prefix code.
std::string read_codes(const Values& v, int max_length, std::vector<HuffCode>& out) {
  out.clear();
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    if (v[i] < 1 || v[i] > max_length) return "codeword " + std::to_string(i / 2) + " has length " + std::to_string(v[i]);
    if (v[i + 1] < 0 || v[i + 1] >= (int64_t{1} << v[i])) {
      return "codeword " + std::to_string(i / 2) + " does not fit its length";
    }
    out.push_back({static_cast<int>(v[i]), static_cast<uint32_t>(v[i + 1])});
  }
  // Left-aligned intervals must tile [0, 2^max_length) exactly.
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const HuffCode& c : out) {
    const int pad = max_length - c.length;
    spans.emplace_back(uint64_t{c.code} << pad, uint64_t{1} << pad);
  }
  std::sort(spans.begin(), spans.end());
  uint64_t at = 0;
  for (const auto& [start, width] : spans) {
    if (start < at) return "the codewords are not a prefix code";
    if (start > at) return "the prefix code is not complete";
    at = start + width;
  }
  if (at != (uint64_t{1} << max_length)) return "the prefix code is not complete";
  return {};
}

// The decoding tree of a complete prefix code: one row per inner node, leaves valued by symbol
// index minus the largest value (size / 2).
std::string build_sbr_tree(const std::vector<HuffCode>& codes, std::vector<std::array<int8_t, 2>>& tree) {
  constexpr int8_t kEmpty = INT8_MIN;
  const int lav = static_cast<int>(codes.size()) / 2;
  tree.assign(1, {kEmpty, kEmpty});
  for (size_t symbol = 0; symbol < codes.size(); ++symbol) {
    const HuffCode& c = codes[symbol];
    int row = 0;
    for (int bit = c.length - 1; bit >= 0; --bit) {
      const size_t side = (c.code >> bit) & 1;
      if (bit == 0) {
        tree[static_cast<size_t>(row)][side] = static_cast<int8_t>(static_cast<int>(symbol) - lav - 64);
        break;
      }
      if (tree[static_cast<size_t>(row)][side] == kEmpty) {
        if (tree.size() >= 127) return "the tree has more rows than its entries can name";
        tree[static_cast<size_t>(row)][side] = static_cast<int8_t>(tree.size());
        tree.push_back({kEmpty, kEmpty});
      }
      row = tree[static_cast<size_t>(row)][side];
    }
  }
  if (tree.size() != codes.size() - 1) return "the tree does not have one row per inner node";
  return {};
}

Store sfb_store(int which, int length) {
  return [which, length](const Values& v, AacTables& t) -> std::string {
    int64_t prev = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] <= prev || (v[i] - prev) % 4 != 0) return "band " + std::to_string(i) + " is empty or not a multiple of 4";
      prev = v[i];
      t.sfb_tops[which][i] = static_cast<int16_t>(v[i]);
    }
    if (prev != length) return "the last band does not end at " + std::to_string(length);
    t.sfb_counts[which] = static_cast<int>(v.size());
    return {};
  };
}

Store book_store(const HuffLookupShape& shape, HuffBook AacTables::*plain, int number) {
  return [&shape, plain, number](const Values& v, AacTables& t) -> std::string {
    HuffBook& book = number > 0 ? t.spectral[number] : t.*plain;
    if (auto e = read_codes(v, shape.peek_bits, book.codes); !e.empty()) return e;
    return build_huff_slots(shape, book);
  };
}

std::vector<TableSpec> table_specs() {
  std::vector<TableSpec> specs;
  for (int i = 0; i < kSfbTableCount; ++i) {
    specs.push_back({kSfbTableNames[i], kSfbTableCounts[i], sfb_store(i, i < sfb_64_128 ? 1024 : 128)});
  }
  static constexpr std::array<int, 12> kBookSizes = {0, 81, 81, 81, 81, 81, 81, 64, 64, 169, 169, 289};
  for (int n = 1; n <= 11; ++n) {
    specs.push_back({"huff_cb" + std::to_string(n), 2 * kBookSizes[n], book_store(kSpectralLookup[n], nullptr, n)});
  }
  specs.push_back({"huff_scl", 2 * 121, book_store(kScalefactorLookup, &AacTables::scalefactor, 0)});
  for (int i = 0; i < kSbrBookCount; ++i) {
    specs.push_back({kSbrBookNames[i], 2 * kSbrBookSizes[i], [i](const Values& v, AacTables& t) -> std::string {
                       if (auto e = read_codes(v, 30, t.sbr_books[i]); !e.empty()) return e;
                       return build_sbr_tree(t.sbr_books[i], t.sbr_trees[i]);
                     }});
  }
  specs.push_back({"sbr_qmf_prototype", kQmfPrototypeTaps, [](const Values& v, AacTables& t) -> std::string {
                     if (auto e = check_range(v, INT32_MIN, INT32_MAX); !e.empty()) return e;
                     double energy = 0;
                     for (size_t i = 0; i < v.size(); ++i) {
                       t.qmf_prototype_q30[i] = static_cast<int32_t>(v[i]);
                       energy += std::ldexp(static_cast<double>(v[i]), -30) * std::ldexp(static_cast<double>(v[i]), -30);
                     }
                     if (energy <= 0) return "the prototype is all zero";
                     const double scale = std::sqrt(64.0 / energy);
                     for (size_t i = 0; i < v.size(); ++i) {
                       const double w = std::ldexp(static_cast<double>(v[i]), -30) * scale;
                       if (std::fabs(w) >= 64.0) return "a prototype tap is out of range";
                       t.qmf_window_q24[i] = static_cast<int32_t>(std::lround(std::ldexp(w, 24)));
                     }
                     return {};
                   }});
  specs.push_back({"sbr_noise_table", 2 * kSbrNoiseEntries, [](const Values& v, AacTables& t) -> std::string {
                     if (auto e = check_range(v, -32768, 32767); !e.empty()) return e;
                     for (size_t i = 0; i < v.size(); ++i) t.sbr_noise_q15[i] = static_cast<int16_t>(v[i]);
                     return {};
                   }});
  return specs;
}

AacTableLoad fail(std::string why) { return {nullptr, std::move(why)}; }

}  // namespace

std::string build_huff_slots(const HuffLookupShape& shape, HuffBook& book) {
  const int peek = shape.peek_bits;
  // Codeword index by left-aligned start, to find the codeword under any peeked value.
  std::vector<std::pair<uint32_t, int>> starts;
  for (size_t i = 0; i < book.codes.size(); ++i) {
    starts.emplace_back(book.codes[i].code << (peek - book.codes[i].length), static_cast<int>(i));
  }
  std::sort(starts.begin(), starts.end());
  auto under = [&](uint32_t b) {
    auto it = std::upper_bound(starts.begin(), starts.end(), std::make_pair(b, INT32_MAX));
    return std::prev(it)->second;
  };
  uint32_t lo = 0;
  if (shape.short_threshold != 0) {
    const HuffCode& c = book.codes[static_cast<size_t>(shape.short_index)];
    if (under(0) != shape.short_index || c.length != shape.short_length ||
        (uint32_t{1} << (peek - c.length)) != shape.short_threshold) {
      return "the shortest codeword is not index " + std::to_string(shape.short_index) + " of " +
             std::to_string(shape.short_length) + " bits";
    }
    lo = shape.short_threshold;
  }
  book.slots.clear();
  for (int r = 0; r < shape.range_count; ++r) {
    const HuffRange& range = shape.ranges[static_cast<size_t>(r)];
    if (static_cast<int32_t>(lo >> range.shift) - range.offset != static_cast<int32_t>(book.slots.size())) {
      return "range " + std::to_string(r) + " does not follow the previous one";
    }
    for (uint32_t b = lo; b < range.threshold; b += uint32_t{1} << range.shift) {
      const int index = under(b);
      const int length = book.codes[static_cast<size_t>(index)].length;
      if (length > peek - range.shift) {
        return "codeword " + std::to_string(index) + " is too long for range " + std::to_string(r);
      }
      book.slots.push_back(index << 16 | length);
    }
    lo = range.threshold;
  }
  if (lo != (uint32_t{1} << peek)) return "the ranges do not cover the peek";
  return {};
}

AacTableLoad load_aac_tables_text(std::string_view text) {
  std::vector<TableSpec> specs = table_specs();
  std::map<std::string, const TableSpec*> by_name;
  for (const TableSpec& s : specs) by_name[s.name] = &s;
  std::map<std::string, bool> seen;

  auto tables = std::make_unique<AacTables>();
  std::istringstream in{std::string(text)};
  std::string line;
  int header = 0;  // lines of the header read so far
  const TableSpec* current = nullptr;
  Values values;

  auto finish = [&]() -> std::string {
    if (current == nullptr) return {};
    if (static_cast<int>(values.size()) != current->count) {
      return current->name + ": " + std::to_string(values.size()) + " values, expected " +
             std::to_string(current->count);
    }
    if (auto e = current->store(values, *tables); !e.empty()) return current->name + ": " + e;
    current = nullptr;
    values.clear();
    return {};
  };

  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.empty()) continue;
    if (header == 0) {
      std::string version;
      words >> version;
      if (first != "zorva-aac-tables" || version != "1") return fail("not an AAC table file of version 1");
      header = 1;
      continue;
    }
    if (header == 1) {
      std::string kind;
      words >> kind;
      if (first != "set" || (kind != "test" && kind != "published")) return fail("the set line is missing");
      tables->test_set = kind == "test";
      header = 2;
      continue;
    }
    if (first == "table") {
      if (auto e = finish(); !e.empty()) return fail(e);
      std::string name;
      int count = -1;
      words >> name >> count;
      auto it = by_name.find(name);
      if (it == by_name.end()) return fail("unknown table " + name);
      if (seen[name]) return fail("table " + name + " appears twice");
      if (count != it->second->count) return fail(name + ": count " + std::to_string(count) + ", expected " +
                                                  std::to_string(it->second->count));
      seen[name] = true;
      current = it->second;
      continue;
    }
    if (current == nullptr) return fail("values outside a table");
    std::string word = first;
    do {
      int64_t v = 0;
      auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
      if (ec != std::errc() || end != word.data() + word.size()) return fail(current->name + ": bad number " + word);
      if (static_cast<int>(values.size()) >= current->count) return fail(current->name + ": too many values");
      values.push_back(v);
    } while (words >> word);
  }
  if (header < 2) return fail("not an AAC table file of version 1");
  if (auto e = finish(); !e.empty()) return fail(e);
  for (const TableSpec& s : specs) {
    if (!seen[s.name]) return fail("table " + s.name + " is missing");
  }
  return {std::move(tables), {}};
}

AacTableLoad load_aac_tables_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot open " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return load_aac_tables_text(text.str());
}

}  // namespace zorva::aac
