// JSON from outside read within its bounds: nesting past the depth bound or a text past the size
// bound is refused with its reason before any value is built; within them the value is the
// library's own.
#include "platform/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva {
namespace {

std::string nested(std::size_t depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += open;
  out += inner;
  for (std::size_t i = 0; i < depth; ++i) out += close;
  return out;
}

TEST(BoundedJson, RefusesWhatIsTooDeepTooLongOrNotJson) {
  JsonBounds bounds;
  bounds.maxDepth = 8;
  bounds.maxBytes = 64;
  struct Case {
    const char* name;
    std::string text;
    const char* why;  // nullptr: read
  };
  const std::vector<Case> cases = {
      {"lists at the bound", nested(8, "[", "1", "]"), nullptr},
      {"objects at the bound", nested(8, R"({"a":)", "null", "}"), nullptr},
      {"negative, fractional and the largest numbers", R"({"code":-3,"ratio":-0.5,"max":18446744073709551615})", nullptr},
      {"a number past any range", "[1e400]", "not JSON"},
      {"one list past the bound", nested(9, "[", "", "]"), "nested more than 8 deep"},
      {"objects and lists past the bound", nested(5, R"({"a":[)", "", "]}"), "nested more than 8 deep"},
      {"an unclosed list past the bound", nested(20, "[", "", ""), "nested more than 8 deep"},
      {"past the size bound", "\"" + std::string(63, 'x') + "\"", "longer than 64 bytes"},
      {"not JSON", "{\"a\":", "not JSON"},
      {"trailing bytes", "[1] [2]", "not JSON"},
      {"empty", "", "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto value = parseBoundedJson(c.text, bounds, &why);
    if (!c.why) {
      ASSERT_TRUE(value) << why;
      EXPECT_EQ(*value, Value::parse(c.text));
    } else {
      EXPECT_FALSE(value);
      EXPECT_EQ(why, c.why);
    }
  }
}

// A hostile server's 200,000 levels: refused without running out of stack, with the default bounds.
TEST(BoundedJson, AHugeNestingIsRefusedWithTheDefaultBounds) {
  std::string why;
  EXPECT_FALSE(parseBoundedJson(nested(200000, "[", "", "]"), {}, &why));
  EXPECT_EQ(why, "nested more than 64 deep");
  EXPECT_FALSE(parseBoundedJson(nested(200000, R"({"sid":)", "1", "}"), {}, &why));
  EXPECT_EQ(why, "nested more than 64 deep");
}

TEST(BoundedJson, DescriptionsAreShortAndNeverWalkIntoTheValue) {
  EXPECT_EQ(describeJson(Value::parse(R"([[1],[2],[3]])")), "a list of 3");
  EXPECT_EQ(describeJson(Value::parse(R"({"a":{"b":1}})")), "an object of 1 key");
  EXPECT_EQ(describeJson(Value(std::string(100, 'x'))), "\"" + std::string(39, 'x') + "...");
  EXPECT_EQ(describeJson(Value(-12.5)), "-12.5");
  // Bytes that are not UTF-8 are described, not thrown on.
  EXPECT_EQ(describeJson(Value(std::string("\xff\xfe"))), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace zorva
