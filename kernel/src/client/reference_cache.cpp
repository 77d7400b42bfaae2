#include "gnx/reference_cache.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "gnx/cache_l1.h"
#include "gnx/client.h"
#include "gnx/handle.h"
#include "gnx/hash.h"
#include "gnx/heap.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "heap/object_heap.h"
#include "object/reference_rules.h"

namespace gnx {

using ref_rules::HasIdentifier;
using ref_rules::Holder;
using ref_rules::HolderOf;

namespace {

// Resolving a reference by identifier asks the instance table, whose lookup takes its
// lock and walks two arrays far apart in memory (the buckets, then the chain): two
// cache misses per step of a tree descent or a graph search. Each thread keeps the
// table's recent answers in a direct-mapped memo of its own, one miss and no lock.
//
// A memo entry is good only while nothing has left the table since it was made: every
// deletion or replacement in any instance table advances one process-wide epoch
// (InstancesDropped), and an entry is believed only under the epoch it was made in.
// The epoch is read before the table is asked, so an object that leaves the table
// while the answer travels to the memo leaves an entry that is void from the start.
std::atomic<uint64_t> g_InstanceEpoch{1};

// 16 bytes: the key (48 bits: base, page, block) and the entry's epoch counted from the
// memo's base epoch (16 bits, 0 for an empty entry) in one word, the object in the other.
struct TMemoEntry {
  uint64_t keyAndEpoch;
  CAnyObject* object;
};

struct TResolutionMemo {
  static constexpr uint32_t kBits = 16;
  static constexpr uint32_t kSize = 1u << kBits;
  static constexpr uint64_t kKeyMask = (uint64_t(1) << 48) - 1;
  static constexpr uint64_t kEpochSpan = 1u << 16;
  const CReferenceCache* owner;
  uint64_t base;  // entries count their epoch from here
  TMemoEntry entries[kSize];

