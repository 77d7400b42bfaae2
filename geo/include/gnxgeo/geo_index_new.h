// CGeoIndexNew: the R-tree of CGeoIndex (width 8, least enlargement, linear split,
// re-adding of an underfull node's entries, root collapse) with every node a kernel
// object of its own, but whose leaf entries keep the rectangle their object had when
// it was added and the position it was given. Building, searching and repairing the
// tree read only its nodes: an indexed object is loaded only where a leaf looks for it
// among its entries, where a hit is handed to a collection that is not a filter, and in
// the exact pass of a polygon query. An object moved after it was added is therefore
// found by queries at its old place only, and Delete and IsExist, which search under
// its current rectangle, may miss it.
//
// The kernel's table operations leave it alone (the base index slots): it is filled
// by Create and by its own Append (object, position) and Delete (object). Positions
// are stored as given and never shifted. An object without a geometry (a record whose
// indexed field holds no value, or an object that is no geometry) is refused; a
// geometry that reports no rectangle is filed under 0, 0, 0, 0.
//
// Queries into a filter or into a plain in-memory array (no event sinks) run on a copy
// the index keeps in memory and never stores: each node a query reached, its entries'
// rectangles beside their children (a leaf's: beside positions and the records once
// resolved, believed only under the reference cache's instance epoch). The copy goes
// whenever any node of this kind changes (an entry, its owner, a re-read after a
// change, as a rollback does), when the root changes and when the index is read; its
// answers and their order are the nodes' own. Other collections are searched on the
// nodes themselves.
//
// The classes are not registered: nothing makes them by name.
//
// Stored forms (little-endian, field by field, references 8 bytes):
//   index: m_Root, m_Width (i32), then the index family's m_Field          20 bytes
//   inner node: m_Count (i32), per entry MinX MinY MaxX MaxY (i16) and the child,
//               then m_Owner                                           16 n + 12
//   leaf: m_Count (i32), per entry MinX MinY MaxX MaxY (i16), the object and its
//         position (u32), then m_Owner                                 20 n + 12
// A node reader refuses a negative count, one above 257, or one beyond the bytes
// remaining; the index reader refuses a width outside 2..256.
//
// Threads: an index belongs to the kernel's thread (gnx/kernel_thread.h); its public
// operations raise "internal.gnx.CGeoIndexNew.<operation>.foreign_thread" on another
// thread outside a hand-over, before they touch a node or the kept copy. Every change
// runs under the changed node's guard, inside the caller's transaction. The nodes'
// change count is shared by every tree of the process and counted atomically.
#pragma once

#include <cstdint>

#include "gnx/index.h"
#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnxgeo/geo_tree_changes.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyCollection;
class CAnyPtrArray;
class CGeoIndexNew;
class CGeoLeafNew;
class CGeoNodeNew;
class CQueryContext;
class CRect;

// An inner entry: the rectangle enclosing everything below the child, and the child.
struct CNodeKeyNew {
  CNodeKeyNew(TCoord minX = 0, TCoord minY = 0, TCoord maxX = 0, TCoord maxY = 0)
      : MinX(minX), MinY(minY), MaxX(maxX), MaxY(maxY) {}
  CNodeKeyNew(const CNodeKeyNew& other) = default;
  // The rectangle and the child.
  CNodeKeyNew& operator=(const CNodeKeyNew& other);
  void SetRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
    MinX = minX, MinY = minY, MaxX = maxX, MaxY = maxY;
  }
  void SetRect(const TRect* r) { SetRect(r->MinX, r->MinY, r->MaxX, r->MaxY); }
  TRect GetRect() const { return TRect(MinX, MinY, MaxX, MaxY); }
  // Takes in other's rectangle; whether this one grew.
  bool Unite(const CNodeKeyNew& other);
  // The rectangle (8 bytes), then the child's reference.
  bool ObjectToBuffer(CStream* stream);
  bool ObjectFromBuffer(CStream* stream);

  TCoord MinX, MinY, MaxX, MaxY;
  CRef<CGeoNodeNew> m_Child;
};
static_assert(sizeof(CNodeKeyNew) == 16);

