// CWindow: every window of the system is a kernel object bound to at most one platform
// window, found again from its handle through process-wide registries, and reached by
// the one window procedure of the toolkit (WndProc), which walks the object's message
// maps (gnxforms/msg_map.h) from its own class to CWindow.
//
// Registries (created by InitializeLibrary, emptied by ClearWindowMaps): the handle
// map and the attached map (handle -> counted window), the top-level list, the main
// window, the pending window (the object whose platform window is being created) and
// the current message record. They hold counted pointers and let go with Remove, so
// an object that only they held is freed on the UI thread when they drop it; hold
// window objects in CPtr. User-interface thread only; nothing is locked.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/event_source.h"
#include "gnxforms/menu.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/size.h"
#include "gnxforms/win_layout.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "platform/image_list.h"
#include "platform/message_queue.h"
#include "platform/scroll_bar.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace gnx {

class CStream;
class CRect;
class CPoint;
class CRegion;

// The window kind of Create: 0 pop-up, 1 child, 2 (and any other value) plain
// top-level window.
enum TWindowStyle : int32_t { kPopupWindow = 0, kChildWindow = 1, kTopLevelWindow = 2 };
// The border kind of Create: 0 none, 1 static edge, 2 sizing frame, 3 border, 4 dialog
// frame.
enum TBorderStyle : int32_t { kNoBorder = 0, kStaticEdge = 1, kSizingBorder = 2, kThinBorder = 3, kDialogFrame = 4 };

// The scroll operations' bars: 4 horizontal, 8 vertical, 12 both (the vertical bar for
// positions, ranges and showing; the horizontal one for scroll information).
enum TOrientation : int32_t { kHorizontal = 4, kVertical = 8, kBothBars = 12 };

// The size-parent message: a parent asks its control bars to take their strips.
constexpr UINT kSizeParentMessage = 0x0361;

// The record the size-parent message carries (by pointer in lParam): the deferral (0
// while only querying; bars store the handle their move answers), the part of the
// client area no bar took yet, the size the bars need together, and whether bars
// stretch across the rectangle.
struct TSizeParentParams {
  HDWP m_Deferral = 0;
  TLongRect m_Rect;
  CSize m_Total;
  bool m_Stretch = false;
};

