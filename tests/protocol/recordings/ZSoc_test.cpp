#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/recordings/ZSocCodec.h"
#include "protocol/recordings/ZSocFields.h"
#include "protocol/recordings/ZSoc.pb.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

using namespace wiretest;

pb::ZSoc parseSoc(std::string_view hexText) {
  ProtocolResult<pb::ZSoc> parsed = ZSocCodec::parse(bytes(hexText));
  EXPECT_TRUE(parsed.ok()) << hexText;
  return parsed.ok() ? std::move(parsed).value() : pb::ZSoc();
}

std::string varint(std::uint32_t value) {
  std::string out;
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

TEST(ZSoc, EveryKindRidesInItsOwnField) {
  ASSERT_EQ(ZSocFields::all().size(), 56u);
  for (std::int32_t uri = 1; uri <= 56; ++uri) {
    SCOPED_TRACE(uri);
    const ZSocField* field = ZSocFields::forUri(uri);
    ASSERT_NE(field, nullptr);
    const int number = uri <= 48 ? uri + 1 : uri + 2;
    EXPECT_EQ(field->fieldNumber, number);
    EXPECT_NE(field->fieldNumber, ZSocFields::kContextFieldNumber);
    EXPECT_EQ(field->get(pb::ZSoc()).GetTypeName(), "zorva.pb." + std::string(field->className));

    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(uri));
    field->mutableMessage(envelope);
    const std::string written = ZSocCodec::serialize(envelope);
    EXPECT_EQ(hex(written), hex("\x08" + varint(uri) + varint(number * 8 + 2) + std::string(1, '\0')));

    pb::ZSoc parsed = parseSoc(hex(written));
    EXPECT_EQ(parsed.uri(), uri);
    EXPECT_NE(ZSocFields::messageOfKind(parsed), nullptr);
    int present = 0;
    for (const ZSocField& other : ZSocFields::all()) present += other.has(parsed);
    EXPECT_EQ(present, 1);
  }
  EXPECT_EQ(ZSocFields::forUri(0), nullptr);
  EXPECT_EQ(ZSocFields::forUri(57), nullptr);
}

// Clearing a kind's field drops its message (also what it carried) and nothing else of the envelope.
TEST(ZSoc, ClearingAKindsFieldLeavesOnlyTheKindAndContext) {
  const std::string unknownVarint = "\xB8\x3E\x01";  // field 999, value 1
  for (std::int32_t uri = 1; uri <= 56; ++uri) {
    SCOPED_TRACE(uri);
    const ZSocField* field = ZSocFields::forUri(uri);
    ASSERT_NE(field, nullptr);
    pb::ZSoc envelope;
    envelope.set_uri(static_cast<pb::SocUri>(uri));
    envelope.set_context("7");
    ASSERT_TRUE(field->mutableMessage(envelope)->ParseFromString(unknownVarint));
    ASSERT_TRUE(field->has(envelope));
    ASSERT_EQ(field->get(envelope).ByteSizeLong(), unknownVarint.size());

    field->clear(envelope);
    EXPECT_FALSE(field->has(envelope));
    EXPECT_EQ(field->get(envelope).ByteSizeLong(), 0u);
    EXPECT_EQ(ZSocFields::messageOfKind(envelope), nullptr);
    EXPECT_EQ(envelope.uri(), uri);
    EXPECT_EQ(envelope.context(), "7");
    EXPECT_EQ(hex(ZSocCodec::serialize(envelope)), hex("\x08" + varint(uri) + "\x92\x03\x01" "7"));
  }
}

TEST(ZSoc, ContextSitsBetweenFields49And51) {
  pb::ZSoc envelope;
  envelope.set_uri(pb::SocUri48);
  envelope.mutable_fanslistreq();
  envelope.set_context("5");
  envelope.mutable_singerphotoack();
  EXPECT_EQ(hex(ZSocCodec::serialize(envelope)), "08 30 8A 03 00 92 03 01 35 9A 03 00");
}

TEST(ZSoc, DecodingKeepsWhatItCannotUse) {
  const ReencodeCase cases[] = {
      {"tag-list request", fresh<pb::ZSoc>, "08 1F 82 02 00", "08 1F 82 02 00"},
      {"kind 0", fresh<pb::ZSoc>, "08 00", "08 00"},
      {"kind 57 goes after the known fields", fresh<pb::ZSoc>, "08 39 82 02 00", "82 02 00 08 39"},
      {"field 2 as a varint", fresh<pb::ZSoc>, "10 01", "10 01"},
  };
  for (const ReencodeCase& c : cases) checkReencodeCase(c);

  pb::ZSoc empty = parseSoc("");
  EXPECT_FALSE(empty.has_uri());
  EXPECT_FALSE(empty.IsInitialized());
  EXPECT_EQ(empty.uri(), 0);

  EXPECT_TRUE(parseSoc("08 00").has_uri());
  EXPECT_FALSE(parseSoc("08 39").has_uri());
  EXPECT_EQ(parseSoc("08 05 08 39").uri(), 5);
  EXPECT_EQ(parseSoc("08 39 08 05").uri(), 5);
  EXPECT_FALSE(parseSoc("10 01").has_recordingrecentlistreq());

  pb::ZSoc twice = parseSoc("08 12 9A 01 04 0A 02 10 01 9A 01 04 0A 02 10 02");
  ASSERT_EQ(twice.recordingdetailack().recordinglist_size(), 2);
  EXPECT_EQ(twice.recordingdetailack().recordinglist(1).commentcount(), 2u);

  EXPECT_FALSE(ZSocCodec::parse(bytes("08")).ok());
  EXPECT_FALSE(ZSocCodec::parse(bytes("9A 01 05 0A")).ok());
}

