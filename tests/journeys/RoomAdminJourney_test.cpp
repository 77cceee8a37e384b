// What the demonstration channel's administrator does to a person in the room, as the service tells
// the client: the queue's controls (dragged onto it, a doubled turn, moved up and down, the
// microphone silenced, off the queue, the queue closed, everyone off), the text rules (no text for
// the person, managers only, made a manager by either of the channel's ids), the flowers, a
// sub-channel's new name (seen on the tree and in the header while they show), a kick out of a
// sub-channel and out of the channel.
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"

namespace zorva::journeys {
namespace {

using Deed = servicepeer::RoomWorld::AdminDeed;

class RoomAdminJourney : public Journey {
 protected:
  // From the channel tab into the demonstration channel's room.
  void enterTheRoom() {
    ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
    ASSERT_TRUE(tap("动听现场"));
    ASSERT_TRUE(waitFor("语音大厅"));
    ASSERT_TRUE(tap("语音大厅"));
    ASSERT_TRUE(waitFor("公屏"));
    ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
    ASSERT_TRUE(waitForWorld("channel 87001 joined by 10001"));
    ASSERT_TRUE(waitFor("麦序模式"));
  }
  // The administrator does the deed; the world notes it.
  ::testing::AssertionResult admin(Deed deed, const std::string& noted) {
    if (!world().peers().room()->adminDoes(deed))
      return ::testing::AssertionFailure() << "nobody in the room for " << servicepeer::RoomWorld::adminDeedName(deed);
    return waitForWorld(std::string("admin ") + servicepeer::RoomWorld::adminDeedName(deed) + ": " + noted);
  }
  // The same, and the program has read what the world told it: the world notes the deed as it
  // sends it, and a line typed under a text rule or a role the program has not read yet would go
  // out (or be refused) under the old one. (Not for a deed whose passing notice the next step
  // reads: that may have gone by the time everything else the world sent is handled.)
  ::testing::AssertionResult adminTold(Deed deed, const std::string& noted) {
    if (auto done = admin(deed, noted); !done) return done;
    return receiveWorldSends();
  }
  // The number in the world's last record line holding the text, just before the unit.
  int numberInRecord(std::string_view text, std::string_view unit) {
    const auto deeds = world().deeds();
    for (auto line = deeds.rbegin(); line != deeds.rend(); ++line) {
      if (line->find(text) == std::string::npos) continue;
      const auto end = line->rfind(unit);
      auto start = end;
      while (start > 0 && std::isdigit(static_cast<unsigned char>((*line)[start - 1]))) --start;
      return end == std::string::npos || start == end ? -1 : std::stoi(line->substr(start, end - start));
    }
    return -1;
  }
  // Adds a smiley to what the field holds and sends it: the field empties when the line goes.
  ::testing::AssertionResult sendWithASmiley(const std::string& held) {
    if (auto step = tapImage("icon_conv_smiley.png"); !step) return step;
    if (auto step = tapImage("{wx.png"); !step) return step;
    if (auto step = waitFor(held + "[微笑]"); !step) return step;
    if (auto step = tapInput(); !step) return step;
    if (auto step = pressReturn(); !step) return step;
    return waitUntilGone(held + "[微笑]");
  }
  // Types a line into the room's text field and sends it.
  ::testing::AssertionResult say(std::string_view text) {
    if (auto typed = tapInput(); !typed) return typed;
    if (auto typed = type(text); !typed) return typed;
    return pressReturn();
  }
};

TEST_F(RoomAdminJourney, TheQueueAsTheAdministratorRunsIt) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheRoom());
  ASSERT_TRUE(tapImage("icon_channel_maixu_r.png"));  // the queue list unfolds with its button
  ASSERT_TRUE(waitFor("排 麦"));

