// The graph editing tool's first page: the groups of blocked passages (the road graph's
// lock filters) and the passages the active group blocks.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "routes/graph_utilities.h"

namespace qrl {
class CGraphEditUtility;
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

// The groups of blocked passages and the passages the active group blocks.
class CLockedEdgesWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kLabelId = 778, kGroupsId = 773, kPassagesId = 774;

  CLockedEdgesWnd();
  ~CLockedEdgesWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnGroupCell(NMHDR* header, LRESULT* result);
  void OnGroupSelected(NMHDR* header, LRESULT* result);
  void OnGroupRenamed(NMHDR* header, LRESULT* result);
  void OnPassageCell(NMHDR* header, LRESULT* result);
  void OnPassageSelected(NMHDR* header, LRESULT* result);
  void OnPassageCheck(NMHDR* header, LRESULT* result);
  void OnDoubleTap(NMHDR* header, LRESULT* result);

  // Rows = filters; the active filter's row selected (which shows its passages).
  void RefreshGroups();
  void RefreshPassages();
  // A group row chosen: its filter becomes the active one.
  void ActivateGroup(int32_t row);
  // The active group renamed; nothing when the name is the same.
  void RenameGroup(const char16_t* name);
  // The blocking of one direction of a row's passage switched (column 3 or 4).
  bool SwitchLock(int32_t row, int32_t column);
  bool HandleCommand(int32_t command);
  bool UpdateCommand(qrl::CQuorlanCommand* command);

  CGridCtrl& GetGroupsGrid() { return m_Groups; }
  CGridCtrl& GetPassagesGrid() { return m_Passages; }

  int32_t m_SelectedRow = -1;

 private:
  qrl::CGraphEditUtility* Tool();
  const qrl::TEdgePair* PairOfRow(int32_t row);

  CTextLabel m_Label;
  CGridCtrl m_Groups;
  CGridCtrl m_Passages;
  CString m_Text;
};

}  // namespace gnx
