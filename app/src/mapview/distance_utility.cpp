// The distance tool: taps, drags and double taps on the map into measurements.
#include "mapview/distance_utility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "platform/icons.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::Whole;

// The low 16 bits of a 32-bit map coordinate, taken as signed.
TCoord Low16(int32_t value) { return static_cast<TCoord>(static_cast<uint16_t>(value & 0xFFFF)); }

// A length in metres truncated to a whole count; nothing for no length at all.
uint32_t Truncated(double metres) {
  // The comparison is negated on purpose: NaN compares false with everything, so it ends here as 0
  // together with zero and negative lengths.
  if (!(metres > 0)) return 0;
  // The limit is tested before the cast, because converting a double that does not fit in 32 bits
  // is undefined in C++. Below it the fraction is cut off: 12.9 becomes 12.
  if (metres >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(metres);
}

}  // namespace

// Prepares what the measurements share: the pen and the vertex symbol sit in m_Tools, which each
// CDistanceObject receives by address, so this tool has to outlive its measurements.
CDistanceUtility::CDistanceUtility() {
  SetStyle(1);
  const auto module = static_cast<uint32_t>(GetResourceInstance());
  m_Icon.Create(module, kIconBitmapID);
  if (auto* line = static_cast<gnx::CLineTool*>(m_Tools.GetTool(gnx::CGeoTools::kLine, true)))
    line->GetPen()->Create(gnx::CPen::kSolid, 0, kFinishedPenWidth, static_cast<int32_t>(kFinishedPenColour));
  if (auto* point = static_cast<gnx::CPointTool*>(m_Tools.GetTool(gnx::CGeoTools::kPoint, true))) {
    auto* symbol = new gnx::CBitmap;
    symbol->Create(module, kVertexBitmapID);
    point->SetIcon(symbol);
  }
  // The memory canvas keeps the map pixels under the live label. FitBackground gives it a first
  // bitmap here and a larger one when a label outgrows it.
  m_LabelBackground.CreateMemoryCanvas();
  FitBackground(kBackgroundWidth, kBackgroundHeight);
}

// The bitmap is taken out of the background canvas before it is released. The canvas is a member
// and is destroyed after this body, when it must no longer refer to the bitmap.
CDistanceUtility::~CDistanceUtility() {
  DropFinished();
  m_Current.Remove();
  gnx::CPtr<gnx::CBitmap> bits(m_LabelBackground.GetBitmap());
  m_LabelBackground.AssignBitmap(nullptr);
  bits.Remove();
}

bool CDistanceUtility::GetName(gnx::CString& text) {
  text = LoadProgramString(kNameStringID);
  return true;
}

int32_t CDistanceUtility::GetDefaultIcon() { return static_cast<int32_t>(m_Icon.GetHandle()); }

gnx::CScaler* CDistanceUtility::Scaler() const { return m_Canvas ? m_Canvas.Get()->GetScaler() : nullptr; }

// Sends straight to the owner, because DoMessage here answers kRedraw by drawing the measurements,
// while this call asks the map itself to repaint. Without an owner it returns false.
bool CDistanceUtility::ToOwner(const char16_t* name, gnx::CAnyObject* sender, int64_t p1) {
  int64_t result = 0;
  return GetOwner() && GetOwner()->RunMessage(name, sender, &result, p1);
}

// --- activation ---

