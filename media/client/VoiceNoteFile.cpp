#include "media/client/VoiceNoteFile.h"

#include "media/codecs/Codec.h"
#include "media/codecs/SpeexCodec.h"
#include "media/codecs/TableSetCodecs.h"

namespace zorva::media {

namespace {

struct StoredType {
  int payload_type;
  int codec;
  int mode;  // -1: any quality
  int rate;
  int profile;
};

// What each stored payload type stands for and how a note of it is played. AAC plays as the
// channel and the studio play it, with spectral band replication (object type 5): a profile of 0 is
// no object type the decoder takes, so such a note would never play. The stored bytes are the
// same either way (the profile is not in the file), and a stream that carries no replication
// data is played as plain AAC.
constexpr StoredType kStoredTypes[] = {
    {kPayloadSpeexQ8, kCodecSpeex, 8, 8000, 8},   {kPayloadSpeexQ4, kCodecSpeex, 4, 8000, 4},
    {kPayloadSpeexQ2, kCodecSpeex, 2, 8000, 2},   {kPayloadAac, kCodecAac, -1, 22050, 5},
    {kPayloadAmrWb, kCodecAmrWb, -1, 16000, 0},   {kPayloadSilk16k, kCodecSilk, 0, 16000, 0},
    {kPayloadSilk24k, kCodecSilk, 1, 24000, 1},
};

const StoredType* stored_by_payload(int payload_type) {
  for (const auto& t : kStoredTypes)
    if (t.payload_type == payload_type) return &t;
  return nullptr;
}

std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t noteGet32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

int codec_payload_type(int codec, int mode) {
  for (const auto& t : kStoredTypes)
    if (t.codec == codec && (t.mode == -1 || t.mode == mode)) return t.payload_type;
  return -1;
}

int voice_note_make_header(VoiceNoteHeader& header, int codec, int channels, int quality) {
  const int payload_type = codec_payload_type(codec, quality);
  if (payload_type < 0) return -1;
  int frame_size = 255;
  if (codec == kCodecSpeex) frame_size = speex_packet_bytes(quality, channels);
  else if (codec == kCodecAmrWb) frame_size = 41;
  header.fill(0);
  header[8] = header[9] = 0xAA;
  header[10] = 1;
  header[12] = static_cast<std::uint8_t>(payload_type);
  header[14] = static_cast<std::uint8_t>(frame_size);
  return 0;
}

std::optional<VoiceNoteFields> voice_note_fields(const std::uint8_t* header, std::size_t length) {
  if (!header || length < static_cast<std::size_t>(kVoiceNoteHeaderSize)) return std::nullopt;
  if (get16(header + 8) != kVoiceNoteMagic) return std::nullopt;
  return VoiceNoteFields{header[12], get16(header + 14), noteGet32(header + 16)};
}

std::optional<VoiceNotePlayFormat> voice_note_play_format(const VoiceNoteHeader& header) {
  const auto fields = voice_note_fields(header.data(), header.size());
  if (!fields || fields->frame_size == 0) return std::nullopt;
  const StoredType* t = stored_by_payload(fields->payload_type);
  if (!t) return std::nullopt;
  VoiceNotePlayFormat f;
  f.codec = t->codec;
  f.rate = t->rate;
  f.frame = fields->frame_size;
  f.profile = t->profile;
  return f;
}

int voice_note_percent(std::uint64_t played, std::uint64_t total) {
  if (total == 0 || played >= total) return 100;
  return static_cast<int>(played * 100 / total);
}

bool VoiceNoteWriter::open(const std::string& path, const VoiceNoteHeader& header) {
  close();
  if (get16(header.data() + 8) != kVoiceNoteMagic) return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  // The header is in the file from the start: a process killed while recording leaves a note that
  // opens.
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0) {
    close();
    return false;
  }
  return true;
}

int VoiceNoteWriter::write(const std::uint8_t* data, int length) {
  if (!file_) return -1;
  if (!data || length <= 0) return 0;
  // Every packet goes to the file as it comes (a few dozen a second): what was recorded survives a
  // killed process, not only what filled the stream's buffer.
  const auto written = std::fwrite(data, 1, static_cast<std::size_t>(length), file_);
  if (std::fflush(file_) != 0) return -1;
  return static_cast<int>(written);
}

bool VoiceNoteWriter::finish(std::uint32_t duration_ms) {
  if (!file_) return false;
  std::uint8_t bytes[4];
  put32(bytes, duration_ms);
  bool ok = std::fseek(file_, 16, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file_) == 4;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

void VoiceNoteWriter::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool VoiceNoteReader::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return false;
  if (std::fread(header_.data(), 1, header_.size(), file_) != header_.size() ||
      get16(header_.data() + 8) != kVoiceNoteMagic) {
    close();
    return false;
  }
  return true;
}

int VoiceNoteReader::read(std::uint8_t* buffer, int length) {
  if (!file_ || !buffer || length <= 0) return 0;
  return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(length), file_));
}

void VoiceNoteReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool voice_note_file_valid(const std::string& path) {
  VoiceNoteReader reader;
  return reader.open(path);
}

std::optional<VoiceNotePlayFormat> voice_note_open_for_play(VoiceNoteReader& reader, const std::string& path) {
  if (!reader.open(path)) return std::nullopt;
  auto format = voice_note_play_format(reader.header());
  if (format && format->codec == kCodecAac) {
    // The first ADTS frame must be at least as long as its header, or decoding could never advance.
    std::uint8_t first[7];
    const int got = reader.read(first, sizeof first);
    if (got > 0 && adts_frame_length(first, got) == 0) format.reset();
    reader.close();
    if (format && !reader.open(path)) format.reset();
  }
  if (!format) reader.close();
  return format;
}

}  // namespace zorva::media
