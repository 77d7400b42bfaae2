/*
 * Checks a dictionary that keeps string keys and their values as chains of nodes in buckets, from
 * the first append to storing, loading and damaged input. A new entry goes to the front of its
 * bucket's chain, which decides both what a repeated key finds and the order of iteration. The
 * case flag affects the bucket of a key, and the multiset flag decides whether a repeated key adds
 * an entry or replaces one. In stored form a bucket is a reference to its first node; nodes and
 * values are read from m_Store only when a lookup needs them.
 */
#include "gnx/dictionary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "gnx/class_query.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using testing::BytesOf;
using testing::TElement;

class DictionaryTest : public testing::ContainerTest {
 protected:
  // The stored form's 14-byte header.
  static std::vector<uint8_t> Header(uint32_t size, uint32_t count, uint8_t caseSensitive, uint8_t multySet,
                                     uint32_t n) {
    // Numbers go low byte first: 4 + 4 + 1 + 1 + 4 = 14 bytes. A good form holds the bucket count
    // twice, as size and as n; they are separate parameters so that a test can make them disagree.
    std::vector<uint8_t> out;
    for (uint32_t v : {size, count})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.push_back(caseSensitive);
    out.push_back(multySet);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return out;
  }
  static void AppendRef(std::vector<uint8_t>& out, uint16_t page, uint16_t block, uint16_t base, uint16_t flags) {
    for (uint16_t v : {page, block, base, flags}) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
};

TEST_F(DictionaryTest, NewDictionaryIsEmptyUntilTheFirstAppend) {
  auto* d = new CAnyDictionary;
  CAnyDomain::TIterator it;
  EXPECT_EQ(d->GetCount(), 0u);
  EXPECT_TRUE(d->IsEmpty());
  EXPECT_EQ(d->GetSize(), 0u);
  EXPECT_EQ(d->DoGetInstance(CString(u"x")), nullptr);
  EXPECT_FALSE(d->IsExist(CString(u"x")));
  EXPECT_EQ(d->DoFindFirst(it), nullptr);
  d->DoDelete(CString(u"x"));
  EXPECT_EQ(d->GetPreferredSize(), 14u);
  CString text;
  EXPECT_TRUE(d->ToString(text, nullptr));
  EXPECT_TRUE(text.IsEqual(u"Dictionary of Object", true));

  auto* a = new TElement;
  EXPECT_EQ(d->DoAppend(CString(u"k"), a), a);
  EXPECT_EQ(d->GetSize(), 1024u);
  EXPECT_EQ(d->GetCount(), 1u);
  EXPECT_EQ(d->DoGetInstance(CString(u"k")), a);
  EXPECT_EQ(a->GetPtrCount(), 1);
  delete d;
  EXPECT_EQ(a->GetPtrCount(), 0);  // the nodes went with the dictionary
  delete a;
}

TEST_F(DictionaryTest, ResizeOnlyWhileEmpty) {
  auto* d = new CAnyDictionary;
  auto* a = new TElement;
  d->Resize(16);
  EXPECT_EQ(d->GetSize(), 16u);
  d->DoAppend(CString(u"k"), a);
  EXPECT_EQ(d->GetSize(), 16u);
  // Ignored, since the bucket of a key depends on the number of buckets. The entry k (107) sits in
  // bucket 11 of 16 but would be looked for in bucket 43 of 64.
  d->Resize(64);
  EXPECT_EQ(d->GetSize(), 16u);
  EXPECT_EQ(d->DoGetInstance(CString(u"k")), a);
  delete d;
  delete a;
}

// Which value a key finds, for the case and multiset flags.
TEST_F(DictionaryTest, CaseAndMultisetRules) {
  struct TCase {
    bool caseSensitive;
    bool multySet;
    std::vector<std::u16string> keys;  // appended in order, with values 0, 1, 2 ...
    std::u16string probe;
    int expected;  // the value found, -1 for none
    uint32_t count;
  };
  // With the multiset flag a repeated key adds an entry and the newest is found; without it the
  // new value replaces the old one. For AB, BA, AB the third append changes the first entry, so
  // two remain and AB finds value 2.
  const TCase cases[] = {
      {true, true, {u"Name", u"name"}, u"Name", 0, 2},
      {true, true, {u"Name", u"name"}, u"name", 1, 2},
      {true, true, {u"Name", u"name"}, u"NAME", -1, 2},
      {false, true, {u"Name", u"name"}, u"NAME", 1, 2},  // one bucket, the newer first
      {false, true, {u"Name", u"name"}, u"Name", 1, 2},
      {true, true, {u"K", u"K"}, u"K", 1, 2},
      {true, false, {u"K", u"K"}, u"K", 1, 1},
      {true, false, {u"AB", u"BA", u"AB"}, u"AB", 2, 2},  // replaced behind a newer key
      {true, false, {u"AB", u"BA", u"AB"}, u"BA", 1, 2},
      {false, false, {u"Name", u"NAME"}, u"name", 1, 1},
  };
  std::vector<TElement*> values = {new TElement, new TElement, new TElement};
  for (const TCase& c : cases) {
    auto* d = new CAnyDictionary;
    // Both flags are set before the first key goes in. The case flag takes part in choosing the
    // bucket, so an entry made under the other setting could sit where lookups no longer search.
    d->GetCaseSensitive()->SetValue(c.caseSensitive);
    d->GetMultySet()->SetValue(c.multySet);
    for (size_t i = 0; i < c.keys.size(); ++i) d->DoAppend(CString(c.keys[i].c_str()), values[i]);
    CAnyObject* found = d->DoGetInstance(CString(c.probe.c_str()));
    EXPECT_EQ(found, c.expected < 0 ? nullptr : values[c.expected]) << static_cast<int>(&c - cases);
    EXPECT_EQ(d->GetCount(), c.count) << static_cast<int>(&c - cases);
    delete d;
  }
  CAnyDictionary d;
  d.Resize(1024);
  EXPECT_NE(d.GetBucket(CString(u"Name")), d.GetBucket(CString(u"name")));
  d.GetCaseSensitive()->SetValue(false);
  EXPECT_EQ(d.GetBucket(CString(u"Name")), d.GetBucket(CString(u"name")));
  EXPECT_EQ(d.GetBucket(CString(u"")), 0u);
  for (TElement* v : values) delete v;
}

TEST_F(DictionaryTest, DeleteTakesTheNewestEntryOfAKey) {
  auto* d = new CAnyDictionary;
  auto* first = new TElement;
  auto* second = new TElement;
  auto* other = new TElement;
  d->DoAppend(CString(u"K"), first);
  d->DoAppend(CString(u"AB"), other);
  d->DoAppend(CString(u"K"), second);
  d->DoAppend(CString(u"BA"), other);  // same bucket as AB
  // Uncovers the older entry of K instead of removing the key as a whole; that would take a second
  // delete.
  d->DoDelete(CString(u"K"));
  EXPECT_EQ(d->DoGetInstance(CString(u"K")), first);
  EXPECT_EQ(second->GetPtrCount(), 0);
  // The bucket alone does not identify the entry, so the delete has to compare keys and unlink
  // only the matching node.
  d->DoDelete(CString(u"BA"));
  EXPECT_TRUE(d->IsExist(CString(u"AB")));
  EXPECT_FALSE(d->IsExist(CString(u"BA")));
  d->DoDelete(CString(u"missing"));
  EXPECT_EQ(d->GetCount(), 2u);
  d->Clear();
  EXPECT_EQ(d->GetCount(), 0u);
  EXPECT_EQ(d->GetSize(), 1024u);  // the buckets stay
  EXPECT_EQ(first->GetPtrCount(), 0);
  EXPECT_EQ(other->GetPtrCount(), 0);
  EXPECT_EQ(d->DoGetInstance(CString(u"K")), nullptr);
  delete d;
  delete first;
  delete second;
  delete other;
}

TEST_F(DictionaryTest, IterationReachesEveryValueOnceNewestFirstInABucket) {
  auto* d = new CAnyDictionary;
  d->Resize(8);
  std::vector<TElement*> values = {new TElement, new TElement, new TElement, new TElement};
  // "A" (65) and "I" (73) fall in bucket 1, "B" in 2, "C" in 3; "H" (72) in 0 has no value.
  d->DoAppend(CString(u"C"), values[0]);
  d->DoAppend(CString(u"A"), values[1]);
  d->DoAppend(CString(u"H"), nullptr);
  d->DoAppend(CString(u"I"), values[2]);
  d->DoAppend(CString(u"B"), values[3]);
  CAnyDomain::TIterator it;
  std::vector<CAnyObject*> seen;
  std::vector<std::u16string> keys;
  for (CAnyObject* o = d->DoFindFirst(it); o; o = d->DoFindNext(it)) {
    seen.push_back(o);
    keys.push_back(it.m_Key->GetBuffer());
  }
  EXPECT_EQ(seen, (std::vector<CAnyObject*>{values[2], values[1], values[3], values[0]}));
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"I", u"A", u"B", u"C"}));
  EXPECT_EQ(it.m_Position, 0u);  // reset at the end
  EXPECT_EQ(it.m_Key.Get(), nullptr);
  EXPECT_EQ(d->DoFindLast(it), nullptr);
  EXPECT_EQ(d->DoFindPrev(it), nullptr);
  d->Clear();
  delete d;
  for (TElement* v : values) delete v;
}

