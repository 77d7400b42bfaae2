// The process client's connection: Connect with and without a database, the
// disconnection that ends the kernel, termination, and the client-side steps of the
// kernel's start-up and teardown.
#include <algorithm>
#include <memory>
#include <vector>

#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/cache_l2_server_side.h"
#include "gnx/client.h"
#include "gnx/database_refusal.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/lock.h"
#include "gnx/start_scope.h"
#include "gnxsys/thread.h"
#include "heap/address_window.h"
#include "transactions/untracked.h"

namespace gnx {
namespace {

// The object heap takes its size from "memory.ini" when given 0.
constexpr uint32_t kConfiguredHeapSize = 0;
// The page cache takes its frame count from "memory.ini" when given 0.
constexpr uint32_t kConfiguredPageCount = 0;
// Room the start-up makes for the named transactions of the process.
constexpr uint32_t kNamedTransactionCapacity = 128;

// Caches that a service thread left running may still use: they stay allocated, and
// reachable from here, until the process ends.
std::vector<void*>& KeptCaches() {
  static auto* kept = new std::vector<void*>;
  return *kept;
}

}  // namespace

// A stack or static client is no heap object: the constructor leaves the local flags
// as the object root set them (a heap client's own-block flag comes from the root).
CClient::CClient()
    : m_CacheL1(nullptr),
      m_CacheL2(nullptr),
      m_IsConnected(false),
      m_LastErrorCode(0),
      m_CachesObsolete(false),
      m_ObjectsToUpdate(nullptr) {}

CClient::~CClient() {
  // The library and the user are heap objects: released only while a heap holds them
  // (the teardown has already released them when the kernel ended).
  if (g_KernelState && g_KernelState->m_ObjectCache) {
    m_CurrLibrary.DoSetInstance(nullptr);
    ReleaseUser();
  }
  Disconnect();
  if (GetTransactionDirectory() == this) SetTransactionDirectory(nullptr);
  EndTransactions();
  delete m_ObjectsToUpdate;
  m_ObjectsToUpdate = nullptr;
}

GNX_MEMBER_TABLE(CClient) {
  // The object store is the kernel state's; the caches are no stored fields.
  static const TMemberOffset k[] = {
      GNX_MEMBER_OTHER_SIZE(CClient, m_CacheL1), GNX_PHANTOM(m_CacheL2),
      GNX_MEMBER(CClient, m_CurrLibrary),        GNX_MEMBER(CClient, m_User),
      GNX_MEMBER_OTHER_SIZE(CClient, m_Transaction), GNX_MEMBER(CClient, m_IntField),
      GNX_MEMBER(CClient, m_BoolField),          GNX_MEMBER(CClient, m_FloatField),
      GNX_MEMBER(CClient, m_IsConnected),        GNX_MEMBER(CClient, m_LastErrorCode)};
  return {k, 10};
}

bool CClient::Connect(const char16_t* database, const char16_t*, const char16_t*, const char16_t* directory,
                      bool serverSide) {
  if (g_KernelState) return TakeSystemUser();
  // The start and its system user's connection: one that raises or fails leaves the
  // system database as it found it.
  CStartScope start;
  ForgetDatabaseRefusal();
  TKernelState::Build();
  // Made before the start-up, so that the client takes it instead of a plain store.
  if (serverSide) g_KernelState->m_PageCache = new CCacheL2ServerSide;
  g_KernelState->Start(this, database, directory);
  if (!TakeSystemUser()) {
    // The server and its users are the system database's: what it holds of them fails.
    if (GetDatabaseRefusal().m_Kind == TRefusalKind::kNone) internal::NoteDatabaseRefusal(0, TRefusalKind::kDamaged);
    return false;
  }
  start.Keep();
  return true;
}

bool CClient::Connect() {
  if (!g_KernelState) {
    TKernelState::Build();
    g_KernelState->StartClientOnly(this);
  }
  try {
    g_KernelState->MakeEmptyServer();
    TakePredefinedUser();
  } catch (...) {
    FailConnection();
    return false;
  }
  return true;
}

void CClient::FailConnection() {
  m_IsConnected = false;
  if (g_KernelState && g_KernelState->m_ObjectCache) ReleaseUser();
  gnxsys::CThread::SetValue(this);
}

void CClient::DoDisconnect() {
  m_Transaction.ReleaseLists();
  if (g_KernelState && g_KernelState->m_Client == this) delete g_KernelState;
}

void CClient::DoTerminate() {
  if (m_IsConnected && internal::GetProcessClient() == this) gnxsys::CThread::SetValue(nullptr);
  m_IsConnected = false;
}

bool CClient::DoGetStatistics(int32_t, CString&, CString&, double&) { return false; }
bool CClient::DoGetExceptions(int32_t, CString&, CString&) { return false; }

void CClient::Attach() {
  m_IsConnected = true;
  if (!g_KernelState->m_ObjectCache) {
    // The process's object cache (its heap with the instance table) and the object
    // store behind it, both sized from "memory.ini".
    auto cache = std::make_unique<CCacheL1>();
    if (!cache->Initialize(kConfiguredHeapSize))
      RaiseException(nullptr, u"fatal.gnx.CClient.Connect.heap", u"%S", u"The object heap cannot be made");
    m_CacheL1 = cache.release();
    g_KernelState->m_ObjectCache = m_CacheL1;
  }
  if (!g_KernelState->m_PageCache.IsExist()) {
    m_CacheL2 = new CCacheL2;
    g_KernelState->m_PageCache = m_CacheL2;
    m_CacheL2->Initialize(nullptr, kConfiguredPageCount);
  } else if (!m_CacheL2 && g_KernelState->m_PageCache->GetPageCount() == 0) {
    // The server-side store Connect made: the client sizes it and keeps it as its own.
    m_CacheL2 = g_KernelState->m_PageCache.Get();
    m_CacheL2->Initialize(nullptr, kConfiguredPageCount);
  }
  SetTransactionDirectory(this);
  InstallLanguageSource();
  gnxsys::CThread::SetValue(this);
}

void CClient::ReleaseConnection() {
  if (g_KernelState && g_KernelState->m_ObjectCache) {
    m_CurrLibrary.DoSetInstance(nullptr);
    ReleaseUser();
    EndTransactions();
  }
  if (GetTransactionDirectory() == this) SetTransactionDirectory(nullptr);
  RemoveLanguageSource();
  m_IsConnected = false;
}

void CClient::WithdrawPageCache() {
  if (m_CacheL2 && g_KernelState && g_KernelState->m_PageCache.IsEqual(m_CacheL2))
    g_KernelState->m_PageCache.DoSetInstance(nullptr);
}

void CClient::ReleaseCaches() {
  if (m_CacheL2) {
    WithdrawPageCache();
    delete m_CacheL2;
    m_CacheL2 = nullptr;
  }
  if (!m_CacheL1) return;
  // Its destructor resets the heap while it is still the process's object cache, so
  // the objects left on it (a stopped service among them) are destroyed, then
  // withdraws it from the kernel state.
  delete m_CacheL1;
  m_CacheL1 = nullptr;
}

void CClient::KeepCaches() {
  WithdrawPageCache();
  for (void* cache : {static_cast<void*>(m_CacheL2), static_cast<void*>(m_CacheL1)})
    if (cache) KeptCaches().push_back(cache);
  window::KeepLive();
  // The object store has a reservation of its own, whichever kind it is.
  window::KeepLive(m_CacheL2, std::max(sizeof(CCacheL2), sizeof(CCacheL2ServerSide)));
  m_CacheL2 = nullptr;
  m_CacheL1 = nullptr;
}

void CClient::MakeNamedTransactions() {
  if (m_NamedTransactions) return;
  {
    TUntracked untracked;  // the client's own bookkeeping, not an object of a transaction
    m_NamedTransactions = new CDictionary<CNamedTransaction>;
  }
  m_NamedTransactions->SetAsNotSerializable(true);
  m_NamedTransactions->Resize(kNamedTransactionCapacity);
}

bool CClient::IsCachesObsolete() {
  CLock lock(m_ClientLock);
  return m_CachesObsolete;
}

CMemoryBuffer<CObjectID>* CClient::GetObjectsToUpdate() {
  CLock lock(m_ClientLock);
  CMemoryBuffer<CObjectID>* taken = m_ObjectsToUpdate;
  m_ObjectsToUpdate = nullptr;
  m_CachesObsolete = false;
  return taken;
}

void CClient::SetObjectsToUpdate(CMemoryBuffer<CObjectID>* objects) {
  CLock lock(m_ClientLock);
  if (objects != m_ObjectsToUpdate) delete m_ObjectsToUpdate;
  m_ObjectsToUpdate = objects;
  m_CachesObsolete = true;
}

void CClient::SetCachesObsolete() {
  CLock lock(m_ClientLock);
  m_CachesObsolete = true;
}

CLibrary* CClient::GetCurrLibrary() const { return m_CurrLibrary.Get(); }
void CClient::SetCurrLibrary(CLibrary* library) { m_CurrLibrary = library; }

void CClient::MakeMemoryDump() {
  CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr;
  if (heap && heap->WriteDumpHeader()) heap->WriteDumpImage();
}

}  // namespace gnx
