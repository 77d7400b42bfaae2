// A TCP connection that carries whole messages: each message travels as a u32
// little-endian length, then its bytes. Every wait for the peer is bounded, so a dead
// or silent peer fails the call instead of holding the caller (which may hold the
// page-cache lock) forever. Any failure while sending or receiving closes the
// connection: the message boundaries are lost from then on.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gnx::internal {

struct TSocketLimits {
  uint32_t connectTimeoutMs;
  uint32_t readTimeoutMs;   // the longest silence while a message is awaited or arrives
  uint32_t writeTimeoutMs;  // the longest stall while a message is sent
  uint32_t maxMessage;      // a longer incoming message fails before anything is reserved
};

// From the platform settings "TcpConnectTimeout" (default 10,000 ms), "TcpReadTimeout"
// (30,000 ms), "TcpWriteTimeout" (30,000 ms) and "TcpMessageLimit" (64 MiB); values
// below 1 take the default.
TSocketLimits SocketLimitsFromSettings();

class CMessageSocket {
 public:
  CMessageSocket() = default;
  ~CMessageSocket();
  CMessageSocket(const CMessageSocket&) = delete;
  CMessageSocket& operator=(const CMessageSocket&) = delete;

  // Connects to host:port (a name or a numeric address, IPv4 or IPv6), trying each
  // address the name has. False when none answers within the limits' time-out.
  // REQUIRES: not open.
  bool Connect(const std::string& host, uint16_t port, const TSocketLimits& limits);
  void Close();
  bool IsOpen() const { return m_Descriptor >= 0; }
  int GetDescriptor() const { return m_Descriptor; }

  // Sends one message of size bytes. False (and closed) when it cannot be sent whole.
  bool Send(const void* data, uint32_t size);
  // Receives the next message: place(size) answers where its size bytes go (null
  // refuses). False (and closed) on a closed, failed or silent connection, a message
  // above the limit, or a refusal.
  bool Receive(const std::function<void*(uint32_t size)>& place);

 private:
  bool Wait(short events, uint32_t timeoutMs);
  bool SendAll(const uint8_t* data, size_t size, int flags);
  bool ReceiveAll(uint8_t* data, size_t size);
  bool Fail();

  int m_Descriptor = -1;
  TSocketLimits m_Limits{};
};

}  // namespace gnx::internal
