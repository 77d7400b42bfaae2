// Event sources, handlers and the window handler interface's dispatch.
#include <algorithm>

#include "gnxforms/event_source.h"
#include "gnxforms/window.h"
#include "gnxgraphics/point.h"
#include "window/registries.h"

namespace gnx {

namespace events {

// Holds the window from construction to destruction, so it stays valid while handlers run even if
// one of them gives up the last other reference.
TWindowHold::TWindowHold(CWindow* window) : m_Hold(window) {}

TWindowHold::~TWindowHold() { ReleaseHold(m_Hold); }

}  // namespace events

namespace {

// Removes the first occurrence and keeps the order of the others; returns false if the item is
// absent. One removal is enough for the lists here, because AttachEvent refuses duplicates.
template <class T>
bool EraseFirst(std::vector<T*>& list, const T* item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

// Sources and handlers point at each other with plain pointers and neither owns the other. A dying
// source therefore takes itself out of each handler's list and clears m_Current where it points
// here; otherwise the handler's destructor would call DetachEvent on a dead source.
CEventSource::~CEventSource() {
  for (size_t i = m_Handlers.size(); i-- > 0;) EraseFirst(m_Handlers[i]->m_Sources, this);
  for (CUIEventHandler* handler : m_Handlers) {
    if (handler->m_Current == this) handler->m_Current = nullptr;
  }
}

bool CEventSource::IsAttached(const CUIEventHandler* handler) const {
  return std::find(m_Handlers.begin(), m_Handlers.end(), handler) != m_Handlers.end();
}

// Enters the link on both sides, and both must stay in step. Null and an already attached handler
// are ignored. Handlers keep the order in which they were attached, which decides who is at the
// front in GetEvents.
void CEventSource::AttachEvent(CUIEventHandler* handler) {
  if (!handler || IsAttached(handler)) return;
  handler->m_Sources.push_back(this);
  m_Handlers.push_back(handler);
}

// Undoes AttachEvent on both sides and drops m_Current if it refers to this source. A handler that
// is not attached is ignored.
void CEventSource::DetachEvent(CUIEventHandler* handler) {
  if (!handler || !IsAttached(handler)) return;
  EraseFirst(m_Handlers, handler);
  // A window on the kernel heap may never be destroyed (its heap goes with it), so an
  // empty list keeps no storage.
  if (m_Handlers.empty()) std::vector<CUIEventHandler*>().swap(m_Handlers);
  EraseFirst(handler->m_Sources, this);
  // The same for a handler that lives in such an object (a tool of the map window).
  if (handler->m_Sources.empty()) std::vector<CEventSource*>().swap(handler->m_Sources);
  if (handler->m_Current == this) handler->m_Current = nullptr;
}

// Returns only the first handler, but marks this source as its current one, so that code given the
// handler can reach the source through m_Current. A handler attached to sources A and B refers to
// whichever was asked last, so call this right before dispatching. Null means there are no
// handlers.
CUIEventHandler* CEventSource::GetEvents() {
  if (m_Handlers.empty()) return nullptr;
  m_Handlers.front()->m_Current = this;
  return m_Handlers.front();
}

// Each DetachEvent removes one source from m_Sources, which is what ends the loop; it relies on
// both lists agreeing about the link.
CUIEventHandler::~CUIEventHandler() {
  while (!m_Sources.empty()) m_Sources.front()->DetachEvent(this);
  m_Current = nullptr;
}

// Counts the handlers of the source that last returned this handler from GetEvents; 0 for null or
// when no source is current.
uint32_t CUIEventHandler::GetEventCount(const CUIEventHandler* handler) {
  if (!handler || !handler->m_Current) return 0;
  return handler->m_Current->GetCount();
}

// The base handlers decline with false, so a derived class overrides only the events it wants.
bool CWindowEventEx::OnMouseWheel(CWindow*, uint32_t, int16_t, CPoint&) { return false; }
bool CWindowEventEx::OnMouseMove(CWindow*, uint32_t, CPoint&) { return false; }
bool CWindowEventEx::OnMouseDown(CWindow*, uint32_t, CPoint&) { return false; }
bool CWindowEventEx::OnMouseUp(CWindow*, uint32_t, CPoint&) { return false; }
bool CWindowEventEx::OnKeyDown(CWindow*, uint32_t, uint32_t, uint32_t) { return false; }
bool CWindowEventEx::OnDblClick(CWindow*, uint32_t, CPoint&) { return false; }
bool CWindowEventEx::OnCaptureChanged(CWindow*, uint32_t) { return false; }
bool CWindowEventEx::OnDraw(CWindow*, CCanvas*) { return false; }
bool CWindowEventEx::OnShowWindow(CWindow*, bool, uint32_t) { return false; }
bool CWindowEventEx::OnSetFocus(CWindow*) { return false; }
bool CWindowEventEx::OnKillFocus(CWindow*) { return false; }
void CWindowEventEx::OnClose(CWindow*) {}
// True here, unlike the others: DoCreate combines the answers with events::All, and a handler
// without interest in creation must not turn the result to false.
bool CWindowEventEx::OnCreate(CWindow*) { return true; }
void CWindowEventEx::OnDestroy(CWindow*) {}
void CWindowEventEx::OnSetText(CWindow*, const char16_t*) {}

using W = CWindowEventEx;

// The wheel delta is the low word read as signed: 0xFF88 becomes -120. The point goes by
// reference, so a handler's change to it is seen by the caller.
bool W::DoMouseWheel(CUIEventHandler* e, CWindow* w, uint32_t flags, int32_t delta, CPoint& p) {
  const auto wheel = static_cast<int16_t>(delta & 0xFFFF);
  return events::Any<W>(e, w, [&](W* h) { return h->OnMouseWheel(w, flags, wheel, p); });
}
bool W::DoMouseMove(CUIEventHandler* e, CWindow* w, uint32_t flags, CPoint& p) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnMouseMove(w, flags, p); });
}
bool W::DoMouseDown(CUIEventHandler* e, CWindow* w, uint32_t flags, CPoint& p) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnMouseDown(w, flags, p); });
}
bool W::DoMouseUp(CUIEventHandler* e, CWindow* w, uint32_t flags, CPoint& p) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnMouseUp(w, flags, p); });
}
bool W::DoKeyDown(CUIEventHandler* e, CWindow* w, uint32_t key, uint32_t repeat, uint32_t flags) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnKeyDown(w, key, repeat, flags); });
}
bool W::DoDblClick(CUIEventHandler* e, CWindow* w, uint32_t flags, CPoint& p) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnDblClick(w, flags, p); });
}
bool W::DoCaptureChanged(CUIEventHandler* e, CWindow* w, uint32_t capture) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnCaptureChanged(w, capture); });
}
bool W::DoDraw(CUIEventHandler* e, CWindow* w, CCanvas* canvas) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnDraw(w, canvas); });
}
bool W::DoShowWindow(CUIEventHandler* e, CWindow* w, uint32_t shown, uint32_t status) {
  // Only the low byte counts as the flag: 0x100 reads as false and 0x101 as true.
  const bool low = (shown & 0xFF) != 0;
  return events::Any<W>(e, w, [&](W* h) { return h->OnShowWindow(w, low, status); });
}
bool W::DoSetFocus(CUIEventHandler* e, CWindow* w) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnSetFocus(w); });
}
bool W::DoKillFocus(CUIEventHandler* e, CWindow* w) {
  return events::Any<W>(e, w, [&](W* h) { return h->OnKillFocus(w); });
}
// Closing, destruction and text changes are announcements: events::ForEach is used and no answer
// comes back.
void W::DoClose(CUIEventHandler* e, CWindow* w) {
  events::ForEach<W>(e, w, [&](W* h) { h->OnClose(w); });
}
// Uses events::All where the other questions use events::Any, so here the handlers' agreement is
// asked for, not one taker.
bool W::DoCreate(CUIEventHandler* e, CWindow* w) {
  return events::All<W>(e, w, [&](W* h) { return h->OnCreate(w); });
}
void W::DoDestroy(CUIEventHandler* e, CWindow* w) {
  events::ForEach<W>(e, w, [&](W* h) { h->OnDestroy(w); });
}
void W::DoSetText(CUIEventHandler* e, CWindow* w, const char16_t* text) {
  events::ForEach<W>(e, w, [&](W* h) { h->OnSetText(w, text); });
}

