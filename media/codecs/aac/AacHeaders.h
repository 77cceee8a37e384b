#pragma once
// Stream framing and configuration of the AAC core: ADTS and ADIF headers, the program
// configuration, data stream and fill elements, the channel configuration and band layouts.

#include <cstdint>

#include "media/codecs/aac/AacState.h"

namespace zorva::aac {

struct SampRateInfo {
  int32_t samp_rate;
  int nsfb1024;
  int nsfb128;
};
// Rows for sampling indexes 0..11; higher indexes have no layout.
extern const SampRateInfo samp_rate_info[12];

int find_adts_syncword(uint32_t* pattern, BITS* bits, int n, uint32_t mask);
int validate_adts_syncword(uint32_t variable_header, uint32_t* fixed_header, BITS* bits, int* confidence);
int get_adts_header(tDec_Int_File* s, uint32_t* fixed_header, int* confidence, int max_confidence);
int get_adif_header(tDec_Int_File* s, ProgConfig* scratch);
int get_prog_config(tDec_Int_File* s, ProgConfig* scratch);
void get_ele_list(EleList* list, BITS* bits, bool with_cpe_bits);
int set_mc_info(tDec_Int_File* s, int objectType, int sampling_rate_idx, int tag, int is_cpe);
int infoinit(tDec_Int_File* s, int sampling_rate_idx);
void get_dse(uint8_t* buffer, BITS* bits);
void getfill(BITS* bits);

}  // namespace zorva::aac
