#include "gnx/replication_service.h"

#include <errno.h>
#include <poll.h>

#include <optional>

#include "gnx/class.h"
#include "gnx/heap.h"
#include "gnx/integer.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/memory_buffer.h"
#include "gnx/server.h"

namespace gnx {

// Whatever cartridge is registered under the transport's class name serves, found as
// every protocol is, through the server.
CAnyNetProtocol* CReplicationService::MakeTCPSocket() {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  CClass* transport = server ? server->GetProtocol(CString(u"CTCPSocket")) : nullptr;
  CAnyObject* made = transport ? transport->CreateInstance() : nullptr;
  if (auto* protocol = dynamic_cast<CAnyNetProtocol*>(made)) return protocol;
  CPtr<CAnyObject> release(made);  // no network transport: it goes again
  return nullptr;
}

CReplicationService::CReplicationService(const CString& host, uint16_t port, uint16_t connection,
                                         IChangeNoticeTarget* target, TProtocolMaker maker)
    : m_Host(host), m_Port(port), m_ConnectionNumber(connection), m_Target(target), m_Maker(maker) {}

// A thread still running would use the members below: stop it first.
CReplicationService::~CReplicationService() { Terminate(); }

void CReplicationService::Main() {
  CAnyNetProtocol* protocol = nullptr;
  {
    // A collection another thread runs (a rollback's, a commit's) deletes every object
    // no pointer holds, and the new transport holds none until m_Protocol takes it: the
    // heap's lock, which every pass takes first, is kept from its making to its holding.
    CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr;
    std::optional<CLock> making;
    if (heap) making.emplace(heap->GetLock());
    protocol = m_Maker ? m_Maker() : nullptr;
    m_Protocol = protocol;
  }
  if (!protocol) return;
  try {
    CString address(m_Host);
    CInteger port(m_Port);
    m_Protocol->SetProperty(CString(u"Address"), &address);
    m_Protocol->SetProperty(CString(u"Port"), &port);
    if (m_Protocol->Connect()) {
      const std::vector<uint8_t> request = MakeNotificationRequest(m_ConnectionNumber);
      if (m_Protocol->Write(0, static_cast<uint32_t>(request.size()), request.data())) Receive();
      m_Protocol->Disconnect();
    }
  } catch (...) {
    // The pass ends quietly; the next one connects again.
  }
  m_Protocol.Remove();
}

// Waits for the next message in short slices, so that a stop asked for while the
// server is silent ends the pass at once rather than after the transport's read
// time-out, which is longer than the shutdown's wait for a service. False when the run
// flag was cleared first. A protocol without a descriptor is read without waiting here.
bool CReplicationService::AwaitMessage() {
  const int descriptor = static_cast<int>(m_Protocol->GetHandle());
  if (descriptor <= 0) return IsRunFlagSet();
  while (IsRunFlagSet()) {
    pollfd wait{descriptor, POLLIN, 0};
    const int ready = ::poll(&wait, 1, kStopCheckMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0) return true;  // bytes, a closed connection or an error: Read tells which
  }
  return false;
}

void CReplicationService::Receive() {
  TChangeNotice notice;
  while (AwaitMessage()) {
    CAnyMemoryBuffer message;
    if (!m_Protocol->Read(message)) return;
    const auto* data = static_cast<const uint8_t*>(message.GetBuffer());
    const uint32_t size = message.GetSize();
    if (MessageCode(data, size) != kChangeNoticeCode) continue;
    if (ParseChangeNotice(data, size, notice) && m_Target) ApplyChangeNotice(notice, *m_Target);
  }
}

}  // namespace gnx
