// Arbitrary bytes as a downloaded voice note: the header check, the play format and the chunked
// read the player does must end, and every chunk must fit the frame size the header gives.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/client/VoiceNoteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  static const std::string path = "/tmp/voice_note_fuzz_" + std::to_string(getpid()) + ".aud";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  const bool valid = voice_note_file_valid(path);
  VoiceNoteReader reader;
  const auto format = voice_note_open_for_play(reader, path);
  if (format && !valid) std::abort();
  if (format) {
    if (format->frame <= 0) std::abort();
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(format->frame));
    std::size_t total = 0;
    for (;;) {
      const int got = reader.read(chunk.data(), format->frame);
      if (got < 0 || got > format->frame) std::abort();
      total += static_cast<std::size_t>(got);
      if (got < format->frame) break;
    }
    if (total + kVoiceNoteHeaderSize != size) std::abort();
  }
  return 0;
}
