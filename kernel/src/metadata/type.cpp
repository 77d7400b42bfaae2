/*
 * Describes a data type by name, style and arguments, and answers what kind of value it is and how
 * many bytes it takes. GetOriginal sorts the type into a storage kind from fixed names and the
 * structure registry, and GetSize turns that kind into a size, asking the registry for classes.
 * The tests such as IsNumerical try a table of built-in names first and then the class known under
 * the name. The remaining methods print, compare, merge and store the type, going through nested
 * arguments recursively. Without a registry the lookups find nothing and only the fixed names
 * count.
 */
#include "gnx/type.h"

#include <algorithm>

#include "gnx/memory_buffer.h"
#include "gnx/metadata_link.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "domain_merge.h"

namespace gnx {
namespace {

// Single bits, so that one table entry can pass several tests at once.
enum TTest : uint8_t {
  kDomain = 1,
  kNumerical = 2,
  kInteger = 4,
  kFloating = 8,
  kBoolean = 16,
  kAlpha = 32,
};

struct TTypeName {
  const char16_t* m_Name;
  uint8_t m_Tests;
};

// The built-in type names and the tests they pass. Origins are given by OriginOfName.
constexpr uint8_t kInt = kDomain | kNumerical | kInteger;
// The flags add up: bool carries kInt and kBoolean, 1 + 2 + 4 + 16 = 23, so it passes the domain,
// numerical, integer and boolean tests but not the alpha one. A name may appear only once to be
// useful, since HasTest stops at its first match.
const TTypeName kTypeNames[] = {
    {u"char", kDomain | kAlpha},
    {u"short", kInt},
    {u"long", kInt},
    {u"wchar", kDomain | kAlpha},
    {u"uchar", kInt},
    {u"ushort", kInt},
    {u"ulong", kInt},
    {u"dlong", kInt},
    {u"bool", kInt | kBoolean},
    {u"int", kInt},
    {u"__int8", kInt},
    {u"__int16", kInt},
    {u"__int32", kInt},
    {u"__int64", kInt},
    {u"double", kDomain | kNumerical | kFloating},
    {u"float", kDomain | kNumerical | kFloating},
    {u"enum", kDomain},
    {u"void", kDomain},
    {u"TCoord", kInt},
    {u"CString", kDomain | kAlpha},
    {u"CStringTable", kDomain | kAlpha},
    {u"CInteger", kInt},
    {u"CFloat", kDomain | kNumerical | kFloating},
    {u"CTimestamp", kDomain},
    {u"CDate", kDomain},
    {u"CTime", kDomain},
    {u"CTimeinterval", kDomain},
    {u"CBoolean", kInt | kBoolean},
    {u"CObjectID", kDomain},
    {u"CMemoryBuffer", kDomain},
    {u"CVector", kDomain},
    {u"CPtr", kDomain},
    {u"CRef", kDomain},
    {u"CSoftRef", kDomain},
};

// The table's names are ASCII, and case folding maps no other unit into ASCII: folding
// ASCII letters alone compares a name to them exactly as the folded compare would, and
// most names are told apart at their first unit without a call.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

// Both names must end in a zero. If one is shorter, its zero differs from the other's letter and
// the loop stops there, so neither is read past its end.
bool IsAsciiNameEqual(const char16_t* asciiName, const char16_t* name) {
  for (;; ++asciiName, ++name) {
    if (FoldAscii(*asciiName) != FoldAscii(*name)) return false;
    if (!*asciiName) return true;
  }
}

// The first entry with this name settles the answer; a null or unlisted name passes no test.
bool HasTest(const char16_t* name, uint8_t test) {
  if (!name) return false;
  for (const TTypeName& entry : kTypeNames)
    if (IsAsciiNameEqual(entry.m_Name, name)) return (entry.m_Tests & test) != 0;
  return false;
}

struct TOriginName {
  const char16_t* m_Name;
  CType::TOriginal m_Original;
};

// Compared without regard to case, in this order, before the structure registry.
const TOriginName kFixedOrigins[] = {
    {u"CObjectID", CType::kInt64}, {u"CPtr", CType::kPointer},
    {u"CRef", CType::kReference},  {u"CSoftRef", CType::kSoftReference},
    {u"char", CType::kInt8},       {u"short", CType::kInt16},
    {u"long", CType::kInt32},      {u"wchar", CType::kInt16},
    {u"uchar", CType::kInt8},      {u"ushort", CType::kInt16},
    {u"ulong", CType::kInt32},     {u"dlong", CType::kInt64},
    {u"bool", CType::kBool},       {u"int", CType::kInt32},
    {u"__int8", CType::kInt8},     {u"__int16", CType::kInt16},
    {u"__int32", CType::kInt32},   {u"__int64", CType::kInt64},
    {u"double", CType::kDouble},   {u"float", CType::kFloat},
    {u"enum", CType::kEnum},       {u"TCoord", CType::kCoord},
};

// The kernel value classes held embedded as typed value objects.
const char16_t* const kValueClasses[] = {u"CStringTable", u"CTime",         u"CDate",
                                         u"CTimestamp",   u"CTimeinterval", u"CInteger",
                                         u"CFloat",       u"CBoolean"};

// Compared with regard to case, unlike the other name checks in GetOriginal, so "cvector" is not
// taken for a buffer.
bool IsMemoryBufferName(const CString& name) {
  return name.IsEqual(u"CMemoryBuffer", true) || name.IsEqual(u"CVector", true);
}

// The registered size of a structure name; false when the registry lacks it.
bool FindStructure(const CString& name, uint32_t& size) {
  IMetadataRegistry* registry = GetMetadataRegistry();
  CDictionary<CInteger>* structures = registry ? registry->GetStructureRegistry() : nullptr;
  // On failure size is left untouched, which is why the callers set it to 0 beforehand.
  if (!structures || name.IsEmpty()) return false;
  CInteger* found = structures->GetAt(name);
  if (!found) return false;
  size = static_cast<uint32_t>(found->GetValue());
  return true;
}

// A non-null result also proves that a registry is set, so callers may use GetMetadataRegistry()
// unchecked after a hit.
CAnyMetadata* FindClass(const CString& name) {
  IMetadataRegistry* registry = GetMetadataRegistry();
  return registry && !name.IsEmpty() ? registry->FindClass(name) : nullptr;
}

// The size in bytes reported when no class, structure or buffer name gives a better answer.
constexpr uint32_t kUnknownSize = 4;

}  // namespace

GNX_MEMBER_TABLE(CType) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CType, m_Style), GNX_MEMBER(CType, m_Namespace),
      GNX_MEMBER(CType, m_Enumeration), GNX_MEMBER(CType, m_Arguments),
      GNX_MEMBER(CType, m_Const)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// Asks IsExist before Get, because Get on an empty reference would attach a new array just for
