// CGeoIndexEx: the R-tree of CGeoIndex (width 8, least enlargement, linear split,
// re-adding of an underfull node's entries) kept whole inside one byte buffer of the
// index object, so that the tree is one database object. It answers rectangle queries
// only, and the kernel's table operations leave it alone (the base index slots): it is
// filled by Create and by its own one-argument Append and Delete.
//
// Blocks of the buffer, addressed by byte offset (little-endian, -1 for none; the
// buffer moves when it grows, so nothing keeps an address across a change):
//   node record, 12 bytes: key count (u16), kind (u16: 0 leaf, 1 inner), first key,
//     parent node (-1 for the root); a released record links the next one at +4;
//   inner key, 16 bytes: next key of the node, child node, MinX MinY MaxX MaxY (i16);
//   leaf key, 12 bytes: next key of the node, the record's reference (8 bytes).
// A node's keys chain from its first key, as many as its count. Released keys of each
// kind and released node records are kept on free lists and taken again first.
// A leaf key holds no rectangle: the record's geometry gives it (the indexed field's
// value when the index has a field), and an object whose geometry has no rectangle
// is refused. For queries the index keeps, in memory and never stored, a copy of each
// node a query reached: its keys' rectangles (a leaf's read from its records) and
// children side by side, and the records once resolved (believed only under the
// reference cache's instance epoch). All of it goes on any change of the tree and
// when the buffer is read again; a record whose geometry changes must be filed again
// (Delete, Append), as the rectangles of the keys above it already require.
//
// Stored form: m_Root, m_Width, m_FreeNode, m_FreeNodeKey, m_FreeLeafKey (i32 each),
// the buffer (u32 byte count, then the bytes, each record reference in its 8-byte
// stored form), then the index family's m_Field. A reader refuses a width outside
// 2..256 and any buffer whose offsets leave the buffer, fall inside another block,
// form a cycle, or whose chains are shorter than their counts; it then changes nothing.
//
// Threads: an index belongs to the kernel's thread (gnx/kernel_thread.h); its public
// operations raise "internal.gnx.CGeoIndexEx.<operation>.foreign_thread" on another
// thread outside a hand-over, before they touch the buffer or the kept copy. Every
// change runs under the index's change guard.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/index.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyCollection;
class CGeoIndexEx;
namespace geoindex {
class TBufferLayout;
class TInsertionPlan;
}  // namespace geoindex
class CQueryContext;
class CRect;

// An inner key as a value: next and child are -1 for a stand-alone key.
struct CNodeKeyEx {
  CNodeKeyEx(TCoord minX = 0, TCoord minY = 0, TCoord maxX = 0, TCoord maxY = 0)
      : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY) {}
  void SetRect(const TRect& r) { MinX = r.MinX, MinY = r.MinY, MaxX = r.MaxX, MaxY = r.MaxY; }
  TRect GetRect() const { return TRect(MinX, MinY, MaxX, MaxY); }
  // The child node record's offset.
  int32_t GetRef() const { return m_Child; }
  void SetRef(int32_t child) { m_Child = child; }
  // Takes in other's rectangle; whether this one grew.
  bool Unite(const CNodeKeyEx& other);

  int32_t m_Next = -1;
  int32_t m_Child = -1;
  TCoord MinX, MinY, MaxX, MaxY;
};

// A leaf key in place in the buffer: the next key's offset and the record's reference.
struct CLeafKeyEx {
  CAnyObject* GetRef() { return m_Record.IsExist() ? m_Record.DoGetInstance(nullptr, false) : nullptr; }
  void SetRef(CAnyObject* record) { m_Record.DoSetInstance(record); }

  uint8_t m_Next[4];
  CRef<CAnyObject> m_Record;
};
static_assert(sizeof(CLeafKeyEx) == 12);

// A node record of an index, named by its offset.
struct CGeoNodeEx {
  // Key i as an inner key; a leaf's key gets its record's rectangle (child -1).
  void GetMbr(CGeoIndexEx* index, int32_t i, CNodeKeyEx* key) const;
  // A leaf answers itself; an inner node the first leaf below keys that enclose rect,
  // or -1.
  int32_t FindLeaf(CGeoIndexEx* index, const TRect& rect) const;

  int32_t m_Offset;
};

