#pragma once
// The voice-note file (".aud"): a 20-byte little-endian header, then the encoded packets back to
// back exactly as the encoder produced them.
//   0..7  zero   8..9 magic 0xAAAA   10 version 1   11 zero   12 payload type   13 zero
//   14..15 frame size in bytes       16..19 duration in ms, written when recording stops
// Payload types name a codec in a mode; the same numbers travel in media packets and record files.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zorva::media {

inline constexpr int kVoiceNoteHeaderSize = 20;
inline constexpr std::uint16_t kVoiceNoteMagic = 0xAAAA;
inline constexpr int kVoiceNoteQuality = 4;  // voice notes are recorded at Speex quality 4

using VoiceNoteHeader = std::array<std::uint8_t, kVoiceNoteHeaderSize>;

// Stored payload types.
inline constexpr int kPayloadSpeexQ8 = 0;
inline constexpr int kPayloadAac = 1;
inline constexpr int kPayloadSilk16k = 2;
inline constexpr int kPayloadAmrWb = 3;
inline constexpr int kPayloadSpeexQ4 = 21;
inline constexpr int kPayloadSilk24k = 22;
inline constexpr int kPayloadSpeexQ2 = 23;

// The payload type of a codec in a mode (Speex qualities 2, 4, 8; SILK modes 0, 1; AAC and AMR-WB
// any), or -1.
int codec_payload_type(int codec, int mode);

// Fills the header for a capture format; -1 (header untouched) when the pair has no payload type.
int voice_note_make_header(VoiceNoteHeader& header, int codec, int channels, int quality);

struct VoiceNoteFields {
  int payload_type = 0;
  int frame_size = 0;
  std::uint32_t duration_ms = 0;
};
// The fields of a header whose magic matches, or nothing.
std::optional<VoiceNoteFields> voice_note_fields(const std::uint8_t* header, std::size_t length);

// How a voice note is played: always one channel and 16 bits.
struct VoiceNotePlayFormat {
  int codec = 0;
  int rate = 0;
  int channels = 1;
  int bits = 16;
  int frame = 0;  // the header's frame size, the decoder's samples-per-frame argument
  int profile = 0;
};
// The play format of a header; nothing for a wrong magic, a payload type outside the table, or a
// frame size of 0 (such a file could never be read in chunks: no chunk would ever come up short).
std::optional<VoiceNotePlayFormat> voice_note_play_format(const VoiceNoteHeader& header);

// Percent of a note played; an empty note counts as played through.
int voice_note_percent(std::uint64_t played, std::uint64_t total);

// Writes a note while it is recorded.
class VoiceNoteWriter {
 public:
  VoiceNoteWriter() = default;
  VoiceNoteWriter(const VoiceNoteWriter&) = delete;
  VoiceNoteWriter& operator=(const VoiceNoteWriter&) = delete;
  ~VoiceNoteWriter() { close(); }

  // Creates (truncating) the file and writes the header; false when the header lacks the magic or
  // any of it could not be written (the file is closed then).
  bool open(const std::string& path, const VoiceNoteHeader& header);
  // Bytes written, -1 when not open.
  int write(const std::uint8_t* data, int length);
  // Writes the duration into the header and closes; false when not open or the write failed.
  bool finish(std::uint32_t duration_ms);
  bool is_open() const { return file_ != nullptr; }
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// Reads a note for playing.
class VoiceNoteReader {
 public:
  VoiceNoteReader() = default;
  VoiceNoteReader(const VoiceNoteReader&) = delete;
  VoiceNoteReader& operator=(const VoiceNoteReader&) = delete;
  ~VoiceNoteReader() { close(); }

  // True with the file positioned after its header when 20 bytes were read and the magic matches;
  // otherwise false and closed.
  bool open(const std::string& path);
  const VoiceNoteHeader& header() const { return header_; }
  // Bytes read (0 at the end or when closed).
  int read(std::uint8_t* buffer, int length);
  void close();

 private:
  std::FILE* file_ = nullptr;
  VoiceNoteHeader header_{};
};

// True when the file has a valid voice-note header (the magic check only).
bool voice_note_file_valid(const std::string& path);

// Opens a note for playing: the reader positioned after the header and its play format; nothing
// when the header is bad or the note cannot be played (including an AAC note whose first ADTS frame
// claims to be shorter than its own header).
std::optional<VoiceNotePlayFormat> voice_note_open_for_play(VoiceNoteReader& reader, const std::string& path);

}  // namespace zorva::media
