#pragma once
// The decoder state of the AAC core and the records its stages share.

#include <array>
#include <cstdint>

#include "media/codecs/aac/AacBits.h"
#include "media/codecs/aac/AacTables.h"
#include "media/codecs/aac/sbr/SbrDecoder.h"

namespace zorva::aac {

inline constexpr int kLongWindow = 1024;
inline constexpr int kShortWindow = 128;
inline constexpr int kMaxSfb = 51;           // bands of the widest long layout
inline constexpr int kMaxBandsPerFrame = 128; // per window and band, over all windows

enum WINDOW_SEQUENCE : int { ONLY_LONG_SEQUENCE = 0, LONG_START_SEQUENCE = 1, EIGHT_SHORT_SEQUENCE = 2,
                             LONG_STOP_SEQUENCE = 3 };

// Band layout of one window sequence (long: 1 window of 1024 lines; short: 8 windows of 128).
struct FrameInfo {
  int islong = 1;
  int num_win = 1;
  int coef_per_frame = 1024;
  int sfb_per_frame = 0;
  std::array<int, 8> coef_per_win{};
  std::array<int, 8> sfb_per_win{};
  std::array<int, 8> sectbits{};
  std::array<const int16_t*, 8> win_sfb_top{};  // band tops of each window (leading 0 omitted)
  const int* sfb_width_128 = nullptr;            // short band widths (short layout only)
  std::array<int, 8 * 15 + 8> frame_sfb_top{};   // band tops over the whole frame (grouped for short)
  int num_groups = 1;
  std::array<int, 8> group_len{};
};

struct EleList {
  int num_ele = 0;
  std::array<int, 16> ele_is_cpe{};
  std::array<int, 16> ele_tag{};
};

struct MIXdown {
  int present = 0;
  int ele_tag = 0;
  int pseudo_enab = 0;
};

struct ProgConfig {
  int profile = 0;
  int sampling_rate_idx = 0;
  EleList front, side, back, lfe, data, coupling;
  MIXdown mono_mix, stereo_mix, matrix_mix;
  std::array<char, 256> comments{};
  int32_t buffer_fullness = 0;  // ADIF: the bit rate field is kept here
  int file_is_adts = 0;
  int headerless_frames = 0;  // raw data blocks still to come in the current ADTS frame
};

struct MC_Info {
  int nch = 0;
  int audioObjectType = 0;
  int sampling_rate_idx = -1;
  int upsamplingFactor = 1;
  uint8_t bDownSampledSbr = 0;
  int sbrPresentFlag = 0;
  int psPresentFlag = 0;
  int ExtendedAudioObjectType = 0;
  int ch_type = 0;  // element the configuration expects: 0 single, 1 pair
  int implicit_channeling = 0;  // the configuration may still change
};

struct PulseInfo {
  int pulse_data_present = 0;
  int number_pulse = 0;
  int pulse_start_sfb = 0;
  std::array<int, 4> pulse_offset{};
  std::array<int, 4> pulse_amp{};
};

struct LT_PRED_STATUS {
  int weight_index = 0;
  std::array<int, 8> win_flag{};
  std::array<int, 128> sfb_prediction_used{};
  int ltp_data_present = 0;
  int delay_lag = 0;
  std::array<int, 8> delay{};
};

struct TNSfilt {
  int start_band = 0, stop_band = 0, start_coef = 0, stop_coef = 0, order = 0, direction = 1, q_lpc = 0;
};

struct TNS_frame_info {
  int tns_data_present = 0;
  std::array<int, 8> n_filt{};
  std::array<TNSfilt, 8 * 3> filt{};  // up to 3 filters on long windows, 1 per short window
  std::array<int32_t, 8 * 20 + 3 * 20> lpc_coef{};
};

// Side information of one channel for the current frame.
struct SideInfo {
  std::array<int32_t, kMaxBandsPerFrame> factors{};
  std::array<int32_t, kMaxBandsPerFrame> cb_map{};
  std::array<int32_t, 8> group{};
  std::array<int32_t, kMaxBandsPerFrame> q_format{};  // exponent per window and band
  LT_PRED_STATUS ltp{};
  TNS_frame_info tns{};
};

struct tDec_Int_Chan {
  std::array<int16_t, 2 * 1312> time_quant{};
  std::array<int32_t, 1024> overlap{};
  std::array<int32_t, 8> abs_max_per_window{};
  int max_sfb = 0;
  WINDOW_SEQUENCE wnd = ONLY_LONG_SEQUENCE;
  int wnd_shape_prev_bk = 0;
  int wnd_shape_this_bk = 0;
};

struct tDec_Int_File {
  const AacTables* tables = nullptr;
  uint32_t bno = 0;  // frame counter
  uint8_t aacConfigUtilityEnabled = 0;  // results published
  uint8_t aacPlusEnabled = 0;           // the state's own SBR-enabled byte
  int learningStatus = -1;              // dual-mono learning mark
  int frameLength = 1024;
  int current_program = 0;  // learning slot index

  BITS inputStream{};
  ProgConfig prog_config{};
  ProgConfig scratch_prog_config{};
  uint32_t adts_fixed_header = 0;  // stored 28-bit fixed header
  int adts_confidence = 0;
  int adts_buffer_fullness = 0;
  int adts_protection_absent = 1;
  int adts_crc = 0;
  int bitstream_is_adif = 0;

  FrameInfo longFrame{};
  FrameInfo shortFrame{};
  std::array<int, 16> sfbWidth128{};
  std::array<FrameInfo*, 4> winmap{};

  MC_Info mcInfo{};
  std::array<int32_t, kMaxBandsPerFrame> ms_used{};
  int ms_mask_present = 0;
  int ltp_state = 0;
  uint32_t pns_seed = 0;

  std::array<tDec_Int_Chan, 2> perChan{};
  std::array<std::array<int32_t, 1024>, 2> fxpCoef{};
  std::array<SideInfo, 2> side{};
  PulseInfo pulse{};
  std::array<int32_t, 2 * 64> sections{};  // codebook, end band pairs

  SBR_PAYLOAD_LIST sbrPayloadList{};
  SBRDECODER_DATA sbrDecoderData{};  // per SBR channel: sync state (0 off, 1 upsample, 2 running) and frame data
  SBR_DEC sbrDec{};
  SbrWork sbrWork{};

  std::array<int16_t, 1024> quantSpec{};
  std::array<int16_t, 1024> quantSpecOrdered{};
  std::array<uint8_t, 512> dseBytes{};
  std::array<int16_t, 2048> imdctOut{};
  std::array<int32_t, 2048> frameWork{};
  std::array<int32_t, 2048> ltpPredicted{};
  std::array<int32_t, 1024> ltpScratch{};
};

inline void set_sbr_sync_states(tDec_Int_File* s, int state) {
  for (SBR_CHANNEL_DATA& ch : s->sbrDecoderData.channels) ch.syncState = state;
}

}  // namespace zorva::aac
