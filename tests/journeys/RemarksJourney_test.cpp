// The daily fetch of the remarks: the demo account signs in (its first fetch asks for every remark),
// then on another device names 小明 "老班长". A day later the program starts again with no changed
// user noted: the fetch asks for every remark once more, and the buddy list shows him by it.
#include <filesystem>

#include "platform/Files.h"
#include "store/Database.h"
#include "tests/journeys/Journey.h"
#include "tools/localpeers/EmbeddedWorld.h"
#include "tools/servicepeer/BuddyListWorld.h"

namespace zorva::journeys {
namespace {

class RemarksJourney : public Journey {
 protected:
  // The account's database in the home folder: an SQLite file named after the account.
  std::filesystem::path accountDatabase(const std::string& account) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home())) {
      if (!entry.is_regular_file() || entry.path().filename() != account) continue;
      const auto head = files::read(entry.path());
      if (head && head->rfind("SQLite format 3", 0) == 0) return entry.path();
    }
    return {};
  }
};

TEST_F(RemarksJourney, ARemarkChangedElsewhereArrivesWithTheNextDaysFetch) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  ASSERT_TRUE(waitForWorld("remarks asked of every buddy"));  // the account's first fetch
  ASSERT_TRUE(openFriendGroupUntil("小明"));
  endProgram();

  // A day passes: the time of the last fetch, kept in the account's database, is a day older.
  const auto file = accountDatabase("10001");
  ASSERT_FALSE(file.empty()) << "no database of the account under " << home();
  {
    Database db;
    ASSERT_TRUE(db.open(file, false));
    ASSERT_TRUE(db.run("update tb_param set str_data = cast(str_data as integer) - 86400 where str_name = ?",
                       {std::string("10001_loginSuccesed")}));
    ASSERT_EQ(db.changes(), 1);
  }

  // Meanwhile the account named 小明 on another device.
  startProgram(Start{.login = false, .worldBefore = [](localpeers::EmbeddedWorld& world) {
                       world.buddies().setRemarkElsewhere(10001, 1001, "老班长");
                     }});
  ASSERT_TRUE(waitForWorld("account 10001 signed in"));
  ASSERT_TRUE(waitForWorld("remarks asked of every buddy"));
  ASSERT_TRUE(tap("我的好友"));
  // The friend groups, below the recent contacts when buddies wrote meanwhile.
  ASSERT_TRUE(waitForFriendGroup("家人 ("));
  // The remarks' answer rebuilds the list: the group is opened again if it came after the tap.
  ASSERT_TRUE(openFriendGroupUntil("老班长"));
}

}  // namespace
}  // namespace zorva::journeys
