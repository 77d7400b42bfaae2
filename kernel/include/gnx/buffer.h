// CAnyBuffer: a byte buffer that is itself a typed value (a field of a registered
// class, created by class name, stored), and CBuffer<T>, its typed form.
//
// The value is a thin object shell around one CAnyMemoryBuffer; every change is
// reported like that buffer's (gnx/memory_buffer.h). Its stored form is the memory
// buffer's: u32 byte count, then the bytes. A typed buffer answers the class query
// message with the class identifier of CAnyBuffer, so it is stored and read as one.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnx/memory_buffer.h"

namespace gnx {

class CAnyBuffer : public CAnyDomain {
 public:
  CAnyBuffer() = default;
  ~CAnyBuffer() override = default;

  void Clear() { m_MemoryBuffer.Clear(); }
  void Reserve(uint32_t bytes) { m_MemoryBuffer.Reserve(bytes); }
  void* Resize(uint32_t bytes, bool zeroFill) { return m_MemoryBuffer.Resize(bytes, zeroFill); }
  void Read(uint32_t offset, uint32_t count, void* destination) const {
    m_MemoryBuffer.Read(offset, count, destination);
  }
  void Write(uint32_t offset, uint32_t count, const void* source) {
    m_MemoryBuffer.Write(offset, count, source);
  }
  uint32_t GetSize() const { return m_MemoryBuffer.GetSize(); }
  uint32_t GetLimit() const { return m_MemoryBuffer.GetLimit(); }
  void* GetBuffer() const { return m_MemoryBuffer.GetBuffer(); }
  bool IsEmpty() const { return m_MemoryBuffer.IsEmpty(); }
  // Opens a gap of count bytes at offset (clamped to the size), filled from source or
  // with zeros for a null source; at the size it appends.
  void DoInsert(uint32_t offset, uint32_t count, const void* source) {
    m_MemoryBuffer.DoInsert(offset, count, source);
  }
  // Removes count bytes at offset (only the tail when the run passes the end).
  void DoDelete(uint32_t offset, uint32_t count) { m_MemoryBuffer.DoDelete(offset, count); }
  // Keeps the buffer's changes from being reported; returns the old switch.
  bool SetAsNotSerializable(bool value) { return m_MemoryBuffer.SetAsNotSerializable(value); }

  // When other has no block: whether this one has none. When other is empty: whether
  // this one is. Otherwise whether this buffer's leading bytes equal all of other's.
  bool IsEqual(const CAnyBuffer* other) const;

  CAnyMemoryBuffer& GetMemoryBuffer() { return m_MemoryBuffer; }
  const CAnyMemoryBuffer& GetMemoryBuffer() const { return m_MemoryBuffer; }

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Answers the class query message for a typed buffer (a class other than CAnyBuffer
  // itself) with the class identifier of CAnyBuffer; other messages go to the base.
  bool DoMessage(CMessage* message) override;
  // Sets text to "Memory Buffer".
  bool ToString(CString& text, const char16_t* format) override;

 private:
  CAnyMemoryBuffer m_MemoryBuffer;

 protected:
  GNX_MEMBERS(CAnyBuffer);
};

// A byte buffer of T elements side by side; the owner constructs and destroys them.
template <class T>
class CBuffer : public CAnyBuffer {
 public:
  CBuffer() = default;
  ~CBuffer() override = default;

  T* GetBuffer() const { return static_cast<T*>(CAnyBuffer::GetBuffer()); }
  uint32_t GetCount() const { return GetSize() / static_cast<uint32_t>(sizeof(T)); }
  // REQUIRES: i < GetCount().
  T& operator[](uint32_t i) { return GetBuffer()[i]; }
  const T& operator[](uint32_t i) const { return GetBuffer()[i]; }

  // Element operations for plain T, as CMemoryBuffer<T> gives them: Append at the end;
  // Insert before element i; Delete element i (later ones move down); GetAt, a copy of
  // element i (a zero element out of range); SetAt, written in place (grows past the end).
  void Append(const T& value) { TRecords<T>::Append(GetMemoryBuffer(), value); }
  void Insert(uint32_t i, const T& value) { TRecords<T>::Insert(GetMemoryBuffer(), i, value); }
  void Delete(uint32_t i) { TRecords<T>::Delete(GetMemoryBuffer(), i); }
  T GetAt(uint32_t i) const { return TRecords<T>::GetAt(GetMemoryBuffer(), i); }
  void SetAt(uint32_t i, const T& value) { TRecords<T>::SetAt(GetMemoryBuffer(), i, value); }
};

}  // namespace gnx
