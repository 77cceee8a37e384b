#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "protocol/envelope/RequiredFields.h"
#include "service/incoming/IncomingResult.h"
#include "service/incoming/LockedCurrentChannelInfo.h"
#include "store/channel/ChannelDirectory.h"
#include "store/channel/MemberRoleBuffer.h"
#include "store/channel/SubChannelBuffer.h"
#include "tests/protocol/envelope/HexBytes.h"
#include "tests/service/incoming/IncomingFixture.h"
#include "tests/support/ConsoleAndFile.h"

namespace zorva {
namespace {

using testing::at;
using testing::IncomingTest;

template <class Result>
Result ok() {
  return static_cast<Result>(0);
}

pb::SessionUserInfo member(std::uint32_t uid, std::vector<std::pair<std::uint32_t, int>> roles = {}) {
  pb::SessionUserInfo info;
  info.mutable_userinfo()->set_uid(uid);
  info.mutable_userinfo()->set_nickname("u" + std::to_string(uid));
  for (const auto& [sid, role] : roles) {
    auto* granted = info.add_roles();
    granted->set_sid(sid);
    granted->set_role(static_cast<pb::ChannelRole>(role));
  }
  return info;
}

class ChannelHandlersTest : public IncomingTest {
 protected:
  ChannelHandlersTest() { store->subChannels().initBuffer(); }
  pb::JoinSessionAck joinAck(int result, std::uint32_t topSid) {
    pb::JoinSessionAck ack;
    ack.set_result(static_cast<pb::JoinSessionAck_Result>(result));
    ack.set_topsid(topSid);
    ack.set_asid(5);
    ack.set_timestamp(1234);
    ack.add_mediaproxy()->set_ipv4(0x0100007f);
    return ack;
  }
  static pb::SessionUserRoleChanged roleNotice(std::uint32_t uid, std::uint32_t sid, int role) {
    pb::SessionUserRoleChanged notice;
    notice.set_uid(uid);
    notice.set_sid(sid);
    notice.set_role(static_cast<pb::ChannelRole>(role));
    return notice;
  }
  struct RoleRow {
    std::uint32_t sid;
    int role;
    std::map<std::int32_t, std::int32_t> expected;  // the member's roles after the notice
  };
  // Role notices for member 50, in order.
  void expectRolesAfterNotices(std::initializer_list<RoleRow> rows) {
    for (const RoleRow& row : rows) {
      BizDataArray data;
      EXPECT_EQ(dispatch(47, roleNotice(50, row.sid, row.role), data), 0);
      EXPECT_EQ(data.size(), 1u);
      EXPECT_EQ(store->members().GetRoleByUid(50)->roleAndSidDic, row.expected) << row.sid << "/" << row.role;
    }
  }
};

TEST_F(ChannelHandlersTest, JoinAnswerSetsTheModelOnlyOnSuccessByTheSubChannelRule) {
  struct Row {
    int result;
    std::int32_t topBefore, currentBefore;
    std::int32_t topAfter, currentAfter;
  };
  for (const Row& row : {Row{0, 0, 0, 10, 10}, Row{0, 0, 6, 10, 6}, Row{0, 3, 6, 3, 6}, Row{2, 0, 0, 0, 0}}) {
    SCOPED_TRACE(row.result * 100 + row.topBefore * 10 + row.currentBefore);
    model->Reset();
    model->setTopSid(row.topBefore);
    if (row.currentBefore) model->setCurrentSid(row.currentBefore);
    BizDataArray data;
    EXPECT_EQ(dispatch(18, joinAck(row.result, 10), data), row.result);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(model->topSid(), row.topAfter);
    EXPECT_EQ(model->currentSid(), row.currentAfter);
    EXPECT_EQ(model->asid(), row.result == 0 ? 5 : 0);
    EXPECT_EQ(model->mediaServer().size(), row.result == 0 ? 1u : 0u);
  }
}

// The join confirmation takes the short number and places the top channel by the join answer's rule;
// the media servers and the time stamp stay the join answer's. A notice with only the short number,
// while no sub-channel is current, makes the top and current channel 0.
TEST_F(ChannelHandlersTest, AJoinConfirmationSetsTheShortNumberAndTheTopByTheJoinRule) {
  struct Row {
    bool withTop;
    std::int32_t topBefore, currentBefore;
    std::int32_t topAfter, currentAfter;
  };
  std::vector<pb::ServerInfo> joined(1);
  joined[0].set_ipv4(9);
  for (const Row& row : {Row{true, 0, 0, 10, 10}, Row{true, 0, 6, 10, 6}, Row{true, 3, 6, 3, 6},
                         Row{false, 4, 0, 0, 0}, Row{false, 4, 6, 4, 6}}) {
    SCOPED_TRACE(row.withTop * 100 + row.topBefore * 10 + row.currentBefore);
    model->Reset();
    model->setTopSid(row.topBefore);
    if (row.currentBefore) model->setCurrentSid(row.currentBefore);
    model->setMediaServer(joined);
    model->setTimestamp(1234);
    pb::JoinSessionReal notice;
    notice.set_asid(77);
    if (row.withTop) notice.set_topsid(10);
    BizDataArray data;
    EXPECT_EQ(dispatch(269, notice, data), 0);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(at<pb::JoinSessionReal>(data, 0).asid(), 77u);
    EXPECT_EQ(model->asid(), 77);
    EXPECT_EQ(model->topSid(), row.topAfter);
    EXPECT_EQ(model->currentSid(), row.currentAfter);
    ASSERT_EQ(model->mediaServer().size(), 1u);
    EXPECT_EQ(model->mediaServer()[0].ipv4(), 9u);
    EXPECT_EQ(model->timestamp(), 1234u);
  }
}

// A change of the network type is handed on as its type and changes nothing in the client: neither
// the channel model nor the store, and no record reaches the listeners.
TEST_F(ChannelHandlersTest, ANetworkTypeChangeChangesNothing) {
  model->setTopSid(10);
  model->setCurrentSid(11);
  model->setAsid(77);
  model->setTimestamp(1234);
  std::vector<pb::ServerInfo> joined(1);
  joined[0].set_ipv4(9);
  model->setMediaServer(joined);
  const auto flags = model->flags();
  const auto attributes = storePort->attrs;
  for (const auto type : {pb::IspType4, pb::IspType0, pb::IspType16}) {
    SCOPED_TRACE(static_cast<int>(type));
    pb::IspTypeChanged notice;
    notice.set_type(type);
    BizDataArray data;
    EXPECT_EQ(dispatch(44, notice, data), static_cast<int>(type));
    EXPECT_TRUE(data.empty());
  }
  // No type, or one outside the set (kept among the unknown fields): the default, 0.
  pb::IspTypeChanged unknownType;
  ASSERT_TRUE(unknownType.ParsePartialFromString(std::string("\x08\x03", 2)));
  ASSERT_FALSE(unknownType.has_type());
  BizDataArray data;
  EXPECT_EQ(dispatch(44, pb::IspTypeChanged{}, data), 0);
  EXPECT_EQ(dispatch(44, unknownType, data), 0);
  EXPECT_EQ(model->topSid(), 10);
  EXPECT_EQ(model->currentSid(), 11);
  EXPECT_EQ(model->asid(), 77);
  EXPECT_EQ(model->timestamp(), 1234u);
  ASSERT_EQ(model->mediaServer().size(), 1u);
  EXPECT_EQ(model->mediaServer()[0].ipv4(), 9u);
  EXPECT_EQ(model->flags(), flags);
  EXPECT_EQ(storePort->attrs, attributes);
  EXPECT_EQ(store->subChannels().GetSubchannel(0), nullptr);
}

TEST_F(ChannelHandlersTest, ListAllSkipsTopLevelPairsAndStampsTheRestAlike) {
  model->setTopSid(10);
  pb::SubSessionListAllAck ack;
  ack.set_result(ok<pb::SubSessionListAllAck_Result>());
  for (auto [sid, pid] : {std::pair{10u, 0u}, {11u, 10u}, {12u, 10u}}) {
    auto* pair = ack.add_idlist();
    pair->set_sid(sid);
    pair->set_pid(pid);
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(24, ack, data), 0);
  ASSERT_EQ(data.size(), 2u);
  const auto first = at<std::shared_ptr<DBTSubchannel>>(data, 0);
  const auto second = at<std::shared_ptr<DBTSubchannel>>(data, 1);
  EXPECT_EQ(first->sid, 11);
  EXPECT_EQ(first->top_sid, 10);
  EXPECT_EQ(first->time_stamp, second->time_stamp);
  EXPECT_EQ(store->subChannels().getAllSubChannelNum().size(), 2u);
  EXPECT_EQ(model->flags() & 8, 8);
}

// The ids of one parent: a known sub-channel keeps what it had and takes the parent, an unknown one
// is made; a failed answer files nothing.
TEST_F(ChannelHandlersTest, SubChannelIdsOfOneParentAreFiledUnderIt) {
  pb::SubSessionDetailChanged known;
  known.mutable_sessiondetail()->set_sid(11);
  known.mutable_sessiondetail()->set_description("Lobby");
  BizDataArray data;
  ASSERT_EQ(dispatch(29, known, data), 0);

  pb::SubSessionListAck ack;
  ack.set_result(ok<pb::SubSessionListAck_Result>());
  ack.set_pid(10);
  ack.add_subsessionids(11);
  ack.add_subsessionids(12);
  data.clear();
  EXPECT_EQ(dispatch(22, ack, data), 0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(at<std::shared_ptr<DBTSubchannel>>(data, 0)->sid, 11);
  EXPECT_EQ(at<std::shared_ptr<DBTSubchannel>>(data, 1)->sid, 12);
  const auto lobby = store->subChannels().GetSubchannel(11);
  const auto made = store->subChannels().GetSubchannel(12);
  ASSERT_TRUE(lobby);
  ASSERT_TRUE(made);
  EXPECT_EQ(lobby->title, "Lobby");
  EXPECT_EQ(lobby->pid, 10);
  EXPECT_EQ(made->pid, 10);

  ack.set_result(static_cast<pb::SubSessionListAck_Result>(1));
  ack.set_pid(20);
  ack.add_subsessionids(13);
  data.clear();
  EXPECT_EQ(dispatch(22, ack, data), 1);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(store->subChannels().GetSubchannel(11)->pid, 10);
  EXPECT_FALSE(store->subChannels().GetSubchannel(13));
}

TEST_F(ChannelHandlersTest, NamesKeepTheOldTitleWhenEmptyButTakeProtectionAndSort) {
  pb::SubSessionDetailChanged changed;
  changed.mutable_sessiondetail()->set_sid(11);
  changed.mutable_sessiondetail()->set_description("Lobby");
  changed.mutable_sessiondetail()->set_codec(pb::SessionDetail_Codec_Codec4);
  BizDataArray data;
  EXPECT_EQ(dispatch(29, changed, data), 0);
  EXPECT_EQ(store->subChannels().GetSubchannel(11)->codec, 4);

  pb::SubSessionNamesAck names;
  names.set_result(ok<pb::SubSessionNamesAck_Result>());
  auto* entry = names.add_sessionnames();
  entry->set_sid(11);
  entry->set_sessionname("");
  entry->set_haspassword(true);
  entry->set_sort(3);
  data.clear();
  EXPECT_EQ(dispatch(26, names, data), 0);
  const auto record = store->subChannels().GetSubchannel(11);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title, "Lobby");
  EXPECT_TRUE(record->is_protect);
  EXPECT_EQ(record->sort, 3);
}

TEST_F(ChannelHandlersTest, DetailSwitchesHighQualityByCodec) {
  for (auto [codec, high] : {std::pair{0, false}, {3, false}, {4, true}}) {
    pb::SubSessionDetailAck ack;
    ack.set_result(ok<pb::SubSessionDetailAck_Result>());
    ack.mutable_sessiondetail()->set_sid(20);
    ack.mutable_sessiondetail()->set_codec(static_cast<pb::SessionDetail_Codec>(codec));
    BizDataArray data;
    EXPECT_EQ(dispatch(28, ack, data), 0);
    EXPECT_EQ(audio->highQuality.back(), high);
  }
}

TEST_F(ChannelHandlersTest, PasswordChainLinksEachRecordToTheNextId) {
  pb::SessionPWDAck ack;
  ack.set_result(ok<pb::SessionPWDAck_Result>());
  for (std::uint32_t sid : {7u, 3u, 1u}) ack.add_sessionpwds(sid);
  BizDataArray data;
  EXPECT_EQ(dispatch(33, ack, data), 0);
  ASSERT_EQ(data.size(), 3u);
  const auto first = at<std::shared_ptr<ChannelPwdInfo>>(data, 0);
  EXPECT_EQ(first->sid, 7);
  EXPECT_EQ(first->parent->sid, 3);
  EXPECT_EQ(first->parent->parent->sid, 1);
  EXPECT_FALSE(first->parent->parent->parent);
}

TEST_F(ChannelHandlersTest, MemberListsSkipRepeatsGiveGuestsRoleTwentyFiveAndIgnoreOtherSubChannels) {
  model->setTopSid(10);
  model->setCurrentSid(6);
  pb::SubSessionUserListAck ack;
  ack.set_result(ok<pb::SubSessionUserListAck_Result>());
  ack.set_subsessionid(5);
  *ack.add_userinfolist() = member(100, {{6, 100}});
  *ack.add_userinfolist() = member(100);
  *ack.add_userinfolist() = member(101);
  BizDataArray data;
  EXPECT_EQ(dispatch(35, ack, data), 2);
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(store->members().GetMemberByUid(100));

  ack.set_subsessionid(6);
  EXPECT_EQ(dispatch(35, ack, data), 6);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(store->members().GetRoleByUid(100)->roleAndSidDic.at(6), 100);
  EXPECT_EQ(store->members().GetRoleByUid(101)->roleAndSidDic.at(10), 25);
}

// A refused member list is reported on the console as "failed=<result>" (not in the log file that
// feedback uploads carry) and stores no member.
TEST_F(ChannelHandlersTest, ARefusedMemberListIsReportedOnTheConsoleAndStoresNothing) {
  model->setTopSid(10);
  model->setCurrentSid(6);
  for (const int result : {1, 2}) {
    SCOPED_TRACE(result);
    pb::SubSessionUserListAck ack;
    ack.set_result(static_cast<pb::SubSessionUserListAck_Result>(result));
    ack.set_subsessionid(6);
    *ack.add_userinfolist() = member(100, {{6, 100}});
    test::ConsoleAndFile log(dir.path() / ("log" + std::to_string(result)));
    BizDataArray data;
    EXPECT_EQ(dispatch(35, ack, data), result);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(store->members().GetMemberByUid(100));
    EXPECT_EQ(log.traces(), "failed=" + std::to_string(result) + "\n");
    EXPECT_EQ(log.file().find("failed="), std::string::npos);
  }
}

// The answer naming a member's sub-channel is told on the console (not in the log file, which travels
// with feedback uploads) and passed on as it came.
TEST_F(ChannelHandlersTest, AMembersSubChannelIsToldOnTheConsoleAndPassedOn) {
  pb::SessionUserSubsessionAck ack;
  ack.set_result(ok<pb::SessionUserSubsessionAck_Result>());
  ack.mutable_info()->set_uid(100);
  ack.mutable_info()->set_topsid(10);
  ack.mutable_info()->set_subsid(6);
  test::ConsoleAndFile log(dir.path() / "log");
  BizDataArray data;
  EXPECT_EQ(dispatch(251, ack, data), 0);
  EXPECT_EQ(log.traces(), "uid=100,sid=10,ssid=6\n");
  EXPECT_EQ(log.file().find("ssid="), std::string::npos) << log.file();
  ASSERT_EQ(data.size(), 1u);
  const auto* passed = std::any_cast<pb::SessionUserSubsessionAck>(&data[0]);
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(passed->info().subsid(), 6u);
}

// An answer without its result, or whose record lacks the user it is about, is incomplete: the link
// refuses it before this handler (an out-of-set result reads as absent). Any code the service sets is
// passed on as it came, and the handler returns 0 for it.
TEST_F(ChannelHandlersTest, AnIncompleteSubChannelAnswerIsRefusedAndEveryCodeIsPassedOn) {
  struct Case {
    const char* name;
    std::optional<int> result;
    bool withUid;
    const char* missing;  // the field the link refuses it for; nullptr: accepted
  };
  const std::vector<Case> cases{{"no result", std::nullopt, true, "sessionUserSubsessionAck.result"},
                                {"record without its user", 0, false, "sessionUserSubsessionAck.info.uid"},
                                {"a refusal code", 2, true, nullptr},
                                {"success", 0, true, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pb::SessionUserSubsessionAck ack;
    if (c.result) ack.set_result(static_cast<pb::SessionUserSubsessionAck_Result>(*c.result));
    if (c.withUid) ack.mutable_info()->set_uid(100);
    ack.mutable_info()->set_topsid(10);
    const auto envelope = testing::envelopeWith(251, ack);
    const auto missing = RequiredFields::missing(envelope);
    EXPECT_EQ(missing, c.missing ? std::optional<std::string>(c.missing) : std::nullopt);
    if (missing) continue;
    BizDataArray data;
    EXPECT_EQ(dispatch(envelope, data), 0);
    EXPECT_EQ(data.size(), 1u);
  }
}

// An answer about some members files new versions: the listed places show them, a role keeps the
// grants it had, a record a reader already holds stays as it was, and the own role reaches the
// attributes.
TEST_F(ChannelHandlersTest, MemberInfoFilesNewVersionsThatKeepEarlierGrants) {
  model->setTopSid(10);
  model->setCurrentSid(6);
  storePort->sid = 6;
  pb::SubSessionUserListAck list;
  list.set_result(ok<pb::SubSessionUserListAck_Result>());
  list.set_subsessionid(6);
  *list.add_userinfolist() = member(100, {{6, 100}});
  *list.add_userinfolist() = member(kOwnUid);
  BizDataArray data;
  ASSERT_EQ(dispatch(35, list, data), 6);
  const auto heldMember = store->members().GetMemberByUid(100);
  const auto heldRole = store->members().GetRoleByUid(100);
  ASSERT_TRUE(heldMember && heldRole);

  pb::SessionUserInfoAck info;
  info.set_result(static_cast<decltype(info.result())>(0));
  auto renamed = member(100, {{10, 200}});
  renamed.mutable_userinfo()->set_nickname("新名字");
  *info.add_userinfolist() = renamed;
  *info.add_userinfolist() = member(kOwnUid, {{6, 255}});
  data.clear();
  EXPECT_EQ(dispatch(37, info, data), 0);

  using Grants = std::map<std::int32_t, std::int32_t>;
  EXPECT_EQ(heldMember->nickname, "u100");
  EXPECT_EQ(heldRole->roleAndSidDic, (Grants{{6, 100}}));
  const auto lists = store->members().getMemberAndRoleWithSid(6);
  ASSERT_TRUE(lists && lists->memberList && lists->roleList);
  ASSERT_EQ(lists->memberList->size(), 2u);
  EXPECT_EQ(lists->memberList->at(0)->nickname, "新名字");
  EXPECT_EQ(lists->roleList->at(0)->roleAndSidDic, (Grants{{6, 100}, {10, 200}}));
  EXPECT_EQ(lists->roleList->at(1)->roleAndSidDic, (Grants{{6, 255}, {10, 25}}));
  EXPECT_EQ(storePort->attrs["uid_sid_role_1000_10"], 255);
}

// A member list that comes again leaves the records it does not change as the versions filed (the
// lists and the data hand out those), and files a new version of a record it changes; a copy a
// reader holds keeps its values either way.
TEST_F(ChannelHandlersTest, AListAgainFilesNewVersionsOnlyOfTheRecordsItChanges) {
  const struct {
    const char* name;
    pb::SessionUserInfo again;
    bool newMember;
    bool newRole;
  } cases[] = {
      {"the same member and grant", member(100, {{6, 100}}), false, false},
      {"a grant held already, listed twice", member(100, {{6, 100}, {6, 100}}), false, false},
      {"no grant, the top channel's 25 held already", member(100), false, false},
      {"another grant", member(100, {{6, 200}}), false, true},
      {"a grant in another sub-channel", member(100, {{7, 100}}), false, true},
      {"a new nickname", [] {
         auto renamed = member(100, {{6, 100}});
         renamed.mutable_userinfo()->set_nickname("新名字");
         return renamed;
       }(), true, false},
      {"a new gender", [] {
         auto changed = member(100, {{6, 100}});
         changed.mutable_userinfo()->set_gender(pb::Gender1);
         return changed;
       }(), true, false},
  };
  model->setTopSid(10);
  model->setCurrentSid(6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->members().removeMemberAndRoleBuffer();
    pb::SubSessionUserListAck first;
    first.set_result(ok<pb::SubSessionUserListAck_Result>());
    first.set_subsessionid(6);
    auto held = member(100, {{6, 100}});
    held.add_roles()->set_sid(10);
    held.mutable_roles(1)->set_role(static_cast<pb::ChannelRole>(25));
    *first.add_userinfolist() = held;
    *first.add_userinfolist() = member(101);
    BizDataArray data;
    ASSERT_EQ(dispatch(35, first, data), 6);
    const auto heldMember = store->members().GetMemberByUid(100);
    const auto heldRole = store->members().GetRoleByUid(100);
    ASSERT_TRUE(heldMember && heldRole);
    const auto heldValues = *heldMember;
    const auto heldGrants = heldRole->roleAndSidDic;

    auto again = first;
    *again.mutable_userinfolist(0) = c.again;
    data.clear();
    ASSERT_EQ(dispatch(35, again, data), 6);
    const auto member = store->members().GetMemberByUid(100);
    const auto role = store->members().GetRoleByUid(100);
    EXPECT_EQ(member != heldMember, c.newMember);
    EXPECT_EQ(role != heldRole, c.newRole);
    EXPECT_EQ(member->nickname, c.again.userinfo().nickname());
    EXPECT_EQ(member->gender, static_cast<std::int32_t>(c.again.userinfo().gender()));
    for (const auto& granted : c.again.roles())
      EXPECT_EQ(role->roleAndSidDic.at(static_cast<std::int32_t>(granted.sid())), granted.role());
    EXPECT_EQ(heldMember->nickname, heldValues.nickname);
    EXPECT_EQ(heldMember->gender, heldValues.gender);
    EXPECT_EQ(heldRole->roleAndSidDic, heldGrants);
    const auto lists = store->members().getMemberAndRoleWithSid(6);
    ASSERT_TRUE(lists && lists->memberList && lists->roleList);
    ASSERT_EQ(lists->memberList->size(), 2u);
    EXPECT_EQ(lists->memberList->at(0), member);
    EXPECT_EQ(lists->roleList->at(0), role);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(std::any_cast<std::shared_ptr<ChannelMember>>(data[0]), member);
  }
}

TEST_F(ChannelHandlersTest, OnlineCountsGoToTheDirectoryAndTheAttributes) {
  pb::SessionOnlineCountAck ack;
  ack.set_result(ok<pb::SessionOnlineCountAck_Result>());
  for (auto [sid, count] : {std::pair{100u, 40u}, {101u, 15u}}) {
    auto* entry = ack.add_countlist();
    entry->set_sid(sid);
    entry->set_count(count);
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(42, ack, data), 0);
  EXPECT_EQ(data.size(), 1u);
  EXPECT_EQ(nav->counts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 40}}));
  EXPECT_EQ(storePort->attrs.at("onLineCount_100"), 40);
  EXPECT_EQ(storePort->attrs.at("onLineCount_101"), 15);
}

