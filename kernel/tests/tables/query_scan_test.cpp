// The record scans of condition nodes over a registered record class on a started
// kernel: one fixture table of eight records and one table of (code, operand 0,
// constants, preset bits) -> selected positions; LIKE against SQLite's GLOB on
// lower-cased ASCII texts; the arithmetic value of nested nodes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/library.h"
#include "gnx/query_context.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Puts condition nodes through their record scans and compares the positions left set in a bitset
// with known answers. Two small record classes are registered from class texts during set-up, and
// a table over the second one holds the records. A test appends records first, then sizes a bitset
// by the table's count, gives a node a field or a nested node as operand 0 and a constant as
// operand 1, and calls one scan directly. A position is a record's place in append order, so the
// expected lists depend on the order in which records are added.
class CScanStreet : public CAnyObject {
 public:
  CString Name;
  GNX_MEMBERS(CScanStreet);
};
// Pairs with the class text below: the text names the field and its type, this table gives the
// place of the C++ member of the same name. A field added to one needs its counterpart in the
// other.
GNX_MEMBER_TABLE(CScanStreet) {
  static const TMemberOffset k[] = {GNX_MEMBER(CScanStreet, Name)};
  // The count is written by hand and must equal the number of entries in k.
  return {k, 1};
}
constexpr const char16_t* kStreetText =
    u"<class name='CScanStreet' title='Street' package='tests.scans' module='scans' version='1.0.0'> <public> "
    u"<parent name='CAnyObject'/> </public> <public> <field name='Name'> <type name='CString'/> </field> "
    u"</public> </class>";

// Mixes the kinds of field a scan has to read. Number, Street and Colours are references and can
// be without a value; Name, Size, Width and Height are held in the record itself, so they have a
// value in each record.
class CScanRecord : public CAnyObject {
 public:
  CRef<CInteger> Number;
  CString Name;
  double Size = 0;
  CRef<CScanStreet> Street;
  CRef<CAnyArray> Colours;
  int32_t Width = 0;
  int32_t Height = 0;
  GNX_MEMBERS(CScanRecord);
};
GNX_MEMBER_TABLE(CScanRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(CScanRecord, Number), GNX_MEMBER(CScanRecord, Name),
                                    GNX_MEMBER(CScanRecord, Size),   GNX_MEMBER(CScanRecord, Street),
                                    GNX_MEMBER(CScanRecord, Colours), GNX_MEMBER(CScanRecord, Width),
                                    GNX_MEMBER(CScanRecord, Height)};
  return {k, 7};
}
// Lists the same seven fields as the member table, in the same order. The types follow the C++
// declarations: 'int' stands for the int32_t members, and a CRef names its target class inside.
constexpr const char16_t* kRecordText =
    u"<class name='CScanRecord' title='Scanned record' package='tests.scans' module='scans' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='Number'> <type name='CRef'> <type "
    u"name='CInteger'/> </type> </field> <field name='Name'> <type name='CString'/> </field> <field "
    u"name='Size'> <type name='double'/> </field> <field name='Street'> <type name='CRef'> <type "
    u"name='CScanStreet'/> </type> </field> <field name='Colours'> <type name='CRef'> <type name='CAnyArray'/> "
    u"</type> </field> <field name='Width'> <type name='int'/> </field> <field name='Height'> <type "
    u"name='int'/> </field> </public> </class>";

// Reaches the scans.
class ScanNode : public CQueryContext {
 public:
  using CQueryContext::ProcessAbove;
  using CQueryContext::ProcessBetween;
  using CQueryContext::ProcessEqual;
  using CQueryContext::ProcessIn;
  using CQueryContext::ProcessLess;
  using CQueryContext::ProcessLike;
  using CQueryContext::ProcessNotEqual;
};

using Positions = std::vector<uint32_t>;

// Walks the bits upwards, so the result is ascending and expected lists must be written that way
// too. Bits 7, 0 and 1 set in any order give {0, 1, 7}.
Positions SetPositions(const CBitset& bits) {
  Positions out;
  for (uint32_t i = 0; i < bits.GetCount(); ++i)
    if (bits.GetBit(i)) out.push_back(i);
  return out;
}

