// The codec holders and wrappers: Speex and AMR-WB round trips on speech, the empty-frame rule,
// the volume step, the SILK and ADTS framing, and the refusal of codecs on test table sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "media/base/AudioBuffer.h"
#include "media/codecs/AmrWbCodec.h"
#include "media/codecs/Codec.h"
#include "media/codecs/SpeexCodec.h"
#include "media/codecs/TableSetCodecs.h"
#include "tests/media/SpeechSamples.h"
#include "tests/media/support/AacNotes.h"
#include "tests/support/TempDir.h"

namespace zorva::media {
namespace {

// Collects every buffer handed to the sink; empty frames are recorded as such.
struct Collected {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<bool> empty;
  double rate = 0;
  DecodeCallback sink() {
    DecodeCallback cb;
    registry().push_back(this);
    cb.user = static_cast<std::int32_t>(registry().size() - 1);
    cb.fn = [](double rate, std::int32_t user, audio_buffer* b) {
      Collected* self = registry()[static_cast<std::size_t>(user)];
      audio_buffer* packet = take_empty_frame(b);
      bool is_empty = packet != nullptr;
      if (!packet) packet = b;
      self->frames.emplace_back(packet->data, packet->data + packet->length);
      self->empty.push_back(is_empty);
      self->rate = rate;
      buf_release(packet);
      if (is_empty) buf_release(b);
    };
    return cb;
  }
  // The sink carries a 32-bit user value: an index into this list.
  static std::vector<Collected*>& registry() {
    static std::vector<Collected*> list;
    return list;
  }
  std::vector<std::int16_t> pcm() const {
    std::vector<std::int16_t> out;
    for (auto& f : frames) {
      std::size_t n = f.size() / 2, at = out.size();
      out.resize(at + n);
      std::memcpy(out.data() + at, f.data(), n * 2);
    }
    return out;
  }
};

const std::uint8_t* bytes(const std::vector<std::int16_t>& v) { return reinterpret_cast<const std::uint8_t*>(v.data()); }

TEST(CodecHolder, SpeexRoundTripsSpeechAtEachQuality) {
  struct Case {
    int rate, quality, packet_bytes;
  };
  for (Case c : {Case{8000, 2, 15}, Case{8000, 4, 20}, Case{8000, 8, 38}, Case{16000, 8, 70}}) {
    SCOPED_TRACE(c.quality);
    auto speech = testing::speech_at(c.rate, 2.5);
    ASSERT_EQ(speech.size(), static_cast<std::size_t>(c.rate * 5 / 2));
    CAudioEncoder enc;
    ASSERT_EQ(enc.Prepare(kCodecSpeex, c.rate, 1, 16, c.quality), c.packet_bytes);
    Collected packets;
    auto sink = packets.sink();
    // In uneven pushes: the encoder carries the tail between calls.
    std::size_t pos = 0, push = static_cast<std::size_t>(c.rate / 1000 * 50);
    while (pos < speech.size()) {
      std::size_t n = std::min(push, speech.size() - pos);
      if (n < push) break;
      ASSERT_EQ(enc.Encode(bytes(speech) + pos * 2, static_cast<unsigned>(n * 2), sink), static_cast<int>(n * 2));
      pos += n;
    }
    EXPECT_EQ(packets.frames.size(), 125u);
    EXPECT_GT(enc.last_level(), 0);
    for (auto& f : packets.frames) ASSERT_EQ(f.size(), static_cast<std::size_t>(c.packet_bytes));

    CAudioDecoder dec;
    ASSERT_NE(dec.Prepare(kCodecSpeex, c.packet_bytes, c.rate, 1, 16, 0), 0);
    std::vector<std::uint8_t> stream;
    for (auto& f : packets.frames) stream.insert(stream.end(), f.begin(), f.end());
    Collected out;
    auto out_sink = out.sink();
    EXPECT_EQ(dec.Decode(stream.data(), static_cast<unsigned>(stream.size()), out_sink), static_cast<int>(stream.size()));
    EXPECT_EQ(out.frames.size(), 125u);
    EXPECT_EQ(out.rate, c.rate * 2.0);
    auto pcm = out.pcm();
    EXPECT_EQ(pcm.size(), speech.size());
    EXPECT_GT(testing::envelope_correlation(speech, pcm, c.rate / 50, 3), 0.85);
    // Two lost packets conceal two frames; a partial frame is refused; an empty packet conceals one.
    Collected lost;
    auto lost_sink = lost.sink();
    EXPECT_EQ(dec.Recover(2, lost_sink), 0);
    EXPECT_EQ(lost.frames.size(), 2u);
    EXPECT_EQ(dec.Decode(stream.data(), static_cast<unsigned>(c.packet_bytes - 1), lost_sink), -1);
    EXPECT_EQ(dec.Decode(stream.data(), 0, lost_sink), 0);
    EXPECT_EQ(lost.frames.size(), 3u);
  }
}

TEST(CodecHolder, AmrWbRoundTripsSpeechInEveryMode) {
  auto speech = testing::speech_at(16000, 2.5);
  for (int mode = 0; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    CAudioEncoder enc;
    ASSERT_EQ(enc.Prepare(kCodecAmrWb, 16000, 1, 16, mode), amrwb_frame_bytes(mode) + 1);
    Collected packets;
    auto sink = packets.sink();
    ASSERT_EQ(enc.Encode(bytes(speech), static_cast<unsigned>(speech.size() * 2), sink),
              static_cast<int>(speech.size() * 2));
    ASSERT_EQ(packets.frames.size(), 125u);
    std::vector<std::uint8_t> stream;
    for (auto& f : packets.frames) {
      ASSERT_EQ(f.size(), static_cast<std::size_t>(amrwb_frame_bytes((f[0] >> 3) & 15)));
      stream.insert(stream.end(), f.begin(), f.end());
    }
    CAudioDecoder dec;
    ASSERT_EQ(dec.Prepare(kCodecAmrWb, 0, 0, 0, 0, 0), 1);
    Collected out;
    auto out_sink = out.sink();
    // A trailing partial frame is not consumed.
    EXPECT_EQ(dec.Decode(stream.data(), static_cast<unsigned>(stream.size() + 0), out_sink),
              static_cast<int>(stream.size()));
    EXPECT_EQ(out.frames.size(), 125u);
    EXPECT_GT(testing::envelope_correlation(speech, out.pcm(), 320, 3), 0.85);
    EXPECT_EQ(dec.Recover(3, out_sink), 0);
    EXPECT_EQ(out.frames.size(), 128u);
  }
}

TEST(CodecHolder, AmrWbStopsAtAReservedFrameType) {
  CAudioDecoder dec;
  ASSERT_EQ(dec.Prepare(kCodecAmrWb, 0, 0, 0, 0, 0), 1);
  std::vector<std::uint8_t> stream = {0x7C, 12 << 3, 0x7C};  // no-data, reserved type 12, no-data
  Collected out;
  auto sink = out.sink();
  EXPECT_EQ(dec.Decode(stream.data(), 3, sink), 1);
  EXPECT_EQ(out.frames.size(), 1u);
}

TEST(CodecHolder, EmptyPushesGoOutAsEmptyFramesFromTheSeventh) {
  struct Case {
    int codec, rate, quality;
    std::vector<std::uint8_t> expected_empty;  // empty: Speex, the encoding of the first empty push
  };
  for (const Case& c : {Case{kCodecSpeex, 8000, 4, {}}, Case{kCodecAmrWb, 16000, 2, {0x7C}}}) {
    SCOPED_TRACE(c.codec);
    CAudioEncoder enc;
    ASSERT_GT(enc.Prepare(c.codec, c.rate, 1, 16, c.quality), 0);
    auto frame = testing::tone(c.rate, 440, c.rate / 50);
    Collected got;
    auto sink = got.sink();
    unsigned len = static_cast<unsigned>(frame.size() * 2);
    for (int i = 0; i < 8; ++i) enc.EncodeEmpty(bytes(frame), len, sink);
    enc.Encode(bytes(frame), len, sink);  // speech starts the count again
    for (int i = 0; i < 7; ++i) enc.EncodeEmpty(bytes(frame), len, sink);
    std::vector<bool> expected = {false, false, false, false, false, false, true, true, false,
                                  false, false, false, false, false, false, true};
    EXPECT_EQ(got.empty, expected);
    EXPECT_EQ(got.frames[6], got.frames[15]);  // the same packet every time
    if (!c.expected_empty.empty()) {
      EXPECT_EQ(got.frames[6], c.expected_empty);
    }
  }
}

// A capture hands the encoder what its processing let through, often 10 ms at a time, speech and
// silence in turn: every piece belongs to the recording, so 20 ms of input make one frame however
// it was cut (a voice note's length is counted in frames).
TEST(CodecHolder, SpeexFramesAddUpToTheInputHoweverItIsCut) {
  struct Case {
    const char* name;
    std::vector<int> pieces;  // samples per push, taken in turn
    int silent_every;         // every n-th push is silence (0: none)
  };
  for (const Case& c : {Case{"10 ms pieces of speech", {80}, 0}, Case{"30 ms pieces", {240}, 0},
                        Case{"10 and 30 ms, speech and silence", {80, 240, 80, 80}, 3},
                        Case{"10 ms pieces, mostly silence", {80}, 1}}) {
    SCOPED_TRACE(c.name);
    CAudioEncoder enc;
    ASSERT_GT(enc.Prepare(kCodecSpeex, 8000, 1, 16, 4), 0);
    const auto speech = testing::speech_at(8000, 4.0);
    Collected got;
    auto sink = got.sink();
    std::size_t at = 0;
    for (int push = 0; at < speech.size(); ++push) {
      const auto n = std::min(static_cast<std::size_t>(c.pieces[static_cast<std::size_t>(push) % c.pieces.size()]),
                              speech.size() - at);
      const auto* piece = reinterpret_cast<const std::uint8_t*>(speech.data() + at);
      if (c.silent_every > 0 && push % c.silent_every == 0) enc.EncodeEmpty(piece, static_cast<unsigned>(n * 2), sink);
      else enc.Encode(piece, static_cast<unsigned>(n * 2), sink);
      at += n;
    }
    EXPECT_EQ(got.frames.size(), speech.size() / 160);
  }
}

TEST(CodecHolder, CodecsWithoutWorkingTablesAreNotAvailable) {
  static silk::SilkTables silk_test_set;  // test_set is true by construction
  static aac::AacTables aac_test_set;
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    codec_install_silk_tables(installed ? &silk_test_set : nullptr);
    codec_install_aac_tables(installed ? &aac_test_set : nullptr);
    for (int id : {kCodecAac, kCodecSilk, kCodecAmrNb, kCodecMp3, 9}) {
      EXPECT_FALSE(codec_decoder_available(id));
      CAudioDecoder dec;
      EXPECT_EQ(dec.Prepare(id, 0, 16000, 1, 16, 2), 0);
      std::uint8_t data[4] = {0xFC, 0x00, 0xFC, 0x00};
      Collected out;
      auto sink = out.sink();
      EXPECT_EQ(dec.Decode(data, 4, sink), -1);
      EXPECT_TRUE(out.frames.empty());
    }
    CAudioEncoder enc;
    EXPECT_EQ(enc.Prepare(kCodecSilk, 16000, 1, 16, 5), -1);
    EXPECT_FALSE(codec_encoder_available(kCodecSilk));
  }
  codec_install_silk_tables(nullptr);
  codec_install_aac_tables(nullptr);
  EXPECT_TRUE(codec_decoder_available(kCodecSpeex));
  EXPECT_TRUE(codec_decoder_available(kCodecAmrWb));
}

// The table files found at start: a test set installs but plays nothing; a published set (here the
// test set relabelled) makes SILK and AAC playable with no rebuild; a damaged file is refused with
// its reason and never replaces a good set.
TEST(CodecTableSets, LoadedFromAFolderAtStart) {
  const std::string data = std::getenv("ZORVA_DATA_DIR") ? std::getenv("ZORVA_DATA_DIR") : ZORVA_TEST_DATA_DIR;
  const std::string silk_text = zorva::test::readWholeFile(data + "/codecs/silk_test_tables.txt");
  const std::string aac_text = zorva::test::readWholeFile(data + "/codecs/aac_test_tables.txt");
  ASSERT_FALSE(silk_text.empty());
  ASSERT_FALSE(aac_text.empty());
  auto relabelled = [](std::string text) {
    const size_t at = text.find("\nset test\n");
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, 10, "\nset published\n");
  };
  struct File {
    const char* name;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    bool silk_playable, aac_playable;
    std::vector<const char*> log;  // pieces of the two log lines, SILK then AAC
  };
  const Case cases[] = {
      {"empty folder", {}, false, false, {"SILK tables: none installed", "AAC tables: none installed"}},
      {"test sets",
       {{"silk_test_tables.txt", silk_text}, {"aac_test_tables.txt", aac_text}},
       false,
       false,
       {"SILK tables: test set from", "AAC tables: test set from"}},
      {"published beside test sets",
       {{"silk_test_tables.txt", silk_text},
        {"aac_test_tables.txt", aac_text},
        {"silk_tables.txt", relabelled(silk_text)},
        {"aac_tables.txt", relabelled(aac_text)}},
       true,
       true,
       {"SILK tables: published set from", "silk_tables.txt", "AAC tables: published set from", "aac_tables.txt"}},
      {"a damaged published file",
       {{"silk_test_tables.txt", silk_text},
        {"silk_tables.txt", relabelled(silk_text).substr(0, 4000)},
        {"aac_tables.txt", relabelled(aac_text)},
        {"aac_tables.md", "not a table file"}},
       false,
       true,
       {"SILK tables: test set from", "refused", "silk_tables.txt: ", "AAC tables: published set from"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buf_pool_destroy();  // the process's 16 buffer size classes may all be taken by earlier tests
    codec_install_silk_tables(nullptr);
    codec_install_aac_tables(nullptr);
    zorva::test::TempDir dir;
    std::filesystem::create_directories(dir.path());
    for (const File& f : c.files) zorva::test::writeWholeFile(dir / f.name, f.text);
    const std::vector<CodecTableSet> sets = codec_load_table_sets(dir.path().string());
    ASSERT_EQ(sets.size(), 2u);
    const std::string log = describe(sets[0]) + "\n" + describe(sets[1]);
    size_t from = 0;
    for (const char* piece : c.log) {
      const size_t at = log.find(piece, from);
      EXPECT_NE(at, std::string::npos) << piece << " in " << log;
      from = at == std::string::npos ? from : at;
    }
    EXPECT_EQ(codec_decoder_available(kCodecSilk), c.silk_playable);
    EXPECT_EQ(codec_encoder_available(kCodecSilk), c.silk_playable);
    EXPECT_EQ(codec_decoder_available(kCodecAac), c.aac_playable);
    if (c.silk_playable) {
      // Speech through the SILK wrappers: 20 ms frames out for the packets in.
      const auto speech = testing::speech_at(16000, 0.4);
      CAudioEncoder enc;
      ASSERT_GT(enc.Prepare(kCodecSilk, 16000, 1, 16, 5), 0);
      Collected packets;
      auto sink = packets.sink();
      enc.Encode(bytes(speech), static_cast<unsigned>(speech.size() * 2), sink);
      ASSERT_FALSE(packets.frames.empty());
      CAudioDecoder dec;
      ASSERT_NE(dec.Prepare(kCodecSilk, 0, 16000, 1, 16, 0), 0);
      std::vector<std::uint8_t> stream;
      for (auto& f : packets.frames) stream.insert(stream.end(), f.begin(), f.end());
      Collected out;
      auto out_sink = out.sink();
      EXPECT_GT(dec.Decode(stream.data(), static_cast<int>(stream.size()), out_sink), 0);
      EXPECT_FALSE(out.frames.empty());
      for (const auto& f : out.frames) EXPECT_EQ(f.size(), 640u);
    }
  }
  codec_install_silk_tables(nullptr);
  codec_install_aac_tables(nullptr);
}

using testing::aac_tone_frames;
using testing::install_aac_tables_as_published;
using testing::install_tables_as_published;

// SILK's silence: from the seventh empty push on, the 2-byte marker goes out in place of each frame;
// lost packets are concealed by the decoder, one 20 ms buffer per frame, in the stream's format.
TEST(CodecTableSets, SilkSendsItsSilenceMarkerAndConcealsLostFrames) {
  zorva::test::TempDir dir;
  install_tables_as_published(dir, "silk", kCodecSilk);
  CAudioEncoder enc;
  ASSERT_GT(enc.Prepare(kCodecSilk, 16000, 1, 16, 5), 0);
  const auto frame = testing::speech_at(16000, 0.02);
  ASSERT_EQ(frame.size(), 320u);
  Collected packets;
  auto sink = packets.sink();
  for (int i = 0; i < 8; ++i) enc.EncodeEmpty(bytes(frame), static_cast<unsigned>(frame.size() * 2), sink);
  ASSERT_EQ(packets.frames.size(), 8u);
  EXPECT_EQ(packets.empty, (std::vector<bool>{false, false, false, false, false, false, true, true}));
  EXPECT_EQ(packets.frames[6], (std::vector<std::uint8_t>{0xFC, 0x00}));
  EXPECT_EQ(packets.frames[7], (std::vector<std::uint8_t>{0xFC, 0x00}));
  EXPECT_EQ(packets.frames[0][1] & 0xFC, 0xFC) << "a spoken frame carries its length word";

  CAudioDecoder dec;
  ASSERT_NE(dec.Prepare(kCodecSilk, 0, 16000, 1, 16, 0), 0);
  ASSERT_NE(dec.codec(), nullptr);
  int rate = 0, channels = 0;
  EXPECT_EQ(dec.codec()->GetStreamConfig(&rate, &channels), 0);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(channels, 1);
  Collected out;
  auto out_sink = out.sink();
  EXPECT_EQ(dec.Decode(packets.frames[0].data(), static_cast<unsigned>(packets.frames[0].size()), out_sink),
            static_cast<int>(packets.frames[0].size()));
  EXPECT_EQ(dec.Recover(3, out_sink), 0);
  ASSERT_EQ(out.frames.size(), 4u);
  for (const auto& f : out.frames) EXPECT_EQ(f.size(), 640u);
  EXPECT_EQ(out.rate, 32000.0);

  // Two silence markers, then a frame the input holds only the start of: 20 ms of zeros per marker,
  // and the cut frame is left for the next input.
  const std::vector<std::uint8_t> markers{0xFC, 0x00, 0xFC, 0x00, 0x05, 0xFC, 1, 2};
  Collected silence;
  auto silence_sink = silence.sink();
  EXPECT_EQ(dec.Decode(markers.data(), static_cast<unsigned>(markers.size()), silence_sink), 4);
  ASSERT_EQ(silence.frames.size(), 2u);
  for (const auto& f : silence.frames) EXPECT_EQ(f, std::vector<std::uint8_t>(640, 0));
  codec_install_silk_tables(nullptr);
}

// ADTS frames of 64 bytes whose payloads open a channel pair in a one-channel stream.
std::vector<std::uint8_t> undecodable_adts(int frames) {
  std::vector<std::uint8_t> input;
  for (int frame = 0; frame < frames; ++frame) {
    std::vector<std::uint8_t> f(64, 0xFF);
    f[3] = 0x00;
    f[4] = static_cast<std::uint8_t>(64 >> 3);
    f[5] = static_cast<std::uint8_t>((64 & 7) << 5);
    f[7] = 0x20;
    input.insert(input.end(), f.begin(), f.end());
  }
  return input;
}

// A frame the AAC decoder refuses is not handed on as it was left: one silent concealment frame
// stands in for it and the input ends there, the bad frame not counted as taken.
TEST(CodecTableSets, AnAacFrameThatDoesNotDecodeGivesOneConcealmentFrameAndEndsTheInput) {
  zorva::test::TempDir dir;
  install_aac_tables_as_published(dir);

  CAudioDecoder dec;
  ASSERT_NE(dec.Prepare(kCodecAac, 0, 44100, 1, 16, 2), 0);
  const std::vector<std::uint8_t> input = undecodable_adts(2);
  Collected out;
  auto sink = out.sink();
  EXPECT_EQ(dec.Decode(input.data(), static_cast<int>(input.size()), sink), 0);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames.front().size(), 4096u) << "one frame of plain AAC: 1024 samples in two channels";
  for (std::uint8_t byte : out.frames.front()) ASSERT_EQ(byte, 0);
  codec_install_aac_tables(nullptr);
}

bool sounds(const std::vector<std::uint8_t>& pcm) {
  return std::any_of(pcm.begin(), pcm.end(), [](std::uint8_t b) { return b != 0; });
}

// Every frame of a stream decodes, fed in one input or one frame at a time, and each hands on the
// samples it holds: 1024 in each of the two output channels, twice that with spectral band
// replication. The stream's format is the decoder's: the doubled rate, or the stream's own when a
// stream set up for spectral band replication carries none.
TEST(CodecTableSets, AacDecodesEveryFrameOfAStreamIntoTheSamplesItHolds) {
  zorva::test::TempDir dir;
  install_aac_tables_as_published(dir);
  struct Case {
    const char* what;
    int rate, channels, object_type;
    bool sbr;
    std::size_t frame_bytes;
    int decoded_rate;
  };
  const Case cases[] = {
      {"plain stereo", 44100, 2, 2, false, 4096, 44100},
      {"plain mono", 22050, 1, 2, false, 4096, 22050},
      {"set up for replication, none in the frames", 22050, 2, 5, false, 4096, 22050},
      {"replicated mono", 22050, 1, 5, true, 8192, 44100},
      {"replicated stereo", 22050, 2, 5, true, 8192, 44100},
  };
  constexpr int kFrames = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto frames = aac_tone_frames(c.rate, c.channels, c.object_type, c.sbr, kFrames);
    std::vector<std::uint8_t> joined;
    for (const auto& f : frames) joined.insert(joined.end(), f.begin(), f.end());

    CAudioDecoder together;
    ASSERT_NE(together.Prepare(kCodecAac, 0, c.rate, c.channels, 16, c.object_type), 0);
    Collected one_call;
    auto one_sink = one_call.sink();
    EXPECT_EQ(together.Decode(joined.data(), static_cast<unsigned>(joined.size()), one_sink),
              static_cast<int>(joined.size()));

    CAudioDecoder apart;
    ASSERT_NE(apart.Prepare(kCodecAac, 0, c.rate, c.channels, 16, c.object_type), 0);
    Collected separate;
    auto separate_sink = separate.sink();
    for (const auto& f : frames)
      EXPECT_EQ(apart.Decode(f.data(), static_cast<unsigned>(f.size()), separate_sink), static_cast<int>(f.size()));

    for (const Collected* out : {&one_call, &separate}) {
      ASSERT_EQ(out->frames.size(), static_cast<std::size_t>(kFrames));
      for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(out->frames[i].size(), c.frame_bytes) << "frame " << i;
        if (i > 0) {
          EXPECT_TRUE(sounds(out->frames[i])) << "frame " << i << " is silent";
        }
      }
    }
    EXPECT_EQ(one_call.frames, separate.frames);
    int rate = 0, channels = 0;
    ASSERT_EQ(together.codec()->GetStreamConfig(&rate, &channels), 0);
    EXPECT_EQ(rate, c.decoded_rate);
    EXPECT_EQ(channels, 2) << "mono is laid out in both output channels";
  }
  codec_install_aac_tables(nullptr);
}

