// Command, notification and reflection routing: a control may take what it sent (or
// what the platform asks its parent about it) first; then the receiving window's
// command entries, found by message, notification code and identifier.
#include "gnxforms/cmd_ui.h"
#include "gnxforms/window.h"
#include "platform/common_controls.h"
#include "window/registries.h"

namespace gnx {

namespace {

// Routes commands and notifications. OnCommand and OnNotify first reflect the current message to
// the control that sent it; if the control declines, OnCmdMsg searches the receiver's message maps
// and DispatchCmdMsg calls the handler found. Reflected commands and notifications take the same
// path on the child, under shifted message numbers and id 0, while other reflected messages go to
// OnWndMessage. Reflection reads the message from the registries' current record, so it works only
// while that message is being handled.
uint32_t Lo(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
uint32_t Hi(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }

constexpr uint32_t kReflectedCommand = kReflectBase + WM_COMMAND;
constexpr uint32_t kReflectedNotify = kReflectBase + WM_NOTIFY;
constexpr uint32_t kReflectedCtlColor = kReflectBase + WM_CTLCOLOR;

// Packs message and code into one value that OnCmdMsg splits again. WM_NOTIFY (0x4E) with code -2
// gives 0x004EFFFE; only the low 16 bits of the code survive.
int32_t RoutingCode(uint32_t message, uint32_t code) { return static_cast<int32_t>((message << 16) | (code & 0xFFFF)); }

// Messages a child receives as 0xBC00 + the message.
bool IsReflectedMessage(UINT message) {
  switch (message) {
    case 0x0000:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return true;
    default:
      return false;
  }
}

template <uint32_t Code>
typename TMsgSignature<Code>::TPmf Handler(TMsgPmf handler) {
  // Gives the stored pointer its real type back before the call. Code must be the signature the
  // entry was registered with, or the handler would be called with the wrong arguments.
  return std::bit_cast<typename TMsgSignature<Code>::TPmf>(handler);
}

// The update codes: handled unless the handler asked to continue routing; the flag is
// cleared again either way.
int32_t UpdateAnswer(CCmdUI* ui) {
  const bool goOn = ui->m_ContinueRouting != 0;
  ui->m_ContinueRouting = 0;
  return goOn ? 0 : 1;
}

}  // namespace

bool CWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  const uint32_t id = Lo(wParam);
  // Menu and accelerator commands carry no window handle, so they skip the reflection and go
  // straight to this window's entries.
  if (lParam != 0) {
    if (id == 0) return false;
    if (ReflectLastMsg(static_cast<HWND>(lParam), nullptr)) return true;
  }
  // A wParam of 0x030003E9 splits into id 1001 and code 0x300. The message half of the code stays
  // 0, which OnCmdMsg reads as WM_COMMAND.
  return OnCmdMsg(id, static_cast<int32_t>(Hi(wParam)), nullptr, nullptr);
}

bool CWindow::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  const HWND source = header->hwndFrom;
  CWindow* object = FromHandle(source);
  if (!object) {
    // The control stays bound and subclassed until it is destroyed (the maps hold it).
    CPtr<CWindow> made(new CWindow);
    made->Attach(source);
    object = made.Get();
    ReleaseHold(made);
  }
  // Read before the reflection, whose handler may destroy the control; the object is not used
  // after that.
  const uint32_t id = static_cast<uint32_t>(object->GetID());
  if (ReflectLastMsg(source, result)) return true;
  *result = 0;
  // Lives only for this call, so handlers must not keep a pointer to it.
  TNotifyExtra extra{result, header};
  return OnCmdMsg(id, RoutingCode(WM_NOTIFY, header->code), &extra, nullptr);
}

bool CWindow::OnCmdMsg(uint32_t id, int32_t code, void* extra, TCmdHandlerInfo* info) {
  uint32_t message = WM_COMMAND;
  uint32_t notification = 0xFFFFFFFF;
  // A code of -1 is not split: it stays a WM_COMMAND lookup with notification 0xFFFFFFFF, which no
  // 16-bit code can equal.
  if (code != -1) {
    message = Hi(static_cast<uint32_t>(code));
    notification = Lo(static_cast<uint32_t>(code));
    if (message == 0) message = WM_COMMAND;
  }
  // The root map holds no command entries and is not searched.
  for (const TMsgMap* map = GetMessageMap(); map && map->m_Base; map = map->m_Base()) {
    // The most derived map is searched first and the first match decides. Even if its handler
    // answers 0, the base maps are not tried.
    if (const TMsgMapEntry* entry = FindMessageEntry(map->m_Entries, message, notification, id)) {
      return DispatchCmdMsg(this, id, static_cast<int32_t>(notification), entry->m_Handler, extra,
                            entry->m_Signature, info) != 0;
    }
  }
  return false;
}

