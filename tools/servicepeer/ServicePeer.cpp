#include "tools/servicepeer/ServicePeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>

#include "service/link/HeartbeatKey.h"
#include "tools/servicepeer/PeerSession.h"

namespace zorva::servicepeer {

struct ServicePeer::Listener {
  explicit Listener(asio::io_context& io) : acceptor(io) {}
  asio::ip::tcp::acceptor acceptor;
  PeerBehaviour behaviour;
};

namespace {

std::uint16_t boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

int listeningSocket(const std::string& address, std::uint16_t port, int backlog) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where)) != 0 || (backlog >= 0 && ::listen(fd, backlog) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A non-blocking connect that completes within the wait; the socket stays open when it does.
int connectWithin(const std::string& address, std::uint16_t port, int waitMs, bool& completed) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &where.sin_addr);
  ::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where));
  pollfd p{fd, POLLOUT, 0};
  completed = ::poll(&p, 1, waitMs) == 1;
  return fd;
}

}  // namespace

ServicePeer::ServicePeer(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
  std::promise<void> made;
  thread_ = std::thread([this, &made] {
    loop_ = std::make_unique<RunLoop>(clock_);
    made.set_value();
    loop_->run();
    // What is left on the loop's sockets goes with it, on this thread, once the destructor's
    // stop has returned (it still reads the loop's state).
    stopCalled_.get_future().wait();
    loop_.reset();
  });
  made.get_future().wait();
  ::pthread_setname_np(thread_.native_handle(), "service-peer");
}

ServicePeer::~ServicePeer() {
  runOnPeer([this] {
    for (auto& listener : listeners_) {
      asio::error_code ignored;
      listener->acceptor.close(ignored);
    }
    listeners_.clear();
    const auto open = sessions_;
    for (const auto& [id, session] : open) session->close();
    sessions_.clear();
  });
  loop_->stop();
  stopCalled_.set_value();
  thread_.join();
  for (const int fd : blackholeFds_) ::close(fd);
}

template <class F>
void ServicePeer::runOnPeer(F&& task) {
  // Inline on the loop's thread (a handler sending), otherwise queued and waited for.
  loop_->perform([&] { task(); }, true);
}

void ServicePeer::settle() {
  // Queued behind everything already due now: timers due at this very reading come first.
  std::promise<void> done;
  loop_->performAfter(Duration::zero(), [&] { done.set_value(); });
  done.get_future().wait();
}

std::uint16_t ServicePeer::listen(const std::string& address, std::uint16_t port, PeerBehaviour behaviour) {
  auto listener = std::make_shared<Listener>(loop_->io());
  listener->behaviour = std::move(behaviour);
  asio::error_code error;
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address, error), port);
  if (error) return 0;
  listener->acceptor.open(endpoint.protocol(), error);
  if (!error) listener->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) listener->acceptor.bind(endpoint, error);
  if (!error) listener->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return 0;
  const std::uint16_t bound = listener->acceptor.local_endpoint().port();
  runOnPeer([&] {
    listeners_.push_back(listener);
    accept(listener);
  });
  return bound;
}

void ServicePeer::setBehaviour(const PeerBehaviour& behaviour) {
  runOnPeer([&] { override_ = behaviour; });
}

void ServicePeer::accept(const std::shared_ptr<Listener>& listener) {
  listener->acceptor.async_accept([this, listener](const asio::error_code& error, asio::ip::tcp::socket socket) {
    if (error) return;
    const SessionId id = nextSession_++;
    auto session = std::make_shared<PeerSession>(std::move(socket), *this, id, override_ ? *override_ : listener->behaviour);
    {
      std::lock_guard lock(mutex_);
      ++accepted_;
    }
    changed();
    sessions_.emplace(id, session);
    session->start();
    accept(listener);
  });
}

std::uint16_t ServicePeer::openBlackhole(const std::string& address, std::uint16_t port) {
  const int fd = listeningSocket(address, port, 0);
  if (fd < 0) return 0;
  port = boundPort(fd);
  std::lock_guard lock(mutex_);
  blackholeFds_.push_back(fd);
  // Fill the accept queue until a connect no longer completes.
  for (int k = 0; k < 16; ++k) {
    bool completed = false;
    const int filler = connectWithin(address, port, 200, completed);
    if (!completed) {
      ::close(filler);
      break;
    }
    blackholeFds_.push_back(filler);
  }
  return port;
}

