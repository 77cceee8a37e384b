#pragma once
// Reading the AAC table file.
//
// The file is UTF-8 text. Lines starting with '#' are comments. The first other line is
// "zorva-aac-tables 1"; the next is "set test" (a generated stand-in set) or "set published"
// (the real tables). Then every table follows once, in any order:
//     table <name> <count>
//     <count> integers separated by white space (any line breaks)
// The tables, their counts and what the loader checks:
//   sfb_96_1024 41, sfb_64_1024 47, sfb_48_1024 49, sfb_32_1024 51, sfb_24_1024 47,
//   sfb_16_1024 43, sfb_8_1024 40, sfb_64_128 12, sfb_48_128 14, sfb_24_128 15, sfb_16_128 15,
//   sfb_8_128 15: band tops in spectral lines without the leading 0; rising, every width a
//   multiple of 4, the last equal to the window length (1024 or 128).
//   huff_cb1 .. huff_cb11 (2 x 81 for books 1-6, 2 x 64 for 7-8, 2 x 169 for 9-10, 2 x 289 for 11)
//   and huff_scl (2 x 121): per codeword index in index order, its length and its value. The
//   codewords must form a complete prefix code and fit the book's peek-and-range lookup
//   (kSpectralLookup, kScalefactorLookup): the codeword under every slot of a range of shift r
//   is at most peek - r bits long, and the fixed shortest codeword has its length and index.
//   t_huffman_env_1_5dB 2 x 121, f_huffman_env_1_5dB 2 x 121, t_huffman_env_bal_1_5dB 2 x 49,
//   f_huffman_env_bal_1_5dB 2 x 49, t_huffman_env_3_0dB 2 x 63, f_huffman_env_3_0dB 2 x 63,
//   t_huffman_env_bal_3_0dB 2 x 25, f_huffman_env_bal_3_0dB 2 x 25, t_huffman_noise_3_0dB 2 x 63,
//   t_huffman_noise_bal_3_0dB 2 x 25: SBR codes, (length, value) per symbol, complete prefix codes
//   of at most 30 bits.
//   sbr_qmf_prototype 640: the QMF prototype window c[0..639] in Q30.
//   sbr_noise_table 1024: the SBR noise table, real and imaginary part per entry, Q15.
// A missing, repeated or unknown table, a wrong count or a value outside its range refuses the file.

#include <memory>
#include <string>
#include <string_view>

#include "media/codecs/aac/AacTables.h"

namespace zorva::aac {

struct AacTableLoad {
  std::unique_ptr<const AacTables> tables;  // null on failure
  std::string error;                        // why the file was refused
};

[[nodiscard]] AacTableLoad load_aac_tables_text(std::string_view text);
[[nodiscard]] AacTableLoad load_aac_tables_file(const std::string& path);

// Builds the packed slot table of a book from its codewords; returns an empty string on
// success, else why the codes do not fit the lookup.
[[nodiscard]] std::string build_huff_slots(const HuffLookupShape& shape, HuffBook& book);

}  // namespace zorva::aac