class CWindow : public CAnyObject {
 public:
  // How labels and list columns align their text: 0 left, 1 right, 2 centre.
  enum TAlignment : int32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };

  // Every member empty: no handle, no menu, no previous procedure, no parent or owner,
  // id -1 (none).
  CWindow();
  // A window still bound in the handle map is detached; the platform window goes with
  // it unless the object was only attached to a foreign window.
  ~CWindow() override;
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  // Messages go to the owner first, then to the object's own handling.
  bool DoMessage(CMessage* message) override;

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
  // Releases the canvas from its device context.
  virtual void PostNcDestroy();
  virtual void PostDetach() {}
  // Runs the layout again, or asks the parent when the window has none.
  virtual void RecalcLayout(bool notify);
  virtual void PreSubclassWindow(HWND) {}
  virtual CAnyObject* GetReportItem() { return nullptr; }
  virtual bool IsFrameWindow() { return false; }
  virtual bool IsDialog() { return false; }
  // Finds and calls the command entry of this window's maps (the root map is not
  // searched) for id and the routing code: high 16 bits the message (0: WM_COMMAND),
  // low 16 bits the notification code; -1 is an update of the command's state (extra:
  // the CCmdUI). With info nothing is called. Windows that route further override it.
  virtual bool OnCmdMsg(uint32_t id, int32_t code, void* extra, TCmdHandlerInfo* info);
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
  // Fires the set-text event, then sets the platform window's text.
  virtual void SetText(const char16_t* text);
  virtual void GetTitle(CString& text);
  virtual CFont* GetFont() { return &m_Font; }
  // A window with a handle takes over the font's description and sends WM_SETFONT with
  // its device font; nothing without a handle or a font.
  virtual void SetFont(CFont* font);
  // The limits of the child control id (-1: of this window itself) for a layout; false:
  // none given. Sizeable windows override it.
  virtual bool GetSizeInfo(TSizeinfo&, int32_t) { return false; }
  // Invalidate, then paint at once (the paint message is sent before they return).
  virtual void Refresh(bool erase, TLongRect* rect);
  virtual void Refresh(bool erase, CRect* rect);
  virtual void SetBackgroundColor(uint32_t colour) { m_BackgroundColor = colour; }
  virtual void SetForegroundColor(uint32_t colour) { m_ForegroundColor = colour; }
  virtual uint32_t GetBackgroundColor() { return m_BackgroundColor; }
  virtual uint32_t GetForegroundColor() { return m_ForegroundColor; }
  // The window's layout map; null (no layout) unless a derived window declares one.
  virtual const TWinrect* GetLayoutMap() { return nullptr; }
  // WM_COMMAND: the sending control first (reflection), then OnCmdMsg. A control's
  // command with id 0 is not handled.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: the source control (given an object when it has none) first, then
  // OnCmdMsg; the caller takes a nonzero result as handled.
  virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Fires the draw event; true when a handler drew. Windows that draw themselves
  // override it and answer true.
  virtual bool OnDraw(CCanvas* canvas);
  // Whether the window may close; derived windows refuse with false.
  virtual bool OnClose() { return true; }
  // The keyboard navigation of this window (see CallPreTranslateMessage).
  virtual bool PreTranslateMessage(MSG* message);
  // A message the parent hands back to this control: true when its reflected entry
  // handled it.
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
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

  // --- pre-translation ---
  // Offers a message taken from the queue to its window and that window's ancestors
  // before it is dispatched; true when one consumed it. Platform windows without an
  // object get the keyboard navigation when they have WS_EX_CONTROLPARENT; the answer
  // for the message's own window then does not count.
  static bool CallPreTranslateMessage(MSG* message);
  // Keyboard and mouse messages: the platform's dialog-message answer; false for others.
  bool PreTranslateInput(MSG* message);

  // --- the class hook's binding ---
  // Attaches the pending window to a window being created, subclassing it where its
  // class does not already use the toolkit's procedure.
  static void AttachCreatedWindow(HWND hwnd);

  // --- dialog items: the children by control id ---
  // The item's handle; 0 when there is none.
  HWND GetDlgItem(int32_t id) const;
  // The item's object: the one bound to it, else a new wrapper of the item's platform
  // class (button, static, edit, list box, combo box, list view, tree view; case does
  // not matter) attached to it and held by the handle maps. Null without an item, for
  // other classes and when the heap has no memory.
  CWindow* GetDlgItemCtrl(int32_t id);
  LRESULT SendDlgItemMsg(int id, UINT message, WPARAM wParam, LPARAM lParam);
  void SetDlgItemTxt(int id, const char16_t* text);
  // At most size - 1 units and the terminator; the number of units copied.
  uint32_t GetDlgItemTxt(int id, char16_t* buffer, int size);
  // The decimal form, as a signed number when isSigned.
  void SetDlgItemInteger(int id, uint32_t value, bool isSigned);
  // *ok (when not null) says whether the text was a number.
  uint32_t GetDlgItemInteger(int id, int32_t* ok, bool isSigned);
  // The object of the first window below hwnd with the id, depth first in child
  // order (a direct child with the id first); null when none is bound to an object.
  static CWindow* GetDescendantWindow(HWND hwnd, int id, int flag);
  // A modeless dialog from the program's template (a number) with the toolkit's dialog
  // procedure, bound to this object: at (x, y) sized width x height, where -1 keeps the
  // default (x the platform's default 0x80000000, y 0, the parent's client size or the
  // default width and 100 high). False when the platform makes no dialog.
  bool CreateFromDialogTemplate(const char16_t* templateName, HWND parent, int x, int y, int width, int height);

  // --- reflection ---
  // Offers the current message to the child's object; 0 when the child has none.
  static int32_t ReflectLastMsg(HWND child, LRESULT* result);
  // This window's OnChildNotify with the current message.
  int32_t SendChildNotifyLastMsg(LRESULT* result);
  // Dispatches a message reflected to this (child) window under its reflected number.
  int32_t ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // --- control colours ---
  // The platform's WM_CTLCOLORxxx: sent to this window as WM_CTLCOLOR with a record.
  LRESULT OnNTCtlColor(WPARAM dc, LPARAM control);
  // The control's own brush (its reflected 0xBC19 entry), else the default processing.
  HBRUSH OnCtlColor(CCanvas* canvas, CWindow* control, uint32_t type);
  // Sets the text colour (0xFFFFFFFF: the window-text colour) and the brush's colour as
  // background for list boxes of drop-down combo boxes and the types above 2; false
  // without a device context, without a brush, and for message boxes, edits and plain
  // list boxes.
  static bool GrayCtlColor(CCanvas* canvas, CWindow* control, uint32_t type, HBRUSH brush, uint32_t textColor);
  // The object bound to the platform's focus window, or null.
  static CWindow* MSWFindFocus();

  // --- events ---
  CEventSource* GetEventSource() { return &m_EventSource; }
  // The first attached handler, for a dispatch operation of CWindowEventEx; null when none.
  CUIEventHandler* GetEventHandlers() { return m_EventSource.GetEvents(); }

  // --- core and default message handlers (signatures as their signature codes call them) ---
  // The creation handler: the layout of a window with a layout map, then the
  // platform's creation result.
  LRESULT OnCreate(LPARAM createStruct);
  // The focus events (with the other window), then default processing; the focus goes
  // on to the child the layout remembers, and a tab-stop child losing it is remembered
  // by its parent's layout.
  void OnSetFocus(CWindow* old);
  void OnKillFocus(CWindow* next);
  // Paints through a canvas clipped to the paint rectangle: OnDraw, else the platform's
  // own painting of the rectangle.
  void OnPaint();
  // Runs the layout over the new client size, then default processing.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  // Owner-drawn items: default processing.
  void OnDrawItem(WPARAM id, LPARAM item);
  void OnMeasureItem(WPARAM id, LPARAM item);
  // Reflected to the record's control: its answer when it handled the message, else
  // the default processing's.
  LRESULT OnCompareItem(WPARAM id, LPARAM item);
  void OnDeleteItem(WPARAM id, LPARAM item);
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
  // The rest of the plain handlers: default processing only (arguments unused here),
  // each typed as the signature code its entry uses.
  void OnActivateApp(WPARAM active, LPARAM thread);
  void OnChildActivate();
  void OnEnable(WPARAM enabled);
  void OnEndSession(WPARAM ending);
  void OnIconEraseBkgnd(WPARAM dc);
  void OnMenuSelect(WPARAM item, LPARAM menu);
  void OnTCard(WPARAM action, LPARAM data);
  void OnWindowPosChanging(LPARAM position);
  void OnWindowPosChanged(LPARAM position);
  void OnPaletteIsChanging(CWindow* window);
  void OnNcLButtonDblClk(WPARAM hitTest, CPoint point);
  void OnNcLButtonDown(WPARAM hitTest, CPoint point);
  void OnNcLButtonUp(WPARAM hitTest, CPoint point);
  void OnNcMButtonDblClk(WPARAM hitTest, CPoint point);
  void OnNcMButtonDown(WPARAM hitTest, CPoint point);
  void OnNcMButtonUp(WPARAM hitTest, CPoint point);
  void OnNcMouseMove(WPARAM hitTest, CPoint point);
  void OnNcPaint();
  void OnNcRButtonDblClk(WPARAM hitTest, CPoint point);
  void OnNcRButtonDown(WPARAM hitTest, CPoint point);
  void OnNcRButtonUp(WPARAM hitTest, CPoint point);
  void OnSysChar(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnSysDeadChar(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnSysKeyUp(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnCompacting(WPARAM cpuTime);
  void OnFontChange();
  void OnPaletteChanged(CWindow* window);
  void OnSpoolerStatus(WPARAM status, LPARAM jobs);
  void OnTimeChange();
  void OnDeadChar(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnMButtonDblClk(WPARAM flags, CPoint point);
  void OnMButtonDown(WPARAM flags, CPoint point);
  void OnMButtonUp(WPARAM flags, CPoint point);
  void OnMouseHover(WPARAM flags, CPoint point);
  void OnInitMenu(CMenu* menu);
  void OnInitMenuPopup(CMenu* menu, uint32_t position, bool system);
  void OnAskCbFormatName(WPARAM size, LPARAM buffer);
  void OnChangeCbChain(WPARAM removed, LPARAM next);
  void OnDestroyClipboard();
  void OnDrawClipboard();
  void OnHScrollClipboard(WPARAM viewer, LPARAM scroll);
  void OnPaintClipboard(WPARAM viewer, LPARAM paint);
  void OnRenderAllFormats();
  void OnRenderFormat(WPARAM format);
  void OnSizeClipboard(WPARAM viewer, LPARAM rect);
  void OnVScrollClipboard(WPARAM viewer, LPARAM scroll);
  void OnMDIActivate(bool activate, CWindow* activated, CWindow* deactivated);
  void OnEnterMenuLoop(WPARAM popup);
  void OnStyleChanged(WPARAM which, LPARAM styles);
  void OnStyleChanging(WPARAM which, LPARAM styles);
  void OnSizing(WPARAM edge, CRect rect);
  void OnMoving(WPARAM edge, CRect rect);
  void OnChangeUIState(uint32_t action, uint32_t state);
  void OnUpdateUIState(uint32_t action, uint32_t state);
  LRESULT OnCopyData(WPARAM window, LPARAM data);
  LRESULT OnMenuChar(WPARAM character, LPARAM menu);
  LRESULT OnQueryDragIcon();
  LRESULT OnNcHitTest(CPoint point);
  LRESULT OnMouseActivate(WPARAM top, LPARAM hitTest);
  LRESULT OnRegisteredMouseWheel(WPARAM delta, LPARAM point);
  LRESULT OnQueryUIState();
  // True when the default processing answered nonzero.
  bool OnQueryEndSession();
  bool OnQueryNewPalette();
  bool OnQueryOpen();
  bool OnNcActivate(bool active);
  bool OnNcCreate(LPARAM createStruct);
  bool OnDeviceChange(WPARAM event);

  // --- showing, state and focus (each a no-op on a window that does not exist) ---
  void SetFocus();
  void Enable(bool on);
  // Shows and brings to the top, or hides.
  void Show(bool show);
  void BringToFront();
  // To the bottom of the z-order, not moved, sized or activated.
  void BringToBack();
  // DestroyWindow at once, without asking OnClose.
  void Close();
  // Activates the window; the object of the window active before, or null.
  CWindow* SetActiveWindow();
  CWindow* GetLastActivePopup();
  // A floating window's system commands go to its top-level window.
  bool HandleFloatingSysCommand(uint32_t command, LPARAM parameter);
  void Clear() {}
  // Sets the text unless the window has that text already (texts of at most 256 units
  // are compared, with case).
  static void SetWindowTextIfChanged(HWND hwnd, const char16_t* text);
  // A label of the window's own that is not shown.
  void SetName(const char16_t* text);
  CString GetName();
  void CaptureMouse();
  void ReleaseMouse();
  bool GetCaptured() const { return m_Captured; }
  void SetCaptured(bool on) { m_Captured = on; }
  bool GetTransparent() const { return m_Transparent != 0; }
  void SetTransparent(bool on) { m_Transparent = on ? 1 : 0; }
  // The object of the nearest window up the platform chain that is not a child (the
  // window itself when it is none); null without a handle.
  CWindow* GetNonChildParent();
  CWindow* GetParentOwner();
  bool IsTopLevel() const;

  // --- coordinates and sizes; 0x7FFFFFFF in Move and SetWindowPos keeps a value ---
  void ScreenToClient(CPoint* point);
  void ClientToScreen(CPoint* point);
  void ScreenToClient(CRect* rect);
  void ClientToScreen(CRect* rect);
  void ScreenToClient(TLongRect* rect);
  void ClientToScreen(TLongRect* rect);
  void GetClientRect(CRect* rect) const;
  void GetWindowRect(CRect* rect) const;
  int GetWindowWidth() const;
  int GetWindowHeight() const;
  int GetClientWidth() const;
  int GetClientHeight() const;
  void GetSize(int* width, int* height) const;
  // Top-left corner; in the parent's client coordinates unless the window is top-level.
  void GetPosition(int* x, int* y) const;
  void Move(const CRect* rect, bool repaint);
  void Move(int x, int y, int width, int height, bool repaint);
  // position: 0 top, 1 bottom, 2 not topmost, 3 top, 4 topmost (after, when given,
  // decides instead).
  bool SetWindowPos(int x, int y, int cx, int cy, CWindow* after, int32_t position, uint32_t flags);
  void CenterOnParent();
  void CenterOnScreen();
  int32_t GetMenuCY() const;
  int32_t GetCaptionCY() const;
  // (0, 0) for a hidden window; the thin border, or the client edge when it has one.
  TSize GetBorderSize() const;

  // --- painting, text and cursors ---
  // Adds rect (the whole client area for null) to the update area.
  void Invalidate(bool erase, const TLongRect* rect);
  void Invalidate(bool erase, const CRect* rect);
  int GetUpdateRegion(CRegion* region, bool erase);
  // The platform's window region calls on the region's handle (0 for null); the region
  // stays the caller's.
  int SetWindowRegion(CRegion* region, bool redraw);
  int GetWindowRegion(CRegion* region);
  // A new font (the caller keeps it) described after the stock system font.
  static CFont* CreateSystemFont();
  // Of the window's device context with its own font (the font member not selected).
  int GetCharHeight();
  int GetCharWidth();
  // Measures text with font (the font member for null; the device context's own font
  // when it has no device font); null outputs are skipped.
  void GetTextExtent(const char16_t* text, int* width, int* height, int* descent, int* leading, CFont* font);
  // The class cursor, for every window of the class; a null cursor is ignored.
  void SetCursor(HCURSOR cursor);
  // From module, else from the module FindResourceModule finds for the name.
  void SetCursor(LPCWSTR name, HINSTANCE module);
  HCURSOR GetCursor() const;

  // --- scrolling (the position and range operations answer 0 without a handle) ---
  int GetScrollPos(TOrientation orientation, bool tracking);
  // Fills minimum and maximum and answers maximum.
  int GetScrollRange(TOrientation orientation, int& minimum, int& maximum);
  int GetScrollThumb(TOrientation orientation) const;
  int SetScrollPos(TOrientation orientation, int position, bool redraw);
  void SetScrollRange(TOrientation orientation, int minimum, int maximum, bool redraw);
  // -1 (0xFFFFFFFF for the page) leaves an item as it is.
  bool SetScrollInfo(TOrientation orientation, int position, int minimum, int maximum, uint32_t page, bool redraw);
  bool GetScrollInfo(TOrientation orientation, SCROLLINFO* info, uint32_t mask);
  // Both bars to all-zero information, without redrawing.
  void ZeroScrollInfo();
  // Scrolls the contents within rect (the client area for null), invalidating and
  // erasing what is uncovered; children stay.
  void ScrollWindow(int dx, int dy, const CRect* rect);
  // Orientation 12 shows or hides the vertical bar only.
  virtual void ShowScrollBar(TOrientation orientation, bool show);
  int GetVScrollCX();
  int GetHScrollCY();
  bool IsScrollVisible(TOrientation orientation);
  bool GetXThumbSize() const { return m_HThumbSize != 0; }
  void SetXThumbSize(bool on) { m_HThumbSize = on ? 1 : 0; }
  bool GetYThumbSize() const { return m_VThumbSize != 0; }
  void SetYThumbSize(bool on) { m_VThumbSize = on ? 1 : 0; }

  // --- update locking: true for a window that is not valid ---
  virtual bool LockUpdate();
  virtual bool UnlockUpdate();
  // LockUpdate until it agrees, at most attempts times (0xFFFFFFFF: without limit).
  bool TryLockUpdate(uint32_t attempts);

  // --- bar layout ---
  // Lets the bars among the children with ids first..last take their strips from the
  // client rectangle (or rectClient) and moves the child leftOver into what remains,
  // in one deferred batch. Mode (flags without 0x8000): 1 only measures into
  // rectParam, 2 shrinks the remaining rectangle by rectParam; 0x8000 leaves the
  // left-over child where it is. A failed deferral is reported, never raised.
  void RepositionBars(uint32_t first, uint32_t last, uint32_t leftOver, uint32_t flags, RECT* rectParam,
                      const RECT* rectClient, bool stretch);
  // Moves the window to rect (parent client coordinates) unless it is there; with a
  // layout, through its deferral (nothing once that failed).
  static void RepositionWindow(TSizeParentParams* layout, HWND hwnd, const RECT* rect);
  // The window rectangle of a client rectangle; adjust type 0 leaves the client edge out.
  void CalcWindowRect(CRect* rect, uint32_t adjustType);

  // --- the object and its handle ---
  HWND GetHandle() const { return m_Handle; }
  CCanvas* GetCanvas() { return &m_Canvas; }
  CWinLayout* GetLayout() const { return m_Layout.Get(); }
  // 0 for a null object, so chains of queries on missing objects end quietly.
  static HWND GetHandle(const CWindow* window) { return window ? window->m_Handle : 0; }
  void SetHandle(HWND hwnd) { m_Handle = hwnd; }
  bool IsValidWindow() const;
  bool IsVisible() const;
  bool IsEnabled() const;
  void UpdateWindow();

  // Binds this object to an existing platform window, subclasses it and attaches the
  // canvas to a device context of the window; false when it is bound to that handle
  // already.
  bool Attach(HWND hwnd);
  // Ends the binding: both maps, the top-level list, the subclassing, the canvas's
  // device context; the handle returns to 0 while the window lives.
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
  // An empty menu made on first request and kept by the window; owner-drawn menu items
  // go to it first.
  CMenu* GetContextMenu();
  // Shows menu at (x, y) of the client area with the window as owner; the menu is kept
  // alive until the next pop-up. params has no effect. The platform's answer.
  int32_t PopupMenu(CMenu* menu, int x, int y, uint32_t flags, const TPMPARAMS* params);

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
  // The dialog records its parent object as creation finds it, without moving windows.
  friend class CDialog;
  // Lets go of a registry's hold on this object: Remove, unless the object is being
  // destroyed already.
  friend void ReleaseHold(CAnyPtr& hold);
  RECT RectInParent() const;
  bool DispatchEntry(const TMsgMapEntry& entry, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* result);

  CEventSource m_EventSource;
  uint32_t m_Menu;
  CPtr<CWinLayout> m_Layout;
  WNDPROC m_PrevWndProc;
  HWND m_Handle;
  int32_t m_ID;
  CWindow* m_Parent;
  CAnyObject* m_Owner;
  int64_t m_WindowStyle;
  CPtr<CString> m_Name;
  CPtr<CMenu> m_ContextMenu;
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
  CCanvas m_Canvas;
  CFont m_Font;
  HDC m_WindowDC;  // taken by Attach for the canvas, given back by Detach

  GNX_MEMBERS(CWindow);
};

// The system wait cursor for the object's scope; the cursor before comes back after.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR m_Previous;
};

// The bars' border drawing on a canvas's device context: a rectangle filled with the
// colour through an opaque empty text output, and a frame of two colours.
void FillSolidRect(CCanvas* canvas, int x, int y, int width, int height, uint32_t colour);
void FillSolidRect(CCanvas* canvas, const CRect* rect, uint32_t colour);
void Draw3dRect(CCanvas* canvas, int x, int y, int width, int height, uint32_t topLeft, uint32_t bottomRight);
void Draw3dRect(CCanvas* canvas, const CRect* rect, uint32_t topLeft, uint32_t bottomRight);
// Deletes the drawing object and nulls the field; nothing for a null handle.
void DeleteGdiObject(uint32_t* handle);

// The toolkit's substitutes for the window menu the platform lacks: the menu value in
// the object bound to the handle (0, false when none is bound).
HMENU CeGetMenu(HWND hwnd);
bool CeSetMenu(HWND hwnd, HMENU menu);

}  // namespace gnx
