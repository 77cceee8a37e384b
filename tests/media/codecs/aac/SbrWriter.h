#pragma once
// A test-only writer of SBR payloads with the test table set: header, a FIXFIX or FIXVAR grid,
// envelopes and noise floors coded in the frequency direction, added harmonics, and the fill
// element around them (with or without CRC).

#include <cstdint>
#include <vector>

#include "media/codecs/aac/AacTables.h"
#include "media/codecs/aac/sbr/SbrBands.h"
#include "tests/media/codecs/aac/AacBitWriter.h"

namespace zorva::aac::test {

struct SbrHeaderSpec {
  int amp_res = 1, start = 5, stop = 9, xover = 0;
  int freq_scale = 2, alter = 1, noise_bands = 2;
  int limiter_bands = 2, limiter_gains = 2, interpol = 1, smoothing = 1;
};

struct SbrChannelSpec {
  int frame_class = 0;   // 0 FIXFIX, 1 FIXVAR (one envelope from 0 to 16 + var_bord)
  int n_env = 1;         // FIXFIX: 1, 2 or 4
  int var_bord = 0;
  int res = 1;           // frequency resolution of every envelope
  int invf = 0;          // mode of every noise band
  int env = 0;           // value of every envelope band (at the frame's amplitude resolution)
  int noise = 30;        // value of every noise band (30: no noise to speak of)
  int harmonic_band = -1;  // high-resolution band with a sinusoid, -1 none
};

class SbrWriter {
 public:
  SbrWriter(const AacTables& t, int32_t sbr_rate, SbrHeaderSpec h) : t_(t), h_(h) {
    SbrBandHeader bh{sbr_rate, h.start, h.stop, h.freq_scale, h.alter, h.noise_bands, h.xover};
    ok_ = sbr_reset_bands(bh, &bands_) == 0;
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] const SbrFreqTables& bands() const { return bands_; }

  // Bits of one channel pair's or single channel's SBR data (after the extension type).
  [[nodiscard]] BitWriter data(bool header, const std::vector<SbrChannelSpec>& channels) const {
    BitWriter w;
    w.put(header ? 1 : 0, 1);
    if (header) write_header(w);
    w.put(0, 1);                                  // no extra data
    if (channels.size() == 2) w.put(0, 1);        // not coupled
    for (const auto& c : channels) grid(w, c);
    for (const auto& c : channels) directions(w, c);
    for (const auto& c : channels) invf(w, c);
    for (const auto& c : channels) envelope(w, c, false);
    for (const auto& c : channels) noise(w, c, false);
    for (const auto& c : channels) harmonics(w, c);
    w.put(0, 1);  // no extended data
    return w;
  }

  // A coupled pair: the level from `level` in the left channel, and in the right channel the
  // balance value `balance` (12 at 3 dB, 24 at 1.5 dB: centred) for every envelope and noise band.
  [[nodiscard]] BitWriter coupled(bool header, const SbrChannelSpec& level, int balance) const {
    BitWriter w;
    w.put(header ? 1 : 0, 1);
    if (header) write_header(w);
    w.put(0, 1).put(1, 1);  // no extra data; coupled
    grid(w, level);
    directions(w, level);
    directions(w, level);
    invf(w, level);
    SbrChannelSpec right = level;
    right.env = balance;
    right.noise = 12;
    envelope(w, level, false);
    noise(w, level, false);
    envelope(w, right, true);
    noise(w, right, true);
    harmonics(w, level);
    harmonics(w, level);
    w.put(0, 1);
    return w;
  }

