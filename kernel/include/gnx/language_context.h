// CLanguageContext: the scratch state of one statement while a language runs. The
// query makes a fresh context for every statement through its language's
// CreateContext and makes itself the context's owner; the word handlers keep what they
// read and build in it.
//
// This form carries the owner and the simple values; the metadata a descriptor
// language builds (types, class, field, method, table, filter, database) joins it with
// the class registry.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/string.h"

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

  virtual int32_t GetNesting();
  // Raised to 1 when below 1, then returned.
  virtual int32_t GetTypeNesting();
  virtual void PushBlock();
  virtual void PopBlock();

 protected:
  CString m_CurrentString;
  double m_CurrentFloat;
  uint32_t m_CurrentInteger;
  int32_t m_Access;
  int32_t m_Nesting;
  int32_t m_TypeNesting;
  CAnyObject* m_OwnerObject;
};

}  // namespace gnx
