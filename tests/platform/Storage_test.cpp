#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>

#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

TEST(UserDefaults, ValuesSurviveAReopenAfterSynchronize) {
  test::TempDir dir;
  auto file = dir / "defaults.plist";
  {
    UserDefaults defaults(file);
    defaults.set("coredata_Version", "2.0");
    defaults.set("LastBootVersion", 120);
    defaults.set("DBKEY_PUSH_STATUS", true);
    defaults.set("blob", bytesValue(std::string("\0\xff\x01", 3)));
    defaults.set("gone", 1);
    defaults.remove("gone");
    ASSERT_TRUE(defaults.synchronize());
  }
  UserDefaults reopened(file);
  EXPECT_EQ(reopened.string("coredata_Version"), "2.0");
  EXPECT_EQ(reopened.integer("LastBootVersion"), 120);
  EXPECT_EQ(reopened.string("LastBootVersion"), "120");
  EXPECT_TRUE(reopened.boolean("DBKEY_PUSH_STATUS"));
  EXPECT_FALSE(reopened.contains("gone"));
  const std::vector<std::uint8_t> blob = reopened.object("blob").get_binary();
  EXPECT_EQ(blob, (std::vector<std::uint8_t>{0, 0xff, 1}));
  EXPECT_TRUE(reopened.object("missing").is_null());
  EXPECT_EQ(reopened.integer("missing"), 0);
}

// Reals on disk read as whole numbers only within the 64-bit range; beyond it (a damaged file) as 0.
TEST(UserDefaults, StoredRealsOutOfRangeReadAsZero) {
  test::TempDir dir;
  UserDefaults defaults(dir / "defaults.plist");
  const std::pair<double, std::int64_t> cases[] = {{12.9, 12}, {-3.5, -3}, {1e300, 0}, {-1e300, 0}, {9223372036854775808.0, 0}};
  for (const auto& [stored, read] : cases) {
    defaults.set("n", stored);
    EXPECT_EQ(defaults.integer("n"), read) << stored;
  }
}

TEST(UserDefaults, CorruptFileStartsEmptyAndIsReplacedOnSynchronize) {
  test::TempDir dir;
  auto file = dir / "defaults.plist";
  test::writeWholeFile(file, "not an archive at all");
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.contains("anything"));
  defaults.set("k", "v");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(file).string("k"), "v");
}

TEST(KeyedArchive, ValueGraphWithBytesRoundTripsThroughAFile) {
  test::TempDir dir;
  Value root = {{"sid", 81234567},
                {"name", "频道"},
                {"members", Value::array({1, 2, 3})},
                {"raw", bytesValue(std::string("\x00\x01\x02", 3))},
                {"nested", {{"flag", false}, {"ratio", 0.5}}}};
  ASSERT_TRUE(KeyedArchive::archiveRootObject(root, dir / "tree.archive"));
  auto back = KeyedArchive::unarchiveObjectWithFile(dir / "tree.archive");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, root);
}

TEST(KeyedArchive, DamagedOrForeignArchivesReadAsMissing) {
  std::string good = KeyedArchive::encode(Value{{"a", "some text long enough"}});
  std::string flipped = good;
  flipped.back() ^= 0x40;
  std::string longer = good + "x";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"foreign", "bplist00\x01\x02\x03\x04\x05\x06\x07\x08"},
      {"header only", good.substr(0, 12)},
      {"truncated", good.substr(0, good.size() - 3)},
      {"one bit changed", flipped},
      {"trailing bytes", longer},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(KeyedArchive::decode(c.bytes).has_value()) << c.name;
  }
  test::TempDir dir;
  EXPECT_FALSE(KeyedArchive::unarchiveObjectWithFile(dir / "absent").has_value());

  EXPECT_TRUE(KeyedArchive::decode(good).has_value());
}

