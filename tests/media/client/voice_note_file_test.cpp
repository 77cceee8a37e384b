#include <gtest/gtest.h>

#include <vector>

#include "media/client/VoiceNoteFile.h"
#include "media/codecs/Codec.h"
#include "media/codecs/SpeexCodec.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/Hex.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

using testing::from_hex;
using testing::to_hex;

std::string header_hex(int codec, int channels, int quality) {
  VoiceNoteHeader h{};
  if (voice_note_make_header(h, codec, channels, quality) != 0) return "none";
  return to_hex(std::string(reinterpret_cast<const char*>(h.data()), h.size()));
}

TEST(VoiceNoteHeader, PayloadTypeAndFrameSizePerCaptureFormat) {
  struct Case {
    int codec, channels, quality;
    const char* hex;
  } cases[] = {
      {kCodecSpeex, 1, 4, "0000000000000000aaaa010015001400" "00000000"},
      {kCodecSpeex, 1, 8, "0000000000000000aaaa010000002600" "00000000"},
      {kCodecSpeex, 1, 2, "0000000000000000aaaa010017000f00" "00000000"},
      {kCodecSpeex, 2, 4, "0000000000000000aaaa010015001700" "00000000"},
      {kCodecAac, 1, 3, "0000000000000000aaaa01000100ff00" "00000000"},
      {kCodecAmrWb, 1, 7, "0000000000000000aaaa010003002900" "00000000"},
      {kCodecSilk, 1, 0, "0000000000000000aaaa01000200ff00" "00000000"},
      {kCodecSilk, 1, 1, "0000000000000000aaaa01001600ff00" "00000000"},
      {kCodecSilk, 1, 2, "none"},
      {kCodecSpeex, 1, 5, "none"},
      {kCodecAmrNb, 1, 4, "none"},
      {kCodecMp3, 1, 4, "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(header_hex(c.codec, c.channels, c.quality), c.hex) << c.codec << "/" << c.quality;
}

// A voice note recorded the way the client records one: 2.5 s of speech through Speex at quality 4,
// each packet written as it comes and its duration added up.
TEST(VoiceNoteFile, SpeechAtQuality4GivesTheGoldenHeaderAnd125Frames) {
  zorva::test::TempDir dir;
  const auto path = (dir / "record.aud").string();
  VoiceNoteHeader header{};
  ASSERT_EQ(voice_note_make_header(header, kCodecSpeex, 1, kVoiceNoteQuality), 0);
  VoiceNoteWriter writer;
  ASSERT_TRUE(writer.open(path, header));

  struct Sink {
    VoiceNoteWriter* writer;
    double duration = 0;
    int frames = 0;
  } sink{&writer};
  static Sink* current = nullptr;
  current = &sink;
  DecodeCallback cb;
  cb.fn = [](double rate, std::int32_t, audio_buffer* b) {
    if (current->writer->write(b->data, b->length) == b->length) {
      current->duration += rate;
      ++current->frames;
    }
    buf_release(b);
  };
  CSpeexEncoder encoder(8000, 1, 16, kVoiceNoteQuality);
  ASSERT_GT(encoder.Start(), 0);
  const auto speech = testing::speech_at(8000, 2.5);
  ASSERT_EQ(speech.size(), 20000u);
  encoder.Encode(reinterpret_cast<const std::uint8_t*>(speech.data()), static_cast<unsigned>(speech.size() * 2), cb);
  ASSERT_TRUE(writer.finish(static_cast<std::uint32_t>(sink.duration)));
  EXPECT_EQ(sink.frames, 125);

  const std::string bytes = zorva::test::readWholeFile(path);
  ASSERT_EQ(bytes.size(), 20u + 125u * 20u);
  EXPECT_EQ(to_hex(bytes.substr(8, 12)), "aaaa010015001400c4090000");
  EXPECT_EQ(to_hex(bytes.substr(0, 8)), "0000000000000000");
  EXPECT_TRUE(voice_note_file_valid(path));

  VoiceNoteReader reader;
  const auto format = voice_note_open_for_play(reader, path);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->codec, kCodecSpeex);
  EXPECT_EQ(format->rate, 8000);
  EXPECT_EQ(format->frame, 20);
  EXPECT_EQ(format->profile, 4);
  // Every chunk of the frame size decodes as one Speex frame.
  CSpeexDecoder decoder(format->frame, format->rate, 1, 16);
  ASSERT_NE(decoder.Start(), 0);
  DecodeCallback drop;
  drop.fn = [](double, std::int32_t, audio_buffer* b) { buf_release(b); };
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(format->frame));
  int chunks = 0;
  while (reader.read(chunk.data(), format->frame) == format->frame) {
    EXPECT_EQ(decoder.Decode(chunk.data(), format->frame, drop), format->frame);
    ++chunks;
  }
  EXPECT_EQ(chunks, 125);
}

