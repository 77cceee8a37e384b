#include "tools/mediapeer/PeerWire.h"

namespace zorva::mediapeer {

Writer& Writer::u8(std::uint8_t v) {
  out_.push_back(v);
  return *this;
}
Writer& Writer::u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
Writer& Writer::u32(std::uint32_t v) {
  return u16(static_cast<std::uint16_t>(v & 0xFFFF)).u16(static_cast<std::uint16_t>(v >> 16));
}
Writer& Writer::u64(std::uint64_t v) {
  return u32(static_cast<std::uint32_t>(v & 0xFFFFFFFF)).u32(static_cast<std::uint32_t>(v >> 32));
}
Writer& Writer::raw(const std::string& s) {
  out_.insert(out_.end(), s.begin(), s.end());
  return *this;
}
Writer& Writer::str16(const std::string& s) { return u16(static_cast<std::uint16_t>(s.size())).raw(s); }
Writer& Writer::str32(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())).raw(s); }

Bytes Writer::message(std::uint32_t number, std::uint16_t result, std::uint32_t service) const {
  Writer header;
  header.u32(static_cast<std::uint32_t>(10 + out_.size())).u32(number * 256 + service).u16(result);
  Bytes whole = header.out_;
  whole.insert(whole.end(), out_.begin(), out_.end());
  return whole;
}

std::optional<std::uint64_t> Reader::le(std::size_t n) {
  if (!data_ || left_ < n) {
    data_ = nullptr;
    return std::nullopt;
  }
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = v * 256 + data_[i];
  data_ += n;
  left_ -= n;
  return v;
}
std::optional<std::uint32_t> Reader::u8() {
  auto v = le(1);
  return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}
std::optional<std::uint32_t> Reader::u16() {
  auto v = le(2);
  return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}
std::optional<std::uint32_t> Reader::u32() {
  auto v = le(4);
  return v ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v)) : std::nullopt;
}
std::optional<std::uint64_t> Reader::u64() { return le(8); }
std::optional<std::string> Reader::raw(std::size_t n) {
  if (!data_ || left_ < n) {
    data_ = nullptr;
    return std::nullopt;
  }
  std::string s(reinterpret_cast<const char*>(data_), n);
  data_ += n;
  left_ -= n;
  return s;
}
std::optional<std::string> Reader::str16() {
  auto n = u16();
  return n ? raw(*n) : std::nullopt;
}
std::optional<std::string> Reader::str32() {
  auto n = u32();
  return n ? raw(*n) : std::nullopt;
}

std::optional<Message> read_message(const Bytes& packet) {
  Reader r(packet.data(), packet.size());
  auto length = r.u32();
  auto uri = r.u32();
  auto result = r.u16();
  if (!length || !uri || !result || (*length & 0x80000000u)) return std::nullopt;
  Message m;
  m.length = *length;
  m.number = *uri / 256;
  m.service = *uri % 256;
  m.result = static_cast<std::uint16_t>(*result);
  m.body.assign(packet.begin() + 10, packet.end());
  return m;
}

std::optional<CompactVoice> read_client_compact(const Bytes& packet) {
  Reader r(packet.data(), packet.size());
  auto first = r.u32();
  if (!first || !(*first & 0x80000000u) || (*first & 0xF) != 1) return std::nullopt;
  const std::uint32_t flags = *first >> 24;
  if (flags != 0xA8) return std::nullopt;  // a stamp and a sub-channel, nothing else
  CompactVoice v;
  v.uri = 1;
  v.packing_one = (*first >> 16) & 1;
  v.frame_count = (*first >> 21) & 7;
  const std::uint32_t total = (*first >> 4) & 0xFFF;
  auto seq = r.u32();
  auto stamp = r.u32();
  auto ssid = r.u32();
  auto turn = r.u8();
  auto pt = r.u8();
  auto fseq = r.u32();
  if (!fseq || total != packet.size()) return std::nullopt;
  v.seq = *seq;
  v.stamp = *stamp;
  v.ssid = *ssid;
  v.turn = static_cast<std::uint8_t>(*turn);
  v.payload_type = static_cast<std::uint8_t>(*pt);
  v.frame_seq = *fseq;
  v.frames = *r.raw(r.left());
  return v;
}

Bytes write_proxy_compact(const CompactVoice& v) {
  Writer w;
  const std::uint32_t total = 26 + static_cast<std::uint32_t>(v.frames.size());
  // compact, stamp, uid and sub-channel follow
  const std::uint32_t first = (0xB8u << 24) | (v.frame_count << 21) | (v.packing_one ? 1u << 16 : 0u) |
                              ((total & 0xFFF) << 4) | 2u;
  w.u32(first).u32(v.seq).u32(v.stamp).u32(v.uid).u32(v.ssid).u8(v.turn).u8(v.payload_type).u32(v.frame_seq).raw(
      v.frames);
  return w.bytes();
}

}  // namespace zorva::mediapeer
