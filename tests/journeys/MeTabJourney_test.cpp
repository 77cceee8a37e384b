// The Me tab: the own record as the service gives it, a new password that the service keeps, a
// least score for whoever asks to be a buddy, a picture removed from the own album, a portrait pick given up, then a new portrait, feedback that reaches the feedback host, and
// switching to the other account.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/device/DeviceInfo.h"
#include "foundation/files/MediaFiles.h"
#include "platform/Files.h"
#include "platform/ui/SystemServices.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/localpeers/LocalPeers.h"
#include "tools/servicepeer/AccountWorld.h"
#include "tools/servicepeer/ChatMediaServer.h"

namespace zorva::journeys {
namespace {

class MeTabJourney : public Journey {};

TEST_F(MeTabJourney, NewPasswordFeedbackAndSwitchingTheAccount) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("晓风"));
  ASSERT_TRUE(waitFor("Zorva号：10001"));

  // A new password: the service keeps it for the account.
  ASSERT_TRUE(tap("设置密码"));
  ASSERT_TRUE(typeInto("新密码", "k8song99"));
  ASSERT_TRUE(typeInto("再输入一次", "k8song99"));
  ASSERT_TRUE(tap("提交"));
  ASSERT_TRUE(waitUntil([&] { return world().accounts().passwordIs("10001", "k8song99"); }, "the service's new password"));
  ASSERT_TRUE(waitFor("密码更改成功"));
  ASSERT_TRUE(waitUntilGone("密码更改成功"));  // the toast lies over the entries for a moment
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));

  // Anti-disturb: a least score instead of the verification text the service gives.
  ASSERT_TRUE(tap("防打扰设置"));
  ASSERT_TRUE(waitFor("拒绝任何人添加"));
  ASSERT_TRUE(waitUntilGone("获取验证规则..."));
  ASSERT_TRUE(waitFor("当前规则：需要填写验证信息"));  // the rule the service holds
  ASSERT_TRUE(shows("✓"));
  ASSERT_TRUE(tap("设置积分限制"));
  ASSERT_TRUE(typeInto("请输入允许加你为好友的最低积分", "100"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitForWorld("own rule set to type 3, least score 100"));
  ASSERT_TRUE(waitFor("防打扰设置成功！"));
  ASSERT_TRUE(waitUntilGone("防打扰设置成功！"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));
  // Opened again, the page names the rule the service keeps now.
  ASSERT_TRUE(tap("防打扰设置"));
  ASSERT_TRUE(waitFor("当前规则：设置积分限制"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));

  // The own recordings from the Me tab: 返回 comes back to the Me tab, not to the channel tab.
  ASSERT_TRUE(tap("我的录音", true));
  ASSERT_TRUE(waitFor("热音排行"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("热音排行"));
  ASSERT_TRUE(waitFor("设置密码"));
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));
  EXPECT_FALSE(shows("社区消息")) << "the channel tab's grid instead of the Me tab";

  // The own album from the own profile: a picture under review removed.
  ASSERT_TRUE(tap("晓风"));
  ASSERT_TRUE(waitForWorld("pictures asked of 1 users"));
  ASSERT_TRUE(waitFor("审核中"));
  ASSERT_TRUE(tap("审核中"));
  ASSERT_TRUE(waitFor("删除"));
  ASSERT_TRUE(tap("删除"));
  ASSERT_TRUE(waitFor("确定删除该照片？"));
  ASSERT_TRUE(pressAlertButton("确定"));
  ASSERT_TRUE(waitForWorld("picture 39 removed from the own album"));
  ASSERT_TRUE(waitFor("删除照片成功"));
  ASSERT_TRUE(waitUntilGone("审核中"));
  ASSERT_TRUE(back());  // to the own profile

  // A new portrait from the album: uploaded, then announced to the service.
  // A wide picture: the person clips a square of it.
  std::filesystem::create_directories(ui::PhotoAlbum::folder());
  {
    ui::Bitmap wide(240, 160);
    wide.fill(0x4477AAFF);
    ASSERT_TRUE(wide.savePng(ui::PhotoAlbum::folder() / "me.png"));
  }
  // The album's 取消 and the picture page's 返回 leave the portrait as it was.
  ASSERT_TRUE(tap("更换头像"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(waitFor("me.png"));
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitUntilGone("me.png"));
  ASSERT_TRUE(waitUntilTappable("选择相册图片"));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilGone("选择相册图片"));
  ASSERT_TRUE(waitUntilTappable("更换头像"));
  ASSERT_TRUE(tap("更换头像"));
  ASSERT_TRUE(tap("选择相册图片"));
  ASSERT_TRUE(waitFor("me.png"));
  ASSERT_TRUE(tap("me.png"));
  // The clip step: 重选 goes back to the album's pictures, 选取 takes the framed square.
  ASSERT_TRUE(waitFor("选取"));
  ASSERT_TRUE(tap("重选"));
  ASSERT_TRUE(waitUntilGone("选取"));
  ASSERT_TRUE(waitUntilTappable("me.png"));
  ASSERT_TRUE(tap("me.png"));
  ASSERT_TRUE(waitFor("选取"));
  ASSERT_TRUE(tap("选取"));
  ASSERT_TRUE(waitForWorld("own portrait of 10001 set to http://127.0.0.1:"));
  {
    // The clipped square, as PNG, is the local copy of the new address.
    const auto deeds = world().deeds();
    const auto set = std::find_if(deeds.rbegin(), deeds.rend(), [](const std::string& deed) {
      return deed.find("own portrait of 10001 set to ") != std::string::npos;
    });
    ASSERT_NE(set, deeds.rend());
    const auto address = set->substr(set->find("http://"));
    const auto local = Utils::getLocalImageFilePath(address);
    ASSERT_TRUE(local.has_value());
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(*local); }, "the portrait's local copy"));
    std::ifstream in(*local, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    const auto kept = ui::Bitmap::load(*local);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->width(), 160);
    EXPECT_EQ(kept->height(), 160);
  }
  {
    const auto deeds = world().deeds();
    EXPECT_EQ(std::count_if(deeds.begin(), deeds.end(),
                            [](const std::string& deed) { return deed.find("own portrait of 10001 set to") != std::string::npos; }),
              1)
        << "the cancelled pick sent a portrait too";
  }
  ASSERT_TRUE(waitFor("更新头像成功"));
  ASSERT_TRUE(waitUntilGone("更新头像成功"));
  ASSERT_TRUE(back());  // to the Me tab
  ASSERT_TRUE(waitUntil([&] { return stack().back() == "SelfSettingViewController"; }, "back on the Me tab"));

  // Feedback with the logs.
  ASSERT_TRUE(tap("意见反馈"));
  ASSERT_TRUE(typeInto("请写下你的意见或遇到的问题", "频道里有回声"));
  ASSERT_TRUE(tap("提交"));
  auto* host = world().chatMedia();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto received = host->feedbacks();
        return std::any_of(received.begin(), received.end(), [](const auto& report) {
          const auto text = report.fields.find("feedback");
          const auto number = report.fields.find("zorvanumber");
          const auto model = report.fields.find("model");
          return text != report.fields.end() && text->second.ends_with("频道里有回声") &&
                 number != report.fields.end() && number->second == "10001" &&
                 // the machine's model as the platform reports it
                 model != report.fields.end() && model->second == Utils::getplatform();
        });
      },
      "the feedback host's report"));
  ASSERT_TRUE(waitFor("感谢你对Zorva的支持"));
  ASSERT_TRUE(waitUntilGone("感谢你对Zorva的支持"));

  // Switching the account: the service sees the demo account go, the other one signs in.
  ASSERT_TRUE(tap("切换帐号"));
  ASSERT_TRUE(waitFor("忘记密码？"));
  auto& service = world().peers().service();
  ASSERT_TRUE(waitUntil([&] { return service.sessionsOf(10001).empty(); }, "the demo account's link closed"));
  ASSERT_TRUE(replaceIn("帐号/手机号", "alice"));
  ASSERT_TRUE(replaceIn("密码", "demo-password"));
  ASSERT_TRUE(tap("登录"));
  ASSERT_TRUE(waitUntilGone("忘记密码？"));
  ASSERT_TRUE(waitUntil([&] { return !service.sessionsOf(20001).empty(); }, "the other account signed in"));
  ASSERT_TRUE(tap("我的设置"));
  ASSERT_TRUE(waitFor("小鹿"));
  ASSERT_TRUE(waitFor("Zorva号：20001"));
  ASSERT_FALSE(shows("晓风"));
}

}  // namespace
}  // namespace zorva::journeys
