#include "foundation/device/DisplayText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zorva {
namespace {

// 2021-03-10 12:00:00 in Asia/Shanghai (UTC+8) is 04:00:00 UTC.
constexpr std::int64_t kNoonShanghai = 1615348800;

WallTime at(std::int64_t seconds) { return WallTime(std::chrono::seconds(seconds)); }

class DisplayTextTest : public ::testing::Test {
 protected:
  DisplayTextTest() {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
};

TEST_F(DisplayTextTest, RelativeTimes) {
  const struct {
    std::int64_t stamp;
    std::int64_t now;
    const char* shortText;
    const char* longText;
  } cases[] = {
      {kNoonShanghai - 30, kNoonShanghai, "30秒前", "30秒前"},
      {kNoonShanghai - 59, kNoonShanghai, "59秒前", "59秒前"},
      {kNoonShanghai - 60, kNoonShanghai, "1分钟前", "1分钟前"},
      {kNoonShanghai - 3599, kNoonShanghai, "59分钟前", "59分钟前"},
      {kNoonShanghai - 7200, kNoonShanghai, "2小时前", "今天 10:00"},
      {kNoonShanghai + 500, kNoonShanghai, "1秒前", "1秒前"},
      // 23:50 seen at 00:05 the next local day.
      {kNoonShanghai + 11 * 3600 + 50 * 60, kNoonShanghai + 12 * 3600 + 5 * 60, "昨天 23:50", "昨天 23:50"},
      {kNoonShanghai - 2 * 86400, kNoonShanghai, "前天 12:00", "前天 12:00"},
      {kNoonShanghai - 5 * 86400 - 3600, kNoonShanghai, "3月5号", "3月5号 11:00"},
      {kNoonShanghai - 100 * 86400, kNoonShanghai, "2020年11月", "2020年11月30号 12:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utils::getDisplayTime(static_cast<std::int32_t>(c.stamp), true, at(c.now)), c.shortText) << c.stamp;
    EXPECT_EQ(Utils::getDisplayTime(static_cast<std::int32_t>(c.stamp), false, at(c.now)), c.longText) << c.stamp;
  }
  EXPECT_EQ(Utils::getDisplayTime(0, true, at(kNoonShanghai)), "");
}

TEST_F(DisplayTextTest, BirthdayAndAge) {
  EXPECT_EQ(Utils::getDisplayBirthday("19990105"), "1999年01月05日");
  EXPECT_EQ(Utils::getDisplayBirthday("20201399"), "2020年13月99日") << "written as given";
  EXPECT_EQ(Utils::getDisplayBirthday("1999010"), Utils::kReadingPlaceholder);
  EXPECT_EQ(Utils::getDisplayBirthday(""), Utils::kReadingPlaceholder);

  const WallTime january = at(1609804800);  // 2021-01-05 08:00 Shanghai
  const WallTime earlyJanuary = at(1609804800 - 6 * 3600);  // 2021-01-05 02:00 Shanghai, still 4 January in UTC
  const WallTime leapEve = at(kNoonShanghai - 10 * 86400);  // 2021-02-28 12:00 Shanghai
  const struct {
    const char* birthday;
    WallTime now;
    std::string_view age;
  } ages[] = {
      {"20201215", january, "0"},  // a birthday later in the year adds no year
      {"19900105", january, "31"},  // on the birthday itself
      {"19900105", earlyJanuary, "31"},  // the local date counts, not UTC's
      {"19900106", january, "30"},
      {"19900101", january, "31"},
      {"19891231", january, "31"},
      {"20000229", leapEve, "20"},  // 29 February counts from 1 March in other years
      {"20000228", leapEve, "21"},
      {"20210301", january, "0"},  // not yet born reads as 0, never negative
      {"20250101", january, "0"},
      {"", january, Utils::kReadingPlaceholder},
      {"1990", january, ""},
      {"19901301", january, ""},  // not a date
      {"19900230", january, ""},
  };
  for (const auto& a : ages) EXPECT_EQ(Utils::getDisplayAge(a.birthday, a.now), a.age) << a.birthday;
}

TEST_F(DisplayTextTest, DurationsAndSizes) {
  EXPECT_EQ(Utils::getDisplayElappsedTime(75), "01:15");
  EXPECT_EQ(Utils::getDisplayElappsedTime(3600), "60:00");
  EXPECT_EQ(Utils::getDisplayElappsedTime(0), "00:00");

  const struct {
    double size;
    const char* text;
  } sizes[] = {{0, "0.00KB"},           {512, "0.50KB"},          {1024, "1.00KB"},
               {2048, "2KB"},           {1048576, "1024KB"},      {1.5 * 1048576, "1.5MB"},
               {1073741824, "1024.0MB"}, {2.5 * 1073741824, "2GB"}};
  for (const auto& s : sizes) EXPECT_EQ(Utils::getDispFlowSize(static_cast<float>(s.size)), s.text) << s.size;
}

}  // namespace
}  // namespace zorva
