#include <gtest/gtest.h>

#include <string>

#include "gnml_fixture.h"
#include "gnx/gnml_events.h"
#include "gnx/query_context.h"

namespace gnx {
namespace {

using GNMLQueryTest = testing::GNMLTest;
using Q = CQueryContext;

std::u16string Field(const CString& text) { return std::u16string(text.GetBuffer(), text.GetLength()); }

// The query expression's handlers build the node tree in the context, word by word:
// here "a = (b AND c d) (e)" as the execution pass would hand it over.
TEST_F(GNMLQueryTest, HandlersBuildTheNodeTree) {
  CQuery query;
  CLanguageContext* context = query.ApplyContext(*m_Language);
  ASSERT_NE(context, nullptr);
  CGNMLQueryStart start;
  CGNMLQueryName name;
  CGNMLQueryOperation operation;
  CGNMLQueryBeginBrecket open;
  CGNMLQueryEndBrecket close;
  auto current = [&]() { return dynamic_cast<Q*>(context->GetCurrentObject().Get()); };

  // Words before any node have nothing to fill.
  EXPECT_TRUE(name.OnExecute(&query, u"early"));
  EXPECT_TRUE(operation.OnExecute(&query, u"OR"));
  EXPECT_TRUE(close.OnExecute(&query, u")"));
  EXPECT_TRUE(query.GetResult()->IsEmpty());

  EXPECT_TRUE(start.OnExecute(&query, u"SQLQUERY"));
  ASSERT_EQ(query.GetResult()->GetCount(), 1u);
  Q* root = dynamic_cast<Q*>(query.GetResult()->GetAt(0));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(current(), root);

  name.OnExecute(&query, u"a");
  operation.OnExecute(&query, u"=");
  open.OnExecute(&query, u"(");
  Q* nested = current();
  ASSERT_NE(nested, root);
  name.OnExecute(&query, u"b");
  operation.OnExecute(&query, u"and");
  name.OnExecute(&query, u"c");
  name.OnExecute(&query, u"d");  // both operands taken: ignored
  close.OnExecute(&query, u")");
  EXPECT_EQ(current(), root);

  EXPECT_EQ(root->GetOperationType(), Q::opEqual);
  EXPECT_EQ(root->GetOperandType(0), Q::otField);
  EXPECT_EQ(Field(*root->GetOperandField(0)), u"a");
  EXPECT_EQ(root->GetOperandType(1), Q::otEquation);
  EXPECT_EQ(root->GetOperandEquation(1), nested);
  EXPECT_EQ(nested->GetOwner().Get(), root);
  EXPECT_EQ(nested->GetOperationType(), Q::opAnd);
  EXPECT_EQ(Field(*nested->GetOperandField(0)), u"b");
  EXPECT_EQ(Field(*nested->GetOperandField(1)), u"c");
  EXPECT_EQ(nested->GetOperandType(2), Q::otNone);

  // A bracket on a full node still nests (attached nowhere) and closes back to it.
  open.OnExecute(&query, u"(");
  ASSERT_NE(current(), root);
  name.OnExecute(&query, u"e");
  close.OnExecute(&query, u")");
  EXPECT_EQ(current(), root);
  EXPECT_EQ(root->GetOperandEquation(1), nested);
  EXPECT_EQ(Field(*root->GetOperandField(0)), u"a");
  // A closing bracket at the outermost node keeps it; an operator word outside the
  // table sets code 0.
  close.OnExecute(&query, u")");
  EXPECT_EQ(current(), root);
  operation.OnExecute(&query, u"XOR");
  EXPECT_EQ(root->GetOperationType(), Q::opSelectAll);
}

}  // namespace
}  // namespace gnx