bool CDistanceUtility::DoActivate() {
  int64_t result = 0;
  // Both answers are checked before either member is set, so a refused activation leaves m_Canvas
  // and m_MapView as they were.
  if (!RunMessage(msg::kGetCanvas, this, &result) || result == 0) return false;
  auto* canvas = reinterpret_cast<gnx::CCanvas*>(static_cast<intptr_t>(result));
  result = 0;
  // Lengths are measured in the shown view's projection: without a view there is
  // nothing to measure in.
  if (!RunMessage(msg::kGetMapView, this, &result) || result == 0) return false;
  m_Canvas = canvas;
  m_MapView = reinterpret_cast<gnx::CMapView*>(static_cast<intptr_t>(result));
  const HCURSOR cursor = LoadCursorW(GetResourceInstance(), MAKEINTRESOURCEW(kCursorID));
  // The receiver turns the number back into a CWindowEventEx pointer, so the cast to that base
  // must come first: with several bases its address can differ from this.
  auto* handler = static_cast<gnx::CWindowEventEx*>(this);
  RunMessage(msg::kGetInput, this, &result, Whole(handler), 1);
  RunMessage(msg::kSetCursor, this, &result, static_cast<int64_t>(cursor), 1);
  // Takes the machine from state 0 to 1. Until then taps and moves change nothing, since state 0
  // answers only kStart.
  CQuorlanCommand start(nullptr, nullptr, kStart, nullptr);
  OnCommand(&start, nullptr);
  return true;
}

bool CDistanceUtility::DoDeactivate() {
  int64_t result = 0;
  auto* handler = static_cast<gnx::CWindowEventEx*>(this);
  RunMessage(msg::kDetachTask, this, &result, Whole(handler), 1);
  RunMessage(msg::kReleaseInput, this, &result, Whole(handler), 0);
  // Stopping runs Reset, which drops the measurements and asks the owner for a repaint. It comes
  // after the input is given back and before the view and the canvas are let go.
  CQuorlanCommand stop(nullptr, nullptr, kStop, nullptr);
  OnCommand(&stop, nullptr);
  m_MapView.Remove();
  m_Canvas.DoSetInstance(nullptr);
  return true;
}

// --- the measuring machine ---

bool CDistanceUtility::OnMap(int32_t x, int32_t y) {
  // Without a canvas or scaler no position counts as on the map, so OnCommand ignores taps and
  // moves. The bounds themselves belong to the map.
  gnx::CScaler* scaler = Scaler();
  if (!scaler) return false;
  const gnx::TLongRect bounds = scaler->GetMapBounds();
  return bounds.MinX <= x && x <= bounds.MaxX && bounds.MinY <= y && y <= bounds.MaxY;
}

void CDistanceUtility::AppendPoint(const gnx::TLongPoint& point) {
  // Coordinates from -32768 to 32767 pass unchanged and others wrap, so 40000 would be stored as
  // -25536. OnCommand calls this only for positions that OnMap accepted.
  if (m_Current) m_Current->Append(Low16(point.x), Low16(point.y));
}

