#include <gtest/gtest.h>

#include "service/statistics/StatisticRecord.h"

namespace zorva {
namespace {

TEST(StatisticRecordTest, ParameterStringKeepsStoringOrderAndDropsMissingValues) {
  StatisticRecord record;
  record.number("uid", 500)
      .text("ntm", std::nullopt)
      .text("from", "")
      .number("tts", -1)
      .text("fip", "10.0.0.7")
      .number("uid", 501);  // stored again: new value, first place
  EXPECT_EQ(statisticSubmitParam("sjzorvainfo", record, "2.1.15"),
            "act=sjzorvainfo&uid=501&from=&tts=-1&fip=10.0.0.7&sys=0&ver=2.1.15");

  record.text("fip", std::nullopt);
  EXPECT_FALSE(record.has("fip"));
  EXPECT_EQ(statisticSubmitParam("x", StatisticRecord(), ""), "act=x&sys=0&ver=");
}

TEST(StatisticRecordTest, EscapingKeepsEveryValueInsideItsOwnParameter) {
  struct Case {
    const char* raw;
    const char* escaped;
  };
  const Case cases[] = {
      {"a&b", "a%26b"},
      {"k=v", "k%3Dv"},
      {"frag#ment", "frag%23ment"},
      {"two words", "two%20words"},
      {"50%", "50%25"},
      {"plus+slash/?", "plus%2Bslash%2F%3F"},
      {"中国移动", "%E4%B8%AD%E5%9B%BD%E7%A7%BB%E5%8A%A8"},
      {"iPhone_4-1.0~x", "iPhone_4-1.0~x"},
      {"line\r\nGET /", "line%0D%0AGET%20%2F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentEscape(c.raw), c.escaped) << c.raw;
    StatisticRecord record;
    record.text("pass", c.raw);
    EXPECT_EQ(statisticSubmitParam("sjzorvalogin", record, "1 0"),
              std::string("act=sjzorvalogin&pass=") + c.escaped + "&sys=0&ver=1%200")
        << c.raw;
  }
}

TEST(StatisticRecordTest, DictionaryForTheStatisticsMessage) {
  StatisticRecord record;
  record.number("uid", 7).text("szl", "1:2:3:4").text("ntm", std::nullopt);
  const Value dictionary = record.toValue();
  EXPECT_EQ(dictionary, Value::parse(R"({"uid": 7, "szl": "1:2:3:4"})"));
}

}  // namespace
}  // namespace zorva
