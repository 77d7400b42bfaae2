// CWindow: every window of the system is a kernel object bound to at most one platform
// window, found again from its handle through process-wide registries, and reached by
// the one window procedure of the toolkit (WndProc), which walks the object's message
// maps (gnx/msg_map.h) from its own class to CWindow.
//
// Registries (created by InitializeLibrary, emptied by ClearWindowMaps): the handle
// map and the attached map (handle -> counted window), the top-level list, the main
// window, the pending window (the object whose platform window is being created) and
// the current message record. They hold counted pointers and let go with Remove, so
// an object that only they held is freed on the UI thread when they drop it; hold
// window objects in CPtr. User-interface thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "gnx/event_source.h"
#include "gnx/msg_map.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "platform/image_list.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace gnx {

class CStream;
class CRect;
class CPoint;

// The window kind of Create: 0 pop-up, 1 child, 2 (and any other value) plain
// top-level window.
enum TWindowStyle : int32_t { kPopupWindow = 0, kChildWindow = 1, kTopLevelWindow = 2 };
// The border kind of Create: 0 none, 1 static edge, 2 sizing frame, 3 border, 4 dialog
// frame.
enum TBorderStyle : int32_t { kNoBorder = 0, kStaticEdge = 1, kSizingBorder = 2, kThinBorder = 3, kDialogFrame = 4 };

class CWindow : public CAnyObject {
 public:
  // Every member empty: no handle, no menu, no previous procedure, no parent or owner,
  // id -1 (none).
  CWindow();
  // A window still bound in the handle map is detached; the platform window goes with
  // it unless the object was only attached to a foreign window.
  ~CWindow() override;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  // --- virtual interface, in slot order ---
  // Records the kind and border, builds the kind's style and creates the window in a
  // class of the object's own (no class name). rect null: the platform's default place.
  virtual bool Create(const char16_t* name, const CRect* rect, HWND parent, int32_t id, TWindowStyle kind,
                      TBorderStyle border);
  virtual bool Create(const char16_t* name, const CRect* rect, CWindow* parent, int32_t id, TWindowStyle kind,
                      TBorderStyle border);
  virtual void SetOwnerDraw(bool) {}
  virtual bool GetOwnerDraw() { return false; }
  // Destroys the platform window when the handle is a live window.
  virtual void DestroyWindow();
  virtual bool PreCreateWindow(CREATESTRUCTW&) { return true; }
  virtual void PostNcDestroy();
  virtual void PostDetach() {}
  virtual void PreSubclassWindow(HWND) {}
  virtual CAnyObject* GetReportItem() { return nullptr; }
  virtual bool IsFrameWindow() { return false; }
  virtual bool IsDialog() { return false; }
  virtual bool SaveState(CStream*) { return false; }
  virtual bool LoadState(CStream*) { return true; }
  // Default processing of this window: the previous procedure (1 without a call for a
  // "#32770" dialog, whose dialog manager does it), else the platform's default.
  virtual LRESULT MSWDefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Walks the maps; nonzero when the message was handled, the answer in *result.
  virtual int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Dispatches without the platform (result preset 0); unhandled messages get the
  // platform's default procedure for this handle.
  virtual LRESULT DirectWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void SetBackgroundColor(uint32_t colour) { m_BackgroundColor = colour; }
  virtual void SetForegroundColor(uint32_t colour) { m_ForegroundColor = colour; }
  virtual uint32_t GetBackgroundColor() { return m_BackgroundColor; }
  virtual uint32_t GetForegroundColor() { return m_ForegroundColor; }
  // Command and notification routing; here nothing handles them.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Whether the window may close; derived windows refuse with false.
  virtual bool OnClose() { return true; }
  virtual const TMsgMap* GetMessageMap();

  // The root map: it has no base and ends every chain. It sends creation, focus,
  // closing and destruction to the handlers below.
  static const TMsgMap* GetThisMessageMap();

