#include <gtest/gtest.h>

#include <regex>

#include "foundation/device/AccountHelpers.h"
#include "foundation/device/DeviceInfo.h"
#include "foundation/device/InterfaceHelpers.h"
#include "foundation/logging/Log.h"
#include "foundation/ports/AppDelegatePort.h"
#include "foundation/ports/DBCenterPort.h"
#include "foundation/ports/ImBizPort.h"
#include "foundation/ports/SystemServicesPort.h"
#include "platform/Files.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

struct FakeDelegate : AppDelegatePort {
  std::optional<std::string> loginUserName() const override { return name; }
  std::optional<std::int32_t> loginUid() const override { return uid; }
  std::optional<std::string> name;
  std::optional<std::int32_t> uid;
};

struct FakeCore : ImBizPort {
  std::optional<std::string> passport() const override { return sign; }
  std::optional<std::string> sign;
};

struct FakeServices : SystemServicesPort {
  void cancelAllLocalNotifications() override { notifications.clear(); }
  void scheduleLocalNotification(const std::string& body, const std::string& action, const std::string& sound,
                                 int badge) override {
    notifications.push_back(body + "|" + action + "|" + sound + "|" + std::to_string(badge));
  }
  void playSystemSound(const std::filesystem::path& file) override { sounds.push_back(file); }
  void playVibrate(int id) override { vibrations.push_back(id); }
  bool canSendText() const override { return false; }
  std::vector<std::string> notifications;
  std::vector<std::filesystem::path> sounds;
  std::vector<int> vibrations;
};

struct FakeStore : DBCenterPort {
  std::filesystem::path getDBDocumentDir() const override { return {}; }
  int getFriendUnreadMsgCount() const override { return 3; }
  int getCountForColonyHasUnreadMessages() const override { return 2; }
};

class DeviceHelpersTest : public ::testing::Test {
 protected:
  DeviceHelpersTest() {
    AppDelegatePort::setShared(delegate);
    ImBizPort::setShared(core);
  }
  ~DeviceHelpersTest() override {
    AppDelegatePort::setShared(nullptr);
    ImBizPort::setShared(nullptr);
    SystemServicesPort::setShared(nullptr);
    DBCenterPort::setShared(nullptr);
    Logger::setShared(nullptr);
    AppFolders::setShared(nullptr);
    Utils::setNoAnimationAccount(std::nullopt);
  }
  std::shared_ptr<FakeDelegate> delegate = std::make_shared<FakeDelegate>();
  std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
};

TEST_F(DeviceHelpersTest, MachineTypes) {
  const struct {
    const char* machine;
    int width;
    int type;
    const char* name;
  } cases[] = {
      {"iPhone3,1", 320, 7, "iPhone_4"},      {"iPhone1,1", 320, 4, "iPhone_1G"},
      {"iPhone1,2", 320, 5, "iPhone_3G"},     {"iPhone5,1", 320, 18, "Unknown_iPhone"},
      {"iPod4,1", 320, 12, "iPod_touch_4G"},  {"iPad3,2", 768, 15, "iPad_3G"},
      {"AppleTV2,1", 320, 16, "Apple_TV_2G"}, {"iFPGA", 320, 21, "iFPGA"},
      {"x86_64", 320, 2, "iPhone_Simulator"}, {"i386", 768, 3, "iPad_Simulator"},
      {"aarch64", 320, 0, "Unknown_iOS_device"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::getplatformType(c.machine, c.width), c.type) << c.machine;
    EXPECT_EQ(Utils::getplatformString(c.type), c.name) << c.machine;
  }
  EXPECT_EQ(Utils::getplatformString(1), "iPhone_Simulator");
  EXPECT_EQ(Utils::getplatformString(17), "Unknown_Apple_TV");
  EXPECT_EQ(Utils::getplatformString(99), "Unknown_iOS_device");

  Utils::setMachineName("iPhone2,1");
  EXPECT_EQ(Utils::getplatform(), "iPhone2,1");
  EXPECT_EQ(Utils::getDeviceDisplayName(), "iPhone_3GS");
  Utils::setMachineName("");
  EXPECT_FALSE(Utils::getplatform().empty());
}

TEST_F(DeviceHelpersTest, RegistrationTextAndMacAddress) {
  EXPECT_EQ(Utils::getRegTextByPlatform(), "注册");
  const std::string mac = Utils::getMacAddress();
  EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9a-f]{2})*"))) << mac;
  EXPECT_EQ(Utils::getMacAddress(), mac);
  EXPECT_EQ(Utils::getAddress(), "");
}

