#include "media/codecs/Codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "media/codecs/AmrWbCodec.h"
#include "media/codecs/SpeexCodec.h"
#include "media/codecs/TableSetCodecs.h"
#include "media/processing/HardWare.h"

namespace zorva::media {

int g_EnableRecRawFile = 0;
int g_DecNo = 0;

const char* codec_dump_name(int codec_id) {
  static const char* const names[] = {"speex", "eaac", "amrnb", "amrwb", "silk", "mp3"};
  return codec_id >= 0 && codec_id <= kCodecMp3 ? names[codec_id] : nullptr;
}

namespace {
void marker_release(audio_buffer*) {}
audio_buffer g_marker{&g_marker, &g_marker, 0, nullptr, marker_release};

// Dumps go into a folder only the user can enter, never straight into /tmp: a predictable name in a
// folder every user writes to lets another user plant a link there ahead of us (our audio written
// through it, or a file of his clobbered) or read what was said. A folder owned by someone else,
// or open to others, is refused.
std::string private_dump_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = (runtime && *runtime) ? std::string(runtime) + "/zorva-dumps"
                                          : "/tmp/zorva-dumps-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return dir;
}
}  // namespace

audio_buffer* take_empty_frame(audio_buffer* b) {
  if (b != &g_marker || buf_list_empty(&g_marker)) return nullptr;
  audio_buffer* packet = g_marker.next;
  buf_unlink(packet);
  buf_list_init(&g_marker);
  return packet;
}

void deliver_empty_frame(double rate, audio_buffer* packet, DecodeCallback& sink) {
  buf_list_init(&g_marker);
  buf_link_tail(&g_marker, packet);
  if (sink.fn) sink.fn(rate, sink.user, &g_marker);
  else buf_release(take_empty_frame(&g_marker));
}

// Dump files are created exclusively and readable by the owner only.
int CFileWriter::Open(const char* path) {
  Close();
  if (!path || !*path) return -1;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    return -1;
  }
  return 0;
}

unsigned CFileWriter::Write(const std::uint8_t* data, unsigned length) {
  if (!file_) return 0;
  std::fwrite(data, 1, length, file_);
  std::fflush(file_);
  return length;
}

int CFileWriter::Close() {
  if (!file_) return 0;
  int r = std::fclose(file_);
  file_ = nullptr;
  return r;
}

void CAdjustVol::SetLevel(int level) {
  level_ = level < -10 ? -10 : (level > 10 ? 10 : level);
  magnitude_ = level_ < 0 ? -level_ : level_;
}

std::int16_t CAdjustVol::AdjustVol(int sample) const {
  int gain = 100 + (level_ * magnitude_) / 100;
  int v = sample * gain / 100;
  return static_cast<std::int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

void CAdjustVol::Process(std::int16_t* samples, int count) const {
  if (level_ == 0) return;
  for (int i = 0; i < count; ++i) samples[i] = AdjustVol(samples[i]);
}

void CVadCoef::FreeBuf() {
  for (auto& buffer : buffers) buffer.reset();
}

void CSilenceDetect::Start() {
  params_ = Params{1, 10000, 2, sample_rate_, 10.0, sample_rate_, -74.0, 1, 1700};
  window_ = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(window_samples_ > 0 ? window_samples_ : 0));
}

bool codec_decoder_available(int codec_id) {
  switch (codec_id) {
    case kCodecSpeex:
    case kCodecAmrWb: return true;
    case kCodecAac: return aac_real_tables() != nullptr;
    case kCodecSilk: return silk_real_tables() != nullptr;
    default: return false;
  }
}

bool codec_encoder_available(int codec_id) {
  return codec_id == kCodecSpeex || codec_id == kCodecAmrWb ||
         (codec_id == kCodecSilk && silk_real_tables() != nullptr);
}

CAudioDecoder::~CAudioDecoder() {
  delete codec_;
  std::free(copy_);
}

