// CClass: a registered class of the object database: its names (package, library,
// title, module), version, inheritance, constants, enumeration values, fields, methods,
// properties, arguments and association record, the hash sum of the descriptor text it
// was built from, its instance size and its class index (its slot in the system
// database's class table).
//
// The list accessors and the text accessors reach their targets through the owning
// references, which attach an empty target when none is set. Lookups by name walk the
// parent chain and stop at a class already passed (a chain that loops still ends).
//
// Stored form: hash sum (u64); package, module, library, title, version, inheritance,
// old class, constants, enumerations, fields, methods, properties, arguments (8-byte
// references); user-defined mark (u8); class index (u16); association (8-byte
// reference); common part. The style, the size and the walk mark are not stored.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/constant.h"
#include "gnx/dictionary.h"
#include "gnx/integer.h"
#include "gnx/domain.h"
#include "gnx/field.h"
#include "gnx/inheritance.h"
#include "gnx/method.h"
#include "gnx/property.h"
#include "gnx/ptr_array.h"
#include "gnx/version.h"

namespace gnx {

// The table layer's association record (origin and destination class and field).
class CAssociation;

class CClass : public CAnyMetadata {
 public:
  // No class style is given a meaning by the kernel; descriptors leave it 0.
  enum TStyle : int32_t { kNormal = 0 };
  // Bytes of the class's own stored items: hash sum 8, thirteen references of 8, the
  // user-defined mark 1, the class index 2 and the association reference 8.
  static constexpr uint32_t kOwnStoredSize = 123;

  // Empty references, size 0, user-defined until registered with a factory.
  CClass() = default;
  ~CClass() override = default;

  // --- registration ---
  // Reserves the class index of one compiled class and records its factory: on a new
  // system database a nameless class takes the next index of the class table; while
  // an existing one is reopened the indices are handed out again in call order and
  // mapped to the identifiers stored in the table. Null does nothing.
  static void Preregister(CAnyFactory* factory);
  // Registers one compiled class from its factory and its descriptor text, inside the
  // current library's connection. An unchanged descriptor (same hash sum among the
  // library's classes) is not read again; a changed one of a known class updates the
  // stored class in place. Raises "internal.assert.gnx.CClass::Register" (which
  // throws) when the descriptor cannot be read or its fields disagree with the
  // factory's member table. Null does nothing. The registry takes the factory.
  static void Register(CAnyFactory* factory, const CString& descriptor);
  // Withdraws a class from its library, the server's lists and its package, makes it
  // user-defined and frees its class index. Null does nothing.
  static void Unregister(CClass* cls);
  // Files a class a language has just described into its library and its package;
  // when the library already holds a class of that name, this class is copied over it
  // and the older one's automatic version number raised. Returns the class that
  // stands for it afterwards (the older one when merged); null for null.
  static CClass* FileInLibrary(CClass* cls);
  // The process-wide dictionary of structure names to their sizes, made on first use.
  static CDictionary<CInteger>* GetStructureRegistry();
  // Forgets the dictionary (the kernel heap that holds it goes away with the kernel).
  static void ReleaseStructureRegistry();
  // Installs the registry as the metadata objects' source of classes and structures.
  static void InstallMetadataRegistry();