// Channel ids of 2^31 or more are signed in the client: their counts are stored under the key the
// sub-channel list and the room read them back by.
TEST_F(ChannelHandlersTest, OnlineCountsOfIdsFromTwoToTheThirtyFirstAreReadBack) {
  constexpr std::uint32_t kHighTop = 0x80000005u, kHighSub = 0xFFFFFFFEu;
  pb::SessionOnlineCountAck ack;
  ack.set_result(ok<pb::SessionOnlineCountAck_Result>());
  for (auto [sid, count] : {std::pair{kHighTop, 40u}, {kHighSub, 15u}}) {
    auto* entry = ack.add_countlist();
    entry->set_sid(sid);
    entry->set_count(count);
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(42, ack, data), 0);
  const auto top = static_cast<std::int32_t>(kHighTop), sub = static_cast<std::int32_t>(kHighSub);
  EXPECT_EQ(nav->counts, (std::vector<std::pair<std::int32_t, std::int32_t>>{{top, 40}}));
  EXPECT_EQ(store->subChannels().getMySubChannelOnLineCount(top), 40);
  EXPECT_EQ(store->subChannels().getMySubChannelOnLineCount(sub), 15);
  EXPECT_EQ(storePort->attrs.at("onLineCount_-2"), 15) << "the room's header reads this key for sub-channel -2";
}

