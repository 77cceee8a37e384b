// Stream framing of the AAC decoder: ADTS and ADIF headers, program configuration, data stream
// and fill elements, raw streams after configuration, and damaged input.

#include <random>

#include "media/codecs/aac/AacHeaders.h"
#include "media/codecs/aac/sbr/SbrPayload.h"
#include "tests/media/codecs/aac/AacTestSupport.h"

namespace zorva::aac {
namespace {

using test::adts_frame;
using test::BitWriter;
using test::Decoder;

std::vector<uint8_t> end_only() { return BitWriter().put(7, 3).align().data(); }

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(AacAdts, FramesDecodeUntilTheLastWhichHasNoFollowingHeader) {
  Decoder d;
  const auto frame = adts_frame(end_only());
  const auto stream = concat({frame, frame, frame});
  EXPECT_EQ(d.decode(stream), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 8 * static_cast<int64_t>(frame.size()));
  EXPECT_EQ(d.s().mcInfo.sampling_rate_idx, 4);
  EXPECT_EQ(d.s().mcInfo.nch, 2);
  EXPECT_EQ(d.s().mcInfo.audioObjectType, 2);
  EXPECT_EQ(d.decode(stream), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 16 * static_cast<int64_t>(frame.size()));
  EXPECT_EQ(d.decode(stream), MP4AUDEC_LOST_FRAME_SYNC);
  EXPECT_LE(d.position(), 8 * static_cast<int64_t>(stream.size()));
}

TEST(AacAdts, ResynchronisesPastGarbage) {
  Decoder d;
  const auto frame = adts_frame(end_only());
  const auto stream = concat({{0x12, 0xFF, 0x00, 0x77}, frame, frame});
  EXPECT_EQ(d.decode(stream), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 8 * static_cast<int64_t>(4 + frame.size()));
}

TEST(AacAdts, RefusedHeaders) {
  struct Case {
    const char* what;
    int profile, sf_index, channels;
  };
  const Case cases[] = {{"main profile", 0, 4, 2}, {"scalable-rate profile", 2, 4, 2}, {"three channels", 1, 4, 3},
                        {"rate without layout", 1, 12, 2}};
  for (const Case& c : cases) {
    Decoder d;
    const auto frame = adts_frame(end_only(), c.profile, c.sf_index, c.channels);
    EXPECT_EQ(d.decode(concat({frame, frame, frame})), MP4AUDEC_LOST_FRAME_SYNC) << c.what;
  }
}

TEST(AacAdts, LtpProfileAndMonoAreAccepted) {
  Decoder d;
  const auto frame = adts_frame(end_only(), 3, 8, 1);
  EXPECT_EQ(d.decode(concat({frame, frame})), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.s().mcInfo.audioObjectType, 4);
  EXPECT_EQ(d.s().mcInfo.nch, 1);
  EXPECT_EQ(d.s().mcInfo.sampling_rate_idx, 8);
}

TEST(AacAdts, FrameLengthBelowTheHeaderIsRefused) {
  Decoder d;
  std::vector<uint8_t> frame = adts_frame({});
  // Length field 0: the frame would validate against its own header.
  frame[3] &= 0xFC;
  frame[4] = 0;
  frame[5] &= 0x1F;
  EXPECT_EQ(d.decode(concat({frame, frame, frame})), MP4AUDEC_LOST_FRAME_SYNC);
}

TEST(AacAdts, AfterFourGoodHeadersAChangedFixedHeaderIsNotFound) {
  Decoder d;
  const auto frame = adts_frame(end_only());
  const auto other = adts_frame(end_only(), 1, 3);  // another sampling index
  const auto stream = concat({frame, frame, frame, frame, frame, other, other, other});
  for (int i = 0; i < 4; ++i) ASSERT_EQ(d.decode(stream), MP4AUDEC_SUCCESS) << i;
  EXPECT_EQ(d.s().adts_confidence, 4);
  // From the first changed frame on, the search looks for the stored header only.
  d.ext.consumedBytes = static_cast<int32_t>(5 * frame.size());
  EXPECT_EQ(d.decode(stream), MP4AUDEC_LOST_FRAME_SYNC);
  EXPECT_EQ(d.s().mcInfo.sampling_rate_idx, 4);
  // A fresh decoder takes the changed stream.
  Decoder fresh;
  fresh.ext.consumedBytes = static_cast<int32_t>(5 * frame.size());
  EXPECT_EQ(fresh.decode(stream), MP4AUDEC_SUCCESS);
  EXPECT_EQ(fresh.s().mcInfo.sampling_rate_idx, 3);
}

TEST(AacAdts, ImplicitSbrLowersTheHeaderIndex) {
  Decoder d(/*sbr=*/true);
  const auto frame = adts_frame(end_only(), 1, 7);
  EXPECT_EQ(d.decode(concat({frame, frame})), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.s().prog_config.sampling_rate_idx, 4);
  EXPECT_EQ(d.s().mcInfo.sampling_rate_idx, 7);
  EXPECT_EQ(d.s().mcInfo.upsamplingFactor, 2);
  EXPECT_EQ(d.s().sbrDecoderData.channels[0].syncState, kSbrStateRunning);
}

// A program configuration element: front elements as given, nothing else.
BitWriter& put_pce(BitWriter& w, int tag, int profile, int sf_index, const std::vector<std::pair<int, int>>& front,
                   int comment_bytes = 0) {
  w.put(static_cast<uint32_t>(tag), 4).put(static_cast<uint32_t>(profile), 2).put(static_cast<uint32_t>(sf_index), 4);
  w.put(static_cast<uint32_t>(front.size()), 4).put(0, 4).put(0, 4).put(0, 2).put(0, 3).put(0, 4);
  w.put(0, 1).put(0, 1).put(0, 1);  // no mixdowns
  for (auto [cpe, t] : front) w.put(static_cast<uint32_t>(cpe), 1).put(static_cast<uint32_t>(t), 4);
  w.align().put(static_cast<uint32_t>(comment_bytes), 8);
  for (int i = 0; i < comment_bytes; ++i) w.put('a', 8);
  return w;
}

std::vector<uint8_t> adif_stream(int sf_index, const std::vector<std::pair<int, int>>& front, int profile = 1) {
  BitWriter w;
  w.put(0x41444946, 32).put(0, 1).put(0, 2).put(1, 1).put(128000, 23).put(0, 4);  // one program, variable rate
  put_pce(w, 2, profile, sf_index, front, 3);
  w.align().put(7, 3).align();  // first raw block: an end element
  return w.data();
}

TEST(AacAdif, HeaderAndProgramConfiguration) {
  struct Case {
    const char* what;
    int sf_index;
    std::vector<std::pair<int, int>> front;
    int32_t status;
    int nch;
  };
  const Case cases[] = {
      {"one pair", 3, {{1, 0}}, MP4AUDEC_SUCCESS, 2},
      {"one single", 8, {{0, 5}}, MP4AUDEC_SUCCESS, 1},
      {"dual mono", 4, {{0, 1}, {0, 2}}, MP4AUDEC_SUCCESS, 2},
      {"pair then single", 4, {{1, 1}, {0, 2}}, MP4AUDEC_LOST_FRAME_SYNC, 0},
      {"three front elements", 4, {{0, 1}, {0, 2}, {0, 3}}, MP4AUDEC_LOST_FRAME_SYNC, 0},
  };
  for (const Case& c : cases) {
    Decoder d;
    const auto stream = adif_stream(c.sf_index, c.front);
    const int32_t status = d.decode(stream);
    EXPECT_EQ(status, c.status) << c.what;
    if (status == MP4AUDEC_SUCCESS) {
      EXPECT_EQ(d.s().bitstream_is_adif, 1) << c.what;
      EXPECT_EQ(d.s().prog_config.file_is_adts, 0) << c.what;
      EXPECT_EQ(d.s().mcInfo.sampling_rate_idx, c.sf_index) << c.what;
      EXPECT_EQ(d.s().mcInfo.nch, c.nch) << c.what;
      EXPECT_EQ(d.position(), 8 * static_cast<int64_t>(stream.size())) << c.what;
    }
  }
}

// Raw data blocks after configuration.
struct RawDecoder : Decoder {
  explicit RawDecoder(int channels = 2, int aot = 2, int32_t rate = 44100, int factor = 1)
      : Decoder(aot == 5) {
    config = PVMP4SetAudioConfig(&ext, state(), factor, rate, channels, aot);
  }
  int32_t config = 0;
};

TEST(AacRaw, ConfigurationResults) {
  struct Case {
    int factor;
    int32_t rate;
    int channels, aot;
    int32_t result;
    int sbr_enabled;
    int32_t sample_rate;
  };
  const Case cases[] = {
      {1, 44100, 2, 2, 0, 0, 44100},  {1, 22050, 1, 4, 0, 0, 22050}, {2, 22050, 2, 5, 0, 1, 44100},
      {1, 32000, 2, 5, 0, 0, 32000},  {1, 24000, 2, 5, 0, 1, 24000}, {1, 44100, 3, 2, -1, 0, 0},
      {1, 44100, 2, 7, -1, 0, 44100}, {1, 7350, 2, 2, 1, 0, 7350},
  };
  for (const Case& c : cases) {
    RawDecoder d(c.channels, c.aot, c.rate, c.factor);
    EXPECT_EQ(d.config, c.result) << c.rate << " " << c.aot;
    EXPECT_EQ(d.ext.sbrEnabled, c.sbr_enabled) << c.rate << " " << c.aot;
    EXPECT_EQ(d.ext.sampleRate, c.sample_rate) << c.rate << " " << c.aot;
  }
}

TEST(AacRaw, LeadingEndElementConsumesOneByteAndWritesNothing) {
  RawDecoder d;
  d.pcm.assign(d.pcm.size(), 1234);
  EXPECT_EQ(d.decode({0xE0, 0x55}), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 8);
  EXPECT_EQ(d.pcm[0], 1234);
}

TEST(AacRaw, ElementsWithoutChannelsAreSkipped) {
  RawDecoder d;
  BitWriter w;
  w.put(0, 3).put(0, 3).align();  // the first frame's shortcut does not apply to a later frame
  ASSERT_EQ(d.decode(BitWriter().put(7, 3).align().data()), MP4AUDEC_SUCCESS);  // past the shortcut
  d.ext.consumedBytes = 0;
  // Data stream element (tag 1, align, 3 bytes), fill element of count 15 + 0 (14 bytes), end.
  BitWriter frame;
  frame.put(4, 3).put(1, 4).put(1, 1).put(3, 8).align().bytes({1, 2, 3});
  frame.put(6, 3).put(15, 4).put(0, 8).bytes(std::vector<uint8_t>(14, 0xAA));
  frame.put(7, 3).align();
  const auto data = frame.data();
  EXPECT_EQ(d.decode(data), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 8 * static_cast<int64_t>(data.size()));
  EXPECT_EQ(d.s().dseBytes[2], 3);
}

TEST(AacRaw, UnsupportedAndTruncatedElements) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int32_t status;
  };
  const Case cases[] = {
      {"coupling element", BitWriter().put(2, 3).put(0, 13).align().data(), MP4AUDEC_UNSUPPORTED},
      {"low-frequency element", BitWriter().put(3, 3).put(0, 13).align().data(), MP4AUDEC_UNSUPPORTED},
      {"fill element past the end", BitWriter().put(6, 3).put(15, 4).put(200, 8).align().data(),
       MP4AUDEC_INCOMPLETE_FRAME},
      {"no end element", BitWriter().put(4, 3).put(0, 4).put(0, 1).put(0, 8).data(), MP4AUDEC_INCOMPLETE_FRAME},
  };
  for (const Case& c : cases) {
    RawDecoder d;
    ASSERT_EQ(d.decode(BitWriter().put(7, 3).align().data()), MP4AUDEC_SUCCESS);
    d.ext.consumedBytes = 0;
    EXPECT_EQ(d.decode(c.data), c.status) << c.what;
    EXPECT_LE(d.position(), 8 * static_cast<int64_t>(c.data.size())) << c.what;
  }
}

