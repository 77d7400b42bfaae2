// CForeignKey: fetches the records of a table whose destination field equals the value
// of an object's origin field. The table is kept by reference and, optionally, by its
// path name (CNameRef<CTable>). The equality query is built on the first request and
// kept, with the origin field found for the first object's class, for the key's
// lifetime; neither is stored.
//
// Stored form: m_Table, m_TablePath (8-byte references), m_OriginFieldName and
// m_DestinationFieldname in the string's form.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/member_table.h"
#include "gnx/name_ref.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/string.h"

namespace gnx {

class CAnyPtrArray;
class CClass;
class CField;
class CQueryContext;
class CTable;

class CForeignKey : public CAnyObject {
 public:
  static constexpr uint32_t kOwnFixedSize = 16;

  CForeignKey() = default;
  ~CForeignKey() override = default;

  void SetTable(CTable* table) { m_Table = table; }
  CTable* GetTable() { return m_Table.IsExist() ? m_Table.Get() : nullptr; }
  // With a path: the path is kept and the table becomes the one it names (none when
  // it names nothing). Null changes nothing.
  void SetTablePath(CNameRef<CTable>* path);
  CAnyNameRef* GetTablePath() { return m_TablePath.IsExist() ? m_TablePath.Get() : nullptr; }
  void SetOriginFieldName(const CString& name);
  void SetDestinationFieldName(const CString& name);

  // The field named by m_OriginFieldName in cls. The field found is kept for cls
  // alone: another class looks its own field up (and is not cached). Null without a
  // class, a name or such a field.
  CField* GetOriginField(CClass* cls);

  bool ObjectToBuffer(CStream* stream) override;
  // False on a truncated stream.
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // The rows of the table whose destination field equals object's origin field value,
  // appended to rows. False for a null object, an object whose class lacks the origin
  // field or a value that cannot be read.
  virtual bool GetChildRows(CAnyObject* object, CAnyPtrArray& rows);
  // The rows whose destination field equals value, appended to rows in table order;
  // false for a null value. The query is built once and reused.
  virtual bool GetChildRowsByFieldValue(CAnyObject* value, CAnyPtrArray& rows);

 protected:
  GNX_MEMBERS(CForeignKey);

 protected:
  CRef<CTable> m_Table;
  CRef<CAnyNameRef> m_TablePath;
  CString m_OriginFieldName;
  CString m_DestinationFieldname;
  // Calculated, memory only: the origin field of m_OriginClass.
  CPtr<CField> m_OriginField;
  CPtr<CQueryContext> m_ChildQuery;
  // Memory only: the class m_OriginField was found in.
  CPtr<CClass> m_OriginClass;
};

}  // namespace gnx
