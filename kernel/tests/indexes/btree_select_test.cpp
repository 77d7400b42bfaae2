// Group selections of the tree: every comparison, negated and not, ascending and
// descending, into a filter's bits and into a collection, over a tree of several
// levels with key buffers, against a sorted model; LIKE prefixes against a model that
// folds case as the kernel does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "btree_tree_fixture.h"
#include "gnx/array.h"
#include "gnx/bitset.h"
#include "gnx/filter.h"
#include "gnx/query_context.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using Q = CQueryContext;
using testing::TKeyed;
using Positions = std::vector<uint32_t>;

class BTreeSelectTest : public testing::BTreeTreeTest {
 protected:
  void SetUp() override {
    BTreeTreeTest::SetUp();
    *m_NumberField->GetName() = u"Number";
    *m_TextField->GetName() = u"Name";
  }
  void TearDown() override {
    m_Nodes.clear();
    m_Collection = nullptr;
    BTreeTreeTest::TearDown();
  }
  // Files the numbers at width 4, in order, each record at its place.
  void Build(const std::vector<int32_t>& numbers, CField* field = nullptr) {
    m_Index = NewIndex(field ? field : m_NumberField, 4);
    m_Collection = new CAnyArray;
    for (int32_t number : numbers) {
      TKeyed* record = Keyed(number);
      m_Index->Append(record, m_Collection->GetCount(), false);
      m_Collection->DoAppend(record);
      m_Records.push_back(record);
    }
  }
  Q* Node(Q::TOperationType code, const char16_t* field, CAnyDomain* c1, CAnyDomain* c2 = nullptr) {
    auto* node = new Q;
    m_Nodes.emplace_back(node);
    node->SetOperationType(code);
    node->SetOperandType(0, Q::otField);
    node->SetOperandField(0, CString(field));
    node->SetOperandType(1, Q::otConstant);
    node->SetOperandConst(1, c1);
    if (c2) {
      node->SetOperandType(2, Q::otConstant);
      node->SetOperandConst(2, c2);
    }
    return node;
  }
  Q* Compare(Q::TOperationType code, int32_t v, int32_t high = 0) {
    return Node(code, u"Number", new CInteger(v), code == Q::opBetween ? new CInteger(high) : nullptr);
  }
  Q* Logical(Q::TOperationType code, Q* a, Q* b = nullptr) {
    auto* node = new Q;
    m_Nodes.emplace_back(node);
    node->SetOperationType(code);
    node->SetOperandType(0, Q::otEquation);
    node->SetOperandEquation(0, a);
    if (b) {
      node->SetOperandType(1, Q::otEquation);
      node->SetOperandEquation(1, b);
    }
    return node;
  }
  // The records a selection appends, as their places in the collection.
  Positions IntoCollection(Q* node, TSort sort, CAnyArray* into = nullptr) {
    CPtr<CAnyArray> result(into ? into : new CAnyArray);
    m_Index->GroupSelect(node, result, sort);
    Positions out;
    for (uint32_t i = 0; i < result->GetCount(); ++i) {
      auto found = std::find(m_Records.begin(), m_Records.end(), result->DoGetInstance(i));
      out.push_back(uint32_t(found - m_Records.begin()));
    }
    return out;
  }
  Positions IntoFilter(Q* node, TSort sort, const Positions& preset = {}) {
    CPtr<CFilter> filter(CFilter::CreateFilter(m_Collection, false));
    for (uint32_t p : preset) filter->GetBitset().SetBit(p, true);
    m_Index->GroupSelect(node, filter, sort);
    Positions out;
    for (uint32_t i = 0; i < filter->GetBitsetReadOnly().GetCount(); ++i)
      if (filter->GetBitsetReadOnly().GetBit(i)) out.push_back(i);
    return out;
  }
  // The places whose number satisfies test, ascending or descending by number, equal
  // numbers in filing order either way (a key buffer is always read in its order).
  Positions Model(const std::function<bool(int32_t)>& test, bool descending) {
    Positions out;
    for (uint32_t p = 0; p < m_Records.size(); ++p)
      if (test(m_Records[p]->m_Number)) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
      return descending ? m_Records[a]->m_Number > m_Records[b]->m_Number
                        : m_Records[a]->m_Number < m_Records[b]->m_Number;
    });
    return out;
  }
  static Positions Sorted(Positions p) {
    std::sort(p.begin(), p.end());
    return p;
  }

  CBTreeIndex* m_Index = nullptr;
  CPtr<CAnyArray> m_Collection;
  std::vector<TKeyed*> m_Records;
  std::vector<CPtr<Q>> m_Nodes;
};

