// A TCP peer on the loopback interface for transport tests: it listens on a free
// port, accepts one connection and runs a behaviour on it in a thread of its own.
// Message framing is written out here (u32 little-endian length, then the bytes),
// apart from the code under test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gnx::testing {

class LoopbackPeer {
 public:
  using Behaviour = std::function<void(int fd)>;
  // How long a peer waits for its client to connect or send: it only ends a hung test.
  static constexpr int kBoundMs = 30000;

  explicit LoopbackPeer(Behaviour behaviour) {
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_Listener, 1);
    socklen_t length = sizeof address;
    getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this, behaviour] {
      pollfd wait{m_Listener, POLLIN, 0};
      // Bounded only so that a test that never connects ends: a loaded machine may be slow to.
      if (poll(&wait, 1, kBoundMs) != 1) return;
      int fd = accept(m_Listener, nullptr, nullptr);
      if (fd < 0) return;
      behaviour(fd);
      close(fd);
    });
  }
  ~LoopbackPeer() {
    m_Thread.join();
    close(m_Listener);
  }
  uint16_t Port() const { return m_Port; }

  // Blocking helpers for behaviours; false when the connection ends first.
  static bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size) {
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, kBoundMs) != 1) return false;
      ssize_t got = recv(fd, p, size, 0);
      if (got <= 0) return false;
      p += got, size -= static_cast<size_t>(got);
    }
    return true;
  }
  static bool WriteAll(int fd, const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    while (size) {
      ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      p += sent, size -= static_cast<size_t>(sent);
    }
    return true;
  }
  static std::vector<uint8_t> Header(uint32_t size) {
    return {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
            static_cast<uint8_t>(size >> 24)};
  }
  // Echoes framed messages until the connection ends.
  static void Echo(int fd) {
    for (;;) {
      uint8_t h[4];
      if (!ReadAll(fd, h, 4)) return;
      uint32_t size = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<uint32_t>(h[3]) << 24);
      std::vector<uint8_t> body(size);
      if (!ReadAll(fd, body.data(), size)) return;
      if (!WriteAll(fd, h, 4) || !WriteAll(fd, body.data(), size)) return;
    }
  }
  // Waits until the other side closes (or the bound passes).
  static void WaitForClose(int fd) {
    uint8_t byte;
    while (ReadAll(fd, &byte, 1)) {
    }
  }

 private:
  int m_Listener = -1;
  uint16_t m_Port = 0;
  std::thread m_Thread;
};

}  // namespace gnx::testing
