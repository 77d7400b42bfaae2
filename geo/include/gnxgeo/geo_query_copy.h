// What an index of node objects keeps of its tree for queries, outside its nodes: a
// copy of each node a query reached, one block after another in one kernel memory
// block (which reports no changes: filling it is no change of the index). An
// inner node's block holds its entries' rectangles and the blocks of the children
// reached so far; a leaf's, its entries' rectangles (its records', as the leaf keeps
// them) and positions, and the records. A query that finds its nodes copied reads
// nothing else: no node object, no reference, no kernel block per node.
//
// Two things are believed apart. The tree the copy shows (rectangles, positions, which
// block is whose child) stands while no tree of the process changed (TreeChanges); a
// query that finds the count moved starts a new copy, and one that sees it move while
// it runs finishes resolving through the nodes themselves and drops the copy at its
// end. The addresses in a block (its node's, a leaf's records') hold only under the
// reference cache's instance epoch they were taken in, which moves whenever an object
// leaves the object cache: each block keeps that epoch beside them. A query into a
// filter needs no address where the blocks reach, so it runs on a copy whose objects
// all left memory; one into an array takes a leaf's records again, under the epoch
// that stands, when the block's are older: by the identifiers the leaf's entries held
// when it was copied (the tree standing, they are the entries' still), so that a leaf
// that left memory is not read again for its records. Nothing of it is stored.
//
// Thread safety: none; the copy belongs to its index's thread.
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "gnxgraphics/coord.h"

namespace gnx {
class CGeoIndex;
class CGeoNode;
}  // namespace gnx

namespace gnx::geoindex {

struct TGroup;

class CQueryCopy {
 public:
  CQueryCopy() { m_Buffer.SetAsNotSerializable(true); }
  CQueryCopy(const CQueryCopy&) = delete;
  CQueryCopy& operator=(const CQueryCopy&) = delete;

  // The index pass of index's running query below its root, as the root's Search would
  // run it, with the same hand-overs in the same order. REQUIRES: the running query
  // hands over positions to a filter, or records to a plain array (RecordBatchTarget).
  void Search(CGeoIndex* index, const TRect& q);
  // Forgets every block.
  void Drop();

 private:
  // A node on the way down: its block, and where it hangs, so that its node object can
  // be resolved again from the root once the addresses of the copy are no longer
  // believed.
  struct TLevel {
    TLevel* parent;
    int32_t slot;
    uint32_t block;
    CPtr<CGeoNode> held;  // the node, once resolved without the copy
    // The window holds the rectangle its parent's entry gives it.
    bool inside = false;
  };

  // What a query hands over, gathered over the leaves it passes and handed over
  // together: positions for a filter (a hand-over marks the filter changed, once per
  // batch), or records for an array, which has room for them before the first is
  // gathered, so that nothing it does between gathering and placing them can drop
  // one. A query that must resolve anything hands over what it gathered first.
  struct TPending {
    static constexpr uint32_t kSize = 512;
    union {
      uint32_t positions[kSize];
      CAnyObject* records[kSize];
    };
    uint32_t count = 0;
  };

  // Whether the tree the copy shows still stands: no tree changed since it was begun.
  // Once false it stays false for the running query.
  bool Standing();
  // Whether a block's node address, or its leaf's record addresses, hold: the tree
  // stands and nothing left the object cache since they were taken.
  bool NodeAddressed(uint32_t block);
  bool RecordsAddressed(uint32_t block);
  // The node of level: the block's address while it holds, else resolved from its
  // parent and held (and its address kept in the block under the epoch that stands).
  CGeoNode* Node(CGeoIndex* index, TLevel& level);
  // Takes the records of level's leaf again into its block, under the epoch that
  // stands, when every one is in memory (so none is read for it); false otherwise, or
  // when that epoch moved meanwhile, or the tree changed.
  bool Readdress(CGeoIndex* index, TLevel& level);
  // For an array, from a leaf whose block holds no addresses that hold: the records of
  // the passing entries, each placed in the array as soon as it is read, so that a heap
  // pass the next read runs cannot drop one that nothing holds yet. The others are not
  // read.
  void PlaceOneByOne(CGeoIndex* index, TLevel& level, const uint64_t* passing, const TRect& q);
  // As PlaceOneByOne, from the identifiers of a leaf's block, without its node: false,
  // nothing placed, when a passing entry's record has no identifier kept (it was in
  // pointer form when copied). Records resolved while the epoch stands are kept in the
  // block under it.
  bool PlaceByIdentifier(CGeoIndex* index, uint32_t block, const uint64_t* passing);
  void Visit(CGeoIndex* index, TLevel& level, const TRect& q);
  void VisitInner(CGeoIndex* index, TLevel& level, const TRect& q);
  void VisitLeaf(CGeoIndex* index, TLevel& level, const TRect& q);
  // Hands over what was gathered, if anything.
  void Flush(CGeoIndex* index);
  // For an array: hands over what was gathered and makes room for a whole batch more
  // (which may run a heap pass: ask RecordsAddressed again afterwards).
  void MakeRoom(CGeoIndex* index);
  // A new block for node, or 0 when it cannot be copied now (the tree changed, the node
  // is too wide or its leaf keeps no rectangles); parent's entry slot then points to
  // it. A leaf's records are taken only for a query into an array.
  uint32_t Copy(CGeoIndex* index, CGeoNode* node, uint32_t parent, int32_t slot);

