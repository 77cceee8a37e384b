#include "platform/ui/qt/QtSession.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <glib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/RunLoop.h"

namespace zorva::ui {

namespace {

// Watches GLib's file descriptors and time-out for one run loop.
class GlibJoin {
 public:
  std::function<void()> observer;

  explicit GlibJoin(RunLoop& loop)
      : loop_(loop), context_(g_main_context_default()), epoll_(loop.io()), timer_(loop.io()) {}

  bool open(std::string& error) {
    if (!g_main_context_acquire(context_)) {
      error = "GLib's main context is owned by another thread";
      return false;
    }
    acquired_ = true;
    const int fd = ::epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) {
      error = std::string("cannot create an epoll descriptor: ") + std::strerror(errno);
      return false;
    }
    epoll_.assign(fd);
    loop_.setWaitHooks({[this] { beforeWait(); }, [this] { afterWait(); }});
    return true;
  }

  ~GlibJoin() {
    loop_.setWaitHooks({});
    std::error_code ignored;
    timer_.cancel();
    epoll_.close(ignored);
    if (acquired_) g_main_context_release(context_);
  }

 private:
  void beforeWait() {
    if (observer) observer();
    if (prepared_) return;
    ready_ = g_main_context_prepare(context_, &priority_) != FALSE;
    gint timeout = -1;
    for (;;) {
      const gint needed = g_main_context_query(context_, priority_, &timeout, fds_.data(), gint(fds_.size()));
      if (needed <= gint(fds_.size())) {
        fds_.resize(std::size_t(needed));
        break;
      }
      fds_.resize(std::size_t(needed));
    }
    prepared_ = true;
    watch();
    if (ready_) timeout = 0;
    if (timeout >= 0) {
      const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
      // A pending wait that ends no later is kept: re-arming would cancel it and cost a turn.
      if (!timerArmed_ || timer_.expiry() > due) {
        timer_.expires_at(due);
        timerArmed_ = true;
        // An aborted wait was replaced or belongs to a join being destroyed: it touches nothing.
        timer_.async_wait([this](const std::error_code& e) {
          if (e != asio::error::operation_aborted) timerArmed_ = false;
        });
      }
    }
    if (!epollArmed_) {
      epollArmed_ = true;
      epoll_.async_wait(asio::posix::descriptor_base::wait_read, [this](const std::error_code& e) {
        if (e != asio::error::operation_aborted) epollArmed_ = false;
      });
    }
  }

  void afterWait() {
    if (!prepared_) return;
    prepared_ = false;
    if (!fds_.empty()) g_poll(fds_.data(), guint(fds_.size()), 0);
    if (g_main_context_check(context_, priority_, fds_.data(), gint(fds_.size()))) g_main_context_dispatch(context_);
    // No Qt event loop runs, so objects Qt deletes later (deleteLater) would wait for one forever,
    // and while they wait Qt's posted-event source reports work at every turn, which starves its
    // idle-priority timers (repaint requests among them). They are deleted here, as a loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Brings the epoll set in line with the descriptors GLib asked for this turn.
  void watch() {
    std::map<int, std::uint32_t> wanted;
    for (const GPollFD& fd : fds_) {
      std::uint32_t events = 0;
      if (fd.events & G_IO_IN) events |= EPOLLIN;
      if (fd.events & G_IO_OUT) events |= EPOLLOUT;
      if (fd.events & G_IO_PRI) events |= EPOLLPRI;
      wanted[fd.fd] |= events;
    }
    const int epfd = epoll_.native_handle();
    for (auto it = watched_.begin(); it != watched_.end();) {
      if (!wanted.contains(it->first)) {
        ::epoll_ctl(epfd, EPOLL_CTL_DEL, it->first, nullptr);
        it = watched_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [fd, events] : wanted) {
      epoll_event event{};
      event.events = events;
      event.data.fd = fd;
      // Added again every turn: a descriptor number may now stand for another file (closed and
      // reused, or swapped with dup2), whose registration epoll dropped with the old file.
      if (::epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &event) == 0 ||
          (errno == EEXIST && ::epoll_ctl(epfd, EPOLL_CTL_MOD, fd, &event) == 0)) {
        watched_[fd] = events;
      }
    }
  }

  RunLoop& loop_;
  GMainContext* context_;
  asio::posix::stream_descriptor epoll_;
  asio::steady_timer timer_;
  std::vector<GPollFD> fds_;
  std::map<int, std::uint32_t> watched_;
  gint priority_ = 0;
  bool acquired_ = false;
  bool prepared_ = false;
  bool ready_ = false;
  bool timerArmed_ = false;
  bool epollArmed_ = false;
};

// The port of Qt's VNC server: "port=<n>" among the platform's options, else 5900.
int vncPort(const std::string& platform) {
  const QStringList parts = QString::fromStdString(platform).split(u':');
  for (const QString& part : parts) {
    if (part.startsWith(QStringLiteral("port="))) return part.mid(5).toInt();
  }
  return 5900;
}

// Qt's VNC server (Qt 6.4) listens on every interface and has no option for the address. Its
// listening socket is swapped, under the same descriptor number, for one bound to 127.0.0.1 on the
// same port; Qt goes on accepting from the descriptor it knows.
int findWideListener(int port) {
  int listener = -1;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int accepting = 0;
    socklen_t size = sizeof accepting;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &size) != 0 || accepting == 0) continue;
    if (address.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
      if (ntohs(v6->sin6_port) == port && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) listener = fd;
    } else if (address.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
      if (ntohs(v4->sin_port) == port && (ntohl(v4->sin_addr.s_addr) >> 24) != 127) listener = fd;
    }
  }
  return listener;
}