// The state machine of a measurement: 0 stopped, 1 waiting for the first tap, 2 pen down on the
// first vertex, 3 pen down in a leg, 4 pen up between legs. Commands outside kPenDown to kStop go
// to the base class. The caller's command is altered, as its id becomes kStateChanged after a
// transition.
bool CDistanceUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return true;
  if (command->GetCommandId() < kPenDown || command->GetCommandId() > kStop)
    return CQuorlanUtility::OnCommand(command, object);
  // For 256 and 257 the parameter carries the map position (a TLongPoint's address).
  const auto* point = reinterpret_cast<const gnx::TLongPoint*>(object);
  // A true onMap implies a non-null point, so the branches that test it may read *point. Any new
  // branch that reads the position has to test it too.
  const bool onMap = point && OnMap(point->x, point->y);
  for (;;) {
    const int32_t before = m_State;
    const int32_t id = command->GetCommandId();
    // The next state is taken before the action runs, so that the feedback drawn by
    // the action is already the new state's (the first tap shows its label at once).
    if (id == kStop) {
      // Stop works from any state, and Reset runs even when the state was already 0.
      m_State = 0;
      Reset();
    } else {
      switch (m_State) {
        case 0:
          if (id == kStart) m_State = 1;
          break;
        case 1:
          if (id == kPenDown && onMap) {
            m_State = 2;
            gnx::CAnyProjection* projection = m_MapView ? m_MapView->GetProjectionOrDefault() : nullptr;
            // Finished measurements live in m_Finished and stay on the map; only the current one
            // is replaced.
            m_Current.Remove();
            m_Current = new CDistanceObject(projection, m_Canvas.Get(), &m_Tools);
            AppendPoint(*point);
            DrawFeedback();
          }
          break;
        case 2:
          if (id == kPenUp) {
            // The pen came up without a drag, so there is a single vertex and no leg to close yet.
            m_State = 4;
          } else if (id == kMove && onMap) {
            m_State = 3;
            AppendPoint(*point);
            EraseFeedback();
            DrawFeedback();
          }
          break;
        case 3:
          if (id == kMove && onMap) {
            AppendPoint(*point);
            EraseFeedback();
            DrawFeedback();
          } else if (id == kPenUp) {
            m_State = 4;
            // Moves with the pen down only add vertices to the same leg; lifting the pen ends it,
            // and the next one counts from zero.
            if (m_Current) m_Current->CloseLeg();
          }
          break;
        case 4:
          if (id == kMove && onMap) {
            // With the pen up a move adds no vertex. It only stretches the rubber band and the
            // live label to the new position.
            EraseFeedback();
            DrawFeedback();
          } else if (id == kPenDown && onMap) {
            // A tap shows its leg at once: with a stylus no move comes before the next
            // drag, and the leg and the running total would otherwise stay unseen until
            // then. The map redraws the measurement's part, and the tool's drawing then
            // adds the legs and the live label.
            m_State = 3;
            // The band must go before the new vertex is added: it was drawn from the vertex that
            // is last now, and after AppendPoint the XOR would run from another point and leave
            // the old line standing.
            EraseFeedback();
            AppendPoint(*point);
            if (m_Current) m_Current->CloseLeg();
            DrawFeedback();
            RedrawCurrent();
          } else if (id == kDoubleTap) {
            // Windows sends down and up for the first tap before the double click, so that tap has
            // already placed the last vertex and brought the machine back to state 4. The closing
            // pen up then arrives in state 1 and does nothing.
            m_State = 1;
            // Erasing needs m_Current for the start of the band, and Finish lets go of it.
            EraseFeedback();
            Finish();
          }
          break;
        default:
          break;
      }
    }
    // After a transition the loop runs once more with kStateChanged, which no state answers, and
    // then leaves here because the state stayed the same.
    if (m_State == before) break;
    command->SetCommandId(kStateChanged);
  }
  return true;
}

// --- feedback ---

void CDistanceUtility::LiveText(gnx::CString& text) {
  // The text depends on the state. With no pointer position it is empty; in state 3 the
  // measurement's own totals are shown; in state 4 the stretch to the pointer is added for display
  // only. With a total of 1200 and a stretch of 35.8 m, the total passed on is 1235 and the leg
  // 35.
  text = gnx::CString();
  if (m_PointerPos.x == kAbsent) return;
  if (m_State == 3 && m_Current) {
    CDistanceObject::FormatDistance(text, m_Current->GetTotalLength(), m_Current->GetLastLegLength());
    return;
  }
  if (m_State == 4 && m_Current && Scaler()) {
    gnx::TPoint stretch[2];
    Scaler()->ScreenToMap(m_PointerPos.x, m_PointerPos.y, stretch[0].x, stretch[0].y);
    stretch[1] = m_Current->GetLastPoint();
    gnx::CAnyProjection* projection = m_MapView ? m_MapView->GetProjectionOrDefault() : nullptr;
    const uint32_t metres = projection ? Truncated(projection->GetLengthInMeters(stretch, 2)) : 0;
    CDistanceObject::FormatDistance(text, m_Current->GetTotalLength() + metres, metres);
    return;
  }
  text = u" 0m ( 0m ) ";
}

