#include "media/codecs/aac/AacDecoder.h"

#include <algorithm>
#include <memory>

#include "media/codecs/aac/AacChannel.h"
#include "media/codecs/aac/AacHeaders.h"
#include "media/codecs/aac/AacState.h"
#include "media/codecs/aac/AacSynthesis.h"

namespace zorva::aac {
namespace {

constexpr int kMaxAdtsConfidence = 3;
// Inputs are limited so that bit positions fit 32 bits with room to spare.
constexpr int32_t kMaxInputBytes = 1 << 24;

tDec_Int_File* state_of(void* state) { return static_cast<tDec_Int_File*>(state); }

int sampling_index_of_rate(int32_t rate, int current) {
  static constexpr int32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                         22050, 16000, 12000, 11025, 8000,  7350};
  for (int i = 0; i < 13; ++i) {
    if (kRates[i] == rate) return i;
  }
  return current;
}

int32_t core_rate(const tDec_Int_File* s) {
  const int idx = s->mcInfo.sampling_rate_idx;
  return idx >= 0 && idx < 12 ? samp_rate_info[idx].samp_rate : 0;
}

void report_position(tPVMP4AudioDecoderExternal* ext, const BITS& b) {
  ext->consumedBytes = static_cast<int32_t>(b.usedBits >> 3);
  ext->consumedBits = static_cast<int32_t>(b.usedBits & 7);
}

int16_t double_saturated(int16_t v) {
  if (v <= -16384) return -32767;
  if (v >= 16384) return 32767;
  return static_cast<int16_t>(v * 2);
}

// Mono streams: copy or compact the even samples of one 1024-frame run.
void lay_out_mono_run(int16_t* run, int32_t output_channels) {
  if (output_channels == 2) {
    for (int i = 0; i < 1024; ++i) run[2 * i + 1] = run[2 * i];
  } else {
    for (int i = 0; i < 1024; ++i) run[i] = run[2 * i];
  }
}

// The SBR stage of a frame: opens SBR when needed and hands both channels' time buffers to it.
void run_sbr(tDec_Int_File* s, int16_t* output) {
  MC_Info& mc = s->mcInfo;
  if (s->sbrDec.outSampleRate == 0) sbr_open(core_rate(s), &s->sbrDec, &s->sbrDecoderData, mc.bDownSampledSbr != 0);
  mc.upsamplingFactor = s->sbrDecoderData.channels[0].frameData.header.sbrUpsampling;
  SbrFrameIo io;
  for (int ch = 0; ch < 2; ++ch) {
    int16_t* buffer = s->perChan[static_cast<size_t>(ch)].time_quant.data();
    io.time[ch] = buffer + s->ltp_state;
    io.otherHalf[ch] = buffer + (s->ltp_state ^ 1312);
  }
  io.output = output;
  io.channels = mc.nch;
  io.extendedObjectType = &mc.ExtendedAudioObjectType;
  sbr_applied(*s->tables, &s->sbrDecoderData, s->sbrPayloadList, &s->sbrDec, &s->sbrWork, io);
}

}  // namespace

uint32_t PVMP4AudioDecoderGetMemRequirements() { return sizeof(tDec_Int_File); }

int32_t PVMP4AudioDecoderInitLibrary(tPVMP4AudioDecoderExternal* ext, void* state, const AacTables* tables) {
  if (tables == nullptr) return MP4AUDEC_NO_TABLES;
  tDec_Int_File* s = std::construct_at(state_of(state));
  s->tables = tables;
  s->learningStatus = -1;
  s->frameLength = 1024;
  infoinit(s, 4);
  s->mcInfo.sampling_rate_idx = 4;
  s->aacConfigUtilityEnabled = 0;
  s->aacPlusEnabled = ext->sbrEnabled;
  s->sbrDecoderData.firstActiveFrame = 1;
  ext->bitRate = 0;
  ext->streamChannels = 0;
  ext->sampleRate = 0;
  ext->consumedBytes = 0;
  ext->upsamplingFactor = 1;
  return 0;
}

