// The one window procedure and the message-map walk.
#include <bit>
#include <string>

#include "gnxforms/window.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/common_controls.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/window_position.h"
#include "window/registries.h"

namespace gnx {

namespace {

constexpr int kClassNameCapacity = 129;  // class names are at most 128 units

// GetClassNameW fills a zeroed buffer, so if the call fails the name compares as empty and the
// answer is false.
bool IsDialogClass(HWND hwnd) {
  char16_t name[kClassNameCapacity] = {};
  ::GetClassNameW(hwnd, name, kClassNameCapacity);
  // Seven units are compared: for a six-character class name such as the system's "#32770" that
  // takes in the terminator, so a longer name that only begins the same way does not match.
  return std::char_traits<char16_t>::compare(name, kDialogClassName, 7) == 0;
}

// Turns the untyped handler of an entry back into the member pointer type that belongs to
// signature Code. The bits are reinterpreted without a check, so Code has to be the signature the
// entry was made with; DispatchEntry ensures this by switching on m_Signature first.
template <uint32_t Code>
typename TMsgSignature<Code>::TPmf Handler(const TMsgMapEntry& entry) {
  return std::bit_cast<typename TMsgSignature<Code>::TPmf>(entry.m_Handler);
}

// Lo and Hi give the unsigned halves of the low 32 bits, SLo and SHi the signed ones. For
// 0xFFF60014, Lo is 20 and Hi is 65526, while SHi is -10; coordinates need the signed pair because
// they go negative left of or above the origin.
uint32_t Lo(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
uint32_t Hi(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }
int SLo(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int SHi(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
CWindow* Win(uintptr_t v) { return CWindow::FromHandle(static_cast<HWND>(v)); }
CPoint PointOf(uintptr_t v) { return CPoint(static_cast<TCoord>(SLo(v)), static_cast<TCoord>(SHi(v))); }

// A canvas over a device context for the length of one handler call.
class CTempCanvas {
 public:
  // The destructor releases the canvas on every way out of a case, including the early returns
  // taken when a handler supplies no brush.
  explicit CTempCanvas(uintptr_t dc) { m_Canvas.AttachToDevice(static_cast<uint32_t>(dc), false, true, false); }
  ~CTempCanvas() { m_Canvas.Release(true); }
  CTempCanvas(const CTempCanvas&) = delete;
  CTempCanvas& operator=(const CTempCanvas&) = delete;
  CCanvas* Get() { return &m_Canvas; }

 private:
  CCanvas m_Canvas;
};

}  // namespace

// Returns the first entry that matches message and code and whose inclusive ID range holds id, or
// null. Entry order therefore matters when ranges overlap. OnWndMessage searches with code 0 and
// id 0, so an entry for a plain message needs code 0 and a range that includes 0.
const TMsgMapEntry* FindMessageEntry(const TMsgMapEntry* entries, uint32_t message, uint32_t code,
                                     uint32_t id) {
  if (!entries) return nullptr;
  // The list carries no length: a zero signature ends it, and a list without that last entry would
  // be read past its end.
  for (const TMsgMapEntry* e = entries; e->m_Signature != 0; ++e) {
    if (e->m_Message == message && e->m_Code == code && e->m_FirstID <= id && id <= e->m_LastID) return e;
  }
  return nullptr;
}

// The root of the map chain. Its base is null, which ends the walk in OnWndMessage, and both
// tables are static because callers keep only pointers to them. The seven separate WM_CTLCOLOR
// messages share OnNTCtlColor, while WM_CTLCOLOR itself has a handler that takes a canvas and a
// control.
const TMsgMap* CWindow::GetThisMessageMap() {
  static const TMsgMapEntry entries[] = {
      MakeMsgEntry<kSigPaint>(WM_PAINT, &CWindow::OnPaint),
      MakeMsgEntry<kSigVoid>(WM_DESTROY, &CWindow::OnDestroy),
      MakeMsgEntry<kSigSize>(WM_SIZE, &CWindow::OnSize),
      MakeMsgEntry<kSigItem>(WM_DRAWITEM, &CWindow::OnDrawItem),
      MakeMsgEntry<kSigItem>(WM_MEASUREITEM, &CWindow::OnMeasureItem),
      MakeMsgEntry<kSigCreate>(WM_CREATE, &CWindow::OnCreate),
      MakeMsgEntry<kSigCtlColor>(WM_CTLCOLOR, &CWindow::OnCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLORSTATIC, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLOREDIT, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLORBTN, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLORLISTBOX, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLORDLG, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLORMSGBOX, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigResultWL>(WM_CTLCOLORSCROLLBAR, &CWindow::OnNTCtlColor),
      MakeMsgEntry<kSigFocus>(WM_SETFOCUS, &CWindow::OnSetFocus),
      MakeMsgEntry<kSigFocus>(WM_KILLFOCUS, &CWindow::OnKillFocus),
      MakeMsgEntry<kSigVoid>(WM_CLOSE, &CWindow::OnCloseInternal),
      TMsgMapEntry{0, 0, 0, 0, 0, nullptr},
  };
  static const TMsgMap map{nullptr, entries};
  return &map;
}

const TMsgMap* CWindow::GetMessageMap() { return GetThisMessageMap(); }

// Finds the object for the handle, records the message in the registries, offers it to
// OnWndMessage and falls back to a platform procedure if it was not handled. A handle that is no
// longer a window is answered with 0 before any state is touched.
LRESULT CWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!::IsWindow(hwnd)) return 0;
  forms::TRegistries& r = forms::Registries();
  // Keeps the object alive until ReleaseHold below, since a handler may drop the other references
  // while m_PrevWndProc is still to be read.
  CPtr<CWindow> hold(FromHandle(hwnd));
  LRESULT result = 1;
  // Messages nest: a WM_SIZE handler may send another message and then call Default(). Saving the
  // outer record here and restoring it at the end makes Default() see WM_SIZE again.
  const MSG saved = r.m_Current;
  r.m_Current.hwnd = hwnd;
  r.m_Current.message = message;
  r.m_Current.wParam = wParam;
  r.m_Current.lParam = lParam;

  // The zero handle limits the binding to one message: once the pending object has its handle, the
  // test fails for it.
  if (!hold && r.m_Pending && r.m_Pending->m_Handle == 0) {
    // The window being created: its first message binds it, so WM_CREATE and the
    // messages before it reach the object.
    AddToHandlesMap(hwnd, r.m_Pending);
    hold = r.m_Pending.Get();
    hold->SetHandle(hwnd);
  }
  // For a window of the dialog class, DefDlgProcW becomes the window procedure from here on.
  // Clearing m_PrevWndProc sends this WM_CREATE, if not handled, to DefWindowProcW rather than to
  // an earlier procedure.
  if (message == WM_CREATE && hold && IsDialogClass(hwnd)) {
    ::SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DefDlgProcW));
    hold->m_PrevWndProc = nullptr;
  }

