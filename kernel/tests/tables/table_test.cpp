// CTable on plain records: the fixed order in which a change reaches the collection,
// the indexes, the subtables and the sinks (recording doubles writing one log),
// navigation, finding, clearing, cloning and the stored form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../metadata/metadata_fixture.h"
#include "../test_files.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/filter.h"
#include "gnx/index.h"
#include "gnx/subtable.h"
#include "gnx/table.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using Log = std::vector<std::string>;

// The protected lists a schema's index and subtable operations fill.
class TestTable : public CTable {
 public:
  CArray<CAnyIndex>* Indexes() { return m_Indexes.Get(); }
  CArray<CSubtable>* Subtables() { return m_Subtables.Get(); }
  // The table's own cursor, read directly so that a test can tell a move that failed from one that
  // went somewhere.
  uint32_t Cursor() const { return m_CurrentRecord; }
  // Sets the members directly, past the table's own operations, so that the stored form holds
  // exactly the objects and the reserved value a test chose.
  void SetStored(CString* name, CAnyCollection* records, int64_t reserved) {
    m_Name = name;
    m_Records = records;
    m_Reserved = reserved;
  }
};

// Files nothing and only writes down the calls, so it works on plain records that have no fields.
// The log belongs to the fixture.
class RecordingIndex : public CAnyIndex {
 public:
  RecordingIndex(Log* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  bool Append(CAnyObject*, uint32_t position, bool shift) override {
    m_Log->push_back(m_Name + " append " + std::to_string(position) + (shift ? " shift" : ""));
    return true;
  }
  // Delete is given the record but no position, so its log line has no number.
  bool Delete(CAnyObject*, bool shift) override {
    m_Log->push_back(m_Name + " delete" + (shift ? " shift" : ""));
    return true;
  }
  void Clear() override { m_Log->push_back(m_Name + " clear"); }
  // The count shows which collection the index was rebuilt over.
  void Create(CAnyCollection* records) override {
    m_Log->push_back(m_Name + " create " + std::to_string(records->GetCount()));
  }
  Log* m_Log;
  std::string m_Name;
};

// Writes each call with the position it was given, so that the log shows both the order and the
// numbers. The UI calls are logged apart, as they come in a second round.
class RecordingSubtable : public CSubtable {
 public:
  RecordingSubtable(Log* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  void OnOwnerInsert(CAnyObject*, uint32_t p) override { Say("insert", p); }
  void OnOwnerInsertUI(CAnyObject*, uint32_t p) override { Say("insert UI", p); }
  void OnOwnerDelete(CAnyObject*, uint32_t p) override { Say("delete", p); }
  void OnOwnerDeleteUI(CAnyObject*, uint32_t p) override { Say("delete UI", p); }
  void Say(const char* what, uint32_t p) { m_Log->push_back(m_Name + " " + what + " " + std::to_string(p)); }
  Log* m_Log;
  std::string m_Name;
};

class RecordingSink : public CTableEvent {
 public:
  RecordingSink(Log* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  void OnRecordInserted(CTable*, CAnyObject*, uint32_t p) override { Say("inserted", p); }
  void OnRecordDeleted(CTable*, CAnyObject*, uint32_t p) override { Say("deleted", p); }
  void OnRecordInsertedUI(CTable*, CAnyObject*, uint32_t p) override { Say("inserted UI", p); }
  void OnRecordDeletedUI(CTable*, CAnyObject*, uint32_t p) override { Say("deleted UI", p); }
  void Say(const char* what, uint32_t p) { m_Log->push_back(m_Name + " " + what + " " + std::to_string(p)); }
  Log* m_Log;
  std::string m_Name;
};

class TableTest : public testing::MetadataTest {
 protected:
  // A table of count plain records with two indexes, a registered and a work subtable
  // and two sinks (first attached first), all writing m_Log.
  TestTable* Watched(uint32_t count) {
    // The records go straight into the collection before anyone is attached, so filling the table
    // leaves no line in the log.
    auto* table = new TestTable;
    for (uint32_t i = 0; i < count; ++i) table->GetRecords()->DoAppend(new CAnyObject);
    table->Indexes()->Append(new RecordingIndex(&m_Log, "index 1"));
    table->Indexes()->Append(new RecordingIndex(&m_Log, "index 2"));
    table->Subtables()->Append(new RecordingSubtable(&m_Log, "registered"));
    table->GetWorkSubtables()->Append(new RecordingSubtable(&m_Log, "work"));
    // The sinks are members of the fixture and are only lent to the table; deleting the table must
    // leave them usable for the next one.
    table->AttachTableEvent(&m_First);
    table->AttachTableEvent(&m_Second);
    return table;
  }
  Log m_Log;
  RecordingSink m_First{&m_Log, "sink 1"};
  RecordingSink m_Second{&m_Log, "sink 2"};
};

// Two rounds: indexes, subtables, sinks, then the UI calls to subtables and sinks. Registered
// subtables come before work subtables, and the sink attached last is told first. Without notify
// only the subtables are skipped; indexes and sinks hear of the change all the same.
TEST_F(TableTest, AChangeReachesEveryoneInItsFixedOrder) {
  struct Case {
    char operation;  // 'a'ppend, 'i'nsert, 'd'elete
    // Not used for an append, which lands at the old count, 5.
    uint32_t position;
    bool notify;
    Log expected;
  } const cases[] = {
      {'a', 0, true,
       {"index 1 append 5", "index 2 append 5", "registered insert 5", "work insert 5", "sink 2 inserted 5",
        "sink 1 inserted 5", "registered insert UI 5", "work insert UI 5", "sink 2 inserted UI 5",
        "sink 1 inserted UI 5"}},
      {'a', 0, false,
       {"index 1 append 5", "index 2 append 5", "sink 2 inserted 5", "sink 1 inserted 5", "sink 2 inserted UI 5",
        "sink 1 inserted UI 5"}},
      {'i', 2, true,
       {"index 1 append 2 shift", "index 2 append 2 shift", "registered insert 2", "work insert 2",
        "sink 2 inserted 2", "sink 1 inserted 2", "registered insert UI 2", "work insert UI 2",
        "sink 2 inserted UI 2", "sink 1 inserted UI 2"}},
      {'d', 3, true,
       {"index 1 delete shift", "index 2 delete shift", "registered delete 3", "work delete 3", "sink 2 deleted 3",
        "sink 1 deleted 3", "registered delete UI 3", "work delete UI 3", "sink 2 deleted UI 3",
        "sink 1 deleted UI 3"}},
      {'d', 3, false,
       {"index 1 delete shift", "index 2 delete shift", "sink 2 deleted 3", "sink 1 deleted 3",
        "sink 2 deleted UI 3", "sink 1 deleted UI 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.operation) + std::to_string(c.position) + (c.notify ? " notify" : ""));
    m_Log.clear();
    TestTable* table = Watched(5);
    // The record at position 4, fetched before the change: deleting position 3 must move it down
    // to 3.
    CAnyObject* fourth = table->GetRecord(4);
    auto* record = new CAnyObject;
    switch (c.operation) {
      case 'a':
        table->AppendRecord(record, c.notify, false);
        EXPECT_EQ(table->GetRecord(5), record);
        break;
      case 'i':
        table->InsertRecord(c.position, record, c.notify, false);
        EXPECT_EQ(table->GetRecord(c.position), record);
        break;
      case 'd':
        table->DeleteRecord(c.position, c.notify);
        EXPECT_EQ(table->GetRecord(3), fourth);
        EXPECT_EQ(table->GetCount(), 4u);
        break;
    }
    // The whole log is compared, so an extra call fails the case just as a missing or misplaced
    // one does.
    EXPECT_EQ(m_Log, c.expected);
    delete table;
  }
  // A null record is ignored; removing a record deletes it with notification.
  m_Log.clear();
  TestTable* table = Watched(2);
  table->AppendRecord(nullptr, true, true);
  table->InsertRecord(0, nullptr, true, true);
  EXPECT_TRUE(m_Log.empty());
  table->RemoveRecord(table->GetRecord(1));
  EXPECT_EQ(table->GetCount(), 1u);
  // Two indexes, two subtables and two sinks, then two subtables and two sinks again for the UI
  // calls, make 10. Without notification it would be 6.
  EXPECT_EQ(m_Log.size(), 10u);
  delete table;
}

TEST_F(TableTest, NavigationFindingAndClearing) {
  m_Log.clear();
  TestTable* table = Watched(3);
  uint32_t position = 99;
  EXPECT_EQ(table->FindLast(position), table->GetRecord(2));
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(table->FindNext(position), nullptr);  // at count - 1: the cursor stays
  EXPECT_EQ(table->Cursor(), 2u);
  // Reaching record 1 shows that the failed FindNext did not move the cursor off 2.
  EXPECT_EQ(table->FindPrior(position), table->GetRecord(1));
  EXPECT_EQ(table->FindFirst(position), table->GetRecord(0));
  // At the first record there is nothing before it. The cursor stays at 0, so the FindNext that
  // follows gives record 1.
  EXPECT_EQ(table->FindPrior(position), nullptr);
  EXPECT_EQ(table->FindNext(position), table->GetRecord(1));
  EXPECT_EQ(position, 1u);

  ASSERT_TRUE(table->FindRecord(table->GetRecord(2), position));
  EXPECT_EQ(position, 2u);
  auto* stranger = new CAnyObject;
  EXPECT_FALSE(table->FindRecord(stranger, position));
  position = 7;
  EXPECT_FALSE(table->FindRecord(static_cast<CField*>(nullptr), stranger, position));
  // Without a field nothing can be compared: the search fails and replaces the 7 with kNoRecord.
  EXPECT_EQ(position, CTable::kNoRecord);
  // This table is not a subtable, so a position in it is its own owner position, it has no owner,
  // and it is its own top owner.
  EXPECT_EQ(table->GetOwnerIndex(2), 2u);
  EXPECT_EQ(table->GetOwner(), nullptr);
  EXPECT_EQ(table->GetTopOwner(), table);

  CFilter* filter = table->CreateFilter(true);
  // The filter belongs to the record collection, not to the table. Its bitset has a place for each
  // of the three records, yet a new filter counts as empty.
  EXPECT_EQ(filter->GetOwner(), table->GetRecords());
  EXPECT_EQ(filter->GetBitsetReadOnly().GetCount(), 3u);
  EXPECT_TRUE(filter->IsEmpty());

  // Clearing empties the records and tells no index or subtable.
  m_Log.clear();
  table->Clear();
  EXPECT_EQ(table->GetCount(), 0u);
  EXPECT_TRUE(m_Log.empty());
  // Only the records go: the indexes and the registered subtable stay attached to the empty table.
  EXPECT_EQ(table->Indexes()->GetCount(), 2u);
  EXPECT_EQ(table->Subtables()->GetCount(), 1u);
  EXPECT_EQ(table->FindFirst(position), nullptr);
  delete table;
  delete filter;
}

TEST_F(TableTest, CloningSharesRecordsAndKeepsTheTargets) {
  m_Log.clear();
  TestTable* source = Watched(3);
  *source->GetName() = u"Roads";
  // Cloning a table into itself is allowed and hands back the same table.
  EXPECT_EQ(source->Clone(source), source);
  CAnyObject stranger;
  try {
    source->Clone(&stranger);
    // Reached only if Clone did not throw; the failure is recorded here because the catch below
    // would otherwise just be skipped.
    ADD_FAILURE() << "a clone into a non-table was made";
  } catch (const gnxsys::CException& e) {
    EXPECT_EQ(e.GetCode(), 1018);
    // A string cannot be built from a null pointer, so a missing text is compared as an empty one.
    EXPECT_EQ(std::u16string(e.GetText() ? e.GetText() : u""), u"");
  }
  // The scheme alone keeps the target's records; the data shares the record objects
  // and rebuilds the source's indexes.
  auto* target = new TestTable;
  auto* kept = new CAnyObject;
  target->GetRecords()->DoAppend(kept);
  source->CloneScheme(*target);
  EXPECT_TRUE(target->GetName()->IsEqual(u"Roads", true));
  EXPECT_EQ(target->GetRecord(0), kept);
  m_Log.clear();
  // The target's records are replaced, not added to: the count becomes 3, and the record kept
  // through CloneScheme is no longer among them.
  EXPECT_EQ(source->Clone(target), target);
  EXPECT_EQ(target->GetCount(), 3u);
  // The same pointer in both tables, so a change to a record's value through one is seen through
  // the other.
  EXPECT_EQ(target->GetRecord(2), source->GetRecord(2));
  EXPECT_EQ(m_Log, (Log{"index 1 clear", "index 1 create 3", "index 2 clear", "index 2 create 3"}));
  // The rebuilt indexes are the source's; the target gets none of them.
  EXPECT_EQ(target->Indexes()->GetCount(), 0u);
  delete source;
  delete target;
}

TEST_F(TableTest, StoredFormIsFiftySixBytes) {
  // Fixed identifiers for the name and the records; the reserved word goes raw.
  auto* name = new CString(u"Roads");
  *name->GetObjectID() = testing::MakeID(9, 2);
  auto* records = new CAnyArray;
  *records->GetObjectID() = testing::MakeID(10, 3, 1);
  TestTable table;
  // Eight different bytes, so that their order shows: the value is written low byte first and
  // comes out as 1 to 8.
  table.SetStored(name, records, 0x0807060504030201);
  std::vector<uint8_t> form = testing::StoredBytes(table);
  // The preferred size is not the length of the form: it is 64, eight more than the 56 bytes
  // written.
  EXPECT_EQ(table.GetPreferredSize(), 64u);
  // Seven words of eight bytes. A reference is written as its identifier, with the parts at bytes
  // 0, 2 and 4, low byte first: MakeID(10, 3, 1) becomes 10, 0, 3, 0, 1, 0, 0, 0. An absent object
  // is eight zeros.
  const std::vector<uint8_t> expected = {
      0, 0, 0, 0, 0, 0, 0, 0,  // no class
      9, 0, 2, 0, 0, 0, 0, 0,  // the name
      10, 0, 3, 0, 1, 0, 0, 0,  // the records
      0, 0, 0, 0, 0, 0, 0, 0,  // no indexes
      0, 0, 0, 0, 0, 0, 0, 0,  // no subtables
      0, 0, 0, 0, 0, 0, 0, 0,  // no fields
      1, 2, 3, 4, 5, 6, 7, 8,  // reserved
  };
  EXPECT_EQ(form, expected);

  CTable back;
  bool atEnd = false;
  ASSERT_TRUE(testing::ReadStored(back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  // Storing the table just read gives the same bytes, so the identifiers and the reserved word
  // survive the round trip.
  EXPECT_EQ(testing::StoredBytes(back), form);
  // Every shorter form, from 0 to 55 bytes, must be refused, including those that end exactly
  // between two words. Each length gets a new table, so nothing read earlier can help.
  for (size_t cut = 0; cut < form.size(); ++cut) {
    CTable broken;
    EXPECT_FALSE(testing::ReadStored(broken, std::vector<uint8_t>(form.begin(), form.begin() + cut))) << cut;
  }
}

}  // namespace
}  // namespace gnx
