// Query evaluation, table selection, sorting and duplicate removal, and subtables that
// follow their owners, over a registered record class on a started kernel.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/dictionary.h"
#include "gnx/factory.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/foreign_key.h"
#include "gnx/function.h"
#include "gnx/index.h"
#include "gnx/integer.h"
#include "gnx/library.h"
#include "gnx/query_context.h"
#include "gnx/set.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnx/table.h"
#include "gnx/table_view.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/vector.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using Q = CQueryContext;
using Positions = std::vector<uint32_t>;
using Log = std::vector<std::string>;

class CQueryRecord : public CAnyObject {
 public:
  CRef<CInteger> Number;
  CString Name;
  int32_t Code = 0;
  bool GetInscription(CString& text) override {
    text = Name;
    return true;
  }
  GNX_MEMBERS(CQueryRecord);
};
GNX_MEMBER_TABLE(CQueryRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(CQueryRecord, Number), GNX_MEMBER(CQueryRecord, Name),
                                    GNX_MEMBER(CQueryRecord, Code)};
  return {k, 3};
}
constexpr const char16_t* kRecordText =
    u"<class name='CQueryRecord' title='Query record' package='tests.queries' module='queries' "
    u"version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <public> <field name='Number'> <type "
    u"name='CRef'> <type name='CInteger'/> </type> </field> <field name='Name'> <type name='CString'/> </field> "
    u"<field name='Code'> <type name='long'/> </field> </public> </class>";

// A result row: a number and a name, and nothing else.
class CQueryRow : public CAnyObject {
 public:
  CRef<CInteger> Number;
  CString Name;
  GNX_MEMBERS(CQueryRow);
};
GNX_MEMBER_TABLE(CQueryRow) {
  static const TMemberOffset k[] = {GNX_MEMBER(CQueryRow, Number), GNX_MEMBER(CQueryRow, Name)};
  return {k, 2};
}
constexpr const char16_t* kRowText =
    u"<class name='CQueryRow' title='Query row' package='tests.queries' module='queries' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='Number'> <type name='CRef'> <type "
    u"name='CInteger'/> </type> </field> <field name='Name'> <type name='CString'/> </field> </public> "
    u"</class>";

// A joined row: a number, a name and the other table's record as "OBJ".
class CJoinRow : public CAnyObject {
 public:
  CRef<CInteger> Number;
  CString Name;
  CRef<CAnyObject> OBJ;
  GNX_MEMBERS(CJoinRow);
};
GNX_MEMBER_TABLE(CJoinRow) {
  static const TMemberOffset k[] = {GNX_MEMBER(CJoinRow, Number), GNX_MEMBER(CJoinRow, Name),
                                    GNX_MEMBER(CJoinRow, OBJ)};
  return {k, 3};
}
constexpr const char16_t* kJoinText =
    u"<class name='CJoinRow' title='Join row' package='tests.queries' module='queries' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='Number'> <type name='CRef'> <type "
    u"name='CInteger'/> </type> </field> <field name='Name'> <type name='CString'/> </field> <field "
    u"name='OBJ'> <type name='CRef'> <type name='CAnyObject'/> </type> </field> </public> </class>";

// Shows the cached query of a key.
class ProbeKey : public CForeignKey {
 public:
  CQueryContext* Query() { return m_ChildQuery.Get(); }
};

class JoinTable : public CTable {
 public:
  using CTable::SearchInsertPos;
};

// Reaches a node's group fields.
class GroupNode : public CQueryContext {
 public:
  void AddGroupField(CField* field) { m_GroupFields->DoAppend(field); }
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

constexpr int32_t kEmpty = -1000;  // no number

class QueryProcessTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    CPtr<CLibrary> previous(Client()->GetCurrLibrary());
    Client()->SetCurrLibrary(Server()->GetLibraries()->GetAt(0));
    {
      CTransactor scope(Client()->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
      CClass::Register(new CFactory<CQueryRecord>, CString(kRecordText));
      CClass::Register(new CFactory<CQueryRow>, CString(kRowText));
      CClass::Register(new CFactory<CJoinRow>, CString(kJoinText));
      if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
    }
    Client()->SetCurrLibrary(previous.Get());
    m_Class = Server()->FindClass(CString(u"CQueryRecord"), true);
    m_RowClass = Server()->FindClass(CString(u"CQueryRow"), true);
    m_JoinClass = Server()->FindClass(CString(u"CJoinRow"), true);
    ASSERT_NE(m_Class, nullptr);
    ASSERT_NE(m_RowClass, nullptr);
    m_Table = NewTable();
  }
  void TearDown() override {
    m_Nodes.clear();
    m_Tables.clear();
    m_Table = nullptr;
    StartedKernelTest::TearDown();
  }
  CTable* NewTable() {
    auto* table = new CTable;
    m_Tables.emplace_back(table);
    table->SetTableClass(m_Class, true);
    return table;
  }
  CQueryRecord* Record(int32_t number, const char16_t* name = u"") {
    auto* record = static_cast<CQueryRecord*>(m_Class->CreateInstance());
    if (number != kEmpty) record->Number = new CInteger(number);
    record->Code = number;
    record->Name = name;
    return record;
  }
  CQueryRecord* Add(CTable* table, int32_t number, const char16_t* name = u"") {
    CQueryRecord* record = Record(number, name);
    table->AppendRecord(record, true, false);
    return record;
  }
  Q* Node(Q* node) {
    m_Nodes.emplace_back(node);
    return node;
  }
  Q* Cond(Q::TOperationType code, const char16_t* field, CAnyDomain* c, CAnyDomain* c2 = nullptr) {
    Q* node = Node(new Q);
    node->SetOperationType(code);
    node->SetOperandType(0, Q::otField);
    node->SetOperandField(0, CString(field));
    node->SetOperandType(1, Q::otConstant);
    node->SetOperandConst(1, c);
    if (c2) {
      node->SetOperandType(2, Q::otConstant);
      node->SetOperandConst(2, c2);
    }
    return node;
  }
  Q* Num(Q::TOperationType code, int32_t v, int32_t high = 0) {
    return Cond(code, u"Number", new CInteger(v), code == Q::opBetween ? new CInteger(high) : nullptr);
  }
  Q* Text(Q::TOperationType code, const char16_t* pattern) { return Cond(code, u"Name", new CString(pattern)); }
  Q* Logic(Q::TOperationType code, Q* a, Q* b = nullptr) {
    Q* node = Node(new Q);
    node->SetOperationType(code);
    node->SetOperandType(0, Q::otEquation);
    node->SetOperandEquation(0, a);
    if (b) {
      node->SetOperandType(1, Q::otEquation);
      node->SetOperandEquation(1, b);
    }
    return node;
  }
  Q* All() { return Node(new Q); }
  static Positions Bits(const CBitset& bits) {
    Positions out;
    for (uint32_t i = 0; i < bits.GetCount(); ++i)
      if (bits.GetBit(i)) out.push_back(i);
    return out;
  }
  // The positions in table of the records a collection holds, in its order.
  static Positions Places(CTable* table, CAnyCollection* collection) {
    Positions out;
    for (uint32_t i = 0; i < collection->GetCount(); ++i) {
      uint32_t p = 0;
      out.push_back(table->FindRecord(collection->DoGetInstance(i), p) ? p : 999);
    }
    return out;
  }
  std::vector<int32_t> Numbers(CTable* table) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < table->GetCount(); ++i) {
      auto* r = static_cast<CQueryRecord*>(table->GetRecord(i));
      out.push_back(r->Number.IsExist() ? int32_t(r->Number->GetValue()) : kEmpty);
    }
    return out;
  }

  // The twelve records of the evaluation table.
  void Fill12() {
    const struct {
      int32_t number;
      const char16_t* name;
    } rows[] = {{5, u"Main St"}, {3, u"Mainz"},  {8, u"Maple"}, {5, u"abc"},   {kEmpty, u"ABC"}, {1, u"main"},
                {9, u"Oak"},     {3, u"maIN 2"}, {7, u"zed"},   {12, u"abcd"}, {5, u"Main"},    {0, u"M"}};
    for (const auto& r : rows) Add(m_Table, r.number, r.name);
  }

  CClass* m_Class = nullptr;
  CClass* m_RowClass = nullptr;
  CClass* m_JoinClass = nullptr;
  CTable* m_Table = nullptr;
  std::vector<CPtr<CTable>> m_Tables;
  std::vector<CPtr<Q>> m_Nodes;
};