// A channel event hands its sid on and its event as the result; one without the field, or with a
// value the message does not know, is an unknown error (1), on which the channel is left.
TEST_F(ChannelHandlersTest, AChannelEventWithoutAKnownEventIsAnUnknownError) {
  struct Case {
    const char* name;
    std::string bytes;  // the SessionEvent on the wire
    std::int32_t result;
  };
  const std::vector<Case> cases = {
      {"kicked", std::string("\x08\x02\x10\xB8\xB6\x05", 6), 2},
      {"kicked from the sub-channel", std::string("\x08\x05\x10\xB8\xB6\x05", 6), 5},
      {"no event", std::string("\x10\xB8\xB6\x05", 4), 1},
      {"event 6", std::string("\x08\x06\x10\xB8\xB6\x05", 6), 1},
      {"event 0", std::string("\x08\x00\x10\xB8\xB6\x05", 6), 1},
  };
  for (const Case& c : cases) {
    pb::SessionEvent event;
    ASSERT_TRUE(event.ParsePartialFromString(c.bytes)) << c.name;
    BizDataArray data;
    EXPECT_EQ(dispatch(40, event, data), c.result) << c.name;
    ASSERT_EQ(data.size(), 1u) << c.name;
    EXPECT_EQ(at<std::int32_t>(data, 0), 88888) << c.name;
  }
}