// The bitmap only grows, each side on its own: with 100 by 20 held, a request for 120 by 15 makes
// 120 by 20. The old pixels are not copied, so this has to run before the background is saved.
void CDistanceUtility::FitBackground(int32_t width, int32_t height) {
  gnx::CBitmap* held = m_LabelBackground.GetBitmap();
  int32_t w = 0, h = 0;
  if (held) held->GetSize(w, h);
  // A bitmap's height can be negative when its rows run from the top down, hence the absolute
  // value.
  h = std::abs(h);
  if (held && width <= w && height <= h) return;
  auto* bits = new gnx::CBitmap;
  // On failure the new object is released and the old bitmap stays in use.
  if (!bits->CreateCompatible(std::max(width, w), std::max(height, h), nullptr)) {
    gnx::CPtr<gnx::CBitmap>(bits).Remove();
    return;
  }
  // The old bitmap is held here until the canvas has its replacement, and only then released.
  gnx::CPtr<gnx::CBitmap> old(held);
  m_LabelBackground.AssignBitmap(bits);
  old.Remove();
}

// Has to run after the band is drawn and before the label is: the saved pixels then contain the
// band but not the label. EraseFeedback relies on this, as it puts these pixels back first and
// then removes the band from them.
void CDistanceUtility::PrepareLiveLabel() {
  LiveText(m_LiveLabel);
  int32_t width = 0, height = 0;
  CDistanceObject::GetLabelSize(m_Canvas.Get(), m_LiveLabel, width, height);
  m_LabelBox = CDistanceObject::LabelBox(m_Canvas.Get(), m_PointerPos.x, m_PointerPos.y, width, height);
  // A label larger than the saved background would leave map pixels unrestored.
  FitBackground(width, height);
  m_LabelBackground.BitBlt(0, 0, width, height, m_Canvas.Get(), m_LabelBox.MinX, m_LabelBox.MinY, gnx::CBitmap::kCopy);
}

// The band is an XOR line, so drawing it a second time between the same ends restores the map.
// Drawing uses the current pointer position, erasing the one remembered from the last draw.
void CDistanceUtility::DrawRubberBand(bool erase) {
  gnx::CScaler* scaler = Scaler();
  if (!m_Current || !scaler) return;
  const gnx::TPoint last = m_Current->GetLastPoint();
  gnx::TLongPoint from;
  scaler->MapToScreen(last.x, last.y, from.x, from.y);
  if (erase) {
    // A band that ended on the last vertex has nothing left to take away.
    if (!(m_DrawnMapPos == last)) m_Canvas->XorLine(from, m_DrawnPointerPos, false);
    return;
  }
  m_Canvas->XorLine(from, m_PointerPos, false);
  const uint32_t count = m_Current->GetPoints()->GetCount();
  // The trace is no XOR drawing and stays on the canvas, so it is repeated only when a vertex was
  // added or when a repaint has wiped it.
  if (m_InDraw || count != m_DrawnVertexCount) {
    m_DrawnVertexCount = count;
    m_Current->DrawTrace(m_Canvas.Get());
  }
}

void CDistanceUtility::DrawFeedback() {
  gnx::CScaler* scaler = Scaler();
  if (m_State == 1 || !scaler) return;
  int32_t x = m_PointerPos.x, y = m_PointerPos.y;
  scaler->ScreenToMapL(x, y);
  // Off the map nothing is drawn and the remembered positions stay, so they keep describing the
  // feedback last drawn.
  if (!OnMap(x, y)) return;
  DrawRubberBand(false);
  PrepareLiveLabel();
  CDistanceObject::DrawLabel(m_Canvas.Get(), &m_LabelBox, m_LiveLabel);
  // Pixels and map position are both kept: the first says where to erase, the second shows whether
  // the map has moved since.
  m_DrawnPointerPos = m_PointerPos;
  m_DrawnMapPos = gnx::TPoint(Low16(x), Low16(y));
}

