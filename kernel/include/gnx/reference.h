// Persistent references: 8 bytes that name a target object by identifier or, while the
// target has no stored identity or the holder is not stored, by its 32-bit heap handle
// (pointer form, flag 0x0040; gnx/handle.h converts).
//
// A reference is resolved on first use through the object cache (gnx/reference_cache.h),
// which keeps one in-memory instance per identifier. Owning references keep the
// target's persistent reference count in step with what is stored; soft references
// (flag 0x0020) never count. The holder is the object whose heap block contains the
// reference; a stored holder's block has the stored flag 0x10.
//
// Stream forms: CAnyRef writes the 8 bytes (PageID, BlockID, BaseID, flags, u16 each,
// little-endian); CAnyInternalRef, for a target stored in its holder's page, writes 4
// (PageID, then BlockID & 0x0FFF with 0x1000 for flag 0x0004, 0x2000 for 0x0010 and
// 0x8000 for 0x0080), or the 8 on a stream with flag 0x0800. Writing to a storage
// stream (flag 0x0010) turns pointer forms into identifiers and moves the counts.
//
// None of these classes has a virtual table; all are 8 bytes.
#pragma once

#include <cstddef>

#include <cstdint>
#include <typeinfo>

#include "gnx/factory.h"
#include "gnx/object.h"
#include "gnx/object_id.h"

namespace gnx {

// What the references need of a stream: its own local flags and identifier (the mode
// bits and, on a storage stream, the base identifier of the page being read) and its
// byte transfer. Read answers whether all the bytes were there.
class IRefStream {
 public:
  virtual uint16_t GetStreamFlags() const = 0;
  virtual uint16_t GetStreamBaseID() const = 0;
  virtual void WriteBytes(const void* source, uint32_t count) = 0;
  virtual bool ReadBytes(void* destination, uint32_t count) = 0;

 protected:
  ~IRefStream() = default;
};

// Adapts any stream object with the kernel stream's Read and Write (CStream, or a
// test's own) to IRefStream.
template <class TStream>
class TRefStreamOf final : public IRefStream {
 public:
  explicit TRefStreamOf(TStream* stream) : m_Stream(stream) {}
  uint16_t GetStreamFlags() const override { return m_Stream->GetLocalFlags(); }
  uint16_t GetStreamBaseID() const override { return m_Stream->GetObjectID()->GetBaseID(); }
  void WriteBytes(const void* source, uint32_t count) override {
    m_Stream->Write(const_cast<void*>(source), count);
  }
  // A stream that measures itself is asked before the read whether the bytes are
  // there; one whose Read answers the count read is asked after.
  bool ReadBytes(void* destination, uint32_t count) override {
    if constexpr (requires { m_Stream->GetSize(); m_Stream->GetPosition(); }) {
      uint32_t size = m_Stream->GetSize();
      uint32_t position = m_Stream->GetPosition();
      bool enough = position <= size && size - position >= count;
      m_Stream->Read(destination, count);
      return enough;
    } else {
      return m_Stream->Read(destination, count) == count;
    }
  }

 private:
  TStream* m_Stream;
};

class CAbstractRef {
 public:
  static constexpr uint16_t kSoft = 0x0020;
  static constexpr uint16_t kPointerForm = 0x0040;
  static constexpr uint16_t kReserved = 0x0008;

  CAbstractRef() = default;
  // Starts empty and takes the other's target (resolved without creating).
  CAbstractRef(const CAbstractRef& other);
  // Assignment takes the other's target resolved without creating: assigning from an
  // empty reference raises "internal.gnx.CCacheL1.GetInstance.object_not_found".
  CAbstractRef& operator=(const CAbstractRef& other);
  // Gives up a strong target by the release rules.
  ~CAbstractRef();

  // The 8 bytes as they stand.
  CObjectID GetObjectID() const { return m_ID; }
  bool IsExist() const { return m_ID.IsExist(); }
  bool IsSoft() const { return (m_ID.GetFlags() & kSoft) != 0; }
  bool IsPointerForm() const { return (m_ID.GetFlags() & kPointerForm) != 0; }
  // The target of a pointer-form reference; null otherwise.
  CAnyObject* GetPointerTarget() const;

