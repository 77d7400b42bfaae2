// CMethod: one method of a registered class as its descriptor declares it: result type,
// arguments (fields named and typed like the arguments, with their defaults as default
// texts), style, script text and marks. The kernel describes methods and finds them by
// name but never calls through them; the function address is kept in memory only.
//
// Stored form: script (8-byte reference), type form, style (u32), const (u8), abstract
// (u8), arguments (array form), common part. The function address is not stored.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/field.h"
#include "gnx/type.h"

namespace gnx {

class CMethod : public CAnyMetadata {
 public:
  enum TStyle : int32_t {
    kNormal = 0,
    kInline = 1,
    kVirtual = 2,
    kStatic = 3,
    kConstructor = 4,
    kDestructor = 5,
  };
  // Bytes of the method's own fixed stored items (script reference, style, two marks).
  static constexpr uint32_t kOwnFixedSize = 14;

  CMethod() = default;
  ~CMethod() override = default;

  CType* GetType() { return &m_Type; }
  CArray<CField>* GetArguments() { return &m_Arguments; }
  // The script text, attached empty when none is set.
  CString* GetScript() { return m_Script.Get(); }
  bool HasScript() const { return m_Script.IsExist(); }

  // The setters store under a change guard, only when the value differs.
  bool GetConst() const { return m_Const; }
  void SetConst(bool value);
  bool GetAbstract() const { return m_Abstract; }
  void SetAbstract(bool value);
  TStyle GetStyle() const { return static_cast<TStyle>(m_Style); }
  void SetStyle(TStyle style);

  // The address of the compiled function; kept in memory only, never called through.
  uintptr_t GetFunctionPtr() const { return m_FunctionPtr; }
  void SetFunctionPtr(uintptr_t address) { m_FunctionPtr = address; }

  // Common part, argument count, style, result type, script text (absent counts as
  // empty, nothing is attached), function address, marks, then each argument.
  bool IsIdentical(CAnyMetadata* other, bool strict) override;
  // Merges this method into target (a new CMethod when null). Null when target is not
  // a method.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  // The function address reads back as 0. False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CMethod);

 private:
  void MergeInto(CMethod* target);

  CType m_Type;
  int32_t m_Style = 0;
  CArray<CField> m_Arguments;
  CRef<CString> m_Script;
  uintptr_t m_FunctionPtr = 0;
  bool m_Const = false;
  bool m_Abstract = false;
};

}  // namespace gnx
