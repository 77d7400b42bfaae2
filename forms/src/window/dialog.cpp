// Dialogs: creation from template resources, the dialog procedure, and the modal loop.
#include "gnxforms/dialog.h"

#include <vector>

#include "gnx/language_link.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/locale.h"
#include "gnxsys/module_resources.h"
#include "platform/focus.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/window_messages.h"
#include "window/registries.h"

namespace gnx {

namespace {

// Runs dialogs made from template resources, modeless or modal. Creation marks the object as
// pending so that DlgProc can bind the new window to it on the first message; later messages find
// it through its handle. A modal run disables the parent and the other top-level windows, then
// pumps messages until EndModal clears the modal flags and stores the result. The result lives in
// the object, not the window, because ShowModal reads it after the window is gone.
constexpr uint32_t kSysColorFlag = 0x40000000;

int32_t InterfaceLanguage() {
  IUserLanguage* user = GetUserLanguage();
  return user ? user->GetGUILangID() : gnxsys::CLocale::GetUserDefaultLanguage();
}

// The name has to be a numeric resource id in pointer form, as MAKEINTRESOURCE makes it; the low
// 16 bits are the id and no text is read.
uint32_t TemplateId(const char16_t* name) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name) & 0xFFFF); }

}  // namespace

// Buttons with the ids IDOK and IDCANCEL end the dialog without further code, and so do Enter and
// Escape where IsDialogMessageW turns them into these commands.
GNX_BEGIN_MESSAGE_MAP(CDialog, CWindow)
  GNX_ON_COMMAND(IDOK, OnOK)
  GNX_ON_COMMAND(IDCANCEL, OnCancel)
  GNX_ON_MESSAGE(WM_INITDIALOG, kSigResultWL, HandleInitDialog)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

GNX_MEMBER_TABLE(CDialog) { return {}; }  // its descriptor lists no fields

CDialog::CDialog()
    : m_DialogStyle(kTopLevelDialog),
      m_Modal(0),
      m_ModalResult(-1),
      m_Template(nullptr),
      m_TemplateModule(0),
      m_CurrentMessage{} {
  SetBackgroundColor(kSysColorFlag | COLOR_BTNFACE);
}

// --- templates and creation ---

void CDialog::LoadTemplate(const char16_t* name, HMODULE module) {
  // A null name leaves the template loaded earlier in place.
  if (!name) return;
  m_Template = gnxsys::_LoadDialogTemplate(module, TemplateId(name), InterfaceLanguage());
  m_TemplateModule = module;
}

bool CDialog::Create(const char16_t* templateName, HWND parent, int32_t id, TDialogStyle style, HMODULE module) {
  (void)id;
  m_DialogStyle = style;
  if (!module) module = FindResourceModule(templateName, RT_DIALOG);
  m_TemplateModule = module;
  LoadTemplate(templateName, module);
  return CreateFromTemplate(m_Template, parent, id, style, module);
}

bool CDialog::Create(const char16_t* templateName, CWindow* parent, int32_t id, TDialogStyle style,
                     HMODULE module) {
  m_DialogStyle = style;
  m_Parent = parent;
  const bool made = Create(templateName, GetHandle(parent), id, style, module);
  // The handle overload sets m_Parent from the handle alone, so the parent object is given again
  // afterwards, even when creation failed.
  if (parent) SetParent(parent);
  return made;
}

bool CDialog::Create(const char16_t*, const CRect* rect, CWindow* parent, int32_t id, TWindowStyle kind,
                     TBorderStyle) {
  // The name is ignored here: LoadTemplate must have succeeded first.
  if (!m_Template) return false;
  m_DialogStyle = kind == kChildWindow ? kChildDialog : kPopupDialog;
  m_Parent = parent;
  const bool made = CreateFromTemplate(m_Template, GetHandle(parent), id, m_DialogStyle, m_TemplateModule);
  if (made) {
    // Only a child dialog takes the rectangle; a pop-up keeps the template's place unless
    // DS_CENTER asks for centring.
    if (m_DialogStyle == kChildDialog && rect) {
      Move(rect, true);
    } else if (m_DialogStyle != kChildDialog && (GetStyle() & DS_CENTER)) {
      CenterOnScreen();
    }
  }
  if (parent) SetParent(parent);
  return made;
}

