// A run against a named service (--server) with the deployment settings: the link's and the
// transfers' address choices name no placeholder host, the service's name is looked up only when
// one is set, and each setting wins over the named service's host.
#include <gtest/gtest.h>

#include <fstream>

#include "app/ClientStart.h"
#include "app/DeploymentSettings.h"
#include "foundation/transfer/MediaServerAddress.h"
#include "platform/UserDefaults.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::app {
namespace {

constexpr const char* kServer = "192.0.2.7";

bool placeholder(const std::string& text) {
  return text.find(".invalid") != std::string::npos || text.find("zorva.net") != std::string::npos;
}

class DeploymentSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TransferSettings::setShared(nullptr);
    StatisticsSettings::setShared(nullptr);
  }
  // Every address the transfers and the statistics would reach with the installed settings.
  std::vector<std::string> transferAddresses() {
    std::ofstream(dir.path() / "picture.jpg") << "JPEG";
    std::vector<std::string> addresses = {mediaUploadUrl(dir.path() / "picture.jpg", "/user_upl.php"),
                                          caculateDownloadUrl(dir.path() / "picture.jpg", "/img")};
    const auto transfer = TransferSettings::shared();
    addresses.push_back(transfer->feedbackHost);
    addresses.insert(addresses.end(), transfer->portraitHosts.begin(), transfer->portraitHosts.end());
    const auto statistics = StatisticsSettings::shared();
    addresses.push_back(statistics->statisticsHost);
    addresses.push_back(statistics->coreCollector);
    addresses.insert(addresses.end(), statistics->collectors.begin(), statistics->collectors.end());
    return addresses;
  }

  zorva::test::TempDir dir;
  UserDefaults defaults{dir.path() / "defaults.plist"};
};

TEST_F(DeploymentSettingsTest, ANamedServiceStandsInForEveryPlaceholderHost) {
  ClientStart::Options options;
  options.service = ServiceAddress{kServer, 8000};
  const auto link = ClientStart::linkSettingsFor(options, defaults);
  EXPECT_TRUE(link.proxyHostName.empty()) << "a name looked up at the start: " << link.proxyHostName;
  EXPECT_EQ(link.fallbackList1, (std::vector<std::string>{kServer}));
  EXPECT_TRUE(link.fallbackList2.empty());
  EXPECT_FALSE(link.useGateway);

  installDeploymentSettings(defaults, kServer);
  for (const auto& address : transferAddresses()) {
    EXPECT_FALSE(address.empty());
    EXPECT_FALSE(placeholder(address)) << address;
    EXPECT_NE(address.find(kServer), std::string::npos) << address;
  }
  EXPECT_EQ(mediaUploadUrl(dir.path() / "picture.jpg", "/user_upl.php"),
            std::string("http://") + kServer + "/user_upl.php");
}

TEST_F(DeploymentSettingsTest, EachSettingWinsOverTheNamedService) {
  defaults.set(kServiceHostNameSetting, "service.example.org");
  defaults.set(kMediaHostSetting, "media.example.org:8080");
  defaults.set(kPortraitHostSetting, "portraits.example.org");
  defaults.set(kFeedbackHostSetting, "feedback.example.org");
  defaults.set(kStatisticsHostSetting, "stat.example.org");
  defaults.set(kStatisticsCollectorsSetting, "c1.example.org, c2.example.org");
  ClientStart::Options options;
  options.service = ServiceAddress{kServer, 8000};
  EXPECT_EQ(ClientStart::linkSettingsFor(options, defaults).proxyHostName, "service.example.org");

  installDeploymentSettings(defaults, kServer);
  for (const auto& address : transferAddresses()) {
    EXPECT_FALSE(placeholder(address)) << address;
    EXPECT_NE(address.find("example.org"), std::string::npos) << address;
  }
  EXPECT_EQ(TransferSettings::shared()->mediaHost, "media.example.org:8080");
  EXPECT_EQ(StatisticsSettings::shared()->collectors, (std::vector<std::string>{"c1.example.org", "c2.example.org"}));
  EXPECT_EQ(StatisticsSettings::shared()->coreCollector, "c1.example.org");
}

