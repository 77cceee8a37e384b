#pragma once
// A test-only writer of AAC channel elements with the test table set: ics info, sections,
// scale factors and spectral data from a quantised spectrum.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "media/codecs/aac/AacSpectrum.h"
#include "media/codecs/aac/AacState.h"
#include "tests/media/codecs/aac/AacBitWriter.h"

namespace zorva::aac::test {

// One channel stream to write: long window (wnd 0) or eight short windows (wnd 2).
struct IcsSpec {
  int wnd = ONLY_LONG_SEQUENCE;
  int shape = 0;
  int max_sfb = 0;
  uint32_t grouping = 0x7F;      // short windows: 7 grouping bits (1 = same group as the previous window)
  std::vector<int> books;        // per group and band below max_sfb (groups x max_sfb)
  std::vector<int> factors;      // per group and band: scale factor (noise energy, intensity position)
  int global_gain = 100;
  std::vector<int> quant;        // 1024 values in window order (8 rows of 128 for short windows)
  bool pulse = false;
  std::vector<int> pulse_bits;   // raw (value, bits) pairs after the presence bit
  std::vector<int> tns_bits;     // raw (value, bits) pairs after the presence bit; empty = no TNS
  std::vector<int> ltp_bits;     // long windows: raw (value, bits) pairs after a set predictor bit
};

class ElementWriter {
 public:
  ElementWriter(const AacTables& t, const FrameInfo& long_fi, const FrameInfo& short_fi)
      : t_(t), long_(long_fi), short_(short_fi) {}

  void huff(BitWriter& w, const HuffCode& c) { w.put(c.code, c.length); }

  // Group ends (window index that ends each group) of a grouping.
  static std::vector<int> group_ends(const IcsSpec& ics) {
    if (ics.wnd != EIGHT_SHORT_SEQUENCE) return {1};
    std::vector<int> ends;
    for (int w = 1; w < 8; ++w) {
      if (((ics.grouping >> (7 - w)) & 1) == 0) ends.push_back(w);
    }
    ends.push_back(8);
    return ends;
  }

  void ics_info(BitWriter& w, const IcsSpec& ics) {
    w.put(0, 1).put(static_cast<uint32_t>(ics.wnd), 2).put(static_cast<uint32_t>(ics.shape), 1);
    if (ics.wnd == EIGHT_SHORT_SEQUENCE) {
      w.put(static_cast<uint32_t>(ics.max_sfb), 4).put(ics.grouping, 7);
    } else {
      w.put(static_cast<uint32_t>(ics.max_sfb), 6).put(ics.ltp_bits.empty() ? 0 : 1, 1);
      for (size_t i = 0; i + 1 < ics.ltp_bits.size(); i += 2) {
        w.put(static_cast<uint32_t>(ics.ltp_bits[i]), ics.ltp_bits[i + 1]);
      }
    }
  }

