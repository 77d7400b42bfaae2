// CAnyObject: the root of every registered class of the kernel, the other libraries and
// the application.
//
// An object carries its persistent identity (m_ObjectID, whose fourth word holds the
// local flags), the in-memory pointer count, the persistent reference count and the
// attached event sinks, and the virtual interface through which the kernel serialises,
// initialises, finalises, changes, commits and messages any object.
//
// Where an object lives decides how the kernel treats it:
//   - on the current thread's stack: local flag 0x0001; never counted, recorded or freed;
//   - at the start of its own object block of the kernel heap (operator new, or a
//     factory constructing into such a block): local flag 0x0002;
//   - inside another object's block (an embedded member): its aggregate stands for it;
//   - elsewhere (static storage, or the client family's own regions): no flag.
// A CAnyObject is built only in those places (never in a std::vector or by new[]).
//
// The object machinery takes no locks: an object is used on the thread that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/object_id.h"
#include "gnxsys/sys_object.h"

namespace gnx {

class CClass;
class CClient;
class CEventSite;
class CAnyEvent;
class CMessage;
class CStream;
class CString;
template <class T>
class CPtr;

class CAnyObject : public gnxsys::CSysObject {
 public:
  // Local flags: the fourth word of m_ObjectID.
  static constexpr uint16_t kOnStack = 0x0001;
  static constexpr uint16_t kOwnBlock = 0x0002;
  static constexpr uint16_t kEncoded = 0x0004;
  static constexpr uint16_t kReservedID = 0x0008;
  static constexpr uint16_t kStorageStream = 0x0010;  // a stream's own mode
  static constexpr uint16_t kPending = 0x0040;
  static constexpr uint16_t kUserDefined = 0x0080;
  static constexpr uint16_t kNewInEnclosed = 0x0100;
  static constexpr uint16_t kNotSerializable = 0x0200;
  static constexpr uint16_t kArchived = 0x0400;
  static constexpr uint16_t kFullInternalRefs = 0x0800;  // a stream's own mode

  // The message code by which the kernel asks an object for its class identifier.
  static constexpr int32_t kClassQueryMessage = 30001;

  // State of EnumSubObjects.
  struct TSubObjectIterator {
    TSubObjectIterator() : m_Index(-1), m_Kind(0), m_Class(nullptr) {}
    int32_t m_Index;  // field index within m_Class, -1 before the first
    int32_t m_Kind;   // 1 owning reference, 2 soft reference, 8 embedded object
    CClass* m_Class;  // the class whose fields are being walked; null at the start
  };

  // Other values (4: an operation the platform lacks, 5: a range report) pass through
  // RunError and are ignored, so the type holds any 32-bit value.
  enum TErrorType : int32_t { kInternalError = 3 };

  // A zero-filled object block of the kernel heap. Throws std::bad_alloc when the heap
  // does not exist or is exhausted.
  static void* operator new(size_t size);
  // Construction into a block the caller provides (a factory building into a block the
  // object cache allocated). Returns place.
  static void* operator new(size_t size, void* place);
  // Gives the block back to the kernel heap.
  static void operator delete(void* p);
  static void operator delete(void*, void*) {}
  static void* operator new[](size_t) = delete;
  static void operator delete[](void*) {}

  CAnyObject();
  // A copy is a new object: identity, counts and events are never copied.
  CAnyObject(const CAnyObject&) : CAnyObject() {}
  virtual ~CAnyObject();
  // Returns the object unchanged.
  CAnyObject& operator=(const CAnyObject&) { return *this; }

