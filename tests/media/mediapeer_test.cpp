// Two raw clients log in to the local media proxy peer and exchange voice and text through it.
// The peer reads and writes the wire with its own code, so the client's builders and decoder are
// checked against a second, separate encoding.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/bn.h>
#include <openssl/rsa.h>

#include <optional>
#include <string>
#include <vector>

#include "media/base/MediaPacket.h"
#include "media/protocol/Builders.h"
#include "media/protocol/Decoder.h"
#include "media/protocol/Messages.h"
#include "tests/media/support/Hex.h"
#include "tools/mediapeer/PeerCore.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::media {
namespace {

using mediapeer::Bytes;
using mediapeer::Outgoing;
using mediapeer::PeerCore;
using testing::bytes_of;
using testing::from_hex;
using testing::release_chain;
using testing::to_hex;

Bytes to_bytes(audio_buffer* b) {
  Bytes out(b->data, b->data + b->length);
  b->release(b);
  return out;
}

audio_buffer* to_buffer(const Bytes& bytes) {
  return testing::buffer_of(std::string(bytes.begin(), bytes.end()));
}

// Decodes what the peer sent with the client's decoder.
struct Decoded {
  std::int32_t uri = 0;
  std::vector<std::string> frames;  // payloads after the media header, or the record's bytes
  std::vector<media_packet_header> headers;
};
Decoded decode(const Bytes& packet, bool voice) {
  Decoded d;
  audio_buffer* in = to_buffer(packet);
  audio_buffer* out = proto_packet_unpack(in, &d.uri);
  if (out && out != in) {
    audio_buffer* f = out;
    do {
      if (f->length > 0 || !voice) {
        d.frames.push_back(voice ? bytes_of(f).substr(kMediaHeaderSize) : bytes_of(f));
        if (voice) d.headers.push_back(packet_header(f));
      }
      f = f->next;
    } while (f != out);
    release_chain(out);
  }
  in->release(in);
  return d;
}

TEST(MediaPeer, OwnEncoderMatchesTheWireVectors) {
  auto hex_of = [](const Bytes& b) { return to_hex(std::string(b.begin(), b.end())); };
  mediapeer::Writer stop;
  stop.u32(7).u32(9);
  EXPECT_EQ(hex_of(stop.message(66)), to_hex(from_hex("12000000 02420000 c800 07000000 09000000")));
  EXPECT_EQ(hex_of(mediapeer::Writer().message(66)), to_hex(from_hex("0a000000 02420000 c800")));
  PeerCore peer;
  EXPECT_EQ(hex_of(peer.resend_request(6, 0)), to_hex(from_hex("12000000 02490000 c800 00000000 06000000")));
  // The client's compact packet of four Speex frames, read by the peer's own reader.
  std::string packet = from_hex("210b80a8 11000000 22000000 33000000 44 00 55000000");
  for (int i = 0; i < 4; ++i) packet += static_cast<char>(i) + std::string(38, static_cast<char>('a' + i));
  const auto voice = mediapeer::read_client_compact(Bytes(packet.begin(), packet.end()));
  ASSERT_TRUE(voice.has_value());
  EXPECT_EQ(voice->frame_count, 4u);
  EXPECT_FALSE(voice->packing_one);
  EXPECT_EQ(voice->seq, 0x11u);
  EXPECT_EQ(voice->frame_seq, 0x55u);
  EXPECT_EQ(voice->frames.size(), 4u * 39);
}

class PeerRoundTrip : public ::testing::Test {
 protected:
  std::vector<Outgoing> send(int client, audio_buffer* packet) { return peer_.handle(client, to_bytes(packet)); }

