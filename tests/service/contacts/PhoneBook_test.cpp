#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "foundation/digest/Digest.h"
#include "platform/Files.h"
#include "platform/KeyedArchive.h"
#include "service/contacts/FriendInvite.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "tests/service/support/BizTestSupport.h"
#include "tests/support/ConsoleAndFile.h"

namespace zorva {
namespace {

using testing::BizLoopTest;
using testing::RecordingListener;
using testing::TestStore;

class FakeAddressBook : public AddressBookSource {
 public:
  std::optional<std::vector<AddressBookPerson>> copyAllPeople() override {
    ++reads;
    return people;
  }
  std::optional<std::vector<AddressBookPerson>> people = std::vector<AddressBookPerson>{};
  int reads = 0;
};

class AccountShell : public DetachedShell {
 public:
  std::string loginUserName() const override { return "alice"; }
};

// Lets every envelope through to the follow-up work, as the real handlers of 210 and 198 do.
class PassHandler : public ImReceivedPakHandlerPort {
 public:
  void resetFetchesAfterLogin(const std::string&) override {}  // no fetch flags here
  std::int32_t toHandler(const pb::ZProto&, BizDataArray&) override { return 0; }
};

AddressBookPerson person(std::optional<std::string> first, std::optional<std::string> last,
                         std::vector<std::string> phones) {
  return AddressBookPerson{std::move(first), std::move(last), std::move(phones)};
}

std::string mobile(int i) { return fmt::format("139{:08d}", i); }

class PhoneBookTest : public BizLoopTest {
 protected:
  PhoneBookTest() {
    biz->setShell(std::make_shared<AccountShell>());
    biz->setIncomingHandler(std::make_shared<PassHandler>());
    book().setDocumentsFolder(store.dir.path());
    book().setAddressBook(addressBook);
    biz->addProtocolListener(listener, {pb::ZProto_TypeUpdateContactAck});
  }
  PhoneBook& book() { return biz->phoneBook(); }

