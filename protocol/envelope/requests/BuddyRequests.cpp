#include "protocol/envelope/requests/BuddyRequests.h"

#include "protocol/envelope/requests/RequestEnvelope.h"
#include "protocol/messages/buddy/RequestFields.h"

namespace zorva::toProtobuf {
namespace {

using RequestFields::addUidList;
using RequestFields::wire;

}  // namespace

std::string toImUserInfoReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUserInfoReq);
  addUidList(*envelope.mutable_imuserinforeq(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toImOneUserInfoReq(std::int32_t uid) { return toImUserInfoReq(std::span(&uid, 1)); }

std::string toImBuddyRemarkReq() { return toSomeImBuddyRemarkReq({}); }

std::string toSomeImBuddyRemarkReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBuddyRemarkReq);
  addUidList(*envelope.mutable_imbuddyremarkreq(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toImUpdateRemarkReq(std::int32_t uid, std::string_view remark) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUpdateRemarkReq);
  pb::ImUserRemark* record = envelope.mutable_imupdateremarkreq()->mutable_imuserremark();
  record->set_uid(wire(uid));
  record->set_remark(std::string(remark));
  return RequestEnvelope::finish(envelope);
}

std::string toImUserImidReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUserImidReq);
  addUidList(*envelope.mutable_imuserimidreq(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toImUserDetailReq(std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUserDetailReq);
  envelope.mutable_imuserdetailreq()->set_uid(wire(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toImAddBuddyReq(std::int32_t uid, std::optional<std::string_view> memo,
                            std::optional<std::string_view> phoneNumber, std::optional<std::string_view> remark) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImAddBuddyReq);
  pb::ImAddBuddyReq* request = envelope.mutable_imaddbuddyreq();
  request->set_inviteduid(wire(uid));
  request->set_version(2);
  if (phoneNumber) request->set_phonenumber(std::string(*phoneNumber));
  request->set_remark(std::string(remark.value_or("")));
  if (memo) request->set_verify(std::string(*memo));
  return RequestEnvelope::finish(envelope);
}

std::string toImAddBuddyResponseAck(std::int32_t requesterUid, bool accept, std::optional<std::string_view> inviteCode) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImAddBuddyResponseAck);
  pb::ImAddBuddyResponseAck* answer = envelope.mutable_imaddbuddyresponseack();
  answer->set_requesteruid(wire(requesterUid));
  answer->set_isaccepted(accept);
  answer->set_invitecode(std::string(inviteCode.value_or("")));
  return RequestEnvelope::finish(envelope);
}

std::string toImAddBuddyResponseAck(std::int32_t requesterUid, bool accept, std::optional<std::string_view> inviteCode,
                                    std::int32_t folderId, std::string_view remark) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImAddBuddyResponseAck);
  pb::ImAddBuddyResponseAck* answer = envelope.mutable_imaddbuddyresponseack();
  answer->set_requesteruid(wire(requesterUid));
  answer->set_isaccepted(accept);
  answer->set_invitecode(std::string(inviteCode.value_or("")));
  answer->set_folderid(wire(folderId));
  answer->set_remark(std::string(remark));
  return RequestEnvelope::finish(envelope);
}

std::string toMoveToGroupReq(std::int32_t uid, std::int32_t fromGroup, std::int32_t toGroup) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeMoveToGroupReq);
  pb::MoveToGroupReq* request = envelope.mutable_movetogroupreq();
  request->set_who(wire(uid));
  request->set_fromfid(wire(fromGroup));
  request->set_tofid(wire(toGroup));
  return RequestEnvelope::finish(envelope);
}

std::string toImRemoveBuddyReq(std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImRemoveBuddyReq);
  envelope.mutable_imremovebuddyreq()->set_uid(wire(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toImMoveToBlackReq(std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImMoveToBlackReq);
  envelope.mutable_immovetoblackreq()->set_uid(wire(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toImBuddyVerifyReq(std::int32_t uid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImBuddyVerifyReq);
  envelope.mutable_imbuddyverifyreq()->set_uid(wire(uid));
  return RequestEnvelope::finish(envelope);
}

std::string toImMyBuddyVerifyReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImMyBuddyVerifyReq);
  envelope.mutable_immybuddyverifyreq();
  return RequestEnvelope::finish(envelope);
}

std::string toUpdateMyBuddyVerifyReq(pb::VerifyType verifyType, std::int32_t minExp,
                                     std::optional<std::string_view> question,
                                     std::optional<std::string_view> answer, bool checkWhenRight) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUpdateMyBuddyVerifyReq);
  pb::MyBuddyVerify* rule = envelope.mutable_imupdatemybuddyverifyreq()->mutable_newverify();
  rule->set_verifytype(verifyType);
  rule->set_minexp(wire(minExp));
  rule->set_checkwhenright(checkWhenRight);
  if (answer) rule->set_answer(std::string(*answer));
  if (question) rule->set_question(std::string(*question));
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
