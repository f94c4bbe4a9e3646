/*
 * Wraps a descriptor in a move-only owner that closes it on destruction, and builds every wait on
 * poll with a deadline taken once, so an interrupted poll resumes with only the time left.
 * WaitReadable and WaitWritable share WaitFor, which also watches an optional wake descriptor.
 * ConnectWithin sets the socket non-blocking, starts the connect, waits writable within its bound
 * and then reads SO_ERROR.
 */
#include "protocol/socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scanvale {

namespace {

WaitResult WaitFor(int fd, short events, std::chrono::milliseconds timeout, int wakeFd) {
  if (fd < 0) return WaitResult::kFailed;
  pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};  // poll ignores a negative wakeFd
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A passed deadline polls with 0, one last non-blocking check, instead of a negative value,
    // which poll would treat as waiting forever.
    const int n = ::poll(p, 2, left.count() < 0 ? 0 : static_cast<int>(left.count()));
    if (n > 0 && p[0].revents == 0) return WaitResult::kTimeout;  // woken
    // POLLERR and POLLHUP count as ready so the caller's next read or SO_ERROR reports the
    // failure; revents with none of these, such as POLLNVAL, is a failure.
    if (n > 0) return (p[0].revents & (events | POLLERR | POLLHUP)) ? WaitResult::kReady
                                                                    : WaitResult::kFailed;
    if (n == 0) return WaitResult::kTimeout;
    if (errno != EINTR) return WaitResult::kFailed;
  }
}

}  // namespace

// Resetting fd_ to -1 means a second call or the destructor does not close the same number again.
void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

WaitResult WaitReadable(int fd, std::chrono::milliseconds timeout, int wakeFd) {
  return WaitFor(fd, POLLIN, timeout, wakeFd);
}

WaitResult WaitWritable(int fd, std::chrono::milliseconds timeout, int wakeFd) {
  return WaitFor(fd, POLLOUT, timeout, wakeFd);
}

WaitResult WaitAnyReadable(const std::vector<int>& fds, std::chrono::milliseconds timeout,
                           std::vector<bool>& ready) {
  std::vector<pollfd> polls;
  polls.reserve(fds.size());
  for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});  // poll ignores negative fds
  ready.assign(fds.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int n = ::poll(polls.data(), polls.size(),
                         left.count() < 0 ? 0 : static_cast<int>(left.count()));
    if (n > 0) {
      for (std::size_t i = 0; i < polls.size(); ++i)
        ready[i] = polls[i].fd >= 0 && (polls[i].revents & (POLLIN | POLLERR | POLLHUP));
      return WaitResult::kReady;
    }
    if (n == 0) return WaitResult::kTimeout;
    if (errno != EINTR) return WaitResult::kFailed;
  }
}

Socket OpenTcpSocket(int protocol) {
  return Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol));
}

int ConnectWithin(const Socket& socket, std::uint32_t address, std::uint16_t port,
                  std::chrono::milliseconds bound, int& error, int wakeFd) {
  error = 0;
  const int fd = socket.fd();
  const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = fd < 0 ? EBADF : errno;
    return -1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return 0;
  if (errno != EINPROGRESS) {
    error = errno;
    return -1;
  }
  // A blocking connect to a silent host would hang for minutes; the handshake gets `bound`.
  if (WaitWritable(fd, bound, wakeFd) == WaitResult::kTimeout) {
    error = ETIMEDOUT;
    return -1;
  }
  int result = 0;
  socklen_t size = sizeof result;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0) result = errno;
  error = result;
  return result == 0 ? 0 : -1;
}

// Reads errno at call time, so it must come before anything else that can change errno.
std::string LastErrorText() { return std::strerror(errno); }
std::string ErrorText(int errorNumber) { return std::strerror(errorNumber); }

}  // namespace scanvale
