// Nodes, leaves and key buffers of the balanced-tree index: their stored forms,
// storage hooks and the item primitives that insertion and search share.
#include "gnx/btree_node.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <typeinfo>

#include "gnx/btree_index.h"
#include "gnx/field.h"
#include "gnx/heap.h"
#include "gnx/integer.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "indexes/btree_keys.h"

namespace gnx {
namespace {

// A search tells an item's object by the item's first 8 bytes.
static_assert(offsetof(CBNodeKey, m_Key) == 0 && offsetof(CBLeafKey, m_Object) == 0);
// The whole reference must fill exactly the uint64_t that Search copies from an item and keeps in
// TEntry::m_Ref; a larger one would be compared only in part.
static_assert(sizeof(CAbstractRef) == sizeof(uint64_t));

constexpr int32_t kOwningMask = 1;  // EnumSubObjects: owning references
constexpr int32_t kSoftMask = 2;    // ... non-owning ones
constexpr int32_t kEmptyMask = 4;   // ... empty ones too
// The kinds below go into the iterator's m_Kind; the masks above are bits of the caller's request.
// The two sets share the values 1 and 2 but are not interchangeable.
constexpr int32_t kOwningKind = 1;
constexpr int32_t kSoftKind = 2;
constexpr int32_t kEmptyKind = 5;

// Reports ref when it exists, or as empty when those are wanted.
bool Report(CAbstractRef* ref, int32_t kind, int32_t mask, CAnyObject::TSubObjectIterator& it, void*& where) {
  if (ref->IsExist()) {
    it.m_Kind = kind;
  } else if (mask & kEmptyMask) {
    // An empty reference loses its owning or soft kind here, so the caller learns only that the
    // place is empty.
    it.m_Kind = kEmptyKind;
  } else {
    return false;
  }
  where = ref;
  return true;
}

bool ReadPosition(CStream* stream, int32_t& position) { return stream->ReadI32(position); }

// Every item buffer opens with its count; a non-empty one then takes the object's base id
// into its header and writes the owner flags the storage stream asks for.
void WriteItemHeader(CStream* stream, uint32_t count, CAnyMemoryBuffer& items, uint16_t base) {
  stream->WriteU32(count);
  // An empty buffer is left as it is: the stream gets the zero count and neither base id nor owner
  // flags change.
  if (count == 0) return;
  if (base > 0) items.UpdateBaseID(base);
  items.UpdateOwnerFlags(stream);
}

}  // namespace

// --- node ---

CAnyObject* CBTreeNode::Target(CAbstractRef& ref) {
  // Null stands for an empty reference throughout this code, so callers test the result and not
  // the reference.
  return ref.IsExist() ? ref.DoGetInstance(nullptr, false) : nullptr;
}

CBTreeNode* CBTreeNode::NodeOf(CAbstractRef& ref) {
  // Every step down the tree asks this: the two exact types are tested before the
  // cast, which walks the class tree. The type records are compared by address (the
  // kernel's own), as type equality compares names once the addresses differ.
  CAnyObject* target = Target(ref);
  // Needed before the type test: typeid of a dereferenced null pointer throws std::bad_typeid.
  if (!target) return nullptr;
  const std::type_info* type = &typeid(*target);
  if (type == &typeid(CBTreeLeaf)) return static_cast<CBTreeLeaf*>(target);
  if (type == &typeid(CBTreeNode)) return static_cast<CBTreeNode*>(target);
  // Classes derived from the two land here; a target that is no node at all gives null.
  return dynamic_cast<CBTreeNode*>(target);
}

// Assigns the object the source names instead of copying the reference's bytes. An empty source
// therefore empties the target, and a reference copied to itself is left untouched.
void CBTreeNode::CopyRef(CAbstractRef& target, CAbstractRef& source) {
  if (&target == &source) return;
  target.DoSetInstance(Target(source));
}

CBTreeNode::~CBTreeNode() { DestroyItems(); }

void CBTreeNode::DestroyItems() {
  // A leaf destroys its own elements first and leaves the count at 0.
  for (uint32_t i = 0; i < m_Count; ++i) NodeItem(i)->~CBNodeKey();
  m_Count = 0;
  // Build numbers start at 1, so 0 matches no build and the next BuildKeys takes a fresh, empty
  // block.
  m_KeysBuild = 0;
}

// Gives the node's entry array, where entry i belongs to item i, or null when the items would not
// fit. The capacity is min(width, 4096) + 2: a width of 64 gives 66 entries, a width of 10000
// gives 4098. On null, Search falls back to plain reads.
btree_keys::TEntry* CBTreeNode::BuildKeys(btree_keys::TBuildScope* build) {
  if (m_Count > build->GetCapacity()) return nullptr;
  // The number is compared before m_Keys is used, because a pointer left from an ended build
  // refers to memory freed with that build.
  if (m_KeysBuild != build->GetID()) {
    m_Keys = build->NewEntries();
    m_KeysBuild = build->GetID();
  }
  return m_Keys;
}

// Keeps entry numbers in step with item numbers after one item was inserted (opened) or deleted at
// position at. It must run after m_Count has changed, as both moves below count from the new
// value.
void CBTreeNode::MoveKeys(uint32_t at, bool opened) {
  if (m_KeysBuild == 0) return;
  btree_keys::TBuildScope* build = btree_keys::TBuildScope::Current();
  // Entries of any build but the current one are left alone: their block may be gone, and if it is
  // an outer build's, the reference check in Search rejects entries that no longer fit.
  if (!build || m_KeysBuild != build->GetID()) return;
  // Too many items for the block, or a position past the end, which would make the unsigned
  // differences below wrap: the entries are given up rather than moved.
  if (m_Count > build->GetCapacity() || at > m_Count) {
    m_KeysBuild = 0;
    return;
  }
  // Item numbers moved by one from at on; the entries move with them.
  if (opened) {
    // With 4 items and one inserted at 2, m_Count is now 5, so 5 - 1 - 2 = 2 entries move from 2
    // and 3 to 3 and 4, and entry 2 is cleared for the new item.
    std::memmove(m_Keys + at + 1, m_Keys + at, (m_Count - 1 - at) * sizeof(btree_keys::TEntry));
    m_Keys[at] = {};
  } else {
    // With 5 items and number 2 deleted, m_Count is now 4, so 4 - 2 = 2 entries move from 3 and 4
    // to 2 and 3. Entry 4 is then cleared, as it no longer has an item.
    std::memmove(m_Keys + at, m_Keys + at + 1, (m_Count - at) * sizeof(btree_keys::TEntry));
    m_Keys[m_Count] = {};
  }
}

// True only for the address of an item's first byte. An address in the middle of an item, past the
// last one or before the buffer is refused, as is every address while there is no buffer.
bool CBTreeNode::IsItem(const void* address) {
  auto* start = static_cast<const uint8_t*>(m_Buffer.GetBuffer());
  auto* at = static_cast<const uint8_t*>(address);
  if (!start || at < start) return false;
  uint64_t offset = static_cast<uint64_t>(at - start);
  return offset < uint64_t(m_Count) * GetItemSize() && offset % GetItemSize() == 0;
}

bool CBTreeNode::GetItemIndex(uint32_t& index, const void* address) {
  if (!IsItem(address)) return false;
  index = static_cast<uint32_t>((static_cast<const uint8_t*>(address) -
                                 static_cast<const uint8_t*>(m_Buffer.GetBuffer())) /
                                GetItemSize());
  return true;
}

void* CBTreeNode::GetItem(uint32_t i) {
  // The product is taken in 64 bits so that a large item number cannot wrap. The size is this
  // class's own; CBTreeLeaf overrides the method to step by its element size.
  return static_cast<uint8_t*>(m_Buffer.GetBuffer()) + uint64_t(i) * kItemSize;
}

CAnyObject* CBTreeNode::GetKey(void* item) { return Target(static_cast<CBNodeKey*>(item)->m_Key); }

// Overwrites item i in place; a null source empties it. The item must exist already, so InsertItem
// opens the gap and raises the count before calling this.
void CBTreeNode::SetItem(uint32_t i, const void* source) {
  CPtr<CBTreeNode> self(this);
  CModificator guard(this);
  CBNodeKey* item = NodeItem(i);
  if (!source) {
    item->m_Key.DoSetInstance(nullptr);
    item->m_Left.DoSetInstance(nullptr);
    item->m_Right.DoSetInstance(nullptr);
    return;
  }
  auto* from = const_cast<CBNodeKey*>(static_cast<const CBNodeKey*>(source));
  CopyRef(item->m_Key, from->m_Key);
  CopyRef(item->m_Left, from->m_Left);
  CopyRef(item->m_Right, from->m_Right);
  // Children that arrive with the item must name this node as owner, because GetParentNode follows
  // m_Owner. Otherwise GetNextNode, GetPrevNode and ReplaceKey would climb from them into the node
  // they came from.
  for (CBTreeNode* child : {NodeOf(item->m_Left), NodeOf(item->m_Right)}) {
    if (child) child->SetOwner(this);
  }
}

// Null when the owner is empty or is not a node, which ends every climb up the tree.
CBTreeNode* CBTreeNode::GetParentNode() { return NodeOf(m_Owner); }

void CBTreeNode::SetOwner(CAnyObject* object) {
  // An unchanged owner returns before the CModificator is opened.
  if (m_Owner.IsEqual(object)) return;
  CModificator guard(this);
  m_Owner = object;
}

bool CBTreeNode::IsFirstChild() {
  CBTreeNode* parent = GetParentNode();
  return parent && parent->m_Count && parent->NodeItem(0)->m_Left == this;
}

void* CBTreeNode::AppendItem(const void* source) { return InsertItem(m_Count, source); }

void* CBTreeNode::InsertItem(uint32_t i, const void* source) {
  CPtr<CBTreeNode> self(this);
  CModificator guard(this);
  const uint32_t size = GetItemSize();
  // A source inside this buffer moves with the gap (and the block may move): it is
  // found again by its number.
  uint32_t own = 0;
  // Has to be asked before the buffer grows, while source still points into the present block and
  // m_Count still describes it.
  bool inside = source && GetItemIndex(own, source);
  // A number past the end appends. It also keeps the position within what MoveKeys accepts.
  if (i > m_Count) i = m_Count;
  m_Buffer.DoInsert(i * size, size, nullptr);
  // The count is raised first because MoveKeys works from the new count; SetItem then fills a slot
  // that already belongs to the node.
  ++m_Count;
  MoveKeys(i, true);
  // If item 3 is the source and the gap opens at 1, the item is now number 4; if the gap opens at
  // 5, it is still number 3.
  if (inside) source = GetItem(own >= i ? own + 1 : own);
  SetItem(i, source);
  return GetItem(i);
}

void CBTreeNode::DeleteItem(uint32_t i) {
  if (i >= m_Count) return;
  CPtr<CBTreeNode> self(this);
  CModificator guard(this);
  // Empties the item through the virtual SetItem, so that a node or a leaf gives up its own kind
  // of references before the raw bytes are cut out.
  SetItem(i, nullptr);
  const uint32_t size = GetItemSize();
  m_Buffer.DoDelete(i * size, size);
  --m_Count;
  MoveKeys(i, false);
}

// Deletes from the end, so no remaining item has to close a gap and MoveKeys has no entries to
// shift.
void CBTreeNode::ClearItems() {
  CPtr<CBTreeNode> self(this);
  CModificator guard(this);
  while (m_Count) DeleteItem(m_Count - 1);
}

namespace {

// Halve first, then walk one item at a time until the value is passed or an end is
// reached; compare(i) is the value's sign against item i. The sign at the item left in
// index.
template <class TCompare>
int32_t HalveAndWalk(int32_t n, uint32_t& index, TCompare compare) {
  // compare must give exactly -1, 0 or 1, since its negated result multiplies the step. last
  // starts at 5 so that the first walking step cannot cancel against it; only two opposite
  // directions of 1 and -1 sum to 0.
  int32_t step = n, dir = -1, last = 5, at = 0, c = 0;
  for (;;) {
    step >>= 1;
    at -= step * dir;
    c = compare(static_cast<uint32_t>(at));
    dir = -c;
    // A single item halves to step 0 at once, so it is compared one time and its sign is the
    // answer.
    if (step == 0 || c == 0) break;
    if (step != 1) continue;
    // The direction turned round, so the value lies between this item and the one before it in the
    // walk. With keys 10, 20, 30 and value 12: item 1 gives -1, item 0 gives 1, and the search
    // ends with index 0 and sign 1. The same gap may be reported from its other side, as the next
    // item with -1, so callers must handle both.
    if (dir + last == 0) break;
    // These two tests stop the walk at the first and last item, before at would leave the range 0
    // to n - 1.
    if (dir >= 0 && at == 0) break;
    if (dir < 0 && at + 1 == n) break;
    // Halved to 1 again at the top of the loop, so the walk goes on item by item.
    step = 2;
    last = dir;
  }
  index = static_cast<uint32_t>(at);
  return c;
}

}  // namespace

// Returns the sign of value against the item left in index: 0 for an equal key, -1 when value is
// smaller, 1 when it is greater. An empty node gives -1 with index 0 although there is no item 0,
// so callers check m_Count before using the index.
int32_t CBTreeNode::Search(CAnyDomain* value, uint32_t& index, CField* field) {
  const int32_t n = static_cast<int32_t>(m_Count);
  index = 0;
  if (n == 0) return -1;
  // The items lie one after another (as IsItem takes them), and a search moves none:
  // the first item's address and the size answer every probe without a virtual call.
  auto* const items = static_cast<uint8_t*>(GetItem(0));
  const uint32_t size = GetItemSize();
  // While a build runs, an integer key is compared as CompareField compares it, from
  // the item's entry when the item still names the object it was read from.
  btree_keys::TEntry* keys = nullptr;
  const field_reads::TIntegerKey* reader = nullptr;
  if (btree_keys::TBuildScope* build = btree_keys::TBuildScope::Current()) {
    reader = build->KeyOf(field);
    // Only an exact CInteger qualifies, since the cast below relies on it. A null value, another
    // class or a node too big for its entries takes the plain comparison.
    if (reader && value && &typeid(*value) == &typeid(CInteger)) keys = BuildKeys(build);
  }
  if (!keys)
    return HalveAndWalk(n, index,
                        [&](uint32_t i) { return field->CompareField(GetKey(items + uint64_t(i) * size), value); });
  const int64_t mine = static_cast<CInteger*>(value)->GetValue();
  return HalveAndWalk(n, index, [&](uint32_t i) -> int32_t {
    void* item = items + uint64_t(i) * size;
    uint64_t ref = 0;
    std::memcpy(&ref, item, sizeof ref);  // m_Key or m_Object, the item's first member
    btree_keys::TEntry& entry = keys[i];
    // A reference of 0 is tested by itself because an unused entry has m_Ref 0 too; without that,
    // an empty item would pass for one whose key is 0. In a leaf item with a key buffer, ref is
    // the buffer's reference while the number comes from the buffer's first element.
    if (ref == 0 || entry.m_Ref != ref) {
      CAnyObject* key = GetKey(item);
      int64_t stored = 0;
      // Nothing is kept when the item has no key or its number cannot be read, so the next probe
      // tries again.
      if (!key || !reader->Read(key, stored)) return field->CompareField(key, value);
      entry.m_Ref = ref;
      entry.m_Value = stored;
    }
    // Compared rather than subtracted, as the difference of two int64_t values can overflow.
    return mine == entry.m_Value ? 0 : mine > entry.m_Value ? 1 : -1;
  });
}

// Walks down to the leaf where value belongs. The result is null when an inner node on the way has
// no items or the chosen child is missing.
CBTreeNode* CBTreeNode::FindLeaf(CBTreeIndex* index, CAnyDomain* value, CField* field) {
  CBTreeNode* node = this;
  while (node && !node->IsLeaf()) {
    uint32_t i = 0;
    int32_t c = node->Search(value, i, field);
    if (node->m_Count == 0) return nullptr;
    CBNodeKey* item = node->NodeItem(i);
    // An equal key goes right, so a separator's own key is looked for in the subtree to its right.
    node = NodeOf(c < 0 ? item->m_Left : item->m_Right);
  }
  (void)index;
  return node;
}

// Follows the left child of item 0 down to the first leaf. With leaf set it returns that leaf,
// otherwise the key object of its first item; an empty leaf gives null in the second case.
CAnyObject* CBTreeNode::GetLeftmost(bool leaf) {
  CBTreeNode* node = this;
  while (node && !node->IsLeaf()) node = node->m_Count ? NodeOf(node->NodeItem(0)->m_Left) : nullptr;
  if (!node || leaf) return node;
  return node->m_Count ? node->GetKey(node->GetItem(0)) : nullptr;
}

// The mirror of GetLeftmost, along the right child of each last item.
CAnyObject* CBTreeNode::GetRightmost(bool leaf) {
  CBTreeNode* node = this;
  while (node && !node->IsLeaf())
    node = node->m_Count ? NodeOf(node->NodeItem(node->m_Count - 1)->m_Right) : nullptr;
  if (!node || leaf) return node;
  return node->m_Count ? node->GetKey(node->GetItem(node->m_Count - 1)) : nullptr;
}

namespace {

bool KeyValue(CField* field, CAnyObject* key, CAnyPtr& value) {
  // Cleared first, so that a missing key leaves no earlier value behind.
  value.DoSetInstance(nullptr);
  return key && field->GetField(key, value);
}

CAnyDomain* Domain(CAnyPtr& value) { return static_cast<CAnyDomain*>(value.DoGetInstance()); }

CField* IndexField(CBTreeIndex* index) {
  CRef<CField>& field = index->GetField();
  return field.IsExist() ? static_cast<CField*>(field.DoGetInstance(nullptr, false)) : nullptr;
}

}  // namespace

// Finds the next node of the same level. It climbs until an ancestor has a child to the right of
// the path, then goes down the leftmost children by as many levels as it climbed. Ancestors are
// searched with this node's first key, so an empty node has no answer.
CBTreeNode* CBTreeNode::GetNextNode(CBTreeIndex* index) {
  CField* field = IndexField(index);
  if (!field || m_Count == 0) return nullptr;
  CAnyPtr value;
  KeyValue(field, GetKey(GetItem(0)), value);
  CPtr<CBTreeNode> x(this);
  CBTreeNode* parent = GetParentNode();
  uint32_t level = 1;
  uint32_t i = 0;
  for (;;) {
    if (!parent || parent->m_Count == 0) return nullptr;
    int32_t c = parent->Search(Domain(value), i, field);
    // The value lies left of item i, so x is that item's left child and the item's right child is
    // the next node.
    if (c < 0) break;
    // x can be the left child even though its first key is not below the separator. Stepping back
    // one item here makes the step forward below return to item i, whose right child is wanted.
    if (parent->NodeItem(i)->m_Left == x.Get()) {
      if (i == 0) break;  // x is the first child: its right sibling is item 0's right
      --i;
    }
    // Here x is the right child of item i, so the next node is the right child of item i + 1. With
    // separators 10, 20, 30 and first key 12, the search ends at item 0 with sign 1, and the right
    // child of 20 is taken.
    if (i + 1 != parent->m_Count) {
      ++i;
      break;
    }
    x = parent;
    parent = parent->GetParentNode();
    ++level;
  }
  CBTreeNode* node = NodeOf(parent->NodeItem(i)->m_Right);
  // level is 1 when the direct parent had the answer, and then nothing is descended.
  for (uint32_t d = 1; d < level && node; ++d) node = node->m_Count ? NodeOf(node->NodeItem(0)->m_Left) : nullptr;
  return node;
}

// The mirror of GetNextNode: it climbs to an ancestor with a child left of the path, then goes
// down the rightmost children to the starting level.
CBTreeNode* CBTreeNode::GetPrevNode(CBTreeIndex* index) {
  CField* field = IndexField(index);
  if (!field || m_Count == 0) return nullptr;
  CAnyPtr value;
  KeyValue(field, GetKey(GetItem(0)), value);
  CPtr<CBTreeNode> x(this);
  CBTreeNode* parent = GetParentNode();
  uint32_t level = 1;
  CBTreeNode* found = nullptr;
  for (;;) {
    if (!parent || parent->m_Count == 0) return nullptr;
    uint32_t i = 0;
    int32_t c = parent->Search(Domain(value), i, field);
    // A value below item 0 means x is the ancestor's first child, so the climb continues.
    if (!(i == 0 && c < 0)) {
      // Moves to the separator whose right child is x. With separators 10, 20, 30 and first key
      // 25, the search ends at item 2 with -1; i becomes 1, and the left child of 20 is the
      // previous node.
      if (c < 0) --i;
      CBTreeNode* candidate = NodeOf(parent->NodeItem(i)->m_Left);
      if (candidate != x.Get()) {
        found = candidate;
        break;
      }
      // The left child turned out to be x itself, so the previous node is one item further left,
      // or higher up if there is no such item.
      if (i > 0) {
        found = NodeOf(parent->NodeItem(i - 1)->m_Left);
        break;
      }
    }
    x = parent;
    parent = parent->GetParentNode();
    ++level;
  }
  CBTreeNode* node = found;
  for (uint32_t d = 1; d < level && node; ++d)
    node = node->m_Count ? NodeOf(node->NodeItem(node->m_Count - 1)->m_Right) : nullptr;
  return node;
}

// Puts newKey in place of the separator equal to oldKey in the nearest ancestor that has one, and
// stops there. The match is by field value, not by object; if oldKey's value cannot be read, or no
// ancestor has it, nothing changes.
void CBTreeNode::ReplaceKey(CAnyObject* oldKey, CAnyObject* newKey, CField* field) {
  CAnyPtr value;
  if (!KeyValue(field, oldKey, value)) return;
  CPtr<CAnyObject> hold(newKey);
  for (CBTreeNode* node = GetParentNode(); node; node = node->GetParentNode()) {
    uint32_t i = 0;
    if (node->m_Count && node->Search(Domain(value), i, field) == 0) {
      CPtr<CBTreeNode> held(node);
      CModificator guard(node);
      node->NodeItem(i)->m_Key.DoSetInstance(newKey);
      return;
    }
  }
}

// --- node storage ---

bool CBTreeNode::ObjectToBuffer(CStream* stream) {
  // Stored order: the count, then key, left and right of each item, then the owner.
  // ObjectFromBuffer reads in the same order, so the two must change together.
  WriteItemHeader(stream, m_Count, m_Buffer, GetBaseID());
  for (uint32_t i = 0; i < m_Count; ++i) {
    CBNodeKey* item = NodeItem(i);
    item->m_Key.ObjectToBuffer(stream);
    item->m_Left.ObjectToBuffer(stream);
    item->m_Right.ObjectToBuffer(stream);
  }
  m_Owner.ObjectToBuffer(stream);
  return true;
}

// Replaces the items with count zeroed ones for the caller to read into. tail is the number of
// bytes the caller reads after the items: 8 for a node's owner, 24 for a leaf's owner and two
// neighbours. On a short stream it returns false with the old items still in place.
bool CBTreeNode::ReadItems(CStream* stream, uint32_t count, uint32_t tail) {
  // The count is checked against the bytes that follow before anything is resized.
  if (!stream->Expect(uint64_t(count) * GetItemSize() + tail)) return false;
  DestroyItems();
  bool wasNotSerializable = m_Buffer.SetAsNotSerializable(true);
  m_Buffer.Resize(count * GetItemSize(), true);
  // The items are not constructed; zero bytes make their references empty. If reading stops
  // halfway, the rest are still valid to destroy, which matters because m_Count already covers
  // them all.
  m_Buffer.Fill(0u, count * GetItemSize());
  m_Count = count;
  m_Buffer.SetAsNotSerializable(wasNotSerializable);
  return true;
}

bool CBTreeNode::ObjectFromBuffer(CStream* stream) {
  uint32_t count = 0;
  if (stream->IsUnderflow() || !stream->ReadU32(count)) return false;
  if (!ReadItems(stream, count, 8)) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    CBNodeKey* item = NodeItem(i);
    ok = item->m_Key.ObjectFromBuffer(stream) && item->m_Left.ObjectFromBuffer(stream) &&
         item->m_Right.ObjectFromBuffer(stream);
  }
  ok = ok && m_Owner.ObjectFromBuffer(stream);
  return ok && !stream->IsUnderflow();
}

