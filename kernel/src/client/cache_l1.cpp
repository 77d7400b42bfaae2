#include "gnx/cache_l1.h"

#include <vector>

#include "gnx/cache_l2.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/kernel_thread.h"
#include "gnx/lock.h"
#include "gnx/object.h"
#include "gnx/stream.h"
#include "gnxsys/memory.h"
#include "storage/move_log.h"

namespace gnx {

void* CCacheL1::operator new(size_t size) {
  uint32_t n = static_cast<uint32_t>(size);
  void* p = gnxsys::CMemory::Reserve(n, true);
  gnxsys::CMemory::Commit(p, n, 0, true);
  gnxsys::CMemory::Fill(p, n);
  return p;
}

void CCacheL1::operator delete(void* p, size_t size) {
  gnxsys::CMemory::Decommit(p, static_cast<uint32_t>(size));
  gnxsys::CMemory::Free(p, static_cast<uint32_t>(size));
}

CCacheL1::CCacheL1() : m_PageCache(nullptr) {
  if (g_KernelState) g_KernelState->m_ObjectCache = this;
}

CCacheL1::~CCacheL1() {
  if (GetCommitHandOff() == this) SetCommitHandOff(nullptr);
  m_PageCache = nullptr;
  // The reset without the public entry's thread check: a teardown may run on any
  // thread, and a destructor that raised would end the process.
  if (GetRegionBase()) {
    CLock heap(m_Lock);
    DoReset();
  }
  if (g_KernelState && g_KernelState->m_ObjectCache == this) g_KernelState->m_ObjectCache = nullptr;
}

bool CCacheL1::Initialize(uint32_t size) {
  if (!CHeap::Initialize(size)) return false;
  m_CommitDoneEvent.Create(true, false);
  SetCommitHandOff(this);
  return true;
}

void CCacheL1::LockForStore() {
  if (m_PageCache) m_PageCache->GetLock().Lock();
  m_Lock.Lock();
}

void CCacheL1::UnlockForStore() {
  m_Lock.Unlock();
  if (m_PageCache) m_PageCache->GetLock().Unlock();
}

void CCacheL1::StoreIntoPages(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CCacheL1.StoreIntoPages.foreign_thread");
  if (!object || !m_PageCache) return;
  CLock store(m_PageCache->GetLock());
  CLock heap(m_Lock);
  const CObjectID* id = object->GetObjectID();
  bool isNew = (object->GetLocalFlags() & CAnyObject::kPending) || !id->IsExist();
  if (!isNew && !(GetBlockFlags(object) & CHeap::kModified)) return;
  m_PageCache->StoreObject(object);
  LockStoredObject(object);
  if (isNew) AppendInstance(&m_Instances, object->GetObjectID()->GetHashID(), object);
}

void CCacheL1::CollectUnderLock() {
  RequireKernelThread(u"internal.gnx.CCacheL1.CollectUnderLock.foreign_thread");
  CLock heap(m_Lock);
  DoCollectGarbage();
}

void CCacheL1::ResetAfterFailure() {
  RequireKernelThread(u"internal.gnx.CCacheL1.ResetAfterFailure.foreign_thread");
  CLock heap(m_Lock);
  DoReset();
}

bool CCacheL1::MakeMemoryDump() {
  RequireKernelThread(u"internal.gnx.CCacheL1.MakeMemoryDump.foreign_thread");
  return WriteDumpHeader() && WriteDumpImage();
}

void CCacheL1::DoBeforeFreeObject(void* address) {
  if (internal::TMoveLog* log = m_PageCache ? m_PageCache->GetMoveLog() : nullptr) log->Forget(address);
  ForgetInstance(address);
  CHeap::DoBeforeFreeObject(address);
}

void CCacheL1::DoPrefetchObject(const CObjectID& id) {
  if (m_PageCache) m_PageCache->PrefetchBlock(id.GetPageID(), id.GetBlockID(), id.GetBaseID());
}

CAnyObject* CCacheL1::DoReadObject(const CObjectID& id, CAnyFactory* factory) {
  if (!m_PageCache) return nullptr;
  CObjectID copy = id;
  return m_PageCache->Receive(&copy, factory);
}

namespace {
// The bytes of the calling thread's outermost group read, kept between groups for
// their room; a group read inside another (from a record's reader) takes its own. The
// kernel is loaded with the program: the static model.
__attribute__((tls_model("initial-exec"))) thread_local std::vector<uint8_t> t_GroupBodies;
__attribute__((tls_model("initial-exec"))) thread_local bool t_InGroup = false;
}  // namespace

void CCacheL1::DoReadObjects(const CObjectID* ids, uint32_t count, CAnyObject* const* found, uint64_t epoch,
                             uint32_t first, TTake take, void* context) {
  if (!m_PageCache || count > CCacheL2::kMaxGroup) {
    CReferenceCache::DoReadObjects(ids, count, found, epoch, first, take, context);
    return;
  }
  // The missing ones, each once: an identifier asked again in the group is found in
  // the table at its turn, after its first read entered it.
  uint32_t missing[CCacheL2::kMaxGroup];
  bool again[CCacheL2::kMaxGroup] = {};
  uint32_t m = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (found[k] || !ids[k].IsExist()) continue;
    for (uint32_t j = 0; j < m && !again[k]; ++j) again[k] = ids[missing[j]].IsEqual(ids[k]);
    if (!again[k]) missing[m++] = k;
  }
  std::vector<uint8_t> nested;
  const bool outer = !t_InGroup;
  std::vector<uint8_t>& bodies = outer ? t_GroupBodies : nested;
  struct TGroupScope {
    bool outer;
    explicit TGroupScope(bool o) : outer(o) {
      if (outer) t_InGroup = true;
    }
    ~TGroupScope() {
      if (outer) t_InGroup = false;
    }
  } scope(outer);
  CCacheL2::TGroupCopy copies[CCacheL2::kMaxGroup];
  if (m) m_PageCache->CopyGroup(ids, missing, m, copies, bodies);
  // Reads other than this group's own builds (a reader's nested reads, or take's) may
  // have brought a missing object in: from then on each is asked of the table first.
  uint64_t reads = CCacheL2::GetReadCount();
  bool recheck = false;
  uint32_t next = 0;
  CViewStream view;  // one for the group: a stream is a kernel object, costly to make
  for (uint32_t k = 0; k < count; ++k) {
    recheck = recheck || CCacheL2::GetReadCount() != reads;
    CAnyObject* object = found[k];
    // A heap pass of a build may have dropped an object found before it.
    if (object && InstanceEpoch() != epoch) object = FindInstance(ids[k].GetHashID());
    const CCacheL2::TGroupCopy* copy = nullptr;
    if (!found[k] && ids[k].IsExist()) {
      if (!again[k]) copy = &copies[next++];
      if (recheck || again[k]) object = FindInstance(ids[k].GetHashID());
    }
    if (!object && ids[k].IsExist()) {
      CObjectID id = ids[k];
      const uint64_t before = CCacheL2::GetReadCount();
      object = copy && copy->copied ? m_PageCache->ReceiveCopy(&id, *copy, bodies.data() + copy->at, view, nullptr)
                                    : m_PageCache->Receive(&id, nullptr);
      reads = CCacheL2::GetReadCount();
      // The build itself is one read; any more were its reader's.
      recheck = recheck || reads > before + 1;
      if (object) EnterInstance(object);
    }
    take(context, first + k, object);
  }
}

