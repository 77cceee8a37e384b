#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/digest/Md5Context.h"

namespace zorva {

class SingleInstanceGuard;

// The MD5 context the heartbeat answer is digested with: the program's one MD5 under the names the
// answer routine uses.
class COutKey {
 public:
  // The padding of the close (0x80, then zeros).
  static constexpr const std::array<std::uint8_t, 64>& pad = Md5Context::kPadding;

  COutKey() { init(); }
  virtual ~COutKey() = default;

  // Starts a new digest.
  void init() { md5_ = Md5Context(); }
  // Folds one 64-byte block into the digest's state (feed counts the length and calls this).
  void process(const std::uint8_t* block) { md5_.transform(block); }
  // A count of 0 or less adds nothing; ignored once finalized.
  void feed(const std::uint8_t* bytes, int count);
  // Pads and closes the digest; later calls do nothing.
  void finalize() { md5_.finish(); }
  // -1 when the output holds fewer than 16 bytes (nothing written); otherwise finalizes when not yet
  // done, writes the 16 digest bytes and returns 0.
  int binary(std::uint8_t* output, std::size_t outputSize);

 private:
  Md5Context md5_;
};

// The answer to the service's heartbeat challenge: a fixed-point DCT mix of the challenge, digested
// with MD5. Fixed bit for bit by the wire protocol.
namespace HeartbeatKey {

inline constexpr std::size_t kAnswerSize = 16;
// Longer challenges are refused: the answer routine's working buffer holds this many bytes.
inline constexpr std::size_t kMaxChallengeSize = 320;

std::int32_t mul32_Q26(std::int32_t a, std::int32_t b);
std::int32_t mul32_Q31(std::int32_t a, std::int32_t b);
std::int32_t mul32_by_16(std::int32_t a, std::int32_t b);

// In-place transforms over 32-bit words (two's complement, wrapping).
void genkey16(std::uint32_t* words, int flag);
void genkey64(std::uint32_t* words);
int genKey16(std::uint32_t* words, std::size_t count);
int genKey64(std::uint32_t* words, std::size_t count);
void split(std::uint32_t* w);
void split_z(std::uint32_t* w);
void merge_in_place_N32(std::uint32_t* w);

// 16 after writing the answer; -1 when the output is shorter than 16 or the input is empty. An input
// longer than 255 bytes is transformed in place. The guard, when given, runs first.
int genKey(std::uint8_t* input, std::size_t length, std::uint8_t* output, std::size_t outputLength,
           SingleInstanceGuard* guard = nullptr);

// The 16-byte answer to a challenge, or nothing for an empty or over-long one.
std::optional<std::string> answerChallenge(std::string_view challenge, SingleInstanceGuard* guard = nullptr);

}  // namespace HeartbeatKey

// The heartbeat answer as the utility layer names it.
using HeartbeatKey::genKey;

namespace Utils {
// The answer the heartbeat acknowledgement carries: the 16 bytes for the challenge, or nothing
// (logged "failed to gen heart beat key") when none can be made, so no stale answer goes out.
std::optional<std::string> genKey(std::string_view challenge, SingleInstanceGuard* guard = nullptr);
}  // namespace Utils

}  // namespace zorva