// The 12 is 4 bytes for the count and 8 for the owner reference.
uint32_t CBTreeNode::GetPreferredSize() { return m_Count * kItemSize + 12; }

bool CBTreeNode::EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) {
  if (!(mask & (kOwningMask | kSoftMask))) return false;
  // Index 0 is the owner, followed by three references per item. Index 5 gives (5 - 1) / 3 = item
  // 1 and (5 - 1) % 3 = 1, its left child.
  const int32_t end = 1 + 3 * static_cast<int32_t>(m_Count);
  while (++it.m_Index < end) {
    if (it.m_Index == 0) {
      if ((mask & kSoftMask) && Report(&m_Owner, kSoftKind, mask, it, where)) return true;
      continue;
    }
    CBNodeKey* item = NodeItem(static_cast<uint32_t>(it.m_Index - 1) / 3);
    CAbstractRef* refs[] = {&item->m_Key, &item->m_Left, &item->m_Right};
    if (Report(refs[(it.m_Index - 1) % 3], kOwningKind, mask, it, where)) return true;
  }
  // Holds the index at the end, so that a further call finds nothing again.
  it.m_Index = end;
  return false;
}

void CBTreeNode::DoRemoveFromDB() {
  m_Buffer.UnselectBufferFlags(CHeap::kStored);
  for (uint32_t i = 0; i < m_Count; ++i) {
    CBNodeKey* item = NodeItem(i);
    item->m_Key.ToPtr();
    item->m_Left.ToPtr();
    item->m_Right.ToPtr();
  }
}