  void login(int client, std::uint32_t uid) {
    const auto answers = send(client, proto_login_req(uid, 500, 0, 1, "cookie", 6, 1));
    ASSERT_EQ(answers.size(), 2u);
    const Decoded res = decode(answers[0].bytes, false);
    EXPECT_EQ(res.uri, static_cast<std::int32_t>(kMsgLoginRes));
    ASSERT_EQ(res.frames.size(), 1u);
    // the answer's second word first: the peer sends sid, uid
    EXPECT_EQ(to_hex(res.frames[0]).substr(0, 8), to_hex(std::string(reinterpret_cast<const char*>(&uid), 4)));
    audio_buffer* params = to_buffer(answers[1].bytes);
    std::int32_t uri = 0;
    EXPECT_EQ(proto_packet_unpack(params, &uri), params);
    std::uint32_t pair[2] = {};
    EXPECT_EQ(proto_media_param(params, pair, 2), 1);
    EXPECT_EQ(pair[0], kParamCompactVoice);
    EXPECT_EQ(pair[1], 1u);
    params->release(params);
  }

  PeerCore peer_;
};

// The client's side of the key exchange: a 512-bit key with exponent 3, as the link uses.
class ClientKey {
 public:
  ClientKey() {
    BIGNUM* e = BN_new();
    BN_set_word(e, 3);
    RSA_generate_key_ex(rsa_, 512, e, nullptr);
    BN_free(e);
  }
  ~ClientKey() { RSA_free(rsa_); }
  static std::string bytes(const BIGNUM* n) {
    std::string out(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data()));
    return out;
  }
  std::string modulus() const { return bytes(RSA_get0_n(rsa_)); }
  std::string exponent() const { return bytes(RSA_get0_e(rsa_)); }
  key_opener opener() const {
    return [this](const std::string& sealed) -> std::optional<std::string> {
      std::string plain(static_cast<std::size_t>(RSA_size(rsa_)), '\0');
      const int n = RSA_private_decrypt(static_cast<int>(sealed.size()),
                                        reinterpret_cast<const unsigned char*>(sealed.data()),
                                        reinterpret_cast<unsigned char*>(plain.data()), rsa_, RSA_PKCS1_PADDING);
      if (n < 0) return std::nullopt;
      plain.resize(static_cast<std::size_t>(n));
      return plain;
    };
  }

 private:
  RSA* rsa_ = RSA_new();
};

TEST_F(PeerRoundTrip, KeyExchangeGivesBothSidesTheSameLinkKey) {
  ClientKey key;
  EXPECT_EQ(key.exponent(), "\x03");
  const auto answers = send(1, proto_exchange_key_req(key.modulus(), key.exponent()));
  ASSERT_EQ(answers.size(), 1u);
  audio_buffer* answer = to_buffer(answers[0].bytes);
  const key_opener opener = key.opener();
  std::int32_t uri = 0;
  audio_buffer* link_key = proto_packet_unpack(answer, &uri, &opener);
  ASSERT_NE(link_key, nullptr);
  EXPECT_EQ(uri, static_cast<std::int32_t>(kMsgExchangeKeyRes));
  EXPECT_EQ(link_key->length, 16);
  EXPECT_EQ(bytes_of(link_key), peer_.link_key(1));
  link_key->release(link_key);
  answer->release(answer);
  // The exchange goes on the login service only.
  audio_buffer* request = proto_exchange_key_req(key.modulus(), key.exponent());
  request->data[4] = 2;
  EXPECT_TRUE(send(1, request).empty());
}

TEST_F(PeerRoundTrip, LoginPingAndSwitchAnswersDecode) {
  login(1, 1001);
  const auto ping = send(1, proto_ping_req(1001, 500, 1));
  ASSERT_EQ(ping.size(), 1u);
  EXPECT_EQ(decode(ping[0].bytes, false).uri, static_cast<std::int32_t>(kMsgPingRes));
  const auto sw = send(1, proto_media_conf(1001, 1, 0, 3));
  ASSERT_EQ(sw.size(), 1u);
  const Decoded res = decode(sw[0].bytes, false);
  EXPECT_EQ(res.uri, static_cast<std::int32_t>(kMsgSwitchRes));
  EXPECT_EQ(to_hex(res.frames.at(0)), "0000000001000000");  // voice off, text on
}

