#include "media/codecs/TableSetCodecs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "media/codecs/aac/AacDecoder.h"
#include "media/codecs/aac/AacTableFile.h"
#include "media/codecs/silk/SilkDecoder.h"
#include "media/codecs/silk/SilkEncoder.h"
#include "media/codecs/silk/SilkTableFile.h"

namespace zorva::media {
namespace {
std::atomic<const silk::SilkTables*> g_silk_tables{nullptr};
std::atomic<const aac::AacTables*> g_aac_tables{nullptr};

constexpr int kSilkPoolBytes = 9600;
constexpr int kSilkPacketPool = 1260;
constexpr int kSilkMaxPayload = 1250;
constexpr int kAacFrameSamples = 4096;

int clamp10(int q) { return q < 0 ? 0 : (q > 10 ? 10 : q); }
}  // namespace

void codec_install_silk_tables(const silk::SilkTables* tables) { g_silk_tables = tables; }
void codec_install_aac_tables(const aac::AacTables* tables) { g_aac_tables = tables; }

const silk::SilkTables* silk_real_tables() {
  const silk::SilkTables* t = g_silk_tables;
  return t && !t->test_set ? t : nullptr;
}
const aac::AacTables* aac_real_tables() {
  const aac::AacTables* t = g_aac_tables;
  return t && !t->test_set ? t : nullptr;
}

namespace {

// Every set ever installed stays alive: a codec started on one keeps a pointer to it.
template <typename Tables>
const Tables* keep(std::unique_ptr<const Tables> tables) {
  static std::mutex lock;
  static std::vector<std::unique_ptr<const Tables>> kept;
  const std::lock_guard<std::mutex> guard(lock);
  kept.push_back(std::move(tables));
  return kept.back().get();
}

// The files of one codec in `folder`, in name order.
std::vector<std::filesystem::path> table_files(const std::string& folder, const std::string& prefix) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && name.rfind(prefix, 0) == 0 && entry.path().extension() == ".txt")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

template <typename Tables, typename Load>
CodecTableSet load_codec(const std::string& folder, const char* codec, const char* prefix, Load load,
                         void (*install)(const Tables*)) {
  CodecTableSet set;
  set.codec = codec;
  std::unique_ptr<const Tables> best;
  for (const auto& file : table_files(folder, prefix)) {
    auto loaded = load(file.string());
    if (!loaded.tables) {
      set.refused.push_back(file.string() + ": " + loaded.error);
      continue;
    }
    if (!best || (best->test_set && !loaded.tables->test_set)) {
      best = std::move(loaded.tables);
      set.path = file.string();
    }
  }
  if (best) {
    set.test_set = best->test_set;
    install(keep(std::move(best)));
  }
  return set;
}

}  // namespace

std::vector<CodecTableSet> codec_load_table_sets(const std::string& folder) {
  return {load_codec<silk::SilkTables>(folder, "SILK", "silk", silk::load_silk_tables_file, codec_install_silk_tables),
          load_codec<aac::AacTables>(folder, "AAC", "aac", aac::load_aac_tables_file, codec_install_aac_tables)};
}

std::string describe(const CodecTableSet& set) {
  std::string line = set.codec + " tables: ";
  if (set.path.empty()) {
    line += "none installed (its payloads are not played)";
  } else if (set.test_set) {
    line += "test set from " + set.path + " (its payloads are not played)";
  } else {
    line += "published set from " + set.path;
  }
  for (const std::string& r : set.refused) line += "; refused " + r;
  return line;
}

SilkFrame silk_frame_at(const std::uint8_t* data, int remaining) {
  SilkFrame f;
  if (!data || remaining < 2) return f;
  unsigned word = data[0] | (static_cast<unsigned>(data[1]) << 8);
  if ((word & 0xFC00u) == 0xFC00u) {
    int length = static_cast<int>(word & 0x3FFu);
    if (remaining - 2 < length) return f;
    f.total = 2 + length;
    f.payload_length = length;
  } else {
    f.total = 2;
  }
  return f;
}

