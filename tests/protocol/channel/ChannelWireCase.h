#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/message_lite.h>

#include "protocol/envelope/MessageCodec.h"
#include "protocol/envelope/ZProtoCodec.h"
#include "tests/protocol/support/ZProtoFields.h"
#include "tests/protocol/envelope/HexBytes.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva::channeltest {

using zorva::testing::fromHex;
using zorva::testing::toHex;
using wiretest::bytes;
using wiretest::hex;

// The channel tables' form of a wire case (kind first): one message with the bytes it must write,
// and, when given, the bytes of the envelope that carries it under `uri`.
struct WireCase {
  const char* name;
  int uri;
  std::function<std::unique_ptr<google::protobuf::MessageLite>()> make;
  const char* inner;
  const char* envelope = nullptr;
};

using wiretest::message;

// Encodes, decodes and re-encodes the case, inner message and envelope alike.
inline void checkWireCase(const WireCase& c) {
  wiretest::checkMessageWireCase({c.name, c.make, c.inner, c.envelope != nullptr ? c.uri : 0, c.envelope});
}

using wiretest::decode;

}  // namespace zorva::channeltest
