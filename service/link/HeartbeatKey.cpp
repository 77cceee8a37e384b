#include "service/link/HeartbeatKey.h"

#include <array>

#include "foundation/digest/Md5Context.h"
#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "service/link/SingleInstanceGuard.h"

namespace zorva {

void COutKey::feed(const std::uint8_t* bytes, int count) {
  if (count <= 0) return;
  md5_.add(bytes, static_cast<std::size_t>(count));
}

int COutKey::binary(std::uint8_t* output, std::size_t outputSize) {
  if (outputSize < 16) return -1;
  md5_.finish();
  for (std::size_t k = 0; k < 16; ++k) output[k] = md5_.digestBytes()[k];
  return 0;
}

}  // namespace zorva

namespace zorva::HeartbeatKey {

namespace {

using u32 = std::uint32_t;

constexpr std::array<std::int32_t, 48> kT = {
    1074065280, 1076659072, 1081878016, 1089785984, 1100481152, 1114098816, 1130816128, 1150857600,
    1174502656, 1202096512, 1234062592, 1270920576, 1313309440, 1362017792, 1418025984, 1482562816,
    1557184512, 1643886208, 1745264512, 1864756096, 62718844,   68075784,   74629864,   82801112,
    93233936,   106969672,  125807376,  153145792,  196268496,  274113600,  456122208,  1367267840,
    33594900,   33921580,   34591084,   35637664,   37118176,   39120104,   41775544,   45285620,
    49964984,   56327800,   65267948,   78479784,   99600600,   138095344,  228680736,  683839872};

std::int32_t s(u32 v) { return static_cast<std::int32_t>(v); }
u32 by16(u32 a, std::int32_t b) { return static_cast<u32>(mul32_by_16(s(a), b)); }
u32 q31(u32 a, std::int32_t b) { return static_cast<u32>(mul32_Q31(s(a), b)); }
u32 q26(u32 a, std::int32_t b) { return static_cast<u32>(mul32_Q26(s(a), b)); }
u32 half(u32 v) { return static_cast<u32>(s(v) >> 1); }

}  // namespace

std::int32_t mul32_Q26(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint64_t>((static_cast<std::int64_t>(a) * b) >> 26));
}

std::int32_t mul32_Q31(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 32);
}

std::int32_t mul32_by_16(std::int32_t a, std::int32_t b) {
  const auto shifted = static_cast<std::int32_t>(static_cast<u32>(b) << 16);
  return mul32_Q31(a, shifted);
}

void genkey16(u32* x, int flag) {
  const u32 a0 = by16(x[0] - x[15], 16463), b0 = x[0] + x[15];
  const u32 a7 = q31((x[7] - x[8]) << 3, 1369329152), b7 = x[7] + x[8];
  const u32 c0 = b0 + b7, c7 = by16(b0 - b7, 16705);
  const u32 a1 = by16(x[1] - x[14], 17121), b1 = x[1] + x[14];
  const u32 a6 = by16((x[6] - x[9]) << 1, 28221), b6 = x[6] + x[9];
  const u32 c1 = b1 + b6, c6 = by16(b1 - b6, 19705);
  const u32 a2 = by16(x[2] - x[13], 18578), b2 = x[2] + x[13];
  const u32 a5 = by16((x[5] - x[10]) << 1, 17378), b5 = x[5] + x[10];
  const u32 c2 = b2 + b5, c5 = by16(b2 - b5, 29490);
  const u32 a3 = by16(x[3] - x[12], 21195), b3 = x[3] + x[12];
  const u32 a4 = by16(x[4] - x[11], 25826), b4 = x[4] + x[11];
  const u32 c3 = b3 + b4, c4 = q31((b3 - b4) << 2, 1375954816);

  u32 y[16];
  const u32 g = c0 + c3, d3 = by16(c0 - c3, 17734), d2 = by16((c1 - c2) << 1, 21407), h = c1 + c2;
  y[0] = half(g) + half(h);
  y[8] = by16(g - h, 23170);
  y[12] = by16((d3 - d2) << 1, 23170);
  y[4] = d3 + d2 + y[12];

  u32 p = by16((c7 - c4) << 1, 17734);
  u32 q = q31((c6 - c5) << 2, 1402911360);
  y[10] = by16(((c7 + c4) - (c6 + c5)) << 1, 23170);
  y[14] = by16((p - q) << 1, 23170);
  const u32 r = y[14] + q + p;
  y[2] = c7 + c4 + c6 + c5 + r;
  y[6] = y[10] + r;
  y[10] = y[10] + y[14];

  u32 s0 = a0 + a7, u0 = by16((a0 - a7) << 1, 16705);
  u32 s1 = a1 + a6, u1 = by16((a1 - a6) << 1, 19705);
  u32 s2 = a2 + a5, u2 = by16((a2 - a5) << 1, 29490);
  u32 s3 = a3 + a4, u3 = q31((a3 - a4) << 3, 1375954816);
  if (flag == 0) {
    for (u32* v : {&s0, &s1, &s2, &s3, &u0, &u1, &u2, &u3}) *v = 0u - *v;
  }

  p = by16((s0 - s3) << 1, 17734);
  q = q31((s1 - s2) << 2, 1402911360);
  y[9] = q31(((s0 + s3) - (s1 + s2)) << 1, 1518500224);
  y[1] = s0 + s3 + s1 + s2;
  y[13] = q31((p - q) << 1, 1518500224);
  y[5] = p + q + y[13];
  p = by16((u0 - u3) << 1, 17734);
  q = q31((u1 - u2) << 2, 1402911360);
  y[11] = q31(((u0 + u3) - (u1 + u2)) << 1, 1518500224);
  y[3] = u0 + u3 + u1 + u2;
  y[15] = q31((p - q) << 1, 1518500224);
  y[7] = p + q + y[15];

  y[3] += y[7];
  y[7] += y[11];
  y[11] += y[15];
  y[1] += y[3];
  y[3] += y[5];
  y[5] += y[7];
  y[7] += y[9];
  y[9] += y[11];
  y[11] += y[13];
  y[13] += y[15];
  for (int k = 0; k < 16; ++k) x[k] = y[k];
}

