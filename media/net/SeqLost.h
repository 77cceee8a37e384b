#pragma once

#include <cstdint>

// The window of a speaker's packet numbers (local numbers: the sender's number shifted right by
// one) that tells which numbers are missing, each named once, oldest first.
namespace zorva::media {

class seqlost {
 public:
  static constexpr std::int32_t kOwnBytes = 20;
  static constexpr std::uint8_t kFill = 1;

  seqlost();
  ~seqlost();
  seqlost(const seqlost&) = delete;
  seqlost& operator=(const seqlost&) = delete;

  int seqin(std::int64_t m);   // 0, or -1 when refused
  std::int64_t lostseq();      // the next missing number, or -1
  void seqout(std::int64_t m); // the window moves past m
  std::int64_t nextpos(std::int64_t a) const;
  std::int64_t next_pos_range(std::int64_t a, std::int64_t b) const;
  void reset();
  std::int32_t resize(std::int32_t n);  // the old length, or -1

  std::int32_t len() const { return len_; }
  std::int64_t lo() const { return lo_; }
  std::int64_t hi() const { return hi_; }
  std::int64_t pos() const { return pos_; }

 private:
  std::uint8_t& at(std::int64_t n) const {
    const std::int64_t slot = ((n % len_) + len_) % len_;
    return buf_[slot];
  }
  void fill_all();

  std::int32_t len_ = kOwnBytes;
  std::uint8_t* buf_;
  std::uint8_t own_[kOwnBytes];
  std::int64_t lo_ = 0;
  std::int64_t hi_ = 0;
  std::int64_t pos_ = 0;
};

}  // namespace zorva::media
