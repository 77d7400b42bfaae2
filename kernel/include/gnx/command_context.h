// CCommandContext: the named results of a command, one object per name.
// CScriptContext: a command context that also carries the text of the current script
// tag, its attributes and the script's local parameters.
//
// Both are made with plain construction on the kernel heap (or on the stack); they are
// not registered classes. Results and parameters are held by the contexts' dictionaries
// (a name entered again replaces its object).
#pragma once

#include "gnx/dictionary.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/string.h"

namespace gnx {

class CCommandContext : public CAnyObject {
 public:
  CCommandContext();
  ~CCommandContext() override;

  // Empties the results.
  void Clear();
  // Enters result under name, replacing an earlier one. Nothing for a null name.
  void AppendResult(const char16_t* name, CAnyObject* result);
  // The result of that name; null when there is none.
  CAnyObject* GetResult(const char16_t* name);

 protected:
  CDictionary<CAnyObject> m_Results;
};

class CScriptContext : public CCommandContext {
 public:
  CScriptContext();
  ~CScriptContext() override;

  // Empties the results, the object pointer and the tag text; the local parameters
  // stay.
  void Clear();

  // Enters value under name, replacing an earlier one. Nothing for a null name.
  void AppendLocalParam(const char16_t* name, CAnyObject* value);
  // The parameter of that name. Throws gnxsys::CException (code 0) with the text
  // "There is no local param '<name>'\r\nTag : <tag text>" when there is none; the
  // same text stays in GetWorkText().
  CAnyObject* GetLocalParam(const char16_t* name);
  void RemoveLocalParams();

  // Finds " <name>" in the tag text and appends to value what stands after it between
  // the first quote (' or ") and the next quote of the same kind, or the end of the
  // text. value is not cleared first. True when value is then not empty; false when the
  // name does not occur (value untouched).
  bool GetTagAttribute(const char16_t* name, CString& value);

  // The text of the current script tag; the script runner fills it.
  const CString& GetTagText() const { return m_TagText; }
  void SetTagText(const char16_t* text) { m_TagText.SetBuffer(text); }
  // The search key of the last attribute lookup or the text of the last error.
  const CString& GetWorkText() const { return m_WorkText; }

  CAnyObject* GetObject() const { return m_Object.Get(); }
  void SetObject(CAnyObject* object) { m_Object = object; }

 private:
  CDictionary<CAnyObject> m_Reserved;  // no operation uses it
  CDictionary<CAnyObject> m_LocalParams;
  CPtr<CAnyObject> m_Object;
  CString m_TagText;
  CString m_WorkText;
};

}  // namespace gnx
