// The records of the channel: a sub-channel's coding, archived as the store's buffer files hold it,
// read back field by field, damaged archives reading as missing, and the microphone queue taken
// from a full-queue notice.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "channel/model/ChannelRecords.h"
#include "platform/KeyedArchive.h"
#include "protocol/messages/channel/ChannelRoom.pb.h"
#include "tests/protocol/envelope/HexBytes.h"
#include "tests/support/ConsoleAndFile.h"
#include "tests/support/LogTrap.h"
#include "tests/support/TempDir.h"

namespace zorva::channel {
namespace {

// One record in a keyed archive file, as the store's buffer files hold each of theirs.
bool archiveSubchannel(const DBTSubchannel& record, const std::filesystem::path& file) {
  return KeyedArchive::archiveRootObject(record.encodeWithCoder(), file);
}
std::optional<DBTSubchannel> unarchiveSubchannel(const std::filesystem::path& file) {
  const auto root = KeyedArchive::unarchiveObjectWithFile(file);
  return root ? DBTSubchannel::initWithCoder(*root) : std::nullopt;
}

DBTSubchannel everyFieldSet() {
  DBTSubchannel r;
  r.sid = 11;
  r.pid = 10;
  r.title = "大厅 Lobby";
  r.codec = 4;
  r.style = 2;
  r.is_protect = true;
  r.sort = -3;
  r.sub_member_only = true;
  r.text_limit_mode = 3;
  r.is_text_limit = true;
  r.text_limit_intervel = 10;
  r.text_limit_guest_only = true;
  r.is_guest_limit = true;
  r.guest_wait_time = 3;
  r.guest_max_text = 40;
  r.guest_join_mic_queue = true;
  r.guest_no_speak = true;
  r.guest_no_enter = true;
  r.time_stamp = 1'700'000'000;
  r.top_sid = 10;
  r.count = 99;
  r.deny_text = 1;
  r.deny_voice = 1;
  r.topAccessLimit = true;
  return r;
}

TEST(SubchannelArchive, ReadsBackEveryFieldAndANewRecordsStyleIsNotKnownYet) {
  zorva::test::TempDir dir;
  const auto file = dir / "sub.plist";
  const auto record = everyFieldSet();
  ASSERT_TRUE(archiveSubchannel(record, file));
  EXPECT_EQ(unarchiveSubchannel(file), record);

  // Keys are the field names the stored format uses.
  const auto coded = record.encodeWithCoder();
  for (const char* key : {"title", "sid", "pid", "codec", "style", "is_protect", "sort", "sub_member_only",
                          "text_limit_mode", "is_text_limit", "text_limit_intervel", "text_limit_guest_only",
                          "is_guest_limit", "guest_wait_time", "guest_max_text", "guest_join_mic_queue",
                          "guest_no_speak", "guest_no_enter", "time_stamp", "top_sid", "count", "deny_text",
                          "deny_voice", "topAccessLimit"})
    EXPECT_TRUE(coded.contains(key)) << key;
  EXPECT_EQ(coded.size(), 24u);

  // A new record's style is not known until the sub-channel's details come (only managers speak).
  DBTSubchannel fresh;
  EXPECT_EQ(fresh.style, -1);
  EXPECT_FALSE(fresh.title);
  ASSERT_TRUE(archiveSubchannel(fresh, file));
  EXPECT_EQ(unarchiveSubchannel(file), fresh) << "no title stays no title, an unknown style unknown";
}

// The bytes of a record's archive as the buffer files already on disk hold them: such a file reads
// back field by field, and the record writes the very same bytes again.
TEST(SubchannelArchive, TheStoredBytesStayTheSame) {
  const std::string stored = zorva::testing::fromHex(
      "5A 4B 41 31 4C 01 00 00 A2 FF FB 08 B8 18 65 63 6F 64 65 63 04 65 63 6F 75 6E 74 18 63 69 64 65 "
      "6E 79 5F 74 65 78 74 01 6A 64 65 6E 79 5F 76 6F 69 63 65 01 74 67 75 65 73 74 5F 6A 6F 69 6E 5F "
      "6D 69 63 5F 71 75 65 75 65 F5 6E 67 75 65 73 74 5F 6D 61 78 5F 74 65 78 74 18 28 6E 67 75 65 73 "
      "74 5F 6E 6F 5F 65 6E 74 65 72 F5 6E 67 75 65 73 74 5F 6E 6F 5F 73 70 65 61 6B F5 6F 67 75 65 73 "
      "74 5F 77 61 69 74 5F 74 69 6D 65 03 6E 69 73 5F 67 75 65 73 74 5F 6C 69 6D 69 74 F5 6A 69 73 5F "
      "70 72 6F 74 65 63 74 F5 6D 69 73 5F 74 65 78 74 5F 6C 69 6D 69 74 F5 63 70 69 64 0A 63 73 69 64 "
      "0B 64 73 6F 72 74 22 65 73 74 79 6C 65 02 6F 73 75 62 5F 6D 65 6D 62 65 72 5F 6F 6E 6C 79 F5 75 "
      "74 65 78 74 5F 6C 69 6D 69 74 5F 67 75 65 73 74 5F 6F 6E 6C 79 F5 73 74 65 78 74 5F 6C 69 6D 69 "
      "74 5F 69 6E 74 65 72 76 65 6C 0A 6F 74 65 78 74 5F 6C 69 6D 69 74 5F 6D 6F 64 65 03 6A 74 69 6D "
      "65 5F 73 74 61 6D 70 1A 65 53 F1 00 65 74 69 74 6C 65 6C E5 A4 A7 E5 8E 85 20 4C 6F 62 62 79 6E "
      "74 6F 70 41 63 63 65 73 73 4C 69 6D 69 74 F5 67 74 6F 70 5F 73 69 64 0A");
  const auto root = KeyedArchive::decode(stored);
  ASSERT_TRUE(root);
  EXPECT_EQ(DBTSubchannel::initWithCoder(*root), everyFieldSet());
  EXPECT_EQ(zorva::testing::toHex(KeyedArchive::encode(everyFieldSet().encodeWithCoder())), zorva::testing::toHex(stored));
}

TEST(SubchannelArchive, ADamagedArchiveReadsAsMissing) {
  zorva::test::TempDir dir;
  const auto file = dir / "sub.plist";
  ASSERT_TRUE(archiveSubchannel(everyFieldSet(), file));
  const std::string whole = zorva::test::readWholeFile(file);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string flipped = whole;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x40);
  std::vector<Case> cases = {
      {"truncated", whole.substr(0, whole.size() - 5)},
      {"a byte changed", flipped},
      {"empty", ""},
      {"not an archive", "<plist/>"},
  };
  for (const auto& [key, value] : std::vector<std::pair<const char*, Value>>{
           {"sid", "11"}, {"style", 1.5}, {"count", 4294967296LL}, {"is_protect", 1}, {"title", 7}}) {
    Value coded = everyFieldSet().encodeWithCoder();
    coded[key] = value;
    cases.push_back({key, KeyedArchive::encode(coded)});
  }
  cases.push_back({"a list, not a record", KeyedArchive::encode(Value::array({1, 2}))});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zorva::test::writeWholeFile(file, c.bytes);
    EXPECT_FALSE(unarchiveSubchannel(file));
  }
  EXPECT_FALSE(unarchiveSubchannel(dir / "absent.plist"));
}

