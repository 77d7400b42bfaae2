/*
 * Keeps objects under string keys in a hash table whose buckets are references to singly linked
 * chains of nodes; a node is its own key and refers to its value and to the next node. Calls by
 * key hash to one bucket and walk its chain, while searches by value and iteration go through the
 * buckets in order. Walks step with Follow and a TChainGuard, so a chain that leads back on itself
 * still ends. New nodes go to the front of a chain; DeleteNode unlinks one and ReleaseNodes all.
 * Hashing divides by m_Size, so buckets must exist first.
 */
#include "gnx/dictionary.h"

#include <typeinfo>

#include "gnx/class_query.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"

namespace gnx {

namespace {

constexpr uint32_t kBucketSize = 8;     // one persistent reference
// 4 + 4 + 1 + 1 + 4 = 14 bytes; the last word is the number of references that follow.
constexpr uint32_t kHeaderSize = 14;    // size, count, two flags, reference count

// What a reference names, as one number: identifiers and pointer forms stay apart.
uint64_t KeyOf(const CAbstractRef& ref) {
  // Identifier in bits 0 to 31, base in 32 to 47, pointer form in bit 48: identifier 5 in base 2
  // gives 0x200000005.
  CObjectID id = ref.GetObjectID();
  return uint64_t(id.GetLow32()) | uint64_t(id.GetBaseID()) << 32 |
         (ref.IsPointerForm() ? uint64_t(1) << 48 : 0);
}

}  // namespace

// Brent's cycle detection over the references a walk follows: a node named a second
// time ends the walk within about twice the cycle's length. The references'
// identifiers are compared, not the instances, so a node read again after it was
// freed is still recognised.
class CAnyDictionary::TChainGuard {
 public:
  // False when the walk should not follow ref: it is empty or names a node already
  // passed.
  bool Pass(const CAbstractRef& ref) {
    if (!ref.IsExist()) return false;
    uint64_t key = KeyOf(ref);
    if (m_Started && key == m_Saved) return false;
    // The saved key moves forward after 1, 2, 4 and so on steps, until it lies inside the loop and
    // the stretch covers the loop's length. For A, B, C, B: A is saved, B replaces it with m_Power
    // 2, C passes, and the second B equals the saved key and ends the walk.
    if (!m_Started || m_Length == m_Power) {
      m_Saved = key;
      if (m_Started) m_Power *= 2;
      m_Length = 0;
      m_Started = true;
    }
    ++m_Length;
    return true;
  }

