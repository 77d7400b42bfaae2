// The handlers of the query expression. No statement reaches their rules; their words
// are checked, and the query nodes they would build belong to the table layer.
#include "gnml_words.h"
#include "gnx/gnml_events.h"

namespace gnx {

namespace {
constexpr gnml::TCodedWord kOperations[] = {
    {u"NOT", 0x10000001}, {u"OR", 0x10000002},  {u"AND", 0x10000003}, {u"=", 0x20000004},
    {u"<", 0x20000006},   {u">", 0x20000008},   {u"LIKE", 0x2000000A}, {u"IN", 0x2000000C},
    {u"+", 0x4000000E},   {u"-", 0x4000000F},   {u"/", 0x40000010},    {u"*", 0x40000011},
};
constexpr int32_t kNoOperation = 0;
}  // namespace

int32_t CGNMLQueryOperation::GetOperationCode(const char16_t* word) {
  return gnml::CodeOf(kOperations, word, kNoOperation);
}

bool CGNMLQueryStart::OnExecute(CQuery*, const char16_t*) { return true; }

bool CGNMLQueryName::OnCheck(CQuery*, const char16_t* text, TStyle& style) {
  if (!CString::IsIdentifier(text)) style = StyleError;
  return true;
}
bool CGNMLQueryName::OnExecute(CQuery*, const char16_t*) { return true; }

bool CGNMLQueryInt::OnCheck(CQuery*, const char16_t* text, TStyle&) { return CString::IsDigits(text); }
bool CGNMLQueryInt::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLQueryFloat::OnCheck(CQuery*, const char16_t* text, TStyle&) { return CString::IsDigits(text); }
bool CGNMLQueryFloat::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLQueryOperation::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLQueryBeginBrecket::OnExecute(CQuery*, const char16_t*) { return true; }
bool CGNMLQueryEndBrecket::OnExecute(CQuery*, const char16_t*) { return true; }

}  // namespace gnx