  // BlockID below 4094 and a connected database with PageID within its pages.
  bool IsValid() const;
  // The reference exists and the object cache holds an instance under its hash key.
  bool IsLoaded() const;

  bool IsEqual(const CAnyObject* object) const;
  bool IsEqual(const CAbstractRef& other) const;

  // Resolution through the object cache: the pointer form's address, the cached or
  // read instance of an identifier, or for an empty reference with create a new object
  // from factory (attached pending, counted by a strong reference). Raises the cache's
  // "object_not_found" (empty without create) or "bad_factory" (no factory) errors.
  CAnyObject* DoGetInstance(CAnyFactory* factory, bool create);
  CAnyObject* DoGetInstance(CAnyFactory* factory, bool create, const char16_t* /*unused*/) {
    return DoGetInstance(factory, create);
  }
  // Assignment by the counting rules; null empties the reference (a soft one stays
  // soft).
  void DoSetInstance(const CAnyObject* object);

  // Turns an owning identifier-form reference into pointer form when its owner leaves
  // the database. REQUIRES: a transaction is current.
  void ToPtr();
  // Commits the target into the database base (pointer form moves the count first).
  void CommitObject(uint16_t base);

  // For the object cache, which carries out assignment and resolution.
  CObjectID* GetRawID() { return &m_ID; }

  // The damage the typed references meet, raised as the kernel's damaged-identifier
  // error with the identifier and the classes in its text. Never return.
  [[noreturn]] void RaiseWrongClass(const CAnyObject* found, const std::type_info& declared) const;
  [[noreturn]] void RaiseUnresolved(const std::type_info& declared) const;

 protected:
  // Writes the 8-byte form; with compact, the internal 4-byte form unless the stream
  // asks for full internal references.
  bool WriteTo(IRefStream& stream, bool internal);
  bool ReadFrom(IRefStream& stream, bool internal);

  CObjectID m_ID;

 private:
  void ReadRestoring(IRefStream& stream);
};
static_assert(sizeof(CAbstractRef) == 8);

class CAnyRef : public CAbstractRef {
 public:
  CAnyRef() = default;
  CAnyRef(const CAnyRef& other) = default;
  CAnyRef& operator=(const CAnyRef& other) = default;

  // Always true, except that a stream too short for the reference answers false.
  template <class TStream>
  bool ObjectToBuffer(TStream* stream) {
    TRefStreamOf<TStream> port(stream);
    return WriteTo(port, false);
  }
  template <class TStream>
  bool ObjectFromBuffer(TStream* stream) {
    TRefStreamOf<TStream> port(stream);
    return ReadFrom(port, false);
  }
  uint32_t GetPreferredSize() const { return 8; }
};

class CAnySoftRef : public CAnyRef {
 public:
  CAnySoftRef() { m_ID.SetFlags(kSoft); }
  CAnySoftRef(const CAnySoftRef& other) : CAnyRef() {
    m_ID.SetFlags(kSoft);
    if (other.IsExist()) DoSetInstance(const_cast<CAnySoftRef&>(other).DoGetInstance(nullptr, false));
  }
  CAnySoftRef& operator=(const CAnySoftRef& other) = default;
};

class CAnyDynamicSoftRef : public CAnySoftRef {
 public:
  // Binds without a change guard and without counting.
  void SetInstanceDynamic(const CAnyObject* object);
};

class CAnyInternalRef : public CAbstractRef {
 public:
  CAnyInternalRef() = default;
  CAnyInternalRef(const CAnyInternalRef& other) = default;
  CAnyInternalRef& operator=(const CAnyInternalRef& other) = default;