class QueryScanTest : public testing::StartedKernelTest {
 protected:
  // The base set-up comes first because everything after it uses the client and the server.
  void SetUp() override {
    StartedKernelTest::SetUp();
    // The current library is switched only while the classes are registered; the old one is held
    // here so that it can be put back afterwards.
    CPtr<CLibrary> previous(Client()->GetCurrLibrary());
    Client()->SetCurrLibrary(Server()->GetLibraries()->GetAt(0));
    {
      // The inner block ends the transactor before the library is switched back and before the
      // classes are looked up.
      CTransactor scope(Client()->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
      CClass::Register(new CFactory<CScanStreet>, CString(kStreetText));
      CClass::Register(new CFactory<CScanRecord>, CString(kRecordText));
      // The registration is committed synchronously, ahead of the FindClass calls below that need
      // its result.
      if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
    }
    Client()->SetCurrLibrary(previous.Get());
    m_Streets = Server()->FindClass(CString(u"CScanStreet"), true);
    m_Records = Server()->FindClass(CString(u"CScanRecord"), true);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
    // class pointers without checking them.
    ASSERT_NE(m_Streets, nullptr);
    ASSERT_NE(m_Records, nullptr);
    m_Table = new CTable;
    m_Table->SetTableClass(m_Records, true);
  }
  // Creates the object through the registered class; the cast holds because m_Streets was looked
  // up under CScanStreet's name.
  CScanStreet* Street(const char16_t* name) {
    auto* street = static_cast<CScanStreet*>(m_Streets->CreateInstance());
    street->Name = name;
    return street;
  }
  // Appends the record with just its name set and returns it, so the caller fills in the other
  // fields while it is already in the table. The first call on a new table gives position 0.
  CScanRecord* Add(const char16_t* name) {
    auto* record = static_cast<CScanRecord*>(m_Records->CreateInstance());
    record->Name = name;
    m_Table->AppendRecord(record, false, false);
    return record;
  }
  // The eight fixture records.
  void Fill() {
    // A zero number, a null street and an empty colour list each mean that the field is left
    // without a value. The expected positions in the tests are counted from these rows, so
    // reordering or editing one changes them.
    struct Row {
      int number;  // 0: no value
      const char16_t* name;
      double size;
      const char16_t* street;
      std::vector<const char16_t*> colours;
      int width, height;
    } const rows[] = {
        {1, u"Main Street", 1.5, u"Elm", {u"Green", u"RED"}, 3, 4},
        {2, u"main street", 2.5, u"Oak", {u"blue"}, 2, 6},
        {3, u"Abc", 3.5, nullptr, {}, 1, 1},
        {0, u"abc", 0.5, u"elm", {}, 6, 2},
        {5, u"b", 10.0, u"Oak", {u"red"}, 4, 3},
        {6, u"ABC", 2.0, nullptr, {}, 0, 0},
        {7, u"ac", 4.0, nullptr, {}, 5, 5},
        {8, u"Zed", 1.0, nullptr, {}, 1, 2},
    };
    for (const Row& row : rows) {
      CScanRecord* record = Add(row.name);
      if (row.number) record->Number = new CInteger(row.number);
      record->Size = row.size;
      // Each row gets a street object of its own, even where names repeat, as with the two "Oak"
      // rows.
      if (row.street) record->Street = Street(row.street);
      // A row without colours keeps a null reference instead of an empty array.
      if (!row.colours.empty()) {
        auto* colours = new CAnyArray;
        for (const char16_t* colour : row.colours) colours->DoAppend(new CString(colour));
        record->Colours = colours;
      }
      record->Width = row.width;
      record->Height = row.height;
    }
  }
  CClass* m_Streets = nullptr;
  CClass* m_Records = nullptr;
  CTable* m_Table = nullptr;  // on the started kernel's heap
};

CAnyDomain* Text(const char16_t* text) { return new CString(text); }
CAnyDomain* Number(int64_t value) { return new CInteger(value); }
CAnyDomain* Real(double value) {
  auto* number = new CFloat;
  number->SetValue(value);
  return number;
}

TEST_F(QueryScanTest, ComparisonRules) {
  Fill();
  using Q = CQueryContext;
  // One row per scan call. For example, Number above 4 selects the values 5, 6, 7 and 8 at
  // positions 4 to 7, plus position 3, which has no number; Number below 100 leaves position 3
  // out. The "like a*" row is read again by its index, 17, after the loop, so a row inserted ahead
  // of it shifts that check.
  struct Case {
    const char* what;
    Q::TOperationType code;
    const char16_t* field;
    CAnyDomain* low;
    // Used by the between rows alone; null elsewhere.
    CAnyDomain* high;
    // Bits set before the scan. The scan adds to them, so a preset position stays selected even if
    // its record does not match: "Zed" at 7 remains beside the two "main street" records.
    Positions preset;
    Positions expected;
  } const cases[] = {
      {"texts equal without case", Q::opEqual, u"Name", Text(u"MAIN STREET"), nullptr, {}, {0, 1}},
      {"the given bits stay", Q::opEqual, u"Name", Text(u"MAIN STREET"), nullptr, {7}, {0, 1, 7}},
      {"texts order without case", Q::opLess, u"Name", Text(u"B"), nullptr, {}, {2, 3, 5, 6}},
      {"an absent integer is above", Q::opAbove, u"Number", Number(4), nullptr, {}, {3, 4, 5, 6, 7}},
      {"above or equal", Q::opAboveEqual, u"Number", Number(6), nullptr, {}, {3, 5, 6, 7}},
      {"below", Q::opLess, u"Number", Number(100), nullptr, {}, {0, 1, 2, 4, 5, 6, 7}},
      {"below or equal", Q::opLessEqual, u"Number", Number(2), nullptr, {}, {0, 1}},
      {"equal", Q::opEqual, u"Number", Number(3), nullptr, {}, {2}},
      {"absent equals a null constant", Q::opEqual, u"Number", nullptr, nullptr, {}, {3}},
      {"not equal, absent included", Q::opNotEqual, u"Number", Number(1), nullptr, {}, {1, 2, 3, 4, 5, 6, 7}},
      {"between excludes the bounds", Q::opBetween, u"Number", Number(1), Number(3), {}, {1}},
      {"doubles", Q::opAbove, u"Size", Real(3.0), nullptr, {}, {2, 4, 6}},
      {"an integer field", Q::opAbove, u"Width", Number(3), nullptr, {}, {3, 4, 6}},
      {"an integer field between", Q::opBetween, u"Width", Number(1), Number(5), {}, {0, 1, 4}},
      {"an integer field against a real", Q::opLess, u"Width", Real(2.5), nullptr, {}, {1, 2, 5, 7}},
      {"an integer field between reals", Q::opBetween, u"Width", Real(0.5), Real(3.5), {}, {0, 1, 2, 7}},
      {"texts between without case", Q::opBetween, u"Name", Text(u"AB"), Text(u"b"), {}, {2, 3, 5, 6}},
      {"like a*", Q::opLike, u"Name", Text(u"A*"), nullptr, {}, {2, 3, 5, 6}},
      {"like a?c", Q::opLike, u"Name", Text(u"a?c"), nullptr, {}, {2, 3, 5}},
      {"in a collection", Q::opIn, u"Colours", Text(u"red"), nullptr, {}, {0, 4}},
      {"a field path", Q::opEqual, u"Street.Name", Text(u"ELM"), nullptr, {}, {0, 3}},
      {"a reference field without value", Q::opEqual, u"Street", nullptr, nullptr, {}, {2, 5, 6, 7}},
      {"a reference field with a value", Q::opNotEqual, u"Street", nullptr, nullptr, {}, {0, 1, 3, 4}},
      {"a text against a number", Q::opEqual, u"Name", Number(3), nullptr, {}, {}},
      {"no such field", Q::opEqual, u"Colour", Text(u"red"), nullptr, {}, {}},
      {"no such path", Q::opEqual, u"Street.Colour", Text(u"red"), nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanNode node;
    node.SetOperationType(c.code);
    node.SetOperandType(0, Q::otField);
    node.SetOperandField(0, CString(c.field));
    node.SetOperandType(1, Q::otConstant);
    node.SetOperandConst(1, c.low);
    // One bit per record, so the table must be filled before this.
    CBitset bits(m_Table->GetCount());
    for (uint32_t p : c.preset) bits.SetBit(p, true);
    CAnyDomain* low = node.GetOperandConst(1);
    // The scans are called directly, so the operation code must be matched to its method here. The
    // last argument of the less and above scans decides whether the bound itself counts: with
    // true, Number above 6 also takes the record holding 6, at position 5.
    switch (c.code) {
      case Q::opEqual: node.ProcessEqual(m_Table, low, &bits); break;
      case Q::opNotEqual: node.ProcessNotEqual(m_Table, low, &bits, kSortNone); break;
      case Q::opLess: node.ProcessLess(m_Table, low, &bits, kSortNone, false); break;
      case Q::opLessEqual: node.ProcessLess(m_Table, low, &bits, kSortNone, true); break;
      case Q::opAbove: node.ProcessAbove(m_Table, low, &bits, kSortNone, false); break;
      case Q::opAboveEqual: node.ProcessAbove(m_Table, low, &bits, kSortNone, true); break;
      // The upper bound goes straight to the scan and is not stored in the node. With false as the
      // last argument both bounds are left out, so 1 to 3 selects just the record numbered 2.
      case Q::opBetween: node.ProcessBetween(m_Table, low, c.high, &bits, kSortNone, false); break;
      case Q::opLike: node.ProcessLike(m_Table, low, &bits, kSortNone, false, false); break;
      case Q::opIn: node.ProcessIn(m_Table, low, &bits, kSortNone, false); break;
      default: break;
    }
    // A non-fatal check, so one wrong row does not stop the rest; the trace names the row that
    // failed.
    EXPECT_EQ(SetPositions(bits), c.expected);
  }
  // LIKE lowers the node's own pattern.
  EXPECT_TRUE(static_cast<CString*>(cases[17].low)->IsEqual(u"a*", true));
}

TEST_F(QueryScanTest, NestedNodesCompareThroughTheirTexts) {
  Fill();
  using Q = CQueryContext;
  // The inner node multiplies two fields of the same record, and the outer node compares that
  // product with its constant.
  auto* product = new CQueryContext;
  product->SetOperationType(Q::opMultiply);
  product->SetOperandType(0, Q::otField);
  product->SetOperandField(0, CString(u"Width"));
  product->SetOperandType(1, Q::otField);
  product->SetOperandField(1, CString(u"Height"));
  ScanNode node;
  node.SetOperationType(Q::opEqual);
  node.SetOperandType(0, Q::otEquation);
  node.SetOperandEquation(0, product);
  node.SetOperandType(1, Q::otConstant);
  node.SetOperandConst(1, Number(12));
  CBitset bits(m_Table->GetCount());
  // The products in row order are 12, 12, 1, 12, 12, 0, 25 and 2, so four records equal 12.
  EXPECT_TRUE(node.ProcessEqual(m_Table, node.GetOperandConst(1), &bits));
  EXPECT_EQ(SetPositions(bits), (Positions{0, 1, 3, 4}));
  // The other comparisons take the nested value too ("Width * Height > 12").
  CBitset above(m_Table->GetCount());
  // Uses a fresh bitset, since the positions found by the equality scan would otherwise stay set.
  // Only 5 * 5 = 25 at position 6 exceeds 12.
  EXPECT_TRUE(node.ProcessAbove(m_Table, node.GetOperandConst(1), &above, kSortNone, false));
  EXPECT_EQ(SetPositions(above), (Positions{6}));

  // Subtraction and division use unequal operands, so swapping them would show: 7 - 2 is 5, and 1
  // / 4 is 0.25, which also rules out integer division.
  struct Case {
    Q::TOperationType code;
    double a, b, expected;
  } const cases[] = {{Q::opSubtract, 7, 2, 5}, {Q::opDivide, 1, 4, 0.25}, {Q::opAdd, 2, 3, 5}, {Q::opMultiply, 3, 4, 12}};
  for (const Case& c : cases) {
    CQueryContext arithmetic;
    arithmetic.SetOperationType(c.code);
    arithmetic.SetOperandType(0, Q::otConstant);
    arithmetic.SetOperandConst(0, Real(c.a));
    arithmetic.SetOperandType(1, Q::otConstant);
    arithmetic.SetOperandConst(1, Real(c.b));
    // The caller owns the returned number, hence the unique_ptr. Both operands are constants, so
    // the record passed in does not affect the expected value.
    std::unique_ptr<CFloat> value(CTable::EvaluateArithmetic(&arithmetic, m_Table->GetRecord(0), m_Table));
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->GetValue(), c.expected);
  }
  // An operand without value (unused, or a function) gives none.
  CQueryContext lacking;
  lacking.SetOperationType(Q::opAdd);
  lacking.SetOperandType(0, Q::otConstant);
  lacking.SetOperandConst(0, Real(1));
  EXPECT_EQ(CTable::EvaluateArithmetic(&lacking, m_Table->GetRecord(0), m_Table), nullptr);
}

// SQLite's lower(x) GLOB lower(p) on ASCII texts: "*" and "?" mean what the wildcard
// matcher's mean.
TEST_F(QueryScanTest, LikeAgreesWithSqliteGlob) {
  // The fixed seed and the standard's exact definition of mt19937 give the same names and patterns
  // on every run. Adding or moving a draw changes all the texts after it.
  std::mt19937 random(40);
  // A small alphabet in both cases makes matches likely and exercises the case folding. It holds
  // no "[", which GLOB would read as the start of a character set.
  const char letters[] = "abcABCxyZ";
  auto word = [&](size_t length, bool wild) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
      // A plain word draws 0 to 8, all letters. A pattern draws 0 to 11: 9 becomes "?", and 10 and
      // 11 both become "*", so stars come up twice as often as question marks.
      uint32_t pick = random() % (wild ? 12 : 9);
      out += pick < 9 ? letters[pick] : pick == 9 ? '?' : '*';
    }
    return out;
  };
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 0 to 6, so empty names are tested as well.
    names.push_back(word(random() % 7, false));
    // The table starts empty here, as Fill is not called, so names[i] and the record at position i
    // belong together. The temporary CString lives until the end of the statement, which keeps its
    // buffer valid during Add.
    Add(CString(names.back().c_str()).GetBuffer());
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* glob = nullptr;
  // GLOB is case-sensitive, so both sides are lowered to match a scan that ignores case. The
  // statement is prepared once and run again for each pair of name and pattern.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT lower(?1) GLOB lower(?2)", -1, &glob, nullptr), SQLITE_OK);
  for (int round = 0; round < 40; ++round) {
    // One to five characters, so a pattern is never empty.
    std::string pattern = word(1 + random() % 5, true);
    Positions expected;
    for (uint32_t i = 0; i < names.size(); ++i) {
      // A statement that has been stepped must be reset before new values can be bound to it.
      sqlite3_reset(glob);
      sqlite3_bind_text(glob, 1, names[i].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(glob, 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
      // A SELECT without a table yields exactly one row, whose single column is 1 for a match and
      // 0 otherwise.
      ASSERT_EQ(sqlite3_step(glob), SQLITE_ROW);
      if (sqlite3_column_int(glob, 0)) expected.push_back(i);
    }
    ScanNode node;
    node.SetOperationType(CQueryContext::opLike);
    node.SetOperandType(0, CQueryContext::otField);
    node.SetOperandField(0, CString(u"Name"));
    node.SetOperandConst(1, new CString(pattern.c_str()));
    CBitset bits(m_Table->GetCount());
    ASSERT_TRUE(node.ProcessLike(m_Table, node.GetOperandConst(1), &bits, kSortNone, false, false));
    // Prints the pattern on a mismatch, as the random texts are not visible in the source.
    EXPECT_EQ(SetPositions(bits), expected) << pattern;
  }
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  sqlite3_finalize(glob);
  sqlite3_close(db);
}

}  // namespace
}  // namespace gnx