  // The fill element (id, count, extension type 13 or 14 with CRC) around SBR data bits.
  static void fill_element(BitWriter& w, const BitWriter& sbr, bool crc) {
    const std::vector<uint8_t> bytes = sbr.data();
    const int bits = static_cast<int>(sbr.bit_count());
    const int payload_bits = 4 + (crc ? 10 : 0) + bits;
    const int cnt = (payload_bits + 7) / 8;
    const int pad = 8 * cnt - payload_bits;
    w.put(6, 3);
    if (cnt >= 15) {
      w.put(15, 4).put(static_cast<uint32_t>(cnt - 14), 8);
    } else {
      w.put(static_cast<uint32_t>(cnt), 4);
    }
    w.put(crc ? 14 : 13, 4);
    if (crc) {
      // CRC over everything after it to the end of the element, padding included.
      uint16_t state = 0;
      auto feed = [&state](int bit) {
        const bool top = (state & 0x200) != 0;
        state = static_cast<uint16_t>(state << 1);
        if (top != (bit != 0)) state ^= 0x233;
      };
      for (int i = 0; i < bits; ++i) feed((bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1);
      for (int i = 0; i < pad; ++i) feed(0);
      w.put(state & 0x3FFu, 10);
    }
    for (int i = 0; i < bits; ++i) w.put((bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1u, 1);
    w.put(0, pad);
  }

 private:
  static int envelopes(const SbrChannelSpec& c) { return c.frame_class == 0 ? c.n_env : 1; }

  void write_header(BitWriter& w) const {
    w.put(static_cast<uint32_t>(h_.amp_res), 1).put(static_cast<uint32_t>(h_.start), 4).put(static_cast<uint32_t>(h_.stop), 4);
    w.put(static_cast<uint32_t>(h_.xover), 3).put(0, 2).put(1, 1).put(1, 1);
    w.put(static_cast<uint32_t>(h_.freq_scale), 2).put(static_cast<uint32_t>(h_.alter), 1).put(static_cast<uint32_t>(h_.noise_bands), 2);
    w.put(static_cast<uint32_t>(h_.limiter_bands), 2).put(static_cast<uint32_t>(h_.limiter_gains), 2);
    w.put(static_cast<uint32_t>(h_.interpol), 1).put(static_cast<uint32_t>(h_.smoothing), 1);
  }

  static void grid(BitWriter& w, const SbrChannelSpec& c) {
    if (c.frame_class == 0) {
      const int tmp = c.n_env == 4 ? 2 : c.n_env == 2 ? 1 : 0;
      w.put(0, 2).put(static_cast<uint32_t>(tmp), 2).put(static_cast<uint32_t>(c.res), 1);
    } else {
      // FIXVAR, one envelope: right border, no relative borders, a 1-bit pointer, one resolution bit.
      w.put(1, 2).put(static_cast<uint32_t>(c.var_bord), 2).put(0, 2).put(0, 1).put(static_cast<uint32_t>(c.res), 1);
    }
  }

  // A delta in the frequency direction through book `book`.
  void delta(BitWriter& w, int book, int d) const {
    const auto& codes = t_.sbr_books[static_cast<size_t>(book)];
    const HuffCode& c = codes[static_cast<size_t>(d + static_cast<int>(codes.size() - 1) / 2)];
    w.put(c.code, c.length);
  }

  static void directions(BitWriter& w, const SbrChannelSpec& c) {
    w.put(0, envelopes(c) + (envelopes(c) > 1 ? 2 : 1));  // all in the frequency direction
  }

  void invf(BitWriter& w, const SbrChannelSpec& c) const {
    for (int i = 0; i < bands_.nNoiseBandsDec; ++i) w.put(static_cast<uint32_t>(c.invf), 2);
  }

  void harmonics(BitWriter& w, const SbrChannelSpec& c) const {
    w.put(c.harmonic_band >= 0 ? 1 : 0, 1);
    if (c.harmonic_band >= 0) {
      for (int i = 0; i < bands_.nSfbHi; ++i) w.put(i == c.harmonic_band ? 1 : 0, 1);
    }
  }

  // Start values and frequency-direction books: level (7/6 bits, books 1/5) or balance
  // (6/5 bits, books 3/7) at 1.5/3 dB.
  void envelope(BitWriter& w, const SbrChannelSpec& c, bool balance) const {
    // One FIXFIX envelope always runs at 1.5 dB.
    const int amp = c.frame_class == 0 && c.n_env == 1 ? 0 : h_.amp_res;
    const int n = c.res ? bands_.nSfbHi : bands_.nSfbLo;
    for (int l = 0; l < envelopes(c); ++l) {
      w.put(static_cast<uint32_t>(c.env), (balance ? 6 : 7) - amp);
      for (int j = 1; j < n; ++j) delta(w, balance ? (amp ? 7 : 3) : (amp ? 5 : 1), 0);
    }
  }

  void noise(BitWriter& w, const SbrChannelSpec& c, bool balance) const {
    for (int l = 0; l < (envelopes(c) > 1 ? 2 : 1); ++l) {
      w.put(static_cast<uint32_t>(c.noise), 5);
      for (int j = 1; j < bands_.nNoiseBandsDec; ++j) delta(w, balance ? 7 : 5, 0);
    }
  }

  const AacTables& t_;
  SbrHeaderSpec h_;
  SbrFreqTables bands_{};
  bool ok_ = false;
};

}  // namespace zorva::aac::test
