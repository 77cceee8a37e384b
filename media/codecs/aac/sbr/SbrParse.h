#pragma once
// Reading one SBR payload's header and channel data into SBR_FRAME_DATA (values stay quantised).

#include "media/codecs/aac/AacTables.h"
#include "media/codecs/aac/sbr/SbrGrid.h"

namespace zorva::aac {

// Returns the header's new status: 1 when the band tables must be rebuilt, else 0.
int sbr_get_header_data(SBR_HEADER_DATA* h, BIT_BUFFER* b, int sync_state);
// 0, or kSbrGridError.
int sbr_get_sce(const AacTables& t, SBR_FRAME_DATA* f, BIT_BUFFER* b);
int sbr_get_cpe(const AacTables& t, SBR_FRAME_DATA* left, SBR_FRAME_DATA* right, BIT_BUFFER* b);
// Reads the 10-bit CRC and checks it over the next n_bits; 1 when it matches.
int sbr_crc_check(BIT_BUFFER* b, uint32_t n_bits);

}  // namespace zorva::aac
