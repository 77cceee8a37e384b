#include "platform/ResidentPages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace zorva {
namespace {

constexpr std::size_t kFileSize = 1 << 20;

// The resident kilobytes of the process's mappings of the file.
long residentKb(const std::filesystem::path& file) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool ours = false;
  long kb = 0;
  while (std::getline(smaps, line)) {
    const auto dash = line.find('-');
    if (dash != std::string::npos && line.find_first_not_of("0123456789abcdef") == dash) {
      const auto path = line.find('/');
      ours = path != std::string::npos && line.substr(path) == file.string();
      continue;
    }
    if (ours && line.rfind("Rss:", 0) == 0) kb += std::stol(line.substr(4));
  }
  return kb;
}

// A file of known bytes, mapped as a font's file is (read-only, private), every page read.
struct MappedFile {
  MappedFile(const std::filesystem::path& path, int protection) : path(path) {
    std::vector<char> bytes(kFileSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const int fd = ::open(path.c_str(), O_RDONLY);
    at = static_cast<char*>(::mmap(nullptr, kFileSize, protection, MAP_PRIVATE, fd, 0));
    ::close(fd);
    for (std::size_t i = 0; i < kFileSize; i += 4096) sum += static_cast<unsigned char>(at[i]);
  }
  ~MappedFile() { ::munmap(at, kFileSize); }
  bool intact() const {
    for (std::size_t i = 0; i < kFileSize; ++i)
      if (at[i] != static_cast<char>(i * 7 + i / 4096)) return false;
    return true;
  }
  std::filesystem::path path;
  char* at = nullptr;
  long sum = 0;
};

TEST(ResidentPagesTest, FontFilesAreRecognisedByTheirExtension) {
  struct Case {
    const char* path;
    bool font;
  } cases[] = {{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", true},
               {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true},
               {"/home/a/.fonts/Noto.OTF", true},
               {"/usr/lib/x86_64-linux-gnu/libfreetype.so.6.18.3", false},
               {"/usr/share/fonts/truetype/readme", false},
               {"/tmp/ttf", false},
               {"/var/cache/fontconfig/cache.cache-8", false}};
  for (const auto& c : cases) EXPECT_EQ(isFontFile(c.path), c.font) << c.path;
}

// At rest the window gives back what a font's file keeps resident of the glyphs read from it; the
// font reads the same afterwards. Other files' pages stay, and so does a page written in a private
// mapping (it exists nowhere else: dropping it would lose what was written).
TEST(ResidentPagesTest, FontPagesAreGivenBackAndReadTheSameWhileOtherAndWrittenPagesStay) {
  test::TempDir folder;
  MappedFile font(folder.path() / "Glyphs.ttf", PROT_READ);
  MappedFile other(folder.path() / "data.bin", PROT_READ);
  MappedFile written(folder.path() / "Written.otf", PROT_READ | PROT_WRITE);
  written.at[4096] = 'x';
  // Read-only from now on, as the loader leaves a library's relocated tables.
  ASSERT_EQ(::mprotect(written.at, kFileSize, PROT_READ), 0);
  ASSERT_GT(residentKb(font.path), 900);
  ASSERT_GT(residentKb(other.path), 900);
  ASSERT_GT(residentKb(written.path), 900);

  releaseFontPages();

  EXPECT_LT(residentKb(font.path), 64) << "the font's read pages are still resident";
  EXPECT_GT(residentKb(other.path), 900) << "a file that is no font lost its pages";
  EXPECT_GT(residentKb(written.path), 900) << "a mapping with a written page was given back";
  EXPECT_EQ(written.at[4096], 'x');
  EXPECT_TRUE(font.intact());
  EXPECT_TRUE(other.intact());
}

}  // namespace
}  // namespace zorva