  // Placed as the instance table places its buckets: a page's objects side by side.
  static uint32_t Slot(int64_t key) { return CIdentifierHash<2>::IdentifierBucket(key, kBits); }
  // The packed word of key under epoch; 0 (never equal to a filled entry) when the key
  // does not fit or epoch is not after the base. REQUIRES: epoch - base < kEpochSpan.
  uint64_t Word(int64_t key, uint64_t epoch) const {
    if (static_cast<uint64_t>(key) > kKeyMask || epoch <= base) return 0;
    return static_cast<uint64_t>(key) | ((epoch - base) << 48);
  }
  void Reset(const CReferenceCache* cache, uint64_t epoch) {
    std::memset(entries, 0, sizeof(entries));
    owner = cache;
    base = epoch - 1;
  }
};

// The calling thread's memo (plain thread-locals, so the look-up calls no wrapper) and
// its release at thread exit; after that, look-ups on the ending thread (destructors of
// later thread-locals or statics) go to the table. The kernel is loaded with the
// program, so they take the static model (no look-up call per access).
__attribute__((tls_model("initial-exec"))) thread_local TResolutionMemo* t_Memo = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool t_MemoGone = false;
struct TMemoRelease {
  ~TMemoRelease() {
    std::free(t_Memo);
    t_Memo = nullptr;
    t_MemoGone = true;
  }
};
thread_local TMemoRelease t_MemoRelease;

// The calling thread's memo for cache under epoch, emptied when the thread last asked
// another cache or when its base is too far behind for 16 bits; null when no memory
// could be had (the table is then asked every time).
TResolutionMemo* MemoFor(const CReferenceCache* cache, uint64_t epoch) {
  TResolutionMemo* memo = t_Memo;
  if (!memo) {
    if (t_MemoGone) return nullptr;
    memo = static_cast<TResolutionMemo*>(std::malloc(sizeof(TResolutionMemo)));
    if (!memo) return nullptr;
    (void)&t_MemoRelease;  // registers the release for this thread
    t_Memo = memo;
    memo->Reset(cache, epoch);
  }
  if (memo->owner != cache || epoch - memo->base >= TResolutionMemo::kEpochSpan) memo->Reset(cache, epoch);
  return memo;
}

}  // namespace

CReferenceCache::CReferenceCache() { InstancesDropped(); }

// A cache made later at the same address must not meet this one's memos.
CReferenceCache::~CReferenceCache() { InstancesDropped(); }

void CReferenceCache::InstancesDropped() { g_InstanceEpoch.fetch_add(1, std::memory_order_acq_rel); }

uint64_t CReferenceCache::InstanceEpoch() { return g_InstanceEpoch.load(std::memory_order_acquire); }

CReferenceCache* GetReferenceCache() {
  static CReferenceCache bare;  // no instance table, no storage
  CHeap* heap = object_heap::Heap();
  if (!heap) return &bare;
  // Every reference resolved asks this; the process's object cache is a CCacheL1, and
  // its exact type is told from the vtable at once, where the cross cast below walks
  // the class hierarchy comparing type names.
  // The type records are compared by address: type equality compares names once the
  // addresses differ, i.e. at every set under any other heap.
  if (&typeid(*heap) == &typeid(CCacheL1)) return static_cast<CCacheL1*>(heap);
  // Another heap type: the cross cast is remembered per dynamic type (the same type
  // always puts its cache part at the same distance from its heap part).
  struct TCrossCast {
    const std::type_info* type = nullptr;
    bool found = false;
    ptrdiff_t offset = 0;
  };
  thread_local TCrossCast last;
  const std::type_info* type = &typeid(*heap);
  if (type != last.type) {
    auto* cache = dynamic_cast<CReferenceCache*>(heap);
    last.found = cache != nullptr;
    last.offset = cache ? reinterpret_cast<char*>(cache) - reinterpret_cast<char*>(heap) : 0;
    last.type = type;
  }
  return last.found ? reinterpret_cast<CReferenceCache*>(reinterpret_cast<char*>(heap) + last.offset) : &bare;
}

CAnyObject* CReferenceCache::GetInstance(CAbstractRef* ref, CAnyFactory* factory, bool create) {
  if (ref->IsPointerForm()) return ref->GetPointerTarget();
  RequireKernelThread(u"internal.gnx.CCacheL1.GetInstance.foreign_thread");
  if (ref->IsExist()) {
    const CObjectID id = ref->GetObjectID();
    if (CAnyObject* found = FindInstance(id.GetHashID())) return found;
    CAnyObject* read = DoReadObject(id, factory);
    if (read) EnterInstance(read);
    return read;
  }
  if (!create) {
    CClient::RaiseException(nullptr, u"internal.gnx.CCacheL1.GetInstance.object_not_found",
                            u"Не проинициализирована ссылка перед ее использованием! \r\n"
                            u"Режим автоматической инциализации отключен");
    return nullptr;
  }
  if (!factory) {
    CClient::RaiseException(nullptr, u"internal.gnx.CCacheL1.GetInstance.bad_factory",
                            u"Невозможно создать экземляр объекта");
    return nullptr;
  }
  Holder holder = HolderOf(ref);
  CModificator guard(holder.object);
  CAnyObject* fresh = factory->CreateInstance();
  if (!fresh) return nullptr;
  ref_rules::MakePending(fresh);
  ref_rules::TakePointerForm(ref, fresh);
  if (!ref->IsSoft()) ref_rules::TakeCount(fresh);
  fresh->DoInitialize();
  return fresh;
}

void CReferenceCache::SetInstance(CAbstractRef* ref, const CAnyObject* constObject) {
  RequireKernelThread(u"internal.gnx.CCacheL1.SetInstance.foreign_thread");
  auto* object = const_cast<CAnyObject*>(constObject);
  // The block that holds the reference is asked of the heap's block trees; it matters
  // only to the change guard, which records nothing while no transaction records
  // changes, and to a strong reference taking an object with a stored identity. An
  // index build outside a transaction sets one reference per record and would ask
  // for every one.
  const bool recording = CModificator::GetHook() != &CModificator::DoSkipModificated;
  const bool needsHolder = recording || (object && !ref->IsSoft() && HasIdentifier(object));
  Holder holder = needsHolder ? HolderOf(ref) : Holder{};
  bool wasModified = holder.block && (holder.block->flags & object_heap::kBlockModified);
  CModificator guard(holder.object);
  if (wasModified) guard.Clear();  // already recorded before this change
  ref_rules::GiveUp(ref, holder);
  if (!object) return;
  ref_rules::Take(ref, object, holder);
}

void CReferenceCache::SetInstances(CAbstractRef* first, uint32_t stride, CAnyObject* const* objects,
                                   int32_t count) {
  RequireKernelThread(u"internal.gnx.CCacheL1.SetInstances.foreign_thread");
  if (count <= 0) return;
  const Holder holder = HolderOf(first);
  auto* at = reinterpret_cast<char*>(first);
  for (int32_t k = 0; k < count; ++k, at += stride) {
    auto* ref = reinterpret_cast<CAbstractRef*>(at);
    const bool wasModified = holder.block && (holder.block->flags & object_heap::kBlockModified);
    CModificator guard(holder.object);
    if (wasModified) guard.Clear();
    ref_rules::GiveUp(ref, holder);
    if (objects[k]) ref_rules::Take(ref, objects[k], holder);
  }
}

void CReferenceCache::SetInstanceDynamic(CAbstractRef* ref, const CAnyObject* constObject) {
  RequireKernelThread(u"internal.gnx.CCacheL1.SetInstanceDynamic.foreign_thread");
  auto* object = const_cast<CAnyObject*>(constObject);
  ref_rules::Empty(ref);
  CObjectID* id = ref->GetRawID();
  if (!object) {
    id->SetFlags(CAbstractRef::kSoft);
    return;
  }
  if (HasIdentifier(object)) {
    *id = *object->GetObjectID();
    id->SetFlags(static_cast<uint16_t>(id->GetFlags() | CAbstractRef::kSoft));
    return;
  }
  ref_rules::MakePending(object);
  *id = *object->GetObjectID();
  id->SetFlags(static_cast<uint16_t>(id->GetFlags() | CAbstractRef::kSoft | CAbstractRef::kPointerForm));
  object->DoInitialize();
}

bool CReferenceCache::IsLoaded(const CAbstractRef* ref) {
  RequireKernelThread(u"internal.gnx.CCacheL1.IsLoaded.foreign_thread");
  return ref->IsExist() && !ref->IsPointerForm() && FindInstance(ref->GetObjectID().GetHashID());
}

bool CReferenceCache::IsValid(const CAbstractRef* ref) {
  RequireKernelThread(u"internal.gnx.CCacheL1.IsValid.foreign_thread");
  constexpr uint16_t kBlockLimit = 4094;
  CObjectID id = ref->GetObjectID();
  return id.GetBlockID() < kBlockLimit && DoIsValidPage(id.GetBaseID(), id.GetPageID());
}

class CReferenceCache::CStoreLock {
 public:
  explicit CStoreLock(CReferenceCache& cache) : m_Cache(cache) { m_Cache.LockForStore(); }
  ~CStoreLock() { m_Cache.UnlockForStore(); }
  CStoreLock(const CStoreLock&) = delete;
  CStoreLock& operator=(const CStoreLock&) = delete;

