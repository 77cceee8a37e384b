#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/messages/profile/ContactTag.h"
#include "protocol/messages/profile/ContactUpload.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

class RecordingPort : public ContactUploadPort {
 public:
  void sendRequest(std::string envelopeBytes) override { sent.push_back(wiretest::parseEnvelope(envelopeBytes)); }
  void postEvent(int event) override { events.push_back(event); }
  void saveContacts() override { ++saves; }
  bool isBuddyOrAdded(std::uint32_t uid) override { return buddies.contains(uid); }
  void clearBoundPhoneNumber() override { boundCleared = true; }

  std::vector<pb::ZProto> sent;
  std::vector<int> events;
  int saves = 0;
  std::set<std::uint32_t> buddies;
  bool boundCleared = false;
};

std::string mobile(int i) { return "139" + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i); }

std::vector<AddressBookPerson> people(int count, int first = 0) {
  std::vector<AddressBookPerson> result;
  for (int i = first; i < first + count; ++i) result.push_back({"p" + std::to_string(i), {mobile(i)}});
  return result;
}

pb::UpdateContactAck accepted(std::optional<std::uint32_t> seq) {
  pb::UpdateContactAck ack;
  ack.set_result(pb::UpdateContactAck::Result0);
  if (seq) ack.set_seq(*seq);
  return ack;
}

class ContactUploadTest : public ::testing::Test {
 protected:
  RecordingPort port;
  ContactUpload upload{port};
};

