/*
 * Reads the head of a stored index and a node's entry count within fixed limits, and steps through
 * a node's references for the sub-object iterator. The readers check sizes against the stream
 * before the caller goes on, and the walk keeps its place in the iterator's m_Index between calls.
 */
#include "geoindex/tree_storage.h"

#include "gnx/stream.h"

namespace gnx::geoindex {

namespace {

constexpr int32_t kOwningMask = 1;
constexpr int32_t kSoftMask = 2;
constexpr int32_t kEmptyMask = 4;
constexpr int32_t kOwningKind = 1;
constexpr int32_t kSoftKind = 2;
constexpr int32_t kEmptyKind = 5;
constexpr int32_t kMostStoredEntries = kMostWidth + 1;
constexpr uint32_t kIndexSize = 20;

bool Report(CAbstractRef* ref, int32_t kind, int32_t mask, CAnyObject::TSubObjectIterator& it, void*& where) {
  if (ref->IsExist())
    it.m_Kind = kind;
  else if (mask & kEmptyMask)
    it.m_Kind = kEmptyKind;
  else
    return false;
  where = ref;
  return true;
}

}  // namespace

bool ReadRootAndWidth(CStream* stream, CAnyRef& root, int32_t& width) {
  if (stream->IsUnderflow() || stream->GetRemaining() < kIndexSize) return false;
  // The width is checked before the root is replaced.
  const uint32_t start = stream->GetPosition();
  // The width follows the 8 bytes of the root, so it is peeked at first and the stream is then set
  // back.
  stream->Seek(start + 8);
  int32_t stored = 0;
  stream->ReadI32(stored);
  stream->Seek(start);
  if (stored < kLeastWidth || stored > kMostWidth) return false;
  if (!root.ObjectFromBuffer(stream)) return false;
  stream->ReadI32(width);
  return true;
}

bool ReadEntryCount(CStream* stream, uint32_t itemSize, int32_t& count) {
  if (stream->IsUnderflow() || !stream->ReadI32(count)) return false;
  if (count < 0 || count > kMostStoredEntries) return false;
  // The product is formed in 64 bits, so a large itemSize cannot wrap it.
  return stream->Expect(uint64_t(count) * itemSize + 8);
}

bool EnumNodeRefs(CAnyObject::TSubObjectIterator& it, void*& where, int32_t mask, CAbstractRef& owner, int32_t count,
                  const std::function<CAbstractRef&(uint32_t)>& entry) {
  if (!(mask & (kOwningMask | kSoftMask))) return false;
  const int32_t end = 1 + count;
  // Index 0 is the owner and 1..count are the entries, so a walk that includes the owner starts
  // from -1.
  while (++it.m_Index < end) {
    if (it.m_Index == 0) {
      if ((mask & kSoftMask) && Report(&owner, kSoftKind, mask, it, where)) return true;
      continue;
    }
    if (Report(&entry(static_cast<uint32_t>(it.m_Index - 1)), kOwningKind, mask, it, where)) return true;
  }
  it.m_Index = end;
  return false;
}

}  // namespace gnx::geoindex
