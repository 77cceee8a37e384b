#include "foundation/digest/Digest.h"

#include <openssl/evp.h>

#include <fstream>

#include "foundation/digest/Md5Context.h"
#include "platform/Text.h"

namespace zorva::Utils {
namespace {

// The bytes a text digest covers (see the header).
std::string_view digestedBytes(std::string_view text) {
  return text.substr(0, std::min(text.size(), text::utf16Length(text)));
}

}  // namespace

std::string getSHA1Hashed(std::string_view text) {
  const std::string_view bytes = digestedBytes(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0f]);
  }
  return hex;
}

std::optional<std::string> strMd5(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string_view bytes = digestedBytes(text);
  Md5Context context;
  context.add(bytes.data(), bytes.size());
  context.finish();
  return context.hex();
}

std::optional<std::string> fileMd5(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  constexpr std::size_t kPieceSize = 8192;
  Md5Context context;
  std::ifstream file(path, std::ios::binary);
  if (file) {
    char piece[kPieceSize];
    std::streamsize got = 0;
    do {
      file.read(piece, kPieceSize);
      got = file.gcount();
      context.add(piece, static_cast<std::size_t>(got));
    } while (got == static_cast<std::streamsize>(kPieceSize));
  }
  context.finish();
  return context.hex();
}

}  // namespace zorva::Utils
