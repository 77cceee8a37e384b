#include "service/incoming/ChannelSignalKinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"

namespace zorva {
namespace {

class ChannelListener : public std::enable_shared_from_this<ChannelListener> {
 public:
  void detail(const pb::SubSessionDetailAck& ack) {
    calls.push_back("detail:" + std::to_string(ack.sessiondetail().sid()));
  }
  void changed(const pb::SubSessionDetailChanged& notice) {
    calls.push_back("changed:" + std::to_string(notice.sessiondetail().sid()));
  }
  void names(const pb::SubSessionNamesAck& ack) {
    calls.push_back("names:" + ack.sessionnames(0).sessionname());
  }
  void userInfo(const std::int32_t& result, const pb::SessionUserInfoAck& ack) {
    calls.push_back("users:" + std::to_string(result) + "/" + std::to_string(ack.userinfolist_size()));
  }
  void micQueue() { calls.push_back("micQueue"); }
  void subSession() { calls.push_back("subSession"); }
  std::vector<std::string> calls;
};

// Each channel kind has its own shared instance and delivers the answer it carries, on a later turn
// of the loop, in emit order.
TEST(ChannelSignalKindsTest, EachKindDeliversItsAnswerOnItsOwnSharedInstance) {
  RunLoop loop(std::make_shared<ManualClock>());
  loop.bindToCurrentThread();
  auto listener = std::make_shared<ChannelListener>();
  const std::vector<const void*> instances = {
      &SignalSubsessionDetailAck::defaultInstance(), &SignalSubsessionDetailChanged::defaultInstance(),
      &SignalSubsessionNamesAck::defaultInstance(),  &SignalSessionUserInfoAck::defaultInstance(),
      &SignalMicQueueDataChanged::defaultInstance(), &SignalSubSessionChanged::defaultInstance()};
  EXPECT_EQ(std::set<const void*>(instances.begin(), instances.end()).size(), instances.size());
  SignalSubsessionDetailAck::defaultInstance().connect(listener, &ChannelListener::detail);
  SignalSubsessionDetailChanged::defaultInstance().connect(listener, &ChannelListener::changed);
  SignalSubsessionNamesAck::defaultInstance().connect(listener, &ChannelListener::names);
  SignalSessionUserInfoAck::defaultInstance().connect(listener, &ChannelListener::userInfo);
  SignalMicQueueDataChanged::defaultInstance().connect(listener, &ChannelListener::micQueue);
  SignalSubSessionChanged::defaultInstance().connect(listener, &ChannelListener::subSession);

  pb::SubSessionDetailAck detail;
  detail.mutable_sessiondetail()->set_sid(501);
  pb::SubSessionDetailChanged changed;
  changed.mutable_sessiondetail()->set_sid(502);
  pb::SubSessionNamesAck names;
  names.add_sessionnames()->set_sessionname("大厅");
  pb::SessionUserInfoAck users;
  users.add_userinfolist();
  users.add_userinfolist();
  SignalSubSessionChanged::defaultInstance().emit();
  SignalSessionUserInfoAck::defaultInstance().emit(0, users);
  SignalSubsessionNamesAck::defaultInstance().emit(names);
  SignalSubsessionDetailChanged::defaultInstance().emit(changed);
  SignalSubsessionDetailAck::defaultInstance().emit(detail);
  SignalMicQueueDataChanged::defaultInstance().emit();
  EXPECT_TRUE(listener->calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"subSession", "users:0/2", "names:大厅", "changed:502",
                                                       "detail:501", "micQueue"}));

  SignalSubsessionDetailAck::defaultInstance().disconnectAll(listener.get());
  SignalSubsessionDetailChanged::defaultInstance().disconnectAll(listener.get());
  SignalSubsessionNamesAck::defaultInstance().disconnectAll(listener.get());
  SignalSessionUserInfoAck::defaultInstance().disconnectAll(listener.get());
  SignalMicQueueDataChanged::defaultInstance().disconnectAll(listener.get());
  SignalSubSessionChanged::defaultInstance().disconnectAll(listener.get());
}

}  // namespace
}  // namespace zorva