// Commits the child nodes under this node's base id; the keys and the owner are passed over.
void CBTreeNode::DoCommitObject() {
  uint16_t base = GetBaseID();
  for (uint32_t i = 0; i < m_Count; ++i) {
    CBNodeKey* item = NodeItem(i);
    if (item->m_Left.IsExist()) item->m_Left.CommitObject(base);
    if (item->m_Right.IsExist()) item->m_Right.CommitObject(base);
  }
}

// --- leaf ---

CBTreeLeaf::~CBTreeLeaf() {
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->~CBLeafKey();
  m_Count = 0;
}

void* CBTreeLeaf::GetItem(uint32_t i) {
  return static_cast<uint8_t*>(m_Buffer.GetBuffer()) + uint64_t(i) * kItemSize;
}

// The position tells what m_Object is: with kKeyBuffer it names a buffer of records sharing one
// key, and the first of them supplies it. An empty buffer gives null.
CAnyObject* CBTreeLeaf::GetKey(void* item) {
  auto* element = static_cast<CBLeafKey*>(item);
  CAnyObject* object = Target(element->m_Object);
  if (element->m_Position != CBLeafKey::kKeyBuffer) return object;
  auto* buffer = AsKeyBuffer(object);
  return buffer && buffer->GetCount() ? Target(buffer->Element(0)->m_Object) : nullptr;
}

