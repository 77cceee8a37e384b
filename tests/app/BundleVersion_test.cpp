// The version the statistics and the feedback report read from the bundle is the one the
// application's launch compares and stores.
#include <gtest/gtest.h>

#include "app/delegate/AppDelegate.h"
#include "service/statistics/StatisticSources.h"

namespace zorva::app {
namespace {

TEST(BundleVersion, TheBundleAndTheLaunchAgreeOnThreeNumbers) {
  const ClientStatisticSources sources;
  const std::string version = sources.bundleVersion();
  EXPECT_EQ(version, AppDelegateSettings{}.bundleVersion);
  int dots = 0;
  for (char c : version) dots += c == '.';
  EXPECT_EQ(dots, 2) << version;
}

}  // namespace
}  // namespace zorva::app
