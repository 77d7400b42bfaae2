// CFilter: item order over an owner collection through owner inserts and deletes with
// the index map valid or dirty, the combining operations, the collection interface,
// the listing of a registered record class, and the stored form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../metadata/metadata_fixture.h"
#include "../test_files.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/filter.h"
#include "gnx/testing/registry_fixture.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using Positions = std::vector<uint32_t>;

class FilterTest : public testing::MetadataTest {
 protected:
  // An owner of count plain records.
  CAnyArray* Owner(uint32_t count) {
    auto* owner = new CAnyArray;
    for (uint32_t i = 0; i < count; ++i) owner->DoAppend(new CAnyObject);
    return owner;
  }
  // A filter over owner whose items are the given positions in this order (a valid map).
  CFilter* Over(CAnyArray* owner, const Positions& items) {
    CFilter* filter = CFilter::CreateFilter(owner, false);
    filter->ResetIndex();
    for (uint32_t p : items) EXPECT_NE(filter->DoAppend(owner->DoGetInstance(p)), nullptr);
    return filter;
  }
};

// The owner positions of the items, in item order; each item is the owner's record.
Positions Items(CFilter& filter) {
  Positions out;
  CVector<uint32_t>& map = filter.GetIndexMap();
  for (uint32_t i = 0; i < map.GetCount(); ++i) {
    out.push_back(map[i]);
    EXPECT_EQ(filter.DoGetInstance(i), filter.GetOwner()->DoGetInstance(map[i])) << i;
  }
  EXPECT_EQ(filter.GetCount(), out.size());
  return out;
}

