/*
 * Reads, writes, compares, merges and stores one field of an object. The object is treated as raw
 * memory: the field's position is added to its address, and m_Original picks how the bytes there
 * are understood. Both are valid only once the owner class is laid out, which EnsureLayout asks of
 * the registry while the size is still 0. Reads go through DoGetField into a holder and writes
 * through DoSetField under a modification guard. CompareField skips the holder for plain integers,
 * and GetFieldEx reuses m_CachedValue. A thread-local scope spares repeated reads the owner
 * look-up.
 */
#include "gnx/field.h"

#include <cstring>
#include <string>
#include <typeinfo>

#include "gnx/boolean.h"
#include "gnx/class.h"
#include "gnx/float.h"
#include "gnx/integer.h"
#include "gnx/metadata_link.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "metadata/field_reads.h"
#include "registry/registry_tables.h"

namespace gnx {
namespace {

template <class T>
T ReadAt(const uint8_t* place) {
  // The bytes are copied rather than read through a cast pointer, so the place need not be aligned
  // for T and no aliasing rule is broken.
  T value;
  std::memcpy(&value, place, sizeof(T));
  return value;
}

template <class T>
void WriteAt(uint8_t* place, T value) {
  std::memcpy(place, &value, sizeof(T));
}

bool IsReferenceName(const CString& name) {
  return name.IsEqual(u"CRef", false) || name.IsEqual(u"CSoftRef", false);
}

std::u16string Units(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

}  // namespace

GNX_MEMBER_TABLE(CField) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CField, m_Original), GNX_MEMBER(CField, m_Position),
      GNX_MEMBER(CField, m_Size),     GNX_MEMBER(CField, m_Type),
      GNX_MEMBER(CField, m_Style),    GNX_MEMBER(CField, m_Default),
      GNX_MEMBER(CField, m_Min),      GNX_MEMBER(CField, m_Max),
      GNX_MEMBER(CField, m_Calculated), GNX_MEMBER(CField, m_DBType),
      GNX_MEMBER(CField, m_CachedValue)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

void CField::SetStyle(TStyle style) {
  // An unchanged style returns before the guard is made, so setting the same style again does not
  // go through a modification.
  if (m_Style == style) return;
  CModificator guard(this);
  m_Style = style;
}

// A size other than 0 marks the field as laid out. With size 0, EnsureLayout asks the registry
// again and GetOriginal answers from the type, whatever original was passed.
void CField::SetLayout(CType::TOriginal original, uint32_t position, uint32_t size) {
  m_Original = original;
  m_Position = position;
  m_Size = size;
}

CAnyMetadata* CField::OwnerClass() {
  return GetOwner().IsExist() ? GetOwner().Get() : nullptr;
}

namespace field_reads {
namespace {
// Asked at every read of a scan or a search; the kernel is loaded with the program, so
// its thread variables can take the static model (no look-up call per access).
__attribute__((tls_model("initial-exec"))) thread_local const CField* t_KnownOwner = nullptr;
}  // namespace

TOwnerScope::TOwnerScope(CField* field) {
  if (!field) return;
  // The question OwnerClass answers.
  CSoftRef<CAnyMetadata>& owner = field->GetOwner();
  if (!owner.IsExist() || !owner.Get()) return;
  // Scopes must end in the reverse order of their opening, since each puts back what it found.
  // With a scope on field A and then one on B, closing B makes A known again and closing A brings
  // back null.
  m_Outer = t_KnownOwner;
  t_KnownOwner = field;
  m_Open = true;
}

TOwnerScope::~TOwnerScope() {
  // A scope that found no owner never touched the variable, so it must not restore it either.
  if (m_Open) t_KnownOwner = m_Outer;
}

// With no scope open the stored pointer is null, so a null field would answer true; callers pass a
// field they have already tested, or this.
bool IsOwnerKnown(const CField* field) { return t_KnownOwner == field; }

}  // namespace field_reads


// The registry lays out the whole owner class, not this field alone. Without an owner or a
// registry nothing happens and the size stays 0, so callers cannot take a layout for granted
// afterwards.
void CField::EnsureLayout() {
  if (m_Size != 0) return;
  CAnyMetadata* owner = OwnerClass();
  IMetadataRegistry* registry = GetMetadataRegistry();
  if (owner && registry) registry->ApplyFields(owner);
}

uint32_t CField::GetSize() {
  CAnyMetadata* owner = OwnerClass();
  if (!owner) return 0;
  IMetadataRegistry* registry = GetMetadataRegistry();
  // The question is put for the owner, not for m_Size: a field that already has a size is still
  // refreshed when its class has fields waiting to be laid out.
  if (registry && registry->HasFieldsToLayOut(owner)) registry->ApplyFields(owner);
  return m_Size;
}

CType::TOriginal CField::GetOriginal() {
  EnsureLayout();
  // Until a layout exists the type answers. Afterwards the stored original does, and the two can
  // differ: MergeInto may turn an embedded string into a reference.
  return m_Size != 0 ? static_cast<CType::TOriginal>(m_Original) : m_Type.GetOriginal();
}

// Numbers get a CInteger or a CFloat; anything else gets an instance of the class that the type
// names. When no class is found or no instance can be made, value stays as the caller passed it.
void CField::CreateValue(CAnyPtr& value) {
  int32_t origin = GetOriginal();
  if (origin & CType::kIntegerBit) {
    value.DoSetInstance(new CInteger);
    return;
  }
  if (origin & CType::kFloatBit) {
    value.DoSetInstance(new CFloat);
    return;
  }
  const CString* name = &m_Type.GetNameText();
  // A reference type is looked through to what it refers to: for a CRef whose first argument is
  // named CString, the class sought is CString.
  if (IsReferenceName(*name) && m_Type.GetArgumentCount() > 0)
    if (CType* first = m_Type.GetArgument(0)) name = &first->GetNameText();
  IMetadataRegistry* registry = GetMetadataRegistry();
  CAnyMetadata* found = registry && !name->IsEmpty() ? registry->FindClass(*name) : nullptr;
  if (!found) return;
  if (CAnyObject* instance = registry->CreateInstance(found)) value.DoSetInstance(instance);
}

// Learns the class from an actual value, which is made once and kept in m_CachedValue for later
// calls. If none can be made, valueClass is left untouched.
void CField::GetValueClass(CPtr<CClass>& valueClass) {
  if (!m_CachedValue.IsExist()) CreateValue(m_CachedValue);
  if (m_CachedValue.IsExist()) valueClass = m_CachedValue.Get()->GetClass();
}

bool CField::GetField(CAnyObject* object, CAnyPtr& value) {
  // Each call makes a new holder, so the result does not change when the field is read again;
  // GetFieldEx gives that up to save the allocation.
  if (GetOriginal() & CType::kValueBit) CreateValue(value);
  return DoGetField(object, value);
}

bool CField::GetFieldEx(CAnyObject* object, CAnyPtr& value) {
  if (!(GetOriginal() & CType::kValueBit)) return DoGetField(object, value);
  if (!m_CachedValue.IsExist()) CreateValue(m_CachedValue);
  if (!DoGetField(object, m_CachedValue)) return false;
  // The caller gets the field's own cached holder, not a copy. The next GetFieldEx, or a
  // CompareField that uses the cache, can overwrite its contents, so the result must be used
  // before then.
  value.DoSetInstance(m_CachedValue.Get());
  return true;
}

bool CField::SetField(CAnyObject* object, CAnyObject* value) { return DoSetField(object, value); }

// For numbers, strings and value objects, value must already hold an object of the fitting kind,
// which is filled in place; a wrong or missing holder gives false. For embedded objects, pointers
// and references, value is pointed at the instance instead, so it may come in empty.
bool CField::DoGetField(CAnyObject* object, CAnyPtr& value) {
  if (!object || !(field_reads::IsOwnerKnown(this) || OwnerClass())) return false;
  EnsureLayout();
  // The position is taken only after EnsureLayout, which may have just set it.
  uint8_t* place = reinterpret_cast<uint8_t*>(object) + m_Position;
  CAnyObject* holder = value.DoGetInstance();
  // Each case casts the holder to what it needs only: a failed cast walks the class
  // tree comparing type names, and a scan reads a field for every record.
  const bool numeric = (m_Original >= CType::kInt8 && m_Original <= CType::kBool) || m_Original == CType::kCoord;
  const bool real = m_Original == CType::kDouble || m_Original == CType::kFloat;
  // The holder's exact type is tested (by the type record's address) before the cast.
  auto* integer = !numeric ? nullptr
                  : holder && &typeid(*holder) == &typeid(CInteger) ? static_cast<CInteger*>(holder)
                                                                    : dynamic_cast<CInteger*>(holder);
  auto* floating = !real ? nullptr
                   : holder && &typeid(*holder) == &typeid(CFloat) ? static_cast<CFloat*>(holder)
                                                                   : dynamic_cast<CFloat*>(holder);
  switch (m_Original) {
    // The signed type matters: a stored byte 0xFF comes out as -1. The kBool case reads the same
    // byte unsigned and gives 255.
    case CType::kInt8:
      if (!integer) return false;
      integer->SetValue(ReadAt<int8_t>(place));
      return true;
    case CType::kInt16:
    case CType::kCoord:
      if (!integer) return false;
      integer->SetValue(ReadAt<int16_t>(place));
      return true;
    case CType::kInt32:
      if (!integer) return false;
      integer->SetValue(ReadAt<int32_t>(place));
      return true;
    case CType::kInt64:
      if (!integer) return false;
      integer->SetValue(ReadAt<int64_t>(place));
      return true;
    case CType::kBool:
      if (!integer) return false;
      integer->SetValue(static_cast<int64_t>(ReadAt<uint8_t>(place)));
      return true;
    case CType::kDouble:
      if (!floating) return false;
      floating->SetValue(ReadAt<double>(place));
      return true;
    case CType::kFloat:
      if (!floating) return false;
      floating->SetValue(static_cast<double>(ReadAt<float>(place)));
      return true;
    case CType::kValueObject:
    case CType::kStringValue: {
      auto* target = dynamic_cast<CAnyDomain*>(holder);
      // A value object lies inside the record, so its place is used as a CAnyDomain only after
      // registry::IsBuilt accepts it. It is then passed to the holder's SetValue, while kObject
      // below hands out the embedded object itself.
      if (!target || !registry::IsBuilt(place)) return false;
      target->SetValue(reinterpret_cast<CAnyDomain*>(place));
      return true;
    }
    case CType::kObject:
      if (!registry::IsBuilt(place)) return false;
      value.DoSetInstance(reinterpret_cast<CAnyObject*>(place));
      return true;
    case CType::kPointer: {
      CAnyObject* held = reinterpret_cast<CAnyPtr*>(place)->DoGetInstance();
      // The holder is replaced even when the pointer is null, so no earlier instance stays in it
      // after the answer false.
      value.DoSetInstance(held);
      return held != nullptr;
    }
    case CType::kReference:
    case CType::kSoftReference: {
      auto* reference = reinterpret_cast<CAbstractRef*>(place);
      if (!reference->IsExist()) {
        value.DoSetInstance(nullptr);
        return false;
      }
      // True means that the reference is set, not that an instance came back; ObjectToString
      // therefore tests the content once more.
      value.DoSetInstance(reference->DoGetInstance(nullptr, false));
      return true;
    }
    default:
      return false;
  }
}

// Returns false when the value's class does not fit the field. The owner is always resolved here,
// as an open owner scope counts for reads only. Pointers and embedded objects fall to the default
// case and cannot be set this way.
bool CField::DoSetField(CAnyObject* object, CAnyObject* value) {
  if (!object || !OwnerClass()) return false;
  CModificator guard(object);
  EnsureLayout();
  uint8_t* place = reinterpret_cast<uint8_t*>(object) + m_Position;
  auto* integer = dynamic_cast<CInteger*>(value);
  auto* floating = dynamic_cast<CFloat*>(value);
  switch (m_Original) {
    case CType::kInt8:
      if (!integer) return false;
      // Only the low bits are kept, without a range check: 300 is 0x12C, so 0x2C is stored and
      // reads back as 44. The wider integer cases cut off in the same way.
      WriteAt(place, static_cast<uint8_t>(integer->GetValue()));
      return true;
    case CType::kInt16:
    case CType::kCoord:
      if (!integer) return false;
      WriteAt(place, static_cast<uint16_t>(integer->GetValue()));
      return true;
    case CType::kInt32:
      if (!integer) return false;
      WriteAt(place, static_cast<uint32_t>(integer->GetValue()));
      return true;
    case CType::kInt64:
      if (!integer) return false;
      WriteAt(place, static_cast<uint64_t>(integer->GetValue()));
      return true;
    case CType::kBool:
      // A CBoolean is stored as exactly 0 or 1. A CInteger gives its low byte instead, so 2 stays
      // 2 and 256 becomes 0.
      if (auto* boolean = dynamic_cast<CBoolean*>(value)) {
        WriteAt(place, static_cast<uint8_t>(boolean->GetValue() ? 1 : 0));
        return true;
      }
      if (!integer) return false;
      WriteAt(place, static_cast<uint8_t>(integer->GetValue()));
      return true;
    case CType::kDouble:
      if (!floating) return false;
      WriteAt(place, floating->GetValue());
      return true;
    case CType::kFloat:
      if (!floating) return false;
      WriteAt(place, static_cast<float>(floating->GetValue()));
      return true;
    case CType::kValueObject:
    case CType::kStringValue: {
      auto* source = dynamic_cast<CAnyDomain*>(value);
      if (!source || !registry::IsBuilt(place)) return false;
      reinterpret_cast<CAnyDomain*>(place)->SetValue(source);
      return true;
    }
    case CType::kReference:
    case CType::kSoftReference:
      // The value goes to the reference unchecked, null included; the other kinds refuse null
      // because their casts fail.
      reinterpret_cast<CAbstractRef*>(place)->DoSetInstance(value);
      return true;
    default:
      return false;
  }
}

namespace {

// The stored number of an integer field, as DoGetField hands it to a CInteger.
bool ReadInteger(int32_t original, const uint8_t* place, int64_t& number) {
  // The widths and signs must stay those of DoGetField, or the two paths of CompareField would
  // order the same records differently.
  switch (original) {
    case CType::kInt8:
      number = ReadAt<int8_t>(place);
      return true;
    case CType::kInt16:
    case CType::kCoord:
      number = ReadAt<int16_t>(place);
      return true;
    case CType::kInt32:
      number = ReadAt<int32_t>(place);
      return true;
    case CType::kInt64:
      number = ReadAt<int64_t>(place);
      return true;
    case CType::kBool:
      number = static_cast<int64_t>(ReadAt<uint8_t>(place));
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace field_reads {

// The order of the first test counts: GetOriginal may lay the field out, so the slot size is asked
// only after it.
bool TIntegerKey::Open(CField* field) {
  // The conditions of CompareField's integer path that do not depend on the object.
  if (!field || !(field->GetOriginal() & CType::kIntegerBit) || field->GetSlotSize() == 0) return false;
  if (!IsOwnerKnown(field)) {
    CSoftRef<CAnyMetadata>& owner = field->GetOwner();
    if (!owner.IsExist() || !owner.Get()) return false;
  }
  // Both numbers are copied, so a key opened before a new layout of the field would go on reading
  // the old place; open it again after such a change.
  m_Original = field->GetLaidOutOriginal();
  m_Position = field->GetPosition();
  return true;
}

bool TIntegerKey::Read(const CAnyObject* object, int64_t& number) const {
  // The object is not tested, so it must not be null.
  return ReadInteger(m_Original, reinterpret_cast<const uint8_t*>(object) + m_Position, number);
}

}  // namespace field_reads

// The result tells how value stands to the field, not the reverse. If the field cannot be read,
// the answer is -1 with a value and 0 without one; a readable field against a null value gives 1.
int32_t CField::CompareField(CAnyObject* object, CAnyDomain* value) {
  int32_t origin = GetOriginal();
  // An integer field against a plain integer, the key of most indexes and conditions:
  // the stored number is compared as CInteger::Compare compares it, without a value
  // object made and dropped at every step of a search.
  if ((origin & CType::kIntegerBit) && value && object && m_Size != 0 && typeid(*value) == typeid(CInteger) &&
      (field_reads::IsOwnerKnown(this) || OwnerClass())) {
    int64_t stored = 0;
    if (ReadInteger(m_Original, reinterpret_cast<const uint8_t*>(object) + m_Position, stored)) {
      const int64_t mine = static_cast<CInteger*>(value)->GetValue();
      // With 5 stored, a value of 7 gives 1, a value of 3 gives -1 and a value of 5 gives 0.
      // Comparing instead of subtracting avoids overflow at the ends of the 64-bit range.
      return mine == stored ? 0 : mine > stored ? 1 : -1;
    }
  }
  // The field is read into a holder of its kind, made only for the kind it is (a
  // search compares at every probe); a reference is read as what it names.
  auto compare = [&](CAnyObject* start) -> int32_t {
    // The holder lives only inside the lambda, so it lets go of an integer, float or string on the
    // stack before that object ends. A reference field redirects this holder alone, not
    // m_CachedValue.
    CAnyPtr holder(start);
    if (!DoGetField(object, holder)) return value ? -1 : 0;
    if (!value) return 1;
    CAnyObject* read = holder.DoGetInstance();
    CAnyDomain* domain = nullptr;
    // Integers and strings are known by their exact type and skip the dynamic cast. Whatever is no
    // domain value leaves domain null, and null is then what Compare receives.
    if (read && typeid(*read) == typeid(CInteger)) domain = static_cast<CInteger*>(read);
    else if (read && typeid(*read) == typeid(CString)) domain = static_cast<CString*>(read);
    else domain = dynamic_cast<CAnyDomain*>(read);
    return value->Compare(domain);
  };
  if (origin & CType::kIntegerBit) {
    CInteger integer;
    return compare(&integer);
  }
  if (origin & CType::kFloatBit) {
    CFloat floating;
    return compare(&floating);
  }
  if (origin == CType::kStringValue) {
    CString text;
    return compare(&text);
  }
  // The remaining kinds share the holder of GetFieldEx, so comparing a value object overwrites
  // what an earlier GetFieldEx handed out.
  if (!m_CachedValue.IsExist()) CreateValue(m_CachedValue);
  return compare(m_CachedValue.Get());
}

bool CField::ObjectToString(CString& text, CAnyObject* object) {
  CAnyPtr content;
  if (!GetFieldEx(object, content) || !content.IsExist()) return false;
  if (m_Type.IsDomain()) {
    if (auto* domain = dynamic_cast<CAnyDomain*>(content.DoGetInstance())) domain->ToString(text, nullptr);
  } else {
    content.DoGetInstance()->GetInscription(text);
  }
  return true;
}

bool CField::ObjectFromString(const CString& text, CAnyObject* object) {
  if (!m_Type.IsDomain()) return false;
  CAnyPtr content;
  // The present value is read to get a value object of the right kind; the text is parsed into
  // that object and SetField writes it back. A field that cannot be read, such as an unset
  // reference, therefore answers false.
  if (!GetFieldEx(object, content)) return false;
  auto* domain = dynamic_cast<CAnyDomain*>(content.DoGetInstance());
  if (!domain) return false;
  domain->FromString(text, nullptr);
  SetField(object, domain);
  return true;
}

// Only pointers and references can be empty: a stored 0 or an empty string is not. A missing
// object or owner counts as empty.
bool CField::IsEmpty(CAnyObject* object) {
  if (!object || !OwnerClass()) return true;
  EnsureLayout();
  uint8_t* place = reinterpret_cast<uint8_t*>(object) + m_Position;
  switch (m_Original) {
    case CType::kPointer:
      return !reinterpret_cast<CAnyPtr*>(place)->IsExist();
    case CType::kReference:
    case CType::kSoftReference:
      return !reinterpret_cast<CAbstractRef*>(place)->IsExist();
    default:
      return false;
  }
}

namespace {
bool TakesBounds(int32_t origin) {
  // The range test relies on the enumeration keeping the integer kinds between kInt8 and kBool, as
  // the numeric test in DoGetField does. A kind added between them would be taken as a number in
  // both places.
  return origin == CType::kValueObject || (origin >= CType::kInt8 && origin <= CType::kBool) ||
         origin == CType::kCoord || origin == CType::kDouble || origin == CType::kFloat;
}
}  // namespace

bool CField::SetMin(CAnyDomain* value) {
  if (!TakesBounds(GetOriginal())) return false;
  m_Min = value;
  return true;
}

bool CField::SetMax(CAnyDomain* value) {
  if (!TakesBounds(GetOriginal())) return false;
  m_Max = value;
  return true;
}

void CField::SetDBType(const char16_t* word) {
  if (CString::IsEmpty(word) || IsDBType(word)) return;
  CString lower = CString::Lower(word);
  uint32_t length = m_DBType.GetLength();
  // Words are parted by one blank: adding ZEROFILL to "unsigned" gives "unsigned zerofill". The
  // last character is tested because ClearDBType can leave a blank at the end.
  if (length > 0 && m_DBType.GetBuffer()[length - 1] != u' ') m_DBType += u" ";
  m_DBType += lower;
}

bool CField::IsDBType(const char16_t* word) {
  if (CString::IsEmpty(word)) return false;
  // The lowered word is sought as a plain substring of the whole text.
  return Units(m_DBType).find(Units(CString::Lower(word))) != std::u16string::npos;
}

void CField::ClearDBType(const char16_t* word) {
  if (CString::IsEmpty(word)) {
    m_DBType = u"";
    return;
  }
  std::u16string text = Units(m_DBType);
  std::u16string lower = Units(CString::Lower(word));
  size_t at = text.find(lower);
  if (at == std::u16string::npos) return;
  std::u16string removal = lower;
  // One neighbouring blank goes with the word. From "a b c", removing b erases " b" and leaves "a
  // c", and removing a erases "a " and leaves "b c". A word at the very end goes alone, so
  // removing c leaves "a b" with a blank after it.
  if (at + lower.size() < text.size()) removal = at > 0 ? u" " + lower : lower + u" ";
  size_t first = text.find(removal);
  if (first == std::u16string::npos) return;
  text.erase(first, removal.size());
  m_DBType = text.c_str();
}

CString CField::GetDBType() {
  m_DBType.Lower();
  return m_DBType;
}

// The position counts here, unlike in MatchesForClass, and strict has no effect. The cached value
// is left out, as it is only a scratch holder.
bool CField::IsIdentical(CAnyMetadata* other, bool strict) {
  if (!IsIdenticalCommon(other)) return false;
  if (other == this) return true;
  auto* field = dynamic_cast<CField*>(other);
  if (!field) return false;
  CPtr<CField> hold(field);
  (void)strict;
  if (m_Original != field->m_Original || m_Position != field->m_Position || m_Size != field->m_Size)
    return false;
  if (!m_Type.IsIdentical(&field->m_Type, true) || m_Style != field->m_Style) return false;
  // An absent default equals an empty one here, while MatchesForClass tells the two apart.
  const char16_t* myDefault = m_Default.IsExist() ? m_Default.Get()->GetBuffer() : u"";
  const char16_t* theirDefault = field->m_Default.IsExist() ? field->m_Default.Get()->GetBuffer() : u"";
  if (!CString::IsEqual(myDefault, theirDefault, true)) return false;
  // An absent bound compares as a plain value, which answers 0 to everything.
  CAnyDomain plainMin, plainMax;
  CAnyDomain* myMin = m_Min.IsExist() ? m_Min.Get() : &plainMin;
  CAnyDomain* theirMin = field->m_Min.IsExist() ? field->m_Min.Get() : &plainMin;
  CAnyDomain* myMax = m_Max.IsExist() ? m_Max.Get() : &plainMax;
  CAnyDomain* theirMax = field->m_Max.IsExist() ? field->m_Max.Get() : &plainMax;
  // This field's bound does the comparing, so when only the other side lacks one, the present
  // bound's own Compare decides against the plain value.
  if (myMin->Compare(theirMin) != 0 || myMax->Compare(theirMax) != 0) return false;
  return m_Calculated == field->m_Calculated && m_DBType.IsEqual(field->m_DBType, true);
}

// Leaves the position out, so equal fields at different places in their classes match. A default
// or bound must be present on both sides or on neither.
bool CField::MatchesForClass(CField* other) {
  if (!other) return false;
  if (other == this) return true;
  CPtr<CField> hold(other);
  if (!IsIdenticalCommon(other)) return false;
  if (m_Original != other->m_Original || m_Size != other->m_Size || m_Style != other->m_Style) return false;
  if (m_Default.IsExist() != other->m_Default.IsExist()) return false;
  if (m_Default.IsExist() && !m_Default.Get()->IsEqual(*other->m_Default.Get(), true)) return false;
  if (m_Min.IsExist() != other->m_Min.IsExist() || m_Max.IsExist() != other->m_Max.IsExist()) return false;
  if (m_Min.IsExist() && m_Min.Get()->Compare(other->m_Min.Get()) != 0) return false;
  if (m_Max.IsExist() && m_Max.Get()->Compare(other->m_Max.Get()) != 0) return false;
  return m_Calculated == other->m_Calculated && m_DBType.IsEqual(other->m_DBType, true) &&
         m_Type.IsIdentical(&other->m_Type, true);
}

namespace {
// Copies a bound into the target's reference; a target without one gets a new value of
// the source bound's class (a plain value could not take it).
void CloneBound(CRef<CAnyDomain>& from, CRef<CAnyDomain>& into) {
  // A missing source bound leaves the target's bound as it is; merging does not clear it.
  if (!from.IsExist()) return;
  CAnyDomain* source = from.Get();
  if (!into.IsExist()) {
    IMetadataRegistry* registry = GetMetadataRegistry();
    auto* fresh = registry ? dynamic_cast<CAnyDomain*>(registry->CreateInstanceLike(source)) : nullptr;
    if (!fresh) return;
    into = fresh;
  }
  into.Get()->SetValue(source);
}
}  // namespace

// The target must not be null or this field; both Clone methods see to that before they call.
void CField::MergeInto(CField* target) {
  CloneCommonInto(target);
  // This clone belongs to the method: the reference branch hands it to the target's argument list,
  // the other branch copies it into the target's type and deletes it.
  auto* cloned = static_cast<CType*>(m_Type.Clone(nullptr));
  CAnyMetadata* targetOwner = target->OwnerClass();
  IMetadataRegistry* registry = GetMetadataRegistry();
  // Asked before any layout member is copied, since the call may lay this field out and set
  // m_Original, m_Position and m_Size.
  int32_t origin = GetOriginal();
  if (targetOwner && registry && registry->IsUserDefined(targetOwner) &&
      (origin == CType::kObject || origin == CType::kStringValue)) {
    // A user-defined class holds embedded objects and strings by reference.
    target->m_Original = CType::kReference;
    // A field of type CString thus arrives in a user-defined class as a CRef with CString as its
    // argument.
    target->m_Type.GetArguments()->Append(cloned);
    *target->m_Type.GetName() = u"CRef";
  } else {
    cloned->Clone(&target->m_Type);
    delete cloned;
    target->m_Original = m_Original;
  }
  target->m_Style = m_Style;
  if (!target->KeepsOwnLayout()) {
    target->m_Position = m_Position;
    target->m_Size = m_Size;
  }
  // A source without a default leaves the target's alone, whereas the style, the calculated flag
  // and the DB type are overwritten in every case.
  if (m_Default.IsExist()) *target->m_Default.Get() = *m_Default.Get();
  CloneBound(m_Min, target->m_Min);
  CloneBound(m_Max, target->m_Max);
  target->m_Calculated = m_Calculated;
  target->m_DBType = m_DBType;
}

CAnyObject* CField::Clone(CAnyObject* target) {
  if (target == this) return this;
  if (!target) {
    // Not held: a fresh target's only holder is the caller (see CAnyMetadata::Clone).
    CField* fresh = new CField;
    MergeInto(fresh);
    return fresh;
  }
  auto* field = dynamic_cast<CField*>(target);
  // A target of another class is refused with null and stays unchanged.
  if (!field) return nullptr;
  CPtr<CField> hold(field);
  MergeInto(field);
  return field;
}

bool CField::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  // The size goes before the position, the reverse of SetLayout's parameters. The calculated flag
  // is not written.
  stream->WriteI32(m_Original);
  stream->WriteU32(m_Size);
  stream->WriteU32(m_Position);
  m_Type.ObjectToBuffer(stream);
  stream->WriteI32(m_Style);
  m_Default.ObjectToBuffer(stream);
  m_Min.ObjectToBuffer(stream);
  m_Max.ObjectToBuffer(stream);
  m_DBType.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CField::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  int32_t original = 0, style = 0;
  uint32_t size = 0, position = 0;
  if (!stream->ReadI32(original) || !stream->ReadU32(size) || !stream->ReadU32(position)) return false;
  if (!m_Type.ObjectFromBuffer(stream) || !stream->ReadI32(style)) return false;
  if (!m_Default.ObjectFromBuffer(stream) || !m_Min.ObjectFromBuffer(stream) ||
      !m_Max.ObjectFromBuffer(stream) || !m_DBType.ObjectFromBuffer(stream))
    return false;
  // The numbers are read into locals and stored only after the field's own reads succeed, so a
  // short stream leaves the old layout and style in place. The type, default, bounds and DB type
  // may have changed by then.
  m_Original = original;
  m_Size = size;
  m_Position = position;
  m_Style = style;
  // The stream does not carry this flag, so a value from before the read must not survive.
  m_Calculated = false;
  return CommonFromBuffer(stream);
}

uint32_t CField::GetPreferredSize() {
  return m_Type.GetPreferredSize() + kOwnFixedSize + m_DBType.GetPreferredSize() + CommonPreferredSize();
}

}  // namespace gnx
