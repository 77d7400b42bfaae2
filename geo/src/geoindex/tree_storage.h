// The stored-form rules that the trees of node objects share: the index's head (root
// and width), the entry count a node reader accepts, and the walk of a node's
// references for the kernel's sub-object iterator.
#pragma once

#include <cstdint>
#include <functional>

#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnx {
class CStream;
}  // namespace gnx

namespace gnx::geoindex {

// A split must leave entries on both sides; a stored width beyond the widest node a
// reader accepts is corrupt.
constexpr int32_t kLeastWidth = 2;
constexpr int32_t kMostWidth = 256;

// Reads the root reference and the width; false, with neither changed, when the 20
// bytes of the index's form are not all there or the width is outside 2..256.
bool ReadRootAndWidth(CStream* stream, CAnyRef& root, int32_t& width);

// Reads a node's entry count; false unless it is 0..257 (the widest node a reader
// accepts, overflowing before its split) and the stream holds its entries of itemSize
// bytes and the owner reference.
bool ReadEntryCount(CStream* stream, uint32_t itemSize, int32_t& count);

// One step of the sub-object walk of a node: with flag 2 the owner first (kind 2);
// with flags 1 or 2 each entry's reference (kind 1); flag 4 adds the empty ones
// (kind 5). False after the last.
bool EnumNodeRefs(CAnyObject::TSubObjectIterator& it, void*& where, int32_t mask, CAbstractRef& owner, int32_t count,
                  const std::function<CAbstractRef&(uint32_t)>& entry);

}  // namespace gnx::geoindex