 private:
  uint64_t m_Saved = 0;
  // Steps allowed before m_Saved is replaced, counted by m_Length.
  uint64_t m_Power = 1;
  uint64_t m_Length = 0;
  // Keeps the initial 0 in m_Saved from being compared as if it were a key.
  bool m_Started = false;
};

CNode* CAnyDictionary::Follow(CRef<CNode>& ref, TChainGuard& guard) {
  // The end of a chain and a repeated node both give null, so callers need only one loop test.
  return guard.Pass(ref) ? NodeOf(ref) : nullptr;
}

CAnyDictionary::CAnyDictionary() = default;

// No counted pointer to the dictionary here: its count may already be 0.
CAnyDictionary::~CAnyDictionary() {
  // The nodes of a persistent dictionary stay as they are; only the references in memory are
  // destroyed.
  if (!IsPersistent()) ReleaseNodes();
  DestroyBuckets();
}

// The index is not checked; callers keep it below the number of buckets.
CRef<CNode>& CAnyDictionary::Bucket(uint32_t index) const {
  auto& nodes = const_cast<CMemoryBuffer<CRef<CNode>>&>(m_Nodes);
  return nodes.GetBuffer()[index];
}

CNode* CAnyDictionary::NodeOf(CRef<CNode>& ref) {
  if (!ref.IsExist()) return nullptr;
  CFactory<CNode> factory;
  return static_cast<CNode*>(ref.DoGetInstance(&factory, false));
}

uint32_t CAnyDictionary::GetBucket(const CString& key) const {
  // Adds up the key's characters. With 10 buckets "ab" gives 97 + 98 = 195, bucket 5; ignoring
  // case it is 65 + 66 = 131, bucket 1. The case flag therefore has to stay the same while there
  // are entries, or their keys would be looked for in other buckets. KeysEqual uses the same flag.
  uint32_t sum = 0;
  bool exact = m_CaseSensitive.GetValue();
  for (const char16_t* p = key.GetBuffer(); *p; ++p) sum += exact ? *p : CString::Upper(*p);
  return sum % m_Size;
}

bool CAnyDictionary::KeysEqual(const CNode* node, const CString& key) const {
  return node->IsEqual(key, m_CaseSensitive.GetValue());
}

void CAnyDictionary::DestroyBuckets() {
  // Ends the references without unlinking any chain and leaves m_Size as it is, so a caller that
  // goes on using the table must set it.
  for (uint32_t b = 0; b < m_Nodes.GetCount(); ++b) Bucket(b).~CRef<CNode>();
  bool was = m_Nodes.SetAsNotSerializable(true);
  m_Nodes.Clear();
  m_Nodes.SetAsNotSerializable(was);
}

void CAnyDictionary::ResetIterator(TIterator& iterator) {
  iterator.m_Position = 0;
  iterator.m_Size = 0;
  iterator.m_Reserved = 0;
  iterator.m_Key = nullptr;
}

// --- stored form ---

bool CAnyDictionary::ObjectToBuffer(CStream* stream) {
  stream->WriteU32(m_Size);
  stream->WriteU32(m_Count);
  stream->WriteU8(m_CaseSensitive.GetValue() ? 1 : 0);
  stream->WriteU8(m_MultySet.GetValue() ? 1 : 0);
  uint32_t n = m_Nodes.GetCount();
  stream->WriteU32(n);
  uint16_t base = GetBaseID();
  if (base > 0 && n != 0) m_Nodes.UpdateBaseID(base);
  m_Nodes.UpdateOwnerFlags(stream);
  for (uint32_t b = 0; b < n; ++b) Bucket(b).ObjectToBuffer(stream);
  return CAnyCollection::ObjectToBuffer(stream);
}

bool CAnyDictionary::ObjectFromBuffer(CStream* stream) {
  // One check covers the whole header, so the five reads below need no tests of their own.
  if (stream->IsUnderflow() || !stream->Expect(kHeaderSize)) return false;
  uint32_t size = 0, count = 0, n = 0;
  uint8_t caseSensitive = 0, multySet = 0;
  stream->ReadU32(size);
  stream->ReadU32(count);
  stream->ReadU8(caseSensitive);
  stream->ReadU8(multySet);
  stream->ReadU32(n);
  // The bucket count is stored twice and must agree, and entries without buckets are refused. The
  // dictionary is still unchanged at this point.
  if (n != size || (size == 0 && count != 0)) return false;
  // Multiplied in 64 bits: 0x20000000 buckets would come to 0 bytes in 32 and pass with nothing
  // behind them.
  if (!stream->Expect(uint64_t(n) * kBucketSize)) return false;

  bool was = m_Nodes.SetAsNotSerializable(true);
  // Buckets past the new size are destroyed before their bytes go; the others are read over in
  // place.
  for (uint32_t b = n; b < m_Nodes.GetCount(); ++b) Bucket(b).~CRef<CNode>();
  m_Nodes.Resize(n * kBucketSize, true);
  m_Size = size;
  m_Count = count;
  // Loading is no change: the flags are taken without their change guard.
  bool wasCase = m_CaseSensitive.SetAsNotSerializable(true);
  bool wasMulty = m_MultySet.SetAsNotSerializable(true);
  m_CaseSensitive.SetValue(caseSensitive != 0);
  m_MultySet.SetValue(multySet != 0);
  m_CaseSensitive.SetAsNotSerializable(wasCase);
  m_MultySet.SetAsNotSerializable(wasMulty);
  bool ok = true;
  for (uint32_t b = 0; b < n && ok; ++b) ok = Bucket(b).ObjectFromBuffer(stream);
  m_Nodes.SetAsNotSerializable(was);
  return ok && CAnyCollection::ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

// With 10 buckets, 14 + 80 = 94 bytes. The nodes are not counted, as only references to them are
// written.
uint32_t CAnyDictionary::GetPreferredSize() { return kHeaderSize + m_Nodes.GetCount() * kBucketSize; }

bool CAnyDictionary::DoMessage(CMessage* message) {
  if (message && message->GetCode() == kClassQueryMessage) {
    // A plain CAnyDictionary gives no answer; objects of derived classes get this class's
    // identifier.
    if (typeid(*this) == typeid(CAnyDictionary)) return false;
    message->SetResult(ClassObjectIDByName(u"CAnyDictionary"));
    return true;
  }
  return CAnyCollection::DoMessage(message);
}

bool CAnyDictionary::ToString(CString& text, const char16_t*) {
  text = u"Dictionary of Object";
  return true;
}

// --- flags and buckets ---

void CAnyDictionary::Resize(uint32_t buckets) {
  // Nothing is rehashed, so the bucket count can change only while there are no entries. The limit
  // keeps buckets * 8 within 32 bits: 536870911 is the largest count accepted.
  if (m_Count != 0 || buckets > UINT32_MAX / kBucketSize) return;
  CPtr<CAnyDictionary> self(this);
  CModificator guard(this);
  DestroyBuckets();
  m_Nodes.Resize(buckets * kBucketSize, true);
  m_Size = m_Nodes.GetCount() == buckets ? buckets : 0;  // no buckets when no memory
}

// --- by key ---

CAnyObject* CAnyDictionary::DoAppend(const CString& key, CAnyObject* object) {
  CPtr<CAnyDictionary> self(this);
  CPtr<CAnyObject> hold(object);
  CModificator guard(this);
  if (m_Size == 0) Resize(kDefaultBuckets);
  if (m_Size == 0) return nullptr;  // Resize refused: entries without buckets
  uint32_t b = GetBucket(key);
  // Without the multiple-key flag an existing key gets the new value and the count stays. With it
  // a second node is added in front, so lookups by key find the newest entry first.
  if (!m_MultySet.GetValue()) {
    TChainGuard chain;
    CPtr<CNode> node(Follow(Bucket(b), chain));
    for (; node; node = Follow(node->GetNext(), chain)) {
      if (KeysEqual(node, key)) {
        node->GetInstance().DoSetInstance(object);
        return object;
      }
    }
  }
  CPtr<CNode> fresh(new CNode);
  fresh->SetBuffer(key);
  // The new node takes hold of the old chain before the bucket lets go of it; in the other order
  // nothing in the table would refer to the old first node.
  fresh->GetNext().DoSetInstance(NodeOf(Bucket(b)));
  fresh->GetInstance().DoSetInstance(object);
  Bucket(b).DoSetInstance(fresh);
  ++m_Count;
  return object;
}

// Null can mean a missing key or an entry with no value; IsExist by key tells them apart.
CAnyObject* CAnyDictionary::DoGetInstance(const CString& key) const {
  if (m_Size == 0 || m_Count == 0) return nullptr;
  CPtr<CAnyDictionary> self(const_cast<CAnyDictionary*>(this));
  TChainGuard chain;
  CPtr<CNode> node(Follow(Bucket(GetBucket(key)), chain));
  for (; node; node = Follow(node->GetNext(), chain)) {
    if (KeysEqual(node, key)) return node->GetInstance().DoGetInstance(DoGetFactory(), true);
  }
  return nullptr;
}

bool CAnyDictionary::IsExist(const CString& key) {
  if (m_Count == 0 || m_Size == 0) return false;
  CPtr<CAnyDictionary> self(this);
  TChainGuard chain;
  CPtr<CNode> node(Follow(Bucket(GetBucket(key)), chain));
  for (; node; node = Follow(node->GetNext(), chain)) {
    if (KeysEqual(node, key)) return true;
  }
  return false;
}

void CAnyDictionary::DoDelete(const CString& key) {
  if (m_Size == 0) return;
  CPtr<CAnyDictionary> self(this);
  CModificator guard(this);
  uint32_t b = GetBucket(key);
  // Trails one node behind the walk. Still null at the first node, it tells DeleteNode to relink
  // the bucket itself.
  CPtr<CNode> prev;
  TChainGuard chain;
  CPtr<CNode> node(Follow(Bucket(b), chain));
  for (; node; node = Follow(node->GetNext(), chain)) {
    if (KeysEqual(node, key)) {
      DeleteNode(b, prev, node);
      return;
    }
    prev = node.Get();
  }
}

void CAnyDictionary::DeleteNode(uint32_t bucket, CPtr<CNode>& prev, CPtr<CNode>& node) {
  // Held here so that the rest of the chain survives the relinking. For A, B, C without B: A is
  // linked to C, B's own link is emptied, and only then is B removed.
  CPtr<CNode> next(NodeOf(node->GetNext()));
  // The test keeps a count that is already 0 from wrapping.
  if (m_Count > 0) --m_Count;
  if (prev) prev->GetNext().DoSetInstance(next);
  else Bucket(bucket).DoSetInstance(next);
  prev = nullptr;
  node->GetNext().DoSetInstance(nullptr);
  node.Remove();  // deletes the node unless someone else still holds it
}

void CAnyDictionary::ReleaseNodes() {
  for (uint32_t b = 0; b < m_Size; ++b) {
    TChainGuard chain;
    CPtr<CNode> node(Follow(Bucket(b), chain));
    Bucket(b).DoSetInstance(nullptr);
    while (node) {
      // The next node is taken before the link to it is cut. Each node is removed with its link
      // empty, so its removal does not reach into the rest of the chain.
      CPtr<CNode> next(Follow(node->GetNext(), chain));
      node->GetNext().DoSetInstance(nullptr);
      node.Remove();
      node = next.Get();
    }
  }
  m_Count = 0;
}

void CAnyDictionary::Clear() {
  CPtr<CAnyDictionary> self(this);
  CModificator guard(this);
  ReleaseNodes();
}

// --- by value ---

bool CAnyDictionary::DoFind(TIterator& iterator, CAnyObject* object) {
  // On success m_Position is the bucket and m_Key holds the node itself; on failure the iterator
  // stays reset.
  ResetIterator(iterator);
  if (m_Count == 0) return false;
  CPtr<CAnyDictionary> self(this);
  TChainGuard chain;  // one walk over every bucket: valid chains share no node
  for (uint32_t b = 0; b < m_Size; ++b) {
    for (CPtr<CNode> node(Follow(Bucket(b), chain)); node; node = Follow(node->GetNext(), chain)) {
      if (node->GetInstance().IsEqual(object)) {
        iterator.m_Position = b;
        iterator.m_Key = node.Get();
        return true;
      }
    }
  }
  return false;
}

bool CAnyDictionary::IsExist(CAnyObject* object) {
  TIterator it;
  return DoFind(it, object);
}

// A node is its own key string, so the key is copied from the node found. An object that is not
// found gives an empty string, as an entry under an empty key would.
CString CAnyDictionary::DoGetKey(CAnyObject* object) {
  TIterator it;
  if (!DoFind(it, object)) return CString();
  return CString(static_cast<const CString*>(it.m_Key.Get()));
}

void CAnyDictionary::DoRemove(CAnyObject* object) {
  CPtr<CAnyDictionary> self(this);
  CPtr<CAnyObject> hold(object);
  CModificator guard(this);
  TIterator it;
  if (!DoFind(it, object)) return;
  // The search gives the node but not the one before it, which unlinking needs, so the bucket is
  // walked a second time up to this address.
  const CString* found = it.m_Key.Get();
  uint32_t bucket = it.m_Position;
  it.m_Key = nullptr;  // the node goes: the iterator must not keep it alive
  CPtr<CNode> prev;
  TChainGuard chain;
  for (CPtr<CNode> node(Follow(Bucket(bucket), chain)); node; node = Follow(node->GetNext(), chain)) {
    if (node.Get() == found) {
      DeleteNode(bucket, prev, node);
      return;
    }
    prev = node.Get();
  }
}

// --- iteration ---

bool CAnyDictionary::NextWithValue(uint32_t& bucket, CPtr<CNode>& node) {
  TChainGuard chain;
  // With a node the search goes on behind it; without one it starts at the head of the bucket,
  // which must then be below m_Size because it is read before the loop tests it. Nodes with empty
  // values are passed over.
  CPtr<CNode> at(node ? Follow(node->GetNext(), chain) : Follow(Bucket(bucket), chain));
  while (bucket < m_Size) {
    for (; at; at = Follow(at->GetNext(), chain)) {
      if (at->GetInstance().IsExist()) {
        node = at;
        return true;
      }
    }
    if (++bucket < m_Size) at = Follow(Bucket(bucket), chain);
  }
  return false;
}

CAnyObject* CAnyDictionary::DoFindFirst(TIterator& iterator) {
  ResetIterator(iterator);
  // A reset iterator has no node and position 0, which makes DoFindNext start at the first bucket.
  return DoFindNext(iterator);
}

// The iterator's second word counts the values handed out: never more than there are
// entries, so even a damaged chain that leads back to an earlier node ends.
CAnyObject* CAnyDictionary::DoFindNext(TIterator& iterator) {
  if (m_Size == 0 || m_Count == 0 || iterator.m_Position >= m_Size || iterator.m_Size >= m_Count) {
    // After the end the iterator is as new, so one more call would start again at the first value.
    ResetIterator(iterator);
    return nullptr;
  }
  CPtr<CAnyDictionary> self(this);
  uint32_t bucket = iterator.m_Position;
  CPtr<CNode> node(static_cast<CNode*>(iterator.m_Key.Get()));
  if (!NextWithValue(bucket, node)) {
    ResetIterator(iterator);
    return nullptr;
  }
  iterator.m_Position = bucket;
  iterator.m_Key = node.Get();
  ++iterator.m_Size;
  return node->GetInstance().DoGetInstance(DoGetFactory(), true);
}

CAnyObject* CAnyDictionary::DoFindLast(TIterator& iterator) {
  iterator.m_Position = m_Size == 0 ? 0 : m_Size - 1;
  return DoFindPrev(iterator);
}

CAnyObject* CAnyDictionary::DoFindPrev(TIterator&) { return nullptr; }

void CAnyDictionary::CommitCollection(uint16_t baseID) {
  CPtr<CAnyDictionary> self(this);
  // The bucket references are committed before the dictionary, whose stored form contains them.
  for (uint32_t b = 0; b < m_Nodes.GetCount(); ++b) Bucket(b).CommitObject(baseID);
  CommitObject(baseID, false);
}

GNX_MEMBER_TABLE(CAnyDictionary) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CAnyDictionary, m_Size), GNX_MEMBER(CAnyDictionary, m_Count),
      GNX_MEMBER(CAnyDictionary, m_CaseSensitive), GNX_MEMBER(CAnyDictionary, m_MultySet),
      GNX_MEMBER(CAnyDictionary, m_Nodes)};
  // Must equal the number of entries listed above.
  return {kMembers, 5};
}

}  // namespace gnx
