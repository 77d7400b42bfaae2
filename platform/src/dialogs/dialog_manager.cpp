// The dialog manager: dialogs from templates, the dialog class's procedure, modal loops.
#include <algorithm>
#include <map>
#include <mutex>

#include "dialog_state.h"
#include "dialog_template.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/message_box.h"
#include "platform/metrics.h"
#include "platform/screen.h"
#include "platform/utf16.h"
#include "platform/window_position.h"

namespace platform {
namespace {

// A template given without its size is read up to what its own fields say; this
// bounds how far a corrupt one can lead the reader.
constexpr size_t kUnsizedTemplateLimit = size_t{1} << 20;
constexpr int kPointsPerInch = 72;
constexpr char16_t kBaseUnitSample[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The number of letters in kBaseUnitSample without its terminator; the two must change together.
constexpr int kSampleLetters = 52;

// The state of the live dialogs by window. The mutex is not recursive, so code holding it must not
// call FindDialog, StoreDialog or ForgetDialog, nor send a message whose handler might.
struct Dialogs {
  std::mutex lock;
  std::map<HWND, DialogState> states;
};

Dialogs& AllDialogs() {
  // Never deleted, so dialogs handled during static destruction still find it.
  static Dialogs* d = new Dialogs;
  return *d;
}

// units * base / divisor, rounded half away from zero.
int Scale(int units, int base, int divisor) {
  // The product is taken in 64 bits so that it cannot overflow. With base 6 and divisor 4, 1 unit
  // is 1.5 and gives 2, and -1 gives -2.
  const int64_t v = static_cast<int64_t>(units) * base;
  return static_cast<int>(v >= 0 ? (v + divisor / 2) / divisor : -((-v + divisor / 2) / divisor));
}

// *owned tells the caller whether the font has to be deleted; the stock font used as a fallback
// must not be.
HFONT TemplateFont(const DialogTemplate& t, bool* owned) {
  *owned = false;
  if (!t.has_font) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  // A negative height asks for the character height rather than the cell height. At 96 dpi, 9
  // points give (9 * 96 + 36) / 72 = 12, so -12.
  lf.lfHeight = -Scale(t.point_size, Screen().dpi, kPointsPerInch);
  lf.lfWeight = 400;
  Utf16Copy(lf.lfFaceName, LF_FACESIZE, t.face.c_str());
  HFONT font = CreateFontIndirectW(&lf);
  if (font == 0) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  *owned = true;
  return font;
}

// The window rectangle of the dialog: template units to pixels, grown by the frame,
// placed in the parent's client area (children) or on the screen (pop-ups, relative to
// the owner's client area unless DS_ABSALIGN; DS_CENTER centres on the visible desktop).
RECT DialogRect(const DialogTemplate& t, HWND parent, int bw, int bh) {
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height:
  // with a base width of 8, 100 units are 200 pixels.
  RECT r{Scale(t.x, bw, 4), Scale(t.y, bh, 8), 0, 0};
  r.right = r.left + Scale(t.cx, bw, 4);
  r.bottom = r.top + Scale(t.cy, bh, 8);
  AdjustWindowRectEx(&r, t.style, FALSE, t.ex_style);
  // Measured after the frame is added and kept, because the branches below move only the left and
  // top edges.
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (t.style & DS_CENTER) {
    const RECT desk = VisibleDesktopRect();
    r.left = desk.left + (desk.right - desk.left - w) / 2;
    r.top = desk.top + (desk.bottom - desk.top - h) / 2;
  } else if (!(t.style & WS_CHILD) && parent != 0 && !(t.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    r.left += origin.x;
    r.top += origin.y;
  }
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

// An id becomes two code units, 0xFFFF and the number, so that it can travel as a window title.
std::u16string NameText(const TemplateName& name) {
  if (!name.is_id) return name.text;
  return std::u16string{u'\xFFFF', static_cast<char16_t>(name.id)};
}

// The closed drop-down combo box: as high as a one-line edit field, in dialog units.
constexpr int kComboFieldUnits = 12;

bool IsDropDownCombo(const std::u16string& cls, DWORD style) {
  // Class names compare without regard to case, so a template may say "ComboBox".
  std::u16string lower = cls;
  for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  const DWORD kind = style & CBS_TYPEMASK;
  return lower == u"combobox" && (kind == CBS_DROPDOWN || kind == CBS_DROPDOWNLIST);
}

// Creates the controls in template order. On false the ones already made stay behind as children,
// and the caller removes them by destroying the dialog.
bool CreateItems(HWND dialog, HINSTANCE module, const DialogTemplate& t, const DialogState& s) {
  for (const DialogItemTemplate& item : t.items) {
    std::u16string cls;
    if (item.window_class.is_id) {
      const char16_t* predefined = PredefinedClassName(item.window_class.id);
      if (predefined == nullptr) return false;
      cls = predefined;
    } else {
      cls = item.window_class.text;
    }
    const std::u16string title = NameText(item.title);
    // Both corners from dialog units, the size their difference: an item that ends
    // where the next begins in the template never lies a rounded pixel over it.
    const int x = Scale(item.x, s.base_width, 4), y = Scale(item.y, s.base_height, 8);
    // With a base width of 7, x = 2 and cx = 2 run from pixel 4 to pixel 7, so the width is 3.
    // Scaling cx alone would give 4 and overlap a neighbour starting at 4 units.
    const int cx = Scale(item.x + item.cx, s.base_width, 4) - x;
    int cy = Scale(item.y + item.cy, s.base_height, 8) - y;
    DWORD style = item.style | WS_CHILD;
    if (IsDropDownCombo(cls, style)) {
      // A drop-down combo box's height in a template is the extent of its dropped list:
      // the closed box is one field high, and the dropped list brings its own bar.
      cy = std::min(cy, Scale(kComboFieldUnits, s.base_height, 8));
      style &= ~WS_VSCROLL;
    }
    // Points into the parsed template, which is gone once CreateDialogFromBytes returns; a control
    // that needs the data later must copy it.
    void* data = item.creation_data.empty() ? nullptr : const_cast<uint8_t*>(item.creation_data.data());
    HWND control = CreateWindowExW(item.ex_style, cls.c_str(), title.c_str(), style, x, y,
                                   cx, cy, dialog, static_cast<HMENU>(item.id), module, data);
    if (control == 0) return false;
    SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(s.font), FALSE);
  }
  return true;
}

void RegisterDialogClass() {
  // The static's initialiser runs once, even with several threads, so repeated calls cost nothing.
  static const bool done = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefDlgProcW;
    // Makes room in each window for the DWL_ values, among them the procedure and the message
    // result that DefDlgProcW reads back.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kDialogClassName;
    RegisterSystemClass(&wc);
    return true;
  }();
  (void)done;
}

// Registers the class during static initialisation. CreateDialogFromBytes registers it as well,
// for a dialog created before this object's turn.
struct DialogClassRegistration {
  DialogClassRegistration() { RegisterDialogClass(); }
} registration;

// The push button Enter presses: DM_GETDEFID's answer, else IDOK.
WORD DefaultId(HWND dialog) {
  std::vector<HWND> controls;
  CollectControls(dialog, &controls);
  // Asks the controls themselves, so the answer follows a default style that has moved to another
  // button; the first match wins.
  for (HWND c : controls) {
    if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return static_cast<WORD>(GetDlgCtrlID(c));
  }
  return IDOK;
}

LRESULT NextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
  // With lParam set, wParam is the window to focus; otherwise a nonzero wParam means the previous
  // tab stop and zero the next.
  HWND target = lParam ? static_cast<HWND>(wParam)
                       : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
  if (target == 0) return 0;
  SetFocus(target);
  // 0 to -1 selects the whole text, so typing into an edit field replaces it.
  if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
  return 0;
}

void RestoreFocus(HWND dialog) {
  auto s = FindDialog(dialog);
  HWND focus = s ? s->saved_focus : 0;
  // The saved control may have been destroyed or moved to another parent since, so the first tab
  // stop takes its place.
  if (focus == 0 || !IsWindow(focus) || !IsChild(dialog, focus)) focus = GetNextDlgTabItem(dialog, 0, FALSE);
  if (focus != 0) SetFocus(focus);
}

// Answers for which the dialog procedure's own value is the result, not DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  // The range test relies on the WM_CTLCOLOR messages having consecutive numbers.
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
         message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM;
}

LRESULT DefaultDialogProcessing(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      HDC dc = static_cast<HDC>(wParam);
      // Sent to the dialog itself, so its procedure can supply a brush. If it does not, the
      // default case below answers 0 and the button face colour is used.
      HBRUSH brush = static_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, dialog));
      if (brush == 0) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case WM_CLOSE:
      // Closing acts as a click on Cancel. The window stays until the dialog procedure decides to
      // end it.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), GetDlgItem(dialog, IDCANCEL));
      return 0;
    case WM_SETFONT: {
      std::lock_guard<std::mutex> guard(AllDialogs().lock);
      auto it = AllDialogs().states.find(dialog);
      if (it != AllDialogs().states.end()) it->second.font = static_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      auto s = FindDialog(dialog);
      return s ? s->font : 0;
    }
    case DM_GETDEFID: {
      auto s = FindDialog(dialog);
      // An id of zero means that none was set, and the controls are searched instead.
      const WORD id = s && s->default_id ? s->default_id : DefaultId(dialog);
      return MAKELPARAM(id, DC_HASDEFID);
    }
    case DM_SETDEFID: {
      std::lock_guard<std::mutex> guard(AllDialogs().lock);
      auto it = AllDialogs().states.find(dialog);
      if (it != AllDialogs().states.end()) it->second.default_id = static_cast<WORD>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL:
      return NextControl(dialog, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Read before the lock is taken. It is saved only if it lies inside this dialog, so that
        // RestoreFocus can return to it on the next activation.
        HWND focus = GetFocus();
        std::lock_guard<std::mutex> guard(AllDialogs().lock);
        auto it = AllDialogs().states.find(dialog);
        if (it != AllDialogs().states.end() && IsChild(dialog, focus)) it->second.saved_focus = focus;
      } else {
        RestoreFocus(dialog);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog);
      return 0;
    case WM_NCDESTROY: {
      // The font must be looked up before ForgetDialog erases the record that holds it. It is
      // freed this late because the controls use it until they are destroyed.
      auto s = FindDialog(dialog);
      if (s && s->owns_font) DeleteObject(s->font);
      ForgetDialog(dialog);
      return DefWindowProcW(dialog, message, wParam, lParam);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return 0;
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

}  // namespace

// Hands out a copy, so callers can run procedures and send messages without the lock. Changes to
// the copy take effect only through StoreDialog.
std::optional<DialogState> FindDialog(HWND hwnd) {
  Dialogs& d = AllDialogs();
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.states.find(hwnd);
  if (it == d.states.end()) return std::nullopt;
  return it->second;
}

void StoreDialog(HWND hwnd, const DialogState& state) {
  Dialogs& d = AllDialogs();
  std::lock_guard<std::mutex> guard(d.lock);
  // Replaces the whole record, so a copy held across a message can overwrite what its handlers
  // changed. It also creates a record where none exists.
  d.states[hwnd] = state;
}

void ForgetDialog(HWND hwnd) {
  Dialogs& d = AllDialogs();
  std::lock_guard<std::mutex> guard(d.lock);
  d.states.erase(hwnd);
}

void BaseUnitsOf(HFONT font, int* width, int* height) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE extent{0, 0};
  // The average letter width is rounded through half letters: an extent of 338 gives 338 / 26 =
  // 13, then (13 + 1) / 2 = 7.
  GetTextExtentPoint32W(dc, kBaseUnitSample, kSampleLetters, &extent);
  // The font has to leave the DC before either is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  *width = (extent.cx / (kSampleLetters / 2) + 1) / 2;
  *height = tm.tmHeight;
  // A failed measurement would otherwise leave zero, and scaling by zero collapses the dialog.
  if (*width <= 0) *width = 1;
  if (*height <= 0) *height = 1;
}

