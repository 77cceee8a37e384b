#pragma once
// The wrappers of the two codecs that run on table files, SILK and AAC. They start only when a real
// table set has been installed: on a generated test set their Start fails, so the factory reports
// them as not available and the engine drops their payloads as not played.
#include <string>
#include <vector>

#include "media/codecs/Codec.h"
#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacTables.h"
#include "media/codecs/silk/SilkTables.h"

namespace zorva::media {

// Installs the process's table sets (nullptr removes one). A test set is kept but never used.
void codec_install_silk_tables(const silk::SilkTables* tables);
void codec_install_aac_tables(const aac::AacTables* tables);
// The installed set when it is a real one, else nullptr.
const silk::SilkTables* silk_real_tables();
const aac::AacTables* aac_real_tables();

// One codec's table set as found in a folder at start.
struct CodecTableSet {
  std::string codec;            // "SILK" or "AAC"
  std::string path;             // the file installed; empty when none was
  bool test_set = false;        // the installed set is a generated test set (its payloads are not played)
  std::vector<std::string> refused;  // "<file>: <reason>" for each file of this codec that did not load
};
// Loads the codecs' table files from `folder` (files named silk*.txt and aac*.txt) and installs one
// set per codec, a published set before a test set (in name order among equals). The sets stay
// loaded for the life of the process. Returns what was found, SILK first.
std::vector<CodecTableSet> codec_load_table_sets(const std::string& folder);
// One line for the log, e.g. "SILK tables: published set from data/codecs/silk_tables.txt".
std::string describe(const CodecTableSet& set);

// SILK framing: a 16-bit little-endian word, then the payload. A word with the top six bits set
// carries the payload length in its low ten bits; any other word marks 20 ms of silence.
struct SilkFrame {
  int total = 0;            // bytes of the frame, word included; 0 when the input ends inside it
  int payload_length = -1;  // -1 for a silence marker
};
SilkFrame silk_frame_at(const std::uint8_t* data, int remaining);
inline constexpr std::uint8_t kSilkEmptyFrame[2] = {0xFC, 0x00};

// The ADTS frame_length of a 7-byte header; 0 when fewer than 7 bytes remain or the length is
// shorter than the header itself (such input could never advance).
int adts_frame_length(const std::uint8_t* data, int remaining);

class CSilkDecoder final : public AudioDecoderBase {
 public:
  CSilkDecoder(int frame_size, int sample_rate, int channels, int bits);
  ~CSilkDecoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  int Decode(const std::uint8_t* data, int length, DecodeCallback& sink) override;
  int Recover(int frames, DecodeCallback& sink) override;
  void SetVolumeLevel(int level) override { volume_.SetLevel(level); }
  int GetStreamConfig(int* sample_rate, int* channels) override;
  int EnableRecRawFile(const char* path) override { return dump_.Open(path); }

 private:
  int sample_rate_, channels_, bits_;
  std::vector<std::uint8_t> state_;
  int pool_ = -1;
  CFileWriter dump_;
  CAdjustVol volume_;
};

class CSilkEncoder final : public AudioEncoderBase {
 public:
  CSilkEncoder(int sample_rate, int channels, int bits, int quality);
  ~CSilkEncoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  int Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) override;
  int Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) override;
  int EnableRecRawFile(const char* path) override {
    dump_.Open(path);
    return 0;
  }

 private:
  bool encode_frame(const std::uint8_t* frame, DecodeCallback& sink);

  int sample_rate_, bits_, quality_;
  std::vector<std::uint8_t> state_;
  int frame_bytes_ = 0;
  std::vector<std::uint8_t> pending_;
  int pending_fill_ = 0;
  int pool_ = -1;
  CFileWriter dump_;
};

class CPvAacDecoder final : public AudioDecoderBase {
 public:
  CPvAacDecoder(int sample_rate, int channels, int bits, int object_type);
  ~CPvAacDecoder() override { Stop(); }
  int Start() override;
  void Stop() override;
  void ClearBuffer() override;
  int Decode(const std::uint8_t* data, int length, DecodeCallback& sink) override;
  int Recover(int frames, DecodeCallback& sink) override;
  void SetVolumeLevel(int level) override { volume_.SetLevel(level); }
  int GetStreamConfig(int* sample_rate, int* channels) override;
  int EnableRecRawFile(const char*) override { return 0; }

  // The step of Start: registers the output buffers, allocates the decoder's memory and sets the
  // decoder up for the stream (spectral band replication for object types 5 and 29, upsampled
  // twice at 24000 Hz and below). 1, or 0 (nothing kept) for a channel count other than 1 or 2,
  // no usable tables or a configuration the decoder refuses.
  int AacDecInit(int channels);
  // Decodes the one frame that params point at with the decoder memory into a new output buffer
  // and hands the frame's samples to the sink: 1; 0 when no buffer is free (nothing decoded); -1
  // when the frame does not decode, after one silent concealment frame has been handed on.
  int do_decode(aac::tPVMP4AudioDecoderExternal& params, void* memory, DecodeCallback& sink);

 private:
  int sample_rate_, channels_, object_type_;
  int pending_channels_ = 0;  // a set-up that failed, retried by Decode; 0 when none is pending
  std::vector<std::uint8_t> state_;
  // The decoder's parameters, filled by AacDecInit and kept across frames: the decoder checks
  // every frame against the rate, object type and channels it published for the first one.
  aac::tPVMP4AudioDecoderExternal params_;
  int pool_ = -1;
  bool ready_ = false;
  CAdjustVol volume_;
};

}  // namespace zorva::media