TEST_F(DictionaryTest, SearchAndRemoveByValue) {
  auto* d = new CAnyDictionary;
  auto* v1 = new TElement;
  auto* v2 = new TElement;
  auto* stranger = new TElement;
  d->DoAppend(CString(u"K"), v1);
  d->DoAppend(CString(u"K"), v2);
  EXPECT_TRUE(d->IsExist(v1));
  EXPECT_FALSE(d->IsExist(stranger));
  EXPECT_TRUE(d->DoGetKey(v1).IsEqual(u"K", true));
  EXPECT_TRUE(d->DoGetKey(stranger).IsEmpty());
  CAnyDomain::TIterator it;
  ASSERT_TRUE(d->DoFind(it, v1));
  EXPECT_EQ(it.m_Position, d->GetBucket(CString(u"K")));
  EXPECT_TRUE(it.m_Key->IsEqual(u"K", true));
  // The iterator's m_Key still refers to the node that is about to be removed, so the iterator
  // lets go of it first.
  it = CAnyDomain::TIterator();
  // Removal by value takes the very node that holds it, not the newest of its key.
  d->DoRemove(v1);
  EXPECT_EQ(d->GetCount(), 1u);
  EXPECT_EQ(d->DoGetInstance(CString(u"K")), v2);
  EXPECT_EQ(v1->GetPtrCount(), 0);
  d->DoRemove(stranger);
  EXPECT_EQ(d->GetCount(), 1u);
  delete d;
  delete v1;
  delete v2;
  delete stranger;
}