HWND CreateDialogFromBytes(HINSTANCE module, const void* tmpl, size_t size, HWND parent,
                           DLGPROC procedure, LPARAM param) {
  RegisterDialogClass();
  std::optional<DialogTemplate> t = ParseDialogTemplate(tmpl, size);
  if (!t) return 0;
  DialogState s;
  s.proc = procedure;
  s.font = TemplateFont(*t, &s.owns_font);
  BaseUnitsOf(s.font, &s.base_width, &s.base_height);
  const RECT r = DialogRect(*t, parent, s.base_width, s.base_height);
  const std::u16string cls = t->window_class.is_id || t->window_class.text.empty()
                                 ? std::u16string(kDialogClassName)
                                 : t->window_class.text;
  // Created hidden, so the controls and WM_INITDIALOG are done before anything shows. Messages
  // sent during creation find no stored state yet, so DefDlgProcW does not pass them to the dialog
  // procedure.
  HWND dialog = CreateWindowExW(t->ex_style, cls.c_str(), t->title.c_str(), t->style & ~WS_VISIBLE, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, parent, 0, module, nullptr);
  if (dialog == 0) {
    // Until StoreDialog the font belongs to this function. Afterwards WM_NCDESTROY frees it, which
    // is why the failure path further down only destroys the window.
    if (s.owns_font) DeleteObject(s.font);
    return 0;
  }
  StoreDialog(dialog, s);
  SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
  SendMessageW(dialog, WM_SETFONT, static_cast<WPARAM>(s.font), FALSE);
  if (!CreateItems(dialog, module, *t, s)) {
    DestroyWindow(dialog);
    return 0;
  }
  HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
  // A nonzero answer asks for the focus to go to the first tab stop; zero means the procedure has
  // placed it itself.
  const LRESULT focus_first = SendMessageW(dialog, WM_INITDIALOG, static_cast<WPARAM>(first), param);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (!IsWindow(dialog)) return 0;
  if (focus_first && first != 0) {
    // Saved even if the dialog stays hidden, so that a later activation starts at the first
    // control.
    std::lock_guard<std::mutex> guard(AllDialogs().lock);
    auto it = AllDialogs().states.find(dialog);
    if (it != AllDialogs().states.end()) it->second.saved_focus = first;
  }
  if (t->style & WS_VISIBLE) {
    ShowWindow(dialog, SW_SHOW);
    if (focus_first && first != 0) SetFocus(first);
  }
  return dialog;
}

}  // namespace platform