  // --- creation ---
  // Applies the border (kinds 0 to 4), records the parent and creates.
  bool DoCreateWnd(int64_t style, int64_t exStyle, const char16_t* className, const char16_t* windowName,
                   const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  // The creation itself (border kinds 0 to 3): false when the object has a live window
  // already, when PreCreateWindow refuses or when the platform makes no window.
  bool DoCreateWnd(int64_t style, int64_t exStyle, const char16_t* className, const char16_t* windowName,
                   const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  // A class with the toolkit's procedure, registered when needed; an empty name becomes
  // "GNX:%x" with the number of the object's most derived class.
  CString WinRegisterWndClass(const char16_t* name, UINT classStyle, HCURSOR cursor, HBRUSH background,
                              HICON icon);
  bool ModifyStyle(uint32_t remove, uint32_t add, uint32_t flags = 0);
  bool ModifyStyleEx(uint32_t remove, uint32_t add, uint32_t flags = 0);
  uint32_t GetStyle() const;
  uint32_t GetExtendedStyle() const;
  void SetTabStop(bool on);
  bool GetTabStop() const;

  // --- the window procedure ---
  static LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Default processing of the current message; 0 without a handle.
  LRESULT Default();

  // --- registries ---
  // Adds the pair unless the map binds an object to the handle already.
  static void AddToHandlesMap(HWND hwnd, CWindow* window);
  static void AddToAttachedMap(HWND hwnd, CWindow* window);
  // The bound object; null for a handle that is no live window, an unbound one, or
  // before the maps exist.
  static CWindow* FromHandle(HWND hwnd);
  static CWindow* AttachedFromHandle(HWND hwnd);
  static void AddToTopLevelWindows(CWindow* window);
  static void DeleteFromTopLevelWindows(CWindow* window);
  static bool IsInTopLevelWindows(const CWindow* window);
  static void SetMainWnd(CWindow* window);
  static CWindow* GetMainWnd();
  static MSG GetLastSentMessage();
  // Releases every process-wide reference of the toolkit and empties the registries.
  static void ClearWindowMaps();

  // --- process-wide window services ---
  static HWND GetTopLevelParent(HWND hwnd);
  static HWND GetFocus();
  static CWindow* FindFocus();
  static void GetWindowTextW(HWND hwnd, CString& text);
  static HWND WindowFromPoint(POINT point);
  // The first visible direct child whose window rectangle holds the point (client
  // coordinates of hwnd, turned into screen coordinates in place); 0 when none.
  static HWND ChildWindowFromPointEx(HWND hwnd, POINT& point);
  static void DisplaySize(int& width, int& height);
  static void GetDisplayResolution(int& x, int& y);
  // The platform message box; a null caption is the library's string 101 in the
  // user's language (empty when there is none).
  static int MsgBox(const char16_t* text, const char16_t* caption, HWND owner, UINT type);
  // A new masked list of images 2 px larger: each image at (1, 1) over a 0x7F7F7F
  // shadow of its shape at (3, 3), on white (the mask colour). 0 for a null list.
  static HIMAGELIST CreateHotImages(HIMAGELIST list);
  // One process-wide 8 x 8 checkerboard pattern brush (rows 0x5555, 0xAAAA), made on
  // first use; 0 when the platform makes no bitmap.
  static HBRUSH GetHalftoneBrush();
  // Inverts with the brush (the halftone brush when 0) the band between rect and rect
  // shrunk by size; a last rectangle's band is inverted again in the same call (with
  // one brush for both, only the difference of the bands), so calling it with the last
  // position moves the frame. The clip region is reset afterwards.
  static void DrawDragRect(HDC dc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize, HBRUSH brush,
                           HBRUSH lastBrush);

  // --- events ---
  CEventSource* GetEventSource() { return &m_EventSource; }
  // The first attached handler, for a dispatch operation of CWindowEventEx; null when none.
  CUIEventHandler* GetEventHandlers() { return m_EventSource.GetEvents(); }

  // --- core and default message handlers (signatures as their signature codes call them) ---
  // The creation handler: the platform's creation result.
  LRESULT OnCreate(LPARAM createStruct);
  // The focus events (with the other window), then default processing.
  void OnSetFocus(CWindow* old);
  void OnKillFocus(CWindow* next);
  // Event first, then default processing.
  void OnShowWindow(WPARAM shown, LPARAM status);
  void OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnLButtonDblClk(WPARAM flags, CPoint point);
  void OnRButtonDblClk(WPARAM flags, CPoint point);
  void OnLButtonDown(WPARAM flags, CPoint point);
  void OnRButtonDown(WPARAM flags, CPoint point);
  void OnLButtonUp(WPARAM flags, CPoint point);
  void OnRButtonUp(WPARAM flags, CPoint point);
  void OnMouseMove(WPARAM flags, CPoint point);
  // True when the default processing answered nonzero.
  bool OnMouseWheel(uint32_t flags, int delta, CPoint point);
  void OnCaptureChanged(CWindow* window);
  // Nothing at all, not even the default processing.
  void OnContextMenu(CWindow* window, CPoint point);
  // Default processing, PostNcDestroy, Detach.
  void OnDestroy();
  // When OnClose agrees: the close event, then DestroyWindow; otherwise nothing.
  void OnCloseInternal();
  // True exactly when the default processing answered nonzero.
  bool OnEraseBkgnd(CCanvas* canvas);
  bool OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint cursor);
  // Default processing only.
  void OnActivate(uint32_t state, CWindow* other, bool minimized);
  void OnCancelMode();
  void OnMove(int x, int y);
  void OnSysCommand(WPARAM command, LPARAM lParam);
  void OnSysKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnChar(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnKeyUp(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnTimer(WPARAM id);
  void OnExitMenuLoop(WPARAM popup);
  void OnHScroll(int code, int position, CWindow* bar);
  void OnVScroll(int code, int position, CWindow* bar);
  void OnWinIniChange(WPARAM flag, LPARAM section);
  LRESULT OnGetDlgCode();

  // --- the object and its handle ---
  HWND GetHandle() const { return m_Handle; }
  // 0 for a null object, so chains of queries on missing objects end quietly.
  static HWND GetHandle(const CWindow* window) { return window ? window->m_Handle : 0; }
  void SetHandle(HWND hwnd) { m_Handle = hwnd; }
  bool IsValidWindow() const;
  bool IsVisible() const;
  bool IsEnabled() const;
  void UpdateWindow();

  // Binds this object to an existing platform window and subclasses it; false when it
  // is bound to that handle already.
  bool Attach(HWND hwnd);
  // Ends the binding: both maps, the top-level list, the subclassing; the handle
  // returns to 0 while the window lives.
  void Detach();
  void SubclassWin(HWND hwnd);
  void UnsubclassWin();
  WNDPROC GetPrevWndProc() const { return m_PrevWndProc; }
  void SetPrevWndProc(WNDPROC proc) { m_PrevWndProc = proc; }

  int32_t GetID() const { return m_ID; }
  // Stores a changed id and writes it to the platform window.
  void SetID(int32_t id);
  CWindow* GetParent() const { return m_Parent; }
  // Null is ignored; a new parent also moves the platform window when both have handles.
  void SetParent(CWindow* parent);
  // Forwarded to the platform for a live window; 0 otherwise.
  LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT PostMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  CAnyObject* GetOwner() const { return m_Owner; }
  void SetOwner(CAnyObject* owner) { m_Owner = owner; }
  TWindowStyle GetWindowStyle() const { return static_cast<TWindowStyle>(m_WindowStyle); }
  void SetWindowStyle(TWindowStyle style) { m_WindowStyle = style; }
  TBorderStyle GetBorderStyle() const { return m_BorderStyle; }
  void SetBorderStyle(TBorderStyle style) { m_BorderStyle = style; }
  uint32_t GetFlags() const { return m_Flags; }
  void SelectFlag(uint32_t bits) { m_Flags |= bits; }
  void UnselectFlag(uint32_t bits) { m_Flags &= ~bits; }
  // Stored and answered only: nothing of the system acts on it.
  void SetAutoDestroy(bool value) { m_AutoDestroy = value; }
  bool GetAutoDestroy() const { return m_AutoDestroy; }
  void SetAutoLayout(bool value) { m_AutoLayout = value; }
  bool GetAutoLayout() const { return m_AutoLayout; }

  // The platform window's user-data slot; a null pointer is not stored.
  void SetClientData(void* data);
  void* GetClientData() const;
  // The menu handle kept in the object bound to this window's handle.
  HMENU GetMenu() const;
  void SetMenu(HMENU menu);
  HMENU GetMenuMember() const { return m_Menu; }
  void SetMenuMember(HMENU menu) { m_Menu = menu; }

  void AddChild(CWindow* child);
  void RemoveChild(CWindow* child);
  // Sends to each direct child in the platform's order (deep: its descendants before
  // the next sibling); only-bound sends through the child's object and skips children
  // without one.
  void SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, bool deep, bool onlyBound);
  void UpdateWindowUI() {}
  // The nearest frame among the parent objects; null without a handle.
  CWindow* GetParentFrame();
  CWindow* GetTopLevelFrame();
  static bool IsTopParentActive();
  void ActivateTopParent();
  bool SipPreference(int state);

 private:
  // Lets go of a registry's hold on this object: Remove, unless the object is being
  // destroyed already.
  friend void ReleaseHold(CAnyPtr& hold);
  bool DispatchEntry(const TMsgMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result);

  CEventSource m_EventSource;
  uint32_t m_Menu;
  WNDPROC m_PrevWndProc;
  HWND m_Handle;
  int32_t m_ID;
  CWindow* m_Parent;
  CAnyObject* m_Owner;
  int64_t m_WindowStyle;
  CPtr<CString> m_Name;
  int32_t m_HThumbSize;
  int32_t m_VThumbSize;
  int32_t m_Transparent;
  bool m_Captured;
  bool m_AutoDestroy;
  bool m_AutoLayout;
  bool m_Dying;  // the destructor runs: holds on this object let go without freeing
  TBorderStyle m_BorderStyle;
  uint32_t m_Flags;
  uint32_t m_BackgroundColor;
  uint32_t m_ForegroundColor;
};

// The toolkit's substitutes for the window menu the platform lacks: the menu value in
// the object bound to the handle (0, false when none is bound).
HMENU CeGetMenu(HWND hwnd);
bool CeSetMenu(HWND hwnd, HMENU menu);

}  // namespace gnx
