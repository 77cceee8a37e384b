#include "protocol/envelope/requests/ProfileRequests.h"

#include "protocol/envelope/requests/RequestEnvelope.h"
#include "protocol/messages/buddy/RequestFields.h"

namespace zorva::toProtobuf {
namespace {

using RequestFields::addUidList;
using RequestFields::setEnum;
using RequestFields::wire;

void setSite(pb::FriendSite& site, std::int32_t nation, std::int32_t province, std::int32_t prefecture,
             std::int32_t county) {
  site.set_nation(wire(nation));
  site.set_province(wire(province));
  site.set_prefecture(wire(prefecture));
  site.set_county(wire(county));
}

}  // namespace

std::string toImUserInfoFromImidReq(std::int32_t imid) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUserInfoFromImidReq);
  envelope.mutable_imuserinfofromimidreq()->set_imid(wire(imid));
  return RequestEnvelope::finish(envelope);
}

std::string toImUserStausReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUserStatusReq);
  addUidList(*envelope.mutable_imuserstatusreq(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toImUserPortrait1X1Req(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUserPortrait1X1Req);
  addUidList(*envelope.mutable_imuserportrait1x1req(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toImUpdateMyPortrait1X1Req(std::string_view portraitUrl) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImUpdateMyPortrait1X1Req);
  envelope.mutable_imupdatemyportrait1x1req()->set_portraiturl(std::string(portraitUrl));
  return RequestEnvelope::finish(envelope);
}

std::string toFriendUserInfoReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFriendUserInfoReq);
  addUidList(*envelope.mutable_frienduserinforeq(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toFriendUpdateMyInfoReq(const FriendProfileRow& row) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFriendUpdateMyInfoReq);
  pb::FriendUserInfo* info = envelope.mutable_friendupdatemyinforeq()->mutable_myinfo();
  info->set_nickname(row.nickname);
  info->set_signature(row.signature);
  info->set_height(wire(row.height));
  info->set_purpose(row.purpose);
  info->set_uid(wire(row.uid));
  info->set_portraitpictureid(row.portraitPictureId);
  info->set_birthday(row.birthday);
  setEnum<pb::Gender>(
      row.gender, pb::Gender_IsValid, [info](pb::Gender value) { info->set_gender(value); }, "gender");
  setSite(*info->mutable_hometown(), row.homet_nation, row.homet_province, row.homet_prefecture, row.homet_county);
  setSite(*info->mutable_site(), row.site_nation, row.site_province, row.site_prefecture, row.site_county);
  return RequestEnvelope::finish(envelope);
}

std::string toFriendUserPicturesReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFriendUserPicturesReq);
  addUidList(*envelope.mutable_frienduserpicturesreq(), uids);
  return RequestEnvelope::finish(envelope);
}

std::string toFriendRemoveMyPictureReq(std::int32_t pictureId) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeFriendRemoveMyPictureReq);
  envelope.mutable_friendremovemypicturereq()->set_pictureid(pictureId);
  return RequestEnvelope::finish(envelope);
}

std::string toImQueryUserChannelReq(std::span<const std::int32_t> uids) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeImQueryUserChannelReq);
  pb::ImQueryUserChannelReq* request = envelope.mutable_imqueryuserchannelreq();
  for (std::int32_t uid : uids) request->add_uids(wire(uid));
  request->set_enablepush(true);
  return RequestEnvelope::finish(envelope);
}

std::string toUpdateContactReq(std::uint32_t seq, std::span<const std::string> addTags) {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeUpdateContactReq);
  pb::UpdateContactReq* request = envelope.mutable_updatecontactreq();
  for (const std::string& tag : addTags) request->add_addtag(tag);
  request->set_seq(seq);
  return RequestEnvelope::finish(envelope);
}

std::string toSearchContactReq() {
  pb::ZProto envelope = RequestEnvelope::begin(pb::ZProto_TypeSearchContactReq);
  envelope.mutable_searchcontactreq();
  return RequestEnvelope::finish(envelope);
}

}  // namespace zorva::toProtobuf
