// The client's upload forms against the world's upload server, which checks the account as the
// service's upload servers do: the form carries the digest of the password the login sends, and a
// form with anything else (the password itself among them) is refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include "foundation/digest/Digest.h"
#include "foundation/transfer/UploadRequestBuilder.h"
#include "foundation/transfer/UploadTaskInfos.h"
#include "platform/Files.h"
#include "tests/foundation/transfer/TransferFakes.h"
#include "tests/support/TempDir.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::test {
namespace {

class ChatMediaUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyInfoPort::setShared(info);
    ASSERT_NE(media, nullptr);
    media->setUploadCheck([](const std::string& passport, const std::string& digest) {
      return passport == "alice" && digest == Utils::getSHA1Hashed("secret-pw");
    });
  }
  void TearDown() override { MyInfoPort::setShared(nullptr); }
  // Posts the form to the server; its answer's status.
  int post(const HttpRequest& request) {
    const auto host = media->hostPort();
    httplib::Client client(host.substr(0, host.find(':')), std::stoi(host.substr(host.find(':') + 1)));
    std::string contentType;
    for (const auto& [name, value] : request.headers)
      if (name == "Content-Type") contentType = value;
    const auto path = request.url.substr(request.url.find('/', std::string("http://").size()));
    const auto result = client.Post(path, request.body, contentType);
    return result ? result->status : -1;
  }

  TempDir dir;
  std::shared_ptr<FakeMyInfo> info = std::make_shared<FakeMyInfo>();
  std::unique_ptr<servicepeer::ChatMediaServer> media = servicepeer::ChatMediaServer::start();
};

TEST_F(ChatMediaUploadTest, TheFormsCarryThePasswordDigestTheServerChecks) {
  ASSERT_TRUE(files::writeAtomically(dir.path() / "p.jpg", "JPEG"));
  UploadImImageTaskInfo picture;
  picture.mUploadFilepath = (dir.path() / "p.jpg").string();
  const auto chat = UploadRequestBuilder::getPostRequst(picture, "dest", media->uploadUrl());
  ASSERT_TRUE(chat);
  EXPECT_EQ(post(*chat), 200);
  EXPECT_EQ(media->refusedUploads(), 0) << "the chat picture's form was refused";

  ASSERT_TRUE(files::writeAtomically(dir.path() / "full.jpg", "FULL"));
  UploadGalleryImageInfo portrait;
  portrait.mOrigFilePath = picture.mUploadFilepath;
  portrait.mFullFilePath = (dir.path() / "full.jpg").string();
  const auto gallery = UploadRequestBuilder::getPostRequstForGallery(portrait, media->url("/upload_portrait.php"));
  ASSERT_TRUE(gallery);
  EXPECT_EQ(post(*gallery), 200);
  EXPECT_EQ(media->refusedUploads(), 0) << "the portrait's form was refused";

  // An album picture goes to the album store, which checks the same parts.
  UploadGalleryImageInfo albumPicture;
  albumPicture.mOrigFilePath = picture.mUploadFilepath;
  albumPicture.mPicId = 3;
  const auto album = UploadRequestBuilder::getPostRequstForGallery(albumPicture, media->pictureUploadBase());
  ASSERT_TRUE(album);
  EXPECT_EQ(post(*album), 200);
  EXPECT_EQ(media->refusedUploads(), 0) << "the album picture's form was refused";
  EXPECT_EQ(media->albumPicture(1234, 3), std::optional<std::string>("JPEG"));

  // The password itself in the part is refused, as a wrong one is, and nothing of the form is kept.
  const auto digest = Utils::getSHA1Hashed("secret-pw");
  const auto withClearPassword = [&](HttpRequest request) {
    const auto at = request.body.find(digest);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) request.body.replace(at, digest.size(), "secret-pw");
    return request;
  };
  EXPECT_EQ(post(withClearPassword(*chat)), 403);
  EXPECT_EQ(media->refusedUploads(), 1);
  albumPicture.mPicId = 4;
  const auto secondAlbum = UploadRequestBuilder::getPostRequstForGallery(albumPicture, media->pictureUploadBase());
  ASSERT_TRUE(secondAlbum);
  EXPECT_EQ(post(withClearPassword(*secondAlbum)), 403);
  EXPECT_EQ(media->refusedUploads(), 2);
  EXPECT_FALSE(media->albumPicture(1234, 4)) << "the refused album picture was kept";
}

}  // namespace
}  // namespace zorva::test