void CDistanceUtility::EraseFeedback() {
  gnx::CScaler* scaler = Scaler();
  // Nothing was drawn since the positions were last cleared: nothing to take away.
  if (!scaler || m_DrawnPointerPos.x == kAbsent) return;
  // After the map moved or scaled its redraw has already removed the old feedback.
  gnx::TPoint now;
  scaler->ScreenToMap(m_DrawnPointerPos.x, m_DrawnPointerPos.y, now.x, now.y);
  if (!(now == m_DrawnMapPos)) return;
  // The reverse of the drawing order: first the pixels under the label, which include part of the
  // band, then the band itself.
  m_Canvas->BitBlt(m_LabelBox.MinX, m_LabelBox.MinY, m_LabelBox.MaxX - m_LabelBox.MinX,
                   m_LabelBox.MaxY - m_LabelBox.MinY, &m_LabelBackground, 0, 0, gnx::CBitmap::kCopy);
  DrawRubberBand(true);
}

void CDistanceUtility::Finish() {
  if (!m_Current) return;
  gnx::TRect mbr;
  // The rectangle is taken while m_Current is still set, as both branches below clear it.
  m_Current->GetLabelsMbr(mbr, m_Canvas.Get());
  // A measurement without length, such as a double tap on one spot, is dropped instead of being
  // kept.
  if (m_Current->GetTotalLength() != 0) {
    m_Finished.Append(m_Current.Get());
    // The list holds the measurement now, so the pointer is cleared without releasing it;
    // DropFinished does that later.
    m_Current.DoSetInstance(nullptr);
  } else {
    m_Current.Remove();
  }
  gnx::CRect rect(mbr);
  ToOwner(msg::kRedraw, this, Whole(&rect));
}

void CDistanceUtility::RedrawCurrent() {
  if (!m_Current) return;
  gnx::TRect mbr;
  m_Current->GetLabelsMbr(mbr, m_Canvas.Get());
  gnx::CRect rect(mbr);
  ToOwner(msg::kRedraw, this, Whole(&rect));
}

void CDistanceUtility::DropFinished() {
  // Running from the end keeps the remaining indexes valid while entries are deleted. Each
  // measurement is taken into a pointer before its entry goes, so that it can still be released.
  for (uint32_t i = m_Finished.GetCount(); i-- > 0;) {
    gnx::CPtr<CDistanceObject> measurement(m_Finished.GetAt(i));
    m_Finished.DoDelete(i);
    measurement.Remove();
  }
}

void CDistanceUtility::Reset() {
  DropFinished();
  m_Current.Remove();
  // The measurements are gone by now, so the repaint brings back the bare map. A parameter of 0
  // makes the map tool update the whole window.
  ToOwner(msg::kRedraw, nullptr, 0);
  m_DrawnVertexCount = 0;
  m_PointerPos = gnx::TLongPoint(kAbsent, kAbsent);
  // An absent position tells EraseFeedback that nothing is drawn; otherwise a later measurement
  // would paste back old background pixels.
  m_DrawnPointerPos = gnx::TLongPoint(kAbsent, kAbsent);
  m_DrawnMapPos = gnx::TPoint(kAbsentCoord, kAbsentCoord);
}

// --- drawing the measurements ---

void CDistanceUtility::DrawMeasurements() {
  gnx::CCanvas* canvas = m_Canvas.Get();
  gnx::CScaler* scaler = Scaler();
  if (!canvas || !scaler) return;
  if (m_Current) {
    gnx::CPoints* points = m_Current->GetPoints();
    if (points->GetCount() > 1) {
      // The points are converted to pixels here, so the canvas must not translate them again. The
      // former setting is put back after the loop.
      const bool translating = canvas->SetPretranslation(false);
      canvas->GetPen()->SetWidth(1);
      canvas->GetPen()->SetColor(0);
      for (uint32_t i = 0; i + 1 < points->GetCount(); ++i) {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        scaler->MapToScreen(points->GetPointX(i), points->GetPointY(i), x1, y1);
        scaler->MapToScreen(points->GetPointX(i + 1), points->GetPointY(i + 1), x2, y2);
        canvas->Line(x1, y1, x2, y2);
      }
      canvas->SetPretranslation(translating);
    }
    // Going through OnDraw sets m_InDraw, which makes DrawRubberBand repeat the trace although no
    // vertex was added.
    OnDraw(nullptr, canvas);
  }
  for (uint32_t i = m_Finished.GetCount(); i-- > 0;)
    if (CDistanceObject* finished = m_Finished.GetAt(i)) finished->DrawWithLabels(canvas);
}

