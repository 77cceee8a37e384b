#include "platform/KeyedArchive.h"

#include <zlib.h>

#include <cstdint>

#include "platform/Files.h"

namespace zorva::KeyedArchive {

namespace {

constexpr std::string_view kMagic = "ZKA1";
constexpr std::size_t kHeaderSize = 12;  // magic, payload length, CRC-32

void putU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(std::string_view in, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

std::uint32_t crcOf(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::string encode(const Value& root) {
  std::vector<std::uint8_t> payload = Value::to_cbor(root);
  std::string_view body(reinterpret_cast<const char*>(payload.data()), payload.size());
  std::string out(kMagic);
  putU32(out, static_cast<std::uint32_t>(body.size()));
  putU32(out, crcOf(body));
  out.append(body);
  return out;
}

std::optional<Value> decode(std::string_view archive) {
  if (archive.size() < kHeaderSize || archive.substr(0, 4) != kMagic) return std::nullopt;
  std::uint32_t length = getU32(archive, 4);
  if (archive.size() - kHeaderSize != length) return std::nullopt;
  std::string_view body = archive.substr(kHeaderSize);
  if (crcOf(body) != getU32(archive, 8)) return std::nullopt;
  Value root = Value::from_cbor(body.begin(), body.end(), true, false);
  if (root.is_discarded()) return std::nullopt;
  return root;
}

bool archiveRootObject(const Value& root, const std::filesystem::path& file) {
  return files::writeAtomically(file, encode(root));
}

std::optional<Value> unarchiveObjectWithFile(const std::filesystem::path& file) {
  auto bytes = files::read(file);
  if (!bytes) return std::nullopt;
  return decode(*bytes);
}

}  // namespace zorva::KeyedArchive
