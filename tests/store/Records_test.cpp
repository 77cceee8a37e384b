#include <gtest/gtest.h>

#include "store/DBTUser.h"
#include "store/FileUtil.h"

namespace zorva {
namespace {

TEST(StoreRecords, SummaryAndBroadcastRecordsStartEmptyAndKeepWhatIsSet) {
  DBTUserMsg summary;
  EXPECT_EQ(summary.timestamp, 0);
  EXPECT_EQ(summary.unreadMessageCount, 0);
  EXPECT_TRUE(summary.latestMessage.empty());
  summary.timestamp = 4'102'444'800LL;  // past 2038: the time stamp is 64-bit
  summary.latestMessage = "晚上见";
  EXPECT_EQ(summary.timestamp, 4'102'444'800LL);

  DBTBroadcast post;
  EXPECT_EQ(post.msgId + post.type + post.posterUid + post.postTime + post.replyCount + post.forwardCount +
                post.parentMsgId,
            0);
  EXPECT_EQ(post.requestId, 0);
  EXPECT_TRUE(post.message.empty());
  EXPECT_TRUE(post.imgUrl.empty());
  post.requestId = (std::int64_t{500} << 32) | 12345;  // a broadcast request id needs all 64 bits
  EXPECT_EQ(post.requestId >> 32, 500);
}

TEST(StoreRecords, NoAlbumPhotoNameComesFromAnAddress) {
  EXPECT_FALSE(FileUtil::getPhotoNameFromUrl(500, "http://pic.host/upl/ab/cd.jpg").has_value());
  EXPECT_FALSE(FileUtil::getPhotoNameFromUrl(0, "").has_value());
}

}  // namespace
}  // namespace zorva
