// The push-fed file-stream parser on real files: speech encoded in the test to AAC-LC in MP4 (index
// before and after the data) and ADTS, and MP3 where the encoder is present, fed in chunks of
// several sizes; cut files, over-size packets and bytes that are no audio file.
#include "platform/audio/AudioFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/audio/AudioFileFixtures.h"

namespace zorva::platform::audio {
namespace {

using testing::Container;
using testing::EncodedFile;
using testing::encodeSpeech;

struct Parsed {
  std::vector<std::string> events;  // "offset", "ready", "packets"
  std::vector<std::vector<std::uint8_t>> packets;
  std::vector<std::uint32_t> frames;
  bool offsetsContiguous = true;
  FileStreamError error = FileStreamError::None;
  std::optional<AudioStreamDescription> format;
  std::vector<std::uint8_t> cookie;
};

struct Feeder {
  Parsed out;
  AudioFileStream stream;
  Feeder(AudioFileType hint, AudioFileStream::Options options = {})
      : stream(hint,
               {[this](FileStreamProperty p) {
                  out.events.push_back(p == FileStreamProperty::DataOffset ? "offset" : "ready");
                  if (p == FileStreamProperty::ReadyToProducePackets) {
                    out.format = stream.dataFormat();
                    out.cookie = stream.magicCookie();
                  }
                },
                [this](std::span<const std::uint8_t> bytes, std::span<const PacketDescription> packets) {
                  if (out.events.empty() || out.events.back() != "packets") out.events.push_back("packets");
                  std::int64_t expect = 0;
                  for (const PacketDescription& d : packets) {
                    if (d.startOffset != expect) out.offsetsContiguous = false;
                    expect = d.startOffset + d.dataByteSize;
                    out.packets.emplace_back(bytes.begin() + d.startOffset, bytes.begin() + expect);
                    out.frames.push_back(d.variableFramesInPacket);
                  }
                  if (static_cast<std::size_t>(expect) != bytes.size()) out.offsetsContiguous = false;
                }},
               options) {}

