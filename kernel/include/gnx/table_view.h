// CTableView: the stored presentation of a table: which table is shown, its title, the
// records to show and one entry (CFieldInfo) per field with the field's title, a format
// text, flags and a column width. The view itself draws nothing; a package that holds
// a view stands for the table it shows when tables are looked up by name.
//
// Stored forms (little-endian): a field entry is m_Owner (8-byte reference), m_Field,
// m_Alias and m_Format in their string forms, m_Flags and m_Width (i32 each), m_Reserved1
// and m_Reserved2 (references): 40 bytes and its three strings. A view is m_Table,
// m_Alias, m_Filter, m_Fields (references), m_Flags (i32), m_Reserved (reference): 44
// bytes.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnx/string_table.h"
#include "gnx/table.h"

namespace gnx {

class CField;
class CFilter;
class CTableView;

class CFieldInfo : public CAnyObject {
 public:
  // The flag bit of an entry that ToString writes.
  static constexpr int32_t kShown = 2;

  // No owner or field, shown, width 100.
  CFieldInfo() = default;
  ~CFieldInfo() override = default;

  bool ObjectToBuffer(CStream* stream) override;
  // False when the form is cut short.
  bool ObjectFromBuffer(CStream* stream) override;
  // 40 and the three strings' preferred sizes.
  uint32_t GetPreferredSize() override;

  // A null or empty name changes nothing.
  void SetField(const char16_t* name);
  const CString& GetFieldName() const { return m_Field; }
  // The owner view's table field of that name (case ignored); null without owner,
  // table or field.
  CField* GetField();
  // The entry's own title, else (with useFieldTitle) the field's title.
  void GetAlias(CString& text, int32_t language, bool useFieldTitle);
  void SetAlias(const CString& text, int32_t language);
  void SetOwner(CTableView* view);
  CTableView* GetOwner();
  // Under a change guard.
  void SetShown(bool shown);
  bool IsShown() const { return (m_Flags & kShown) != 0; }
  int32_t GetFlags() const { return m_Flags; }
  int32_t GetWidth() const { return m_Width; }
  CString* GetFormat() { return &m_Format; }
  // Each under the entry's change guard; the format's text is replaced.
  void SetFormat(const CString& format);
  void SetFlags(int32_t flags);
  void SetWidth(int32_t width);

 protected:
  GNX_MEMBERS(CFieldInfo);

  CSoftRef<CTableView> m_Owner;
  CString m_Field;
  CStringTable m_Alias;
  CString m_Format;
  int32_t m_Flags = kShown;
  int32_t m_Width = 100;
  CRef<CAnyObject> m_Reserved1;
  CRef<CAnyObject> m_Reserved2;
};

class CTableView : public CAnyObject {
 public:
  // Every reference empty, flags 0.
  CTableView() = default;
  ~CTableView() override = default;

  // this: this. Throws gnxsys::CException 1018 (no text) for a target that is not a
  // view. The target shows the same table, gets copies of the title and the filter
  // and a clone of every entry (each pointed at the target), and the flags.
  CAnyObject* Clone(CAnyObject* target) override;
  bool ObjectToBuffer(CStream* stream) override;
  // False when the form is cut short.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return 48; }

  // The table shown; null when none.
  CTable* GetTable() { return m_Table.IsExist() ? m_Table.Get() : nullptr; }
  // Null changes nothing; a table without class is set with a warning on the debug
  // output. The entries are made again from the table's fields.
  void SetTable(CTable* table);
  // One shown entry per table field, in the table's order.
  void FillFields();
  // Entry i, the entries made first when there are none. REQUIRES: i below their count.
  CFieldInfo* GetField(uint32_t i);
  // The entry of that field name (case ignored); a table field without an entry gets a
  // new shown one; null for a name that is no field.
  CFieldInfo* GetField(const char16_t* name);
  CArray<CFieldInfo>* GetFields() { return m_Fields.Get(); }
  void GetAlias(CString& text, int32_t language);
  void SetAlias(const CString& text, int32_t language);
  // The records to show: every record of the table in a filter made on first use;
  // null without a table.
  CFilter* GetFilter();
  // The target's entries become clones of this view's (when it has any).
  void CloneScheme(CTableView& target);
  // "<records>", per table record "<record>" and per shown entry "<name>text</name>"
  // (&, < and > escaped), then "</records>". An entry whose field is gone is skipped.
  // Always true.
  bool ToString(CString& text, const char16_t* format);

  int32_t GetFlags() const { return m_Flags; }
  void SetFlags(int32_t flags) { m_Flags = flags; }

 protected:
  GNX_MEMBERS(CTableView);

  CRef<CTable> m_Table;
  CRef<CStringTable> m_Alias;
  CRef<CFilter> m_Filter;
  CRef<CArray<CFieldInfo>> m_Fields;
  // Not interpreted here; derived views keep their presentation flags in it.
  int32_t m_Flags = 0;
  CRef<CAnyObject> m_Reserved;

 private:
  CFieldInfo* NewEntry(const CString& name);
};

}  // namespace gnx
