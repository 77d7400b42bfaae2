// What the graph editing tool and its pages share: the texts and commands they name, the
// road graph's transaction, the pictures the grids borrow from the tool, and the passage
// cells' texts.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/client.h"
#include "gnx/string.h"
#include "gnx/transactor.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_notify.h"
#include "gnxgraph/graph_edge.h"
#include "routes/graph_edit_utility.h"
#include "routes/graph_utilities.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"

namespace gnx::graphedit {

constexpr int32_t kFontHeight = 8;
constexpr uint32_t kLengthText = qrl::kStrLength, kPriorityText = qrl::kStrPriority,
                   kPassageNameText = qrl::kStrPassageName, kPassagesTabText = qrl::kStrPassagesTab,
                   kLockedTabText = qrl::kStrLockedPassages, kToolNameText = qrl::kStrGraphSettings,
                   kNoBlockingText = qrl::kStrNoBlockings, kGroupText = qrl::kStrGroup;
constexpr int32_t kNewGroup = qrl::kCmdNewGroup, kCopyGroup = qrl::kCmdCopyGroup, kDeleteGroup = qrl::kCmdDeleteGroup,
                  kDeleteMarked = qrl::kCmdDeleteMarked, kLockSelected = qrl::kCmdLockPassages,
                  kUnlockSelected = qrl::kCmdUnlockPassages, kShowOnMap = qrl::kCmdShowOnMap;
constexpr const char16_t* kGraphTransactionName = u"GraphTransaction";

inline gnx::CTransaction* GraphTransaction() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client ? client->GetTransaction(kGraphTransactionName, nullptr) : nullptr;
}

inline void FillImages(gnx::CGridCtrl& grid, qrl::CGraphEditUtility* tool) {
  if (!tool) return;
  gnx::CPtrArray<gnx::CBitmap>* images = grid.GetBitmapArray();
  for (uint32_t i = 0; i < tool->GetImages().GetCount(); ++i) images->Append(tool->GetImages().GetAt(i));
  grid.SetCheckBitmaps(&tool->GetCheckBitmap(), nullptr, nullptr);
  grid.SetTransparentBitmaps(true, 0xFFFFFF);
}

// The grids count their pictures, which live in the tool: held past the window they
// would keep the tool alive.
inline void LetGoOfPictures(gnx::CGridCtrl& grid) {
  grid.SetCheckBitmaps(nullptr, nullptr, nullptr);
  grid.GetBitmapArray()->Clear();
}

// Answers a text request with text, kept in the page's buffer.
inline void AnswerText(gnx::GRID_NOTIFY* nm, gnx::CString& buffer, const gnx::CString& text) {
  buffer = text;
  nm->pszText = const_cast<char16_t*>(buffer.GetBuffer() ? buffer.GetBuffer() : u"");
}

inline gnx::CString PassageName(qrl::CQuorlanGraphUtility* routeTool, gnx::CGraphEdge* edge) {
  gnx::CString name;
  if (routeTool && edge) routeTool->GetPassageName(edge, name);
  return name;
}

inline gnx::CString PassageLength(qrl::CGraphEditUtility* tool, gnx::CGraphEdge* edge) {
  return gnx::CString::Format("%.0f  ", edge ? edge->GetLengthInMeters(tool ? tool->GetProjection() : nullptr) : 0.0);
}

inline void SetCommandState(qrl::CQuorlanCommand* command, bool enabled) {
  command->SetEnabled(enabled);
  command->SetChecked(false);
}

}  // namespace gnx::graphedit