 private:
  CReferenceCache& m_Cache;
};

void CReferenceCache::CommitReference(CAbstractRef* ref) {
  RequireKernelThread(u"internal.gnx.CCacheL1.CommitReference.foreign_thread");
  CAnyObject* committing = nullptr;
  {
    CStoreLock lock(*this);
    committing = StoreReferenced(ref);
  }
  // Outside the store's lock, as CommitObject runs it: the object may read what it
  // owns, and a read may connect a library, whose registration commits.
  if (committing) committing->DoCommitObject();
}

CAnyObject* CReferenceCache::StoreReferenced(CAbstractRef* ref) {
  Holder holder = HolderOf(ref);
  if (ref->IsPointerForm()) {
    CAnyObject* target = ref->GetPointerTarget();
    if (!target) return nullptr;
    CModificator guard(holder.object);
    target->GetObjectID()->SetBaseID(ref->GetObjectID().GetBaseID());
    DoWriteObject(target);
    if (HasIdentifier(target)) {
      uint16_t soft = ref->GetObjectID().GetFlags() & CAbstractRef::kSoft;
      *ref->GetRawID() = *target->GetObjectID();
      ref->GetRawID()->SetFlags(static_cast<uint16_t>(ref->GetRawID()->GetFlags() | soft));
    }
    return nullptr;
  }
  if (!ref->IsExist()) return nullptr;
  CAnyObject* loaded = FindInstance(ref->GetObjectID().GetHashID());
  if (loaded) DoWriteObject(loaded);
  return loaded;
}

void CReferenceCache::AssignObjectID(CAbstractRef* ref, CAnyObject* pending) {
  RequireKernelThread(u"internal.gnx.CCacheL1.AssignObjectID.foreign_thread");
  Holder holder = HolderOf(ref);
  uint16_t base = holder.block ? (holder.object ? holder.object->GetObjectID()->GetBaseID()
                                                : holder.block->baseId)
                               : 0;
  CObjectID fresh;
  if (!DoCreateObjectID(pending, base, fresh)) return;
  if (CHeap* heap = object_heap::Heap()) heap->SetBlockFlags(pending, object_heap::kBlockStored);
  CModificator guard(pending);
  CObjectID* id = pending->GetObjectID();
  id->SetPageID(fresh.GetPageID());
  id->SetBlockID(fresh.GetBlockID());
  id->SetBaseID(fresh.GetBaseID());
  pending->ClearLocalFlags(CAnyObject::kPending);
  if (CAnyHash* table = GetInstanceTable()) AppendInstance(table, id->GetHashID(), pending);
}

void CReferenceCache::EnterInstance(CAnyObject* object) {
  CAnyHash* table = GetInstanceTable();
  if (!table || !HasIdentifier(object)) return;
  AppendInstance(table, object->GetObjectID()->GetHashID(), object);
}

void CReferenceCache::AppendInstance(CAnyHash* table, int64_t key, CAnyObject* object) {
  // Only a key already in the table voids the memos: the entry it had goes.
  if (table->Replace(key, reinterpret_cast<intptr_t>(object))) InstancesDropped();
}

void CReferenceCache::ForgetInstance(const void* address) {
  CAnyHash* table = GetInstanceTable();
  if (!table || !address) return;
  CObjectID id = CAnyObject::IdentifierAt(address);
  if (!id.IsExist() || (id.GetFlags() & CAnyObject::kPending)) return;
  int64_t key = id.GetHashID();
  if (table->GetInstance(key) == reinterpret_cast<intptr_t>(address)) {
    table->Delete(key);
    InstancesDropped();
  }
}

void CReferenceCache::ReserveInstances(uint32_t count) {
  CAnyHash* table = GetInstanceTable();
  if (!table || count == 0) return;
  // New entries take fresh slots past the used ones first.
  const uint64_t wanted = uint64_t(table->GetSize()) + std::min(count, kMaxReservedInstances);
  table->Reserve(static_cast<uint32_t>(std::min<uint64_t>(wanted, UINT32_MAX / sizeof(CAnyHash::TEntry) - 1)));
}

CAnyObject* CReferenceCache::FindInstance(int64_t hashId) {
  CAnyHash* table = GetInstanceTable();
  if (!table || hashId == 0) return nullptr;
  const uint64_t epoch = g_InstanceEpoch.load(std::memory_order_acquire);
  TResolutionMemo* memo = MemoFor(this, epoch);
  const uint64_t word = memo ? memo->Word(hashId, epoch) : 0;
  TMemoEntry* entry = word ? &memo->entries[TResolutionMemo::Slot(hashId)] : nullptr;
  if (entry && entry->keyAndEpoch == word) return entry->object;
  auto* found = reinterpret_cast<CAnyObject*>(static_cast<intptr_t>(table->GetInstance(hashId)));
  // Absence is not kept: the next read enters the object without voiding anything.
  if (entry && found) *entry = TMemoEntry{word, found};
  return found;
}

void CReferenceCache::GetInstances(const CObjectID* ids, uint32_t count, TTake take, void* context) {
  RequireKernelThread(u"internal.gnx.CCacheL1.GetInstances.foreign_thread");
  CAnyObject* found[kGroupOfReads];
  for (uint32_t first = 0; first < count; first += kGroupOfReads) {
    const uint32_t n = std::min(kGroupOfReads, count - first);
    const uint64_t epoch = InstanceEpoch();
    // The table's memory for all of them before the first is asked: a cold group then
    // misses together, not one after another.
    if (CAnyHash* table = GetInstanceTable()) {
      TResolutionMemo* memo = t_Memo && t_Memo->owner == this ? t_Memo : nullptr;
      for (uint32_t k = 0; k < n; ++k) {
        const int64_t key = ids[first + k].GetHashID();
        if (memo) __builtin_prefetch(&memo->entries[TResolutionMemo::Slot(key)]);
        table->Prefetch(key);
      }
    }
    for (uint32_t k = 0; k < n; ++k) {
      const CObjectID& id = ids[first + k];
      found[k] = id.IsExist() ? FindInstance(id.GetHashID()) : nullptr;
    }
    DoReadObjects(ids + first, n, found, epoch, first, take, context);
  }
}

void CReferenceCache::DoReadObjects(const CObjectID* ids, uint32_t count, CAnyObject* const* found, uint64_t epoch,
                                    uint32_t first, TTake take, void* context) {
  for (uint32_t k = 0; k < count; ++k) {
    CAnyObject* object = found[k];
    if (object && InstanceEpoch() != epoch) object = FindInstance(ids[k].GetHashID());
    // Asked again: what a read before it (of this group, or take's) entered is found.
    if (!object && ids[k].IsExist()) object = FindInstance(ids[k].GetHashID());
    if (!object && ids[k].IsExist()) {
      object = DoReadObject(ids[k], nullptr);
      if (object) EnterInstance(object);
    }
    take(context, first + k, object);
  }
}

void CReferenceCache::PrefetchInstance(int64_t hashId) {
  CAnyHash* table = GetInstanceTable();
  if (!table || hashId == 0) return;
  // Only a memo of this cache is touched; a memo of another would be emptied first.
  if (TResolutionMemo* memo = t_Memo; memo && memo->owner == this)
    __builtin_prefetch(&memo->entries[TResolutionMemo::Slot(hashId)]);
  table->Prefetch(hashId);
  CObjectID id;
  id.SetID(hashId);
  DoPrefetchObject(id);
}

namespace {

// The objects of the tree in the order they are written: each before what it owns.
void GatherTree(CAnyObject* object, std::unordered_set<const CAnyObject*>& seen, std::vector<CAnyObject*>& tree) {
  if (!seen.insert(object).second) return;
  tree.push_back(object);
  constexpr int32_t kOwned = 9;  // owning references and embedded objects
  CAnyObject::TSubObjectIterator it;
  void* where = nullptr;
  while (object->EnumSubObjects(it, where, kOwned)) {
    if (it.m_Kind == 1) {
      auto* ref = static_cast<CAbstractRef*>(where);
      if (CAnyObject* target = ref->DoGetInstance(nullptr, false)) GatherTree(target, seen, tree);
    } else if (it.m_Kind == 8) {
      GatherTree(static_cast<CAnyObject*>(where), seen, tree);
    }
  }
}

}  // namespace

void CReferenceCache::WriteObjectTree(CAnyObject* object) {
  RequireKernelThread(u"internal.gnx.CCacheL1.WriteObjectTree.foreign_thread");
  // The tree is resolved before the store's lock is taken: resolving an owned object
  // may read it, and a read may connect a library, whose registration commits.
  std::unordered_set<const CAnyObject*> seen;
  std::vector<CAnyObject*> tree;
  GatherTree(object, seen, tree);
  CStoreLock lock(*this);
  for (CAnyObject* part : tree)
    if (part->GetLocalFlags() & CAnyObject::kOwnBlock) WriteObject(part);
}

namespace {

// The object takes a fresh identifier: pending no more, reserved, entered again.
bool TakeReservation(CReferenceCache& cache, CAnyObject* object, bool ok, const CObjectID& id) {
  if (!ok || !id.IsExist()) {
    cache.EnterInstance(object);
    return false;
  }
  CObjectID* own = object->GetObjectID();
  own->SetPageID(id.GetPageID());
  own->SetBlockID(id.GetBlockID());
  own->SetBaseID(id.GetBaseID());
  object->ClearLocalFlags(CAnyObject::kPending);
  object->SetLocalFlags(CAnyObject::kReservedID);
  cache.EnterInstance(object);
  return true;
}

}  // namespace

bool CReferenceCache::ReservePage(CAnyObject* object, uint16_t base) {
  RequireKernelThread(u"internal.gnx.CCacheL1.ReservePage.foreign_thread");
  ForgetInstance(object);
  CObjectID id;
  bool ok = DoReservePage(object, base, id);
  return TakeReservation(*this, object, ok, id);
}

bool CReferenceCache::ReserveObjectID(CAnyObject* object, uint16_t page, uint16_t base) {
  RequireKernelThread(u"internal.gnx.CCacheL1.ReserveObjectID.foreign_thread");
  ForgetInstance(object);
  CObjectID id;
  bool ok = DoReserveObjectID(object, page, base, id);
  return TakeReservation(*this, object, ok, id);
}

void CReferenceCache::ReloadObject(CAnyObject*) {}
bool CReferenceCache::DoReservePage(CAnyObject*, uint16_t, CObjectID&) { return false; }
bool CReferenceCache::DoReserveObjectID(CAnyObject*, uint16_t, uint16_t, CObjectID&) { return false; }

void CReferenceCache::DoPrefetchObject(const CObjectID&) {}
CAnyObject* CReferenceCache::DoReadObject(const CObjectID&, CAnyFactory*) { return nullptr; }
bool CReferenceCache::DoCreateObjectID(CAnyObject*, uint16_t, CObjectID&) { return false; }
void CReferenceCache::DoWriteObject(CAnyObject*) {}
bool CReferenceCache::DoIsValidPage(uint16_t, uint16_t) { return false; }

}  // namespace gnx
