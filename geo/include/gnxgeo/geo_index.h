// CGeoIndex: the spatial index cartridge. It keeps the records of one collection in an
// R-tree over their 16-bit bounding rectangles (closed: rectangles that share an edge
// or a corner meet), with each record's position in the collection, and is driven by
// the kernel's tables through the index slots: Append (with insert when the record
// entered at that position), Delete (with update when the positions above it close
// up), UpdateItem, Create, IsExist, GetPositionInContainer.
//
// Every node is a persistent kernel object: CGeoNode (inner: rectangle and child per
// entry) and CGeoLeaf (record and position per entry; for the tree's upkeep the
// rectangle is asked of the record's geometry whenever it is needed, for queries once
// and then kept in memory with the node, see RecordRect). For queries a node also
// keeps the objects its entries refer to, once resolved (ChildNode, Record); nothing
// kept is stored, and all of it goes when an entry changes. Nodes hold at most m_Width
// (8) entries and, except the root, at least (m_Width + 1) >> 1; all leaves lie at one
// depth; a node's m_Owner is its parent, the root's the index. Insertion chooses by
// least enlargement and splits linearly; an underfull node's entries go to its siblings.
//
// The rectangle of an object: when the index has a field, the geometry is the field's
// value for the object, otherwise the object itself. An object without a geometry or
// whose geometry reports no rectangle is not indexed (Append false, IsExist false,
// GetPositionInContainer -2). A leaf entry whose record has since lost its rectangle
// counts as the empty rectangle (32767, 32767, -32768, -32768): it adds nothing to a
// node's rectangle, and meets no query once the record is filed again (UpdateItem,
// UpdateIndex) or its leaf changes: a query tests the rectangle the leaf keeps.
//
// Stored forms (little-endian, field by field, references 8 bytes):
//   index: m_Root, m_Width (i32), then the index family's m_Field          20 bytes
//   inner node: m_Count (i32), per entry MinX MinY MaxX MaxY (i16) and the child,
//               then m_Owner                                           16 n + 12
//   leaf: m_Count (i32), per entry the record and its position (u32), then m_Owner
//                                                                      12 n + 12
// A node reader refuses a negative count, one above 257 (the widest index a reader
// accepts is 256, plus the entry a split is about to take) or beyond the bytes
// remaining; the index reader refuses a width outside 2..256.
//
// Threads: an index belongs to the kernel's thread (gnx/kernel_thread.h). The index
// slots, the selections and the rectangle queries raise
// "internal.gnx.CGeoIndex.<operation>.foreign_thread" on another thread outside a
// hand-over, before they touch a node: the nodes keep their query copies without a
// lock. Every change runs under the changed object's guard, inside the caller's
// transaction.
#pragma once

#include <cstdint>

#include "gnx/index.h"
#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "gnx/query_context.h"
#include "gnx/reference.h"
#include "gnxgeo/geo_query_copy.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyCollection;
class CAnyPtrArray;
class CGeoIndex;
class CGeoLeaf;
class CGeoNode;
class CGeoType;
class CPoint;
class CPolygon;
class CQueryContext;
class CRect;

// An inner entry: the rectangle enclosing everything below the child, and the child.
struct CNodeKey {
  TCoord MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  CRef<CGeoNode> m_Child;
};
static_assert(sizeof(CNodeKey) == 16);

// A leaf entry: the indexed record and its position in the collection.
struct CLeafKey {
  static constexpr uint32_t kCleared = 0xFFFFFFFF;
  CRef<CAnyObject> m_Record;
  uint32_t m_Position = kCleared;
};
static_assert(sizeof(CLeafKey) == 12);

class CGeoNode : public CAnyObject {
 public:
  static constexpr uint32_t kItemSize = 16;
  // The position answer for an object the tree does not hold.
  static constexpr int32_t kNotFound = -2;

