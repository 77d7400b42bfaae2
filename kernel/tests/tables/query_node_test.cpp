// Query nodes: a new node, operand bounds, the copy-sharing rules, Clear, the field
// lists, the 168-byte stored form with fixed identifiers; and the function classes.
#include <gtest/gtest.h>

#include <vector>

#include "../metadata/metadata_fixture.h"
#include "../test_files.h"
#include "gnx/array.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/function.h"
#include "gnx/integer.h"
#include "gnx/query_context.h"

namespace gnx {
namespace {

using QueryNodeTest = testing::MetadataTest;
using Q = CQueryContext;

// Operand slots run from 0 to 2. A write outside them is dropped, and a read outside them answers
// otNone or null.
TEST_F(QueryNodeTest, ANewNodeAndOperandBounds) {
  Q node;
  EXPECT_EQ(node.GetOperationType(), Q::opSelectAll);
  auto* value = new CInteger(4);
  node.SetOperandConst(3, value);
  node.SetOperandType(-1, Q::otConstant);
  // Running from -1 to 3 covers the three slots and both neighbours, so a refused write that
  // landed in a valid slot would show too.
  for (int32_t n = -1; n <= 3; ++n) {
    EXPECT_EQ(node.GetOperandType(n), Q::otNone) << n;
    EXPECT_EQ(node.GetOperandConst(n), nullptr) << n;
    EXPECT_EQ(node.GetOperandFunction(n), nullptr) << n;
  }
  node.SetOperandField(2, CString(u"Name"));
  // Setting an empty name removes the operand's field: the getter then gives null, not an empty
  // string.
  node.SetOperandField(2, CString());
  EXPECT_EQ(node.GetOperandField(2), nullptr);
  // Codes keep their classifying bits.
  EXPECT_EQ(static_cast<uint32_t>(Q::opInsideExact), 0xA1000016u);
  EXPECT_EQ(static_cast<uint32_t>(Q::opBetween) & 0x20000000u, 0x20000000u);
  EXPECT_EQ(static_cast<uint32_t>(Q::opMultiply), 0x40000011u);
}

TEST_F(QueryNodeTest, CopiesShareEverythingButTheQueryText) {
  Q source;
  source.SetOperationType(Q::opBetween);
  source.SetOperandType(0, Q::otField);
  source.SetOperandField(0, CString(u"Size"));
  auto* low = new CInteger(1);
  source.SetOperandConst(1, low);
  auto* nested = new Q;
  source.SetOperandEquation(2, nested);
  auto* function = new CFunction;
  source.SetOperandFunction(0, function);
  auto* result = new CFilter(3);
  source.SetResult(result);

  // The slots hold different kinds of operand (field and function in 0, constant in 1, equation in
  // 2), and pointers are compared, so a deep copy or a mixed-up slot fails.
  Q copy(source);
  EXPECT_EQ(copy.GetOperationType(), Q::opBetween);
  EXPECT_EQ(copy.GetOperandType(0), Q::otField);
  EXPECT_EQ(copy.GetOperandConst(1), low);
  EXPECT_EQ(copy.GetOperandEquation(2), nested);
  EXPECT_EQ(copy.GetOperandFunction(0), function);
  EXPECT_EQ(copy.GetOperandField(0), source.GetOperandField(0));  // the same string
  EXPECT_EQ(copy.GetResult(), result);
  // A constant changed through one is seen through the other.
  static_cast<CInteger*>(copy.GetOperandConst(1))->SetValue(9);
  EXPECT_EQ(static_cast<CInteger*>(source.GetOperandConst(1))->GetValue(), 9);

  // Clear keeps the result; everything else returns to selecting all.
  copy.Clear();
  EXPECT_EQ(copy.GetOperationType(), Q::opSelectAll);
  for (int32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(copy.GetOperandType(n), Q::otNone);
    EXPECT_EQ(copy.GetOperandConst(n), nullptr);
    EXPECT_EQ(copy.GetOperandField(n), nullptr);
    EXPECT_EQ(copy.GetOperandEquation(n), nullptr);
    EXPECT_EQ(copy.GetOperandFunction(n), nullptr);
  }
  EXPECT_EQ(copy.GetResult(), result);
  // Clearing the copy drops only its own references; the source still has the shared constant.
  EXPECT_EQ(source.GetOperandConst(1), low);
  source.ResetResult();
  EXPECT_NE(source.GetResult(), result);  // a fresh pointer array
}

TEST_F(QueryNodeTest, StoredFormIs168BytesAndRefusesShortStreams) {
  Q node;
  node.SetOperationType(Q::opLike);
  node.SetOperandType(0, Q::otField);
  node.SetOperandType(1, Q::otConstant);
  auto* pattern = new CString(u"a*");
  *pattern->GetObjectID() = testing::MakeID(6, 2, 3);
  node.SetOperandConst(1, pattern);
  std::vector<uint8_t> form = testing::StoredBytes(node);
  ASSERT_EQ(form.size(), 168u);
  // The preferred size is 20 bytes more than what is written, so it cannot stand in for the stored
  // length.
  EXPECT_EQ(node.GetPreferredSize(), 188u);
  // Starting from zeros makes the comparison demand zero in every byte not filled in below.
  std::vector<uint8_t> expected(168, 0);
  // The codes after the three first references.
  const uint8_t codes[16] = {0x0A, 0, 0, 0x20, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // Three references of 8 bytes put the codes at 24. They are four little-endian 32-bit values:
  // 0x2000000A for opLike, then 2 (otField), 1 (otConstant) and 0 for the unused third operand.
  std::copy(codes, codes + 16, expected.begin() + 24);
  // The second constant: page 6, block 2, base 3.
  const uint8_t constant[8] = {6, 0, 2, 0, 3, 0, 0, 0};
  // The codes end at 24 + 16 = 40, where the constants begin; the second one follows 8 bytes
  // later, at 48.
  std::copy(constant, constant + 8, expected.begin() + 48);
  // The owner is a soft reference, empty.
  expected[6] = 0x20;
  EXPECT_EQ(form, expected);

  Q back;
  bool atEnd = false;
  ASSERT_TRUE(testing::ReadStored(back, form, &atEnd));
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(back.GetOperationType(), Q::opLike);
  EXPECT_EQ(back.GetOperandType(1), Q::otConstant);
  // Writing the node again also covers what the getters above do not look at, such as the
  // constant's identifier.
  EXPECT_EQ(testing::StoredBytes(back), form);
  for (size_t cut = 0; cut < form.size(); ++cut) {
    Q broken;
    EXPECT_FALSE(testing::ReadStored(broken, std::vector<uint8_t>(form.begin(), form.begin() + cut))) << cut;
  }
}

TEST_F(QueryNodeTest, FunctionsAndAggregates) {
  CFunction function;
  EXPECT_EQ(function.Execute(nullptr, nullptr, nullptr), nullptr);

  auto* integer = new CField;
  *integer->GetType()->GetName() = u"int";
  auto* text = new CField;
  *text->GetType()->GetName() = u"CString";
  CAggregateFunction count;
  // SetField chooses the result value by the field's type name: "int" yields a CInteger, while
  // "CString" below yields none. It also adds one parameter.
  count.SetField(integer, 2);
  EXPECT_EQ(count.GetFieldIndex(), 2u);
  EXPECT_EQ(count.GetParameters()->GetCount(), 1u);
  EXPECT_NE(dynamic_cast<CInteger*>(count.GetResultValue()), nullptr);
  CAggregateFunction names;
  names.SetField(text, 0);
  EXPECT_EQ(names.GetResultValue(), nullptr);

  CAggregateField field;
  field.SetFunction(&count);
  // Cloning onto itself returns the same object; a null target makes a new field that shares the
  // function.
  EXPECT_EQ(field.Clone(&field), &field);
  auto* clone = dynamic_cast<CAggregateField*>(field.Clone(nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFunction(), &count);
  int64_t wide = 0;
  EXPECT_FALSE(field.GetField(nullptr, wide));
  EXPECT_FALSE(field.SetField(nullptr, int64_t{1}));
  // Both fields refer to count, which lives on the stack, so they must let go of it before it is
  // destroyed.
  clone->SetFunction(nullptr);
  field.SetFunction(nullptr);
}

// The lists are filled by the result building; here through a node's own members.
class ListedNode : public Q {
 public:
  // The list already exists in a new node, so the test can append without creating it.
  CAnyArray* Groups() { return m_GroupFields.Get(); }
};

TEST_F(QueryNodeTest, FieldListsAreSearchedCaseCounting) {
  ListedNode node;
  auto* field = new CField;
  *field->GetName() = u"name";
  node.Groups()->DoAppend(field);
  EXPECT_EQ(node.FindGroupField(u"Name"), nullptr);
  EXPECT_EQ(node.FindGroupField(u"name"), field);
  // Each lookup searches its own list: a group field is not found among the order or distinct
  // fields.
  EXPECT_EQ(node.FindOrderField(u"name"), nullptr);
  EXPECT_EQ(node.FindDistinctField(u"name"), nullptr);
  // A copy refers to the same list.
  Q copy(node);
  EXPECT_EQ(copy.FindGroupField(u"name"), field);
}

}  // namespace
}  // namespace gnx
