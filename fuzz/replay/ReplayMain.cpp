// Entry point of a fuzz target's replay program, the test build's stand-in for libFuzzer: runs the
// target's LLVMFuzzerTestOneInput once over the empty input and then once over every file of the
// folders and files named (folders whole, in name order), as `<target> -runs=0 <corpus>` does. Each
// input is handed over in a buffer of exactly its size, so that a read past its end is caught by the
// address sanitizer. The input about to run is named on the standard output first: when the target
// aborts or the sanitizer stops it, the last line names the input that failed. Exit status 0 when
// every input ran; 2 for a name that is neither a file nor a folder, or when no input was found at
// all (a target whose seeds went missing would otherwise pass by trying nothing).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/SanitizerDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool collect(const fs::path& name, std::vector<fs::path>& inputs) {
  std::error_code error;
  if (fs::is_regular_file(name, error)) {
    inputs.push_back(name);
    return true;
  }
  if (!fs::is_directory(name, error)) {
    std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", name.c_str());
    return false;
  }
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(name, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) found.push_back(it->path());
  }
  if (error) {
    std::fprintf(stderr, "replay: cannot read the folder %s: %s\n", name.c_str(), error.message().c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}

void run(const std::uint8_t* data, std::size_t size) {
  // A buffer of exactly the input's size: the sanitizer's redzone starts right behind its last byte.
  auto copy = std::make_unique<std::uint8_t[]>(size);
  std::copy(data, data + size, copy.get());
  (void)LLVMFuzzerTestOneInput(copy.get(), size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed folder or file>...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!collect(argv[i], inputs)) return 2;
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no seed input found\n");
    return 2;
  }
  std::printf("replay: the empty input\n");
  std::fflush(stdout);
  run(nullptr, 0);
  for (const auto& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "replay: cannot open %s\n", input.c_str());
      return 2;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::printf("replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
    std::fflush(stdout);
    run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("replay: %zu inputs ran\n", inputs.size() + 1);
  return 0;
}
