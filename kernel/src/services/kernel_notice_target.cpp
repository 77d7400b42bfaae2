/*
 * Connects change notices to the process's real page cache, object cache and client. Each method
 * looks its part up anew through the kernel state or the process page cache, and does nothing or
 * returns an empty result when that part is absent. The lock getters then return a mutex of the
 * target itself, so a caller can always lock all three.
 */
#include "gnx/kernel_notice_target.h"

#include <cstring>

#include "gnx/cache_l1.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/memory_buffer.h"
#include "gnx/page_cache.h"

namespace gnx {
namespace {

// Null without a kernel state, and also when the object cache is not a CCacheL1.
CCacheL1* ObjectCache() { return g_KernelState ? dynamic_cast<CCacheL1*>(g_KernelState->m_ObjectCache) : nullptr; }
CClient* ProcessClient() { return g_KernelState ? g_KernelState->m_Client : nullptr; }

}  // namespace

// One shared target, made on first use, so callers that meet no cache or client still exclude each
// other on the same mutexes.
CKernelNoticeTarget& CKernelNoticeTarget::Instance() {
  static CKernelNoticeTarget target;
  return target;
}

// The reference belongs to the page cache when there is one, so the cache must outlive the lock
// taken on it.
gnxsys::CMutex& CKernelNoticeTarget::GetPageCacheLock() {
  CPageCache* cache = GetProcessPageCache();
  return cache ? cache->GetLock() : m_PageCacheStandIn;
}

gnxsys::CMutex& CKernelNoticeTarget::GetHeapLock() {
  CCacheL1* cache = ObjectCache();
  return cache ? cache->GetLock() : m_HeapStandIn;
}

gnxsys::CMutex& CKernelNoticeTarget::GetClientLock() {
  CClient* client = ProcessClient();
  return client ? client->GetClientLock() : m_ClientStandIn;
}

bool CKernelNoticeTarget::IsPageLoaded(uint16_t pageID, uint16_t baseID) {
  CPageCache* cache = GetProcessPageCache();
  return cache && cache->IsPageLoaded(pageID, baseID);
}

void CKernelNoticeTarget::DropPage(uint16_t pageID, uint16_t baseID) {
  if (CPageCache* cache = GetProcessPageCache()) cache->DropPage(pageID, baseID);
}

// The caller must already hold the mutex from GetHeapLock, as ApplyChangeNotice does.
void CKernelNoticeTarget::CollectGarbage() {
  if (CCacheL1* cache = ObjectCache()) cache->CollectUnderLock();
}

CAnyObject* CKernelNoticeTarget::GetLoadedInstance(const CObjectID& id) {
  CCacheL1* cache = ObjectCache();
  return cache && id.IsExist() ? cache->FindInstance(id.GetHashID()) : nullptr;
}

// The heap gives the block back and the instance leaves the table; the object is
// read again from its pages on its next use.
void CKernelNoticeTarget::DeleteInstance(CAnyObject* object) { delete object; }

void CKernelNoticeTarget::ReloadInstance(CAnyObject* object) { object->Reload(); }

// Copies the client's pending ids out and deletes the buffer that carried them, so the ids are
// lost unless they are given back through GiveUpdateList.
std::vector<CObjectID> CKernelNoticeTarget::TakeUpdateList() {
  std::vector<CObjectID> list;
  CClient* client = ProcessClient();
  if (!client) return list;
  // Taking the list clears the flag: a flag that was set stays set.
  const bool obsolete = client->IsCachesObsolete();
  CMemoryBuffer<CObjectID>* taken = client->GetObjectsToUpdate();
  if (obsolete) client->SetCachesObsolete();
  if (!taken) return list;
  for (uint32_t i = 0; i < taken->GetCount(); ++i) list.push_back((*taken)[i]);
  delete taken;
  return list;
}

// Without a client the list is dropped. The new buffer is handed to the client and not deleted
// here; TakeUpdateList deletes the one it takes.
void CKernelNoticeTarget::GiveUpdateList(std::vector<CObjectID> list) {
  CClient* client = ProcessClient();
  if (!client || list.empty()) return;
  auto* buffer = new CMemoryBuffer<CObjectID>;
  buffer->SetAsNotSerializable(true);
  // The length is in bytes, not in ids.
  buffer->AppendBuffer(list.data(), uint32_t(list.size() * sizeof(CObjectID)));
  client->SetObjectsToUpdate(buffer);
}

void CKernelNoticeTarget::SetCachesObsolete() {
  if (CClient* client = ProcessClient()) client->SetCachesObsolete();
}

}  // namespace gnx