  void ics(BitWriter& w, const IcsSpec& ics, bool with_info) {
    w.put(static_cast<uint32_t>(ics.global_gain), 8);
    if (with_info) ics_info(w, ics);
    const bool is_short = ics.wnd == EIGHT_SHORT_SEQUENCE;
    const FrameInfo& fi = is_short ? short_ : long_;
    const int nb = fi.sfb_per_win[0];
    const auto ends = group_ends(ics);
    const int groups = static_cast<int>(ends.size());
    const int sect_bits = is_short ? 3 : 5;
    const int esc = (1 << sect_bits) - 1;
    // Sections: one per run of equal books within a group.
    if (ics.max_sfb > 0) {
      for (int g = 0; g < groups; ++g) {
        int b = 0;
        while (b < ics.max_sfb) {
          const int book = ics.books[static_cast<size_t>(g * ics.max_sfb + b)];
          int len = 0;
          while (b + len < ics.max_sfb && ics.books[static_cast<size_t>(g * ics.max_sfb + b + len)] == book) ++len;
          w.put(static_cast<uint32_t>(book), 4);
          int rest = len;
          while (rest >= esc) {
            w.put(static_cast<uint32_t>(esc), sect_bits);
            rest -= esc;
          }
          w.put(static_cast<uint32_t>(rest), sect_bits);
          b += len;
        }
      }
    }
    // Scale factors.
    int sf = ics.global_gain, noise = ics.global_gain - 90, is_pos = 0;
    bool first_noise = true;
    for (int g = 0; g < groups; ++g) {
      for (int b = 0; b < ics.max_sfb; ++b) {
        const int book = ics.books[static_cast<size_t>(g * ics.max_sfb + b)];
        const int f = ics.factors[static_cast<size_t>(g * ics.max_sfb + b)];
        if (book == 0) continue;
        int* run = book == 13 ? &noise : (book >= 14 ? &is_pos : &sf);
        const int delta = f - *run;
        *run = f;
        if (book == 13 && first_noise) {
          first_noise = false;
          w.put(static_cast<uint32_t>(delta + 256), 9);
        } else {
          huff(w, t_.scalefactor.codes[static_cast<size_t>(delta + 60)]);
        }
      }
    }
    w.put(ics.pulse ? 1 : 0, 1);
    for (size_t i = 0; i + 1 < ics.pulse_bits.size(); i += 2) {
      w.put(static_cast<uint32_t>(ics.pulse_bits[i]), ics.pulse_bits[i + 1]);
    }
    w.put(ics.tns_bits.empty() ? 0 : 1, 1);
    for (size_t i = 0; i + 1 < ics.tns_bits.size(); i += 2) {
      w.put(static_cast<uint32_t>(ics.tns_bits[i]), ics.tns_bits[i + 1]);
    }
    w.put(0, 1);  // no gain control
    // Spectral data in the order of the stream (grouped and window-interleaved for short windows).
    int first_window = 0;
    for (int g = 0; g < groups; ++g) {
      const int len = ends[static_cast<size_t>(g)] - first_window;
      for (int b = 0; b < ics.max_sfb; ++b) {
        const int book = ics.books[static_cast<size_t>(g * ics.max_sfb + b)];
        const int lo = b > 0 ? fi.win_sfb_top[0][b - 1] : 0;
        const int hi = fi.win_sfb_top[0][b];
        std::vector<int> values;
        for (int win = first_window; win < first_window + len; ++win) {
          for (int k = lo; k < hi; ++k) values.push_back(ics.quant[static_cast<size_t>(win * fi.coef_per_win[0] + k)]);
        }
        if (book >= 1 && book <= 11) spectral(w, book, values);
      }
      first_window += len;
    }
    (void)nb;
  }

  // A single channel element (one channel) or a channel pair without common window (two), tag 0,
  // with the same channel stream in both channels.
  void element(BitWriter& w, int channels, const IcsSpec& spec) {
    if (channels == 1) {
      w.put(0, 3).put(0, 4);
      ics(w, spec, true);
    } else {
      w.put(1, 3).put(0, 4).put(0, 1);
      ics(w, spec, true);
      ics(w, spec, true);
    }
  }

  void spectral(BitWriter& w, int book, const std::vector<int>& values) {
    const HcbRecord& rec = hcbbook_binary[static_cast<size_t>(book)];
    for (size_t i = 0; i < values.size(); i += static_cast<size_t>(rec.dim)) {
      int index = 0;
      std::vector<int> signs, escapes;
      for (int k = 0; k < rec.dim; ++k) {
        const int v = values[i + static_cast<size_t>(k)];
        int digit;
        if (rec.signed_cb) {
          digit = v + rec.off;
        } else {
          digit = book == 11 ? std::min(std::abs(v), 16) : std::abs(v);
          if (v != 0) signs.push_back(v < 0 ? 1 : 0);
          if (book == 11 && std::abs(v) >= 16) escapes.push_back(std::abs(v));
        }
        index = index * rec.mod + digit;
      }
      huff(w, t_.spectral[static_cast<size_t>(book)].codes[static_cast<size_t>(index)]);
      for (int s : signs) w.put(static_cast<uint32_t>(s), 1);
      for (int e : escapes) escape(w, e);
    }
  }

  static void escape(BitWriter& w, int magnitude) {
    int n = 4;
    while ((1 << (n + 1)) <= magnitude) ++n;
    for (int i = 4; i < n; ++i) w.put(1, 1);
    w.put(0, 1);
    w.put(static_cast<uint32_t>(magnitude - (1 << n)), n);
  }

 private:
  const AacTables& t_;
  const FrameInfo& long_;
  const FrameInfo& short_;
};

}  // namespace zorva::aac::test