TEST(VoiceNoteFile, SilkAt24kHzIsReadIn255ByteChunksUntilAShortOne) {
  zorva::test::TempDir dir;
  const auto path = (dir / "silk.aud").string();
  std::string bytes = from_hex("00000000 00000000 aaaa0100 1600ff00 e8030000");
  bytes += std::string(600, '\x11');
  zorva::test::writeWholeFile(path, bytes);

  VoiceNoteReader reader;
  const auto format = voice_note_open_for_play(reader, path);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->codec, kCodecSilk);
  EXPECT_EQ(format->rate, 24000);
  EXPECT_EQ(format->channels, 1);
  EXPECT_EQ(format->bits, 16);
  EXPECT_EQ(format->frame, 255);
  EXPECT_EQ(format->profile, 1);
  std::vector<int> chunks;
  std::uint8_t chunk[255];
  for (;;) {
    const int got = reader.read(chunk, format->frame);
    chunks.push_back(got);
    if (got < format->frame) break;
  }
  EXPECT_EQ(chunks, (std::vector<int>{255, 255, 90}));
}

TEST(VoiceNoteFile, EmptyNoteHasDurationZeroAndCountsAsPlayedThrough) {
  zorva::test::TempDir dir;
  const auto path = (dir / "empty.aud").string();
  VoiceNoteHeader header{};
  ASSERT_EQ(voice_note_make_header(header, kCodecSpeex, 1, 4), 0);
  VoiceNoteWriter writer;
  ASSERT_TRUE(writer.open(path, header));
  ASSERT_TRUE(writer.finish(0));
  EXPECT_EQ(writer.write(reinterpret_cast<const std::uint8_t*>("x"), 1), -1);
  const std::string bytes = zorva::test::readWholeFile(path);
  ASSERT_EQ(bytes.size(), 20u);
  const auto fields = voice_note_fields(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->duration_ms, 0u);

  VoiceNoteReader reader;
  ASSERT_TRUE(voice_note_open_for_play(reader, path));
  std::uint8_t chunk[20];
  EXPECT_EQ(reader.read(chunk, 20), 0);
  EXPECT_EQ(voice_note_percent(0, 0), 100);
  EXPECT_EQ(voice_note_percent(50, 200), 25);
  EXPECT_EQ(voice_note_percent(300, 200), 100);
}

// Headers that must never reach a decoder: each is refused as unplayable instead of looping on or
// misreading its frames.
TEST(VoiceNoteFile, UnplayableNotesAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;  // passes the magic check
  } cases[] = {
      {"bad magic", from_hex("00000000 00000000 aaab0100 15001400 00000000") + std::string(40, 'a'), false},
      {"short header", from_hex("00000000 00000000 aaaa01"), false},
      {"empty file", "", false},
      {"payload type 5", from_hex("00000000 00000000 aaaa0100 05001400 00000000") + std::string(40, 'a'), true},
      {"frame size 0", from_hex("00000000 00000000 aaaa0100 15000000 00000000") + std::string(40, 'a'), true},
      {"ADTS frame shorter than its header",
       from_hex("00000000 00000000 aaaa0100 0100ff00 00000000 fff15080 00a0fffc") + std::string(40, 'a'), true},
      {"ADTS header cut off", from_hex("00000000 00000000 aaaa0100 0100ff00 00000000 fff150"), true},
  };
  zorva::test::TempDir dir;
  for (const auto& c : cases) {
    const auto path = (dir / "note.aud").string();
    zorva::test::writeWholeFile(path, c.bytes);
    EXPECT_EQ(voice_note_file_valid(path), c.valid) << c.name;
    VoiceNoteReader reader;
    EXPECT_FALSE(voice_note_open_for_play(reader, path)) << c.name;
    std::uint8_t chunk[8];
    EXPECT_EQ(reader.read(chunk, 8), 0) << c.name << ": the reader is left closed";
  }
  // A well-formed ADTS frame (length 0x105) in the same kind of file plays.
  const auto path = (dir / "aac.aud").string();
  zorva::test::writeWholeFile(path, from_hex("00000000 00000000 aaaa0100 0100ff00 00000000 fff15080 20bffc") +
                                 std::string(300, 'a'));
  VoiceNoteReader reader;
  const auto format = voice_note_open_for_play(reader, path);
  ASSERT_TRUE(format);
  EXPECT_EQ(format->codec, kCodecAac);
  EXPECT_EQ(format->rate, 22050);
  std::uint8_t first[7];
  ASSERT_EQ(reader.read(first, 7), 7);
  EXPECT_EQ(first[0], 0xFF) << "positioned right after the header";
}

TEST(VoiceNoteFile, WriterRefusesAHeaderWithoutMagicAndAnUncreatableFile) {
  zorva::test::TempDir dir;
  VoiceNoteHeader blank{};
  VoiceNoteWriter writer;
  EXPECT_FALSE(writer.open((dir / "a.aud").string(), blank));
  EXPECT_FALSE(std::filesystem::exists(dir / "a.aud"));
  VoiceNoteHeader header{};
  ASSERT_EQ(voice_note_make_header(header, kCodecSpeex, 1, 4), 0);
  EXPECT_FALSE(writer.open((dir / "missing" / "a.aud").string(), header));
  EXPECT_FALSE(writer.finish(10));
}

}  // namespace
}  // namespace zorva::media
