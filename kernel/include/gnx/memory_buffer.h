// CAnyMemoryBuffer: a growable run of raw bytes in one plain block of the kernel heap,
// and CMemoryBuffer<T>, its typed view.
//
// The record has no virtual table and no identity: it is embedded in byte buffers,
// streams, arrays, dictionaries, vectors and many objects of the other libraries.
// Because it lives inside other objects, every change it makes is reported to the
// change guard on behalf of the object whose heap block contains the record (nothing
// for a buffer on the stack or inside a plain block, nor after SetAsNotSerializable).
//
// Capacity: Reserve and Resize take exactly what is asked; Write past the capacity
// reserves twice the new end; DoInsert doubles the old capacity, then tops up to the
// exact need. The heap block may be larger than the limit (blocks never shrink).
//
// REQUIRES: the kernel heap exists while the buffer holds a block; a buffer that
// cannot get memory stays as it was (writes past its capacity are dropped).
// Thread safety: none; the buffer belongs to whoever holds its container.
#pragma once

#include <cstdint>
#include <type_traits>

namespace gnx {

class CModificator;
class CStream;

class CAnyMemoryBuffer {
 public:
  // All fields zero: no block, size 0, limit 0, changes reported.
  CAnyMemoryBuffer() : m_Buffer(nullptr), m_Size(0), m_Limit(0), m_NotSerializable(false) {}
  // A buffer of other's size holding a copy of its bytes.
  CAnyMemoryBuffer(const CAnyMemoryBuffer& other);
  // Resizes to other's size (no zero fill) and copies its bytes; a change of this one.
  CAnyMemoryBuffer& operator=(const CAnyMemoryBuffer& other);
  // Gives the block back to the kernel heap.
  ~CAnyMemoryBuffer();

  // The data; null while nothing was ever reserved.
  void* GetBuffer() const { return m_Buffer; }
  uint32_t GetSize() const { return m_Size; }
  uint32_t GetLimit() const { return m_Limit; }
  bool IsEmpty() const { return m_Size == 0; }

  // Sets the switch that keeps changes from being reported; returns its old value.
  bool SetAsNotSerializable(bool value) {
    bool before = m_NotSerializable;
    m_NotSerializable = value;
    return before;
  }
  bool IsNotSerializable() const { return m_NotSerializable; }

  // The limit becomes max(bytes, size); a lower limit keeps the block and its bytes.
  // The data block gets the stored flag 0x10 when the block holding this record has it.
  void Reserve(uint32_t bytes);
  // Size becomes bytes (new bytes zeroed on request); returns the data address. A
  // growth that cannot get memory leaves the size as it was.
  void* Resize(uint32_t bytes, bool zeroFill);
  // Size 0; the block and the limit stay.
  void Clear() { Resize(0, true); }

  // Copies the bytes from offset (clamped to the size), at most count and never past
  // the end, to destination. Nothing for a null destination or count 0.
  void Read(uint32_t offset, uint32_t count, void* destination) const;
  // Copies count bytes from source to offset, growing the buffer when the end lies
  // beyond the size. Bytes between the old size and offset read as 0. Nothing for a
  // null source or count 0.
  void Write(uint32_t offset, uint32_t count, const void* source);
  void AppendBuffer(const void* source, uint32_t count) { Write(m_Size, count, source); }
  // Opens a gap of count bytes at offset (clamped to the size), filled from source or
  // with zeros for a null source.
  void DoInsert(uint32_t offset, uint32_t count, const void* source);
  // Removes count bytes at offset (only the tail when the run passes the end).
  // Nothing when offset is not below the size.
  void DoDelete(uint32_t offset, uint32_t count);
  // Zeroes the bytes from offset up to offset + count or the end, whichever is first.
  void Fill(uint32_t offset, uint32_t count);

  // Null data: whether there is no block. Count 0: whether the size is 0. Otherwise
  // whether the count bytes at offset (all within the size) equal data.
  bool IsEqual(uint32_t offset, uint32_t count, const void* data) const;

  // Zero-fill and overlap-safe copy under the kernel heap's lock (plain copies while
  // there is no heap). Nothing for a null address or count 0.
  static void Fill(void* address, uint32_t count);
  static void Copy(void* target, const void* source, uint32_t count);

