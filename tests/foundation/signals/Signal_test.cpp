#include "foundation/signals/Signal.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/signals/QSigSlot.h"
#include "foundation/signals/SignalKinds.h"
#include "foundation/signals/SignalTimeout.h"
#include "tests/foundation/signals/SignalTestSupport.h"

namespace zorva {
namespace {

using test::Listener;
using Calls = std::vector<std::string>;

class SignalTest : public test::RunLoopFixture {
 protected:
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<Listener> other = std::make_shared<Listener>();
};

TEST_F(SignalTest, EmitWithoutConnectionsQueuesNothing) {
  Signal<> signal("signalEmpty");
  signal.emit();
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(SignalTest, DeliversOnALaterTurnInEmitOrder) {
  Signal<std::string> signal("signalText");
  signal.connect(listener, &Listener::onText);
  signal.emit("one");
  signal.emit("two");
  EXPECT_TRUE(listener->calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, (Calls{"text:one", "text:two"}));
}

TEST_F(SignalTest, ConnectingAPairTwiceKeepsOne) {
  Signal<> signal;
  signal.connect(listener, &Listener::onA);
  signal.connect(listener.get(), &Listener::onA);
  signal.connect(listener, &Listener::onB);
  EXPECT_EQ(signal.connectionCount(), 2u);
  signal.emit();
  loop.runUntilIdle();
  std::sort(listener->calls.begin(), listener->calls.end());
  EXPECT_EQ(listener->calls, (Calls{"a", "b"}));
}

TEST_F(SignalTest, DisconnectDropsThatPairsPendingDeliveries) {
  Signal<> first;
  Signal<> second;
  first.connect(listener, &Listener::onA);
  first.connect(listener, &Listener::onB);
  second.connect(listener, &Listener::onA);
  first.connect(other, &Listener::onA);
  first.emit();
  second.emit();
  first.disconnect(listener.get(), &Listener::onA);
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, Calls{"b"});  // onA is dropped from both signals
  EXPECT_EQ(other->calls, Calls{"a"});
  EXPECT_EQ(first.connectionCount(), 2u);
  EXPECT_EQ(second.connectionCount(), 1u);
}

TEST_F(SignalTest, DisconnectAllDropsEveryPendingDeliveryToTheTarget) {
  Signal<> first;
  Signal<std::string> second;
  QSignal_t<std::string, int> structSignal{};
  first.connect(listener, &Listener::onA);
  second.connect(listener, &Listener::onText);
  QSigSlot::Connect(&structSignal, listener, &Listener::onPair);
  first.connect(other, &Listener::onA);
  first.emit();
  second.emit("x");
  QSigSlot::Emit(&structSignal, "y", 1);
  loop.performAfter(std::chrono::seconds(1), [this] { listener->calls.push_back("delayed"); }, listener.get(), "later");
  first.disconnectAll(listener.get());
  advance(std::chrono::seconds(2));
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_EQ(other->calls, Calls{"a"});
  EXPECT_EQ(first.connectionCount(), 1u);
  EXPECT_EQ(second.connectionCount(), 1u);  // only this signal's connections go
}

TEST_F(SignalTest, DeliveriesOutliveTheSignal) {
  auto signal = std::make_unique<Signal<std::string>>("signalOwned");
  signal->connect(listener, &Listener::onText);
  signal->emit("after");
  signal.reset();
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, Calls{"text:after"});
}

TEST_F(SignalTest, ConnectionsDoNotKeepTargetsAlive) {
  Signal<> signal;
  std::weak_ptr<Listener> watch = listener;
  signal.connect(listener, &Listener::onA);
  signal.emit();
  listener.reset();
  EXPECT_TRUE(watch.expired());
  loop.runUntilIdle();  // the delivery to the destroyed target is dropped (ASan would catch a call)
  signal.emit();
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(SignalTest, ArgumentsArriveInParameterOrder) {
  Signal<std::string, int> signal;
  signal.connect(listener, &Listener::onPair);
  signal.emit("first", 2);
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, Calls{"first,2"});
}

TEST_F(SignalTest, KindsHaveOneSharedInstance) {
  EXPECT_EQ(&SignalNewTextFromServer::defaultInstance(), &SignalNewTextFromServer::defaultInstance());
  EXPECT_NE(static_cast<void*>(&SignalNewTextFromServer::defaultInstance()),
            static_cast<void*>(&SignalTimeout::defaultInstance()));
  SignalNewTextFromServer::defaultInstance().connect(listener, &Listener::onText);
  SignalNewTextFromServer::defaultInstance().emit("shared");
  loop.runUntilIdle();
  EXPECT_EQ(listener->calls, Calls{"text:shared"});
  SignalNewTextFromServer::defaultInstance().disconnectAll(listener.get());
  EXPECT_EQ(SignalNewTextFromServer::defaultInstance().connectionCount(), 0u);
}

// The kinds nothing emits yet still deliver their arguments, in order, through their shared
// instance.
class ProfileListener : public std::enable_shared_from_this<ProfileListener> {
 public:
  void onBirthday(const std::string& birthday) { calls.push_back("birthday:" + birthday); }
  void onPlace(const std::int32_t& province, const std::int32_t& city) {
    calls.push_back("place:" + std::to_string(province) + "/" + std::to_string(city));
  }
  Calls calls;
};

TEST_F(SignalTest, TheProfileKindsDeliverTheirArgumentsInOrder) {
  auto profile = std::make_shared<ProfileListener>();
  SignalNewBirthdayWasSet::defaultInstance().connect(profile, &ProfileListener::onBirthday);
  SignalLocationWasSet::defaultInstance().connect(profile, &ProfileListener::onPlace);
  SignalNewBirthdayWasSet::defaultInstance().emit("19900521");
  SignalLocationWasSet::defaultInstance().emit(11, 1101);
  EXPECT_TRUE(profile->calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(profile->calls, (Calls{"birthday:19900521", "place:11/1101"}));
  SignalNewBirthdayWasSet::defaultInstance().disconnectAll(profile.get());
  SignalLocationWasSet::defaultInstance().disconnectAll(profile.get());
  EXPECT_EQ(SignalNewBirthdayWasSet::defaultInstance().connectionCount(), 0u);
  EXPECT_EQ(SignalLocationWasSet::defaultInstance().connectionCount(), 0u);
}

// The views' event kinds: each has its own shared instance and delivers its arguments, in order,
// to what is connected to that instance only.
class ViewEventListener : public std::enable_shared_from_this<ViewEventListener> {
 public:
  void addAlbum() { calls.push_back("addAlbum"); }
  void back() { calls.push_back("back"); }
  void canceled() { calls.push_back("canceled"); }
  void remain(const std::int32_t& seconds) { calls.push_back("remain:" + std::to_string(seconds)); }
  void soc(const std::int32_t& tag) { calls.push_back("soc:" + std::to_string(tag)); }
  void image(const std::string& address, const std::string& file) { calls.push_back("image:" + address + ">" + file); }
  Calls calls;
};

TEST_F(SignalTest, TheViewEventKindsDeliverOnTheirOwnSharedInstances) {
  auto views = std::make_shared<ViewEventListener>();
  const std::vector<const void*> instances = {
      &SignalAddAlbumButtonClicked::defaultInstance(), &SignalBackButtonClicked::defaultInstance(),
      &SignalCanceled::defaultInstance(),              &SignalRemainTimeChanged::defaultInstance(),
      &SignalSocButtonClicked::defaultInstance(),      &SignalImageFetched::defaultInstance()};
  EXPECT_EQ(std::set<const void*>(instances.begin(), instances.end()).size(), instances.size());
  SignalAddAlbumButtonClicked::defaultInstance().connect(views, &ViewEventListener::addAlbum);
  SignalBackButtonClicked::defaultInstance().connect(views, &ViewEventListener::back);
  SignalCanceled::defaultInstance().connect(views, &ViewEventListener::canceled);
  SignalRemainTimeChanged::defaultInstance().connect(views, &ViewEventListener::remain);
  SignalSocButtonClicked::defaultInstance().connect(views, &ViewEventListener::soc);
  SignalImageFetched::defaultInstance().connect(views, &ViewEventListener::image);
  // An owned instance of a kind is another signal.
  SignalCanceled owned("signalCanceled");
  owned.emit();
  SignalImageFetched::defaultInstance().emit("http://p/1.jpg", "/tmp/1.jpg");
  SignalSocButtonClicked::defaultInstance().emit(7);
  SignalRemainTimeChanged::defaultInstance().emit(30);
  SignalCanceled::defaultInstance().emit();
  SignalBackButtonClicked::defaultInstance().emit();
  SignalAddAlbumButtonClicked::defaultInstance().emit();
  EXPECT_TRUE(views->calls.empty());
  loop.runUntilIdle();
  EXPECT_EQ(views->calls,
            (Calls{"image:http://p/1.jpg>/tmp/1.jpg", "soc:7", "remain:30", "canceled", "back", "addAlbum"}));
  SignalAddAlbumButtonClicked::defaultInstance().disconnectAll(views.get());
  SignalBackButtonClicked::defaultInstance().disconnectAll(views.get());
  SignalCanceled::defaultInstance().disconnectAll(views.get());
  SignalRemainTimeChanged::defaultInstance().disconnectAll(views.get());
  SignalSocButtonClicked::defaultInstance().disconnectAll(views.get());
  SignalImageFetched::defaultInstance().disconnectAll(views.get());
}

}  // namespace
}  // namespace zorva
