#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The media link's wire format: positional little-endian bodies built into a growable block
// buffer, read back by a bounds-checked reader. Every failure to read or write throws WireError
// with the message text; the packet decoder catches it at the packet boundary.
namespace zorva::media::sox {

class WireError : public std::runtime_error {
 public:
  explicit WireError(const char* text) : std::runtime_error(text) {}
};

// Growable storage in whole blocks of BlockSize bytes, at most MaxBlocks blocks. Never throws.
template <std::uint32_t BlockSize, std::uint32_t MaxBlocks>
class BlockBuffer {
 public:
  BlockBuffer() = default;
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;
  virtual ~BlockBuffer() { free(); }

  std::uint8_t* data() const { return data_; }
  std::uint32_t size() const { return size_; }
  std::uint32_t blocks() const { return blocks_; }

  bool increase_capacity(std::uint32_t len) {
    if (len == 0) return true;
    const std::uint64_t room = std::uint64_t{blocks_} * BlockSize - size_;
    if (len <= room) return true;
    const std::uint64_t missing = len - room;
    const std::uint64_t blocks = blocks_ + (missing + BlockSize - 1) / BlockSize;
    if (blocks > MaxBlocks) return false;
    auto* storage = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(blocks * BlockSize)));
    if (!storage) return false;
    if (data_) {
      if (size_) std::memcpy(storage, data_, size_);
      std::free(data_);
    }
    data_ = storage;
    blocks_ = static_cast<std::uint32_t>(blocks);
    return true;
  }

  bool append(const void* src, std::uint32_t len) {
    if (len == 0) return true;
    if (!increase_capacity(len)) return false;
    std::memcpy(data_ + size_, src, len);
    size_ += len;
    return true;
  }

  bool replace(std::uint32_t pos, const void* src, std::uint32_t len) {
    if (pos >= size_) return append(src, len);
    if (std::uint64_t{pos} + len < size_) {
      if (len) std::memmove(data_ + pos, src, len);
      return true;
    }
    const std::uint32_t old_size = size_;
    size_ = pos;
    if (!append(src, len)) {
      size_ = old_size;
      return false;
    }
    return true;
  }

  bool resize(std::uint32_t n, std::uint8_t fill = 0) {
    if (n > size_) {
      if (!increase_capacity(n - size_)) return false;
      std::memset(data_ + size_, fill, n - size_);
    }
    size_ = n;
    return true;
  }

  void free() {
    if (data_) std::free(data_);
    data_ = nullptr;
    blocks_ = 0;
    size_ = 0;
  }

 private:
  std::uint8_t* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t blocks_ = 0;
};

// The buffer messages are built in: 4096-byte blocks, at most 65536 of them (256 MiB).
class PackBuffer : public BlockBuffer<4096, 65536> {
 public:
  void append(const void* src, std::uint32_t len) {
    if (!BlockBuffer::append(src, len)) throw WireError("append buffer overflow");
  }
  void replace(std::uint32_t pos, const void* src, std::uint32_t len) {
    if (!BlockBuffer::replace(pos, src, len)) throw WireError("replace buffer overflow");
  }
  void resize(std::uint32_t n) {
    if (!BlockBuffer::resize(n, 0)) throw WireError("resize buffer overflow");
  }
};

class Pack {
 public:
  explicit Pack(PackBuffer& buffer, std::uint32_t offset = 0) : buffer_(&buffer), offset_(offset) {}
  virtual ~Pack() = default;

  const std::uint8_t* data() const { return buffer_->data() + offset_; }
  std::uint32_t size() const { return buffer_->size() - offset_; }

  Pack& push_uint8(std::uint8_t v) { return push_le(v); }
  Pack& push_uint16(std::uint16_t v) { return push_le(v); }
  Pack& push_uint32(std::uint32_t v) { return push_le(v); }
  Pack& push_uint64(std::uint64_t v) { return push_le(v); }
  Pack& push_bool(bool v) { return push_uint8(v ? 1 : 0); }
  Pack& push(const void* src, std::size_t len);
  Pack& push_varstr(const void* src, std::size_t len);
  Pack& push_varstr(const std::string& s) { return push_varstr(s.data(), s.size()); }
  Pack& push_varstr32(const void* src, std::size_t len);
  Pack& push_varstr32(const std::string& s) { return push_varstr32(s.data(), s.size()); }

 private:
  template <typename T>
  Pack& push_le(T v) {
    std::uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    buffer_->append(bytes, sizeof(T));
    return *this;
  }

  PackBuffer* buffer_;
  std::uint32_t offset_;
};

struct Varstr {
  const char* data = nullptr;
  std::uint32_t size = 0;
  std::string str() const { return std::string(data, size); }
};

