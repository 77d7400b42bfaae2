/*
 * Checks what the base index, converter and login answer when nothing overrides them, and how an
 * index and a converter are stored. The storage tests write an object to a stream, rewind it and
 * read it into another object. Input that ends too early has to be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gnx/converter.h"
#include "gnx/index.h"
#include "gnx/login.h"
#include "gnx/stream.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using FamiliesTest = testing::KernelTest;

TEST_F(FamiliesTest, DefaultsReportNothing) {
  CAnyIndex index;
  CAnyObject object;
  EXPECT_EQ(index.GetPositionInContainer(&object), -1);
  EXPECT_FALSE(index.IsExist(&object));
  EXPECT_FALSE(index.Append(&object, 0, true));
  EXPECT_FALSE(index.Delete(&object, true));
  EXPECT_FALSE(index.UpdateItem(&object));
  index.Clear();
  index.Create(nullptr);
  index.GroupSelect(nullptr, nullptr, kSortDescending);
  EXPECT_FALSE(index.GetField().IsExist());

  CAnyConverter converter;
  // These go in as output arguments below; finding them still "keep" shows that a refused call
  // writes nothing.
  CString a(u"keep"), b(u"keep");
  EXPECT_TRUE(converter.GetStatus().IsEmpty());
  EXPECT_EQ(converter.GetProgress(), -1);
  // The chain stops at the first true answer, so every call runs only as long as all before it
  // return false.
  EXPECT_FALSE(converter.IsImport() || converter.IsExport() || converter.AppendTable() ||
               converter.DeleteTable(0) || converter.GetTable(0, a) || converter.GetField(0, a, b) ||
               converter.AppendCorrelation(0, 1) || converter.DeleteCorrelation(0) ||
               converter.GetCorrelation(0, a, b) || converter.IsCorrelated(a, b));
  converter.Import();
  converter.Export();
  EXPECT_TRUE(a.IsEqual(u"keep", true) && b.IsEqual(u"keep", true));

  CAnyLogin login;
  EXPECT_FALSE(login.Initialize(&a, nullptr));
}

TEST_F(FamiliesTest, IndexStoresItsFieldReference) {
  CAnyIndex index;
  CStream stream;
  // The field was never set, yet its reference still takes the full eight bytes.
  EXPECT_EQ(index.GetPreferredSize(), 8u);
  ASSERT_TRUE(index.ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 8u);
  // Writing leaves the stream at its end, so it is rewound before reading.
  stream.Seek(0);
  CAnyIndex back;
  EXPECT_TRUE(back.ObjectFromBuffer(&stream));
  CStream shortStream;
  // Three bytes are fewer than the eight an index needs.
  shortStream.Write("\1\2\3", 3);
  shortStream.Seek(0);
  EXPECT_FALSE(back.ObjectFromBuffer(&shortStream));
}

TEST_F(FamiliesTest, ConverterStoresFourStringsAndItsMode) {
  CAnyConverter converter;
  *converter.GetDestination() = u"Moscow";
  *converter.GetSourceTable() = u"streets";
  *converter.GetDestinationTable() = u"";
  *converter.GetPath() = u"/maps/a.txt";
  converter.SetMode(CAnyConverter::kModeExport);
  // The strings' own sizes are summed, so the test does not fix how a string is stored; the mode
  // adds four bytes.
  uint32_t strings = converter.GetDestination()->GetPreferredSize() + converter.GetSourceTable()->GetPreferredSize() +
                     converter.GetDestinationTable()->GetPreferredSize() + converter.GetPath()->GetPreferredSize();
  EXPECT_EQ(converter.GetPreferredSize(), strings + 4);

  CStream stream;
  ASSERT_TRUE(converter.ObjectToBuffer(&stream));
  ASSERT_EQ(stream.GetSize(), strings + 4);
  const uint8_t* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // The mode comes after the strings, low byte first: kModeExport is stored as 2, 0, 0, 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes + strings, bytes + strings + 4), (std::vector<uint8_t>{2, 0, 0, 0}));

  stream.Seek(0);
  CAnyConverter back;
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.GetDestination()->IsEqual(u"Moscow", true));
  EXPECT_TRUE(back.GetSourceTable()->IsEqual(u"streets", true));
  // The empty string keeps its place between its neighbours; if it were skipped, the path would be
  // read in its stead.
  EXPECT_TRUE(back.GetDestinationTable()->IsEmpty());
  EXPECT_TRUE(back.GetPath()->IsEqual(u"/maps/a.txt", true));
  EXPECT_EQ(back.GetMode(), CAnyConverter::kModeExport);

  // The cuts run from no bytes to one byte short, so they fall inside the strings as well as
  // inside the mode at the end.
  for (uint32_t cut = 0; cut < stream.GetSize(); ++cut) {  // every truncation is refused
    CStream truncated;
    truncated.Write(stream.GetBuffer(), cut);
    truncated.Seek(0);
    CAnyConverter partial;
    EXPECT_FALSE(partial.ObjectFromBuffer(&truncated)) << cut;
  }
}

}  // namespace
}  // namespace gnx