  // --- texts and references ---
  const CString* GetName() { return CAnyMetadata::GetName(); }
  // Stores the name, then refreshes the class's filing (DoUpdateRegistration).
  void SetName(const char16_t* text);
  // The package's dotted name; attached empty when none is set.
  const CString* GetPackage() { return m_Package.Get(); }
  // Nothing when equal to the current text without regard to case; otherwise stores
  // it and refreshes the filing.
  void SetPackage(const char16_t* text);
  const CString* GetLibrary() { return m_Library.Get(); }
  // Nothing when equal to the current text without regard to case; otherwise appends
  // the class to that library's class list (when the library is catalogued), stores
  // the text and refreshes the filing.
  void SetLibrary(const char16_t* text);
  // Without attaching anything: whether a package / library text is set and not empty.
  bool HasPackage() const;
  bool HasLibrary() const;
  CString* GetTitle() { return m_Title.Get(); }
  CString* GetModule() { return m_Module.Get(); }
  CVersion* GetVersion() { return m_Version.Get(); }
  // The association reference itself (its class belongs to the table layer).
  CRef<CAssociation>& GetAssociationRef() { return m_Association; }
  // The class's association record; an empty one is made when the class has none.
  CAssociation* GetAssociation();
  // Null when no older class is recorded.
  CClass* GetOld() { return m_Old.IsExist() ? m_Old.Get() : nullptr; }
  void SetOld(CClass* old) { m_Old = old; }
  TStyle GetStyle() const { return static_cast<TStyle>(m_Style); }
  uint16_t GetClassIDIndex() const { return m_ClassIDIndex; }
  void SetClassIDIndex(uint16_t index) { m_ClassIDIndex = index; }
  uint64_t GetHashsum() const { return static_cast<uint64_t>(m_Hashsum); }
  void SetHashsum(uint64_t hashsum) { m_Hashsum = static_cast<int64_t>(hashsum); }

  // --- lists (attached empty when none is set) ---
  CArray<CConstant>* GetConstants() { return m_Constants.Get(); }
  CArray<CAnyDomain>* GetEnumerations() { return m_Enumerations.Get(); }
  CArray<CField>* GetFields() { return m_Fields.Get(); }
  CArray<CMethod>* GetMethods() { return m_Methods.Get(); }
  CArray<CProperty>* GetProperties() { return m_Properties.Get(); }
  CArray<CField>* GetArguments() { return m_Arguments.Get(); }
  // Counts and fields without attaching anything: 0 / null when the list is absent.
  uint32_t GetFieldCount();
  CField* GetFieldAt(uint32_t i);

  // --- parent ---
  // The inheritance record's parent; null without record or parent. Never attaches.
  CClass* GetParent();
  // A class that already has an inheritance record gets a new one; then the record's
  // parent is set (null leaves a record without parent).
  void SetParent(CClass* parent);
  // The inheritance record's access level; private without a record.
  TAccess GetInheritanceAccess();
  void SetInheritanceAccess(TAccess access);
  // The inheritance record, null when none (never attaches).
  CInheritance* GetInheritance() { return m_Inheritance.IsExist() ? m_Inheritance.Get() : nullptr; }

  // --- lookups ---
  // Along the parent chain, null when none: constant names compared without regard to
  // case, field names exactly.
  CConstant* GetConstant(const CString& name);
  CField* GetField(const CString& name);
  // The class's own name finds this class's first constructor (or a method of that
  // name), "~" and the name its first destructor; any other name is looked up along the
  // chain. foundIn, when given, receives the class holding the method.
  CMethod* GetMethod(const CString& name, CClass** foundIn = nullptr);
  // The first field after `after` (in the walk over this class and its parents,
  // stopping before the plain object class) whose schema words contain dbType; from
  // the start for a null or absent `after`. Null when none.
  CField* GetFieldByDBType(const char16_t* dbType, CField* after);
  // out emptied, then the PUBLIC fields of this class and its parents, each inserted at
  // its index in its own class's list.
  void GetSchemaFields(CPtrArray<CField>& out);
  // Appends the fields of this class and its parents, stopping before the plain object
  // class and before the first parent named stopClass (case-sensitive; none for null).
  void GetFieldsWithBase(CPtrArray<CField>& out, const char16_t* stopClass);

  // --- tests ---
  // This class or a parent has that name, without regard to case.
  bool IsClass(const CString& name);
  bool IsClass(const char16_t* name);
  // other is this class or one of its parents (the same object); false for null.
  bool IsClass(CClass* other);
  // Has an inheritance record, or is the root "CAnyObject" of "gnx.database.kernel".
  bool IsGNX();
  // The package text begins with "gnx.datatype".
  bool IsDataClass();
  bool IsUserDefined() const { return m_UserDefined; }
  void SetUserDefined(bool value) { m_UserDefined = value; }

