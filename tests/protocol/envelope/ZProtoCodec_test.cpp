#include "protocol/envelope/ZProtoCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "tests/protocol/support/ZProtoFields.h"
#include "tests/protocol/envelope/HexBytes.h"

namespace zorva {
namespace {

using testing::fromHex;
using testing::toHex;

// Bytes that parse; after the parse the envelope has `uri` (or not), the listed field numbers
// present, unknown fields of the given bytes, and it serializes to `reencoded`.
struct DecodeCase {
  const char* name;
  const char* input;
  int uri;  // -1: absent
  std::vector<int> presentFields;
  const char* unknown;
  const char* reencoded;
};

std::vector<int> presentFields(const pb::ZProto& envelope);

class ZProtoDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ZProtoDecodeTest, ReadsAndWritesBack) {
  const DecodeCase& c = GetParam();
  auto parsed = ZProtoCodec::parse(fromHex(c.input));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const pb::ZProto& envelope = parsed.value();
  EXPECT_EQ(envelope.has_uri(), c.uri >= 0);
  EXPECT_EQ(envelope.uri(), c.uri >= 0 ? c.uri : 0);
  EXPECT_EQ(presentFields(envelope), c.presentFields);
  EXPECT_EQ(toHex(envelope.unknown_fields()), toHex(fromHex(c.unknown)));
  EXPECT_EQ(toHex(ZProtoCodec::serialize(envelope)), toHex(fromHex(c.reencoded)));
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, ZProtoDecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", "", -1, {}, "", ""},
        DecodeCase{"UriZero", "08 00", 0, {}, "", "08 00"},
        DecodeCase{"LoginReqKindWithoutItsField", "08 07", 7, {}, "", "08 07"},
        DecodeCase{"FastResponse", "08 04 2A 00", 4, {5}, "", "08 04 2A 00"},
        DecodeCase{"HeartBeat", "08 05 32 00", 5, {6}, "", "08 05 32 00"},
        DecodeCase{"KindAbove127", "08 B0 02", 304, {}, "", "08 B0 02"},
        DecodeCase{"InvalidKindGoesToUnknownFields", "08 03", -1, {}, "08 03", "08 03"},
        DecodeCase{"NegativeKind", "08 FF FF FF FF FF FF FF FF FF 01", -1, {}, "08 FF FF FF FF FF FF FF FF FF 01",
                   "08 FF FF FF FF FF FF FF FF FF 01"},
        // Unknown fields are written back after the known ones.
        DecodeCase{"InvalidKindAfterField", "08 32 08 05", 5, {}, "08 32", "08 05 08 32"},
        DecodeCase{"KindTwiceKeepsValidOne", "08 07 08 03", 7, {}, "08 03", "08 07 08 03"},
        DecodeCase{"KindTwiceKeepsLast", "08 07 08 09", 9, {}, "", "08 09"},
        DecodeCase{"NeedFastResponseFalseIsPresent", "20 00", -1, {4}, "", "20 00"},
        DecodeCase{"NeedFastResponseAnyNonZero", "20 02", -1, {4}, "", "20 01"},
        DecodeCase{"CardFieldBeforePasswordFields", "08 8D 01 D2 08 00", 141, {138}, "", "08 8D 01 D2 08 00"},
        DecodeCase{"LastField", "8A 13 00", -1, {305}, "", "8A 13 00"},
        DecodeCase{"FieldAfterLast", "92 13 00", -1, {}, "92 13 00", "92 13 00"},
        DecodeCase{"UnusedField51", "9A 03 00", -1, {}, "9A 03 00", "9A 03 00"},
        DecodeCase{"KnownNumberWrongWireType", "10 05", -1, {}, "10 05", "10 05"},
        DecodeCase{"UriLengthDelimited", "0A 01 41", -1, {}, "0A 01 41", "0A 01 41"},
        DecodeCase{"GroupIsKept", "9B 03 08 01 9C 03", -1, {}, "9B 03 08 01 9C 03", "9B 03 08 01 9C 03"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<int> presentFields(const pb::ZProto& envelope) {
  std::vector<int> fields;
  if (envelope.has_needfastresponse()) fields.push_back(4);
  for (const ZProtoField& field : ZProtoFields::all()) {
    if (field.has(envelope)) fields.push_back(field.fieldNumber);
  }
  std::sort(fields.begin(), fields.end());
  return fields;
}

TEST(ZProtoCodecTest, MessageFieldSeenTwiceIsMerged) {
  // exchangeKeyReq with rsaN "N", then again with rsaE "E".
  auto parsed = ZProtoCodec::parse(fromHex("12 03 12 01 4E 12 03 0A 01 45"));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().exchangekeyreq().rsan(), "N");
  EXPECT_EQ(parsed.value().exchangekeyreq().rsae(), "E");

  auto twice = ZProtoCodec::parse(fromHex("12 03 12 01 4E 12 03 12 01 4D"));
  ASSERT_TRUE(twice.ok());
  EXPECT_EQ(twice.value().exchangekeyreq().rsan(), "M");
}

TEST(ZProtoCodecTest, MergeFromBytesAddsToWhatIsHeld) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeExchangeKeyReq);
  envelope.mutable_exchangekeyreq()->set_rsan("N");
  ASSERT_FALSE(ZProtoCodec::mergeFrom(envelope, fromHex("12 03 0A 01 45 A0 19 02")).has_value());
  EXPECT_EQ(envelope.uri(), pb::ZProto_TypeExchangeKeyReq);
  EXPECT_EQ(envelope.exchangekeyreq().rsan(), "N");
  EXPECT_EQ(envelope.exchangekeyreq().rsae(), "E");
  // Unknown values of one number are kept in arrival order.
  ASSERT_FALSE(ZProtoCodec::mergeFrom(envelope, fromHex("A0 19 01")).has_value());
  EXPECT_EQ(toHex(envelope.unknown_fields()), "A0 19 02 A0 19 01");
}

