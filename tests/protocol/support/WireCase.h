#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/UriNameUtils.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "tests/protocol/support/ZProtoFields.h"
#include "tests/protocol/envelope/HexBytes.h"

// Table helpers shared by the message families' tests.
namespace zorva::wiretest {

inline std::string hex(std::string_view bytes) { return testing::toHex(bytes); }
inline std::string bytes(std::string_view hexText) { return testing::fromHex(hexText); }

using MessagePtr = std::unique_ptr<google::protobuf::MessageLite>;
using MessageFactory = std::function<std::unique_ptr<google::protobuf::MessageLite>()>;

// One message with the bytes it must write and, when `uri` is not 0, the envelope that carries it
// (its exact bytes when `envelope` is given).
struct MessageWireCase {
  const char* name;
  MessageFactory make;
  const char* inner;
  int uri = 0;
  const char* envelope = nullptr;
};

template <class T>
MessageFactory message(std::function<void(T&)> fill) {
  return [fill] {
    auto m = std::make_unique<T>();
    fill(*m);
    return m;
  };
}

// Encodes the built message, decodes its bytes into a fresh one and encodes that again; the same
// through the service envelope when the case names a kind.
inline void checkMessageWireCase(const MessageWireCase& c) {
  SCOPED_TRACE(c.name);
  std::unique_ptr<google::protobuf::MessageLite> built = c.make();
  const std::string inner = testing::fromHex(c.inner);
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(*built)), testing::toHex(inner));

  std::unique_ptr<google::protobuf::MessageLite> decoded(built->New());
  ASSERT_FALSE(MessageCodec::merge(*decoded, inner).has_value());
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(*decoded)), testing::toHex(inner));

  if (c.uri == 0) return;
  pb::ZProto envelope;
  envelope.set_uri(static_cast<pb::ZProto_Type>(c.uri));
  ASSERT_TRUE(ZProtoFields::setMessage(envelope, c.uri, *built));
  const std::string written = ZProtoCodec::serialize(envelope);
  if (c.envelope != nullptr) {
    EXPECT_EQ(testing::toHex(written), testing::toHex(testing::fromHex(c.envelope)));
  }

  pb::ZProto parsed;
  std::optional<ProtocolError> error = ZProtoCodec::mergeFrom(parsed, written);
  ASSERT_FALSE(error.has_value()) << error->message;
  EXPECT_EQ(parsed.uri(), c.uri);
  const google::protobuf::MessageLite* carried = ZProtoFields::messageOfKind(parsed);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(testing::toHex(MessageCodec::serialize(*carried)), testing::toHex(inner));
}

// Bytes read into a fresh message and written again: unknown fields (refused enum values, a field
// under another wire type) come out after the known ones.
struct ReencodeCase {
  const char* name;
  MessagePtr (*make)();
  const char* input;
  const char* output;
};

template <class T>
MessagePtr fresh() {
  return std::make_unique<T>();
}

inline void checkReencodeCase(const ReencodeCase& c) {
  SCOPED_TRACE(c.name);
  MessagePtr message = c.make();
  ASSERT_FALSE(MessageCodec::merge(*message, bytes(c.input)).has_value());
  EXPECT_EQ(hex(MessageCodec::serialize(*message)), hex(bytes(c.output)));
}

// Decodes hex bytes as a fresh T, failing the test when they do not parse.
template <class T>
T decode(std::string_view hex) {
  T message;
  EXPECT_FALSE(MessageCodec::merge(message, testing::fromHex(hex)).has_value()) << hex;
  return message;
}

// Whether hex bytes parse as a T.
template <class T>
bool parses(std::string_view hex) {
  T message;
  return !MessageCodec::merge(message, testing::fromHex(hex)).has_value();
}

// A builder's envelope bytes, parsed back.
inline pb::ZProto parseEnvelope(const std::string& bytes) {
  pb::ZProto envelope;
  EXPECT_FALSE(ZProtoCodec::mergeFrom(envelope, bytes).has_value());
  return envelope;
}

// One request builder call with the kind and, when given, the exact envelope bytes it must return.
struct RequestCase {
  const char* name;
  std::function<std::string()> build;
  int uri;
  const char* hex;  // nullptr: checked field by field in its own test
  bool fastResponse = false;
};

// The bytes, the kind, exactly one message field, the fast-response flag and the send log line.
inline void checkRequestCase(const RequestCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<std::string> logged;
  ProtocolLog::setSink([&logged](int, int, std::string_view text) { logged.emplace_back(text); });
  const std::string bytes = c.build();
  ProtocolLog::setSink(nullptr);
  if (c.hex != nullptr) {
    EXPECT_EQ(testing::toHex(bytes), testing::toHex(testing::fromHex(c.hex)));
  }
  pb::ZProto envelope = parseEnvelope(bytes);
  EXPECT_EQ(envelope.uri(), c.uri);
  EXPECT_EQ(envelope.has_needfastresponse(), c.fastResponse);
  int present = 0;
  for (const ZProtoField& field : ZProtoFields::all()) present += field.has(envelope);
  EXPECT_EQ(present, 1);
  EXPECT_NE(ZProtoFields::messageOfKind(envelope), nullptr);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front(), "send uri " + std::string(UriNameUtils::getUriName(c.uri)));
}

// One request builder call and the envelope it must equal, written out here field by field. Give
// every field its own value, so that a value put into another field, or a field left out or added,
// changes the bytes.
struct FieldsCase {
  const char* name;
  std::function<std::string()> build;
  std::function<void(pb::ZProto&)> expect;  // sets the kind and the inner message
};

inline void checkFieldsCase(const FieldsCase& c) {
  SCOPED_TRACE(c.name);
  pb::ZProto expected;
  c.expect(expected);
  EXPECT_EQ(testing::toHex(c.build()), testing::toHex(ZProtoCodec::serialize(expected)));
}

}  // namespace zorva::wiretest