int adts_frame_length(const std::uint8_t* data, int remaining) {
  if (!data || remaining < 7) return 0;
  int length = ((data[3] & 0x03) << 11) | (data[4] << 3) | (data[5] >> 5);
  return length < 7 ? 0 : length;
}

CSilkDecoder::CSilkDecoder(int, int sample_rate, int channels, int bits)
    : sample_rate_(sample_rate), channels_(channels), bits_(bits) {}

int CSilkDecoder::Start() {
  Stop();
  const silk::SilkTables* tables = silk_real_tables();
  if (!tables) return 0;
  std::int32_t size = 0;
  silk::SKP_Silk_SDK_Get_Decoder_Size(&size);
  state_.assign(static_cast<std::size_t>(size), 0);
  if (silk::SKP_Silk_SDK_InitDecoder(state_.data(), tables) != 0) return 0;
  pool_ = buf_length_register(kSilkPoolBytes);
  return pool_ < 0 ? 0 : 1;
}

void CSilkDecoder::Stop() {
  state_.clear();
  dump_.Close();
}

int CSilkDecoder::Decode(const std::uint8_t* data, int length, DecodeCallback& sink) {
  if (state_.empty()) return -1;
  if (!data) return 0;
  const double rate = static_cast<double>(channels_) * bits_ * sample_rate_ / 8;
  int pos = 0;
  while (pos < length) {
    SilkFrame f = silk_frame_at(data + pos, length - pos);
    if (f.total == 0) break;
    audio_buffer* b = buf_alloc(pool_);
    if (!b) break;
    if (f.payload_length >= 0) {
      silk::silk_decode_control control;
      control.api_sample_rate = sample_rate_;
      std::int16_t produced = 0;
      if (silk::SKP_Silk_SDK_Decode(state_.data(), &control, 0, data + pos + 2, f.payload_length,
                                    reinterpret_cast<std::int16_t*>(b->data), &produced) != 0) {
        buf_release(b);
        break;
      }
      b->length = produced * 2;
    } else {
      b->length = sample_rate_ / 1000 * 40;
      std::memset(b->data, 0, static_cast<std::size_t>(b->length));
    }
    dump_.Write(b->data, static_cast<unsigned>(b->length));
    volume_.Process(reinterpret_cast<std::int16_t*>(b->data), b->length / 2);
    sink.fn(rate, sink.user, b);
    pos += f.total;
  }
  return pos;
}

int CSilkDecoder::Recover(int frames, DecodeCallback& sink) {
  if (state_.empty()) return -1;
  const double rate = static_cast<double>(channels_) * bits_ * sample_rate_ / 8;
  for (int i = 0; i < frames; ++i) {
    audio_buffer* b = buf_alloc(pool_);
    if (!b) break;
    silk::silk_decode_control control;
    control.api_sample_rate = sample_rate_;
    std::int16_t produced = 0;
    if (silk::SKP_Silk_SDK_Decode(state_.data(), &control, 1, nullptr, 0, reinterpret_cast<std::int16_t*>(b->data),
                                  &produced) != 0) {
      buf_release(b);
      break;
    }
    b->length = produced * 2;
    sink.fn(rate, sink.user, b);
  }
  return 0;
}

int CSilkDecoder::GetStreamConfig(int* sample_rate, int* channels) {
  if (sample_rate) *sample_rate = sample_rate_;
  if (channels) *channels = channels_;
  return 0;
}

// SILK encodes one channel: the channel count is only the codec interface's.
CSilkEncoder::CSilkEncoder(int sample_rate, int /*channels*/, int bits, int quality)
    : sample_rate_(sample_rate), bits_(bits), quality_(clamp10(quality)) {}

int CSilkEncoder::Start() {
  Stop();
  const silk::SilkTables* tables = silk_real_tables();
  if (bits_ != 16 || !tables || sample_rate_ <= 0) return -1;
  std::int32_t size = 0;
  silk::SKP_Silk_SDK_Get_Encoder_Size(&size);
  state_.assign(static_cast<std::size_t>(size), 0);
  silk::silk_enc_control status;
  if (silk::SKP_Silk_SDK_InitEncoder(state_.data(), &status, tables) != 0) {
    state_.clear();
    return -1;
  }
  frame_bytes_ = sample_rate_ / 50 * bits_ / 8;
  pending_.assign(static_cast<std::size_t>(frame_bytes_), 0);
  pending_fill_ = 0;
  pool_ = buf_length_register(kSilkPacketPool);
  if (pool_ < 0) {
    Stop();
    return -1;
  }
  return 400;
}