bool CDistanceUtility::DoMessage(gnx::CMessage* message) {
  if (message->GetCode() == gnx::CMapper::kMsgDrawData || message->IsName(msg::kRedraw)) {
    DrawMeasurements();
    message->SetResult(1);
    return true;
  }
  // Another tool has taken the input. This one cannot go on measuring without it and asks to be
  // stopped.
  if (message->IsName(msg::kInputChanged)) {
    int64_t result = 0;
    RunMessage(msg::kStopUtility, this, &result, Whole(static_cast<gnx::CAnyUtility*>(this)));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

// --- events ---

bool CDistanceUtility::OnMouseMove(gnx::CWindow*, uint32_t, gnx::CPoint& point) {
  // The pointer is kept in pixels for the feedback, while the command gets a copy in map
  // coordinates. It is set before OnCommand, which draws at m_PointerPos.
  m_PointerPos = gnx::TLongPoint(point.GetX(), point.GetY());
  gnx::TLongPoint map = m_PointerPos;
  if (gnx::CScaler* scaler = Scaler()) scaler->ScreenToMapL(map.x, map.y);
  CQuorlanCommand move(nullptr, nullptr, kMove, nullptr);
  // The cast only carries the address through the parameter; OnCommand turns it back into a
  // TLongPoint. The point is local, so it must not be kept after the call.
  OnCommand(&move, reinterpret_cast<gnx::CAnyObject*>(&map));
  return true;
}

bool CDistanceUtility::OnMouseDown(gnx::CWindow*, uint32_t, gnx::CPoint& point) {
  m_PointerPos = gnx::TLongPoint(point.GetX(), point.GetY());
  gnx::TLongPoint map = m_PointerPos;
  if (gnx::CScaler* scaler = Scaler()) scaler->ScreenToMapL(map.x, map.y);
  CQuorlanCommand down(nullptr, nullptr, kPenDown, nullptr);
  OnCommand(&down, reinterpret_cast<gnx::CAnyObject*>(&map));
  return true;
}

bool CDistanceUtility::OnMouseUp(gnx::CWindow*, uint32_t, gnx::CPoint& point) {
  // These are plain pixels, not map coordinates. That is enough, because no branch of OnCommand
  // reads the position for kPenUp.
  gnx::TLongPoint pixels(point.GetX(), point.GetY());
  CQuorlanCommand up(nullptr, nullptr, kPenUp, nullptr);
  OnCommand(&up, reinterpret_cast<gnx::CAnyObject*>(&pixels));
  return true;
}

bool CDistanceUtility::OnDblClick(gnx::CWindow*, uint32_t, gnx::CPoint& point) {
  gnx::TLongPoint pixels(point.GetX(), point.GetY());
  CQuorlanCommand twice(nullptr, nullptr, kDoubleTap, nullptr);
  OnCommand(&twice, reinterpret_cast<gnx::CAnyObject*>(&pixels));
  return true;
}

bool CDistanceUtility::OnDraw(gnx::CWindow*, gnx::CCanvas*) {
  // The flag holds only for this call, so that feedback drawn on pointer moves does not repeat the
  // whole trace.
  m_InDraw = true;
  DrawFeedback();
  m_InDraw = false;
  return true;
}

}  // namespace qrl
