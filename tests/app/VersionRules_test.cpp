// The version rules of the start-up statistic and the update check, and the update file's reading.
#include <gtest/gtest.h>

#include <string_view>

#include "app/delegate/VersionRules.h"
#include "foundation/device/Version.h"

namespace zorva::app {
namespace {

TEST(VersionRulesTest, TheUpgradeStatisticCountsAVersionWithAnyNumberGrown) {
  struct Case {
    std::optional<std::string> stored;
    const char* current;
    UpgradeDecision expected;
  };
  const Case cases[] = {
      {std::nullopt, "1.3.0", {false, true}},  // first start: stored, no statistic
      {"1.3.0", "1.3.0", {false, false}},
      {"1.2.9", "1.3.0", {true, true}},
      {"2.0.5", "2.1.0", {true, true}},
      {"1.9.0", "2.0.0", {true, true}},
      {"2.0.0", "1.9.0", {true, true}},   // each number on its own: the minor one grew
      {"1.5.0", "2.0.0", {true, true}},
      {"3.2.1", "2.3.0", {true, true}},
      {"2.3.4", "1.2.3", {false, true}},  // every number smaller: stored, not counted
      {"1.3.1", "1.3.0", {false, true}},
      {"1.2.9", "1.2.10", {true, true}},  // numbers, not texts
      {"1.2.10", "1.2.9", {false, true}},
      {"1.3", "1.3.0", {false, false}},   // a stored version with one dot is never counted nor replaced
      {"1.3", "2.0.0", {false, false}},
      {"1", "1.3.0", {false, false}},
      {"1.2.0", "1.3", {false, false}},   // an unreadable running version changes nothing
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.stored.value_or("(none)") + " -> " + row.current);
    EXPECT_EQ(decideUpgrade(row.stored, row.current), row.expected);
  }
}

// The update check asks the one version comparison with the running version and the service's.
TEST(VersionRulesTest, AServerVersionIsNewerOnlyByTheFirstDifferingNumber) {
  struct Case {
    std::optional<std::string> server;
    const char* local;
    bool newer;
  };
  const Case cases[] = {
      {"2.0.1", "2.0.0", true}, {"2.1.0", "2.0.9", true}, {"1.9.0", "2.0.0", false}, {"2.0.0", "2.0.0", false},
      {"2.0", "1.0.0", false},  {"new", "1.0.0", false},  {std::nullopt, "1.0.0", false}, {"3.0.0", "2.0", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.server.value_or("(none)") + " vs " + row.local);
    EXPECT_EQ(Utils::versionCompare(row.local, row.server), row.newer);
  }
}

TEST(VersionRulesTest, TheUpdateFileIsCutAtItsBoundAndAtAZeroByteWithoutCarriageReturns) {
  EXPECT_EQ(updateFileText(std::string(600, 'a')).size(), 600u) << "a file over 511 bytes is read whole";
  EXPECT_EQ(updateFileText(std::string(kMaxUpdateFileBytes + 100, 'a')).size(), kMaxUpdateFileBytes);
  EXPECT_EQ(updateFileText(std::string("{\"a\":1}\0{\"b\":2}", 15)), "{\"a\":1}");
  EXPECT_EQ(updateFileText("{\r\n\"a\":\r1}"), "{\n\"a\":1}");
  // The cut comes before the carriage returns go: bytes of input, not of output.
  EXPECT_EQ(updateFileText(std::string(kMaxUpdateFileBytes, '\r') + "x"), "");
}

TEST(VersionRulesTest, OnlyAJsonObjectOfTenCharactersOrMoreIsAnUpdateFile) {
  EXPECT_FALSE(parseUpdateFile("{\"a\":\"\"}"));  // 9 characters
  EXPECT_FALSE(parseUpdateFile("izorva_version=2.0.0"));
  EXPECT_FALSE(parseUpdateFile("[\"2.0.0\", \"3.0.0\"]"));
  EXPECT_FALSE(parseUpdateFile("{\"izorva_version\":\"2.0.0\""));
  const auto file = parseUpdateFile(
      R"({"izorva_version":"2.0.0","izorva_version_jailbreak":7,"izorva_down_url":"http://d/","izorva_update_txt":"快更新"})");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->version, "2.0.0");
  EXPECT_FALSE(file->jailbreakVersion) << "a value that is not text reads as absent";
  EXPECT_EQ(file->downloadUrl, "http://d/");
  EXPECT_EQ(file->updateText, "快更新");
  EXPECT_TRUE(parseUpdateFile("{\"other\": 12345}")) << "an object without the keys is a file that names nothing";
  // Within the read cap, nothing nests deeper than the file's own fields need.
  EXPECT_FALSE(parseUpdateFile("{\"izorva_version\":" + std::string(20, '[') + std::string(20, ']') + "}"));
  EXPECT_FALSE(parseUpdateFile("{\"izorva_version\":\"" + std::string(kMaxUpdateFileBytes, '9') + "\"}"));
  EXPECT_TRUE(parseUpdateFile("{\"izorva_version\":\"" + std::string(600, '9') + "\"}")) << "over 511 bytes";
}

TEST(VersionRulesTest, OnlyHttpAndHttpsAddressesWithAHostMayBeOpened) {
  for (std::string_view url : {"http://www.zorva.invalid/download", "HTTPS://a.b/c?d=e", "http://127.0.0.1:8080/"})
    EXPECT_TRUE(isWebAddress(url)) << url;
  for (std::string_view url : {"javascript:alert(1)", "file:///etc/passwd", "ftp://a.b/", "http://", "http:///x",
                               "https://a b/", "zorva://123", "", "data:text/html,hi"})
    EXPECT_FALSE(isWebAddress(url)) << url;
}

}  // namespace
}  // namespace zorva::app