  // --- virtual interface, in slot order ---
  // Sets or clears local flag 0x0200; returns whether it was set before.
  virtual bool SetAsNotSerializable(bool value);
  // A copy of this object in target (which must be of the same class), or in a new
  // instance of its class when target is null; null when that cannot be.
  virtual CAnyObject* Clone(CAnyObject* target);
  virtual bool ObjectToBuffer(CStream* stream);
  virtual bool ObjectFromBuffer(CStream* stream);
  virtual void DoSerialize(CStream* stream);
  virtual void DoUnserialize(CStream* stream);
  virtual bool GetInscription(CString& text);
  virtual bool SetInscription(const char16_t* text);
  virtual uint32_t GetPreferredSize();
  virtual uint32_t GetReservedSize();
  // Walks the fields of the object's class and its parents, stopping at the next
  // sub-object wanted by mask (1 owning references, 2 soft references, 8 embedded
  // objects, 4 also empty references). Raises error 5001 when the class is unknown.
  virtual bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask);
  virtual void DoRemoveFromDB();
  virtual void DoCommitObject();
  virtual void DoInitialize();
  virtual void DoFinalize();
  virtual void DoModify();
  virtual void DoUnmodify();
  // The receiver's message handler: compares the name or code itself and passes what
  // it does not understand to its base class. The root understands nothing.
  virtual bool DoMessage(CMessage* message);

  // --- identity and state ---
  CObjectID* GetObjectID() { return &m_ObjectID; }
  const CObjectID* GetObjectID() const { return &m_ObjectID; }
  uint16_t GetLocalFlags() const { return m_ObjectID.GetFlags(); }
  void SetLocalFlags(uint16_t bits) { m_ObjectID.SetFlags(m_ObjectID.GetFlags() | bits); }
  void ClearLocalFlags(uint16_t bits) {
    m_ObjectID.SetFlags(static_cast<uint16_t>(m_ObjectID.GetFlags() & ~bits));
  }

  int16_t GetPtrCount() const { return m_PtrCount; }
  void IncPtrCount() { m_PtrCount = static_cast<int16_t>(m_PtrCount + 1); }
  void DecPtrCount() { m_PtrCount = static_cast<int16_t>(m_PtrCount - 1); }
  uint16_t GetRefCount() const { return m_RefCount; }

  // False for null, stack objects and objects no stored reference names; an embedded
  // object asks its aggregate.
  bool IsPersistent() const;
  // Whether this is a live object block of the kernel heap.
  bool IsValidObject() const;
  // The object whose heap block contains this one (itself for an object with its own
  // block); null when none or when the containing block is a plain block.
  CAnyObject* GetAggregate() const;
  // The database this object belongs to (0 outside the heap).
  uint16_t GetBaseID() const;
  // The flag byte of the object's heap block, 0 outside the heap.
  uint8_t GetHeapFlags() const;
  bool IsModified() const { return (GetHeapFlags() & 0x04) != 0; }
  bool IsFixed() const { return (GetHeapFlags() & 0x08) != 0; }

  bool IsArchived() const { return (GetLocalFlags() & kArchived) != 0; }
  // Changes the archived mark under a change guard, only when it differs.
  void SetArchived(bool value);

  // The process client held by the kernel state; null without one.
  static CClient* GetClient();

  // The registered class of the object; null when no class is known.
  CClass* GetClass() const;
  // True when the object's class identifier can be found.
  bool HasClassObjID() const;

  // --- changes and persistence ---
  void Modify() { DoModify(); }
  void Unmodify() { DoUnmodify(); }
  // True without a current transaction, while it rolls back, or for an object in no
  // heap block; otherwise whether the current transaction's check answers 1 or 2.
  bool CanModify();
  // m_RefCount +1 / -1, each under a change guard on the object.
  void AddRef();
  void DelRef();

  // Files the object (an embedded one: its aggregate) for writing into database base at
  // the next commit; withOwned also files every object it owns.
  void CommitObject(uint16_t base, bool withOwned);
  // Gives a pending or identity-less object a new identifier in database base: flag
  // 0x0040 cleared, 0x0008 set. Nothing for an object with a stored identity.
  void ReserveObjectID(uint16_t base);
  // Has database base reserve a page for the object; false when it cannot.
  bool ReservePage(uint16_t base);
  // An identifier reserved in that page of database base; false when none results.
  bool ReserveObjectID(uint16_t page, uint16_t base);
  // Discards in-memory changes by reading the object again from its stored blocks.
  void Reload();

