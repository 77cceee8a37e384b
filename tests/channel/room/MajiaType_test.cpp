// The effective role of a member in a sub-channel and the role icons.
#include <gtest/gtest.h>

#include <algorithm>

#include "channel/room/MajiaType.h"

namespace zorva::channel {
namespace {

constexpr std::int32_t kMajiaTop = 10, kShort = 555, kFirst = 11, kSecond = 12;

TEST(MajiaType, EffectiveRoleInASubChannel) {
  MajiaType::Context inChannel;
  inChannel.inChannel = true;
  // 11 is a first-level sub-channel, 12 is below 11.
  inChannel.parentOf = [](std::int32_t sid) -> std::optional<std::int32_t> {
    if (sid == kFirst) return kMajiaTop;
    if (sid == kSecond) return kFirst;
    return std::nullopt;
  };
  struct Case {
    const char* name;
    std::optional<std::map<std::int32_t, std::int32_t>> roles;
    std::int32_t sid;
    bool inChannel;
    std::int32_t role;
  };
  const std::vector<Case> cases = {
      {"member, 150 in a first-level sub-channel", std::map<int, int>{{kMajiaTop, 100}, {kFirst, 150}}, kFirst, true, 175},
      {"200 in the top is not raised by 1000 below", std::map<int, int>{{kMajiaTop, 200}, {kFirst, 1000}}, kFirst, true,
       200},
      {"the short id when the top id has none", std::map<int, int>{{kShort, 300}}, kFirst, true, 300},
      {"no record", std::nullopt, kFirst, true, 25},
      {"no top role", std::map<int, int>{{kFirst, 150}}, kFirst, true, 25},
      {"out of any channel", std::map<int, int>{{kMajiaTop, 1000}}, kFirst, false, 25},
      {"member in the top channel itself", std::map<int, int>{{kMajiaTop, 100}, {kFirst, 150}}, kMajiaTop, true, 100},
      {"150 two levels down stays 150", std::map<int, int>{{kMajiaTop, 100}, {kSecond, 150}}, kSecond, true, 150},
      {"the parent's 150 counts as 175", std::map<int, int>{{kMajiaTop, 100}, {kFirst, 150}}, kSecond, true, 175},
      {"a sub-channel the store does not know", std::map<int, int>{{kMajiaTop, 100}, {99, 230}}, 99, true, 230},
      {"a plain member with nothing below", std::map<int, int>{{kMajiaTop, 100}}, kSecond, true, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MajiaType::Context context = inChannel;
    context.inChannel = c.inChannel;
    std::optional<ChannelRole> record;
    if (c.roles) record = ChannelRole{7, *c.roles};
    EXPECT_EQ(MajiaType::getRealRoleNew(record ? &*record : nullptr, c.sid, kMajiaTop, kShort, context), c.role);
  }
}

TEST(MajiaType, RoleIcons) {
  struct Case {
    std::int32_t role, gender;
    int index;
  };
  for (const auto& c : std::vector<Case>{{1000, 1, 1}, {1000, 0, 2}, {300, 2, 3}, {200, 1, 9}, {175, 1, 11},
                                         {175, 0, 12}, {150, 1, 13}, {100, 0, 16}, {88, 1, 17}, {66, 0, 20},
                                         {50, 1, 21}, {25, 1, 21}, {25, 0, 22}, {0, 0, 22}, {7777, 1, 21}}) {
    SCOPED_TRACE(::testing::Message() << c.role << "/" << c.gender);
    EXPECT_EQ(MajiaType::getMajia24ImageCol(c.role, c.gender), c.index);
  }
  EXPECT_EQ(MajiaType::getMajia24ImageName(175, 1), "majia_image_11.png");
}

TEST(MajiaType, CompareWithPutsTheHigherRoleFirstAndKeepsEqualRolesTogether) {
  struct Case {
    std::int32_t role, otherRole;
    std::weak_ordering order;
  };
  for (const auto& c : std::vector<Case>{{100, 200, std::weak_ordering::greater},
                                         {200, 100, std::weak_ordering::less},
                                         {100, 100, std::weak_ordering::equivalent},
                                         {25, 1000, std::weak_ordering::greater},
                                         {1000, 25, std::weak_ordering::less},
                                         {-1, 0, std::weak_ordering::greater},
                                         {175, 175, std::weak_ordering::equivalent}}) {
    SCOPED_TRACE(::testing::Message() << c.role << " against " << c.otherRole);
    // The place in the list never decides the order: only the roles do.
    EXPECT_EQ(compareWith({0, c.role}, {1, c.otherRole}), c.order);
    EXPECT_EQ(compareWith({1, c.role}, {0, c.otherRole}), c.order);
  }
}

TEST(MajiaType, MembersSortByRoleHighestFirstKeepingTheirOrder) {
  const std::vector<std::int32_t> roles = {100, 200, 100, 25, 1000, 100};
  std::vector<RoleOrderEntry> order;
  for (std::size_t i = 0; i < roles.size(); ++i) order.emplace_back(i, roles[i]);
  std::stable_sort(order.begin(), order.end(),
                   [](const RoleOrderEntry& x, const RoleOrderEntry& y) { return compareWith(x, y) < 0; });
  std::string names;
  for (const auto& e : order) names += static_cast<char>('a' + e.first);
  EXPECT_EQ(names, "ebacfd");
}

}  // namespace
}  // namespace zorva::channel
