// The binding world as the service answers a person binding a number: a binding carries the SMS
// code or is refused, a bound number is recorded under the account, and a number gets only so many
// codes in three minutes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/servicepeer/PeerClient.h"
#include "tools/servicepeer/BindingWorld.h"

namespace zorva::servicepeer {
namespace {

using namespace std::chrono_literals;

class BindingCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client.logIn(loop));
  }
  std::size_t received(int uri) const {
    return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(),
                                                  [uri](const pb::ZProto& got) { return got.uri() == uri; }));
  }
  bool count(int uri, std::size_t wanted) {
    return loop.runUntil([&] { return received(uri) >= wanted; }, 5s);
  }
  // Asks for a binding code and gives the answer's result (-1 when none came).
  int askCode(const std::string& number) {
    const auto before = received(pb::ZProto_TypeImPhoneVerifyAck);
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeImPhoneVerifyReq);
    request.mutable_imphoneverifyreq()->set_phonenumber(number);
    request.mutable_imphoneverifyreq()->set_op(pb::ImPhoneVerifyReqOpBind);
    client.send(request);
    if (!count(pb::ZProto_TypeImPhoneVerifyAck, before + 1)) return -1;
    return client.last(pb::ZProto_TypeImPhoneVerifyAck)->imphoneverifyack().result();
  }
  int bind(const std::string& number, const std::string& code) {
    const auto before = received(pb::ZProto_TypeRegisterAck);
    pb::ZProto request;
    request.set_uri(pb::ZProto_TypeRegisterReq);
    request.mutable_registerreq()->set_mobile(number);
    request.mutable_registerreq()->set_verifytext(code);
    request.mutable_registerreq()->set_op(pb::RegisterReqOpBind);
    client.send(request);
    if (!count(pb::ZProto_TypeRegisterAck, before + 1)) return -1;
    return client.last(pb::ZProto_TypeRegisterAck)->registerack().result();
  }

  RunLoop loop{std::make_shared<ManualClock>()};
  bool bound_ = (loop.bindToCurrentThread(), true);
  std::shared_ptr<ManualClock> worldClock = std::make_shared<ManualClock>();
  ServicePeer peer{worldClock};
  BindingWorld world{peer, [] {
                       AccountScript script;
                       script.code = "1234";
                       script.codesPerWindow = 2;
                       return script;
                     }()};
  PeerClient client{loop, peer.listen("127.0.0.1", 0)};
};

TEST_F(BindingCodesTest, ABindingCarriesTheSmsCodeOrIsRefused) {
  ASSERT_EQ(askCode("13700000005"), 0);
  EXPECT_TRUE(peer.did("code for 13700000005 sent"));
  EXPECT_EQ(bind("13700000005", "9999"), pb::RegisterAckResult1);
  EXPECT_TRUE(peer.did("binding of 13700000005 refused: wrong code"));
  EXPECT_FALSE(peer.did("13700000005 bound to"));
  EXPECT_EQ(bind("13700000005", "1234"), 0);
  EXPECT_TRUE(peer.did("13700000005 bound to 10001"));
}

TEST_F(BindingCodesTest, ANumberGetsTwoCodesInThreeMinutes) {
  ASSERT_EQ(askCode("13700000006"), 0);
  worldClock->advance(2min);
  ASSERT_EQ(askCode("13700000006"), 0);
  EXPECT_EQ(askCode("13700000006"), pb::ImPhoneVerifyAckResultTooFrequent);
  EXPECT_TRUE(peer.did("code for 13700000006 refused: too frequent"));
  EXPECT_EQ(askCode("13700000007"), 0) << "another number is counted apart";
  // Three minutes after the first code, one is sent again.
  worldClock->advance(1min);
  EXPECT_EQ(askCode("13700000006"), 0);
  EXPECT_EQ(askCode("13700000006"), pb::ImPhoneVerifyAckResultTooFrequent);
}

}  // namespace
}  // namespace zorva::servicepeer