// One table of trees over twelve records, into preset bits and into a collection,
// without and with indexes on both fields: the same records either way.
TEST_F(QueryProcessTest, EvaluationWithAndWithoutIndexes) {
  Fill12();
  struct Row {
    const char* what;
    std::function<Q*()> tree;
    Positions preset;
    Positions expected;
  };
  const std::vector<Row> rows = {
      {"everything", [&] { return All(); }, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"= 5", [&] { return Num(Q::opEqual, 5); }, {}, {0, 3, 10}},
      {"= 5 keeps preset bits", [&] { return Num(Q::opEqual, 5); }, {1, 2}, {0, 1, 2, 3, 10}},
      {"< 3 (no value ranks above all)", [&] { return Num(Q::opLess, 3); }, {}, {5, 11}},
      {">= 8", [&] { return Num(Q::opAboveEqual, 8); }, {}, {2, 4, 6, 9}},
      {"BETWEEN 3 AND 8, bounds excluded", [&] { return Num(Q::opBetween, 3, 8); }, {}, {0, 3, 8, 10}},
      {"LIKE main*", [&] { return Text(Q::opLike, u"main*"); }, {}, {0, 1, 5, 7, 10}},
      {"LIKE M*n*", [&] { return Text(Q::opLike, u"M*n*"); }, {}, {0, 1, 5, 7, 10}},
      {"LIKE ma?n*", [&] { return Text(Q::opLike, u"ma?n*"); }, {}, {0, 1, 5, 7, 10}},
      {"LIKE m?* wants a second character", [&] { return Text(Q::opLike, u"m?*"); }, {}, {0, 1, 2, 5, 7, 10}},
      {"LIKE M*? wants a second character", [&] { return Text(Q::opLike, u"M*?"); }, {}, {0, 1, 2, 5, 7, 10}},
      {"LIKE *c", [&] { return Text(Q::opLike, u"*c"); }, {}, {3, 4}},
      {"LIKE abc (no wildcard)", [&] { return Text(Q::opLike, u"abc"); }, {}, {3, 4}},
      {"LIKE ***", [&] { return Text(Q::opLike, u"***"); }, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"NOT LIKE m*", [&] { return Text(Q::opNotLike, u"m*"); }, {}, {3, 4, 6, 8, 9}},
      {"NOT LIKE m* inside OR keeps the other operand",
       [&] { return Logic(Q::opOr, Num(Q::opEqual, 3), Text(Q::opNotLike, u"m*")); }, {}, {1, 3, 4, 6, 7, 8, 9}},
      {"AND", [&] { return Logic(Q::opAnd, Num(Q::opEqual, 5), Text(Q::opLike, u"main*")); }, {}, {0, 10}},
      {"OR", [&] { return Logic(Q::opOr, Num(Q::opEqual, 9), Num(Q::opEqual, 0)); }, {}, {6, 11}},
      {"NOT =", [&] { return Logic(Q::opNot, Num(Q::opEqual, 5)); }, {}, {1, 2, 4, 5, 6, 7, 8, 9, 11}},
      {"NOT keeps preset bits", [&] { return Logic(Q::opNot, Num(Q::opAbove, 0)); }, {0}, {0, 11}},
  };
  for (bool indexed : {false, true}) {
    if (indexed) {
      m_Table->SetIndex(u"Number");
      m_Table->SetIndex(u"Name");
      ASSERT_NE(m_Table->GetIndex(u"Number"), nullptr);
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (indexed ? " (indexed)" : ""));
      CBitset bits(12);
      for (uint32_t p : row.preset) bits.SetBit(p, true);
      ASSERT_TRUE(row.tree()->Process(m_Table, kSortNone, &bits, nullptr, false, nullptr));
      EXPECT_EQ(Bits(bits), row.expected);
      if (!row.preset.empty()) continue;
      CPtr<CAnyArray> collection(new CAnyArray);
      ASSERT_TRUE(row.tree()->Process(m_Table, kSortNone, collection.Get(), nullptr, false, nullptr));
      EXPECT_EQ(Places(m_Table, collection.Get()), row.expected);
    }
  }
}

TEST_F(QueryProcessTest, LikePreparationOnAnIndexAndFailures) {
  Fill12();
  m_Table->SetIndex(u"Name");
  Q* exact = Text(Q::opLike, u"abc");
  CBitset bits(12);
  ASSERT_TRUE(exact->Process(m_Table, kSortNone, &bits, nullptr, false, nullptr));
  EXPECT_EQ(exact->GetOperationType(), Q::opEqual);
  Q* stars = Text(Q::opLike, u"***");
  ASSERT_TRUE(stars->Process(m_Table, kSortNone, &bits, nullptr, false, nullptr));
  EXPECT_TRUE(static_cast<CString*>(stars->GetOperandConst(1))->IsEqual(u"*", true));
  Q* prefix = Text(Q::opLike, u"Main*");
  ASSERT_TRUE(prefix->Process(m_Table, kSortNone, &bits, nullptr, false, nullptr));
  EXPECT_TRUE(static_cast<CString*>(prefix->GetOperandConst(1))->IsEqual(u"Main*", true));
  Q* one = Text(Q::opLike, u"m?**");
  ASSERT_TRUE(one->Process(m_Table, kSortNone, &bits, nullptr, false, nullptr));
  EXPECT_TRUE(static_cast<CString*>(one->GetOperandConst(1))->IsEqual(u"m?*", true)) << "the '?' stays";
  // NOT LIKE "*": only the records without a readable value (none: every name reads).
  CBitset none(12);
  ASSERT_TRUE(Text(Q::opNotLike, u"*")->Process(m_Table, kSortNone, &none, nullptr, false, nullptr));
  EXPECT_EQ(Bits(none), Positions{});

  // Failures leave the result alone.
  Q* constantFirst = Node(new Q);
  constantFirst->SetOperationType(Q::opEqual);
  constantFirst->SetOperandType(0, Q::otConstant);
  constantFirst->SetOperandType(1, Q::otConstant);
  CBitset untouched(12);
  untouched.SetBit(4, true);
  EXPECT_FALSE(Logic(Q::opAnd, Num(Q::opEqual, 5), constantFirst)->Process(m_Table, kSortNone, &untouched,
                                                                            nullptr, false, nullptr));
  EXPECT_FALSE(Logic(Q::opOr, Num(Q::opEqual, 5))->Process(m_Table, kSortNone, &untouched, nullptr, false,
                                                           nullptr));  // no operand 1
  Q* arithmetic = Node(new Q);
  arithmetic->SetOperationType(Q::opAdd);
  EXPECT_FALSE(arithmetic->Process(m_Table, kSortNone, &untouched, nullptr, false, nullptr));
  EXPECT_EQ(Bits(untouched), Positions{4});
}

// Every evaluation reads the table as it is: the caches of the tree are emptied first.
TEST_F(QueryProcessTest, AnEvaluationNeverAnswersFromAnEarlierOne) {
  Add(m_Table, 5);
  Add(m_Table, 6);
  Q* tree = Logic(Q::opAnd, Num(Q::opAbove, 0), Num(Q::opEqual, 5));
  CBitset first(2);
  ASSERT_TRUE(tree->Process(m_Table, kSortNone, &first, nullptr, false, nullptr));
  EXPECT_EQ(Bits(first), Positions{0});
  Add(m_Table, 5);
  CBitset second(3);
  ASSERT_TRUE(tree->Process(m_Table, kSortNone, &second, nullptr, false, nullptr));
  EXPECT_EQ(Bits(second), (Positions{0, 2}));
  CTable* other = NewTable();
  Add(other, 7);
  Add(other, 5);
  CPtr<CAnyArray> rows(new CAnyArray);
  ASSERT_TRUE(tree->Process(other, kSortNone, rows.Get(), nullptr, false, nullptr));
  EXPECT_EQ(Places(other, rows.Get()), Positions{1});
}

