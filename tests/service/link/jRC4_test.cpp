#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "service/link/jRC4.h"

namespace zorva {
namespace {

std::vector<std::uint8_t> fromHex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(k, 2)), nullptr, 16)));
  return out;
}

struct KeystreamCase {
  const char* keyHex;
  std::size_t offset;
  const char* expectedHex;
};

// RFC 6229 key streams at offsets 0 and 16, and across the 256/1536 boundaries.
TEST(jRC4Test, MatchesRfc6229KeyStreams) {
  const KeystreamCase cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const auto& c : cases) {
    const auto key = fromHex(c.keyHex);
    jRC4 cipher(key.data(), key.size());
    std::vector<std::uint8_t> stream(c.offset + 16, 0);
    cipher.doFinal(stream.data(), stream.size());
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + static_cast<long>(c.offset), stream.end()), fromHex(c.expectedHex))
        << c.keyHex << " @" << c.offset;
  }
}

TEST(jRC4Test, EncryptsAndDecryptsWithTheSameCall) {
  const std::string key = "Secret";
  std::string text = "Attack at dawn";
  jRC4 encrypt(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  encrypt.doFinal(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), fromHex("45a01f645fc35b383552544b9bf5"));
  jRC4 decrypt(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
  decrypt.doFinal(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(text, "Attack at dawn");
}

// The state runs on across calls: any chunking gives OpenSSL's stream for the whole buffer.
TEST(jRC4Test, AgreesWithOpenSslOverRandomChunkings) {
  std::mt19937 random(6229);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::uint8_t> key(16);
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> data(1 + random() % 5000);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());

    RC4_KEY reference;
    RC4_set_key(&reference, static_cast<int>(key.size()), key.data());
    std::vector<std::uint8_t> expected(data.size());
    RC4(&reference, data.size(), data.data(), expected.data());

    jRC4 cipher(key.data(), key.size());
    std::size_t done = 0;
    while (done < data.size()) {
      const std::size_t chunk = std::min<std::size_t>(data.size() - done, random() % 300);
      cipher.doFinal(data.data() + done, chunk);
      done += chunk;
    }
    ASSERT_EQ(data, expected) << "round " << round;
  }
}

// Key lengths from 1 to 256 bytes, lengths around the eight-byte word and the 256-byte state, and
// the same bytes cut into calls at odd places: always OpenSSL's bytes.
TEST(jRC4Test, AgreesWithOpenSslOnKeyAndLengthTable) {
  const std::size_t keyLengths[] = {1, 5, 7, 16, 32, 256};
  const std::size_t lengths[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 255, 256, 257, 4099, 65537};
  const std::vector<std::size_t> splits[] = {{}, {1}, {3, 7}, {8, 8, 1}, {5, 250, 13}};
  std::mt19937 random(1536);
  for (const std::size_t keyLength : keyLengths) {
    std::vector<std::uint8_t> key(keyLength);
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    for (const std::size_t length : lengths) {
      std::vector<std::uint8_t> data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(random());
      RC4_KEY reference;
      RC4_set_key(&reference, static_cast<int>(key.size()), key.data());
      std::vector<std::uint8_t> expected(length);
      RC4(&reference, length, data.data(), expected.data());
      for (const auto& split : splits) {
        std::vector<std::uint8_t> got = data;
        jRC4 cipher(key.data(), key.size());
        std::size_t done = 0;
        for (const std::size_t cut : split) {
          const std::size_t chunk = std::min(cut, length - done);
          cipher.doFinal(got.data() + done, chunk);
          done += chunk;
        }
        cipher.doFinal(got.data() + done, length - done);
        ASSERT_EQ(got, expected) << "key " << keyLength << " length " << length << " first cut "
                                 << (split.empty() ? 0 : split[0]);
      }
    }
  }
}

// The cipher works a word at a time once i + 1 is a multiple of eight: a first call of every
// length up to two words puts the word rounds at every alignment, across the state's wrap at 256,
// and the stream stays OpenSSL's.
TEST(jRC4Test, AgreesWithOpenSslWhateverTheAlignmentOfTheWordRounds) {
  const std::uint8_t key[] = {0x13, 0x37, 0xc0, 0xde, 0x42};
  std::vector<std::uint8_t> data(2000);
  std::mt19937 random(8);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  RC4_KEY reference;
  RC4_set_key(&reference, sizeof(key), key);
  std::vector<std::uint8_t> expected(data.size());
  RC4(&reference, data.size(), data.data(), expected.data());
  for (std::size_t first = 0; first <= 17; ++first) {
    for (const std::size_t second : {std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{263}, std::size_t{1024}}) {
      std::vector<std::uint8_t> got = data;
      jRC4 cipher(key, sizeof(key));
      cipher.doFinal(got.data(), first);
      cipher.doFinal(got.data() + first, second);
      cipher.doFinal(got.data() + first + second, got.size() - first - second);
      ASSERT_EQ(got, expected) << "first " << first << " second " << second;
    }
  }
}

TEST(jRC4Test, InitRestartsTheStream) {
  const std::uint8_t key[] = {1, 2, 3, 4, 5};
  jRC4 cipher(key, sizeof(key));
  std::uint8_t first[8] = {};
  cipher.doFinal(first, sizeof(first));
  cipher.init(key, sizeof(key));
  std::uint8_t again[8] = {};
  cipher.doFinal(again, sizeof(again));
  EXPECT_EQ(0, std::memcmp(first, again, sizeof(first)));
}

}  // namespace
}  // namespace zorva