  void addPeople(int count, int from = 0) {
    for (int i = from; i < from + count; ++i)
      addressBook->people->push_back(person("P", fmt::format("N{:03d}", i), {mobile(i)}));
  }
  // No seq or no result: the answer leaves it out; a result outside the set travels as an unknown field.
  void answerBatch(std::optional<std::uint32_t> seq, std::optional<int> result = 0) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeUpdateContactAck);
    auto* ack = envelope.mutable_updatecontactack();
    if (result && pb::UpdateContactAck_Result_IsValid(*result)) {
      ack->set_result(static_cast<pb::UpdateContactAck_Result>(*result));
    } else if (result) {
      ack->mutable_unknown_fields()->append({'\x08', static_cast<char>(*result)});
    }
    if (seq) ack->set_seq(*seq);
    biz->ProtocolPakArrived(envelope);
    drain();
  }
  // No result: the answer leaves it out; a result outside the set travels as an unknown field.
  void answerSearch(std::optional<int> result, const std::vector<std::pair<std::string, std::uint32_t>>& matches) {
    pb::ZProto envelope;
    envelope.set_uri(pb::ZProto_TypeSearchContactAck);
    auto* ack = envelope.mutable_searchcontactack();
    if (result && pb::SearchContactAck_Result_IsValid(*result)) {
      ack->set_result(static_cast<pb::SearchContactAck_Result>(*result));
    } else if (result) {
      ack->mutable_unknown_fields()->append({'\x08', static_cast<char>(*result)});
    }
    for (const auto& [phone, uid] : matches) {
      auto* relationship = ack->add_relationship();
      relationship->set_tag(phoneTag(phone));
      relationship->set_uid(uid);
    }
    biz->ProtocolPakArrived(envelope);
    drain();
  }
  std::vector<std::uint32_t> sentSeqs() {
    std::vector<std::uint32_t> seqs;
    for (const auto& envelope : net->sentOf(pb::ZProto_TypeUpdateContactReq))
      seqs.push_back(envelope.updatecontactreq().seq());
    return seqs;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& contact : book().contactsCopy()) out.push_back(contact.name);
    return out;
  }

  TestStore store;
  std::shared_ptr<FakeAddressBook> addressBook = std::make_shared<FakeAddressBook>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST(PhoneNumberTest, NormalisationTable) {
  struct Case {
    const char* written;
    const char* bound;
    std::optional<std::string> kept;
  } cases[] = {
      {"+86 138-0013-8000", "", "13800138000"},
      {"(+86)138 0013 8000", "", "13800138000"},
      {"013800138000", "", "13800138000"},       // one leading zero before 11 digits
      {"0013800138000", "", std::nullopt},       // only one zero is dropped
      {"(010) 8765 4321", "", std::nullopt},     // a fixed line: 10 digits left
      {"13800138000", "13800138000", std::nullopt},  // the account's own number
      {"23800138000", "", std::nullopt},
      {"1380013800x", "", std::nullopt},
      {"1380013800", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalisePhoneNumber(c.written, c.bound), c.kept) << c.written;
  EXPECT_EQ(phoneTag("13800138000").size(), 32u);
}

TEST(PhoneBookContactsTest, OrderedInsertionIgnoresCaseAndKeepsArrivalOrderOfEqualKeys) {
  PhoneBookContacts list;
  int tag = 0;
  for (const char* key : {"bob", "Alice", "carl", "BOB", "alice"}) {
    auto contact = std::make_shared<PhoneBookContact>();
    contact->pinyin = key;
    contact->tag = std::to_string(tag++);
    list.sortPhoneBookContact(contact);
  }
  std::vector<std::string> order;
  for (const auto& contact : list.phoneBookArray) order.push_back(contact->pinyin);
  EXPECT_EQ(order, (std::vector<std::string>{"Alice", "alice", "bob", "BOB", "carl"}));
  EXPECT_EQ(list.phoneBookDictionaryTag.size(), 5u);
}

// A reading applied at once gives the array the walk gave, inserting each contact before the first
// greater key: new contacts, equal keys in any case, and known contacts inserted again with a new key.
TEST(PhoneBookContactsTest, AReadingGivesTheOrderOfOneInsertionAfterAnother) {
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  const char* keys[] = {"an", "AN", "bo", "Bo", "chen", "de", "DE", "fu", "li", "Li", "wang", "zhang"};
  std::vector<std::shared_ptr<PhoneBookContact>> made;
  PhoneBookContacts walked;
  PhoneBookReading reading;
  for (int step = 0; step < 400; ++step) {
    std::shared_ptr<PhoneBookContact> contact;
    if (!made.empty() && next(3) == 0) {
      contact = made[next(static_cast<std::uint32_t>(made.size()))];  // read again, maybe under a new name
      walked.removeFromArray(contact.get());
    } else {
      contact = std::make_shared<PhoneBookContact>();
      contact->tag = std::to_string(made.size());
      made.push_back(contact);
    }
    contact->pinyin = keys[next(std::size(keys))];
    walked.sortPhoneBookContact(contact);
    reading.insert(contact);
  }
  PhoneBookContacts taken;
  taken.takeReading(std::move(reading));
  ASSERT_EQ(taken.phoneBookArray.size(), walked.phoneBookArray.size());
  EXPECT_TRUE(taken.phoneBookArray == walked.phoneBookArray);
}

TEST(VCardTest, ReadsNamesAndEveryNumber) {
  const char* text =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zhang;San;;;\r\nTEL;TYPE=CELL:+86 138 0013\r\n 8000\r\n"
      "item1.TEL:(010) 1234\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\nN:;Solo\\;x;;;\nEND:VCARD\n"
      "BEGIN:VCARD\nTEL:1\n";  // unfinished: dropped
  auto people = VCardAddressBook::parse(text);
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0].lastName, "Zhang");
  EXPECT_EQ(people[0].firstName, "San");
  EXPECT_EQ(people[0].phones, (std::vector<std::string>{"+86 138 00138000", "(010) 1234"}));
  EXPECT_FALSE(people[1].lastName);
  EXPECT_EQ(people[1].firstName, "Solo;x");
}

TEST_F(PhoneBookTest, ReadsTheVCardFileOfTheDocumentsFolder) {
  book().setAddressBook(nullptr);
  ASSERT_TRUE(files::writeAtomically(store.dir.path() / "contacts.vcf",
                                     "BEGIN:VCARD\nN:Li;Si\nTEL:13900000001\nEND:VCARD\n"));
  book().doReadAllContacts();
  EXPECT_EQ(names(), std::vector<std::string>{"Li Si"});
}