  // Dragged onto the queue: the button now takes the person off it.
  ASSERT_TRUE(admin(Deed::DragIntoQueue, "10001"));
  ASSERT_TRUE(waitFor("下 麦"));
  // The speaker's turn doubled: the seconds left the world gave him count down from there.
  ASSERT_TRUE(admin(Deed::DoubleTime, ""));
  const int left = numberInRecord("admin double: ", " s");
  ASSERT_GE(left, 12) << "a doubled turn has at least a whole turn to go";
  ASSERT_TRUE(waitUntil(
      [&] {
        for (int shown = left; shown >= left - 3; --shown)
          if (shows(std::to_string(shown) + "s")) return true;
        return false;
      },
      "the speaker's " + std::to_string(left) + " seconds left"));
  // Moved right behind the speaker, then one down again.
  ASSERT_TRUE(admin(Deed::MoveToTop, "10001"));
  ASSERT_TRUE(waitFor("下一个就轮到你了，请准备上麦"));
  ASSERT_TRUE(admin(Deed::MoveDown, "10001"));
  ASSERT_TRUE(waitUntilGone("下一个就轮到你了，请准备上麦"));
  // The microphone silenced, and free again.
  ASSERT_TRUE(admin(Deed::Mute, "muted"));
  ASSERT_TRUE(waitFor("控麦"));
  ASSERT_TRUE(admin(Deed::Unmute, "unmuted"));
  ASSERT_TRUE(waitUntilGone("控麦"));
  // Off the queue: the button lines the person up again.
  ASSERT_TRUE(admin(Deed::KickFromQueue, "10001"));
  ASSERT_TRUE(waitFor("排 麦"));
  // The queue closed: nobody lines up; open again.
  ASSERT_TRUE(admin(Deed::DisableQueue, "the queue closed"));
  ASSERT_TRUE(waitFor("当前禁止排麦"));
  ASSERT_TRUE(admin(Deed::EnableQueue, "the queue open"));
  ASSERT_TRUE(waitFor("排 麦"));
  ASSERT_TRUE(tap("排 麦"));
  ASSERT_TRUE(waitForWorld("queue joined by 10001"));
  ASSERT_TRUE(waitFor("下 麦"));
  // Everyone off the queue, the person too.
  ASSERT_TRUE(admin(Deed::KickAll, "the queue emptied"));
  ASSERT_TRUE(waitFor("当前无人排麦", kDefaultLimit, true));
  ASSERT_TRUE(waitFor("排 麦"));
}

// The service may name the channel in a role notice by the short number the join answer gave: the
// person made a manager that way writes in a managers-only channel as well.
TEST_F(RoomAdminJourney, AManagerByTheChannelsNumberWritesWhenOnlyManagersMay) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheRoom());

  ASSERT_TRUE(adminTold(Deed::ManagersOnlyText, "managers only"));
  ASSERT_TRUE(say("轮到我了吗"));
  ASSERT_TRUE(waitFor("注意：此频道不允许发言", kDefaultLimit, true));
  ASSERT_TRUE(shows("轮到我了吗")) << "a refused line stays in the field";
  ASSERT_TRUE(adminTold(Deed::MakeManagerByNumber, "10001"));
  ASSERT_TRUE(sendWithASmiley("轮到我了吗"));
}

