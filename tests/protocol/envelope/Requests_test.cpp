#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/UriNameUtils.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/requests/RequestEnvelope.h"
#include "tests/protocol/support/ZProtoFields.h"
#include "protocol/envelope/requests/AccountRequests.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "protocol/envelope/requests/StatisticsRequests.h"
#include "tests/protocol/envelope/HexBytes.h"

namespace zorva {
namespace {

using testing::fromHex;
using testing::toHex;
namespace tp = toProtobuf;

// Collects the protocol log while a test runs.
class LogCapture {
 public:
  struct Line { int module; int level; std::string text; };
  LogCapture() {
    ProtocolLog::setSink([this](int module, int level, std::string_view text) {
      std::lock_guard lock(mutex_);
      lines_.push_back({module, level, std::string(text)});
    });
  }
  ~LogCapture() { ProtocolLog::setSink(nullptr); }
  std::vector<Line> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};

const LoginEnvironment kWifi{1, 0x0501A8C0, "1.2.3"};
const LoginEnvironment kCellular{2, 0x0501A8C0, "1.2.3"};

std::string sixteenBytes() { return std::string("0123456789abcdef"); }

struct BuilderCase {
  const char* name;
  std::function<std::string()> build;
  int uri;
  const char* expectedHex;  // nullptr: not byte-exact (values from the running client)
};

const BuilderCase kBuilders[] = {
    {"HeartBeatReq", [] { return tp::toHeartBeatReq(); }, 5, "08 05 32 00"},
    {"FastResponse", [] { return tp::toFastResponseAck(); }, 4, "08 04 2A 00"},
    {"Logout", [] { return tp::toLogoutReq(); }, 45, "08 2D F2 02 00"},
    {"LoginEventAck", [] { return tp::toLoginEventAck(); }, 46, "08 2E FA 02 00"},
    {"HeartBeatAckWithoutChallenge", [] { return tp::toHeartBeatAck(std::nullopt, nullptr); }, 6, "08 06 3A 00"},
    {"HeartBeatAckWithChallenge",
     [] { return tp::toHeartBeatAck(std::string("c"), [](std::string_view) { return sixteenBytes(); }); }, 6,
     "08 06 3A 12 1A 10 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66"},
    {"MyInfoReq", [] { return tp::toMyInfoReq(); }, 9, "08 09 52 00"},
    {"BindMobileQuery", [] { return tp::toImGetBindMobileReq(); }, 195, "08 C3 01 A2 0C 00"},
    {"ClientConfig", [] { return tp::toClientConfigReq(false, true, true); }, 241,
     "08 F1 01 92 0F 06 08 00 10 01 18 01"},
    {"PushIdEmpty", [] { return tp::toUpdatePushIdEvent(""); }, 238, "08 EE 01 82 0F 04 0A 00 10 00"},
    {"StatisticsCtp300", [] { return tp::toUploadStatistics(Value{{"ctp", 300}}); }, 239,
     "08 EF 01 FA 0E 07 0A 05 0A 00 10 AC 02"},
    {"Login", [] { return tp::toLoginReq("abc", "secret", "0011aabbccdd", false, kWifi); }, 7, nullptr},
    {"GuestLogin", [] { return tp::toGuestLoginReq("0011aabbccdd", kCellular); }, 228, nullptr},
    {"PhoneVerifyBeforeLogin", [] { return tp::toImPhoneVerifyReq("13800000000", tp::VerifyOp{0}); }, 80,
     "08 50 8A 05 12 0A 0B 31 33 38 30 30 30 30 30 30 30 30 12 01 30 18 00"},
    {"PhoneVerify", [] { return tp::toImPhoneVerifyReq("13800000000", 1); }, 80,
     "08 50 8A 05 0F 0A 0B 31 33 38 30 30 30 30 30 30 30 30 18 01"},
    {"ProfileUpdate", [] { return tp::toImUpdateMyInfoReq(OwnProfile{}); }, 89, nullptr},
    {"ChangePassword", [] { return tp::toChangePasswordReq("x", "1", "verify", 5); }, 137, nullptr},
    {"ResetPassword", [] { return tp::toResetPasswordReq("p", "1", "123456", 5); }, 137, nullptr},
    {"Register", [] { return tp::toRegisterReq("1", "2", "3"); }, 139, nullptr},
    {"LastLogout", [] { return tp::toLastLogoutQueryReq(std::vector<std::int32_t>{1}); }, 201, nullptr},
    {"SubscribeApp", [] { return tp::toSubscribeChannelApp(1); }, 221, nullptr},
    {"QueryUserPass", [] { return tp::toQueryUserPassReq(1, "10001", "mac"); }, 236, nullptr},
};

TEST(RequestBuildersTest, EachBuildsItsKindWithExactlyItsField) {
  for (const BuilderCase& c : kBuilders) {
    LogCapture log;
    const std::string bytes = c.build();
    if (c.expectedHex != nullptr) {
      EXPECT_EQ(toHex(bytes), toHex(fromHex(c.expectedHex))) << c.name;
    }
    auto parsed = ZProtoCodec::parse(bytes);
    ASSERT_TRUE(parsed.ok()) << c.name;
    const pb::ZProto& envelope = parsed.value();
    EXPECT_EQ(envelope.uri(), c.uri) << c.name;
    EXPECT_FALSE(envelope.has_needfastresponse()) << c.name;
    int present = 0;
    for (const ZProtoField& field : ZProtoFields::all()) present += field.has(envelope);
    EXPECT_EQ(present, 1) << c.name;
    EXPECT_NE(ZProtoFields::messageOfKind(envelope), nullptr) << c.name;
    EXPECT_TRUE(envelope.unknown_fields().empty()) << c.name;
    EXPECT_EQ(c.build(), bytes) << c.name << " is not repeatable";

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[0].text, "send uri " + std::string(UriNameUtils::getUriName(c.uri)));
    EXPECT_EQ(lines[0].module, ProtocolLog::kModuleUserList);
    EXPECT_EQ(lines[0].level, ProtocolLog::kLevelInfo);
  }
}

TEST(RequestBuildersTest, TheKindIsLoggedOnceAndSetWhereItIsSet) {
  LogCapture log;
  pb::ZProto envelope;
  Utils::setDebugUri(envelope, pb::ZProto_TypeHeartBeatAck);
  EXPECT_EQ(envelope.uri(), pb::ZProto_TypeHeartBeatAck);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "send uri " + std::string(UriNameUtils::getUriName(pb::ZProto_TypeHeartBeatAck)));
  EXPECT_EQ(lines[0].module, ProtocolLog::kModuleUserList);
}