int32_t DispatchCmdMsg(CWindow* target, uint32_t id, int32_t, TMsgPmf handler, void* extra, uintptr_t signature,
                       TCmdHandlerInfo* info) {
  // With info given, this is only a query: it reports target and handler and calls nothing.
  if (info) {
    info->m_Target = target;
    info->m_Handler = handler;
    return 1;
  }
  // Both casts read the same pointer, and only the signature tells which one is valid, so the
  // caller's extra must suit the entry.
  auto* notify = static_cast<TNotifyExtra*>(extra);
  auto* ui = static_cast<CCmdUI*>(extra);
  CWindow& w = *target;
  switch (signature) {
    case 55: (w.*Handler<55>(handler))(); return 1;
    case 56: return (w.*Handler<56>(handler))() ? 1 : 0;
    case 57: (w.*Handler<57>(handler))(id); return 1;
    case 58: return (w.*Handler<58>(handler))(id) ? 1 : 0;
    case 59:
      if (!notify) return 0;
      (w.*Handler<59>(handler))(notify->m_Header, notify->m_Result);
      // Only the low byte of the result counts as the answer: 1 means handled, 0x100 does not.
      return (*notify->m_Result & 0xFF) != 0 ? 1 : 0;
    case 60:
      if (!notify) return 0;
      return (w.*Handler<60>(handler))(notify->m_Header, notify->m_Result) != 0 ? 1 : 0;
    case 61:
      if (!notify) return 0;
      (w.*Handler<61>(handler))(id, notify->m_Header, notify->m_Result);
      return 1;
    case 62:
      if (!notify) return 0;
      return (w.*Handler<62>(handler))(id, notify->m_Header, notify->m_Result) ? 1 : 0;
    case 63:
      if (!ui) return 0;
      (w.*Handler<63>(handler))(ui);
      return UpdateAnswer(ui);
    case 64:
      if (!ui) return 0;
      (w.*Handler<64>(handler))(ui, id);
      return UpdateAnswer(ui);
    case 65: (w.*Handler<65>(handler))(extra); return 1;
    case 66: return (w.*Handler<66>(handler))(extra) ? 1 : 0;
    default: return 0;
  }
}

int32_t CWindow::ReflectLastMsg(HWND child, LRESULT* result) {
  CWindow* object = FromHandle(child);
  // A child without an object cannot take the message, so the parent carries on.
  return object ? object->SendChildNotifyLastMsg(result) : 0;
}

int32_t CWindow::SendChildNotifyLastMsg(LRESULT* result) {
  const MSG& current = forms::Registries().m_Current;
  // The fields are passed by value, so a nested message that replaces the current record does not
  // alter this call.
  return OnChildNotify(current.message, current.wParam, current.lParam, result) ? 1 : 0;
}

bool CWindow::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result) != 0;
}

int32_t CWindow::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    // The child looks up its own entries with id 0, because the sender is the child itself.
    if (!OnCmdMsg(0, RoutingCode(kReflectedCommand, Hi(wParam)), nullptr, nullptr)) return 0;
    if (result) *result = 1;
    return 1;
  }
  LRESULT local = 0;
  // Handlers below write through result, so a caller that passed null gets a local stand-by.
  if (!result) result = &local;
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    TNotifyExtra extra{result, header};
    return OnCmdMsg(0, RoutingCode(kReflectedNotify, header->code), &extra, nullptr) ? 1 : 0;
  }
  if (IsReflectedMessage(message)) return OnWndMessage(kReflectBase + message, wParam, lParam, result);
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // The seven colour messages become one, with the kind as an offset: WM_CTLCOLORSTATIC, 0x138,
    // less 0x132 gives 6.
    TCtlColor record{m_Handle, static_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
    const int32_t handled = OnWndMessage(kReflectedCtlColor, 0, reinterpret_cast<LPARAM>(&record), result);
    // A zero result means no brush was supplied, so the message counts as unhandled and the parent
    // can still answer it.
    return *result == 0 ? 0 : handled;
  }
  return 0;
}

}  // namespace gnx
