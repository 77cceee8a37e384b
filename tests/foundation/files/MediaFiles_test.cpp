#include "foundation/files/MediaFiles.h"

#include <gtest/gtest.h>

#include "foundation/digest/Digest.h"
#include "foundation/files/FileOps.h"
#include "foundation/ports/HttpStatisticPort.h"
#include "foundation/text/ChatMarkup.h"
#include "platform/Files.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

class CountingStatistics : public HttpStatisticPort {
 public:
  void install() override { ++installs; }
  int installs = 0;
};

class MediaFilesTest : public ::testing::Test {
 protected:
  MediaFilesTest() {
    AppFolders::setShared(std::make_shared<const AppFolders>(dir / "home", dir / "resources"));
    documents = AppFolders::shared().documents();
    fs::create_directories(documents / "voice");
    fs::create_directories(documents / "image");
    test::writeWholeFile(documents / "db_account", "database");
  }
  ~MediaFilesTest() override {
    AppFolders::setShared(nullptr);
    HttpStatisticPort::setShared(nullptr);
  }

  test::TempDir dir;
  fs::path documents;
};

TEST_F(MediaFilesTest, LocalPathsOfDownloadAddresses) {
  EXPECT_EQ(Utils::getFilenameFromPath("c.jpg"), "c.jpg");
  EXPECT_EQ(Utils::getFilenameFromPath("/a/b/c.jpg"), "c.jpg");
  EXPECT_EQ(Utils::getFilenameFromPath("http://h/a/"), "");

  // A fetched file is named by the MD5 of its whole address and keeps a short plain extension, so
  // neither a peer's name nor two addresses ending alike can reach another file.
  const struct {
    const char* address;
    const char* extension;  // nullptr: refused
  } cases[] = {
      {"http://h/upl/3d/2c/p.jpg", ".jpg"}, {"p.jpg", ".jpg"},          {"http://h/a/", nullptr},
      {"http://h/..", nullptr},             {"http://h/.", nullptr},    {"..", nullptr},
      {"http://h/a\\..\\b", nullptr},       {"", nullptr},              {"http://h/...", ""},
      {"http://h/x.jp;g", ""},              {"http://h/x.jpeg12", ""},  {"http://h/get_pic.php?id=3", ""},
      {"http://h/clip.AUD", ".AUD"},        {"http://h/.png", ""},
  };
  for (const auto& c : cases) {
    const auto image = Utils::getLocalImageFilePath(c.address);
    const auto audio = Utils::getLocalAudioFilePath(c.address);
    if (c.extension == nullptr) {
      EXPECT_EQ(image, std::nullopt) << c.address;
      EXPECT_EQ(audio, std::nullopt) << c.address;
    } else {
      const std::string name = *Utils::strMd5(c.address) + c.extension;
      EXPECT_EQ(image, documents / "image" / name) << c.address;
      EXPECT_EQ(audio, documents / "voice" / name) << c.address;
    }
  }
  EXPECT_NE(Utils::getLocalImageFilePath("http://a/p.jpg"), Utils::getLocalImageFilePath("http://b/p.jpg"));
  EXPECT_EQ(Utils::getLocalAlbumFilePath(5, 7, "s"), documents / "image" / "5_7_s.jpg");
  EXPECT_EQ(Utils::getTempAudioFilePath(), AppFolders::shared().temporary() / "record.aud");
  EXPECT_EQ(Utils::getTempImageFilePath(), AppFolders::shared().temporary() / "sendpic.jpg");
}

TEST_F(MediaFilesTest, RemovingMessageMediaTouchesOnlyItsFiles) {
  const auto voice = *Utils::getLocalAudioFilePath("http://h/n.aud");
  const auto a = *Utils::getLocalImageFilePath("http://h/a.jpg");
  const auto b = *Utils::getLocalImageFilePath("http://h/b.jpg");
  const auto keep = *Utils::getLocalImageFilePath("http://h/keep.jpg");
  test::writeWholeFile(voice, "v");
  test::writeWholeFile(a, "a");
  test::writeWholeFile(b, "b");
  test::writeWholeFile(keep, "k");
  fs::create_directories(documents / "image" / "folder");
  fs::create_directories(*Utils::getLocalImageFilePath("http://h/folder"));

  Utils::removeRelatedMediaFileForMsg("  00:03  " + Utils::formatAudioTag("http://h/n.aud") +
                                      Utils::formatImageTag("http://h/keep.jpg"));
  EXPECT_FALSE(fs::exists(voice));
  EXPECT_TRUE(fs::exists(keep)) << "a voice note's other pictures stay";

  Utils::removeRelatedMediaFileForMsg(Utils::formatImageTag("http://h/a.jpg") + " " +
                                      Utils::formatImageTag("http://h/b.jpg") + Utils::formatImageTag("http://h/gone.jpg"));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));

  for (const char* hostile : {"http://h/..", "http://h/.", "http://h/", "http://h/folder", "..\\..\\"}) {
    Utils::removeRelatedMediaFileForMsg(Utils::formatImageTag(hostile));
    Utils::removeRelatedMediaFileForMsg(Utils::formatAudioTag(hostile));
  }
  EXPECT_TRUE(fs::exists(documents / "db_account"));
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_TRUE(fs::is_directory(documents / "image" / "folder"));
  EXPECT_TRUE(fs::is_directory(*Utils::getLocalImageFilePath("http://h/folder")));
  EXPECT_TRUE(fs::is_directory(documents / "voice"));
}

