// The stored parts of a balanced-tree index (gnx/btree_index.h): inner nodes that hold
// separator items, leaves that hold the indexed elements and are chained both ways,
// and key buffers that gather the elements sharing one key value.
//
// Keys are never copied into the tree: a separator names an indexed object whose key
// value is the separator, and a leaf element names the indexed object (or a key
// buffer whose first object carries the value) with the object's position in the
// indexed collection. Every comparison reads the key through the index's field.
//
// Items lie side by side in one memory buffer as 8-byte persistent references (and,
// in a leaf, a 32-bit position); they are changed only through the node's own
// operations, each under the node's change guard, so that the caller's transaction
// records every changed node.
//
// Stored forms (little-endian, field by field):
//   node:       m_Count (u32), m_Count items of m_Key, m_Left, m_Right (8 each),
//               m_Owner (8)                                       24 × count + 12
//   leaf:       m_Count (u32), m_Count elements of m_Object (8), m_Position (i32),
//               m_Owner, m_LeftLeaf, m_RightLeaf (8 each)         12 × count + 28
//   key buffer: element count (u32), the elements as in a leaf    12 × count + 4
// A reader refuses (false) a count that the bytes remaining cannot hold.
//
// Thread safety: none; a tree belongs to the thread of its index's owner.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "gnx/buffer.h"
#include "gnx/memory_buffer.h"
#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnx {

namespace btree_keys {
class TBuildScope;
struct TEntry;
}

class CAnyDomain;
class CBTreeIndex;
class CBTreeNode;
class CField;

// A separator of an inner node.
struct CBNodeKey {
  CRef<CAnyObject> m_Key;    // an indexed object whose key value separates
  CRef<CBTreeNode> m_Left;   // keys below the separator
  CRef<CBTreeNode> m_Right;  // keys at or above it; m_Key's value is the smallest there
};
static_assert(sizeof(CBNodeKey) == 24);

// A leaf element: one indexed object, or a key buffer of several with one key value.
struct CBLeafKey {
  static constexpr int32_t kKeyBuffer = -2;  // m_Object is a CKeyBuffer
  static constexpr int32_t kEmptied = -1;    // a slot being emptied

  CRef<CAnyObject> m_Object;
  int32_t m_Position = kEmptied;
};
static_assert(sizeof(CBLeafKey) == 12);

class CBTreeNode : public CAnyObject {
 public:
  static constexpr uint32_t kItemSize = 24;

  CBTreeNode() = default;
  // Lets go of every item's references (never of the objects they name otherwise).
  ~CBTreeNode() override;
  CBTreeNode(const CBTreeNode&) = delete;
  CBTreeNode& operator=(const CBTreeNode&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Flag 2: the owner (kind 2); flags 1 or 2: each item's m_Key, m_Left, m_Right
  // (kind 1); flag 4 adds empty ones (kind 5).
  bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) override;
  // The item references go back to pointer form; the objects they name stay.
  void DoRemoveFromDB() override;
  // Commits every item's children (not the separators' objects).
  void DoCommitObject() override;

  // --- slots of the tree's nodes, in slot order ---
  virtual bool IsLeaf() { return false; }
  // Whether address is the start of one of the items.
  virtual bool IsItem(const void* address);
  // The item number of address when IsItem holds.
  virtual bool GetItemIndex(uint32_t& index, const void* address);
  // The leaf in which value belongs: a value equal to a separator goes right.
  virtual CBTreeNode* FindLeaf(CBTreeIndex* index, CAnyDomain* value, CField* field);
  // The object whose key value the item carries.
  virtual CAnyObject* GetKey(void* item);
  // Address of item i. REQUIRES: i < count (no check).
  virtual void* GetItem(uint32_t i);
  // Copies source into slot i (both children then have this node as owner); a null
  // source empties the slot.
  virtual void SetItem(uint32_t i, const void* source);
  virtual uint32_t GetItemSize() { return kItemSize; }

  // --- primitives shared by insertion and search ---
  uint32_t GetCount() const { return m_Count; }
  CSoftRef<CAnyObject>& GetOwner() { return m_Owner; }
  // The owner becomes object (the parent node, or the index for the root).
  void SetOwner(CAnyObject* object);
  // Whether this node is the first child (item 0's m_Left) of its parent.
  bool IsFirstChild();
  // The owner when it is a node of the tree; null when it is the index (or none).
  CBTreeNode* GetParentNode();
  CBNodeKey* NodeItem(uint32_t i) { return static_cast<CBNodeKey*>(GetItem(i)); }

  // Count + 1, then SetItem at the end; the new item's address.
  void* AppendItem(const void* source);
  // Opens slot i (later items move up), then SetItem there; the item's address.
  void* InsertItem(uint32_t i, const void* source);
  // Empties slot i and removes its bytes.
  void DeleteItem(uint32_t i);
  void ClearItems();

  // The sign of (value − key of item index) for the last item probed: 0 when value
  // is that key, positive when it belongs after it, negative when at it; index 0 and
  // −1 for a node without items.
  int32_t Search(CAnyDomain* value, uint32_t& index, CField* field);
  // Down the first (last) children to a leaf: the leaf when leaf is true, else its
  // first (last) key object, null for an empty leaf.
  CAnyObject* GetLeftmost(bool leaf);
  CAnyObject* GetRightmost(bool leaf);
  // The node at this node's depth just left (right) of it; null at the edge.
  CBTreeNode* GetPrevNode(CBTreeIndex* index);
  CBTreeNode* GetNextNode(CBTreeIndex* index);
  // In the nearest ancestor holding a separator of oldKey's value, that separator
  // names newKey instead.
  void ReplaceKey(CAnyObject* oldKey, CAnyObject* newKey, CField* field);