int32_t PVMP4SetAudioConfig(tPVMP4AudioDecoderExternal* ext, void* state, int32_t upsamplingFactor,
                            int32_t samplingRate, int32_t numChannels, int32_t audioObjectType) {
  tDec_Int_File* s = state_of(state);
  s->inputStream = BITS{};
  s->inputStream.pBuffer = ext->inputData;
  s->prog_config.sampling_rate_idx = sampling_index_of_rate(samplingRate, s->prog_config.sampling_rate_idx);
  MC_Info& mc = s->mcInfo;
  mc.sbrPresentFlag = 0;
  mc.psPresentFlag = 0;
  mc.bDownSampledSbr = 0;
  mc.implicit_channeling = 0;
  mc.nch = numChannels;
  mc.upsamplingFactor = upsamplingFactor;
  if (numChannels != 1 && numChannels != 2) return -1;
  s->prog_config.front.num_ele = 1;
  s->prog_config.front.ele_is_cpe[0] = numChannels == 2 ? 1 : 0;
  const int is_cpe = s->prog_config.front.ele_is_cpe[0];
  int32_t result = 0;
  const int idx = s->prog_config.sampling_rate_idx;
  if (audioObjectType == 2 || audioObjectType == 4) {
    s->aacPlusEnabled = 0;
    result = set_mc_info(s, audioObjectType, idx, 0, is_cpe);
  } else if (audioObjectType == 5 || audioObjectType == 29) {
    s->aacPlusEnabled = 1;
    result = set_mc_info(s, 2, idx, 0, is_cpe);
    mc.sbrPresentFlag = 1;
    if (audioObjectType == 29) mc.psPresentFlag = 1;
    if (upsamplingFactor == 1) {
      mc.bDownSampledSbr = 1;
      if (idx <= 5) s->aacPlusEnabled = 0;
    }
  } else {
    result = -1;
  }
  ext->consumedBytes = 0;
  ext->consumedBits = 0;
  s->bno += 1;
  ext->sampleRate = upsamplingFactor * samplingRate;
  ext->upsamplingFactor = upsamplingFactor;
  ext->sbrEnabled = s->aacPlusEnabled;
  ext->streamChannels = 2;
  ext->frameSamples = 1024;
  return result;
}

void PVMP4AudioDecoderResetBuffer(void* state) {
  tDec_Int_File* s = state_of(state);
  for (tDec_Int_Chan& ch : s->perChan) {
    ch.overlap.fill(0);
    if (s->aacPlusEnabled && !s->sbrDecoderData.firstActiveFrame) {
      std::fill(ch.time_quant.begin(), ch.time_quant.begin() + 288, 0);
      std::fill(ch.time_quant.begin() + 1312, ch.time_quant.begin() + 1312 + 288, 0);
    }
  }
  if (s->aacPlusEnabled && !s->sbrDecoderData.firstActiveFrame) {
    set_sbr_sync_states(s, kSbrStateUpsample);
    sbr_clear_history(&s->sbrDecoderData);
  }
  s->bno = 1;
  s->adts_confidence = 0;
}

void PVMP4AudioDecoderDisableAacPlus(tPVMP4AudioDecoderExternal* ext, void* state) {
  tDec_Int_File* s = state_of(state);
  if (!s->aacPlusEnabled || !ext->sbrEnabled) return;
  s->aacPlusEnabled = 0;
  ext->sbrEnabled = 0;
  s->mcInfo.sbrPresentFlag = 0;
  s->mcInfo.psPresentFlag = 0;
  set_sbr_sync_states(s, kSbrStateOff);
  s->mcInfo.upsamplingFactor = 1;
  ext->upsamplingFactor = 1;
  s->prog_config.sampling_rate_idx += 3;
  ext->sampleRate = core_rate(s);
}

