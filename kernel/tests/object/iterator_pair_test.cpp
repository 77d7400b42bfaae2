/*
 * Checks two small kernel objects: an iterator that makes its key string on demand, and a pair
 * that writes its two references to a stream and reads them back. The pair test is one sequence,
 * because the second pair and the shortened stream both reuse the bytes that the first pair wrote.
 */
#include <gtest/gtest.h>

#include "gnx/iterator.h"
#include "gnx/pair.h"
#include "gnx/stream.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using IteratorPairTest = testing::KernelTest;

TEST_F(IteratorPairTest, IteratorStartsEmptyAndMakesItsKeyOnFirstUse) {
  auto* it = new CIterator;
  EXPECT_EQ(it->GetPosition(), 0u);
  EXPECT_EQ(it->GetSize(), 0u);
  EXPECT_EQ(it->GetOptions(), 0u);
  it->SetOptions(0x81);
  EXPECT_EQ(it->GetOptions(), 0x81u);
  CString* key = it->GetKey();
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->IsEmpty());
  EXPECT_EQ(it->GetKey(), key);  // the same string from then on
  EXPECT_EQ(key->GetPtrCount(), 1);
  CStream stream;
  EXPECT_FALSE(it->ObjectToBuffer(&stream));  // the object root's serialisation
  EXPECT_EQ(stream.GetSize(), 0u);
  EXPECT_EQ(it->GetPreferredSize(), 0u);
  delete it;  // releases the key
}

TEST_F(IteratorPairTest, PairKeepsBothReferencesInOrder) {
  auto* first = new CString(u"first");
  auto* second = new CString(u"second");
  auto* pair = new CPair;
  pair->GetFirst() = first;
  pair->GetSecond() = second;
  EXPECT_EQ(pair->GetPreferredSize(), 16u);
  CStream stream;
  EXPECT_TRUE(pair->ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 16u);

  auto* back = new CPair;
  // Reading has to begin at the first byte written, hence the rewind.
  stream.Seek(0);
  EXPECT_TRUE(back->ObjectFromBuffer(&stream));
  EXPECT_TRUE(back->GetFirst() == static_cast<CAnyObject*>(first));
  EXPECT_TRUE(back->GetSecond() == static_cast<CAnyObject*>(second));

  CStream shortStream;
  // A whole pair takes 16 bytes, so 12 bytes end in the middle of the second reference and the
  // read must report failure.
  shortStream.Write(stream.GetBuffer(), 12);
  shortStream.Seek(0);
  auto* partial = new CPair;
  EXPECT_FALSE(partial->ObjectFromBuffer(&shortStream));
  delete partial;
  delete back;
  delete pair;
  EXPECT_TRUE(first->IsValidObject());  // released, not deleted: the collector is off
  delete first;
  delete second;
}

}  // namespace
}  // namespace gnx
