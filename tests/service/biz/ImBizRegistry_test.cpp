#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

#include "protocol/recordings/ZSoc.pb.h"
#include "service/biz/BizNotificationRecipient.h"
#include "service/biz/ImBiz.h"
#include "tests/service/support/BizTestSupport.h"

namespace zorva {
namespace {

using testing::BizLoopTest;
using testing::RecordingListener;

// Answers each uri with a scripted result and number of records.
class ScriptedHandler : public ImReceivedPakHandlerPort {
 public:
  void resetFetchesAfterLogin(const std::string&) override {}  // no fetch flags here
  std::int32_t toHandler(const pb::ZProto& envelope, BizDataArray& data) override {
    if (envelope.uri() == throwsStd) throw std::runtime_error("bad field");
    if (envelope.uri() == throwsOther) throw 42;
    auto found = script.find(envelope.uri());
    if (found == script.end()) return 0;
    for (int i = 0; i < found->second.second; ++i) data.emplace_back(ImMsgNotification{});
    return found->second.first;
  }
  std::map<int, std::pair<int, int>> script;  // uri -> (result, records)
  int throwsStd = -1;
  int throwsOther = -1;
};

class RecordingSoc : public NoRecordingsClient {
 public:
  void processPack(const pb::ZSoc& envelope) override { packs.push_back(envelope.context()); }
  std::vector<std::string> packs;  // the envelopes' contexts
};

pb::ZProto envelopeOf(int uri) {
  pb::ZProto envelope;
  envelope.set_uri(static_cast<pb::ZProto_Type>(uri));
  return envelope;
}

class ImBizRegistryTest : public BizLoopTest {
 protected:
  ImBizRegistryTest() { biz->setIncomingHandler(handler); }

  void arrive(int uri) {
    biz->ProtocolPakArrived(envelopeOf(uri));
    drain();
  }
  NotificationTaskData taskOf(int uri) {
    NotificationTaskData task;
    task.uri = uri;
    task.pro = std::make_shared<pb::ZProto>(envelopeOf(uri));
    return task;
  }

  std::shared_ptr<ScriptedHandler> handler = std::make_shared<ScriptedHandler>();
};

TEST_F(ImBizRegistryTest, SecondRegistrationWidensTheSetAndKeepsOneRecipient) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {81});
  biz->addProtocolListener(listener, {138, 140, 138});
  EXPECT_EQ(biz->listenerCount(), 1u);
  arrive(138);
  arrive(81);
  arrive(139);
  ASSERT_EQ(listener->calls.size(), 2u);
  EXPECT_EQ(listener->calls[0].uri, 138);
  EXPECT_EQ(listener->calls[1].uri, 81);
}

TEST_F(ImBizRegistryTest, RemovedUriStillHeardInTheSameTurnButNotTheNext) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {185});
  biz->removeSomeListenProtocol(listener.get(), {185});
  biz->DispatchNotification(taskOf(185));
  EXPECT_EQ(listener->calls.size(), 1u);
  loop.runUntilIdle();
  biz->DispatchNotification(taskOf(185));
  EXPECT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(biz->listenerCount(), 1u) << "the recipient stays with an empty set";
}

TEST_F(ImBizRegistryTest, ListenerRemovedDuringDeliveryIsSkippedForTheRest) {
  auto first = std::make_shared<RecordingListener>();
  auto second = std::make_shared<RecordingListener>();
  biz->addProtocolListener(first, {55});
  biz->addProtocolListener(second, {55});
  first->onCall = [&](std::int32_t) { biz->removeListener(second.get()); };
  arrive(55);
  EXPECT_EQ(first->calls.size(), 1u);
  EXPECT_TRUE(second->calls.empty());
  EXPECT_EQ(biz->listenerCount(), 1u);
}

TEST_F(ImBizRegistryTest, ListenerRemovingItselfDuringDeliveryIsSafe) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {55});
  listener->onCall = [&](std::int32_t) { biz->removeListener(listener.get()); };
  arrive(55);
  arrive(55);
  EXPECT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(biz->listenerCount(), 0u);
}

