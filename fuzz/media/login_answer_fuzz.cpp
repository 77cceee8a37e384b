// Feeds arbitrary bytes to the login message's reader and to the login answer's decoding: a
// malformed body is a WireError, never a read past the bytes. Whatever reads must write back
// and read again to the same fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/base/MediaLog.h"
#include "media/protocol/Decoder.h"
#include "media/protocol/Messages.h"

namespace {
int quiet(const char*, ...) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva::media;
  media_set_log_hook(quiet);
  protocol::session::PLoginMediaProxy login;
  try {
    login.unmarshal(sox::Unpack(data, size));
  } catch (const sox::WireError&) {
    login = {};
  }
  const std::string again = protocol::session::to_bytes(login);
  protocol::session::PLoginMediaProxy back;
  back.unmarshal(sox::Unpack(again.data(), again.size()));
  if (back.cookie != login.cookie || back.client_flag != login.client_flag || back.start_ms != login.start_ms) {
    std::abort();
  }

  // The same bytes as the body of a login answer.
  std::string packet("\0\0\0\0\x02\x24\x03\x00\xc8\x00", 10);
  packet.append(reinterpret_cast<const char*>(data), size);
  audio_buffer* b = buf_alloc2(static_cast<std::int32_t>(packet.size()));
  std::copy(packet.begin(), packet.end(), b->data);
  std::int32_t uri = 0;
  audio_buffer* out = proto_packet_unpack(b, &uri);
  if (out && out->length != 8) std::abort();
  if (out) out->release(out);
  b->release(b);
  return 0;
}