// A leaf entry: the object's rectangle when it was added, the object (the record when
// the index has a field, else the geometry value) and its position.
struct CLeafKeyNew {
  static constexpr uint32_t kCleared = 0xFFFFFFFF;
  TRect GetRect() const { return TRect(MinX, MinY, MaxX, MaxY); }
  void SetRect(const TRect& r) { MinX = r.MinX, MinY = r.MinY, MaxX = r.MaxX, MaxY = r.MaxY; }
  // The indexed object, loaded on first use; null for a cleared entry.
  CAnyObject* GetGeo() { return m_Geo.IsExist() ? m_Geo.DoGetInstance(nullptr, false) : nullptr; }
  void SetGeo(CAnyObject* object) { m_Geo.DoSetInstance(object); }

  TCoord MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  CRef<CAnyObject> m_Geo;
  uint32_t m_Position = kCleared;
};
static_assert(sizeof(CLeafKeyNew) == 20);

class CGeoNodeNew : public CAnyObject {
 public:
  static constexpr uint32_t kItemSize = 16;

  CGeoNodeNew() = default;
  // Lets go of every entry's reference.
  ~CGeoNodeNew() override;
  CGeoNodeNew(const CGeoNodeNew&) = delete;
  CGeoNodeNew& operator=(const CGeoNodeNew&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return static_cast<uint32_t>(m_Count) * GetItemSize() + 12; }
  // Flag 2: the owner first (kind 2); flags 1 or 2: each entry's reference (kind 1);
  // flag 4 adds the empty ones (kind 5).
  bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) override;
  // Clears the stored mark of the entries and turns their references to pointer form.
  void DoRemoveFromDB() override;
  // Commits every entry's reference into the node's database.
  void DoCommitObject() override;

  // --- node slots ---
  // A new empty node of the same kind, on the kernel heap.
  virtual CGeoNodeNew* GetNewInstance();
  // The first entry whose child (a leaf: object) is target, its slot in index; null
  // when there is none.
  virtual CAnyObject* Find(int32_t& index, CAnyObject* target);
  // The first leaf down entries that enclose rect (a leaf answers itself).
  virtual CGeoLeafNew* FindLeaf(const TRect& rect);
  // The subtree that rect enlarges least: a leaf when descend, else a child.
  virtual CGeoNodeNew* ChooseLeaf(const TRect& rect, bool descend);
  virtual void* GetInstance(uint32_t slot);
  // Fills slot from entry (null clears it), under the node's guard.
  virtual void SetInstance(uint32_t slot, const void* entry);
  // The index pass below this node, on the stored rectangles.
  virtual void Search(CGeoIndexNew* index, const TRect& rect);
  virtual bool IsExist(CAnyObject* object, const TRect& rect);
  virtual bool IsLeaf() { return false; }
  // Removes object below this node, searching entries that enclose rect; whether it
  // was found.
  virtual bool Delete(CGeoIndexNew* index, CAnyObject* object, const TRect& rect, int32_t width);
  virtual uint32_t GetItemSize() { return kItemSize; }

  // --- entries ---
  int32_t GetCount() const { return m_Count; }
  CNodeKeyNew* NodeKey(uint32_t i) { return static_cast<CNodeKeyNew*>(GetInstance(i)); }
  // The stored rectangle of entry i.
  TRect GetMbr(int32_t i);
  void* Append(const void* entry);
  void* Insert(uint32_t slot, const void* entry);
  void Delete(uint32_t slot);
  void Clear();
  // The union of the entries' rectangles into key; a node without entries leaves it.
  void CalculateMbr(CNodeKeyNew* key);
  void AppendKey(CGeoIndexNew* index, const void* entry, int32_t width);
  // Splits this node, which holds width + 1 entries, into two.
  void Split(CGeoIndexNew* index, int32_t width);
  // Fills this new node, which holds no entries, with count entries at once, as
  // appending them one by one would leave it (for building a tree): rects[k] and
  // children[k], each child getting this node as its owner. No change guard is
  // opened: a node that was never stored records nothing in a transaction.
  // REQUIRES: this node and the children were made by the running build.
  void FillEntries(const TRect* rects, CGeoNodeNew* const* children, int32_t count);

  // The node below inner entry i; null when there is none.
  CGeoNodeNew* GetChildNode(uint32_t i);
  // The parent node; null for the root (whose owner is the index) or a detached node.
  CGeoNodeNew* GetParentNode();
  bool IsRoot();
  void SetOwner(CAnyObject* owner);
  CSoftRef<CAnyObject>& GetOwner() { return m_Owner; }

  // The changes of every node-object tree in the process (here: an entry, the owner,
  // a re-read after a change; see geo_tree_changes.h): an index's kept copy of its
  // nodes is believed only while the count stays.
  static uint64_t ChangeCount() { return geoindex::TreeChanges(); }

 protected:
  // Counts a change of this node. Called before or after the change, never between
  // a kept copy's fill and its use.
  void NoteChange() {
    m_Changed = true;
    geoindex::NoteTreeChange();
  }
  // Removes object's entry (when object is given) and repairs the tree; false when an
  // object is given and not held here.
  bool DeleteKey(CGeoIndexNew* index, CAnyObject* object, int32_t width);
  // The reference of entry i (bytes 8 to 15 of every entry).
  CAnyRef& EntryRef(uint32_t i) { return *reinterpret_cast<CAnyRef*>(static_cast<uint8_t*>(GetInstance(i)) + 8); }
  virtual void DestroyItems();
  void MoveEntry(uint32_t slot, CGeoNodeNew* target);

  int32_t m_Count = 0;
  CAnyMemoryBuffer m_Buffer;
  CSoftRef<CAnyObject> m_Owner;
  // Whether this node changed since it was made or read: only such a node is read
  // again by a rollback, where a first read (a load) changes nothing a copy holds.
  bool m_Changed = false;
};

