/*
 * Presents a message-framed TCP connection as an object with two settable properties, index 0 for
 * the address and index 1 for the port. Connect reads both at the moment of the call, so a change
 * made while the socket is open takes effect only after Disconnect and another Connect. Traffic
 * and state queries go to the single CMessageSocket the object owns. A transfer that breaks on the
 * wire closes it there, so IsConnected can turn false without a Disconnect.
 */
#include "gnx/tcp_socket.h"

#include <string>

#include "cartridges/message_socket.h"
#include "gnx/memory_buffer.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

constexpr int32_t kAddressProperty = 0;
constexpr int32_t kPortProperty = 1;
constexpr int64_t kLowestPort = 1, kHighestPort = 65535;

}  // namespace

CTCPSocket::CTCPSocket() : m_Socket(new internal::CMessageSocket) {}

CTCPSocket::~CTCPSocket() { delete m_Socket; }

CString CTCPSocket::GetPropertyName(int32_t index) {
  if (index == kAddressProperty) return CString(u"Address");
  if (index == kPortProperty) return CString(u"Port");
  return CString();
}

CString CTCPSocket::GetPropertyDescription(int32_t index) {
  if (index == kAddressProperty) return CString(u"Host name or address of the peer");
  if (index == kPortProperty) return CString(u"TCP port of the peer");
  return CString();
}

bool CTCPSocket::GetPropertyReadOnly(int32_t index) {
  return index != kAddressProperty && index != kPortProperty;
}

CAnyDomain* CTCPSocket::GetPropertyValue(int32_t index) {
  if (index == kAddressProperty) return &m_Address;
  if (index == kPortProperty) return &m_Port;
  return nullptr;
}

// A null value empties the address or sets the port to 0, and Connect refuses either.
void CTCPSocket::SetPropertyValue(int32_t index, CAnyDomain* value) {
  if (index == kAddressProperty) {
    CString text;
    if (value) value->ToString(text, nullptr);
    m_Address.SetBuffer(text);
  } else if (index == kPortProperty) {
    m_Port.SetValue(value ? value->GetIntegerValue() : 0);
  }
}

bool CTCPSocket::Connect() {
  if (m_Socket->IsOpen() || m_Address.IsEmpty()) return false;
  int64_t port = m_Port.GetValue();
  // Checked in 64 bits before the cast: 65537 would otherwise narrow to port 1.
  if (port < kLowestPort || port > kHighestPort) return false;
  std::string host = platform::ToUtf8(m_Address.GetBuffer(), m_Address.GetLength());
  return m_Socket->Connect(host, static_cast<uint16_t>(port), internal::SocketLimitsFromSettings());
}

bool CTCPSocket::Disconnect() {
  if (!m_Socket->IsOpen()) return false;
  m_Socket->Close();
  return true;
}

bool CTCPSocket::IsConnected() { return m_Socket->IsOpen(); }

uint32_t CTCPSocket::GetHandle() {
  return m_Socket->IsOpen() ? static_cast<uint32_t>(m_Socket->GetDescriptor()) : 0;
}

bool CTCPSocket::Write(uint32_t, uint32_t size, const void* buffer) { return m_Socket->Send(buffer, size); }

bool CTCPSocket::Read(CAnyMemoryBuffer& buffer) {
  // Receive takes a null place as a refusal and closes the connection, so an empty message needs
  // some non-null address. Nothing is written to it.
  static uint8_t noBytes;
  bool ok = m_Socket->Receive([&](uint32_t size) -> void* {
    buffer.Resize(size, false);
    return size ? buffer.GetBuffer() : &noBytes;
  });
  // A read that broke off may have left the buffer resized and partly filled.
  if (!ok) buffer.Clear();
  return ok;
}

}  // namespace gnx
