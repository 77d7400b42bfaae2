// CTCPSocket: the network transport of remote servers and the replication service,
// a network protocol over TCP that carries whole messages.
//
// Properties: 0 "Address", the peer's host name or numeric address (a CString); 1
// "Port", the peer's port (a CInteger, 1-65535). Connect opens the connection; each
// Write(0, length, bytes) sends one message and each Read(buffer) receives the next
// one whole, in the order written. On the wire a message is a u32 little-endian
// length, then its bytes.
//
// Limits, from the platform settings: "TcpConnectTimeout" (ms, default 10,000),
// "TcpReadTimeout" (the longest silence of the peer while a message is awaited or
// arrives, default 30,000), "TcpWriteTimeout" (30,000) and "TcpMessageLimit" (bytes,
// default 64 MiB; a longer incoming message fails the read before anything is
// reserved). They are read at Connect. A failed send or receive closes the
// connection, since message boundaries are lost with it.
//
// One thread at a time (the callers serialise their use of one connection).
#pragma once

#include <cstdint>

#include "gnx/integer.h"
#include "gnx/net_protocol.h"
#include "gnx/string.h"

namespace gnx {

namespace internal {
class CMessageSocket;
}

class CTCPSocket : public CAnyNetProtocol {
 public:
  CTCPSocket();
  ~CTCPSocket() override;  // closes the connection
  CTCPSocket(const CTCPSocket&) = delete;
  CTCPSocket& operator=(const CTCPSocket&) = delete;

  // --- properties ---
  CString GetPropertyName(int32_t index) override;
  CString GetPropertyDescription(int32_t index) override;
  bool GetPropertyReadOnly(int32_t index) override;
  // The cartridge's own address string or port value; null for other indexes.
  CAnyDomain* GetPropertyValue(int32_t index) override;
  // Address takes the value's text, Port its integer value; others are ignored.
  void SetPropertyValue(int32_t index, CAnyDomain* value) override;

  // --- protocol ---
  // False when already connected, without an address, with a port outside 1-65535,
  // or when the peer cannot be reached within the connect time-out.
  bool Connect() override;
  // False when not connected; else closes the connection.
  bool Disconnect() override;
  bool IsConnected() override;
  // The socket's descriptor, 0 when closed.
  uint32_t GetHandle() override;
  // Sends size bytes as one message (the offset has no meaning for a stream). False
  // when not connected or when the message cannot be sent whole.
  bool Write(uint32_t offset, uint32_t size, const void* buffer) override;

  using CAnyNetProtocol::Read;
  // Waits for the next whole message and leaves exactly it in buffer, sized to it.
  // False when not connected, when the connection fails or closes, the peer stays
  // silent past the read time-out, or the message is over the limit; the buffer is
  // then empty and the connection closed.
  bool Read(CAnyMemoryBuffer& buffer) override;

 private:
  CString m_Address;
  CInteger m_Port;
  internal::CMessageSocket* m_Socket;  // owned; a plain block outside the object heap
};

}  // namespace gnx