bool CTextCtrlEvent::OnChange(CWindow*) { return false; }
// The same pattern as the window events, with the handlers addressed through the text control
// interface.
bool CTextCtrlEvent::DoChange(CUIEventHandler* e, CWindow* control) {
  return events::Any<CTextCtrlEvent>(e, control, [&](CTextCtrlEvent* h) { return h->OnChange(control); });
}

bool CComboBoxEvent::OnSelChange(CWindow*) { return false; }
bool CComboBoxEvent::DoSelChange(CUIEventHandler* e, CWindow* control) {
  return events::Any<CComboBoxEvent>(e, control, [&](CComboBoxEvent* h) { return h->OnSelChange(control); });
}

// Declining defaults; which notification code leads to which of them is set by the table in
// DoGridEvent.
bool CGridEvent::OnGridEvent1(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent2(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent3(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent4(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent5(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent6(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent7(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent8(CWindow*, void*) { return false; }
bool CGridEvent::OnGridEvent9(CWindow*, void*) { return false; }

// Looks the code up in a fixed table that gives both the handler member and the rule for combining
// answers. Code -3 calls OnGridEvent2 under events::Any, 1040 calls OnGridEvent6 under
// events::First, and a code not in the table, such as 5, returns false without calling a handler.
// The record is passed through untyped.
bool CGridEvent::DoGridEvent(CUIEventHandler* e, CWindow* grid, int32_t code, void* record) {
  using TOperation = bool (CGridEvent::*)(CWindow*, void*);
  struct TRoute {
    int32_t m_Code;
    TOperation m_Operation;
    // True selects events::First for this code, false events::Any.
    bool m_FirstRule;
  };
  static constexpr TRoute kRoutes[] = {
      {-101, &CGridEvent::OnGridEvent1, false}, {-3, &CGridEvent::OnGridEvent2, false},
      {1026, &CGridEvent::OnGridEvent3, true},  {-176, &CGridEvent::OnGridEvent4, true},
      {-15, &CGridEvent::OnGridEvent5, true},   {1040, &CGridEvent::OnGridEvent6, true},
      {-177, &CGridEvent::OnGridEvent7, true},  {1027, &CGridEvent::OnGridEvent8, true},
      {1037, &CGridEvent::OnGridEvent9, true},
  };
  for (const TRoute& route : kRoutes) {
    if (route.m_Code != code) continue;
    // Captures the route by reference, which is sound because the table is static and the call is
    // used up before the loop moves on.
    const auto call = [&](CGridEvent* h) { return (h->*route.m_Operation)(grid, record); };
    return route.m_FirstRule ? events::First<CGridEvent>(e, grid, call) : events::Any<CGridEvent>(e, grid, call);
  }
  return false;
}

}  // namespace gnx
