#pragma once

#include <poll.h>

#include <cstdint>
#include <string>

// The socket layer of the media link: IPv4 only, every socket non-blocking, waits through poll
// (so descriptors of any number work). SIGPIPE is never raised: sends use MSG_NOSIGNAL.
namespace zorva::media {

// A non-blocking, close-on-exec stream socket, or a datagram socket when datagram is set; -1.
int my_socket(bool datagram);
void my_close(int fd);

// Starts a connection to ip:port (both in network order), repeating after an interruption.
// 0 when connected, or, with a time-out of zero or less, when the connection is in progress;
// with a positive time-out it waits that long for the connection; -1 otherwise.
int my_connect(int fd, std::uint32_t ip, std::uint16_t port, int timeout_ms);

// poll that resumes after an interruption with the time left (measured on the steady clock) and
// returns 0 once it has run out; a negative time-out waits without limit. Other errors: -1 with
// errno kept.
int my_poll(pollfd* fds, nfds_t count, int timeout_ms);

// Sends without raising SIGPIPE; repeats after an interruption. Result as send(2).
long my_send(int fd, const void* data, std::size_t length);

// The error a finished non-blocking connect left on the socket (0: connected).
int my_socket_error(int fd);

// "%d.%d.%d.%d:%u" of an address in network order and a port in host order.
std::string address_text(std::uint32_t ip, std::uint16_t port);
// 127.0.0.1 in network order, and a dotted text to network order (0 when not an IPv4 text).
std::uint32_t ip_loopback();
std::uint32_t ip_from_text(const char* text);

}  // namespace zorva::media
