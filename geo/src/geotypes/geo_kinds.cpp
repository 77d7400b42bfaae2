// The kinds whose operations land with their own steps: construction, type codes,
// message codes, new instances and the member tables the registry checks.
#include <cmath>

#include "gnx/area_circle.h"
#include "gnx/array.h"
#include "gnx/bound_image.h"
#include "gnx/circle.h"
#include "gnx/complex_area.h"
#include "gnx/directed_point.h"
#include "gnx/geo_object.h"
#include "gnx/label.h"
#include "gnx/line_circle.h"
#include "gnx/polyline.h"

namespace gnx {

GNX_MEMBER_TABLE(CCircle) {
  static const TMemberOffset k[] = {GNX_MEMBER(CCircle, m_CenterX), GNX_MEMBER(CCircle, m_CenterY),
                                    GNX_MEMBER(CCircle, m_Radius)};
  return {k, 3};
}

CAnyObject* CCircle::CreateInstance(bool array) {
  if (array) return new CArray<CCircle>;
  return new CCircle;
}

int32_t CCircle::GetOptimalAccuracy(int32_t max, int32_t radius) {
  if (max == 0) return 1;
  // One point for every 3 map units of a quarter arc, at most 300.
  constexpr double kHalfPi = 1.5707963267948966;
  double n = std::trunc(kHalfPi * radius / 3) + 1;
  if (n > 300) n = 300;
  const int32_t steps = static_cast<int32_t>(n);
  return steps < max ? steps : max;
}

CAnyObject* CPolyline::CreateInstance(bool array) {
  if (array) return new CArray<CPolyline>;
  return new CPolyline;
}

void CPolyline::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20220;
  else if (request == 2) request = 20221;
}

GNX_MEMBER_TABLE(CAreaCircle) {
  static const TMemberOffset k[] = {GNX_MEMBER(CAreaCircle, m_Circle),
                                    GNX_MEMBER_OTHER_SIZE(CAreaCircle, m_CirclePoints)};
  return {k, 2};
}

CAnyObject* CAreaCircle::CreateInstance(bool array) {
  if (array) return new CArray<CAreaCircle>;
  return new CAreaCircle;
}

GNX_MEMBER_TABLE(CLineCircle) {
  static const TMemberOffset k[] = {GNX_MEMBER(CLineCircle, m_Circle),
                                    GNX_MEMBER_OTHER_SIZE(CLineCircle, m_CirclePoints)};
  return {k, 2};
}

CAnyObject* CLineCircle::CreateInstance(bool array) {
  if (array) return new CArray<CLineCircle>;
  return new CLineCircle;
}

GNX_MEMBER_TABLE(CComplexArea) {
  static const TMemberOffset k[] = {GNX_MEMBER(CComplexArea, m_Polygons)};
  return {k, 1};
}

CAnyObject* CComplexArea::CreateInstance(bool array) {
  if (array) return new CArray<CComplexArea>;
  return new CComplexArea;
}

void CComplexArea::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20216;
  else if (request == 2) request = 20217;
}

GNX_MEMBER_TABLE(CDirectedPoint) {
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
  return {k, 10};
}

CAnyObject* CLabel::CreateInstance(bool array) {
  if (array) return new CArray<CLabel>;
  return new CLabel;
}

void CLabel::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20224;
}

GNX_MEMBER_TABLE(CGeoObject) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGeoObject, m_Groups),    GNX_MEMBER(CGeoObject, m_CustomTools),
                                    GNX_MEMBER(CGeoObject, m_GroupsSet), GNX_MEMBER(CGeoObject, m_TestLevel),
                                    GNX_MEMBER(CGeoObject, m_State)};
  return {k, 5};
}

CAnyObject* CGeoObject::CreateInstance(bool array) {
  if (array) return new CArray<CGeoObject>;
  return new CGeoObject;
}

void CGeoObject::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20227;
}

bool CGeoObject::Add(CGeoType*, int32_t) { return false; }

}  // namespace gnx

namespace gnx {

bool CPolyline::TopologyTest(int32_t flags) {
  if (flags & 0x10) DropDuplicatedPoints();
  if (flags & 0x01) return SelfIntersectionTest();
  return true;
}

bool CPolyline::SelfIntersectionTest() {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  if (n < 2) {
    RunError(static_cast<TErrorType>(5), u"Error - too few points in line. <CPolyline::SelfIntersectionTest> ", this);
    return false;
  }
  const TPoint* p = points->GetPoints();
  for (uint32_t i = 0; i + 1 < n; ++i) {
    for (uint32_t j = i + 1; j + 1 < n; ++j) {
      int32_t code = 0;
      const int32_t r = LineInters(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[j].x, p[j].y, p[j + 1].x, p[j + 1].y,
                                   nullptr, nullptr, nullptr, &code);
      if (r == 1 && code != 8) {
        RunError(static_cast<TErrorType>(5), u"Error - line selftouch. <CPolyline::SelfIntersectionTest>", this);
        return false;
      }
    }
  }
  return true;
}

}  // namespace gnx
