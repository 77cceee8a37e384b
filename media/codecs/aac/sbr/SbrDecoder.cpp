#include "media/codecs/aac/sbr/SbrDecoder.h"

#include <algorithm>
#include <memory>

#include "media/codecs/aac/sbr/SbrEnvAdjust.h"
#include "media/codecs/aac/sbr/SbrGrid.h"
#include "media/codecs/aac/sbr/SbrHfGen.h"
#include "media/codecs/aac/sbr/SbrParse.h"

namespace zorva::aac {
namespace {

constexpr int kCoreHistory = 288;

int32_t sat_double(int32_t v) { return static_cast<int32_t>(std::clamp<int64_t>(2 * int64_t{v}, INT32_MIN, INT32_MAX)); }

}  // namespace

int init_sbr_dec(int32_t core_rate, int upsampling, SBR_DEC* dec, SBR_FRAME_DATA* f) {
  dec->outSampleRate = 2 * core_rate;
  dec->lowSubband = 32;
  dec->prevLowSubband = 32 * upsampling;
  f->nSfb = {0, 0};
  f->lowResOffset = 0;
  f->nNoiseBands = f->header.noiseBandCount;
  f->carriedTransient = -1;
  f->invfModePrev.fill(0);
  return 1024 * upsampling;
}

void sbr_open(int32_t core_rate, SBR_DEC* dec, SBRDECODER_DATA* data, bool down_sampled) {
  for (SBR_CHANNEL_DATA& ch : data->channels) {
    std::destroy_at(&ch);
    std::construct_at(&ch);
    if (core_rate > 24000 || down_sampled) ch.frameData.header.sbrUpsampling = 1;
    ch.outFrameSamples = init_sbr_dec(core_rate, data->channels[0].frameData.header.sbrUpsampling, dec, &ch.frameData);
    ch.syncState = kSbrStateUpsample;
    ch.frameData.smoothingInit = 1;
  }
}

void sbr_clear_history(SBRDECODER_DATA* data) {
  for (SBR_CHANNEL_DATA& ch : data->channels) {
    SBR_FRAME_DATA& f = ch.frameData;
    for (auto& slot : f.lowBandRe) slot.fill(0);
    for (auto& slot : f.lowBandIm) slot.fill(0);
    for (auto& slot : f.savedHighRe) slot.fill(0);
    for (auto& slot : f.savedHighIm) slot.fill(0);
    f.synthesisState.fill(0);
  }
}

int sbr_reset_dec(SBR_FRAME_DATA* f, SBR_DEC* dec) {
  f->resetPending = 1;
  const SBR_HEADER_DATA& h = f->header;
  const SbrBandHeader bh{dec->outSampleRate, h.startFreq, h.stopFreq, h.freqScale, h.alterScale, h.noiseBands, h.xoverBand};
  // Built aside, so that a refused header leaves the previous tables whole.
  SbrFreqTables tables;
  if (const int e = sbr_reset_bands(bh, &tables); e != 0) return e;
  dec->tables = tables;
  dec->lowSubband = tables.lowSubband;
  dec->highSubband = tables.highSubband;
  f->nSfb = {tables.nSfbLo, tables.nSfbHi};
  f->nNoiseBands = tables.nNoiseBandsDec;
  f->lowResOffset = tables.lowResOffset;
  f->header.noiseBandCount = tables.nNoiseBandsDec;
  f->bandsReady = 1;
  return 0;
}

int sbr_read_data(const AacTables& t, SBRDECODER_DATA* data, SBR_DEC* dec, const SBR_PAYLOAD_LIST& list,
                  bool* crc_failed) {
  *crc_failed = false;
  const SBR_PAYLOAD& p = list.payloads[0];
  BIT_BUFFER b{p.payloadData.data(), 8u * static_cast<uint32_t>(std::clamp(p.payloadBytes, 0, 1023)), 0};
  buf_getbits(&b, 4);
  if (p.extensionType == 14 && !sbr_crc_check(&b, b.bufferLen > 14 ? b.bufferLen - 14 : 0)) {
    *crc_failed = true;
    return 0;
  }
  SBR_CHANNEL_DATA& c0 = data->channels[0];
  SBR_CHANNEL_DATA& c1 = data->channels[1];
  const bool header = buf_get_1bit(&b) != 0;
  const int status = header ? sbr_get_header_data(&c0.frameData.header, &b, sbr_running(c0) ? kSbrStateRunning : kSbrStateUpsample) : 0;
  int result = 0;
  if (p.elementId == 0) {
    if (status == 1) {
      result = sbr_reset_dec(&c0.frameData, dec);
      if (result == 0) {
        c0.syncState = kSbrStateRunning;
        result = sbr_get_sce(t, &c0.frameData, &b);
      }
    } else if (sbr_running(c0)) {
      result = sbr_get_sce(t, &c0.frameData, &b);
    }
  } else if (p.elementId == 1) {
    if (header) c1.frameData.header = c0.frameData.header;
    if (status == 1) {
      result = sbr_reset_dec(&c0.frameData, dec);
      if (result == 0) {
        c0.syncState = kSbrStateRunning;
        result = sbr_reset_dec(&c1.frameData, dec);
        if (result == 0) c1.syncState = kSbrStateRunning;
      }
      if (result == 0) result = sbr_get_cpe(t, &c0.frameData, &c1.frameData, &b);
    } else if (sbr_running(c0)) {
      result = sbr_get_cpe(t, &c0.frameData, &c1.frameData, &b);
    }
  } else {
    result = SBR_ERR_ELEMENT;
  }
  if (((b.nrBitsRead + 7) & ~7u) > b.bufferLen) return SBR_ERR_BITSTREAM;
  return result;
}

void sbr_applied(const AacTables& t, SBRDECODER_DATA* data, const SBR_PAYLOAD_LIST& list, SBR_DEC* dec,
                 SbrWork* work, const SbrFrameIo& io) {
  SBR_CHANNEL_DATA& c0 = data->channels[0];
  SBR_CHANNEL_DATA& c1 = data->channels[1];
  dec->lcMode = io.channels > 1 ? 1 : 0;
  if (list.sbrPayloadCount > 0) {
    const bool pair = list.payloads[0].elementId == 1;
    bool crc_failed = false;
    if (sbr_read_data(t, data, dec, list, &crc_failed) != 0) {
      c0.syncState = kSbrStateUpsample;
      if (pair) c1.syncState = kSbrStateUpsample;
    }
    if (io.extendedObjectType != nullptr) {
      if (sbr_running(c0) && data->firstActiveFrame) {
        data->firstActiveFrame = 0;
        *io.extendedObjectType = 5;
      } else if (*io.extendedObjectType == 2) {
        *io.extendedObjectType = 5;
      }
    }
    if (!crc_failed) {
      const int upsampling = c0.frameData.header.sbrUpsampling;
      if (sbr_running(c0)) {
        sbr_decode_envelope(&c0.frameData);
        decode_noise_floorlevels(&c0.frameData);
        if (!c0.frameData.coupling) sbr_requantize_envelope_data(&c0.frameData);
        if (pair) {
          sbr_decode_envelope(&c1.frameData);
          decode_noise_floorlevels(&c1.frameData);
          if (c1.frameData.coupling) {
            sbr_envelope_unmapping(&c0.frameData, &c1.frameData);
          } else {
            sbr_requantize_envelope_data(&c1.frameData);
          }
        }
      } else {
        init_sbr_dec(dec->outSampleRate / 2, upsampling, dec, &c0.frameData);
        if (pair && !sbr_running(c1)) init_sbr_dec(dec->outSampleRate / 2, upsampling, dec, &c1.frameData);
      }
    }
  }
  for (int ch = 0; ch < std::min(io.channels, 2); ++ch) {
    SBR_CHANNEL_DATA& c = data->channels[static_cast<size_t>(ch)];
    if (io.time[ch] == nullptr || io.otherHalf[ch] == nullptr) continue;
    sbr_dec(t, io.time[ch], io.otherHalf[ch], io.output + ch, &c.frameData, sbr_running(c), dec, work);
  }
}

void sbr_dec(const AacTables& t, const int16_t* time_in, int16_t* other_half, int16_t* output, SBR_FRAME_DATA* f,
             bool apply_sbr, SBR_DEC* dec, SbrWork* work) {
  const bool lc = dec->lcMode != 0;
  const bool down = f->header.sbrUpsampling == 1;
  const int bands = apply_sbr ? dec->lowSubband : 32;

  for (int s = 0; s < 6; ++s) {
    work->highRe[static_cast<size_t>(s)] = f->savedHighRe[static_cast<size_t>(s)];
    work->highIm[static_cast<size_t>(s)] = f->savedHighIm[static_cast<size_t>(s)];
  }
  for (int i = 0; i < 32; ++i) {
    qmf_analysis(t, time_in + 319 + 32 * i, bands, f->lowBandRe[static_cast<size_t>(8 + i)].data(),
                 lc ? nullptr : f->lowBandIm[static_cast<size_t>(8 + i)].data());
  }
  std::copy(time_in + 1024, time_in + 1024 + kCoreHistory, other_half);

  const int first_slot = apply_sbr ? 2 * f->frameInfo[1] : 0;
  if (apply_sbr) {
    sbr_generate_high_freq(f, dec, work, lc);
    calc_sbr_envelope(t, f, dec, work, lc);
  } else {
    for (auto& slot : work->highRe) slot.fill(0);
    for (auto& slot : work->highIm) slot.fill(0);
  }

  const int block = down ? 64 : 128;
  const int state = down ? kQmfSynthesisStateDown : kQmfSynthesisState;
  int32_t* area = work->synthesis.data();
  std::copy(f->synthesisState.begin(), f->synthesisState.begin() + state, area + 32 * block);
  const int high = apply_sbr ? dec->highSubband : 32;
  for (int j = 0; j < 32; ++j) {
    int low = 32;
    if (apply_sbr) {
      low = j < first_slot ? dec->prevLowSubband : dec->lowSubband;
      if (low > high) low = 32;
    }
    int32_t re[64] = {}, im[64] = {};
    const auto& lr = f->lowBandRe[static_cast<size_t>(j + 2)];
    const auto& li = f->lowBandIm[static_cast<size_t>(j + 2)];
    const auto& hr = work->highRe[static_cast<size_t>(j)];
    const auto& hi = work->highIm[static_cast<size_t>(j)];
    for (int k = 0; k < std::min(low, 32); ++k) {
      if (lc) {
        re[k] = lr[static_cast<size_t>(k)] >> 9;
      } else {
        re[k] = sat_double(lr[static_cast<size_t>(k)]);
        im[k] = sat_double(li[static_cast<size_t>(k)]);
      }
    }
    for (int k = low; k < std::min(high, low + kSbrHighBands); ++k) {
      if (lc) {
        re[k] = sat_double(hr[static_cast<size_t>(k - low)]);
      } else {
        re[k] = hr[static_cast<size_t>(k - low)];
        im[k] = hi[static_cast<size_t>(k - low)];
      }
    }
    qmf_synthesis(t, re, lc ? nullptr : im, down, area + (31 - j) * block, output + 2 * (block / 2) * j, 2);
  }
  std::copy(area, area + state, f->synthesisState.begin());

  for (int s = 0; s < 8; ++s) {
    f->lowBandRe[static_cast<size_t>(s)] = f->lowBandRe[static_cast<size_t>(32 + s)];
    f->lowBandIm[static_cast<size_t>(s)] = f->lowBandIm[static_cast<size_t>(32 + s)];
  }
  for (int s = 0; s < 6; ++s) {
    f->savedHighRe[static_cast<size_t>(s)] = work->highRe[static_cast<size_t>(32 + s)];
    f->savedHighIm[static_cast<size_t>(s)] = work->highIm[static_cast<size_t>(32 + s)];
  }
  f->resetPending = 0;
  if (apply_sbr) dec->prevLowSubband = dec->lowSubband;
}

}  // namespace zorva::aac