  // The data block's heap header; each does nothing while there is no block.
  void SelectBufferFlags(uint8_t bits);
  void UnselectBufferFlags(uint8_t bits);
  void UpdateBaseID(uint16_t base);
  // Marks the data block as stored (0x10) when stream is a storage stream.
  void UpdateOwnerFlags(CStream* stream);

  // Registers the object whose heap block contains this record with guard, unless
  // the switch is set or the record lies in no object block.
  void DoModify(CModificator& guard) const;

  // Stored form: u32 byte count, then the bytes. Reading is not a change; it answers
  // false, with the buffer unchanged, when the stream cannot hold the declared bytes
  // or (for typed readers) they are no whole number of elementSize-byte elements.
  bool ObjectToBuffer(CStream* stream) const;
  bool ObjectFromBuffer(CStream* stream, uint32_t elementSize = 1);
  uint32_t GetPreferredSize() const { return m_Size + 4; }

  // Exchanges blocks, sizes and limits with other (the switches stay). Reports nothing:
  // used by readers that build a new state aside and take it once it is whole.
  void SwapContent(CAnyMemoryBuffer& other);

 protected:
  // Resize without opening a guard (the caller holds one).
  void* DoResize(uint32_t bytes, bool zeroFill);

  void* m_Buffer;
  uint32_t m_Size;
  uint32_t m_Limit;
  bool m_NotSerializable;
};

// Record operations on a memory buffer that holds T records side by side: the typed
// buffers below give them under their own names. Records are plain bytes (T must be
// trivially copyable); every change is a change of the buffer.
template <class T>
struct TRecords {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved as plain bytes");
  static constexpr uint32_t kSize = static_cast<uint32_t>(sizeof(T));

  static void Append(CAnyMemoryBuffer& b, const T& value) { b.DoInsert(b.GetSize(), kSize, &value); }
  static void Insert(CAnyMemoryBuffer& b, uint32_t i, const T& value) {
    b.DoInsert(Offset(i), kSize, &value);
  }
  static void Delete(CAnyMemoryBuffer& b, uint32_t i) { b.DoDelete(Offset(i), kSize); }
  static T GetAt(const CAnyMemoryBuffer& b, uint32_t i) {
    T value{};
    if (uint64_t(i + 1ull) * kSize <= b.GetSize()) b.Read(Offset(i), kSize, &value);
    return value;
  }
  static void SetAt(CAnyMemoryBuffer& b, uint32_t i, const T& value) { b.Write(Offset(i), kSize, &value); }
  // Positions past 4 GiB of bytes fall outside every buffer, so they become no-ops.
  static uint32_t Offset(uint32_t i) {
    const uint64_t offset = uint64_t(i) * kSize;
    return offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset);
  }
};

// A typed view of a memory buffer. The owner constructs and destroys the elements; the
// buffer only holds their bytes.
template <class T>
class CMemoryBuffer : public CAnyMemoryBuffer {
 public:
  T* GetBuffer() const { return static_cast<T*>(m_Buffer); }
  uint32_t GetCount() const { return m_Size / static_cast<uint32_t>(sizeof(T)); }
  // REQUIRES: i < GetCount().
  T& operator[](uint32_t i) { return GetBuffer()[i]; }
  const T& operator[](uint32_t i) const { return GetBuffer()[i]; }

  // Record operations for plain T (see TRecords): Append at the end; Insert before
  // record i (at the end when i >= count); Delete record i (later ones move down;
  // nothing out of range); GetAt, a copy of record i (a zero record out of range);
  // SetAt, written in place (the buffer grows when i >= count, zero records between).
  void Append(const T& value) { TRecords<T>::Append(*this, value); }
  void Insert(uint32_t i, const T& value) { TRecords<T>::Insert(*this, i, value); }
  void Delete(uint32_t i) { TRecords<T>::Delete(*this, i); }
  T GetAt(uint32_t i) const { return TRecords<T>::GetAt(*this, i); }
  void SetAt(uint32_t i, const T& value) { TRecords<T>::SetAt(*this, i, value); }
};

}  // namespace gnx
