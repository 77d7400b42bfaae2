// The handlers of the query expression: they build a tree of query nodes in the
// context, the node being filled held as the context's current object. A name fills
// the first free operand of that node, a bracket opens a nested node in it.
#include "gnml_words.h"
#include "gnx/gnml_events.h"
#include "gnx/query_context.h"

namespace gnx {

namespace {
constexpr gnml::TCodedWord kOperations[] = {
    {u"NOT", 0x10000001}, {u"OR", 0x10000002},  {u"AND", 0x10000003}, {u"=", 0x20000004},
    {u"<", 0x20000006},   {u">", 0x20000008},   {u"LIKE", 0x2000000A}, {u"IN", 0x2000000C},
    {u"+", 0x4000000E},   {u"-", 0x4000000F},   {u"/", 0x40000010},    {u"*", 0x40000011},
};
constexpr int32_t kNoOperation = 0;
constexpr int32_t kNoFreeOperand = -1;

// The node being filled; null when the expression has none.
CQueryContext* CurrentNode(CQuery* query) {
  CRef<CAnyObject>& current = gnml::Context(query)->GetCurrentObject();
  return current.IsExist() ? dynamic_cast<CQueryContext*>(current.Get()) : nullptr;
}

// Operand 0 when unused, else operand 1 when unused; kNoFreeOperand when both are
// taken (the word that wanted one is then ignored).
int32_t FreeOperand(CQueryContext* node) {
  for (int32_t n = 0; n < 2; ++n)
    if (node->GetOperandType(n) == CQueryContext::otNone) return n;
  return kNoFreeOperand;
}
}  // namespace

int32_t CGNMLQueryOperation::GetOperationCode(const char16_t* word) {
  return gnml::CodeOf(kOperations, word, kNoOperation);
}

bool CGNMLQueryStart::OnExecute(CQuery* query, const char16_t*) {
  auto* node = new CQueryContext;
  gnml::Context(query)->GetCurrentObject() = node;
  query->GetResult()->Append(node);
  return true;
}

bool CGNMLQueryName::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  if (!CString::IsIdentifier(text)) style = StyleError;
  return true;
}
bool CGNMLQueryName::OnExecute(CQuery* query, const char16_t* text) {
  CQueryContext* node = CurrentNode(query);
  int32_t n = node ? FreeOperand(node) : kNoFreeOperand;
  if (n == kNoFreeOperand) return true;
  node->SetOperandType(n, CQueryContext::otField);
  node->SetOperandField(n, CString(text));
  return true;
}

bool CGNMLQueryInt::OnCheck(CQuery*, const char16_t* text, TStyle&) { return CString::IsDigits(text); }
bool CGNMLQueryInt::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLQueryFloat::OnCheck(CQuery*, const char16_t* text, TStyle&) { return CString::IsDigits(text); }
bool CGNMLQueryFloat::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLQueryOperation::OnExecute(CQuery* query, const char16_t* text) {
  if (CQueryContext* node = CurrentNode(query))
    node->SetOperationType(static_cast<CQueryContext::TOperationType>(GetOperationCode(text)));
  return true;
}

// The nested node becomes the one being filled even when the enclosing node has no
// free operand left (it is then attached nowhere), so that the closing bracket still
// comes back to the enclosing node.
bool CGNMLQueryBeginBrecket::OnExecute(CQuery* query, const char16_t*) {
  CQueryContext* node = CurrentNode(query);
  auto* nested = new CQueryContext;
  if (node) {
    int32_t n = FreeOperand(node);
    if (n != kNoFreeOperand) {
      node->SetOperandType(n, CQueryContext::otEquation);
      node->SetOperandEquation(n, nested);
    }
    nested->GetOwner() = node;
  }
  gnml::Context(query)->GetCurrentObject() = nested;
  return true;
}

// A bracket closed at the outermost node leaves that node the one being filled.
bool CGNMLQueryEndBrecket::OnExecute(CQuery* query, const char16_t*) {
  CQueryContext* node = CurrentNode(query);
  if (node && node->GetOwner().IsExist()) gnml::Context(query)->GetCurrentObject() = node->GetOwner().Get();
  return true;
}

}  // namespace gnx