TEST_F(RoomAdminJourney, TextRulesANewNameAndKicksOut) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_NO_FATAL_FAILURE(enterTheRoom());

  // No text for the person: the line is refused on the screen and stays in the field; allowed
  // again, it goes with a smiley added (the field empties).
  ASSERT_TRUE(adminTold(Deed::DenyText, "10001 in 87001"));
  ASSERT_TRUE(say("有人吗"));
  ASSERT_TRUE(waitFor("注意：此频道不允许发言", kDefaultLimit, true));
  ASSERT_TRUE(shows("有人吗")) << "a refused line stays in the field";
  ASSERT_TRUE(adminTold(Deed::AllowText, "10001 in 87001"));
  ASSERT_TRUE(sendWithASmiley("有人吗"));
  // Only managers write in the channel, until the person is made one.
  ASSERT_TRUE(adminTold(Deed::ManagersOnlyText, "managers only"));
  // The first refusal is above the line that went with the smiley ("有人吗"): the new one comes below
  // that line, or shows anywhere once the members' lines have taken that line (and the first refusal
  // above it) out of sight. (Counting the refusals in sight misses it: with the keyboard up the list
  // shows three lines, and the new refusal can push the first one out of sight as it comes.)
  ASSERT_TRUE(say("还可以吗"));
  ASSERT_TRUE(waitUntil(
      [&] {
        return shows("有人吗") ? showsBelow("注意：此频道不允许发言", "有人吗", true) : shows("注意：此频道不允许发言", true);
      },
      "the second refusal"));
  ASSERT_TRUE(shows("还可以吗")) << "a refused line stays in the field";
  ASSERT_TRUE(adminTold(Deed::MakeManager, "10001"));
  ASSERT_TRUE(sendWithASmiley("还可以吗"));
  ASSERT_TRUE(admin(Deed::FreeText, "everyone"));
  // The media servers handed out again: the room goes on.
  ASSERT_TRUE(admin(Deed::RenewMedia, "1 media servers"));
  ASSERT_TRUE(waitFor("公屏"));

  // A flower for the speaker: the service tells the giver the flowers left; then the channel
  // takes no flowers for a while.
  ASSERT_TRUE(tapImage("icon_channel_flower.png"));
  ASSERT_TRUE(waitForWorld("flower from 10001 to "));
  ASSERT_TRUE(waitFor("2"));  // of the three the world gave at the join
  ASSERT_TRUE(admin(Deed::FlowersOff, "10001 in 87001"));
  ASSERT_TRUE(waitUntil([&] { return !showsImage("icon_channel_flower.png"); }, "the flower button gone"));
  ASSERT_TRUE(admin(Deed::FlowersOn, "10001 in 87001"));
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_channel_flower.png"); }, "the flower button back"));
  ASSERT_TRUE(admin(Deed::RemoveFlowerApp, "10001"));
  ASSERT_TRUE(waitUntil([&] { return !showsImage("icon_channel_flower.png"); }, "the flower button gone with the application"));
  ASSERT_TRUE(admin(Deed::AddFlowerApp, "10001"));
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_channel_flower.png"); }, "the flower button back with the application"));
  ASSERT_TRUE(waitFor("2"));  // the flowers the world still counts for the person

  // The sub-channel K歌房 renamed while the tree shows: the tree shows the new name where it is, and
  // it lets the person in.
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("K歌房"));
  ASSERT_TRUE(admin(Deed::RenameSub, "87002 is K歌房·新"));
  ASSERT_TRUE(waitFor("K歌房·新"));
  ASSERT_TRUE(tap("K歌房·新"));
  ASSERT_TRUE(waitForWorld("sub-channel 87002 entered by 10001"));
  ASSERT_TRUE(waitFor("自由模式"));
  // Renamed again while the person sits in it: the room's header names it anew at once.
  ASSERT_TRUE(tap("公屏"));
  ASSERT_TRUE(admin(Deed::RenameSub, "87002 is K歌房·新·新"));
  ASSERT_TRUE(waitFor("K歌房·新·新"));
  // Kicked out of the sub-channel: back in the channel itself.
  ASSERT_TRUE(admin(Deed::KickFromSub, "10001 out of 87002"));
  ASSERT_TRUE(waitFor("被踢出子频道"));
  ASSERT_TRUE(waitFor("麦序模式"));

  // Kicked out of the channel: the room closes and the client leaves the channel.
  const auto quitsBefore = world().peers().service().receivedCount(pb::ZProto_TypeQuitSessionReq);
  ASSERT_TRUE(admin(Deed::KickFromChannel, "10001"));
  ASSERT_TRUE(waitFor("被踢出频道"));
  ASSERT_TRUE(waitUntilGone("公屏"));
  ASSERT_TRUE(waitUntil([&] { return world().peers().service().receivedCount(pb::ZProto_TypeQuitSessionReq) > quitsBefore; },
                        "the client's leave at the service"));
}

}  // namespace
}  // namespace zorva::journeys
