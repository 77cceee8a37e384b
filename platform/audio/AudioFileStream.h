#pragma once
// A push-fed audio file stream parser: the bytes of an audio file go in as they arrive (from a download,
// in chunks of any size), and the parser answers with the stream's properties (data format, data
// offset, magic cookie, bit rate), a "ready to produce packets" notice and the stream's packets with
// their descriptions. The property listener and the packets procedure run synchronously inside
// `parse` and `finish`, on the caller's thread. Recognised containers: AAC in MP4/M4A or ADTS, MP3,
// WAVE, AIFF/AIFC and CAF. Bad or cut bytes give an error; nothing is ever read out of bounds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zorva::platform::audio {

// The container the caller expects, from the file name's extension.
enum class AudioFileType { MP3, WAVE, AIFC, AIFF, M4A, MPEG4, CAF, ADTS };

// "mp3" MP3, "wav" WAVE, "aifc" AIFC, "aiff" AIFF, "m4a" M4A, "mp4" MPEG-4, "caf" CAF, "aac" ADTS;
// anything else MP3. The comparison ignores case.
AudioFileType audioFileTypeForExtension(std::string_view extension);

enum class AudioFormatId { LinearPCM, MPEG4AAC, MPEGLayer3, Other };

// The stream's data format (the 40-byte stream description: sample rate first).
struct AudioStreamDescription {
  double sampleRate = 0;
  AudioFormatId formatId = AudioFormatId::Other;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;   // 0 for variable-size packets
  std::uint32_t framesPerPacket = 0;  // 1024 for AAC-LC, 1152 for MP3 layer III, 1 for PCM
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
  std::uint32_t reserved = 0;
};

// One packet within the bytes handed to the packets procedure.
struct PacketDescription {
  std::int64_t startOffset = 0;
  std::uint32_t variableFramesInPacket = 0;
  std::uint32_t dataByteSize = 0;
};

enum class FileStreamProperty { DataOffset, ReadyToProducePackets };

enum class FileStreamError {
  None,
  Truncated,         // the bytes ended inside a packet, or before the stream's format was known
  InvalidData,       // the bytes are not a stream of the expected kind
  PacketTooLarge,    // a packet is larger than Options::maxPacketBytes
  StreamTooLarge,    // more than Options::maxStreamBytes were pushed
  UnsupportedFormat, // no audio stream, or a format nothing here can play
};

const char* fileStreamErrorText(FileStreamError error);

class AudioFileStream {
 public:
  struct Callbacks {
    std::function<void(FileStreamProperty)> property;
    // The packets found since the last call: `bytes` holds them back to back, each described once.
    std::function<void(std::span<const std::uint8_t> bytes, std::span<const PacketDescription> packets)> packets;
  };
  struct Options {
    std::size_t maxPacketBytes = 1 << 20;
    std::size_t maxStreamBytes = 256u << 20;
  };

  AudioFileStream(AudioFileType hint, Callbacks callbacks, Options options);
  AudioFileStream(AudioFileType hint, Callbacks callbacks) : AudioFileStream(hint, std::move(callbacks), Options{}) {}
  ~AudioFileStream();
  AudioFileStream(const AudioFileStream&) = delete;
  AudioFileStream& operator=(const AudioFileStream&) = delete;

  // Hands the next bytes of the file to the parser; every property and packet they complete is
  // reported before this returns. `discontinuous` marks bytes that do not follow the previous ones.
  // Once an error is answered, every later call answers the same error and reports nothing.
  FileStreamError parse(std::span<const std::uint8_t> bytes, bool discontinuous = false);
  // The file has no more bytes: reports the packets still held, and Truncated when the file ended
  // inside a packet or before any audio.
  FileStreamError finish();

  FileStreamError error() const;
  bool readyToProducePackets() const;
  std::optional<AudioStreamDescription> dataFormat() const;
  std::optional<std::int64_t> dataOffset() const;
  // The decoder's configuration where the container carries one (AAC in MP4: the AudioSpecificConfig).
  std::vector<std::uint8_t> magicCookie() const;
  // Bits per second as the stream tells it; nullopt when it cannot tell.
  std::optional<std::uint32_t> bitRate() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  Callbacks callbacks_;
  FileStreamError deliver();
};

}  // namespace zorva::platform::audio