// Each node keeps its selection as a filter, and the next evaluation works in the
// filters kept before: nothing of an earlier selection may show through, over the same
// table changed, over another table, or into bits that hold less; a kept selection that
// someone else holds stays as it was; a run into records starts from none.
TEST_F(QueryProcessTest, KeptSelectionsAreReusedOnlyWhenNothingElseHoldsThem) {
  auto* first = Add(m_Table, 5);
  Add(m_Table, 6);
  Add(m_Table, 5);
  Add(m_Table, 8);
  Q* tree = Logic(Q::opOr, Num(Q::opEqual, 5), Logic(Q::opAnd, Num(Q::opAbove, 5), Num(Q::opLess, 7)));
  auto run = [&](CTable* table, std::vector<uint32_t> preset = {}) {
    CBitset bits(table->GetCount());
    for (uint32_t p : preset) bits.SetBit(p, true);
    EXPECT_TRUE(tree->Process(table, kSortNone, &bits, nullptr, false, nullptr));
    return Bits(bits);
  };
  EXPECT_EQ(run(m_Table, {3}), (Positions{0, 1, 2, 3}));
  EXPECT_EQ(run(m_Table), (Positions{0, 1, 2}));
  first->Number = new CInteger(4);
  EXPECT_EQ(run(m_Table), (Positions{1, 2}));

  // A selection held elsewhere is left as it was; the node keeps a new one.
  Q* equal = tree->GetOperandEquation(0);
  CPtr<CFilter> held(dynamic_cast<CFilter*>(equal->GetResult()));
  ASSERT_TRUE(held.IsExist());
  const Positions before = Bits(held->GetBitsetReadOnly());
  Add(m_Table, 5);
  EXPECT_EQ(run(m_Table), (Positions{1, 2, 4}));
  EXPECT_EQ(Bits(held->GetBitsetReadOnly()), before);
  EXPECT_NE(equal->GetResult(), held.Get());

  // Another table: its own records, of its own count.
  CTable* other = NewTable();
  Add(other, 6);
  Add(other, 7);
  EXPECT_EQ(run(other), Positions{0});
  EXPECT_EQ(run(m_Table), (Positions{1, 2, 4}));
  first->Number = new CInteger(9);
  CPtr<CAnyArray> rows(new CAnyArray);
  ASSERT_TRUE(tree->Process(m_Table, kSortNone, rows.Get(), nullptr, false, nullptr));
  EXPECT_EQ(Places(m_Table, rows.Get()), (Positions{1, 2, 4}));
}

TEST_F(QueryProcessTest, ResultRecordsAndAggregatesOverGroups) {
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
  const int32_t groups[] = {1, 1, 2, 2, 2, 3};
  for (int i = 0; i < 6; ++i) Add(m_Table, groups[i], names[i]);

  // An identical class: the records themselves.
  CPtr<CAnyArray> same(new CAnyArray);
  CPtr<CDictionary<CField>> none(new CDictionary<CField>);
  ASSERT_TRUE(All()->Process(m_Table, kSortNone, same.Get(), m_Class, false, none.Get()));
  EXPECT_EQ(Places(m_Table, same.Get()), (Positions{0, 1, 2, 3, 4, 5}));

  // Rows of another class with an aggregate field, grouped by Number: the last record
  // of each run yields the row.
  CPtr<CDictionary<CField>> fields(new CDictionary<CField>);
  fields->Append(CString(u"Name"), m_RowClass->GetField(CString(u"Name")));
  CPtr<CAggregateField> total(new CAggregateField);
  *total->GetName() = u"Total";
  total->SetFunction(new CAggregateFunction);
  fields->Append(CString(u"Total"), total.Get());
  auto* grouped = static_cast<GroupNode*>(Node(new GroupNode));
  grouped->AddGroupField(m_Table->GetField(u"Number"));
  CPtr<CAnyArray> rows(new CAnyArray);
  ASSERT_TRUE(grouped->Process(m_Table, kSortNone, rows.Get(), m_RowClass, false, fields.Get()));
  ASSERT_EQ(rows->GetCount(), 3u);
  std::vector<std::string> built;
  for (uint32_t i = 0; i < 3; ++i) {
    auto* row = dynamic_cast<CQueryRow*>(rows->DoGetInstance(i));
    ASSERT_NE(row, nullptr);
    built.push_back(platform::ToUtf8(row->Name.GetBuffer()));
  }
  EXPECT_EQ(built, (std::vector<std::string>{"b", "e", "f"}));
}

TEST_F(QueryProcessTest, TableSelections) {
  Add(m_Table, 4, u"x");
  Add(m_Table, 5, u"y");
  Add(m_Table, 4, u"z");

  // Without a class the result takes the table's class and every field.
  CTable* result = NewTable();
  result->SetTableClass(nullptr, true);
  CSet<CString> onlyName{u"name"};
  ASSERT_TRUE(m_Table->Select(result, Num(Q::opEqual, 4), nullptr, &onlyName, kSortNone));
  EXPECT_EQ(result->GetTableClass(), m_Class);
  EXPECT_EQ(result->GetFields(true)->GetCount(), 3u);
  EXPECT_EQ(Places(m_Table, result->GetRecords()), (Positions{0, 2}));
  EXPECT_FALSE(m_Table->Select(nullptr, Num(Q::opEqual, 4), nullptr, nullptr, kSortNone));

  // SelectFields keeps "Name" for "name".
  CTable* narrowed = NewTable();
  narrowed->SelectFields(&onlyName);
  ASSERT_EQ(narrowed->GetFields(true)->GetCount(), 1u);
  EXPECT_TRUE(narrowed->GetField(uint32_t(0))->GetNameText().IsEqual(u"Name", true));

  // By record numbers, past the count ignored; unregistered.
  CPtr<CSubtable> byNumber(new CSubtable);
  CVector<uint32_t> numbers;
  for (uint32_t n : {0u, 2u, 99u}) numbers.Append(n);
  m_Table->SelectByRecordNum(numbers, *byNumber);
  EXPECT_EQ(Places(m_Table, byNumber->GetRecords()), (Positions{0, 2}));
  EXPECT_EQ(byNumber->GetOwner(), m_Table);

  CPtr<CFilter> nothing(m_Table->CreateFilter(true));
  EXPECT_EQ(nothing->GetCount(), 0u);

  // A work subtable is not registered by a selection into it; a new result is, once.
  CSubtable* work = m_Table->GetWorkSubtable(Num(Q::opEqual, 5));
  EXPECT_EQ(Places(m_Table, work->GetRecords()), Positions{1});
  CSubtable* fresh = m_Table->SelectIntoSubtable(Num(Q::opEqual, 4), nullptr, nullptr, kSortNone);
  EXPECT_EQ(Places(m_Table, fresh->GetRecords()), (Positions{0, 2}));
  m_Table->SelectIntoSubtable(Num(Q::opEqual, 4), fresh, nullptr, kSortNone);
  CPtr<CSubtable> holdWork(work), holdFresh(fresh);
  uint32_t registered = 0;
  // The registered subtables are told of an insert: count them through a sink each.
  Log log;
  RecordingSink freshSink(&log, "fresh"), workSink(&log, "work");
  fresh->AttachTableEvent(&freshSink);
  work->AttachTableEvent(&workSink);
  Add(m_Table, 4, u"w");
  Add(m_Table, 5, u"v");
  for (const std::string& line : log) registered += line == "fresh inserted 2";
  EXPECT_EQ(registered, 1u);
  EXPECT_NE(std::find(log.begin(), log.end(), "work inserted 1"), log.end()) << ::testing::PrintToString(log);
  fresh->DetachTableEvent(&freshSink);
  work->DetachTableEvent(&workSink);
  m_Table->ReleaseWorkSubtable(work);
  m_Table->RemoveSubtable(fresh);

  // A selection from a subtable delivers its own records, not base records of its
  // item numbers.
  CSubtable* fours = m_Table->SelectIntoSubtable(Num(Q::opEqual, 4), nullptr, nullptr, kSortNone);
  CPtr<CSubtable> holdFours(fours);
  CTable* picked = NewTable();
  ASSERT_TRUE(fours->Select(picked, Text(Q::opLike, u"*"), nullptr, nullptr, kSortNone));
  EXPECT_EQ(Places(m_Table, picked->GetRecords()), (Positions{0, 2, 3}));
  EXPECT_EQ(picked->GetCount(), 3u);
  m_Table->RemoveSubtable(fours);
}

