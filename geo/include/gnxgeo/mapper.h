// CMapper: the map renderer of one window. It draws a stored map view into the
// window's canvas and holds that window's view state (the canvas's scaler is the view).
//
// The renderer keeps a memory image, an off-screen copy of the last drawn view, so a
// repaint, a scroll or a drag copies pixels instead of drawing the map again. One full
// draw runs in fixed passes: background; the map view's layers (the map view copies its
// progress to the paint device during long draws); the cosmetic layer; the rubber band;
// owner message 0x52100002; the highlighted record; the labels of the layers that are
// not labelled automatically and 0x52100003; the image copied to the window; then, on
// the window, the automatic label pass: 0x52100007, whose drawing the placer keeps
// clear, the labels with the placer and 0x52100003 again; 0x52100001; the blink
// overlay.
//
// Owner messages, by code through RunMessage with this renderer as the sender, a null
// result and 64-bit parameters (pointers whole):
//   0x52100001 every completed redraw; p1 the drawn map rectangle (TLongRect*, valid
//              during the call only)
//   0x52100002 the owner draws its data; p1 the canvas, p2 the clip (CRect*)
//   0x52100003 the owner labels its data; p1 the canvas, p2 the clip (CRect*), p3 the
//              label placer in the automatic pass, else 0
//   0x52100004 / 0x52100005 end every mouse press / release
//   0x52100006 a scroll range changed: p1 1 horizontal, 0 vertical; p2 count, p3 position
//   0x52100007 before the automatic pass places a label: the owner draws on p1 (a blank
//              canvas with the view's scaler, not the map) what no label may cover,
//              its data over the map; p2 the clip (CRect*), p3 the label placer
//
// Blinking: Blink draws a set of geometries once into an image of the screen and inverts
// it onto the window every 100 ms, twenty times, which leaves the window as it was. One
// blink runs in the process at a time: a new Blink, on any renderer, ends the one under
// way (inverting a lit phase back first).
//
// The renderer is registered by name but never stored: all its state is run-time state.
// Thread safety: the user-interface thread only.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

class CGeoType;
class CLayer;
class CMapView;
class CRect;
class CTextLabelPosition;
struct TDrawParams;

class CMapper : public CAnyObject {
 public:
  // Mouse modes: 0 none (presses only reach the owner), 1 zoom-in box, 2 zoom-out box
  // (a rubber band; a tap zooms one step), 3 pan (the image follows the pointer; the
  // release scrolls), 4 rectangle (a dashed band). Mode 4 is built as it stands though
  // nothing uses it: its start is kept in map coordinates and its end in screen
  // coordinates, and Zoom in that mode hands both to the scaler as map coordinates.
  using TMode = int32_t;
  static constexpr TMode kNone = 0;
  static constexpr TMode kZoomIn = 1;
  static constexpr TMode kZoomOut = 2;
  static constexpr TMode kPan = 3;
  static constexpr TMode kRectangle = 4;

  static constexpr int32_t kMsgRedrawn = 0x52100001;
  static constexpr int32_t kMsgDrawData = 0x52100002;
  static constexpr int32_t kMsgSignData = 0x52100003;
  static constexpr int32_t kMsgMouseDown = 0x52100004;
  static constexpr int32_t kMsgMouseUp = 0x52100005;
  static constexpr int32_t kMsgScrollRange = 0x52100006;
  static constexpr int32_t kMsgKeepClear = 0x52100007;

  static constexpr uint32_t kDefaultBackground = 0xDBEFF5;
  static constexpr uint32_t kBlinkInterval = 100;  // ms
  static constexpr int32_t kBlinkTicks = 20;
  // Mouse modifier bits.
  static constexpr int32_t kShiftKey = 4;
  static constexpr int32_t kControlKey = 8;

  CMapper();
  // Kills the blink timer when this renderer blinks; deletes the label placer.
  ~CMapper() override;
  CMapper(const CMapper&) = delete;
  CMapper& operator=(const CMapper&) = delete;