TEST(ContactTagTest, NormalizesAndSkipsWhatIsNoMobileNumber) {
  EXPECT_EQ(ContactTag::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  struct Case { const char* number; const char* phone; const char* digested; };
  const Case cases[] = {
      {"+86 138-0013-8000", "13800138000", "13800138000"},
      {"(138) 0013 8000", "13800138000", "13800138000"},
      {"013800138000", "13800138000", "013800138000"},  // the tag keeps the trunk zero
      {"010-12345678", nullptr, nullptr},                // fixed line: 10 digits once the zero goes
      {"23800138000", nullptr, nullptr},
      {"1380013800x", nullptr, nullptr},
      {"13900000001", nullptr, nullptr},                 // the account's own bound number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::optional<ContactTag> tag = ContactTag::fromNumber(c.number, "13900000001");
    ASSERT_EQ(tag.has_value(), c.phone != nullptr);
    if (!tag) continue;
    EXPECT_EQ(tag->phone, c.phone);
    EXPECT_EQ(tag->tag, ContactTag::md5Hex(c.digested));
  }
}

TEST_F(ContactUploadTest, UploadsHighestBatchFirstThenSearches) {
  upload.readAddressBook(people(120), "");
  EXPECT_EQ(port.events, (std::vector<int>{10010, 10011, 10011, 10012, 10013}));
  ASSERT_EQ(port.sent.size(), 1u);
  for (std::uint32_t seq : {2u, 1u, 0u}) {
    const pb::ZProto& request = port.sent.back();
    ASSERT_EQ(request.uri(), pb::ZProto_TypeUpdateContactReq);
    EXPECT_EQ(request.updatecontactreq().seq(), seq);
    ASSERT_TRUE(request.updatecontactreq().has_seq());
    EXPECT_EQ(request.updatecontactreq().addtag_size(), seq == 2 ? 20 : 50);
    EXPECT_EQ(request.updatecontactreq().addtag(0), upload.contacts()[seq * 50].tag);
    upload.onUpdateContactAck(accepted(seq));
  }
  EXPECT_EQ(port.events, (std::vector<int>{10010, 10011, 10011, 10012, 10013, 10016, 10016, 10015, 10017}));
  ASSERT_EQ(port.sent.size(), 4u);
  EXPECT_EQ(port.sent.back().uri(), pb::ZProto_TypeSearchContactReq);
  for (const PhoneBookContact& contact : upload.contacts()) EXPECT_TRUE(contact.updatedToServer);
  EXPECT_FALSE(upload.uploading());
}

TEST(ContactUploadBatches, ShapesAtTheEdges) {
  struct Case { int numbers; std::vector<int> sentSizes; };  // in sending order
  const Case cases[] = {{0, {}}, {1, {1}}, {50, {50}}, {51, {1, 50}}, {100, {50, 50}}, {101, {1, 50, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    RecordingPort port;
    ContactUpload upload(port);
    upload.readAddressBook(people(c.numbers), "");
    std::vector<int> sizes;
    while (!port.sent.empty() && port.sent.back().uri() == pb::ZProto_TypeUpdateContactReq) {
      const pb::UpdateContactReq& request = port.sent.back().updatecontactreq();
      sizes.push_back(request.addtag_size());
      upload.onUpdateContactAck(accepted(request.seq()));
    }
    EXPECT_EQ(sizes, c.sentSizes);
    ASSERT_FALSE(port.sent.empty());
    EXPECT_EQ(port.sent.back().uri(), pb::ZProto_TypeSearchContactReq);
    EXPECT_EQ(port.sent.size(), c.sentSizes.size() + 1);
  }
}

TEST_F(ContactUploadTest, RefusalOrMissingResultStopsWithoutMarking) {
  for (bool withResult : {true, false}) {
    SCOPED_TRACE(withResult);
    upload.clearContacts();
    port.sent.clear();
    port.events.clear();
    upload.readAddressBook(people(60), "");
    pb::UpdateContactAck refused;
    if (withResult) refused.set_result(pb::UpdateContactAck::Result3);
    refused.set_seq(1);
    upload.onUpdateContactAck(refused);
    EXPECT_EQ(port.events.back(), 10014);
    EXPECT_EQ(port.sent.size(), 1u);
    for (const PhoneBookContact& contact : upload.contacts()) EXPECT_FALSE(contact.updatedToServer);
    upload.onUpdateContactAck(accepted(1));  // nothing pending any more
    EXPECT_EQ(port.sent.size(), 1u);
  }
}

TEST_F(ContactUploadTest, AnswersNamingNoOrAnotherBatch) {
  upload.readAddressBook(people(60), "");
  upload.onUpdateContactAck(accepted(0));  // batch 0 is not sent yet: ignored
  EXPECT_EQ(port.sent.size(), 1u);
  EXPECT_FALSE(upload.contacts()[0].updatedToServer);
  upload.onUpdateContactAck(accepted(std::nullopt));  // about the batch in flight, batch 1
  EXPECT_TRUE(upload.contacts()[50].updatedToServer);
  EXPECT_FALSE(upload.contacts()[0].updatedToServer);
  ASSERT_EQ(port.sent.size(), 2u);
  EXPECT_EQ(port.sent.back().updatecontactreq().seq(), 0u);
}

TEST_F(ContactUploadTest, RereadingUploadsOnlyWhatIsNewAndDropsWhatIsGone) {
  upload.readAddressBook(people(3), "");
  upload.onUpdateContactAck(accepted(0));
  port.sent.clear();

  std::vector<AddressBookPerson> book = people(2, 1);                  // person 0 is gone
  book.push_back({"twice", {mobile(7), "139-0000-0007", mobile(2)}});  // one new number, twice
  upload.readAddressBook(book, "");
  ASSERT_EQ(upload.contacts().size(), 3u);
  EXPECT_EQ(upload.contacts()[0].phone, mobile(1));
  ASSERT_EQ(port.sent.size(), 1u);
  const pb::UpdateContactReq& request = port.sent[0].updatecontactreq();
  ASSERT_EQ(request.addtag_size(), 1);
  EXPECT_EQ(request.addtag(0), ContactTag::md5Hex(mobile(7)));

  upload.onUpdateContactAck(accepted(0));
  port.sent.clear();
  upload.readAddressBook(book, "");  // everything accepted: straight to the search
  ASSERT_EQ(port.sent.size(), 1u);
  EXPECT_EQ(port.sent[0].uri(), pb::ZProto_TypeSearchContactReq);
}

TEST_F(ContactUploadTest, SearchMatchesByTag) {
  upload.setContacts({{"a", "ta", "1", 0, 2, true}, {"b", "tb", "2", 0, 0, true}, {"c", "tc", "3", 0, 1, true}});
  port.buddies = {11};
  upload.startSearch();
  EXPECT_EQ(upload.contacts()[0].userStatus, 0);
  EXPECT_EQ(port.events, std::vector<int>{10017});

  pb::SearchContactAck ack;  // no result: the optional field reads "done"
  for (auto [tag, uid] : {std::pair{"ta", 11u}, {"tb", 12u}, {"unknown", 13u}}) {
    pb::SearchContactAck_Relationship* match = ack.add_relationship();
    match->set_tag(tag);
    match->set_uid(uid);
  }
  upload.onSearchContactAck(ack);
  EXPECT_EQ(upload.contacts()[0].userStatus, 2);
  EXPECT_EQ(upload.contacts()[1].userStatus, 1);
  EXPECT_EQ(upload.contacts()[1].uid, 12u);
  EXPECT_EQ(upload.contacts()[2].userStatus, 0);
  EXPECT_EQ(port.events.back(), 10018);
  EXPECT_EQ(port.saves, 1);
}

TEST_F(ContactUploadTest, SearchFailures) {
  upload.setContacts({{"a", "ta", "1", 0, 0, true}});
  struct Case { const char* name; const char* wire; int event; bool boundCleared; };
  const Case cases[] = {
      {"failed", "08 02 12 06 0A 02 74 61 10 05", 10019, false},
      {"out of set", "08 07 12 06 0A 02 74 61 10 05", 10019, false},
      {"bound number invalid", "08 06", 10020, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.boundCleared = false;
    upload.onSearchContactAck(wiretest::decode<pb::SearchContactAck>(c.wire));
    EXPECT_EQ(port.events.back(), c.event);
    EXPECT_EQ(port.boundCleared, c.boundCleared);
    EXPECT_EQ(upload.contacts()[0].userStatus, 0);
  }
}

}  // namespace
}  // namespace zorva