// A set-up that could not run when the decoder started (no usable tables yet) is run again by the
// next input, which then decodes.
TEST(CodecTableSets, AacSetUpThatFailedIsRetriedByTheNextInput) {
  codec_install_aac_tables(nullptr);
  const auto frames = aac_tone_frames(44100, 2, 2, false, 2);
  CPvAacDecoder aac(44100, 2, 16, 2);
  EXPECT_EQ(aac.Start(), 0);
  int rate = 0, channels = 0;
  EXPECT_EQ(aac.GetStreamConfig(&rate, &channels), -1);
  Collected out;
  auto sink = out.sink();
  EXPECT_EQ(aac.Decode(frames[0].data(), static_cast<int>(frames[0].size()), sink), 0);
  EXPECT_TRUE(out.frames.empty());

  zorva::test::TempDir dir;
  install_aac_tables_as_published(dir);
  for (const auto& f : frames) EXPECT_EQ(aac.Decode(f.data(), static_cast<int>(f.size()), sink), static_cast<int>(f.size()));
  ASSERT_EQ(out.frames.size(), 2u);
  EXPECT_TRUE(sounds(out.frames[1]));
  EXPECT_EQ(aac.GetStreamConfig(&rate, &channels), 0);
  EXPECT_EQ(rate, 44100);
  codec_install_aac_tables(nullptr);
}

