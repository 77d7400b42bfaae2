// CDistanceUtility: the tool that measures distances on the map. It has no window: while
// it runs it holds the map window's input and turns taps, drags and double taps into
// measurements (CDistanceObject). A tap starts a line, a drag traces a free-hand leg,
// each further tap adds a straight leg, a double tap finishes. A rubber band (an XOR
// line) follows the pointer from the last vertex with a live label of the running
// length; the label's background is kept in a memory canvas and put back, so the
// feedback never redraws the map. Finished measurements stay drawn until the tool
// stops, which drops them. The map window tool creates, owns, starts and stops it
// (its command 325, "StopDistanceUtility").
//
// The measuring machine (OnCommand): 0 idle, 1 ready, 2 started (pen down on the first
// vertex), 3 tracing, 4 waiting (pen up); commands 256 pen down, 257 move, 258 pen
// up, 259 double tap, 262 state changed, 264 start, 265 stop. The tool keeps nothing
// between runs.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxforms/event_source.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "mapview/distance_object.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CDistanceUtility : public CQuorlanUtility, public gnx::CWindowEventEx {
 public:
  static constexpr int32_t kPenDown = 256, kMove = 257, kPenUp = 258, kDoubleTap = 259, kStateChanged = 262,
                           kStart = 264, kStop = 265;
  static constexpr int32_t kIconBitmapID = qrl::kBmpDistance, kVertexBitmapID = qrl::kBmpVertexMark, kCursorID = 167;
  static constexpr uint32_t kNameStringID = qrl::kStrDistance;
  static constexpr uint32_t kFinishedPenColour = 0xF00F55;
  static constexpr int32_t kFinishedPenWidth = 2;
  // The saved background under the live label; it grows when a label is larger.
  static constexpr int32_t kBackgroundWidth = 300, kBackgroundHeight = 40;
  // An absent pointer position.
  static constexpr int32_t kAbsent = 0x7FFFFFFF;
  static constexpr TCoord kAbsentCoord = 32767;

  CDistanceUtility();
  ~CDistanceUtility() override;
  CDistanceUtility(const CDistanceUtility&) = delete;
  CDistanceUtility& operator=(const CDistanceUtility&) = delete;

  // --- tool ---
  bool GetName(gnx::CString& text) override;
  int32_t GetDefaultIcon() override;
  bool IsActive() override { return m_State != 0; }
  // Runs the measuring machine with the command's id; point is a map position for
  // 256 and 257 (a gnx::TLongPoint), unused otherwise. True.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* point) override;
  bool OnCommand(int32_t id, const gnx::TLongPoint* point);

  // --- the map window's events (window pixels) ---
  bool OnMouseMove(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnMouseDown(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnMouseUp(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnDblClick(gnx::CWindow* window, uint32_t flags, gnx::CPoint& point) override;
  bool OnDraw(gnx::CWindow* window, gnx::CCanvas* canvas) override;

  // --- what the tests read ---
  int32_t GetState() const { return m_State; }
  CDistanceObject* GetCurrent() const { return m_Current.Get(); }
  uint32_t GetFinishedCount() const { return m_Finished.GetCount(); }
  CDistanceObject* GetFinished(uint32_t i) const { return m_Finished.GetAt(i); }
  const gnx::CString& GetLiveLabel() const { return m_LiveLabel; }
  const gnx::TLongRect& GetLabelBox() const { return m_LabelBox; }
  gnx::CGeoTools* GetTools() { return &m_Tools; }
  gnx::CCanvas* GetLabelBackground() { return &m_LabelBackground; }
  // The live text for the current state and pointer (see PrepareLiveLabel).
  void LiveText(gnx::CString& text);

 protected:
  // 0x52100002 and "Redraw" draw the measurements; "InputChanged" stops the tool.
  bool DoMessage(gnx::CMessage* message) override;
  // Fails when nobody answers "GetCanvas".
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  bool OnMap(int32_t x, int32_t y);
  void AppendPoint(const gnx::TLongPoint& point);
  void DrawFeedback();
  void EraseFeedback();
  void PrepareLiveLabel();
  void DrawRubberBand(bool erase);
  void Finish();
  // Asks the owner to redraw the rectangle of the current measurement and its labels.
  void RedrawCurrent();
  void Reset();
  void DrawMeasurements();
  void DropFinished();
  // Grows the saved background to at least width x height pixels.
  void FitBackground(int32_t width, int32_t height);
  // Sends a message to the owner; false without one.
  bool ToOwner(const char16_t* name, gnx::CAnyObject* sender, int64_t p1);
  gnx::CScaler* Scaler() const;

  int32_t m_State = 0;
  gnx::CBitmap m_Icon;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
  gnx::CPtr<gnx::CMapView> m_MapView;
  gnx::CGeoTools m_Tools;
  gnx::CCanvas m_LabelBackground;
  gnx::CString m_LiveLabel;
  gnx::CPtr<CDistanceObject> m_Current;
  gnx::TLongPoint m_PointerPos;
  gnx::TPoint m_DrawnMapPos;
  gnx::TLongPoint m_DrawnPointerPos;
  gnx::TLongRect m_LabelBox;
  uint32_t m_DrawnVertexCount = 0;
  bool m_InDraw = false;
  gnx::CPtrArray<CDistanceObject> m_Finished;
};

}  // namespace qrl