  // Separator insertion and removal on an inner node (see btree_update.cpp).
  void InsertKey(const CBNodeKey& separator, CBTreeIndex* index);
  void DeleteKey(CAnyObject* key, CBTreeIndex* index);

  // Resolves a reference without creating anything: null when it is empty.
  static CAnyObject* Target(CAbstractRef& ref);
  static CBTreeNode* NodeOf(CAbstractRef& ref);
  // Copies a reference (empties the target for an empty source).
  static void CopyRef(CAbstractRef& target, CAbstractRef& source);

 protected:
  // Destroys the references of items 0 .. m_Count - 1 in place.
  void DestroyItems();
  // Count × item size + the fixed part: what a reader needs after the count.
  bool ReadItems(CStream* stream, uint32_t count, uint32_t tail);

  uint32_t m_Count = 0;
  CAnyMemoryBuffer m_Buffer;
  CSoftRef<CAnyObject> m_Owner;

  GNX_MEMBERS(CBTreeNode);

 private:
  // Memory only, never stored: the keys an index build of this thread read for the
  // items (src/indexes/btree_keys.h), one entry per item in item order; they count only
  // while m_KeysBuild is the open build.
  btree_keys::TEntry* m_Keys = nullptr;
  uint64_t m_KeysBuild = 0;

  // The entries of build, when they can cover the items; null otherwise.
  btree_keys::TEntry* BuildKeys(btree_keys::TBuildScope* build);
  // Keeps the entries in step with an item opened (or removed) at at, after the count
  // changed.
  void MoveKeys(uint32_t at, bool opened);
};

class CBTreeLeaf : public CBTreeNode {
 public:
  static constexpr uint32_t kItemSize = 12;

  CBTreeLeaf() = default;
  ~CBTreeLeaf() override;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Flag 2 only: the owner and the neighbours (kind 2); never the elements.
  bool EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) override;
  void DoRemoveFromDB() override;
  // Commits every element's object (so new key buffers get their identities).
  void DoCommitObject() override;

  bool IsLeaf() override { return true; }
  CBTreeNode* FindLeaf(CBTreeIndex* index, CAnyDomain* value, CField* field) override;
  // The element's object, or a key buffer's first object.
  CAnyObject* GetKey(void* item) override;
  void* GetItem(uint32_t i) override;
  // Copies object and position; a null source empties the object, position −1.
  void SetItem(uint32_t i, const void* source) override;
  uint32_t GetItemSize() override { return kItemSize; }

  CBLeafKey* Element(uint32_t i) { return static_cast<CBLeafKey*>(GetItem(i)); }
  // The neighbours; null when there is none.
  CBTreeLeaf* GetLeftLeaf();
  CBTreeLeaf* GetRightLeaf();
  void SetLeftLeaf(CBTreeLeaf* leaf);
  void SetRightLeaf(CBTreeLeaf* leaf);
  // Adds delta to every position at least from, in the elements and key buffers.
  void ShiftPositions(int32_t from, int32_t delta);

  // Files object (of key value value) with position; see btree_update.cpp.
  void InsertElement(CAnyObject* object, CAnyDomain* value, CBTreeIndex* index, int32_t position);
  // Removes object's element; its position, or −2 when object is not filed here.
  int32_t DeleteElement(CAnyObject* object, CAnyDomain* value, CBTreeIndex* index);

 private:
  CSoftRef<CBTreeLeaf> m_LeftLeaf;
  CSoftRef<CBTreeLeaf> m_RightLeaf;

  GNX_MEMBERS(CBTreeLeaf);
};

// The elements of one key value, in the order they were filed.
class CKeyBuffer : public CBuffer<CBLeafKey> {
 public:
  static constexpr uint32_t kElementSize = 12;

  CKeyBuffer() = default;
  ~CKeyBuffer() override;
  CKeyBuffer(const CKeyBuffer&) = delete;
  CKeyBuffer& operator=(const CKeyBuffer&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // Refuses a count the bytes remaining cannot hold.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return GetSize() + 4; }
  void DoCommitObject() override;
  // Declines the class query (30001), so a key buffer is stored as itself.
  bool DoMessage(CMessage* message) override;

  uint32_t GetCount() const { return GetSize() / kElementSize; }
  // REQUIRES: i < GetCount().
  CBLeafKey* Element(uint32_t i) const;
  // The first element naming that very object; −1 when none.
  int32_t Find(const CAnyObject* object) const;
  // Adds a copy of element at the end.
  void Append(const CBLeafKey& element);
  void Append(CAnyObject* object, int32_t position);
  // Empties element i and removes it.
  void Remove(uint32_t i);
  // Adds delta to every position at least from; whether any changed.
  bool ShiftPositions(int32_t from, int32_t delta);
};

// object as a key buffer, or null. Every probe of a search asks it of a leaf element,
// so the exact type is tested (by the type record's address) before the cast, which
// walks the class tree.
inline CKeyBuffer* AsKeyBuffer(CAnyObject* object) {
  if (object && &typeid(*object) == &typeid(CKeyBuffer)) return static_cast<CKeyBuffer*>(object);
  return dynamic_cast<CKeyBuffer*>(object);
}

}  // namespace gnx