TEST_F(PhoneBookTest, NamesAndDuplicateNumbers) {
  addressBook->people->push_back(person("San", "Zhang", {mobile(1)}));
  for (int i = 2; i < 9; ++i) addressBook->people->push_back(person(std::nullopt, "X", {mobile(i)}));
  addressBook->people->push_back(person(std::nullopt, std::nullopt, {mobile(20)}));
  addressBook->people->push_back(person("Dup", std::nullopt, {mobile(1)}));
  addressBook->people->push_back(person("Nobody", std::nullopt, {}));
  book().doReadAllContacts();
  auto contacts = book().contactsCopy();
  ASSERT_EQ(contacts.size(), 9u);
  auto byPhone = [&](const std::string& phone) {
    return *std::find_if(contacts.begin(), contacts.end(), [&](const auto& c) { return c.phone == phone; });
  };
  EXPECT_EQ(byPhone(mobile(1)).name, "Zhang San") << "the first person's name stays";
  EXPECT_EQ(byPhone(mobile(20)).name, "未知8");
}

// The family name, one blank and the given name, in every script; one of them alone is the name.
TEST_F(PhoneBookTest, ANameIsTheFamilyNameABlankAndTheGivenName) {
  struct Case {
    std::optional<std::string> first, last;
    const char* name;
  };
  const Case cases[] = {
      {"晓雨", "陈", "陈 晓雨"},
      {"子涵", "欧阳", "欧阳 子涵"},
      {"San", "Zhang", "Zhang San"},
      {"Amy", "陈", "陈 Amy"},
      {"𠀀", "陈", "陈 𠀀"},  // beyond the basic plane
      {"晓雨", std::nullopt, "晓雨"},
      {std::nullopt, "陈", "陈"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    addressBook->people->push_back(person(cases[i].first, cases[i].last, {mobile(static_cast<int>(i) + 1)}));
  book().doReadAllContacts();
  const auto contacts = book().contactsCopy();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto found = std::find_if(contacts.begin(), contacts.end(),
                                    [&](const auto& c) { return c.phone == mobile(static_cast<int>(i) + 1); });
    ASSERT_NE(found, contacts.end()) << cases[i].name;
    EXPECT_EQ(found->name, cases[i].name);
  }
}

TEST_F(PhoneBookTest, BoundNumberIsNeverInTheList) {
  ASSERT_TRUE(store.store->WriteParam(PhoneBook::kBoundPhoneParam, mobile(3)));
  addPeople(5);
  book().doReadAllContacts();
  for (const auto& contact : book().contactsCopy()) EXPECT_NE(contact.phone, mobile(3));
  EXPECT_EQ(book().contactsCopy().size(), 4u);
}

TEST_F(PhoneBookTest, HundredTwentyNumbersUploadInThreeBatchesFromTheLast) {
  addPeople(120);
  book().doReadAllContacts();
  drain();
  EXPECT_EQ(sentSeqs(), std::vector<std::uint32_t>{2});
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeUpdateContactReq)[0].updatecontactreq().addtag_size(), 20);
  answerBatch(2);
  answerBatch(1);
  answerBatch(0);
  EXPECT_EQ(sentSeqs(), (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(listener->events,
            (std::vector<std::int32_t>{10010, 10011, 10011, 10012, 10013, 10016, 10016, 10015, 10017}));
  for (const auto& contact : book().contactsCopy()) EXPECT_TRUE(contact.updatedToServer);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeSearchContactReq).size(), 1u);
  EXPECT_EQ(listener->calls.size(), 3u) << "the answers still reach their listeners";
}

TEST_F(PhoneBookTest, FiftyNumbersAreOneBatchAndARefusalStopsTheChain) {
  addPeople(50);
  book().doReadAllContacts();
  answerBatch(0);
  EXPECT_EQ(listener->events, (std::vector<std::int32_t>{10010, 10011, 10012, 10013, 10015, 10017}));

  listener->events.clear();
  addPeople(60, 50);
  book().doReadAllContacts();
  answerBatch(1, 3);
  EXPECT_EQ(listener->events, (std::vector<std::int32_t>{10010, 10011, 10011, 10012, 10013, 10014}));
  EXPECT_EQ(book().batchCount(), 2u);
}

