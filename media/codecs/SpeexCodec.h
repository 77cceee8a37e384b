#pragma once
// Speex behind the codec interface: narrowband, wideband or ultra-wideband by the sample rate,
// mono or stereo, fixed-size encoded frames.
#include <speex/speex.h>
#include <speex/speex_stereo.h>

#include <vector>

#include "media/codecs/Codec.h"

namespace zorva::media {

// Encoded frame size in bytes by quality 0..10 (mono, stereo): the encoder's packet size.
int speex_packet_bytes(int quality, int channels);

class CSpeexDecoder final : public AudioDecoderBase {
 public:
  // frame_bytes: the encoded frame size in bytes.
  CSpeexDecoder(int frame_bytes, int sample_rate, int channels, int bits);
  ~CSpeexDecoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  int Decode(const std::uint8_t* data, int length, DecodeCallback& sink) override;
  int Recover(int frames, DecodeCallback& sink) override;
  void SetVolumeLevel(int level) override { volume_.SetLevel(level); }
  int GetStreamConfig(int* sample_rate, int* channels) override;
  int EnableRecRawFile(const char* path) override { return dump_.Open(path); }
  int frame_samples() const { return frame_samples_; }
  // The silence detector's record: started with the decoder, its window freed when it stops.
  const CSilenceDetect& silence_detect() const { return detect_; }

  // The steps of Start and Stop. SpeexDecoderInit creates the decoder for the rate (perceptual
  // enhancement and the high-pass filter on), registers the pool's buffer size, starts the bit
  // reader, for two channels the stereo state, and the silence detector: 1, or 0 when the decoder
  // cannot be made or the pool refuses the size. SpeexDecoderDestroy frees all of it.
  int SpeexDecoderInit(int sample_rate, int channels, int bits);
  void SpeexDecoderDestroy();
  // Decodes one frame of length bytes (nullptr data: one concealment frame) into output, which
  // holds frame_samples() samples; *output_length receives the bytes written. 0, or -1 when the
  // decoder is not started or the frame is not one frame's length.
  int SpeexDecode(const std::uint8_t* data, int length, std::int16_t* output, int* output_length);

 private:
  // Decodes one frame (nullptr data: concealment) into a pool buffer; nullptr when none is free.
  audio_buffer* decode_frame(const std::uint8_t* data, bool expand);

  int frame_bytes_, sample_rate_, channels_, bits_;
  void* state_ = nullptr;
  SpeexBits bits_reader_{};
  SpeexStereoState* stereo_ = nullptr;
  int frame_samples_ = 0;
  int pool_ = -1;
  double rate_value_ = 0;
  CFileWriter dump_;
  CAdjustVol volume_;
  CSilenceDetect detect_;
};

class CSpeexEncoder final : public AudioEncoderBase {
 public:
  CSpeexEncoder(int sample_rate, int channels, int bits, int quality);
  ~CSpeexEncoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  int Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) override;
  int Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) override;
  int EnableRecRawFile(const char* path) override {
    dump_.Open(path);
    return 0;
  }

  // The steps of Start and Stop. SpeexEncoderInit creates the encoder for the rate with the
  // quality (the high-pass filter on), registers the packet pool and starts the bit writer: the
  // packet size in bytes, or -1. SpeexEncoderDestroy frees the encoder and the bit writer.
  int SpeexEncoderInit(int sample_rate, int quality);
  void SpeexEncoderDestroy();
  // Encodes one input frame of length bytes into output (capacity bytes; longer output is cut);
  // *produced receives the bytes written. 0, or -1 when the encoder is not started or the input
  // is not one frame.
  int SpeexEncode(const std::uint8_t* pcm, int length, std::uint8_t* output, int capacity, int* produced);

 private:

  int sample_rate_, channels_, bits_, quality_;
  void* state_ = nullptr;
  SpeexBits bits_writer_{};
  bool bits_ready_ = false;
  int frame_samples_ = 0;
  int input_frame_bytes_ = 0;
  int packet_bytes_ = 0;
  int pool_ = -1;
  double rate_value_ = 0;
  std::vector<std::int16_t> scratch_;
  std::vector<std::uint8_t> pending_;
  int pending_fill_ = 0;
  std::uint8_t empty_packet_[128] = {};
  int empty_length_ = -1;
  CFileWriter dump_;
};

}  // namespace zorva::media