int32_t PVMP4AudioDecodeFrame(tPVMP4AudioDecoderExternal* ext, void* state) {
  tDec_Int_File* s = state_of(state);
  if (s->tables == nullptr) return MP4AUDEC_NO_TABLES;
  BITS& b = s->inputStream;
  MC_Info& mc = s->mcInfo;
  SBR_PAYLOAD_LIST& sbr = s->sbrPayloadList;
  int32_t status = 0;

  // 1. The reader over the caller's input.
  const int32_t length = std::clamp(ext->inputData == nullptr ? 0 : ext->inputLength, 0, kMaxInputBytes);
  b.pBuffer = ext->inputData;
  b.inputBufferCurrentLength = static_cast<uint32_t>(length);
  b.availableBits = 8u * static_cast<uint32_t>(length);
  const int64_t entry = int64_t{ext->consumedBytes} * 8 + ext->consumedBits;
  b.usedBits = entry < 0 || entry > b.availableBits ? b.availableBits : static_cast<uint32_t>(entry);
  const uint32_t entry_bits = b.usedBits;

  // 2. The published parameters must not change.
  if (s->aacConfigUtilityEnabled) {
    if (ext->sampleRate != (core_rate(s) << (mc.upsamplingFactor - 1)) || ext->objectType != mc.audioObjectType ||
        ext->streamChannels != mc.nch) {
      status = MP4AUDEC_INVALID_FRAME;
    }
  }
  if (entry < 0 || entry > b.availableBits) status = MP4AUDEC_INVALID_FRAME;

  // 3. Stream form.
  if (s->bno == 0) {
    if (get_adif_header(s, &s->scratch_prog_config) != 0) {
      s->prog_config.file_is_adts = 1;
    } else {
      byte_align(&b);
    }
  } else if (s->bno == 1 && !s->prog_config.file_is_adts) {
    if (getbits(3, &b) == 7) {
      byte_align(&b);
      if (b.usedBits > b.availableBits) b.usedBits = b.availableBits;
      report_position(ext, b);
      s->bno += 1;
      return status;
    }
    b.usedBits -= 3;
  }
  if (s->prog_config.file_is_adts) {
    if (s->prog_config.headerless_frames > 0) {
      s->prog_config.headerless_frames -= 1;
    } else {
      status = get_adts_header(s, &s->adts_fixed_header, &s->adts_confidence, kMaxAdtsConfidence) != 0
                   ? MP4AUDEC_LOST_FRAME_SYNC
                   : 0;
    }
  } else {
    byte_align(&b);
  }

  // 4. Element loop.
  sbr.sbrPayloadCount = 0;
  sbr.coreElementCount = 0;
  bool end = false;
  while (status == 0 && !end) {
    const int id = static_cast<int>(getbits(3, &b));
    if (overrun(&b)) {
      status = MP4AUDEC_INCOMPLETE_FRAME;
      break;
    }
    switch (id) {
      case 0:
      case 1:
        status = huffdecode(id, s);
        if (sbr.sbrPayloadCount < static_cast<int>(sbr.payloads.size())) {
          sbr.payloads[static_cast<size_t>(sbr.sbrPayloadCount)].elementId = id;
        }
        sbr.coreElementCount += 1;
        break;
      case 2:
      case 3:
        status = MP4AUDEC_UNSUPPORTED;
        break;
      case 4:
        get_dse(s->dseBytes.data(), &b);
        break;
      case 5:
        if (get_prog_config(s, &s->scratch_prog_config) != 0) status = MP4AUDEC_INVALID_PCE;
        break;
      case 6:
        if (s->aacPlusEnabled) {
          get_sbr_bitstream(&sbr, &b);
        } else {
          getfill(&b);
        }
        break;
      default:
        end = true;
        break;
    }
  }
  byte_align(&b);

  // 5. Streams configured for SBR that carry none are plain AAC.
  if (s->bno <= 1 && sbr.coreElementCount > 0 && sbr.sbrPayloadCount == 0) PVMP4AudioDecoderDisableAacPlus(ext, s);

  // 6. Nothing to decode in this frame.
  if (status == 0 && sbr.coreElementCount == 0) {
    report_position(ext, b);
    s->bno += 1;
    return status;
  }

  // 7. SBR payloads must match the channel elements.
  if (status == 0) {
    if (sbr.sbrPayloadCount != 0 && s->aacPlusEnabled && sbr.sbrPayloadCount != sbr.coreElementCount) {
      if (s->bno <= 1) {
        mc.audioObjectType = 2;
        mc.ExtendedAudioObjectType = 2;
        PVMP4AudioDecoderDisableAacPlus(ext, s);
        sbr.sbrPayloadCount = 0;
      } else {
        status = MP4AUDEC_INVALID_FRAME;
      }
    }
    if (sbr.sbrPayloadCount == 0 && (mc.sbrPresentFlag || mc.psPresentFlag) && s->aacPlusEnabled) {
      status = MP4AUDEC_INVALID_FRAME;
    }
  }

  // 8.-12. Tools, inverse filterbank and SBR. Once SBR is open every frame takes the SBR path,
  // also one without payload in down-sampled mode: the time buffers' halves stay at 0 and 1312
  // and the QMF delay lines run on without a gap.
  const bool sbr_open_now = s->aacPlusEnabled && s->sbrDec.outSampleRate != 0;
  const bool plain = sbr.sbrPayloadCount == 0 && mc.upsamplingFactor == 1 && !sbr_open_now;
  if (!plain && s->ltp_state != 0 && s->ltp_state != 1312) s->ltp_state = 0;
  if (status == 0) status = reconstruct_channels(s, ext->outputSamples, plain);
  if (status == 0 && !plain) run_sbr(s, ext->outputSamples);

  if (status == 0) {
    // 13. Output layout of a mono stream.
    if (mc.nch == 1 && ext->outputSamples != nullptr) {
      lay_out_mono_run(ext->outputSamples, ext->outputChannels);
      if (mc.upsamplingFactor == 2 && ext->outputSamples2 != nullptr) {
        lay_out_mono_run(ext->outputSamples2, ext->outputChannels);
      }
    }
    // 14. Next half of the time buffers; results of the set-up frames.
    s->ltp_state ^= plain ? 1024 : 1312;
    if (s->bno <= 1) {
      s->aacConfigUtilityEnabled = 1;
      ext->sampleRate = core_rate(s);
      if (mc.upsamplingFactor == 2) {
        ext->sampleRate *= 2;
        ext->upsamplingFactor = 2;
      }
      mc.implicit_channeling = 0;
      ext->extendedObjectType = mc.ExtendedAudioObjectType;
      ext->objectType = mc.audioObjectType;
      ext->streamChannels = mc.nch;
      ext->frameSamples = 1024;
      ext->spareFlag = 0;
    }
    s->bno += 1;
    const int64_t bits_read = int64_t{b.usedBits} - entry_bits;
    ext->bitRate = static_cast<int32_t>(((int64_t{ext->sampleRate} * bits_read) >> 10) >> (mc.upsamplingFactor - 1));
  } else {
    // 15. Error exit.
    if (s->prog_config.file_is_adts) {
      s->prog_config.headerless_frames = 0;
      status = MP4AUDEC_LOST_FRAME_SYNC;
    } else if (overrun(&b)) {
      status = MP4AUDEC_INCOMPLETE_FRAME;
    }
  }
  if (overrun(&b)) b.usedBits = b.availableBits;

  // 16. Position; 17. output gain.
  report_position(ext, b);
  if (ext->outputSamples != nullptr) {
    const int32_t count = std::clamp(ext->outputChannels, 0, 2) * std::clamp(ext->frameSamples, 0, 1024) *
                          std::clamp(ext->upsamplingFactor, 1, 2);
    for (int32_t i = 0; i < count; ++i) ext->outputSamples[i] = double_saturated(ext->outputSamples[i]);
  }
  return status;
}

}  // namespace zorva::aac
