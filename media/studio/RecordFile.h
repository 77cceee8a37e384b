#pragma once
// The studio's record file ("ZREC"), all integers little-endian, unsigned 32-bit:
//   0 magic "ZREC"   4 start time (ms)   8 stop time (ms)
//   12 distinct speaker uids << 16 | distinct payload types   16 number of packet records
// then packet records: time (ms), length L, and L bytes of media packet (its 28-byte header, then
// the encoded frame), in the order written. Times in one file compare only with each other.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zorva::media {

inline constexpr int kRecordHeaderSize = 20;
inline constexpr int kRecordHeadSize = 8;  // time and length before each packet
// The longest packet a record may hold: a media header and the largest frame block the link
// carries. Longer lengths are damage, never a packet.
inline constexpr std::uint32_t kMaxRecordPacket = 28 + 65536;

struct RecordHeader {
  std::uint32_t start = 0;
  std::uint32_t stop = 0;
  std::uint32_t counts = 0;  // uids << 16 | payload types
  std::uint32_t packets = 0;
  std::uint32_t uids() const { return counts >> 16; }
  std::uint32_t payload_types() const { return counts & 0xFFFF; }
};

// Writes the header at offset 0 (the file position is left after it).
bool record_header_write(std::FILE* file, const RecordHeader& header);
// Reads the header at offset 0; false when short or the magic is not "ZREC".
bool record_header_read(std::FILE* file, RecordHeader& header);
// Appends one record at the current position; false on a short write.
bool record_write(std::FILE* file, std::uint32_t time, const std::uint8_t* packet, std::uint32_t length);

// The distinct speakers and payload types of the packets written so far.
class RecordCounts {
 public:
  // Reads uid (offset 4) and payload type (offset 24) of a packet of at least 28 bytes.
  void add_packet(const std::uint8_t* packet, std::uint32_t length);
  std::uint32_t packed() const;
  void clear();

 private:
  std::vector<std::uint32_t> uids_, payload_types_;
};

// Reads records one at a time. A record is taken only when its head and all its bytes are in the
// file and its length is within kMaxRecordPacket; anything else is where the usable file ends
// (a file cut off while written keeps the records it holds).
class RecordReader {
 public:
  enum class Result { record, end, error };
  explicit RecordReader(std::FILE* file = nullptr) { reset(file); }
  // Reads from this file, whose size is taken now (the file is not written while it is read).
  void reset(std::FILE* file);
  // The next record's time and length; the file is left at its packet.
  Result head(std::uint32_t& time, std::uint32_t& length);
  // The packet of the record whose head was just read.
  Result body(std::uint32_t length, std::vector<std::uint8_t>& packet);
  Result skip(std::uint32_t length);
  long offset() const;
  bool seek(long offset);

 private:
  std::FILE* file_ = nullptr;
  long size_ = 0;
  long bytes_left() const;
};

}  // namespace zorva::media