TEST_F(BTreeSelectTest, TheListedSelectionsOverFourKeys) {
  Build({1, 3, 5, 7});
  struct {
    Q* node;
    Positions ascending;
  } cases[] = {
      {Compare(Q::opAbove, 3), {2, 3}},
      {Compare(Q::opAboveEqual, 3), {1, 2, 3}},
      {Compare(Q::opLess, 5), {0, 1}},
      {Logical(Q::opNot, Compare(Q::opLess, 5)), {2, 3}},
      {Compare(Q::opBetween, 2, 6), {1, 2}},
      {Compare(Q::opNotEqual, 5), {0, 1, 3}},
  };
  for (const auto& c : cases) {
    Positions descending(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(IntoCollection(c.node, kSortNone), c.ascending);
    EXPECT_EQ(IntoCollection(c.node, kSortAscending), c.ascending);
    EXPECT_EQ(IntoCollection(c.node, kSortDescending), descending);
    EXPECT_EQ(IntoFilter(c.node, kSortDescending), c.ascending);
  }
}

// Every comparison code, negated or not, both orders, both result kinds, at values
// below, between, on and above the keys, over a tree whose selections cross leaves.
TEST_F(BTreeSelectTest, EveryComparisonAgainstTheModel) {
  std::mt19937 random(3);
  std::vector<int32_t> numbers;
  for (int k = 0; k < 90; ++k) numbers.push_back(2 * int32_t(random() % 25));  // even keys 0..48, repeated
  Build(numbers);
  using Test = std::function<bool(int32_t, int32_t, int32_t)>;
  struct {
    Q::TOperationType code;
    Test plain;
  } const codes[] = {
      {Q::opEqual, [](int32_t k, int32_t v, int32_t) { return k == v; }},
      {Q::opNotEqual, [](int32_t k, int32_t v, int32_t) { return k != v; }},
      {Q::opLess, [](int32_t k, int32_t v, int32_t) { return k < v; }},
      {Q::opLessEqual, [](int32_t k, int32_t v, int32_t) { return k <= v; }},
      {Q::opAbove, [](int32_t k, int32_t v, int32_t) { return k > v; }},
      {Q::opAboveEqual, [](int32_t k, int32_t v, int32_t) { return k >= v; }},
      {Q::opBetween, [](int32_t k, int32_t v, int32_t h) { return v < k && k < h; }},
  };
  for (const auto& code : codes) {
    for (int32_t v : {-5, 0, 7, 10, 24, 48, 60}) {
      // Odd and even widths: bounds between keys and on them.
      const int32_t high = v + (v % 2 ? 13 : 14);
      for (bool negate : {false, true}) {
        for (TSort sort : {kSortNone, kSortAscending, kSortDescending}) {
          SCOPED_TRACE(::testing::Message() << std::hex << code.code << std::dec << " v " << v << " negate "
                                            << negate << " sort " << sort);
          Q* node = Compare(code.code, v, high);
          if (negate) node = Logical(Q::opNot, node);
          Positions expected = Model([&](int32_t k) { return code.plain(k, v, high) != negate; },
                                     sort == kSortDescending);
          EXPECT_EQ(IntoCollection(node, sort), expected);
          EXPECT_EQ(IntoFilter(node, sort), Sorted(expected));
        }
      }
    }
  }
  // An empty range selects nothing (its walk would otherwise run on to the end).
  EXPECT_EQ(IntoCollection(Compare(Q::opBetween, 30, 10), kSortNone), Positions{});
  EXPECT_EQ(IntoCollection(Compare(Q::opBetween, 30, 10), kSortDescending), Positions{});
  EXPECT_EQ(IntoCollection(Compare(Q::opBetween, 10, 10), kSortNone), Positions{});
}

TEST_F(BTreeSelectTest, KeyBuffersOrAndWhatTheIndexDoesNotAnswer) {
  Build({4, 2, 4, 9, 4, 1});
  // Equal on a shared key: every object in filing order, one bit each.
  EXPECT_EQ(IntoCollection(Compare(Q::opEqual, 4), kSortDescending), (Positions{0, 2, 4}));
  EXPECT_EQ(IntoFilter(Compare(Q::opEqual, 4), kSortNone), (Positions{0, 2, 4}));
  // Selections add: the preset bits and the collection's items stay.
  EXPECT_EQ(IntoFilter(Compare(Q::opEqual, 9), kSortNone, {1, 5}), (Positions{1, 3, 5}));
  CPtr<CAnyArray> held(new CAnyArray);
  held->DoAppend(m_Records[5]);
  EXPECT_EQ(IntoCollection(Compare(Q::opEqual, 2), kSortNone, held.Get()), (Positions{5, 1}));
  // OR of two comparisons of the field: operand 1's selection, then operand 0's.
  EXPECT_EQ(IntoCollection(Logical(Q::opOr, Compare(Q::opEqual, 9), Compare(Q::opLess, 3)), kSortNone),
            (Positions{5, 1, 3}));

  CString name(u"Number");
  struct {
    const char* why;
    Q* node;
  } const refused[] = {
      {"another field's name", Node(Q::opEqual, u"Other", new CInteger(4))},
      {"the name in another case", Node(Q::opEqual, u"number", new CInteger(4))},
      {"IN", Compare(Q::opIn, 4)},
      {"NOT LIKE", Node(Q::opNotLike, u"Number", new CInteger(4))},
      {"AND", Logical(Q::opAnd, Compare(Q::opEqual, 4), Compare(Q::opEqual, 9))},
      {"OR whose operand 0 is no comparison of the field",
       Logical(Q::opOr, Logical(Q::opNot, Compare(Q::opEqual, 4)), Compare(Q::opEqual, 9))},
      {"BETWEEN without its high bound", Node(Q::opBetween, u"Number", new CInteger(1))},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(IntoCollection(r.node, kSortNone), Positions{});
    EXPECT_EQ(IntoFilter(r.node, kSortNone), Positions{});
  }
  // Operand 1 must be a constant.
  Q* fieldToField = Compare(Q::opEqual, 4);
  fieldToField->SetOperandType(1, Q::otField);
  EXPECT_EQ(IntoCollection(fieldToField, kSortNone), Positions{});
}

// The kernel's fold: Latin, Latin-1 and Cyrillic letters per code unit.
char16_t Fold(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F))
    return char16_t(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  return c;
}