TEST_F(ChannelHandlersTest, RoleChangesFollowTheTopChannelAndManagerRules) {
  model->setTopSid(10);
  auto& members = store->members();
  members.generateOneChannelMember(50);
  auto role = members.generateOneChannelRole(50);
  role->roleAndSidDic[20] = 25;
  expectRolesAfterNotices({{20, 150, {{20, 150}, {10, 100}}}, {10, 200, {{10, 200}}}, {20, 88, {{10, 200}, {20, 88}}}});
  BizDataArray data;
  EXPECT_EQ(dispatch(47, roleNotice(51, 10, 100), data), 0);
  EXPECT_TRUE(data.empty());
}

// Each notice on a member who is a guest (25) of the top channel 10 and a member (100) of its
// sub-channel 20: a sub-channel manager (150) keeps the 150 where it was given and is a member of
// the whole channel; any role at the top channel replaces all; other sub-channel roles stand alone.
TEST_F(ChannelHandlersTest, EachRoleNoticeLeavesTheRecordItsRuleGives) {
  BizDataArray joined;
  ASSERT_EQ(dispatch(18, joinAck(0, 10), joined), 0);  // short number 5
  struct Row {
    std::uint32_t sid;
    int role;
    std::map<std::int32_t, std::int32_t> expected;
  };
  const Row rows[] = {
      {20, 150, {{10, 100}, {20, 150}}},          {30, 150, {{10, 100}, {20, 100}, {30, 150}}},
      {20, 25, {{10, 25}, {20, 25}}},             {20, 175, {{10, 25}, {20, 175}}},
      {30, 100, {{10, 25}, {20, 100}, {30, 100}}}, {10, 150, {{10, 150}}},
      {10, 25, {{10, 25}}},                       {5, 100, {{5, 100}}},
      {5, 150, {{5, 150}}},
  };
  auto& members = store->members();
  members.generateOneChannelMember(50);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.sid) + "/" + std::to_string(row.role));
    members.generateOneChannelRole(50, [](ChannelRole& role) { role.roleAndSidDic = {{10, 25}, {20, 100}}; });
    BizDataArray data;
    EXPECT_EQ(dispatch(47, roleNotice(50, row.sid, row.role), data), 0);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(at<std::shared_ptr<ChannelRole>>(data, 0)->roleAndSidDic, row.expected);
    EXPECT_EQ(members.GetRoleByUid(50)->roleAndSidDic, row.expected);
  }
}