// Only a result of 0 accepts a batch: an answer without result, or with one outside its set, stops the
// upload as a refusal does, and the batch's contacts stay waiting for the next reading.
TEST_F(PhoneBookTest, AnUploadAnswerWithoutAcceptingResultStopsTheChain) {
  const std::optional<int> results[] = {std::nullopt, 1, 5, 9};
  int total = 0;
  for (const auto& result : results) {
    const std::string name = result ? std::to_string(*result) : "none";
    addPeople(60, total);
    total += 60;
    book().doReadAllContacts();
    drain();
    const auto sent = sentSeqs().size();
    listener->events.clear();
    answerBatch(std::nullopt, result);
    EXPECT_EQ(listener->events, std::vector<std::int32_t>{10014}) << name;
    EXPECT_EQ(sentSeqs().size(), sent) << name << ": nothing more is sent";
    EXPECT_EQ(net->sentOf(pb::ZProto_TypeSearchContactReq).size(), 0u) << name;
    for (const auto& contact : book().contactsCopy()) EXPECT_FALSE(contact.updatedToServer) << name;
  }
}

TEST_F(PhoneBookTest, KnownNumbersGoStraightToMatchingAndDeletedOnesArePruned) {
  addPeople(3);
  book().doReadAllContacts();
  answerBatch(0);
  listener->events.clear();
  addressBook->people->pop_back();
  book().doReadAllContacts();
  drain();
  EXPECT_EQ(listener->events, (std::vector<std::int32_t>{10010, 10012, 10017}));
  EXPECT_EQ(book().contactsCopy().size(), 2u);

  book().readPhoneBookContacts();
  auto cached = book().contactsCopy();
  ASSERT_EQ(cached.size(), 2u);
  for (const auto& contact : cached) EXPECT_NE(contact.phone, mobile(2));
  EXPECT_TRUE(cached[0].updatedToServer);
}

// A number written with a trunk zero before its eleven digits is tagged as those eleven digits:
// the tag the service keeps for the account bound to them. It finds that account, and the tag
// the cache file gives back on reading is the one uploaded, so it is not uploaded again.
TEST_F(PhoneBookTest, ANumberWithALeadingZeroIsTaggedAsItsElevenDigitsAndFindsItsAccount) {
  addressBook->people->push_back(person(std::nullopt, "Zero", {"0" + mobile(5)}));
  addressBook->people->push_back(person(std::nullopt, "Plain", {mobile(6)}));
  book().doReadAllContacts();
  const auto uploads = net->sentOf(pb::ZProto_TypeUpdateContactReq);
  ASSERT_EQ(uploads.size(), 1u);
  const auto& tags = uploads[0].updatecontactreq().addtag();
  EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.end()), (std::vector<std::string>{phoneTag(mobile(5)), phoneTag(mobile(6))}));
  EXPECT_NE(phoneTag(mobile(5)), phoneTag("0" + mobile(5)));
  answerBatch(0);
  answerSearch(0, {{mobile(5), 505}});
  const auto contacts = book().contactsCopy();
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts[0].name, "Zero");
  EXPECT_EQ(contacts[0].phone, mobile(5));
  EXPECT_EQ(contacts[0].uid, 505);
  EXPECT_EQ(contacts[0].userStatus, 1);

  book().readPhoneBookContacts();
  book().doReadAllContacts();
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeUpdateContactReq).size(), 1u) << "both tags were taken before";
  EXPECT_EQ(book().contactsCopy().size(), 2u);
}

TEST_F(PhoneBookTest, TheScreensEntriesReadOnTheWorkerAndReportOnTheMainLoop) {
  addPeople(3);
  book().startGetAllContacts();
  book().waitUntilIdle();
  EXPECT_TRUE(listener->events.empty()) << "events wait for the main loop";
  loop.runUntilIdle();
  EXPECT_EQ(listener->events, (std::vector<std::int32_t>{10010, 10012, 10013}));
  EXPECT_EQ(sentSeqs(), std::vector<std::uint32_t>{0});
}

TEST_F(PhoneBookTest, ACachedListMatchesWithoutReadingTheAddressBook) {
  addPeople(2);
  book().doReadAllContacts();
  const int reads = addressBook->reads;
  book().dropContacts();
  book().getAllContacts();
  EXPECT_EQ(addressBook->reads, reads);
  EXPECT_EQ(book().contactsCopy().size(), 2u);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeSearchContactReq).size(), 1u);
}

// The counts of a reading go to the console, not to the log file: the contacts read from the saved
// list first (none before the first reading), then those the reading has to send.
TEST_F(PhoneBookTest, TheReadingsCountsAreToldOnTheConsole) {
  addPeople(2);
  std::string traces;
  std::string file;
  {
    zorva::test::ConsoleAndFile console(store.dir.path() / "log");
    book().getAllContacts();
    book().dropContacts();
    book().getAllContacts();
    traces = console.traces();
    file = console.file();
  }
  EXPECT_EQ(traces,
            "Read Phone Book Contacts from file:0\nPhone Book Contacts Need To Update:2\n"
            "Read Phone Book Contacts from file:2\n");
  EXPECT_EQ(file.find("Phone Book Contacts"), std::string::npos) << file;
}

