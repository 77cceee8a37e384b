// The account and binding worlds share one peer in the program: each request they both know must
// be answered by exactly one of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tools/servicepeer/BindingWorld.h"

namespace zorva::servicepeer {
namespace {

struct SplitCase {
  std::string name;
  std::function<void(pb::ZProto&)> fill;
  bool binding;
};

TEST(ServicePeerRequestSplit, EachSharedRequestBelongsToOneWorld) {
  const SplitCase cases[] = {
      {"code for registration", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeImPhoneVerifyReq);
         e.mutable_imphoneverifyreq()->set_op(pb::ImPhoneVerifyReqOpReg);
       }, false},
      {"code for reset", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeImPhoneVerifyReq);
         e.mutable_imphoneverifyreq()->set_op(pb::ImPhoneVerifyReqOpReset);
       }, false},
      {"code for binding", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeImPhoneVerifyReq);
         e.mutable_imphoneverifyreq()->set_op(pb::ImPhoneVerifyReqOpBind);
       }, true},
      {"code for takeover", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeImPhoneVerifyReq);
         e.mutable_imphoneverifyreq()->set_op(pb::ImPhoneVerifyReqOpReBind);
       }, true},
      {"registration", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeRegisterReq);
         e.mutable_registerreq()->set_mobile("13800000000");
       }, false},
      {"binding", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeRegisterReq);
         e.mutable_registerreq()->set_op(pb::RegisterReqOpBind);
       }, true},
      {"reset with a code", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeChangePasswordReq);
         e.mutable_changepasswordreq()->set_verify("1234");
       }, false},
      {"in-app change", [](pb::ZProto& e) {
         e.set_uri(pb::ZProto_TypeChangePasswordReq);
         e.mutable_changepasswordreq()->set_verify("verify");
       }, true},
  };
  for (const auto& c : cases) {
    pb::ZProto envelope;
    c.fill(envelope);
    EXPECT_EQ(isBindingRequest(envelope), c.binding) << c.name;
  }
}

}  // namespace
}  // namespace zorva::servicepeer