// The top channel's short number comes with the join answer; a role notice naming the channel by it
// replaces the user's roles as one naming its id does, and a notice naming no channel replaces none.
TEST_F(ChannelHandlersTest, ARoleForTheChannelsShortNumberHoldsForTheWholeChannel) {
  BizDataArray joined;
  ASSERT_EQ(dispatch(18, joinAck(0, 10), joined), 0);
  ASSERT_EQ(model->asid(), 5);
  auto& members = store->members();
  members.generateOneChannelMember(50);
  auto role = members.generateOneChannelRole(50);
  role->roleAndSidDic[10] = 25;
  role->roleAndSidDic[20] = 88;
  expectRolesAfterNotices({{5, 200, {{5, 200}}}, {0, 100, {{5, 200}, {0, 100}}}, {10, 25, {{10, 25}}}});
}

// Only uid 0 is passed over: a member whose id is 2^31 or above gets his role like any other.
TEST_F(ChannelHandlersTest, RoleNoticesPassOverUidZeroAlone) {
  model->setTopSid(10);
  struct Row {
    std::uint32_t uid;
    bool recorded;
  };
  auto& members = store->members();
  for (const Row& row : {Row{0, false}, Row{0x80000005u, true}, Row{0xFFFFFFFFu, true}, Row{7, true}}) {
    SCOPED_TRACE(row.uid);
    const auto uid = static_cast<std::int32_t>(row.uid);
    members.generateOneChannelMember(uid);
    BizDataArray data;
    EXPECT_EQ(dispatch(47, roleNotice(row.uid, 20, 88), data), 0);
    EXPECT_EQ(data.size(), row.recorded ? 1u : 0u);
    const auto role = members.GetRoleByUid(uid);
    const std::map<std::int32_t, std::int32_t> given{{20, 88}};
    EXPECT_EQ(role && role->roleAndSidDic == given, row.recorded);
  }
}

TEST_F(ChannelHandlersTest, CapabilityCodesSetOneFlagEach) {
  struct Row {
    int code;
    int denyText, denyVoice;
  };
  for (const Row& row : {Row{1, 1, 0}, Row{3, 1, 1}, Row{0, 0, 1}, Row{2, 0, 0}}) {
    pb::SessionUserCapabilityChanged notice;
    notice.set_uid(1);
    notice.set_sid(30);
    notice.set_capability(static_cast<pb::Capability>(row.code));
    BizDataArray data;
    EXPECT_EQ(dispatch(48, notice, data), row.code);
    EXPECT_EQ(data.size(), 1u);
    const auto rules = store->subChannels().GetSubchannel(30);
    EXPECT_EQ(rules->deny_text, row.denyText);
    EXPECT_EQ(rules->deny_voice, row.denyVoice);
  }
}

// A capability or text-limit notice that names no sub-channel (no sid, or 0) changes no record and
// makes none: the listeners hear its code with nothing to redraw.
TEST_F(ChannelHandlersTest, NoticesWithoutASubChannelChangeNoRecord) {
  for (const bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "sid 0" : "no sid");
    pb::SessionUserCapabilityChanged capability;
    capability.set_uid(1);
    capability.set_capability(static_cast<pb::Capability>(3));
    pb::SessionTextLimitModeChanged textLimit;
    textLimit.set_textlimitmode(static_cast<pb::SessionTextLimitModeChanged_TextLimitMode>(2));
    if (zero) {
      capability.set_sid(0);
      textLimit.set_sid(0);
    }
    BizDataArray data;
    EXPECT_EQ(dispatch(48, capability, data), 3);
    EXPECT_EQ(dispatch(49, textLimit, data), 2);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(store->subChannels().GetSubchannel(0), nullptr) << "no record 0 made";
  }
  // A record 0 already there (it cannot be told from a real one) is not edited either.
  auto& buffer = store->subChannels();
  buffer.setSid(buffer.newSubchannel(), 0);
  pb::SessionUserCapabilityChanged capability;
  capability.set_capability(static_cast<pb::Capability>(1));
  BizDataArray data;
  EXPECT_EQ(dispatch(48, capability, data), 1);
  EXPECT_EQ(buffer.GetSubchannel(0)->deny_text, 0);
}