int CAudioDecoder::Prepare(int codec_id, int samples_per_frame, int sample_rate, int channels, int bits,
                           int profile) {
  delete codec_;
  codec_ = nullptr;
  codec_id_ = -1;
  switch (codec_id) {
    case kCodecSpeex: codec_ = new CSpeexDecoder(samples_per_frame, sample_rate, channels, bits); break;
    case kCodecAac: codec_ = new CPvAacDecoder(sample_rate, channels, 16, profile); break;
    case kCodecAmrWb: codec_ = new CAmrWbDecoder(); break;
    case kCodecSilk: codec_ = new CSilkDecoder(samples_per_frame, sample_rate, channels, bits); break;
    default: return 0;
  }
  int started = codec_->Start();
  if (started == 0) {
    delete codec_;
    codec_ = nullptr;
    return 0;
  }
  if (g_EnableRecRawFile) {
    std::string dir = private_dump_folder();
    if (!dir.empty()) {
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      ::localtime_r(&now, &tm);
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "%04d_%02d_%02d_%02d_%02d_%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, g_DecNo++);
      std::string path = dir + "/_" + codec_dump_name(codec_id) + "_" + stamp + ".raw";
      codec_->EnableRecRawFile(path.c_str());
    }
  }
  codec_id_ = codec_id;
  return started;
}

int CAudioDecoder::Decode(const std::uint8_t* data, unsigned length, DecodeCallback& sink) {
  if (!codec_) return -1;
  if (codec_id_ == kCodecAmrWb && data != copy_ && length > 0) {
    std::uint8_t* copy = GetDecBuffer(static_cast<int>(length));
    if (!copy) return -1;
    std::memcpy(copy, data, length);
    data = copy;
  }
  return codec_->Decode(data, static_cast<int>(length), sink);
}

int CAudioDecoder::Recover(int frames, DecodeCallback& sink) {
  return codec_ ? codec_->Recover(frames, sink) : -1;
}

std::uint8_t* CAudioDecoder::GetDecBuffer(int length) {
  if (length > copy_capacity_) {
    std::free(copy_);
    copy_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length)));
    copy_capacity_ = copy_ ? length : 0;
  }
  return copy_;
}

CAudioEncoder::~CAudioEncoder() {
  delete codec_;
  vad_coef_.FreeBuf();
}

int CAudioEncoder::Prepare(int codec_id, int sample_rate, int channels, int bits, int quality, int) {
  delete codec_;
  codec_ = nullptr;
  codec_id_ = -1;
  switch (codec_id) {
    case kCodecAmrWb: codec_ = new CAmrwbEncoder(sample_rate, channels, bits, quality); break;
    case kCodecSilk: codec_ = new CSilkEncoder(sample_rate, channels, bits, quality); break;
    case kCodecSpeex: codec_ = new CSpeexEncoder(sample_rate, channels, bits, quality); break;
    default: break;
  }
  int result = 0;
  if (codec_) {
    result = codec_->Start();
    if (result <= 0) {
      delete codec_;
      codec_ = nullptr;
      result = -1;
    } else {
      // Voice processing runs at the rate of the encoder it feeds.
      InitAudioP(sample_rate);
    }
  }
  last_level_ = 0;
  codec_id_ = codec_id;
  sample_rate_ = sample_rate;
  channels_ = channels;
  empty_pushes_ = 0;
  inside_empty_ = false;
  return result;
}

void CAudioEncoder::EnableAec(bool on, int mode) { Audiop_EnableAec(on, mode); }

int input_level(const std::uint8_t* samples, unsigned length) {
  int peak = 0;
  for (unsigned i = 0; i + 1 < length; i += 2) {
    std::int16_t s;
    std::memcpy(&s, samples + i, 2);
    int a = s < 0 ? -static_cast<int>(s) : s;
    if (a > peak) peak = a;
  }
  int level = static_cast<int>(std::pow(static_cast<double>(peak), 0.333333) * 3.14);
  return level > 100 ? 100 : level;
}

int CAudioEncoder::Encode(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (!codec_) return 0;
  if (!inside_empty_) empty_pushes_ = 0;
  if (samples) last_level_ = input_level(samples, length);
  return codec_->Encode(samples, length, sink);
}

int CAudioEncoder::EncodeEmpty(const std::uint8_t* samples, unsigned length, DecodeCallback& sink) {
  if (!codec_) return 0;
  if (empty_pushes_ <= 5) {
    ++empty_pushes_;
    inside_empty_ = true;
    int r = Encode(samples, length, sink);
    inside_empty_ = false;
    return r;
  }
  return codec_->Encode_empty_frame(samples, length, sink);
}

}  // namespace zorva::media
