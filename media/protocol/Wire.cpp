#include "media/protocol/Wire.h"

#include <ostream>

namespace zorva::media::sox {

std::ostream& Marshallable::trace(std::ostream& os) const { return os << "trace Marshallable [ not immplement ]"; }

Pack& Pack::push(const void* src, std::size_t len) {
  if (len > UINT32_MAX) throw WireError("append buffer overflow");
  buffer_->append(src, static_cast<std::uint32_t>(len));
  return *this;
}

Pack& Pack::push_varstr(const void* src, std::size_t len) {
  if (len >= 65536) throw WireError("push_varstr: varstr too big");
  push_uint16(static_cast<std::uint16_t>(len));
  return push(src, len);
}

Pack& Pack::push_varstr32(const void* src, std::size_t len) {
  if (len > UINT32_MAX) throw WireError("append buffer overflow");
  push_uint32(static_cast<std::uint32_t>(len));
  return push(src, len);
}

const std::uint8_t* Unpack::pop_fetch_ptr(std::uint32_t n) const {
  if (size_ < n) throw WireError("pop_fetch_ptr: not enough data");
  const std::uint8_t* at = data_;
  data_ += n;
  size_ -= n;
  return at;
}

Varstr Unpack::pop_varstr_ptr() const {
  const std::uint16_t n = pop_uint16();
  return Varstr{reinterpret_cast<const char*>(pop_fetch_ptr(n)), n};
}

Varstr Unpack::pop_varstr32_ptr() const {
  const std::uint32_t n = pop_uint32();
  return Varstr{reinterpret_cast<const char*>(pop_fetch_ptr(n)), n};
}

}  // namespace zorva::media::sox

namespace zorva::media::core {

namespace {
void put_le32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

Sender::Sender(std::uint32_t uri, const sox::Marshallable& message) : head_(buffer_, 0), body_(buffer_, kHeaderSize) {
  header_.length = 0;
  header_.resCode = kResOk;
  buffer_.resize(0);
  buffer_.resize(kHeaderSize);
  marshall(uri, message);
}

void Sender::marshall(std::uint32_t uri, const sox::Marshallable& message) {
  header_.uri = uri;
  message.marshal(body_);
}

void Sender::endPack() {
  std::uint8_t bytes[kHeaderSize];
  put_le32(bytes, header_.length);
  put_le32(bytes + 4, header_.uri);
  bytes[8] = static_cast<std::uint8_t>(header_.resCode);
  bytes[9] = static_cast<std::uint8_t>(header_.resCode >> 8);
  buffer_.replace(0, bytes, kHeaderSize);
  put_le32(bytes, bodySize() + kHeaderSize);
  buffer_.replace(0, bytes, 4);
}

void Request::head() {
  length = up_.pop_uint32();
  uri = up_.pop_uint32();
  resCode = up_.pop_uint16();
}

}  // namespace zorva::media::core