  template <class TStream>
  bool ObjectToBuffer(TStream* stream) {
    TRefStreamOf<TStream> port(stream);
    return WriteTo(port, true);
  }
  template <class TStream>
  bool ObjectFromBuffer(TStream* stream) {
    TRefStreamOf<TStream> port(stream);
    return ReadFrom(port, true);
  }
};

class CAnyInternalSoftRef : public CAnyInternalRef {
 public:
  CAnyInternalSoftRef() { m_ID.SetFlags(kSoft); }
  // A copy is soft as well (it never counts on the target), and a copy of an empty
  // reference is empty: records holding such references are copied freely.
  CAnyInternalSoftRef(const CAnyInternalSoftRef& other) : CAnyInternalRef() {
    m_ID.SetFlags(kSoft);
    if (other.IsExist()) DoSetInstance(const_cast<CAnyInternalSoftRef&>(other).DoGetInstance(nullptr, false));
  }
  CAnyInternalSoftRef& operator=(const CAnyInternalSoftRef& other) {
    if (this == &other) return *this;
    DoSetInstance(other.IsExist() ? const_cast<CAnyInternalSoftRef&>(other).DoGetInstance(nullptr, false) : nullptr);
    return *this;
  }
};

// found as the declared class T: null for null; raises the wrong-class damage when
// found is no T. (A typed container read through its typed reference is made as that
// type, so an instance of its untyped stored class is no T either.)
// A found object of a class derived from T (a class read through a reference to its
// metadata base, say) is cast once per class and thread: the cast walks the class tree
// comparing type names, and a scan dereferences such a reference for every record.
template <class T>
T* AsDeclared(const CAbstractRef& ref, CAnyObject* found) {
  if (!found) return nullptr;
  const std::type_info& type = typeid(*found);
  if (&type == &typeid(T)) return static_cast<T*>(found);
  struct TCast {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
  };
  thread_local TCast last;
  if (&type == last.type) return reinterpret_cast<T*>(reinterpret_cast<char*>(found) + last.offset);
  if (type == typeid(T)) return static_cast<T*>(found);
  if (T* typed = dynamic_cast<T*>(found)) {
    last.type = &type;
    last.offset = reinterpret_cast<char*>(typed) - reinterpret_cast<char*>(found);
    return typed;
  }
  ref.RaiseWrongClass(found, typeid(T));
}

// Typed owning reference: dereferencing an empty one gives it a new T.
template <class T>
class CRef : public CAnyRef {
 public:
  CRef() = default;
  CRef(T* object) { DoSetInstance(object); }  // NOLINT
  CRef(const CRef& other) = default;
  CRef& operator=(const CRef& other) {
    CFactory<T> factory;
    DoSetInstance(const_cast<CRef&>(other).DoGetInstance(&factory, false));
    return *this;
  }
  CRef& operator=(T* object) {
    DoSetInstance(object);
    return *this;
  }

  // A kept identifier that resolves to nothing raises the unresolved damage.
  T* operator->() {
    T* target = Get();
    if (!target) RaiseUnresolved(typeid(T));
    return target;
  }
  operator T*() { return Get(); }  // NOLINT
  // The target; null when the identifier resolves to nothing. An object of another
  // class raises the wrong-class damage.
  T* Get() {
    CFactory<T> factory;
    return AsDeclared<T>(*this, DoGetInstance(&factory, true));
  }

  bool operator==(const T* object) const { return IsEqual(object); }
  bool operator!=(const T* object) const { return !IsEqual(object); }
  // Non-const forms, so that the conversion to T* does not compete.
  bool operator==(T* object) { return IsEqual(object); }
  bool operator!=(T* object) { return !IsEqual(object); }
};

// Typed soft reference: never counts; dereferencing an empty one gives it a new T.
template <class T>
class CSoftRef : public CAnySoftRef {
 public:
  CSoftRef() = default;
  CSoftRef(const CSoftRef& other) = default;
  CSoftRef& operator=(const CSoftRef& other) {
    CFactory<T> factory;
    DoSetInstance(const_cast<CSoftRef&>(other).DoGetInstance(&factory, false));
    return *this;
  }
  CSoftRef& operator=(T* object) {
    DoSetInstance(object);
    return *this;
  }

  // A kept identifier that resolves to nothing raises the unresolved damage.
  T* operator->() {
    T* target = Get();
    if (!target) RaiseUnresolved(typeid(T));
    return target;
  }
  operator T*() { return Get(); }  // NOLINT
  // The target; null when the identifier resolves to nothing. An object of another
  // class raises the wrong-class damage.
  T* Get() {
    CFactory<T> factory;
    return AsDeclared<T>(*this, DoGetInstance(&factory, true));
  }

  bool operator==(const T* object) const { return IsEqual(object); }
  bool operator!=(const T* object) const { return !IsEqual(object); }
  // Non-const forms, so that the conversion to T* does not compete.
  bool operator==(T* object) { return IsEqual(object); }
  bool operator!=(T* object) { return !IsEqual(object); }
};

}  // namespace gnx
