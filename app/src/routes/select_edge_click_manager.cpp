// The passage selection's input tool: each tap on the map to the route tool.
#include "routes/select_edge_click_manager.h"

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/scaler.h"
#include "routes/graph_utilities.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::Whole;

}  // namespace

// Passes each tap on the map to another tool as a point in map units. Activation claims the input
// and fetches the map's canvas, deactivation gives the input back, and m_InputTaken keeps the two
// paired. The receiving tool is set through SetGraphTool and is not owned: the destructor only
// forgets it.
CSelectEdgeClickManager::~CSelectEdgeClickManager() {
  m_GraphTool = nullptr;
}

void CSelectEdgeClickManager::SetGraphTool(CQuorlanGraphUtility* tool) { m_GraphTool = tool; }

bool CSelectEdgeClickManager::DoActivate() {
  // A second activation must not claim the input again.
  if (m_InputTaken) return true;
  int64_t result = 0;
  if (!RunMessage(msg::kGetInput, this, &result, Whole(static_cast<gnx::CWindowEventEx*>(this)))) return false;
  result = 0;
  RunMessage(msg::kGetMapCanvas, this, &result);
  m_Canvas = reinterpret_cast<gnx::CCanvas*>(static_cast<intptr_t>(result));
  RunMessage(msg::kGetCanvas, this, &result);
  m_InputTaken = true;
  return true;
}

bool CSelectEdgeClickManager::DoDeactivate() {
  if (m_InputTaken) {
    int64_t result = 0;
    RunMessage(msg::kReleaseInput, this, &result, Whole(static_cast<gnx::CWindowEventEx*>(this)));
    m_InputTaken = false;
  }
  return true;
}

bool CSelectEdgeClickManager::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kInputChanged)) {
    int64_t result = 0;
    RunMessage(msg::kStopUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(this)));
    // If stopping the tool has already run DoDeactivate, the flag is down and the input is not
    // released twice.
    if (m_InputTaken) DoDeactivate();
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CSelectEdgeClickManager::OnMouseDown(gnx::CWindow*, uint32_t, gnx::CPoint& point) {
  int32_t x = point.GetX(), y = point.GetY();
  // The scaler rewrites x and y in place from screen to map units; both are then clamped to what a
  // TPoint can hold.
  if (gnx::CScaler* scaler = m_Canvas ? m_Canvas->GetScaler() : nullptr) scaler->ScreenToMapEx(x, y);
  gnx::TPoint tap;
  tap.x = gnx::SaturateCoord(x);
  tap.y = gnx::SaturateCoord(y);
  int64_t result = 0;
  // The message carries the address of a local, so the receiver has to copy the point if it needs
  // it after the call.
  gnx::RunMessageOn(m_GraphTool, msg::kOnSelectEdgeClick, this, &result, Whole(&tap));
  return true;
}

}  // namespace qrl