// counting.
uint32_t CType::GetArgumentCount() { return m_Arguments.IsExist() ? m_Arguments.Get()->GetCount() : 0; }

// Null means either an index past the end or an empty entry, so callers have to check the result
// in both cases.
CType* CType::GetArgument(uint32_t i) {
  return i < GetArgumentCount() ? m_Arguments.Get()->GetAt(i) : nullptr;
}

uint32_t CType::GetEnumerationCount() {
  return m_Enumeration.IsExist() ? m_Enumeration.Get()->GetCount() : 0;
}

// Follows the same rule as GetArgument: out of range gives null, and nothing is attached by
// asking.
CAnyDomain* CType::GetEnumerationValue(uint32_t i) {
  return i < GetEnumerationCount() ? m_Enumeration.Get()->GetAt(i) : nullptr;
}

void CType::SetConst(bool value) {
  if (m_Const == value) return;
  // Made only for a real change and before the write, so that the write lies within the guard's
  // scope.
  CModificator guard(this);
  m_Const = value;
}

void CType::SetStyle(TStyle style) {
  if (m_Style == style) return;
  CModificator guard(this);
  m_Style = style;
}

// The order of the checks is the rule. Any style other than kIn means an address, whatever the
// name says. Fixed names win over registered structures, and those win over "union", CString and
// the value classes. A name that matches nothing is taken as an object.
CType::TOriginal CType::GetOriginal() {
  if (m_Style != kIn) return kByAddress;
  const CString& name = GetNameText();
  for (const TOriginName& entry : kFixedOrigins)
    if (name.IsEqual(entry.m_Name, false)) return entry.m_Original;
  uint32_t size = 0;
  // Only the presence in the registry matters here; GetSize looks the size up again.
  if (FindStructure(name, size)) return kStructure;
  if (name.IsEqual(u"union", false)) return kUnion;
  if (name.IsEqual(u"CString", false)) return kStringValue;
  for (const char16_t* value : kValueClasses)
    if (name.IsEqual(value, false)) return kValueObject;
  if (IsMemoryBufferName(name)) return kMemoryBuffer;
  return kObject;
}

