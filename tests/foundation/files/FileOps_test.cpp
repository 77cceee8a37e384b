#include "foundation/files/FileOps.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

// A folder on another file system than the test's temporary folder, when the machine has one.
std::optional<fs::path> otherFileSystem(const fs::path& here) {
  struct stat ours {}, theirs {};
  if (::stat(here.c_str(), &ours) != 0) return std::nullopt;
  for (const char* candidate : {"/dev/shm", "/run/user"}) {
    if (::stat(candidate, &theirs) == 0 && theirs.st_dev != ours.st_dev && ::access(candidate, W_OK) == 0)
      return fs::path(candidate);
  }
  return std::nullopt;
}

TEST(FileOps, ReplaceTakesTheDestinationsPlaceAndAFailedOneLeavesItWhole) {
  test::TempDir dir;
  test::writeWholeFile(dir / "cut.rec", "cut");
  test::writeWholeFile(dir / "take.rec", "the whole take");
  EXPECT_FALSE(Utils::renameFile(dir / "cut.rec", dir / "take.rec")) << "a move never replaces";
  ASSERT_TRUE(Utils::replaceFile(dir / "cut.rec", dir / "take.rec"));
  EXPECT_EQ(test::readWholeFile(dir / "take.rec"), "cut");
  EXPECT_FALSE(Utils::isFileExisted(dir / "cut.rec"));

  EXPECT_FALSE(Utils::replaceFile(dir / "missing.rec", dir / "take.rec"));
  EXPECT_EQ(test::readWholeFile(dir / "take.rec"), "cut");

  ASSERT_TRUE(Utils::replaceFile(dir / "take.rec", dir / "fresh.rec")) << "nothing to replace";
  EXPECT_EQ(test::readWholeFile(dir / "fresh.rec"), "cut");
}

TEST(FileOps, ReplaceAcrossFileSystemsCopiesWholeAndLeavesNoStagedCopy) {
  test::TempDir dir;
  const auto other = otherFileSystem(dir.path());
  if (!other) GTEST_SKIP() << "one file system only";
  const fs::path source = *other / ("zorva-replace-" + dir.path().filename().string());
  test::writeWholeFile(source, "cut");
  test::writeWholeFile(dir / "take.rec", "the whole take");
  ASSERT_TRUE(Utils::replaceFile(source, dir / "take.rec"));
  EXPECT_EQ(test::readWholeFile(dir / "take.rec"), "cut");
  EXPECT_FALSE(Utils::isFileExisted(source));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace zorva