TEST(ChannelRole, ARoleNoticeChangesTheRecordByItsOwnRule) {
  constexpr std::int32_t top = 10, asid = 555, sub = 11;
  struct Case {
    const char* name;
    std::map<std::int32_t, std::int32_t> before;
    std::int32_t role, sid;
    std::map<std::int32_t, std::int32_t> after;
  };
  const std::vector<Case> cases = {
      {"top channel: replaces everything", {{top, 100}, {sub, 150}}, 200, top, {{top, 200}}},
      {"short id counts as the top channel", {{sub, 150}}, 88, asid, {{asid, 88}}},
      {"150 in the top channel changes nothing", {{top, 100}}, 150, top, {{top, 100}}},
      {"member in a sub-channel", {}, 100, sub, {{sub, 100}}},
      {"150 in a sub-channel makes a member of the top", {}, 150, sub, {{top, 100}, {sub, 150}}},
      {"other sub-channel roles change nothing", {{sub, 100}}, 200, sub, {{sub, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelRole record;
    record.roleAndSidDic = c.before;
    receiveNewRole(record, c.role, c.sid, top, asid);
    EXPECT_EQ(record.roleAndSidDic, c.after);
  }
}

TEST(ChannelRole, ClassesOfKnownValuesCompareUnsigned) {
  struct Case {
    std::int32_t role;
    bool guest, belowMember, manager;
  };
  for (const auto& c : std::vector<Case>{{0, true, true, false},
                                         {25, true, true, false},
                                         {26, false, true, false},
                                         {99, false, true, false},
                                         {100, false, false, false},
                                         {101, false, false, true},
                                         {-1, false, false, true}}) {
    SCOPED_TRACE(c.role);
    EXPECT_EQ(ChannelRoleClass::isGuestClass(c.role), c.guest);
    EXPECT_EQ(ChannelRoleClass::lessThenMemberClass(c.role), c.belowMember);
    EXPECT_EQ(ChannelRoleClass::isManagerClass(c.role), c.manager);
  }
}

TEST(MyMicqueueInfo, AQueueNoticeWithoutTheDisableFieldKeepsIt) {
  MyMicqueueInfo queue;
  pb::SessionMicqueueInfo notice;
  notice.set_ismute(true);
  notice.set_isdisable(true);
  notice.set_spendtime(12);
  notice.set_totaltime(300);
  notice.add_uids(5);
  notice.add_uids(6);
  queue.copyFromMicqueue(notice);
  EXPECT_TRUE(queue.isMute);
  EXPECT_TRUE(queue.isDisable);
  EXPECT_EQ(queue.spendTime, 12);
  EXPECT_EQ(queue.totalTime, 300);
  EXPECT_EQ(queue.uidsList(), (std::vector<std::int32_t>{5, 6}));

  pb::SessionMicqueueInfo partial;
  partial.set_ismute(false);
  partial.set_spendtime(0);
  partial.set_totaltime(120);
  queue.copyFromMicqueue(partial);
  EXPECT_TRUE(queue.isDisable) << "kept";
  EXPECT_FALSE(queue.isMute);
  EXPECT_TRUE(queue.uidsList().empty());
  MyMicqueueInfo fresh;
  fresh.copyFromMicqueue(partial);
  EXPECT_FALSE(fresh.isDisable);
}

// Each full-queue notice leaves its total time in the log, at the error level the channel's traces
// of the queue use, and on the console.
TEST(MyMicqueueInfo, AQueueNoticeLogsItsTotalTime) {
  zorva::test::TempDir dir;
  std::string logged;
  std::string traces;
  {
    zorva::test::ConsoleAndFile log(dir.path() / "log");
    pb::SessionMicqueueInfo notice;
    notice.set_ismute(false);
    notice.set_spendtime(3);
    notice.set_totaltime(240);
    MyMicqueueInfo queue;
    queue.copyFromMicqueue(notice);
    logged = log.file();
    traces = log.traces();
  }
  EXPECT_NE(logged.find("[CHANNEL:ERROR] maixu totalTime = 240"), std::string::npos) << logged;
  EXPECT_EQ(traces, "maixu totalTime = 240\n");
}

}  // namespace
}  // namespace zorva::channel
