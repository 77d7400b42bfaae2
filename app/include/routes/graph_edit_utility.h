// The graph editing tool: groups of blocked passages (the lock filters of the road
// graph: made, copied, renamed, deleted, one of them active) and, for the passages the
// user picked on the map, the blocking of each direction and the priority flags and
// levels. Every change of the graph is made in "GraphTransaction" and committed at once.
//
// The route tool makes the tool for its command 413, hands it the selected graph and
// owns it. Its window is a tab window of two pages: the locked passages (groups and the
// passages the active group blocks) and, only while passages are picked, those
// passages. Both pages read the route tool's passage-pair lists afresh on each refresh.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraph/graph.h"
#include "gnxgraphics/bitmap.h"
#include "routes/graph_edit_utility_wnd.h"
#include "routes/graph_utilities.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CGraphEditUtility : public CQuorlanUtility {
 public:
  CGraphEditUtility();
  ~CGraphEditUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  void CreateCommands() override;

  void SetEditGraph(gnx::CGraph* graph);
  gnx::CGraph* GetEditGraph() const { return m_EditGraph.Get(); }
  gnx::CAnyProjection* GetProjection() const { return m_Projection.Get(); }
  gnx::CBitmap& GetCheckBitmap() { return m_CheckBitmap; }
  gnx::CArray<gnx::CBitmap>& GetImages() { return m_Images; }
  CQuorlanGraphUtility* GetRouteTool();
  gnx::CGraphEditUtilityWnd& GetEditWnd() { return m_Window; }
  // "RunMapper" with the pairs' representative edges (fit 1: the map fitted to them).
  void ShowOnMap(gnx::CWindow* sender, const CEdgePairList& pairs, const gnx::CVector<int32_t>& rows, int64_t fit);

 protected:
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  gnx::CGraphEditUtilityWnd m_Window;
  gnx::CPtr<gnx::CGraph> m_EditGraph;
  gnx::CPtr<gnx::CAnyProjection> m_Projection;
  gnx::CBitmap m_CheckBitmap;
  gnx::CArray<gnx::CBitmap> m_Images;
};

}  // namespace qrl