  // Without force: false and nothing done while a stored reference names the object.
  // Otherwise runs DoFinalize and returns true.
  bool Remove(bool force);

  // Copies source's state into this object through a transfer stream.
  void Copy(CAnyObject* source, bool plain);

  // --- reflection and messages ---
  // The field of that name in the object's class or its parents (names without regard
  // to case) read into value, or written from value; false without a class or such a
  // field, or when the field's own access answers false.
  bool GetField(const CString& name, CPtr<CAnyObject>& value);
  bool SetField(const CString& name, CAnyObject* value);
  // Always false: a method found by name goes to an invocation hook that answers false.
  bool RunMethod(const CString& name, void* result);

  // Builds a message (the name copied; code 0), calls DoMessage once and, when it
  // answers true, copies the message's result through result. False for a null object
  // or an empty name, with result untouched; result is set to 0 before the call.
  bool RunMessage(const CString& name, CAnyObject* sender, int64_t* result, int64_t p1 = 0,
                  int64_t p2 = 0, int64_t p3 = 0, int64_t p4 = 0);
  bool RunMessage(const char16_t* name, CAnyObject* sender, int64_t* result, int64_t p1 = 0,
                  int64_t p2 = 0, int64_t p3 = 0, int64_t p4 = 0);
  // The same by code, with an empty name. False for a null object.
  bool RunMessage(int32_t code, CAnyObject* sender, int64_t* result, int64_t p1 = 0,
                  int64_t p2 = 0, int64_t p3 = 0, int64_t p4 = 0);
  // DoMessage of a message already built; false for a null object.
  bool RunMessage(CMessage* message);

  // For type 3 raises "internal.extension.internal_error" with text as the argument of
  // "%S" (never as the format). Other types do nothing.
  static void RunError(TErrorType type, const CString& text, const CAnyObject* object);
  static void RunError(TErrorType type, const char16_t* text, const CAnyObject* object);

  void Check(const char16_t*) {}

  CEventSite* GetEvents() const { return m_Events; }

  // The interface language of the active database (0 Russian, 1 Ukrainian, 2 English),
  // through the installed language source (gnx/language_link.h); 0 without one. The
  // object itself plays no part.
  static int32_t GetLangID();
  static void SetLangID(int32_t language);

  // The identifier field of the object at address, read as raw bytes: usable on a
  // block whose object has already been destroyed (the heap's free hook).
  static CObjectID IdentifierAt(const void* address);

 protected:
  // The identifier of the object's class; empty when none is found.
  CObjectID DoGetClassObjID() const;

  // Attaches a sink to this object's event site (made on first use); nothing for null.
  void AttachEvent(CAnyEvent* sink);
  // Detaches a sink; nothing for null or when the object has no site.
  void DetachEvent(CAnyEvent* sink);

  GNX_MEMBERS(CAnyObject);

 private:
  // A new instance of the object's class; null without a class or when none is made.
  CAnyObject* NewInstanceOfClass() const;

  friend class CAbstractRef;
  friend class CReferenceCache;
  friend class CCacheL2;  // restores stored counts when it builds or reloads an object

  CObjectID m_ObjectID;
  int16_t m_PtrCount;
  uint16_t m_RefCount;
  CEventSite* m_Events;

 protected:
  // For the object cache and transaction rollback, which restore stored counts.
  void SetRefCount(uint16_t value) { m_RefCount = value; }
};

// Null-safe forms for a receiver that may be null (a member call on null is undefined):
// false for a null receiver, the result untouched.
bool RunMessageOn(CAnyObject* receiver, const char16_t* name, CAnyObject* sender, int64_t* result,
                  int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0, int64_t p4 = 0);
bool RunMessageOn(CAnyObject* receiver, int32_t code, CAnyObject* sender, int64_t* result,
                  int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0, int64_t p4 = 0);
bool RunMessageOn(CAnyObject* receiver, CMessage* message);
// False for null, like IsPersistent of a null object.
bool IsPersistentObject(const CAnyObject* object);

}  // namespace gnx
