#include "gnx/kernel_state.h"

#include <new>
#include <unordered_set>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/factory.h"
#include "gnx/gnml.h"
#include "gnx/kernel_thread.h"
#include "gnx/running_services.h"
#include "gnx/server.h"
#include "gnx/server_links.h"
#include "gnx/transaction_link.h"
#include "gnxsys/library.h"
#include "gnxsys/memory.h"
#include "gnxsys/thread.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx {

TKernelState* g_KernelState = nullptr;

// With the raise flag the memory service logs and throws instead of returning null.
void* TKernelState::operator new(size_t size) {
  uint32_t n = static_cast<uint32_t>(size);
  void* p = gnxsys::CMemory::Reserve(n, true);
  gnxsys::CMemory::Commit(p, n, 0, true);
  gnxsys::CMemory::Fill(p, n);
  return p;
}

void TKernelState::operator delete(void* p, size_t size) {
  gnxsys::CMemory::Decommit(p, static_cast<uint32_t>(size));
  gnxsys::CMemory::Free(p, static_cast<uint32_t>(size));
}

// The member initialisers build the pointers empty, then the observer and the codec
// (whose check may throw before the record is published), the tables, the class
// array and the information object, in declaration order.
TKernelState::TKernelState() {
  g_KernelState = this;
  // Needs the information object: it owns the stack record's slot.
  gnxsys::CThread::DefineStackBase();
  m_PreregisterIndex = 0;
  m_TrackNewObjects = 0;
  m_ObjectCache = nullptr;
}

namespace {

gnxsys::CLibrary* LibraryOf(int64_t value) { return reinterpret_cast<gnxsys::CLibrary*>(value); }

// Each library object once, in the table's slot order; they stay loaded.
void FinalizeLibraries(CAnyHash& libraries) {
  uint32_t position = 0;
  while (int64_t value = libraries.GetNext(position)) LibraryOf(value)->Finalize();
  libraries.Clear();
}

}  // namespace

// Services stop first, so that no service thread meets cleared tables or finalised
// libraries.
TKernelState::~TKernelState() {
  // Running services: each is asked to stop and joined for up to 10,000 ms; one that
  // does not stop is logged and left detached, keeping its service's count raised.
  const bool leftRunning = StopServices() != 0;

  gnxsys::CInfo::RemoveEvents(&m_InfoEvents);
  CClass::ReleaseStructureRegistry();
  m_Clients.DoSetInstance(nullptr);
  m_ActiveDBProxy.DoSetInstance(nullptr);
  // Deleted, not only released: the reader's own buffers are not on the kernel heap.
  m_DescriptorLanguage.Remove();
  m_TypeKeyByClassObjID.Clear();
  m_ResourceHandles.Clear();
  FinalizeLibraries(m_ConnectedLibraries);
  m_FactoryByClassObjID.Clear();
  if (CServer* server = GetServer()) server->Disconnect();
  RemoveServerLinks();
  m_PageCache.DoSetInstance(nullptr);
  m_SystemDBProxy.DoSetInstance(nullptr);
  m_RunningServices.Remove();

  // The client's resources: its library, user and transactions go while the kernel
  // heap that holds them still exists; then the registry (the full object cache's
  // destructor will release it itself), then the object cache the client made.
  if (m_Client) m_Client->ReleaseConnection();
  if (m_ObjectCache) ReleaseRegistry();
  // A thread left running still uses its service, which lives on the object heap: the
  // heap then stays until the process ends.
  if (m_Client) leftRunning ? m_Client->KeepCaches() : m_Client->ReleaseCaches();
  m_ObjectCache = nullptr;
  m_Client = nullptr;  // not counted, never deleted here

  g_KernelState = nullptr;
  internal::EndKernelThread();
  // The members are destroyed in reverse order: the information object first.
}

void TKernelState::ReleaseRegistry() {
  // A factory filed under several type keys is one block: give it back once.
  std::unordered_set<int64_t> freed;
  uint32_t position = 0;
  while (int64_t value = m_FactoryByTypeKey.GetNext(position))
    if (freed.insert(value).second) CAnyFactory::operator delete(reinterpret_cast<void*>(value));
  m_FactoryByTypeKey.Clear();
  m_FactoryByClassIndex.Clear();
  m_ClassesByIndex.Clear();
  m_ClassesByIndex.Reserve(0);
  m_ClassIndexByTypeKey.Clear();
  m_Server.DoSetInstance(nullptr);
  // Library objects still listed (the teardown has emptied the table before) are
  // deleted, which disconnects them; the table forgets them so nothing finalises a
  // deleted object later.
  position = 0;
  while (int64_t value = m_ConnectedLibraries.GetNext(position)) delete LibraryOf(value);
  m_ConnectedLibraries.Clear();
}

CGNML* TKernelState::GetDescriptorLanguage() {
  if (!m_DescriptorLanguage.IsExist()) m_DescriptorLanguage = new CGNML;
  return m_DescriptorLanguage.Get();
}

bool TKernelState::StoreFolder(char16_t (&target)[kDirCapacity], const char16_t* folder) {
  const size_t length = platform::Utf16Length(folder);
  const bool closed = length > 0 && (folder[length - 1] == u'/' || folder[length - 1] == u'\\');
  if (length + (closed ? 0 : 1) > kDirCapacity - 1) return false;
  for (size_t i = 0; i < length; ++i) target[i] = folder[i] == u'\\' ? u'/' : folder[i];
  size_t end = length;
  if (!closed) target[end++] = u'/';
  target[end] = 0;
  return true;
}

namespace internal {

// The start-up's first steps for a client whose heap the caller provides (tests): the
// record when there is none, the program folder, the observer, the client, connected
// and the transaction directory.
void InstallProcessClient(CClient* client) {
  if (!g_KernelState) TKernelState::Build()->BeginStart(client);
  g_KernelState->m_Client = client;
  if (client) {
    client->m_IsConnected = true;
    SetTransactionDirectory(client);
  }
}

void RemoveProcessClient() {
  TKernelState* state = g_KernelState;
  if (!state) return;
  CClient* client = state->m_Client;
  delete state;
  if (client) client->m_IsConnected = false;
}

CClient* GetProcessClient() { return g_KernelState ? g_KernelState->m_Client : nullptr; }

}  // namespace internal

CServer* TKernelState::GetServer() { return m_Server.Get(); }

}  // namespace gnx