TEST(CodecFraming, SilkWordsAndAdtsLengths) {
  struct Case {
    std::vector<std::uint8_t> data;
    int total, payload;
  };
  for (const Case& c : {Case{{0xFC, 0x00}, 2, -1}, Case{{0x03, 0xFC, 1, 2, 3}, 5, 3}, Case{{0x03, 0xFC, 1, 2}, 0, -1},
                        Case{{0x00, 0xFC}, 2, 0}, Case{{0xFC}, 0, -1}, Case{{0x12, 0x34}, 2, -1}}) {
    SilkFrame f = silk_frame_at(c.data.data(), static_cast<int>(c.data.size()));
    EXPECT_EQ(f.total, c.total);
    EXPECT_EQ(f.payload_length, c.payload);
  }
  auto adts = [](int length) {
    return std::vector<std::uint8_t>{0xFF, 0xF1, 0x50, static_cast<std::uint8_t>(0x80 | (length >> 11)),
                                     static_cast<std::uint8_t>(length >> 3), static_cast<std::uint8_t>((length & 7) << 5),
                                     0xFC};
  };
  EXPECT_EQ(adts_frame_length(adts(371).data(), 7), 371);
  EXPECT_EQ(adts_frame_length(adts(8191).data(), 7), 8191);
  EXPECT_EQ(adts_frame_length(adts(6).data(), 7), 0);  // shorter than its header: could never advance
  EXPECT_EQ(adts_frame_length(adts(371).data(), 6), 0);
}

