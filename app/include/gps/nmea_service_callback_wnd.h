// CNmeaServiceCallBackWnd: the hidden window on the user-interface thread that takes
// the reader service's messages in normal operation. For a new fix (1030) or a new
// satellite list (1034) it copies the record the message points to, under the
// record's class lock, and hands its copy on with the message number as the command
// id; "first sentence" (1031), "source closed" (1032), "no data" (1053), "receiver
// lost" (kMsgReceiverLost) and "receiver back" (kMsgReceiverBack) go on with no
// record. Every other message is left to the window core.
//
// The commands go to the GPS command receiver set with SetGpsUtility; while it runs
// one, the busy flag is set (the service is handed its address with SetHandlers).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "gnxforms/window.h"
#include "gps/gps_data.h"

namespace qrl {

// What the GPS utility offers the callback window: one command with its id and its
// record (null for the messages without one). True when the command was taken.
class CGpsCommandReceiver {
 public:
  virtual bool OnGpsCommand(int32_t commandId, gnx::CAnyObject* object) = 0;

 protected:
  ~CGpsCommandReceiver() = default;
};

}  // namespace qrl

namespace gnx {

class CNmeaServiceCallBackWnd : public CWindow {
 public:
  CNmeaServiceCallBackWnd() = default;
  ~CNmeaServiceCallBackWnd() override = default;

  void SetGpsUtility(qrl::CGpsCommandReceiver* utility) { m_GpsUtility = utility; }

  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The window only carries the reader's messages: shown, it never takes activation
  // (the frame keeps it, and the title strip its title).
  bool PreCreateWindow(CREATESTRUCTW& cs) override;

  // What the window hands to the reader service's SetHandlers.
  bool* GetBusyFlag() { return &m_Busy; }
  qrl::CCoordGpsData* GetPositionCopy() { return &m_Position; }
  qrl::CSatteliteGpsData* GetSatelliteCopy() { return &m_Satellites; }

 private:
  void Forward(int32_t commandId, CAnyObject* object);

  bool m_Busy = false;
  qrl::CCoordGpsData m_Position;
  qrl::CSatteliteGpsData m_Satellites;
  qrl::CPrecisionGpsData m_Precision;  // kept with the others; no message fills it
  qrl::CGpsCommandReceiver* m_GpsUtility = nullptr;
};

}  // namespace gnx
