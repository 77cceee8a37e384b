#pragma once
// AMR-WB behind the codec interface: 16 kHz mono, 20 ms frames in the storage format (a ToC byte
// per frame).
#include "media/codecs/Codec.h"

namespace zorva::media {

// Frame size in bytes, ToC byte included, by frame type 0..15 (0 for the reserved types).
int amrwb_frame_bytes(int frame_type);

class CAmrWbDecoder final : public AudioDecoderBase {
 public:
  ~CAmrWbDecoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  int Decode(const std::uint8_t* data, int length, DecodeCallback& sink) override;
  int Recover(int frames, DecodeCallback& sink) override;
  void SetVolumeLevel(int level) override { volume_.SetLevel(level); }
  int GetStreamConfig(int* sample_rate, int* channels) override;
  int EnableRecRawFile(const char* path) override { return dump_.Open(path); }

 private:
  // Decodes one frame with the given frame mode into a pool buffer and hands it over.
  bool decode_one(const std::uint8_t* frame, int mode, DecodeCallback& sink);

  void* state_ = nullptr;
  int pool_ = -1;
  CFileWriter dump_;
  CAdjustVol volume_;
};

class CAmrwbEncoder final : public AudioEncoderBase {
 public:
  CAmrwbEncoder(int sample_rate, int channels, int bits, int mode);
  ~CAmrwbEncoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  int Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) override;
  int Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) override;
  int EnableRecRawFile(const char*) override { return 0; }

 private:
  int sample_rate_, channels_, bits_, mode_;
  void* state_ = nullptr;
  int input_frame_bytes_ = 0;
  int pool_ = -1;
};

}  // namespace zorva::media