// The three-value events reach every listener, whatever its uri set, with the dictionary or none.
TEST_F(ImBizRegistryTest, EventsWithAValueAndADictionaryReachEveryListener) {
  struct ThreeValueListener : RecordingListener {
    void serviceEventNotificationHandlerIntParam(std::int32_t code, std::int32_t value, const Value* dict) override {
      got.push_back({code, value, dict ? std::optional<Value>(*dict) : std::nullopt});
    }
    struct Got {
      std::int32_t code, value;
      std::optional<Value> dict;
    };
    std::vector<Got> got;
  };
  auto listening = std::make_shared<ThreeValueListener>();
  auto idle = std::make_shared<ThreeValueListener>();
  auto plain = std::make_shared<RecordingListener>();  // the empty handler of the interface
  biz->addProtocolListener(listening, {94});
  biz->addProtocolListener(idle, {185});
  biz->addProtocolListener(plain, {185});
  biz->removeSomeListenProtocol(idle.get(), {185});
  loop.runUntilIdle();
  biz->eventNotifyIntParam(BizEvent::kDisconnected, 7, Value{{"why", "gone"}});
  biz->eventNotifyIntParam(BizEvent::kRelogin, -1, std::nullopt);
  for (const auto* listener : {listening.get(), idle.get()}) {
    ASSERT_EQ(listener->got.size(), 2u);
    EXPECT_EQ(listener->got[0].code, BizEvent::kDisconnected);
    EXPECT_EQ(listener->got[0].value, 7);
    ASSERT_TRUE(listener->got[0].dict);
    EXPECT_EQ((*listener->got[0].dict)["why"], "gone");
    EXPECT_EQ(listener->got[1].value, -1);
    EXPECT_FALSE(listener->got[1].dict) << "no dictionary";
  }
  EXPECT_TRUE(plain->events.empty()) << "the one-value handler is another entry";

  biz->removeListener(idle.get());
  biz->eventNotifyIntParam(BizEvent::kDisconnected, 1, std::nullopt);
  EXPECT_EQ(idle->got.size(), 2u) << "a removed listener hears nothing more";
  EXPECT_EQ(listening->got.size(), 3u);
}

TEST(BizNotificationRecipientTest, TheUriSetAndTheListenerOfARecipient) {
  auto first = std::make_shared<RecordingListener>();
  auto second = std::make_shared<RecordingListener>();
  BizNotificationRecipient recipient(first);
  EXPECT_FALSE(recipient.IsListenAnyProtocol()) << "no set yet";
  recipient.addProtocol(94);
  EXPECT_TRUE(recipient.IsListenAnyProtocol());
  EXPECT_TRUE(recipient.isDelegate(first.get()));
  recipient.setDelegatetion(second);
  EXPECT_EQ(recipient.delegate(), second);
  EXPECT_TRUE(recipient.isDelegate(second.get()));
  EXPECT_FALSE(recipient.isDelegate(first.get()));
  recipient.dispatchEvent(3);
  EXPECT_EQ(second->events, std::vector<std::int32_t>{3});
  EXPECT_TRUE(first->events.empty());
}

TEST_F(ImBizRegistryTest, EventListenerRemovalKeepsAListenerThatStillListens) {
  auto listening = std::make_shared<RecordingListener>();
  auto idle = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listening, {94});
  biz->addProtocolListener(idle, {185});
  biz->removeSomeListenProtocol(idle.get(), {185});
  loop.runUntilIdle();
  biz->eventNotify(BizEvent::kDisconnected);
  EXPECT_EQ(idle->events, std::vector<std::int32_t>{BizEvent::kDisconnected}) << "events ignore the uri set";

  biz->removeEventListener(listening.get());
  biz->removeEventListener(idle.get());
  EXPECT_EQ(biz->listenerCount(), 1u);
  biz->eventNotify(BizEvent::kRelogin);
  arrive(94);
  EXPECT_EQ(listening->events.back(), BizEvent::kRelogin);
  EXPECT_EQ(listening->calls.size(), 1u);
  EXPECT_EQ(idle->events.size(), 1u);
}

