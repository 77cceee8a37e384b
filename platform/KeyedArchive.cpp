#include "platform/KeyedArchive.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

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

// The CBOR reader recurses once per level, so a payload nested deeper than this is refused before
// it is read (a hostile file could otherwise exhaust the stack).
constexpr std::size_t kMaxDepth = 200;

// Walks the CBOR items without recursion; false when they nest too deep or run past the end.
bool nestingWithinLimit(std::string_view cbor) {
  constexpr std::uint64_t kIndefinite = ~std::uint64_t(0);
  std::vector<std::uint64_t> open;  // items still expected by each open container
  std::size_t at = 0;
  auto finishItem = [&] {
    while (!open.empty() && open.back() != kIndefinite) {
      if (--open.back() > 0) return;
      open.pop_back();
    }
  };
  do {
    if (at >= cbor.size()) return false;
    auto initial = static_cast<unsigned char>(cbor[at++]);
    unsigned major = initial >> 5;
    unsigned info = initial & 31;
    if (initial == 0xFF) {  // the break that closes an indefinite container
      if (open.empty() || open.back() != kIndefinite) return false;
      open.pop_back();
      finishItem();
      continue;
    }
    std::uint64_t argument = info;
    if (info >= 24 && info <= 27) {
      std::size_t width = std::size_t(1) << (info - 24);
      if (cbor.size() - at < width) return false;
      argument = 0;
      for (std::size_t i = 0; i < width; ++i) argument = (argument << 8) | static_cast<unsigned char>(cbor[at++]);
    } else if (info >= 28 && info <= 30) {
      return false;
    }
    bool indefinite = info == 31;
    if (indefinite && (major < 2 || major == 6 || major == 7)) return false;
    std::uint64_t children = 0;
    switch (major) {
      case 2:
      case 3:
        if (indefinite) {
          children = kIndefinite;
        } else {
          if (cbor.size() - at < argument) return false;
          at += static_cast<std::size_t>(argument);
        }
        break;
      case 4:
        children = indefinite ? kIndefinite : argument;
        break;
      case 5:
        if (!indefinite && argument > (kIndefinite - 1) / 2) return false;
        children = indefinite ? kIndefinite : argument * 2;
        break;
      case 6:
        children = 1;
        break;
      default:
        break;
    }
    if (children == 0) {
      finishItem();
    } else {
      open.push_back(children);
      if (open.size() > kMaxDepth) return false;
    }
  } while (!open.empty());
  return at == cbor.size();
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
  if (!nestingWithinLimit(body)) return std::nullopt;
  try {
    // Even with exceptions turned off, the parser throws for some sizes it cannot hold.
    Value root = Value::from_cbor(body.begin(), body.end(), true, false);
    if (root.is_discarded()) return std::nullopt;
    return root;
  } catch (const Value::exception&) {
    return std::nullopt;
  }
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