void CBTreeLeaf::SetItem(uint32_t i, const void* source) {
  CPtr<CBTreeLeaf> self(this);
  CModificator guard(this);
  CBLeafKey* element = Element(i);
  if (!source) {
    element->m_Object.DoSetInstance(nullptr);
    element->m_Position = CBLeafKey::kEmptied;
    return;
  }
  auto* from = const_cast<CBLeafKey*>(static_cast<const CBLeafKey*>(source));
  CopyRef(element->m_Object, from->m_Object);
  // Must travel with the object, since it decides whether GetKey reads that object as a record or
  // as a key buffer.
  element->m_Position = from->m_Position;
}

CBTreeNode* CBTreeLeaf::FindLeaf(CBTreeIndex*, CAnyDomain*, CField*) { return this; }

namespace {
CBTreeLeaf* LeafOf(CAbstractRef& ref) {
  CAnyObject* target = CBTreeNode::Target(ref);
  if (target && &typeid(*target) == &typeid(CBTreeLeaf)) return static_cast<CBTreeLeaf*>(target);
  // A null target needs no test of its own: dynamic_cast of a null pointer gives null.
  return dynamic_cast<CBTreeLeaf*>(target);
}
}  // namespace

CBTreeLeaf* CBTreeLeaf::GetLeftLeaf() { return LeafOf(m_LeftLeaf); }
CBTreeLeaf* CBTreeLeaf::GetRightLeaf() { return LeafOf(m_RightLeaf); }

