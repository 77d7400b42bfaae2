// CVector<T>: elements of T side by side in a memory buffer, with their lifetime:
// constructed by copying into their place and destroyed in place.
//
// Capacity runs 1, 2, 4, 8, ... under Append. Elements move as raw bytes when the
// block grows, on Insert and on Delete, so T must be trivially relocatable (numbers,
// plain records, raw and counted pointers, memory-buffer records); a CAnyObject is
// never an element. A zeroed element must be a valid value of T until its copy is
// constructed (every kernel element type is).
//
// Positions are not checked against the count except where a wrong one would destroy
// what is not an element (Delete, Swap, SetAt do nothing out of range).
// Changes are reported like any change of the buffer (gnx/memory_buffer.h).
// Stored form: the memory buffer's (u32 byte count, then the elements' bytes), for
// trivially copyable T only.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "gnx/memory_buffer.h"
#include "gnx/modificator.h"
#include "gnx/object.h"

namespace gnx {

template <class T>
class CVector : public CAnyMemoryBuffer {
  static_assert(!std::is_base_of_v<CAnyObject, T>, "a kernel object is never a vector element");
  static constexpr uint32_t kElement = static_cast<uint32_t>(sizeof(T));

 public:
  CVector() = default;
  CVector(const CVector& other) : CAnyMemoryBuffer() { CopyFrom(other); }
  ~CVector() { DestroyFrom(0); }

  // RemoveAll, then a copy of every element of other, inside one change guard.
  CVector& operator=(const CVector& other) {
    if (&other != this) {
      RemoveAll();
      CopyFrom(other);
    }
    return *this;
  }

  uint32_t GetCount() const { return m_Size / kElement; }
  T* GetData() const { return static_cast<T*>(m_Buffer); }
  // REQUIRES: i < GetCount().
  T& operator[](uint32_t i) { return GetData()[i]; }
  const T& operator[](uint32_t i) const { return GetData()[i]; }

  // Destroys the surplus from the end (last first), or appends copies of fill.
  void SetSize(uint32_t n, const T& fill = T()) {
    uint32_t count = GetCount();
    if (n == count) return;
    if (n < count) {
      DestroyFrom(n);
      Resize(n * kElement, true);
      return;
    }
    T value(fill);  // fill may be one of our own elements, which the growth may move
    Resize(n * kElement, true);
    for (uint32_t i = count; i < GetCount(); ++i) new (GetData() + i) T(value);
  }
  void RemoveAll() { SetSize(0); }
  // Capacity for n elements.
  void Reserve(uint32_t n) { CAnyMemoryBuffer::Reserve(n * kElement); }
  uint32_t GetCapacity() const { return m_Limit / kElement; }

  void Append(const T& value) {
    uint32_t count = GetCount();
    if (GetCapacity() < count + 1) {
      T copy(value);  // value may be one of our own elements
      Reserve(2 * GetCapacity());
      SetSize(count + 1, copy);
      return;
    }
    SetSize(count + 1, value);
  }

  // The value is copied into a new element at position i (clamped to the count).
  void Insert(uint32_t i, const T& value) {
    T copy(value);
    uint32_t count = GetCount();
    if (i > count) i = count;
    DoInsert(i * kElement, kElement, nullptr);
    if (GetCount() == count + 1) new (GetData() + i) T(std::move(copy));
  }

  void Delete(uint32_t i) {
    if (i >= GetCount()) return;
    GetData()[i].~T();
    DoDelete(i * kElement, kElement);
  }

  // Deletes the first element equal to value.
  void Remove(const T& value) {
    uint32_t i;
    if (Find(value, i)) Delete(i);
  }

  // The position of the first element equal to value; i is untouched when none is.
  bool Find(const T& value, uint32_t& i) const {
    for (uint32_t k = 0, n = GetCount(); k < n; ++k) {
      if (GetData()[k] == value) {
        i = k;
        return true;
      }
    }
    return false;
  }

  void Swap(uint32_t i, uint32_t j) {
    uint32_t n = GetCount();
    if (i >= n || j >= n || i == j) return;
    CModificator guard;
    DoModify(guard);
    alignas(T) unsigned char scratch[sizeof(T)];
    std::memcpy(scratch, GetData() + i, kElement);
    std::memcpy(static_cast<void*>(GetData() + i), GetData() + j, kElement);
    std::memcpy(static_cast<void*>(GetData() + j), scratch, kElement);
  }

  // Replaces an element, reporting the change for the object that holds the vector.
  void SetAt(uint32_t i, const T& value) {
    if (i >= GetCount()) return;
    CModificator guard;
    DoModify(guard);
    GetData()[i] = value;
  }

  // The memory buffer's stored form; a byte count that is no whole number of elements
  // is rejected (false, the vector unchanged).
  bool ObjectFromBuffer(CStream* stream) {
    static_assert(std::is_trivially_copyable_v<T>, "only plain elements have a stored form");
    return CAnyMemoryBuffer::ObjectFromBuffer(stream, kElement);
  }

 private:
  void DestroyFrom(uint32_t n) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (uint32_t i = GetCount(); i-- > n;) GetData()[i].~T();
    }
  }
  void CopyFrom(const CVector& other) {
    CModificator guard;
    DoModify(guard);
    uint32_t n = other.GetCount();
    DoResize(n * kElement, true);
    if (GetCount() != n) return;
    for (uint32_t i = 0; i < n; ++i) new (GetData() + i) T(other[i]);
  }
};

}  // namespace gnx
