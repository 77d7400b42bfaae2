// The routes tool's window: a tab window over its three pages (the list, the current
// route's attributes, its sections), which it owns; it keeps the page shown and their state.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/msg_map.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/window.h"
#include "routes/route_edges_wnd.h"
#include "routes/route_list_wnd.h"
#include "routes/route_property_wnd.h"

namespace gnx {

class CRouteUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kTabsId = 597, kListId = 598, kAttributesId = 599, kSectionsId = 600;
  static constexpr int32_t kPages = 3;

  CRouteUtilityWnd();
  ~CRouteUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // Page, the list's selected rows, section row, passage row.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnPageChange(NMHDR* header, LRESULT* result);
  // Leaving a page: the attributes page writes its edits first.
  void ChangePage(int32_t page);

  // The tabs let go of the pages first: they hold them counted.
  void DestroyWindow() override;

  bool HandleCommand(int32_t command, CAnyObject* parameter = nullptr);
  void RefreshPage();
  int32_t GetPage() const { return m_Page; }
  CRouteListWnd& GetListPage() { return m_ListPage; }
  CRoutePropertyWnd& GetAttributesPage() { return m_AttributesPage; }
  CRouteEdgesWnd& GetSectionsPage() { return m_SectionsPage; }
  CTabWindow& GetTabs() { return m_Tabs; }

 private:
  int32_t m_Page = 0;
  CRouteListWnd m_ListPage;
  CRoutePropertyWnd m_AttributesPage;
  CRouteEdgesWnd m_SectionsPage;
  CTabWindow m_Tabs;
};

}  // namespace gnx
