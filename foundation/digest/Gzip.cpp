#include "foundation/digest/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace zorva {
namespace {

constexpr int kAutoHeaderWindowBits = 15 + 32;
constexpr std::size_t kDeflateStep = 16384;
constexpr std::size_t kMinInflateStep = 4096;

}  // namespace

std::optional<std::string> gzipInflate(std::string_view data, std::size_t maxOutput) {
  if (data.empty()) return std::string();
  if (data.size() > UINT_MAX) return std::nullopt;

  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  if (inflateInit2(&stream, kAutoHeaderWindowBits) != Z_OK) return std::nullopt;

  // Start at one and a half times the input; grow by at least half the input, and by half the
  // buffer once it is large, so a highly compressed frame does not copy quadratically.
  const std::size_t half = data.size() / 2;
  std::string output(std::min(maxOutput, data.size() + half) + 1, '\0');
  std::size_t total = 0;
  int status = Z_OK;
  bool tooLarge = false;
  while (true) {
    if (total == output.size()) {
      if (output.size() > maxOutput) {
        tooLarge = true;
        break;
      }
      const std::size_t step = std::max({half, kMinInflateStep, output.size() / 2});
      output.resize(std::min(output.size() + step, maxOutput + 1));
    }
    const std::size_t room = std::min<std::size_t>(output.size() - total, UINT_MAX);
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + total);
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_SYNC_FLUSH);
    total += room - stream.avail_out;
    if (status != Z_OK) break;
  }
  const bool ended = inflateEnd(&stream) == Z_OK;
  // One spare byte beyond the limit tells a stream of exactly maxOutput from a longer one.
  if (tooLarge || !ended || status != Z_STREAM_END || total > maxOutput) return std::nullopt;
  output.resize(total);
  return output;
}

std::optional<std::string> gzipDeflate(std::string_view data) {
  if (data.empty()) return std::string();
  if (data.size() > UINT_MAX) return std::nullopt;

  z_stream stream{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) return std::nullopt;

  std::string output(kDeflateStep, '\0');
  std::size_t total = 0;
  while (true) {
    if (total == output.size()) output.resize(output.size() + kDeflateStep);
    const std::size_t room = output.size() - total;
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + total);
    stream.avail_out = static_cast<uInt>(room);
    const int status = deflate(&stream, Z_FINISH);
    total += room - stream.avail_out;
    if (status == Z_STREAM_END || status == Z_STREAM_ERROR || stream.avail_out != 0) break;
  }
  deflateEnd(&stream);
  output.resize(total);
  return output;
}

}  // namespace zorva
