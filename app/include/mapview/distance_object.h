// CDistanceObject: one distance measurement on the map. A polyline in map coordinates,
// divided into legs (m_LegEnds holds the vertex index at which each leg ends), that
// knows its length in whole metres in the map view's projection and draws itself: the
// trace while it is being measured, and when finished the line with a marker on every
// vertex and a white label box with the length at the end of every leg.
//
// The object lives only in memory, held by the distance measuring tool: never
// registered as a class, never stored. Two consecutive vertices are never equal.
// Screen positions of vertices come from the scaler of the map canvas given at
// construction; the drawing goes to the canvas each call is given.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "shell/program_ids.h"

namespace qrl {

class CDistanceObject : public gnx::CPolyline {
 public:
  // The program's bitmap drawn on every vertex of a finished measurement.
  static constexpr int32_t kVertexBitmapID = qrl::kBmpVertexMark;
  // The string of the word in front of the length of GetInscription.
  static constexpr uint32_t kInscriptionStringID = qrl::kStrDistanceTitle;

  // An empty measurement; lengths in projection, positions through the scaler of
  // canvas, the finished look from tools (the line tool's pen, the point tool's icon).
  CDistanceObject(gnx::CAnyProjection* projection, gnx::CCanvas* canvas, gnx::CGeoTools* tools);
  ~CDistanceObject() override;

  // The word "Distance" (in the interface language), ":  " and the total as "%dм".
  bool GetInscription(gnx::CString& text) override;
  // Appends the vertex unless it equals the last one; the total is recomputed.
  void Append(TCoord x, TCoord y) override;
  using gnx::CPolyline::Append;

  // --- lengths and legs ---
  uint32_t GetTotalLength() const { return m_TotalLength; }
  // (0, 0) without vertices.
  gnx::TPoint GetLastPoint();
  // Ends a leg at the last vertex once the path since the previous leg end holds more
  // than one whole map unit (each segment truncated to whole units).
  void CloseLeg();
  // The leg's length to the nearest metre; 0 for an index outside 0 .. legs - 1.
  uint32_t GetLegLength(int32_t index);
  uint32_t GetLastLegLength();
  uint32_t GetLegCount() const { return m_LegEnds.GetCount(); }
  // With two legs or more and the last vertex ending the last leg: that vertex and leg
  // go. Otherwise nothing changes.
  void RemoveLastLeg();

  // --- texts ---
  // " %dm " up to 999 m, else " %.3fkm "; with a second value not 0 it follows in
  // metres in parentheses: " %dm ( %dm ) ", " %.3fkm ( %dm ) ".
  static void FormatDistance(gnx::CString& text, uint32_t metres, uint32_t second);
  // The label of leg index: the total with the last leg in parentheses for the last of
  // two or more legs, else the leg's length. False (text empty) past the last leg.
  bool GetLabelText(gnx::CString& text, uint32_t index);

  // --- drawing ---
  // The label's size in pixels on canvas (default font of height 8) with a margin of 4.
  static void GetLabelSize(gnx::CCanvas* canvas, gnx::CString& text, int32_t& width, int32_t& height);
  // The box of a label of that size whose top-left corner is at (x, y) in screen
  // pixels, moved left and up as far as needed to lie on the canvas's screen (a vertex
  // near the right or bottom edge would otherwise put its label off the screen).
  static gnx::TLongRect LabelBox(gnx::CCanvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height);
  // A white box with its text centred, in screen pixels; the pretranslation is kept.
  static void DrawLabel(gnx::CCanvas* canvas, gnx::TLongRect* box, gnx::CString& text);
  // The finished look: line, vertex markers, a label and the point symbol per leg end.
  void DrawWithLabels(gnx::CCanvas* canvas);
  // The look while measuring: the line in the pen of colour -1, 3 layout pixels wide.
  void DrawTrace(gnx::CCanvas* canvas);
  // A label with the total in metres at the last vertex; false without vertices.
  bool DrawTotalLabel(gnx::CCanvas* canvas);
  // The map rectangle a redraw of the measurement covers: the line's, widened on every
  // side by the largest label (measured on canvas, or the map canvas when null).
  bool GetLabelsMbr(gnx::TRect& rect, gnx::CCanvas* canvas);
  // The box's width in map units is below mapLength, or index is the last leg's.
  bool IsLabelFitting(gnx::TLongRect* box, uint32_t mapLength, uint32_t index);

 private:
  // Metres along vertices [from, to] of the line, to the nearest metre.
  uint32_t MetresBetween(uint32_t from, uint32_t to);
  void ScreenPosition(const gnx::TPoint& vertex, int32_t& sx, int32_t& sy);

  gnx::CBuffer<int32_t> m_LegEnds;
  gnx::CPtr<gnx::CAnyProjection> m_Projection;
  gnx::CString m_Label;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
  gnx::CPtr<gnx::CGeoTools> m_Tools;
  uint32_t m_TotalLength = 0;
};

}  // namespace qrl
