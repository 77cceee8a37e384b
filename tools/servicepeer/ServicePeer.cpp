#include "tools/servicepeer/ServicePeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>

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

ServicePeer::ServicePeer() {
  thread_ = std::thread([this] {
    auto guard = asio::make_work_guard(io_);
    io_.run();
  });
}

ServicePeer::~ServicePeer() {
  runOnPeer([this] {
    for (auto& listener : listeners_) {
      asio::error_code ignored;
      listener->acceptor.close(ignored);
    }
    for (auto& weak : sessions_) {
      if (auto session = weak.lock()) session->close();
    }
  });
  io_.stop();
  thread_.join();
  for (const int fd : blackholeFds_) ::close(fd);
}

template <class F>
void ServicePeer::runOnPeer(F&& task) {
  std::promise<void> done;
  asio::post(io_, [&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
}

std::uint16_t ServicePeer::listen(const std::string& address, std::uint16_t port, PeerBehaviour behaviour) {
  auto listener = std::make_shared<Listener>(io_);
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
    auto session = std::make_shared<PeerSession>(std::move(socket), *this, override_ ? *override_ : listener->behaviour);
    {
      std::lock_guard lock(mutex_);
      ++accepted_;
    }
    sessions_.push_back(session);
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
    for (auto& weak : sessions_) {
      if (auto session = weak.lock()) session->sendEnvelope(envelope, compress);
    }
  });
}

void ServicePeer::sendHeartbeatRequest(std::optional<std::string> challenge, bool needFastResponse) {
  runOnPeer([&] {
    for (auto& weak : sessions_) {
      if (auto session = weak.lock()) session->sendHeartbeatRequest(challenge, needFastResponse);
    }
  });
}

void ServicePeer::sendRaw(const std::string& plain) {
  runOnPeer([&] {
    for (auto& weak : sessions_) {
      if (auto session = weak.lock()) session->sendRaw(plain);
    }
  });
}

void ServicePeer::closeAll() {
  runOnPeer([&] {
    for (auto& weak : sessions_) {
      if (auto session = weak.lock()) session->close();
    }
    sessions_.clear();
  });
}

void ServicePeer::recordEnvelope(const pb::ZProto& envelope) {
  std::lock_guard lock(mutex_);
  received_.push_back(envelope);
}

void ServicePeer::recordReady() {
  std::lock_guard lock(mutex_);
  ++ready_;
}

void ServicePeer::checkAnswer(const std::string& challenge, const std::string& response) {
  const auto expected = HeartbeatKey::answerChallenge(challenge);
  std::lock_guard lock(mutex_);
  if (expected && *expected == response) {
    ++verified_;
  } else {
    ++wrong_;
  }
}

void ServicePeer::recordTunnelRequest(const std::string& request) {
  std::lock_guard lock(mutex_);
  tunnelRequests_.push_back(request);
}

std::vector<std::string> ServicePeer::tunnelRequests() const {
  std::lock_guard lock(mutex_);
  return tunnelRequests_;
}

void ServicePeer::recordSecret(const std::string& secret) {
  std::lock_guard lock(mutex_);
  secrets_.push_back(secret);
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
  return received_;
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

bool ServicePeer::waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() >= deadline) return predicate();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace zorva::servicepeer
