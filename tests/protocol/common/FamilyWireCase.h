#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ProtocolLog.h"
#include "protocol/envelope/UriNameUtils.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/envelope/ZProtoFields.h"
#include "tests/protocol/envelope/HexBytes.h"

// Table helpers of the broadcast, card, forum, guild, recordings and common message tests.
namespace zorva::familytest {

using MessagePtr = std::unique_ptr<google::protobuf::MessageLite>;

// One message with the bytes it must write and, when `uri` is not 0, the service envelope bytes
// that carry it.
struct WireCase {
  const char* name;
  std::function<MessagePtr()> make;
  const char* inner;
  int uri = 0;
  const char* envelope = nullptr;
};

template <class T>
std::function<MessagePtr()> message(std::function<void(T&)> fill) {
  return [fill] {
    auto m = std::make_unique<T>();
    fill(*m);
    return m;
  };
}

inline std::string hex(std::string_view bytes) { return testing::toHex(bytes); }
inline std::string bytes(std::string_view hexText) { return testing::fromHex(hexText); }

inline pb::ZProto parseEnvelope(std::string_view data) {
  ProtocolResult<pb::ZProto> parsed = MessageCodec::parse<pb::ZProto>(data);
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? std::move(parsed).value() : pb::ZProto();
}

// Encodes the built message, decodes its bytes into a fresh one and encodes that again; the same
// through the service envelope when the case names one.
inline void checkWireCase(const WireCase& c) {
  SCOPED_TRACE(c.name);
  MessagePtr built = c.make();
  const std::string inner = bytes(c.inner);
  EXPECT_EQ(hex(MessageCodec::serialize(*built)), hex(inner));

  MessagePtr decoded(built->New());
  ASSERT_FALSE(MessageCodec::merge(*decoded, inner).has_value());
  EXPECT_EQ(hex(MessageCodec::serialize(*decoded)), hex(inner));

  if (c.uri == 0) return;
  pb::ZProto envelope;
  envelope.set_uri(static_cast<pb::ZProto_Type>(c.uri));
  ASSERT_TRUE(ZProtoFields::setMessage(envelope, c.uri, *built));
  const std::string written = MessageCodec::serialize(envelope);
  if (c.envelope != nullptr) {
    EXPECT_EQ(hex(written), hex(bytes(c.envelope)));
  }

  pb::ZProto parsed = parseEnvelope(written);
  EXPECT_EQ(parsed.uri(), c.uri);
  const google::protobuf::MessageLite* carried = ZProtoFields::messageOfKind(parsed);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(hex(MessageCodec::serialize(*carried)), hex(inner));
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
T decode(std::string_view hexText) {
  ProtocolResult<T> result = MessageCodec::parse<T>(bytes(hexText));
  EXPECT_TRUE(result.ok()) << hexText;
  return result.ok() ? std::move(result).value() : T();
}

// One request builder call with its kind and the exact envelope bytes it must return.
struct RequestCase {
  const char* name;
  std::function<std::string()> build;
  int uri;
  const char* hex;
};

// The bytes, the kind, exactly one message field and the send log line.
inline void checkRequestCase(const RequestCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<std::string> logged;
  ProtocolLog::setSink([&logged](int, int, std::string_view text) { logged.emplace_back(text); });
  const std::string data = c.build();
  ProtocolLog::setSink(nullptr);
  EXPECT_EQ(hex(data), hex(bytes(c.hex)));
  pb::ZProto envelope = parseEnvelope(data);
  EXPECT_EQ(envelope.uri(), c.uri);
  int present = 0;
  for (const ZProtoField& field : ZProtoFields::all()) present += field.has(envelope);
  EXPECT_EQ(present, 1);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front(), "send uri " + std::string(UriNameUtils::getUriName(c.uri)));
}

}  // namespace zorva::familytest
