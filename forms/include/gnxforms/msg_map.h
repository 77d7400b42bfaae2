// Message maps: per window class, a constant table that names, for each platform or
// toolkit message it handles, a member function and a signature code. The code tells
// the dispatcher (CWindow::OnWndMessage) how to unpack wParam and lParam into the
// handler's arguments and what to make of its answer.
//
// A class declares its map with GNX_DECLARE_MESSAGE_MAP() and fills it in its source:
//
//   GNX_BEGIN_MESSAGE_MAP(CMyView, gnx::CWindow)
//     GNX_ON_MESSAGE(WM_SIZE, gnx::kSigSize, OnSize)
//     GNX_ON_REGISTERED_MESSAGE(g_MyMessage, OnMyMessage)
//   GNX_END_MESSAGE_MAP()
//
// Each entry is made through MakeMsgEntry<code>, which only accepts a handler whose
// type is the one the code calls (TMsgSignature<code>), so the dispatcher's cast back
// is always to the handler's own type. The map record and its entries are
// function-local statics, complete before the first window of the class exists.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "platform/common_controls.h"
#include "platform/gdi/types.h"
#include "platform/window.h"

namespace gnx {

class CWindow;
class CCmdUI;
class CCanvas;
class CMenu;
class CPoint;
class CRect;

// The one member-pointer type an entry stores; each code takes its own type back bit
// for bit (every member-function pointer has one size here).
using TMsgPmf = void (CWindow::*)();

struct TMsgMapEntry {
  uint32_t m_Message;
  uint32_t m_Code;     // notification code of command entries; 0 otherwise
  uint32_t m_FirstID;  // identifier range of command entries (inclusive)
  uint32_t m_LastID;
  // The signature code; 0 ends the array. A registered-message entry (message
  // kRegisteredMessage) holds the address of the variable with the message's number.
  uintptr_t m_Signature;
  TMsgPmf m_Handler;
};

struct TMsgMap {
  const TMsgMap* (*m_Base)();  // the base class's GetThisMessageMap; null at the root
  const TMsgMapEntry* m_Entries;
};

// The message of registered-message entries.
constexpr uint32_t kRegisteredMessage = 0xC000;
// Reflected messages: 0xBC00 + the message (WM_COMMAND and WM_NOTIFY: 0xBD11, 0xBC4E).
constexpr uint32_t kReflectBase = 0xBC00;

// What a control-colour request carries (codes 9 and 10): the control, its device
// context and its type (message − WM_CTLCOLORMSGBOX: 0 message box, 1 edit, 2 list
// box, 3 button, 4 dialog, 5 scroll bar, 6 static).
struct TCtlColor {
  HWND m_Handle;
  HDC m_DC;
  uint32_t m_CtlType;
};

// The signature codes of the system's maps, by what they serve.
enum TMsgSig : uint32_t {
  kSigEraseBkgnd = 1,      // bool (canvas of w)
  kSigBoolW = 2,           // bool (w != 0)
  kSigBoolWord = 3,        // bool (w)
  kSigBoolWord2 = 4,       // bool (w)
  kSigBoolWinLoHi = 5,     // bool (win(l), lo(l), hi(l))
  kSigSetCursor = 6,       // bool (win(w), lo(l), hi(l), cursor in client coordinates)
  kSigBoolWinL = 7,        // bool (win(l), l)
  kSigNone8 = 8,
  kSigCtlColor = 9,        // HBRUSH (canvas, control window, control type)
  kSigCtlColorReflect = 10,  // HBRUSH (canvas, control type)
  kSigLoWinHi = 11,        // result (lo(w), win(l), hi(w))
  kSigLoHi = 12,           // result (lo(w), hi(w))
  kSigWinLoHi = 13,        // result (win(l), lo(l), hi(l))
  kSigCreate = 14,         // result (l)
  kSigResultWL = 15,       // result (w, l); handled only when not 0
  kSigNone16 = 16,
  kSigVoid = 17,           // void ()
  kSigPaint = 18,          // void ()
  kSigTimer = 19,          // void (w)
  kSigShowWindow = 20,     // void (w, l)
  kSigVoidLoHi = 21,       // void (lo(w), hi(w))
  kSigMove = 22,           // void (slo(l), shi(l))
  kSigKey = 23,            // void (w, lo(l), hi(l))
  kSigSize = 24,           // void (w, lo(l), hi(l))
  kSigWWin = 25,           // void (w, win(l))
  kSigResultW = 26,        // result (w)
  kSigResultW2 = 27,       // result (w)
  kSigBool = 28,           // bool ()
  kSigSysCommand = 29,     // void (w, l)
  kSigMdiActivate = 30,    // void (handle == l, win(l), win(l))
  kSigNone31 = 31,
  kSigMenu = 32,           // void (menu of w)
  kSigInitMenuPopup = 33,  // void (menu of w, lo(l), hi(l) != 0)
  kSigFocus = 34,          // void (win(w))
  kSigCaptureChanged = 35, // void (win(l))
  kSigWinLoHiVoid = 36,    // void (win(l), lo(l), hi(l))
  kSigWinPoint = 37,       // void (win(l), point(l))
  kSigWinL = 38,           // void (win(l), l)
  kSigResult = 39,         // result ()
  kSigActivate = 40,       // void (lo(w), win(l), hi(w) != 0)
  kSigScroll = 41,         // void (slo(w), shi(w), win(l))
  kSigScrollWord = 42,     // void (slo(w), shi(w))
  kSigVoidL = 43,          // void (l)
  kSigSettingChange = 44,  // void (w, l)
  kSigItem = 45,           // void (w, l); result 1
  kSigResultWL2 = 46,      // result (w, l)
  kSigPointX = 47,         // result (point(slo(l), 0))
  kSigGetDlgCode = 48,     // result ()
  kSigNone49 = 49,
  kSigVoidL2 = 50,         // void (l)
  kSigNone51 = 51,
  kSigMouse = 52,          // void (w, point(l))
  kSigRect = 53,           // void (w, rect at l); result 1
  kSigMouseWheel = 54,     // bool (lo(w), shi(w), point(l)); handled only when true
  // Command entries (WM_COMMAND, WM_NOTIFY, 0xBD11, 0xBC4E), routed by OnCmdMsg.
  kSigCmd = 55,            // void ()
  kSigCmdBool = 56,        // bool ()
  kSigCmdId = 57,          // void (id)
  kSigCmdIdBool = 58,      // bool (id)
  kSigNotify = 59,         // void (header, result); handled when the result's low byte is not 0
  kSigNotifyResult = 60,   // 32-bit (header, result); handled when not 0
  kSigNotifyId = 61,       // void (id, header, result)
  kSigNotifyIdBool = 62,   // bool (id, header, result)
  kSigUpdateUI = 63,       // void (command-update object); handled unless it continues routing
  kSigUpdateUIId = 64,     // void (command-update object, id); as 63
  kSigCmdExtra = 65,       // void (extra)
  kSigCmdExtraBool = 66,   // bool (extra)
  kSigResultZero = 67,     // result (); handled only when 0
};

// The handler type each code calls, as a member of CWindow; void for the codes that
// call no handler (8, 16, 31, 49, 51, above 67), where any member will do.
template <uint32_t Code>
struct TMsgSignature {
  using TPmf = void;
};

#define GNX_MSG_SIGNATURE(code, type) \
  template <>                         \
  struct TMsgSignature<code> {        \
    using TPmf = type;                \
  }
GNX_MSG_SIGNATURE(1, bool (CWindow::*)(CCanvas*));
GNX_MSG_SIGNATURE(2, bool (CWindow::*)(bool));
GNX_MSG_SIGNATURE(3, bool (CWindow::*)(WPARAM));
GNX_MSG_SIGNATURE(4, bool (CWindow::*)(WPARAM));
GNX_MSG_SIGNATURE(5, bool (CWindow::*)(CWindow*, uint32_t, uint32_t));
GNX_MSG_SIGNATURE(6, bool (CWindow::*)(CWindow*, uint32_t, uint32_t, CPoint));
GNX_MSG_SIGNATURE(7, bool (CWindow::*)(CWindow*, LPARAM));
GNX_MSG_SIGNATURE(9, HBRUSH (CWindow::*)(CCanvas*, CWindow*, uint32_t));
GNX_MSG_SIGNATURE(10, HBRUSH (CWindow::*)(CCanvas*, uint32_t));
GNX_MSG_SIGNATURE(11, LRESULT (CWindow::*)(uint32_t, CWindow*, uint32_t));
GNX_MSG_SIGNATURE(12, LRESULT (CWindow::*)(uint32_t, uint32_t));
GNX_MSG_SIGNATURE(13, LRESULT (CWindow::*)(CWindow*, uint32_t, uint32_t));
GNX_MSG_SIGNATURE(14, LRESULT (CWindow::*)(LPARAM));
GNX_MSG_SIGNATURE(15, LRESULT (CWindow::*)(WPARAM, LPARAM));
GNX_MSG_SIGNATURE(17, void (CWindow::*)());
GNX_MSG_SIGNATURE(18, void (CWindow::*)());
GNX_MSG_SIGNATURE(19, void (CWindow::*)(WPARAM));
GNX_MSG_SIGNATURE(20, void (CWindow::*)(WPARAM, LPARAM));
GNX_MSG_SIGNATURE(21, void (CWindow::*)(uint32_t, uint32_t));
GNX_MSG_SIGNATURE(22, void (CWindow::*)(int, int));
GNX_MSG_SIGNATURE(23, void (CWindow::*)(WPARAM, uint32_t, uint32_t));
GNX_MSG_SIGNATURE(24, void (CWindow::*)(WPARAM, uint32_t, uint32_t));
GNX_MSG_SIGNATURE(25, void (CWindow::*)(WPARAM, CWindow*));
GNX_MSG_SIGNATURE(26, LRESULT (CWindow::*)(WPARAM));
GNX_MSG_SIGNATURE(27, LRESULT (CWindow::*)(WPARAM));
GNX_MSG_SIGNATURE(28, bool (CWindow::*)());
GNX_MSG_SIGNATURE(29, void (CWindow::*)(WPARAM, LPARAM));
GNX_MSG_SIGNATURE(30, void (CWindow::*)(bool, CWindow*, CWindow*));
GNX_MSG_SIGNATURE(32, void (CWindow::*)(CMenu*));
GNX_MSG_SIGNATURE(33, void (CWindow::*)(CMenu*, uint32_t, bool));
GNX_MSG_SIGNATURE(34, void (CWindow::*)(CWindow*));
GNX_MSG_SIGNATURE(35, void (CWindow::*)(CWindow*));
GNX_MSG_SIGNATURE(36, void (CWindow::*)(CWindow*, uint32_t, uint32_t));
GNX_MSG_SIGNATURE(37, void (CWindow::*)(CWindow*, CPoint));
GNX_MSG_SIGNATURE(38, void (CWindow::*)(CWindow*, LPARAM));
GNX_MSG_SIGNATURE(39, LRESULT (CWindow::*)());
GNX_MSG_SIGNATURE(40, void (CWindow::*)(uint32_t, CWindow*, bool));
GNX_MSG_SIGNATURE(41, void (CWindow::*)(int, int, CWindow*));
GNX_MSG_SIGNATURE(42, void (CWindow::*)(int, int));
GNX_MSG_SIGNATURE(43, void (CWindow::*)(LPARAM));
GNX_MSG_SIGNATURE(44, void (CWindow::*)(WPARAM, LPARAM));
GNX_MSG_SIGNATURE(45, void (CWindow::*)(WPARAM, LPARAM));
GNX_MSG_SIGNATURE(46, LRESULT (CWindow::*)(WPARAM, LPARAM));
GNX_MSG_SIGNATURE(47, LRESULT (CWindow::*)(CPoint));
GNX_MSG_SIGNATURE(48, LRESULT (CWindow::*)());
GNX_MSG_SIGNATURE(50, void (CWindow::*)(LPARAM));
GNX_MSG_SIGNATURE(52, void (CWindow::*)(WPARAM, CPoint));
GNX_MSG_SIGNATURE(53, void (CWindow::*)(WPARAM, CRect));
GNX_MSG_SIGNATURE(54, bool (CWindow::*)(uint32_t, int, CPoint));
GNX_MSG_SIGNATURE(55, void (CWindow::*)());
GNX_MSG_SIGNATURE(56, bool (CWindow::*)());
GNX_MSG_SIGNATURE(57, void (CWindow::*)(uint32_t));
GNX_MSG_SIGNATURE(58, bool (CWindow::*)(uint32_t));
GNX_MSG_SIGNATURE(59, void (CWindow::*)(NMHDR*, LRESULT*));
GNX_MSG_SIGNATURE(60, int32_t (CWindow::*)(NMHDR*, LRESULT*));
GNX_MSG_SIGNATURE(61, void (CWindow::*)(uint32_t, NMHDR*, LRESULT*));
GNX_MSG_SIGNATURE(62, bool (CWindow::*)(uint32_t, NMHDR*, LRESULT*));
GNX_MSG_SIGNATURE(63, void (CWindow::*)(CCmdUI*));
GNX_MSG_SIGNATURE(64, void (CWindow::*)(CCmdUI*, uint32_t));
GNX_MSG_SIGNATURE(65, void (CWindow::*)(void*));
GNX_MSG_SIGNATURE(66, bool (CWindow::*)(void*));
GNX_MSG_SIGNATURE(67, LRESULT (CWindow::*)());
#undef GNX_MSG_SIGNATURE

// The handler of a registered-message entry.
using TRegisteredPmf = LRESULT (CWindow::*)(WPARAM, LPARAM);

// An entry for message with signature Code; handler must be a member of a class
// derived from CWindow with exactly the code's type.
template <uint32_t Code, class C, class R, class... A>
TMsgMapEntry MakeMsgEntry(uint32_t message, R (C::*handler)(A...)) {
  static_assert(std::is_base_of_v<CWindow, C>, "handlers are members of window classes");
  using TOwn = R (CWindow::*)(A...);
  static_assert(std::is_void_v<typename TMsgSignature<Code>::TPmf> ||
                    std::is_same_v<TOwn, typename TMsgSignature<Code>::TPmf>,
                "the handler's type is not the one its signature code calls");
  const TOwn own = static_cast<TOwn>(handler);
  return TMsgMapEntry{message, 0, 0, 0, Code, std::bit_cast<TMsgPmf>(own)};
}

// A command entry: message WM_COMMAND, WM_NOTIFY or a reflected form, the notification
// code (0xFFFFFFFF for updates) and the identifier range.
template <uint32_t Code, class C, class R, class... A>
TMsgMapEntry MakeCmdEntry(uint32_t message, uint32_t code, uint32_t firstId, uint32_t lastId,
                          R (C::*handler)(A...)) {
  static_assert(Code >= 55 && Code <= 66, "command entries use the command codes");
  TMsgMapEntry entry = MakeMsgEntry<Code>(message, handler);
  entry.m_Code = code;
  entry.m_FirstID = firstId;
  entry.m_LastID = lastId;
  return entry;
}

// What a notification's handler gets through OnCmdMsg's extra argument.
struct TNotifyExtra {
  LRESULT* m_Result;
  NMHDR* m_Header;
};

// Filled instead of calling when a caller only asks whether a command has a handler.
struct TCmdHandlerInfo {
  CWindow* m_Target;
  TMsgPmf m_Handler;
};

// Calls one found command handler as its code says; the routing result (0 not handled).
// With info, stores the target and the handler there and answers 1 without a call.
int32_t DispatchCmdMsg(CWindow* target, uint32_t id, int32_t code, TMsgPmf handler, void* extra,
                       uintptr_t signature, TCmdHandlerInfo* info);

// An entry that a registered message (number in *variable) reaches.
template <class C>
TMsgMapEntry MakeRegisteredEntry(const UINT* variable, LRESULT (C::*handler)(WPARAM, LPARAM)) {
  static_assert(std::is_base_of_v<CWindow, C>, "handlers are members of window classes");
  const TRegisteredPmf own = static_cast<TRegisteredPmf>(handler);
  return TMsgMapEntry{kRegisteredMessage, 0, 0, 0, reinterpret_cast<uintptr_t>(variable),
                      std::bit_cast<TMsgPmf>(own)};
}

// The first entry (before the one with signature 0) with that message and code whose
// identifier range holds id; null when none.
const TMsgMapEntry* FindMessageEntry(const TMsgMapEntry* entries, uint32_t message, uint32_t code,
                                     uint32_t id);

}  // namespace gnx