// Re-seals a payload under a valid header, as a hostile writer would.
std::string sealPayload(const std::string& payload) {
  std::string sealed = "ZKA1";
  for (std::uint32_t word : {std::uint32_t(payload.size()),
                             std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(payload.data()),
                                                 static_cast<uInt>(payload.size())))}) {
    for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
  }
  return sealed + payload;
}

TEST(KeyedArchive, DeepNestingIsRefusedNotRecursedInto) {
  std::string deep(100000, '\x81');  // arrays of one element, 100,000 levels
  deep += '\x00';
  EXPECT_FALSE(KeyedArchive::decode(sealPayload(deep)).has_value());

  Value nested = 1;
  for (int i = 0; i < 150; ++i) nested = Value::array({nested});
  auto back = KeyedArchive::decode(KeyedArchive::encode(nested));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, nested);
}

TEST(KeyedArchive, HugeAnnouncedSizesAreRefused) {
  // An object announcing 13.5e18 members: the reader throws even with exceptions turned off.
  EXPECT_FALSE(KeyedArchive::decode(sealPayload("\xbb\xbb\x5f\xbb\xbb\xbb\xb7\x9f\x26\x8f\x8f")).has_value());
  EXPECT_FALSE(KeyedArchive::decode(sealPayload("\x5b\xff\xff\xff\xff\xff\xff\xff\xff")).has_value());
}

TEST(Files, AtomicWriteReplacesWholeAndAppendAdds) {
  test::TempDir dir;
  auto file = dir / "sub" / "folder" / "f.txt";
  ASSERT_TRUE(files::writeAtomically(file, "first version"));
  ASSERT_TRUE(files::writeAtomically(file, "second"));
  EXPECT_EQ(files::read(file).value(), "second");
  ASSERT_TRUE(files::append(file, " + more"));
  EXPECT_EQ(files::read(file).value(), "second + more");
  EXPECT_EQ(files::size(file), 13);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
      << "no temporary file may be left behind";
  EXPECT_FALSE(files::read(dir / "missing").has_value());
  EXPECT_FALSE(files::read(file.parent_path()).has_value()) << "a folder reads as nothing, without throwing";
  EXPECT_EQ(files::size(dir / "missing"), -1);
  EXPECT_FALSE(files::writeAtomically(file / "under-a-plain-file", "y"));
}

// What a write cut off by the end of its process leaves goes; what a running process may still be
// writing, and every other file, stays.
TEST(Files, LeftoverTemporariesOfEndedWritesAreRemoved) {
  test::TempDir dir;
  const std::string ended = std::to_string(999'999'999);  // beyond any process id
  const std::string own = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"a.rec.uploading.tmp" + ended + ".3", true},
      {"b.rec.uploading.tmp" + own + ".12", true},  // no write of this process under way
      {"c.rec.uploading.tmp" + running + ".0", false},
      {"a.rec.uploading", false},
      {"notes.tmp", false},
      {"d.tmp" + ended + ".", false},
      {"e.tmp" + ended + ".x", false},
      {".tmp" + ended + ".1", false},
  };
  for (const auto& c : cases) test::writeWholeFile(dir / c.name, "half");
  std::vector<std::string> expected;
  for (const auto& c : cases)
    if (c.removed) expected.push_back(c.name);
  auto removed = files::removeLeftoverTemporaries(dir.path());
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, expected);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(files::removeLeftoverTemporaries(dir / "missing").empty());
}

TEST(AppFolders, FoldersLiveUnderTheRootAndResourcesAreFound) {
  test::TempDir dir;
  test::writeWholeFile(dir / "res" / "db.sql", "create table t(x);");
  AppFolders folders(dir / "home", dir / "res");
  EXPECT_EQ(folders.documents(), dir / "home" / "Documents");
  EXPECT_TRUE(std::filesystem::is_directory(folders.caches()));
  EXPECT_TRUE(std::filesystem::is_directory(folders.temporary()));
  EXPECT_EQ(folders.resource("db.sql"), dir / "res" / "db.sql");
  EXPECT_TRUE(folders.resource("absent.db").empty());
}

}  // namespace
}  // namespace zorva