TEST_F(FilterTest, OwnerChangesKeepTheItemOrder) {
  struct Case {
    const char* what;
    Positions items;  // appended in this order
    bool dirty;       // the map marked dirty before the change
    bool insert;      // an owner insert, else a delete
    uint32_t position;
    bool selected;
    Positions expected;
  } const cases[] = {
      {"insert selected at 0: last item", {1, 3}, false, true, 0, true, {2, 4, 0}},
      {"insert selected, map dirty: rebuilt ascending", {3, 1}, true, true, 0, true, {0, 2, 4}},
      {"insert clear between items", {3, 1}, false, true, 2, false, {4, 1}},
      {"insert clear at an item's position: the item moves up", {1, 3}, false, true, 3, false, {1, 4}},
      {"insert selected at an item's position", {3, 1}, false, true, 3, true, {4, 1, 3}},
      {"insert at the end", {1, 3}, false, true, 5, true, {1, 3, 5}},
      {"delete an item", {2, 4}, false, false, 2, false, {3}},
      {"delete before the items", {4, 2}, false, false, 0, false, {3, 1}},
      {"delete an item, map dirty", {4, 2}, true, false, 4, false, {2}},
      {"delete after the items", {0, 1}, false, false, 4, false, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAnyArray* owner = Owner(5);
    CFilter* filter = Over(owner, c.items);
    if (c.dirty) filter->GetBitset();
    if (c.insert) {
      auto* record = new CAnyObject;
      owner->DoInsert(c.position, record);
      filter->OnOwnerInsert(record, c.position, c.selected);
    } else {
      owner->DoDelete(c.position);
      filter->OnOwnerDelete(c.position);
    }
    EXPECT_EQ(filter->GetBitsetReadOnly().GetCount(), owner->GetCount());
    EXPECT_EQ(Items(*filter), c.expected);
    delete filter;
  }
}

TEST_F(FilterTest, CreatingAndCombiningFilters) {
  CAnyArray* owner = Owner(5);
  CFilter* all = CFilter::CreateFilter(owner, true);
  EXPECT_EQ(Items(*all), (Positions{0, 1, 2, 3, 4}));
  // A filter given as owner stands for its owner.
  CFilter* none = CFilter::CreateFilter(all, false);
  EXPECT_EQ(none->GetOwner(), owner);
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_EQ(CFilter::CreateFilter(nullptr, true), nullptr);

  CAnyArray* six = Owner(6);
  CFilter* mine = Over(six, {5, 2});
  CFilter* theirs = Over(six, {1, 5});
  mine->AppendItems(theirs);
  EXPECT_EQ(Items(*mine), (Positions{5, 2, 1}));
  // Intersecting rebuilds the map ascending.
  CFilter* some = Over(six, {5, 1, 3});
  mine->Intersect(some);
  EXPECT_EQ(Items(*mine), (Positions{1, 5}));

  // Removal stops at this bit count: a longer filter's further positions are ignored.
  CFilter* shorter = Over(six, {4, 0, 2});
  CAnyArray* eight = Owner(8);
  CFilter* longer = Over(eight, {7, 2, 6});
  auto* longerFilter = new CFilter(*longer);
  shorter->RemoveItems(longerFilter);
  EXPECT_EQ(Items(*shorter), (Positions{4, 0}));
  EXPECT_EQ(shorter->GetBitsetReadOnly().GetCount(), 6u);

  for (CFilter* f : {all, none, mine, theirs, some, shorter, longer, longerFilter}) delete f;
}

TEST_F(FilterTest, CollectionInterface) {
  CAnyArray* owner = Owner(10);
  CFilter* filter = Over(owner, {7});
  CAnyDomain::TIterator it;
  EXPECT_EQ(filter->DoFindLast(it), owner->DoGetInstance(7));
  EXPECT_EQ(it.m_Position, 7u);
  EXPECT_EQ(filter->DoFindPrev(it), nullptr);
  EXPECT_EQ(filter->DoFindFirst(it), owner->DoGetInstance(7));
  EXPECT_EQ(it.m_Position, 8u);
  EXPECT_EQ(filter->DoFindNext(it), nullptr);

  // Insertion at an item index; appending what is there changes nothing; an object the
  // owner lacks is refused.
  EXPECT_EQ(filter->DoInsert(0u, owner->DoGetInstance(3)), owner->DoGetInstance(3));
  EXPECT_EQ(filter->DoInsert(9u, owner->DoGetInstance(1)), owner->DoGetInstance(1));
  filter->DoAppend(owner->DoGetInstance(7));
  auto* stranger = new CAnyObject;
  EXPECT_EQ(filter->DoAppend(stranger), nullptr);
  EXPECT_EQ(Items(*filter), (Positions{3, 7, 1}));
  EXPECT_TRUE(filter->IsExist(owner->DoGetInstance(1)));
  EXPECT_FALSE(filter->IsExist(owner->DoGetInstance(2)));
  ASSERT_TRUE(filter->DoFind(it, owner->DoGetInstance(1)));
  EXPECT_EQ(it.m_Position, 2u);

  // Deleting an item leaves the owner whole.
  filter->DoDelete(0);
  EXPECT_EQ(Items(*filter), (Positions{7, 1}));
  EXPECT_EQ(owner->GetCount(), 10u);
  EXPECT_TRUE(filter->Sort(u"Name", kSortAscending));
  EXPECT_EQ(Items(*filter), (Positions{7, 1}));
  filter->Clear();
  EXPECT_TRUE(filter->IsEmpty());
  EXPECT_EQ(owner->GetCount(), 10u);

  // Without an owner nothing is found, appended or deleted; an insert hands back its
  // object.
  CFilter loose(4);
  EXPECT_EQ(loose.DoAppend(stranger), nullptr);
  EXPECT_EQ(loose.DoInsert(0u, stranger), stranger);
  EXPECT_FALSE(loose.IsExist(stranger));
  loose.DoDelete(0);
  EXPECT_EQ(loose.GetCount(), 0u);
  delete filter;
  delete stranger;
}

TEST_F(FilterTest, BitsetAccessMarksTheMapDirty) {
  CAnyArray* owner = Owner(4);
  CFilter* filter = Over(owner, {3, 0});
  filter->GetBitsetReadOnly();
  EXPECT_EQ(Items(*filter), (Positions{3, 0}));
  filter->GetBitset().SetBit(1, true);
  EXPECT_EQ(Items(*filter), (Positions{0, 1, 3}));
  filter->SetBits(false);
  EXPECT_TRUE(filter->IsEmpty());
  delete filter;
}

TEST_F(FilterTest, StoredFormGoldenBytes) {
  auto* owner = new CAnyArray;
  *owner->GetObjectID() = testing::MakeID(3, 1);
  auto* name = new CString(u"hits");
  *name->GetObjectID() = testing::MakeID(4, 2);
  CFilter filter;
  filter.SetOwner(owner);
  filter.SetCount(5);
  filter.GetBitset().SetBit(1, true);
  filter.GetBitset().SetBit(3, true);
  std::vector<uint8_t> form = testing::StoredBytes(filter);
  const std::vector<uint8_t> expected = {
      8, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0,  // bitset: 5 positions, 1 and 3 set
      0, 0, 0, 0, 0, 0, 0, 0,                                // no name
      3, 0, 1, 0, 0, 0, 0x20, 0,                             // the owner: page 3, block 1, soft
  };
  EXPECT_EQ(form, expected);
  EXPECT_EQ(filter.GetPreferredSize(), 17u + 24);

  // Read back: the map is rebuilt from the bits.
  CFilter back;
  bool atEnd = false;
  ASSERT_TRUE(testing::ReadStored(back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back.GetBitsetReadOnly().GetCount(), 5u);
  EXPECT_EQ(back.GetIndexMap().GetCount(), 2u);
  EXPECT_EQ(back.GetIndexMap()[1], 3u);
  for (size_t cut = 0; cut < form.size(); ++cut) {
    CFilter broken;
    EXPECT_FALSE(testing::ReadStored(broken, std::vector<uint8_t>(form.begin(), form.begin() + cut))) << cut;
  }
  delete name;
}

// The listing over a registered record class with an int and a string column.
class DumpRecord : public CAnyObject {
 public:
  int32_t N = 0;
  CString Name;
  GNX_MEMBERS(DumpRecord);
};
GNX_MEMBER_TABLE(DumpRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(DumpRecord, N), GNX_MEMBER(DumpRecord, Name)};
  return {k, 2};
}
constexpr const char16_t* kDumpRecordText =
    u"<class name='DumpRecord' title='Listed record' package='tests.tables' module='tables' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='N'> <type name='int'/> </field> "
    u"<field name='Name'> <type name='CString'/> </field> </public> </class>";

class FilterDumpTest : public testing::ClassRegistryTest {};

TEST_F(FilterDumpTest, ListingMatchesTheGoldenFile) {
  m_Host.AddLibrary(u"tables.dll");
  m_Host.m_Current = u"tables.dll";
  CClass::Register(new CFactory<DumpRecord>, CString(kDumpRecordText));
  m_Host.m_Current.clear();
  CClass* recordClass = m_Host.FindClass(CString(u"DumpRecord"));
  ASSERT_NE(recordClass, nullptr);

  auto* owner = new CAnyArray;
  for (int i = 0; i < 12; ++i) {
    auto* record = static_cast<DumpRecord*>(recordClass->CreateInstance());
    ASSERT_NE(record, nullptr);
    record->N = i * 111;
    record->Name = i == 10 ? u"A name of 25 characters.." : u"Record";
    owner->DoAppend(record);
  }
  // A record of another class has none of the columns.
  owner->DoSetInstance(11, new CAnyObject);
  CFilter* filter = CFilter::CreateFilter(owner, true);
  filter->GetBitset().SetBit(1, false);
  CString text;
  ASSERT_TRUE(filter->Dump(text, *recordClass, 0, 0xFFFFFFFF, true));
  const std::vector<uint8_t> golden = testing::ReadFile(std::string(GNX_KERNEL_TESTS_DIR) + "/tables/data/filter_dump.txt");
  const std::string expected(golden.begin(), golden.end());
  EXPECT_EQ(platform::ToUtf8(text.GetBuffer()), expected);

  // Rows only, a range, an empty range; a class without fields lists nothing.
  ASSERT_TRUE(filter->Dump(text, *recordClass, 2, 4, false));
  EXPECT_EQ(platform::ToUtf8(text.GetBuffer()),
            "3  222       Record              \n"
            "4  333       Record              \n");
  ASSERT_TRUE(filter->Dump(text, *recordClass, 4, 4, true));
  EXPECT_EQ(text.GetLength(), 34u * 2);
  CClass empty;
  EXPECT_FALSE(filter->Dump(text, empty, 0, 0xFFFFFFFF, true));
  EXPECT_TRUE(text.IsEmpty());
  delete filter;
}

}  // namespace
}  // namespace gnx