bool CDialog::CreateFromTemplate(const void* dialogTemplate, HWND parent, int32_t, TDialogStyle style,
                                 HMODULE module) {
  m_DialogStyle = style;
  const bool listed = IsInTopLevelWindows(this);
  if (style != kChildDialog) AddToTopLevelWindows(this);
  SetPendingWindow(this);
  m_Parent = FromHandle(parent);
  // Without a template there is nothing to hand the platform.
  const HWND hwnd = dialogTemplate ? ::CreateDialogIndirectParamW(module, dialogTemplate, parent, &DlgProc, 0) : 0;
  if (hwnd) Attach(hwnd);
  ClearPendingWindow();
  // Clears the code of an earlier run, so a reused object does not report it again.
  m_ModalResult = -1;
  // A dialog that got no window does not stay in the list it joined for it.
  if (!hwnd && !listed) DeleteFromTopLevelWindows(this);
  return hwnd != 0;
}

// --- the dialog procedure ---

INT_PTR CDialog::DlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!::IsWindow(hwnd)) return 0;
  forms::TRegistries& r = forms::Registries();
  CPtr<CWindow> hold(FromHandle(hwnd));
  // A handler may send further messages that come back through here. Saving the current message
  // and restoring it at the end keeps the outer handler's values intact.
  const MSG saved = r.m_Current;
  r.m_Current.hwnd = hwnd;
  r.m_Current.message = message;
  r.m_Current.wParam = wParam;
  r.m_Current.lParam = lParam;

  if (!hold && r.m_Pending && r.m_Pending->GetHandle() == 0) {
    // The dialog being made: the messages of its creation (WM_INITDIALOG among them)
    // reach the object from the first one on.
    hold = r.m_Pending.Get();
    // The hold already has its reference when the pending slot is emptied, and emptying it keeps
    // the next unknown window from being taken for this dialog.
    AddToHandlesMap(hwnd, hold);
    ClearPendingWindow();
    hold->SetHandle(hwnd);
  }
  INT_PTR answer = 0;
  if (hold) {
    LRESULT result = 0;
    if (hold->OnWndMessage(message, wParam, lParam, &result)) {
      // The dialog manager reads the result of WM_NOTIFY from DWL_MSGRESULT, not from the return
      // value. The handler may have destroyed the window, hence the second check.
      if (message == WM_NOTIFY && ::IsWindow(hwnd)) ::SetWindowLongW(hwnd, DWL_MSGRESULT, result);
      answer = result;
    }
  }
  r.m_Current = saved;
  ReleaseHold(hold);
  return answer;
}

// 1 lets the platform put the focus on the first control; 0 says that OnInitDialog has placed it
// itself.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog() ? 1 : 0; }

bool CDialog::OnEraseBkgnd(CCanvas* canvas) {
  const HDC dc = canvas->GetDevice();
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  // The stored colour may be a system colour index, so it is resolved at each erase, and the brush
  // lives just for this fill.
  const HBRUSH brush = ::CreateSolidBrush(platform::ResolveColor(GetBackgroundColor()));
  ::FillRect(dc, &client, brush);
  ::DeleteObject(brush);
  return true;
}

// --- commands, keys, fonts ---

bool CDialog::OnCmdMsg(uint32_t id, int32_t code, void* extra, TCmdHandlerInfo* info) {
  if (CWindow::OnCmdMsg(id, code, extra, info)) return true;
  const bool commandOrUpdate = code == 0 || code == -1;
  // Only ids from 0x8000 to 0xEFFF go on to the parent: 0x8003 does, while IDOK (1) and 0xF060
  // stay here.
  if (commandOrUpdate && (id & 0x8000) && id < 0xF000 && GetParent()) {
    return GetParent()->OnCmdMsg(id, code, extra, info);
  }
  return false;
}

bool CDialog::PreTranslateMessage(MSG* message) {
  // While Ctrl is down the message skips the dialog's keyboard navigation and is dispatched in the
  // ordinary way.
  if (::GetKeyState(VK_CONTROL) < 0) return false;
  return ::IsDialogMessageW(GetHandle(), message) != 0;
}

CFont* CDialog::GetFont() {
  CFont* font = CWindow::GetFont();
  font->FromHandle(static_cast<uint32_t>(SendMessageW(WM_GETFONT)), GetCanvas());
  return font;
}

// --- ending ---

void CDialog::EndModal(int code) {
  // The parent is enabled before it gets the focus, because a disabled window cannot take it, and
  // both happen while the dialog's window still exists.
  if (CWindow* parent = GetParent(); parent && parent->IsValidWindow()) {
    parent->Enable(true);
    parent->SetFocus();
  }
  SetModal(false);
  m_ModalResult = code;
}

