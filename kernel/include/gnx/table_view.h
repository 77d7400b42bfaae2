// CTableView: the stored presentation of a table: which table is shown, its title, the
// records to show and one entry per field. The view itself draws nothing; a package
// that holds a view stands for the table it shows when tables are looked up by name.
//
// This form holds the view's state, its construction and the table it shows. Setting
// the table (which fills the field entries), titles, filters, cloning and the stored
// form come with the view's field entries.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/member_table.h"
#include "gnx/object.h"
#include "gnx/reference.h"
#include "gnx/string_table.h"
#include "gnx/table.h"

namespace gnx {

class CFieldInfo;
class CFilter;

class CTableView : public CAnyObject {
 public:
  // Every reference empty, flags 0.
  CTableView() = default;
  ~CTableView() override = default;

  // The table shown; null when none.
  CTable* GetTable() { return m_Table.IsExist() ? m_Table.Get() : nullptr; }

 protected:
  GNX_MEMBERS(CTableView);

  CRef<CTable> m_Table;
  CRef<CStringTable> m_Alias;
  CRef<CFilter> m_Filter;
  CRef<CArray<CFieldInfo>> m_Fields;
  // Not interpreted here; derived views keep their presentation flags in it.
  int32_t m_Flags = 0;
  CRef<CAnyObject> m_Reserved;
};

}  // namespace gnx