TEST(AacRaw, EntryPositionBeyondTheInputIsRefused) {
  RawDecoder d;
  d.ext.consumedBytes = 10;
  EXPECT_EQ(d.decode({0xE0}), MP4AUDEC_INVALID_FRAME);
  EXPECT_EQ(d.position(), 8);
}

TEST(AacRaw, ProgramConfigurationWithAnotherRateFails) {
  RawDecoder d;
  ASSERT_EQ(d.decode(BitWriter().put(7, 3).align().data()), MP4AUDEC_SUCCESS);
  d.ext.consumedBytes = 0;
  BitWriter w;
  w.put(5, 3);
  put_pce(w, 0, 1, 3, {{1, 0}});
  w.put(7, 3).align();
  EXPECT_EQ(d.decode(w.data()), MP4AUDEC_INVALID_PCE);
}

TEST(AacSbrPayload, StoresOneSbrPayloadAndSkipsOthers) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int stored;
    uint32_t position;
  };
  const Case cases[] = {
      {"sbr payload", BitWriter().put(3, 4).put(13, 4).put(0xA, 4).bytes({0x12, 0x34}).data(), 1, 28},
      {"with crc, escaped count", BitWriter().put(15, 4).put(1, 8).put(14, 4).put(0, 4).bytes(std::vector<uint8_t>(14, 7)).data(),
       1, 132},
      {"other extension", BitWriter().put(2, 4).put(1, 4).put(0, 4).bytes({0}).data(), 0, 20},
      {"count 0 gives back the type", BitWriter().put(0, 4).put(13, 4).data(), 0, 4},
  };
  for (const Case& c : cases) {
    SBR_PAYLOAD_LIST list;
    BITS b{c.data.data(), 0, static_cast<uint32_t>(8 * c.data.size()), static_cast<uint32_t>(c.data.size())};
    get_sbr_bitstream(&list, &b);
    EXPECT_EQ(list.sbrPayloadCount, c.stored) << c.what;
    EXPECT_EQ(b.usedBits, c.position) << c.what;
  }
  SBR_PAYLOAD_LIST list;
  const auto data = BitWriter().put(3, 4).put(13, 4).put(0xA, 4).bytes({0x12, 0x34}).data();
  BITS b{data.data(), 0, static_cast<uint32_t>(8 * data.size()), static_cast<uint32_t>(data.size())};
  get_sbr_bitstream(&list, &b);
  EXPECT_EQ(list.payloads[0].payloadData[0], 0xA);
  EXPECT_EQ(list.payloads[0].payloadData[2], 0x34);
  EXPECT_EQ(list.payloads[0].payloadBytes, 3);
}