  // --- virtual operations, in slot order ---
  // The six-argument Initialize with the other's map view, canvas, owner, screen and
  // unwrapped sizes, and automatic labels when the other has a placer.
  virtual bool Initialize(CMapper* other);
  // Binds the renderer (always true): map view, window canvas (not owned; its scaler is
  // set up by the map view), owner (not owned), and a label placer when autoLabels.
  // The first Redraw after it draws.
  virtual bool Initialize(CMapView* view, CCanvas* canvas, CAnyObject* owner, TSize screenSize,
                          TSize maxUnwrappedSize, bool autoLabels);
  // Releases the window canvas, drops the map view and the placer, and kills the blink
  // timer when this renderer blinks. True.
  virtual bool DeInitialize();
  // Ends a gesture under way (erasing its band) when the mode changes. True.
  virtual bool SetMode(TMode mode);
  // The paint entry: redraws the clip box of the canvas's region (the whole view while
  // the view is turned); the canvas's device receives progressive output meanwhile.
  // params is not used. True.
  virtual bool DoPaint(CCanvas* canvas, TDrawParams* params);
  // The window's client area became (left, top, right, bottom), inclusive: the
  // scaler's screen is (right + 1, bottom + 1), so a caller with the client size passes
  // (0, 0, cx - 1, cy - 1). The label mask follows, the scroll ranges are reported (a
  // turned view is redrawn) and the image becomes stale.
  virtual bool DoResize(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t flags);
  // Control: zoom (a negative delta zooms in); shift: a quarter screen west or east;
  // else a quarter screen south (delta <= 0) or north. x and y are not used.
  virtual bool DoMouseWheel(int32_t delta, int32_t keys, int32_t x, int32_t y);
  // The gestures of the mode, at window pixels; keys are the modifier bits. A press
  // ends with 0x52100004 and a release with 0x52100005 in every mode. True.
  virtual bool DoMouseMove(int32_t x, int32_t y, int32_t keys);
  virtual bool DoMouseDown(int32_t x, int32_t y, int32_t keys);
  virtual bool DoMouseUp(int32_t x, int32_t y, int32_t keys);
  // Centres the view on the 16-bit map point; record stores the history and redraws.
  virtual void CenterMap(int32_t x, int32_t y, bool record);
  // Moves the view by screen pixels (dx east, dy north), moving the image and drawing
  // only the uncovered strips; save stores the history first and lets the scaler clamp
  // the amounts. False when nothing moved.
  virtual bool Scroll(int32_t dx, int32_t dy, bool save);
  // Redraws rect (map coordinates, normalised in place; null for the whole view):
  // through the memory image, or straight onto the window when direct. A rectangle
  // outside the view draws nothing and sends nothing.
  virtual void Redraw(TLongRect* rect, bool direct);
  // Fills rect (the visible box when null), in the canvas's current coordinates, with
  // the background colour.
  virtual void UpdateBackground(TLongRect* rect);
  // One draw of the map view's passes over rect (map coordinates) on canvas (null: the
  // window canvas).
  virtual void DrawMapView(TLongRect* rect, CCanvas* canvas);
  // Draws mapRect (null: the visible box) into the memory image, clipped to screenRect
  // (null: the screen rectangle of mapRect). A stale image is drawn whole.
  virtual void FlashBitmap(TLongRect* mapRect, TLongRect* screenRect);
  // The cosmetic layer, the rubber band and 0x52100002 (null canvas: the window's).
  virtual void DrawOptionalData(CRect* rect, bool wholeMap, CCanvas* canvas);
  // The cosmetic layer's labels, 0x52100003 with the placer, the distance grid.
  virtual void SignOptionalData(CRect* rect, bool wholeMap, CCanvas* canvas, CTextLabelPosition* placer);

  // --- drawing ---
  // Marks the image stale, then Redraw(rect, direct).
  void UpdateWindow(TLongRect* rect, bool direct);
  // The automatic label pass on canvas, after 0x52100007; nothing without a placer.
  void DoAutosignMap(CCanvas* canvas);
  // Black grid lines every m_DistGridRibLength map units over the visible box; nothing
  // while the spacing is 0 or less.
  void DrawDistanceGrid();
  // Stores the background colour; answers the previous one. Nothing is redrawn.
  int32_t SetBKColor(int32_t color);
  int32_t GetBKColor() const { return static_cast<int32_t>(m_BKColor); }