  CGeoNode() { m_Kept.SetAsNotSerializable(true); }
  // Lets go of every entry's reference.
  ~CGeoNode() override;
  CGeoNode(const CGeoNode&) = delete;
  CGeoNode& operator=(const CGeoNode&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return static_cast<uint32_t>(m_Count) * GetItemSize() + 12; }
  // Flag 2: the owner first (kind 2); flags 1 or 2: each entry's reference (kind 1);
  // flag 4 adds the empty ones (kind 5).
  bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) override;
  // Clears the stored mark of the entries and turns their references to pointer form.
  void DoRemoveFromDB() override;
  // Commits every entry's child (a leaf: every record) into the node's database.
  void DoCommitObject() override;

  // --- node slots ---
  // A new empty node of the same kind, on the kernel heap.
  virtual CGeoNode* GetNewInstance();
  // The first entry whose child (a leaf: record) is target, its slot in index; null when
  // there is none.
  virtual CAnyObject* Find(int32_t& index, CAnyObject* target);
  // The first leaf down entries that enclose rect (a leaf answers itself).
  virtual CGeoLeaf* FindLeaf(const TRect& rect);
  // The subtree that rect enlarges least: a leaf when descend, else a child of this node.
  virtual CGeoNode* ChooseLeaf(CGeoIndex* index, const TRect& rect, bool descend);
  virtual void* GetInstance(uint32_t slot);
  // Fills slot from entry (null clears it), under the node's guard; an inner entry's
  // child gets this node as its owner.
  virtual void SetInstance(uint32_t slot, const void* entry);
  virtual int32_t GetPositionInContainer(CGeoIndex* index, const TRect& rect, CAnyObject* object);
  virtual bool IsExist(CGeoIndex* index, CAnyObject* object, const TRect& rect);
  virtual bool IsLeaf() { return false; }
  // Removes object below this node (searching entries that enclose rect); its stored
  // position, or kNotFound.
  virtual int32_t Delete(CGeoIndex* index, CAnyObject* object, const TRect& rect, int32_t width);
  // Shifts the stored positions below this node for a removal at position (insert
  // false: those above it fall by one) or an insertion (insert true: those at or above
  // it rise by one, except the entry of except).
  virtual void UpdateIndexes(uint32_t position, bool insert, CAnyObject* except = nullptr);
  virtual uint32_t GetItemSize() { return kItemSize; }
  // The index pass below this node: inner entries that meet rect are searched (every
  // entry for the "does not meet" codes); a leaf hands each entry its test accepts to
  // the running query, in slot order.
  virtual void Search(CGeoIndex* index, const TRect& rect);

  // --- entries ---
  int32_t GetCount() const { return m_Count; }
  // The rectangle of entry i (a leaf: its record's geometry, or the empty rectangle).
  void GetMbr(CGeoIndex* index, int32_t i, TRect& rect);
  CNodeKey* NodeKey(uint32_t i) { return static_cast<CNodeKey*>(GetInstance(i)); }
  uint32_t Append(const void* entry);
  uint32_t Insert(uint32_t slot, const void* entry);
  void Delete(uint32_t slot);
  void Clear();
  // The union of the entries' rectangles into key; false for a node without entries.
  bool CalculateMbr(CGeoIndex* index, CNodeKey* key);
  bool CalculateMbr(CGeoIndex* index, TRect& rect);
  // Adds entry and restores the tree above (growing rectangles, or splitting).
  void AppendKey(CGeoIndex* index, const void* entry, int32_t width);
  // Splits this node, which holds width + 1 entries, into two.
  void Split(CGeoIndex* index, int32_t width);
  // Fills this new node, which holds no entries, with count entries at once, as
  // appending them one by one would leave it (for building a tree): rects[k] and
  // children[k], each child getting this node as its owner. No change guard is
  // opened: a node that was never stored records nothing in a transaction.
  // REQUIRES: this node and the children were made by the running build.
  void FillEntries(const TRect* rects, CGeoNode* const* children, int32_t count);

  // The parent node; null for the root (whose owner is the index) or a detached node.
  CGeoNode* GetParentNode();
  // Whether the owner is an index (this is a root).
  bool IsRoot();
  void SetOwner(CAnyObject* owner);
  CSoftRef<CAnyObject>& GetOwner() { return m_Owner; }

  // A reference's target without creating one; null when it is empty.
  static CAnyObject* Target(CAbstractRef& ref);

  // Entry i's child as a node (null when it is empty or no node), as the queries reach
  // it: resolved once and then kept beside the entry, so that a descent does not ask
  // the reference cache at every step. Nothing of it is stored. A kept child is
  // believed while no object has left the object cache since it was resolved (the
  // reference cache's instance epoch), and forgotten, with every other, when an entry
  // is set or the node is read again. REQUIRES: an inner node, i below the count.
  CGeoNode* ChildNode(int32_t i);

 protected:
  // Removes object's entry from this node (when object is given) and repairs the tree.
  int32_t DeleteKey(CGeoIndex* index, CAnyObject* object, int32_t width);
  // Destroys the references of every entry in place.
  virtual void DestroyItems();
  // What an inner node keeps per entry: the child once resolved (null before), and
  // where the child's entries and kept block were when it was last searched. Those two
  // are hints for the processor's prefetch only, never read through: a child that
  // changed since leaves them pointing anywhere, which costs a wasted prefetch.
  struct TKeptChild {
    CGeoNode* node;
    const void* entries;
    const void* kept;
  };
  // An inner node's kept children valid under epoch: forgotten first when the epoch
  // moved since they were kept. Null when the block got no memory. The rectangles stay
  // in the entries, which the tree's upkeep changes in place.
  TKeptChild* KeptChildren(uint64_t epoch);
  // Forgets every kept child (a leaf: record): an entry changed, or the node leaves the
  // database.
  void ForgetTargets();
  // Asks the processor for the memory a search of this node reads first (the node's
  // kept block, or its entries while it keeps none), ahead of the search.
  void PrefetchEntries();
  // The same from a parent's hints, without touching the child.
  static void PrefetchHinted(const TKeptChild& child);
  // For a leaf whose records were kept under epoch: asks the processor for them (a
  // query appending to a collection touches each), ahead of the leaf's search.
  void PrefetchRecords(uint64_t epoch);
  // Moves entry slot of this node to target (appended there, deleted here).
  void MoveEntry(uint32_t slot, CGeoNode* target);

  int32_t m_Count = 0;
  // What a query reads of the node, in one block once a query asked (else empty),
  // so that a leaf's search touches the leaf and this block and nothing else of it: a
  // leaf's TKeptEntry per entry then its records (see CGeoLeaf), an inner node's
  // children. The addresses in it hold under m_KeptEpoch, the reference cache's
  // instance epoch when they were kept. Kernel heap memory that reports no changes:
  // filling it is no change of the node. Beside the count, for the same cache line.
  CAnyMemoryBuffer m_Kept;
  uint64_t m_KeptEpoch = 0;
  CAnyMemoryBuffer m_Buffer;
  CSoftRef<CAnyObject> m_Owner;
  // Whether the node ever held entries (set or read): a read into a filled node is a
  // reload or a rollback, which changes the tree; a first read only brings the stored
  // node into memory, which changes nothing that anything kept.
  bool m_Filled = false;

  GNX_MEMBERS(CGeoNode);
};