// The storage kind decides: a long passed as kIn takes 4 bytes, while the same type in any other
// style takes the size of a pointer. Unions call this method again for their arguments.
uint32_t CType::GetSize() {
  switch (GetOriginal()) {
    case kInt8:
    case kBool:
      return 1;
    case kInt16:
    case kCoord:
      return 2;
    case kInt32:
    case kEnum:
    case kFloat:
      return 4;
    case kInt64:
    case kDouble:
      return 8;
    case kByAddress:
      return sizeof(void*);
    case kPointer:
      return sizeof(CAnyPtr);
    case kReference:
    case kSoftReference:
      return sizeof(CAnyRef);
    case kStructure: {
      uint32_t size = 0;
      FindStructure(GetNameText(), size);
      return size;
    }
    // Members share one block, so the largest decides: char, double and short held by value give
    // max(1, 8, 2) = 8. Null arguments are skipped, and a union without arguments has size 0.
    case kUnion: {
      uint32_t largest = 0;
      for (uint32_t i = 0; i < GetArgumentCount(); ++i)
        if (CType* argument = GetArgument(i)) largest = std::max(largest, argument->GetSize());
      return largest;
    }
    case kObject:
    case kValueObject:
    case kStringValue: {
      // The class's real instance size: the layout of compiled classes is the
      // compiler's, and instances are blocks of exactly that size.
      if (CAnyMetadata* found = FindClass(GetNameText()))
        return GetMetadataRegistry()->GetInstanceSize(found);
      uint32_t size = 0;
      if (FindStructure(GetNameText(), size)) return size;
      return IsMemoryBufferName(GetNameText()) ? sizeof(CAnyMemoryBuffer) : kUnknownSize;
    }
    case kMemoryBuffer:
      return IsMemoryBufferName(GetNameText()) ? sizeof(CAnyMemoryBuffer) : kUnknownSize;
    default:
      return kUnknownSize;
  }
}

// These static tests look at the bare name in the table only; the member methods of the same names
// also consult the class registry.
bool CType::IsDomain(const char16_t* name) { return HasTest(name, kDomain); }
bool CType::IsNumerical(const char16_t* name) { return HasTest(name, kNumerical); }
bool CType::IsAlpha(const char16_t* name) { return HasTest(name, kAlpha); }
bool CType::IsFloat(const char16_t* name) { return HasTest(name, kFloating); }
bool CType::IsBoolean(const char16_t* name) { return HasTest(name, kBoolean); }
bool CType::IsInteger(const char16_t* name) { return HasTest(name, kInteger); }

// A reference is judged by what it refers to: CRef with first argument CInteger is tested as
// CInteger. Only one level is opened, and CPtr is not opened at all. The result refers to a name
// inside this type or its argument, so it must not outlive them.
const CString& CType::TestedName() {
  const CString& name = GetNameText();
  if ((name.IsEqual(u"CRef", false) || name.IsEqual(u"CSoftRef", false)) && GetArgumentCount() > 0)
    if (CType* first = GetArgument(0)) return first->GetNameText();
  return name;
}