// The chat media addresses built from the media host settings. The file holds "JPEG", whose
// digest ends in "a68d0ad6": server letter d, table entry 6, path "_0a/8d/a6".
TEST_F(DeploymentSettingsTest, TheMediaHostSettingsDecideTheChatMediaAddresses) {
  const std::string eight =
      "m0.example.org, m1.example.org,m2.example.org,m3.example.org,m4.example.org,m5.example.org,"
      "m6.example.org,m7.example.org";
  const struct {
    const char* name;
    const char* mediaHosts;  // nullptr: not set
    const char* mediaHost;   // nullptr: not set
    std::string service;
    const char* hostPart;  // what follows "http://" in both addresses
    bool warned;
  } cases[] = {
      {"nothing set, no service", nullptr, nullptr, "", "d.dx6.media.zorva.invalid:80", false},
      {"nothing set, a named service", nullptr, nullptr, kServer, "192.0.2.7", false},
      {"eight given", eight.c_str(), nullptr, kServer, "d.dxm6.example.org:80", false},
      {"eight given beside one host", eight.c_str(), "media.example.org:8080", kServer, "d.dxm6.example.org:80", false},
      {"seven given", "a,b,c,d,e,f,g", nullptr, "", "d.dx6.media.zorva.invalid:80", true},
      {"nine given, a named service", "a,b,c,d,e,f,g,h,i", nullptr, kServer, "192.0.2.7", true},
      {"eight with one empty", "a,b,,d,e,f,g,h", "media.example.org:8080", "", "media.example.org:8080", true},
      {"one host", nullptr, "media.example.org:8080", kServer, "media.example.org:8080", false},
  };
  std::ofstream(dir.path() / "picture.jpg") << "JPEG";
  const auto logs = dir.path() / "logs";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(logs);
    std::filesystem::create_directories(logs);
    c.mediaHosts ? defaults.set(kMediaHostsSetting, c.mediaHosts) : defaults.remove(kMediaHostsSetting);
    c.mediaHost ? defaults.set(kMediaHostSetting, c.mediaHost) : defaults.remove(kMediaHostSetting);
    std::string written;
    {
      zorva::test::LogTrap trap(logs);
      installDeploymentSettings(defaults, c.service);
      written = trap.everything();
    }
    const std::string host = std::string("http://") + c.hostPart;
    EXPECT_EQ(mediaUploadUrl(dir.path() / "picture.jpg", "/user_upl.php"), host + "/user_upl.php");
    EXPECT_EQ(caculateDownloadUrl(dir.path() / "picture.jpg", "/upl"), host + "/upl_0a/8d/a6/picture.jpg");
    EXPECT_EQ(written.find("[SETTING:WARNING] MediaHosts names") != std::string::npos, c.warned) << written;
  }
}

// A service named by its host name on one of its own ports: the name is looked up, both passes run
// over the service's ports, and the second list holds the addresses of the settings.
TEST_F(DeploymentSettingsTest, AServiceOnItsOwnPortsGetsBothPassesAndTheSecondList) {
  defaults.set(kServiceHostNameSetting, "service.example.org");
  defaults.set(kServiceAddressesSetting, "198.51.100.1,198.51.100.2");
  ClientStart::Options options;
  options.service = ServiceAddress{kServer, 803};
  auto link = ClientStart::linkSettingsFor(options, defaults);
  EXPECT_EQ(link.proxyHostName, "service.example.org");
  EXPECT_EQ(link.portBase, 800);
  EXPECT_EQ(link.portCount, 7);
  EXPECT_EQ(link.fallbackList1, (std::vector<std::string>{kServer}));
  EXPECT_EQ(link.fallbackList2, (std::vector<std::string>{"198.51.100.1", "198.51.100.2"}));

  options.service.port = 8000;
  link = ClientStart::linkSettingsFor(options, defaults);
  EXPECT_EQ(link.portBase, 8000) << "another port is the one tried";
  EXPECT_EQ(link.portCount, 1);
  EXPECT_TRUE(link.fallbackList2.empty());

  defaults.remove(kServiceHostNameSetting);
  options.service.port = 803;
  link = ClientStart::linkSettingsFor(options, defaults);
  EXPECT_EQ(link.portCount, 1) << "no host name: the given port alone";
  EXPECT_TRUE(link.fallbackList2.empty());
}

// The embedded world (no service named) and no settings: the built-in hosts stay as they were.
TEST_F(DeploymentSettingsTest, WithoutSettingsOrANamedServiceTheDefaultsStay) {
  installDeploymentSettings(defaults, "");
  EXPECT_EQ(TransferSettings::shared()->feedbackHost, TransferSettings::defaults().feedbackHost);
  EXPECT_TRUE(TransferSettings::shared()->mediaHost.empty());
  EXPECT_EQ(StatisticsSettings::shared()->collectors, StatisticsSettings::defaults().collectors);
  EXPECT_TRUE(serviceHostNameFor(defaults).empty());
}

}  // namespace
}  // namespace zorva::app
