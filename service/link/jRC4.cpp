#include "service/link/jRC4.h"

#include <cstring>
#include <utility>

namespace zorva {

namespace {

// One step of the generator on a 32-bit state: returns the next key-stream byte.
inline std::uint32_t nextByte(std::uint32_t* s, std::uint32_t& i, std::uint32_t& j) {
  i = (i + 1) & 0xff;
  const std::uint32_t a = s[i];
  j = (j + a) & 0xff;
  const std::uint32_t b = s[j];
  s[i] = b;
  s[j] = a;
  return s[(a + b) & 0xff];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr bool kHasGroupLoop = true;

// Eight bytes per round, for i + 1 a multiple of eight, so that the round's eight cells of i lie
// side by side without wrapping. Per step: j += a; b = S[j]; S[j] = a; the next a = S[i + 1] read
// after that store (so the store forwards a when j is i + 1 and no fix-up is needed); S[i] = b;
// the output byte is S[a + b]. Byte-wide adds keep j and a + b within the state without masking,
// and the eight output bytes are gathered into one word by rotation and XORed as one.
// Compilers keep the masking and the state's aliasing in plain C++ and fall well behind this
// sequence on some cores, hence the assembly.
void groupLoop(std::uint32_t* s, std::uint32_t& i, std::uint32_t& j, std::uint8_t*& data, std::size_t rounds) {
  std::uint64_t ii = (i + 1) & 0xff;
  std::uint64_t jj = j;
  std::uint64_t a, b, next, out = 0;
  asm volatile(
      "movl (%[s],%[ii],4), %k[a]\n\t"
      "1:\n\t"
#define ZORVA_RC4_STEP(n, A, B)                  \
  "addb %b[" #A "], %b[jj]\n\t"                  \
  "movl (%[s],%[jj],4), %k[b]\n\t"               \
  "movl %k[" #A "], (%[s],%[jj],4)\n\t"          \
  "movl " #n "*4+4(%[s],%[ii],4), %k[" #B "]\n\t" \
  "rorq $8, %[out]\n\t"                          \
  "movl %k[b], " #n "*4(%[s],%[ii],4)\n\t"       \
  "addb %b[" #A "], %b[b]\n\t"                   \
  "movb (%[s],%[b],4), %b[out]\n\t"
      ZORVA_RC4_STEP(0, a, next) ZORVA_RC4_STEP(1, next, a) ZORVA_RC4_STEP(2, a, next)
      ZORVA_RC4_STEP(3, next, a) ZORVA_RC4_STEP(4, a, next) ZORVA_RC4_STEP(5, next, a)
      ZORVA_RC4_STEP(6, a, next)
#undef ZORVA_RC4_STEP
      // The last step's next cell is i + 8, which wraps at 256: S[i] is stored first, then i moves on.
      "addb %b[next], %b[jj]\n\t"
      "movl (%[s],%[jj],4), %k[b]\n\t"
      "movl %k[next], (%[s],%[jj],4)\n\t"
      "movl %k[b], 28(%[s],%[ii],4)\n\t"
      "addb $8, %b[ii]\n\t"
      "movl (%[s],%[ii],4), %k[a]\n\t"
      "rorq $8, %[out]\n\t"
      "addb %b[next], %b[b]\n\t"
      "movb (%[s],%[b],4), %b[out]\n\t"
      "rorq $8, %[out]\n\t"
      "xorq (%[data]), %[out]\n\t"
      "movq %[out], (%[data])\n\t"
      "addq $8, %[data]\n\t"
      "decq %[rounds]\n\t"
      "jnz 1b\n\t"
      : [ii] "+r"(ii), [jj] "+r"(jj), [a] "=&r"(a), [b] "=&r"(b), [next] "=&r"(next), [out] "+r"(out),
        [data] "+r"(data), [rounds] "+r"(rounds)
      : [s] "r"(s)
      : "memory", "cc");
  i = static_cast<std::uint32_t>((ii - 1) & 0xff);
  j = static_cast<std::uint32_t>(jj & 0xff);
}
#else
constexpr bool kHasGroupLoop = false;
void groupLoop(std::uint32_t*, std::uint32_t&, std::uint32_t&, std::uint8_t*&, std::size_t) {}
#endif

}  // namespace

jRC4::jRC4(const std::uint8_t* key, std::size_t keyLength) { init(key, keyLength); }

void jRC4::init(const std::uint8_t* key, std::size_t keyLength) {
  i_ = 0;
  j_ = 0;
  for (std::size_t k = 0; k < state_.size(); ++k) state_[k] = static_cast<std::uint32_t>(k);
  if (key == nullptr || keyLength == 0) return;
  std::uint32_t t = 0;
  std::size_t n = 0;
  for (std::size_t k = 0; k < state_.size(); ++k) {
    t = (t + state_[k] + key[n]) & 0xff;
    std::swap(state_[k], state_[t]);
    n = (n + 1) % keyLength;
  }
}

// Single steps until i + 1 is a multiple of eight, then eight bytes per round, then single steps
// for the tail: the same stream whatever the lengths of the calls.
void jRC4::doFinal(std::uint8_t* data, std::size_t length) {
  std::uint32_t* const s = state_.data();
  std::uint32_t i = i_;
  std::uint32_t j = j_;
  std::uint8_t* const end = data + length;
  if (kHasGroupLoop) {
    while (data != end && ((i + 1) & 7) != 0) *data++ ^= static_cast<std::uint8_t>(nextByte(s, i, j));
    const std::size_t rounds = static_cast<std::size_t>(end - data) / 8;
    if (rounds != 0) groupLoop(s, i, j, data, rounds);
  }
  while (data != end) *data++ ^= static_cast<std::uint8_t>(nextByte(s, i, j));
  i_ = i;
  j_ = j;
}

}  // namespace zorva
