/*
 * Gives a class description its working parts: finding members along the parent chain, testing
 * kinship, comparing, merging and storing. The chain lookups pass a visitor to WalkChain, which
 * starts at this class, climbs through GetParent and stops once the visitor returns true. Classes
 * being walked are marked in m_Used so that a looping chain ends, and GetInscription relies on the
 * same mark in its own recursion. Clone checks the target's type, copies through MergeInto and
 * then applies the fields of the result. ObjectToBuffer and ObjectFromBuffer must keep one common
 * field order.
 */
#include "gnx/class.h"

#include "gnx/metadata_link.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "domain_merge.h"

namespace gnx {
namespace {

constexpr const char16_t* kPlainObjectClass = u"CAnyObject";

// Walks that collect fields stop at this class, so its own fields are left out of their results.
bool IsPlainObjectClass(CClass* c) { return c->GetName()->IsEqual(kPlainObjectClass, true); }

// A text kept but not readable (a damaged class record) reads as none.
bool HasText(const CRef<CString>& text) {
  const CString* value = text.IsExist() ? const_cast<CRef<CString>&>(text).Get() : nullptr;
  return value && !value->IsEmpty();
}

// Finds the item of that name (case-sensitive) in a typed array; null when none.
template <class T>
T* FindByName(CArray<T>* list, const CString& name) {
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    T* item = list->GetAt(i);
    if (item && item->GetNameText().IsEqual(name, true)) return item;
  }
  return nullptr;
}

}  // namespace

