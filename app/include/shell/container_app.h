// CContainerApp: the anchor of one run of the program. The program entry builds one on
// its stack, calls Run once and destroys it. Run brings the system up in a fixed order
// (screen resolution, splash window, kernel connection, main frame and the two
// managers, start utility), shows the main frame, closes the splash window a second
// later and runs the message loop until the main frame is destroyed.
//
// The object owns the main frame, the utility manager and the windows manager; the
// three reach it back as their container and use it for the tool state files of the
// settings folder and for preparing the exit.
//
// Tool state file: <program folder>/setting/<state name in lower case>.cnf, holding
// the total length (u32 little-endian, 4 + payload) and the payload.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "platform/gdi.h"
#include "platform/message_queue.h"

namespace gnxsys {
class CException;
}

namespace gnx {
class CContainerFrame;
class CServer;
class CStream;
}  // namespace gnx

namespace qrl {
class CUtilityManager;
class CWindowsManager;
}  // namespace qrl

namespace gnx {

class CContainerApp {
 public:
  // The idle-update message sent to the frame and its descendants once per idle period.
  static constexpr UINT kIdleUpdateMessage = 0x0363;
  // The splash window's one timer.
  static constexpr UINT_PTR kSplashTimer = 123;
  static constexpr UINT kSplashPeriodMs = 1000;
  static constexpr const char16_t* kSplashClass = u"Logo";
  static constexpr const char16_t* kSettingFolder = u"setting";
  static constexpr const char16_t* kRoutePointsFile = u"qrlroutepoints.cnf";

  CContainerApp();
  ~CContainerApp();
  CContainerApp(const CContainerApp&) = delete;
  CContainerApp& operator=(const CContainerApp&) = delete;

  // Start-up, message loop; false when the start-up failed (the entry then does not
  // disconnect the kernel client). A start that ends refused before the first tool
  // runs leaves the system database as it found it.
  bool Run();

  // Creates and connects the process client, connects the toolkit and the program as
  // libraries and creates the settings folder; false when no client could be made or
  // the kernel refused the start (ReportRefusedStart says so).
  bool ConnectKernel();
  // Whether the kernel refused the start (a damaged system database): the program ends
  // with a failure, what is wrong and what to do on stderr in the desktop's language,
  // the kernel's reason in the debug log.
  bool IsStartRefused() const { return m_StartRefused; }
  // Creates the main frame, the windows manager and the utility manager and initialises
  // them in that order; false at the first Init that fails.
  bool CreateUnits();
  // The toolkit and the program as libraries of the connected kernel.
  void ConnectProgramLibraries(CServer* server);
  void ReportRefusedStart(const gnxsys::CException& refusal);

  // The loop: one idle pass per idle period, until the quit message; false then.
  bool MessageLoop();
  // The loop's work while messages wait: each one pumped, and the idle pass that an idle
  // period ended by one of them is owed once the queue is empty; false when the quit
  // message came. MessageLoop runs it between its waits for the next message; a caller
  // on the driven clock (a benchmark of a tool's return) runs it in their place.
  bool PumpWaiting();
  bool PumpMessage();
  // Count 0 or below: the idle-update message to the frame and its descendants. True
  // only for a negative count.
  bool OnIdle(int32_t count);
  // Whether the message ends an idle period (repeated mouse moves on one point, paint
  // and the system timer message do not).
  bool IsIdleMessage(const MSG* message);

  // Stops every tool and deletes the route-points state file (also when a tool refused);
  // the stop's result.
  bool PrepareExit();

  // The tool state of that name read into stream (resized to the payload); false for an
  // empty name, no file, no payload or a damaged file (which is deleted).
  bool ReadStateFile(const CString& name, CStream& stream);
  // Writes the stream as the state of that name; false for an empty name or stream.
  bool WriteStateFile(const CString& name, CStream* stream);
  // The state file's path: settings folder, "/", the lower-cased name, ".cnf".
  CString StateFilePath(const CString& name) const;

  void ShowSplash();
  static LRESULT SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The splash bitmap of the program folder for the cached resolution; 0 when it is
  // missing or unreadable.
  static HBITMAP LoadSplashBitmap();
  // "logo.bmp" below 130 dpi, "logoVGA.bmp" from 130 on.
  static const char16_t* SplashFileName(int32_t dpi);

  CContainerFrame* GetMainFrame() const;
  qrl::CUtilityManager* GetUtilityManager() const;
  qrl::CWindowsManager* GetWindowsManager() const;
  const CString* GetSettingDir() const { return m_SettingDir.Get(); }
  HWND GetSplashWnd() const { return m_SplashWnd; }

 private:
  // Tests without a kernel connection give the object its settings folder.
  friend struct ShellTestAccess;

  CPtr<CString> m_SettingDir;
  CPtr<CContainerFrame> m_MainFrame;
  CPtr<qrl::CUtilityManager> m_UtilityManager;
  CPtr<qrl::CWindowsManager> m_WindowsManager;
  MSG m_Msg;
  // The loop's state between PumpWaiting's calls: whether the idle period's pass is
  // still owed, and OnIdle's count within the period.
  bool m_Idle = true;
  int32_t m_IdleCount = 0;
  POINT m_LastCursorPos;
  uint32_t m_LastMessage;
  HWND m_SplashWnd;
  bool m_StartRefused = false;
};

}  // namespace gnx
