#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

// The socket layer of the media link: IPv4 only, every socket non-blocking, SIGPIPE never raised
// (SO_NOSIGPIPE on the socket where the system has it, else kSendFlags on every send).
namespace zorva::media {

#ifdef SO_NOSIGPIPE
inline constexpr int kSendFlags = 0;
#else
inline constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// The descriptor set of my_select. A list rather than select's fd_set: an fd_set holds only
// descriptors below 1024 and setting a higher one writes past it, while this process (192
// connection attempts alone, besides its files and devices) can hold descriptors above that.
class socket_set {
 public:
  void clear() { fds_.clear(); }
  // Adds fd once; a negative descriptor is none and is not added.
  void add(int fd);
  [[nodiscard]] bool has(int fd) const;
  [[nodiscard]] bool empty() const { return fds_.empty(); }
  [[nodiscard]] const std::vector<int>& descriptors() const { return fds_; }

 private:
  friend int my_select(socket_set*, socket_set*, int, int);
  std::vector<int> fds_;
};

// A non-blocking, close-on-exec stream socket, or a datagram socket when datagram is set, made
// ready by iphone_socket_init (a socket it refuses is closed); -1 on failure.
int my_socket(bool datagram);
// Readies a new socket for the link: no SIGPIPE where the system has a socket option for it.
// There are no stream pairs here to bind to the socket. 0, or -1.
int iphone_socket_init(int fd);
// Undoes iphone_socket_init before the descriptor is closed.
void iphone_socket_finalize(int fd);
// iphone_socket_finalize, then closes fd (nothing for -1).
void my_close(int fd);

// Starts a connection to ip:port (both in network order), repeating after an interruption.
// 0 when connected, or, with a time-out of zero or less, when the connection is in progress;
// with a positive time-out it waits that long for the connection; -1 otherwise.
int my_connect(int fd, std::uint32_t ip, std::uint16_t port, int timeout_ms);

// Waits until a descriptor below `count` of `readable` can be read or one of `writable` written
// (either set may be null). On return each set holds only its ready descriptors and the result is
// how many there are; 0 when timeout_ms ran out (both sets then empty). A negative time-out waits
// without limit. An interruption resumes the wait with the time left (measured on the steady
// clock, which the time of day's steps cannot move) and gives 0 once none is left. Other errors:
// -1 with errno kept (EBADF for a descriptor that is not open).
int my_select(socket_set* readable, socket_set* writable, int count, int timeout_ms);
// Empties `set` and adds every descriptor of fds[0..count) that is not -1; the highest plus one
// (0 when none was added).
int my_fill_set(socket_set& set, const int* fds, int count);

// Sends with kSendFlags; repeats after an interruption. Result as send(2).
long my_send(int fd, const void* data, std::size_t length);

// The error a finished non-blocking connect left on the socket (0: connected).
int my_socket_error(int fd);

// "%d.%d.%d.%d:%u" of an address in network order and a port in host order.
std::string address_text(std::uint32_t ip, std::uint16_t port);
// 127.0.0.1 in network order, and a dotted text to network order (0 when not an IPv4 text).
std::uint32_t ip_loopback();
std::uint32_t ip_from_text(const char* text);

}  // namespace zorva::media
