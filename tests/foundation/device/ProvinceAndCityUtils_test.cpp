#include "foundation/device/ProvinceAndCityUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "foundation/device/MilliSecondClass.h"
#include "foundation/device/NSDate_rfc.h"
#include "foundation/device/Version.h"
#include "tests/support/TempDir.h"

namespace zorva {
namespace {

void writeItems(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& items) {
  std::string xml = "<?xml version=\"1.0\"?><root><group>";
  for (const auto& [name, id] : items) xml += "<item name=\"" + name + "\" id=\"" + id + "\" extra=\"x\">text</item>";
  xml += "<other name=\"ignored\" id=\"9\"/></group></root>";
  test::writeWholeFile(file, xml);
}

class ProvinceTableTest : public ::testing::Test {
 protected:
  ProvinceTableTest() {
    writeItems(dir / "province.xml", {{"A", "1"}, {"B", "2"}, {"Z", "0"}, {"E", ""}, {"Bad", "../x"}});
    writeItems(dir / "1.xml", {{"a1", "101"}, {"a2", "102"}, {"a0", "0101"}});
    writeItems(dir / "2.xml", {{"b1", "201"}});
    writeItems(dir / "0.xml", {{"z5", "5"}});
    test::writeWholeFile(dir / "x.xml", "<item name=\"escaped\" id=\"1\"/>");
    table.readFromXml();
  }
  test::TempDir dir;
  ProvinceAndCityUtils table{dir.path()};
};

TEST_F(ProvinceTableTest, ReadsItemsInResourceOrder) {
  const auto& provinces = table.provinceArray();
  ASSERT_EQ(provinces.size(), 5u);
  EXPECT_EQ(provinces[0].name, "A");
  EXPECT_EQ(provinces[0].cityArray.size(), 3u);
  EXPECT_EQ(provinces[1].cityArray[0].name, "b1");
  EXPECT_TRUE(provinces[3].cityArray.empty()) << "no resource is looked for an empty id";
  EXPECT_TRUE(provinces[4].cityArray.empty()) << "an id that is no file name reads no resource";

  table.readFromXml();
  EXPECT_EQ(table.provinceArray().size(), 5u) << "a second reading replaces the table";
}

TEST_F(ProvinceTableTest, ConvertsPositionsAndIds) {
  EXPECT_EQ(table.convertArrayIndexToCityId(1, 0), 201);
  EXPECT_EQ(table.convertArrayIndexToCityId(1, 1), 0);
  EXPECT_EQ(table.convertArrayIndexToCityId(-1, 0), 0);
  EXPECT_EQ(table.convertArrayIndexToCityId(9, 0), 0);
  EXPECT_EQ(table.convertArrayIndexToCityId(0, 2), 101) << "leading zero read as a number";
  EXPECT_EQ(table.convertCityIdToArrayIndex(0, 102), 1);
  EXPECT_EQ(table.convertCityIdToArrayIndex(0, 999), 0);
  EXPECT_EQ(table.convertCityIdToArrayIndex(9, 101), 0);
}

TEST_F(ProvinceTableTest, NamesById) {
  EXPECT_EQ(table.getProvinceAndCityNameById(2, 201), "B b1");
  EXPECT_EQ(table.getProvinceAndCityNameById(2, 101), std::nullopt);
  EXPECT_EQ(table.getProvinceAndCityNameById(0, 5), "z5");
  EXPECT_EQ(table.getProvinceAndCityNameById(1, 101), "A a1");
  EXPECT_EQ(table.getCityNameById(2, 101), "");
  EXPECT_EQ(table.getCityNameById(1, 102), "a2");
}

TEST(ProvinceTableDataTest, ShippedTableIdsArePositions) {
  ProvinceAndCityUtils table(std::filesystem::path(ZORVA_TEST_DATA_DIR) / "province");
  table.readFromXml();
  const auto& provinces = table.provinceArray();
  ASSERT_GE(provinces.size(), 34u);
  std::set<std::int32_t> cityIds;
  for (std::size_t i = 0; i < provinces.size(); ++i) {
    EXPECT_EQ(Utils::intValue(provinces[i].idstr), static_cast<std::int32_t>(i)) << provinces[i].name;
    EXPECT_FALSE(provinces[i].cityArray.empty()) << provinces[i].name;
    for (std::size_t c = 0; c < provinces[i].cityArray.size(); ++c) {
      const auto id = table.convertArrayIndexToCityId(static_cast<std::int32_t>(i), static_cast<std::int32_t>(c));
      EXPECT_TRUE(cityIds.insert(id).second) << "duplicate city id " << id;
      EXPECT_EQ(table.convertCityIdToArrayIndex(static_cast<std::int32_t>(i), id), static_cast<std::int32_t>(c));
    }
  }
  EXPECT_EQ(table.getProvinceAndCityNameById(1, 106), "北京 海淀");
  EXPECT_EQ(table.getProvinceAndCityNameById(0, 1), "美国");
}

TEST(ClockAndFormatsTest, UptimeAndSharedFormatters) {
  // The uptime is the monotonic clock in milliseconds: read between two readings of that clock, it
  // lies between them.
  const auto monotonicMs = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
  const auto before = monotonicMs();
  const auto uptime = MilliSecondClass::getUptimeInMilliseconds();
  const auto after = monotonicMs();
  EXPECT_LE(before, uptime);
  EXPECT_LE(uptime, after);
  EXPECT_GT(MilliSecondClass::get_free_memory(), 0u);

  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  EXPECT_EQ(&NSDate_rfc::globalFormatter(), &NSDate_rfc::globalFormatter());
  const WallTime date(std::chrono::seconds(1609804805));  // 2021-01-05 08:00:05 in Shanghai
  EXPECT_EQ(NSDate_rfc::strForGlobalFormatter(date), "08:00:05");
  EXPECT_EQ(NSDate_rfc::strForFrontPageFormatter(date), "2021年01月5日 08:00");
}

}  // namespace
}  // namespace zorva
