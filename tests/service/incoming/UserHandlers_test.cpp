#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/KeyedArchive.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/DBTUser_UI.h"
#include "service/contacts/PhoneBook.h"
#include "service/incoming/IncomingResult.h"
#include "store/channel/ChannelDirectory.h"
#include "tests/service/incoming/IncomingFixture.h"
#include "tests/support/ConsoleAndFile.h"

namespace zorva {
namespace {

using testing::at;
using testing::envelopeWith;
using testing::IncomingTest;
using testing::RecordingListener;

class UserHandlersTest : public IncomingTest {
 protected:
  void storeUser(std::int32_t uid, const std::string& nickname, std::int32_t exp = 0) {
    DBTUser user;
    user.uid = uid;
    user.nickname = nickname;
    user.signature = "old sign";
    user.exp = exp;
    ASSERT_TRUE(store->AddUser(user));
  }
  static pb::ImUserInfo info(std::uint32_t uid, const std::string& nickname) {
    pb::ImUserInfo info;
    info.mutable_userinfo()->set_uid(uid);
    info.mutable_userinfo()->set_nickname(nickname);
    return info;
  }
  static pb::ImUserDetail detail(std::uint32_t uid, std::uint32_t exp) {
    pb::ImUserDetail detail;
    *detail.mutable_imuserinfo() = info(uid, "new nick");
    detail.mutable_imuserinfo()->set_signature("new sign");
    detail.mutable_imuserinfo()->set_exp(exp);
    detail.set_intro("hello");
    return detail;
  }
};

TEST_F(UserHandlersTest, UserInformationIsAppendedWhetherOrNotItChanged) {
  storeUser(7, "bob");
  pb::ImUserInfoAck ack;
  ack.set_result(pb::ImUserInfoAck_Result_Result0);
  *ack.add_infolist() = info(7, "bob");
  *ack.add_infolist() = info(8, "carol");
  BizDataArray data;
  EXPECT_EQ(dispatch(55, ack, data), 0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(at<DBTUser>(data, 0).nickname, "bob");
  EXPECT_EQ(store->GetUserByUid(8)->nickname, "carol");
  EXPECT_FALSE(store->IsFriend(8));
}

// An answer marked ok without a user record names nobody: no row for uid 0, nothing handed on.
// The users a notice names as changed are recorded once each; a screen that starts fetching one of
// them afresh takes that one off the record, and the others stay for the next remarks refresh.
TEST_F(UserHandlersTest, ChangedUsersAreRecordedOnceAndForgottenWhenFetchedAfresh) {
  for (const std::vector<std::uint32_t>& uids : {std::vector<std::uint32_t>{5, 7, 5}, {7}, {}}) {
    pb::ImUserInfoChangedNotify notice;
    for (const auto uid : uids) notice.add_changeduids(uid);
    biz->ProtocolPakArrived(testing::envelopeWith(pb::ZProto_TypeImUserInfoChangedNotify, notice));
  }
  drain();
  EXPECT_EQ(store->GetDetailChangedUidArray(), (std::optional<std::vector<std::int32_t>>{{5, 7}}));

  class Screen : public DBTUser_UI_Delegate {};
  DBTUser five;
  five.uid = 5;
  DBTUser_UI::getDBTUser_UI(five, std::nullopt, *biz)
      ->startFetchUserInfo(std::make_shared<Screen>(), true, false, false, false, false);
  drain();
  DBTUserUIRegistry::shared().clear();
  EXPECT_EQ(store->GetDetailChangedUidArray(), (std::optional<std::vector<std::int32_t>>{{7}}));
}

TEST_F(UserHandlersTest, AnswersWithoutAUserRecordStoreNothing) {
  pb::ImUserInfoAck ack;
  ack.set_result(pb::ImUserInfoAck_Result_Result0);
  ack.add_infolist()->set_signature("nobody's");
  *ack.add_infolist() = info(8, "carol");
  BizDataArray data;
  EXPECT_EQ(dispatch(55, ack, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<DBTUser>(data, 0).uid, 8);

  pb::ImUserInfoFromImidAck byNumber;
  byNumber.set_result(static_cast<pb::ImUserInfoFromImidAck_Result>(0));
  data.clear();
  EXPECT_EQ(dispatch(69, byNumber, data), 0);
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(store->GetUserByUid(0)) << "a row was written for uid 0";
  EXPECT_FALSE(store->GetFriend(0));

  // Changed-record notices without a record, or with one that names no uid.
  pb::ImUserInfoChanged empty, noUid;
  noUid.mutable_userinfo()->set_signature("nobody's");
  for (const auto* notice : {&empty, &noUid}) {
    EXPECT_EQ(dispatch(98, *notice, data), 0);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(store->GetUserByUid(0)) << "a row was written for uid 0";
  }
}

// A user's changed record told unasked is stored and handed on as stored (the buddy list shows it).
TEST_F(UserHandlersTest, AChangedRecordIsStoredAndAppended) {
  storeUser(7, "bob");
  pb::ImUserInfoChanged changed;
  *changed.mutable_userinfo() = info(7, "bobby");
  changed.mutable_userinfo()->set_signature("new sign");
  BizDataArray data;
  EXPECT_EQ(dispatch(98, changed, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<DBTUser>(data, 0).uid, 7);
  EXPECT_EQ(at<DBTUser>(data, 0).nickname, "bobby");
  EXPECT_EQ(at<DBTUser>(data, 0).signature, "new sign");
  EXPECT_EQ(store->GetUserByUid(7)->signature, "new sign");
}

// A portrait notice rewrites the stored address of a stored user alone: a uid without a row gets
// none, and a notice without an address empties the stored one (no picture to fetch). Nothing is
// handed on and nothing downloaded.
TEST_F(UserHandlersTest, APortraitNoticeRewritesOnlyAStoredUsersAddress) {
  DBTUser stored;
  stored.uid = 300;
  stored.nickname = "bob";
  stored.signature = "old sign";
  stored.portraitUrl = "http://pictures/old.jpg";
  stored.portraitFile = "300_old.jpg";
  ASSERT_TRUE(store->AddUser(stored));
  const auto notice = [](std::uint32_t uid, const std::optional<std::string>& address) {
    pb::ImUserPortraitChanged changed;
    changed.mutable_portrait()->set_uid(uid);
    if (address) changed.mutable_portrait()->set_portraiturl(*address);
    return changed;
  };
  const struct {
    const char* name;
    std::uint32_t uid;
    std::optional<std::string> address;
    std::string storedAddress;  // of user 300 afterwards
  } cases[] = {
      {"a stored user's new address", 300, "a", "a"},
      {"a uid with no stored row", 301, "b", "a"},
      {"no address", 300, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BizDataArray data;
    EXPECT_EQ(dispatch(pb::ZProto_TypeImUserPortraitChanged, notice(c.uid, c.address), data), 0);
    EXPECT_TRUE(data.empty());
    const auto user = store->GetUserByUid(300);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->portraitUrl, c.storedAddress);
    EXPECT_EQ(user->portraitFile, "300_old.jpg");
    EXPECT_EQ(user->nickname, "bob");
    EXPECT_EQ(user->signature, "old sign");
    EXPECT_FALSE(store->GetUserByUid(301)) << "a row was made for a user the store did not hold";
  }
}

TEST_F(UserHandlersTest, DetailsChangeNamesOnlyForTheOwnUserAndExperienceNeverDrops) {
  storeUser(7, "bob", 50);
  storeUser(kOwnUid, "me", 10);
  pb::ImUserDetailAck ack;
  ack.set_result(pb::ImUserDetailAck_Result_Result0);
  *ack.mutable_userdetail() = detail(7, 20);
  BizDataArray data;
  EXPECT_EQ(dispatch(94, ack, data), 0);
  auto other = store->GetUserByUid(7);
  EXPECT_EQ(other->nickname, "bob");
  EXPECT_EQ(other->signature, "old sign");
  EXPECT_EQ(other->exp, 50);
  EXPECT_EQ(other->intro, "hello");

  *ack.mutable_userdetail() = detail(kOwnUid, 20);
  EXPECT_EQ(dispatch(94, ack, data), 0);
  auto own = store->GetUserByUid(kOwnUid);
  EXPECT_EQ(own->nickname, "new nick");
  EXPECT_EQ(own->signature, "new sign");
  EXPECT_EQ(own->exp, 20);
}

// The own user's details and every number answer are told on the console, not in the log file: the
// details only when they are the own user's, the number answer with its count of pairs.
TEST_F(UserHandlersTest, OwnDetailsAndNumberAnswersAreToldOnTheConsole) {
  storeUser(7, "bob");
  storeUser(kOwnUid, "me");
  pb::ImUserDetailAck details;
  details.set_result(pb::ImUserDetailAck_Result_Result0);
  pb::ImUserImidAck none;
  none.set_result(pb::ImUserImidAck_Result_Result0);
  pb::ImUserImidAck numbers = none;
  for (const std::uint32_t uid : {7u, 8u, 9u}) {
    auto* pair = numbers.add_idlist();
    pair->set_uid(uid);
    pair->set_imid(uid * 100);
  }
  struct Case {
    const char* what;
    std::function<void(BizDataArray&)> deliver;
    std::string traces;
  };
  const Case cases[] = {
      {"another user's details",
       [&](BizDataArray& data) {
         *details.mutable_userdetail() = detail(7, 20);
         dispatch(pb::ZProto_TypeImUserDetailAck, details, data);
       },
       ""},
      {"the own details",
       [&](BizDataArray& data) {
         *details.mutable_userdetail() = detail(kOwnUid, 20);
         dispatch(pb::ZProto_TypeImUserDetailAck, details, data);
       },
       "this is your own info\n"},
      {"three numbers", [&](BizDataArray& data) { dispatch(pb::ZProto_TypeImUserImidAck, numbers, data); },
       "ImUserImidAck num: 3\n"},
      {"no number", [&](BizDataArray& data) { dispatch(pb::ZProto_TypeImUserImidAck, none, data); },
       "ImUserImidAck num: 0\n"},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zorva::test::ConsoleAndFile console(dir.path() / ("log" + std::to_string(++round)));
    BizDataArray data;
    c.deliver(data);
    EXPECT_EQ(console.traces(), c.traces);
    EXPECT_EQ(console.file().find("your own info"), std::string::npos);
    EXPECT_EQ(console.file().find("ImUserImidAck num"), std::string::npos);
  }
}

// The own details carry the names as they are now: one left out was cleared and is stored empty.
// Another user's details leave his stored names alone, set or not.
TEST_F(UserHandlersTest, OwnDetailsWithoutNamesClearTheStoredOnes) {
  storeUser(7, "bob");
  storeUser(kOwnUid, "me");
  pb::ImUserDetailAck ack;
  ack.set_result(pb::ImUserDetailAck_Result_Result0);
  for (const std::int32_t uid : {7, kOwnUid}) {
    auto* detail = ack.mutable_userdetail();
    detail->Clear();
    detail->mutable_imuserinfo()->mutable_userinfo()->set_uid(static_cast<std::uint32_t>(uid));
    detail->set_intro("still here");
    BizDataArray data;
    EXPECT_EQ(dispatch(94, ack, data), 0);
    ASSERT_EQ(data.size(), 1u);
  }
  const auto other = store->GetUserByUid(7);
  EXPECT_EQ(other->nickname, "bob");
  EXPECT_EQ(other->signature, "old sign");
  const auto own = store->GetUserByUid(kOwnUid);
  EXPECT_EQ(own->nickname, "");
  EXPECT_EQ(own->signature, "");
  EXPECT_EQ(own->intro, "still here");
}

TEST_F(UserHandlersTest, AnswersMarkedOkOnlyLeaveTheStoreAloneOnFailure) {
  pb::ImUserInfoAck info;
  info.set_result(pb::ImUserInfoAck_Result_Result2);
  *info.add_infolist() = UserHandlersTest::info(9, "dan");
  pb::ImUserPortrait1x1Ack portraits;
  portraits.set_result(pb::ImUserPortrait1x1Ack_Result_Result1);
  portraits.add_portraitlist()->set_uid(9);
  BizDataArray data;
  EXPECT_EQ(dispatch(55, info, data), 2);
  EXPECT_EQ(dispatch(185, portraits, data), 1);
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(store->IsUserInDB(9));
}

TEST_F(UserHandlersTest, PortraitsWithoutUidAndLocationsWithoutDistanceAreSkipped) {
  pb::ImUserPortrait1x1Ack portraits;
  portraits.set_result(pb::ImUserPortrait1x1Ack_Result_Result0);
  portraits.add_portraitlist()->set_uid(0);
  auto* one = portraits.add_portraitlist();
  one->set_uid(11);
  one->set_portraiturl("http://p/11.jpg");
  BizDataArray data;
  EXPECT_EQ(dispatch(185, portraits, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(store->GetUserByUid(11)->portraitUrl, "http://p/11.jpg");

  pb::ImUsersLocationAck locations;
  locations.set_result(pb::ImUsersLocationAck_Result_Result0);
  auto* far = locations.add_userlocationlist();
  far->set_uid(11);
  far->set_distance(0);
  auto* near = locations.add_userlocationlist();
  near->set_uid(12);
  near->set_distance(300);
  data.clear();
  EXPECT_EQ(dispatch(74, locations, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<DBTUser>(data, 0).uid, 12);
  EXPECT_EQ(store->GetUserByUid(12)->distance, 300);
}

// A location answer writes and reports only distances that changed; a refused one (result 1)
// changes no row and still reaches the listeners, with nothing in hand.
TEST_F(UserHandlersTest, LocationsChangeOnlyMovedDistancesAndARefusedAnswerNone) {
  for (const auto& [uid, name] : {std::pair{21, "near"}, std::pair{22, "moved"}}) {
    storeUser(uid, name);
    auto user = *store->GetUserByUid(uid);
    user.distance = 500;
    ASSERT_TRUE(store->UpdateUser(user));
  }
  const auto answer = [](std::optional<pb::ImUsersLocationAck_Result> result) {
    pb::ImUsersLocationAck ack;
    if (result) ack.set_result(*result);
    for (const auto& [uid, distance] : {std::pair{21u, 500u}, std::pair{22u, 800u}, std::pair{23u, 40u}}) {
      auto* entry = ack.add_userlocationlist();
      entry->set_uid(uid);
      entry->set_distance(distance);
    }
    return envelopeWith(pb::ZProto_TypeImUsersLocationAck, ack);
  };
  const auto distances = [&] {
    std::vector<std::int32_t> found;
    for (std::int32_t uid : {21, 22, 23}) {
      const auto user = store->GetUserByUid(uid);
      found.push_back(user ? user->distance : -1);
    }
    return found;
  };
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {pb::ZProto_TypeImUsersLocationAck});

  biz->ProtocolPakArrived(answer(pb::ImUsersLocationAck_Result_Result1));
  drain();
  EXPECT_EQ(distances(), (std::vector<std::int32_t>{500, 500, -1}));
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].result, 1);
  EXPECT_EQ(listener->calls[0].dataCount, 0u);

  BizDataArray data;
  EXPECT_EQ(dispatch(answer(pb::ImUsersLocationAck_Result_Result0), data), 0);
  std::vector<std::pair<std::int32_t, std::int32_t>> reported;
  for (std::size_t i = 0; i < data.size(); ++i) reported.emplace_back(at<DBTUser>(data, i).uid, at<DBTUser>(data, i).distance);
  EXPECT_EQ(reported, (std::vector<std::pair<std::int32_t, std::int32_t>>{{22, 800}, {23, 40}}));
  EXPECT_EQ(distances(), (std::vector<std::int32_t>{500, 800, 40}));
  EXPECT_EQ(store->GetUserByUid(21)->nickname, "near");
}

// IM-number answers are stored whatever their result: a pair for a user without a row adds one, a
// pair without a number stores 0. The display record waiting for a user's details takes the first
// complete pair for its own user and then stops listening.
TEST_F(UserHandlersTest, ImNumbersAreStoredWhateverTheResultAndTheWaitingRecordTakesItsOwnPair) {
  struct Details : DBTUser_UI_Delegate {
    void detailFetched(DBTUser_UI&) override { ++fetched; }
    int fetched = 0;
  };
  struct ClearRegistry {
    ~ClearRegistry() { DBTUserUIRegistry::shared().clear(); }
  } clearRegistry;
  storeUser(42, "nick");
  auto row = *store->GetUserByUid(42);
  row.imid = 4000;
  ASSERT_TRUE(store->UpdateUser(row));
  biz->state.loginedSuccess = true;
  auto screen = std::make_shared<Details>();
  auto record = DBTUser_UI::getDBTUser_UI(row, std::nullopt, *biz);
  record->startFetchUserInfo(screen, false, true, false, false, false);
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {pb::ZProto_TypeImUserImidAck});
  const auto answer = [&](pb::ImUserImidAck_Result result, std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>> pairs) {
    pb::ImUserImidAck ack;
    ack.set_result(result);
    for (const auto& [uid, imid] : pairs) {
      auto* pair = ack.add_idlist();
      pair->set_uid(uid);
      if (imid) pair->set_imid(*imid);
    }
    biz->ProtocolPakArrived(envelopeWith(pb::ZProto_TypeImUserImidAck, ack));
    drain();
  };
  const auto imidOf = [&](std::int32_t uid) {
    const auto user = store->GetUserByUid(uid);
    return user ? user->imid : -1;
  };

  answer(pb::ImUserImidAck_Result_Result1, {{43, 4300}, {42, std::nullopt}});
  EXPECT_EQ(imidOf(43), 4300) << "a new row";
  EXPECT_EQ(imidOf(42), 0) << "no number stores 0";
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].result, 1);
  EXPECT_EQ(listener->calls[0].dataCount, 2u);
  EXPECT_EQ(screen->fetched, 0) << "an incomplete pair is passed over";

  answer(pb::ImUserImidAck_Result_Result0, {{43, 4301}, {42, 4242}});
  EXPECT_EQ(screen->fetched, 1);
  EXPECT_EQ(record->userInfo.imid, 4242);

  answer(pb::ImUserImidAck_Result_Result0, {{42, 4343}});
  EXPECT_EQ(imidOf(42), 4343);
  EXPECT_EQ(screen->fetched, 1) << "the record stopped listening";
  EXPECT_EQ(record->userInfo.imid, 4242);
}

TEST_F(UserHandlersTest, UnchangedRemarksAreNeitherWrittenNorAppended) {
  storeUser(7, "bob");
  ASSERT_TRUE(store->UpdateUserField("remark", "Bobby", 7));
  pb::ImBuddyRemarkAck ack;
  ack.set_result(pb::ImBuddyRemarkAck_Result_Result0);
  auto* same = ack.add_remarklist();
  same->set_uid(7);
  same->set_remark("Bobby");
  auto* fresh = ack.add_remarklist();
  fresh->set_uid(8);
  fresh->set_remark("Carl");
  BizDataArray data;
  EXPECT_EQ(dispatch(59, ack, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(store->GetUserByUid(8)->remark, "Carl");
  EXPECT_TRUE(handler->fetchState().fetchRemarkInfoOver);
}

TEST_F(UserHandlersTest, BuddyAddedForAFriendIsDroppedAndForANewUserMakesAFriendAndALine) {
  pb::ImBuddyAdded added;
  *added.mutable_buddyinfo() = info(21, "erin");
  added.mutable_buddyinfo()->set_pid(3);
  store->AddStrangerIfNeeded(21);
  BizDataArray data;
  EXPECT_EQ(dispatch(79, added, data), 0);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(at<ImUserNotification>(data, 0).pid, 3);
  EXPECT_TRUE(store->IsFriend(21));
  EXPECT_FALSE(store->IsInStrangerTable(21));
  const auto messages = store->GetMsgByConversationId(21, 0, 10);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "erin已成为你的好友");
  EXPECT_EQ(messages[0].state, 4);

  data.clear();
  EXPECT_EQ(dispatch(79, added, data), incoming::kDrop);
  EXPECT_TRUE(data.empty());
}

// The answer to the own buddy request: response 1 marks the invited user's phone-book contact as
// asked and saves the list (read back from the file here, as any screen finds it); 6 keeps the
// friend history; any other response drops it. Every answer names the invited user.
TEST_F(UserHandlersTest, AnAcceptedBuddyRequestMarksThePhoneBookContactAndSavesIt) {
  auto& book = biz->phoneBook();
  book.setDocumentsFolder(dir.path() / "Documents");
  PhoneBookContacts saved;
  for (const auto& [phone, uid] : std::vector<std::pair<std::string, std::int32_t>>{
           {"13900000001", 41}, {"13900000002", 42}, {"13900000003", 41}}) {
    auto contact = std::make_shared<PhoneBookContact>();
    contact->name = phone;
    contact->phone = phone;
    contact->uid = uid;
    contact->userStatus = 1;
    saved.phoneBookArray.push_back(contact);
  }
  ASSERT_TRUE(KeyedArchive::archiveRootObject(saved.encode(), book.cacheFile()));
  book.readPhoneBookContacts();
  const auto statuses = [&] {
    book.readPhoneBookContacts();
    std::vector<std::int32_t> out;
    for (const auto& contact : book.contactsCopy()) out.push_back(contact.userStatus);
    return out;
  };
  struct Case {
    std::uint32_t invited;
    int response;
    std::vector<std::int32_t> statuses;
    bool historyKept;
  } cases[] = {
      {42, 6, {1, 1, 1}, true},
      {42, 3, {1, 1, 1}, false},
      {41, 1, {2, 1, 1}, true},  // the first contact of the user only
      {77, 1, {2, 1, 1}, true},  // nobody in the phone book
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.invited << " " << c.response);
    if (!store->IsAddedFriend(static_cast<std::int32_t>(c.invited))) {
      ASSERT_TRUE(store->AddFriendHistory(static_cast<std::int32_t>(c.invited), "hi", 1, 1));
    }
    pb::ImAddBuddyAck ack;
    ack.set_inviteduid(c.invited);
    ack.set_response(static_cast<pb::ImAddBuddyAck_Response>(c.response));
    ack.set_responsemsg("ok");
    BizDataArray data;
    EXPECT_EQ(dispatch(76, ack, data), c.response);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(at<ImUserNotification>(data, 0).uid, static_cast<std::int32_t>(c.invited));
    EXPECT_EQ(statuses(), c.statuses);
    EXPECT_EQ(store->IsAddedFriend(static_cast<std::int32_t>(c.invited)), c.historyKept);
  }
}

TEST_F(UserHandlersTest, ARefusedRemovalKeepsTheFriend) {
  storeUser(31, "fay");
  ASSERT_TRUE(store->AddFriend(*store->GetUserByUid(31)));
  pb::ImRemoveBuddyAck ack;
  ack.set_uid(31);
  ack.set_result(pb::ImRemoveBuddyAck_Result_Result2);
  BizDataArray data;
  EXPECT_EQ(dispatch(92, ack, data), 2);
  EXPECT_EQ(data.size(), 1u);
  EXPECT_TRUE(store->IsFriend(31));
  EXPECT_TRUE(app->removedFriends.empty());

  ack.set_result(pb::ImRemoveBuddyAck_Result_Result0);
  EXPECT_EQ(dispatch(92, ack, data), 0);
  EXPECT_FALSE(store->IsFriend(31));
  EXPECT_EQ(app->removedFriends, std::vector<std::int32_t>{31});
}

// Moving a user to the black list: only an accepted move removes the friend and the stranger (and reports it), and
// only an accepted move names the user to the screens, which drop him as they drop a removed buddy.
TEST_F(UserHandlersTest, OnlyAnAcceptedMoveToTheBlackListRemovesTheFriend) {
  storeUser(32, "gus");
  store->AddStrangerIfNeeded(32);
  ASSERT_TRUE(store->AddFriend(*store->GetUserByUid(32)));
  ASSERT_TRUE(store->IsInStrangerTable(32));
  pb::ImMoveToBlackAck ack;
  ack.set_uid(32);
  struct Case {
    pb::ImMoveToBlackAck_Result result;
    bool friendKept;
    std::vector<std::int32_t> reports;
  };
  for (const Case& c : {Case{pb::ImMoveToBlackAck_Result_Result3, true, {}}, Case{pb::ImMoveToBlackAck_Result_Result0, false, {32}}}) {
    SCOPED_TRACE(c.result);
    ack.set_result(c.result);
    BizDataArray data;
    EXPECT_EQ(dispatch(109, ack, data), static_cast<std::int32_t>(c.result));
    drain();
    std::vector<std::int32_t> named;
    for (const auto& item : data) {
      const auto* notice = std::any_cast<ImUserNotification>(&item);
      ASSERT_NE(notice, nullptr) << "the answer hands the screens user notices only";
      named.push_back(notice->uid);
    }
    EXPECT_EQ(named, c.reports) << "the user named to the screens";
    EXPECT_EQ(store->IsFriend(32), c.friendKept);
    EXPECT_EQ(store->IsInStrangerTable(32), c.friendKept) << "a refused move keeps the stranger too";
    EXPECT_TRUE(store->GetUserByUid(32).has_value()) << "the user's record stays";
    EXPECT_EQ(app->removedFriends, c.reports);
  }
}

// The online states are passed on as they came, each one, in order, and nothing is stored.
TEST_F(UserHandlersTest, EveryOnlineStateOfTheAnswerGoesToTheScreens) {
  pb::ImUserStatusAck ack;
  for (std::uint32_t uid : {41u, 42u, 43u}) {
    auto* status = ack.add_statuslist();
    status->set_uid(uid);
    status->set_imstate(uid == 42u ? pb::ImState0 : pb::ImState1);
    status->set_platform(pb::UserStatus_Platform_Platform2);
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(172, ack, data), 0);
  ASSERT_EQ(data.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(at<pb::UserStatus>(data, k).SerializeAsString(), ack.statuslist(k).SerializeAsString());
  EXPECT_FALSE(store->GetUserByUid(41).has_value());
  data.clear();
  EXPECT_EQ(dispatch(172, pb::ImUserStatusAck{}, data), 0);
  EXPECT_TRUE(data.empty());
}

// Whatever the service answers an own-information update, the own information is asked again:
// after a refusal it is what replaces the edit stored before sending.
TEST_F(UserHandlersTest, AnOwnInformationUpdateAnswerAsksForTheOwnInformationAgain) {
  pb::UpdateMyInfoAck ack;
  ack.set_result(pb::UpdateMyInfoAckResult1);
  BizDataArray data;
  EXPECT_EQ(dispatch(90, ack, data), 1);
  EXPECT_EQ(net->sentOf(9).size(), 1u);
  ack.set_result(pb::UpdateMyInfoAckResultSuccess);
  EXPECT_EQ(dispatch(90, ack, data), 0);
  EXPECT_EQ(net->sentOf(9).size(), 2u);
}

TEST_F(UserHandlersTest, FavouriteAndGuildListsReplaceTheStoredLists) {
  pb::FavoriteAck favorites;
  favorites.set_result(pb::FavoriteAck_Result_ResultSuccess);
  for (std::uint32_t sid : {300u, 100u}) {
    auto* item = favorites.add_favoritelist();
    item->set_sid(sid);
    item->set_asid(sid + 1);
    item->set_description("room " + std::to_string(sid));
    item->set_url("http://logo/" + std::to_string(sid));
  }
  BizDataArray data;
  EXPECT_EQ(dispatch(12, favorites, data), 0);
  ASSERT_EQ(data.size(), 2u);
  const auto stored = store->channelDirectory().getFavorite();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 2u);
  EXPECT_EQ((*stored)[0].sid, 300);
  EXPECT_EQ((*stored)[0].logoUrl, "http://logo/300");

  pb::GuildAck guild;
  guild.set_result(pb::GuildAck_Result_ResultSuccess);
  auto* item = guild.add_guildlist();
  item->set_sid(500);
  item->set_description("guild");
  item->set_role(pb::ChannelRole100);
  data.clear();
  EXPECT_EQ(dispatch(14, guild, data), 0);
  ASSERT_EQ(store->channelDirectory().getGuild()->size(), 1u);
  EXPECT_EQ(storePort->attrs.count("uid_sid_role_" + std::to_string(kOwnUid) + "_500"), 1u);
}

// Site profiles: a new user gets a row of his own, a stored one keeps what the profile does not carry,
// and a profile without a place clears that place's codes; a failed answer stores nothing.
TEST_F(UserHandlersTest, SiteProfilesAreStoredAndAnAbsentPlaceClearsItsCodes) {
  storeUser(7, "bob");
  DBTUser placed = *store->GetUserByUid(7);
  placed.site_nation = placed.site_province = placed.site_prefecture = placed.site_county = 9;
  ASSERT_TRUE(store->UpdateUser(placed));
  ASSERT_EQ(store->GetUserByUid(7)->site_county, 9);

  pb::FriendUserInfoAck ack;
  ack.set_result(static_cast<pb::FriendUserInfoAck_Result>(0));
  auto* known = ack.add_infolist();
  known->set_uid(7);
  known->set_nickname("not copied");
  known->set_height(180);
  known->set_purpose("friends");
  known->set_portraitpictureid(-3);
  known->mutable_hometown()->set_nation(86);
  known->mutable_hometown()->set_county(4);
  auto* fresh = ack.add_infolist();
  fresh->set_uid(8);
  fresh->mutable_site()->set_province(44);
  fresh->mutable_site()->set_prefecture(3);
  BizDataArray data;
  EXPECT_EQ(dispatch(175, ack, data), 0);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(at<DBTUser>(data, 1).uid, 8);

  const auto bob = store->GetUserByUid(7);
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->nickname, "bob");
  EXPECT_EQ(bob->height, 180);
  EXPECT_EQ(bob->purpose, "friends");
  EXPECT_EQ(bob->portraitPictureId, -3);
  EXPECT_EQ(std::vector<int>({bob->homet_nation, bob->homet_province, bob->homet_prefecture, bob->homet_county}),
            std::vector<int>({86, 0, 0, 4}));
  EXPECT_EQ(std::vector<int>({bob->site_nation, bob->site_province, bob->site_prefecture, bob->site_county}),
            std::vector<int>({0, 0, 0, 0}))
      << "a profile without a site clears the stored one";
  const auto carol = store->GetUserByUid(8);
  ASSERT_TRUE(carol) << "a user not yet stored gets a row";
  EXPECT_EQ(std::vector<int>({carol->site_nation, carol->site_province, carol->site_prefecture, carol->site_county}),
            std::vector<int>({0, 44, 3, 0}));