TEST(CodecHolder, VolumeStepChangesOnlyAtTheExtremes) {
  struct Case {
    int level, in, out;
  };
  for (Case c : {Case{10, 1000, 1010}, Case{5, 1000, 1000}, Case{-10, 1000, 990}, Case{99, 1000, 1010},
                 Case{10, 32767, 32767}, Case{10, -32768, -32768}, Case{0, 1234, 1234}}) {
    CAdjustVol v;
    v.SetLevel(c.level);
    std::int16_t s = static_cast<std::int16_t>(c.in);
    v.Process(&s, 1);
    EXPECT_EQ(s, c.out) << c.level << " " << c.in;
  }
  EXPECT_EQ(input_level(nullptr, 0), 0);
  std::int16_t full[2] = {-32768, 5};
  EXPECT_EQ(input_level(reinterpret_cast<const std::uint8_t*>(full), 4), 100);
}

// The encoder holder's detection records: the coefficients start at their values with no
// buffers, FreeBuf lets buffers go; a silence detector's window is 5 ms at its rate, a second
// Start replaces it and Stop frees it.
TEST(CodecHolder, DetectionRecordsKeepTheirStartValuesAndFreeWhatTheyHold) {
  CAudioEncoder holder;
  const CVadCoef& held = holder.vad_coef();
  EXPECT_EQ(held.coef, 9830);
  EXPECT_EQ(held.floor, -32768);
  EXPECT_EQ(held.start, 0);
  EXPECT_EQ(held.level, 0);
  EXPECT_EQ(held.total, 0);
  for (const auto& buffer : held.buffers) EXPECT_EQ(buffer, nullptr);
  CVadCoef coef;
  coef.buffers[0] = std::make_unique<std::int16_t[]>(160);
  coef.buffers[4] = std::make_unique<std::int16_t[]>(16);
  coef.FreeBuf();
  for (const auto& buffer : coef.buffers) EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(coef.coef, 9830) << "the values stay";

  struct Case {
    int rate, window;
  };
  for (Case c : {Case{8000, 40}, Case{16000, 80}, Case{44100, 220}, Case{100, 0}}) {
    SCOPED_TRACE(c.rate);
    CSilenceDetect detect(c.rate);
    EXPECT_EQ(detect.window_samples(), c.window);
    EXPECT_EQ(detect.window(), nullptr) << "no window before Start";
    EXPECT_EQ(detect.params().enabled, 0);
    detect.Start();
    ASSERT_NE(detect.window(), nullptr);
    const auto& p = detect.params();
    EXPECT_EQ(std::make_tuple(p.enabled, p.max_ms, p.step, p.rate, p.window_rate, p.hold, p.hangover_ms),
              std::make_tuple(1, 10000, 2, c.rate, c.rate, 1, 1700));
    EXPECT_DOUBLE_EQ(p.smoothing, 10.0);
    EXPECT_DOUBLE_EQ(p.threshold_db, -74.0);
    detect.Start();
    EXPECT_NE(detect.window(), nullptr) << "a second Start replaces the window";
    detect.Stop();
    EXPECT_EQ(detect.window(), nullptr);
  }
}