TEST_F(QueryProcessTest, SortsAndDuplicates) {
  for (int32_t v : {3, kEmpty, 1, 2}) Add(m_Table, v);
  ASSERT_TRUE(m_Table->Sort(u"number", kSortAscending));
  EXPECT_EQ(Numbers(m_Table), (std::vector<int32_t>{1, 2, 3, kEmpty}));
  ASSERT_TRUE(m_Table->Sort(u"Number", kSortDescending));
  EXPECT_EQ(Numbers(m_Table), (std::vector<int32_t>{kEmpty, 3, 2, 1}));
  EXPECT_FALSE(m_Table->Sort(u"Missing", kSortAscending));
  // An empty record as a partition's first must not stay ahead of greater values.
  CTable* quirk = NewTable();
  for (int32_t v : {3, kEmpty, 5, 4}) Add(quirk, v);
  ASSERT_TRUE(quirk->Sort(u"Number", kSortAscending));
  EXPECT_EQ(Numbers(quirk), (std::vector<int32_t>{3, 4, 5, kEmpty}));

  // The quick sort (499), the heap sort (500) and a larger one against the model.
  std::mt19937 random(8);
  for (uint32_t n : {499u, 500u, 2000u}) {
    SCOPED_TRACE(n);
    CTable* table = NewTable();
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < n; ++i) values.push_back(int32_t(i));
    std::shuffle(values.begin(), values.end(), random);
    for (int32_t v : values) Add(table, v);
    for (TSort order : {kSortAscending, kSortDescending}) {
      ASSERT_TRUE(table->Sort(u"Number", order));
      std::vector<int32_t> expected = values;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](int32_t a, int32_t b) { return order == kSortAscending ? a < b : a > b; });
      EXPECT_EQ(Numbers(table), expected);
    }
  }

  // The heap sort with repeated values and records without a value, over several
  // shuffles: no value ranks above every value.
  for (uint32_t n : {500u, 777u})
    for (int shuffle = 0; shuffle < 4; ++shuffle) {
      SCOPED_TRACE(std::to_string(n) + " shuffle " + std::to_string(shuffle));
      CTable* table = NewTable();
      std::vector<int32_t> values;
      for (uint32_t i = 0; i < n; ++i) values.push_back(i % 9 == 4 ? kEmpty : int32_t(i % 13));
      std::shuffle(values.begin(), values.end(), random);
      for (int32_t v : values) Add(table, v);
      auto rank = [](int32_t v) { return v == kEmpty ? INT64_MAX : int64_t(v); };
      for (TSort order : {kSortAscending, kSortDescending}) {
        ASSERT_TRUE(table->Sort(u"Number", order));
        std::vector<int32_t> expected = values;
        std::sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
          return order == kSortAscending ? rank(a) < rank(b) : rank(a) > rank(b);
        });
        EXPECT_EQ(Numbers(table), expected) << (order == kSortAscending ? "ascending" : "descending");
      }
    }

  CTable* dup = NewTable();
  CQueryRecord* first = Add(dup, 5);
  CQueryRecord* seven = Add(dup, 7);
  Add(dup, 5);
  Add(dup, 5);
  dup->SetIndex(u"Number");
  dup->EliminateDuplicates(u"Number");
  ASSERT_EQ(dup->GetCount(), 2u);
  EXPECT_EQ(dup->GetRecord(0), first);
  EXPECT_EQ(dup->GetRecord(1), seven);
  EXPECT_EQ(dup->GetIndex(u"Number")->GetPositionInContainer(seven), 1);
}

TEST_F(QueryProcessTest, SubtablesFollowTheirOwner) {
  Add(m_Table, 5);
  Add(m_Table, 6);
  CSubtable* fives = m_Table->SelectIntoSubtable(Num(Q::opEqual, 5), nullptr, nullptr, kSortNone);
  CPtr<CSubtable> hold(fives);
  // A second level under it, selecting names.
  CSubtable* named = fives->SelectIntoSubtable(Text(Q::opLike, u"n*"), nullptr, nullptr, kSortNone);
  CPtr<CSubtable> holdNamed(named);
  Log log;
  RecordingSink sink(&log, "fives"), second(&log, "named");
  fives->AttachTableEvent(&sink);
  named->AttachTableEvent(&second);

  Add(m_Table, 5, u"new");
  EXPECT_EQ(fives->GetCount(), 2u);
  EXPECT_EQ(fives->GetRecord(1), m_Table->GetRecord(2));
  EXPECT_EQ(named->GetCount(), 1u);
  EXPECT_EQ(log, (Log{"fives inserted 1", "named inserted 0", "fives inserted UI 1", "named inserted UI 0"}));
  log.clear();
  Add(m_Table, 6);
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(fives->GetCount(), 2u);
  EXPECT_EQ(fives->GetFilter()->GetBitsetReadOnly().GetCount(), 4u);

  // A deletion is reported under the item the record had, in both steps.
  fives->DeleteRecordFromOwner(0);
  EXPECT_EQ(m_Table->GetCount(), 3u);
  EXPECT_EQ(fives->GetCount(), 1u);
  EXPECT_EQ(log, (Log{"fives deleted 0", "fives deleted UI 0"}));
  fives->DetachTableEvent(&sink);
  named->DetachTableEvent(&second);

  // A direct append clears the query: every later owner record is selected.
  fives->AppendRecord(m_Table->GetRecord(0), false, false);
  EXPECT_EQ(fives->GetQueryContext()->GetOperationType(), Q::opSelectAll);
  Add(m_Table, 9);
  EXPECT_EQ(fives->GetRecord(fives->GetCount() - 1), m_Table->GetRecord(3));

  EXPECT_THROW(fives->Clone(NewTable()), gnxsys::CException);
  EXPECT_EQ(fives->Clone(fives), fives);
  m_Table->RemoveSubtable(fives);
}