class CGeoLeafNew : public CGeoNodeNew {
 public:
  static constexpr uint32_t kItemSize = 20;

  CGeoLeafNew() = default;
  ~CGeoLeafNew() override;

  CGeoNodeNew* GetNewInstance() override;
  CAnyObject* Find(int32_t& index, CAnyObject* target) override;
  CGeoLeafNew* FindLeaf(const TRect& rect) override;
  CGeoNodeNew* ChooseLeaf(const TRect& rect, bool descend) override;
  void* GetInstance(uint32_t slot) override;
  // With an entry: its object, position and rectangle. Null empties the reference and
  // clears the position; the rectangle stays.
  void SetInstance(uint32_t slot, const void* entry) override;
  void Search(CGeoIndexNew* index, const TRect& rect) override;
  bool IsExist(CAnyObject* object, const TRect& rect) override;
  bool IsLeaf() override { return true; }
  bool Delete(CGeoIndexNew* index, CAnyObject* object, const TRect& rect, int32_t width) override;
  uint32_t GetItemSize() override { return kItemSize; }

  CLeafKeyNew* LeafKey(uint32_t i) { return static_cast<CLeafKeyNew*>(GetInstance(i)); }
  // As FillEntries: a new leaf takes objects[k] under rects[k] at positions[k].
  void FillEntries(const TRect* rects, CAnyObject* const* objects, const uint32_t* positions, int32_t count);

 protected:
  void DestroyItems() override;
};

class CGeoIndexNew : public CAnyIndex {
 public:
  static constexpr int32_t kDefaultWidth = 8;
  static constexpr uint32_t kStoredSize = 20;

  using TAppendResult = void (CGeoIndexNew::*)(CLeafKeyNew* entry);
  using TCheckRequest = bool (CGeoIndexNew::*)(const TRect& query, const TRect& entry);

