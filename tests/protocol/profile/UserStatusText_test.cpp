#include <gtest/gtest.h>

#include "protocol/messages/profile/UserStatusText.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

TEST(UserStatusText, HeaderAndCallTexts) {
  struct Case { const char* wire; const char* online; const char* call; };
  const Case cases[] = {
      {"08 05 18 01 20 01", "PC WiFi 在线", "对方网络: WIFI(免费)"},
      {"08 05 18 01 20 02", "PC 2G 在线", "对方网络: GPRS(10M流量约能通话70分钟)"},
      {"08 05 18 03 20 02", "iPhone 2G/3G 在线", "对方网络: 数据流量(10M流量约能通话70分钟)"},
      {"08 05 18 02 20 03", "Android 3G 在线", "对方网络: 3G(10M流量约能通话70分钟)"},
      {"08 05 18 04 20 04", "Symbian 在线", ""},
      {"08 05 18 05", "手机 在线", ""},        // no network: no text
      {"08 05 18 09 20 09", "PC 在线", ""},    // out of set: platform reads 1, network absent
  };
  for (const Case& c : cases) {
    pb::UserStatus status = wiretest::decode<pb::UserStatus>(c.wire);
    EXPECT_EQ(UserStatusText::onlineLine(status), c.online) << c.wire;
    EXPECT_EQ(UserStatusText::callNetText(status), c.call) << c.wire;
  }
}

}  // namespace
}  // namespace zorva
