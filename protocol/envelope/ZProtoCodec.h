#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/envelope/ProtocolResult.h"
#include "protocol/envelope/ZProto.pb.h"

namespace zorva {

// Reading and writing of the service link's envelope.
class ZProtoCodec {
 public:
  // The parse entry point for the payload of one frame. An absent or invalid `uri` is no error: the
  // envelope then reads `has_uri()` false and `uri()` 0, and an invalid value is kept among the
  // unknown fields. A forum or guild text whose bytes are not UTF-8 (a group's name, logo address,
  // tail or card nicknames; a guild notice's texts) reads as the empty text, still present.
  // Malformed input gives an error and no envelope. The envelope is built in the
  // result, so a parse costs what the library's own parse costs.
  static ProtocolResult<pb::ZProto> parse(std::string_view payload);
  // The same, on the heap, for a caller that keeps envelopes past the current scope. The envelope is
  // over 2 KB, an allocation that costs more than parsing a small one; prefer parse or mergeFrom.
  static ProtocolResult<std::unique_ptr<pb::ZProto>> parseUnique(std::string_view payload);
  // The same for an envelope handed to another thread, which lets go of it there: the envelope and
  // everything in it live in one region (a few blocks, the first with the envelope itself), so
  // neither the thread that builds it nor the one that frees it pays an allocation per field (a
  // member list of 600 is some 2,000 of them). Read-only use as any envelope; a part moved out of
  // it is copied.
  static ProtocolResult<std::shared_ptr<pb::ZProto>> parseShared(std::string_view payload);

  // Reads `payload` over what `envelope` already holds (a message field seen again is merged). On
  // error the envelope is left unchanged. Into an empty envelope this reads in place, no copy.
  // Texts follow the rule of parse.
  static std::optional<ProtocolError> mergeFrom(pb::ZProto& envelope, std::string_view payload);

  // The payload bytes of `envelope`: known fields by number, then unknown fields.
  static std::string serialize(const pb::ZProto& envelope);

  // Drops the first 4 bytes of `data` unread and parses the rest; an error for 4 bytes or fewer.
  static ProtocolResult<std::unique_ptr<pb::ZProto>> parseProtoRawData(std::string_view data);
};

}  // namespace zorva
