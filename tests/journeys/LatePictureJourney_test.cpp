// A buddy sends a picture and then a line while the chat with her is open, and the picture is slow
// to come down: the line shows first, the picture joins the chat above it once it is in, and back
// at the list her row counts nothing unread. Then a picture still coming down when her chat opens:
// its row loads on screen, shows the picture once it is in and is read there.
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

  // Another picture comes while her chat is shut and is still coming down when it opens: its row
  // shows it loading, then the picture once it is in, read there (the service hears the read mark
  // and her row counts nothing unread).
  const std::string second = "late-harbour.png";
  world().chatMedia()->put(second, servicepeer::sunsetPng(120, 90));
  world().chatMedia()->holdDownloadsOf(second);
  const std::string secondText = "[dyimg]" + world().chatMedia()->url("/media/" + second) + "[/dyimg]";
  ASSERT_TRUE(world().writeTo(1002, 10001, secondText));
  ASSERT_TRUE(waitForWorld("1002 wrote to 10001: " + secondText));
  ASSERT_TRUE(waitUntil([&] { return world().chatMedia()->waitingDownloads(second) > 0; }, "the second picture asked for"));
  ASSERT_TRUE(tap("小红"));
  ASSERT_TRUE(waitFor("按住 说话"));
  // The row's stand-in for a picture not on the device yet (with or without its spinner).
  const auto standIn = [&] {
    return showsImage("icon_conv_img_downloading.png") || showsImage("icon_conv_img_downloading1.png");
  };
  ASSERT_TRUE(waitUntil(standIn, "the second picture's row waiting for it")) << dumpViews();
  EXPECT_EQ(picturesShown(), 1) << dumpViews();

  world().chatMedia()->releaseDownloads();
  ASSERT_TRUE(waitUntil([&] { return !standIn() && picturesShown() == 2; }, "the second picture in its row"))
      << dumpViews();
  EXPECT_EQ(world().chatMedia()->downloads(second), 1);
  ASSERT_TRUE(waitForWorld("from 1002 read"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("按住 说话"));
  ASSERT_TRUE(waitUntil([&] { return rowCountsNothingUnread("小红"); }, "小红's row without an unread count"))
      << "her row reads: " << ::testing::PrintToString(rowTexts("小红"));
}

}  // namespace
}  // namespace zorva::journeys
