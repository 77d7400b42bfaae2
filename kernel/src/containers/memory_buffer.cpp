#include "gnx/memory_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "heap/object_heap.h"
#include "gnx/heap.h"
#include "gnx/modificator.h"
#include "gnx/object.h"
#include "gnx/stream.h"

namespace gnx {
namespace {

// Stored forms are little-endian; the buffer's bytes are written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t kMaxBytes = UINT32_MAX;

uint32_t Capped(uint64_t bytes) { return static_cast<uint32_t>(std::min(bytes, kMaxBytes)); }

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

// The heap rounds block sizes to 4 bytes only; asking for multiples of 8 keeps the
// blocks after ours on 8-byte boundaries, where objects with 64-bit members belong.
uint32_t BlockBytes(uint32_t limit) { return limit > UINT32_MAX - 7 ? limit : (limit + 7u) & ~7u; }

}  // namespace

CAnyMemoryBuffer::CAnyMemoryBuffer(const CAnyMemoryBuffer& other) : CAnyMemoryBuffer() {
  // A new buffer is no change of anything: no guard.
  DoResize(other.m_Size, false);
  if (m_Size == other.m_Size && m_Size) std::memcpy(m_Buffer, other.m_Buffer, m_Size);
}

CAnyMemoryBuffer& CAnyMemoryBuffer::operator=(const CAnyMemoryBuffer& other) {
  if (&other == this) return *this;
  CModificator guard;
  DoModify(guard);
  DoResize(other.m_Size, false);
  if (m_Size == other.m_Size && m_Size) std::memcpy(m_Buffer, other.m_Buffer, m_Size);
  return *this;
}

CAnyMemoryBuffer::~CAnyMemoryBuffer() {
  object_heap::FreeFromDestructor(m_Buffer);
  m_Buffer = nullptr;
}

void CAnyMemoryBuffer::Reserve(uint32_t bytes) {
  uint32_t limit = std::max(bytes, m_Size);
  CHeap* heap = object_heap::Heap();
  if (!m_Buffer) {
    if (limit == 0 || !heap) return;
    void* p = heap->Alloc(BlockBytes(limit), false, false);
    if (!p) return;
    m_Buffer = p;
  } else if (limit != m_Limit && limit != 0) {
    // The heap keeps the block when it is large enough, so a lower limit keeps it.
    void* p = heap ? heap->Realloc(m_Buffer, BlockBytes(limit), false) : nullptr;
    if (!p) return;
    m_Buffer = p;
  }
  m_Limit = limit;
  // The data of a stored object is stored with it.
  if (heap && !object_heap::IsStackPtr(this) && (heap->GetBlockFlags(this) & CHeap::kStored))
    heap->SetBlockFlags(m_Buffer, CHeap::kStored);
}

void* CAnyMemoryBuffer::DoResize(uint32_t bytes, bool zeroFill) {
  if (bytes == m_Size) return m_Buffer;
  if (!m_Buffer || bytes > m_Limit) {
    Reserve(bytes);
    if (bytes > m_Limit) return m_Buffer;  // no memory: the size stays
  }
  if (bytes > m_Size && zeroFill) std::memset(Bytes(m_Buffer) + m_Size, 0, bytes - m_Size);
  m_Size = bytes;
  return m_Buffer;
}

void* CAnyMemoryBuffer::Resize(uint32_t bytes, bool zeroFill) {
  if (bytes == m_Size) return m_Buffer;
  // A buffer whose changes are not reported has nothing for a guard to record.
  if (m_NotSerializable) return DoResize(bytes, zeroFill);
  CModificator guard;
  DoModify(guard);
  return DoResize(bytes, zeroFill);
}

void CAnyMemoryBuffer::Read(uint32_t offset, uint32_t count, void* destination) const {
  if (!destination || count == 0) return;
  offset = std::min(offset, m_Size);
  uint32_t n = std::min(count, m_Size - offset);
  if (n) std::memcpy(destination, Bytes(m_Buffer) + offset, n);
}

void CAnyMemoryBuffer::Write(uint32_t offset, uint32_t count, const void* source) {
  if (!source || count == 0) return;
  uint64_t end = uint64_t(offset) + count;
  if (end > kMaxBytes) return;
  CModificator guard;
  DoModify(guard);
  if (end > m_Size) {
    // A source inside our own block follows the block when it moves.
    const uint8_t* base = Bytes(m_Buffer);
    bool inside = base && source >= base && source < base + m_Limit;
    size_t sourceOffset = inside ? static_cast<const uint8_t*>(source) - base : 0;
    if (end > m_Limit) Reserve(Capped(2 * end));
    if (end > m_Limit) Reserve(static_cast<uint32_t>(end));
    uint32_t oldSize = m_Size;
    DoResize(static_cast<uint32_t>(end), false);
    if (m_Size != end) return;
    // Bytes of the gap would otherwise be whatever the heap block held before.
    if (offset > oldSize) std::memset(Bytes(m_Buffer) + oldSize, 0, offset - oldSize);
    if (inside) source = Bytes(m_Buffer) + sourceOffset;
  }
  std::memmove(Bytes(m_Buffer) + offset, source, count);
}

void CAnyMemoryBuffer::DoInsert(uint32_t offset, uint32_t count, const void* source) {
  if (count == 0) return;
  offset = std::min(offset, m_Size);
  uint64_t need = uint64_t(m_Size) + count;
  if (need > kMaxBytes) return;
  // A source inside our own block would move under the shift: copy it aside first.
  std::vector<uint8_t> aside;
  const uint8_t* base = Bytes(m_Buffer);
  if (source && base && source >= base && source < base + m_Limit) {
    aside.assign(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
    source = aside.data();
  }
  CModificator guard;
  DoModify(guard);
  if (m_Limit < need) Reserve(Capped(2 * uint64_t(m_Limit)));
  uint32_t oldSize = m_Size;
  DoResize(static_cast<uint32_t>(need), false);
  if (m_Size != need) return;
  uint8_t* data = Bytes(m_Buffer);
  std::memmove(data + offset + count, data + offset, oldSize - offset);
  if (source) std::memcpy(data + offset, source, count);
  else std::memset(data + offset, 0, count);
}

void CAnyMemoryBuffer::DoDelete(uint32_t offset, uint32_t count) {
  if (count == 0 || offset >= m_Size) return;
  CModificator guard;
  DoModify(guard);
  if (uint64_t(offset) + count >= m_Size) {
    m_Size = offset;
    return;
  }
  uint8_t* data = Bytes(m_Buffer);
  std::memmove(data + offset, data + offset + count, m_Size - offset - count);
  m_Size -= count;
}

void CAnyMemoryBuffer::Fill(uint32_t offset, uint32_t count) {
  if (count == 0 || offset >= m_Size) return;
  CModificator guard;
  DoModify(guard);
  uint32_t end = Capped(std::min<uint64_t>(uint64_t(offset) + count, m_Size));
  std::memset(Bytes(m_Buffer) + offset, 0, end - offset);
}

bool CAnyMemoryBuffer::IsEqual(uint32_t offset, uint32_t count, const void* data) const {
  if (!data) return m_Buffer == nullptr;
  if (count == 0) return m_Size == 0;
  if (offset > m_Size || uint64_t(offset) + count > m_Size) return false;
  return std::memcmp(Bytes(m_Buffer) + offset, data, count) == 0;
}

void CAnyMemoryBuffer::Fill(void* address, uint32_t count) {
  if (!address || count == 0) return;
  if (CHeap* heap = object_heap::Heap()) heap->Fill(address, count);
  else std::memset(address, 0, count);
}

void CAnyMemoryBuffer::Copy(void* target, const void* source, uint32_t count) {
  if (!target || !source || count == 0) return;
  if (CHeap* heap = object_heap::Heap()) heap->Copy(target, source, count);
  else std::memmove(target, source, count);
}

void CAnyMemoryBuffer::SelectBufferFlags(uint8_t bits) {
  CHeap* heap = object_heap::Heap();
  if (m_Buffer && heap) heap->SetBlockFlags(m_Buffer, bits);
}

void CAnyMemoryBuffer::UnselectBufferFlags(uint8_t bits) {
  CHeap* heap = object_heap::Heap();
  if (m_Buffer && heap) heap->ClearBlockFlags(m_Buffer, bits);
}

void CAnyMemoryBuffer::UpdateBaseID(uint16_t base) {
  if (!m_Buffer) return;
  if (THeapBlock* block = object_heap::FindBlock(m_Buffer)) block->baseId = base;
}

void CAnyMemoryBuffer::UpdateOwnerFlags(CStream* stream) {
  if (stream && (stream->GetLocalFlags() & CAnyObject::kStorageStream))
    SelectBufferFlags(CHeap::kStored);
}

void CAnyMemoryBuffer::DoModify(CModificator& guard) const {
  if (m_NotSerializable) return;
  // Without a recording hook the guard would record nothing: skip the heap lookup.
  if (CModificator::GetHook() == &CModificator::DoSkipModificated) return;
  if (object_heap::IsStackPtr(this)) return;
  THeapBlock* block = object_heap::FindBlock(this);
  if (!block || !(block->flags & object_heap::kBlockObject)) return;
  guard.SetModificated(static_cast<CAnyObject*>(object_heap::BlockStart(this)));
}

bool CAnyMemoryBuffer::ObjectToBuffer(CStream* stream) const {
  if (!stream) return false;
  stream->WriteU32(m_Size);
  stream->Write(m_Buffer, m_Size);
  return true;
}

bool CAnyMemoryBuffer::ObjectFromBuffer(CStream* stream, uint32_t elementSize) {
  uint32_t size = 0;
  if (!stream || !stream->ReadU32(size)) return false;
  if (elementSize > 1 && size % elementSize != 0) {
    stream->SetUnderflow();
    return false;
  }
  if (!stream->Expect(size)) return false;
  // Loading is not a change: the switch is held set across the resize.
  bool before = SetAsNotSerializable(true);
  DoResize(size, true);
  SetAsNotSerializable(before);
  if (m_Size != size) {
    stream->Read(nullptr, size);
    return false;
  }
  stream->Read(m_Buffer, size);
  return !stream->IsUnderflow();
}

void CAnyMemoryBuffer::SwapContent(CAnyMemoryBuffer& other) {
  std::swap(m_Buffer, other.m_Buffer);
  std::swap(m_Size, other.m_Size);
  std::swap(m_Limit, other.m_Limit);
}

}  // namespace gnx