TEST_F(PhoneBookTest, MatchingMovesAccountsForwardAndBuddiesBehindThem) {
  int i = 0;
  for (const char* name : {"A", "B", "C", "D"}) addressBook->people->push_back(person(std::nullopt, name, {mobile(i++)}));
  book().doReadAllContacts();
  answerBatch(0);
  ASSERT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}));
  DBTUser buddy;
  buddy.uid = 303;
  ASSERT_TRUE(store.store->AddFriend(buddy));
  ASSERT_TRUE(store.store->AddFriendHistory(404, "hi", 1, 1));
  answerSearch(0, {{mobile(2), 303}, {mobile(0), 101}, {mobile(3), 404}});
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "D", "B"}));
  std::vector<std::int32_t> statuses;
  for (const auto& contact : book().contactsCopy()) statuses.push_back(contact.userStatus);
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{1, 2, 2, 0}));
  EXPECT_EQ(listener->events.back(), 10018);
  EXPECT_TRUE(book().isUidInPhoneBook(303));
  EXPECT_TRUE(book().isUidInPhoneBook(0)) << "B was never matched";

  // A later matching that no longer names A keeps its uid but resets its status.
  book().startSearchContact();
  answerSearch(0, {});
  EXPECT_TRUE(book().isUidInPhoneBook(101));
  for (const auto& contact : book().contactsCopy()) EXPECT_EQ(contact.userStatus, 0);
}

TEST_F(PhoneBookTest, AllBuddiesPutTheLastProcessedFirst) {
  addPeople(3);
  book().doReadAllContacts();
  answerBatch(0);
  for (std::int32_t uid : {1, 2, 3}) {
    DBTUser buddy;
    buddy.uid = uid;
    ASSERT_TRUE(store.store->AddFriend(buddy));
  }
  answerSearch(0, {{mobile(0), 1}, {mobile(1), 2}, {mobile(2), 3}});
  EXPECT_EQ(book().contactsCopy().front().uid, 3);
}

TEST_F(PhoneBookTest, MatchingFailuresRaiseTheirEvents) {
  ASSERT_TRUE(store.store->WriteParam(PhoneBook::kBoundPhoneParam, mobile(9)));
  answerSearch(6, {});
  EXPECT_EQ(store.store->ReadParam(PhoneBook::kBoundPhoneParam).value_or("x"), "");
  answerSearch(3, {});
  EXPECT_EQ(listener->events, (std::vector<std::int32_t>{10020, 10019}));
}

// The batches of an upload hold 50 contacts each, the last one the rest; the highest is sent first.
// A refused batch leaves them all waiting, none of their contacts counted as uploaded, so the next
// reading uploads them again with the numbers added meanwhile.
TEST_F(PhoneBookTest, TheUploadBatchesHoldFiftyContactsAndStayWhenRefused) {
  struct Case {
    int added;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {{1, {1}}, {49, {50}}, {1, {50, 1}}, {69, {50, 50, 20}}};
  int total = 0;
  for (const auto& c : cases) {
    addPeople(c.added, total);
    total += c.added;
    book().doReadAllContacts();
    drain();
    ASSERT_FALSE(sentSeqs().empty()) << total;
    EXPECT_EQ(sentSeqs().back(), c.sizes.size() - 1) << total;
    answerBatch(sentSeqs().back(), 3);
    const auto batches = biz->toUploadBatchArray();
    std::vector<std::size_t> sizes;
    std::set<std::string> tags;
    for (const auto& batch : batches) {
      sizes.push_back(batch.size());
      for (const auto& contact : batch) {
        EXPECT_FALSE(contact->updatedToServer) << total;
        tags.insert(contact->tag);
      }
    }
    EXPECT_EQ(sizes, c.sizes) << total;
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(total)) << "each waiting contact once";
    EXPECT_EQ(book().batchCount(), c.sizes.size()) << total;
  }
}

