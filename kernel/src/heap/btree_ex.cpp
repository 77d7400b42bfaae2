// B+ tree set over a private node region. Separators always equal the smallest key of
// their right subtree; every change that alters a subtree's smallest key repairs the
// one separator that names it (FixSeparator), found by position rather than by value.
#include "gnx/btree_ex.h"

#include <cstdlib>
#include <cstring>

#include "gnx/client.h"
#include "gnx/handle.h"
#include "heap/virtual_memory.h"

namespace gnx {
namespace {

constexpr char16_t kNoRoomText[] = u"Not enough memory to allocate free node";

// An internal node unpacked: n keys and n + 1 children.
struct TUnpacked {
  uint32_t n = 0;
  uint32_t keys[CBTreeEx::kSlots + 1];
  CBTreeEx::THead* kids[CBTreeEx::kSlots + 2];

  void InsertKey(uint32_t at, uint32_t key) {
    std::memmove(keys + at + 1, keys + at, (n - at) * sizeof keys[0]);
    keys[at] = key;
  }
  void InsertKid(uint32_t at, CBTreeEx::THead* kid) {
    std::memmove(kids + at + 1, kids + at, (n + 1 - at) * sizeof kids[0]);
    kids[at] = kid;
  }
  // Inserts key at position at and kid at position kidAt, keeping n + 1 children.
  void Insert(uint32_t at, uint32_t key, uint32_t kidAt, CBTreeEx::THead* kid) {
    if (n >= CBTreeEx::kSlots || at > n || kidAt > n + 1) std::abort();  // never: 32 entries at most
    // Both helpers work out how much to move from the old n, so it is raised only after the two
    // calls.
    InsertKid(kidAt, kid);
    InsertKey(at, key);
    ++n;
  }
  void Remove(uint32_t keyAt, uint32_t kidAt) {
    if (n == 0 || keyAt >= n || kidAt > n) std::abort();  // never: callers remove what is there
    std::memmove(kids + kidAt, kids + kidAt + 1, (n - kidAt) * sizeof kids[0]);
    std::memmove(keys + keyAt, keys + keyAt + 1, (n - 1 - keyAt) * sizeof keys[0]);
    --n;
  }
};

void Load(const CBTreeEx::TNode* node, TUnpacked& u) {
  u.n = node->head.count;
  // A node without keys still has one child, held in the left of entry 0.
  u.kids[0] = node->entries[0].left;
  for (uint32_t i = 0; i < u.n; ++i) {
    u.keys[i] = node->entries[i].key;
    u.kids[i + 1] = node->entries[i].right;
  }
}

void Store(CBTreeEx::TNode* node, const TUnpacked& u) {
  node->head.count = static_cast<uint16_t>(u.n);
  node->entries[0].left = u.kids[0];
  for (uint32_t i = 0; i < u.n; ++i) {
    node->entries[i].key = u.keys[i];
    node->entries[i].left = u.kids[i];
    node->entries[i].right = u.kids[i + 1];
  }
  // This is what gives a moved child its new parent. Whoever moves children between nodes must
  // Store the receiving node before anything climbs from them.
  for (uint32_t i = 0; i <= u.n; ++i) u.kids[i]->parent = node;
}

CBTreeEx::TRecord* RecordOf(uint32_t value) {
  return static_cast<CBTreeEx::TRecord*>(HandleToPtr(value));
}

// Entries of a neighbour; a missing one counts as full.
template <class T>
uint32_t Fill(const T* n) {
  return n ? n->head.count : CBTreeEx::kMaxFill;
}

uint32_t Fill(const CBTreeEx::THead* n) { return n ? n->count : CBTreeEx::kMaxFill; }

}  // namespace

CBTreeEx::CBTreeEx()
    : m_Root(nullptr), m_FreeNodes(nullptr), m_FreeLeaves(nullptr), m_RegionBase(nullptr),
      m_RegionSize(0), m_Used(0), m_Recent{}, m_Indirect(0) {}

CBTreeEx::~CBTreeEx() { Clear(true); }

// When memory cannot be had the region is left empty with size 0, and the first Append then raises
// from TakeLeaf. Any tree held before is dropped either way.
bool CBTreeEx::Initialize(uint32_t regionSize) {
  Clear(true);
  void* base = vm::Reserve(regionSize);
  if (base && !vm::Commit(base, regionSize)) {
    vm::Release(base, regionSize);
    base = nullptr;
  }
  m_RegionBase = static_cast<char*>(base);
  m_RegionSize = base ? regionSize : 0;
  return true;
}

uint32_t CBTreeEx::RegionSizeFor(uint32_t n) {
  // Deletions may leave a leaf below half full while its neighbours are full, so the
  // average fill can sink to about 16 values; an eighth keeps a margin over that.
  uint64_t leaves = n / 8 + 2;
  // For n = 800 this gives 800 / 8 + 2 = 102 leaves and 102 / 7 + 8 = 22 nodes. The constants keep
  // a small tree from running short.
  uint64_t nodes = leaves / 7 + 8;
  uint64_t bytes = leaves * sizeof(TLeaf) + nodes * sizeof(TNode);
  return bytes > 0xFFFF0000u ? 0xFFFF0000u : static_cast<uint32_t>(bytes);
}

bool CBTreeEx::InitializeByElementsCount(uint32_t n) { return Initialize(RegionSizeFor(n)); }

// Without release the region stays committed and is carved again from its start; the old bytes
// remain, which is why TakeLeaf and TakeNode zero what they hand out. The recent leaves must be
// forgotten too, or LeafFor would search the old tree.
void CBTreeEx::Clear(bool release) {
  m_Root = nullptr;
  m_FreeNodes = nullptr;
  m_FreeLeaves = nullptr;
  m_Used = 0;
  m_Recent[0] = m_Recent[1] = nullptr;
  if (release && m_RegionBase) {
    vm::Decommit(m_RegionBase, m_RegionSize);
    vm::Release(m_RegionBase, m_RegionSize);
    m_RegionBase = nullptr;
    m_RegionSize = 0;
  }
}

// Requires child to be under parent: 0 is also the answer when it is not found.
inline uint32_t CBTreeEx::IndexOf(const TNode* parent, const THead* child) {
  for (uint32_t i = 0; i <= parent->head.count; ++i)
    if (Child(parent, i) == child) return i;
  return 0;
}

// The searches below bisect without branches on the data (the heap asks them for
// every block it hands out or takes back, with keys no predictor follows). Each returns
// how many of the n items pass the test: n > 0, and the items pass from the front.
namespace {

template <class TItems, class TPasses>
uint32_t CountPassing(TItems items, uint32_t n, TPasses passes) {
  uint32_t base = 0;
  // base is the last item known to pass, or 0 while none is known. With five items of which three
  // pass: half 2 moves base to 2, the next two probes at 3 fail, and the final test of item 2
  // gives 3.
  while (n > 1) {
    const uint32_t half = n / 2;
    base = passes(items[base + half]) ? base + half : base;
    n -= half;
  }
  return base + (passes(items[base]) ? 1 : 0);
}

}  // namespace

// Needs a root. A key equal to a separator goes right, since the separator is the smallest key of
// that side. CountPassing cannot take zero items, hence the test of count.
inline CBTreeEx::TLeaf* CBTreeEx::DescendTo(uint32_t key) const {
  THead* n = m_Root;
  while (!n->isLeaf) {
    const TNode* node = reinterpret_cast<const TNode*>(n);
    const uint32_t count = node->head.count;  // entries with key <= search go right
    const uint32_t right = count ? CountPassing(node->entries, count, [key](const TEntry& e) { return e.key <= key; }) : 0;
    n = Child(node, right);
  }
  return reinterpret_cast<TLeaf*>(n);
}

// The recent leaf when key lies within its keys, or beyond them where it is the first
// or the last leaf: descent reaches that leaf for such a key whatever the separators
// above it, as long as every key is found. Any other key descends.
inline CBTreeEx::TLeaf* CBTreeEx::LeafFor(uint32_t key) const {
  for (TLeaf* leaf : m_Recent) {
    if (!leaf) continue;
    // A key in the gap between two leaves is not accepted, because only the separators tell which
    // side it belongs to.
    const uint32_t count = leaf->head.count;
    if (count && (!leaf->prev || KeyOf(leaf->values[0]) <= key) && (!leaf->next || key <= KeyOf(leaf->values[count - 1])))
      return leaf;
  }
  return DescendTo(key);
}

// Keeps the two latest leaves, newest first; using the older one again swaps the pair. ReleaseLeaf
// removes a leaf from here before it can be reused.
inline void CBTreeEx::Remember(TLeaf* leaf) {
  if (leaf == m_Recent[0]) return;
  m_Recent[1] = m_Recent[0];
  m_Recent[0] = leaf;
}

inline uint32_t CBTreeEx::LowerBound(const TLeaf* leaf, uint32_t key) const {
  const uint32_t count = leaf->head.count;
  if (!count) return 0;
  if (!m_Indirect) {
    // A leaf's values lie side by side: counting all slots at once beats bisecting.
    uint32_t below = 0;
    // Slots past count may hold stale values, so the i < count term masks them out. With 10, 20,
    // 30 stored and key 25 the sum is 2, the position where 25 belongs.
    for (uint32_t i = 0; i < kSlots; ++i) below += (i < count) & (leaf->values[i] < key);
    return below;
  }
  uint32_t lo = 0, hi = count;
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    if (RecordOf(leaf->values[mid])->key < key) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// The node at the same depth just before (or after) n, found by climbing to the
// nearest common ancestor and descending again; null when n is at the edge.
CBTreeEx::THead* CBTreeEx::Neighbour(THead* n, bool next) const {
  if (n->isLeaf) {
    TLeaf* leaf = reinterpret_cast<TLeaf*>(n);
    TLeaf* other = next ? leaf->next : leaf->prev;
    return other ? &other->head : nullptr;
  }
  // depth counts the levels climbed before a sibling exists on the wanted side, and the descent
  // goes down as many. Going forward it follows first children, going back last children, so it
  // lands next to n even under another parent. This relies on all leaves being at the same depth.
  uint32_t depth = 0;
  for (THead* x = n; x->parent; x = &x->parent->head, ++depth) {
    uint32_t i = IndexOf(x->parent, x);
    if (next ? i < x->parent->head.count : i > 0) {
      THead* y = Child(x->parent, next ? i + 1 : i - 1);
      for (; depth > 0; --depth) {
        const TNode* yn = reinterpret_cast<const TNode*>(y);
        y = Child(yn, next ? 0 : yn->head.count);
      }
      return y;
    }
  }
  return nullptr;
}

// Sets the separator that names n's subtree from the left to n's smallest key.
void CBTreeEx::FixSeparator(THead* n) {
  uint32_t key = SmallestUnder(n);
  // Child i > 0 is named by entry i - 1: child 3 by entries[2]. A first child has no separator in
  // its parent, so the search goes up until some ancestor is not a first child. If none is, n lies
  // on the left edge of the tree and no separator names it.
  for (THead* x = n; x->parent; x = &x->parent->head) {
    uint32_t i = IndexOf(x->parent, x);
    if (i > 0) {
      x->parent->entries[i - 1].key = key;
      return;
    }
  }
}

CBTreeEx::TLeaf* CBTreeEx::TakeLeaf() {
  TLeaf* leaf;
  if (m_FreeLeaves) {
    leaf = reinterpret_cast<TLeaf*>(m_FreeLeaves);
    // Free blocks are chained through head.parent, a field that has no other use while they are
    // free.
    m_FreeLeaves = leaf->head.parent;
  } else {
    if (m_RegionSize - m_Used < sizeof(TLeaf))
      CClient::RaiseException(nullptr, u"internal.CBTreeEx.GetFreeLeaf", kNoRoomText);
    leaf = reinterpret_cast<TLeaf*>(m_RegionBase + m_Used);
    m_Used += sizeof(TLeaf);
  }
  std::memset(static_cast<void*>(leaf), 0, sizeof *leaf);
  leaf->head.isLeaf = 1;
  return leaf;
}

CBTreeEx::TNode* CBTreeEx::TakeNode() {
  TNode* node;
  if (m_FreeNodes) {
    node = m_FreeNodes;
    m_FreeNodes = node->head.parent;
  } else {
    if (m_RegionSize - m_Used < sizeof(TNode))
      CClient::RaiseException(nullptr, u"internal.CBTreeEx.GetFreeNode", kNoRoomText);
    node = reinterpret_cast<TNode*>(m_RegionBase + m_Used);
    m_Used += sizeof(TNode);
  }
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  return node;
}

// Leaves and nodes go to separate free lists because their sizes differ. isLeaf is left set, since
// Copy steps through the region by it and visits free blocks too.
void CBTreeEx::ReleaseLeaf(TLeaf* leaf) {
  for (TLeaf*& recent : m_Recent)
    if (recent == leaf) recent = nullptr;
  leaf->head.count = 0;
  leaf->head.parent = m_FreeLeaves;
  m_FreeLeaves = reinterpret_cast<TNode*>(leaf);
}

void CBTreeEx::ReleaseNode(TNode* node) {
  node->head.count = 0;
  node->head.parent = m_FreeNodes;
  m_FreeNodes = node;
}

// Stops counting at limit, since the caller needs to know only whether that many are there.
uint32_t CBTreeEx::FreeListLength(const TNode* head, uint32_t limit) {
  uint32_t n = 0;
  for (; head && n < limit; head = head->head.parent) ++n;
  return n;
}

// Before one more value enters leaf: works out which splits the insertion will make
// and raises before anything changes when the region cannot supply them.
void CBTreeEx::CheckRoom(const TLeaf* leaf) const {
  if (leaf->head.count < kMaxFill) return;
  // A neighbour with room means OverflowLeaf moves one value over and takes no block.
  if (Fill(leaf->prev) < kMaxFill || Fill(leaf->next) < kMaxFill) return;
  uint32_t nodes = 0;
  // Follows the same decisions as InsertEntry and OverflowNode, level by level, so a change to
  // when those split must be made here as well. If the leaf is the root, the climb ends at once
  // with one node, the new root.
  for (const TNode* p = leaf->head.parent;; p = p->head.parent) {
    if (!p) { ++nodes; break; }  // a new root
    if (p->head.count < kMaxFill) break;
    THead* self = const_cast<THead*>(&p->head);
    if (Fill(Neighbour(self, false)) < kMaxFill || Fill(Neighbour(self, true)) < kMaxFill) break;
    ++nodes;
  }
  uint32_t room = m_RegionSize - m_Used;
  if (!m_FreeLeaves) {
    if (room < sizeof(TLeaf))
      CClient::RaiseException(nullptr, u"internal.CBTreeEx.GetFreeLeaf", kNoRoomText);
    room -= sizeof(TLeaf);
  }
  uint32_t carve = nodes - FreeListLength(m_FreeNodes, nodes);
  if (static_cast<uint64_t>(carve) * sizeof(TNode) > room)
    CClient::RaiseException(nullptr, u"internal.CBTreeEx.GetFreeNode", kNoRoomText);
}

bool CBTreeEx::Append(uint32_t value) {
  if (m_Indirect) {
    TRecord* r = RecordOf(value);
    // The links are overwritten, so a record that is already in the tree must not be appended
    // again: its chain would be lost.
    r->lastDuplicate = 0;
    r->nextDuplicate = 0;
  }
  if (!m_Root) m_Root = &TakeLeaf()->head;
  uint32_t key = KeyOf(value);
  TLeaf* leaf = LeafFor(key);
  Remember(leaf);
  uint32_t pos = LowerBound(leaf, key);
  // An equal key takes no new slot. Without records the value is simply there already; with
  // records the new one is chained after the last duplicate, or after the head when it stands
  // alone.
  if (pos < leaf->head.count && KeyOf(leaf->values[pos]) == key) {
    if (m_Indirect) {
      const uint32_t head = leaf->values[pos];
      const uint32_t last = RecordOf(head)->lastDuplicate;
      Chain(head, last ? last : head, value);
    }
    return true;
  }
  // Must come before the shift below: a raise from here leaves the leaf as it was, while one
  // halfway through a split would leave a broken tree.
  CheckRoom(leaf);
  // pos can be 0 only in an empty leaf or the first one, because elsewhere the separator equals
  // the leaf's smallest key. So no separator needs repair.
  std::memmove(leaf->values + pos + 1, leaf->values + pos, (leaf->head.count - pos) * sizeof(uint32_t));
  leaf->values[pos] = value;
  ++leaf->head.count;
  if (leaf->head.count == kSlots) OverflowLeaf(leaf);
  return true;
}

void CBTreeEx::OverflowLeaf(TLeaf* leaf) {
  TLeaf* prev = leaf->prev;
  TLeaf* next = leaf->next;
  uint32_t l = Fill(prev), r = Fill(next);
  // Splitting is the last resort: 32 values become 16 and 16, and the parent gets an entry for the
  // new right half. Otherwise one value goes to the emptier neighbour, the previous one on a tie.
  if (l >= kMaxFill && r >= kMaxFill) {
    TLeaf* fresh = TakeLeaf();
    std::memcpy(fresh->values, leaf->values + kMinFill, kMinFill * sizeof(uint32_t));
    fresh->head.count = kMinFill;
    leaf->head.count = kMinFill;
    fresh->next = next;
    if (next) next->prev = fresh;
    fresh->prev = leaf;
    leaf->next = fresh;
    InsertEntry(&leaf->head, KeyOf(fresh->values[0]), &fresh->head);
  } else if (r >= l) {
    prev->values[prev->head.count++] = leaf->values[0];
    std::memmove(leaf->values, leaf->values + 1, (kSlots - 1) * sizeof(uint32_t));
    --leaf->head.count;
    // The leaf lost its smallest value. The neighbour may be under another parent, so FixSeparator
    // has to find the entry by climbing.
    FixSeparator(&leaf->head);
  } else {
    std::memmove(next->values + 1, next->values, next->head.count * sizeof(uint32_t));
    next->values[0] = leaf->values[kSlots - 1];
    ++next->head.count;
    --leaf->head.count;
    FixSeparator(&next->head);
  }
}

void CBTreeEx::InsertEntry(THead* left, uint32_t key, THead* right) {
  TNode* p = left->parent;
  // The node being split was the root, so the tree grows by one level here, at the top, and all
  // leaves stay equally deep.
  if (!p) {
    TNode* root = TakeNode();
    TUnpacked u;
    u.n = 1;
    u.keys[0] = key;
    u.kids[0] = left;
    u.kids[1] = right;
    Store(root, u);
    m_Root = &root->head;
    return;
  }
  TUnpacked u;
  Load(p, u);
  uint32_t i = IndexOf(p, left);
  u.Insert(i, key, i + 1, right);
  Store(p, u);
  if (p->head.count == kSlots) OverflowNode(p);
}

void CBTreeEx::OverflowNode(TNode* node) {
  TNode* prev = reinterpret_cast<TNode*>(Neighbour(&node->head, false));
  TNode* next = reinterpret_cast<TNode*>(Neighbour(&node->head, true));
  uint32_t l = Fill(prev), r = Fill(next);
  TUnpacked u;
  Load(node, u);
  if (l >= kMaxFill && r >= kMaxFill) {
    TNode* fresh = TakeNode();
    TUnpacked a, b;
    a.n = kMinFill;  // entries 0..15, children 0..16
    std::memcpy(a.keys, u.keys, a.n * sizeof(uint32_t));
    std::memcpy(a.kids, u.kids, (a.n + 1) * sizeof(THead*));
    b.n = kSlots - kMinFill - 1;  // entries 17..31, children 17..32
    std::memcpy(b.keys, u.keys + kMinFill + 1, b.n * sizeof(uint32_t));
    std::memcpy(b.kids, u.kids + kMinFill + 1, (b.n + 1) * sizeof(THead*));
    Store(node, a);
    Store(fresh, b);
    // The middle key moves up instead of staying in either half: it already equals the smallest
    // key under the first child of fresh. The 33 children are divided 17 and 16.
    InsertEntry(&node->head, u.keys[kMinFill], &fresh->head);
  } else if (r >= l) {
    TUnpacked pv;
    Load(prev, pv);
    THead* moved = u.kids[0];
    // The moved child was first in its node and had no separator there, so its key is looked up
    // from the leaves.
    pv.Insert(pv.n, SmallestUnder(moved), pv.n + 1, moved);
    Store(prev, pv);
    u.Remove(0, 0);
    Store(node, u);
    FixSeparator(&node->head);
  } else {
    TUnpacked nx;
    Load(next, nx);
    THead* moved = u.kids[u.n];
    // The former first child of next becomes its second and now needs a separator; the moved child
    // becomes the first and needs none.
    nx.Insert(0, SmallestUnder(nx.kids[0]), 0, moved);
    Store(next, nx);
    u.Remove(u.n - 1, u.n);
    Store(node, u);
    FixSeparator(&next->head);
  }
}

// Removes one value: with records and duplicates only the head goes and the next duplicate takes
// its slot. A key that is not found also returns true.
bool CBTreeEx::Delete(uint32_t key) {
  if (!m_Root) return true;
  TLeaf* leaf = LeafFor(key);
  Remember(leaf);
  uint32_t pos = LowerBound(leaf, key);
  if (pos >= leaf->head.count || KeyOf(leaf->values[pos]) != key) return true;
  RemoveAt(leaf, pos);
  return true;
}

// The position of value in leaf, kSlots when it is not there.
uint32_t CBTreeEx::PositionIn(const TLeaf* leaf, uint32_t value) {
  // A block that is not a leaf is treated as empty.
  const uint32_t count = leaf->head.isLeaf ? leaf->head.count : 0;
  for (uint32_t pos = 0; pos < count && pos < kSlots; ++pos)
    if (leaf->values[pos] == value) return pos;
  return kSlots;
}

// The leaf is found by the hint or by the key, the position by the value itself: no
// record of the leaf but the head is read.
bool CBTreeEx::DeleteHead(uint32_t head, TIterator* hint) {
  if (!m_Root) return true;
  TLeaf* leaf = hint ? hint->leaf : nullptr;
  uint32_t pos = kSlots;
  if (leaf) {
    // An iterator's index is one past its value. An index of 0 wraps to the largest number, fails
    // the range test and leads to the search by value.
    const uint32_t was = hint->index - 1;  // where the head stood, unless the leaf changed
    pos = leaf->head.isLeaf && was < leaf->head.count && leaf->values[was] == head ? was : PositionIn(leaf, head);
  }
  if (pos == kSlots) {
    // Works only while head still has the key it was stored under.
    leaf = DescendTo(KeyOf(head));
    pos = PositionIn(leaf, head);
  }
  // Reset first; RemoveAt fills the hint again only when a duplicate takes over the slot, so
  // otherwise the iterator comes back empty.
  if (hint) *hint = TIterator{};
  if (pos < kSlots) RemoveAt(leaf, pos, hint);
  return true;
}

// Swaps a record without duplicates for another in the same slot, so no block is taken or
// released. The new key must lie strictly between the neighbouring ones: among 10, 20, 30 the 20
// may become 25, but not 30. On false nothing was changed.
bool CBTreeEx::ReplaceAlone(uint32_t head, uint32_t with) {
  if (!m_Root || !m_Indirect || RecordOf(head)->nextDuplicate) return false;
  TLeaf* leaf = DescendTo(KeyOf(head));
  const uint32_t pos = PositionIn(leaf, head);
  if (pos == kSlots) return false;
  const uint32_t key = KeyOf(with);
  const TLeaf* before = pos > 0 ? leaf : leaf->prev;
  if (before && KeyOf(before->values[before == leaf ? pos - 1 : before->head.count - 1u]) >= key) return false;
  const TLeaf* after = pos + 1u < leaf->head.count ? leaf : leaf->next;
  if (after && KeyOf(after->values[after == leaf ? pos + 1 : 0]) <= key) return false;
  TRecord* r = RecordOf(with);
  r->lastDuplicate = 0;
  r->nextDuplicate = 0;
  leaf->values[pos] = with;
  if (pos == 0) FixSeparator(&leaf->head);
  return true;
}

void CBTreeEx::RemoveAt(TLeaf* leaf, uint32_t pos, TIterator* hint) {
  if (m_Indirect) {
    TRecord* head = RecordOf(leaf->values[pos]);
    // The next duplicate becomes the head and inherits the end of the chain: from A, B, C,
    // removing A leaves B with lastDuplicate C. If only B follows, both of its links become 0, the
    // mark of a record that stands alone. The key stays the same, so no separator changes.
    if (head->nextDuplicate) {
      TRecord* first = RecordOf(head->nextDuplicate);
      if (head->lastDuplicate == head->nextDuplicate) {
        first->nextDuplicate = 0;
        first->lastDuplicate = 0;
      } else {
        first->lastDuplicate = head->lastDuplicate;
      }
      leaf->values[pos] = head->nextDuplicate;
      if (hint) *hint = TIterator{leaf, pos + 1};
      return;
    }
  }
  std::memmove(leaf->values + pos, leaf->values + pos + 1, (leaf->head.count - pos - 1) * sizeof(uint32_t));
  --leaf->head.count;
  // A root leaf has no parent or neighbours and may stay in place even when empty.
  if (&leaf->head == m_Root) return;

  uint32_t count = leaf->head.count;
  if (count >= 1 && count < kMinFill) {
    TLeaf* prev = leaf->prev;
    TLeaf* next = leaf->next;
    uint32_t l = Fill(prev), r = Fill(next);
    // The left side is the free room in both neighbours. The leaf is dissolved only if all its
    // values fit: with 10 values and room for 4 before and 7 after, 4 go to the end of prev and 6
    // to the front of next. Otherwise it stays below kMinFill.
    if (2 * kMaxFill - (l + r) >= count) {
      uint32_t from = 0;
      if (prev) {
        while (prev->head.count < kMaxFill && from < count) prev->values[prev->head.count++] = leaf->values[from++];
      }
      if (from < count) {
        uint32_t rest = count - from;
        std::memmove(next->values + rest, next->values, next->head.count * sizeof(uint32_t));
        std::memcpy(next->values, leaf->values + from, rest * sizeof(uint32_t));
        next->head.count = static_cast<uint16_t>(next->head.count + rest);
        FixSeparator(&next->head);
      }
      leaf->head.count = 0;
    }
  }
  if (leaf->head.count == 0) {
    if (leaf->prev) leaf->prev->next = leaf->next;
    if (leaf->next) leaf->next->prev = leaf->prev;
    TNode* parent = leaf->head.parent;
    RemoveChild(parent, &leaf->head);
    ReleaseLeaf(leaf);
  } else if (pos == 0) {
    FixSeparator(&leaf->head);
  }
}

// Takes child (an emptied leaf or a merged node) out of node, then rebalances node.
void CBTreeEx::RemoveChild(TNode* node, THead* child) {
  TUnpacked u;
  Load(node, u);
  uint32_t i = IndexOf(node, child);
  // A first child leaves together with the key between it and the second child, which makes the
  // second one first and changes the smallest key of the node. Any other child leaves with the key
  // that names it.
  if (i == 0) u.Remove(0, 0);
  else u.Remove(i - 1, i);
  Store(node, u);
  if (i == 0) FixSeparator(&node->head);
  RebalanceNode(node);
}

void CBTreeEx::RebalanceNode(TNode* node) {
  if (!node->head.parent) {
    // A root with one child left is needless: the child becomes the root and the tree loses a
    // level.
    if (node->head.count == 0) {
      m_Root = node->entries[0].left;
      m_Root->parent = nullptr;
      ReleaseNode(node);
    }
    return;
  }
  uint32_t count = node->head.count;
  if (count >= kMinFill) return;
  TNode* prev = reinterpret_cast<TNode*>(Neighbour(&node->head, false));
  TNode* next = reinterpret_cast<TNode*>(Neighbour(&node->head, true));
  uint32_t l = Fill(prev), r = Fill(next);
  TUnpacked u;
  Load(node, u);
  // Strictly greater, unlike the test for leaves, because a node with count keys has count + 1
  // children to place, each using one entry in a neighbour.
  if (2 * kMaxFill - (l + r) > count) {
    // Hand every child to the neighbours, then drop the node itself.
    uint32_t kids = u.n + 1, from = 0;
    if (prev) {
      TUnpacked pv;
      Load(prev, pv);
      while (pv.n < kMaxFill && from < kids) {
        pv.Insert(pv.n, SmallestUnder(u.kids[from]), pv.n + 1, u.kids[from]);
        ++from;
      }
      Store(prev, pv);
    }
    if (from < kids) {
      TUnpacked nx;
      Load(next, nx);
      // Goes from the last child down, because each one is put at the front: children 4, 3, 2
      // inserted in turn end up as 2, 3, 4.
      for (uint32_t k = kids; k-- > from;) nx.Insert(0, SmallestUnder(nx.kids[0]), 0, u.kids[k]);
      Store(next, nx);
      FixSeparator(&next->head);
    }
    node->head.count = 0;
    // Can repeat this balancing at the parent and so on up to the root. ReleaseNode comes
    // afterwards because it reuses head.parent for the free list.
    RemoveChild(node->head.parent, &node->head);
    ReleaseNode(node);
  } else if (count == 0) {
    // One child left and both neighbours full: borrow one so the node has two again.
    if (prev) {
      TUnpacked pv;
      Load(prev, pv);
      THead* moved = pv.kids[pv.n];
      pv.Remove(pv.n - 1, pv.n);
      Store(prev, pv);
      u.Insert(0, SmallestUnder(u.kids[0]), 0, moved);
      Store(node, u);
      FixSeparator(&node->head);
    } else {
      TUnpacked nx;
      Load(next, nx);
      THead* moved = nx.kids[0];
      nx.Remove(0, 0);
      Store(next, nx);
      u.Insert(u.n, SmallestUnder(moved), u.n + 1, moved);
      Store(node, u);
      FixSeparator(&next->head);
    }
  }
}

bool CBTreeEx::GetFirst(uint32_t& value, TIterator& it) const {
  it = TIterator{};
  if (!m_Root) return false;
  const THead* n = m_Root;
  while (!n->isLeaf) n = Child(reinterpret_cast<const TNode*>(n), 0);
  it.leaf = reinterpret_cast<TLeaf*>(const_cast<THead*>(n));
  return GetNext(value, it);
}

bool CBTreeEx::GetNext(uint32_t& value, TIterator& it) const {
  // index is the position to read next, so a fresh iterator starts at 0 and one set by Find
  // continues after the value found. Only chain heads are returned, not their duplicates.
  while (it.leaf && it.index >= it.leaf->head.count) {
    it.leaf = it.leaf->next;
    it.index = 0;
  }
  if (!it.leaf) return false;
  value = it.leaf->values[it.index++];
  return true;
}

// Without an exact match, ceiling picks the next larger key and otherwise the next smaller: with
// 10 and 20 stored, 15 finds 20 or 10. Either may lie in the neighbouring leaf. 0 means there is
// none.
uint32_t CBTreeEx::Find(uint32_t key, bool ceiling, TIterator* it) const {
  if (!m_Root) return 0;
  TLeaf* leaf = LeafFor(key);
  uint32_t pos = LowerBound(leaf, key);
  bool exact = pos < leaf->head.count && KeyOf(leaf->values[pos]) == key;
  if (!exact) {
    if (ceiling) {
      if (pos >= leaf->head.count) {
        leaf = leaf->next;
        pos = 0;
      }
    } else if (pos > 0) {
      --pos;
    } else {
      leaf = leaf->prev;
      pos = leaf ? leaf->head.count - 1u : 0;
    }
  }
  if (!leaf || pos >= leaf->head.count) return 0;
  if (it) {
    it->leaf = leaf;
    it->index = pos + 1;
  }
  return leaf->values[pos];
}

// The caller owns the result. Values are copied as they are, so with records both trees refer to
// the same ones and share their duplicate links. If no region could be made, the copy is an empty
// tree.
CBTreeEx* CBTreeEx::Copy() const {
  CBTreeEx* copy = new CBTreeEx;
  copy->Initialize(m_RegionSize);
  copy->m_Indirect = m_Indirect;
  if (!copy->m_RegionBase || !m_RegionBase) return copy;
  std::memcpy(copy->m_RegionBase, m_RegionBase, m_Used);
  copy->m_Used = m_Used;
  char* from = m_RegionBase;
  char* to = copy->m_RegionBase;
  uint32_t used = m_Used;
  // Moves a pointer into the old region to the same offset in the new one; null and anything
  // outside pass through unchanged.
  auto rebase = [from, to, used](auto* p) {
    using T = decltype(p);
    char* c = reinterpret_cast<char*>(p);
    return (c >= from && c < from + used) ? reinterpret_cast<T>(to + (c - from)) : p;
  };
  copy->m_Root = rebase(m_Root);
  copy->m_FreeNodes = rebase(m_FreeNodes);
  copy->m_FreeLeaves = rebase(m_FreeLeaves);
  // Blocks lie end to end from the start of the region, so the size of each leads to the next.
  // Free blocks are adjusted as well, which keeps both free lists usable in the copy.
  for (uint32_t off = 0; off < used;) {
    THead* h = reinterpret_cast<THead*>(to + off);
    h->parent = rebase(h->parent);
    if (h->isLeaf) {
      TLeaf* leaf = reinterpret_cast<TLeaf*>(h);
      leaf->prev = rebase(leaf->prev);
      leaf->next = rebase(leaf->next);
      off += sizeof(TLeaf);
    } else {
      TNode* node = reinterpret_cast<TNode*>(h);
      for (auto& e : node->entries) {
        e.left = rebase(e.left);
        e.right = rebase(e.right);
      }
      off += sizeof(TNode);
    }
  }
  return copy;
}

}  // namespace gnx
