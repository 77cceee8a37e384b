#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "tools/servicepeer/ServicePeer.h"

namespace zorva::servicepeer {

// What one world does on the service peer: its handlers by uri and its timers, all run on the
// peer's loop, one envelope or timer at a time, so a world's state needs no lock of its own when
// only they touch it. Nothing registered here runs once this object is gone: make it the world's
// last member, so it goes first, and let the world go before the peer.
//
//   class RoomWorld {
//    public:
//     explicit RoomWorld(ServicePeer& peer) : handlers_(peer) {
//       handlers_.on(pb::ZProto_TypeJoinSessionReq, [this](const pb::ZProto& request, SessionId from) {
//         handlers_.send(from, answerTo(request));
//       });
//       handlers_.every(std::chrono::seconds(5), [this] { handlers_.broadcast(nextLine()); });
//     }
//    private:
//     PeerHandlers handlers_;
//   };
//
// Every member is safe to call from any thread.
class PeerHandlers {
 public:
  using Task = std::function<void()>;

  explicit PeerHandlers(ServicePeer& peer) : peer_(peer) {}
  ~PeerHandlers();
  // Stops every handler and timer (waiting for one under way); an owner calls it before letting go
  // of the object when its handlers read the owner's pointer to it.
  void close();
  PeerHandlers(const PeerHandlers&) = delete;
  PeerHandlers& operator=(const PeerHandlers&) = delete;

  // Each envelope of the uri the peer receives, once, after the peer's own answer to it; handlers
  // of one uri run in the order they were registered.
  void on(int uri, EnvelopeHandler handler) { peer_.addReceivedHandler(uri, this, std::move(handler)); }
  // Each envelope of the uri the peer sends to a link, the world's own included, right after it is
  // written: for a world that follows another's answers (the IM login after a successful login).
  void onSent(int uri, EnvelopeHandler handler) { peer_.addSentHandler(uri, this, std::move(handler)); }
  // Each link that closes.
  void onClosed(ClosedHandler handler) { peer_.addClosedHandler(this, std::move(handler)); }

  // Timers on the peer's loop, read from the peer's clock (with a ManualClock they fire when the
  // test moves it and calls ServicePeer::settle).
  void after(Duration delay, Task task);
  // Repeats every period until invalidated, cancelTimers() or the end of this object.
  std::shared_ptr<Timer> every(Duration period, Task task);
  // Drops every pending after() and stops every every() timer of this world.
  void cancelTimers();
  // Runs the task on the peer's loop and waits for it (reads or changes the world's state from
  // another thread); inline when already there.
  void perform(const Task& task) { peer_.loop().perform(task, true); }

  // Answers one link; tells every link.
  void send(SessionId session, const pb::ZProto& envelope) { peer_.send(session, envelope); }
  void broadcast(const pb::ZProto& envelope) { peer_.sendEnvelope(envelope); }

  // Notes what the world did in the peer's record of deeds.
  void record(std::string line) { peer_.recordDeed(std::move(line)); }

  ServicePeer& peer() { return peer_; }
  const std::shared_ptr<Clock>& clock() const { return peer_.clock(); }

 private:
  ServicePeer& peer_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace zorva::servicepeer