TEST(RequestBuildersTest, KeyExchangeIs73Bytes) {
  std::string modulus(64, '\x5A');
  std::string bytes = tp::toExchangeKeyReq(std::string(1, '\x03'), modulus);
  ASSERT_EQ(bytes.size(), 73u);
  EXPECT_EQ(bytes.substr(0, 9), fromHex("08 01 12 45 0A 01 03 12 40"));
  EXPECT_EQ(bytes.substr(9), modulus);
}

std::vector<int> fieldNumbers(const google::protobuf::MessageLite& message) {
  // Walks the top-level keys of a message whose fields are all varint, fixed32 or length-delimited.
  std::vector<int> numbers;
  std::string bytes = message.SerializePartialAsString();
  std::size_t i = 0;
  auto varint = [&] {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      auto b = static_cast<unsigned char>(bytes[i++]);
      value |= std::uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return value;
    }
  };
  while (i < bytes.size()) {
    std::uint64_t key = varint();
    numbers.push_back(static_cast<int>(key >> 3));
    switch (key & 7) {
      case 0: varint(); break;
      case 5: i += 4; break;
      case 2: i += varint(); break;
    }
  }
  return numbers;
}

TEST(RequestBuildersTest, LoginCarriesTheDigestAndTheClientsFields) {
  LogCapture log;
  auto wifi = ZProtoCodec::parse(tp::toLoginReq("abc", "secret", "0011aabbccdd", false, kWifi));
  ASSERT_TRUE(wifi.ok());
  const pb::LoginReq& login = wifi.value().loginreq();
  EXPECT_EQ(fieldNumbers(login), (std::vector<int>{1, 2, 3, 7, 9, 10, 12, 14, 15, 16}));
  EXPECT_EQ(login.name(), "abc");
  EXPECT_EQ(login.password(), "e5e9fa1ba31ecd1ae84f75caaa474f3a663f05f4");
  EXPECT_EQ(login.imei(), "0011aabbccdd");
  EXPECT_EQ(login.from(), "zorvamip,w");
  EXPECT_EQ(login.version(), "proxy_proto_5_0");
  EXPECT_TRUE(login.has_ignorebuddylist());
  EXPECT_FALSE(login.ignorebuddylist());
  EXPECT_EQ(login.clientversion(), "1.2.3");
  EXPECT_NE(login.SerializeAsString().find(fromHex("3D C0 A8 01 05")), std::string::npos);
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("secret"), std::string::npos);

  for (int netType : {0, 2}) {
    auto other = ZProtoCodec::parse(tp::toLoginReq("abc", "secret", "m", true, {netType, 0, ""}));
    EXPECT_EQ(other.value().loginreq().from(), "zorvamip,2");
  }
}