bool listenOnLoopbackOnly(int port, std::string& error) {
  // The server starts listening from a queued call: let Qt deliver it (without waiting).
  int listener = findWideListener(port);
  for (int turn = 0; listener < 0 && turn < 20; ++turn) {
    QCoreApplication::processEvents();
    listener = findWideListener(port);
  }
  if (listener < 0) {
    error = "the VNC server is not listening on port " + std::to_string(port) + " (is the port taken?)";
    return false;
  }
  // The wide listener goes first (its port is then free), a placeholder keeping the number.
  const int placeholder = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (placeholder < 0 || ::dup2(placeholder, listener) < 0) {
    error = std::string("cannot close the VNC server's wide listener: ") + std::strerror(errno);
    if (placeholder >= 0) ::close(placeholder);
    return false;
  }
  ::close(placeholder);
  const int local = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int one = 1;
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_port = htons(static_cast<std::uint16_t>(port));
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (local < 0 || ::setsockopt(local, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(local, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0 || ::listen(local, 50) != 0 ||
      ::dup2(local, listener) < 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    if (local >= 0) ::close(local);
    return false;
  }
  ::close(local);
  return true;
}

}  // namespace

struct QtSession::State {
  int argc = 1;
  char name[8] = "zorva";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  std::unique_ptr<GlibJoin> join;
  std::function<void()> observer;
};

QtSession::QtSession() : state_(std::make_unique<State>()) {}

QtSession::~QtSession() {
  leaveRunLoop();
  state_->app.reset();
}

bool QtSession::displayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::unique_ptr<QtSession> QtSession::start(std::string_view platform, std::string& error) {
  if (QGuiApplication::instance() != nullptr) return std::unique_ptr<QtSession>(new QtSession());
  std::string chosen(platform);
  if (chosen.empty()) {
    const char* env = std::getenv("QT_QPA_PLATFORM");
    chosen = env != nullptr ? env : "";
  }
  // Qt aborts the process when its platform cannot start; say why instead.
  const bool needsDisplay = chosen.empty() || chosen.starts_with("xcb") || chosen.starts_with("wayland");
  if (needsDisplay && !displayAvailable()) {
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  auto safe = keepVncOnLoopback(chosen, error);
  if (!safe) return nullptr;
  chosen = *safe;
  if (!chosen.empty()) ::setenv("QT_QPA_PLATFORM", chosen.c_str(), 1);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime == nullptr || *runtime == '\0') {
    // Qt wants a private runtime folder; without a session (a service, root) it would only warn.
    const std::string folder = "/tmp/zorva-runtime-" + std::to_string(::getuid());
    if (g_mkdir_with_parents(folder.c_str(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  std::unique_ptr<QtSession> session(new QtSession());
  session->state_->app = std::make_unique<QGuiApplication>(session->state_->argc, session->state_->argv);
  if (chosen.starts_with("vnc") && !listenOnLoopbackOnly(vncPort(chosen), error)) return nullptr;
  return session;
}

std::optional<std::string> QtSession::keepVncOnLoopback(std::string_view platform, std::string& error) {
  const QString whole = QString::fromUtf8(platform.data(), qsizetype(platform.size()));
  QStringList parts = whole.split(u':');
  if (parts.value(0) != QStringLiteral("vnc")) return std::string(platform);
  bool addressGiven = false;
  for (const QString& part : parts.mid(1)) {
    if (!part.startsWith(QStringLiteral("addr="))) continue;
    addressGiven = true;
    const std::string text = part.mid(5).toStdString();
    in_addr v4{};
    in6_addr v6{};
    const bool loopback = (::inet_pton(AF_INET, text.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
                          (::inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6));
    if (!loopback) {
      error = "the VNC server is served on the loopback interface only (addr=127.0.0.1, port=<n>), not \"" +
              part.toStdString() + "\"; reach it from elsewhere through an SSH tunnel";
      return std::nullopt;
    }
  }
  if (!addressGiven) parts.append(QStringLiteral("addr=127.0.0.1"));
  return parts.join(u':').toStdString();
}

std::string QtSession::platformName() const { return QGuiApplication::platformName().toStdString(); }

bool QtSession::joinRunLoop(RunLoop& loop, std::string& error) {
  leaveRunLoop();
  const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  const std::string name = dispatcher != nullptr ? dispatcher->metaObject()->className() : "none";
  if (name.find("Glib") == std::string::npos) {
    error = "Qt's event dispatcher is " + name +
            ", not the GLib one the run loop drives; unset QT_NO_GLIB and use a Qt built with GLib";
    return false;
  }
  auto join = std::make_unique<GlibJoin>(loop);
  if (!join->open(error)) return false;
  join->observer = state_->observer;
  state_->join = std::move(join);
  return true;
}

void QtSession::setBeforeWait(std::function<void()> observer) {
  state_->observer = observer;
  if (state_->join) state_->join->observer = std::move(observer);
}

void QtSession::leaveRunLoop() { state_->join.reset(); }

}  // namespace zorva::ui