TEST_F(PhoneBookTest, AnUploadAnswerWithoutSeqIsAboutTheBatchInFlight) {
  addPeople(120);
  book().doReadAllContacts();
  answerBatch(std::nullopt);
  answerBatch(0);  // names a batch not sent yet: ignored
  answerBatch(std::nullopt);
  answerBatch(std::nullopt);
  EXPECT_EQ(sentSeqs(), (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(book().batchCount(), 0u);
  for (const auto& contact : book().contactsCopy()) EXPECT_TRUE(contact.updatedToServer);
  EXPECT_EQ(net->sentOf(pb::ZProto_TypeSearchContactReq).size(), 1u) << "matching starts after the last batch";
}

TEST_F(PhoneBookTest, AMatchingAnswerWithoutResultIsDoneAndOneOutsideTheSetFailed) {
  addPeople(2);
  book().doReadAllContacts();
  answerBatch(std::nullopt);
  listener->events.clear();
  answerSearch(std::nullopt, {{mobile(1), 4242}});
  EXPECT_EQ(listener->events, std::vector<std::int32_t>{10018});
  const auto contacts = book().contactsCopy();
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts[0].uid, 4242);
  EXPECT_EQ(contacts[0].userStatus, 1);
  answerSearch(9, {{mobile(0), 4343}});
  EXPECT_EQ(listener->events, (std::vector<std::int32_t>{10018, 10019}));
  EXPECT_EQ(book().contactsCopy()[1].uid, 0);
}

// Asking again clears every status at once: until the answer comes, and after a refused one, the
// list shows no match; the uids found before stay.
TEST_F(PhoneBookTest, ANewMatchingResetsEveryStatusAndARefusalLeavesThemZero) {
  addPeople(2);
  book().doReadAllContacts();
  answerBatch(std::nullopt);
  answerSearch(0, {{mobile(1), 4242}});
  ASSERT_EQ(book().contactsCopy()[0].userStatus, 1);
  book().startSearchContact();
  EXPECT_EQ(book().contactsCopy()[0].userStatus, 0);
  answerSearch(3, {});
  EXPECT_EQ(listener->events.back(), 10019);
  EXPECT_EQ(book().contactsCopy()[0].uid, 4242);
  for (const auto& contact : book().contactsCopy()) EXPECT_EQ(contact.userStatus, 0);
  EXPECT_TRUE(book().isUidInPhoneBook(4242));
}

PhoneBookContact archived(const std::string& name, const std::string& phone, std::int32_t uid, std::int32_t status) {
  PhoneBookContact contact;
  contact.name = name;
  contact.phone = phone;
  contact.uid = uid;
  contact.tag = "not the digest of the number";
  contact.updatedToServer = uid != 0;
  contact.userStatus = status;
  contact.pinyin = "py" + name;
  contact.isNewZorvaReaded = status == 2 ? 1 : 0;
  return contact;
}

TEST_F(PhoneBookTest, TheArchiveRoundTripsPerAccountWithTagsRecomputedAndDuplicatesKept) {
  PhoneBookContacts list;
  for (const auto& contact : {archived("甲", mobile(1), 0, 0), archived("乙", mobile(2), 42, 2),
                              archived("丙", mobile(1), 7, 1)})
    list.phoneBookArray.push_back(std::make_shared<PhoneBookContact>(contact));
  const auto file = book().cacheFile();
  EXPECT_EQ(file, store.dir.path() / (*Utils::strMd5("alice") + "_phoneBookContacts.plist"));
  // The file holds a tag that is not its number's digest (an older or damaged archive); reading
  // takes the number's own tag and leaves the stored one.
  auto archive = list.encode();
  for (std::size_t i = 0; i < list.phoneBookArray.size(); ++i)
    archive["user" + std::to_string(i)]["tag"] = list.phoneBookArray[i]->tag;
  ASSERT_TRUE(KeyedArchive::archiveRootObject(archive, file));
  ASSERT_EQ((*KeyedArchive::unarchiveObjectWithFile(file))["user0"]["tag"], "not the digest of the number");
  book().readPhoneBookContacts();
  const auto contacts = book().contactsCopy();
  ASSERT_EQ(contacts.size(), 3u);
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const auto& before = *list.phoneBookArray[i];
    SCOPED_TRACE(before.name);
    EXPECT_EQ(contacts[i].name, before.name);
    EXPECT_EQ(contacts[i].phone, before.phone);
    EXPECT_EQ(contacts[i].uid, before.uid);
    EXPECT_EQ(contacts[i].tag, phoneTag(before.phone));
    EXPECT_EQ(contacts[i].updatedToServer, before.updatedToServer);
    EXPECT_EQ(contacts[i].userStatus, before.userStatus);
    EXPECT_EQ(contacts[i].pinyin, before.pinyin);
    EXPECT_EQ(contacts[i].isNewZorvaReaded, before.isNewZorvaReaded);
  }
  // Both contacts of one number stay in the list; the later one is found by the tag.
  auto decoded = PhoneBookContacts::decode(*KeyedArchive::unarchiveObjectWithFile(file));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->phoneBookDictionaryTag.size(), 2u);
  EXPECT_EQ(decoded->phoneBookDictionaryTag.at(phoneTag(mobile(1)))->name, "丙");
  // Emptied, the file holds an empty list.
  book().clearPhoneBookContacts();
  book().readPhoneBookContacts();
  EXPECT_TRUE(book().hasList());
  EXPECT_FALSE(book().hasContacts());
}