bool CCacheL1::DoCreateObjectID(CAnyObject* object, uint16_t base, CObjectID& id) {
  if (!m_PageCache) return false;
  CLock store(m_PageCache->GetLock());
  CDatabaseProxy* proxy = FindDatabaseProxy(base);
  if (!proxy) return false;
  m_PageCache->ReserveObjectID(&id, object, proxy, 0);
  return id.IsExist();
}

bool CCacheL1::DoReservePage(CAnyObject* object, uint16_t base, CObjectID& id) {
  CDatabaseProxy* proxy = FindDatabaseProxy(base);
  if (!proxy || !m_PageCache) return false;
  CObjectID before = *object->GetObjectID();
  if (proxy->NewPage(object) == 0) {
    *object->GetObjectID() = before;
    return false;
  }
  id = *object->GetObjectID();
  return id.IsExist();
}

bool CCacheL1::DoReserveObjectID(CAnyObject* object, uint16_t page, uint16_t base, CObjectID& id) {
  if (!m_PageCache) return false;
  CObjectID before = *object->GetObjectID();
  m_PageCache->ReserveObjectIDInPage(&id, object, base, page, 0);
  if (!id.IsExist()) *object->GetObjectID() = before;
  return id.IsExist();
}

bool CCacheL1::DoIsValidPage(uint16_t base, uint16_t page) {
  CDatabaseProxy* proxy = FindDatabaseProxy(base);
  return proxy && page <= proxy->GetStartup()->GetLastPage();
}

void CCacheL1::ReloadObject(CAnyObject* object) {
  if (m_PageCache && object) m_PageCache->ReloadObject(object);
}

}  // namespace gnx
