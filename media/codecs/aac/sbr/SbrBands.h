#pragma once
// SBR frequency band tables: start and stop bands from the SBR rate, the master table and the
// high-resolution, low-resolution and noise band tables that a header's reset builds.

#include <array>
#include <cstdint>

namespace zorva::aac {

inline constexpr int kSbrMaxBorders = 59;   // 58 bands
inline constexpr int kSbrMaxNoiseBands = 5;

// The header values a reset reads.
struct SbrBandHeader {
  int32_t outSampleRate = 0;  // SBR rate in Hz
  int startFreq = 0;          // bs_start_freq
  int stopFreq = 0;           // bs_stop_freq
  int freqScale = 2;          // bs_freq_scale
  int alterScale = 1;         // bs_alter_scale
  int noiseBands = 2;         // bs_noise_bands
  int xoverBand = 0;          // bs_xover_band
};

struct SbrFreqTables {
  std::array<int32_t, kSbrMaxBorders> masterTable{};
  int nMaster = 0;
  std::array<int32_t, kSbrMaxBorders> freqBandTableHi{};
  int nSfbHi = 0;
  std::array<int32_t, kSbrMaxBorders> freqBandTableLo{};
  int nSfbLo = 0;
  std::array<int32_t, kSbrMaxNoiseBands + 1> freqBandTableNoise{};
  int nNoiseBandsDec = 0;
  int lowSubband = 0;
  int highSubband = 0;
  int nSbrBands = 0;
  int lowResOffset = 0;
};

inline constexpr int kSbrResetNoBands = 6;      // no start band, empty or invalid range
inline constexpr int kSbrResetRangeTooWide = 14;

int get_sbr_startfreq(int32_t fs, int start_freq);
int get_sbr_stopfreq(int32_t fs, int stop_freq);
// 0, kSbrResetNoBands or kSbrResetRangeTooWide.
int sbr_find_start_andstop_band(int32_t fs, int start_freq, int stop_freq, int* k0, int* k2);
// Master table of nMaster bands (nMaster + 1 borders) from k0 to k2; 0, or kSbrResetNoBands when
// the layout cannot be built (empty bands, more than 58 bands, a range beyond the helpers).
int sbr_update_freq_scale(int32_t* master, int* n_master, int k0, int k2, int freq_scale, int alter_scale);
void shellsort(int32_t* v, int n);
// Builds every table of a header; 0, kSbrResetNoBands or kSbrResetRangeTooWide.
int sbr_reset_bands(const SbrBandHeader& header, SbrFreqTables* t);

}  // namespace zorva::aac