// Every field of a contact, in one line.
std::string fieldsOf(const PhoneBookContact& c) {
  return fmt::format("name={} phone={} uid={} tag={} updated={} status={} pinyin={} readMark={}", c.name, c.phone, c.uid,
                     c.tag, c.updatedToServer, c.userStatus, c.pinyin, c.isNewZorvaReaded);
}

// A contact writes one key per field, named as the field, and reads them back; the tag is always the
// digest of the number read, whatever the entry holds.
TEST(PhoneBookContactCoding, EveryFieldTravelsUnderItsOwnKeyAndTheTagFollowsTheNumber) {
  const auto contact = archived("甲", mobile(3), 42, 2);
  const Value coded = contact.encodeWithCoder();
  const Value expected{{"name", "甲"},
                       {"uid", 42},
                       {"phone", mobile(3)},
                       {"tag", "not the digest of the number"},
                       {"updatedToServer", true},
                       {"userStatus", 2},
                       {"pinyin", "py甲"},
                       {"isNewZorvaReaded", 1}};
  EXPECT_EQ(coded, expected);
  const auto read = PhoneBookContact::initWithCoder(coded);
  ASSERT_TRUE(read);
  auto withItsTag = contact;
  withItsTag.tag = *Utils::strMd5(mobile(3));
  EXPECT_EQ(read->tag.size(), 32u);
  EXPECT_EQ(fieldsOf(*read), fieldsOf(withItsTag));
}

// An entry written by an older version lacks keys: each missing key reads as an empty text, 0 or
// false and the rest as written. A key of the wrong type makes the entry none.
TEST(PhoneBookContactCoding, AnOlderEntryReadsItsMissingKeysAsEmpty) {
  const auto full = archived("乙", mobile(4), 7, 1).encodeWithCoder();
  const auto without = [&](std::initializer_list<const char*> keys) {
    Value entry = full;
    for (const char* key : keys) entry.erase(key);
    return entry;
  };
  // What each entry reads as: name, phone, uid, upload flag, status, pinyin, read mark (the tag is
  // always the number's digest); none for an entry that does not read.
  const auto contactOf = [](std::string name, std::string phone, std::int32_t uid, bool updated,
                            std::int32_t status, std::string pinyin, std::int32_t readMark) {
    PhoneBookContact contact{std::move(name), std::move(phone), uid, {}, updated, status, std::move(pinyin), readMark};
    contact.tag = phoneTag(contact.phone);
    return std::optional(contact);
  };
  const struct {
    const char* name;
    Value entry;
    std::optional<PhoneBookContact> reads;
  } cases[] = {
      {"every key", full, contactOf("乙", mobile(4), 7, true, 1, "py乙", 0)},
      {"no read mark, pinyin or upload flag", without({"isNewZorvaReaded", "pinyin", "updatedToServer"}),
       contactOf("乙", mobile(4), 7, false, 1, "", 0)},
      {"no tag, uid or status", without({"tag", "uid", "userStatus"}), contactOf("乙", mobile(4), 0, true, 0, "py乙", 0)},
      {"no name and no number", without({"name", "phone"}), contactOf("", "", 7, true, 1, "py乙", 0)},
      {"nothing", Value::object(), contactOf("", "", 0, false, 0, "", 0)},
      {"a uid that is text", [&] { Value entry = full; entry["uid"] = "7"; return entry; }(), std::nullopt},
      {"not a record", Value(5), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = PhoneBookContact::initWithCoder(c.entry);
    ASSERT_EQ(read.has_value(), c.reads.has_value());
    if (read) {
      EXPECT_EQ(fieldsOf(*read), fieldsOf(*c.reads));
    }
  }
}

// A cache file of an older version, whose contacts lack the newer keys, is read whole: the
// contacts keep their order and are found by the tags of their numbers.
TEST_F(PhoneBookTest, AnOlderCacheFileMissingKeysIsReadWhole) {
  Value archive{{"userCount", 2},
                {"user0", Value{{"name", "甲"}, {"phone", mobile(1)}, {"uid", 5}}},
                {"user1", Value{{"name", "乙"}, {"phone", mobile(2)}}}};
  ASSERT_TRUE(KeyedArchive::archiveRootObject(archive, book().cacheFile()));
  book().readPhoneBookContacts();
  ASSERT_TRUE(book().hasList());
  const auto contacts = book().contactsCopy();
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts[0].name, "甲");
  EXPECT_EQ(contacts[0].uid, 5);
  EXPECT_EQ(contacts[0].tag, phoneTag(mobile(1)));
  EXPECT_EQ(contacts[1].name, "乙");
  EXPECT_EQ(contacts[1].uid, 0);
  EXPECT_EQ(contacts[1].userStatus, 0);
  EXPECT_FALSE(contacts[1].updatedToServer);
  EXPECT_EQ(contacts[1].tag, phoneTag(mobile(2)));
}

