#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The media link's ciphers: the process-wide RSA key (512 bits, public exponent 3) whose public
// half the proxy seals the link key to, and one RC4 state per direction of the TCP link that
// runs on over every byte of the link once keyed. The key material is never logged.
namespace zorva::media {

class link_rc4 {
 public:
  link_rc4();
  ~link_rc4();
  link_rc4(const link_rc4&) = delete;
  link_rc4& operator=(const link_rc4&) = delete;

  void set_key(const std::string& key);
  void clear();
  bool keyed() const { return keyed_; }
  // Encrypts or decrypts in place with the next bytes of this direction's key stream.
  void apply(std::uint8_t* data, std::size_t length);

 private:
  struct state;
  std::unique_ptr<state> state_;
  bool keyed_ = false;
};

class static_rsa {
 public:
  // The process's key, made on first use; nullptr when it cannot be made.
  static const static_rsa* instance();
  ~static_rsa();

  const std::string& modulus() const { return modulus_; }    // big-endian bytes
  const std::string& exponent() const { return exponent_; }  // big-endian bytes (3)
  // Opens a key sealed with PKCS#1 v1.5 padding to the public half; nullopt when it does not open.
  std::optional<std::string> open(const std::string& sealed) const;

 private:
  static_rsa() = default;
  void* key_ = nullptr;  // EVP_PKEY
  std::string modulus_, exponent_;
};

}  // namespace zorva::media
