// One-to-one calls: answers and notices handed to the call service, which acts on the main thread.
#include "service/incoming/ImReceivedPakHandler.h"
#include "service/incoming/IncomingResult.h"

namespace zorva {

using incoming::kNoResult;
using incoming::resultOf;

std::int32_t ImReceivedPakHandler::Session1On1CallAck(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.session1on1callack());
  return resultOf(envelope.session1on1callack());
}

std::int32_t ImReceivedPakHandler::Session1On1CallResponse(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.session1on1callresponse();
  data.emplace_back(notice);
  return notice.has_response() ? static_cast<std::int32_t>(notice.response()) : kNoResult;
}

std::int32_t ImReceivedPakHandler::Session1On1CancelAck(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& ack = envelope.session1on1cancelack();
  data.emplace_back(static_cast<std::int32_t>(ack.uid()));
  return resultOf(ack);
}

std::int32_t ImReceivedPakHandler::Session1on1IncomingCallReq(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.session1on1incomingcallreq());
  return 0;
}

std::int32_t ImReceivedPakHandler::Session1On1JoinAck(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.session1on1joinack());
  return resultOf(envelope.session1on1joinack());
}

std::int32_t ImReceivedPakHandler::Session1On1Event(const pb::ZProto& envelope, BizDataArray& data) {
  const auto& notice = envelope.session1on1event();
  data.emplace_back(notice);
  return notice.has_event() ? static_cast<std::int32_t>(notice.event()) : kNoResult;
}

std::int32_t ImReceivedPakHandler::Session1On1MediaInfoChanged(const pb::ZProto& envelope, BizDataArray&) {
  const auto& notice = envelope.session1on1mediainfochanged();
  auto& call = *services_.call;
  call.setTimestamp(notice.timestamp());
  if (!notice.has_type()) return kNoResult;
  const std::vector<pb::ServerInfo> servers(notice.mediaserverlist().begin(), notice.mediaserverlist().end());
  switch (notice.type()) {
    case 1: call.AddMediaServer(servers); break;
    case -1: call.RemoveMediaServer(servers); break;
    case 0: call.RenewMediaServer(servers); break;
    default: break;
  }
  return static_cast<std::int32_t>(notice.type());
}

std::int32_t ImReceivedPakHandler::Session1On1PeerCapability(const pb::ZProto& envelope, BizDataArray& data) {
  data.emplace_back(envelope.session1on1peercapability());
  return 0;
}

}  // namespace zorva