class CGeoLeaf : public CGeoNode {
 public:
  static constexpr uint32_t kItemSize = 12;

  CGeoLeaf() = default;
  ~CGeoLeaf() override;

  CGeoNode* GetNewInstance() override;
  CAnyObject* Find(int32_t& index, CAnyObject* target) override;
  CGeoLeaf* FindLeaf(const TRect& rect) override;
  CGeoNode* ChooseLeaf(CGeoIndex* index, const TRect& rect, bool descend) override;
  void* GetInstance(uint32_t slot) override;
  void SetInstance(uint32_t slot, const void* entry) override;
  int32_t GetPositionInContainer(CGeoIndex* index, const TRect& rect, CAnyObject* object) override;
  bool IsExist(CGeoIndex* index, CAnyObject* object, const TRect& rect) override;
  bool IsLeaf() override { return true; }
  int32_t Delete(CGeoIndex* index, CAnyObject* object, const TRect& rect, int32_t width) override;
  void UpdateIndexes(uint32_t position, bool insert, CAnyObject* except = nullptr) override;
  uint32_t GetItemSize() override { return kItemSize; }
  void Search(CGeoIndex* index, const TRect& rect) override;

  CLeafKey* LeafKey(uint32_t i) { return static_cast<CLeafKey*>(GetInstance(i)); }
  // As FillEntries: a new leaf takes records[k] at positions[k].
  void FillEntries(CAnyObject* const* records, const uint32_t* positions, int32_t count);
  // Entry i's record as the queries reach it, kept like ChildNode's children.
  CAnyObject* Record(int32_t i);

  // What a query reads of a leaf entry: its record's rectangle and its position. The
  // leaf's block holds one per entry, then (at an 8-byte boundary) one record address
  // per entry, null until resolved.
  struct TKeptEntry {
    TRect rect;
    uint32_t position;
  };