// Sets this side of the link only; the neighbour's m_RightLeaf is up to the caller.
void CBTreeLeaf::SetLeftLeaf(CBTreeLeaf* leaf) {
  CModificator guard(this);
  m_LeftLeaf = leaf;
}

void CBTreeLeaf::SetRightLeaf(CBTreeLeaf* leaf) {
  CModificator guard(this);
  m_RightLeaf = leaf;
}

// Adds delta to every record position from from on, including those inside key buffers. With from
// 3 and delta 1, positions 2, 3, 7 become 2, 4, 8.
void CBTreeLeaf::ShiftPositions(int32_t from, int32_t delta) {
  std::optional<CModificator> guard;  // opened at the first change
  for (uint32_t i = 0; i < m_Count; ++i) {
    CBLeafKey* element = Element(i);
    // Tested first because kKeyBuffer is a marker and not a position; shifting it would turn the
    // buffer into a plain record for GetKey.
    if (element->m_Position == CBLeafKey::kKeyBuffer) {
      if (auto* buffer = AsKeyBuffer(Target(element->m_Object))) buffer->ShiftPositions(from, delta);
    } else if (element->m_Position >= from) {
      if (!guard) guard.emplace(this);
      element->m_Position += delta;
    }
  }
}

bool CBTreeLeaf::ObjectToBuffer(CStream* stream) {
  WriteItemHeader(stream, m_Count, m_Buffer, GetBaseID());
  for (uint32_t i = 0; i < m_Count; ++i) {
    CBLeafKey* element = Element(i);
    element->m_Object.ObjectToBuffer(stream);
    stream->WriteI32(element->m_Position);
  }
  m_Owner.ObjectToBuffer(stream);
  m_LeftLeaf.ObjectToBuffer(stream);
  m_RightLeaf.ObjectToBuffer(stream);
  return true;
}

