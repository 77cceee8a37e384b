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

  const struct {
    const char* address;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"http://h/upl/3d/2c/p.jpg", "p.jpg"}, {"p.jpg", "p.jpg"},        {"http://h/a/", nullptr},
      {"http://h/..", nullptr},              {"http://h/.", nullptr},     {"..", nullptr},
      {"http://h/a\\..\\b", nullptr},        {"", nullptr},               {"http://h/...", "..."},
  };
  for (const auto& c : cases) {
    const auto image = Utils::getLocalImageFilePath(c.address);
    const auto audio = Utils::getLocalAudioFilePath(c.address);
    if (c.name == nullptr) {
      EXPECT_EQ(image, std::nullopt) << c.address;
      EXPECT_EQ(audio, std::nullopt) << c.address;
    } else {
      EXPECT_EQ(image, documents / "image" / c.name) << c.address;
      EXPECT_EQ(audio, documents / "voice" / c.name) << c.address;
    }
  }
  EXPECT_EQ(Utils::getLocalAlbumFilePath(5, 7, "s"), documents / "image" / "5_7_s.jpg");
  EXPECT_EQ(Utils::getTempAudioFilePath(), AppFolders::shared().temporary() / "record.aud");
  EXPECT_EQ(Utils::getTempImageFilePath(), AppFolders::shared().temporary() / "sendpic.jpg");
}

TEST_F(MediaFilesTest, RemovingMessageMediaTouchesOnlyItsFiles) {
  test::writeWholeFile(documents / "voice" / "n.aud", "v");
  test::writeWholeFile(documents / "image" / "a.jpg", "a");
  test::writeWholeFile(documents / "image" / "b.jpg", "b");
  test::writeWholeFile(documents / "image" / "keep.jpg", "k");
  fs::create_directories(documents / "image" / "folder");

  Utils::removeRelatedMediaFileForMsg("  00:03  " + Utils::formatAudioTag("http://h/n.aud") +
                                      Utils::formatImageTag("http://h/keep.jpg"));
  EXPECT_FALSE(fs::exists(documents / "voice" / "n.aud"));
  EXPECT_TRUE(fs::exists(documents / "image" / "keep.jpg")) << "a voice note's other pictures stay";

  Utils::removeRelatedMediaFileForMsg(Utils::formatImageTag("http://h/a.jpg") + " " +
                                      Utils::formatImageTag("http://h/b.jpg") + Utils::formatImageTag("http://h/gone.jpg"));
  EXPECT_FALSE(fs::exists(documents / "image" / "a.jpg"));
  EXPECT_FALSE(fs::exists(documents / "image" / "b.jpg"));

  for (const char* hostile : {"http://h/..", "http://h/.", "http://h/", "http://h/folder", "..\\..\\"}) {
    Utils::removeRelatedMediaFileForMsg(Utils::formatImageTag(hostile));
    Utils::removeRelatedMediaFileForMsg(Utils::formatAudioTag(hostile));
  }
  EXPECT_TRUE(fs::exists(documents / "db_account"));
  EXPECT_TRUE(fs::exists(documents / "image" / "keep.jpg"));
  EXPECT_TRUE(fs::is_directory(documents / "image" / "folder"));
  EXPECT_TRUE(fs::is_directory(documents / "voice"));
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

TEST(ImageSizeTest, ScalesDownNeverUp) {
  EXPECT_EQ(Utils::scaledImageSize(640, 480, 320, 320), std::make_pair(320.0f, 240.0f));
  EXPECT_EQ(Utils::scaledImageSize(640, 480, 1000, 1000), std::make_pair(640.0f, 480.0f));
  EXPECT_EQ(Utils::scaledImageSize(480, 640, 320, 320), std::make_pair(240.0f, 320.0f));
  EXPECT_EQ(Utils::scaledImageSize(0, 0, 320, 320), std::make_pair(0.0f, 0.0f));
}

}  // namespace
}  // namespace zorva