TEST_F(QueryProcessTest, SubtableOrdersAndSelectsAll) {
  for (int32_t v : {3, kEmpty, 1}) Add(m_Table, v, v == 3 ? u"b" : v == 1 ? u"c" : u"A");
  CSubtable* all = m_Table->SelectIntoSubtable(All(), nullptr, nullptr, kSortNone);
  CPtr<CSubtable> hold(all);
  auto numbers = [&](CSubtable* s) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < s->GetCount(); ++i) {
      auto* r = static_cast<CQueryRecord*>(s->GetRecord(i));
      out.push_back(r->Number.IsExist() ? int32_t(r->Number->GetValue()) : kEmpty);
    }
    return out;
  };
  EXPECT_FALSE(all->Sort(u"Number", kSortNone));
  ASSERT_TRUE(all->Sort(u"Number", kSortAscending));
  EXPECT_EQ(numbers(all), (std::vector<int32_t>{1, 3, kEmpty}));
  ASSERT_TRUE(all->Sort(u"Number", kSortDescending));
  EXPECT_EQ(numbers(all), (std::vector<int32_t>{kEmpty, 3, 1})) << "the table's order: no value ranks highest";
  all->SortByInscription();
  EXPECT_EQ(numbers(all), (std::vector<int32_t>{kEmpty, 3, 1}));  // A, b, c

  // Everything from a subtable keeps its items and their order; registered once.
  CSubtable* copy = all->SelectIntoSubtable(All(), nullptr, nullptr, kSortNone);
  CPtr<CSubtable> holdCopy(copy);
  EXPECT_EQ(numbers(copy), numbers(all));
  all->SelectIntoSubtable(All(), copy, nullptr, kSortNone);
  EXPECT_EQ(numbers(copy), numbers(all));

  // Stored form: query and owner references, 8 reserved bytes, the table's 56.
  CStream stream;
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  ASSERT_TRUE(all->ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 24u + 56u);
  std::vector<uint8_t> form(static_cast<const uint8_t*>(stream.GetBuffer()),
                            static_cast<const uint8_t*>(stream.GetBuffer()) + stream.GetSize());
  for (size_t cut = 0; cut < form.size(); cut += 7) {
    CPtr<CSubtable> back(new CSubtable);
    CStream partial;
    partial.SetLocalFlags(CAnyObject::kStorageStream);
    if (cut) partial.Write(form.data(), uint32_t(cut));
    partial.Seek(0);
    EXPECT_FALSE(back->ObjectFromBuffer(&partial)) << cut;
  }
  m_Table->RemoveSubtable(all);
  all->RemoveSubtable(copy);
}

// Records without a value take one place in either order, whether the subtable is
// sorted by itself or, when large, from the owner's index, and the table's own sort
// agrees: last ascending, first descending.
TEST_F(QueryProcessTest, SubtableOrderOfRecordsWithoutValueIsTheTables) {
  for (const uint32_t n : {12u, 600u})
    for (const bool indexed : {false, true}) {
      CTable* table = NewTable();
      for (uint32_t i = 0; i < n; ++i) Add(table, i % 5 == 2 ? kEmpty : int32_t((i * 7) % 11));
      if (indexed) table->SetIndex(u"Number");
      CSubtable* sub = table->SelectIntoSubtable(All(), nullptr, nullptr, kSortNone);
      CPtr<CSubtable> hold(sub);
      for (const TSort order : {kSortAscending, kSortDescending}) {
        SCOPED_TRACE(std::to_string(n) + (indexed ? " indexed " : " ") + (order == kSortAscending ? "asc" : "desc"));
        ASSERT_TRUE(sub->Sort(u"Number", order));
        std::vector<int32_t> got;
        for (uint32_t i = 0; i < sub->GetCount(); ++i) {
          auto* r = static_cast<CQueryRecord*>(sub->GetRecord(i));
          got.push_back(r->Number.IsExist() ? int32_t(r->Number->GetValue()) : kEmpty);
        }
        // kEmpty ranks above every value.
        std::vector<int32_t> expected = got;
        auto rank = [](int32_t v) { return v == kEmpty ? INT64_MAX : int64_t(v); };
        std::sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
          return order == kSortAscending ? rank(a) < rank(b) : rank(a) > rank(b);
        });
        EXPECT_EQ(got, expected);
        CTable* copy = NewTable();
        for (uint32_t i = 0; i < table->GetCount(); ++i) copy->AppendRecord(table->GetRecord(i), false, false);
        ASSERT_TRUE(copy->Sort(u"Number", order));
        EXPECT_EQ(Numbers(copy), expected) << "the table's own sort";
      }
      table->RemoveSubtable(sub);
    }
}

class SchemaTable : public CTable {
 public:
  using CTable::ApplySchema;
};

