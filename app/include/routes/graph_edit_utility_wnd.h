// The graph editing tool's window: a tab window over its two pages (the locked passages
// and, while passages are picked, those passages), which it owns.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "routes/edge_wnd.h"
#include "routes/locked_edges_wnd.h"

namespace qrl {
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

class CGraphEditUtilityWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kTabsId = 775, kLockedId = 1, kPassagesId = 3;

  CGraphEditUtilityWnd();
  ~CGraphEditUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // The active page, the locked page's row (4 bytes each), the passages page's state.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnPageChange(NMHDR* header, LRESULT* result);
  void ChangePage(int32_t page);
  // The tabs let go of the pages first: they hold them counted.
  void DestroyWindow() override;

  bool HandleCommand(int32_t command);
  bool UpdateCommand(qrl::CQuorlanCommand* command);
  int32_t GetActivePage() const { return m_ActivePage; }
  CLockedEdgesWnd& GetLockedPage() { return m_LockedPage; }
  CEdgeWnd& GetPassagePage() { return m_PassagePage; }
  CTabWindow& GetTabs() { return m_Tabs; }

 private:
  int32_t m_ActivePage = 0;
  CLockedEdgesWnd m_LockedPage;
  CEdgeWnd m_PassagePage;
  CTabWindow m_Tabs;
};

}  // namespace gnx
