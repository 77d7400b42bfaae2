// CField: one field of a registered class: its declared type, its place and size inside
// an instance, style, default text, bounds and schema words, and reflective access to
// the field's content in any instance: read into a value object or an object pointer,
// written from one, compared with a value, turned into text and back, tested for
// emptiness.
//
// Access works at m_Position from the instance's start, which for compiled classes is
// the real member offset; the owner class lays its fields out on first need (through
// the installed metadata registry, gnx/metadata_link.h). Integer origins read as signed
// numbers of their width (the origin carries width only).
//
// Stored form: origin, size, position (u32 each), type form, style (u32), default,
// minimum, maximum (8-byte references), schema words (string form), common part. The
// calculated mark and the cached value are not stored.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnx/ptr.h"
#include "gnx/type.h"

namespace gnx {

class CField : public CAnyMetadata {
 public:
  enum TStyle : int32_t { kNormal = 0, kStatic = 1, kMutable = 2 };
  // Bytes of the field's own fixed stored items.
  static constexpr uint32_t kOwnFixedSize = 40;

  CField() = default;
  ~CField() override = default;

  CType* GetType() { return &m_Type; }
  TStyle GetStyle() const { return static_cast<TStyle>(m_Style); }
  // Stores under a change guard, only when the value differs.
  void SetStyle(TStyle style);
  bool GetCalculated() const { return m_Calculated; }
  void SetCalculated(bool value) { m_Calculated = value; }
  // The default text, attached empty when none is set.
  CString* GetDefault() { return m_Default.Get(); }

  // The bound; when none is set a plain value is attached whose Compare answers 0.
  CAnyDomain* GetMin() { return m_Min.Get(); }
  CAnyDomain* GetMax() { return m_Max.Get(); }
  // Whether a bound is set; attaches nothing.
  bool HasMin() const { return m_Min.IsExist(); }
  bool HasMax() const { return m_Max.IsExist(); }
  // Takes value itself as the bound, for value-object, integer, bool, coordinate and
  // floating origins only; false (nothing changed) for the others.
  bool SetMin(CAnyDomain* value);
  bool SetMax(CAnyDomain* value);

  // Schema words, stored lower case and separated by single blanks.
  void SetDBType(const char16_t* word);
  // Null or empty clears all; otherwise removes the first occurrence of the word with
  // one adjoining blank (a trailing blank may remain).
  void ClearDBType(const char16_t* word);
  // A plain substring search: "index" is found in "indexed".
  bool IsDBType(const char16_t* word);
  // Lower-cases the words in place and returns a copy.
  CString GetDBType();

  // The layout the owner class computed: origin, offset and slot size.
  void SetLayout(CType::TOriginal original, uint32_t position, uint32_t size);
  uint32_t GetPosition() const { return m_Position; }
  // The slot size as laid out; 0 before the first layout. Lays nothing out.
  uint32_t GetSlotSize() const { return m_Size; }
  // The origin as laid out (0 before the first layout).
  CType::TOriginal GetLaidOutOriginal() const { return StoredOriginal(); }
  // 0 without owner; otherwise the slot size, laying the owner's fields out first when
  // some are not laid out yet.
  virtual uint32_t GetSize();

  // A new value object for the field's content: CInteger, CFloat, or an instance of the
  // class the type names (its first argument for references); value unchanged when no
  // such class is registered.
  void CreateValue(CAnyPtr& value);
  // The class of the field's cached value (made when missing); valueClass is left as it
  // was when no value can be made.
  void GetValueClass(CPtr<CClass>& valueClass);

  // Compares value with the field's content in object: -1, 0 or 1 as value is below,
  // equal to or above it; 1 for a null value when the field can be read; when it cannot,
  // 0 for a null value and -1 otherwise.
  int32_t CompareField(CAnyObject* object, CAnyDomain* value);
  bool ObjectToString(CString& text, CAnyObject* object);
  // False when the type is not a domain.
  bool ObjectFromString(const CString& text, CAnyObject* object);
  // True without owner, and for pointer and reference fields that are empty.
  bool IsEmpty(CAnyObject* object);

  // Slot 20: a new value object (value types) filled from the field.
  virtual bool GetField(CAnyObject* object, CAnyPtr& value);
  // Slot 21: for value types the field's one cached value, refilled on each call.
  virtual bool GetFieldEx(CAnyObject* object, CAnyPtr& value);
  virtual bool SetField(CAnyObject* object, CAnyObject* value);
  virtual CType::TOriginal GetOriginal();
  // REQUIRES for value types: value holds a value object of the field's value class.
  virtual bool DoGetField(CAnyObject* object, CAnyPtr& value);
  // Under a change guard on object. False when nothing was written.
  virtual bool DoSetField(CAnyObject* object, CAnyObject* value);

  // Common part, layout, type, style, default text, bounds, calculated mark and schema
  // words; absent texts and bounds count as empty, nothing is attached.
  bool IsIdentical(CAnyMetadata* other, bool strict) override;
  // The class registry's field test: common part, origin, slot size and style equal;
  // default text and bounds agree in presence and, when both have them, in value;
  // calculated mark and schema words equal; types identical. The position is not
  // compared. Nothing is attached.
  bool MatchesForClass(CField* other);
  // Merges this field into target (a new CField when null). Null when target is not a
  // field.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

 protected:
  // The owner class, or null; never attaches one.
  CAnyMetadata* OwnerClass();
  // Lays the owner's fields out when this one is not laid out yet.
  void EnsureLayout();
  void MergeInto(CField* target);
  CType::TOriginal StoredOriginal() const { return static_cast<CType::TOriginal>(m_Original); }
  // Whether a clone into this field keeps its own position and size.
  virtual bool KeepsOwnLayout() const { return false; }

  GNX_MEMBERS(CField);

 private:
  int32_t m_Original = 0;
  uint32_t m_Position = 0;
  uint32_t m_Size = 0;
  CType m_Type;
  int32_t m_Style = 0;
  CRef<CString> m_Default;
  CRef<CAnyDomain> m_Min;
  CRef<CAnyDomain> m_Max;
  bool m_Calculated = false;
  CString m_DBType;
  CPtr<CAnyDomain> m_CachedValue;
};

}  // namespace gnx