  if (!hold) {
    result = ::DefWindowProcW(hwnd, message, wParam, lParam);
  } else if (!hold->OnWndMessage(message, wParam, lParam, &result)) {
    result = hold->m_PrevWndProc ? ::CallWindowProcW(hold->m_PrevWndProc, hwnd, message, wParam, lParam)
                                 : ::DefWindowProcW(hwnd, message, wParam, lParam);
  }

  r.m_Current = saved;
  ReleaseHold(hold);
  return result;
}

// Repeats the message that WndProc recorded last, with its original parameters, so it is meant to
// be called from inside a handler. An object without a window answers 0.
LRESULT CWindow::Default() {
  if (!m_Handle) return 0;
  const MSG& current = forms::Registries().m_Current;
  return MSWDefWindowProc(current.message, current.wParam, current.lParam);
}

// The stored procedure gets the message unless the window is of the dialog class; in that case
// nothing is called and the answer is 1. Without a stored procedure, DefWindowProcW takes it.
LRESULT CWindow::MSWDefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool dialog = IsDialogClass(m_Handle);
  if (m_PrevWndProc && !dialog) return ::CallWindowProcW(m_PrevWndProc, m_Handle, message, wParam, lParam);
  if (m_PrevWndProc) return 1;
  return ::DefWindowProcW(m_Handle, message, wParam, lParam);
}

// Runs a message through the map without going through WndProc. The record in the registries is
// not changed, so Default() in a handler reached this way still refers to the message WndProc
// recorded.
LRESULT CWindow::DirectWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMessage(message, wParam, lParam, &result)) result = ::DefWindowProcW(m_Handle, message, wParam, lParam);
  return result;
}

