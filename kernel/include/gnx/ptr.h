// CAnyPtr and CPtr<T>: counted in-memory pointers to kernel objects.
//
// A pointer that holds object o counts on: nothing when o is on the stack; o itself
// when o has its own heap block, or lies in no heap block at all (a static); otherwise
// the aggregate whose object block contains o (nothing inside a plain block). Each
// holder changes the counted object's m_PtrCount by exactly 1.
//
// Letting go never frees, except while the kernel's collector switch is on: then the
// last release of an object with its own block deletes it. Remove deletes at count 0
// regardless of the switch. No locks: a pointer belongs to the thread using it.
#pragma once

#include <type_traits>

#include "gnx/object.h"

namespace gnx {

class CAnyPtr {
 public:
  CAnyPtr() : m_Object(nullptr) {}
  explicit CAnyPtr(CAnyObject* object) : m_Object(nullptr) { DoSetInstance(object); }
  CAnyPtr(const CAnyPtr& other) : m_Object(nullptr) { DoSetInstance(other.m_Object); }
  CAnyPtr& operator=(const CAnyPtr& other) {
    DoSetInstance(other.m_Object);
    return *this;
  }
  // An empty pointer lets go of nothing: no call for the many that end empty.
  ~CAnyPtr() {
    if (m_Object) DoSetInstance(nullptr);
  }

  bool IsExist() const { return m_Object != nullptr; }
  bool IsEqual(const CAnyObject* object) const { return m_Object == object; }

  // Releases the old target and takes the new one (see above); nothing when the new
  // target is the one already held.
  void DoSetInstance(CAnyObject* object);
  // Releases the target and deletes the counted object when its count reaches 0,
  // whatever the collector switch says; a static target is only uncounted.
  void Remove();

  CAnyObject* DoGetInstance() const { return m_Object; }

  // The object whose m_PtrCount a holder of object changes; null when none.
  static CAnyObject* CountedObject(const CAnyObject* object);
  // A holder's release of object whose counted object (CountedObject(object)) the
  // caller has found already: lowers its count, and while the collector runs deletes
  // object once nothing holds it, as DoSetInstance does for its old target.
  static void ReleaseCounted(CAnyObject* object, CAnyObject* counted);

 private:
  CAnyObject* m_Object;
};

template <class T>
class CPtr : public CAnyPtr {
 public:
  CPtr() = default;
  CPtr(T* object) : CAnyPtr(Up(object)) {}  // NOLINT: converts like a raw pointer
  CPtr(const CPtr& other) = default;
  CPtr& operator=(const CPtr& other) = default;
  CPtr& operator=(T* object) {
    DoSetInstance(Up(object));
    return *this;
  }

  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }  // NOLINT
  T* Get() const { return static_cast<T*>(DoGetInstance()); }

  bool operator==(const T* object) const { return Get() == object; }
  bool operator!=(const T* object) const { return Get() != object; }
  bool operator==(const CPtr& other) const { return IsEqual(other.DoGetInstance()); }
  bool operator!=(const CPtr& other) const { return !IsEqual(other.DoGetInstance()); }

 private:
  static CAnyObject* Up(T* object) {
    static_assert(std::is_base_of_v<CAnyObject, T>, "CPtr holds kernel objects");
    return object;
  }
};

}  // namespace gnx