bool CBTreeLeaf::ObjectFromBuffer(CStream* stream) {
  uint32_t count = 0;
  if (stream->IsUnderflow() || !stream->ReadU32(count)) return false;
  // Elements are destroyed as a leaf's before the shared reader resizes.
  if (!stream->Expect(uint64_t(count) * kItemSize + 24)) return false;
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->~CBLeafKey();
  // With the count at 0, DestroyItems inside ReadItems does not run the node item's destructor
  // over leaf elements.
  m_Count = 0;
  if (!ReadItems(stream, count, 24)) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    CBLeafKey* element = Element(i);
    ok = element->m_Object.ObjectFromBuffer(stream) && ReadPosition(stream, element->m_Position);
  }
  ok = ok && m_Owner.ObjectFromBuffer(stream) && m_LeftLeaf.ObjectFromBuffer(stream) &&
       m_RightLeaf.ObjectFromBuffer(stream);
  return ok && !stream->IsUnderflow();
}

// The 28 is 4 bytes for the count and 8 for each of the owner, left and right references.
uint32_t CBTreeLeaf::GetPreferredSize() { return m_Count * kItemSize + 28; }

bool CBTreeLeaf::EnumSubObjects(TSubObjectIterator& it, void*& where, int32_t mask) {
  if (!(mask & (kOwningMask | kSoftMask))) return false;
  if (!(mask & kSoftMask)) return false;  // the elements are never reported
  CAbstractRef* refs[] = {&m_Owner, &m_LeftLeaf, &m_RightLeaf};
  while (++it.m_Index < 3)
    if (Report(refs[it.m_Index], kSoftKind, mask, it, where)) return true;
  it.m_Index = 3;
  return false;
}

