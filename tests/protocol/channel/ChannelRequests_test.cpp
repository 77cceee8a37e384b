#include "protocol/envelope/requests/ChannelRequests.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "protocol/envelope/ProtocolLog.h"
#include "protocol/messages/channel/Channel.pb.h"
#include "tests/protocol/channel/ChannelWireCase.h"

namespace zorva {
namespace {

using namespace channeltest;
namespace tp = toProtobuf;

struct ChannelRequestCase {
  const char* name;
  std::string (*build)();
  const char* envelope;
};

const std::int32_t kFiveSevenFive[] = {5, 7, 5};
const std::int32_t kFive[] = {5};
const std::int32_t kNamesIds[] = {101, 102};

const ChannelRequestCase kChannelRequestsCases[] = {
    {"favourites", [] { return tp::toFavoriteReq(); }, "08 0B 62 00"},
    {"guilds", [] { return tp::toGuildReq(); }, "08 0D 72 00"},
    {"channel face", [] { return tp::toSessionFaceReq(); }, "08 13 A2 01 00"},
    {"all sub-channels", [] { return tp::toSubSessionListAllReq(); }, "08 17 C2 01 00"},
    {"channel password", [] { return tp::toSessionPwdReq(); }, "08 20 8A 02 00"},
    {"short join", [] { return tp::toJoinSessionReq(300, 0); }, "08 11 92 01 05 08 AC 02 10 00"},
    {"short join 12345", [] { return tp::toJoinSessionReq(12345, 0); }, "08 11 92 01 05 08 B9 60 10 00"},
    {"long join, not a rejoin", [] { return tp::toJoinSessionReq(300, 0, 301, false); },
     "08 11 92 01 0A 08 AC 02 10 00 18 AD 02 20 00"},
    {"long join, rejoin", [] { return tp::toJoinSessionReq(12345, 0, 678, true); },
     "08 11 92 01 0A 08 B9 60 10 00 18 A6 05 20 01"},
    // An operator class outside its set is not sent.
    {"short join, unknown operator class", [] { return tp::toJoinSessionReq(300, 3); }, "08 11 92 01 03 08 AC 02"},
    {"sub-channel list", [] { return tp::toSubSessionListReq(300); }, "08 15 B2 01 03 08 AC 02"},
    {"names", [] { return tp::toSubSessionNamesReq(kNamesIds); }, "08 19 D2 01 04 08 65 08 66"},
    {"names, none", [] { return tp::toSubSessionNamesReq({}); }, "08 19 D2 01 00"},
    {"detail", [] { return tp::toSubSessionDetailReq(300); }, "08 1B E2 01 03 08 AC 02"},
    {"visit, no password", [] { return tp::toVisitSubSession(7, std::nullopt); }, "08 1E FA 01 04 08 07 12 00"},
    {"visit, empty password", [] { return tp::toVisitSubSession(7, ""); }, "08 1E FA 01 04 08 07 12 00"},
    {"visit sub-channel 3", [] { return tp::toVisitSubSession(3, std::nullopt); }, "08 1E FA 01 04 08 03 12 00"},
    {"member list", [] { return tp::toSubSessionUserListReq(12345); }, "08 22 9A 02 03 08 B9 60"},
    {"one user's information", [] { return tp::toSessionOneUserInfoReq(5); }, "08 24 AA 02 02 08 05"},
    {"users' information, one", [] { return tp::toSessionUserInfoReq(kFive); }, "08 24 AA 02 02 08 05"},
    {"users' information, repeats kept", [] { return tp::toSessionUserInfoReq(kFiveSevenFive); },
     "08 24 AA 02 06 08 05 08 07 08 05"},
    {"users' information, none", [] { return tp::toSessionUserInfoReq({}); }, "08 24 AA 02 00"},
    {"quit", [] { return tp::toQuitSessionReq(300); }, "08 26 BA 02 03 08 AC 02"},
    {"quit 88888", [] { return tp::toQuitSessionReq(88888); }, "08 26 BA 02 04 08 B8 B6 05"},
    {"quit outside any channel", [] { return tp::toQuitSessionReq(0); }, "08 26 BA 02 02 08 00"},
    {"online count", [] { return tp::toSessionOnlineCountReq(5); }, "08 29 D2 02 02 08 05"},
    {"queue join", [] { return tp::toSessionMicqueueJoinReq(7, 5); }, "08 A0 01 8A 0A 04 08 07 10 05"},
    {"queue join 300", [] { return tp::toSessionMicqueueJoinReq(300, 1001); }, "08 A0 01 8A 0A 06 08 AC 02 10 E9 07"},
    {"queue leave", [] { return tp::toSessionMicqueueLeaveReq(300, 1001); }, "08 9F 01 82 0A 06 08 AC 02 10 E9 07"},
    {"flower gift", [] { return tp::toFlowerGiftReq(1, 258); }, "08 DF 01 82 0E 07 0D 02 01 00 00 10 01"},
    {"user's sub-channel", [] { return tp::toSessionUserSubsessionReq(1001); }, "08 FA 01 DA 0F 05 0D E9 03 00 00"},
    // Negative ids keep their 32 bits.
    {"quit, id with the top bit set", [] { return tp::toQuitSessionReq(-1); }, "08 26 BA 02 06 08 FF FF FF FF 0F"},
};

TEST(ChannelRequests, BuildTheirEnvelopes) {
  for (const ChannelRequestCase& c : kChannelRequestsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(c.build()), hex(bytes(c.envelope)));
  }
}

// The sub-channel password travels as the MD5 text of its UTF-8 bytes, cut to the text's length
// in UTF-16 units as every digest the service checks; never in the clear.
TEST(ChannelRequests, VisitCarriesTheMd5TextOfThePassword) {
  struct Case { const char* password; const char* md5; };
  const Case cases[] = {
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      // "中" counts one UTF-16 unit, so only its first byte (E4) is digested.
      {"\xE4\xB8\xAD", "c15bcc5577f9fade4b4a3256190a59b0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    ProtocolResult<pb::ZProto> envelope = ZProtoCodec::parse(tp::toVisitSubSession(3, c.password));
    ASSERT_TRUE(envelope.ok());
    const pb::VisitSubsession& visit = envelope.value().visitsubsessionreq();
    EXPECT_EQ(visit.targetsid(), 3u);
    EXPECT_EQ(visit.password(), c.md5);
    EXPECT_EQ(hex(tp::toVisitSubSession(3, c.password)),
              hex(bytes("08 1E FA 01 24 08 03 12 20") + c.md5));
  }
}

TEST(ChannelRequests, EachSendIsLoggedWithItsKind) {
  std::mutex mutex;
  std::vector<std::string> lines;
  ProtocolLog::setSink([&](int, int, std::string_view text) {
    std::lock_guard lock(mutex);
    lines.emplace_back(text);
  });
  tp::toSubSessionListAllReq();
  tp::toVisitSubSession(1, "x");
  tp::toSessionMicqueueLeaveReq(1, 2);
  tp::toSessionUserSubsessionReq(3);
  ProtocolLog::setSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"send uri ZProto_TypeSubsessionListallReq",
                                             "send uri ZProto_TypeVisitSubsession",
                                             "send uri ZProto_TypeSessionMicqueueLeave",
                                             "send uri ZProto_TypeSessionUserSubsessionReq"}));
}

}  // namespace
}  // namespace zorva