  Parsed run(const std::vector<std::uint8_t>& bytes, std::size_t chunk, bool finish = true) {
    for (std::size_t at = 0; at < bytes.size() && out.error == FileStreamError::None; at += chunk) {
      std::size_t n = std::min(chunk, bytes.size() - at);
      out.error = stream.parse(std::span(bytes).subspan(at, n), at == 0);
    }
    if (finish && out.error == FileStreamError::None) out.error = stream.finish();
    return out;
  }
};

const EncodedFile& file(Container c) {
  static std::map<Container, EncodedFile> files;
  auto it = files.find(c);
  if (it == files.end()) it = files.emplace(c, encodeSpeech(c, 3.0)).first;
  return it->second;
}

TEST(AudioFileStream, ExtensionsGiveTheParserHint) {
  struct Case {
    const char* extension;
    AudioFileType type;
  } cases[] = {{"mp3", AudioFileType::MP3},   {"wav", AudioFileType::WAVE}, {"aifc", AudioFileType::AIFC},
               {"aiff", AudioFileType::AIFF}, {"m4a", AudioFileType::M4A},  {"M4A", AudioFileType::M4A},
               {"mp4", AudioFileType::MPEG4}, {"caf", AudioFileType::CAF},  {"aac", AudioFileType::ADTS},
               {"ogg", AudioFileType::MP3},   {"", AudioFileType::MP3}};
  for (const Case& c : cases) EXPECT_EQ(audioFileTypeForExtension(c.extension), c.type) << c.extension;
}

TEST(AudioFileStream, ParsesWholeFilesInAnyChunking) {
  struct Case {
    Container container;
    AudioFileType hint;
    std::size_t adtsHeader;  // bytes of container framing kept with each packet
  } cases[] = {{Container::MP4, AudioFileType::M4A, 0},
               {Container::MP4FastStart, AudioFileType::MPEG4, 0},
               {Container::ADTS, AudioFileType::ADTS, 7}};
  for (const Case& c : cases) {
    const EncodedFile& f = file(c.container);
    ASSERT_TRUE(f.ok);
    for (std::size_t chunk : {std::size_t{61}, std::size_t{2048}, f.bytes.size()}) {
      SCOPED_TRACE(::testing::Message() << "container " << int(c.container) << " chunk " << chunk);
      Feeder feeder(c.hint);
      Parsed p = feeder.run(f.bytes, chunk);
      EXPECT_EQ(p.error, FileStreamError::None);
      ASSERT_GE(p.events.size(), 3u);
      EXPECT_EQ(p.events[0], "offset");
      EXPECT_EQ(p.events[1], "ready");
      EXPECT_EQ(p.events[2], "packets");
      ASSERT_TRUE(p.format);
      EXPECT_EQ(p.format->sampleRate, 22050);
      EXPECT_EQ(p.format->formatId, AudioFormatId::MPEG4AAC);
      EXPECT_EQ(p.format->channelsPerFrame, 1u);
      EXPECT_EQ(p.format->framesPerPacket, 1024u);
      EXPECT_TRUE(p.offsetsContiguous);
      // Every encoded packet comes out whole and in order; the MP4 carries the decoder configuration.
      ASSERT_EQ(p.packets.size(), f.packetSizes.size());
      for (std::size_t i = 0; i < p.packets.size(); ++i)
        ASSERT_EQ(p.packets[i].size(), f.packetSizes[i] + c.adtsHeader) << "packet " << i;
      EXPECT_EQ(p.cookie, c.adtsHeader ? std::vector<std::uint8_t>{} : f.extradata);
      EXPECT_TRUE(feeder.stream.bitRate().has_value());
    }
  }
}

TEST(AudioFileStream, Mp3WhenTheEncoderIsPresent) {
  const EncodedFile& f = file(Container::MP3);
  if (!f.ok) GTEST_SKIP() << "no MP3 encoder in this libavcodec";
  Feeder feeder(AudioFileType::MP3);
  Parsed p = feeder.run(f.bytes, 2048);
  EXPECT_EQ(p.error, FileStreamError::None);
  ASSERT_TRUE(p.format);
  EXPECT_EQ(p.format->formatId, AudioFormatId::MPEGLayer3);
  EXPECT_EQ(p.format->sampleRate, 22050);
  EXPECT_GE(p.packets.size(), f.packetSizes.size() - 1);
}

TEST(AudioFileStream, PacketsComeAsTheBytesArrive) {
  // With the index first, the first packets are out long before the file has all come.
  const EncodedFile& f = file(Container::MP4FastStart);
  Feeder feeder(AudioFileType::M4A);
  feeder.run(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.begin() + f.bytes.size() / 2), 2048, false);
  EXPECT_EQ(feeder.out.error, FileStreamError::None);
  EXPECT_GT(feeder.out.packets.size(), f.packetSizes.size() / 4);
  EXPECT_LT(feeder.out.packets.size(), f.packetSizes.size());
}

TEST(AudioFileStream, CutFilesAreTruncated) {
  struct Case {
    const char* name;
    Container container;
    AudioFileType hint;
    double keep;  // share of the file's bytes kept
    bool packetsBefore;
  } cases[] = {
      {"index first, cut in the data", Container::MP4FastStart, AudioFileType::M4A, 0.6, true},
      {"index last, cut before it", Container::MP4, AudioFileType::M4A, 0.6, false},
      {"index first, cut in the index", Container::MP4FastStart, AudioFileType::M4A, 0.002, false},
      {"adts cut in a frame", Container::ADTS, AudioFileType::ADTS, 0.5, true},
      {"nothing at all", Container::ADTS, AudioFileType::ADTS, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EncodedFile& f = file(c.container);
    std::size_t keep = static_cast<std::size_t>(f.bytes.size() * c.keep);
    // An ADTS cut must fall inside a frame: step past the next sync word's header.
    if (c.container == Container::ADTS && keep > 0) {
      while (keep + 1 < f.bytes.size() && !(f.bytes[keep] == 0xFF && (f.bytes[keep + 1] & 0xF0) == 0xF0)) ++keep;
      keep += 20;
    }
    Feeder feeder(c.hint);
    Parsed p = feeder.run(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.begin() + keep), 2048);
    EXPECT_EQ(p.error, FileStreamError::Truncated);
    EXPECT_EQ(!p.packets.empty(), c.packetsBefore);
    EXPECT_LT(p.packets.size(), f.packetSizes.size());
  }
}

TEST(AudioFileStream, OverSizePacketIsAnError) {
  const EncodedFile& f = file(Container::ADTS);
  int largest = *std::max_element(f.packetSizes.begin(), f.packetSizes.end());
  Feeder feeder(AudioFileType::ADTS, {.maxPacketBytes = static_cast<std::size_t>(largest) - 1});
  Parsed p = feeder.run(f.bytes, 2048);
  EXPECT_EQ(p.error, FileStreamError::PacketTooLarge);
  for (const auto& packet : p.packets) EXPECT_LT(packet.size(), static_cast<std::size_t>(largest) - 1 + 1);
  // The error stays, and nothing more is reported.
  std::size_t before = p.packets.size();
  EXPECT_EQ(feeder.stream.parse(f.bytes), FileStreamError::PacketTooLarge);
  EXPECT_EQ(feeder.stream.finish(), FileStreamError::PacketTooLarge);
  EXPECT_EQ(feeder.out.packets.size(), before);
}

TEST(AudioFileStream, BytesThatAreNoAudioFileAreRejected) {
  std::string text(5000, 'x');
  std::vector<std::uint8_t> junk(text.begin(), text.end());
  std::vector<std::uint8_t> bigAtom = {0x7f, 0xff, 0xff, 0xff, 'm', 'o', 'o', 'v'};
  for (AudioFileType hint : {AudioFileType::M4A, AudioFileType::ADTS, AudioFileType::MP3, AudioFileType::WAVE}) {
    for (const auto& bytes : {junk, bigAtom}) {
      Feeder feeder(hint);
      Parsed p = feeder.run(bytes, 512);
      EXPECT_NE(p.error, FileStreamError::None) << int(hint);
      EXPECT_TRUE(p.packets.empty());
    }
  }
}

TEST(AudioFileStream, StreamLargerThanAllowedIsRefused) {
  const EncodedFile& f = file(Container::ADTS);
  Feeder feeder(AudioFileType::ADTS, {.maxStreamBytes = f.bytes.size() / 2});
  EXPECT_EQ(feeder.run(f.bytes, 4096).error, FileStreamError::StreamTooLarge);
}

TEST(AudioFileStream, DestroyedWhileWaitingForBytes) {
  const EncodedFile& f = file(Container::MP4);
  for (std::size_t keep : {std::size_t{0}, std::size_t{100}, f.bytes.size() / 2}) {
    Feeder feeder(AudioFileType::M4A);
    feeder.run(std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.begin() + keep), 1024, false);
  }  // the destructor ends the waiting demuxer
}

}  // namespace
}  // namespace zorva::platform::audio