  // --- blocks (offsets in words; block 0 is none) ---
  // word 0: the entry count, bit 32 for a leaf, bit 33 when every entry's rectangle is
  // filled and lies within the one its parent's entry gives the node; word 1: the node's address; word
  // 2: the instance epoch it was taken under; word 3: the epoch a leaf's record
  // addresses were taken under (0: none taken); then
  // the rectangles by eights of entries, each eight as four rows of eight 16-bit
  // values (the minimum x of each, the minimum y, the maximum x, the maximum y: eight
  // words), so that one comparison tests a bound of eight entries; then an inner
  // node's child blocks, or a leaf's positions, two to a word; then a leaf's record
  // addresses, a word each; then its records' identifiers, a word each (0: none, the
  // record was in pointer form).
  static constexpr uint32_t kHead = 4;
  static constexpr uint32_t kEight = 8;  // words of an eight's rectangles
  uint64_t* Words() const { return static_cast<uint64_t*>(m_Buffer.GetBuffer()); }
  uint32_t Size() const { return m_Buffer.GetSize() / 8; }
  int32_t Count(uint32_t block) const { return static_cast<int32_t>(Words()[block] & 0xFFFFFFFFu); }
  bool IsLeaf(uint32_t block) const { return ((Words()[block] >> 32) & 1) != 0; }
  bool WithinParent(uint32_t block) const { return ((Words()[block] >> 33) & 1) != 0; }
  static uint32_t Eights(int32_t count) { return (static_cast<uint32_t>(count) + 7) / 8; }
  uint32_t HalvesAt(uint32_t block) const { return block + kHead + kEight * Eights(Count(block)); }
  uint32_t RecordsAt(uint32_t block) const {
    return HalvesAt(block) + static_cast<uint32_t>((Count(block) + 1) / 2);
  }
  uint32_t IdentifiersAt(uint32_t block) const { return RecordsAt(block) + static_cast<uint32_t>(Count(block)); }
  uint32_t Half(uint32_t at, int32_t i) const {
    return static_cast<uint32_t>(Words()[at + static_cast<uint32_t>(i) / 2] >> (32 * (i & 1)));
  }
  void SetHalf(uint32_t at, int32_t i, uint32_t v) {
    uint64_t& word = Words()[at + static_cast<uint32_t>(i) / 2];
    const int shift = 32 * (i & 1);
    word = (word & ~(uint64_t{0xFFFFFFFFu} << shift)) | (uint64_t{v} << shift);
  }
  // A block's eights of rectangles.
  const TGroup* Groups(uint32_t block) const;
  // Entry i's rectangle, and the rectangles of count entries written.
  TRect Rect(uint32_t block, int32_t i) const;
  void SetRects(uint32_t block, const TRect* rects, int32_t count);
  // The entries of block whose rectangle meets q, as bits in bits (a word per 64
  // entries); with filled, only those whose rectangle is no empty one; with enclosed,
  // there also those whose rectangle lies inside q.
  void Meeting(uint32_t block, const TRect& q, bool filled, uint64_t* bits, uint64_t* enclosed = nullptr) const;

  // A new block of words zero words at the end; 0 when there is no memory for it.
  uint32_t Grow(uint32_t words);

  CAnyMemoryBuffer m_Buffer;
  uint32_t m_Root = 0;
  uint64_t m_Changes = 0;
  bool m_Standing = false;
  TPending* m_Pending = nullptr;  // the running query's, on its stack
};

}  // namespace gnx::geoindex