// A notice without a field its rule needs (absent, or a value outside its set, kept aside when read)
// changes nothing: no role filed under a channel 0, no sub-channel record made or touched, nothing
// handed to the room. Member 50 (0x32), channel 20 (0x14), sub-channels 30 (0x1E) and 31 (0x1F).
TEST_F(ChannelHandlersTest, ANoticeMissingAFieldItsRuleNeedsChangesNothing) {
  model->setTopSid(10);
  auto& members = store->members();
  members.generateOneChannelMember(50);
  const std::map<std::int32_t, std::int32_t> roles{{10, 25}, {20, 100}};
  members.generateOneChannelRole(50, [&](ChannelRole& role) { role.roleAndSidDic = roles; });
  auto& subChannels = store->subChannels();
  subChannels.setSid(subChannels.newSubchannel(), 30, [](DBTSubchannel& kept) {
    kept.deny_text = 1;
    kept.deny_voice = 1;
    kept.text_limit_mode = 3;
  });

  struct Case {
    const char* what;
    int uri;
    const char* bytes;
    std::int32_t result;
  };
  const Case cases[] = {
      {"role without sid", 47, "08 32 18 C8 01", 0},
      {"role without uid", 47, "10 14 18 C8 01", 0},
      {"role without role", 47, "08 32 10 14", 0},
      {"role 1", 47, "08 32 10 14 18 01", 0},
      {"capability without capability", 48, "08 01 10 1E", incoming::kNoResult},
      {"capability 4", 48, "08 01 10 1E 18 04", incoming::kNoResult},
      {"capability without capability, unknown sub-channel", 48, "08 01 10 1F", incoming::kNoResult},
      {"text limit without mode", 49, "08 1E", incoming::kNoResult},
      {"text limit mode 0", 49, "08 1E 10 00", incoming::kNoResult},
      {"text limit without mode, unknown sub-channel", 49, "08 1F", incoming::kNoResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = testing::fromHex(c.bytes);
    BizDataArray data;
    std::int32_t result = 0;
    if (c.uri == 47) {
      pb::SessionUserRoleChanged notice;
      ASSERT_TRUE(notice.ParsePartialFromString(bytes));
      result = dispatch(c.uri, notice, data);
    } else if (c.uri == 48) {
      pb::SessionUserCapabilityChanged notice;
      ASSERT_TRUE(notice.ParsePartialFromString(bytes));
      result = dispatch(c.uri, notice, data);
    } else {
      pb::SessionTextLimitModeChanged notice;
      ASSERT_TRUE(notice.ParsePartialFromString(bytes));
      result = dispatch(c.uri, notice, data);
    }
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(data.empty()) << "nothing for the room";
    EXPECT_EQ(members.GetRoleByUid(50)->roleAndSidDic, roles);
    const auto record = subChannels.GetSubchannel(30);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->deny_text, 1);
    EXPECT_EQ(record->deny_voice, 1);
    EXPECT_EQ(record->text_limit_mode, 3);
    EXPECT_EQ(subChannels.GetSubchannel(31), nullptr) << "no record made";
  }
  // The same notices whole are taken: the fixture's record does move.
  BizDataArray data;
  pb::SessionTextLimitModeChanged whole;
  ASSERT_TRUE(whole.ParsePartialFromString(testing::fromHex("08 1E 10 02")));
  EXPECT_EQ(dispatch(49, whole, data), 2);
  EXPECT_EQ(subChannels.GetSubchannel(30)->text_limit_mode, 2);
  pb::SessionUserRoleChanged wholeRole;
  ASSERT_TRUE(wholeRole.ParsePartialFromString(testing::fromHex("08 32 10 14 18 C8 01")));
  EXPECT_EQ(dispatch(47, wholeRole, data), 0);
  EXPECT_EQ(members.GetRoleByUid(50)->roleAndSidDic, (std::map<std::int32_t, std::int32_t>{{10, 25}, {20, 200}}));
}

