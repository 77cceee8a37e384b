// The voice channel from the channel tab: a category of the grid with each row's channel logo, the
// demonstration channel joined from it, its logo at the room's head, the speaker's seconds left, a
// line with a smiley, a flower for the speaker, the members' lines without the one that holds a
// listed word, the queue and the turn on the microphone, the room's menu (closed by Esc; text and
// sound off and on with their notices, idle mode and back from the channel bar), the password-closed
// sub-channel with a wrong and then the right password (typed on the on-screen keys, as the
// account's password at the start) and back to the channel, and ten seconds recorded from the menu
// on to the publish step.
#include <Qt>

#include "channel/room/TextMessageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/ChatMediaServer.h"
#include "tools/servicepeer/RoomWorld.h"

namespace zorva::journeys {
namespace {

class ChannelJourney : public Journey {
 protected:
  // The line a person reads at the bottom of the public text: its last row in view.
  static std::string lastPublicLineShown() {
    std::function<const channel::TextMessageView*(const ui::View&)> find = [&](const ui::View& view) {
      if (view.hidden()) return static_cast<const channel::TextMessageView*>(nullptr);
      if (const auto* text = dynamic_cast<const channel::TextMessageView*>(&view)) return text;
      for (const auto& sub : view.subviews()) {
        if (const auto* found = find(*sub)) return found;
      }
      return static_cast<const channel::TextMessageView*>(nullptr);
    };
    const auto* window = ui::Application::shared().keyWindow();
    const auto* text = window ? find(*window) : nullptr;
    if (!text || !text->myTableView) return {};
    const auto rows = text->myTableView->indexPathsForVisibleRows();
    if (rows.empty() || static_cast<std::size_t>(rows.back().row) >= text->currAry().size()) return {};
    return text->currAry()[static_cast<std::size_t>(rows.back().row)].content;
  }
  // The members' lines written from the one after `from` on (the world writes its lines in turn).
  static std::vector<std::string> linesWrittenSince(std::uint64_t from, std::uint64_t to) {
    const auto& lines = servicepeer::RoomWorld::Options{}.lines;
    std::vector<std::string> written;
    for (auto n = from + 1; n <= to; ++n) written.push_back(lines[(n - 1) % lines.size()]);
    return written;
  }
  // Waits until the members wrote two more lines (the last one a line the client shows).
  ::testing::AssertionResult twoLinesSaid(servicepeer::RoomWorld& room) {
    const auto before = room.lastLineWritten().first;
    return waitUntil(
        [&] {
          const auto [count, line] = room.lastLineWritten();
          return count >= before + 2 && line.find("赌博") == std::string::npos;
        },
        "two lines of the members");
  }
  // The members pause; the number of the newest line they wrote that the client shows (a line of
  // the sensitive-word list never shows).
  static std::uint64_t pauseTheTalk(servicepeer::RoomWorld& room) {
    room.holdLines(true);
    const auto [count, line] = room.lastLineWritten();
    return line.find("赌博") == std::string::npos ? count : count - 1;
  }
  // The newest line the members wrote is the one at the bottom of the public text, now.
  ::testing::AssertionResult newestLineAtTheBottom(servicepeer::RoomWorld& room, std::uint64_t saidBefore) {
    const auto shown = lastPublicLineShown();
    const auto said = linesWrittenSince(saidBefore - 1, room.lastLineWritten().first);
    if (std::find(said.begin(), said.end(), shown) != said.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the public text ends with \"" << shown << "\", not with the newest line \""
                                         << said.back() << "\"";
  }
};

TEST_F(ChannelJourney, GridCategoryRoomTextQueueMenuIdleSubChannelAndRecord) {
  // Signed in with the password typed on the on-screen keys: its letters, then its digits' page.
  startProgram();
  ASSERT_TRUE(waitFor("忘记密码？"));
  ASSERT_TRUE(replaceIn("帐号/手机号", "10001"));
  ASSERT_TRUE(replaceIn("密码", ""));
  ASSERT_TRUE(tapKeys("zorva123"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(tap("我的好友"));
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
  ASSERT_TRUE(tapImage("icon_tab_yuyin.png"));
  ASSERT_TRUE(tap("动听现场"));
  ASSERT_TRUE(waitFor("语音大厅")) << screenTexts();
  // Each of the category's three channels shows its logo in its row, fetched from the directory.
  ASSERT_TRUE(waitUntil([&] { return picturesShown(40) >= 3; }, "the channels' logos in their rows"));
  ASSERT_TRUE(tap("语音大厅"));
  ASSERT_TRUE(waitFor("公屏"));
  ASSERT_TRUE(tap("知道了"));  // the recording guide of an account's first room
  ASSERT_TRUE(waitFor("小雨"));
  // The channel's logo at the room's head, beside its name: the picture the room's face names,
  // fetched from the world's media server.
  ASSERT_TRUE(waitUntil([&] { return showsPicture(30); }, "the channel's logo at the room's head"));
  ASSERT_NE(world().chatMedia(), nullptr);
  EXPECT_GE(world().chatMedia()->downloads(localpeers::EmbeddedWorld::kChannelLogoFile), 1);
  // The singer on the microphone has his card pushed to the joining client (the program keeps it for
  // the channel; no screen shows it).
  ASSERT_TRUE(waitForWorld("singer card of 8710"));
  // The speaker's seconds left count down.
  ASSERT_TRUE(waitUntil([&] { return shows("11s") || shows("10s") || shows("9s"); }, "the speaker's seconds left"));

  // A line with a smiley.
  ASSERT_TRUE(tapImage("icon_conv_smiley.png"));
  ASSERT_TRUE(tapImage("{wx.png"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("大家好"));
  ASSERT_TRUE(pressReturn());  // the give-flower button stands where "发送" would: the keyboard sends
  ASSERT_TRUE(waitUntilGone("[微笑]大家好"));
  ASSERT_TRUE(waitFor("大家好", kDefaultLimit, true));

  // A flower for the speaker.
  ASSERT_TRUE(tapImage("icon_channel_flower.png"));
  ASSERT_TRUE(waitForWorld("flower from 10001 to "));
  ASSERT_TRUE(waitFor("2"));  // of the user's three flowers
  // The other two dragged from the flower button up onto the speaker: given at once.
  ASSERT_TRUE(dragImage("icon_channel_flower.png", -120, -180));
  ASSERT_TRUE(waitForWorld("flower from 10001 to 8710"));  // a singer of the world
  EXPECT_TRUE(world().did("2 given, 0 left"));
  // The count the service tells after each gift has been read: the first gift's "2 left" would
  // otherwise stand on the button for a moment after the drag's own count of none.
  ASSERT_TRUE(receiveWorldSends());
  ASSERT_TRUE(tap("大家好", true));  // a touch on the text page puts the keyboard away
  // With none left, a tap on the flower button (on its count: the speaker's row in the queue shows a
  // flower picture now too) says on the text page when the next one comes.
  ASSERT_TRUE(tap("0"));
  ASSERT_TRUE(waitFor("鲜花数量不足！还有", kDefaultLimit, true)) << screenTexts();

  // The members' lines come in turn: the one before "下一首谁来唱？" holds a word of the service's
  // sensitive-word list and never shows.
  ASSERT_TRUE(waitFor("下一首谁来唱？", kDefaultLimit, true));
  EXPECT_FALSE(shows("赌博", true)) << screenTexts();

  // Into the queue, then the turn: the microphone is the user's until the turn is over.
  ASSERT_TRUE(tapImage("icon_channel_maixu_r.png"));  // the queue list unfolds with its button
  ASSERT_TRUE(tap("排 麦"));
  ASSERT_TRUE(waitForWorld("queue joined by 10001"));
  // The service lines the user up behind the two members, who still have their turns: the button
  // takes him off the queue from then on, long before his own turn comes.
  auto* room = world().peers().room();
  ASSERT_NE(room, nullptr);
  bool beforeTheTurn = false;
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto line = room->queue();
        if (!line.empty() && line.front() == 10001) return true;  // the world gave him the microphone
        beforeTheTurn = shows("下 麦");
        return beforeTheTurn;
      },
      "下 麦 or the user's turn"));
  ASSERT_TRUE(beforeTheTurn) << "下 麦 came only with the user's own turn";
  ASSERT_TRUE(waitFor("是时候上麦了，点击右侧按钮说话"));
  ASSERT_TRUE(tapImage("icon_channel_talk.png"));
  // The microphone button held; the advice line keeps the text of the user's place.
  ASSERT_TRUE(waitUntil([&] { return showsImage("icon_channel_talking.png"); }, "the microphone held"));
  EXPECT_TRUE(shows("是时候上麦了，点击右侧按钮说话"));
  rest(std::chrono::seconds(2));
  ASSERT_TRUE(tap("下 麦"));
  ASSERT_TRUE(waitForWorld("queue left by 10001"));
  ASSERT_TRUE(waitFor("排 麦"));

  // The room's menu: Esc closes it and the room stays; text and sound off and on again, each
  // switch writing its notice into the public text (shown again once the queue list folds).
  ASSERT_TRUE(tapImage("icon_channel_maixu_d.png"));
  ASSERT_TRUE(waitFor("下一首谁来唱？", kDefaultLimit, true));
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(waitFor("关闭聊天文字"));
  ASSERT_TRUE(pressEscape());
  ASSERT_TRUE(waitUntilGone("关闭聊天文字"));
  ASSERT_TRUE(waitFor("排 麦")) << "Esc left the room";
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("关闭聊天文字"));
  ASSERT_TRUE(waitFor("频道文字已关闭", kDefaultLimit, true));
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("开启聊天文字"));
  ASSERT_TRUE(waitFor("频道文字已开启", kDefaultLimit, true));
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("关闭聊天声音"));
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("开启聊天声音"));
  // Idle mode: back at the channel list; the room again is covered and its clock counts.
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("挂机模式"));
  ASSERT_TRUE(waitFor("正在挂机"));
  // Back on the grid over the channel bar: its first row whole, under the search bar and status line.
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitFor("输入频道号进入频道"));
  for (const char* icon : {"icon_channel_kgwt.png", "icon_channel_mc.png", "icon_channel_dt.png"}) {
    EXPECT_TRUE(showsImageWhole(icon)) << icon << " cut";
  }
  ASSERT_TRUE(tap("正在挂机"));
  ASSERT_TRUE(waitFor("取消挂机"));
  // The header over the idle cover: the channel's logo beside its name.
  EXPECT_TRUE(showsPictureBefore("语音大厅")) << "no logo in the idle room's header";
  ASSERT_TRUE(waitFor("秒", kDefaultLimit, true));  // the idle clock
  ASSERT_TRUE(tap("取消挂机"));
  ASSERT_TRUE(waitUntilGone("取消挂机"));

  // The password-closed sub-channel: a wrong password is refused, the right one lets the user in.
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(waitFor("密室"));
  ASSERT_TRUE(tap("密室"));
  ASSERT_TRUE(waitFor("请输入频道密码"));
  ASSERT_TRUE(tapInput());
  for (const char* key : {"w", "r", "o", "n", "g"}) ASSERT_TRUE(tap(key));  // on the keys shown under the dialog
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitForWorld("wrong password for 87003 from 10001"));
  ASSERT_TRUE(waitFor("没有权限访问"));  // the service refused the password
  ASSERT_TRUE(waitUntilGone("没有权限访问"));
  ASSERT_TRUE(waitUntilTappable("密室"));  // the toast has faded out
  ASSERT_TRUE(tap("密室"));
  ASSERT_TRUE(waitFor("请输入频道密码"));
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(tapKeys("open-sesame"));  // the "-" from the keys' digits and symbols page
  ASSERT_TRUE(tap("进入"));
  ASSERT_TRUE(waitFor("自由模式"));  // 密室 lets anyone speak
  // And back to the main channel through the tree.
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(tapImage("icon_channel_parent_channel.png"));  // the tree's first row: the channel itself
  ASSERT_TRUE(tap("公屏"));
  ASSERT_TRUE(waitFor("麦序模式"));
  // Away on the tree while the members write: back on the public text, its newest line is in view.
  ASSERT_TRUE(tap("子频道"));
  ASSERT_TRUE(twoLinesSaid(*room));
  std::uint64_t said = room->lastLineWritten().first;
  // The world counts a line as it sends it: the program has it once it has read what was sent.
  ASSERT_TRUE(receiveWorldSends());
  ASSERT_TRUE(tap("公屏"));
  EXPECT_TRUE(newestLineAtTheBottom(*room, said));
  // Read further up while the members write on; then they pause, and End brings the list to rest at
  // its bottom, where the lines held back meanwhile show (no new line comes to bring them).
  ASSERT_TRUE(pressKey(Qt::Key_Home));
  ASSERT_TRUE(twoLinesSaid(*room));
  said = pauseTheTalk(*room);
  ASSERT_TRUE(receiveWorldSends());
  ASSERT_TRUE(pressKey(Qt::Key_End));
  EXPECT_TRUE(newestLineAtTheBottom(*room, said));
  // And with the wheel: up at the top again while they write, then, in the next pause, wheeled
  // down until the list rests at its bottom (a few turns at most).
  ASSERT_TRUE(pressKey(Qt::Key_Home));
  room->holdLines(false);
  ASSERT_TRUE(twoLinesSaid(*room));
  said = pauseTheTalk(*room);
  ASSERT_TRUE(receiveWorldSends());
  ::testing::AssertionResult wheeledDown = newestLineAtTheBottom(*room, said);
  for (int turn = 0; turn < 20 && !wheeledDown; ++turn) {
    ASSERT_TRUE(turnWheel());
    wheeledDown = newestLineAtTheBottom(*room, said);
  }
  room->holdLines(false);
  EXPECT_TRUE(wheeledDown);

  // Ten seconds of the channel recorded from the menu, on to the publish step.
  ASSERT_TRUE(tapImage("icon_channel_menu.png"));
  ASSERT_TRUE(tap("录音分享"));
  ASSERT_TRUE(waitFor("频道录音"));
  ASSERT_TRUE(waitFor("停止录音"));
  rest(std::chrono::seconds(10));
  ASSERT_TRUE(tap("停止录音"));
  ASSERT_TRUE(waitUntil([&] { return !stack().empty() && stack().back() == "PublishAudioRecordController"; },
                        "the publish step of the take"));
  // The publish step is a stand-in with no way back yet: the journey ends here.
}

}  // namespace
}  // namespace zorva::journeys
