// The application object: one run of the program, brought up and taken down in order.
#include "shell/container_app.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/database_refusal.h"
#include "gnx/library.h"
#include "gnx/server.h"
#include "gnx/start_scope.h"
#include "gnx/stream.h"
#include "gnxforms/window.h"
#include "gnxsys/exception.h"
#include "gnxsys/file.h"
#include "gnxsys/folders.h"
#include "gnxsys/locale.h"
#include "platform/debug_output.h"
#include "platform/gdi/window_dc.h"
#include "platform/library_names.h"
#include "platform/modules.h"
#include "platform/painting.h"
#include "platform/settings.h"
#include "platform/timers.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "shell/container_frame.h"
#include "shell/dib_file.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/refusal_text.h"
#include "shell/screen_scale.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

namespace gnx {

namespace {

constexpr DWORD kSplashStyle = 0x90800000;  // pop-up, shown at once, thin border
constexpr uint32_t kModulePathCapacity = 260;
constexpr uint32_t kLengthFieldSize = 4;
// The start-up connection's login; the kernel works as its own user whatever is given.
constexpr const char* kUserSetting = "StartupUser";
constexpr const char* kPasswordSetting = "StartupPassword";
constexpr const char* kDefaultUser = "gnxadmin";
// Garbage the object heap may gather before the idle loop collects it. The heap
// collects by itself only when an allocation misses, and its region is large: a screen
// that redraws at every fix (guidance) would otherwise spread its temporaries over the
// whole region, a few megabytes a minute of resident memory, before the first miss.
constexpr uint32_t kIdleCollectionBytes = 4u << 20;

void DeleteFile(const CString& path) { gnxsys::CFile::Delete(path.GetBuffer()); }

}  // namespace

CContainerApp::CContainerApp() : m_Msg{}, m_LastCursorPos{0, 0}, m_LastMessage(0), m_SplashWnd(0) {}

CContainerApp::~CContainerApp() {
  // A frame still shown (a start-up that ended early) goes with its window, so the
  // window maps let go of it and it is deleted here.
  if (m_MainFrame.IsExist() && m_MainFrame->IsValidWindow()) m_MainFrame->DestroyWindow();
  m_MainFrame.Remove();
  m_UtilityManager.Remove();
  m_WindowsManager.Remove();
  m_SettingDir.Remove();
  qrl::CQuorlanCommand::FreeIcons();
  CWindow::ClearWindowMaps();
}

CContainerFrame* CContainerApp::GetMainFrame() const { return m_MainFrame.Get(); }
qrl::CUtilityManager* CContainerApp::GetUtilityManager() const { return m_UtilityManager.Get(); }
qrl::CWindowsManager* CContainerApp::GetWindowsManager() const { return m_WindowsManager.Get(); }

bool CContainerApp::Run() {
  CacheScreenDpi();
  ShowSplash();
  // The program's start as one, from the kernel's start to the first tool: a start that
  // ends refused anywhere in it leaves the system database as it found it, whatever
  // the libraries' registration wrote on the way.
  CStartScope start;
  if (!ConnectKernel()) return false;
  try {
    if (!CreateUnits()) return false;
    m_UtilityManager->RunStartUtility();
  } catch (const gnxsys::CException& refusal) {
    // Damage the kernel meets only when the start reads further (a class object of the
    // system database) ends the start the same way, with its reason.
    start.Refuse();
    ReportRefusedStart(refusal);
    return false;
  }
  start.Keep();
  ::ShowWindow(m_MainFrame->GetHandle(), SW_SHOW);
  m_MainFrame->UpdateWindow();
  if (m_SplashWnd) ::SetTimer(m_SplashWnd, kSplashTimer, kSplashPeriodMs, nullptr);
  MessageLoop();
  return true;
}

bool CContainerApp::ConnectKernel() {
  CPtr<CClient> client;
  try {
    client = new CClient;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::u16string user = platform::FromUtf8(platform::GetSetting(kUserSetting, kDefaultUser));
  const std::u16string password = platform::FromUtf8(platform::GetSetting(kPasswordSetting, ""));
  try {
    // A kernel that started but could not connect its own user refused the start as
    // well: nothing the program did on it would be written.
    if (!client->Connect(u"gnxkernel", user.c_str(), password.c_str(), nullptr, false))
      throw gnxsys::CException(gnxsys::CException::kRaiseCode, u"the kernel's system user did not connect");
    ConnectProgramLibraries(client->GetServer());
  } catch (const gnxsys::CException& refusal) {
    // A system database the kernel refuses (at its open, or while the libraries read
    // their classes from it) ends the start here with the kernel's reason: the program
    // neither goes on on it nor disconnects, whose commit would write into it.
    ReportRefusedStart(refusal);
    return false;
  }

  CString folder;
  CClient::GetSysDir(folder);
  folder += kSettingFolder;
  m_SettingDir = new CString(folder);
  gnxsys::_CreateDirectory(m_SettingDir->GetBuffer());
  return true;
}

void CContainerApp::ConnectProgramLibraries(CServer* server) {
  if (CLibrary* forms = server->GetLibrary(CString(u"GNXForms.dll"))) forms->Connect();
  // The program is catalogued under its handheld name ("QuorlanPDA.exe").
  std::vector<char16_t> path(kModulePathCapacity + 1, 0);
  gnxsys::_GetModuleFileName(0, path.data(), kModulePathCapacity);
  const std::string file = platform::ToUtf8(path.data());
  const std::string name = platform::HandheldNameOf(file.substr(file.find_last_of('/') + 1));
  if (CLibrary* program = server->GetLibrary(CString(platform::FromUtf8(name).c_str()))) program->Connect();
}

void CContainerApp::ReportRefusedStart(const gnxsys::CException& refusal) {
  m_StartRefused = true;
  // The person is told in the desktop's language which file and what to do; the
  // kernel's reason is for the debug log, in the developers' words.
  const std::string reason = platform::ToUtf8(refusal.GetText() ? refusal.GetText() : u"");
  const std::string logged =
      "QuorlanPDA: the kernel refused the start (" + std::to_string(refusal.GetCode()) + "): " + reason + "\n";
  OutputDebugStringW(platform::FromUtf8(logged).c_str());
  const std::u16string told = qrl::RefusalText(GetDatabaseRefusal(), platform::FromUtf8(platform::ProgramFolder()),
                                               gnxsys::CLocale::GetUserDefaultLanguage(), qrl::kStrStartRefused);
  std::fputs(("QuorlanPDA: " + platform::ToUtf8(told) + "\n").c_str(), stderr);
}

bool CContainerApp::CreateUnits() {
  m_MainFrame = new CContainerFrame(this);
  m_WindowsManager = new qrl::CWindowsManager(this);
  m_UtilityManager = new qrl::CUtilityManager(this);
  return m_MainFrame->Init() && m_WindowsManager->Init() && m_UtilityManager->Init();
}

// --- the message loop ---

bool CContainerApp::MessageLoop() {
  m_Idle = true;
  m_IdleCount = 0;
  for (;;) {
    if (!PumpWaiting()) return false;
    // The queue is empty: the pump waits for the next message.
    if (!PumpMessage()) return false;
    if (IsIdleMessage(&m_Msg)) {
      m_Idle = true;
      m_IdleCount = 0;
    }
  }
}

bool CContainerApp::PumpWaiting() {
  for (;;) {
    while (m_Idle && !::PeekMessageW(&m_Msg, 0, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(m_IdleCount++)) m_Idle = false;
    }
    if (!::PeekMessageW(&m_Msg, 0, 0, 0, PM_NOREMOVE)) return true;
    if (!PumpMessage()) return false;
    if (IsIdleMessage(&m_Msg)) {
      m_Idle = true;
      m_IdleCount = 0;
    }
  }
}

bool CContainerApp::PumpMessage() {
  if (::GetMessageW(&m_Msg, 0, 0, 0) < 1) return false;
  if (CWindow::CallPreTranslateMessage(&m_Msg)) return true;
  ::TranslateMessage(&m_Msg);
  ::DispatchMessageW(&m_Msg);
  return true;
}

bool CContainerApp::OnIdle(int32_t count) {
  if (count <= 0) {
    if (CContainerFrame* frame = m_MainFrame.Get()) {
      frame->SendMessageW(kIdleUpdateMessage, 1, 0);
      frame->SendMessageToDescendants(kIdleUpdateMessage, 1, 0, true, true);
    }
    // Between messages no frame of this thread holds a kernel object by its stack
    // alone: the moment a commit's collection relies on too.
    if (CClient* client = CAnyObject::GetClient()) client->CollectGarbageAfter(kIdleCollectionBytes);
  }
  return count < 0;
}

bool CContainerApp::IsIdleMessage(const MSG* message) {
  if (message->message == WM_MOUSEMOVE) {
    if (m_LastMessage == WM_MOUSEMOVE && message->pt.x == m_LastCursorPos.x && message->pt.y == m_LastCursorPos.y)
      return false;
    m_LastCursorPos = message->pt;
    m_LastMessage = message->message;
    return true;
  }
  return message->message != WM_PAINT && message->message != WM_SYSTIMER;
}

// --- exit and state files ---

bool CContainerApp::PrepareExit() {
  const bool stopped = m_UtilityManager.Get() ? m_UtilityManager->StopAllUtilities() : true;
  if (m_SettingDir.Get()) {
    CString path(*m_SettingDir.Get());
    path += u"/";
    path += kRoutePointsFile;
    if (gnxsys::CFile::IsExist(path.GetBuffer())) DeleteFile(path);
  }
  return stopped;
}

CString CContainerApp::StateFilePath(const CString& name) const {
  CString path;
  if (!m_SettingDir.Get()) return path;
  path = *m_SettingDir.Get();
  path += u"/";
  // Only the name: the program folder may hold capitals on this file system.
  path += CString::Lower(name.GetBuffer());
  path += u".cnf";
  return path;
}

bool CContainerApp::ReadStateFile(const CString& name, CStream& stream) {
  if (name.IsEmpty() || !m_SettingDir.Get()) return false;
  const CString path = StateFilePath(name);
  try {
    gnxsys::CFile file;
    const int access = gnxsys::CFile::kAccessRead | gnxsys::CFile::kAccessWrite;
    const int share = gnxsys::CFile::kShareRead | gnxsys::CFile::kShareWrite;
    if (!file.Connect(path.GetBuffer(), false, false, access, share)) return false;
    const int64_t size = file.GetSize();
    if (size == 0) return false;
    uint8_t field[kLengthFieldSize] = {0, 0, 0, 0};
    uint32_t total = 0;
    if (size >= kLengthFieldSize && file.Read(field, kLengthFieldSize))
      total = field[0] | (field[1] << 8) | (field[2] << 16) | (static_cast<uint32_t>(field[3]) << 24);
    if (static_cast<int64_t>(total) != size) {
      file.Disconnect();
      DeleteFile(path);
      return false;
    }
    if (total <= kLengthFieldSize) return false;
    const uint32_t payload = total - kLengthFieldSize;
    stream.Resize(payload);
    file.Seek(kLengthFieldSize, gnxsys::CFile::kBegin);
    if (!file.Read(stream.GetBuffer(), payload)) {
      stream.Resize(0);
      return false;
    }
    file.Disconnect();
    return true;
  } catch (const gnxsys::CException&) {
    return false;
  }
}

bool CContainerApp::WriteStateFile(const CString& name, CStream* stream) {
  if (name.IsEmpty() || !stream || stream->GetSize() == 0 || !m_SettingDir.Get()) return false;
  const CString path = StateFilePath(name);
  try {
    gnxsys::CFile file;
    const int access = gnxsys::CFile::kAccessRead | gnxsys::CFile::kAccessWrite;
    const int share = gnxsys::CFile::kShareRead | gnxsys::CFile::kShareWrite;
    if (!file.Connect(path.GetBuffer(), false, false, access, share)) return false;
    const uint32_t total = stream->GetSize() + kLengthFieldSize;
    const uint8_t field[kLengthFieldSize] = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                                             static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24)};
    file.Seek(0, gnxsys::CFile::kBegin);
    if (!file.Write(field, kLengthFieldSize) || !file.Write(stream->GetBuffer(), stream->GetSize())) return false;
    file.SetEOF();
    file.Disconnect();
    return true;
  } catch (const gnxsys::CException&) {
    return false;
  }
}

