// Every public text line on its way to the room, whether the media side received it in the channel
// or the current-channel model wrote it (the user's own line, a notice), goes through the store's
// addNewTextInPub, which hands it to the store's port (the open room).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "channel/media/FacadeGluePorts.h"
#include "channel/model/ChannelModelPort.h"
#include "store/DBCenter.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

TEST(PublicTextRoadTest, TheMediaSideAndTheModelHandTheirLinesToTheStore) {
  zorva::test::TempDir dir;
  auto storePort = std::make_shared<zorva::test::FakeStorePort>();
  DBCenter::setShared(std::make_shared<DBCenter>(dir.path() / "Documents", zorva::test::storeDataDir(), storePort));
  // A line handed to the room past the store would land here.
  std::vector<TextInPubType> pastTheStore;
  ChannelModelHooks::shared().addNewTextInPub = [&](const TextInPubType& line) { pastTheStore.push_back(line); };

  // A line received in the channel (no main run loop here: the media side's hand-over runs at once).
  FacadeGluePorts media;
  media::PubTextLine received;
  received.uid = 87101;
  received.channel_id = 87002;
  received.text = "大家好";
  received.time_text = "(12:00:01)";
  received.red = 128;
  media.public_text(received);
  // The model's own line.
  TextInPubType own(10001, std::string("晓风"), "你好", "(12:00:02)", ui::Color::black(), 87002);
  ChannelModelPort::standard()->addNewTextInPub(own);

  ChannelModelHooks::shared().addNewTextInPub = nullptr;
  DBCenter::setShared(nullptr);
  EXPECT_TRUE(pastTheStore.empty()) << "no line reaches the room around the store";
  ASSERT_EQ(storePort->pubTexts.size(), 2u);
  const auto& first = storePort->pubTexts[0];
  EXPECT_EQ(first.uid, 87101u);
  EXPECT_EQ(first.name, std::nullopt) << "the room fills in the sender's name";
  EXPECT_EQ(first.content, "大家好");
  EXPECT_EQ(first.timeStr, "(12:00:01)");
  EXPECT_EQ(first.channelId, 87002u);
  EXPECT_EQ(first.myColor, ui::Color::rgb(0.5, 0, 0));
  EXPECT_EQ(storePort->pubTexts[1], own);

  // A line typesets nothing of its own: the text page measures and draws it.
  own.typeset();
  EXPECT_EQ(own, storePort->pubTexts[1]);

  // Without a store nothing is handed on, and nothing fails.
  ChannelModelPort::standard()->addNewTextInPub(own);
  media.public_text(received);
}

}  // namespace
}  // namespace zorva::channel