  // The rectangle of entry i's record (the empty rectangle when it has none), read from
  // its geometry once and then kept: a query tests the entries without loading their
  // records. Nothing of it is stored. An entry's rectangle is forgotten when the entry
  // is set, and all are when the node is read again (a rollback re-reads it). A record
  // whose geometry changes must be filed again, as the rectangles of the nodes above it
  // already require; filing goes through a delete and an append, which renews its entry.
  TRect RecordRect(CGeoIndex* index, int32_t i);
  // Every entry's rectangle as RecordRect gives it, with its position, in slot order;
  // null when the leaf got no memory to keep them (RecordRect then answers live). The
  // address holds until the leaf changes or a record is read.
  const TKeptEntry* KeptEntries(CGeoIndex* index);
  // The kept record addresses of a leaf whose KeptEntries were given, valid under
  // epoch (forgotten first when the epoch moved since they were kept); null when the
  // leaf keeps nothing.
  CAnyObject** KeptRecords(uint64_t epoch);
  // For the node's entry changes: a slot opened at slot, or slot removed (the count
  // already changed).
  void RectOpened(uint32_t slot);
  void RectRemoved(uint32_t slot);
  // The kept positions taken again from the entries (they were shifted in place).
  void PositionsChanged();

 protected:
  void DestroyItems() override;

 private:
  friend class CGeoNode;  // ForgetTargets, PrefetchRecords
  // Bytes of the kept block for count entries, and where its record addresses start.
  static uint32_t RecordsOffset(int32_t count) { return (static_cast<uint32_t>(count) * 12u + 7) & ~7u; }
  static uint32_t KeptBytes(int32_t count) {
    return RecordsOffset(count) + static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(void*));
  }
  TKeptEntry* Entries() { return static_cast<TKeptEntry*>(m_Kept.GetBuffer()); }
  CAnyObject** Records() {
    return reinterpret_cast<CAnyObject**>(static_cast<uint8_t*>(m_Kept.GetBuffer()) + RecordsOffset(m_Count));
  }
  // Makes the block for the current count when it has another size: every rectangle
  // unread, the positions from the entries, no record; false when it got no memory.
  bool EnsureKept();
  bool RelayOutKept(int32_t before, TRect* rects);
};

class CGeoIndex : public CAnyIndex {
 public:
  static constexpr int32_t kDefaultWidth = 8;
  static constexpr uint32_t kStoredSize = 20;

  // What a running query does with a leaf entry that passed (entry slot of leaf), and
  // its leaf test.
  using TAppendResult = void (CGeoIndex::*)(CGeoLeaf* leaf, int32_t slot);
  using TCheckRequest = bool (CGeoIndex::*)(const TRect& query, const TRect& entry);