// Returns 1 if the message was handled and 0 if the caller should run the default procedure.
// WM_COMMAND and WM_NOTIFY go to their own virtual routes; the rest is looked up in the message
// maps.
int32_t CWindow::OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CPtr<CWindow> self(this);  // a handler may release the last other reference
  bool handled = false;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      handled = true;
    }
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->hwndFrom) {
      OnNotify(wParam, lParam, result);
      // The result decides: when it is zero after OnNotify, the notification also goes to the
      // default procedure.
      handled = *result != 0;
    }
  } else {
    bool found = false;
    // Walks from the most derived map towards the base and stops at the first entry found, so a
    // derived entry hides a base entry for the same message even when its handler reports the
    // message as not handled.
    for (const TMsgMap* map = GetMessageMap(); map && !found; map = map->m_Base ? map->m_Base() : nullptr) {
      if (message < kRegisteredMessage) {
        if (const TMsgMapEntry* entry = FindMessageEntry(map->m_Entries, message, 0, 0)) {
          found = true;
          handled = DispatchEntry(*entry, message, wParam, lParam, result);
        }
        continue;
      }
      // A registered message gets its number at run time, so it cannot stand in a static table.
      // Such an entry has kRegisteredMessage as its message, and its m_Signature holds the address
      // of the variable with the real number.
      for (const TMsgMapEntry* e = map->m_Entries; e && e->m_Signature != 0; ++e) {
        if (e->m_Message != kRegisteredMessage || e->m_Code != 0 || e->m_FirstID != 0 || e->m_LastID != 0) continue;
        if (*reinterpret_cast<const UINT*>(e->m_Signature) != message) continue;
        const auto handler = std::bit_cast<TRegisteredPmf>(e->m_Handler);
        *result = static_cast<int32_t>((this->*handler)(wParam, lParam));
        found = handled = true;
        break;
      }
    }
  }
  ReleaseHold(self);
  return handled ? 1 : 0;
}