TEST_F(DeviceHelpersTest, AccountFacts) {
  const struct {
    std::optional<std::string> name;
    int type;
  } accounts[] = {{"13812345678", 1}, {"1381234a678", 3}, {"138123456789", 3}, {"23812345678", 3}, {std::nullopt, 3}};
  for (const auto& a : accounts) {
    delegate->name = a.name;
    EXPECT_EQ(Utils::getAccountType(), a.type) << a.name.value_or("nil");
  }

  core->sign = "13812345678";
  EXPECT_FALSE(Utils::isAccountRegisteredByPhone()) << "ends in a digit";
  EXPECT_EQ(Utils::getMobileNumber(), std::nullopt);
  core->sign = "13812345678a";
  EXPECT_TRUE(Utils::isAccountRegisteredByPhone());
  EXPECT_EQ(Utils::getMobileNumber(), "13812345678");
  EXPECT_EQ(Utils::getMobileNumber("1381234567x"), "1381234567x");
  EXPECT_EQ(Utils::getMobileNumber("138x"), std::nullopt);
  EXPECT_EQ(Utils::getSetMobilePasswordParam(), "change_password_state_newpassword13812345678a");
  EXPECT_EQ(Utils::getSetMobilePasswordParam("bob"), "change_password_state_newpasswordbob");

  EXPECT_FALSE(Utils::uidIsGuest(2139999999));
  EXPECT_TRUE(Utils::uidIsGuest(2140000000));
  EXPECT_FALSE(Utils::uidIsGuest(-1));
}

TEST_F(DeviceHelpersTest, DeviceServices) {
  test::TempDir dir;
  test::writeWholeFile(dir / "res" / "msg.caf", "sound");
  test::writeWholeFile(dir / "res" / "Info.plist", R"(<?xml version="1.0"?>
<plist version="1.0"><dict>
  <key>CFBundleVersion</key><string>2.1.15</string>
  <key>Count</key><integer>-5</integer>
  <key>Flag</key><true/>
  <key>List</key><array><string>a</string><integer>2</integer></array>
</dict></plist>)");
  AppFolders::setShared(std::make_shared<const AppFolders>(dir / "home", dir / "res"));
  auto services = std::make_shared<FakeServices>();
  SystemServicesPort::setShared(services);
  DBCenterPort::setShared(std::make_shared<FakeStore>());

  EXPECT_EQ(Utils::readPList("Info", "CFBundleVersion"), Value("2.1.15"));
  EXPECT_EQ(Utils::readPList("Info", "Count"), Value(-5));
  EXPECT_EQ(Utils::readPList("Info", "Flag"), Value(true));
  EXPECT_EQ(Utils::readPList("Info", "List"), Value::parse(R"(["a", 2])"));
  EXPECT_EQ(Utils::readPList("Info", "Missing"), std::nullopt);
  EXPECT_EQ(Utils::readPList("Absent", "CFBundleVersion"), std::nullopt);

  const WallTime second(std::chrono::seconds(1'700'000'000));
  Utils::SoundPlayer player;
  player.playVoice("msg", "caf", second);
  player.playVoice("msg", "caf", second + std::chrono::milliseconds(900));
  player.playVoice("msg", "caf", second + std::chrono::seconds(1));
  player.playVoice("none", "caf", second + std::chrono::seconds(5));
  EXPECT_EQ(services->sounds.size(), 2u);
  // Another player keeps its own last play time: an earlier second plays at once.
  Utils::SoundPlayer other;
  other.playVoice("msg", "caf", second);
  EXPECT_EQ(services->sounds.size(), 3u);
  Utils::playVibrate();
  EXPECT_EQ(services->vibrations, std::vector<int>{4095});

  Utils::addLocalPushNotification("first", "open", "a.caf");
  Utils::addLocalPushNotification("hello", "view", "b.caf");
  EXPECT_EQ(services->notifications, std::vector<std::string>{"hello|view|b.caf|5"});

  delegate->uid = 1000;
  EXPECT_TRUE(Utils::isAnimated(true));
  Utils::setNoAnimationAccount(1000);
  EXPECT_FALSE(Utils::isAnimated(true));
  delegate->uid = 1001;
  EXPECT_TRUE(Utils::isAnimated(true));
  EXPECT_FALSE(Utils::isAnimated(false));
}

}  // namespace
}  // namespace zorva