// The kind the decoded envelope reads (the last valid occurrence; 0 when none), and no envelope for
// malformed bytes.
TEST(ZSoc, TheDecodedKindIsTheLastValidOne) {
  struct Case {
    const char* hex;
    bool decodes;
    std::int32_t uri;
  };
  const Case cases[] = {
      {"08 1F 82 02 00", true, 31},
      {"82 02 00 08 1F", true, 31},
      {"08 12 9A 01 04 0A 02 10 01", true, 18},
      {"08 05 08 39", true, 5},
      {"08 39 08 05", true, 5},
      {"08 39", true, 0},
      {"10 01", true, 0},
      {"", true, 0},
      {"08", false, 0},
      {"9A 01 05 0A", false, 0},
      {"08 05 9A 01 05 0A", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const auto parsed = ZSocCodec::parse(bytes(c.hex));
    ASSERT_EQ(parsed.ok(), c.decodes);
    if (parsed.ok()) {
      EXPECT_EQ(parsed.value().uri(), c.uri);
    }
  }
}

// Bytes that are not UTF-8 in a text field read as the empty text, the field still present; good
// text in the same envelope stays as it is.
TEST(ZSoc, TextsThatAreNotUtf8ReadAsEmpty) {
  const std::string bad = "\xFF\xFE\x80", good = "童年";
  struct Case {
    const char* what;
    std::function<void(pb::ZSoc&, const std::string&)> set;
    std::function<const std::string&(const pb::ZSoc&)> get;
    std::function<bool(const pb::ZSoc&)> present;
  };
  const Case cases[] = {
      {"context", [](auto& e, auto& t) { e.set_context(t); }, [](auto& e) -> auto& { return e.context(); },
       [](auto& e) { return e.has_context(); }},
      {"detail title",
       [](auto& e, auto& t) { e.mutable_recordingdetailack()->add_recordinglist()->mutable_info()->set_title(t); },
       [](auto& e) -> auto& { return e.recordingdetailack().recordinglist(0).info().title(); },
       [](auto& e) { return e.recordingdetailack().recordinglist(0).info().has_title(); }},
      {"detail top comment",
       [](auto& e, auto& t) {
         e.mutable_recordingdetailack()->add_recordinglist()->add_topcommentlist()->set_content(t);
       },
       [](auto& e) -> auto& { return e.recordingdetailack().recordinglist(0).topcommentlist(0).content(); },
       [](auto& e) { return e.recordingdetailack().recordinglist(0).topcommentlist(0).has_content(); }},
      {"publish answer address",
       [](auto& e, auto& t) { e.mutable_recordingpublishack()->mutable_info()->set_recordingurl(t); },
       [](auto& e) -> auto& { return e.recordingpublishack().info().recordingurl(); },
       [](auto& e) { return e.recordingpublishack().info().has_recordingurl(); }},
      {"comment page",
       [](auto& e, auto& t) { e.mutable_commentlistwithdetailack()->add_commentlist()->set_content(t); },
       [](auto& e) -> auto& { return e.commentlistwithdetailack().commentlist(0).content(); },
       [](auto& e) { return e.commentlistwithdetailack().commentlist(0).has_content(); }},
      {"one comment", [](auto& e, auto& t) { e.mutable_commentdetailbyidack()->add_commentlist()->set_content(t); },
       [](auto& e) -> auto& { return e.commentdetailbyidack().commentlist(0).content(); },
       [](auto& e) { return e.commentdetailbyidack().commentlist(0).has_content(); }},
      {"tag", [](auto& e, auto& t) { e.mutable_taglistack()->add_taglist()->set_tag(t); },
       [](auto& e) -> auto& { return e.taglistack().taglist(0).tag(); },
       [](auto& e) { return e.taglistack().taglist(0).has_tag(); }},
      {"performer photo", [](auto& e, auto& t) { e.mutable_singerphotoack()->add_singnerlist()->set_photourl(t); },
       [](auto& e) -> auto& { return e.singerphotoack().singnerlist(0).photourl(); },
       [](auto& e) { return e.singerphotoack().singnerlist(0).has_photourl(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& text : {bad, good}) {
      pb::ZSoc sent;
      sent.set_uri(pb::SocUri18);
      c.set(sent, text);
      ProtocolResult<pb::ZSoc> parsed = ZSocCodec::parse(ZSocCodec::serialize(sent));
      ASSERT_TRUE(parsed.ok());
      EXPECT_TRUE(c.present(parsed.value()));
      EXPECT_EQ(c.get(parsed.value()), text == bad ? "" : good);
    }
  }
}

TEST(ZSoc, ReaderGetsAnEmptyAnswerWhenTheFieldIsMissing) {
  pb::ZSoc envelope = parseSoc("08 12");
  EXPECT_EQ(ZSocFields::messageOfKind(envelope), nullptr);
  const google::protobuf::MessageLite* answer = ZSocFields::messageOrDefault(envelope);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->GetTypeName(), "zorva.pb.RecordingDetailAck");
  EXPECT_EQ(ZSocFields::messageOrDefault(pb::ZSoc()), nullptr);

  pb::ZSoc both = parseSoc("08 04 2A 00 8A 02 00");
  EXPECT_EQ(ZSocFields::messageOfKind(both), &both.recordinghotlistack());
}

TEST(ZSoc, SetMessageChecksTheClass) {
  pb::ZSoc envelope;
  pb::TagListReq tags;
  EXPECT_TRUE(ZSocFields::setMessage(envelope, 31, tags));
  EXPECT_TRUE(envelope.has_taglistreq());
  EXPECT_FALSE(ZSocFields::setMessage(envelope, 32, tags));
  EXPECT_FALSE(ZSocFields::setMessage(envelope, 0, tags));
}

TEST(ZSoc, KindValidity) {
  EXPECT_TRUE(pb::SocUri_IsValid(0));
  EXPECT_TRUE(pb::SocUri_IsValid(56));
  EXPECT_FALSE(pb::SocUri_IsValid(57));
  EXPECT_FALSE(pb::SocUri_IsValid(-1));
}

TEST(ZSoc, TravelsInsideTheServiceEnvelopeWithItsContext) {
  pb::ZSoc tags;
  tags.set_uri(pb::SocUri31);
  tags.mutable_taglistreq();
  EXPECT_EQ(hex(ZSocCodec::toTransmitDataSend(ZSocCodec::serialize(tags))), "08 97 02 C2 11 09 08 01 12 05 08 1F 82 02 00");

  pb::ZSoc request;
  request.set_uri(pb::SocUri17);
  request.mutable_recordingdetailreq()->add_idlist(1);
  request.mutable_recordingdetailreq()->set_hotcommentcount(100);
  request.set_context("-1");
  pb::ZProto sent = parseEnvelope(ZSocCodec::toTransmitDataSend(ZSocCodec::serialize(request)));
  EXPECT_EQ(sent.uri(), pb::ZProto_TypeTransmitDataSend);
  ASSERT_TRUE(sent.has_transmitdatasend());
  EXPECT_EQ(sent.transmitdatasend().type(), pb::TransmitDataType1);

  // The service answers in a notice that echoes the context.
  pb::ZSoc answer;
  answer.set_uri(pb::SocUri18);
  answer.mutable_recordingdetailack()->add_recordinglist()->set_commentcount(4);
  answer.set_context(request.context());
  pb::ZProto notice;
  notice.set_uri(pb::ZProto_TypeTransmitDataNotify);
  notice.mutable_transmitdatanotify()->set_data(ZSocCodec::serialize(answer));
  pb::ZProto received = parseEnvelope(MessageCodec::serialize(notice));

  const std::string* carriedBytes = ZSocCodec::transmittedData(received);
  ASSERT_NE(carriedBytes, nullptr);
  auto carried = ZSocCodec::parse(*carriedBytes);
  ASSERT_TRUE(carried.ok());
  EXPECT_EQ(carried.value().uri(), 18);
  EXPECT_EQ(carried.value().context(), "-1");
  EXPECT_EQ(carried.value().recordingdetailack().recordinglist(0).commentcount(), 4u);

  pb::ZProto damaged = notice;
  damaged.mutable_transmitdatanotify()->set_data(bytes("08"));
  const std::string* damagedBytes = ZSocCodec::transmittedData(damaged);
  ASSERT_NE(damagedBytes, nullptr);
  EXPECT_FALSE(ZSocCodec::parse(*damagedBytes).ok());

  EXPECT_EQ(ZSocCodec::transmittedData(sent), nullptr);
  pb::ZProto noData;
  noData.set_uri(pb::ZProto_TypeTransmitDataNotify);
  EXPECT_EQ(ZSocCodec::transmittedData(noData), nullptr);
}

}  // namespace
}  // namespace zorva