  // --- memory image ---
  // The window's pixels (one more than the screen each way) into the image; the image
  // rectangle becomes the visible box. The validity flag is left alone.
  void UpdateMemoryImage();
  // The window's screen-sized pixels into the image.
  void ValidateImage();
  // Enables (a screen-sized image) or disables the memory image.
  void EnableImage(bool enable);
  // Puts the visible map on the clipboard as a bitmap; nothing when it will not open.
  void Copy();
  bool IsValidImage() const { return m_IsValidWinShot; }

  // --- blinking ---
  // Blinks the geometries (held in reverse order) for two seconds. Null or empty leaves
  // a blink under way alone.
  void Blink(CPtrArray<CGeoType>* objects);
  // The blink array, made on first use.
  CPtrArray<CGeoType>* GetBlinkObjects();
  int32_t GetBlinkCount() const { return m_BlinkCount; }
  // The renderer that blinks now, or null.
  static CMapper* GetBlinkingMapper() { return m_StaticMapper; }

  // --- navigation ---
  TMode GetMode() const { return m_Mode; }
  // Erases a shown band (modes 1, 2, 4) and ends the gesture.
  void ClearToolResource();
  // One step: the view shrunk (zoom in) or grown about its box by 1/divisor each side.
  void Zoom(bool zoomIn, int32_t divisor);
  // A screen in either direction; false when the map edge allows no move.
  bool ScrollPage(bool vertical, bool forward);
  // Scrolls to a position in the scaler's quarter-view steps; false when already there
  // (the history is replaced either way).
  bool SetScrollPos(bool vertical, int32_t position);
  void SetVisibleRect(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, bool redraw);
  void BaseScale();
  // Swaps the view with the stored one; nothing before a view was stored.
  void PrevFragment();
  // Reports the asked scroll ranges, brings the view back into the map, marks the blink
  // image stale and redraws when asked or when the view had to move.
  void UpdateScrolls(bool horizontal, bool vertical, bool redraw);