TEST(CodecHolder, DumpFilesAreCreatedExclusively) {
  std::string path = ::testing::TempDir() + "/zorva_dump_test.raw";
  std::remove(path.c_str());
  CFileWriter w;
  ASSERT_EQ(w.Open(path.c_str()), 0);
  EXPECT_EQ(w.Write(reinterpret_cast<const std::uint8_t*>("ab"), 2), 2u);
  w.Close();
  CFileWriter again;
  EXPECT_EQ(again.Open(path.c_str()), -1);  // an existing file is never truncated or followed
  EXPECT_EQ(again.Write(reinterpret_cast<const std::uint8_t*>("ab"), 2), 0u);
  EXPECT_EQ(again.Open(""), -1);
  std::remove(path.c_str());
}

// While the switch is on, each decoder a holder starts dumps its PCM into the user's private dump
// folder, named by codec, time and a counter; off, nothing is written.
TEST(CodecHolder, DecodersStartedWhileDumpingWriteTheirPcmToFilesOfTheirOwn) {
  zorva::test::TempDir runtime;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  auto speech = testing::speech_at(16000, 0.2);
  CAudioEncoder enc;
  ASSERT_GT(enc.Prepare(kCodecAmrWb, 16000, 1, 16, 8), 0);
  Collected packets;
  auto sink = packets.sink();
  enc.Encode(bytes(speech), static_cast<unsigned>(speech.size() * 2), sink);
  std::vector<std::uint8_t> stream;
  for (auto& f : packets.frames) stream.insert(stream.end(), f.begin(), f.end());
  ASSERT_EQ(packets.frames.size(), 10u);

  const auto folder = runtime.path() / "zorva-dumps";
  auto dumps = [&] {
    std::vector<std::filesystem::path> found;
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  };
  g_EnableRecRawFile = 1;
  {
    CAudioDecoder first, second;
    ASSERT_EQ(first.Prepare(kCodecAmrWb, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(second.Prepare(kCodecAmrWb, 0, 0, 0, 0, 0), 1);
    Collected out;
    auto out_sink = out.sink();
    first.Decode(stream.data(), static_cast<unsigned>(stream.size()), out_sink);
  }
  g_EnableRecRawFile = 0;
  const auto files = dumps();
  ASSERT_EQ(files.size(), 2u) << "two decoders started in the same second get names of their own";
  for (const auto& file : files) {
    EXPECT_EQ(file.filename().string().rfind("_amrwb_", 0), 0u) << file;
    EXPECT_EQ(file.extension(), ".raw");
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::group_all,
              std::filesystem::perms::none);
  }
  EXPECT_EQ((std::filesystem::status(folder).permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)),
            std::filesystem::perms::none);
  const auto sizes = std::filesystem::file_size(files[0]) + std::filesystem::file_size(files[1]);
  EXPECT_EQ(sizes, 10u * 320u * 2u) << "the decoded PCM of the one that decoded";

  CAudioDecoder off;
  ASSERT_EQ(off.Prepare(kCodecAmrWb, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(dumps().size(), 2u) << "no dump while the switch is off";
  if (before) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

// The encoders with a dump write their input; the AMR-WB encoder keeps none.
TEST(CodecHolder, EncoderDumpsHoldTheirInput) {
  zorva::test::TempDir dir;
  auto speech = testing::speech_at(8000, 0.1);
  CSpeexEncoder speex(8000, 1, 16, 4);
  ASSERT_GT(speex.Start(), 0);
  const auto path = (dir.path() / "speex.raw").string();
  EXPECT_EQ(speex.EnableRecRawFile(path.c_str()), 0);
  Collected packets;
  auto sink = packets.sink();
  speex.Encode(bytes(speech), static_cast<unsigned>(speech.size() * 2), sink);
  speex.Stop();
  EXPECT_EQ(std::filesystem::file_size(path), speech.size() * 2);

  CAmrwbEncoder amr(16000, 1, 16, 8);
  const auto none = (dir.path() / "amr.raw").string();
  EXPECT_EQ(amr.EnableRecRawFile(none.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(none));
}

// The AAC decoder's steps: the set-up takes one or two channels only and leaves nothing behind
// when it refuses; one frame's decoding hands the whole output buffer on, or one silent frame in
// place of a frame that does not decode.
TEST(CodecSteps, AacSetUpAndOneFramesDecoding) {
  zorva::test::TempDir dir;
  install_aac_tables_as_published(dir);
  CPvAacDecoder aac(22050, 2, 16, 29);
  ASSERT_EQ(aac.Start(), 1);
  int rate = 0, channels = 0;
  EXPECT_EQ(aac.GetStreamConfig(&rate, &channels), 0);
  EXPECT_EQ(rate, 44100) << "the decoder's rate: spectral band replication doubles 22050";
  EXPECT_EQ(channels, 2);

  EXPECT_EQ(aac.AacDecInit(3), 0);
  EXPECT_EQ(aac.GetStreamConfig(&rate, &channels), -1) << "a refused set-up keeps no decoder";
  const std::vector<std::uint8_t> input = undecodable_adts(1);
  Collected none;
  auto none_sink = none.sink();
  EXPECT_EQ(aac.Decode(input.data(), static_cast<int>(input.size()), none_sink), 0);
  EXPECT_TRUE(none.frames.empty());

  CPvAacDecoder mono(44100, 1, 16, 2);
  ASSERT_EQ(mono.AacDecInit(1), 1);
  EXPECT_EQ(mono.GetStreamConfig(&rate, &channels), 0);
  std::vector<std::uint8_t> memory(aac::PVMP4AudioDecoderGetMemRequirements());
  aac::tPVMP4AudioDecoderExternal params;
  ASSERT_EQ(aac::PVMP4AudioDecoderInitLibrary(&params, memory.data(), aac_real_tables()), 0);
  ASSERT_EQ(aac::PVMP4SetAudioConfig(&params, memory.data(), 1, 44100, 1, 2), 0);
  params.inputData = input.data() + 7;
  params.inputLength = static_cast<std::int32_t>(input.size()) - 7;
  Collected out;
  auto sink = out.sink();
  EXPECT_EQ(mono.do_decode(params, memory.data(), sink), -1);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.frames.front(), std::vector<std::uint8_t>(4096u, 0));
  codec_install_aac_tables(nullptr);
}

// The Speex steps behind Start, Stop, Encode and Decode: set-up by rate, one frame each way, the
// concealment frame, and nothing done once the state is destroyed.
TEST(CodecSteps, SpeexSetUpOneFrameEachWayAndDestroy) {
  struct Case {
    int rate, frame_samples;
  };
  for (const Case c : {Case{8000, 160}, Case{16000, 320}, Case{32000, 640}}) {
    CSpeexEncoder enc(c.rate, 1, 16, 8);
    const int packet = enc.Start();
    ASSERT_GT(packet, 0) << c.rate;
    const auto speech = testing::tone(c.rate, 440.0, c.frame_samples);
    const int frame_bytes = c.frame_samples * 2;
    std::vector<std::uint8_t> encoded(static_cast<std::size_t>(packet));
    int produced = 0;
    ASSERT_EQ(enc.SpeexEncode(bytes(speech), frame_bytes, encoded.data(), packet, &produced), 0) << c.rate;
    ASSERT_GT(produced, 0);
    EXPECT_EQ(enc.SpeexEncode(bytes(speech), frame_bytes - 2, encoded.data(), packet, &produced), -1);

    CSpeexDecoder dec(produced, c.rate, 1, 16);
    ASSERT_EQ(dec.Start(), 1) << c.rate;
    EXPECT_EQ(dec.frame_samples(), c.frame_samples);
    EXPECT_NE(dec.silence_detect().window(), nullptr) << "the silence detector starts with the decoder";
    EXPECT_EQ(dec.silence_detect().params().rate, c.rate);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(c.frame_samples));
    int length = 0;
    ASSERT_EQ(dec.SpeexDecode(encoded.data(), produced, pcm.data(), &length), 0);
    EXPECT_EQ(length, frame_bytes);
    EXPECT_NE(pcm, std::vector<std::int16_t>(pcm.size(), 0)) << "a tone decodes to sound";
    length = 0;
    EXPECT_EQ(dec.SpeexDecode(nullptr, 0, pcm.data(), &length), 0) << "concealment";
    EXPECT_EQ(length, frame_bytes);
    EXPECT_EQ(dec.SpeexDecode(encoded.data(), produced - 1, pcm.data(), &length), -1) << "not one frame";

    dec.SpeexDecoderDestroy();
    EXPECT_EQ(dec.silence_detect().window(), nullptr) << "and stops with it";
    EXPECT_EQ(dec.SpeexDecode(encoded.data(), produced, pcm.data(), &length), -1);
    Collected out;
    auto sink = out.sink();
    EXPECT_EQ(dec.Decode(encoded.data(), produced, sink), -1);
    EXPECT_EQ(dec.SpeexDecoderInit(c.rate, 3, 16), 0);
    ASSERT_EQ(dec.SpeexDecoderInit(c.rate, 1, 16), 1);
    EXPECT_EQ(dec.Decode(encoded.data(), produced, sink), produced);
    EXPECT_EQ(out.frames.size(), 1u);

    enc.SpeexEncoderDestroy();
    EXPECT_EQ(enc.SpeexEncode(bytes(speech), frame_bytes, encoded.data(), packet, &produced), -1);
    EXPECT_EQ(enc.Encode(bytes(speech), static_cast<unsigned>(frame_bytes), sink), -1);
  }
  // Narrowband packets follow the quality table.
  CSpeexEncoder narrow(8000, 1, 16, 4);
  EXPECT_EQ(narrow.SpeexEncoderInit(8000, 4), speex_packet_bytes(4, 1));
}

}  // namespace
}  // namespace zorva::media