void split(u32* w) {
  for (int k = 0; k < 16; ++k) {
    const u32 a = w[15 - k], b = w[16 + k];
    w[15 - k] = a + b;
    w[16 + k] = q26(a - b, kT[47 - k]);
  }
}

void split_z(u32* w) {
  for (int k = 0; k < 16; ++k) {
    const u32 a = w[31 - k], b = w[k];
    w[k] = a + b;
    w[31 - k] = q26(a - b, kT[32 + k]);
  }
}

void merge_in_place_N32(u32* w) {
  u32 out[32];
  for (int k = 0; k < 16; ++k) out[2 * k] = w[k];
  for (int k = 0; k < 15; ++k) out[2 * k + 1] = w[16 + k] + w[17 + k];
  out[31] = w[31];
  for (int k = 0; k < 32; ++k) w[k] = out[k];
}

void genkey64(u32* x) {
  for (int i = 0; i < 32; ++i) {
    const u32 a = x[31 - i], b = x[32 + i];
    x[31 - i] = a + b;
    x[32 + i] = i < 12 ? q26(a - b, kT[31 - i]) : q31(a - b, kT[31 - i]) << 1;
  }
  split(x);
  genkey16(x + 16, 0);
  genkey16(x, 1);
  merge_in_place_N32(x);
  split_z(x + 32);
  genkey16(x + 32, 1);
  genkey16(x + 48, 0);
  merge_in_place_N32(x + 32);
  u32 e[33], o[33];
  for (int k = 0; k < 32; ++k) {
    e[k] = x[k];
    o[k] = x[32 + k];
  }
  e[32] = o[32] = 0;
  for (int k = 0; k < 32; ++k) {
    x[2 * k] = e[k] + o[k] + o[k + 1];
    x[2 * k + 1] = e[k + 1] + o[k] + o[k + 1];
  }
}

int genKey16(u32* words, std::size_t count) {
  if (count < 16) return -1;
  genkey16(words, 1);
  return 0;
}

int genKey64(u32* words, std::size_t count) {
  if (count < 64) return -1;
  genkey64(words);
  return 0;
}

int genKey(std::uint8_t* input, std::size_t length, std::uint8_t* output, std::size_t outputLength,
           SingleInstanceGuard* guard) {
  if (output == nullptr || outputLength < kAnswerSize) return -1;
  if (input == nullptr || length == 0) return -1;
  if (guard != nullptr) guard->check();

  // Short inputs are repeated into this stack buffer; longer ones are worked on where they are.
  // Nothing is allocated: each 64-word block is read into a stack array (the caller's bytes need not
  // be aligned for words), transformed and written back.
  std::array<std::uint8_t, 256> expanded{};
  std::uint8_t* bytes = input;
  if (length <= 255) {
    for (std::size_t i = 0; i < expanded.size(); ++i) expanded[i] = input[i % length];
    bytes = expanded.data();
    length = expanded.size();
  }
  const std::size_t wordCount = length / 4;
  std::array<u32, 64> words;
  for (std::size_t k = 0; k + 64 <= wordCount; k += 64) {
    std::uint8_t* block = bytes + 4 * k;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const std::uint8_t* b = block + 4 * w;
      words[w] = u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24;
    }
    for (std::size_t part = 0; part < 64; part += 16) genKey16(words.data() + part, 16);
    genKey64(words.data(), words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
      for (int shift = 0; shift < 4; ++shift) block[4 * w + shift] = static_cast<std::uint8_t>(words[w] >> (8 * shift));
    }
  }
  COutKey md5;
  md5.feed(bytes, static_cast<int>(4 * wordCount));
  md5.binary(output, kAnswerSize);
  return static_cast<int>(kAnswerSize);
}

std::optional<std::string> answerChallenge(std::string_view challenge, SingleInstanceGuard* guard) {
  if (challenge.empty() || challenge.size() > kMaxChallengeSize) return std::nullopt;
  std::array<std::uint8_t, kMaxChallengeSize> buffer{};
  for (std::size_t k = 0; k < challenge.size(); ++k) buffer[k] = static_cast<std::uint8_t>(challenge[k]);
  std::array<std::uint8_t, kAnswerSize> answer{};
  if (genKey(buffer.data(), challenge.size(), answer.data(), answer.size(), guard) != 16) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(answer.data()), answer.size());
}

}  // namespace zorva::HeartbeatKey

namespace zorva::Utils {

std::optional<std::string> genKey(std::string_view challenge, SingleInstanceGuard* guard) {
  auto answer = HeartbeatKey::answerChallenge(challenge, guard);
  if (!answer) log(LogModule::kService, LogLevel::kError, "failed to gen heart beat key");
  return answer;
}

}  // namespace zorva::Utils
