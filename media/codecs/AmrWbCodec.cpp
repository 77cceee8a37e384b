#include "media/codecs/AmrWbCodec.h"

#include <opencore-amrwb/dec_if.h>
#include <vo-amrwbenc/enc_if.h>

#include <cstring>

namespace zorva::media {
namespace {
constexpr int kFrameSamples = 320;
constexpr double kFrameMs = 20.0;
constexpr double kDecodedRate = 32000.0;
// The decoder's frame modes.
constexpr int kGoodFrame = 0, kBadFrame = 1, kLostFrame = 2, kNoFrame = 3;
}  // namespace

int amrwb_frame_bytes(int frame_type) {
  static const int sizes[16] = {18, 24, 33, 37, 41, 47, 51, 59, 61, 6, 6, 0, 0, 0, 1, 1};
  return frame_type >= 0 && frame_type < 16 ? sizes[frame_type] : 0;
}

int CAmrWbDecoder::Start() {
  Stop();
  pool_ = buf_length_register(kFrameSamples * 2);
  if (pool_ < 0) return 0;
  state_ = D_IF_init();
  return state_ ? 1 : 0;
}

void CAmrWbDecoder::Stop() {
  if (state_) {
    D_IF_exit(state_);
    state_ = nullptr;
  }
  dump_.Close();
}

bool CAmrWbDecoder::decode_one(const std::uint8_t* frame, int mode, DecodeCallback& sink) {
  audio_buffer* b = buf_alloc(pool_);
  if (!b) return false;
  auto* out = reinterpret_cast<short*>(b->data);
  D_IF_decode(state_, frame, out, mode);
  b->length = kFrameSamples * 2;
  dump_.Write(b->data, static_cast<unsigned>(b->length));
  volume_.Process(reinterpret_cast<std::int16_t*>(out), kFrameSamples);
  sink.fn(kDecodedRate, sink.user, b);
  return true;
}

int CAmrWbDecoder::Decode(const std::uint8_t* data, int length, DecodeCallback& sink) {
  if (!state_) return -1;
  if (!data || length <= 0) return 0;
  int pos = 0;
  while (pos < length) {
    int type = (data[pos] >> 3) & 15;
    int size = amrwb_frame_bytes(type);
    if (size == 0 || length - pos < size) break;  // reserved types end decoding
    int mode = type <= 9 ? kGoodFrame : (type == 10 ? kBadFrame : (type == 14 ? kLostFrame : kNoFrame));
    if (!decode_one(data + pos, mode, sink)) break;
    pos += size;
  }
  return pos;
}

int CAmrWbDecoder::Recover(int frames, DecodeCallback& sink) {
  if (!state_) return -1;
  static const std::uint8_t zeros[61] = {};
  for (int i = 0; i < frames; ++i)
    if (!decode_one(zeros, kLostFrame, sink)) break;
  return 0;
}

int CAmrWbDecoder::GetStreamConfig(int* sample_rate, int* channels) {
  if (sample_rate) *sample_rate = 16000;
  if (channels) *channels = 1;
  return 0;
}

CAmrwbEncoder::CAmrwbEncoder(int sample_rate, int channels, int bits, int mode)
    : sample_rate_(sample_rate), channels_(channels), bits_(bits), mode_(mode < 0 ? 0 : (mode > 8 ? 8 : mode)) {}

int CAmrwbEncoder::Start() {
  Stop();
  // The encoder codes 16 kHz mono; other formats are refused rather than coded as noise.
  if (bits_ != 16 || sample_rate_ != 16000 || channels_ != 1) return -1;
  state_ = E_IF_init();
  if (!state_) return -1;
  input_frame_bytes_ = channels_ * bits_ * kFrameSamples / 8;
  pool_ = buf_length_register(amrwb_frame_bytes(mode_) + 1);
  if (pool_ < 0) {
    Stop();
    return -1;
  }
  return amrwb_frame_bytes(mode_) + 1;
}

void CAmrwbEncoder::Stop() {
  if (state_) {
    E_IF_exit(state_);
    state_ = nullptr;
  }
}

int CAmrwbEncoder::Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (!state_ || !samples || length < static_cast<unsigned>(input_frame_bytes_)) return -1;
  const unsigned frame = static_cast<unsigned>(input_frame_bytes_);
  short speech[kFrameSamples];
  unsigned pos = 0;
  for (; length - pos >= frame; pos += frame) {
    audio_buffer* b = buf_alloc(pool_);
    if (!b) break;
    std::memcpy(speech, samples + pos, frame);
    // The library writes at most the mode's frame size; the pool buffer holds one byte more.
    b->length = E_IF_encode(state_, mode_, speech, b->data, 1);
    sink.fn(kFrameMs, sink.user, b);
  }
  return static_cast<int>(pos);
}

int CAmrwbEncoder::Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (!state_ || !samples || length < static_cast<unsigned>(input_frame_bytes_)) return -1;
  const unsigned frame = static_cast<unsigned>(input_frame_bytes_);
  unsigned pos = 0;
  for (; length - pos >= frame; pos += frame) {
    audio_buffer* b = buf_alloc(pool_);
    if (!b) break;
    b->data[0] = 0x7C;
    b->length = 1;
    deliver_empty_frame(kFrameMs, b, sink);
  }
  return static_cast<int>(pos);
}

}  // namespace zorva::media
