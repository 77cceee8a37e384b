#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The media proxy's own reading and writing of the media link's messages: a 10-byte header
// (length, (number << 8) | service, result code) and little-endian positional bodies, and the
// compact voice packet whose first word has its top bit set.
namespace zorva::mediapeer {

using Bytes = std::vector<std::uint8_t>;

class Writer {
 public:
  Writer& u8(std::uint8_t v);
  Writer& u16(std::uint16_t v);
  Writer& u32(std::uint32_t v);
  Writer& u64(std::uint64_t v);
  Writer& raw(const std::string& s);
  Writer& str16(const std::string& s);  // u16 count, then the bytes
  Writer& str32(const std::string& s);  // u32 count, then the bytes
  Bytes& bytes() { return out_; }
  // A full message: header, then the body written so far.
  Bytes message(std::uint32_t number, std::uint16_t result = 200, std::uint32_t service = 2) const;

 private:
  Bytes out_;
};

// A reader whose every read says whether the bytes were there; after a failed read it stays failed.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  std::optional<std::uint32_t> u8();
  std::optional<std::uint32_t> u16();
  std::optional<std::uint32_t> u32();
  std::optional<std::uint64_t> u64();
  std::optional<std::string> raw(std::size_t n);
  std::optional<std::string> str16();
  std::optional<std::string> str32();
  std::size_t left() const { return left_; }

 private:
  std::optional<std::uint64_t> le(std::size_t n);
  const std::uint8_t* data_;
  std::size_t left_;
};

// A full message split into its header and body; nullopt when shorter than the header.
struct Message {
  std::uint32_t length = 0;
  std::uint32_t number = 0;
  std::uint32_t service = 0;
  std::uint16_t result = 0;
  std::string body;
};
std::optional<Message> read_message(const Bytes& packet);

// The client's compact voice packet (uri 1) and the proxy's (uri 2, with the speaker's uid).
struct CompactVoice {
  std::uint32_t uri = 1;
  bool packing_one = false;
  std::uint32_t seq = 0, stamp = 0, ssid = 0, uid = 0;
  std::uint8_t turn = 0, payload_type = 0;
  std::uint32_t frame_seq = 0;
  std::uint32_t frame_count = 0;
  std::string frames;  // index bytes and frames as they travel
};
std::optional<CompactVoice> read_client_compact(const Bytes& packet);
Bytes write_proxy_compact(const CompactVoice& voice);

}  // namespace zorva::mediapeer