TEST_F(ImBizRegistryTest, HandlerResultsDecideWhatListenersHear) {
  struct Case {
    int uri, result, records;
    bool heard;
  };
  const Case cases[] = {
      {55, -1, 3, false},  // the handler said no listener hears of it
      {62, 0, 0, false},   // a received message that added nothing
      {66, 0, 0, false},   // offline messages that added nothing
      {62, 0, 2, true},    // two new messages
      {55, 0, 0, true},    // other uris reach listeners also without records
  };
  for (const auto& c : cases) {
    auto listener = std::make_shared<RecordingListener>();
    biz->addProtocolListener(listener, {c.uri});
    handler->script[c.uri] = {c.result, c.records};
    arrive(c.uri);
    ASSERT_EQ(listener->calls.size(), c.heard ? 1u : 0u) << "uri " << c.uri << " result " << c.result;
    if (c.heard) {
      EXPECT_EQ(listener->calls[0].dataCount, static_cast<std::size_t>(c.records));
    }
    biz->removeListener(listener.get());
  }
}

TEST_F(ImBizRegistryTest, EnvelopesAreHandledOneAtATimeInArrivalOrder) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {55, 59, 94});
  for (int uri : {94, 55, 59, 55}) biz->ProtocolPakArrived(envelopeOf(uri));
  drain();
  std::vector<int> heard;
  for (const auto& call : listener->calls) heard.push_back(call.uri);
  EXPECT_EQ(heard, (std::vector<int>{94, 55, 59, 55}));
}

TEST_F(ImBizRegistryTest, AFailingHandlerLosesItsEnvelopeOnlyAndTheLinkStays) {
  handler->throwsStd = 55;
  handler->throwsOther = 59;
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {55, 59, 94});
  for (int uri : {94, 55, 59, 94}) biz->ProtocolPakArrived(envelopeOf(uri));
  drain();
  arrive(94);
  std::vector<int> heard;
  for (const auto& call : listener->calls) heard.push_back(call.uri);
  EXPECT_EQ(heard, (std::vector<int>{94, 94, 94}));
  EXPECT_EQ(net->logouts, 0);
  EXPECT_EQ(net->tcpResets, 0);
}

TEST_F(ImBizRegistryTest, RecordingsEnvelopesReachTheRecordingsDispatcherOnly) {
  auto soc = std::make_shared<RecordingSoc>();
  biz->setSocBiz(soc);
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {0, 280});
  pb::ZSoc envelope;
  envelope.set_uri(static_cast<pb::SocUri>(18));
  envelope.set_context("soc");
  biz->SocProtocolPakArrived(std::move(envelope));
  drain();
  EXPECT_EQ(soc->packs, std::vector<std::string>{"soc"});
  EXPECT_TRUE(listener->calls.empty());
}

TEST_F(ImBizRegistryTest, FollowUpWorkRunsBeforeListenersHear) {
  pb::ZProto ack = envelopeOf(pb::ZProto_TypeUpdateIgnorePushAck);
  ack.mutable_updateignorepushack()->set_result(pb::UpdateIgnorePushAck_Result_Result0);
  ack.mutable_updateignorepushack()->set_type(pb::IgnorePushType0);
  ack.mutable_updateignorepushack()->set_isignore(true);
  bool seenWhenHeard = false;
  auto listener = std::make_shared<RecordingListener>();
  listener->onCall = [&](std::int32_t) { seenWhenHeard = biz->isIgnoreImDetailPush; };
  biz->addProtocolListener(listener, {pb::ZProto_TypeUpdateIgnorePushAck});
  biz->ProtocolPakArrived(ack);
  drain();
  EXPECT_TRUE(seenWhenHeard);

  // Each IM login sends the last confirmed setting again, watched.
  pb::ZProto login = envelopeOf(pb::ZProto_TypeImLoginAck);
  login.mutable_imloginack()->set_result(pb::ImLoginAck_Result_Result0);
  biz->ProtocolPakArrived(login);
  drain();
  auto sent = net->sentOf(pb::ZProto_TypeUpdateIgnorePushReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].updateignorepushreq().isignore());
  EXPECT_TRUE(net->watched.back());
}