class CGeoIndexEx : public CAnyIndex {
 public:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kDefaultWidth = 8;
  static constexpr uint32_t kNodeSize = 12;
  static constexpr uint32_t kNodeKeySize = 16;
  static constexpr uint32_t kLeafKeySize = 12;
  static constexpr uint32_t kHeaderSize = 20;

  CGeoIndexEx() { m_Kept.SetAsNotSerializable(true); }
  // Lets go of every record reference in the buffer.
  ~CGeoIndexEx() override;
  CGeoIndexEx(const CGeoIndexEx&) = delete;
  CGeoIndexEx& operator=(const CGeoIndexEx&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False, with nothing changed, for a form the head of this file refuses.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kHeaderSize + m_Buffer.GetPreferredSize() + 8; }
  // Commits every record the leaf keys refer to into the index's database.
  void DoCommitObject() override;

  // --- index slots (Append, Delete, UpdateItem, GetPositionInContainer keep the base
  // answers, so the kernel's table operations leave this index unchanged) ---
  // Whether object is held: looked up under its rectangle.
  bool IsExist(CAnyObject* object) override;
  // An empty buffer, no root, empty free lists.
  void Clear() override;
  // Clear, then Append of every element in the collection's order. The buffer is
  // written once, block for block as those appends leave it.
  void Create(CAnyCollection* collection) override;
  // The records whose rectangle meets constant operand 0 (a CRect as it is, a geometry
  // by its rectangle; anything else finds nothing), appended to result in the tree's
  // depth-first order. The operation code and sort are not looked at.
  void GroupSelect(CQueryContext* query, CAnyCollection* result, TSort sort) override;
  using CAnyIndex::Append;
  using CAnyIndex::Delete;

  // Files object; false (with the debug text "Warning! Append to index object without
  // MBR") when it has no rectangle.
  virtual bool Append(CAnyObject* object);
  // Removes object; true whether or not it was held, false (with the same debug text)
  // when it has no rectangle.
  virtual bool Delete(CAnyObject* object);

  // The root's bounding rectangle; rect is left as it was for an index without keys.
  void GetMbr(CRect& rect);
  // m_Root := node, and node's parent := -1.
  void SetRoot(int32_t node);

  // --- the tree, for its views and for tests ---
  int32_t GetRoot() const { return m_Root; }
  int32_t GetWidth() const { return m_Width; }
  int32_t GetFreeNode() const { return m_FreeNode; }
  int32_t GetFreeNodeKey() const { return m_FreeNodeKey; }
  int32_t GetFreeLeafKey() const { return m_FreeLeafKey; }
  const CAnyBuffer& GetBuffer() const { return m_Buffer; }
  int32_t GetKeysCount(int32_t node) const { return U16(node); }
  bool IsLeafNode(int32_t node) const { return U16(node + 2) == 0; }
  int32_t GetNodeOwner(int32_t node) const { return I32(node + 8); }
  // The offset of the node's key i; -1 when i is not below its count.
  int32_t GetNodeKey(int32_t node, int32_t i) const;
  // An inner key read out of the buffer.
  CNodeKeyEx GetInnerKey(int32_t key) const;
  // A leaf key in place. REQUIRES: key is a leaf key's offset; the address holds
  // until the buffer next changes.
  CLeafKeyEx* GetLeafKey(int32_t key) const;
  // The rectangle of the record: false when it has none.
  bool GetValueMbr(CAnyObject* object, TRect& rect);
  bool GetValueMbr(CAnyObject* object, CRect& rect);
  // The bounding rectangle of a node's keys into key; false for a node without keys.
  bool CalculateMbr(int32_t node, CNodeKeyEx* key);

 protected:
  // A node record: from the free list, or 12 zero bytes at the end (a leaf, no keys).
  int32_t AppendNode();
  // Puts a node record without keys on the free list.
  void FreeNode(int32_t node);
  // Adds the key (a record for a leaf, an inner key for an inner node) and restores
  // the tree above it (growing rectangles, or splitting).
  void AppendKey(int32_t node, CAnyObject* record, const CNodeKeyEx* key, int32_t width);
  void Split(int32_t node, int32_t width);
  void SetNodeOwner(int32_t node, int32_t owner);
  // The first key whose child is child (inner) or whose record is record (leaf), its
  // number in index; -1 when there is none.
  int32_t Find(int32_t node, int32_t& index, int32_t child, CAnyObject* record);
  bool DeleteNode(int32_t node, CAnyObject* object, const TRect& rect, int32_t width);
  // Fills key from the record (leaf) or from source (inner; its child gets node as
  // parent); with neither, an inner key is cleared.
  void SetKey(int32_t node, int32_t key, CAnyObject* record, const CNodeKeyEx* source);
  // A new last key of node (from its free list or the buffer's end); its offset.
  int32_t AppendBlock(int32_t node);
  // Unlinks key i of node, clears it and puts it on its free list.
  void DeleteBlock(int32_t node, int32_t i);
  int32_t ChooseLeaf(int32_t node, const TRect& rect, bool descend);
  void Search(int32_t node, CAnyCollection* result, const TRect& rect);
  bool DeleteKey(int32_t node, CAnyObject* object, int32_t width);

