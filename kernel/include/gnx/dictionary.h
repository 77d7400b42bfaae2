// CAnyDictionary and CDictionary<T>: collections of objects by string key.
//
// A hash table whose buckets are persistent references to chains of nodes (CNode,
// gnx/dictionary_node.h); each node is its key and refers to its value. A bucket is
// the sum of the key's UTF-16 units (upper-cased when keys ignore case) modulo the
// bucket count; new nodes go in front of their chain, so within a bucket the newest
// entry is found first. Keys compare exactly (the default) or without regard to case;
// a multiset (the default) keeps every entry appended, otherwise appending an existing
// key replaces its value.
//
// The dictionary has no buckets until Resize or its first append (1024 buckets). It
// stores only its bucket references; the nodes are objects of their own:
//   u32 bucket count, u32 entry count, u8 case flag, u8 multiset flag,
//   u32 reference count n (= bucket count), n persistent references.
//
// Every operation holds a counted pointer to the dictionary while it runs; every
// changing operation runs inside a change guard on it. A chain walk ends at a node it
// has passed before, and an iteration hands out no more values than there are
// entries, so a damaged stored chain cannot loop.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/boolean.h"
#include "gnx/collection.h"
#include "gnx/dictionary_node.h"
#include "gnx/factory.h"
#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CAnyDictionary : public CAnyCollection {
 public:
  static constexpr uint32_t kDefaultBuckets = 1024;

  // Both flags true, no buckets.
  CAnyDictionary();
  // A dictionary that is not persistent releases and deletes its nodes; a persistent
  // one leaves them to the database.
  ~CAnyDictionary() override;
  CAnyDictionary(const CAnyDictionary&) = delete;
  CAnyDictionary& operator=(const CAnyDictionary&) = delete;

  bool ObjectToBuffer(CStream* stream) override;
  // Rejects (false) a header or bucket references that are not all there, a reference
  // count other than the bucket count, and entries without buckets. Loads no node.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Message 30001: a typed dictionary answers the class identifier of CAnyDictionary.
  bool DoMessage(CMessage* message) override;
  // "Dictionary of Object", true.
  bool ToString(CString& text, const char16_t* format) override;

  uint32_t GetCount() const override { return m_Count; }
  // Every node released and deleted; the buckets stay, empty.
  void Clear() override;
  bool IsEmpty() override { return m_Count == 0; }
  // Whether some node's value is the object.
  bool IsExist(CAnyObject* object) override;
  // Positions the iterator (bucket, node, key) at the first node whose value is the
  // object, buckets in order and each chain from its head.
  bool DoFind(TIterator& iterator, CAnyObject* object) override;
  // Removes the node that DoFind reaches; nothing when no value is the object.
  void DoRemove(CAnyObject* object) override;
  // Iteration over the nodes that have a value, bucket by bucket, each chain from its
  // head; at the end null, with the iterator reset. No backward iteration: DoFindLast
  // and DoFindPrev answer null.
  CAnyObject* DoFindFirst(TIterator& iterator) override;
  CAnyObject* DoFindLast(TIterator& iterator) override;
  CAnyObject* DoFindNext(TIterator& iterator) override;
  CAnyObject* DoFindPrev(TIterator& iterator) override;
  void CommitCollection(uint16_t baseID) override;

  // --- slots of the dictionary ---
  virtual bool IsExist(const CString& key);
  // A copy of the key of the first node whose value is the object; empty when none.
  virtual CString DoGetKey(CAnyObject* object);
  // The value of the newest entry of the key, resolved with the dictionary's factory
  // and creation allowed; null when absent.
  virtual CAnyObject* DoGetInstance(const CString& key) const;
  using CAnyCollection::DoAppend;
  virtual CAnyObject* DoAppend(const CString& key, CAnyObject* object);
  using CAnyCollection::DoDelete;
  // Removes the newest entry of the key; nothing when absent.
  virtual void DoDelete(const CString& key);
  using CAnyCollection::DoGetInstance;

  // The flag values themselves; callers change them with SetValue (under the value's
  // change guard). Existing entries do not move when the case flag changes, so it is
  // set before the first entry is added.
  CBoolean* GetCaseSensitive() { return &m_CaseSensitive; }
  CBoolean* GetMultySet() { return &m_MultySet; }

  // Only while there are no entries: buckets empty buckets. Ignored otherwise.
  void Resize(uint32_t buckets);
  uint32_t GetSize() const { return m_Size; }
  // The bucket a key falls in. REQUIRES: GetSize() > 0.
  uint32_t GetBucket(const CString& key) const;

  GNX_MEMBERS(CAnyDictionary);

 private:
  class TChainGuard;

  CRef<CNode>& Bucket(uint32_t index) const;
  // The node ref names when the walk guarded by guard may follow it; else null.
  static CNode* Follow(CRef<CNode>& ref, TChainGuard& guard);
  // The node a reference names, resolved with the node factory; null when empty.
  static CNode* NodeOf(CRef<CNode>& ref);
  bool KeysEqual(const CNode* node, const CString& key) const;
  // Unlinks node (prev its predecessor in bucket, null for the head) and deletes it;
  // both pointers are emptied.
  void DeleteNode(uint32_t bucket, CPtr<CNode>& prev, CPtr<CNode>& node);
  // Every node released and deleted, buckets emptied, count 0.
  void ReleaseNodes();
  // The first node after (bucket, node) that has a value; false when none.
  bool NextWithValue(uint32_t& bucket, CPtr<CNode>& node);
  static void ResetIterator(TIterator& iterator);
  // Destroys every bucket reference and empties the bucket buffer.
  void DestroyBuckets();

  uint32_t m_Size = 0;
  uint32_t m_Count = 0;
  CBoolean m_CaseSensitive{true};
  CBoolean m_MultySet{true};
  CMemoryBuffer<CRef<CNode>> m_Nodes;
};

// A typed dictionary: its factory makes a T for a node whose value is empty, and the
// new T stays in the dictionary. Stored and read exactly as CAnyDictionary.
template <class T>
class CDictionary : public CAnyDictionary {
 public:
  CDictionary() = default;
  ~CDictionary() override = default;

  T* GetAt(const CString& key) const { return static_cast<T*>(DoGetInstance(key)); }
  T* Append(const CString& key, T* object) { return static_cast<T*>(DoAppend(key, object)); }
  void Delete(const CString& key) { DoDelete(key); }

 protected:
  CAnyFactory* DoGetFactory() const override { return &m_Factory; }

 private:
  mutable CFactory<T> m_Factory;
};

}  // namespace gnx