TEST_F(ImBizRegistryTest, TheIgnoreSettingIsKeptFromConfirmedAnswersOfTheInstantMessagingKind) {
  // An absent type reads 0 and an absent isIgnore reads false.
  struct Case {
    const char* name;
    bool before;
    std::optional<int> result;
    std::optional<int> type;
    std::optional<bool> isIgnore;
    bool after;
  };
  const Case cases[] = {
      {"confirmed ignore without type", false, 0, std::nullopt, true, true},
      {"confirmed ignore of type 0", false, 0, 0, true, true},
      {"confirmed without type or flag", true, 0, std::nullopt, std::nullopt, false},
      {"session push of type 1", false, 0, 1, true, false},
      {"refused without type", false, 1, std::nullopt, true, false},
      {"refused of type 0", true, 2, 0, false, true},
      {"answer without result", false, std::nullopt, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    biz->isIgnoreImDetailPush = c.before;
    pb::ZProto envelope = envelopeOf(pb::ZProto_TypeUpdateIgnorePushAck);
    auto* ack = envelope.mutable_updateignorepushack();
    if (c.result) ack->set_result(static_cast<pb::UpdateIgnorePushAck_Result>(*c.result));
    if (c.type) ack->set_type(static_cast<pb::IgnorePushType>(*c.type));
    if (c.isIgnore) ack->set_isignore(*c.isIgnore);
    biz->ProtocolPakArrived(envelope);
    drain();
    EXPECT_EQ(biz->isIgnoreImDetailPush.load(), c.after);
  }
}

TEST_F(ImBizRegistryTest, TheLastReferenceDroppedDuringADeliveryEndsTheObjectOnTheMainLoop) {
  auto listener = std::make_shared<RecordingListener>();
  std::weak_ptr<ImBiz> watch = biz;
  listener->onCall = [&](std::int32_t) { biz.reset(); };
  watch.lock()->addProtocolListener(listener, {55});
  watch.lock()->ProtocolPakArrived(envelopeOf(55));
  ASSERT_TRUE(loop.runUntil([&] { return watch.expired(); }, std::chrono::seconds(5)));
  EXPECT_EQ(listener->calls.size(), 1u);
  biz = std::make_shared<ImBiz>(loop, net);
}

TEST_F(ImBizRegistryTest, AListenerThatHasGoneIsNotCalled) {
  auto listener = std::make_shared<RecordingListener>();
  biz->addProtocolListener(listener, {55});
  listener.reset();
  arrive(55);
  biz->eventNotify(BizEvent::kRelogin);
  SUCCEED();
}

// The process's biz delivers on a run loop it does not own. Once that loop is gone (a test's loop,
// a thread's own loop) the biz is not handed out again: the next caller gets one on a live loop.
TEST(ImBizSharedTest, ABizWhoseRunLoopIsGoneIsNotHandedOutAgain) {
  RunLoop& threadLoop = RunLoop::current();
  RunLoop* const main = RunLoop::main();
  RunLoop::setMain(nullptr);
  ImBiz::reset();
  std::shared_ptr<ImBiz> first;
  {
    RunLoop loop;
    loop.bindToCurrentThread();
    first = ImBiz::shareImBiz();
    EXPECT_EQ(&first->mainLoop(), &loop);
    EXPECT_EQ(ImBiz::shareImBiz(), first) << "one biz while its loop lives";
  }
  {
    RunLoop next;
    next.bindToCurrentThread();
    const auto second = ImBiz::shareImBiz();
    EXPECT_NE(second, first);
    EXPECT_EQ(&second->mainLoop(), &next);
    second->addProtocolListener(std::make_shared<RecordingListener>(), {1});
    EXPECT_EQ(second->listenerCount(), 1u);
    ImBiz::reset();
  }
  {
    // A biz installed by its owner is watched the same way.
    auto loop = std::make_unique<RunLoop>();
    loop->bindToCurrentThread();
    const auto installed = std::make_shared<ImBiz>(*loop);
    ImBiz::setShared(installed);
    EXPECT_EQ(ImBiz::shareImBiz(), installed);
    loop.reset();
    RunLoop next;
    next.bindToCurrentThread();
    EXPECT_NE(ImBiz::shareImBiz(), installed);
    ImBiz::reset();
  }
  threadLoop.bindToCurrentThread();
  RunLoop::setMain(main);
}

}  // namespace
}  // namespace zorva
