#include "media/protocol/Messages.h"

namespace zorva::media::protocol::session {

void PLoginMediaProxy::marshal(Pack& pk) const {
  pk.push_uint32(uid).push_uint32(sid).push_uint32(reserved).push_varstr(cookie).push_uint32(start_ms).push_uint32(
      client_flag);
}

void PLoginMediaProxy::unmarshal(const Unpack& up) {
  uid = up.pop_uint32();
  sid = up.pop_uint32();
  reserved = up.pop_uint32();
  up >> cookie;
  start_ms = up.pop_uint32();
  client_flag = up.size() >= 4 ? up.pop_uint32() : 0;
}

void PP2pPing3::marshal(Pack& pk) const {
  pk.push_uint32(sid).push_uint32(uid).push_uint32(counter).push_uint8(flag);
  sox::marshal_container(pk, values);
}

void PP2pPing3::unmarshal(const Unpack& up) {
  sid = up.pop_uint32();
  uid = up.pop_uint32();
  counter = up.pop_uint32();
  flag = up.pop_uint8();
  sox::unmarshal_container(up, values);
}

void POpaque::marshal(Pack& pk) const {
  pk.push_uint32(ssid).push_uint32(uid).push_uint32(third);
  if (data) {
    pk.push_varstr(*data);
  } else {
    pk.push_varstr("", 0);
  }
}

void POpaque::unmarshal(const Unpack& up) {
  ssid = up.pop_uint32();
  uid = up.pop_uint32();
  third = up.pop_uint32();
  const sox::Varstr bytes = up.pop_varstr_ptr();
  if (data) data->assign(bytes.data, bytes.size);
}

std::string to_bytes(const Marshallable& record) {
  sox::PackBuffer buffer;
  sox::Pack pk(buffer, 0);
  record.marshal(pk);
  return std::string(reinterpret_cast<const char*>(pk.data()), pk.size());
}

std::string VoiceChat::toString() const { return to_bytes(*this); }

VoiceChat VoiceChat::fromString(const std::string& bytes) {
  VoiceChat record;
  if (bytes.empty()) return record;
  record.unmarshal(Unpack(bytes.data(), bytes.size()));
  return record;
}

std::string TextChat::toString() const { return to_bytes(*this); }

TextChat TextChat::fromString(const std::string& bytes) {
  TextChat record;
  record.unmarshal(Unpack(bytes.data(), bytes.size()));
  return record;
}

}  // namespace zorva::media::protocol::session