HWND CreateDialogIndirectParamW(HINSTANCE module, const void* tmpl, HWND parent, DLGPROC procedure,
                                LPARAM param) {
  return platform::CreateDialogFromBytes(module, tmpl, platform::kUnsizedTemplateLimit, parent, procedure,
                                         param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE module, const void* tmpl, HWND parent, DLGPROC procedure,
                                LPARAM param) {
  HWND dialog = CreateDialogIndirectParamW(module, tmpl, parent, procedure, param);
  if (dialog == 0) return -1;
  // Reads the state after creation, so an EndDialog call made during WM_INITDIALOG is kept.
  platform::StoreDialog(dialog, [&] {
    platform::DialogState s = *platform::FindDialog(dialog);
    s.modal = true;
    return s;
  }());
  // A parent that was already disabled, for instance by another modal dialog, must stay so
  // afterwards.
  const bool reenable = parent != 0 && IsWindowEnabled(parent);
  if (parent != 0) EnableWindow(parent, FALSE);
  ShowWindow(dialog, SW_SHOW);
  if (!IsChild(dialog, GetFocus())) platform::RestoreFocus(dialog);
  for (;;) {
    // Looked up anew each round, because handlers change the stored state. A dialog ended during
    // WM_INITDIALOG leaves here before waiting for a message.
    auto s = platform::FindDialog(dialog);
    if (!s || s->ended) break;
    MSG msg;
    const BOOL got = GetMessageW(&msg, 0, 0, 0);
    if (got == 0) {
      // WM_QUIT is meant for the whole thread, so it is posted again for the outer message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  auto s = platform::FindDialog(dialog);
  // The state is gone if a handler destroyed the window itself; that gives -1, as a failed
  // creation does.
  const INT_PTR result = s ? s->result : -1;
  // The parent is enabled before the dialog goes away; a disabled parent could not take the
  // activation, and another window would get it.
  if (reenable) {
    EnableWindow(parent, TRUE);
    SetActiveWindow(parent);
  }
  DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto s = platform::FindDialog(dialog);
  if (!s) return FALSE;
  // Only marks the dialog and hides it. The modal loop sees the mark and destroys the window; a
  // modeless dialog remains until its owner destroys it.
  s->ended = true;
  s->result = result;
  platform::StoreDialog(dialog, *s);
  ShowWindow(dialog, SW_HIDE);
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes a modal loop that waits for a message
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto s = platform::FindDialog(dialog);
  if (s && s->proc != nullptr) {
    const INT_PTR answer = s->proc(dialog, message, wParam, lParam);
    if (answer != 0) {
      // A nonzero answer normally means only "handled", and the result is what the procedure
      // stored in DWL_MSGRESULT. The window must still exist for that to be read.
      if (platform::AnswersDirectly(message) || !IsWindow(dialog)) return answer;
      return GetWindowLongW(dialog, DWL_MSGRESULT);
    }
    // A procedure may destroy its window and still answer zero; default processing must not then
    // run on a dead handle.
    if (!IsWindow(dialog)) return 0;
  }
  return platform::DefaultDialogProcessing(dialog, message, wParam, lParam);
}

LONG GetDialogBaseUnits() {
  int w = 1, h = 1;
  platform::BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &w, &h);
  // The width goes in the low word and the height in the high word.
  return static_cast<LONG>(MAKELPARAM(w, h));
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  auto s = platform::FindDialog(dialog);
  if (!s || rect == nullptr) return FALSE;
  // Edges are scaled separately, as in CreateItems, so adjoining rectangles still meet. With a
  // base width of 7, 4 becomes 7 and 54 becomes 95.
  rect->left = platform::Scale(rect->left, s->base_width, 4);
  rect->right = platform::Scale(rect->right, s->base_width, 4);
  rect->top = platform::Scale(rect->top, s->base_height, 8);
  rect->bottom = platform::Scale(rect->bottom, s->base_height, 8);
  return TRUE;
}