GNX_MEMBER_TABLE(CClass) {
  static const TMemberOffset kMembers[] = {
      GNX_MEMBER(CClass, m_Package),      GNX_MEMBER(CClass, m_Library),
      GNX_MEMBER(CClass, m_Title),        GNX_MEMBER(CClass, m_Style),
      GNX_MEMBER(CClass, m_Module),       GNX_MEMBER(CClass, m_Version),
      GNX_MEMBER(CClass, m_Old),          GNX_MEMBER(CClass, m_Inheritance),
      GNX_MEMBER(CClass, m_Constants),    GNX_MEMBER(CClass, m_Enumerations),
      GNX_MEMBER(CClass, m_Fields),       GNX_MEMBER(CClass, m_Methods),
      GNX_MEMBER(CClass, m_Properties),   GNX_MEMBER(CClass, m_Arguments),
      GNX_MEMBER(CClass, m_Association),  GNX_MEMBER(CClass, m_Hashsum),
      GNX_MEMBER(CClass, m_Size),         GNX_MEMBER(CClass, m_ClassIDIndex),
      GNX_MEMBER(CClass, m_Used),         GNX_MEMBER(CClass, m_UserDefined),
      GNX_PHANTOM(m_Deep)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

bool CClass::HasPackage() const { return HasText(m_Package); }
bool CClass::HasLibrary() const { return HasText(m_Library); }

// A field list kept but not readable (a damaged class record) reads as no fields.
uint32_t CClass::GetFieldCount() {
  CArray<CField>* fields = m_Fields.IsExist() ? m_Fields.Get() : nullptr;
  return fields ? fields->GetCount() : 0;
}

// The bound check also covers a missing or unreadable list, which counts as 0 fields, so m_Fields
// is not dereferenced then.
CField* CClass::GetFieldAt(uint32_t i) { return i < GetFieldCount() ? m_Fields.Get()->GetAt(i) : nullptr; }

// ---------------------------------------------------------------- parent

// Inheritance kept but not readable (a damaged class record) reads as no parent.
CClass* CClass::GetParent() {
  CInheritance* inheritance = GetInheritance();
  if (!inheritance) return nullptr;
  CSoftRef<CClass>& parent = inheritance->GetParent();
  return parent.IsExist() ? parent.Get() : nullptr;
}

void CClass::SetParent(CClass* parent) {
  // An existing record is replaced, not edited, so an access set earlier is lost with it. Call
  // SetInheritanceAccess after SetParent, not before.
  if (m_Inheritance.IsExist()) m_Inheritance = new CInheritance;
  m_Inheritance.Get()->GetParent() = parent;
}

CAnyMetadata::TAccess CClass::GetInheritanceAccess() {
  // Without an inheritance record the answer is kPrivate, and asking does not touch the empty
  // reference.
  return m_Inheritance.IsExist() ? m_Inheritance.Get()->GetAccess() : kPrivate;
}

void CClass::SetInheritanceAccess(TAccess access) { m_Inheritance.Get()->SetAccess(access); }

// ---------------------------------------------------------------- lookups

template <class TVisit>
void CClass::WalkChain(TVisit visit) {
  // The classes marked are kept, so unmarking does not resolve every parent reference
  // a second time; a chain longer than the list is unmarked by walking it again.
  constexpr int kKept = 16;
  CClass* marked[kKept];
  int count = 0;
  // A marked class ends the loop, so in a chain A, B, A both are visited once. The mark sits in
  // the class itself: a visitor that started another walk from a class already visited would see
  // nothing.
  for (CClass* c = this; c && !c->m_Used; c = c->GetParent()) {
    c->m_Used = true;
    if (count < kKept) marked[count] = c;
    // Counts on past kKept, although nothing more is stored, because the total decides below how
    // the marks are removed.
    ++count;
    if (visit(c)) break;
  }
  // With 16 classes or fewer the array holds every one that was marked; with 17 the last is
  // missing from it, and the chain has to be walked again.
  if (count <= kKept) {
    for (int i = 0; i < count; ++i) marked[i]->m_Used = false;
    return;
  }
  // Ends at the first unmarked class. That is either the one after the point where the visitor
  // stopped or, in a loop, one that this pass has already cleared.
  for (CClass* c = this; c && c->m_Used; c = c->GetParent()) c->m_Used = false;
}

// Case is ignored and the nearest class wins, so a constant of this class hides one of the same
// name in a parent. A class without a constant list passes the search on to its parent.
CConstant* CClass::GetConstant(const CString& name) {
  CConstant* found = nullptr;
  WalkChain([&](CClass* c) {
    if (!c->m_Constants.IsExist()) return false;
    CArray<CConstant>* list = c->m_Constants.Get();
    for (uint32_t i = 0; i < list->GetCount() && !found; ++i) {
      CConstant* item = list->GetAt(i);
      if (item && item->GetNameText().IsEqual(name, false)) found = item;
    }
    return found != nullptr;
  });
  return found;
}

CField* CClass::GetField(const CString& name) {
  CField* found = nullptr;
  WalkChain([&](CClass* c) {
    for (uint32_t i = 0; i < c->GetFieldCount() && !found; ++i) {
      CField* item = c->GetFieldAt(i);
      // Field names compare exactly, as every name of a class does.
      if (item && item->GetNameText().IsEqual(name, true)) found = item;
    }
    return found != nullptr;
  });
  return found;
}

CMethod* CClass::GetMethod(const CString& name, CClass** foundIn) {
  // Cleared first, so that a failed search does not leave the caller with an old class.
  if (foundIn) *foundIn = nullptr;
  const CString& own = *GetName();
  CString destructor(u"~");
  destructor += own;
  // For a class CFile, "cfile" asks for the constructor and "~CFile" for the destructor; case does
  // not matter. Any other name is searched along the parent chain.
  bool isConstructor = name.IsEqual(own, false);
  bool isDestructor = !isConstructor && name.IsEqual(destructor, false);
  if (isConstructor || isDestructor) {
    // Constructors and destructors belong to this class alone.
    if (!m_Methods.IsExist()) return nullptr;
    CMethod::TStyle style = isConstructor ? CMethod::kConstructor : CMethod::kDestructor;
    CArray<CMethod>* list = m_Methods.Get();
    for (uint32_t i = 0; i < list->GetCount(); ++i) {
      CMethod* item = list->GetAt(i);
      // Style or name is enough, so a constructor stored under another name is still found. The
      // first item in the list that fits either way is returned.
      if (item && (item->GetStyle() == style || item->GetNameText().IsEqual(name, false))) {
        if (foundIn) *foundIn = this;
        return item;
      }
    }
    return nullptr;
  }
  CMethod* found = nullptr;
  WalkChain([&](CClass* c) {
    if (!c->m_Methods.IsExist()) return false;
    CArray<CMethod>* list = c->m_Methods.Get();
    for (uint32_t i = 0; i < list->GetCount() && !found; ++i) {
      CMethod* item = list->GetAt(i);
      if (item && item->GetNameText().IsEqual(name, false)) found = item;
    }
    if (found && foundIn) *foundIn = c;
    return found != nullptr;
  });
  return found;
}

CField* CClass::GetFieldByDBType(const char16_t* dbType, CField* after) {
  // Iterating callers pass the previous answer: the next one comes after it, so such a
  // loop ends. An `after` the walk never meets counts as the start.
  CField* found = nullptr;
  CField* first = nullptr;
  // Without an earlier answer the search accepts matches from the very first field.
  bool passed = after == nullptr;
  WalkChain([&](CClass* c) {
    if (IsPlainObjectClass(c)) return true;
    for (uint32_t i = 0; i < c->GetFieldCount(); ++i) {
      CField* item = c->GetFieldAt(i);
      if (!item) continue;
      if (!passed) {
        if (item == after) passed = true;
        // Remembers the first match seen before `after`, as the answer in case `after` never turns
        // up. Say a, b and c are the fields, and b and c match: after b comes c, after c comes
        // null, and a field from elsewhere gives b.
        if (!first && item != after && item->IsDBType(dbType)) first = item;
        continue;
      }
      if (item->IsDBType(dbType)) {
        found = item;
        return true;
      }
    }
    return false;
  });
  if (!passed) return first;
  return found;
}

void CClass::GetSchemaFields(CPtrArray<CField>& out) {
  out.Clear();
  WalkChain([&](CClass* c) {
    if (IsPlainObjectClass(c)) return true;
    for (uint32_t i = 0; i < c->GetFieldCount(); ++i) {
      CField* item = c->GetFieldAt(i);
      // Inserting at the field's own index puts a parent's fields in front of those already
      // collected. With every field public, a child's x, y and a parent's a, b grow as x, y, then
      // a, x, y, then a, b, x, y.
      if (item && item->GetAccess() == kPublic) out.Insert(i, item);
    }
    return false;
  });
}

// Appends to what `out` already holds, without clearing it, and lists this class's fields before
// those of its parents.
void CClass::GetFieldsWithBase(CPtrArray<CField>& out, const char16_t* stopClass) {
  WalkChain([&](CClass* c) {
    if (IsPlainObjectClass(c)) return true;
    // The stop class itself is left out, but it has no effect when it is the starting class. For C
    // under B under A, stopping at "A" gives the fields of C, then of B.
    if (c != this && stopClass && c->GetName()->IsEqual(stopClass, true)) return true;
    for (uint32_t i = 0; i < c->GetFieldCount(); ++i)
      if (CField* item = c->GetFieldAt(i)) out.Append(item);
    return false;
  });
}

// ---------------------------------------------------------------- tests

bool CClass::IsClass(const char16_t* name) {
  bool found = false;
  // The assignment is also the visitor's answer, so the walk ends at the first match. The class
  // itself counts, not just its ancestors.
  WalkChain([&](CClass* c) { return found = c->GetName()->IsEqual(name, false); });
  return found;
}

bool CClass::IsClass(const CString& name) { return IsClass(name.GetBuffer()); }

bool CClass::IsClass(CClass* other) {
  if (!other) return false;
  bool found = false;
  // Compares addresses, not names: another object describing a class of the same name does not
  // match.
  WalkChain([&](CClass* c) { return found = (c == other); });
  return found;
}

// Having an inheritance record is enough. The root class has no parent to record, so it is
// recognised by its name and package instead.
bool CClass::IsGNX() {
  if (m_Inheritance.IsExist()) return true;
  return GetName()->IsEqual(kPlainObjectClass, false) && HasPackage() &&
         m_Package.Get()->IsEqual(u"gnx.database.kernel", false);
}

bool CClass::IsDataClass() {
  if (!m_Package.IsExist()) return false;
  static const char16_t kPrefix[] = u"gnx.datatype";
  const CString* package = m_Package.Get();
  // The array size includes the terminating zero, so 13 units give a length of 12. Only this
  // prefix is compared, with case: "gnx.datatype" and "gnx.datatype.text" both pass.
  uint32_t length = sizeof(kPrefix) / sizeof(kPrefix[0]) - 1;
  if (package->GetLength() < length) return false;
  for (uint32_t i = 0; i < length; ++i)
    if (package->GetBuffer()[i] != kPrefix[i]) return false;
  return true;
}

// ---------------------------------------------------------------- inscription

bool CClass::GetInscription(CString& text, CAnyObject* object) {
  for (uint32_t i = 0; i < GetFieldCount(); ++i) {
    CField* item = GetFieldAt(i);
    // The first inscription field decides the result, even when its conversion fails; the parent
    // is asked only if this class has no such field.
    if (item && item->IsDBType(u"inscription")) return item->ObjectToString(text, object);
  }
  // Bounded like the name lookups: a looping chain is walked once.
  if (m_Used) return false;
  CClass* parent = GetParent();
  if (!parent) return false;
  // Must stay set during the recursion: a looping chain that comes back to this class then returns
  // false above instead of recursing without end.
  m_Used = true;
  bool result = parent->GetInscription(text, object);
  m_Used = false;
  return result;
}

// Searches this class's own fields only; the parent is not asked, as it is in GetInscription.
bool CClass::SetInscription(const char16_t* text, CAnyObject* object) {
  for (uint32_t i = 0; i < GetFieldCount(); ++i) {
    CField* item = GetFieldAt(i);
    if (item && item->IsDBType(u"inscription")) return item->ObjectFromString(CString(text), object);
  }
  return false;
}

// ---------------------------------------------------------------- identity and copy

bool CClass::IsIdentical(CAnyMetadata* other, bool strict) {
  if (!IsIdenticalCommon(other)) return false;
  if (other == this) return true;
  auto* c = dynamic_cast<CClass*>(other);
  if (!c) return false;
  // Keeps the other class referenced while its texts and fields are being compared.
  CPtr<CClass> hold(c);
  // Under strict, a text present on one side only is a difference. Otherwise a missing text
  // matches anything, and two present texts must be equal including case.
  auto sameText = [strict](CRef<CString>& mine, CRef<CString>& theirs) {
    bool myText = HasText(mine), theirText = HasText(theirs);
    if (strict && myText != theirText) return false;
    return !(myText && theirText) || mine.Get()->IsEqual(*theirs.Get(), true);
  };
  if (!sameText(m_Package, c->m_Package) || !sameText(m_Library, c->m_Library)) return false;
  uint32_t count = GetFieldCount();
  if (count != c->GetFieldCount()) return false;
  // Fields are compared by position, so the same fields in another order are not identical. An
  // empty slot matches only another empty slot.
  for (uint32_t i = 0; i < count; ++i) {
    CField* mine = GetFieldAt(i);
    CField* theirs = c->GetFieldAt(i);
    if (mine != theirs && (!mine || !mine->MatchesForClass(theirs))) return false;
  }
  return true;
}

namespace {

// Items of one list merged by name: a same-named item of the target receives a clone,
// others are appended as clones of their own class.
template <class T>
void MergeByName(CArray<T>* from, CArray<T>* into, T* (*fresh)(T*)) {
  // Items that exist only in the target stay there, since nothing is removed.
  for (uint32_t i = 0; i < from->GetCount(); ++i) {
    T* item = from->GetAt(i);
    if (!item) continue;
    if (T* match = FindByName(into, item->GetNameText())) {
      item->Clone(match);
      continue;
    }
    if (T* copy = fresh(item)) into->Append(copy);
  }
}

template <class T>
T* CloneOf(T* item) {
  // The cast is unchecked, so Clone(nullptr) has to return an object that really is a T.
  return static_cast<T*>(item->Clone(nullptr));
}

}  // namespace

CConstant* CClass::FreshConstant(CConstant* item) {
  // The common copy alone would leave a plain element in a list of constants.
  auto* copy = new CConstant;
  item->Clone(copy);
  // Type, value and alias flag are copied by hand after the clone.
  item->m_Type.Clone(&copy->m_Type);
  copy->m_Value = item->m_Value;
  copy->m_IsAlias = item->m_IsAlias;
  return copy;
}

CProperty* CClass::FreshProperty(CProperty* item) {
  auto* copy = new CProperty;
  item->Clone(copy);
  if (item->m_OnRead.IsExist()) copy->m_OnRead = item->m_OnRead.Get();
  if (item->m_OnWrite.IsExist()) copy->m_OnWrite = item->m_OnWrite.Get();
  return copy;
}

// What is absent here acts in two ways: a missing text or inheritance record leaves the target's
// as it is, while a missing list takes the target's list away.
void CClass::MergeInto(CClass* target) {
  CloneCommonInto(target);
  target->m_UserDefined = m_UserDefined;
  target->m_Style = m_Style;
  // Get() on the target is dereferenced without a test, so it has to yield an object even in a
  // class just created by Clone.
  if (m_Library.IsExist()) *target->m_Library.Get() = *m_Library.Get();
  if (m_Title.IsExist()) *target->m_Title.Get() = *m_Title.Get();
  if (m_Module.IsExist()) *target->m_Module.Get() = *m_Module.Get();
  if (m_Inheritance.IsExist()) target->m_Inheritance = m_Inheritance.Get();

  // Fields: the target's list is rebuilt in this class's order; the counted pointers
  // keep the reused fields alive while the list is emptied.
  if (m_Fields.IsExist()) {
    CPtrArray<CField> kept;
    CArray<CField>* into = target->m_Fields.Get();
    for (uint32_t i = 0; i < GetFieldCount(); ++i) {
      CField* item = GetFieldAt(i);
      if (!item) continue;
      // Reusing the target's field of the same name keeps that object's identity. If this class
      // has b, a and the target has a, c, the result is a new b and the old a, and c is dropped.
      CField* match = FindByName(into, item->GetNameText());
      if (!match) match = new CField;
      kept.Append(match);
      // Owner first, so that a user-defined target's rules apply to the clone.
      match->GetOwner() = target;
      item->Clone(match);
    }
    into->Clear();
    for (uint32_t i = 0; i < kept.GetCount(); ++i) into->Append(kept.GetAt(i));
  } else {
    target->m_Fields = nullptr;
  }

  if (m_Constants.IsExist())
    MergeByName<CConstant>(m_Constants.Get(), target->m_Constants.Get(), &CClass::FreshConstant);
  else
    target->m_Constants = nullptr;
  if (m_Methods.IsExist())
    MergeByName<CMethod>(m_Methods.Get(), target->m_Methods.Get(), &CloneOf<CMethod>);
  else
    target->m_Methods = nullptr;
  if (m_Properties.IsExist())
    MergeByName<CProperty>(m_Properties.Get(), target->m_Properties.Get(), &CClass::FreshProperty);
  else
    target->m_Properties = nullptr;
  if (m_Arguments.IsExist())
    MergeByName<CField>(m_Arguments.Get(), target->m_Arguments.Get(), &CloneOf<CField>);
  else
    target->m_Arguments = nullptr;

  if (m_Enumerations.IsExist()) {
    internal::MergeDomainValues(m_Enumerations.Get(), target->m_Enumerations.Get());
  } else {
    target->m_Enumerations = nullptr;
  }
}

CAnyObject* CClass::Clone(CAnyObject* target) {
  // Cloning onto itself is a no-op that returns this; a target that is not a class gives null
  // before anything is changed.
  if (target == this) return this;
  CClass* into = nullptr;
  if (target) {
    into = dynamic_cast<CClass*>(target);
    if (!into) return nullptr;
  }
  uint32_t offset = 0;
  // Runs on the source before any copying; the target gets its own ApplyFields after the merge,
  // once its field list is complete.
  DoApplyFields(offset);
  if (!into) {
    // Not held: a fresh target's only holder is the caller (see CAnyMetadata::Clone).
    into = new CClass;
    MergeInto(into);
    into->ApplyFields();
    return into;
  }
  CPtr<CClass> hold(into);
  MergeInto(into);
  into->ApplyFields();
  return into;
}

// ---------------------------------------------------------------- stored form

bool CClass::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  // This order is the format: a change here needs the same change in ObjectFromBuffer. m_Style,
  // m_Size and m_Used are not written here.
  stream->WriteI64(m_Hashsum);
  m_Package.ObjectToBuffer(stream);
  m_Module.ObjectToBuffer(stream);
  m_Library.ObjectToBuffer(stream);
  m_Title.ObjectToBuffer(stream);
  m_Version.ObjectToBuffer(stream);
  m_Inheritance.ObjectToBuffer(stream);
  m_Old.ObjectToBuffer(stream);
  m_Constants.ObjectToBuffer(stream);
  m_Enumerations.ObjectToBuffer(stream);
  m_Fields.ObjectToBuffer(stream);
  m_Methods.ObjectToBuffer(stream);
  m_Properties.ObjectToBuffer(stream);
  m_Arguments.ObjectToBuffer(stream);
  stream->WriteU8(m_UserDefined ? 1 : 0);
  stream->WriteU16(m_ClassIDIndex);
  m_Association.ObjectToBuffer(stream);
  return CommonToBuffer(stream);
}

bool CClass::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  // The hash, flag and index are held in locals and assigned after the last own reference is read,
  // while the references are filled directly as the stream advances.
  int64_t hashsum = 0;
  if (!stream->ReadI64(hashsum)) return false;
  if (!m_Package.ObjectFromBuffer(stream) || !m_Module.ObjectFromBuffer(stream) ||
      !m_Library.ObjectFromBuffer(stream) || !m_Title.ObjectFromBuffer(stream) ||
      !m_Version.ObjectFromBuffer(stream) || !m_Inheritance.ObjectFromBuffer(stream) ||
      !m_Old.ObjectFromBuffer(stream) || !m_Constants.ObjectFromBuffer(stream) ||
      !m_Enumerations.ObjectFromBuffer(stream) || !m_Fields.ObjectFromBuffer(stream) ||
      !m_Methods.ObjectFromBuffer(stream) || !m_Properties.ObjectFromBuffer(stream) ||
      !m_Arguments.ObjectFromBuffer(stream))
    return false;
  uint8_t userDefined = 0;
  uint16_t index = 0;
  if (!stream->ReadU8(userDefined) || !stream->ReadU16(index)) return false;
  if (!m_Association.ObjectFromBuffer(stream)) return false;
  m_Hashsum = hashsum;
  m_UserDefined = userDefined != 0;
  m_ClassIDIndex = index;
  return CommonFromBuffer(stream);
}

// The class's own share is a fixed amount that does not grow with its lists or texts.
uint32_t CClass::GetPreferredSize() { return CommonPreferredSize() + kOwnStoredSize; }

}  // namespace gnx