// --- the splash window ---

const char16_t* CContainerApp::SplashFileName(int32_t dpi) { return dpi < 130 ? u"logo.bmp" : u"logoVGA.bmp"; }

HBITMAP CContainerApp::LoadSplashBitmap() {
  // The program's own files are looked up without regard to case.
  const std::string path =
      platform::ResolveLibraryPath(platform::ProgramFolder() + "/" + platform::ToUtf8(SplashFileName(g_ScreenDpiX)));
  return shell::ReadDibFile(path);
}

void CContainerApp::ShowSplash() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = SplashWndProc;
  wc.cbWndExtra = 4;
  wc.hInstance = platform::ProgramModule();
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kSplashClass;
  ::RegisterClassW(&wc);
  m_SplashWnd = ::CreateWindowExW(0, kSplashClass, u"", kSplashStyle, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, 0, 0,
                                  platform::ProgramModule(), nullptr);
  ::ShowWindow(m_SplashWnd, SW_SHOW);
  ::UpdateWindow(m_SplashWnd);
}

LRESULT CContainerApp::SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      HBITMAP bitmap = LoadSplashBitmap();
      if (bitmap) {
        BITMAP info{};
        GetObjectW(bitmap, sizeof(info), &info);
        HDC screen = GetDC(0);
        const int width = GetDeviceCaps(screen, HORZRES);
        const int height = GetDeviceCaps(screen, VERTRES);
        ReleaseDC(0, screen);
        ::SetWindowLongW(hwnd, GWL_USERDATA, static_cast<LONG_PTR>(bitmap));
        ::SetWindowPos(hwnd, HWND_TOPMOST, (width - info.bmWidth) / 2, (height - info.bmHeight) / 2, info.bmWidth,
                       info.bmHeight, SWP_SHOWWINDOW);
      }
      return 0;
    }
    case WM_DESTROY: {
      const auto bitmap = static_cast<HBITMAP>(::GetWindowLongW(hwnd, GWL_USERDATA));
      if (bitmap) DeleteObject(bitmap);
      break;
    }
    case WM_ERASEBKGND: {
      const auto bitmap = static_cast<HBITMAP>(::GetWindowLongW(hwnd, GWL_USERDATA));
      if (!bitmap) break;  // no picture: the white class background
      const auto dc = static_cast<HDC>(wParam);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, bitmap);
      RECT client{};
      ::GetClientRect(hwnd, &client);
      BitBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      return -1;
    }
    case WM_TIMER:
      ::KillTimer(hwnd, wParam);
      ::DestroyWindow(hwnd);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace gnx