// A reader over bytes it does not own. Reads check the bytes left first and throw without moving.
class Unpack {
 public:
  Unpack(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(static_cast<std::uint32_t>(size)) {}
  virtual ~Unpack() { data_ = nullptr; }

  std::uint8_t pop_uint8() const { return pop_le<std::uint8_t>("pop_uint8: not enough data"); }
  std::uint16_t pop_uint16() const { return pop_le<std::uint16_t>("pop_uint16: not enough data"); }
  std::uint32_t pop_uint32() const { return pop_le<std::uint32_t>("pop_uint32: not enough data"); }
  std::uint64_t pop_uint64() const { return pop_le<std::uint64_t>("pop_uint64: not enough data"); }
  bool pop_bool() const { return pop_uint8() != 0; }
  const std::uint8_t* pop_fetch_ptr(std::uint32_t n) const;
  Varstr pop_varstr_ptr() const;
  std::string pop_varstr() const { return pop_varstr_ptr().str(); }
  Varstr pop_varstr32_ptr() const;
  std::string pop_varstr32() const { return pop_varstr32_ptr().str(); }
  std::uint32_t size() const { return size_; }
  const std::uint8_t* data() const { return data_; }

 private:
  template <typename T>
  T pop_le(const char* short_text) const {
    if (size_ < sizeof(T)) throw WireError(short_text);
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(data_[i]) << (8 * i)));
    data_ += sizeof(T);
    size_ -= static_cast<std::uint32_t>(sizeof(T));
    return v;
  }

  mutable const std::uint8_t* data_;
  mutable std::uint32_t size_;
};

inline const Unpack& operator>>(const Unpack& up, std::string& s) {
  s = up.pop_varstr();
  return up;
}

// The base of every media message: a positional body.
class Marshallable {
 public:
  virtual void marshal(Pack& pk) const = 0;
  virtual void unmarshal(const Unpack& up) = 0;
  virtual ~Marshallable() = default;
  virtual std::ostream& trace(std::ostream& os) const;
};

class Voidmable : public Marshallable {
 public:
  void marshal(Pack&) const override {}
  void unmarshal(const Unpack&) override {}
};

// Containers: a u32 count, then the elements. Maps are written in ascending key order; on reading
// the first of two equal keys is kept.
inline void marshal_element(Pack& pk, std::uint32_t key, const std::string& value) {
  pk.push_uint32(key).push_varstr(value);
}
inline void marshal_element(Pack& pk, std::uint16_t key, std::uint32_t value) { pk.push_uint16(key).push_uint32(value); }
inline void marshal_element(Pack& pk, const Marshallable& record) { record.marshal(pk); }

template <typename K, typename V>
void marshal_container(Pack& pk, const std::map<K, V>& map) {
  pk.push_uint32(static_cast<std::uint32_t>(map.size()));
  for (const auto& [key, value] : map) marshal_element(pk, key, value);
}
template <typename T>
void marshal_container(Pack& pk, const std::vector<T>& records) {
  pk.push_uint32(static_cast<std::uint32_t>(records.size()));
  for (const auto& record : records) marshal_element(pk, record);
}

inline void unmarshal_container(const Unpack& up, std::map<std::uint32_t, std::string>& out) {
  for (std::uint32_t n = up.pop_uint32(); n > 0; --n) {
    const std::uint32_t key = up.pop_uint32();
    out.emplace(key, up.pop_varstr());
  }
}
inline void unmarshal_container(const Unpack& up, std::map<std::uint16_t, std::uint32_t>& out) {
  for (std::uint32_t n = up.pop_uint32(); n > 0; --n) {
    const std::uint16_t key = up.pop_uint16();
    out.emplace(key, up.pop_uint32());
  }
}
// Records are read one by one; a count larger than the bytes present makes a read throw before
// the vector grows past what the bytes can hold.
template <typename T>
void unmarshal_container(const Unpack& up, std::vector<T>& out) {
  for (std::uint32_t n = up.pop_uint32(); n > 0; --n) {
    T record;
    record.unmarshal(up);
    out.push_back(std::move(record));
  }
}

}  // namespace zorva::media::sox

namespace zorva::media::core {

constexpr std::uint32_t kHeaderSize = 10;
constexpr std::uint16_t kResOk = 200;

struct Header {
  std::uint32_t length = 0;
  std::uint32_t uri = 0;
  std::uint16_t resCode = kResOk;
};

// Builds one full message: a 10-byte header reserved up front, then the body.
class Sender {
 public:
  Sender(std::uint32_t uri, const sox::Marshallable& message);
  void marshall(std::uint32_t uri, const sox::Marshallable& message);
  void endPack();
  const std::uint8_t* header() const { return buffer_.data(); }
  std::uint32_t headerSize() const { return kHeaderSize; }
  std::uint32_t bodySize() const { return buffer_.size() - kHeaderSize; }

 private:
  Header header_;
  sox::PackBuffer buffer_;
  sox::Pack head_;
  sox::Pack body_;
};

// Opens one received full message; the bytes are not copied and must outlive the request.
class Request : public Header {
 public:
  Request(const void* data, std::size_t len) : up_(data, len) { length = 0; resCode = kResOk; }
  virtual ~Request() = default;
  void head();
  const sox::Unpack& reader() const { return up_; }

 private:
  sox::Unpack up_;
};

}  // namespace zorva::media::core