// The schema words of the record class's Number field, one rule per row: the answer
// for one record (against the table) or for the whole table, and what the table holds
// afterwards.
TEST_F(QueryProcessTest, SchemaRules) {
  CField* number = m_Class->GetField(CString(u"Number"));
  // Bounds are for fields that hold their value: CHECKED is on Code, a copy of Number.
  CField* code = m_Class->GetField(CString(u"Code"));
  ASSERT_NE(number, nullptr);
  ASSERT_NE(code, nullptr);
  // Without bounds CHECKED passes any value, and the check attaches no bound to the
  // class's field.
  ASSERT_FALSE(code->HasMin() || code->HasMax());
  code->SetDBType(u"CHECKED");
  CPtr<SchemaTable> unbounded(new SchemaTable);
  unbounded->SetTableClass(m_Class, true);
  Add(unbounded.Get(), 99);
  EXPECT_TRUE(unbounded->ApplySchema(Record(-7), false));
  EXPECT_TRUE(unbounded->ApplySchema(Record(0), true));
  EXPECT_FALSE(code->HasMin() || code->HasMax()) << "the class was changed by a check";
  code->ClearDBType(u"CHECKED");
  ASSERT_TRUE(code->SetMin(new CInteger(1)));
  ASSERT_TRUE(code->SetMax(new CInteger(10)));
  struct Row {
    const char16_t* words;
    std::vector<int32_t> table;
    int32_t record;  // kEmpty: no value; for the whole table, unused
    bool whole;
    bool answer;
    std::vector<int32_t> after;
  };
  const std::vector<Row> rows = {
      {u"CHECKED", {}, 1, false, true, {}},
      {u"CHECKED", {}, 10, false, true, {}},
      {u"CHECKED", {}, 0, false, false, {}},
      {u"CHECKED", {}, 11, false, false, {}},
      {u"CHECKED", {2, 11}, 0, true, false, {2, 11}},
      {u"NONNULL", {}, kEmpty, false, false, {}},
      {u"NONNULL", {}, 4, false, true, {}},
      {u"NONNULL", {4, kEmpty}, 0, true, false, {4, kEmpty}},
      {u"UNIQUE", {3, 1}, 3, false, false, {3, 1}},
      {u"UNIQUE", {3, 1}, 2, false, true, {3, 1}},
      {u"UNIQUE", {3, kEmpty}, 2, false, false, {3, kEmpty}},
      {u"UNIQUE", {3, 1, 3}, 0, true, false, {3, 1, 3}},
      {u"UNIQUE", {3, 1, 2}, 0, true, true, {3, 1, 2}},
      {u"SORTABLE", {3, 1, 2}, 0, true, true, {1, 2, 3}},
      {u"SORTABLE", {3, 1}, 5, false, true, {3, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::ToUtf8(row.words) + (row.whole ? " whole" : " one") + " " + std::to_string(row.record));
    for (const char16_t* word : {u"CHECKED", u"NONNULL", u"UNIQUE", u"SORTABLE", u"INDEXED"}) {
      number->ClearDBType(word);
      code->ClearDBType(word);
    }
    (std::u16string(row.words) == u"CHECKED" ? code : number)->SetDBType(row.words);
    CPtr<SchemaTable> table(new SchemaTable);
    table->SetTableClass(m_Class, true);
    for (int32_t v : row.table) Add(table.Get(), v);
    EXPECT_EQ(table->ApplySchema(Record(row.record), row.whole), row.answer);
    EXPECT_EQ(Numbers(table.Get()), row.after);
  }

  // Appending with the schema flag leaves out a record the rules refuse.
  number->ClearDBType(u"SORTABLE");
  number->SetDBType(u"UNIQUE");
  CPtr<SchemaTable> unique(new SchemaTable);
  unique->SetTableClass(m_Class, true);
  Add(unique.Get(), 3);
  unique->AppendRecord(Record(3), false, true);
  unique->AppendRecord(Record(4), false, true);
  EXPECT_EQ(Numbers(unique.Get()), (std::vector<int32_t>{3, 4}));

  // INDEXED fields are indexed first, and the index stays when a later rule fails.
  number->SetDBType(u"INDEXED");
  Add(unique.Get(), 3);
  EXPECT_FALSE(unique->ApplySchema(Record(0), true));
  EXPECT_NE(unique->GetIndex(u"Number"), nullptr);

  // No class, a class without fields, a record of another class.
  CPtr<SchemaTable> bare(new SchemaTable);
  EXPECT_FALSE(bare->ApplySchema(Record(4), false));
  CPtr<CAnyObject> row(m_RowClass->CreateInstance());
  EXPECT_FALSE(unique->ApplySchema(row.Get(), false));
}

std::vector<uint8_t> Form(CAnyObject& object) {
  CStream stream;
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  EXPECT_TRUE(object.ObjectToBuffer(&stream));
  const auto* p = static_cast<const uint8_t*>(stream.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + stream.GetSize()) : std::vector<uint8_t>();
}

// Every shorter cut of form is refused.
template <class T>
void ExpectCutFormsRefused(const std::vector<uint8_t>& form) {
  for (size_t cut = 0; cut < form.size(); ++cut) {
    CPtr<T> back(new T);
    CStream partial;
    partial.SetLocalFlags(CAnyObject::kStorageStream);
    if (cut) partial.Write(form.data(), uint32_t(cut));
    partial.Seek(0);
    EXPECT_FALSE(back->ObjectFromBuffer(&partial)) << cut;
  }
}

TEST_F(QueryProcessTest, TableViewsAndFieldEntries) {
  for (int32_t v : {1, 2, 3}) Add(m_Table, v, u"n");
  Add(m_Table, 4, u"x<&");
  CPtr<CTableView> view(new CTableView);
  view->SetTable(m_Table);
  ASSERT_EQ(view->GetFields()->GetCount(), 3u);

  CFieldInfo* number = view->GetField(u"number");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number, view->GetField(uint32_t(0)));
  EXPECT_EQ(number->GetFlags(), 2);
  EXPECT_EQ(number->GetWidth(), 100);
  number->SetField(u"");
  EXPECT_TRUE(number->GetFieldName().IsEqual(u"Number", true));
  CString title;
  number->GetAlias(title, -1, false);
  EXPECT_EQ(title.GetLength(), 0u);
  number->GetAlias(title, -1, true);
  EXPECT_TRUE(title.IsEqual(u"Number", true));
  number->SetAlias(CString(u"No."), -1);
  number->GetAlias(title, -1, true);
  EXPECT_TRUE(title.IsEqual(u"No.", true));
  EXPECT_EQ(view->GetField(u"Unknown"), nullptr);
  view->GetFields()->DoDelete(1);  // the Name entry
  CFieldInfo* name = view->GetField(u"NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->IsShown());
  EXPECT_EQ(view->GetFields()->GetAt(2), name);

  CFilter* filter = view->GetFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetCount(), 4u);
  EXPECT_EQ(view->GetFilter(), filter);

  // Shown entries in the view's order, values escaped; a hidden entry is left out.
  CTable* one = NewTable();
  Add(one, 1, u"x<&");
  CPtr<CTableView> small(new CTableView);
  small->SetTable(one);
  small->GetField(u"Code")->SetShown(false);
  CString text;
  ASSERT_TRUE(small->ToString(text, nullptr));
  EXPECT_EQ(platform::ToUtf8(text.GetBuffer()), "<records><record><Number>1</Number><Name>x&lt;&amp;</Name></record></records>");
  small->GetField(u"Name")->SetShown(false);
  small->ToString(text, nullptr);
  EXPECT_EQ(platform::ToUtf8(text.GetBuffer()), "<records><record><Number>1</Number></record></records>");

  // Clones: a new view with the same table and entries pointed at it; another class
  // is refused.
  auto* copy = static_cast<CTableView*>(view->Clone(nullptr));
  CPtr<CTableView> holdCopy(copy);
  EXPECT_EQ(copy->GetTable(), m_Table);
  ASSERT_EQ(copy->GetFields()->GetCount(), 3u);
  EXPECT_EQ(copy->GetFields()->GetAt(0)->GetOwner(), copy);
  EXPECT_NE(copy->GetFilter(), filter);
  EXPECT_EQ(copy->GetFilter()->GetCount(), 4u);
  EXPECT_THROW(view->Clone(NewTable()), gnxsys::CException);

  // Stored forms: 40 bytes and the three strings for an entry, 44 for a view.
  *name->GetFormat() = u"%s";
  std::vector<uint8_t> entryForm = Form(*name);
  // Owner, the three strings, then flags 2 and width 100 ahead of the two references.
  ASSERT_GT(entryForm.size(), 40u);
  const size_t tail = entryForm.size() - 24;
  EXPECT_EQ(entryForm[tail], 2);
  EXPECT_EQ(entryForm[tail + 4], 100);
  CPtr<CFieldInfo> entryBack(new CFieldInfo);
  CStream entryStream;
  entryStream.SetLocalFlags(CAnyObject::kStorageStream);
  entryStream.Write(entryForm.data(), uint32_t(entryForm.size()));
  entryStream.Seek(0);
  ASSERT_TRUE(entryBack->ObjectFromBuffer(&entryStream));
  EXPECT_EQ(Form(*entryBack), entryForm);
  ExpectCutFormsRefused<CFieldInfo>(entryForm);
  std::vector<uint8_t> viewForm = Form(*view);
  EXPECT_EQ(viewForm.size(), 44u);
  EXPECT_EQ(view->GetPreferredSize(), 48u);
  ExpectCutFormsRefused<CTableView>(viewForm);
}