  CGeoIndex();
  ~CGeoIndex() override;
  CGeoIndex(const CGeoIndex&) = delete;
  CGeoIndex& operator=(const CGeoIndex&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // False (nothing changed) when the 20 bytes are not all there or the width is below 2.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }
  // Commits the root, and so the whole tree, into the index's database.
  void DoCommitObject() override;

  // --- index slots ---
  bool IsExist(CAnyObject* object) override;
  void Clear() override;
  // Clear, then every object of collection in its order as Append(object, i, false)
  // would add it, i counting from 0. The tree is worked out in memory first and each
  // node is made once with its final entries; the tree is the same.
  void Create(CAnyCollection* collection) override;
  // False, nothing changed, for an object without a rectangle.
  bool Append(CAnyObject* object, uint32_t position, bool insert) override;
  // False for an object without a rectangle; true otherwise, found or not.
  bool Delete(CAnyObject* object, bool update) override;
  // Files object again under its current rectangle with its position; false when it
  // has no rectangle or was not found (under that rectangle).
  bool UpdateItem(CAnyObject* object) override;
  // The stored position; -2 when the object is not found.
  int32_t GetPositionInContainer(CAnyObject* object) override;
  virtual bool IsEmpty();

  // The bounding rectangle of the whole tree; false when it holds nothing.
  bool GetMbr(CRect& rect);
  bool GetMbr(TRect& rect);
  // Moves object, indexed under oldRect, out and files replacement (null: object) at
  // its position. Throws gnxsys::CException 5008 when object is not found there, before
  // anything changes.
  void UpdateIndex(CAnyObject* object, CRect& oldRect, CAnyObject* replacement);

  // --- queries ---
  // Answers a geometric node into result: an index pass on rectangles (results in the
  // tree's depth-first order), then, for the codes with bit 24, an exact pass from the
  // last result to the first that removes what fails the geometry's own test:
  //   opIntersect (and any non-geometric code): the entry's rectangle meets Q (closed);
  //   opInside: it lies within Q, borders included; opOutside: it does not meet Q;
  //   opIntersectExact: kept when the polygon's IsIntersect with the geometry answers
  //     true (its kind 1, "certainly apart", keeps nothing);
  //   opInsideExact: kept when the geometry lies inside the polygon (CPolygon::IsInside);
  //   opOutsideExact: kept when the polygon's IsIntersect answers false.
  // Q: the operand is constant 0, or constant 1 when 0 is empty; for bit 24 it must be a
  // polygon, otherwise a geometry (its rectangle) or a CRect (as it is); anything else
  // or nothing finds nothing. Into a filter the bit of each entry's stored position is
  // set (a position not below the bit count, or a packed bitset, sets nothing); into any
  // other collection the records are appended. sort is not used.
  void GroupSelect(CQueryContext* query, CAnyCollection* result, TSort sort) override;
  // A node of rect (or polygon) and operation, answered into result. The answer is
  // whether result holds anything afterwards, counting what it held before the call.
  bool SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation);
  bool SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation);
  // The objects identified within tolerance of point (the candidates' own Identify),
  // taken from the last candidate of a meeting query to the first: every one, or with
  // nearest only those at the smallest distance. distance (may be null) receives the
  // smallest distance, or 1.7976931348623157e308 when nearest is false or none was
  // identified; without any candidate the answer is false and distance is not written.
  // The search rectangle is held within the 16-bit range at the map's edges.
  bool SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, double* distance, bool nearest);

  // The running query's hand-over and leaf test (for the nodes' Search).
  void HandOver(CGeoLeaf* leaf, int32_t slot) { (this->*m_AppendResultFunc)(leaf, slot); }
  bool Accepts(const TRect& query, const TRect& entry) { return (this->*m_CheckRequest)(query, entry); }
  // Whether the running query descends every inner entry (the "does not meet" codes).
  bool DescendsEverything() const { return m_CheckRequest == &CGeoIndex::IsApart; }
  // Whether the running query's leaf test is "meets" (Accepts answers as Meets).
  bool AcceptsMeeting() const { return m_CheckRequest == &CGeoIndex::IsMeeting; }
  // Whether the running query appends records to a collection, or sets bits in a
  // filter; the filter's bits of count leaf entries' positions at once.
  bool HandsOverRecords() const { return m_AppendResultFunc == &CGeoIndex::AppendToCollection; }
  // The running query's result when it is a plain in-memory array with no event sinks:
  // its appends run no code of anyone else's and, given room first, allocate nothing,
  // so a leaf may hand it the records it resolved in one batch. Null otherwise.
  CAnyPtrArray* RecordBatchTarget() const { return m_ResultArray; }
  bool HandsOverPositions() const { return m_AppendResultFunc == &CGeoIndex::AppendToFilter; }
  void HandOverPositions(const uint32_t* positions, uint32_t count);

  // --- the tree, for its nodes and for tests ---
  CGeoNode* GetRoot();
  // m_Root refers to node, node's owner to the index.
  void SetRoot(CGeoNode* node);
  int32_t GetWidth() const { return m_Width; }
  // The rectangle of object (see the head of this file); false when it has none.
  bool GetValueMbr(CAnyObject* object, TRect& rect);
  // The rectangle of a leaf entry's record; the empty rectangle when it has none.
  void GetRecordMbr(CAnyObject* record, TRect& rect);

 private:
  CRef<CGeoNode> m_Root;
  int32_t m_Width = kDefaultWidth;
  uint32_t m_Count = 0;  // declared by the class; nothing counts with it
  CPtr<CAnyObject> m_ResultContainer;
  CAnyPtrArray* m_ResultArray = nullptr;  // see RecordBatchTarget; held as m_ResultContainer
  TAppendResult m_AppendResultFunc = nullptr;
  TCheckRequest m_CheckRequest = nullptr;
  // Whether the running (or last) pass set a bit of its filter: then the selection's
  // answer needs no search through the bits.
  bool m_PassSetBits = false;
  // What queries into a filter or a plain array keep of the tree (geo_query_copy.h).
  geoindex::CQueryCopy m_QueryCopy;

  // GroupSelect's answer for its operand and operation; the selections call it without
  // building a query node, which costs a heap object and a reference per query.
  void Answer(CAnyDomain* operand, CQueryContext::TOperationType op, CAnyCollection* result);
  void AppendToFilter(CGeoLeaf* leaf, int32_t slot);
  void AppendToCollection(CGeoLeaf* leaf, int32_t slot);
  bool IsMeeting(const TRect& query, const TRect& entry);
  bool IsEnclosed(const TRect& query, const TRect& entry);
  bool IsApart(const TRect& query, const TRect& entry);
  // The geometry of a record: its field's value, or the record itself.
  CGeoType* GeometryOf(CAnyObject* record, CAnyPtr& hold);

  GNX_MEMBERS(CGeoIndex);
};

}  // namespace gnx
