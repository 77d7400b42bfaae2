// Window events: handler objects that other code attaches to a window at run time hear
// its mouse, key, focus, drawing, show and close events besides its message map.
//
// CEventSource is the ordered list of handlers a window (or a control, for its own
// interface) owns; CUIEventHandler the base of every handler, which remembers the
// sources it is attached to; CWindowEventEx the window handler interface. Neither
// side owns the other: a handler leaves every source when it is destroyed, a source
// makes its handlers forget it when it goes.
//
// A dispatch walks the handlers from the one attached last to the one attached first,
// over a snapshot of the list: a handler detached meanwhile (or destroyed) is skipped,
// and the window is held for the walk. The dispatch operations are static and take the
// handler that GetEvents answered, which may be null (the empty result).
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace gnx {

class CCanvas;
class CPoint;
class CUIEventHandler;
class CWindow;

class CEventSource {
 public:
  CEventSource() = default;
  // Every attached handler, from the last to the first, forgets this source.
  ~CEventSource();
  CEventSource(const CEventSource&) = delete;
  CEventSource& operator=(const CEventSource&) = delete;

  // Null or already attached: ignored.
  void AttachEvent(CUIEventHandler* handler);
  // Null or not attached: ignored.
  void DetachEvent(CUIEventHandler* handler);
  // The first attached handler, with this source made its current one; null when none.
  CUIEventHandler* GetEvents();

  uint32_t GetCount() const { return static_cast<uint32_t>(m_Handlers.size()); }
  CUIEventHandler* GetAt(uint32_t i) const { return i < m_Handlers.size() ? m_Handlers[i] : nullptr; }
  bool IsAttached(const CUIEventHandler* handler) const;
  const std::vector<CUIEventHandler*>& Handlers() const { return m_Handlers; }

 private:
  std::vector<CUIEventHandler*> m_Handlers;
};

class CUIEventHandler {
 public:
  CUIEventHandler() = default;
  // Detaches itself from every source it is attached to.
  virtual ~CUIEventHandler();
  CUIEventHandler(const CUIEventHandler&) = delete;
  CUIEventHandler& operator=(const CUIEventHandler&) = delete;

  CEventSource* GetCurrentSource() const { return m_Current; }
  const std::vector<CEventSource*>& GetSources() const { return m_Sources; }

 protected:
  // 0 for a null handler or one without a current source; else the current source's count.
  static uint32_t GetEventCount(const CUIEventHandler* handler);

 private:
  friend class CEventSource;
  CEventSource* m_Current = nullptr;
  std::vector<CEventSource*> m_Sources;
};

// The rules by which a dispatch combines its handlers' answers.
namespace events {

// Calls call(handler) for every live handler of first's current source, last attached
// first, over a snapshot; window (may be null) is held for the walk.
template <class H, class F>
void ForEach(CUIEventHandler* first, CWindow* window, F call);
// Every handler; true when at least one returned true.
template <class H, class F>
bool Any(CUIEventHandler* first, CWindow* window, F call);
// Stops at the first handler returning false (false); true otherwise, also with none.
template <class H, class F>
bool All(CUIEventHandler* first, CWindow* window, F call);
// Stops at the first handler returning true (true); false otherwise.
template <class H, class F>
bool First(CUIEventHandler* first, CWindow* window, F call);

}  // namespace events

class CWindowEventEx : public CUIEventHandler {
 public:
  ~CWindowEventEx() override = default;
  virtual bool OnMouseWheel(CWindow* window, uint32_t flags, int16_t delta, CPoint& point);
  virtual bool OnMouseMove(CWindow* window, uint32_t flags, CPoint& point);
  virtual bool OnMouseDown(CWindow* window, uint32_t flags, CPoint& point);
  virtual bool OnMouseUp(CWindow* window, uint32_t flags, CPoint& point);
  virtual bool OnKeyDown(CWindow* window, uint32_t key, uint32_t repeat, uint32_t flags);
  virtual bool OnDblClick(CWindow* window, uint32_t flags, CPoint& point);
  virtual bool OnCaptureChanged(CWindow* window, uint32_t capture);
  virtual bool OnDraw(CWindow* window, CCanvas* canvas);
  virtual bool OnShowWindow(CWindow* window, bool shown, uint32_t status);
  virtual bool OnSetFocus(CWindow* window);
  virtual bool OnKillFocus(CWindow* window);
  virtual void OnClose(CWindow* window);
  virtual bool OnCreate(CWindow* window);
  virtual void OnDestroy(CWindow* window);
  virtual void OnSetText(CWindow* window, const char16_t* text);

  // The dispatch operations, on the handler GetEvents answered (null: the empty result).
  static bool DoMouseWheel(CUIEventHandler* events, CWindow* window, uint32_t flags, int32_t delta, CPoint& point);
  static bool DoMouseMove(CUIEventHandler* events, CWindow* window, uint32_t flags, CPoint& point);
  static bool DoMouseDown(CUIEventHandler* events, CWindow* window, uint32_t flags, CPoint& point);
  static bool DoMouseUp(CUIEventHandler* events, CWindow* window, uint32_t flags, CPoint& point);
  static bool DoKeyDown(CUIEventHandler* events, CWindow* window, uint32_t key, uint32_t repeat, uint32_t flags);
  static bool DoDblClick(CUIEventHandler* events, CWindow* window, uint32_t flags, CPoint& point);
  static bool DoCaptureChanged(CUIEventHandler* events, CWindow* window, uint32_t capture);
  static bool DoDraw(CUIEventHandler* events, CWindow* window, CCanvas* canvas);
  // Only the low byte of shown reaches the handlers.
  static bool DoShowWindow(CUIEventHandler* events, CWindow* window, uint32_t shown, uint32_t status);
  static bool DoSetFocus(CUIEventHandler* events, CWindow* window);
  static bool DoKillFocus(CUIEventHandler* events, CWindow* window);
  static void DoClose(CUIEventHandler* events, CWindow* window);
  static bool DoCreate(CUIEventHandler* events, CWindow* window);
  static void DoDestroy(CUIEventHandler* events, CWindow* window);
  static void DoSetText(CUIEventHandler* events, CWindow* window, const char16_t* text);
};

// The edit control's change events (code 0x300) and the combo box's selection changes.
class CTextCtrlEvent : public CUIEventHandler {
 public:
  virtual bool OnChange(CWindow* control);
  static bool DoChange(CUIEventHandler* events, CWindow* control);
};

class CComboBoxEvent : public CUIEventHandler {
 public:
  virtual bool OnSelChange(CWindow* control);
  static bool DoSelChange(CUIEventHandler* events, CWindow* control);
};

// The grid's nine notifications; DoGridEvent picks the operation and rule from the
// grid's notification code (false for a code of none).
class CGridEvent : public CUIEventHandler {
 public:
  virtual bool OnGridEvent1(CWindow* grid, void* record);
  virtual bool OnGridEvent2(CWindow* grid, void* record);
  virtual bool OnGridEvent3(CWindow* grid, void* record);
  virtual bool OnGridEvent4(CWindow* grid, void* record);
  virtual bool OnGridEvent5(CWindow* grid, void* record);
  virtual bool OnGridEvent6(CWindow* grid, void* record);
  virtual bool OnGridEvent7(CWindow* grid, void* record);
  virtual bool OnGridEvent8(CWindow* grid, void* record);
  virtual bool OnGridEvent9(CWindow* grid, void* record);
  static bool DoGridEvent(CUIEventHandler* events, CWindow* grid, int32_t code, void* record);
};

}  // namespace gnx

#include "gnxforms/event_source_inl.h"
