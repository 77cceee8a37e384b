#pragma once
// The codec interface of the media engine: codec ids, the decoder and encoder interfaces, the sink
// that receives their output, the holders that pick a concrete codec by id, and the small helpers
// the codecs share (raw dump file, volume step).
#include <cstdint>
#include <cstdio>
#include <memory>

#include "media/base/AudioBuffer.h"

namespace zorva::media {

// Codec ids, shared by the decoding streams, the capture encoder and the stored formats.
inline constexpr int kCodecSpeex = 0;
inline constexpr int kCodecAac = 1;
inline constexpr int kCodecAmrNb = 2;
inline constexpr int kCodecAmrWb = 3;
inline constexpr int kCodecSilk = 4;
inline constexpr int kCodecMp3 = 5;

// The name of a codec inside dump file names ("speex", "eaac", ...), nullptr for other ids.
const char* codec_dump_name(int codec_id);

// Receives each produced buffer; ownership passes to `fn`, which releases the buffer.
struct DecodeCallback {
  std::int32_t user = 0;
  void (*fn)(double rate, std::int32_t user, audio_buffer* buffer) = nullptr;
};

// An encoder's empty frame arrives chained on this process-wide marker: the marker's list holds
// the real packet. take_empty_frame unlinks it (nullptr when `b` is not the marker).
audio_buffer* take_empty_frame(audio_buffer* b);
// Hands `packet` to the sink chained on the marker.
void deliver_empty_frame(double rate, audio_buffer* packet, DecodeCallback& sink);

class AudioDecoderBase {
 public:
  virtual ~AudioDecoderBase() = default;
  virtual int Start() = 0;  // nonzero on success
  virtual void Stop() = 0;
  virtual void ClearBuffer() {}
  // Decodes whole frames; returns the bytes consumed (-1 when not started or on refused input).
  virtual int Decode(const std::uint8_t* data, int length, DecodeCallback& sink) = 0;
  virtual int Recover(int frames, DecodeCallback& sink) = 0;
  virtual void SetVolumeLevel(int level) = 0;
  virtual int GetStreamConfig(int* sample_rate, int* channels) = 0;
  virtual int EnableRecRawFile(const char* path) = 0;
};

class AudioEncoderBase {
 public:
  virtual ~AudioEncoderBase() = default;
  virtual int Start() = 0;  // positive on success, -1 on failure
  virtual void Stop() = 0;
  virtual void ClearBuffer() {}
  virtual int Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) = 0;
  virtual int Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) = 0;
  virtual int EnableRecRawFile(const char* path) = 0;
};

// A raw dump file; every write is flushed at once.
class CFileWriter {
 public:
  virtual ~CFileWriter() { Close(); }
  virtual int Open(const char* path);
  virtual int IsOpen() const { return file_ != nullptr; }
  virtual unsigned Write(const std::uint8_t* data, unsigned length);
  virtual int Close();

 private:
  std::FILE* file_ = nullptr;
};

// The decoders' volume step: levels -10..10; only +-10 change a sample (by one percent).
class CAdjustVol {
 public:
  void SetLevel(int level);
  int level() const { return level_; }
  std::int16_t AdjustVol(int sample) const;
  void Process(std::int16_t* samples, int count) const;

 private:
  int level_ = 0;
  int magnitude_ = 0;
};

// The voice-detection coefficients an encoder holder carries: five work buffers, none until a
// detector uses them, and the detector's starting values. Nothing in the engine reads them yet;
// the holder keeps them so that a detector can be added without changing the holder.
struct CVadCoef {
  static constexpr int kBuffers = 5;
  std::unique_ptr<std::int16_t[]> buffers[kBuffers];
  std::int16_t start = 0;
  std::int16_t coef = 9830;  // 0.3 in Q15
  std::int16_t floor = -32768;
  std::int16_t level = 0;
  std::int32_t total = 0;
  // Releases the five buffers (the values stay).
  void FreeBuf();
};

// The parameters of a silence detector over 5 ms windows, and its window. Nothing in the engine
// consults a started detector; it is kept beside CVadCoef for the same reason.
class CSilenceDetect {
 public:
  struct Params {
    int enabled = 0, max_ms = 0, step = 0, rate = 0;
    double smoothing = 0;
    int window_rate = 0;
    double threshold_db = 0;
    int hold = 0, hangover_ms = 0;
  };
  explicit CSilenceDetect(int sample_rate) : sample_rate_(sample_rate), window_samples_(sample_rate / 200) {}
  // Sets the parameters and allocates a fresh window (an earlier one is freed).
  void Start();
  // Frees the window.
  void Stop() { window_.reset(); }
  int window_samples() const { return window_samples_; }
  const std::int16_t* window() const { return window_.get(); }
  const Params& params() const { return params_; }

