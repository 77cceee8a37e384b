#include "media/device/Wav.h"

#include <cstdio>
#include <cstring>

namespace zorva::media {
namespace {
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

WavRead wav_parse(const std::uint8_t* data, std::size_t size) {
  WavRead r;
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    r.error = "not a RIFF WAVE file";
    return r;
  }
  std::optional<audio_format> format;
  std::size_t pos = 12;
  while (pos + 8 <= size) {
    std::uint32_t chunk = u32(data + pos + 4);
    const std::uint8_t* body = data + pos + 8;
    if (chunk > size - pos - 8) {
      r.error = "chunk runs past the end of the file";
      return r;
    }
    if (std::memcmp(data + pos, "fmt ", 4) == 0) {
      if (chunk < 16 || u16(body) != 1 || u16(body + 14) != 16) {
        r.error = "only 16-bit PCM is read";
        return r;
      }
      int channels = u16(body + 2);
      int rate = static_cast<int>(u32(body + 4));
      if (channels < 1 || channels > 2 || rate <= 0 || rate > 192000) {
        r.error = "unsupported channel count or rate";
        return r;
      }
      format = audio_format{channels, rate, 16};
    } else if (std::memcmp(data + pos, "data", 4) == 0) {
      if (!format) {
        r.error = "data before the format";
        return r;
      }
      WavData w{*format, std::vector<std::int16_t>(chunk / 2)};
      for (std::size_t i = 0; i < w.samples.size(); ++i) w.samples[i] = static_cast<std::int16_t>(u16(body + 2 * i));
      r.wav = std::move(w);
      return r;
    }
    pos += 8 + chunk + (chunk & 1);
  }
  r.error = "no data chunk";
  return r;
}

WavRead wav_read_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
  } else {
    return WavRead{std::nullopt, "cannot open " + path};
  }
  return wav_parse(bytes.data(), bytes.size());
}

std::vector<std::uint8_t> wav_header(const audio_format& format, std::uint32_t data_bytes) {
  std::vector<std::uint8_t> h(44);
  auto tag = [&](std::size_t at, const char* text) { std::memcpy(h.data() + at, text, 4); };
  auto put = [&](std::size_t at, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) h[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x >> (8 * i));
  };
  tag(0, "RIFF");
  put(4, 36 + data_bytes, 4);
  tag(8, "WAVE");
  tag(12, "fmt ");
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, static_cast<std::uint32_t>(format.channels), 2);
  put(24, static_cast<std::uint32_t>(format.rate), 4);
  put(28, static_cast<std::uint32_t>(format.rate * format.channels * 2), 4);
  put(32, static_cast<std::uint32_t>(format.channels * 2), 2);
  put(34, 16, 2);
  tag(36, "data");
  put(40, data_bytes, 4);
  return h;
}

}  // namespace zorva::media