TEST_F(DictionaryTest, EmptyValuesAreCreatedOnlyByTypedDictionaries) {
  auto* typed = new CDictionary<TElement>;
  typed->DoAppend(CString(u"k"), nullptr);
  // The lookup has to hand out an object, so the typed dictionary creates a TElement for the empty
  // value and keeps it in the entry. The untyped one below has no class to create and raises.
  TElement* made = typed->GetAt(CString(u"k"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(typed->GetAt(CString(u"k")), made);  // it stays
  CAnyDomain::TIterator it;
  EXPECT_EQ(typed->DoFindFirst(it), made);
  it = CAnyDomain::TIterator();
  delete typed;

  auto* plain = new CAnyDictionary;
  plain->DoAppend(CString(u"k"), nullptr);
  EXPECT_THROW(plain->DoGetInstance(CString(u"k")), gnxsys::CException);
  EXPECT_EQ(plain->DoFindFirst(it), nullptr);  // passed over, nothing created
  delete plain;

  // This source gives the same identifier for whatever name is asked, so the test shows only that
  // the typed dictionary answers and the untyped one does not.
  auto lookup = [](const char16_t*) -> int64_t { return 0x200000012; };
  TClassObjectIDSource previous = SetClassObjectIDSource(lookup);
  CDictionary<TElement> t;
  CAnyDictionary p;
  int64_t result = 0;
  EXPECT_TRUE(t.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  EXPECT_EQ(result, 0x200000012);
  EXPECT_FALSE(p.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  SetClassObjectIDSource(previous);
}

TEST_F(DictionaryTest, StoredFormGoldenBytes) {
  auto* d = new CAnyDictionary;
  d->GetObjectID()->SetBaseID(3);
  d->Resize(2);
  CStream empty;
  empty.SetLocalFlags(CAnyObject::kStorageStream);
  d->ObjectToBuffer(&empty);
  std::vector<uint8_t> expected = Header(2, 0, 1, 1, 2);
  expected.resize(expected.size() + 16, 0);
  EXPECT_EQ(BytesOf(empty), expected);

  auto* a = new TElement;
  d->GetMultySet()->SetValue(false);
  d->DoAppend(CString(u"A"), a);  // 65: bucket 1
  CStream stream;
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  // A bucket is written as its head node's identifier, so the store has to issue one during this
  // call. Its page counter starts at 0x40 and is raised before use, which gives 0x41; the base 3
  // is the dictionary's.
  d->ObjectToBuffer(&stream);
  expected = Header(2, 1, 1, 0, 2);
  AppendRef(expected, 0, 0, 0, 0);
  AppendRef(expected, 0x41, 1, 3, CAnyObject::kOwnBlock);  // the node got an identifier
  EXPECT_EQ(BytesOf(stream), expected);
  EXPECT_EQ(d->GetPreferredSize(), 30u);

  auto* big = new CAnyDictionary;
  for (const char16_t* key : {u"x", u"y", u"zz"}) big->DoAppend(CString(key), a);
  CStream large;
  big->ObjectToBuffer(&large);
  // 14 + 1024 × 8 = 8206: the size follows the default number of buckets, not the three entries.
  EXPECT_EQ(large.GetSize(), 8206u);
  EXPECT_EQ(big->GetPreferredSize(), 8206u);
  big->Clear();
  EXPECT_EQ(big->GetPreferredSize(), 8206u);  // independent of the entries
  delete big;
}

TEST_F(DictionaryTest, StoredDictionaryLoadsNodesOnLookup) {
  auto* d = new CAnyDictionary;
  d->GetObjectID()->SetBaseID(3);
  d->Resize(4);
  auto* a = new TElement;
  auto* b = new TElement;
  d->DoAppend(CString(u"A"), a);  // bucket 1
  d->DoAppend(CString(u"E"), b);  // 69: bucket 1, in front of A
  CStream stream;
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  d->ObjectToBuffer(&stream);  // the head node gets its identifier
  d->CommitCollection(3);      // and is written, giving A's node and the values theirs
  CAnyDomain::TIterator it;
  CNode* head = nullptr;
  d->DoFindFirst(it);
  head = static_cast<CNode*>(it.m_Key.Get());
  ASSERT_NE(head, nullptr);
  CNode* tail = static_cast<CNode*>(head->GetNext().DoGetInstance(nullptr, false));
  // The commit covered the head node, so the second node of the chain is written here by itself.
  // The store then holds bytes for the two nodes but none for the values, which is why m_ReadAny
  // is set below.
  m_Store.WriteObject(tail);
  it = CAnyDomain::TIterator();
  ASSERT_EQ(m_Store.m_Stored.size(), 2u);
  // While the live instances are in the table, an identifier could resolve to them; forgetting
  // them makes the copy read from the store.
  for (CAnyObject* o : std::vector<CAnyObject*>{head, tail, a, b}) m_Store.ForgetInstance(o);

  m_Store.m_ReadAny = true;  // values read back as bare items
  auto* copy = new CAnyDictionary;
  CStream reader;
  testing::Fill(reader, BytesOf(stream), true, 3);
  ASSERT_TRUE(copy->ObjectFromBuffer(&reader));
  EXPECT_EQ(copy->GetCount(), 2u);
  EXPECT_EQ(copy->GetSize(), 4u);
  EXPECT_EQ(m_Store.m_Reads, 0);
  // E's node heads bucket 1, so finding A reads E's node, then A's node, then A's value. The value
  // of E is not read, as its key did not match.
  CAnyObject* va = copy->DoGetInstance(CString(u"A"));
  ASSERT_NE(va, nullptr);
  EXPECT_EQ(va->GetObjectID()->GetID(), a->GetObjectID()->GetID());
  EXPECT_EQ(m_Store.m_Reads, 3);  // two nodes of the chain, one value
  EXPECT_FALSE(copy->IsExist(CString(u"I")));  // 73: bucket 1 too, walks the loaded nodes
  EXPECT_EQ(m_Store.m_Reads, 3);
}

// The flags are values of the dictionary: setting one in a transaction marks a stored
// owner; reading them from a stored form does not.
TEST_F(DictionaryTest, FlagChangesMarkTheStoredOwnerButLoadingDoesNot) {
  struct TOwner : public CAnyObject {
    CAnyDictionary m_Index;
  };
  auto* owner = new TOwner;
  m_Store.SetBlockFlags(owner, CHeap::kStored);
  testing::FakeTransaction reading(6);
  m_Directory.m_All.push_back(&reading);
  m_Directory.Begin(&reading);
  // One empty bucket with both flags off. A new dictionary has them on, as the golden bytes above
  // show, so loading this form changes both and still must not count as a modification.
  std::vector<uint8_t> stored = Header(1, 0, 0, 0, 1);
  AppendRef(stored, 0, 0, 0, 0);
  CStream stream;
  testing::Fill(stream, stored, true);
  EXPECT_TRUE(owner->m_Index.ObjectFromBuffer(&stream));
  m_Directory.End();
  EXPECT_TRUE(reading.m_Modified.empty());
  EXPECT_FALSE(owner->m_Index.GetCaseSensitive()->GetValue());
  EXPECT_FALSE(owner->m_Index.GetMultySet()->GetValue());
  EXPECT_EQ(owner->m_Index.GetSize(), 1u);

  testing::FakeTransaction t(5);
  m_Directory.m_All.push_back(&t);
  m_Directory.Begin(&t);
  owner->m_Index.GetCaseSensitive()->SetValue(true);
  m_Directory.End();
  EXPECT_EQ(t.m_Modified, (std::vector<CAnyObject*>{owner}));
  delete owner;
}

// Truncated, inconsistent, bit-flipped and garbage stored forms: false for short
// input, never a crash, an index out of range or an endless chain walk.
TEST_F(DictionaryTest, DamagedStoredFormsAreRejected) {
  std::vector<uint8_t> stored = Header(2, 1, 1, 1, 2);
  AppendRef(stored, 0, 0, 0, 0);
  AppendRef(stored, 0x50, 1, 0, 0);
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    CAnyDictionary d;
    CStream stream;
    testing::Fill(stream, std::vector<uint8_t>(stored.begin(), stored.begin() + cut), true);
    EXPECT_FALSE(d.ObjectFromBuffer(&stream)) << cut;
  }
  struct TBad {
    uint32_t size, count, n;
  };
  // The first two rows give bucket counts that disagree, the third has an entry but no bucket to
  // hold it, and the last asks for 0x20000000 × 8 bytes, which is 0 in 32 bits.
  for (const TBad& bad : {TBad{2, 1, 3}, TBad{3, 1, 2}, TBad{0, 1, 0}, TBad{0x20000000, 0, 0x20000000}}) {
    std::vector<uint8_t> bytes = Header(bad.size, bad.count, 1, 1, bad.n);
    bytes.insert(bytes.end(), stored.begin() + 14, stored.end());
    CAnyDictionary d;
    CStream stream;
    testing::Fill(stream, bytes, true);
    EXPECT_FALSE(d.ObjectFromBuffer(&stream)) << bad.size << " " << bad.n;
    EXPECT_EQ(d.GetSize(), 0u);
  }

  // A stored node whose m_Next names itself: walks stop after the entry count.
  std::vector<uint8_t> node = {1, 0, 0, 0, 0, 'Q'};
  AppendRef(node, 0x50, 1, 0, 0);
  AppendRef(node, 0, 0, 0, 0);
  CObjectID id;
  id.SetPageID(0x50);
  id.SetBlockID(1);
  m_Store.m_Stored[id.GetHashID()] = node;
  {
    CAnyDictionary d;
    CStream stream;
    testing::Fill(stream, stored, true);
    // The entry count of 1 bounds the walk, so the node's link to itself does not trap it. The
    // node's key is Q and its value is empty, so neither the lookup of A nor the first iteration
    // step finds anything.
    ASSERT_TRUE(d.ObjectFromBuffer(&stream));
    EXPECT_FALSE(d.IsExist(CString(u"A")));  // 65: bucket 1
    EXPECT_EQ(d.DoGetInstance(CString(u"A")), nullptr);
    CAnyDomain::TIterator it;
    EXPECT_EQ(d.DoFindFirst(it), nullptr);
  }

  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = stored;
    if (round % 2) {
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    } else {
      bytes.resize(random() % 48);
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
    }
    CAnyDictionary d;
    CStream stream;
    testing::Fill(stream, bytes, true);
    if (d.ObjectFromBuffer(&stream)) {
      // Leftover bytes may follow an accepted form, so the check is on what was consumed: exactly
      // 14 bytes plus 8 for each bucket.
      EXPECT_EQ(uint64_t(d.GetSize()) * 8 + 14, bytes.size() - stream.GetRemaining());
      d.IsExist(CString(u"A"));
      CAnyDomain::TIterator it;
      // Lookup and iteration must cope with whatever references came through; the limit of ten
      // steps keeps this loop finite should the iteration repeat itself.
      for (int steps = 0; d.DoFindNext(it) && steps < 10; ++steps) {
      }
    }
  }

  // The node's own reader refuses short input.
  for (size_t cut = 0; cut < node.size(); ++cut) {
    auto* n = new CNode;
    CStream stream;
    testing::Fill(stream, std::vector<uint8_t>(node.begin(), node.begin() + cut), true);
    // A whole node takes 22 bytes here, 6 for the key and 8 for each of its two references, so the
    // lengths 0 to 21 must be refused.
    EXPECT_FALSE(n->ObjectFromBuffer(&stream)) << cut;
    delete n;
  }
}

}  // namespace
}  // namespace gnx