  CGeoIndexNew() { m_Kept.SetAsNotSerializable(true); }
  ~CGeoIndexNew() override = default;
  CGeoIndexNew(const CGeoIndexNew&) = delete;
  CGeoIndexNew& operator=(const CGeoIndexNew&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False (nothing changed) when the 20 bytes are not all there or the width is
  // outside 2..256.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }
  // Commits the root, and so the whole tree, into the index's database.
  void DoCommitObject() override;

  // --- index slots (Append, Delete, UpdateItem, GetPositionInContainer keep the base
  // answers) ---
  bool IsExist(CAnyObject* object) override;
  void Clear() override;
  // Clear, then Append of every element with its position in the collection's order.
  // The tree is worked out in memory first and each node is made once with its final
  // entries; the tree is the same.
  void Create(CAnyCollection* collection) override;
  // The index pass on stored rectangles, then for the codes with bit 24 the exact pass
  // (as CGeoIndex::GroupSelect). The operand is constant 0 alone: for bit 24 a polygon,
  // otherwise a CRect as it is or a geometry by its rectangle; anything else or nothing
  // finds nothing. Into a filter the bit of each stored position is set, into any other
  // collection the indexed objects are appended, in the tree's depth-first order.
  void GroupSelect(CQueryContext* query, CAnyCollection* result, TSort sort) override;
  using CAnyIndex::Append;
  using CAnyIndex::Delete;

  // Files object under its current rectangle with position; false when it has no
  // geometry.
  virtual bool Append(CAnyObject* object, uint32_t position);
  // Removes object, searched under its current rectangle; true whether found or not.
  virtual bool Delete(CAnyObject* object);
  virtual bool IsEmpty();

  // The bounding rectangle of the whole tree; rect is left as it was when the index
  // holds nothing.
  void GetMbr(CRect& rect);
  // m_Root refers to node, node's owner to the index.
  void SetRoot(CGeoNodeNew* node);
  CGeoNodeNew* GetRoot();
  int32_t GetWidth() const { return m_Width; }
  // The rectangle of object's geometry into rect (left as passed when the geometry
  // reports none); false when object has no geometry.
  bool GetValueMbr(CAnyObject* object, TRect& rect);

  // The running query's hand-over and leaf test (for the nodes' Search).
  void HandOver(CLeafKeyNew* entry) { (this->*m_AppendResultFunc)(entry); }
  bool Accepts(const TRect& query, const TRect& entry) { return (this->*m_CheckRequest)(query, entry); }
  bool DescendsEverything() const { return m_CheckRequest == &CGeoIndexNew::IsApart; }
  // Whether the leaf test is "meets"; whether results go to a filter, and the filter's
  // bits of count positions at once.
  bool AcceptsMeeting() const { return m_CheckRequest == &CGeoIndexNew::IsMeeting; }
  bool HandsOverPositions() const { return m_AppendResultFunc == &CGeoIndexNew::AppendToFilter; }
  // The running query's result when it is a plain in-memory array with no event sinks
  // (as CGeoIndex::RecordBatchTarget); null otherwise, and for a filter.
  CAnyPtrArray* RecordBatchTarget() const { return m_ResultArray; }
  void HandOverPositions(const uint32_t* positions, uint32_t count);

 private:
  CRef<CGeoNodeNew> m_Root;
  int32_t m_Width = kDefaultWidth;
  // The running pass's result, held by GroupSelect for the pass.
  CAnyCollection* m_ResultContainer = nullptr;
  CAnyPtrArray* m_ResultArray = nullptr;  // see RecordBatchTarget
  TAppendResult m_AppendResultFunc = nullptr;
  TCheckRequest m_CheckRequest = nullptr;
  // The nodes queries into a filter or a plain array reached, one block each, never
  // stored (see geo_index_new_kept.cpp): made under the nodes' change count
  // m_KeptChanges, dropped when that count moves, when the root changes and when the
  // index is read. Kernel heap memory that reports no changes.
  CAnyMemoryBuffer m_Kept;
  uint32_t m_KeptRoot = 0;  // the root's block, 0 until a query reaches it
  uint64_t m_KeptChanges = 0;

  struct TKeptPass;
  // Forgets the kept copy.
  void ForgetKept();
  // The index pass from the kept copy, into a filter or the batch target; the nodes a
  // block cannot be had for are searched as they are.
  void SearchKept(const TRect& rect);
  // A new block for node, filled with its entries (a leaf's records unresolved); 0
  // when there is no memory for it. bound: the rectangle its parent's entry gives it.
  uint32_t KeepNode(CGeoNodeNew* node, const TRect* bound = nullptr);
  // The pass below the kept block of the node at path[0..depth); false when the tree
  // changed meanwhile (the pass then stops). inside: the window holds the rectangle the
  // node's parent entry gives it.
  bool SearchKeptBlock(uint32_t block, TKeptPass& pass, int32_t depth, bool inside = false);
  // The hits of a kept leaf into the batch target: the entries first + k for the bits
  // k of taken.
  bool AppendKeptRecords(uint32_t block, TKeptPass& pass, int32_t depth, uint32_t first, uint64_t taken);
  // Hands the pass's waiting positions or records to the result.
  void HandOverWaiting(TKeptPass& pass);
  // The node at path[0..depth) below the root, null when the path leads nowhere.
  CGeoNodeNew* NodeAt(const uint32_t* path, int32_t depth);

  void AppendToFilter(CLeafKeyNew* entry);
  void AppendToCollection(CLeafKeyNew* entry);
  bool IsMeeting(const TRect& query, const TRect& entry);
  bool IsEnclosed(const TRect& query, const TRect& entry);
  bool IsApart(const TRect& query, const TRect& entry);
};

}  // namespace gnx