void CSilkEncoder::Stop() {
  state_.clear();
  pending_.clear();
  pending_fill_ = 0;
  dump_.Close();
}

bool CSilkEncoder::encode_frame(const std::uint8_t* frame, DecodeCallback& sink) {
  static const int kBitRates[11] = {5000, 8000, 12000, 14000, 16000, 18000, 20000, 22000, 24000, 40000, 100000};
  audio_buffer* b = buf_alloc(pool_);
  if (!b) return false;
  dump_.Write(frame, static_cast<unsigned>(frame_bytes_));
  silk::silk_enc_control control;
  control.api_sample_rate = sample_rate_;
  control.max_internal_sample_rate = 24000;
  control.packet_size = sample_rate_ / 50;
  control.bit_rate = kBitRates[quality_];
  control.packet_loss_percentage = 3;
  control.complexity = 0;
  control.use_inband_fec = 0;
  control.use_dtx = 1;
  std::int16_t n = kSilkMaxPayload;
  if (silk::SKP_Silk_SDK_Encode(state_.data(), &control, reinterpret_cast<const std::int16_t*>(frame),
                                frame_bytes_ / 2, b->data + 2, &n) != 0) {
    buf_release(b);
    return false;
  }
  unsigned word = 0xFC00u | (static_cast<unsigned>(n) & 0x3FFu);
  b->data[0] = static_cast<std::uint8_t>(word & 0xFF);
  b->data[1] = static_cast<std::uint8_t>(word >> 8);
  b->length = n + 2;
  sink.fn(0.0, sink.user, b);
  return true;
}

int CSilkEncoder::Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (state_.empty() || !samples || length < static_cast<unsigned>(frame_bytes_)) return -1;
  return encode_carrying_tail(samples, length, static_cast<unsigned>(frame_bytes_), pending_.data(), pending_fill_,
                              [&](const std::uint8_t* frame) { return encode_frame(frame, sink); });
}

int CSilkEncoder::Encode_empty_frame(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (state_.empty() || !samples || length < static_cast<unsigned>(frame_bytes_)) return -1;
  const unsigned frame = static_cast<unsigned>(frame_bytes_);
  unsigned pos = 0;
  for (; length - pos >= frame; pos += frame) {
    audio_buffer* b = buf_alloc(pool_);
    if (!b) break;
    std::memcpy(b->data, kSilkEmptyFrame, 2);
    b->length = 2;
    deliver_empty_frame(0.0, b, sink);
  }
  return static_cast<int>(pos);
}

CPvAacDecoder::CPvAacDecoder(int sample_rate, int channels, int, int object_type)
    : sample_rate_(sample_rate), channels_(channels), object_type_(object_type) {}

// Without usable tables or buffers the decoder is not available (0); an unsupported channel count
// or configuration leaves it started but not ready: it consumes nothing.
int CPvAacDecoder::Start() {
  AacDecInit(channels_);
  return pool_ >= 0 ? 1 : 0;
}

int CPvAacDecoder::AacDecInit(int channels) {
  Stop();
  pool_ = -1;
  const aac::AacTables* tables = aac_real_tables();
  if (tables) pool_ = buf_length_register(2 * kAacFrameSamples);
  if (!tables || pool_ < 0 || (channels != 1 && channels != 2)) {
    pending_channels_ = channels;
    return 0;
  }
  state_.assign(aac::PVMP4AudioDecoderGetMemRequirements(), 0);
  const bool sbr = object_type_ == 5 || object_type_ == 29;
  const int up = sbr && sample_rate_ <= 24000 ? 2 : 1;
  params_ = aac::tPVMP4AudioDecoderExternal{};
  params_.inputLength = 0;
  params_.maxInputLength = 1536;
  params_.callerFlag1 = 1;  // 16-bit interleaved output
  params_.sbrEnabled = sbr ? 1 : 0;
  params_.callerFlag2 = 1;  // reposition
  params_.outputChannels = 2;
  params_.consumedBits = 0;
  params_.extendedObjectType = 5;
  if (aac::PVMP4AudioDecoderInitLibrary(&params_, state_.data(), tables) != 0 ||
      aac::PVMP4SetAudioConfig(&params_, state_.data(), up, sample_rate_, channels, object_type_) != 0) {
    Stop();
    pending_channels_ = channels;
    return 0;
  }
  ready_ = true;
  return 1;
}

