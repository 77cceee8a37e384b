#include "platform/LazyLibraries.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/version_major.h>
}

#include <fstream>
#include <map>
#include <string>

namespace zorva {
namespace {

#define ZORVA_TEST_STRINGIFY_(x) #x
#define ZORVA_TEST_STRINGIFY(x) ZORVA_TEST_STRINGIFY_(x)

// A heavy set nothing else in this program opens: FFmpeg's container library, with the hundred-odd
// libraries it needs.
const LazyLibraries kHeavy{{"libavformat.so." ZORVA_TEST_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)}, "scripts/install-deps.sh"};

struct Mapped {
  long readOnlyKb = 0;  // resident in mappings nothing may write (code, constants, headers)
  long cleanKb = 0;     // of which in mappings that hold only the file's content (none relocated)
};

// The resident memory of each file the process maps, in its read-only mappings.
std::map<std::string, Mapped> mappedFiles() {
  std::map<std::string, Mapped> files;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  Mapped* current = nullptr;
  bool readOnly = false;
  long rss = 0;
  while (std::getline(smaps, line)) {
    const auto dash = line.find('-');
    if (dash != std::string::npos && line.find_first_not_of("0123456789abcdef") == dash) {
      const auto path = line.find('/');
      current = path == std::string::npos ? nullptr : &files[line.substr(path)];
      readOnly = line.size() > line.find(' ') + 2 && line[line.find(' ') + 2] != 'w';
      continue;
    }
    if (!current || !readOnly) continue;
    if (line.rfind("Rss:", 0) == 0) {
      rss = std::stol(line.substr(4));
      current->readOnlyKb += rss;
    } else if (line.rfind("Anonymous:", 0) == 0 && std::stol(line.substr(10)) == 0) {
      current->cleanKb += rss;
    }
  }
  return files;
}

// Opening FFmpeg's libraries reads through all of them; what the loader read is not kept resident
// (it was some 15 MB: the window grew by as much the first time a recording played), and what the
// loader wrote (relocated tables) is intact: the libraries work. (One test: only the first opening
// in the process opens anything.)
TEST(LazyLibrariesTest, WhatTheLoaderAndTheWorkReadIsNotKeptResidentAndTheLibrariesWork) {
  const auto before = mappedFiles();
  using Version = unsigned (*)();
  const auto version = reinterpret_cast<Version>(lazyFunction(kHeavy, "avformat_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version() >> 16, unsigned(LIBAVFORMAT_VERSION_MAJOR));
  // A lookup through the library's relocated tables of formats.
  using FindFormat = const void* (*)(const char*);
  const auto find = reinterpret_cast<FindFormat>(lazyFunction(kHeavy, "av_find_input_format"));
  EXPECT_NE(find("wav"), nullptr);
  EXPECT_EQ(find("no-such-format"), nullptr);

  long openedKb = 0;
  int opened = 0;
  for (const auto& [path, mapped] : mappedFiles()) {
    if (before.count(path)) continue;
    openedKb += mapped.readOnlyKb;
    ++opened;
  }
  ASSERT_GT(opened, 10) << "the set brought in the libraries it needs";
  EXPECT_LT(openedKb, 4 * 1024) << opened << " libraries opened hold " << openedKb << " kB of read-only pages";

  // What using them read (FFmpeg's code and tables, while decoding) is given back when the program
  // asks at rest; they work on after it.
  const auto clean = [] {
    long kb = 0;
    for (const auto& [path, mapped] : mappedFiles())
      if (path.find("libavformat.so") != std::string::npos) kb += mapped.cleanKb;
    return kb;
  };
  // A search through every format reads their names and code.
  EXPECT_EQ(find("no-such-format"), nullptr);
  EXPECT_NE(find("mp3"), nullptr);
  const long used = clean();
  ASSERT_GT(used, 0) << "the search read nothing of the library";
  releaseLazyLibraryPages();
  EXPECT_LT(clean(), 64) << "still resident after the release: " << clean() << " kB of " << used;
  EXPECT_NE(find("wav"), nullptr);
  EXPECT_EQ(find("no-such-format"), nullptr);
}

}  // namespace
}  // namespace zorva
