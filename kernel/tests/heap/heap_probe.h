// Walks a CHeap's region for the tests: the blocks must tile the region, the table of
// block starts must name the first block starting in each chunk, every object block must
// stand in the object tree, no other block of the region in a tree, every allocated block
// must be found from its first and last data byte, and every free block must be in the
// free tree (as a head or in its size's chain) and nowhere else.
#pragma once

#include <map>
#include <set>
#include <string>

#include "gnx/handle.h"
#include "gnx/heap.h"

namespace gnx {

struct CHeapProbe {
  struct Counts {
    size_t allocated = 0;
    size_t free = 0;
  };

  static std::string Walk(CHeap& heap, Counts* counts = nullptr) {
    std::set<uint32_t> freeInTree;  // header handles, heads and chained
    {
      CBTreeEx::TIterator it;
      uint32_t head;
      for (bool ok = heap.m_FreeBlocks.GetFirst(head, it); ok; ok = heap.m_FreeBlocks.GetNext(head, it)) {
        uint32_t key = Rec(head)->key;
        for (uint32_t h = head; h; h = Rec(h)->nextDuplicate) {
          if (Rec(h)->key != key) return "chain mixes sizes";
          if (!freeInTree.insert(h).second) return "record twice in the free tree";
        }
      }
    }
    Counts c;
    uint32_t startsChecked = 0;
    uint8_t firstInChunk = 0;
    uint64_t off = 0;
    char* base = heap.m_RegionBase;
    while (off < heap.m_RegionSize) {
      if (off + 8 > heap.m_RegionSize) return "header runs past the region";
      THeapBlock* h = reinterpret_cast<THeapBlock*>(base + off);
      uint32_t hh = PtrToHandle(h);
      uint32_t data = PtrToHandle(base + off + 8);
      if (h->size % 4) return "size not a multiple of 4";
      // The table of starts names the first block that starts in each chunk.
      const uint32_t chunk = static_cast<uint32_t>(off / CHeap::kStartChunk);
      for (; startsChecked < chunk; ++startsChecked) {
        if (heap.m_Starts[startsChecked] != firstInChunk) return "table of starts wrong before offset " + std::to_string(off);
        firstInChunk = 0;
      }
      if (!firstInChunk) firstInChunk = static_cast<uint8_t>(off % CHeap::kStartChunk / 4 + 1);
      if (h->flags & CHeap::kAllocated) {
        // Object blocks stand in the object tree; the region's plain blocks in no tree.
        bool object = h->flags & CHeap::kObject;
        if (object && heap.m_ObjectBlocks.Find(data, false) != data) return "allocated block missing from its tree";
        if (heap.m_PlainBlocks.Find(data, false) == data || (!object && heap.m_ObjectBlocks.Find(data, false) == data))
          return "allocated block in the wrong tree";
        if (heap.RegionBlock(base + off + 8) != h || heap.RegionBlock(base + off + 7 + h->size) != h)
          return "block not found from its data";
        if (freeInTree.count(hh)) return "allocated block in the free tree";
        ++c.allocated;
      } else {
        if (!freeInTree.erase(hh)) return "free block missing from the free tree";
        if (h->size < 4) return "free fragment under 12 bytes";
        ++c.free;
      }
      off += 8 + static_cast<uint64_t>(h->size);
    }
    if (off != heap.m_RegionSize) return "blocks do not tile the region";
    for (; startsChecked * uint64_t{CHeap::kStartChunk} < heap.m_RegionSize; ++startsChecked) {
      if (heap.m_Starts[startsChecked] != firstInChunk) return "table of starts wrong in the last block";
      firstInChunk = 0;
    }
    if (!freeInTree.empty()) return "free tree holds a record that is no free block";
    if (counts) *counts = c;
    return "";
  }

  static const CBTreeEx& FreeTree(CHeap& heap) { return heap.m_FreeBlocks; }
  // Free sizes below this are also kept in the heap's table.
  static constexpr uint32_t kSizeTable = CHeap::kSizeTable;

  // The data address best fit gives an allocation of size bytes, asked of the free tree
  // alone (smallest fitting size, the head of its chain; 1 to 11 bytes over passed over;
  // data of objects and of whole eights on 8-byte boundaries); null when the tree holds
  // no such block.
  static char* BestFit(CHeap& heap, uint32_t size, bool isObject) {
    size = (size + 3) & ~3u;
    const bool aligned = isObject || size % 8 == 0;
    auto lead = [&](uint32_t rec) -> uint32_t {
      return aligned && reinterpret_cast<uintptr_t>(Data(rec)) % 8 ? 12 : 0;
    };
    auto fits = [&](uint32_t rec) {
      const uint64_t need = uint64_t{size} + lead(rec);
      return Rec(rec)->key == need || Rec(rec)->key >= need + 12;
    };
    uint32_t found = heap.m_FreeBlocks.Find(size, true);
    if (found && !fits(found)) found = heap.m_FreeBlocks.Find(size + 12, true);
    if (found && !fits(found)) found = heap.m_FreeBlocks.Find(size + 24, true);
    return found ? Data(found) + lead(found) : nullptr;
  }

  // The heap's table of small free sizes against its free tree: each size's head and
  // chain end, and the bits of the sizes that have free blocks.
  static std::string SizeTable(CHeap& heap) {
    std::map<uint32_t, uint32_t> heads;  // size -> record in the tree
    CBTreeEx::TIterator it;
    uint32_t head;
    for (bool ok = heap.m_FreeBlocks.GetFirst(head, it); ok; ok = heap.m_FreeBlocks.GetNext(head, it))
      if (Rec(head)->key < CHeap::kSizeTable) heads[Rec(head)->key] = head;
    uint64_t words = 0;
    for (uint32_t slot = 0; slot < CHeap::kSizeSlots; ++slot) {
      const CHeap::TSizeEntry& e = heap.m_Sizes[slot];
      auto h = heads.find(slot * 4);
      const uint32_t want = h == heads.end() ? 0 : h->second;
      if (e.head != want) return "size " + std::to_string(slot * 4) + ": head is not the tree's";
      const bool bit = heap.m_SizeBits[slot / 64] >> (slot % 64) & 1;
      if (bit != (want != 0)) return "size " + std::to_string(slot * 4) + ": bit wrong";
      if (bit) words |= uint64_t{1} << (slot / 64);
      if (!want) continue;
      uint32_t last = want;
      while (Rec(last)->nextDuplicate) last = Rec(last)->nextDuplicate;
      if (e.last != last) return "size " + std::to_string(slot * 4) + ": chain end wrong";
    }
    if (words != heap.m_SizeWords) return "word bits wrong";
    return "";
  }

  // After a collection: no free block lies right after another.
  static std::string Coalesced(CHeap& heap) {
    bool previousFree = false;
    for (uint64_t off = 0; off + 8 <= heap.m_RegionSize;) {
      THeapBlock* h = reinterpret_cast<THeapBlock*>(heap.m_RegionBase + off);
      const bool isFree = !(h->flags & CHeap::kAllocated);
      if (isFree && previousFree) return "free neighbours at offset " + std::to_string(off);
      previousFree = isFree;
      off += 8 + static_cast<uint64_t>(h->size);
    }
    return "";
  }

 private:
  static CBTreeEx::TRecord* Rec(uint32_t h) { return static_cast<CBTreeEx::TRecord*>(HandleToPtr(h)); }
  static char* Data(uint32_t h) { return static_cast<char*>(HandleToPtr(h)) + 8; }
};

}  // namespace gnx