// One envelope merged into another: a field the other holds wins (a present false included), a
// field it lacks stays as it was, a message field held by both is merged, and the other's unknown
// values come after the ones already held under the same number.
TEST(ZProtoCodecTest, AnEnvelopeMergedIntoAnother) {
  struct Case {
    const char* name;
    std::string into, other, merged;
  };
  const Case cases[] = {
      {"uri 5 over 7", "08 07", "08 05", "08 05"},
      {"an absent uri keeps 7", "08 07", "", "08 07"},
      {"no uri on either side stays none", "", "20 01", "20 01"},
      {"a present false wins over true", "08 07 20 01", "20 00", "08 07 20 00"},
      {"an absent flag keeps true", "08 07 20 01", "08 05", "08 05 20 01"},
      {"message fields merged", "08 07 12 03 12 01 4E", "12 03 0A 01 45", "08 07 12 06 0A 01 45 12 01 4E"},
      {"a message field taken over", "08 07", "12 03 12 01 4E", "08 07 12 03 12 01 4E"},
      {"unknown values come 2 then 1", "08 07 A0 19 02", "A0 19 01", "08 07 A0 19 02 A0 19 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto into = ZProtoCodec::parse(fromHex(c.into));
    auto other = ZProtoCodec::parse(fromHex(c.other));
    ASSERT_TRUE(into.ok());
    ASSERT_TRUE(other.ok());
    const std::string otherBefore = ZProtoCodec::serialize(other.value());
    into.value().MergeFrom(other.value());
    EXPECT_EQ(toHex(ZProtoCodec::serialize(into.value())), toHex(fromHex(c.merged)));
    EXPECT_EQ(ZProtoCodec::serialize(other.value()), otherBefore) << "the other envelope is only read";
  }
  pb::ZProto held;
  held.set_uri(static_cast<pb::ZProto_Type>(7));
  held.MergeFrom(pb::ZProto::default_instance());
  EXPECT_EQ(toHex(ZProtoCodec::serialize(held)), "08 07") << "the default envelope changes nothing";
}

TEST(ZProtoCodecTest, FailedMergeLeavesTheEnvelopeUnchanged) {
  pb::ZProto envelope;
  envelope.set_uri(pb::ZProto_TypeLoginReq);
  const std::string before = ZProtoCodec::serialize(envelope);
  // A valid field, then a nested message cut short.
  EXPECT_TRUE(ZProtoCodec::mergeFrom(envelope, fromHex("20 01 12 05 0A 01")).has_value());
  EXPECT_EQ(ZProtoCodec::serialize(envelope), before);
}

std::string nestedGroups(int depth) {
  // Unknown group 100 (start 0xA3 0x06, end 0xA4 0x06) nested `depth` times.
  std::string bytes;
  for (int i = 0; i < depth; ++i) bytes += fromHex("A3 06");
  for (int i = 0; i < depth; ++i) bytes += fromHex("A4 06");
  return bytes;
}

// Into an empty envelope the merge reads in place: a failure part-way must still leave nothing
// behind, and the envelope then takes a good payload as a fresh one would.
TEST(ZProtoCodecTest, FailedMergeIntoAnEmptyEnvelopeLeavesItEmpty) {
  const std::string inputs[] = {fromHex("20 01 12 05 0A 01"), fromHex("08 05 0C"), fromHex("08 05 32 05 0A 01"),
                                fromHex("A0 19 01 9B 03 08 01"), fromHex("08 05 32 00") + nestedGroups(65)};
  for (const auto& input : inputs) {
    pb::ZProto envelope;
    EXPECT_TRUE(ZProtoCodec::mergeFrom(envelope, input).has_value()) << toHex(input);
    EXPECT_EQ(ZProtoCodec::serialize(envelope), "") << toHex(input);
    EXPECT_FALSE(envelope.has_uri() || envelope.has_needfastresponse() || envelope.has_heartbeatreq());
    ASSERT_FALSE(ZProtoCodec::mergeFrom(envelope, fromHex("08 05 32 00")).has_value());
    EXPECT_EQ(toHex(ZProtoCodec::serialize(envelope)), "08 05 32 00");
  }
}

TEST(ZProtoCodecTest, MalformedInputIsAnErrorAndNoEnvelope) {
  // The error names the reason the way the wire shows it.
  struct Case { const char* name; std::string input; const char* reason; };
  const Case cases[] = {
      {"CutInsideVarint", fromHex("08"), "truncatedMessage"},
      {"CutInsideKey", fromHex("80"), "truncatedMessage"},
      {"CutInsideNestedMessage", fromHex("08 05 32 05 0A 01"), "truncatedMessage"},
      {"CutInsideStringOfNestedMessage", fromHex("08 05 32 03 0A 05 61"), "truncatedMessage"},
      {"LengthPastTheEnd", fromHex("32 7F 00"), "truncatedMessage"},
      {"ElevenByteVarint", fromHex("08 FF FF FF FF FF FF FF FF FF FF 01"), "malformedVarint"},
      {"TagZero", fromHex("00 01"), "Invalid Tag"},
      {"TagZeroAfterField", fromHex("08 05 00"), "Invalid Tag"},
      {"TagZeroInNestedMessage", fromHex("08 05 32 02 00 01"), "Invalid Tag"},
      {"WireType6", fromHex("0E 00"), "Invalid Tag"},
      {"WireType7", fromHex("0F 00"), "Invalid Tag"},
      {"TopLevelEndGroup", fromHex("08 05 0C"), "Invalid End Tag"},
      {"GroupEndedByAnotherTag", fromHex("9B 03 08 01 0C"), "Invalid End Tag"},
      {"UnclosedGroup", fromHex("9B 03 08 01"), "truncatedMessage"},
      {"NegativeLength", fromHex("32 FF FF FF FF 0F"), "negativeSize"},
      {"NestedDeeperThan64", nestedGroups(65), "Recursion Limit Exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ZProtoCodec::parse(c.input);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, std::string("InvalidProtocolBuffer: ") + c.reason);
  }
  EXPECT_TRUE(ZProtoCodec::parse(nestedGroups(63)).ok());
}

TEST(ZProtoCodecTest, NestingLimitCountsKnownMessages) {
  // udpKeepAliveAck (294) > mediaInfo (3) > mediaServerList (2) > tcpPorts (2): 4 levels of known
  // messages, then unknown groups inside the ports message up to the limit.
  auto wrap = [](int field, const std::string& body) {
    std::string out;
    unsigned key = static_cast<unsigned>(field) << 3 | 2;
    while (key >= 0x80) { out.push_back(static_cast<char>(key | 0x80)); key >>= 7; }
    out.push_back(static_cast<char>(key));
    unsigned length = static_cast<unsigned>(body.size());
    while (length >= 0x80) { out.push_back(static_cast<char>(length | 0x80)); length >>= 7; }
    out.push_back(static_cast<char>(length));
    return out + body;
  };
  auto build = [&](int groups) { return wrap(294, wrap(3, wrap(2, wrap(2, nestedGroups(groups))))); };
  EXPECT_TRUE(ZProtoCodec::parse(build(59)).ok());
  EXPECT_FALSE(ZProtoCodec::parse(build(64)).ok());
}

TEST(ZProtoCodecTest, BothEntryPointsReadAlike) {
  const std::string payload = fromHex("08 07 08 03 42 05 0A 03 61 62 63 9A 03 00");
  auto byValue = ZProtoCodec::parse(payload);
  auto onHeap = ZProtoCodec::parseUnique(payload);
  ASSERT_TRUE(byValue.ok());
  ASSERT_TRUE(onHeap.ok());
  EXPECT_EQ(ZProtoCodec::serialize(byValue.value()), ZProtoCodec::serialize(*onHeap.value()));
  EXPECT_EQ(onHeap.value()->loginreq().name(), "abc");
  EXPECT_FALSE(ZProtoCodec::parseUnique(fromHex("08")).ok());
  // In a region of its own: the same envelope, which outlives every other owner of the region.
  auto inRegion = ZProtoCodec::parseShared(payload);
  ASSERT_TRUE(inRegion.ok());
  std::shared_ptr<const pb::ZProto> kept = inRegion.value();
  inRegion = ZProtoCodec::parseShared(fromHex("08"));
  EXPECT_FALSE(inRegion.ok());
  EXPECT_EQ(ZProtoCodec::serialize(*kept), ZProtoCodec::serialize(byValue.value()));
  EXPECT_EQ(kept->loginreq().name(), "abc");
}

// A member list of hundreds fills several of the region's blocks: every member is read.
TEST(ZProtoCodecTest, ALargeEnvelopeInARegionReadsWhole) {
  pb::ZProto sent;
  sent.set_uri(pb::ZProto_TypeSubsessionUserListAck);
  auto* list = sent.mutable_subsessionuserlistack();
  for (std::uint32_t uid = 1; uid <= 600; ++uid) {
    auto* member = list->add_userinfolist()->mutable_userinfo();
    member->set_uid(uid);
    member->set_nickname("a member whose name outgrows the short-string buffer " + std::to_string(uid));
  }
  const std::string bytes = ZProtoCodec::serialize(sent);
  auto parsed = ZProtoCodec::parseShared(bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(ZProtoCodec::serialize(*parsed.value()), bytes);
  ASSERT_EQ(parsed.value()->subsessionuserlistack().userinfolist_size(), 600);
  EXPECT_EQ(parsed.value()->subsessionuserlistack().userinfolist(599).userinfo().nickname(),
            "a member whose name outgrows the short-string buffer 600");
}

TEST(ZProtoCodecTest, OverTheSizeLimitIsRejected) {
  std::string huge(MessageCodec::kMaxMessageBytes + 1, '\0');
  auto parsed = ZProtoCodec::parse(huge);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message.rfind("InvalidProtocolBuffer: sizeLimitExceeded", 0), 0u);
  EXPECT_NE(parsed.error().message.find("64 MiB"), std::string::npos);
}

// The codec's reader and the request builders' one behave alike.
TEST(ZProtoCodecTest, ParseProtoRawDataSkipsFourBytes) {
  using RawParse = ProtocolResult<std::unique_ptr<pb::ZProto>> (*)(std::string_view);
  for (const RawParse parse : {RawParse(&ZProtoCodec::parseProtoRawData), RawParse(&toProtobuf::parseProtoRawData)}) {
    EXPECT_FALSE(parse("").ok());
    EXPECT_FALSE(parse(fromHex("01 02 03")).ok());
    EXPECT_FALSE(parse(fromHex("01 02 03 04")).ok());
    EXPECT_FALSE(parse(fromHex("AA BB CC DD 08")).ok());
    auto parsed = parse(fromHex("AA BB CC DD 08 04 2A 00"));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value()->uri(), pb::ZProto_TypeFastResponse);
    EXPECT_TRUE(parsed.value()->has_fastresponse());
  }
}

TEST(ZProtoCodecTest, SerializesPresenceNotValues) {
  pb::ZProto envelope;
  EXPECT_EQ(ZProtoCodec::serialize(envelope), "");
  EXPECT_FALSE(envelope.IsInitialized());
  envelope.set_uri(pb::ZProto_TypeInvalidProtocol);
  EXPECT_EQ(toHex(ZProtoCodec::serialize(envelope)), "08 00");
  EXPECT_TRUE(envelope.IsInitialized());
  envelope.set_needfastresponse(false);
  EXPECT_EQ(toHex(ZProtoCodec::serialize(envelope)), "08 00 20 00");
  // A present message lacking its required fields is written and makes the envelope uninitialized.
  envelope.mutable_loginreq();
  EXPECT_EQ(toHex(ZProtoCodec::serialize(envelope)), "08 00 20 00 42 00");
  EXPECT_FALSE(envelope.IsInitialized());
  EXPECT_EQ(envelope.ByteSizeLong(), ZProtoCodec::serialize(envelope).size());
}

// The forum and guild texts, group messages included, follow the one rule of received texts: bytes
// that are not UTF-8 read as the empty text, the field still present; good text stays. Every road
// in (parse, parse onto the heap, merge) applies it.
TEST(ZProtoCodecTexts, ForumAndGuildTextsThatAreNotUtf8ReadAsEmpty) {
  const std::string bad = "\xFF\xFE\x80", good = "合唱团";
  struct Case {
    const char* what;
    std::function<void(pb::ZProto&, const std::string&)> set;
    std::function<const std::string&(const pb::ZProto&)> get;
    std::function<bool(const pb::ZProto&)> present;
  };
  const Case cases[] = {
      {"new group's name", [](auto& e, auto& t) { e.mutable_imnewforumnotify()->set_forumname(t); },
       [](auto& e) -> auto& { return e.imnewforumnotify().forumname(); },
       [](auto& e) { return e.imnewforumnotify().has_forumname(); }},
      {"refusing group's name", [](auto& e, auto& t) { e.mutable_imrejectaddforumnotify()->set_forumname(t); },
       [](auto& e) -> auto& { return e.imrejectaddforumnotify().forumname(); },
       [](auto& e) { return e.imrejectaddforumnotify().has_forumname(); }},
      {"group logo address",
       [](auto& e, auto& t) {
         auto* ack = e.mutable_imgetforumpropertyack();
         ack->add_propertylist()->set_logourl("http://logo/ok.png");
         ack->add_propertylist()->set_logourl(t);
       },
       [](auto& e) -> auto& { return e.imgetforumpropertyack().propertylist(1).logourl(); },
       [](auto& e) { return e.imgetforumpropertyack().propertylist(1).has_logourl(); }},
      {"group tail", [](auto& e, auto& t) { e.mutable_imforumtailnotify()->set_tail(t); },
       [](auto& e) -> auto& { return e.imforumtailnotify().tail(); },
       [](auto& e) { return e.imforumtailnotify().has_tail(); }},
      {"card nickname",
       [](auto& e, auto& t) {
         auto* notice = e.mutable_imforumcardnicknotify();
         notice->add_nicklist("甲");
         notice->add_nicklist(t);
       },
       [](auto& e) -> auto& { return e.imforumcardnicknotify().nicklist(1); },
       [](auto& e) { return e.imforumcardnicknotify().nicklist_size() == 2 && e.imforumcardnicknotify().nicklist(0) == "甲"; }},
      {"unread message's text",
       [](auto& e, auto& t) {
         auto* ack = e.mutable_imforumgetunreadmsgack();
         ack->add_msglist()->set_msgtext("早");
         ack->add_msglist()->set_msgtext(t);
       },
       [](auto& e) -> auto& { return e.imforumgetunreadmsgack().msglist(1).msgtext(); },
       [](auto& e) {
         return e.imforumgetunreadmsgack().msglist(1).has_msgtext() && e.imforumgetunreadmsgack().msglist(0).msgtext() == "早";
       }},
      {"unread message's nickname",
       [](auto& e, auto& t) { e.mutable_imforumgetunreadmsgack()->add_msglist()->set_nickname(t); },
       [](auto& e) -> auto& { return e.imforumgetunreadmsgack().msglist(0).nickname(); },
       [](auto& e) { return e.imforumgetunreadmsgack().msglist(0).has_nickname(); }},
      {"pushed group message's text",
       [](auto& e, auto& t) { e.mutable_imforummsgreceivedreq()->mutable_msg()->set_msgtext(t); },
       [](auto& e) -> auto& { return e.imforummsgreceivedreq().msg().msgtext(); },
       [](auto& e) { return e.imforummsgreceivedreq().msg().has_msgtext(); }},
      {"pushed group message's nickname",
       [](auto& e, auto& t) { e.mutable_imforummsgreceivedreq()->mutable_msg()->set_nickname(t); },
       [](auto& e) -> auto& { return e.imforummsgreceivedreq().msg().nickname(); },
       [](auto& e) { return e.imforummsgreceivedreq().msg().has_nickname(); }},
      {"guild name", [](auto& e, auto& t) { e.mutable_guildnoticesendreq()->set_gname(t); },
       [](auto& e) -> auto& { return e.guildnoticesendreq().gname(); },
       [](auto& e) { return e.guildnoticesendreq().has_gname(); }},
      {"guild icon", [](auto& e, auto& t) { e.mutable_guildnoticesendreq()->set_gicon(t); },
       [](auto& e) -> auto& { return e.guildnoticesendreq().gicon(); },
       [](auto& e) { return e.guildnoticesendreq().has_gicon(); }},
      {"guild notice", [](auto& e, auto& t) { e.mutable_guildnoticesendreq()->set_content(t); },
       [](auto& e) -> auto& { return e.guildnoticesendreq().content(); },
       [](auto& e) { return e.guildnoticesendreq().has_content(); }},
      {"received guild notice", [](auto& e, auto& t) { e.mutable_guildnoticereceivereq()->set_payload(t); },
       [](auto& e) -> auto& { return e.guildnoticereceivereq().payload(); },
       [](auto& e) { return e.guildnoticereceivereq().has_payload(); }},
      {"guild answer", [](auto& e, auto& t) { e.mutable_guildnoticegeneralack()->set_payload(t); },
       [](auto& e) -> auto& { return e.guildnoticegeneralack().payload(); },
       [](auto& e) { return e.guildnoticegeneralack().has_payload(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& text : {bad, good}) {
      pb::ZProto sent;
      sent.set_uri(pb::ZProto_TypeImForumTailNotify);
      c.set(sent, text);
      const std::string bytes = ZProtoCodec::serialize(sent);
      const std::string expected = text == bad ? "" : good;

      auto parsed = ZProtoCodec::parse(bytes);
      ASSERT_TRUE(parsed.ok());
      EXPECT_TRUE(c.present(parsed.value()));
      EXPECT_EQ(c.get(parsed.value()), expected);

      auto onHeap = ZProtoCodec::parseUnique(bytes);
      ASSERT_TRUE(onHeap.ok());
      EXPECT_EQ(c.get(*onHeap.value()), expected);

      auto inRegion = ZProtoCodec::parseShared(bytes);
      ASSERT_TRUE(inRegion.ok());
      EXPECT_EQ(c.get(*inRegion.value()), expected);

      pb::ZProto merged;
      merged.set_uri(pb::ZProto_TypeImForumTailNotify);
      ASSERT_FALSE(ZProtoCodec::mergeFrom(merged, bytes).has_value());
      EXPECT_TRUE(c.present(merged));
      EXPECT_EQ(c.get(merged), expected);
    }
  }
}

}  // namespace
}  // namespace zorva