TEST(RequestBuildersTest, GuestLoginSetsAllButClientVariant) {
  auto guest = ZProtoCodec::parse(tp::toGuestLoginReq("mac", kWifi));
  ASSERT_TRUE(guest.ok());
  EXPECT_EQ(fieldNumbers(guest.value().guestloginreq()), (std::vector<int>{1, 2, 3, 4, 6, 7}));
  EXPECT_EQ(guest.value().guestloginreq().from(), "zorvamip,w");
}

TEST(RequestBuildersTest, TheTestSystemMessageIsNeverMade) {
  LogCapture log;
  EXPECT_FALSE(tp::toTestSystemMessage().has_value());
  EXPECT_TRUE(log.lines().empty());
}

TEST(RequestBuildersTest, PasswordDigestCoversTheUtf16LengthOfTheText) {
  EXPECT_EQ(PasswordDigest::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // "é" is one UTF-16 unit, so only its first UTF-8 byte is digested.
  EXPECT_EQ(PasswordDigest::sha1Hex("\xC3\xA9"), "8bf7b464aaa2c2b536aa1d76a1297c19155f5603");
}

TEST(RequestBuildersTest, AccountRequestVariants) {
  // The two phone verification forms differ in verifyText "0" only.
  auto before = ZProtoCodec::parse(tp::toImPhoneVerifyReq("138", tp::VerifyOp{2})).value().imphoneverifyreq();
  auto during = ZProtoCodec::parse(tp::toImPhoneVerifyReq("138", 2)).value().imphoneverifyreq();
  EXPECT_EQ(before.verifytext(), "0");
  EXPECT_FALSE(during.has_verifytext());
  before.clear_verifytext();
  EXPECT_EQ(before.SerializeAsString(), during.SerializeAsString());
  // An operation outside its set is not sent.
  EXPECT_FALSE(ZProtoCodec::parse(tp::toImPhoneVerifyReq("138", 9)).value().imphoneverifyreq().has_op());

  // Reset with the clear password equals change with its digest.
  EXPECT_EQ(tp::toResetPasswordReq("p4ss", "138", "123456", 0xC0A80105u),
            tp::toChangePasswordReq(PasswordDigest::sha1Hex("p4ss"), "138", "123456",
                                    static_cast<std::int32_t>(0xC0A80105u)));

  auto query = ZProtoCodec::parse(tp::toQueryUserPassReq(-5, "10001", "mac")).value().queryuserpassreq();
  EXPECT_EQ(query.timestamp(), "-5");
  EXPECT_EQ(query.imei(), "mac");
  EXPECT_EQ(query.from(), pb::QueryUserPassReqFrom2);

  std::vector<std::int32_t> uids{5, 7, 5, -1};
  auto logout = ZProtoCodec::parse(tp::toLastLogoutQueryReq(uids)).value().lastlogoutqueryreq();
  EXPECT_EQ(std::vector<std::uint32_t>(logout.uids().begin(), logout.uids().end()),
            (std::vector<std::uint32_t>{5, 7, 5, 0xFFFFFFFFu}));

  auto reg = ZProtoCodec::parse(tp::toRegisterReq("138", "1234", "pw")).value().registerreq();
  EXPECT_EQ(reg.password(), "pw");
  EXPECT_TRUE(reg.has_op());
  EXPECT_FALSE(reg.has_lanip());
}

TEST(RequestBuildersTest, ProfileUpdateSendsEmptyTextsPresent) {
  OwnProfile profile;
  profile.uid = 42;
  profile.gender = 1;
  profile.exp = 9;
  auto request = ZProtoCodec::parse(tp::toImUpdateMyInfoReq(profile)).value().updatemyinforeq();
  const pb::ImUserDetail& detail = request.mydetail();
  EXPECT_TRUE(detail.IsInitialized());
  EXPECT_EQ(detail.imuserinfo().userinfo().uid(), 42u);
  EXPECT_TRUE(detail.imuserinfo().userinfo().has_nickname());
  EXPECT_TRUE(detail.imuserinfo().has_signature());
  EXPECT_FALSE(detail.imuserinfo().has_obsoletestate());
  EXPECT_FALSE(detail.imuserinfo().has_pid());
  EXPECT_EQ(fieldNumbers(detail), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace zorva
