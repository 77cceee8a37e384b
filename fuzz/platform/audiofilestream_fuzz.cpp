// Any bytes, under any container hint and cut into chunks of any size, give packets inside the
// bytes handed over, or an error; never a read out of bounds or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/audio/AudioFileStream.h"

using namespace zorva::platform::audio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto hint = static_cast<AudioFileType>(data[0] % 8);
  std::size_t chunk = 1 + data[1] * 16u;
  std::span<const std::uint8_t> bytes(data + 2, size - 2);
  AudioFileStream stream(hint,
                         {[](FileStreamProperty) {},
                          [](std::span<const std::uint8_t> packetBytes, std::span<const PacketDescription> packets) {
                            for (const PacketDescription& d : packets)
                              if (d.startOffset < 0 || static_cast<std::size_t>(d.startOffset) + d.dataByteSize > packetBytes.size()) std::abort();
                          }},
                         {.maxPacketBytes = 2048, .maxStreamBytes = 1 << 20});
  FileStreamError error = FileStreamError::None;
  for (std::size_t at = 0; at < bytes.size() && error == FileStreamError::None; at += chunk)
    error = stream.parse(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
  if (error == FileStreamError::None) stream.finish();
  return 0;
}