// Unpacks the two parameters as the entry's signature demands and calls the handler. The return
// value says whether the message is finished; false sends it on to the default procedure.
bool CWindow::DispatchEntry(const TMsgMapEntry& e, UINT, WPARAM w, LPARAM l, LRESULT* result) {
  const auto ul = static_cast<uintptr_t>(l);
  switch (e.m_Signature) {
    case 1: {
      CTempCanvas canvas(w);
      *result = (this->*Handler<1>(e))(canvas.Get());
      return true;
    }
    case 2: *result = (this->*Handler<2>(e))(w != 0); return true;
    case 3: *result = (this->*Handler<3>(e))(w); return true;
    case 4: *result = (this->*Handler<4>(e))(w); return true;
    case 5: *result = (this->*Handler<5>(e))(Win(ul), Lo(ul), Hi(ul)); return true;
    case 6: {
      // The message carries no position, so the cursor is read now and converted from screen to
      // client coordinates.
      POINT p{0, 0};
      ::GetCursorPos(&p);
      ::ScreenToClient(m_Handle, &p);
      const CPoint cursor(static_cast<TCoord>(p.x), static_cast<TCoord>(p.y));
      // The answer is inverted: a handler that set the cursor answers true.
      *result = (this->*Handler<6>(e))(Win(w), Lo(ul), Hi(ul), cursor) ? 0 : 1;
      return true;
    }
    case 9: {
      const auto* record = reinterpret_cast<const TCtlColor*>(l);
      CTempCanvas canvas(record->m_DC);
      CWindow* control = FromHandle(record->m_Handle);
      CPtr<CWindow> temporary;
      if (!control) {
        // A platform control without an object: wrapped for this call only.
        temporary = new CWindow;
        temporary->Attach(record->m_Handle);
        control = temporary.Get();
      }
      const HBRUSH brush = (this->*Handler<9>(e))(canvas.Get(), control, record->m_CtlType);
      if (temporary) {
        // The wrapper is detached before its reference is dropped, as the control belongs to the
        // platform and lives on after this call.
        temporary->Detach();
        ReleaseHold(temporary);
      }
      // Without a brush the message counts as not handled, and the default procedure chooses the
      // colours.
      if (!brush) return false;
      *result = static_cast<LRESULT>(brush);
      return true;
    }
    case 10: {
      const auto* record = reinterpret_cast<const TCtlColor*>(l);
      CTempCanvas canvas(record->m_DC);
      const HBRUSH brush = (this->*Handler<10>(e))(canvas.Get(), record->m_CtlType);
      if (!brush) return false;
      *result = static_cast<LRESULT>(brush);
      return true;
    }
    case 7: *result = (this->*Handler<7>(e))(Win(ul), l); return true;
    case 11: *result = static_cast<int32_t>((this->*Handler<11>(e))(Lo(w), Win(ul), Hi(w))); return true;
    case 12: *result = static_cast<int32_t>((this->*Handler<12>(e))(Lo(w), Hi(w))); return true;
    case 13: *result = static_cast<int32_t>((this->*Handler<13>(e))(Win(ul), Lo(ul), Hi(ul))); return true;
    case 14: *result = static_cast<int32_t>((this->*Handler<14>(e))(l)); return true;
    // A zero answer means not handled, so the default procedure still runs.
    case 15: *result = (this->*Handler<15>(e))(w, l); return *result != 0;
    // Handlers without an answer leave *result as the caller set it: 1 from WndProc, 0 from
    // DirectWindowProc.
    case 17: (this->*Handler<17>(e))(); return true;
    case 18: (this->*Handler<18>(e))(); return true;
    case 19: (this->*Handler<19>(e))(w); return true;
    case 20: (this->*Handler<20>(e))(w, l); return true;
    case 21: (this->*Handler<21>(e))(Lo(w), Hi(w)); return true;
    case 22: (this->*Handler<22>(e))(SLo(ul), SHi(ul)); return true;
    case 23: (this->*Handler<23>(e))(w, Lo(ul), Hi(ul)); return true;
    case 24: (this->*Handler<24>(e))(w, Lo(ul), Hi(ul)); return true;
    case 25: (this->*Handler<25>(e))(w, Win(ul)); return true;
    case 26: *result = static_cast<int32_t>((this->*Handler<26>(e))(w)); return true;
    case 27: *result = static_cast<int32_t>((this->*Handler<27>(e))(w)); return true;
    case 28: *result = (this->*Handler<28>(e))(); return true;
    case 29: (this->*Handler<29>(e))(w, l); return true;
    case 30: (this->*Handler<30>(e))(static_cast<LPARAM>(m_Handle) == l, Win(ul), Win(ul)); return true;
    case 34: (this->*Handler<34>(e))(Win(w)); return true;
    case 35: (this->*Handler<35>(e))(Win(ul)); return true;
    case 36: (this->*Handler<36>(e))(Win(ul), Lo(ul), Hi(ul)); return true;
    case 37: (this->*Handler<37>(e))(Win(ul), PointOf(ul)); return true;
    case 38: (this->*Handler<38>(e))(Win(ul), l); return true;
    case 39: *result = static_cast<int32_t>((this->*Handler<39>(e))()); return true;
    case 40: (this->*Handler<40>(e))(Lo(w), Win(ul), Hi(w) != 0); return true;
    case 41: (this->*Handler<41>(e))(SLo(w), SHi(w), Win(ul)); return true;
    case 42: (this->*Handler<42>(e))(SLo(w), SHi(w)); return true;
    case 43: (this->*Handler<43>(e))(l); return true;
    case 44: (this->*Handler<44>(e))(w, l); return true;
    case 45:
      (this->*Handler<45>(e))(w, l);
      *result = 1;
      return true;
    case 46: *result = static_cast<int32_t>((this->*Handler<46>(e))(w, l)); return true;
    case 47: *result = static_cast<int32_t>((this->*Handler<47>(e))(CPoint(static_cast<TCoord>(SLo(ul)), 0))); return true;
    case 48: *result = static_cast<int32_t>((this->*Handler<48>(e))()); return true;
    case 50: (this->*Handler<50>(e))(l); return true;
    case 52: (this->*Handler<52>(e))(w, PointOf(ul)); return true;
    case 53: {
      const auto* r = reinterpret_cast<const RECT*>(l);
      const CRect rect(static_cast<TCoord>(r->left), static_cast<TCoord>(r->top), static_cast<TCoord>(r->right),
                       static_cast<TCoord>(r->bottom));
      (this->*Handler<53>(e))(w, rect);
      *result = 1;
      return true;
    }
    case 54: {
      // The high word is signed: 0xFF88 arrives as -120. A false answer lets the default procedure
      // have the message too.
      const bool answer = (this->*Handler<54>(e))(Lo(w), SHi(w), PointOf(ul));
      *result = answer ? 1 : 0;
      return answer;
    }
    // The opposite of case 15: here zero finishes the message and any other answer passes it on.
    case 67: *result = static_cast<int32_t>((this->*Handler<67>(e))()); return *result == 0;
    // No object is made here as in case 33, so the handler may get null for a menu the toolkit
    // does not know.
    case 32: (this->*Handler<32>(e))(CMenu::FromHandle(static_cast<HMENU>(w))); return true;
    case 33: {
      // A menu the toolkit never saw gets an object; the menu map holds it from now on.
      const auto handle = static_cast<HMENU>(w);
      CMenu* menu = CMenu::FromHandle(handle);
      if (!menu) {
        menu = new CMenu;
        menu->Attach(handle);
      }
      (this->*Handler<33>(e))(menu, Lo(ul), Hi(ul) != 0);
      return true;
    }
    default:
      // 8, 16, 31, 49, 51, the command codes 55-66 and everything above 67 call
      // nothing and count as handled.
      return true;
  }
}

}  // namespace gnx