TEST_F(QueryProcessTest, JoinsOfTwoTables) {
  ASSERT_NE(m_JoinClass, nullptr);
  *m_Table->GetName() = u"Streets";
  Add(m_Table, 3, u"Oak");
  Add(m_Table, 7, u"Elm");
  CTable* names = NewTable();
  names->SetTableClass(m_RowClass, true);
  *names->GetName() = u"Names";
  auto addName = [&](int32_t number, const char16_t* name) {
    auto* row = static_cast<CQueryRow*>(m_RowClass->CreateInstance());
    row->Number = new CInteger(number);
    row->Name = name;
    names->AppendRecord(row, false, false);
    return row;
  };
  addName(2, u"elm");
  CQueryRow* five = addName(5, u"Pine");
  CQueryRow* oak = addName(9, u"OAK");
  auto row = [](CTable* t, uint32_t i) { return static_cast<CJoinRow*>(t->GetRecord(i)); };

  CTable* result = NewTable();
  EXPECT_FALSE(m_Table->Join(result, names, m_JoinClass, 4, nullptr));
  EXPECT_EQ(result->GetTableClass(), m_Class);
  EXPECT_EQ(result->GetCount(), 0u);

  // Every pair; this table's fields first.
  ASSERT_TRUE(m_Table->Join(result, names, m_JoinClass, CTable::kJoinAll, nullptr));
  ASSERT_EQ(result->GetCount(), 6u);
  EXPECT_EQ(row(result, 5)->Number->GetValue(), 7);
  EXPECT_TRUE(row(result, 5)->Name.IsEqual(u"Elm", true));

  // The naming rule: a plain name from this table, "OBJ" the other's record.
  CTable* pairs = NewTable();
  ASSERT_TRUE(names->Join(pairs, m_Table, m_JoinClass, CTable::kJoinPairs, nullptr));
  ASSERT_EQ(pairs->GetCount(), 6u);
  EXPECT_TRUE(row(pairs, 0)->Name.IsEqual(u"elm", true));
  EXPECT_EQ(row(pairs, 1)->OBJ.Get(), m_Table->GetRecord(1));

  // The first match: equal names (case ignored), or nothing; one trace line per row.
  CTable* first = NewTable();
  Q* equal = Node(new Q);
  equal->SetOperationType(Q::opEqual);
  equal->SetOperandType(0, Q::otField);
  equal->SetOperandField(0, CString(u"Name"));
  equal->SetOperandType(1, Q::otField);
  equal->SetOperandField(1, CString(u"Names.Name"));
  testing::SinkCapture capture;
  ASSERT_TRUE(m_Table->Join(first, names, m_JoinClass, CTable::kJoinFirst, equal));
  EXPECT_NE(capture.Output().find("Fetched 0 records\nFetched 1 records\n"), std::string::npos) << capture.Output();
  ASSERT_EQ(first->GetCount(), 2u);
  EXPECT_EQ(row(first, 0)->OBJ.Get(), oak);
  EXPECT_TRUE(row(first, 0)->Name.IsEqual(u"Oak", true));
  EXPECT_NE(row(first, 1)->OBJ.Get(), nullptr);  // "elm"

  // "Number < Names.Number": the other table's records whose number is above this
  // record's, not below it.
  CTable* above = NewTable();
  Q* less = Node(new Q);
  less->SetOperationType(Q::opLess);
  less->SetOperandType(0, Q::otField);
  less->SetOperandField(0, CString(u"Number"));
  less->SetOperandType(1, Q::otField);
  less->SetOperandField(1, CString(u"Number"));
  ASSERT_TRUE(m_Table->Join(above, names, m_JoinClass, CTable::kJoinFirst, less));
  ASSERT_EQ(above->GetCount(), 2u);
  EXPECT_EQ(row(above, 0)->OBJ.Get(), five);  // 3 < 5
  EXPECT_EQ(row(above, 1)->OBJ.Get(), oak);   // 7 < 9
  // NOT of it: the complement among the other table's records.
  CTable* notAbove = NewTable();
  ASSERT_TRUE(m_Table->Join(notAbove, names, m_JoinClass, CTable::kJoinFirst, Logic(Q::opNot, less)));
  EXPECT_EQ(row(notAbove, 0)->OBJ.Get(), names->GetRecord(0));  // 2 is not above 3

  CPtrArray<CField> named;
  ASSERT_TRUE(m_Table->GetContextFields(Logic(Q::opAnd, equal, less), named, names));
  EXPECT_EQ(named.GetCount(), 4u);
  EXPECT_EQ(named.GetAt(0), m_Class->GetField(CString(u"Name")));
  EXPECT_EQ(named.GetAt(1), m_RowClass->GetField(CString(u"Name")));

  CPtr<JoinTable> ordered(new JoinTable);
  ordered->SetTableClass(m_Class, true);
  for (int32_t v : {1, 3, 3, 5}) Add(ordered.Get(), v);
  CField* number = ordered->GetField(u"Number");
  CPtr<CInteger> three(new CInteger(3)), zero(new CInteger(0)), nine(new CInteger(9));
  EXPECT_EQ(ordered->SearchInsertPos(three.Get(), number, 0, 3), 3u);
  EXPECT_EQ(ordered->SearchInsertPos(zero.Get(), number, 0, 3), 0u);
  EXPECT_EQ(ordered->SearchInsertPos(nine.Get(), number, 0, 3), 4u);
}

std::vector<std::string> FieldNames(CClass* cls) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < cls->GetFieldCount(); ++i) names.push_back(platform::ToUtf8(cls->GetFieldAt(i)->GetNameText().GetBuffer()));
  return names;
}

// A field value of a record as text, "-" when it cannot be read.
std::string ValueOf(CClass* cls, CAnyObject* record, const char16_t* name) {
  CField* field = cls->GetField(CString(name));
  CAnyPtr value;
  CString text;
  if (!field || !field->GetField(record, value) || !value.IsExist() || !value.DoGetInstance()->GetInscription(text))
    return "-";
  return platform::ToUtf8(text.GetBuffer());
}

// Joined classes and the cartesian product over Streets (Number, Name, Code) and Names
// (Number, Name), and over a class that derives from Streets' class.
TEST_F(QueryProcessTest, JoinedClassesAndTheCartesianProduct) {
  *m_Table->GetName() = u"Streets";
  Add(m_Table, 3, u"Oak");
  Add(m_Table, 7, u"Elm");
  CTable* names = NewTable();
  names->SetTableClass(m_RowClass, true);
  *names->GetName() = u"Names";
  for (auto [number, name] : {std::pair{2, u"elm"}, {5, u"Pine"}, {9, u"OAK"}}) {
    auto* row = static_cast<CQueryRow*>(m_RowClass->CreateInstance());
    row->Number = new CInteger(number);
    row->Name = name;
    names->AppendRecord(row, false, false);
  }

  // Type 0: the names both declare carry their table's name; every pair joins.
  CDictionary<CField> none;
  CPtr<CClass> all(m_Table->JoinTableClasses(names, CTable::kJoinAll, none));
  ASSERT_TRUE(all.IsExist());
  EXPECT_EQ(FieldNames(all.Get()),
            (std::vector<std::string>{"Streets.Number", "Streets.Name", "Code", "Names.Number", "Names.Name"}));
  EXPECT_EQ(none.GetCount(), 0u);
  EXPECT_EQ(FieldNames(m_Class), (std::vector<std::string>{"Number", "Name", "Code"}));  // sources untouched
  CTable* joined = NewTable();
  ASSERT_TRUE(m_Table->Join(joined, names, all.Get(), CTable::kJoinAll, nullptr));
  ASSERT_EQ(joined->GetCount(), 6u);
  CAnyObject* last = joined->GetRecord(5);
  EXPECT_EQ(ValueOf(all.Get(), last, u"Streets.Number"), "7");
  EXPECT_EQ(ValueOf(all.Get(), last, u"Code"), "7");
  EXPECT_EQ(ValueOf(all.Get(), last, u"Names.Number"), "9");
  EXPECT_EQ(ValueOf(all.Get(), last, u"Names.Name"), "OAK");

  // Other types: one field per name, the other table's first, and the dictionary.
  CDictionary<CField> byName;
  CPtr<CClass> pairs(m_Table->JoinTableClasses(names, CTable::kJoinPairs, byName));
  ASSERT_TRUE(pairs.IsExist());
  EXPECT_EQ(FieldNames(pairs.Get()), (std::vector<std::string>{"Number", "Name", "Code"}));
  EXPECT_EQ(byName.GetCount(), 3u);
  EXPECT_EQ(byName.GetAt(CString(u"Code")), pairs->GetField(CString(u"Code")));
  CTable* paired = NewTable();
  ASSERT_TRUE(m_Table->Join(paired, names, pairs.Get(), CTable::kJoinPairs, nullptr));
  ASSERT_EQ(paired->GetCount(), 6u);
  EXPECT_EQ(ValueOf(pairs.Get(), paired->GetRecord(0), u"Name"), "Oak");  // a plain name: this table's

  // A deeper chain on this side: its own field and every inherited one.
  CPtr<CClass> derived(new CClass);
  derived->SetParent(m_Class);
  auto* extra = new CField;
  extra->GetOwner() = derived.Get();
  m_Class->GetField(CString(u"Code"))->Clone(extra);
  *extra->GetName() = u"Extra";
  derived->GetFields()->Append(extra);
  derived->ApplyFields();
  CTable* deep = NewTable();
  deep->SetTableClass(derived.Get(), true);
  *deep->GetName() = u"Deep";
  CPtr<CClass> deepJoin(deep->JoinTableClasses(names, CTable::kJoinPairs, byName));
  ASSERT_TRUE(deepJoin.IsExist());
  EXPECT_EQ(FieldNames(deepJoin.Get()), (std::vector<std::string>{"Extra", "Number", "Name", "Code"}));
  // Two tables of one class share it: the joined class derives from it and adds nothing.
  CPtr<CClass> same(m_Table->JoinTableClasses(NewTable(), CTable::kJoinAll, none));
  ASSERT_TRUE(same.IsExist());
  EXPECT_EQ(same->GetParent(), m_Class);
  EXPECT_EQ(same->GetFieldCount(), 0u);
  EXPECT_EQ(CPtr<CClass>(m_Table->JoinTableClasses(new CTable, CTable::kJoinAll, none)).Get(), nullptr);

  // Every pair, the other table's records outside.
  CPtr<CTable> product(m_Table->CartesianProduct(names, nullptr));
  ASSERT_TRUE(product.IsExist());
  CClass* cls = product->GetTableClass();
  EXPECT_EQ(FieldNames(cls), (std::vector<std::string>{"Streets.Number", "Streets.Name", "Streets.Code",
                                                       "Names.Number", "Names.Name"}));
  ASSERT_EQ(product->GetCount(), 6u);
  const char* expected[][2] = {{"Oak", "elm"}, {"Elm", "elm"}, {"Oak", "Pine"},
                               {"Elm", "Pine"}, {"Oak", "OAK"}, {"Elm", "OAK"}};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ValueOf(cls, product->GetRecord(i), u"Streets.Name"), expected[i][0]) << i;
    EXPECT_EQ(ValueOf(cls, product->GetRecord(i), u"Names.Name"), expected[i][1]) << i;
  }
  EXPECT_EQ(ValueOf(cls, product->GetRecord(3), u"Names.Number"), "5");
  EXPECT_EQ(FieldNames(m_RowClass), (std::vector<std::string>{"Number", "Name"}));
}