TEST_F(BTreeSelectTest, LikePrefixesFoldCase) {
  const std::u16string names[] = {u"Main",  u"MAIN st", u"Mainz", u"Maple", u"Ёж",     u"ёлка",
                                  u"Ель",   u"мain",    u"Ma",    u"abc",   u"ЁЛКА-2", u"zz"};
  m_Index = NewIndex(m_TextField, 4);
  m_Collection = new CAnyArray;
  for (const auto& name : names) {
    TKeyed* record = Keyed(0);
    record->m_Name = name.c_str();
    m_Index->Append(record, m_Collection->GetCount(), false);
    m_Collection->DoAppend(record);
    m_Records.push_back(record);
  }
  for (std::u16string prefix : {u"main", u"MAIN ", u"ma", u"ё", u"ЁЛ", u"е", u"x", u""}) {
    SCOPED_TRACE(platform::ToUtf8(prefix.c_str()));
    Positions expected;
    for (uint32_t p = 0; p < m_Records.size(); ++p) {
      std::u16string text = names[p];
      bool match = text.size() >= prefix.size();
      for (size_t i = 0; match && i < prefix.size(); ++i) match = Fold(text[i]) == Fold(prefix[i]);
      if (match) expected.push_back(p);
    }
    Q* node = Node(Q::opLike, u"Name", new CString(prefix.c_str()));
    EXPECT_EQ(IntoFilter(node, kSortNone), expected);
    Positions ascending = IntoCollection(node, kSortAscending);
    EXPECT_EQ(Sorted(ascending), expected);
    Positions descending = IntoCollection(node, kSortDescending);
    EXPECT_EQ(Positions(descending.rbegin(), descending.rend()), ascending);
  }
}

}  // namespace
}  // namespace gnx
