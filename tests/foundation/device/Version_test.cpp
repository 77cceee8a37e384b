#include "foundation/device/Version.h"

#include <gtest/gtest.h>

#include "foundation/device/InterfaceHelpers.h"

namespace zorva {
namespace {

TEST(VersionTest, CompareTexts) {
  const struct {
    std::optional<std::string_view> local;
    std::optional<std::string_view> server;
    bool newer;
  } cases[] = {
      {"1.2.3", "1.2.3", false},      {"1.2.3", "1.3", false},       {std::nullopt, "0.0.1", true},
      {"2.0.1", "1.9.0", false},      {"1.9.9", "2.0.0", true},       {"1.2.3", "1.2.4", true},
      {"1.2.10", "1.2.9", false},     {"1.2", "9.9.9", false},        {"1.2.3", std::nullopt, false},
      {" 1.2.3", "1.2.3b", false},    {"1.2.3", "1.2.3.4", false},    {"1.2.3", "1.2.4.0", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::versionCompare(c.local, c.server), c.newer)
        << c.local.value_or("nil") << " vs " << c.server.value_or("nil");
  }
}

TEST(VersionTest, PickAndConvert) {
  Utils::Version version{9, 9, 9};
  EXPECT_FALSE(Utils::pickVersion("1.2", version));
  EXPECT_EQ(version[0], 1) << "the first part is written before the failure";
  EXPECT_TRUE(Utils::pickVersion("1.2.3.4", version));
  EXPECT_EQ(version, (Utils::Version{1, 2, 3}));
  EXPECT_TRUE(Utils::pickVersion("a.-4. 7x", version));
  EXPECT_EQ(version, (Utils::Version{0, -4, 7}));

  const struct {
    std::optional<std::string_view> text;
    std::int64_t value;
  } cases[] = {{"2.1.15", 2000001000015},   {"1.2", 0},  {"1.2.3.4", 0}, {std::nullopt, 0},
               {"1.1000000.0", 11000000000000}, {"11.0.0", 11000000000000}, {"0.0.0", 0}};
  for (const auto& c : cases) EXPECT_EQ(Utils::convertVersionToInt(c.text), c.value) << c.text.value_or("nil");

  EXPECT_EQ(Utils::intValue("  -12abc"), -12);
  EXPECT_EQ(Utils::intValue("99999999999"), 2147483647);
}

TEST(InterfaceHelpersTest, FlagsAndRects) {
  EXPECT_FALSE(Utils::isFlagSet(6, 4));
  EXPECT_TRUE(Utils::isFlagSet(6, 7));
  EXPECT_TRUE(Utils::isFlagSet(0, 0));
  EXPECT_EQ(Utils::setFlag(6, 1), 7);
  EXPECT_EQ(Utils::unsetFlag(6, 7), 1);
  EXPECT_EQ(Utils::moveRect(ui::Rect::make(1, 2, 3, 4), 10, -1), ui::Rect::make(11, 1, 3, 4));
  EXPECT_EQ(Utils::resizeRect(ui::Rect::make(1, 2, 3, 4), 10, -1), ui::Rect::make(1, 2, 13, 3));
  EXPECT_EQ(Utils::resizeRect(ui::Rect::make(1, 2, 300, 20), 221 - 300, 0), ui::Rect::make(1, 2, 221, 20));
}

TEST(InterfaceHelpersTest, AnObserverHearsItsNameFromAnySenderOnTheDefaultCentre) {
  int observer = 0;
  std::vector<const void*> senders;
  Utils::addObserver(&observer, "kDownloadVersionFileNotificaiton",
                     [&](const Notification& n) { senders.push_back(n.sender); });
  auto& center = NotificationCenter::defaultCenter();
  int sender = 0;
  center.post("kDownloadVersionFileNotificaiton", &sender);
  center.post("kDownloadVersionFileNotificaiton");
  center.post("someOtherName", &sender);
  center.removeObserver(&observer);
  center.post("kDownloadVersionFileNotificaiton", &sender);
  EXPECT_EQ(senders, (std::vector<const void*>{&sender, nullptr}));
}

}  // namespace
}  // namespace zorva