TEST_F(PhoneBookTest, ADamagedArchiveReadsAsNone) {
  PhoneBookContacts list;
  list.phoneBookArray.push_back(std::make_shared<PhoneBookContact>(archived("甲", mobile(1), 5, 1)));
  const Value good = list.encode();
  const std::string bytes = KeyedArchive::encode(good);
  struct Case {
    const char* name;
    std::function<std::string()> file;
  };
  auto withValue = [](std::function<void(Value&)> change, const Value& from) {
    return [change, from] {
      Value damaged = from;
      change(damaged);
      return KeyedArchive::encode(damaged);
    };
  };
  const Case cases[] = {
      {"truncated", [&] { return bytes.substr(0, bytes.size() / 2); }},
      {"a byte changed", [&] { auto b = bytes; b[b.size() - 3] ^= 0x5a; return b; }},
      {"not an archive", [] { return std::string("<plist>nothing</plist>"); }},
      {"a count that is text", withValue([](Value& v) { v["userCount"] = "1"; }, good)},
      {"a negative count", withValue([](Value& v) { v["userCount"] = -1; }, good)},
      {"more counted than stored", withValue([](Value& v) { v["userCount"] = 1'000'000'000; }, good)},
      {"a contact that is a number", withValue([](Value& v) { v["user0"] = 5; }, good)},
      {"a name that is a number", withValue([](Value& v) { v["user0"]["name"] = 5; }, good)},
      {"a root that is a list", withValue([](Value& v) { v = Value::array(); }, good)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files::writeAtomically(book().cacheFile(), c.file()));
    book().readPhoneBookContacts();
    EXPECT_FALSE(book().hasList());
  }
}

TEST(FriendInviteTest, TheCodeTravelsWholeAndTheTextFollowsTheFirstColon) {
  struct Case {
    const char* code;
    const char* verify;
  };
  for (const auto& c : {Case{"inv:30005", "我是:小雨"}, Case{"100%", "a"}, Case{"%3A", ""}, Case{"", "hi"},
                        Case{"plain", "x\x01"}}) {
    SCOPED_TRACE(c.code);
    const auto text = friendInviteText(c.code, c.verify);
    std::string code = "before";
    ASSERT_TRUE(friendInviteCode(text, code));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(friendInviteVerifyText(text), c.verify);
  }
  std::string code = "kept";
  EXPECT_FALSE(friendInviteCode("no colon", code));
  EXPECT_EQ(code, "kept");
  EXPECT_EQ(friendInviteVerifyText("no colon"), "no colon");
  // Texts stored before the escaping read as they always did.
  ASSERT_TRUE(friendInviteCode("c1:a:b", code));
  EXPECT_EQ(code, "c1");
  EXPECT_EQ(friendInviteVerifyText("c1:a:b"), "a:b");
  EXPECT_TRUE(endsWithPhoneBookMarker("hi\x01"));
  EXPECT_FALSE(endsWithPhoneBookMarker("\x01hi"));
  EXPECT_EQ(withoutPhoneBookMarker("\x01h\x01i\x01"), "hi");
}

}  // namespace
}  // namespace zorva
