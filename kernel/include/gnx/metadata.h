// CAnyMetadata: the base of every object that describes the schema of the object
// database (types, fields, methods, classes, packages, catalogue entries). It gives each
// element a name, an optional display alias (one text per interface language), a
// description, an owning element, an access level and a free tag, and it writes the part
// of the stored form that all of them share. Subclasses write their own fields first and
// this common part last.
//
// Stored common part: name (string form), description (string form), owner (8-byte
// reference), access (u32), tag (u32), alias (8-byte reference); 24 bytes besides the two
// strings.
#pragma once

#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/string_table.h"

namespace gnx {

class CAnyMetadata : public CAnyObject {
 public:
  // Access level; the descriptor language's scope sections produce it.
  enum TAccess : int32_t { kPrivate = 0, kProtected = 1, kPublic = 2, kPublished = 3 };

  // Bytes of the common stored part besides the two strings.
  static constexpr uint32_t kCommonFixedSize = 24;

  CAnyMetadata() = default;
  ~CAnyMetadata() override = default;

  // The owner reference itself (for a field, its class); callers read and assign it.
  CSoftRef<CAnyMetadata>& GetOwner() { return m_Owner; }
  // The embedded strings; callers change them in place.
  CString* GetName() { return &m_Name; }
  CString* GetDescription() { return &m_Description; }
  const CString& GetNameText() const { return m_Name; }
  uint32_t GetTag() const { return m_Tag; }

  // When an alias with a non-empty text exists, text receives its text for langID (the
  // whole text for -1 or the current language, else the empty text) and the name is
  // not used. Otherwise text receives the name when nameIfNone, else stays as it was.
  void GetAlias(CString& text, TLangID langID, bool nameIfNone);
  // Stores text in the alias table (made when missing) when langID is -1 or the
  // current language. Opens no change guard on this object.
  void SetAlias(const CString& text, TLangID langID);
  // Whether the alias reference is set.
  bool HasAlias() const { return m_Alias.IsExist(); }

  TAccess GetAccess() const { return static_cast<TAccess>(m_Access); }
  // Stores the level under a change guard, only when it differs.
  void SetAccess(TAccess access);

  // Slot 19: same name (case-sensitive), same alias object, access and tag. The
  // description and the owner are not compared; strict is for the class registry.
  virtual bool IsIdentical(CAnyMetadata* other, bool strict);

  // Copies name, alias text, description, access and tag into target (a new plain
  // CAnyMetadata when null; this object itself is returned untouched). The owner is not
  // copied. Null when target is not a metadata object.
  CAnyObject* Clone(CAnyObject* target) override;
  // The common part; true. Reading answers false on a truncated stream.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  // The common part alone, for subclasses that write their own fields first.
  bool CommonToBuffer(CStream* stream);
  bool CommonFromBuffer(CStream* stream);
  uint32_t CommonPreferredSize();
  // The common clone steps into target (not null, not this).
  void CloneCommonInto(CAnyMetadata* target);
  // The common comparison (steps before any subclass test).
  bool IsIdenticalCommon(CAnyMetadata* other);

  GNX_MEMBERS(CAnyMetadata);

 private:
  CString m_Name;
  CRef<CStringTable> m_Alias;
  CString m_Description;
  CSoftRef<CAnyMetadata> m_Owner;
  int32_t m_Access = 0;
  uint32_t m_Tag = 0;
};

// A free note element: everything of the base.
class CNote : public CAnyMetadata {
 public:
  CNote() = default;
  ~CNote() override = default;
};

// An element of the constraint arrays of the table layer's association records.
class CConstraint : public CAnyMetadata {
 public:
  CConstraint() = default;
  ~CConstraint() override = default;
};

}  // namespace gnx
