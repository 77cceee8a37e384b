#include "platform/ResidentPages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zorva {

void releaseCleanFilePages(const std::function<bool(std::string_view path)>& which) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::uintptr_t start = 0, end = 0;
  bool candidate = false;
  while (std::getline(smaps, line)) {
    // A mapping's first line: "start-end perms offset device inode path".
    const auto dash = line.find('-'), space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      std::istringstream fields(line);
      std::string range, perms;
      fields >> range >> perms;
      const auto path = line.find('/');
      // Files only: a device's memory is the device's to manage. A writable mapping may be written
      // at any moment, even when none of its pages was yet.
      candidate = path != std::string::npos && perms.size() >= 2 && perms[1] != 'w' &&
                  line.compare(path, 5, "/dev/") != 0 && which(std::string_view(line).substr(path));
      if (candidate) {
        start = std::stoull(range.substr(0, dash), nullptr, 16);
        end = std::stoull(range.substr(dash + 1), nullptr, 16);
      }
      continue;
    }
    if (candidate && line.rfind("Anonymous:", 0) == 0) {
      candidate = false;
      // Only pages that are the file's own content: dropping them loses nothing.
      if (std::strtoul(line.c_str() + 10, nullptr, 10) == 0)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    }
  }
}

bool isFontFile(std::string_view path) {
  const auto name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "otc" ||
         extension == "pfb" || extension == "woff";
}

void releaseFontPages() { releaseCleanFilePages(isFontFile); }

}  // namespace zorva
