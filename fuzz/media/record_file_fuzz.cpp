// Arbitrary bytes as a downloaded record file: opening it, choosing ranges, listing its speakers
// and exporting a range must end without reading past the file or trusting its record lengths.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/base/MediaLog.h"
#include "media/studio/AudioStudio.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  media_set_log_hook(quiet);
  static const std::string base = "/tmp/record_file_fuzz_" + std::to_string(getpid());
  static const std::string path = base + ".zrec", exported = base + "-export.zrec";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  static CAudioStudio* studio = new CAudioStudio();
  std::uint32_t length = 0;
  if (!studio->ReplayPrepare(path.c_str(), &length)) return 0;
  int uids[16];
  const int count = studio->ReplayUids(uids, 16);
  if (count > 16) std::abort();
  if (length > 0) {
    studio->ReplayRange(length / 3, length);
    studio->ReplayUids(uids, 16);
    studio->ReplayExport(exported.c_str());
  }
  if (studio->ReplayClose() != 1) std::abort();
  return 0;
}