TEST_F(ChannelHandlersTest, ARefusedMoveDoesNotMoveAndMediaChangesFollowTheirType) {
  model->setCurrentSid(6);
  pb::SubSessionChanged moved;
  moved.set_result(static_cast<pb::SubSessionChanged_Result>(1));
  moved.set_newsid(9);
  BizDataArray data;
  EXPECT_EQ(dispatch(31, moved, data), 1);
  EXPECT_EQ(model->currentSid(), 6);
  moved.set_result(ok<pb::SubSessionChanged_Result>());
  EXPECT_EQ(dispatch(31, moved, data), 0);
  EXPECT_EQ(model->currentSid(), 9);

  // Media-info notices stamp the time; the proxies stay those of the join answer, whatever the
  // notice adds, removes or renews.
  std::vector<pb::ServerInfo> joined(2);
  joined[0].set_ipv4(1);
  joined[1].set_ipv4(2);
  model->setMediaServer(joined);
  const auto addresses = [&] {
    std::vector<std::uint32_t> out;
    for (const auto& server : model->mediaServer()) out.push_back(server.ipv4());
    return out;
  };
  pb::SessionMediaInfoChanged media;
  media.set_timestamp(77);
  media.add_mediaserverlist()->set_ipv4(1);
  media.add_mediaserverlist()->set_ipv4(9);
  for (const auto type : {pb::SessionMediaInfoChangedTypeAdd, pb::SessionMediaInfoChangedTypeRemove,
                          pb::SessionMediaInfoChangedTypeRenew}) {
    SCOPED_TRACE(static_cast<int>(type));
    media.set_type(type);
    EXPECT_EQ(dispatch(43, media, data), type == pb::SessionMediaInfoChangedTypeRemove ? incoming::kDrop : static_cast<int>(type));
    EXPECT_EQ(addresses(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(model->timestamp(), 77u);
    media.clear_timestamp();
  }
}

// The media-server changes a channel model is asked for, as (change, number of servers).
struct MediaChanges : LockedCurrentChannelInfo {
  void AddMediaServer(const std::vector<pb::ServerInfo>& servers) override { seen.emplace_back("add", servers.size()); }
  void RemoveMediaServer(const std::vector<pb::ServerInfo>& servers) override {
    seen.emplace_back("remove", servers.size());
  }
  void RenewMediaServer(const std::vector<pb::ServerInfo>& servers) override {
    seen.emplace_back("renew", servers.size());
  }
  std::vector<std::pair<std::string, std::size_t>> seen;
};

// A media-info notice without a type, or with a type outside -1..1, reads as -1: its list goes to
// the removal, and -1 is the notice's result.
TEST_F(ChannelHandlersTest, AMediaNoticeOfNoKnownTypeRemovesItsServers) {
  auto changes = std::make_shared<MediaChanges>();
  ImReceivedPakHandler reader(*biz, servicesWith(changes));

  std::string twoServers;
  {
    pb::SessionMediaInfoChanged list;
    list.add_mediaserverlist()->set_ipv4(1);
    list.add_mediaserverlist()->set_ipv4(9);
    twoServers = list.SerializePartialAsString();
  }
  struct Case {
    const char* what;
    std::string typeBytes;
    int result;
    const char* change;
  };
  const Case cases[] = {
      {"added", std::string("\x08\x01", 2), 1, "add"},
      {"renewed", std::string("\x08\x00", 2), 0, "renew"},
      {"removed", std::string("\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11), -1, "remove"},
      {"no type", "", -1, "remove"},
      {"type 2", std::string("\x08\x02", 2), -1, "remove"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeSessionMediaInfoChanged);
    ASSERT_TRUE(envelope.mutable_sessionmediainfochanged()->ParsePartialFromString(row.typeBytes + twoServers));
    changes->seen.clear();
    BizDataArray data;
    EXPECT_EQ(reader.toHandler(envelope, data), row.result);
    EXPECT_EQ(changes->seen, (std::vector<std::pair<std::string, std::size_t>>{{row.change, 2}}));
  }
}

TEST(LockedCurrentChannelInfoTest, TheMediaServerListIsBounded) {
  LockedCurrentChannelInfo model;
  // However many servers a peer sends, the list stays bounded, the first ones kept.
  std::vector<pb::ServerInfo> many(3 * LockedCurrentChannelInfo::kMaxMediaServers);
  for (std::size_t i = 0; i < many.size(); ++i) many[i].set_ipv4(static_cast<std::uint32_t>(100 + i));
  model.setMediaServer(many);
  EXPECT_EQ(model.mediaServer().size(), LockedCurrentChannelInfo::kMaxMediaServers);
  EXPECT_EQ(model.mediaServer().back().ipv4(), 100 + LockedCurrentChannelInfo::kMaxMediaServers - 1);
}

TEST_F(ChannelHandlersTest, FaceAnswerFilesTheChannelAndTheTextLimits) {
  model->setTopSid(10);
  model->setAsid(4);
  pb::SessionFaceAck face;
  face.set_result(ok<pb::SessionFaceAck_Result>());
  face.set_url("http://logo/10");
  face.mutable_topdetail()->set_sid(10);
  face.mutable_topdetail()->set_description("Top room");
  face.add_textdisabledsubsessionlist(11);
  face.add_guesttextdisabledsubsessionlist(12);
  BizDataArray data;
  EXPECT_EQ(dispatch(20, face, data), 0);
  EXPECT_TRUE(data.empty());
  const auto channel = store->channelDirectory().GetChannel(10);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->title, "Top room");
  EXPECT_EQ(channel->logoUrl, "http://logo/10");
  EXPECT_EQ(store->subChannels().GetSubchannel(11)->text_limit_mode, 2);
  EXPECT_EQ(store->subChannels().GetSubchannel(12)->text_limit_mode, 3);
}

TEST_F(ChannelHandlersTest, AFaceWithoutATitleKeepsTheNameTheChannelHad) {
  model->setTopSid(88001);
  model->setAsid(8801);
  DBTChannel game;
  game.sid = 88001;
  game.asid = 8801;
  game.title = "江城猛龙 vs 海港飞鹰";  // named after its game when it was joined
  store->channelDirectory().AddChannel(game);
  pb::SessionFaceAck face;
  face.set_result(ok<pb::SessionFaceAck_Result>());
  face.mutable_topdetail()->set_sid(88001);
  BizDataArray data;
  EXPECT_EQ(dispatch(20, face, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(88001)->title, "江城猛龙 vs 海港飞鹰");
  face.mutable_topdetail()->set_description("猛龙主场");
  EXPECT_EQ(dispatch(20, face, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(88001)->title, "猛龙主场");
  face.clear_topdetail();
  EXPECT_EQ(dispatch(20, face, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(88001)->title, "猛龙主场") << "no settings at all: the name stays";
}

TEST(LockedCurrentChannelInfoTest, TheTopShortIdIsAFieldOfItsOwnUntilReset) {
  LockedCurrentChannelInfo model;
  EXPECT_EQ(model.topAsid(), 0) << "no answer sets it";
  model.setAsid(555);
  EXPECT_EQ(model.topAsid(), 0) << "the join answer's short number is another field";
  model.setTopAsid(556);
  EXPECT_EQ(model.topAsid(), 556);
  EXPECT_EQ(model.asid(), 555);
  model.Reset();
  EXPECT_EQ(model.topAsid(), 0);
}

// A face or favourite answer without a logo keeps the stored logo, as the face keeps the stored name;
// a guild answer leaves the logo alone; a new logo replaces the stored one.
TEST_F(ChannelHandlersTest, AnswersWithoutALogoKeepTheStoredLogo) {
  model->setTopSid(10);
  DBTChannel known;
  known.sid = 10;
  known.title = "Top room";
  known.logoUrl = "http://logo/10";
  store->channelDirectory().AddChannel(known);
  pb::SessionFaceAck face;
  face.set_result(ok<pb::SessionFaceAck_Result>());
  face.mutable_topdetail()->set_sid(10);
  BizDataArray data;
  EXPECT_EQ(dispatch(20, face, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(10)->logoUrl, "http://logo/10") << "face answer";

  pb::GuildAck guild;
  guild.set_result(pb::GuildAck_Result_ResultSuccess);
  guild.add_guildlist()->set_sid(10);
  EXPECT_EQ(dispatch(14, guild, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(10)->logoUrl, "http://logo/10") << "guild answer";

  pb::FavoriteAck favorites;
  favorites.set_result(pb::FavoriteAck_Result_ResultSuccess);
  auto* item = favorites.add_favoritelist();
  item->set_sid(10);
  item->set_description("Top room");
  item->set_url("http://logo/10b");
  EXPECT_EQ(dispatch(12, favorites, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(10)->logoUrl, "http://logo/10b");

  item->clear_url();
  EXPECT_EQ(dispatch(12, favorites, data), 0);
  EXPECT_EQ(store->channelDirectory().GetChannel(10)->logoUrl, "http://logo/10b") << "favourites";
  EXPECT_EQ((*store->channelDirectory().getFavorite())[0].logoUrl, "http://logo/10b");
}

// A favourite listed without a description keeps the title the channel has (a game's channel is
// named after its game, which the service never sends); a description given renames it.
TEST_F(ChannelHandlersTest, AFavouriteWithoutADescriptionKeepsTheStoredTitle) {
  auto& directory = store->channelDirectory();
  DBTChannel game;
  game.sid = 40;
  game.title = "斗地主";
  directory.AddChannel(game);
  struct Row {
    const char* what;
    std::optional<std::string> description;
    const char* title;
  };
  for (const Row& row : {Row{"none", std::nullopt, "斗地主"}, Row{"empty", std::string(), "斗地主"},
                         Row{"given", std::string("新名字"), "新名字"}}) {
    SCOPED_TRACE(row.what);
    pb::FavoriteAck favorites;
    favorites.set_result(pb::FavoriteAck_Result_ResultSuccess);
    auto* item = favorites.add_favoritelist();
    item->set_sid(40);
    if (row.description) item->set_description(*row.description);
    BizDataArray data;
    ASSERT_EQ(dispatch(12, favorites, data), 0);
    EXPECT_EQ(directory.GetChannel(40)->title, row.title);
    ASSERT_EQ(directory.getFavorite()->size(), 1u);
    EXPECT_EQ((*directory.getFavorite())[0].title, row.title);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(at<DBTChannel>(data, 0).title, row.title) << "what the lists hear";
  }
}

// A refused favourite or guild answer (result 1 or 2) stores nothing: the lists, the channels and
// the own roles stay as they were, and the listeners get the result with no channel.
TEST_F(ChannelHandlersTest, RefusedFavouriteAndGuildAnswersKeepTheStoredLists) {
  auto& directory = store->channelDirectory();
  pb::FavoriteAck favorites;
  favorites.set_result(pb::FavoriteAck_Result_ResultSuccess);
  auto* kept = favorites.add_favoritelist();
  kept->set_sid(300);
  kept->set_description("kept favourite");
  pb::GuildAck guild;
  guild.set_result(pb::GuildAck_Result_ResultSuccess);
  auto* keptGuild = guild.add_guildlist();
  keptGuild->set_sid(500);
  keptGuild->set_description("kept guild");
  BizDataArray data;
  ASSERT_EQ(dispatch(12, favorites, data), 0);
  ASSERT_EQ(dispatch(14, guild, data), 0);

  for (const int result : {1, 2}) {
    SCOPED_TRACE(result);
    pb::FavoriteAck refusedFavorites;
    refusedFavorites.set_result(static_cast<pb::FavoriteAck_Result>(result));
    pb::GuildAck refusedGuild;
    refusedGuild.set_result(static_cast<pb::GuildAck_Result>(result));
    for (const std::uint32_t sid : {301u, 302u, 303u}) {
      auto* item = refusedFavorites.add_favoritelist();
      item->set_sid(sid);
      item->set_description("refused");
      auto* guildItem = refusedGuild.add_guildlist();
      guildItem->set_sid(sid + 200);
      guildItem->set_description("refused");
      guildItem->set_role(pb::ChannelRole200);
    }
    BizDataArray favoriteData, guildData;
    EXPECT_EQ(dispatch(12, refusedFavorites, favoriteData), result);
    EXPECT_EQ(dispatch(14, refusedGuild, guildData), result);
    EXPECT_TRUE(favoriteData.empty());
    EXPECT_TRUE(guildData.empty());
    ASSERT_TRUE(directory.getFavorite());
    ASSERT_EQ(directory.getFavorite()->size(), 1u);
    EXPECT_EQ((*directory.getFavorite())[0].title, "kept favourite");
    ASSERT_TRUE(directory.getGuild());
    ASSERT_EQ(directory.getGuild()->size(), 1u);
    EXPECT_EQ((*directory.getGuild())[0].title, "kept guild");
    for (const std::int32_t sid : {301, 302, 303, 501, 502, 503}) EXPECT_FALSE(directory.GetChannel(sid)) << sid;
    EXPECT_EQ(storePort->attrs.count("uid_sid_role_" + std::to_string(kOwnUid) + "_501"), 0u);
  }
}


// The notices the channel room reads itself, a user's channel and the application down-link each
// have their own handler, which hands the message on untouched with result 0.
TEST_F(ChannelHandlersTest, NoticesHandedOnAsTheyAreEachByItsOwnHandler) {
  using H = ImReceivedPakHandler;
  struct Row {
    std::int32_t uri;
    H::Handler handler;
    pb::ZProto envelope;
    std::string sent;                                      // the message's bytes
    std::function<std::string(const std::any&)> handedOn;  // the appended message's bytes
  };
  const auto row = [](std::int32_t uri, H::Handler handler, const auto& message) {
    using Message = std::decay_t<decltype(message)>;
    return Row{uri, handler, testing::envelopeWith(uri, message), message.SerializePartialAsString(),
               [](const std::any& value) { return std::any_cast<const Message&>(value).SerializePartialAsString(); }};
  };
  const auto mic = [](auto message, std::uint32_t channel) {
    message.set_channelid(channel);
    return message;
  };
  pb::ImQueryUserChannelAck channels;
  channels.set_result(pb::ImQueryUserChannelAck_Result_Result1);
  channels.add_channeldata()->set_uid(7);
  pb::ApplicationDownLink downLink;
  downLink.set_pkg("game");
  downLink.set_sender(9);
  const Row rows[] = {
      row(157, &H::SessionMicqueueDisable, mic(pb::SessionMicqueueDisable(), 157)),
      row(158, &H::SessionMicqueueDrag, mic(pb::SessionMicqueueDrag(), 158)),
      row(159, &H::SessionMicqueueLeave, mic(pb::SessionMicqueueLeave(), 159)),
      row(160, &H::SessionMicqueueJoin, mic(pb::SessionMicqueueJoin(), 160)),
      row(161, &H::SessionMicqueueKick, mic(pb::SessionMicqueueKick(), 161)),
      row(162, &H::SessionMicqueueKickAll, mic(pb::SessionMicqueueKickAll(), 162)),
      row(163, &H::SessionMicqueueDoubleTime, mic(pb::SessionMicqueueDoubleTime(), 163)),
      row(164, &H::SessionMicqueueMute, mic(pb::SessionMicqueueMute(), 164)),
      row(165, &H::SessionMicqueueMove, mic(pb::SessionMicqueueMove(), 165)),
      row(166, &H::SessionMicqueueTurn, mic(pb::SessionMicqueueTurn(), 166)),
      row(167, &H::SessionMicqueueTimeout, mic(pb::SessionMicqueueTimeout(), 167)),
      row(168, &H::SessionMicqueueTop, mic(pb::SessionMicqueueTop(), 168)),
      row(169, &H::SessionMicqueueNotify, mic(pb::SessionMicqueueListNotify(), 169)),
      row(245, &H::ImQueryUserChannelAck, channels),
      row(247, &H::ApplicationDownLink, downLink),
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.uri);
    BizDataArray direct;
    EXPECT_EQ(((*handler).*r.handler)(r.envelope, direct), 0);
    BizDataArray dispatched;
    EXPECT_EQ(dispatch(r.envelope, dispatched), 0);
    for (const BizDataArray* data : {&direct, &dispatched}) {
      ASSERT_EQ(data->size(), 1u);
      EXPECT_EQ(r.handedOn(data->front()), r.sent);
    }
  }
}

}  // namespace
}  // namespace zorva
