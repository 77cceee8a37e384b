#include <gtest/gtest.h>

#include <vector>
#include <type_traits>

#include "protocol/envelope/requests/BuddyRequests.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

namespace tp = toProtobuf;
using wiretest::RequestCase;

const std::vector<std::int32_t> kFiveSix{5, 6};
const std::vector<std::int32_t> kNone{};
const std::vector<std::int32_t> k300{300};

const RequestCase kBuddyRequests[] = {
    {"user info, one field per uid", [] { return tp::toImUserInfoReq(kFiveSix); }, 54, "08 36 BA 03 04 08 05 08 06"},
    {"one user's info", [] { return tp::toImOneUserInfoReq(7); }, 54, "08 36 BA 03 02 08 07"},
    {"all remarks", [] { return tp::toImBuddyRemarkReq(); }, 58, "08 3A DA 03 00"},
    {"some remarks, empty list", [] { return tp::toSomeImBuddyRemarkReq(kNone); }, 58, "08 3A DA 03 00"},
    {"some remarks", [] { return tp::toSomeImBuddyRemarkReq(kFiveSix); }, 58, "08 3A DA 03 04 08 05 08 06"},
    {"clear a remark", [] { return tp::toImUpdateRemarkReq(300, ""); }, 87, "08 57 C2 05 07 0A 05 08 AC 02 12 00"},
    {"imid lookup", [] { return tp::toImUserImidReq(k300); }, 84, "08 54 AA 05 03 08 AC 02"},
    {"details", [] { return tp::toImUserDetailReq(300); }, 93, "08 5D F2 05 03 08 AC 02"},
    {"add buddy, nothing given", [] { return tp::toImAddBuddyReq(300, std::nullopt, std::nullopt, std::nullopt); },
     75, "08 4B E2 04 07 08 AC 02 18 02 2A 00"},
    {"add buddy, everything given", [] { return tp::toImAddBuddyReq(300, "m", "1", "r"); }, 75,
     "08 4B E2 04 0E 08 AC 02 12 01 6D 18 02 2A 01 72 32 01 31"},
    {"accept, short form without code", [] { return tp::toImAddBuddyResponseAck(300, true, std::nullopt); }, 78,
     "08 4E FA 04 07 08 AC 02 10 01 22 00"},
    {"accept into the phone-book group", [] { return tp::toImAddBuddyResponseAck(300, true, "c", 2147483647, "r"); },
     78, "08 4E FA 04 11 08 AC 02 10 01 22 01 63 28 FF FF FF FF 07 32 01 72"},
    {"move to group", [] { return tp::toMoveToGroupReq(300, 1, 2147483647); }, 234,
     "08 EA 01 DA 0E 0D 0D 2C 01 00 00 10 01 18 FF FF FF FF 07"},
    {"remove buddy", [] { return tp::toImRemoveBuddyReq(300); }, 91, "08 5B E2 05 03 08 AC 02"},
    {"negative id keeps its 32 bits", [] { return tp::toImRemoveBuddyReq(-1); }, 91,
     "08 5B E2 05 06 08 FF FF FF FF 0F"},
    {"black list", [] { return tp::toImMoveToBlackReq(300); }, 108, "08 6C EA 06 03 08 AC 02"},
    {"another user's rule", [] { return tp::toImBuddyVerifyReq(300); }, 189, "08 BD 01 F2 0B 03 08 AC 02"},
    {"own rule", [] { return tp::toImMyBuddyVerifyReq(); }, 191, "08 BF 01 82 0C 00"},
    {"points rule without question", [] { return tp::toUpdateMyBuddyVerifyReq(pb::VerifyType3, 100, std::nullopt, std::nullopt, false); },
     193, "08 C1 01 92 0C 08 12 06 08 03 10 64 28 00"},
    {"question rule", [] { return tp::toUpdateMyBuddyVerifyReq(pb::VerifyType4, 0, "q", "a", true); }, 193,
     "08 C1 01 92 0C 0E 12 0C 08 04 10 00 1A 01 71 22 01 61 28 01"},
};

TEST(BuddyRequests, EnvelopeBytes) {
  for (const RequestCase& c : kBuddyRequests) wiretest::checkRequestCase(c);
}

TEST(BuddyRequests, EmptyQuestionAndAnswerAreStillSent) {
  pb::ZProto envelope = wiretest::parseEnvelope(tp::toUpdateMyBuddyVerifyReq(pb::VerifyType4, 0, "", "", false));
  const pb::MyBuddyVerify& rule = envelope.imupdatemybuddyverifyreq().newverify();
  EXPECT_TRUE(rule.has_question());
  EXPECT_TRUE(rule.has_answer());
  EXPECT_TRUE(rule.question().empty());
}

// The rule's type is required: a plain number, possibly outside the set, does not compile.
static_assert(!std::is_invocable_v<decltype(&tp::toUpdateMyBuddyVerifyReq), int, std::int32_t,
                                   std::optional<std::string_view>, std::optional<std::string_view>, bool>);

TEST(BuddyRequests, TheFirstRuleTypeIsSentToo) {
  pb::ZProto envelope =
      wiretest::parseEnvelope(tp::toUpdateMyBuddyVerifyReq(pb::VerifyType0, 5, std::nullopt, std::nullopt, false));
  const pb::MyBuddyVerify& rule = envelope.imupdatemybuddyverifyreq().newverify();
  EXPECT_TRUE(rule.has_verifytype());
  EXPECT_EQ(rule.verifytype(), pb::VerifyType0);
  EXPECT_EQ(rule.minexp(), 5u);
}

}  // namespace
}  // namespace zorva
