#include "media/codecs/SpeexCodec.h"

#include <algorithm>
#include <cstring>

namespace zorva::media {
namespace {

const SpeexMode* mode_for_rate(int rate) {
  if (rate > 25000) return speex_lib_get_mode(SPEEX_MODEID_UWB);
  if (rate > 12500) return speex_lib_get_mode(SPEEX_MODEID_WB);
  return speex_lib_get_mode(SPEEX_MODEID_NB);
}

int clamp_quality(int q) { return q < 0 ? 0 : (q > 10 ? 10 : q); }

}  // namespace

int speex_packet_bytes(int quality, int channels) {
  static const int mono[11] = {6, 10, 15, 20, 20, 28, 28, 38, 38, 46, 62};
  static const int stereo[11] = {8, 12, 17, 23, 23, 30, 30, 40, 40, 48, 64};
  int q = clamp_quality(quality);
  return channels == 2 ? stereo[q] : mono[q];
}

CSpeexDecoder::CSpeexDecoder(int frame_bytes, int sample_rate, int channels, int bits)
    : frame_bytes_(frame_bytes), sample_rate_(sample_rate), channels_(channels), bits_(bits), detect_(sample_rate) {}

int CSpeexDecoder::Start() {
  Stop();
  // A frame size of 0 bytes (a damaged stored header) could never consume input: refused.
  if (frame_bytes_ <= 0) return 0;
  return SpeexDecoderInit(sample_rate_, channels_, bits_);
}

int CSpeexDecoder::SpeexDecoderInit(int sample_rate, int channels, int bits) {
  SpeexDecoderDestroy();
  if (bits != 16 || (channels != 1 && channels != 2) || sample_rate <= 0) return 0;
  state_ = speex_decoder_init(mode_for_rate(sample_rate));
  if (!state_) return 0;
  int on = 1;
  speex_decoder_ctl(state_, SPEEX_SET_ENH, &on);
  speex_decoder_ctl(state_, SPEEX_SET_SAMPLING_RATE, &sample_rate);
  speex_decoder_ctl(state_, SPEEX_SET_HIGHPASS, &on);
  speex_decoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frame_samples_);
  speex_bits_init(&bits_reader_);
  pool_ = buf_length_register(channels * bits * frame_samples_ / 8);
  if (pool_ < 0) {
    SpeexDecoderDestroy();
    return 0;
  }
  rate_value_ = static_cast<double>(channels) * bits * sample_rate / 8;
  if (channels == 2) stereo_ = speex_stereo_state_init();
  detect_.Start();
  return 1;
}

void CSpeexDecoder::SpeexDecoderDestroy() {
  if (state_) {
    speex_decoder_destroy(state_);
    speex_bits_destroy(&bits_reader_);
    state_ = nullptr;
  }
  if (stereo_) {
    speex_stereo_state_destroy(stereo_);
    stereo_ = nullptr;
  }
  detect_.Stop();
}

void CSpeexDecoder::Stop() {
  SpeexDecoderDestroy();
  dump_.Close();
}

int CSpeexDecoder::SpeexDecode(const std::uint8_t* data, int length, std::int16_t* output, int* output_length) {
  if (!state_ || (data && length != frame_bytes_)) return -1;
  if (data) {
    speex_bits_read_from(&bits_reader_, reinterpret_cast<const char*>(data), length);
    speex_decode_int(state_, &bits_reader_, output);
  } else {
    speex_decode_int(state_, nullptr, output);
  }
  if (output_length) *output_length = frame_samples_ * 2;
  return 0;
}

audio_buffer* CSpeexDecoder::decode_frame(const std::uint8_t* data, bool expand) {
  audio_buffer* b = buf_alloc(pool_);
  if (!b) return nullptr;
  auto* out = reinterpret_cast<spx_int16_t*>(b->data);
  int length = 0;
  SpeexDecode(data, frame_bytes_, out, &length);
  if (expand && channels_ == 2) {
    speex_decode_stereo_int(out, frame_samples_, stereo_);
    length *= 2;
  }
  b->length = length;
  dump_.Write(b->data, static_cast<unsigned>(length));
  return b;
}

int CSpeexDecoder::Decode(const std::uint8_t* data, int length, DecodeCallback& sink) {
  if (!state_) return -1;
  if (length == 0) {
    if (audio_buffer* b = decode_frame(nullptr, true)) sink.fn(rate_value_, sink.user, b);
    return 0;
  }
  if (!data || length < frame_bytes_) return -1;
  int consumed = 0;
  while (length - consumed >= frame_bytes_) {
    audio_buffer* b = decode_frame(data + consumed, true);
    if (!b) break;
    consumed += frame_bytes_;
    sink.fn(rate_value_, sink.user, b);
  }
  return consumed;
}

int CSpeexDecoder::Recover(int frames, DecodeCallback& sink) {
  if (!state_) return -1;
  for (int i = 0; i < frames; ++i) {
    audio_buffer* b = decode_frame(nullptr, false);
    if (!b) return -1;
    sink.fn(rate_value_, sink.user, b);
  }
  return 0;
}

int CSpeexDecoder::GetStreamConfig(int* sample_rate, int* channels) {
  if (sample_rate) *sample_rate = sample_rate_;
  if (channels) *channels = channels_;
  return 0;
}