std::uint16_t ServicePeer::refusingPort(const std::string& address) {
  const int fd = listeningSocket(address, 0, -1);
  if (fd < 0) return 0;
  const std::uint16_t port = boundPort(fd);
  ::close(fd);
  return port;
}

void ServicePeer::sendEnvelope(const pb::ZProto& envelope, bool compress) {
  runOnPeer([&] {
    // A copy: a handler of what is sent may close a link on the way.
    const auto open = sessions_;
    for (const auto& [id, session] : open) session->sendEnvelope(envelope, compress);
  });
}

void ServicePeer::send(SessionId session, const pb::ZProto& envelope, bool compress) {
  runOnPeer([&] {
    if (const auto found = sessions_.find(session); found != sessions_.end()) {
      const auto link = found->second;
      link->sendEnvelope(envelope, compress);
    }
  });
}

void ServicePeer::sendHeartbeatRequest(std::optional<std::string> challenge, bool needFastResponse) {
  runOnPeer([&] {
    for (const auto& [id, session] : sessions_) session->sendHeartbeatRequest(challenge, needFastResponse);
  });
}

void ServicePeer::sendRaw(const std::string& plain) {
  runOnPeer([&] {
    for (const auto& [id, session] : sessions_) session->sendRaw(plain);
  });
}

void ServicePeer::closeAll() {
  runOnPeer([&] {
    const auto open = sessions_;
    for (const auto& [id, session] : open) session->close();
    sessions_.clear();
  });
  changed();
}

std::vector<SessionId> ServicePeer::sessions() const {
  std::vector<SessionId> ids;
  const_cast<ServicePeer*>(this)->runOnPeer([&] {
    for (const auto& [id, session] : sessions_) {
      if (session->ready()) ids.push_back(id);
    }
  });
  return ids;
}

std::uint32_t ServicePeer::uidOf(SessionId session) const {
  std::uint32_t uid = 0;
  const_cast<ServicePeer*>(this)->runOnPeer([&] {
    if (const auto found = sessions_.find(session); found != sessions_.end()) uid = found->second->uid();
  });
  return uid;
}

std::vector<SessionId> ServicePeer::sessionsOf(std::uint32_t uid) const {
  std::vector<SessionId> ids;
  const_cast<ServicePeer*>(this)->runOnPeer([&] {
    for (const auto& [id, session] : sessions_) {
      if (uid != 0 && session->uid() == uid) ids.push_back(id);
    }
  });
  return ids;
}

void ServicePeer::addReceivedHandler(int uri, const void* owner, EnvelopeHandler handler) {
  runOnPeer([&] {
    receivedHandlers_[uri].push_back(std::make_shared<Registered<EnvelopeHandler>>(Registered<EnvelopeHandler>{owner, std::move(handler)}));
  });
}

void ServicePeer::addSentHandler(int uri, const void* owner, EnvelopeHandler handler) {
  runOnPeer([&] {
    sentHandlers_[uri].push_back(std::make_shared<Registered<EnvelopeHandler>>(Registered<EnvelopeHandler>{owner, std::move(handler)}));
  });
}

void ServicePeer::addClosedHandler(const void* owner, ClosedHandler handler) {
  runOnPeer([&] { closedHandlers_.push_back(std::make_shared<Registered<ClosedHandler>>(Registered<ClosedHandler>{owner, std::move(handler)})); });
}

void ServicePeer::removeHandlers(const void* owner) {
  runOnPeer([&] {
    // Marked as well as dropped: a dispatch under way holds its own list and skips them.
    const auto drop = [owner](auto& list) {
      std::erase_if(list, [owner](const auto& registered) {
        if (registered->owner != owner) return false;
        registered->removed = true;
        return true;
      });
    };
    for (auto& [uri, list] : receivedHandlers_) drop(list);
    for (auto& [uri, list] : sentHandlers_) drop(list);
    drop(closedHandlers_);
  });
}

void ServicePeer::dispatch(const Handlers& handlers, const pb::ZProto& envelope, SessionId session) {
  const auto found = handlers.find(envelope.uri());
  if (found == handlers.end()) return;
  // A copy: a handler may register or remove handlers, or send and so dispatch again.
  const auto list = found->second;
  for (const auto& registered : list) {
    if (!registered->removed) registered->handler(envelope, session);
  }
}

void ServicePeer::dispatchReceived(const pb::ZProto& envelope, SessionId session) {
  dispatch(receivedHandlers_, envelope, session);
}

void ServicePeer::dispatchSent(const pb::ZProto& envelope, SessionId session) {
  dispatch(sentHandlers_, envelope, session);
  changed();  // a login answer names the link's uid
}

