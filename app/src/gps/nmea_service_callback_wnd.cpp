// The hidden window that takes the reader service's messages on the user-interface thread.
#include "gps/nmea_service_callback_wnd.h"

#include "gps/nmea_service.h"
#include "platform/script_events.h"

namespace gnx {

bool CNmeaServiceCallBackWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.dwExStyle |= WS_EX_NOACTIVATE;
  return CWindow::PreCreateWindow(cs);
}

void CNmeaServiceCallBackWnd::Forward(int32_t commandId, CAnyObject* object) {
  m_Busy = true;
  if (m_GpsUtility) m_GpsUtility->OnGpsCommand(commandId, object);
  m_Busy = false;
}

int32_t CNmeaServiceCallBackWnd::OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  using qrl::CNmeaService;
  switch (message) {
    case CNmeaService::kMsgPosition:
    case CNmeaService::kMsgSatellites: {
      // A message without a record (never posted so) is not passed on as a fix.
      if (wParam == 0) break;
      if (message == CNmeaService::kMsgPosition) {
        reinterpret_cast<qrl::CCoordGpsData*>(wParam)->CopyTo(&m_Position);
        Forward(static_cast<int32_t>(message), &m_Position);
      } else {
        reinterpret_cast<qrl::CSatteliteGpsData*>(wParam)->CopyTo(&m_Satellites);
        Forward(static_cast<int32_t>(message), &m_Satellites);
      }
      // A test script may wait for the tools to have taken the receiver's news.
      platform::AnnounceScriptEvent(message == CNmeaService::kMsgPosition ? "gps_position" : "gps_satellites");
      if (result) *result = 0;
      return 1;
    }
    // The first sentence too: the GPS utility's connecting state waits for it when
    // tracing starts from the menu without the GPS start tool.
    case CNmeaService::kMsgFirstSentence:
    case CNmeaService::kMsgSourceClosed:
    case CNmeaService::kMsgNoData:
    case CNmeaService::kMsgReceiverLost:
    case CNmeaService::kMsgReceiverBack:
      Forward(static_cast<int32_t>(message), reinterpret_cast<CAnyObject*>(wParam));
      if (message == CNmeaService::kMsgReceiverLost) platform::AnnounceScriptEvent("gps_receiver_lost");
      if (message == CNmeaService::kMsgReceiverBack) platform::AnnounceScriptEvent("gps_receiver_back");
      if (result) *result = 0;
      return 1;
    default:
      break;
  }
  return CWindow::OnWndMessage(message, wParam, lParam, result);
}

}  // namespace gnx