void CDialog::EndDialog(int code) {
  // A dialog embedded as a child ignores the request, so its OK and Cancel commands do not remove
  // it from its parent.
  if (GetStyle() & WS_CHILD) return;
  if (IsModal()) {
    EndModal(code);
  } else {
    DestroyWindow();
  }
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnClose() {
  if (IsModal()) {
    EndModal(IDCANCEL);
  } else {
    DestroyWindow();
  }
  return true;
}

void CDialog::SetModal(bool modal) {
  if (modal) {
    if (IsValidWindow()) ModifyStyle(DS_MODALFRAME, 0);
    m_Modal = 1;
    SelectFlag(kModalFlag | kContinueModalFlag);
  } else {
    if (IsValidWindow()) ModifyStyle(0, DS_MODALFRAME);
    m_Modal = 0;
    UnselectFlag(kModalFlag | kContinueModalFlag);
  }
}

// --- showing ---

bool CDialog::Show(bool show) {
  if (!IsValidWindow()) {
    if (!m_Template ||
        !CreateFromTemplate(m_Template, GetHandle(GetParent()), GetID(), m_DialogStyle, m_TemplateModule)) {
      return false;
    }
  }
  // Nothing changes when the state already matches; the answer is then the visibility, so hiding a
  // hidden dialog returns false.
  if (IsVisible() == show) return IsVisible();
  if (!show && GetParent()) GetParent()->BringToFront();
  if (show && IsModal()) {
    DoShowModal();
  } else {
    CWindow::Show(show);
  }
  return true;
}

int CDialog::ShowModal() {
  if (!GetParent()) m_Parent = GetMainWnd();
  // A parent that is itself a child window is refused with -1, the same value as a result that was
  // never set.
  if (GetParent() && (::GetWindowLongW(GetHandle(GetParent()), GWL_STYLE) & WS_CHILD)) return -1;
  if (m_Template && !IsValidWindow()) {
    CreateFromTemplate(m_Template, GetHandle(GetParent()), GetID(), m_DialogStyle, m_TemplateModule);
  }
  // Nothing could end a loop without a window.
  if (!IsValidWindow()) return m_ModalResult;
  SetModal(true);
  DoShowModal();
  return m_ModalResult;
}

void CDialog::EnableOtherTopLevels(bool on) {
  CPtrArray<CWindow>* list = forms::Registries().m_TopLevel;
  if (!list) return;
  // A snapshot: enabling may run code that changes the list.
  std::vector<CPtr<CWindow>> windows;
  for (uint32_t i = 0; i < list->GetCount(); ++i) windows.emplace_back(list->GetAt(i));
  for (CPtr<CWindow>& window : windows) {
    if (window.Get() != this) window->Enable(on);
  }
  for (CPtr<CWindow>& window : windows) ReleaseHold(window);
}

void CDialog::DoShowModal() {
  CPtr<CWindow> self(this);  // the loop may drop every other reference
  // The parent need not be in the top-level list, so it is disabled separately; EndModal, or Loop
  // on a quit, enables it again.
  if (const HWND parent = GetHandle(GetParent())) ::EnableWindow(parent, FALSE);
  EnableOtherTopLevels(false);
  CWindow::Show(true);
  SetFocus();
  if (const HWND first = ::GetNextDlgTabItem(GetHandle(), 0, FALSE)) ::SetFocus(first);
  Loop();
  EnableOtherTopLevels(true);
  ReleaseHold(self);
}

void CDialog::Loop() {
  SelectFlag(kModalFlag | kContinueModalFlag);
  for (;;) {
    if (!PumpMessage()) {
      // The program's exit request (or a broken queue) ends the dialog's loop; the
      // caller's loop gets the request again, and the parent is usable again.
      const bool quit = m_CurrentMessage.message == WM_QUIT;
      if (CWindow* parent = GetParent(); parent && parent->IsValidWindow()) parent->Enable(true);
      SetModal(false);
      ::PostQuitMessage(quit ? static_cast<int>(m_CurrentMessage.wParam) : 0);
      return;
    }
    // Tested after each message, so a handler that calls EndModal returns first and any window
    // still there is destroyed from the loop.
    if (!ContinueModal()) {
      DestroyWindow();
      return;
    }
  }
}

bool CDialog::PumpMessage() {
  m_CurrentMessage = MSG{};
  const BOOL got = ::GetMessageW(&m_CurrentMessage, 0, 0, 0);
  if (got <= 0) {
    // GetMessageW gives 0 for WM_QUIT and -1 for an error. WM_NULL marks the error, so Loop posts
    // exit code 0 instead of reading wParam.
    if (got < 0) m_CurrentMessage.message = WM_NULL;
    return false;
  }
  if (m_CurrentMessage.message == kDroppedMessage) return true;
  if (!CallPreTranslateMessage(&m_CurrentMessage)) {
    ::TranslateMessage(&m_CurrentMessage);
    ::DispatchMessageW(&m_CurrentMessage);
  }
  return true;
}

}  // namespace gnx