TEST_F(PeerRoundTrip, VoiceAndTextTravelBetweenTwoClients) {
  login(1, 1001);
  login(2, 1002);
  struct Case {
    const char* name;
    std::int32_t packing_mode;
    bool compact;
    std::int32_t uri;
  };
  const Case cases[] = {
      {"compact in packing mode 1", 1, true, 2},
      {"message 279 as 280", 2, false, kMsgQualityVoice2Res},
      {"message 179 as 180", 0, false, kMsgQualityVoiceRes},
  };
  for (const auto& c : cases) {
    audio_buffer frames;
    buf_list_init(&frames);
    for (int i = 0; i < 4; ++i) buf_link_tail(&frames, testing::buffer_of(std::string(38, static_cast<char>('a' + i))));
    const voice_meta meta{c.packing_mode == 0 ? 0xFFFFFFFF : 40, c.packing_mode, 3, 1001, 7, 10, 99};
    audio_buffer* packet = c.compact ? proto_audio_packet2(meta, {&frames, 0}) : proto_audio_packet(meta, {&frames, 0});
    buf_list_release(&frames);
    const auto relayed = send(1, packet);
    ASSERT_EQ(relayed.size(), 1u) << c.name;
    EXPECT_EQ(relayed[0].client, 2) << c.name;
    const Decoded voice = decode(relayed[0].bytes, true);
    EXPECT_EQ(voice.uri, c.uri) << c.name;
    if (c.packing_mode == 0) {
      ASSERT_EQ(voice.frames.size(), 1u) << c.name;  // one buffer of every frame
      EXPECT_EQ(voice.frames[0].size(), 4u * 38) << c.name;
      EXPECT_EQ(voice.headers[0].frame_seq, 0xFFFFFFFFu);
    } else {
      ASSERT_EQ(voice.frames.size(), 4u) << c.name;
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(voice.frames[i], std::string(38, static_cast<char>('a' + i))) << c.name;
        EXPECT_EQ(voice.headers[i].uid, 1001u) << c.name;
        EXPECT_EQ(voice.headers[i].ssid, 7u) << c.name;
        EXPECT_EQ(voice.headers[i].seq, 10u) << c.name;
        const std::uint32_t step = c.packing_mode == 1 ? 2 : 1;
        EXPECT_EQ(voice.headers[i].frame_seq, 40u + step * i) << c.name;
      }
    }
  }

  const auto text = send(2, proto_pubtext_packet(1002, 7, 55, 0, 0xFFFFFFF0, "\xE4\xBD\xA0" "A"));
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].client, 1);
  const Decoded line = decode(text[0].bytes, false);
  EXPECT_EQ(line.uri, static_cast<std::int32_t>(kMsgChatText));
  EXPECT_EQ(to_hex(line.frames.at(0)), "ea030000" "07000000" "37000000" "00000000" "f0ffffff" "604f4100");
}

TEST_F(PeerRoundTrip, VoiceOfAClientNotLoggedInOrOfAnotherUidIsNotRelayed) {
  login(2, 1002);
  audio_buffer frames;
  buf_list_init(&frames);
  buf_link_tail(&frames, testing::buffer_of(std::string(38, 'a')));
  EXPECT_TRUE(send(1, proto_audio_packet2({0, 2, 0, 1001, 7, 10, 99}, {&frames, 0})).empty());
  login(1, 1001);
  EXPECT_TRUE(send(1, proto_audio_packet({0xFFFFFFFF, 0, 0, 1002, 7, 10, 99}, {&frames, 0})).empty());
  buf_list_release(&frames);
  EXPECT_EQ(peer_.dropped(), 2u);
}

