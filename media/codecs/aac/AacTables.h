#pragma once
// The AAC and SBR decoder's long constant tables, which ship as data in a table file (format in
// AacTableFile.h), and the lookup tables built from them once at load time. An `AacTables` is
// loaded once, before any decoder runs, and then only read: decoder states keep a pointer to it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorva::aac {

// One Huffman codeword: its length in bits and its value (most significant bit first).
struct HuffCode {
  int length = 0;
  uint32_t code = 0;
};

// The peek-and-range lookup of one codebook: peek `peek_bits`, optionally test the single
// shortest codeword (peeked value below `short_threshold`), then the first range whose threshold
// exceeds the peeked value gives the slot `(b >> shift) - offset` of `slots`.
struct HuffRange {
  uint32_t threshold;
  int shift;
  int32_t offset;
};
struct HuffLookupShape {
  int peek_bits;
  uint32_t short_threshold;  // 0: no shortest-codeword test
  int short_length;
  int short_index;
  int range_count;
  std::array<HuffRange, 8> ranges;
};

// A codebook as the table file gives it (one codeword per index) and its packed slot table:
// each slot holds (index << 16 | length).
struct HuffBook {
  std::vector<HuffCode> codes;
  std::vector<int32_t> slots;
};

inline constexpr int kSfbTableCount = 12;
inline constexpr int kSbrBookCount = 10;
inline constexpr int kQmfPrototypeTaps = 640;
inline constexpr int kSbrNoiseEntries = 512;

// Band tops (spectral lines, leading 0 omitted) of the twelve band tables, in the order
// sfb_96_1024, sfb_64_1024, sfb_48_1024, sfb_32_1024, sfb_24_1024, sfb_16_1024, sfb_8_1024,
// sfb_64_128, sfb_48_128, sfb_24_128, sfb_16_128, sfb_8_128.
enum SfbTable : int {
  sfb_96_1024, sfb_64_1024, sfb_48_1024, sfb_32_1024, sfb_24_1024, sfb_16_1024, sfb_8_1024,
  sfb_64_128, sfb_48_128, sfb_24_128, sfb_16_128, sfb_8_128
};

struct AacTables {
  bool test_set = true;  // a generated stand-in set: never used for payloads from the network or files

  std::array<std::array<int16_t, 52>, kSfbTableCount> sfb_tops{};
  std::array<int, kSfbTableCount> sfb_counts{};

  // Spectral books 1-11 at their numbers (entry 0 unused), then the scale-factor book.
  std::array<HuffBook, 12> spectral;
  HuffBook scalefactor;

  // SBR books in the order of kSbrBookNames (one codeword per symbol), and their decoding trees:
  // rows of two entries, row 0 the root; an entry >= 0 names the next row, an entry < 0 is a
  // leaf whose value (the signed delta, symbol index minus the book's largest value) is entry + 64.
  std::array<std::vector<HuffCode>, kSbrBookCount> sbr_books;
  std::array<std::vector<std::array<int8_t, 2>>, kSbrBookCount> sbr_trees;
  std::array<int32_t, kQmfPrototypeTaps> qmf_prototype_q30{};
  // The prototype scaled so that the sum of its squared taps is 64 (the banks then pass a signal
  // at unit gain whatever the file's scale), Q24.
  std::array<int32_t, kQmfPrototypeTaps> qmf_window_q24{};
  std::array<int16_t, 2 * kSbrNoiseEntries> sbr_noise_q15{};  // real, imaginary per entry
};

// Lookup shapes of the spectral books (index = book number, 0 unused) and of the scale-factor
// book; the table file's codes must fit them.
extern const std::array<HuffLookupShape, 12> kSpectralLookup;
extern const HuffLookupShape kScalefactorLookup;
extern const std::array<const char*, kSbrBookCount> kSbrBookNames;
extern const std::array<int, kSbrBookCount> kSbrBookSizes;

// Decodes one SBR codeword by walking `tree`; `next_bit` returns the stream's next bit.
template <typename NextBit>
int sbr_decode_huff_cw(const std::vector<std::array<int8_t, 2>>& tree, NextBit&& next_bit) {
  int row = 0;
  for (;;) {
    const int entry = tree[static_cast<size_t>(row)][next_bit() ? 1 : 0];
    if (entry < 0) return entry + 64;
    row = entry;
  }
}
extern const std::array<const char*, kSfbTableCount> kSfbTableNames;
extern const std::array<int, kSfbTableCount> kSfbTableCounts;

}  // namespace zorva::aac
