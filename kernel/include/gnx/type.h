// CType: the declared type of a field, of a method's result or argument, of a constant
// or of a template argument: a type name as a class descriptor writes it ("long",
// "CRef" with the argument "CStringTable", a class name), its template arguments, its
// passing style, a const mark, a namespace and, for enumerations, the list of values.
//
// GetOriginal turns the name into an origin code that says how a value of the type sits
// inside an object; GetSize says how many bytes it takes there in this build. The
// built-in names (see kTypeNames in type.cpp) are the whole vocabulary; every other name
// is a registered class or structure, asked of the installed metadata registry
// (gnx/metadata_link.h).
//
// Stored form: style (u32), const (u8), arguments (8-byte reference), common part. The
// namespace and the enumeration are not stored.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/domain.h"
#include "gnx/metadata.h"

namespace gnx {

class CType : public CAnyMetadata {
 public:
  enum TStyle : int32_t { kIn = 0, kOut = 1, kRefStyle = 2 };

  // Origin codes. Bit 28 marks value types moved through a typed value object, bit 29
  // the integer kinds, bit 30 the floating kinds; integer codes carry width only.
  enum TOriginal : int32_t {
    kByAddress = 0,
    kObject = 1,
    kPointer = 3,
    kReference = 4,
    kSoftReference = 5,
    kStructure = 14,
    kUnion = 15,
    kMemoryBuffer = 18,
    kValueObject = 0x10000002,
    kStringValue = 0x10000011,
    kInt8 = 0x30000006,
    kInt16 = 0x30000007,
    kInt32 = 0x30000008,
    kInt64 = 0x30000009,
    kBool = 0x3000000A,
    kEnum = 0x3000000D,
    kCoord = 0x30000010,
    kDouble = 0x5000000B,
    kFloat = 0x5000000C,
  };
  static constexpr int32_t kValueBit = 0x10000000;
  static constexpr int32_t kIntegerBit = 0x20000000;
  static constexpr int32_t kFloatBit = 0x40000000;
  // Bytes of the type's own stored fields.
  static constexpr uint32_t kOwnStoredSize = 13;

  CType() = default;
  ~CType() override = default;

  // The referenced objects, made empty and attached when missing.
  CString* GetNamespace() { return m_Namespace.Get(); }
  CArray<CAnyDomain>* GetEnumeration() { return m_Enumeration.Get(); }
  CArray<CType>* GetArguments() { return m_Arguments.Get(); }
  // Counts and elements without attaching anything: 0 / null when absent.
  uint32_t GetArgumentCount();
  CType* GetArgument(uint32_t i);
  uint32_t GetEnumerationCount();
  CAnyDomain* GetEnumerationValue(uint32_t i);

  bool GetConst() const { return m_Const; }
  // The setters store under a change guard, only when the value differs.
  void SetConst(bool value);
  TStyle GetStyle() const { return static_cast<TStyle>(m_Style); }
  void SetStyle(TStyle style);

  TOriginal GetOriginal();
  // Bytes a field of this type takes in an object before alignment.
  uint32_t GetSize();

  // Tests on this type: the name, or for "CRef"/"CSoftRef" with an argument the first
  // argument's name, against the built-in table, then against the registered class of
  // that name and its ancestors.
  bool IsDomain();
  bool IsNumerical();
  bool IsAlpha();
  bool IsFloat();
  bool IsBoolean();
  bool IsInteger();
  // The built-in table's columns, names compared without regard to case.
  static bool IsDomain(const char16_t* name);
  static bool IsNumerical(const char16_t* name);
  static bool IsAlpha(const char16_t* name);
  static bool IsFloat(const char16_t* name);
  static bool IsBoolean(const char16_t* name);
  static bool IsInteger(const char16_t* name);

  // Slot 20: the declaration form, "CRef<CArray<CType> >"; format is not used. True.
  virtual bool ToString(CString& text, const char16_t* format);

  // Common part, argument and enumeration counts and elements, style, namespace text
  // and const mark. Absent arrays and namespace count as empty; nothing is attached.
  bool IsIdentical(CAnyMetadata* other, bool strict) override;
  // Merges this type into target (a new CType when null): common part, style, shared
  // namespace, enumeration values and arguments merged by value and by name, const.
  // Null when target is not a type.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  GNX_MEMBERS(CType);

 private:
  // The name the tests look at (see IsDomain).
  const CString& TestedName();
  bool ClassTest(bool (*staticTest)(const char16_t*), const char16_t* const* classes);
  void MergeInto(CType* target);

  int32_t m_Style = 0;
  CRef<CString> m_Namespace;
  CRef<CArray<CAnyDomain>> m_Enumeration;
  CRef<CArray<CType>> m_Arguments;
  bool m_Const = false;
};

}  // namespace gnx