namespace {
// The bytes of one decoded frame: the decoder lays its output out in two channels, 1024 samples
// of each per frame, twice as many when spectral band replication doubles the rate.
int aac_frame_bytes(const aac::tPVMP4AudioDecoderExternal& params) {
  const int frame = params.frameSamples > 0 ? std::min(params.frameSamples, 1024) : 1024;
  const int samples = frame * std::clamp(params.upsamplingFactor, 1, 2);
  return 2 * samples * static_cast<int>(sizeof(std::int16_t));
}
}  // namespace

int CPvAacDecoder::do_decode(aac::tPVMP4AudioDecoderExternal& params, void* memory, DecodeCallback& sink) {
  audio_buffer* b = buf_alloc(pool_);
  if (!b) return 0;
  params.outputSamples = reinterpret_cast<std::int16_t*>(b->data);
  params.outputSamples2 = params.outputSamples + 2048;
  if (aac::PVMP4AudioDecodeFrame(&params, memory) != aac::MP4AUDEC_SUCCESS) {
    // A frame that does not decode is not handed on: one concealment frame stands in for it.
    buf_release(b);
    Recover(1, sink);
    return -1;
  }
  // Only what the frame wrote is handed on, not the whole buffer: a frame without spectral band
  // replication (object types 2 and 4, or a stream set up for it that carries none) fills half of
  // it, and the other half would play whatever the buffer held before.
  b->length = aac_frame_bytes(params);
  sink.fn(176400.0, sink.user, b);
  return 1;
}

void CPvAacDecoder::Stop() {
  state_.clear();
  ready_ = false;
  pending_channels_ = 0;
}

void CPvAacDecoder::ClearBuffer() {
  if (ready_) aac::PVMP4AudioDecoderResetBuffer(state_.data());
}

int CPvAacDecoder::Decode(const std::uint8_t* data, int length, DecodeCallback& sink) {
  if (!ready_ && (pending_channels_ == 0 || AacDecInit(pending_channels_) == 0)) return 0;
  if (!data) return 0;
  int pos = 0;
  while (length - pos > 7) {
    int frame = adts_frame_length(data + pos, length - pos);
    if (frame == 0 || length - pos < frame) break;
    params_.inputData = data + pos + 7;
    params_.inputLength = frame - 7;
    params_.consumedBytes = 0;
    params_.consumedBits = 0;
    // After a frame that does not decode, the rest of this input waits for the next packet's start.
    if (do_decode(params_, state_.data(), sink) <= 0) break;
    pos += frame;
  }
  return pos;
}

int CPvAacDecoder::Recover(int frames, DecodeCallback& sink) {
  const int bytes = aac_frame_bytes(params_);
  for (int i = 0; i < frames; ++i) {
    audio_buffer* b = buf_alloc(pool_);
    if (!b) break;
    std::memset(b->data, 0, static_cast<std::size_t>(bytes));
    b->length = bytes;
    sink.fn(176400.0, sink.user, b);
  }
  return 0;
}

// The decoder's own rate (twice the stream's with spectral band replication, the stream's again
// once it found none) and the channels it lays its output out in: a mono stream is written to both,
// so its own count, which the decoder publishes after the first frame, would halve the byte rate.
int CPvAacDecoder::GetStreamConfig(int* sample_rate, int* channels) {
  if (!ready_) return -1;
  if (sample_rate) *sample_rate = params_.sampleRate;
  if (channels) *channels = params_.outputChannels;
  return 0;
}

}  // namespace zorva::media