  // --- instances and layout ---
  // A new instance: a compiled class's through its factory (connecting its library
  // when the factory is unknown; null after a debug message when none is found); a
  // user-defined class's as its compiled parent's instance in a block enlarged by the
  // user-defined fields and the class identifier, marked 0x0080. Raises
  // "internal.gnx.CClass.CreateInstance.invalid_class" when the parent is missing, is
  // user-defined or has no factory.
  CAnyObject* CreateInstance();
  // The field-by-field stored form of an instance of a user-defined class: this
  // class's fields, its user-defined parents' fields, then the compiled part. False,
  // with nothing written or read, for a compiled class.
  bool WriteInstance(CAnyObject* object, CStream* stream);
  bool ReadInstance(CAnyObject* object, CStream* stream);
  // The instance size: the sum of the fields' slots plus the parent's size when not
  // computed yet.
  uint32_t GetSize();
  // Recomputes the field layout from offset 0 and the instance size.
  void ApplyFields();

  // Slot 20: the object's value of the first "inscription" field of this class (then
  // of its parents) as text; false when none.
  virtual bool GetInscription(CString& text, CAnyObject* object);
  // Slot 21: sets the object's value of this class's own first "inscription" field from
  // text; false when this class declares none.
  virtual bool SetInscription(const char16_t* text, CAnyObject* object);
  using CAnyObject::GetInscription;
  using CAnyObject::SetInscription;

  // Base part, package and library presence and text (strict), then field by field:
  // base part, origin, size, style, default, bounds, calculated mark, schema words and
  // type. Absent texts and lists count as empty; nothing is attached.
  bool IsIdentical(CAnyMetadata* other, bool strict) override;
  // Copies this class's description into target (a new CClass when null; this class
  // is returned untouched): layout applied first, then base part, marks, texts,
  // shared inheritance, fields (the target's list rebuilt in this order), constants,
  // methods, properties and arguments merged by name, enumeration values merged by
  // value; lists this class lacks are dropped from target; target laid out again.
  // Null when target is not a class.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;
  // Does nothing.
  void DoInitialize() override {}
  // The class table keeps the class's current identifier: its entry is set, or an
  // index is allocated when the class has none.
  void DoCommitObject() override;

 protected:
  // Lays out the parents' fields, then this class's, from offset; offset is left at
  // the end of the last field.
  void DoApplyFields(uint32_t& offset);
  // Refreshes the filing after a name, package or library change: replaces an older
  // class of the same name in the library's list and files the class into its package.
  void DoUpdateRegistration();

  GNX_MEMBERS(CClass);

 private:
  friend class CClassRegistry;

  // The walk over this class and its parents with the loop marks; visit answers true to
  // stop. The marks are cleared afterwards.
  template <class TVisit>
  void WalkChain(TVisit visit);
  void MergeInto(CClass* target);
  // New elements for a target's list that lacks a same-named one: the common copy of
  // constants and properties alone would leave a plain element in a typed list.
  static CConstant* FreshConstant(CConstant* item);
  static CProperty* FreshProperty(CProperty* item);

  CRef<CString> m_Package;
  CRef<CString> m_Library;
  CRef<CString> m_Title;
  int32_t m_Style = 0;
  CRef<CString> m_Module;
  CRef<CVersion> m_Version;
  CRef<CClass> m_Old;
  CRef<CInheritance> m_Inheritance;
  // Typed arrays behind the references (stored as any array's form).
  CRef<CArray<CConstant>> m_Constants;
  CRef<CArray<CAnyDomain>> m_Enumerations;
  CRef<CArray<CField>> m_Fields;
  CRef<CArray<CMethod>> m_Methods;
  CRef<CArray<CProperty>> m_Properties;
  CRef<CArray<CField>> m_Arguments;
  CRef<CAssociation> m_Association;
  int64_t m_Hashsum = 0;
  uint32_t m_Size = 0;
  uint16_t m_ClassIDIndex = 0;
  bool m_Used = false;
  bool m_UserDefined = true;
};

}  // namespace gnx