void ServicePeer::dispatchClosed(SessionId session) {
  if (sessions_.erase(session) == 0) return;
  changed();
  const auto list = closedHandlers_;
  for (const auto& registered : list) {
    if (!registered->removed) registered->handler(session);
  }
}

void ServicePeer::recordEnvelope(const pb::ZProto& envelope) {
  {
    std::lock_guard lock(mutex_);
    received_.push_back(envelope);
    if (keepReceived_ && received_.size() > *keepReceived_) received_.pop_front();
  }
  changed();
}

void ServicePeer::recordDeed(std::string line) {
  {
    std::lock_guard lock(mutex_);
    deeds_.push_back(std::move(line));
  }
  changed();
}

std::vector<std::string> ServicePeer::deeds() const {
  std::lock_guard lock(mutex_);
  return deeds_;
}

bool ServicePeer::did(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : deeds_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void ServicePeer::recordReady() {
  {
    std::lock_guard lock(mutex_);
    ++ready_;
  }
  changed();
}

void ServicePeer::checkAnswer(const std::string& challenge, const std::string& response) {
  const auto expected = HeartbeatKey::answerChallenge(challenge);
  {
    std::lock_guard lock(mutex_);
    if (expected && *expected == response) {
      ++verified_;
    } else {
      ++wrong_;
    }
  }
  changed();
}

void ServicePeer::recordTunnelRequest(const std::string& request) {
  {
    std::lock_guard lock(mutex_);
    tunnelRequests_.push_back(request);
  }
  changed();
}

std::vector<std::string> ServicePeer::tunnelRequests() const {
  std::lock_guard lock(mutex_);
  return tunnelRequests_;
}

void ServicePeer::recordSecret(const std::string& secret) {
  {
    std::lock_guard lock(mutex_);
    secrets_.push_back(secret);
  }
  changed();
}

std::vector<std::string> ServicePeer::issuedSecrets() const {
  std::lock_guard lock(mutex_);
  return secrets_;
}

std::size_t ServicePeer::acceptedCount() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::size_t ServicePeer::readyCount() const {
  std::lock_guard lock(mutex_);
  return ready_;
}

std::vector<pb::ZProto> ServicePeer::received() const {
  std::lock_guard lock(mutex_);
  return {received_.begin(), received_.end()};
}

void ServicePeer::keepLatestReceived(std::size_t count) {
  std::lock_guard lock(mutex_);
  keepReceived_ = count;
  while (received_.size() > count) received_.pop_front();
}

std::size_t ServicePeer::receivedCount(int uri) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& envelope : received_) count += envelope.uri() == uri ? 1 : 0;
  return count;
}

int ServicePeer::verifiedAnswers() const {
  std::lock_guard lock(mutex_);
  return verified_;
}

int ServicePeer::wrongAnswers() const {
  std::lock_guard lock(mutex_);
  return wrong_;
}

namespace {

// What any peer of the process records: waitFor looks again at each change.
struct PeerChanges {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t generation = 0;
};

PeerChanges& peerChanges() {
  static PeerChanges changes;
  return changes;
}

}  // namespace

namespace {

struct SentUris {
  std::mutex mutex;
  std::set<int> uris;
};

SentUris& processSentUris() {
  static SentUris sent;
  return sent;
}

}  // namespace

std::set<int> ServicePeer::sentUris() {
  auto& sent = processSentUris();
  std::lock_guard lock(sent.mutex);
  return sent.uris;
}

void ServicePeer::noteSent(int uri) {
  auto& sent = processSentUris();
  std::lock_guard lock(sent.mutex);
  sent.uris.insert(uri);
}

void ServicePeer::changed() {
  PeerChanges& changes = peerChanges();
  {
    std::lock_guard lock(changes.mutex);
    ++changes.generation;
  }
  changes.changed.notify_all();
}

bool ServicePeer::waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  PeerChanges& changes = peerChanges();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The generation is read before the predicate runs, so a change meanwhile ends the next wait at
    // once; the predicate runs unlocked, as it may wait for a peer's loop that is recording a change.
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(changes.mutex);
      seen = changes.generation;
    }
    if (predicate()) return true;
    std::unique_lock lock(changes.mutex);
    if (!changes.changed.wait_until(lock, deadline, [&] { return changes.generation != seen; })) {
      lock.unlock();
      return predicate();
    }
  }
}

}  // namespace zorva::servicepeer
