// A buddy sends a picture and then a line while the chat with her is open, and the picture is slow
// to come down: the line shows first, the picture joins the chat above it once it is in, and back
// at the list her row counts nothing unread.
#include <algorithm>
#include <string>

#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class LatePictureJourney : public Journey {};

TEST_F(LatePictureJourney, APictureThatComesDownAfterTheNextLineShowsAboveIt) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitFor("按住 说话"));

  // The world's media host holds the picture's download.
  const std::string name = "late-sunset.png";
  world().chatMedia()->put(name, servicepeer::sunsetPng(160, 100));
  world().chatMedia()->holdDownloadsOf(name);
  ASSERT_TRUE(world().writeTo(1002, 10001, "[dyimg]" + world().chatMedia()->url("/media/" + name) + "[/dyimg]"));
  ASSERT_TRUE(waitUntil([&] { return world().chatMedia()->waitingDownloads(name) > 0; }, "the picture asked for"));
  const std::string line = "图发你了，看看";
  ASSERT_TRUE(world().writeTo(1002, 10001, line));
  ASSERT_TRUE(waitFor(line));
  EXPECT_FALSE(pictureTop().has_value()) << "a picture shows before it came down: " << dumpViews();

  // The picture comes down: it shows, above the line that came after it.
  world().chatMedia()->releaseDownloads();
  ASSERT_TRUE(waitUntil([&] { return pictureTop().has_value(); }, "the picture in the chat")) << dumpViews();
  EXPECT_EQ(world().chatMedia()->downloads(name), 1);
  const auto pictureAt = pictureTop();
  const auto lineAt = topOf(line);
  ASSERT_TRUE(pictureAt && lineAt) << dumpViews();
  EXPECT_LT(*pictureAt, *lineAt) << "the picture shows below the line sent after it";

  // Read while the chat was open: her row counts nothing unread.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("按住 说话"));
  ASSERT_TRUE(waitUntil([&] { return rowCountsNothingUnread("小红"); }, "小红's row without an unread count"))
      << "her row reads: " << ::testing::PrintToString(rowTexts("小红"));
}

}  // namespace
}  // namespace zorva::journeys
