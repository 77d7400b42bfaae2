// CLanguageContext: the scratch state of one statement while a language runs. The
// query makes a fresh context for every statement through its language's
// CreateContext and makes itself the context's owner; the word handlers keep what they
// read and build in it.
//
// Types being described are kept on a stack, innermost last, with a nesting depth
// that starts at 1 once asked (GetTypeNesting): a type pushed at depth 1 is a member's
// own type, a type pushed deeper becomes an argument of the type below it.
#pragma once

#include <cstdint>

#include "gnx/metadata.h"
#include "gnx/object.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/type.h"

namespace gnx {

class CLanguageContext : public CAnyObject {
 public:
  // Access given to new members until a scope section sets one.
  static constexpr int32_t kNoAccess = 4;

  CLanguageContext();
  // owner becomes the context's owner.
  explicit CLanguageContext(CAnyObject* owner);
  ~CLanguageContext() override;

  // The owner: the query that created the context; null when none. Not counted.
  CAnyObject* GetOwnerObject() const { return m_OwnerObject; }
  void SetOwnerObject(CAnyObject* owner) { m_OwnerObject = owner; }

  CString* GetCurrentString() { return &m_CurrentString; }
  double GetCurrentFloat() const { return m_CurrentFloat; }
  uint32_t GetCurrentInteger() const { return m_CurrentInteger; }
  int32_t GetAccess() const { return m_Access; }
  // Stores the access under a change guard on the context, only when it differs.
  void SetAccess(CAnyMetadata::TAccess access);
  // The object the handlers work on.
  CRef<CAnyObject>& GetCurrentObject() { return m_CurrentObject; }
  // The types being described, innermost last.
  CPtrArray<CType>* GetCurrTypes() { return &m_CurrTypes; }
  // Empties the type stack; the nesting depth stays.
  void NewType() { m_CurrTypes.Clear(); }
  void ClearType() { NewType(); }

  virtual int32_t GetNesting();
  // Raised to 1 when below 1, then returned.
  virtual int32_t GetTypeNesting();
  virtual void PushBlock();
  virtual void PopBlock();
  // Pushes a type: with fromCurrent the member being described lends its own type
  // when there is one, else a new type is made; deeper than depth 1 the type becomes
  // an argument of the innermost type. The depth grows by one. Returns the type.
  virtual CType* PushType(bool fromCurrent);
  // Removes the innermost type and lowers the depth; nothing on an empty stack.
  virtual void PopType();
  // The innermost type; on an empty stack PushType(create).
  virtual CType* GetCurrType(bool create);

 protected:
  CString m_CurrentString;
  double m_CurrentFloat;
  uint32_t m_CurrentInteger;
  CPtrArray<CType> m_CurrTypes;
  int32_t m_Access;
  CRef<CAnyObject> m_CurrentObject;
  int32_t m_Nesting;
  int32_t m_TypeNesting;
  CAnyObject* m_OwnerObject;

 private:
  // The own type of the member being described (field, else method); null when none.
  CType* MemberType();
};

}  // namespace gnx
