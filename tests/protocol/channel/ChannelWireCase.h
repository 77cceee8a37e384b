#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/message_lite.h>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "protocol/envelope/ZProtoFields.h"
#include "tests/protocol/envelope/HexBytes.h"

namespace zorva::channeltest {

using zorva::testing::fromHex;
using zorva::testing::toHex;

inline std::string bytes(std::string_view hexText) { return fromHex(hexText); }
inline std::string hex(std::string_view data) { return toHex(data); }

// One message with the bytes it must write, and, when given, the bytes of the envelope that
// carries it under `uri`.
struct WireCase {
  const char* name;
  int uri;
  std::function<std::unique_ptr<google::protobuf::MessageLite>()> make;
  const char* inner;
  const char* envelope = nullptr;
};

template <class T>
std::function<std::unique_ptr<google::protobuf::MessageLite>()> message(std::function<void(T&)> fill) {
  return [fill] {
    auto m = std::make_unique<T>();
    fill(*m);
    return m;
  };
}

// Encodes, decodes and re-encodes the case, inner message and envelope alike.
inline void checkWireCase(const WireCase& c) {
  SCOPED_TRACE(c.name);
  std::unique_ptr<google::protobuf::MessageLite> built = c.make();
  const std::string inner = bytes(c.inner);
  EXPECT_EQ(hex(MessageCodec::serialize(*built)), hex(inner));

  std::unique_ptr<google::protobuf::MessageLite> decoded(built->New());
  ASSERT_FALSE(MessageCodec::merge(*decoded, inner).has_value());
  EXPECT_EQ(hex(MessageCodec::serialize(*decoded)), hex(inner));

  if (c.envelope == nullptr) return;
  const std::string envelopeBytes = bytes(c.envelope);
  pb::ZProto envelope;
  envelope.set_uri(static_cast<pb::ZProto_Type>(c.uri));
  ASSERT_TRUE(ZProtoFields::setMessage(envelope, c.uri, *built));
  EXPECT_EQ(hex(ZProtoCodec::serialize(envelope)), hex(envelopeBytes));

  ProtocolResult<pb::ZProto> parsed = ZProtoCodec::parse(envelopeBytes);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed.value().uri(), c.uri);
  const google::protobuf::MessageLite* carried = ZProtoFields::messageOfKind(parsed.value());
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(hex(MessageCodec::serialize(*carried)), hex(inner));
}

// Decodes `wire` as a fresh T, failing the test when the bytes do not parse.
template <class T>
T decode(std::string_view wireHex) {
  ProtocolResult<T> result = MessageCodec::parse<T>(bytes(wireHex));
  EXPECT_TRUE(result.ok()) << wireHex;
  return result.ok() ? std::move(result).value() : T();
}

}  // namespace zorva::channeltest
