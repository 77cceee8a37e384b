// Feeds arbitrary bytes to frame reassembly, cut into chunks at offsets taken from the input.
// Whatever split is used, the frames handed on must be the same as for the whole stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "service/link/FrameReassembler.h"

namespace {

struct Outcome {
  std::vector<std::string> frames;
  bool failed = false;
};

Outcome reassemble(std::string_view stream, std::size_t step) {
  Outcome outcome;
  zorva::FrameReassembler reassembler;
  for (std::size_t at = 0; at < stream.size() && !outcome.failed; at += step) {
    const auto error = reassembler.feed(stream.substr(at, step), [&](zorva::Frame&& frame) {
      outcome.frames.push_back(frame.inflateFailed ? std::string("<bad>") : std::move(frame.payload));
    });
    outcome.failed = error.has_value();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t step = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const Outcome whole = reassemble(stream, stream.size() + 1);
  const Outcome split = reassemble(stream, step);
  if (whole.failed != split.failed) std::abort();
  if (!whole.failed && whole.frames != split.frames) std::abort();
  return 0;
}