void CBTreeLeaf::DoRemoveFromDB() {
  m_Buffer.UnselectBufferFlags(CHeap::kStored);
  for (uint32_t i = 0; i < m_Count; ++i) Element(i)->m_Object.ToPtr();
}

void CBTreeLeaf::DoCommitObject() {
  uint16_t base = GetBaseID();
  for (uint32_t i = 0; i < m_Count; ++i) {
    CBLeafKey* element = Element(i);
    if (element->m_Object.IsExist()) element->m_Object.CommitObject(base);
  }
}

// --- key buffer ---

CKeyBuffer::~CKeyBuffer() {
  for (uint32_t i = 0; i < GetCount(); ++i) Element(i)->~CBLeafKey();
}

CBLeafKey* CKeyBuffer::Element(uint32_t i) const {
  return reinterpret_cast<CBLeafKey*>(static_cast<uint8_t*>(CAnyBuffer::GetBuffer()) + uint64_t(i) * kElementSize);
}

// Looks for the object itself, not for an equal key, one element after another; -1 when it is
// absent.
int32_t CKeyBuffer::Find(const CAnyObject* object) const {
  for (uint32_t i = 0; i < GetCount(); ++i)
    if (Element(i)->m_Object.IsEqual(object)) return static_cast<int32_t>(i);
  return -1;
}

