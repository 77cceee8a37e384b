#include "foundation/files/MediaFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

  // A fetched file is named after the last component of its address. One that names no file gets no
  // path; one that cannot stand as a file name gets the digest of the address, with a short plain
  // extension, so no peer's name reaches outside the folder.
  const std::string tooLong = "http://h/" + std::string(252, 'x') + ".jpg";
  const std::string withNul("http://h/a\0b.jpg", 16);
  const struct {
    std::string address;
    std::optional<std::string> name;
  } cases[] = {
      {"http://h/upl/3d/2c/p.jpg", "p.jpg"},
      {"p.jpg", "p.jpg"},
      {"http://h/get_pic.php?id=3", "get_pic.php?id=3"},
      {"http://h/clip.AUD", "clip.AUD"},
      {"http://h/...", "..."},
      {"http://h/.png", ".png"},
      {"http://h/" + std::string(251, 'x') + ".jpg", std::string(251, 'x') + ".jpg"},
      {"http://h/a/", std::nullopt},
      {"http://h/..", std::nullopt},
      {"http://h/.", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {"http://h/a\\..\\b", "a\\..\\b"},
      {"http://h/x\\y.jpg", "x\\y.jpg"},
      {withNul, *Utils::strMd5(withNul) + ".jpg"},
      {tooLong, *Utils::strMd5(tooLong) + ".jpg"},
  };
  for (const auto& c : cases) {
    const auto image = Utils::getLocalImageFilePath(c.address);
    const auto audio = Utils::getLocalAudioFilePath(c.address);
    if (!c.name) {
      EXPECT_EQ(image, std::nullopt) << c.address;
      EXPECT_EQ(audio, std::nullopt) << c.address;
    } else {
      EXPECT_EQ(image, documents / "image" / *c.name) << c.address;
      EXPECT_EQ(audio, documents / "voice" / *c.name) << c.address;
    }
  }
  EXPECT_EQ(Utils::getLocalAlbumFilePath(5, 7, "s"), documents / "image" / "5_7_s.jpg");
  EXPECT_EQ(Utils::getTempAudioFilePath(), AppFolders::shared().temporary() / "record.aud");
  EXPECT_EQ(Utils::getTempImageFilePath(), AppFolders::shared().temporary() / "sendpic.jpg");
}

// Earlier versions kept a fetched file under the digest of its address: looked up again, it takes its
// own name and is found, bytes unchanged. A file already under its own name stays as it is.
TEST_F(MediaFilesTest, AFileKeptUnderItsFormerDigestNameIsFoundAgain) {
  const std::string picture = "http://h/upl/3d/2c/p.jpg";
  const std::string voice = "http://h/snd/1a/2b/n.aud";
  const auto formerPicture = documents / "image" / (*Utils::strMd5(picture) + ".jpg");
  const auto formerVoice = documents / "voice" / (*Utils::strMd5(voice) + ".aud");
  test::writeWholeFile(formerPicture, "picture bytes");
  test::writeWholeFile(formerVoice, "voice bytes");

  EXPECT_EQ(Utils::getLocalImageFilePath(picture), documents / "image" / "p.jpg");
  EXPECT_EQ(test::readWholeFile(documents / "image" / "p.jpg"), "picture bytes");
  EXPECT_FALSE(fs::exists(formerPicture));
  EXPECT_EQ(Utils::getLocalAudioFilePath(voice), documents / "voice" / "n.aud");
  EXPECT_EQ(test::readWholeFile(documents / "voice" / "n.aud"), "voice bytes");
  EXPECT_FALSE(fs::exists(formerVoice));

  const std::string other = "http://h/q.jpg";
  const auto formerOther = documents / "image" / (*Utils::strMd5(other) + ".jpg");
  test::writeWholeFile(documents / "image" / "q.jpg", "current");
  test::writeWholeFile(formerOther, "former");
  EXPECT_EQ(Utils::getLocalImageFilePath(other), documents / "image" / "q.jpg");
  EXPECT_EQ(test::readWholeFile(documents / "image" / "q.jpg"), "current");
  EXPECT_TRUE(fs::exists(formerOther));

  // A folder under the former name is no fetched file: it stays where it is.
  const std::string folder = "http://h/r.jpg";
  fs::create_directories(documents / "image" / (*Utils::strMd5(folder) + ".jpg"));
  EXPECT_EQ(Utils::getLocalImageFilePath(folder), documents / "image" / "r.jpg");
  EXPECT_FALSE(fs::exists(documents / "image" / "r.jpg"));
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
  // Written again over whatever is there: empty, and nothing left of the way it was written.
  test::writeWholeFile(Utils::getCrashIndicatorFileName(), "stale");
  Utils::createCrashIndicatorFile();
  EXPECT_EQ(test::readWholeFile(Utils::getCrashIndicatorFileName()), "");
  for (const auto& entry : fs::directory_iterator(AppFolders::shared().caches()))
    EXPECT_EQ(entry.path().filename().string().rfind("crash_happened.", 0), std::string::npos) << entry.path();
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
  // A folder answers its own size entry, which is not the size of what it holds.
  struct stat folder {};
  ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
  EXPECT_EQ(Utils::getFileSize(dir.path()), static_cast<std::uint64_t>(folder.st_size));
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
