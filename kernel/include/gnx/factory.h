// CAnyFactory and CFactory<T>: make instances of one compiled class for code that knows
// the class only at run time (the class registry, typed references, dictionaries).
//
// A factory holds no data: it is one pointer wide (its virtual table), so it can live
// on the kernel heap, inside another object or on the stack. It is never destroyed,
// only freed. Each CFactory<T> also carries T's member-offset table (the real offsetof
// of the members T declares with GNX_MEMBERS), which the class registry checks
// against the class descriptor's field list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnxsys/sys_object.h"

namespace gnx {

class CAnyFactory : public gnxsys::CSysObject {
 public:
  CAnyFactory() = default;
  // No virtual destructor: a heap factory is freed with operator delete, never destroyed.

  // Slot 0: builds an instance in place; the base constructs nothing and returns place.
  virtual CAnyObject* CreateInstance(void* place) { return static_cast<CAnyObject*>(place); }
  // Slot 1: a new instance on the kernel heap; the base gives null.
  virtual CAnyObject* CreateInstance() { return nullptr; }
  // Slot 2: bytes of one instance; the base gives 0.
  virtual uint32_t GetInstanceSize() { return 0; }
  // The member offsets of the class; the base has none.
  virtual TMemberTable GetMemberOffsets() { return {}; }

  // A plain block of the kernel heap (no zero fill). Throws std::bad_alloc without one.
  static void* operator new(size_t size);
  static void operator delete(void* p);
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void*, void*) {}
};

// How CFactory<T> builds a T in raw memory; specialise for a class without a default
// constructor.
template <class T>
struct TFactoryConstruct {
  static T* Construct(void* place) { return ::new (place) T(); }
};

template <class T>
class CFactory : public CAnyFactory {
 public:
  CFactory() = default;

  // REQUIRES: place holds GetInstanceSize() bytes. Nothing is freed if T's constructor
  // throws: the caller owns the memory.
  CAnyObject* CreateInstance(void* place) override {
    return TFactoryConstruct<T>::Construct(T::operator new(sizeof(T), place));
  }

  // A block from T's own allocation; null when none. A constructor that throws gives
  // the block back and the exception passes on.
  CAnyObject* CreateInstance() override {
    void* block = nullptr;
    try {
      block = T::operator new(sizeof(T));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    if (!block) return nullptr;
    try {
      return TFactoryConstruct<T>::Construct(block);
    } catch (...) {
      // A class whose region is given back by size (the client family) says so.
      if constexpr (requires { T::operator delete(block, sizeof(T)); })
        T::operator delete(block, sizeof(T));
      else
        T::operator delete(block);
      throw;
    }
  }

  uint32_t GetInstanceSize() override { return static_cast<uint32_t>(sizeof(T)); }

  TMemberTable GetMemberOffsets() override {
    if constexpr (requires { typename T::TMemberTableOwner; }) {
      if constexpr (std::is_same_v<typename T::TMemberTableOwner, T>) return T::MemberTable();
    }
    return {};
  }
};

// A new factory of T for a registration table; null when the kernel heap has no room
// for it (the class registry skips a missing factory).
template <class T>
CAnyFactory* NewFactory() noexcept {
  try {
    return new CFactory<T>;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace gnx
