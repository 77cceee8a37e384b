// The channel page takes either recommendation list the same way: it shows the channels (the store
// keeps them when it can); a fetch without a list leaves what is shown.
#include <gtest/gtest.h>

#include <memory>

#include "channel/directory/ChannelDirectoryViews.h"
#include "channel/directory/ChannelListPage.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UiFixture.h"

namespace zorva::channel {
namespace {

class RecommendedListsTest : public ui::test::UiFixture {};

std::vector<DBTChannel> channelsFrom(std::int32_t first, int count) {
  std::vector<DBTChannel> channels;
  for (int i = 0; i < count; ++i) {
    DBTChannel channel;
    channel.sid = first + i;
    channel.title = "频道" + std::to_string(i);
    channels.push_back(channel);
  }
  return channels;
}

TEST_F(RecommendedListsTest, TheSecondListIsShownLikeTheFirstAndNoListChangesNothing) {
  auto page = std::make_shared<ChannelViewController>(std::weak_ptr<ChannelNavController>{});
  auto tab = std::make_shared<ui::NavigationController>(page);
  window->setRootViewController(tab);
  driver.settle();
  auto& grid = page->myRealContentView()->grid();
  const auto sids = [&] {
    std::vector<std::int32_t> out;
    for (const auto& channel : grid.recommended()) out.push_back(channel.sid);
    return out;
  };
  page->FetchRecommendAmusementListOver(channelsFrom(700, 2));
  EXPECT_EQ(sids(), (std::vector<std::int32_t>{700, 701}));
  page->FetchRecommendAmusementListOver(std::nullopt);
  EXPECT_EQ(sids(), (std::vector<std::int32_t>{700, 701}));
}

}  // namespace
}  // namespace zorva::channel
