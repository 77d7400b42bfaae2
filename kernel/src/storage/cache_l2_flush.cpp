// The object store's half of a commit: the hand-off state shared with the committing
// threads and the write-behind pass that the file server runs.
#include <set>

#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/server.h"
#include "server/detach_holds.h"
#include "storage/block_checks.h"

namespace gnx {


namespace {

CCacheL1* ObjectCache() {
  return g_KernelState ? dynamic_cast<CCacheL1*>(g_KernelState->m_ObjectCache) : nullptr;
}

void SignalCommitDone(bool signalled) {
  if (CCacheL1* cache = ObjectCache()) cache->GetCommitDoneEvent().Set(!signalled);
}

// The server's proxy at position i when it is in memory: the write-behind's thread
// never loads an object, and a proxy that is not loaded has nothing modified.
CDatabaseProxy* LoadedProxy(CArray<CDatabaseProxy>& proxies, uint32_t i) {
  if (i == 0) return FindDatabaseProxy(0);  // element 0 stands for the live system proxy
  return proxies.GetLoaded(i);
}

}  // namespace

// --- the hand-off ---

uint64_t CCacheL2::BeginCommit() {
  // A thread that already holds the lock keeps the pass out: it cannot wait for it.
  const bool passCanRun = !CStoreMutex::IsHeldByThisThread();
  CLock lock(GetLock());
  if (m_CommitInProgress || m_WrittenGeneration != m_HandedGeneration) return 0;
  // Stores made outside a commit (a registration, a database's first objects) are
  // written first: a commit that fails drops the pages it modified, and they must be
  // its own. The next pass signals the event again.
  if (passCanRun && CPageCache::IsPending()) {
    SignalCommitDone(false);
    return 0;
  }
  m_CommitInProgress = true;
  SignalCommitDone(false);
  return ++m_BegunGeneration;
}

void CCacheL2::EndCommit(uint64_t generation) {
  CLock lock(GetLock());
  m_CommitInProgress = false;
  if (generation > m_HandedGeneration) m_HandedGeneration = generation;
  m_CommitEvent.Set(false);
}

bool CCacheL2::IsWritten(uint64_t generation) {
  CLock lock(GetLock());
  return m_WrittenGeneration >= generation;
}

bool CCacheL2::IsCommitInProgress() {
  CLock lock(GetLock());
  return m_CommitInProgress;
}

void CCacheL2::FinishPass() {
  if (m_CommitInProgress) return;
  m_WrittenGeneration = m_HandedGeneration;
  m_CommitEvent.Set(true);  // nothing handed off is left to take
  SignalCommitDone(true);
}

bool CCacheL2::IsPending() {
  CLock lock(GetLock());
  bool pending = CPageCache::IsPending();
  if (!pending) FinishPass();
  return pending;
}

// --- the pass ---

bool CCacheL2::Flush() {
  {
    CLock lock(GetLock());
    if (!CPageCache::IsPending()) {
      FinishPass();
      return true;
    }
    if (!m_CommitInProgress) {
      WriteModifiedDatabases();
      SendToRemoteServers();
      WriteDetachedDatabases();
      EndRemoteCommits();
      SetPending(false);
      FinishPass();
      return true;
    }
  }
  // A commit is between its start and its hand-off: half its objects may be stored.
  // Its pages are written on a later pass, once it has handed them off.
  m_CommitEvent.WaitForEvent(kCommitWaitMs);
  return true;
}

void CCacheL2::WriteModifiedDatabases() {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  if (!server) {
    // A process without a server (a client-only start): the databases of the
    // modified frames, as the directory finds their proxies.
    std::set<uint16_t> bases;
    for (uint32_t i = 0; i < GetUsedCount(); ++i) {
      TPage* frame = GetPageAt(i);
      if (frame && frame->HasFlags(kPageModified)) bases.insert(frame->GetBaseID());
    }
    for (uint16_t base : bases)
      if (CDatabaseProxy* proxy = FindDatabaseProxy(base))
        if (!proxy->IsRemote() && proxy->IsModified() && !CommitDatabase(proxy)) return;
    return;
  }
  if (!server->IsDatabaseModified()) return;
  CArray<CDatabaseProxy>& proxies = *server->GetDatabaseProxies();
  for (uint32_t i = 0; i < proxies.GetCount(); ++i) {
    CDatabaseProxy* proxy = LoadedProxy(proxies, i);
    if (proxy && !proxy->IsRemote() && proxy->IsModified() && !CommitDatabase(proxy)) return;
  }
}

void CCacheL2::WriteDetachedDatabases() {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  if (!server) return;
  // DetachDatabase appends under this same lock (the page-cache lock).
  // One whose detaching transaction is still to commit stays for a later pass.
  CPtrArray<CDatabaseProxy>& detached = *server->GetDetachedDatabases();
  for (uint32_t i = detached.GetCount(); i-- > 0;)
    if (CDatabaseProxy* proxy = detached.GetAt(i); proxy && !internal::IsDetachedHeld(proxy)) CommitDatabase(proxy);
  for (uint32_t i = detached.GetCount(); i-- > 0;) {
    CPtr<CDatabaseProxy> proxy(detached.GetAt(i));
    if (proxy.Get() && internal::IsDetachedHeld(proxy.Get())) continue;
    if (proxy.Get()) {
      proxy->DoBeforeDetach();
      proxy->Disconnect();
    }
    detached.DoDelete(i);
  }
}

bool CCacheL2::CommitDatabase(CDatabaseProxy* proxy) {
  if (!proxy || !proxy->IsConnected()) return true;
  CLock lock(GetLock());
  // The ordered write: the ".bkp" copy of page 0 and of the modified pages, page 0
  // announcing it, the modified pages, page 0 closing the write, the copy deleted.
  WriteDatabase(proxy);
  proxy->SetModified(false);
  return true;
}

}  // namespace gnx
