// A number bound to another account: the binding world refuses a plain binding of it, names its
// owner to a code request, and moves it to the account that asked for the takeover's code.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BindingWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class BindingTakeoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.logIn(loop));
  }
  bool count(int uri, std::size_t wanted) {
    return loop.runUntil([&] {
      return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                    [uri](const pb::ZProto& got) { return got.uri() == uri; })) >= wanted;
    }, 5s);
  }
  void askCode(pb::ImPhoneVerifyReqOp op) {
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImPhoneVerifyReq);
    request.mutable_imphoneverifyreq()->set_phonenumber("13900000002");
    request.mutable_imphoneverifyreq()->set_op(op);
    client.send(request);
  }
  void bind() {
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeRegisterReq);
    request.mutable_registerreq()->set_mobile("13900000002");
    request.mutable_registerreq()->set_verifytext("1234");
    request.mutable_registerreq()->set_op(pb::RegisterReqOpBind);
    client.send(request);
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  ServicePeer peer{std::make_shared<ManualClock>()};
  BindingWorld world{peer, [] {
                       AccountScript script;
                       script.boundElsewhere = {{"13900000002", "alice"}};
                       return script;
                     }()};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(BindingTakeoverTest, RefusedNamedThenTakenOverWithTheTakeoversCode) {
  askCode(pb::ImPhoneVerifyReqOpBind);
  ASSERT_TRUE(count(pb::ZProto_TypeImPhoneVerifyAck, 1));
  const auto refused = client.last(pb::ZProto_TypeImPhoneVerifyAck)->imphoneverifyack();
  EXPECT_EQ(refused.result(), pb::ImPhoneVerifyAckResultBoundToOther);
  EXPECT_EQ(refused.oldowner(), "alice");

  // Without the takeover's code the number stays where it is.
  bind();
  ASSERT_TRUE(count(pb::ZProto_TypeRegisterAck, 1));
  EXPECT_EQ(client.last(pb::ZProto_TypeRegisterAck)->registerack().result(), pb::RegisterAckResultMobileAlreadyBound);

  askCode(pb::ImPhoneVerifyReqOpReBind);
  ASSERT_TRUE(count(pb::ZProto_TypeImPhoneVerifyAck, 2));
  EXPECT_EQ(client.last(pb::ZProto_TypeImPhoneVerifyAck)->imphoneverifyack().result(), pb::ImPhoneVerifyAckResultSuccess);
  bind();
  ASSERT_TRUE(count(pb::ZProto_TypeRegisterAck, 2));
  EXPECT_EQ(client.last(pb::ZProto_TypeRegisterAck)->registerack().result(), pb::RegisterAckResultSuccess);
  EXPECT_TRUE(peer.did("13900000002 taken over from alice by 10001"));

  // The number is the account's now: a code to bind it again is sent at once.
  askCode(pb::ImPhoneVerifyReqOpBind);
  ASSERT_TRUE(count(pb::ZProto_TypeImPhoneVerifyAck, 3));
  EXPECT_EQ(client.last(pb::ZProto_TypeImPhoneVerifyAck)->imphoneverifyack().result(), pb::ImPhoneVerifyAckResultSuccess);
}

}  // namespace
}  // namespace zorva::servicepeer
