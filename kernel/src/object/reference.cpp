/*
 * Implements references that hold either an object's identifier or, in pointer form, a handle to
 * its address. A strong reference is counted in one of two places: identifier form in a stored
 * holder uses the target's m_RefCount, pointer form uses a pointer count. The ref_rules functions
 * choose the form and the count when a target is taken or given up; ToPtr, CommitObject and
 * WriteTo move a count from one place to the other. Resolving an identifier and assigning a target
 * go through the reference cache, while a soft reference takes no count.
 */
#include "gnx/reference.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>

#include "gnx/client.h"
#include "gnx/handle.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/reference_cache.h"
#include "gnx/transaction_link.h"
#include "heap/object_heap.h"
#include "object/reference_rules.h"

namespace gnx {
namespace ref_rules {

// Looks up the heap block the reference itself lies in, not its target's. A reference on the stack
// or in static memory has no block and gets the default Holder.
Holder HolderOf(const void* ref) {
  Holder h;
  h.block = object_heap::FindBlock(ref);
  if (!h.block) return h;
  h.stored = (h.block->flags & object_heap::kBlockStored) != 0;
  if (h.block->flags & object_heap::kBlockObject)
    h.object = static_cast<CAnyObject*>(object_heap::BlockStart(ref));
  return h;
}

// A pending object's field exists too, but holds a handle instead of an identifier.
bool HasIdentifier(const CAnyObject* object) {
  return object->GetObjectID()->IsExist() && !(object->GetLocalFlags() & CAnyObject::kPending);
}

bool HasOwnBlock(const CAnyObject* object) {
  return (object->GetLocalFlags() & CAnyObject::kOwnBlock) != 0;
}

void MakePending(CAnyObject* object) {
  object->SetLocalFlags(CAnyObject::kPending);
  CObjectID* id = object->GetObjectID();
  // The field now leads to the object itself, so references can copy it as a pointer form until an
  // identifier is assigned.
  id->SetLow32(PtrToHandle(object));
  id->SetBaseID(0);
}

void TakeIdentifierField(CAbstractRef* ref, const CAnyObject* object) {
  // Softness belongs to the reference, not the target, so it is saved before the copy overwrites
  // it.
  uint16_t soft = ref->GetObjectID().GetFlags() & CAbstractRef::kSoft;
  CObjectID* id = ref->GetRawID();
  *id = *object->GetObjectID();
  id->SetFlags(static_cast<uint16_t>(id->GetFlags() | soft));
}

void TakePointerForm(CAbstractRef* ref, const CAnyObject* object) {
  uint16_t soft = ref->GetObjectID().GetFlags() & CAbstractRef::kSoft;
  CObjectID* id = ref->GetRawID();
  id->Clear();
  id->SetLow32(PtrToHandle(object));
  id->SetFlags(static_cast<uint16_t>(object->GetLocalFlags() | CAbstractRef::kPointerForm | soft));
}

void TakeCount(CAnyObject* target) {
  if (CAnyObject* counted = CAnyPtr::CountedObject(target)) counted->IncPtrCount();
}

// Callers pass mayDelete as false when the target must outlive the drop, as when its count is
// about to move to m_RefCount. Deletion also needs a running collection and a target that counts
// on itself: an embedded one only lowers the count of its aggregate.
void DropCount(CAnyObject* target, bool mayDelete) {
  bool collecting = object_heap::Collecting();
  CAnyObject* counted = CAnyPtr::CountedObject(target);
  if (!counted) return;
  counted->DecPtrCount();
  if (mayDelete && collecting && counted == target && HasOwnBlock(target) &&
      target->GetPtrCount() == 0) {
    target->IncPtrCount();
    delete target;
  }
}

void Empty(CAbstractRef* ref) {
  uint16_t soft = ref->GetObjectID().GetFlags() & CAbstractRef::kSoft;
  ref->GetRawID()->Clear();
  ref->GetRawID()->SetFlags(soft);
}

// Undoes the count the reference stands for: a pointer count in pointer form, m_RefCount in
// identifier form, nothing when soft. If an identifier resolves to no object, the reference is
// just emptied.
void GiveUp(CAbstractRef* ref, const Holder&) {
  if (!ref->IsExist()) {
    Empty(ref);
    return;
  }
  if (!ref->IsSoft()) {
    if (ref->IsPointerForm()) {
      if (CAnyObject* target = ref->GetPointerTarget()) {
        // Emptied before the count drops, because that may delete the target, whose destructor
        // could reach this reference again.
        Empty(ref);
        DropCount(target, true);
        return;
      }
    } else if (CAnyObject* target = ref->DoGetInstance(nullptr, false)) {
      Empty(ref);
      target->DelRef();
      return;
    }
  }
  Empty(ref);
}

// Overwrites the reference without releasing what it held. With an identified object, a strong
// reference in a stored block takes the identifier and raises m_RefCount, one elsewhere takes the
// address and raises the pointer count, and a soft one takes only the identifier.
void Take(CAbstractRef* ref, CAnyObject* object, const Holder& holder) {
  bool strong = !ref->IsSoft();
  if (HasIdentifier(object)) {
    if (strong && holder.stored) {
      TakeIdentifierField(ref, object);
      object->AddRef();
    } else if (strong) {
      TakePointerForm(ref, object);
      TakeCount(object);
    } else {
      TakeIdentifierField(ref, object);
    }
    return;
  }
  if (object->GetLocalFlags() & CAnyObject::kPending) {
    TakeIdentifierField(ref, object);  // its field already holds its pointer form
    if (strong) TakeCount(object);
    return;
  }
  if (HasOwnBlock(object) || !strong) {
    // A transient object becomes pending; a strong reference to an embedded one only
    // counts its aggregate.
    MakePending(object);
    TakeIdentifierField(ref, object);
    if (strong) TakeCount(object);
    // Runs last, so a strong reference is counted before initialising code can take and drop
    // references of its own.
    object->DoInitialize();
    return;
  }
  TakePointerForm(ref, object);
  TakeCount(object);
}

}  // namespace ref_rules

using ref_rules::Holder;
using ref_rules::HolderOf;

namespace {

constexpr uint16_t kStorageStream = CAnyObject::kStorageStream;
constexpr uint16_t kFullInternal = CAnyObject::kFullInternalRefs;

// Low byte first on every machine: 0x1234 is written as 34 12.
void WriteU16(IRefStream& s, uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.WriteBytes(b, 2);
}

bool ReadU16(IRefStream& s, uint16_t& v) {
  uint8_t b[2] = {0, 0};
  if (!s.ReadBytes(b, 2)) return false;
  v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

void WriteId(IRefStream& s, const CObjectID& id) {
  WriteU16(s, id.GetPageID());
  WriteU16(s, id.GetBlockID());
  WriteU16(s, id.GetBaseID());
  WriteU16(s, id.GetFlags());
}

// Reads the 8 bytes in the order WriteId gives them; id stays untouched if one of the four reads
// fails.
bool ReadId(IRefStream& s, CObjectID& id) {
  uint16_t page, block, base, flags;
  if (!ReadU16(s, page) || !ReadU16(s, block) || !ReadU16(s, base) || !ReadU16(s, flags)) return false;
  id.SetPageID(page);
  id.SetBlockID(block);
  id.SetBaseID(base);
  id.SetFlags(flags);
  return true;
}

// Internal form bits of the second word.
constexpr uint16_t kInternalBlockMask = 0x0FFF;
constexpr uint16_t kInternalEncoded = 0x1000;
constexpr uint16_t kInternalStorage = 0x2000;
constexpr uint16_t kInternalUserDefined = 0x8000;

}  // namespace

// Copying resolves the source and sets the target anew, because copied bits would be a reference
// that no count stands for.
CAbstractRef::CAbstractRef(const CAbstractRef& other) {
  if (other.IsExist()) DoSetInstance(const_cast<CAbstractRef&>(other).DoGetInstance(nullptr, false));
}

CAbstractRef& CAbstractRef::operator=(const CAbstractRef& other) {
  if (this != &other) DoSetInstance(const_cast<CAbstractRef&>(other).DoGetInstance(nullptr, false));
  return *this;
}

CAbstractRef::~CAbstractRef() {
  if (!IsExist() || IsSoft()) return;
  // An address of an object with a block of its own drops its count wherever the
  // reference lives: only the other forms depend on whether the holder is stored, and
  // asking the heap for the holder block costs a search of its block trees.
  if (IsPointerForm()) {
    CAnyObject* target = GetPointerTarget();
    if (!target) return;
    if (ref_rules::HasOwnBlock(target)) {
      ref_rules::DropCount(target, true);
      return;
    }
  }
  Holder holder = HolderOf(this);
  if (!holder.stored) {
    CAnyObject* target = IsPointerForm() ? GetPointerTarget()
                                         : GetReferenceCache()->FindInstance(m_ID.GetHashID());
    if (!target) return;
    if (!ref_rules::HasOwnBlock(target)) ref_rules::DropCount(target, false);
    else if (IsPointerForm()) ref_rules::DropCount(target, true);
    return;
  }
  // In a stored holder, identifier form keeps its m_RefCount: destroying the holder in memory does
  // not end the stored reference.
  if (IsPointerForm()) {
    if (CAnyObject* target = GetPointerTarget()) ref_rules::DropCount(target, true);
  }
}

CAnyObject* CAbstractRef::GetPointerTarget() const {
  if (!IsPointerForm()) return nullptr;
  return static_cast<CAnyObject*>(HandleToPtr(m_ID.GetLow32()));
}

bool CAbstractRef::IsValid() const { return GetReferenceCache()->IsValid(this); }
bool CAbstractRef::IsLoaded() const { return GetReferenceCache()->IsLoaded(this); }

// Null equals an empty reference. Pointer form compares addresses; otherwise the object needs an
// identifier equal to the reference's.
bool CAbstractRef::IsEqual(const CAnyObject* object) const {
  if (!object) return !IsExist();
  if (IsPointerForm() || (m_ID.GetFlags() & CAnyObject::kOnStack))
    return HandleToPtr(m_ID.GetLow32()) == object;
  return object->GetObjectID()->IsExist() && m_ID.IsEqual(*object->GetObjectID());
}

bool CAbstractRef::IsEqual(const CAbstractRef& other) const {
  bool thisEmpty = !IsExist();
  bool otherEmpty = !other.IsExist();
  if (thisEmpty || otherEmpty) return thisEmpty && otherEmpty;
  if (m_ID.GetFlags() == other.m_ID.GetFlags() || IsPointerForm() == other.IsPointerForm()) {
    return m_ID.IsEqual(other.m_ID);
  }
  // One in pointer form, one by identifier: compare the identifier with the target.
  const CAbstractRef& byId = IsPointerForm() ? other : *this;
  const CAbstractRef& byPtr = IsPointerForm() ? *this : other;
  // A null target gives false here, as byId is known to exist.
  return byId.IsEqual(byPtr.GetPointerTarget());
}

namespace {

constexpr const char16_t* kWrongClassKey = u"internal.gnx.CRef.Get.wrong_class";
constexpr const char16_t* kUnresolvedKey = u"internal.gnx.CRef.Get.unresolved";

// __cxa_demangle returns malloc memory, hence the free; when it fails, the raw type name is used.
std::u16string ClassName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  std::free(readable);
  return std::u16string(name.begin(), name.end());  // compiled names are ASCII
}

}  // namespace

void CAbstractRef::RaiseWrongClass(const CAnyObject* found, const std::type_info& declared) const {
  const std::u16string foundName = ClassName(typeid(*found));
  const std::u16string declaredName = ClassName(declared);
  CClient::RaiseException(nullptr, kWrongClassKey,
                          u"The reference to database %u, page %u, block %u names a %S where a %S is expected",
                          uint32_t(m_ID.GetBaseID()), uint32_t(m_ID.GetPageID()), uint32_t(m_ID.GetBlockID()),
                          foundName.c_str(), declaredName.c_str());
  std::abort();  // not reached: internal errors throw
}

void CAbstractRef::RaiseUnresolved(const std::type_info& declared) const {
  const std::u16string declaredName = ClassName(declared);
  CClient::RaiseException(nullptr, kUnresolvedKey,
                          u"The reference to database %u, page %u, block %u (a %S) resolves to nothing",
                          uint32_t(m_ID.GetBaseID()), uint32_t(m_ID.GetPageID()), uint32_t(m_ID.GetBlockID()),
                          declaredName.c_str());
  std::abort();
}

CAnyObject* CAbstractRef::DoGetInstance(CAnyFactory* factory, bool create) {
  // A reference that holds an address is followed at once, as every cache would
  // follow it: the nodes of an index and the records of a table are reached this way
  // at every step of a search or a scan.
  if (IsPointerForm()) return GetPointerTarget();
  return GetReferenceCache()->GetInstance(this, factory, create);
}

void CAbstractRef::DoSetInstance(const CAnyObject* object) {
  GetReferenceCache()->SetInstance(this, object);
}

// Turns an identifier reference into pointer form, as CAnyObject::DoRemoveFromDB asks of owning
// references. One m_RefCount is given up for one pointer count; an empty, unresolved or already
// converted reference stays as it is.
void CAbstractRef::ToPtr() {
  if (!IsExist() || IsPointerForm()) return;
  CAnyObject* resolved = DoGetInstance(nullptr, false);
  if (!resolved) return;
  CPtr<CAnyObject> target(resolved);
  target->DelRef();
  target->IncPtrCount();
  m_ID.Clear();
  m_ID.SetLow32(PtrToHandle(resolved));
  m_ID.SetFlags(kPointerForm);
  ITransactionDirectory* directory = GetTransactionDirectory();
  ITransaction* current = directory ? directory->GetCurTransaction() : nullptr;
  if (!current) return;
  // With 1 stored reference before, the count is now 0 and the object goes to the transaction as
  // dropped; with 2, one remains and it is only modified.
  if (target->GetRefCount() > 0) current->AppendModified(resolved);
  else current->AppendDropped(resolved);
}

void CAbstractRef::CommitObject(uint16_t base) {
  if (IsPointerForm()) {
    CAnyObject* target = GetPointerTarget();
    if (target && !IsSoft()) {
      // May not delete: the target has to survive until AddRef on the next line.
      ref_rules::DropCount(target, false);
      target->AddRef();
    }
    m_ID.SetBaseID(base);
  }
  GetReferenceCache()->CommitReference(this);
}

// Writes the full form, 8 bytes of page, block, base and flags, or the internal one, 4 bytes of
// page and a packed word. On a storage stream it can also change this reference and its target, as
// a pointer form becomes an identifier first.
bool CAbstractRef::WriteTo(IRefStream& stream, bool internal) {
  bool storage = (stream.GetStreamFlags() & kStorageStream) != 0;
  if (storage && (IsPointerForm() || (m_ID.GetFlags() & kReserved))) {
    CAnyObject* target = IsPointerForm() ? GetPointerTarget() : DoGetInstance(nullptr, false);
    if (target) {
      bool pending = (target->GetLocalFlags() & CAnyObject::kPending) != 0;
      if (!pending && (target->GetLocalFlags() & kReserved)) {
        CModificator guard(target);
        target->ClearLocalFlags(kReserved);
      }
      if (pending) GetReferenceCache()->AssignObjectID(this, target);
      // Asked again, since AssignObjectID may have ended the pending state. If it has not, the
      // reference is written in the form it has.
      bool stillPending = (target->GetLocalFlags() & CAnyObject::kPending) != 0;
      if (!stillPending) {
        if (IsSoft()) {
          m_ID = *target->GetObjectID();
          m_ID.SetFlags(static_cast<uint16_t>(m_ID.GetFlags() | kSoft));
        } else if (IsPointerForm()) {
          // The count moves from the pointer count to m_RefCount, raised first so that the target
          // never stands without one.
          target->AddRef();
          ref_rules::DropCount(target, false);
          m_ID = *target->GetObjectID();
        } else {
          // An identifier-form reference to a reserved identifier: this is the first
          // stored reference, so it counts (the internal form); the full form counted
          // when the identifier was taken.
          if (internal) target->AddRef();
          m_ID = *target->GetObjectID();
        }
      }
    }
  }
  if (internal && !(stream.GetStreamFlags() & kFullInternal)) {
    // The word keeps 12 bits of block number and three flag bits: block 0x123 with kEncoded and
    // kUserDefined gives 0x9123. A block number above 0x0FFF would lose its upper bits.
    uint16_t word = m_ID.GetBlockID() & kInternalBlockMask;
    uint16_t flags = m_ID.GetFlags();
    if (flags & CAnyObject::kEncoded) word |= kInternalEncoded;
    if (flags & CAnyObject::kStorageStream) word |= kInternalStorage;
    if (flags & CAnyObject::kUserDefined) word |= kInternalUserDefined;
    WriteU16(stream, m_ID.GetPageID());
    WriteU16(stream, word);
    return true;
  }
  WriteId(stream, m_ID);
  return true;
}

bool CAbstractRef::ReadFrom(IRefStream& stream, bool internal) {
  uint16_t soft = m_ID.GetFlags() & kSoft;
  if (stream.GetStreamFlags() & kStorageStream) {
    // Nothing is resolved and no count changes: the counts were stored with the
    // targets. A stored reference never holds a pointer form; such bytes are rejected.
    CObjectID id;
    bool ok;
    if (internal) {
      uint16_t page = 0, word = 0;
      ok = ReadU16(stream, page) && ReadU16(stream, word);
      id.SetPageID(page);
      id.SetBlockID(word & kInternalBlockMask);
      uint16_t flags = 0;
      if (word & kInternalEncoded) flags |= CAnyObject::kEncoded;
      if (word & kInternalStorage) flags |= CAnyObject::kStorageStream;
      if (word & kInternalUserDefined) flags |= CAnyObject::kUserDefined;
      id.SetFlags(flags);
      // The internal form carries no base, so the stream supplies it.
      id.SetBaseID(stream.GetStreamBaseID());
    } else {
      ok = ReadId(stream, id);
    }
    if (!ok || (id.GetFlags() & kPointerForm)) {
      m_ID.Clear();
      m_ID.SetFlags(soft);
      return false;
    }
    m_ID = id;
    // The soft bit comes from this reference, whatever the stored bytes say.
    m_ID.SetFlags(static_cast<uint16_t>((m_ID.GetFlags() & ~kSoft) | soft));
    return true;
  }
  DoSetInstance(nullptr);
  CObjectID id;
  if (!ReadId(stream, id)) return false;
  if (!id.IsExist()) return true;
  CAbstractRef probe;  // resolves the bytes without counting anything
  probe.m_ID = id;
  CAnyObject* target = probe.DoGetInstance(nullptr, false);
  // Cleared before probe is destroyed, or its destructor would drop a count that was never taken.
  probe.m_ID.Clear();
  ref_rules::Empty(this);
  DoSetInstance(target);
  return true;
}

void CAnyDynamicSoftRef::SetInstanceDynamic(const CAnyObject* object) {
  GetReferenceCache()->SetInstanceDynamic(this, object);
}

}  // namespace gnx
