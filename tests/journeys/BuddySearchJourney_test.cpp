// The buddy tab's search: the pinyin initials of a buddy's name ("zs" for 张三) leave only him in
// the list, his row opens the chat, where a text reaches him and he answers; back on the list the
// search's "取消" empties the search and brings every friend group back.
#include "tests/journeys/Journey.h"
#include "tools/servicepeer/WorldUsers.h"

namespace zorva::journeys {
namespace {

class BuddySearchJourney : public Journey {};

TEST_F(BuddySearchJourney, PinyinInitialsFindABuddyAndCancelBringsTheGroupsBack) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const std::string zhangsan = servicepeer::worldUser(1004).nickname;  // 张三
  const std::string lisi = servicepeer::worldUser(1005).nickname;      // 李四
  ASSERT_EQ(zhangsan, "张三");
  ASSERT_TRUE(tap("个好友中查找", true));
  ASSERT_TRUE(type("zs"));
  // Only 张三 is left: no friend group, not 李四 (a recent contact with unread lines).
  ASSERT_TRUE(waitUntil([&] { return shows(zhangsan) && !shows(lisi); }, "张三 alone in the list"));
  EXPECT_FALSE(shows("家人 (", true)) << screenTexts();
  ASSERT_TRUE(shows("取消"));

  ASSERT_TRUE(tap(zhangsan));
  ASSERT_TRUE(waitFor("按住 说话"));
  EXPECT_NE(screenTitle().find(zhangsan), std::string::npos) << "the chat's header reads \"" << screenTitle() << "\"";
  ASSERT_TRUE(tapInput());
  ASSERT_TRUE(type("找到你了"));
  ASSERT_TRUE(pressReturn());
  ASSERT_TRUE(waitForWorld("message to 1004: 找到你了"));
  ASSERT_TRUE(waitFor("收到：找到你了", kDefaultLimit, true));
  ASSERT_TRUE(back());
  ASSERT_TRUE(waitUntilTappable("取消"));

  // 取消: the search is gone and the friend groups are back.
  ASSERT_TRUE(tap("取消"));
  ASSERT_TRUE(waitFor("个好友中查找", kDefaultLimit, true));  // the field's empty again
  ASSERT_TRUE(waitUntilGone("取消"));
  ASSERT_TRUE(scrollUntil("家人 (", 20, true));
}

}  // namespace
}  // namespace zorva::journeys
