// Arbitrary bytes as channel data from the media proxy (a switch confirmation or a public text
// record): the glue must read them within their length and hand on valid UTF-8 only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/base/AudioBuffer.h"
#include "media/base/MediaLog.h"
#include "media/client/MediaGlue.h"

namespace {

int quiet(const char*, ...) { return 0; }

// True when the text is well-formed UTF-8.
bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) return false;
    for (int k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 2) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

struct Ports : zorva::media::GluePorts {
  void speaker_changed(std::uint32_t, std::uint32_t, bool) override {}
  void set_media_front_ip(const std::string&) override {}
  void login_channel_audio_fail(int) override {}
  void post_notification(const std::string&) override {}
  void media_server_switch(bool, bool) override {}
  void public_text(const zorva::media::PubTextLine& line) override {
    if (!valid_utf8(line.text)) std::abort();
  }
  bool text_needs_filter(const std::string&) override { return false; }
  std::string time_text() override { return "t"; }
  void device_lost(bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  media_set_log_hook(quiet);
  if (size < 1) return 0;
  static Ports ports;
  TextBucket bucket;  // a fresh bucket: every record is read
  zorva::media::audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(size - 1));
  if (!b) return 0;
  if (size > 1) std::memcpy(b->data, data + 1, size - 1);
  glue_channel_data(ports, bucket, data[0] % 3, b);
  return 0;
}
