#include "media/studio/RecordFile.h"

#include <algorithm>
#include <cstring>

#include "media/base/MediaLog.h"

namespace zorva::media {

namespace {

constexpr std::uint8_t kMagic[4] = {'Z', 'R', 'E', 'C'};

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void add_distinct(std::vector<std::uint32_t>& list, std::uint32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

bool record_header_write(std::FILE* file, const RecordHeader& header) {
  if (!file) return false;
  std::uint8_t bytes[kRecordHeaderSize];
  std::memcpy(bytes, kMagic, 4);
  put32(bytes + 4, header.start);
  put32(bytes + 8, header.stop);
  put32(bytes + 12, header.counts);
  put32(bytes + 16, header.packets);
  return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

bool record_header_read(std::FILE* file, RecordHeader& header) {
  std::uint8_t bytes[kRecordHeaderSize];
  if (!file || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
    return false;
  if (std::memcmp(bytes, kMagic, 4) != 0) return false;
  header.start = get32(bytes + 4);
  header.stop = get32(bytes + 8);
  header.counts = get32(bytes + 12);
  header.packets = get32(bytes + 16);
  return true;
}

bool record_write(std::FILE* file, std::uint32_t time, const std::uint8_t* packet, std::uint32_t length) {
  std::uint8_t head[kRecordHeadSize];
  put32(head, time);
  put32(head + 4, length);
  return std::fwrite(head, 1, sizeof head, file) == sizeof head &&
         std::fwrite(packet, 1, length, file) == length;
}

void RecordCounts::add_packet(const std::uint8_t* packet, std::uint32_t length) {
  if (length < 28) return;
  add_distinct(uids_, get32(packet + 4));
  add_distinct(payload_types_, get32(packet + 24));
}

std::uint32_t RecordCounts::packed() const {
  return (static_cast<std::uint32_t>(uids_.size()) << 16) | (payload_types_.size() & 0xFFFF);
}

void RecordCounts::clear() {
  uids_.clear();
  payload_types_.clear();
}

long RecordReader::offset() const { return file_ ? std::ftell(file_) : -1; }

bool RecordReader::seek(long offset) { return file_ && std::fseek(file_, offset, SEEK_SET) == 0; }

void RecordReader::reset(std::FILE* file) {
  file_ = file;
  size_ = 0;
  if (!file_) return;
  const long here = std::ftell(file_);
  if (here >= 0 && std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
  if (here < 0 || std::fseek(file_, here, SEEK_SET) != 0) file_ = nullptr;
}

long RecordReader::bytes_left() const {
  const long here = std::ftell(file_);
  return here < 0 || size_ < here ? -1 : size_ - here;
}

RecordReader::Result RecordReader::head(std::uint32_t& time, std::uint32_t& length) {
  if (!file_) return Result::error;
  const long left = bytes_left();
  if (left < 0) return Result::error;
  if (left < kRecordHeadSize) return Result::end;  // nothing more, or a head cut off
  std::uint8_t bytes[kRecordHeadSize];
  if (std::fread(bytes, 1, sizeof bytes, file_) != sizeof bytes) return Result::error;
  time = get32(bytes);
  length = get32(bytes + 4);
  if (length > kMaxRecordPacket || static_cast<long>(length) > left - kRecordHeadSize) {
    media_log("record file ends in a damaged or cut-off record: length=%u, left=%ld", length, left - kRecordHeadSize);
    std::fseek(file_, -kRecordHeadSize, SEEK_CUR);
    return Result::end;
  }
  return Result::record;
}

RecordReader::Result RecordReader::body(std::uint32_t length, std::vector<std::uint8_t>& packet) {
  packet.resize(length);
  if (length && std::fread(packet.data(), 1, length, file_) != length) return Result::error;
  return Result::record;
}

RecordReader::Result RecordReader::skip(std::uint32_t length) {
  return std::fseek(file_, static_cast<long>(length), SEEK_CUR) == 0 ? Result::record : Result::error;
}

}  // namespace zorva::media