// A class missing from the table still passes if one of its ancestors is listed: a class derived
// from CInteger is a domain because CInteger is. An unregistered name has no ancestors to try and
// fails.
bool CType::IsDomain() {
  const CString& name = TestedName();
  if (IsDomain(name.GetBuffer())) return true;
  CAnyMetadata* found = FindClass(name);
  if (!found) return false;
  IMetadataRegistry* registry = GetMetadataRegistry();
  // Bounded: a damaged parent chain that loops must still end.
  constexpr int kMaxDepth = 1024;
  // Starts at the parent, as the class's own name has already failed the table test above.
  CAnyMetadata* ancestor = registry->GetParent(found);
  for (int depth = 0; ancestor && depth < kMaxDepth; ++depth) {
    if (IsDomain(ancestor->GetNameText().GetBuffer())) return true;
    ancestor = registry->GetParent(ancestor);
  }
  return false;
}

// Passes if the table accepts the name or the registry accepts the class as one of those listed.
// The list must end with a null pointer, which is what stops the loop.
bool CType::ClassTest(bool (*staticTest)(const char16_t*), const char16_t* const* classes) {
  const CString& name = TestedName();
  CAnyMetadata* found = FindClass(name);
  if (staticTest(name.GetBuffer())) return true;
  if (!found) return false;
  for (; *classes; ++classes)
    if (GetMetadataRegistry()->IsClass(found, *classes)) return true;
  return false;
}

bool CType::IsNumerical() {
  static const char16_t* const kClasses[] = {u"CInteger", u"CFloat", u"CBoolean", nullptr};
  return ClassTest(&CType::IsNumerical, kClasses);
}
bool CType::IsAlpha() {
  static const char16_t* const kClasses[] = {u"CString", u"CStringTable", nullptr};
  return ClassTest(&CType::IsAlpha, kClasses);
}
bool CType::IsFloat() {
  static const char16_t* const kClasses[] = {u"CFloat", nullptr};
  return ClassTest(&CType::IsFloat, kClasses);
}
bool CType::IsBoolean() {
  static const char16_t* const kClasses[] = {u"CBoolean", nullptr};
  return ClassTest(&CType::IsBoolean, kClasses);
}
// The name CBoolean passes through the table, where its entry carries kInteger; the class list
// holds CInteger alone.
bool CType::IsInteger() {
  static const char16_t* const kClasses[] = {u"CInteger", nullptr};
  return ClassTest(&CType::IsInteger, kClasses);
}

// Writes the name and, if there are arguments, their texts in angle brackets, nested ones
// included. A null argument leaves its place empty but keeps its comma.
bool CType::ToString(CString& text, const char16_t* /*format*/) {
  text = GetNameText();
  uint32_t count = GetArgumentCount();
  if (count == 0) return true;
  text += u"<";
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += u", ";
    CString part;
    if (CType* argument = GetArgument(i)) argument->ToString(part, nullptr);
    text += part;
  }
  // Keeps two closing brackets apart: CPtr with the argument CArray<long> becomes
  // "CPtr<CArray<long> >", since the text already ends in ">" when the outer bracket is added.
  uint32_t length = text.GetLength();
  text += (length > 0 && text.GetBuffer()[length - 1] == u'>') ? u" >" : u">";
  return true;
}

