/*
 * Carries length-prefixed messages over a non-blocking TCP descriptor. SendAll and ReceiveAll try
 * the system call first and poll only when the kernel answers EAGAIN, so their time-outs bound one
 * stall, not the whole transfer. A break inside a message goes through Fail, which closes the
 * descriptor and resets it to -1, the state IsOpen tests.
 */
#include "cartridges/message_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdint.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/settings.h"

namespace gnx::internal {
namespace {

constexpr uint32_t kHeaderSize = 4;

// The upper bound matters to poll, which takes an int and treats a negative time-out as endless.
uint32_t SettingOr(const char* key, uint32_t fallback) {
  return static_cast<uint32_t>(platform::GetSettingInt(key, static_cast<int>(fallback), 1, INT32_MAX));
}

// Connects one address within the time-out; the descriptor on success, else -1.
int ConnectOne(const addrinfo* address, uint32_t timeoutMs) {
  // Non-blocking from the start, so that connect returns with EINPROGRESS and poll can bound the
  // wait; send and recv rely on the same mode later.
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address->ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      close(fd);
      return -1;
    }
    pollfd wait{fd, POLLOUT, 0};
    int ready;
    do ready = poll(&wait, 1, static_cast<int>(timeoutMs));
    while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t length = sizeof error;
    // Writability only tells that the attempt has ended; SO_ERROR tells whether it succeeded. A
    // ready of 0 is the time-out.
    if (ready != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      close(fd);
      return -1;
    }
  }
  // Requests are small and answered at once: no waiting to fill a segment.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

TSocketLimits SocketLimitsFromSettings() {
  return TSocketLimits{SettingOr("TcpConnectTimeout", 10000), SettingOr("TcpReadTimeout", 30000),
                       SettingOr("TcpWriteTimeout", 30000), SettingOr("TcpMessageLimit", 64u << 20)};
}

CMessageSocket::~CMessageSocket() { Close(); }

bool CMessageSocket::Connect(const std::string& host, uint16_t port, const TSocketLimits& limits) {
  Close();
  m_Limits = limits;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) return false;
  // The time-out applies to each address: a name with three silent ones takes about 30 s at the
  // default 10,000 ms.
  for (const addrinfo* a = addresses; a && m_Descriptor < 0; a = a->ai_next)
    m_Descriptor = ConnectOne(a, limits.connectTimeoutMs);
  freeaddrinfo(addresses);
  return m_Descriptor >= 0;
}

void CMessageSocket::Close() {
  if (m_Descriptor >= 0) close(m_Descriptor);
  // Makes a second Close harmless, such as the destructor's after Fail.
  m_Descriptor = -1;
}

bool CMessageSocket::Fail() {
  Close();
  return false;
}

bool CMessageSocket::Wait(short events, uint32_t timeoutMs) {
  pollfd wait{m_Descriptor, events, 0};
  int ready;
  do ready = poll(&wait, 1, static_cast<int>(timeoutMs));
  while (ready < 0 && errno == EINTR);
  // An error or hang-up also counts as ready; the send or recv that follows reports it.
  return ready == 1;
}

bool CMessageSocket::SendAll(const uint8_t* data, size_t size, int flags) {
  while (size > 0) {
    // Without MSG_NOSIGNAL, sending to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    ssize_t sent = send(m_Descriptor, data, size, flags | MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      size -= static_cast<size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!Wait(POLLOUT, m_Limits.writeTimeoutMs)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool CMessageSocket::ReceiveAll(uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t got = recv(m_Descriptor, data, size, 0);
    if (got > 0) {
      data += got;
      size -= static_cast<size_t>(got);
    } else if (got == 0) {
      return false;  // the peer closed
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!Wait(POLLIN, m_Limits.readTimeoutMs)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool CMessageSocket::Send(const void* data, uint32_t size) {
  // Refused without closing: no byte has gone out, so the message boundaries still hold.
  if (!IsOpen() || (size && !data)) return false;
  uint8_t header[kHeaderSize] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                 static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  // MSG_MORE holds the header back to leave with the body, since TCP_NODELAY would send its four
  // bytes alone. An empty message has no body to follow, so its header goes without the flag.
  if (!SendAll(header, kHeaderSize, size ? MSG_MORE : 0)) return Fail();
  if (!SendAll(static_cast<const uint8_t*>(data), size, 0)) return Fail();
  return true;
}

bool CMessageSocket::Receive(const std::function<void*(uint32_t size)>& place) {
  if (!IsOpen()) return false;
  uint8_t header[kHeaderSize];
  if (!ReceiveAll(header, kHeaderSize)) return Fail();
  // A size of 300 travels as 44, 1, 0, 0 and is rebuilt as 44 + 256. The top byte is widened to
  // unsigned first because from 128 up its shift would not fit a signed int.
  uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
  if (size > m_Limits.maxMessage) return Fail();
  void* target = place(size);
  if (!target) return Fail();
  if (!ReceiveAll(static_cast<uint8_t*>(target), size)) return Fail();
  return true;
}

}  // namespace gnx::internal
