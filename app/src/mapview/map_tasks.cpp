// The map-click manager, a tool the map window tool starts.
#include "mapview/map_tasks.h"

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/scaler.h"
#include "shell/tool_messages.h"

namespace qrl {

CMapClickManager::~CMapClickManager() = default;

namespace {

using gnx::Whole;

}  // namespace

// Without the input there are no clicks, so activation fails. The canvas is optional: if it is
// missing, a click is reported in pixels.
bool CMapClickManager::DoActivate() {
  int64_t result = 0;
  auto* handler = static_cast<gnx::CWindowEventEx*>(this);
  if (!RunMessage(msg::kGetInput, this, &result, Whole(handler))) return false;
  result = 0;
  RunMessage(msg::kGetCanvas, this, &result);
  m_Canvas = reinterpret_cast<gnx::CCanvas*>(static_cast<intptr_t>(result));
  m_Active = 1;
  return true;
}

bool CMapClickManager::DoDeactivate() {
  int64_t result = 0;
  RunMessage(msg::kReleaseInput, this, &result, Whole(static_cast<gnx::CWindowEventEx*>(this)));
  m_Active = 0;
  return true;
}

bool CMapClickManager::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kInputChanged)) {
    int64_t result = 0;
    RunMessage(msg::kStopUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(this)));
    // Deactivates at once, without relying on the stop request above. The input is then given back
    // and m_Active cleared in any case.
    DoDeactivate();
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CMapClickManager::OnMouseDown(gnx::CWindow*, uint32_t, gnx::CPoint& point) {
  gnx::TPoint tap;
  tap.x = point.GetX();
  tap.y = point.GetY();
  gnx::CScaler* scaler = m_Canvas ? m_Canvas->GetScaler() : nullptr;
  if (scaler) {
    int32_t x = tap.x, y = tap.y;
    // The conversion works in 32 bits, and the result is limited to the range of a map coordinate
    // instead of wrapping.
    scaler->ScreenToMapEx(x, y);
    tap.x = gnx::SaturateCoord(x);
    tap.y = gnx::SaturateCoord(y);
  }
  int64_t result = 0;
  // The tap is a local, so the receiver must read it during the call. It is told first, and then
  // the tool stops itself: one activation delivers one click.
  gnx::RunMessageOn(m_Receiver.Get(), msg::kOnMapClick, this, &result, Whole(&tap), 0);
  RunMessage(msg::kStopUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(this)));
  return true;
}

}  // namespace qrl
