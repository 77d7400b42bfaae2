/*
 * Holds the named objects that a command or script works with: results in the base context, local
 * parameters and the tag text in the script context. The constructors switch the dictionaries to
 * one object per name before anything is added. A missing result comes back as null, while a
 * missing local parameter throws with the tag text in the message.
 */
#include "gnx/command_context.h"

#include <string_view>

#include "gnxsys/exception.h"

namespace gnx {
namespace {

// Contexts hold one object per name.
void MakeUnique(CAnyDictionary& dictionary) { dictionary.GetMultySet()->SetValue(false); }

}  // namespace

CCommandContext::CCommandContext() { MakeUnique(m_Results); }
CCommandContext::~CCommandContext() = default;

void CCommandContext::Clear() { m_Results.Clear(); }

void CCommandContext::AppendResult(const char16_t* name, CAnyObject* result) {
  if (name) m_Results.Append(CString(name), result);
}

CAnyObject* CCommandContext::GetResult(const char16_t* name) {
  return name ? m_Results.GetAt(CString(name)) : nullptr;
}

CScriptContext::CScriptContext() {
  MakeUnique(m_Reserved);
  MakeUnique(m_LocalParams);
}
CScriptContext::~CScriptContext() = default;

// Local parameters survive this call; RemoveLocalParams drops them separately.
void CScriptContext::Clear() {
  CCommandContext::Clear();
  m_Object = nullptr;
  m_TagText.SetBuffer(u"");
}

void CScriptContext::AppendLocalParam(const char16_t* name, CAnyObject* value) {
  if (name) m_LocalParams.Append(CString(name), value);
}

CAnyObject* CScriptContext::GetLocalParam(const char16_t* name) {
  // A null lookup result falls through to the exception, so callers need no null check.
  if (CAnyObject* value = name ? m_LocalParams.GetAt(CString(name)) : nullptr) return value;
  m_WorkText.SetBuffer(u"There is no local param '");
  m_WorkText.Append(name);
  m_WorkText.Append(u"'\r\nTag : ");
  m_WorkText.Append(m_TagText);
  throw gnxsys::CException(0, m_WorkText.GetBuffer());
}

void CScriptContext::RemoveLocalParams() { m_LocalParams.Clear(); }

bool CScriptContext::GetTagAttribute(const char16_t* name, CString& value) {
  m_WorkText.SetBuffer(u" ");
  m_WorkText.Append(name);
  const std::u16string_view tag(m_TagText.GetBuffer(), m_TagText.GetLength());
  const std::u16string_view key(m_WorkText.GetBuffer(), m_WorkText.GetLength());
  // The key starts with a space so that the name matches only at the start of a word: id is not
  // found inside grid.
  const size_t found = tag.find(key);
  if (found == std::u16string_view::npos) return false;
  const size_t open = tag.find_first_of(u"'\"", found + key.size());
  if (open != std::u16string_view::npos) {
    // The closing quote must be the same as the opening one, so the other kind may stand inside
    // the value. Without a closing quote the rest of the tag is taken.
    const size_t close = tag.find(tag[open], open + 1);
    const size_t end = close == std::u16string_view::npos ? tag.size() : close;
    value.Append(tag.data() + open + 1, static_cast<uint32_t>(end - open - 1));
  }
  return !value.IsEmpty();
}

}  // namespace gnx
