#include "media/net/SeqLost.h"

#include <cstring>

#include "media/base/MediaLog.h"
#include "media/base/TrackedAlloc.h"

namespace zorva::media {

seqlost::seqlost() : buf_(own_) { fill_all(); }

seqlost::~seqlost() {
  if (buf_ != own_) debug_free(buf_);
}

void seqlost::fill_all() { std::memset(buf_, kFill, static_cast<std::size_t>(len_)); }

int seqlost::seqin(std::int64_t m) {
  if (lo_ == 0) {
    lo_ = m;
    hi_ = pos_ = m + 1;
  } else {
    const std::int64_t offset = m - lo_;
    if (offset < 0 || offset >= len_) return -1;
    if (m == lo_ && lo_ != hi_ && at(m) == kFill) return -1;
  }
  std::uint8_t& byte = at(m);
  if (byte != 0) {
    byte = 0;
    if (m > hi_) {
      hi_ = m + 1;
    } else if (m == hi_) {
      hi_ = m + 1;
      if (pos_ == m) pos_ = m + 1;
    } else if (pos_ == m) {
      pos_ = nextpos(m + 1);
    }
  }
  return 0;
}

std::int64_t seqlost::lostseq() {
  if (pos_ == hi_) return -1;
  std::uint8_t& byte = at(pos_);
  if (byte == 0) {
    media_log("logic error: pos point to a zero location: %lld, %lld/%lld", static_cast<long long>(pos_), static_cast<long long>(lo_),
              static_cast<long long>(hi_));
    return -1;
  }
  --byte;
  const std::int64_t result = pos_;
  pos_ = nextpos(pos_ + 1);
  return result;
}

std::int64_t seqlost::next_pos_range(std::int64_t a, std::int64_t b) const {
  for (std::int64_t n = a; n < b; ++n) {
    if (at(n) != 0) return n;
  }
  return -1;
}

std::int64_t seqlost::nextpos(std::int64_t a) const {
  std::int64_t n = next_pos_range(a, hi_);
  if (n < 0) n = next_pos_range(lo_, a);
  return n < 0 ? hi_ : n;
}

void seqlost::seqout(std::int64_t m) {
  if (m < lo_) return;
  if (m + 1 < hi_) {
    for (std::int64_t n = lo_; n <= m; ++n) at(n) = kFill;
    lo_ = m + 1;
    if (pos_ < m + 1) {
      const std::int64_t next = next_pos_range(m + 1, hi_);
      pos_ = next < 0 ? hi_ : next;
    }
  } else {
    fill_all();
    lo_ = hi_ = pos_ = m + 1;
  }
}

void seqlost::reset() {
  lo_ = hi_ = pos_ = 0;
  fill_all();
}

std::int32_t seqlost::resize(std::int32_t n) {
  if (n < 0) return -1;
  const std::int32_t old = len_;
  if (n > len_) {
    auto* block = static_cast<std::uint8_t*>(debug_malloc(n, "resize", __LINE__));
    if (!block) return -1;
    if (buf_ != own_) debug_free(buf_);
    buf_ = block;
    len_ = n;
    fill_all();
  } else if (n <= kOwnBytes && buf_ != own_) {
    debug_free(buf_);
    buf_ = own_;
    len_ = kOwnBytes;
    fill_all();
  }
  return old;
}

}  // namespace zorva::media
