// What the area circle and the line circle share. Each holds a referenced circle and
// makes its contour from it when asked; they sit on different bases (a polygon and a
// polyline), so the shared operations are written once over the holder's type.
#pragma once

#include <typeinfo>

#include "gnx/stream.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/points.h"

namespace gnx {

template <class T>
struct TCircleShape {
  // The contour lives in the inherited vertex array, made on first request after every
  // change of the circle.
  static CPoints* GetPoints(T& self) {
    if (!self.m_CirclePoints) {
      self.m_Points.Clear();
      if (CCircle* c = self.GetCircle()) CPoly::FromCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), self.m_Points);
      self.m_CirclePoints = &self.m_Points;
    }
    return self.m_CirclePoints;
  }

  static CAnyObject* Clone(T& self, CAnyObject* target) {
    CCircle* c = self.GetCircle();
    if (target && typeid(*target) == typeid(self)) {
      auto* into = static_cast<T*>(target);
      if (into == &self) return into;
      if (c) {
        CCircle* t = into->m_Circle.Get();
        t->SetCenter(c->GetCenterX(), c->GetCenterY());
        // A radius below 1, which SetRadius refuses, is copied with a circle of its own.
        if (c->GetRadius() >= 1)
          t->SetRadius(c->GetRadius());
        else if (t->GetRadius() != c->GetRadius())
          into->m_Circle = new CCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius());
      }
      into->DropContour();
      return into;
    }
    return c ? new T(c->GetCenterX(), c->GetCenterY(), c->GetRadius()) : new T;
  }

  // The vertex array of the form stays empty: the contour is made from the circle.
  static bool ObjectToBuffer(T& self, CStream* stream) {
    if (!self.m_Circle.ObjectToBuffer(stream)) return false;
    if (!self.CGeoType::ObjectToBuffer(stream)) return false;
    CPoints empty(false);
    return empty.ObjectToBuffer(stream);
  }

  static uint32_t GetPreferredSize(T& self) {
    CPoints empty(false);
    return self.CGeoType::GetPreferredSize() + empty.GetPreferredSize() + 8;
  }

  // The reference and the whole vertex form must be there before anything changes.
  static bool ObjectFromBuffer(T& self, CStream* stream) {
    const uint32_t start = stream->GetPosition();
    uint32_t length = 0;
    bool whole = stream->GetRemaining() >= 8;
    if (whole) {
      stream->Seek(start + 8);
      whole = stream->ReadU32(length) && stream->GetRemaining() >= static_cast<uint64_t>(length) + 8;
    }
    stream->Seek(start);
    if (!whole) return false;
    if (!self.m_Circle.ObjectFromBuffer(stream)) return false;
    self.DropContour();
    const bool read = self.CPoly::ObjectFromBuffer(stream);
    self.m_Points.Clear();
    return read;
  }

  // --- transforms: the circle changes, the contour is made again ---

  static CGeoType* Move(T& self, int32_t dx, int32_t dy) {
    if (CCircle* c = self.GetCircle()) c->Move(dx, dy);
    self.DropContour();
    return &self;
  }

  static CGeoType* Rotate(T& self, TCoord cx, TCoord cy, double degrees) {
    if (CCircle* c = self.GetCircle()) c->Rotate(cx, cy, degrees);
    self.DropContour();
    return &self;
  }

  static CGeoType* Symmetric(T& self, TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
    if (CCircle* c = self.GetCircle()) c->Symmetric(x1, y1, x2, y2);
    self.DropContour();
    return &self;
  }

  static bool ConvertToProjection(T& self, CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
    CCircle* c = self.GetCircle();
    if (!c) return true;
    if (target && typeid(*target) == typeid(self)) {
      auto* into = static_cast<T*>(target);
      c->ConvertToProjection(from, to, into->m_Circle.Get());
      into->DropContour();
      return true;
    }
    c->ConvertToProjection(from, to, nullptr);
    self.DropContour();
    return true;
  }
};

}  // namespace gnx