// Random and truncated input never reads outside the input and always leaves the position
// inside it; the decoder stays usable.
TEST(AacRobustness, RandomInputGivesStatusCodes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    Decoder d(round % 2 == 0);
    if (round % 3 != 0) PVMP4SetAudioConfig(&d.ext, d.state(), 1, 44100, 1 + round % 2, round % 5 == 0 ? 4 : 2);
    std::vector<uint8_t> data(rng() % 300);
    for (auto& v : data) v = static_cast<uint8_t>(rng());
    if (round % 4 == 0 && data.size() > 10) {
      auto frame = adts_frame(std::vector<uint8_t>(data.begin(), data.end() - 10));
      data = concat({frame, frame});
      data.resize(data.size() - rng() % data.size());
    }
    for (int call = 0; call < 4; ++call) {
      d.decode(data);
      ASSERT_LE(d.position(), 8 * static_cast<int64_t>(data.size()));
    }
  }
}

// A header with a CRC word, and a frame of two raw data blocks decoded over two calls without
// reading its header again.
TEST(AacAdts, CrcWordAndSeveralRawBlocks) {
  {
    Decoder d;
    std::vector<uint8_t> frame = adts_frame(concat({{0x12, 0x34}, end_only()}));
    frame[1] &= 0xFE;  // protection present: the two bytes after the header are the CRC word
    const auto stream = concat({frame, frame});
    EXPECT_EQ(d.decode(stream), MP4AUDEC_SUCCESS);
    EXPECT_EQ(d.s().adts_protection_absent, 0);
    EXPECT_EQ(d.s().adts_crc, 0x1234);
    EXPECT_EQ(d.position(), 8 * static_cast<int64_t>(frame.size()));
  }
  Decoder d;
  const auto frame = adts_frame(concat({end_only(), end_only()}), 1, 4, 2, /*raw_blocks=*/1);
  const auto stream = concat({frame, frame});
  EXPECT_EQ(d.decode(stream), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 8 * 8);
  EXPECT_EQ(d.s().prog_config.headerless_frames, 1);
  EXPECT_EQ(d.decode(stream), MP4AUDEC_SUCCESS);
  EXPECT_EQ(d.position(), 8 * 9);
  EXPECT_EQ(d.s().prog_config.headerless_frames, 0);
}

}  // namespace
}  // namespace zorva::aac