  ack.set_result(static_cast<pb::FriendUserInfoAck_Result>(1));
  ack.mutable_infolist(0)->set_height(150);
  ack.mutable_infolist(1)->set_uid(9);
  data.clear();
  EXPECT_EQ(dispatch(175, ack, data), 1);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(store->GetUserByUid(7)->height, 180);
  EXPECT_FALSE(store->IsUserInDB(9));
}

// The account check hands its answer on only when it succeeded; the location update reports its
// result and hands nothing on.
TEST_F(UserHandlersTest, AccountCheckAndLocationUpdateAnswersReportTheirResult) {
  struct Case {
    int result;
    std::size_t handedOn;
  };
  for (const Case c : {Case{0, 1}, Case{2, 0}}) {
    pb::CheckAccountExistAck check;
    check.set_result(static_cast<pb::CheckAccountExistAckResult>(c.result));
    check.set_isexist(true);
    check.set_username("alice77");
    BizDataArray data;
    EXPECT_EQ(dispatch(183, check, data), c.result);
    ASSERT_EQ(data.size(), c.handedOn) << c.result;
    if (c.handedOn) {
      EXPECT_TRUE(at<pb::CheckAccountExistAck>(data, 0).isexist());
      EXPECT_EQ(at<pb::CheckAccountExistAck>(data, 0).username(), "alice77");
    }
  }
  for (const int result : {0, 3}) {
    pb::ImUpdateMyLocationAck location;
    location.set_result(static_cast<pb::ImUpdateMyLocationAck_Result>(result));
    BizDataArray data;
    EXPECT_EQ(dispatch(101, location, data), result);
    EXPECT_TRUE(data.empty());
  }
}

}  // namespace
}  // namespace zorva