TEST_F(PeerRoundTrip, VoiceStaysInTheSubChannelItsSpeakerIsIn) {
  login(1, 1001);
  login(2, 1002);
  login(3, 1003);
  auto speak = [&](int client, std::uint32_t uid) {
    audio_buffer frames;
    buf_list_init(&frames);
    buf_link_tail(&frames, testing::buffer_of(std::string(38, 'a')));
    const auto relayed = send(client, proto_audio_packet({0xFFFFFFFF, 0, 0, uid, 500, 10, 99}, {&frames, 0}));
    buf_list_release(&frames);
    std::vector<int> heard;
    for (const auto& out : relayed) heard.push_back(out.client);
    return heard;
  };
  // Everyone starts in the channel's own room.
  EXPECT_EQ(peer_.member_ssid(1002, 500), 500u);
  EXPECT_EQ(speak(1, 1001), (std::vector<int>{2, 3}));
  // 1002 moves to the sub-channel 502: the room's voice no longer reaches it, nor its voice the room.
  EXPECT_TRUE(send(2, proto_subchan_req(1002, 500, 500, 502)).empty());
  EXPECT_EQ(peer_.member_ssid(1002, 500), 502u);
  EXPECT_EQ(peer_.client_ssid(2), 502u);
  EXPECT_EQ(speak(1, 1001), (std::vector<int>{3}));
  EXPECT_TRUE(speak(2, 1002).empty());
  // 1003 follows it there.
  EXPECT_TRUE(send(3, proto_subchan_req(1003, 500, 500, 502)).empty());
  EXPECT_EQ(speak(2, 1002), (std::vector<int>{3}));
  EXPECT_TRUE(speak(1, 1001).empty());
  // A notice naming another member or another channel moves nobody.
  const auto dropped = peer_.dropped();
  EXPECT_TRUE(send(1, proto_subchan_req(1002, 500, 502, 503)).empty());
  EXPECT_TRUE(send(1, proto_subchan_req(1001, 600, 500, 503)).empty());
  EXPECT_EQ(peer_.dropped(), dropped + 2);
  EXPECT_EQ(peer_.member_ssid(1001, 500), 500u);
  EXPECT_EQ(peer_.member_ssid(1002, 500), 502u);
  // A link of the member that logs in later finds it where it is.
  login(4, 1002);
  EXPECT_EQ(peer_.client_ssid(4), 502u);
}

// The peer runs for the whole of a session in the embedded world: its record of what it has seen
// keeps only the latest packets, while the totals (voice by client, packets in all) keep counting.
TEST(MediaPeerServer, RecordKeepsTheLatestPacketsAndTheTotalsKeepCounting) {
  mediapeer::PeerServer peer;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(peer.udp_port(0));

  audio_buffer frames;
  buf_list_init(&frames);
  buf_link_tail(&frames, testing::buffer_of(std::string(38, 'v')));
  const voice_meta meta{0xFFFFFFFF, 0, 3, 1001, 7, 10, 99};
  const Bytes voice = to_bytes(proto_audio_packet(meta, {&frames, 0}));
  buf_list_release(&frames);
  const Bytes other = {1, 2, 3, 4, 5, 6, 7, 8};

  // Every fourth datagram is voice; batches stay well inside the socket's receive buffer.
  const long long total = mediapeer::PeerServer::kSeenKept + 1000;
  long long sent = 0, voice_sent = 0;
  while (sent < total) {
    for (int i = 0; i < 200 && sent < total; ++i, ++sent) {
      const Bytes& d = sent % 4 == 0 ? voice : other;
      voice_sent += sent % 4 == 0 ? 1 : 0;
      ASSERT_EQ(::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                static_cast<ssize_t>(d.size()));
    }
    ASSERT_TRUE(peer.wait([&](const mediapeer::PeerServer::State& s) { return s.packets_seen == sent; }, 20000))
        << "after " << sent << " datagrams";
  }
  ::close(fd);

  peer.inspect([&](const mediapeer::PeerServer::State& s) {
    EXPECT_EQ(s.seen.size(), mediapeer::PeerServer::kSeenKept);
    EXPECT_EQ(s.packets_seen, total);
    ASSERT_EQ(s.voice_datagrams.size(), 1u);
    EXPECT_EQ(s.voice_datagrams.begin()->second, voice_sent);
    // The last datagram sent is the newest record (total - 1 is odd: not voice).
    EXPECT_EQ(s.seen.back().packet, other);
    EXPECT_TRUE(s.seen.back().datagram);
  });
}

}  // namespace
}  // namespace zorva::media
