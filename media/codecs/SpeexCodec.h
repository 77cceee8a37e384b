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

 private:
  // Encodes one input frame into `out` (capacity bytes); returns the bytes written.
  int encode_frame(const std::uint8_t* frame, std::uint8_t* out, int capacity);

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