// Enumeration values and arguments are compared by position, arguments recursively. The strict
// flag changes nothing here, and nested types are always compared with it set.
bool CType::IsIdentical(CAnyMetadata* other, bool strict) {
  if (!IsIdenticalCommon(other)) return false;
  if (other == this) return true;
  auto* type = dynamic_cast<CType*>(other);
  if (!type) return false;
  CPtr<CType> hold(type);
  uint32_t values = GetEnumerationCount();
  uint32_t arguments = GetArgumentCount();
  // Checked before the loops, which use one index for both sides.
  if (values != type->GetEnumerationCount() || arguments != type->GetArgumentCount()) return false;
  for (uint32_t i = 0; i < values; ++i) {
    CAnyDomain* mine = GetEnumerationValue(i);
    CAnyDomain* theirs = type->GetEnumerationValue(i);
    if (mine != theirs && (!mine || !theirs || mine->Compare(theirs) != 0)) return false;
  }
  for (uint32_t i = 0; i < arguments; ++i) {
    CType* mine = GetArgument(i);
    CType* theirs = type->GetArgument(i);
    if (mine != theirs && (!mine || !mine->IsIdentical(theirs, true))) return false;
  }
  (void)strict;
  // A missing namespace counts as an empty one, and reading it this way attaches nothing to either
  // type.
  const char16_t* myNamespace = m_Namespace.IsExist() ? m_Namespace.Get()->GetBuffer() : u"";
  const char16_t* theirNamespace =
      type->m_Namespace.IsExist() ? type->m_Namespace.Get()->GetBuffer() : u"";
  return m_Style == type->m_Style && CString::IsEqual(myNamespace, theirNamespace, true) &&
         m_Const == type->m_Const;
}

// Needs a target that is neither null nor this type. Style and const mark are overwritten, but a
// missing namespace here leaves the target's in place.
void CType::MergeInto(CType* target) {
  CloneCommonInto(target);
  target->m_Style = m_Style;
  if (m_Namespace.IsExist()) target->m_Namespace = m_Namespace.Get();

  if (GetEnumerationCount()) {
    internal::MergeDomainValues(m_Enumeration.Get(), target->GetEnumeration());
  } else if (target->m_Enumeration.IsExist()) {
    // A type without enumeration values takes the target's list away, so old values do not survive
    // the copy.
    target->m_Enumeration = nullptr;
  }

  if (uint32_t arguments = GetArgumentCount()) {
    CArray<CType>* into = target->GetArguments();
    for (uint32_t i = 0; i < arguments; ++i) {
      CType* argument = GetArgument(i);
      if (!argument) continue;
      CType* match = nullptr;
      for (uint32_t j = 0; j < target->GetArgumentCount() && !match; ++j) {
        CType* candidate = target->GetArgument(j);
        if (candidate && candidate->GetNameText().IsEqual(argument->GetNameText(), true)) match = candidate;
      }
      if (match) {
        argument->Clone(match);
      } else {
        into->Append(static_cast<CType*>(argument->Clone(nullptr)));
      }
    }
  } else if (target->m_Arguments.IsExist()) {
    // Likewise, a type without arguments leaves the target without an argument array.
    target->m_Arguments = nullptr;
  }
  target->m_Const = m_Const;
}

CAnyObject* CType::Clone(CAnyObject* target) {
  if (target == this) return this;
  if (!target) {
    // Not held: a fresh target's only holder is the caller (see CAnyMetadata::Clone).
    CType* fresh = new CType;
    MergeInto(fresh);
    return fresh;
  }
  auto* type = dynamic_cast<CType*>(target);
  // Refused before the merge, so an object of another kind stays unchanged.
  if (!type) return nullptr;
  CPtr<CType> hold(type);
  MergeInto(type);
  return type;
}

// Stores style, const mark, arguments and the common part, in that order. Namespace and
// enumeration are not written here, and ObjectFromBuffer does not touch them.
bool CType::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  stream->WriteI32(m_Style);
  stream->WriteU8(m_Const ? 1 : 0);
  m_Arguments.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CType::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  int32_t style = 0;
  uint8_t constMark = 0;
  if (!stream->ReadI32(style) || !stream->ReadU8(constMark)) return false;
  // Style and const mark are assigned only after the arguments have been read. The common part
  // comes last, so if it fails the new style, mark and arguments are already in place.
  if (!m_Arguments.ObjectFromBuffer(stream)) return false;
  m_Style = style;
  m_Const = constMark != 0;
  return CommonFromBuffer(stream);
}

// The arguments are not measured, so the figure is the same for a plain type and a nested one with
// equal name and description.
uint32_t CType::GetPreferredSize() { return CommonPreferredSize() + kOwnStoredSize; }

}  // namespace gnx