#define GNX_DECLARE_MESSAGE_MAP()                      \
 public:                                               \
  static const ::gnx::TMsgMap* GetThisMessageMap();    \
  const ::gnx::TMsgMap* GetMessageMap() override;

#define GNX_BEGIN_MESSAGE_MAP(Class, Base)                                        \
  const ::gnx::TMsgMap* Class::GetMessageMap() { return GetThisMessageMap(); }    \
  const ::gnx::TMsgMap* Class::GetThisMessageMap() {                              \
    using ThisClass [[maybe_unused]] = Class; /* a map without entries names none */ \
    using TheBase = Base;                                                         \
    static const ::gnx::TMsgMapEntry entries[] = {
#define GNX_ON_MESSAGE(message, code, handler) \
  ::gnx::MakeMsgEntry<code>(message, &ThisClass::handler),
#define GNX_ON_REGISTERED_MESSAGE(variable, handler) \
  ::gnx::MakeRegisteredEntry(&variable, &ThisClass::handler),
// Command entries: a command (menu, accelerator; code 0), a control's notification, a
// notification by WM_NOTIFY, an update of the command's state, and the control's own
// (reflected) forms of WM_COMMAND and WM_NOTIFY.
#define GNX_ON_COMMAND(id, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigCmd>(WM_COMMAND, 0, id, id, &ThisClass::handler),
#define GNX_ON_COMMAND_RANGE(first, last, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigCmdId>(WM_COMMAND, 0, first, last, &ThisClass::handler),
#define GNX_ON_COMMAND_EX(id, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigCmdIdBool>(WM_COMMAND, 0, id, id, &ThisClass::handler),
#define GNX_ON_CONTROL(code, id, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigCmd>(WM_COMMAND, code, id, id, &ThisClass::handler),
#define GNX_ON_NOTIFY(code, id, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigNotify>(WM_NOTIFY, (code) & 0xFFFF, id, id, &ThisClass::handler),
#define GNX_ON_UPDATE_COMMAND_UI(id, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigUpdateUI>(WM_COMMAND, 0xFFFFFFFF, id, id, &ThisClass::handler),
#define GNX_ON_CONTROL_REFLECT(code, handler) \
  ::gnx::MakeCmdEntry<::gnx::kSigCmd>(::gnx::kReflectBase + WM_COMMAND, code, 0, 0, &ThisClass::handler),
#define GNX_ON_NOTIFY_REFLECT(code, handler)                                                            \
  ::gnx::MakeCmdEntry<::gnx::kSigNotify>(::gnx::kReflectBase + WM_NOTIFY, (code) & 0xFFFF, 0, 0, \
                                         &ThisClass::handler),
#define GNX_ON_COMMAND_ENTRY(message, code, first, last, signature, handler) \
  ::gnx::MakeCmdEntry<signature>(message, code, first, last, &ThisClass::handler),
#define GNX_END_MESSAGE_MAP()                                              \
  ::gnx::TMsgMapEntry{0, 0, 0, 0, 0, nullptr}                              \
  }                                                                        \
  ;                                                                        \
  static const ::gnx::TMsgMap map{&TheBase::GetThisMessageMap, entries};   \
  return &map;                                                             \
  }
