#include "tools/mediapeer/PeerSpeech.h"

#include <speex/speex.h>
#include <speex/speex_resampler.h>
#include <vo-amrwbenc/enc_if.h>

#include <cstdio>
#include <memory>

namespace zorva::mediapeer {
namespace {

constexpr int kSourceRate = 22050;
constexpr int kRate = 8000;
constexpr int kFrameSamples = 160;
constexpr int kWideRate = 16000;
constexpr int kWideFrameSamples = 320;
constexpr int kAmrWbMode = 4;  // 15.85 kbit/s

std::vector<std::int16_t> readRaw(const std::string& path) {
  std::vector<std::int16_t> samples;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return samples;
  unsigned char b[2];
  while (std::fread(b, 1, 2, file.get()) == 2) samples.push_back(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
  return samples;
}

// UTF-8 to UTF-16LE; a byte that does not start a whole character becomes U+FFFD.
std::string utf16le(const std::string& utf8) {
  std::string out;
  auto put = [&out](std::uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    std::uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
      put(0xFFFD);
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// The speech at `rate`; empty when it cannot be resampled.
std::vector<std::int16_t> resampled(const std::vector<std::int16_t>& source, int rate) {
  int error = 0;
  SpeexResamplerState* resampler = speex_resampler_init(1, kSourceRate, static_cast<spx_uint32_t>(rate), 3, &error);
  if (!resampler) return {};
  std::vector<std::int16_t> speech(source.size() * static_cast<std::size_t>(rate) / kSourceRate + 64);
  spx_uint32_t inLength = static_cast<spx_uint32_t>(source.size());
  spx_uint32_t outLength = static_cast<spx_uint32_t>(speech.size());
  speex_resampler_process_int(resampler, 0, source.data(), &inLength, speech.data(), &outLength);
  speex_resampler_destroy(resampler);
  speech.resize(outLength);
  return speech;
}

}  // namespace

PeerSpeech::PeerSpeech(const std::string& rawPath, Codec codec) : codec_(codec) {
  const auto source = readRaw(rawPath);
  if (source.empty()) return;
  if (codec == Codec::amrWb)
    encode_amr_wb(source);
  else
    encode_speex(source);
  frames_.resize(frames_.size() / kFramesPerPacket * kFramesPerPacket);
}

void PeerSpeech::encode_amr_wb(const std::vector<std::int16_t>& source) {
  const auto speech = resampled(source, kWideRate);
  void* encoder = E_IF_init();
  if (!encoder) return;
  unsigned char out[64];
  for (std::size_t at = 0; at + kWideFrameSamples <= speech.size(); at += kWideFrameSamples) {
    const int n = E_IF_encode(encoder, kAmrWbMode, speech.data() + at, out, 0);
    if (n != kAmrWbFrameBytes) continue;
    frames_.emplace_back(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
  }
  E_IF_exit(encoder);
}

void PeerSpeech::encode_speex(const std::vector<std::int16_t>& source) {
  auto speech = resampled(source, kRate);
  if (speech.empty()) return;
  void* encoder = speex_encoder_init(&speex_nb_mode);
  int quality = 4;  // 8 kbit/s: 20 bytes a frame
  speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
  SpeexBits bits;
  speex_bits_init(&bits);
  char out[256];
  for (std::size_t at = 0; at + kFrameSamples <= speech.size(); at += kFrameSamples) {
    speex_bits_reset(&bits);
    speex_encode_int(encoder, speech.data() + at, &bits);
    const int n = speex_bits_write(&bits, out, sizeof out);
    if (n != kFrameBytes) continue;
    frames_.emplace_back(out, static_cast<std::size_t>(n));
  }
  speex_bits_destroy(&bits);
  speex_encoder_destroy(encoder);
}

std::string PeerSpeech::packet(std::size_t index) const {
  std::string out;
  if (frames_.empty()) return out;
  const std::size_t first = (index % packets()) * kFramesPerPacket;
  for (int k = 0; k < kFramesPerPacket; ++k) out += frames_[first + static_cast<std::size_t>(k)];
  return out;
}

std::string PeerSpeech::voice_note() const {
  if (frames_.empty()) return {};
  const auto duration_ms = static_cast<std::uint32_t>(frames_.size() * kFrameSamples * 1000 / kRate);
  std::string note(20, '\0');
  note[8] = note[9] = static_cast<char>(0xAA);
  note[10] = 1;
  note[12] = static_cast<char>(payload_type());
  note[14] = static_cast<char>(frames_.front().size());
  for (int i = 0; i < 4; ++i) note[16 + static_cast<std::size_t>(i)] = static_cast<char>(duration_ms >> (8 * i));
  for (const auto& frame : frames_) note += frame;
  return note;
}

Bytes chat_text_message(std::uint32_t uid, std::uint32_t ssid, const std::string& utf8, std::uint32_t send_ms) {
  Writer text;
  text.u32(0).str32("A").u32(0).u32(0).str32(utf16le(utf8)).u32(send_ms);
  const Bytes& record = text.bytes();
  Writer w;
  w.u32(uid).u32(ssid).str16(std::string(record.begin(), record.end()));
  return w.message(36);
}

}  // namespace zorva::mediapeer
