// The link, login and account requests, value by value: each case writes out the envelope the
// builder must return, with a value of its own in every field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/envelope/requests/AccountRequests.h"
#include "protocol/envelope/requests/LinkRequests.h"
#include "protocol/envelope/requests/PasswordDigest.h"
#include "tests/protocol/support/WireCase.h"

namespace zorva {
namespace {

namespace tp = toProtobuf;
using wiretest::FieldsCase;

constexpr std::uint32_t kAddress = 0x0D0C0B0A;
const LoginEnvironment kFieldsWifi{1, kAddress, "4.5.6"};
const LoginEnvironment kFieldsCellular{2, kAddress, "7.8.9"};
const std::vector<std::int32_t> kUids{3, -1, 3};

template <class Fill>
std::function<void(pb::ZProto&)> envelope(pb::ZProto_Type uri, Fill fill) {
  return [uri, fill](pb::ZProto& e) {
    e.set_uri(uri);
    fill(e);
  };
}

std::function<void(pb::ZProto&)> login(std::string name, std::string password, std::string imei, bool ignoreBuddyList,
                                       std::string from, std::string clientVersion) {
  return envelope(pb::ZProto_TypeLoginReq, [=](pb::ZProto& e) {
    auto& m = *e.mutable_loginreq();
    m.set_name(name);
    m.set_password(PasswordDigest::sha1Hex(password));
    m.set_imei(imei);
    m.set_localipv4(kAddress);
    m.set_from(from);
    m.set_version("proxy_proto_5_0");
    m.set_ignorebuddylist(ignoreBuddyList);
    m.set_clientversion(clientVersion);
    m.set_supportforum(true);
    m.set_supportsocialnotice(true);
  });
}

std::function<void(pb::ZProto&)> guestLogin(std::string imei, std::string from, std::string clientVersion) {
  return envelope(pb::ZProto_TypeGuestLoginReq, [=](pb::ZProto& e) {
    auto& m = *e.mutable_guestloginreq();
    m.set_imei(imei);
    m.set_localipv4(kAddress);
    m.set_from(from);
    m.set_version("proxy_proto_5_0");
    m.set_clientversion(clientVersion);
    m.set_supportsocialnotice(true);
  });
}

const FieldsCase kAccountRequestFieldsCases[] = {
    {"login on Wi-Fi", [] { return tp::toLoginReq("abc", "secret", "mac-1", true, kFieldsWifi); },
     login("abc", "secret", "mac-1", true, "zorvamip,w", "4.5.6")},
    {"login on cellular", [] { return tp::toLoginReq("n", "p", "mac-2", false, kFieldsCellular); },
     login("n", "p", "mac-2", false, "zorvamip,2", "7.8.9")},
    {"guest login on Wi-Fi", [] { return tp::toGuestLoginReq("mac-3", kFieldsWifi); }, guestLogin("mac-3", "zorvamip,w", "4.5.6")},
    {"guest login on cellular", [] { return tp::toGuestLoginReq("mac-4", kFieldsCellular); },
     guestLogin("mac-4", "zorvamip,2", "7.8.9")},
    {"phone verification before login", [] { return tp::toImPhoneVerifyReq("13800000001", tp::VerifyOp{2}); },
     envelope(pb::ZProto_TypeImPhoneVerifyReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_imphoneverifyreq();
       m.set_phonenumber("13800000001");
       m.set_verifytext("0");
       m.set_op(pb::ImPhoneVerifyReqOpReset);
     })},
    {"phone verification while logged in", [] { return tp::toImPhoneVerifyReq("13800000002", 3); },
     envelope(pb::ZProto_TypeImPhoneVerifyReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_imphoneverifyreq();
       m.set_phonenumber("13800000002");
       m.set_op(pb::ImPhoneVerifyReqOpReBind);
     })},
    {"phone update", [] { return tp::toImPhoneUpdateReq("digest"); },
     envelope(pb::ZProto_TypeImPhoneUpdateReq,
              [](pb::ZProto& e) { e.mutable_imphoneupdatereq()->set_phonenumberdigest("digest"); })},
    {"own profile",
     [] {
       OwnProfile p;
       p.uid = 11, p.nickname = "nick", p.gender = 2, p.signature = "sig", p.imid = 12, p.exp = 13;
       p.birthday = "1990-01-02", p.area = 14, p.province = 15, p.city = 16, p.version = 17, p.intro = "intro";
       return tp::toImUpdateMyInfoReq(p);
     },
     envelope(pb::ZProto_TypeUpdateMyInfoReq, [](pb::ZProto& e) {
       auto& detail = *e.mutable_updatemyinforeq()->mutable_mydetail();
       auto& info = *detail.mutable_imuserinfo();
       info.mutable_userinfo()->set_uid(11);
       info.mutable_userinfo()->set_nickname("nick");
       info.mutable_userinfo()->set_gender(pb::Gender2);
       info.set_signature("sig");
       info.set_imid(12);
       info.set_exp(13);
       detail.set_birthday("1990-01-02");
       detail.set_area(14);
       detail.set_province(15);
       detail.set_city(16);
       detail.set_version(17);
       detail.set_intro("intro");
     })},
    {"password change", [] { return tp::toChangePasswordReq("hashed", "13800000003", "verify", -2); },
     envelope(pb::ZProto_TypeChangePasswordReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_changepasswordreq();
       m.set_newpassword("hashed");
       m.set_mobile("13800000003");
       m.set_verify("verify");
       m.set_lanip(0xFFFFFFFEu);
     })},
    // An account without a number still sends the required field, empty: the request is built.
    {"password change without a number", [] { return tp::toChangePasswordReq("hashed", std::nullopt, "verify", 7); },
     envelope(pb::ZProto_TypeChangePasswordReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_changepasswordreq();
       m.set_newpassword("hashed");
       m.set_mobile("");
       m.set_verify("verify");
       m.set_lanip(7);
     })},
    {"password reset", [] { return tp::toResetPasswordReq("clear", "13800000004", "4321", kAddress); },
     envelope(pb::ZProto_TypeChangePasswordReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_changepasswordreq();
       m.set_newpassword(PasswordDigest::sha1Hex("clear"));
       m.set_mobile("13800000004");
       m.set_verify("4321");
       m.set_lanip(kAddress);
     })},
    {"registration", [] { return tp::toRegisterReq("13800000005", "5678", "pw"); },
     envelope(pb::ZProto_TypeRegisterReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_registerreq();
       m.set_mobile("13800000005");
       m.set_verifytext("5678");
       m.set_password("pw");
       m.set_op(pb::RegisterReqOpRegister);
     })},
    {"account exists", [] { return tp::toCheckAccountExistReq("user"); },
     envelope(pb::ZProto_TypeCheckAccountExistReq,
              [](pb::ZProto& e) { e.mutable_checkaccountexistreq()->set_username("user"); })},
    {"last logout", [] { return tp::toLastLogoutQueryReq(kUids); },
     envelope(pb::ZProto_TypeLastLogoutQueryReq, [](pb::ZProto& e) {
       for (std::uint32_t uid : {3u, 0xFFFFFFFFu, 3u}) e.mutable_lastlogoutqueryreq()->add_uids(uid);
     })},
    {"application subscription", [] { return tp::toSubscribeChannelApp(2); },
     envelope(pb::ZProto_TypeAppSubscribeReq,
              [](pb::ZProto& e) { e.mutable_appsubscribereq()->set_apptype(pb::AppType2); })},
    {"one-key registration", [] { return tp::toQueryUserPassReq(42, "10690001", "mac-5"); },
     envelope(pb::ZProto_TypeQueryUserPassReq, [](pb::ZProto& e) {
       auto& m = *e.mutable_queryuserpassreq();
       m.set_imei("mac-5");
       m.set_timestamp("42");
       m.set_spnum("10690001");
       m.set_from(pb::QueryUserPassReqFrom2);
     })},
    {"push id", [] { return tp::toUpdatePushIdEvent("token"); },
     envelope(pb::ZProto_TypeUpdatePushIdEvent, [](pb::ZProto& e) {
       e.mutable_updatepushidevent()->set_pushid("token");
       e.mutable_updatepushidevent()->set_type(pb::UpdatePushIdEventType0);
     })},
};

TEST(AccountRequestFields, EachValueGoesIntoItsOwnField) {
  for (const FieldsCase& c : kAccountRequestFieldsCases) wiretest::checkFieldsCase(c);
}

TEST(AccountRequestFields, EachClientConfigurationFlagGoesIntoItsOwnField) {
  for (int flags = 0; flags < 8; ++flags) {
    const bool spNum = flags & 1, upload = flags & 2, download = flags & 4;
    wiretest::checkFieldsCase({"client configuration", [=] { return tp::toClientConfigReq(spNum, upload, download); },
                               envelope(pb::ZProto_TypeClientConfigReq, [=](pb::ZProto& e) {
                                 auto& m = *e.mutable_clientconfigreq();
                                 m.set_spnum(spNum);
                                 m.set_recordingupload(upload);
                                 m.set_recordingdownload(download);
                               })});
  }
}

}  // namespace
}  // namespace zorva
