#include <gtest/gtest.h>

#include "protocol/messages/profile/FriendPictures.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using Item = FriendPictures::Item;

pb::FriendUserPicturesAck answerFor(std::uint32_t uid, std::initializer_list<std::int32_t> ids) {
  pb::FriendUserPicturesAck answer;
  answer.set_result(pb::FriendUserPicturesAck::Result0);
  pb::FriendPictureInfo* info = answer.add_infolist();
  info->set_uid(uid);
  for (std::int32_t id : ids) {
    pb::FriendPictureItem* item = info->add_itemlist();
    item->set_pictureid(id);
    item->set_verificationstatus(id == 9 ? pb::FriendPictureItem::VerificationStatus2
                                         : pb::FriendPictureItem::VerificationStatus0);
  }
  return answer;
}

TEST(FriendPictures, AlbumSkipsThePortraitAndRepeats) {
  EXPECT_EQ(FriendPictures::albumOf(answerFor(5, {7, 1, 7, 9}), 5), (std::vector<Item>{{7, 0}, {9, 2}}));
  EXPECT_EQ(FriendPictures::albumOf(answerFor(5, {7}), 6), std::nullopt);

  pb::FriendUserPicturesAck noAlbum = answerFor(5, {7});
  noAlbum.add_invaliduidlist(5);
  EXPECT_EQ(FriendPictures::albumOf(noAlbum, 5), std::vector<Item>{});
}

TEST(FriendPictures, Addresses) {
  EXPECT_EQ(FriendPictures::downloadCandidates({"http://a/get_pic.php", "http://b/g"}, 77, 5, "small"),
            (std::vector<std::string>{"http://a/get_pic.php?uid=77&picid=5&size=small",
                                      "http://b/g?uid=77&picid=5&size=small"}));
  EXPECT_EQ(FriendPictures::uploadedAddress("http://a/put_pic.php", 77, 5), "http://a/get_pic.php?uid=77&picid=5&size=");
}

TEST(FriendPictures, OutOfSetStatusIsKeptAside) {
  pb::FriendPictureItem item = wiretest::decode<pb::FriendPictureItem>("08 07 10 03");
  EXPECT_FALSE(item.has_verificationstatus());
  EXPECT_FALSE(item.IsInitialized());
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(item)), "08 07 10 03");
}

}  // namespace
}  // namespace zorva