 private:
  int sample_rate_;
  int window_samples_;
  Params params_;
  std::unique_ptr<std::int16_t[]> window_;
};

// While nonzero, every decoder a holder starts also dumps its output into a private folder.
extern int g_EnableRecRawFile;
extern int g_DecNo;

// Whether the factory can make a working codec of this id: SILK and AAC only run on real table
// sets, never on the generated test sets, so their payloads are dropped as not played.
bool codec_decoder_available(int codec_id);
bool codec_encoder_available(int codec_id);

class CAudioDecoder {
 public:
  virtual ~CAudioDecoder();
  // The codec's Start result (nonzero on success), 0 for an id without a decoder.
  int Prepare(int codec_id, int samples_per_frame, int sample_rate, int channels, int bits, int profile);
  int Decode(const std::uint8_t* data, unsigned length, DecodeCallback& sink);
  int Recover(int frames, DecodeCallback& sink);
  std::uint8_t* GetDecBuffer(int length);
  int codec_id() const { return codec_id_; }
  AudioDecoderBase* codec() { return codec_; }

 private:
  AudioDecoderBase* codec_ = nullptr;
  int codec_id_ = -1;
  std::uint8_t* copy_ = nullptr;
  int copy_capacity_ = 0;
};

class CAudioEncoder {
 public:
  virtual ~CAudioEncoder();
  // Start's result when positive; 0 for an id without an encoder; -1 when Start failed.
  int Prepare(int codec_id, int sample_rate, int channels, int bits, int quality, int unused = 0);
  int Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink);
  // Input the caller wants sent as silence: the first six pushes after speech are encoded as
  // usual, the seventh and later go out as the codec's empty frame.
  int EncodeEmpty(const std::uint8_t* samples, unsigned length, DecodeCallback& sink);
  // Switches the voice processing's echo control (with gain, noise suppression and voice
  // detection) on or off.
  void EnableAec(bool on, int mode);
  int last_level() const { return last_level_; }
  int codec_id() const { return codec_id_; }
  const CVadCoef& vad_coef() const { return vad_coef_; }

 private:
  AudioEncoderBase* codec_ = nullptr;
  int codec_id_ = -1;
  int last_level_ = 0;
  int sample_rate_ = 0;
  int channels_ = 0;
  int empty_pushes_ = 0;
  bool inside_empty_ = false;
  CVadCoef vad_coef_;
};

// Cuts input into whole frames for an encoder that carries a partial frame between calls: first
// completes the pending part, then whole frames from the input, then keeps the tail. Input shorter
// than a frame only adds to the pending part (a capture may hand over 10 ms at a time, and every
// such piece belongs to the recording). `encode_one` returns false to stop (no buffer, codec
// error). Returns the bytes taken.
template <typename EncodeOne>
int encode_carrying_tail(const std::uint8_t* samples, unsigned length, unsigned frame, std::uint8_t* pending,
                         int& fill, EncodeOne&& encode_one) {
  unsigned pos = 0;
  if (fill > 0) {
    const unsigned need = frame - static_cast<unsigned>(fill);
    const unsigned take = length < need ? length : need;
    for (unsigned i = 0; i < take; ++i) pending[static_cast<unsigned>(fill) + i] = samples[i];
    pos = take;
    fill += static_cast<int>(take);
    if (static_cast<unsigned>(fill) < frame) return static_cast<int>(length);
    fill = 0;
    if (!encode_one(pending)) return static_cast<int>(pos);
  }
  for (; length - pos >= frame; pos += frame)
    if (!encode_one(samples + pos)) return static_cast<int>(pos);
  fill = static_cast<int>(length - pos);
  for (unsigned i = 0; i < length - pos; ++i) pending[i] = samples[pos + i];
  return static_cast<int>(length);
}

// Input level 0..100 of 16-bit samples: the peak's cube root times 3.14.
int input_level(const std::uint8_t* samples, unsigned length);

}  // namespace zorva::media
