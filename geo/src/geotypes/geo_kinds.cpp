// The kinds whose operations land with their own steps: construction, type codes,
// message codes, new instances and the member tables the registry checks.
#include "gnx/array.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/label.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polyline.h"

namespace gnx {

GNX_MEMBER_TABLE(CDirectedPoint) {
  // The count returned below is written by hand and has to match these entries: four coordinates,
  // then direction, scale, icon and flag make 8. A member added to the table needs that number
  // raised too.
  static const TMemberOffset k[] = {
      GNX_MEMBER(CDirectedPoint, m_ReferenceX), GNX_MEMBER(CDirectedPoint, m_ReferenceY),
      GNX_MEMBER(CDirectedPoint, m_PivotX),     GNX_MEMBER(CDirectedPoint, m_PivotY),
      GNX_MEMBER(CDirectedPoint, m_Direction),  GNX_MEMBER(CDirectedPoint, m_ScaleRatio),
      GNX_MEMBER(CDirectedPoint, m_Icon),       GNX_MEMBER(CDirectedPoint, m_IsScaled)};
  return {k, 8};
}

CAnyObject* CDirectedPoint::CreateInstance(bool array) {
  if (array) return new CArray<CDirectedPoint>;
  return new CDirectedPoint;
}

// Only request 1 is answered, by overwriting it with the code under which CGeoObject::DoMessage
// adds a directed point. Other requests pass through unchanged.
void CDirectedPoint::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20208;
}

GNX_MEMBER_TABLE(CBoundImage) {
  static const TMemberOffset k[] = {GNX_MEMBER(CBoundImage, m_Image), GNX_MEMBER(CBoundImage, m_MinX),
                                    GNX_MEMBER(CBoundImage, m_MinY),  GNX_MEMBER(CBoundImage, m_MaxX),
                                    GNX_MEMBER(CBoundImage, m_MaxY),  GNX_MEMBER(CBoundImage, m_Angle)};
  return {k, 6};
}

CAnyObject* CBoundImage::CreateInstance(bool array) {
  // The same array type that CGeoObject::AddBoundImage makes for its group of images.
  if (array) return new CArray<CBoundImage>;
  return new CBoundImage;
}

void CBoundImage::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20229;
}

GNX_MEMBER_TABLE(CLabel) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CLabel, m_Text),   GNX_MEMBER(CLabel, m_LRMinX), GNX_MEMBER(CLabel, m_LRMinY),
      GNX_MEMBER(CLabel, m_LRMaxX), GNX_MEMBER(CLabel, m_LRMaxY), GNX_MEMBER(CLabel, m_MinX),
      GNX_MEMBER(CLabel, m_MinY),   GNX_MEMBER(CLabel, m_MaxX),   GNX_MEMBER(CLabel, m_MaxY),
      GNX_MEMBER(CLabel, m_Angle)};
  // Both rectangles are listed, the m_LR one and the plain one, with four fields each; text and
  // angle bring the count to 10.
  return {k, 10};
}

CAnyObject* CLabel::CreateInstance(bool array) {
  if (array) return new CArray<CLabel>;
  return new CLabel;
}

// The code leads to CGeoObject::AddLabel, which, unlike the point additions, makes no overlap
// test.
void CLabel::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20224;
}

}  // namespace gnx
