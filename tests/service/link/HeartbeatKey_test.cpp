#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/digest/Md5Context.h"
#include "service/link/HeartbeatKey.h"
#include "service/link/SingleInstanceGuard.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/StandardOutputPipe.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

std::string hex(const std::uint8_t* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t k = 0; k < n; ++k) {
    out.push_back(digits[bytes[k] >> 4]);
    out.push_back(digits[bytes[k] & 15]);
  }
  return out;
}

std::string answerHex(std::vector<std::uint8_t> input) {
  std::uint8_t out[16] = {};
  EXPECT_EQ(HeartbeatKey::genKey(input.data(), input.size(), out, sizeof(out)), 16);
  return hex(out, 16);
}

TEST(HeartbeatKeyTest, AnswersTheKnownChallenge) {
  EXPECT_EQ(answerHex({'a', 'b', 'c'}), "5ac5f2def2076a12ae05e9177e449d82");
  EXPECT_EQ(hex(reinterpret_cast<const std::uint8_t*>(HeartbeatKey::answerChallenge("abc")->data()), 16),
            "5ac5f2def2076a12ae05e9177e449d82");
}

// The answer's MD5 context: RFC 1321 digests, a short output refused untouched, non-positive counts
// and bytes after the close ignored, and init starting a fresh digest.
TEST(HeartbeatKeyTest, TheAnswersDigestIsStandardMd5) {
  const auto digestOf = [](std::string_view text) {
    COutKey key;
    key.feed(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<int>(text.size()));
    std::uint8_t out[16] = {};
    EXPECT_EQ(key.binary(out, sizeof(out)), 0);
    return hex(out, 16);
  };
  EXPECT_EQ(digestOf(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(digestOf("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(digestOf(std::string(1000, 'a')), "cabe45dcc9ae5b66ba86600cca6b8ba8");

  COutKey key;
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  key.feed(abc, 0);
  key.feed(abc, -5);
  std::uint8_t shortOut[15];
  std::fill(std::begin(shortOut), std::end(shortOut), 0xEE);
  EXPECT_EQ(key.binary(shortOut, sizeof(shortOut)), -1);
  EXPECT_EQ(hex(shortOut, 15), std::string(30, 'e')) << "a refused output is left as it was";
  key.feed(abc, 3);
  key.finalize();
  key.finalize();
  key.feed(abc, 3);  // after the close: ignored
  std::uint8_t out[16] = {};
  EXPECT_EQ(key.binary(out, sizeof(out)), 0);
  EXPECT_EQ(hex(out, 16), "900150983cd24fb0d6963f7d28e17f72");
  key.init();
  EXPECT_EQ(key.binary(out, sizeof(out)), 0);
  EXPECT_EQ(hex(out, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(HeartbeatKeyTest, LengthRules) {
  std::uint8_t out[16] = {};
  std::uint8_t in[4] = {1, 2, 3, 4};
  EXPECT_EQ(HeartbeatKey::genKey(in, 4, out, 15), -1);
  EXPECT_EQ(HeartbeatKey::genKey(in, 0, out, 16), -1);

  std::vector<std::uint8_t> input(300);
  std::mt19937 random(5);
  for (auto& b : input) b = static_cast<std::uint8_t>(random());

  // 255 bytes repeat to 256: the same answer as the explicitly repeated 256 bytes.
  std::vector<std::uint8_t> short255(input.begin(), input.begin() + 255);
  std::vector<std::uint8_t> repeated = short255;
  repeated.push_back(short255[0]);
  const std::vector<std::uint8_t> before255 = short255;
  EXPECT_EQ(answerHex(short255), answerHex(repeated));

  // 256 bytes are transformed in place and the answer is the MD5 of the transformed buffer.
  std::vector<std::uint8_t> buffer = repeated;
  std::uint8_t answer[16];
  ASSERT_EQ(HeartbeatKey::genKey(buffer.data(), buffer.size(), answer, 16), 16);
  EXPECT_NE(buffer, repeated);
  Md5Context md5;
  md5.add(buffer.data(), buffer.size());
  md5.finish();
  EXPECT_EQ(hex(answer, 16), md5.hex());

  // 258 bytes: the last two take no part.
  std::vector<std::uint8_t> a(input.begin(), input.begin() + 258), b = a;
  b[256] ^= 0xFF;
  b[257] ^= 0xFF;
  EXPECT_EQ(answerHex(a), answerHex(b));

  // 300 bytes: words 64-74 are digested unchanged.
  std::vector<std::uint8_t> long300 = input;
  ASSERT_EQ(HeartbeatKey::genKey(long300.data(), long300.size(), answer, 16), 16);
  EXPECT_TRUE(std::equal(long300.begin() + 256, long300.end(), input.begin() + 256));
}

TEST(HeartbeatKeyTest, FlagChangesOnlyTheOddOutputs) {
  std::uint32_t x0[16], x1[16];
  for (int k = 0; k < 16; ++k) x0[k] = x1[k] = static_cast<std::uint32_t>(k * 7919 + 13);
  HeartbeatKey::genkey16(x0, 0);
  HeartbeatKey::genkey16(x1, 1);
  for (int k = 0; k < 16; k += 2) EXPECT_EQ(x0[k], x1[k]);
  EXPECT_NE(x0[1], x1[1]);
}

TEST(HeartbeatKeyTest, RefusesEmptyAndOverLongChallenges) {
  EXPECT_FALSE(HeartbeatKey::answerChallenge(""));
  EXPECT_FALSE(HeartbeatKey::answerChallenge(std::string(HeartbeatKey::kMaxChallengeSize + 1, 'x')));
  EXPECT_TRUE(HeartbeatKey::answerChallenge(std::string(HeartbeatKey::kMaxChallengeSize, 'x')));
}

TEST(HeartbeatKeyTest, TheUtilityAnswerIsTheAnswerOrNothing) {
  const std::string challenge(40, 'c');
  EXPECT_EQ(Utils::genKey(challenge), HeartbeatKey::answerChallenge(challenge));
  EXPECT_EQ(Utils::genKey(challenge)->size(), HeartbeatKey::kAnswerSize);
  EXPECT_FALSE(Utils::genKey("")) << "no stale answer for a challenge that cannot be answered";
  EXPECT_FALSE(Utils::genKey(std::string(HeartbeatKey::kMaxChallengeSize + 1, 'x')));
}

TEST(SingleInstanceGuardTest, ClaimsTheFirstFreePortOnceAndGoesOnWhenAllAreTaken) {
  test::StandardOutputPipe output;  // the answers' lines, kept out of the test's own output
  // A port held by another "process" of the host.
  SingleInstanceGuard holder({0});
  ASSERT_EQ(holder.createMutextSock(0), 0);
  ASSERT_EQ(holder.isMultiInstance(), 0);

  // Port 0 always binds (an ephemeral port): the guard claims it once and keeps it.
  SingleInstanceGuard free({0});
  free.check();
  EXPECT_EQ(free.runs(), 1);
  EXPECT_EQ(free.isMultiInstance(), 0);

  // Every port taken: the answer says so, and the check only logs it (this test goes on).
  SingleInstanceGuard blocked(std::vector<std::uint16_t>{});  // no port to claim (GCC finds "{}" ambiguous)
  EXPECT_EQ(blocked.isMultiInstance(), 1);
  blocked.check();
  EXPECT_EQ(blocked.heldPort(), 0);
}

// The claim is a real bind, held for the guard's life: while a guard holds a port neither another
// guard nor any other socket binds it, and the port is free again once the guard is gone.
TEST(SingleInstanceGuardTest, AClaimedPortStaysBoundUntilTheGuardEnds) {
  const auto bindsTo = [](std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
  };
  // A port that is free now: the one the system gives for port 0.
  std::uint16_t port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
    ::close(fd);
  }
  test::StandardOutputPipe output;
  {
    SingleInstanceGuard first({port});
    ASSERT_EQ(first.isMultiInstance(), 0);
    EXPECT_EQ(first.heldPort(), port);
    EXPECT_FALSE(bindsTo(port)) << "the guard holds its port";
    SingleInstanceGuard second({port});
    EXPECT_EQ(second.isMultiInstance(), 1) << "a second client finds the port taken";
  }
  EXPECT_TRUE(bindsTo(port)) << "the port is let go with the guard";
}

// The guard's answer is a line of the program's standard output: neither the log file nor the
// logger's console (standard error) gets it.
TEST(SingleInstanceGuardTest, TheAnswerIsAStandardOutputLineOnly) {
  test::TempDir dir;
  test::ConsoleAndFile log(dir.path());
  test::StandardOutputPipe output;
  ASSERT_TRUE(output.open());
  SingleInstanceGuard free({0});
  SingleInstanceGuard blocked(std::vector<std::uint16_t>{});
  EXPECT_EQ(free.isMultiInstance(), 0);
  EXPECT_EQ(blocked.isMultiInstance(), 1);
  EXPECT_EQ(output.drain(), "Is multiinstance = 0\nIs multiinstance = 1\n");
  EXPECT_EQ(log.traces(), "");
  EXPECT_EQ(log.file().find("multiinstance"), std::string::npos) << log.file();
}

// The ports are claimed in their order until one binds; a held port is kept and later answers claim
// nothing, while a guard that got none tries them all again.
TEST(SingleInstanceGuardTest, ClaimsInOrderUntilOneBindsAndThenNeverAgain) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> taken;
    std::vector<std::uint16_t> firstClaims;
    int answer;
    std::uint16_t held;
    std::vector<std::uint16_t> secondClaims;
  };
  const Case cases[] = {
      {"all free", {}, {6}, 0, 6, {}},
      {"6 taken", {6}, {6, 25637}, 0, 25637, {}},
      {"6 and 25637 taken", {6, 25637}, {6, 25637, 528}, 0, 528, {}},
      {"all taken", {6, 25637, 528}, {6, 25637, 528}, 1, 0, {6, 25637, 528}},
  };
  test::StandardOutputPipe output;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint16_t> claims;
    SingleInstanceGuard guard({SingleInstanceGuard::kClaimOrder.begin(), SingleInstanceGuard::kClaimOrder.end()},
                              [&](std::uint16_t port) {
                                claims.push_back(port);
                                return std::find(row.taken.begin(), row.taken.end(), port) == row.taken.end() ? 0 : -1;
                              });
    EXPECT_EQ(guard.isMultiInstance(), row.answer);
    EXPECT_EQ(claims, row.firstClaims);
    EXPECT_EQ(guard.heldPort(), row.held);
    claims.clear();
    EXPECT_EQ(guard.isMultiInstance(), row.answer);
    EXPECT_EQ(claims, row.secondClaims);
  }
}

// An answer that cannot be written runs no guard: no port is claimed.
TEST(SingleInstanceGuardTest, AShortOutputClaimsNoPort) {
  int claims = 0;
  SingleInstanceGuard guard(std::vector<std::uint16_t>{6}, [&](std::uint16_t) {
    ++claims;
    return 0;
  });
  std::uint8_t input[3] = {'a', 'b', 'c'};
  std::uint8_t out[16] = {};
  EXPECT_EQ(HeartbeatKey::genKey(input, sizeof input, out, 15, &guard), -1);
  EXPECT_EQ(claims, 0);
  EXPECT_EQ(guard.runs(), 0);
  test::StandardOutputPipe output;
  EXPECT_EQ(HeartbeatKey::genKey(input, sizeof input, out, 16, &guard), 16);
  EXPECT_EQ(claims, 1);
  EXPECT_EQ(hex(out, 16), "5ac5f2def2076a12ae05e9177e449d82");
}

}  // namespace
}  // namespace zorva
