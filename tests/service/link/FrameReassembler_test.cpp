#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/digest/Gzip.h"
#include "service/link/FrameReassembler.h"
#include "tests/support/Compression.h"

namespace zorva {
namespace {

using test::gzipFile;

std::vector<std::string> feedChunks(FrameReassembler& reassembler, const std::vector<std::string>& chunks,
                                    std::vector<std::size_t>* framesPerChunk = nullptr) {
  std::vector<std::string> frames;
  for (const auto& chunk : chunks) {
    const std::size_t before = frames.size();
    const auto error = reassembler.feed(chunk, [&](Frame&& f) {
      frames.push_back(f.inflateFailed ? std::string("<bad>") : f.payload);
    });
    EXPECT_FALSE(error) << *error;
    if (framesPerChunk) framesPerChunk->push_back(frames.size() - before);
  }
  return frames;
}

TEST(FrameReassemblerTest, EverySplitOfTwoFramesReassembles) {
  const std::string stream = FrameReassembler::frame("first payload") + FrameReassembler::frame("second");
  for (std::size_t a = 0; a <= stream.size(); ++a) {
    for (std::size_t b = a; b <= stream.size(); ++b) {
      FrameReassembler reassembler;
      const auto frames = feedChunks(reassembler, {stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)});
      ASSERT_EQ(frames, (std::vector<std::string>{"first payload", "second"})) << a << "," << b;
      EXPECT_EQ(reassembler.leftoverSize(), 0u);
    }
  }
}

TEST(FrameReassemblerTest, HandsFramesOnWhenTheirLastByteArrives) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::size_t> framesPerChunk;
  };
  const std::string one = FrameReassembler::frame("abcdef");
  const std::string empty = FrameReassembler::frame("");
  const Case cases[] = {
      {"two frames in one chunk", {one + one}, {2}},
      {"split inside the length word", {one.substr(0, 2), one.substr(2, 5), one.substr(7)}, {0, 0, 1}},
      // An empty frame ending a chunk waits for the next chunk, which also completes it.
      {"empty frame at the end of a chunk", {one + empty, one}, {1, 2}},
  };
  for (const auto& c : cases) {
    FrameReassembler reassembler;
    std::vector<std::size_t> perChunk;
    feedChunks(reassembler, c.chunks, &perChunk);
    EXPECT_EQ(perChunk, c.framesPerChunk) << c.name;
  }
}

TEST(FrameReassemblerTest, InflatesMarkedFramesWithZlibOrGzipHeaders) {
  const std::string text(5000, 'z');
  FrameReassembler reassembler;
  const auto frames = feedChunks(reassembler, {FrameReassembler::frame(*gzipDeflate(text), true) +
                                               FrameReassembler::frame(gzipFile(text), true) +
                                               FrameReassembler::frame("not deflate data", true) +
                                               FrameReassembler::frame("after")});
  EXPECT_EQ(frames, (std::vector<std::string>{text, text, "<bad>", "after"}));
}

TEST(FrameReassemblerTest, RefusesAnOverLongFrame) {
  FrameReassembler reassembler;
  const std::string word("\x01\x00\x00\x04", 4);  // 64 MB + 1
  int seen = 0;
  const auto error = reassembler.feed(word + "xyz", [&](Frame&&) { ++seen; });
  ASSERT_TRUE(error);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(reassembler.leftoverSize(), 0u);
  // The compression mark does not count towards the length.
  EXPECT_FALSE(reassembler.feed(std::string("\x00\x00\x00\x84", 4) + "x", [](Frame&&) {}));
}

TEST(FrameReassemblerTest, FrameWritesALittleEndianLength) {
  EXPECT_EQ(FrameReassembler::frame(std::string(0x0102, 'a')).substr(0, 4), std::string("\x02\x01\x00\x00", 4));
  EXPECT_EQ(FrameReassembler::frame("ab", true).substr(0, 4), std::string("\x02\x00\x00\x80", 4));
}

}  // namespace
}  // namespace zorva
