#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/envelope/ProtocolResult.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/recordings/ZSoc.pb.h"

namespace zorva {

// Reading and writing of the recordings envelope and of its carrier on the service link: a request
// goes as the data of a TransmitDataSend of type 1 (kind 279), and answers and pushes come back as
// the data of a TransmitDataNotify of type 1 (kind 280).
class ZSocCodec {
 public:
  // The parse entry point for the data of one TransmitDataNotify. An absent or invalid `uri` is no
  // error: the envelope then reads `has_uri()` false and `uri()` 0, and an invalid value is kept
  // among the unknown fields. A text field whose bytes are not UTF-8 reads as the empty text (still
  // present). Malformed input gives an error and no envelope.
  static ProtocolResult<pb::ZSoc> parse(std::string_view data);

  // The bare bytes of `envelope`: known fields by number (`context` between 49 and 51), then
  // unknown fields.
  static std::string serialize(const pb::ZSoc& envelope);

  // The serialized service envelope (kind 279) that carries a recordings envelope's bytes to the
  // recordings service.
  static std::string toTransmitDataSend(std::string_view socBytes);

  // The recordings bytes a received service envelope of kind 280 carries: those of a
  // TransmitDataNotify of type 1, which an absent type reads as (a type outside the set does not);
  // nullptr for anything else.
  static const std::string* transmittedData(const pb::ZProto& envelope);
};

}  // namespace zorva