void CKeyBuffer::Append(const CBLeafKey& element) {
  Append(CBTreeNode::Target(const_cast<CBLeafKey&>(element).m_Object), element.m_Position);
}

void CKeyBuffer::Append(CAnyObject* object, int32_t position) {
  CPtr<CKeyBuffer> self(this);
  CModificator guard(this);
  CAnyMemoryBuffer& bytes = GetMemoryBuffer();
  // Taken before the insertion, when the count is still the number of the new last slot. The
  // slot's address is asked for afterwards, as growing may move the block.
  uint32_t i = GetCount();
  bytes.DoInsert(bytes.GetSize(), kElementSize, nullptr);
  CBLeafKey* slot = Element(i);
  slot->m_Position = position;
  slot->m_Object.DoSetInstance(object);
}

void CKeyBuffer::Remove(uint32_t i) {
  if (i >= GetCount()) return;
  CPtr<CKeyBuffer> self(this);
  CModificator guard(this);
  // The reference is given up before its bytes are cut out. Removing the last element leaves an
  // empty buffer, for which the leaf's GetKey gives null.
  Element(i)->m_Object.DoSetInstance(nullptr);
  GetMemoryBuffer().DoDelete(i * kElementSize, kElementSize);
}

// Shifts like the leaf's method, but without a marker test. Returns whether any position changed,
// which is the same as whether the modificator was opened.
bool CKeyBuffer::ShiftPositions(int32_t from, int32_t delta) {
  std::optional<CModificator> guard;  // opened at the first change
  for (uint32_t i = 0; i < GetCount(); ++i) {
    CBLeafKey* element = Element(i);
    if (element->m_Position < from) continue;
    if (!guard) guard.emplace(this);
    element->m_Position += delta;
  }
  return guard.has_value();
}

bool CKeyBuffer::ObjectToBuffer(CStream* stream) {
  uint32_t count = GetCount();
  WriteItemHeader(stream, count, GetMemoryBuffer(), GetBaseID());
  for (uint32_t i = 0; i < count; ++i) {
    CBLeafKey* element = Element(i);
    element->m_Object.ObjectToBuffer(stream);
    stream->WriteI32(element->m_Position);
  }
  return true;
}

bool CKeyBuffer::ObjectFromBuffer(CStream* stream) {
  uint32_t count = 0;
  if (stream->IsUnderflow() || !stream->ReadU32(count)) return false;
  // No tail is added, because a key buffer stores nothing after its elements.
  if (!stream->Expect(uint64_t(count) * kElementSize)) return false;
  // The old elements must be destroyed before the fill below overwrites their references with
  // zeros.
  for (uint32_t i = 0; i < GetCount(); ++i) Element(i)->~CBLeafKey();
  CAnyMemoryBuffer& bytes = GetMemoryBuffer();
  bool wasNotSerializable = bytes.SetAsNotSerializable(true);
  bytes.Resize(count * kElementSize, true);
  bytes.Fill(0u, count * kElementSize);
  bytes.SetAsNotSerializable(wasNotSerializable);
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    CBLeafKey* element = Element(i);
    ok = element->m_Object.ObjectFromBuffer(stream) && ReadPosition(stream, element->m_Position);
  }
  return ok && !stream->IsUnderflow();
}

void CKeyBuffer::DoCommitObject() {
  uint16_t base = GetBaseID();
  for (uint32_t i = 0; i < GetCount(); ++i) {
    CBLeafKey* element = Element(i);
    if (element->m_Object.IsExist()) element->m_Object.CommitObject(base);
  }
}

bool CKeyBuffer::DoMessage(CMessage* message) {
  // Answered with false here, so the base class never sees a class query.
  if (message && message->GetCode() == kClassQueryMessage) return false;
  return CAnyBuffer::DoMessage(message);
}

GNX_MEMBER_TABLE(CBTreeNode) {
  static const TMemberOffset k[] = {GNX_MEMBER(CBTreeNode, m_Count), GNX_MEMBER(CBTreeNode, m_Buffer),
                                    GNX_MEMBER(CBTreeNode, m_Owner)};
  // The number is the length of k and has to change with it.
  return {k, 3};
}

GNX_MEMBER_TABLE(CBTreeLeaf) {
  // Lists only what the leaf adds; the count, buffer and owner are in the table of CBTreeNode.
  static const TMemberOffset k[] = {GNX_MEMBER(CBTreeLeaf, m_LeftLeaf), GNX_MEMBER(CBTreeLeaf, m_RightLeaf)};
  return {k, 2};
}

}  // namespace gnx