  // --- other ---
  // The map point under a screen point (the scaler's HitTest); without a scaler the
  // point itself, cut to 16 bits, and 0.
  int32_t HitTest(int32_t x, int32_t y, TCoord& mapX, TCoord& mapY);
  // The cursor shown while a pan drag runs. id is a resource identifier made into a
  // pointer (as IDC_ARROW is: the number is the pointer's value), never an address.
  void SetCursorID(uint16_t* id) { m_CursorID = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(id)); }
  void SetDrawCosmeticLayer(bool draw) { m_DrawCosmeticLayer = draw; }
  // Whether the optional data are drawn (true after construction): the cosmetic layer,
  // the rubber band and the owner's passes 0x52100002, 0x52100003 and 0x52100007. Off
  // for a picture of the map alone.
  void EnableOptionalData(bool enable) { m_EnableOptionalData = enable; }
  bool IsOptionalDataEnabled() const { return m_EnableOptionalData; }
  // Shown centred instead of the map while the whole map is visible.
  void SetStartupImage(CBitmap* image) { m_StartupImage = image; }
  // One record drawn as selected (red) after the owner's data; null for none.
  void SetHighlightObject(CAnyObject* record) { m_HighlightObject = record; }
  // Bit 0: draw the distance grid.
  void SetStyle(uint32_t style) { m_Style = style; }
  uint32_t GetStyle() const { return m_Style; }
  void SetDistGridRibLength(int32_t length) { m_DistGridRibLength = length; }

  CCanvas* GetCanvas() const { return m_Canvas; }
  CAnyObject* GetOwner() const { return m_Owner; }
  CMapView* GetMapView() const;
  CTextLabelPosition* GetLabelPosition() const { return m_LabelPosition; }
  CCanvas* GetMemCanvas() { return &m_MemCanvas; }
  CBitmap* GetWinShot() { return &m_WinShot; }
  // The map rectangle the memory image shows.
  TLongRect GetImageRect() const { return TLongRect(m_PVMinX, m_PVMinY, m_PVMaxX, m_PVMaxY); }

 protected:
  // Pans the image by the drag offset (corrected in place to stay within the map, in
  // multiples of 8 pixels, and 0 on an axis where the map fits).
  void TrackImage(int32_t& dx, int32_t& dy);

  // The paint entry of both renderers: the canvas's device receives progressive
  // output meanwhile; clipBox redraws only the clip box of the canvas's region (while
  // the view is not turned), else the whole view.
  void PaintThrough(CCanvas* canvas, bool clipBox);
  // The passes of DrawMapView; unturn turns the clip back by the view's rotation.
  void DrawPasses(TLongRect* rect, CCanvas* canvas, bool unturn);
  // 0x52100007 on the placer's blank canvas, whose drawing the placer then occupies;
  // nothing while the optional data are off. REQUIRES: a placer, its mask reset.
  void KeepOwnerDataClear(CRect* clip);
  // Owner message with the renderer as the sender; pointers and values widened.
  void Notify(int32_t code, int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0);
  // The screen rectangle of rect (the visible box when null), normalised and widened by
  // 5 pixels except on a printer.
  TLongRect ScreenRectOf(const TLongRect* rect);
  // The memory image shows the scaler's visible box.
  bool ImageShowsView();
  void SetImageRect(const TLongRect& r);
  // Copies the screen area from (x, y), width x height, between the memory image and
  // the window by the memory-canvas rule (see Redraw).
  void CopyImageToWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool unchanged);
  // The memory image recreated at the screen size when the screen outgrew it; true when
  // it was.
  bool FitImageToScreen();
  // The history takes the current view.
  void StoreFragment();
  // The blink overlay of a redraw during a lit phase.
  void DrawBlinkOverlay();
  void DrawBlinkObjects();
  // The map view's cosmetic layer when it is drawn and exists, else null.
  CLayer* CosmeticLayer();
  // The select colour of the map view, or fallback without one.
  uint32_t SelectColor(uint32_t fallback) const;
  // Ends the process's blink under way (a lit phase inverted back, the timer killed).
  static void StopBlinking();
  // One blink tick on the blinking renderer.
  static void BlinkTick();
  static void BlinkTimerProc(uint32_t hwnd, uint32_t message, uintptr_t id, uint32_t time);

  int32_t m_Step = 0;
  TMode m_Mode = kNone;
  static CMapper* m_StaticMapper;
  CCanvas* m_Canvas = nullptr;
  CAnyObject* m_Owner = nullptr;
  CPtr<CMapView> m_MapView;
  CPtr<CBitmap> m_StartupImage;
  CTextLabelPosition* m_LabelPosition = nullptr;
  CPtr<CAnyPtrArray> m_BlinkObjects;
  CCanvas m_MemCanvas;
  CBitmap m_WinShot;
  CScaler m_PrevFragment;
  int32_t m_DistGridRibLength = 0;
  int32_t m_PVMinX = 0, m_PVMinY = 0, m_PVMaxX = 0, m_PVMaxY = 0;
  int32_t m_ptDeltaX = 0, m_ptDeltaY = 0;
  int32_t m_StartPointX = 0, m_StartPointY = 0;
  int32_t m_EndPointX = 0, m_EndPointY = 0;
  uint32_t m_BKColor = kDefaultBackground;
  bool m_IsDrawn = false;
  bool m_IsValidWinShot = false;
  uint32_t m_Style = 0;
  uint32_t m_PaintDevice = 0;
  bool m_DrawCosmeticLayer = true;
  bool m_EnableOptionalData = true;
  bool m_RedrawAfterBlink = false;
  bool m_BlinkImageValid = false;
  int32_t m_BlinkCount = 0;
  CBitmap m_BlinkImage;
  uint32_t m_TimerID = 0;
  CPtr<CAnyObject> m_HighlightObject;
  uint16_t m_CursorID = 32514;

  GNX_MEMBERS(CMapper);
};

}  // namespace gnx