// A fetched file that does not decode is deleted only when it is a plain file the client keeps in
// its media folders.
TEST_F(MediaFilesTest, OnlyFetchedFilesInTheMediaFoldersAreRemoved) {
  const auto picture = *Utils::getLocalImageFilePath("http://h/p.jpg");
  test::writeWholeFile(picture, "not a picture");
  test::writeWholeFile(documents / "db_account", "database");
  fs::create_directories(documents / "image" / "sub");
  test::writeWholeFile(documents / "image" / "sub" / "deeper.jpg", "x");
  fs::create_symlink(documents / "db_account", documents / "image" / "link.jpg");
  const struct {
    fs::path path;
    bool removed;
  } cases[] = {
      {picture, true},
      {documents / "db_account", false},
      {documents / "image" / "sub", false},
      {documents / "image" / "sub" / "deeper.jpg", false},
      {documents / "image" / "link.jpg", false},
      {documents / "image" / ".." / "db_account", false},
      {documents / "image" / "missing.jpg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Utils::removeFetchedMediaFile(c.path), c.removed) << c.path;
  EXPECT_TRUE(fs::exists(documents / "db_account"));
  EXPECT_TRUE(fs::exists(documents / "image" / "sub" / "deeper.jpg"));
}

TEST_F(MediaFilesTest, SentMediaAreNamedByTheirDigest) {
  test::writeWholeFile(Utils::getTempAudioFilePath(), "voice bytes");
  const auto digest = *Utils::fileMd5(Utils::getTempAudioFilePath());
  EXPECT_EQ(Utils::renameTempAudioFileToUniqueName(), documents / "voice" / (digest + ".aud"));
  EXPECT_FALSE(fs::exists(Utils::getTempAudioFilePath()));

  test::writeWholeFile(Utils::getTempAudioFilePath(), "voice bytes");
  EXPECT_EQ(Utils::renameTempAudioFileToUniqueName(), std::nullopt) << "an existing voice note is not replaced";
  EXPECT_TRUE(fs::exists(Utils::getTempAudioFilePath())) << "the recording stays in place";

  for (int round = 0; round < 2; ++round) {
    test::writeWholeFile(Utils::getTempImageFilePath(), "picture bytes");
    const auto picture = Utils::renameTempImageFileToUniqueName();
    ASSERT_TRUE(picture) << round;
    EXPECT_EQ(picture->filename(), *Utils::fileMd5(*picture) + ".jpg");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(documents / "image"), fs::directory_iterator()), 1);
  EXPECT_EQ(Utils::renameTempImageFileToUniqueName(), std::nullopt) << "no prepared picture";
}

TEST_F(MediaFilesTest, CrashIndicatorAndFirstStartMarker) {
  EXPECT_FALSE(Utils::isCrashedLastTime());
  Utils::createCrashIndicatorFile();
  EXPECT_TRUE(Utils::isCrashedLastTime());
  EXPECT_EQ(Utils::getCrashIndicatorFileName(), AppFolders::shared().caches() / "crash_happened");
  Utils::removeCrashIndicatorFile();
  EXPECT_FALSE(Utils::isCrashedLastTime());

  auto statistics = std::make_shared<CountingStatistics>();
  HttpStatisticPort::setShared(statistics);
  EXPECT_TRUE(Utils::isFirstBoot(false));
  EXPECT_TRUE(Utils::isFirstBoot(false));
  EXPECT_EQ(statistics->installs, 0);
  EXPECT_TRUE(Utils::isFirstBoot(true));
  EXPECT_FALSE(Utils::isFirstBoot(true));
  EXPECT_FALSE(Utils::isFirstBoot(false));
  EXPECT_EQ(statistics->installs, 1);
  EXPECT_EQ(test::readWholeFile(documents / "secysend.log"), std::string("\x04\0\0\0", 4));
}

TEST_F(MediaFilesTest, FileOperations) {
  const auto file = dir / "f.bin";
  test::writeWholeFile(file, "12345");
  EXPECT_EQ(Utils::getFileSize(file), 5u);
  EXPECT_EQ(Utils::getFileSize(dir / "missing"), std::nullopt);
  EXPECT_TRUE(Utils::isFileExisted(file));

  test::writeWholeFile(dir / "g.bin", "x");
  EXPECT_FALSE(Utils::renameFile(file, dir / "g.bin")) << "destination exists";
  EXPECT_EQ(test::readWholeFile(dir / "g.bin"), "x");
  EXPECT_TRUE(Utils::renameFile(file, dir / "h.bin"));
  EXPECT_FALSE(Utils::isFileExisted(file));

  test::writeWholeFile(dir / "tree" / "sub" / "leaf", "l");
  EXPECT_TRUE(Utils::removeFile(dir / "tree"));
  EXPECT_FALSE(Utils::removeFile(dir / "tree"));
}

}  // namespace
}  // namespace zorva