// A foreign key from result rows (CQueryRow) to the records of a table by number: one
// query, built once, answers each value with that value's rows alone.
TEST_F(QueryProcessTest, ForeignKeysFetchChildRows) {
  CQueryRecord* three = Add(m_Table, 3, u"Oak");
  Add(m_Table, 7, u"Elm");
  CQueryRecord* again = Add(m_Table, 3, u"Ash");
  CPtr<ProbeKey> key(new ProbeKey);
  key->SetTable(m_Table);
  key->SetOriginFieldName(CString(u"Number"));
  key->SetDestinationFieldName(CString(u"Number"));
  auto* parent = static_cast<CQueryRow*>(m_RowClass->CreateInstance());
  CPtr<CAnyObject> holdParent(parent);
  parent->Number = new CInteger(3);

  CPtrArray<CAnyObject> rows;
  ASSERT_TRUE(key->GetChildRows(parent, rows));
  ASSERT_EQ(rows.GetCount(), 2u);
  EXPECT_EQ(rows.GetAt(0), three);
  EXPECT_EQ(rows.GetAt(1), again);
  CQueryContext* query = key->Query();
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(query->GetOperandConst(1), nullptr);  // the value is not kept

  CPtr<CInteger> seven(new CInteger(7));
  CPtrArray<CAnyObject> more;
  ASSERT_TRUE(key->GetChildRowsByFieldValue(seven.Get(), more));
  ASSERT_EQ(more.GetCount(), 1u);
  EXPECT_EQ(static_cast<CQueryRecord*>(more.GetAt(0))->Number->GetValue(), 7);
  EXPECT_EQ(key->Query(), query);

  // No match: true, nothing appended; no value, or no such field: false.
  parent->Number = new CInteger(99);
  EXPECT_TRUE(key->GetChildRows(parent, more));
  EXPECT_EQ(more.GetCount(), 1u);
  EXPECT_FALSE(key->GetChildRows(nullptr, more));
  EXPECT_FALSE(key->GetChildRowsByFieldValue(nullptr, more));
  CPtr<ProbeKey> elsewhere(new ProbeKey);
  elsewhere->SetTable(m_Table);
  elsewhere->SetOriginFieldName(CString(u"Code"));  // rows have no Code
  elsewhere->SetDestinationFieldName(CString(u"Code"));
  EXPECT_FALSE(elsewhere->GetChildRows(parent, more));
  // The records themselves carry a Code: the key answers for their class. Their value
  // is read into the field's cached value, which the selection refills as it reads.
  EXPECT_TRUE(elsewhere->GetChildRows(three, more));
  EXPECT_EQ(more.GetCount(), 3u);

  // A null path changes nothing; a path that names no table leaves none.
  key->SetTablePath(nullptr);
  EXPECT_EQ(key->GetTable(), m_Table);
  EXPECT_EQ(key->GetTablePath(), nullptr);
  CPtr<CNameRef<CTable>> path(new CNameRef<CTable>);
  path->SetPath(CString(u"system"));
  key->SetTablePath(path.Get());
  EXPECT_EQ(key->GetTablePath(), path.Get());
  EXPECT_EQ(key->GetTable(), nullptr);
  CPtrArray<CAnyObject> none;
  EXPECT_TRUE(key->GetChildRowsByFieldValue(seven.Get(), none));
  EXPECT_EQ(none.GetCount(), 0u);
}

// Random trees of =, <, BETWEEN, LIKE, AND, OR and NOT over random records, against
// SQLite over the same rows (BETWEEN with both bounds excluded, LIKE as GLOB on
// lower-case names), without and with indexes.
TEST_F(QueryProcessTest, RandomTreesAgainstSqlite) {
  std::mt19937 random(2024);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t(i INTEGER, n INTEGER, s TEXT)", nullptr, nullptr, nullptr);
  const uint32_t count = 60;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t n = int32_t(random() % 15);
    std::string name;
    for (uint32_t k = 0, len = 1 + random() % 3; k < len; ++k) name += char('a' + random() % 3);
    Add(m_Table, n, platform::FromUtf8(name).c_str());
    std::string sql = "INSERT INTO t VALUES(" + std::to_string(i) + "," + std::to_string(n) + ",'" + name + "')";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  const char* patterns[] = {"a*", "b?", "*c", "ab*", "a?c", "*", "c"};
  // A random tree and its SQL text.
  std::function<Q*(int, std::string&)> tree = [&](int depth, std::string& sql) -> Q* {
    const uint32_t kind = depth >= 2 ? random() % 4 : random() % 7;
    const int32_t v = int32_t(random() % 16);
    switch (kind) {
      case 0: sql = "n = " + std::to_string(v); return Num(Q::opEqual, v);
      case 1: sql = "n < " + std::to_string(v); return Num(Q::opLess, v);
      case 2: {
        const int32_t high = v + int32_t(random() % 8);
        sql = "(n > " + std::to_string(v) + " AND n < " + std::to_string(high) + ")";
        return Num(Q::opBetween, v, high);
      }
      case 3: {
        const char* p = patterns[random() % std::size(patterns)];
        sql = std::string("s GLOB '") + p + "'";
        return Text(Q::opLike, platform::FromUtf8(p).c_str());
      }
      case 4: {
        std::string a;
        Q* operand = tree(depth + 1, a);
        sql = "NOT (" + a + ")";
        return Logic(Q::opNot, operand);
      }
      default: {
        std::string a, b;
        Q* left = tree(depth + 1, a);
        Q* right = tree(depth + 1, b);
        const bool both = kind == 5;
        sql = "(" + a + (both ? " AND " : " OR ") + b + ")";
        return Logic(both ? Q::opAnd : Q::opOr, left, right);
      }
    }
  };
  for (bool indexed : {false, true}) {
    if (indexed) {
      m_Table->SetIndex(u"Number");
      m_Table->SetIndex(u"Name");
    }
    for (int round = 0; round < 150; ++round) {
      std::string where;
      Q* query = tree(0, where);
      SCOPED_TRACE(where + (indexed ? " (indexed)" : ""));
      CBitset bits(count);
      ASSERT_TRUE(query->Process(m_Table, kSortNone, &bits, nullptr, false, nullptr));
      Positions expected;
      sqlite3_stmt* select = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT i FROM t WHERE " + where + " ORDER BY i").c_str(), -1, &select,
                                   nullptr),
                SQLITE_OK);
      while (sqlite3_step(select) == SQLITE_ROW) expected.push_back(uint32_t(sqlite3_column_int(select, 0)));
      sqlite3_finalize(select);
      ASSERT_EQ(Bits(bits), expected);
    }
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace gnx