 private:
  int32_t m_Root = kNone;
  int32_t m_Width = kDefaultWidth;
  int32_t m_FreeNode = kNone;
  int32_t m_FreeNodeKey = kNone;
  int32_t m_FreeLeafKey = kNone;
  CAnyBuffer m_Buffer;
  // The nodes queries reached, one block each (empty until a query asks): a head
  // (key count, kind, and for a leaf the instance epoch of its kept records), then per
  // key in chain order its rectangle beside, for an inner key, the child node's offset
  // and that child's block (0 until reached), for a leaf key its record (null until
  // resolved); a leaf's block ends with its keys' offsets. Block 0 is none: the buffer
  // starts with an empty head. Kernel heap memory that reports no changes: filling it
  // is no change of the index.
  CAnyMemoryBuffer m_Kept;
  // The root's block; 0 until a query reaches it.
  uint32_t m_KeptRoot = 0;
  // Counts the times m_Kept was dropped: a query that sees it move stops.
  uint32_t m_KeptDrops = 0;

  friend struct CGeoNodeEx;
  struct THits;

  uint16_t U16(int32_t at) const {
    const uint8_t* p = static_cast<const uint8_t*>(m_Buffer.GetBuffer()) + at;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  int32_t I32(int32_t at) const {
    const uint8_t* p = static_cast<const uint8_t*>(m_Buffer.GetBuffer()) + at;
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  }
  // The rectangle of the inner key at key.
  TRect InnerRect(int32_t key) const {
    return TRect(static_cast<TCoord>(U16(key + 8)), static_cast<TCoord>(U16(key + 10)),
                 static_cast<TCoord>(U16(key + 12)), static_cast<TCoord>(U16(key + 14)));
  }
  // Every write into the buffer drops the kept nodes first.
  void SetU16(int32_t at, uint16_t v);
  void SetI32(int32_t at, int32_t v);
  // The buffer grows by bytes zero bytes (its capacity by half as much again at least).
  void Grow(uint32_t bytes);
  // The rectangle of key i of node (a leaf's: its record's, or the empty rectangle).
  TRect KeyRect(int32_t node, int32_t i);
  // The same by the key's offset.
  TRect KeyRectAt(int32_t key, bool leaf);
  // The rectangles of all keys of node in chain order.
  void KeyRects(int32_t node, std::vector<TRect>& rects);
  void SetKeyRect(int32_t key, const TRect& r);
  // Forgets the kept nodes: the tree changed.
  void ForgetKept();
  // A new block of m_Kept for node, filled; 0 when there is no memory for it or the
  // tree changed while it was filled.
  uint32_t KeepNode(int32_t node);
  // The query below a kept block, its hits handed over through hits; false when the
  // tree changed under it (the query then stops).
  bool SearchKept(uint32_t block, const TRect& rect, THits& hits);
  // The query below node from the buffer and the records themselves, for a node whose
  // block got no memory.
  bool SearchLive(int32_t node, const TRect& rect, THits& hits);
  // Writes the tree of plan into the empty buffer at the offsets of layout, each leaf
  // key of record i referring to records[i].
  void WriteTree(const geoindex::TInsertionPlan& plan, const geoindex::TBufferLayout& layout,
                 const std::vector<CPtr<CAnyObject>>& records);
  // The leaf keys of the tree below m_Root, by offset.
  std::vector<int32_t> LeafKeys() const;
  // Lets go of the references of the given leaf keys in place.
  void ReleaseRecords(const std::vector<int32_t>& keys);
  bool IsExistBelow(int32_t node, CAnyObject* object, const TRect& rect);

  GNX_MEMBERS(CGeoIndexEx);
};

}  // namespace gnx