CSpeexEncoder::CSpeexEncoder(int sample_rate, int channels, int bits, int quality)
    : sample_rate_(sample_rate), channels_(channels), bits_(bits), quality_(clamp_quality(quality)) {}

int CSpeexEncoder::Start() {
  Stop();
  if (bits_ != 16 || (channels_ != 1 && channels_ != 2) || sample_rate_ <= 0) return -1;
  if (SpeexEncoderInit(sample_rate_, quality_) < 0) return -1;
  input_frame_bytes_ = frame_samples_ * channels_ * bits_ / 8;
  pending_.assign(static_cast<std::size_t>(input_frame_bytes_), 0);
  scratch_.assign(static_cast<std::size_t>(frame_samples_ * channels_), 0);
  pending_fill_ = 0;
  empty_length_ = -1;
  rate_value_ = frame_samples_ * 1000.0 / sample_rate_;
  return packet_bytes_;
}

int CSpeexEncoder::SpeexEncoderInit(int sample_rate, int quality) {
  SpeexEncoderDestroy();
  state_ = speex_encoder_init(mode_for_rate(sample_rate));
  if (!state_) return -1;
  int on = 1;
  speex_encoder_ctl(state_, SPEEX_SET_QUALITY, &quality);
  speex_encoder_ctl(state_, SPEEX_SET_SAMPLING_RATE, &sample_rate);
  speex_encoder_ctl(state_, SPEEX_SET_HIGHPASS, &on);
  speex_encoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frame_samples_);
  // The quality table fits narrowband; wider modes carry more bits per frame, and a packet cut
  // to the table's size would not decode, so the packet room follows the mode's bit rate.
  int bitrate = 0;
  speex_encoder_ctl(state_, SPEEX_GET_BITRATE, &bitrate);
  int needed = static_cast<int>((static_cast<long long>(bitrate) * frame_samples_ / sample_rate + 7) / 8) +
               (channels_ == 2 ? 3 : 0);
  packet_bytes_ = std::max(speex_packet_bytes(quality, channels_), needed);
  pool_ = buf_length_register(packet_bytes_);
  speex_bits_init(&bits_writer_);
  bits_ready_ = true;
  if (pool_ < 0 || frame_samples_ <= 0) {
    SpeexEncoderDestroy();
    return -1;
  }
  return packet_bytes_;
}

void CSpeexEncoder::SpeexEncoderDestroy() {
  if (state_) {
    speex_encoder_destroy(state_);
    state_ = nullptr;
  }
  if (bits_ready_) {
    speex_bits_destroy(&bits_writer_);
    bits_ready_ = false;
  }
}

void CSpeexEncoder::Stop() {
  SpeexEncoderDestroy();
  pending_.clear();
  pending_fill_ = 0;
  dump_.Close();
}

int CSpeexEncoder::SpeexEncode(const std::uint8_t* pcm, int length, std::uint8_t* output, int capacity,
                               int* produced) {
  if (!state_ || !pcm || length != input_frame_bytes_) return -1;
  std::memcpy(scratch_.data(), pcm, static_cast<std::size_t>(input_frame_bytes_));
  speex_bits_reset(&bits_writer_);
  if (channels_ == 2) speex_encode_stereo_int(scratch_.data(), frame_samples_, &bits_writer_);
  speex_encode_int(state_, scratch_.data(), &bits_writer_);
  const int written = speex_bits_write(&bits_writer_, reinterpret_cast<char*>(output), capacity);
  if (produced) *produced = written;
  return 0;
}

int CSpeexEncoder::Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (!state_ || !samples) return -1;
  dump_.Write(samples, length);
  auto send = [&](const std::uint8_t* frame) {
    audio_buffer* b = buf_alloc(pool_);
    if (!b) return false;
    SpeexEncode(frame, input_frame_bytes_, b->data, packet_bytes_, &b->length);
    sink.fn(rate_value_, sink.user, b);
    return true;
  };
  return encode_carrying_tail(samples, length, static_cast<unsigned>(input_frame_bytes_), pending_.data(),
                              pending_fill_, send);
}

int CSpeexEncoder::Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (!state_ || !samples) return -1;
  // Silence is cut into frames as speech is (a short piece waits for the next one): every 20 ms of
  // it becomes a frame, so a recording's frames add up to the time it ran.
  auto send = [&](const std::uint8_t* frame) {
    if (empty_length_ < 0)
      SpeexEncode(frame, input_frame_bytes_, empty_packet_, static_cast<int>(sizeof empty_packet_), &empty_length_);
    // Each receiver owns what it is given, so every frame is a copy of the kept packet.
    audio_buffer* b = buf_alloc(pool_);
    if (!b) return false;
    int n = empty_length_ < packet_bytes_ ? empty_length_ : packet_bytes_;
    std::memcpy(b->data, empty_packet_, static_cast<std::size_t>(n));
    b->length = n;
    deliver_empty_frame(rate_value_, b, sink);
    return true;
  };
  return encode_carrying_tail(samples, length, static_cast<unsigned>(input_frame_bytes_), pending_.data(),
                              pending_fill_, send);
}

}  // namespace zorva::media
