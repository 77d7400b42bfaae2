// CGeoType: the abstract base of every geometry value of the geographic library
// (points, lines, areas, circles, labels, bound images, composites and the views that
// stand for another object's geometry).
//
// A geometry is a kernel value, so a record can hold one in a field of database type
// "geo"; GetGeoType finds it. The base fixes the virtual interface every kind shares,
// in slot order, and what the base does where a kind does not override: operations a
// kind must provide report "Abstract error <CGeoType::Op - undefined method>" at error
// type 3 (logged and raised, so the call does not return).
//
// Type codes are bits of a 32-bit code: 0x400 area (0x401 area circle, 0x410
// rectangle, 0x600 area with holes), 0x800 line (0x802 line circle), 0x1000 point,
// 0x2000 directed point, 0x4000 bound image, 0x8000 label; a composite answers the OR
// of its parts' codes with 0x100; views add 0x10000000. Dispatch compares
// GetType() & 0xffff.
//
// Computed coordinates are stored through gnx::ToCoord (gnxgraphics/coord.h): rounded half away
// from zero, then held at the TCoord limits, never wrapped.
//
// Drawing goes through the canvas of the graphics library only (geo/src/geotypes/
// canvas_access.h); nothing here calls the platform.
//
// Thread safety: none; a value belongs to its caller's thread.
#pragma once

#include <cstdint>

#include "gnx/domain.h"
#include "gnx/ptr.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CAnyCollection;
class CAnyProjection;
class CBitset;
class CCanvas;
class CGeoObject;
class CGeoTools;
class CRect;
class CString;
class CTextLabelPosition;

// Orientation of a closed contour: the sign of the sum over the closed ring of
// (x[i+1] y[i] - x[i] y[i+1]); 1 is the clockwise ring with y up.
enum TContDirectionType : int32_t { cdNegative = -1, cdNone = 0, cdPositive = 1 };

// How a selected geometry is marked by CheckSelf.
enum TCheckMode : int32_t { cmVertices = 0, cmFrame = 1, cmRedraw = 2 };

// The drawing parameters handed by pointer through every DoPaint, DoSign,
// DoSignByObject and CheckSelf (the pointer may be null). In memory only.
struct TDrawParams {
  CCanvas* m_Canvas = nullptr;                // the window canvas of progressive drawing
  CRect* m_Rect = nullptr;                    // the map rectangle drawn
  bool m_WholeMap = false;                    // the map's bounds lie inside m_Rect
  CGeoTools* m_Tools = nullptr;               // the drawing styles
  int32_t m_TypeMask = -1;                    // kinds drawn: GetType() & m_TypeMask != 0
  CAnyProjection* m_SrcProjection = nullptr;  // set: draw a copy converted to m_DstProjection
  CAnyProjection* m_DstProjection = nullptr;
  CBitset* m_PendingRecords = nullptr;        // the records not drawn yet in a layer pass
  int32_t m_OffsetX = 0;                      // added to the x bounds of a label (map units)
  int32_t m_OffsetY = 0;
  CTextLabelPosition* m_LabelPosition = nullptr;  // the automatic label placement
  TCheckMode m_CheckMode = cmRedraw;
  uint32_t m_CheckColor = 255;                // colour of the check pen (0x00BBGGRR)
  bool m_NoCheckCircle = false;               // no circle around small geometries
  bool m_XorCheck = false;                    // check marks drawn inverting
  bool m_UseScaleRange = true;                // restrict m_TypeMask to the tools in range
  bool m_KeepTools = false;                   // the supplied tools win over an object's own
};

class CGeoType : public CAnyDomain {
 public:
  // The relation found by IsIntersect (a null out-pointer is not written).
  enum TIntersect : int32_t {
    itNone = 0,     // no common point (exact test); false
    itApart = 1,    // certainly apart (quick test); false
    itCross = 2,    // the boundaries meet; true
    itInside = 3,   // this lies inside the argument; true
    itContain = 4,  // the argument lies inside this; true
  };

  // A part's place inside a composite; (-1, -1) is none.
  struct TIterator {
    int32_t m_Group = -1;
    int32_t m_Index = -1;
  };

  static constexpr int32_t kArea = 0x400;
  static constexpr int32_t kAreaCircle = 0x401;
  static constexpr int32_t kRectangle = 0x410;
  static constexpr int32_t kComplexArea = 0x600;
  static constexpr int32_t kLine = 0x800;
  static constexpr int32_t kLineCircle = 0x802;
  static constexpr int32_t kPoint = 0x1000;
  static constexpr int32_t kDirectedPoint = 0x2000;
  static constexpr int32_t kBoundImage = 0x4000;
  static constexpr int32_t kLabel = 0x8000;
  static constexpr int32_t kComposite = 0x100;

  CGeoType() = default;
  ~CGeoType() override = default;

  // --- kernel slots ---
  // The base part of every stored form is empty: both answer true untouched.
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  // The class's inscription only (no fall-back to the value's text).
  bool GetInscription(CString& text) override;
  // "GetMbr" (parameter 1: the address of a TRect) and "Draw" (parameter 1 the canvas,
  // 2 the TDrawParams); names compared case-sensitively; both answer handled.
  bool DoMessage(CMessage* message) override;
  double GetDoubleValue() override { return 0.0; }
  int64_t GetIntegerValue() override { return 0; }

  // --- geometry slots, in slot order ---
  // Both words -1.
  virtual void GetIterator(TIterator& it, CGeoType* part);
  virtual CAnyObject* StrictClone(CGeoType* target) { return Clone(target); }
  // Turns a general request (1, 2) into the class's message code; others stay.
  virtual void GenerateMessage(int32_t& request);
  virtual bool TopologyTest(int32_t level);
  // array false: a new default instance; true: a new empty persistent array of the
  // class. The base reports the abstract error.
  virtual CAnyObject* CreateInstance(bool array);
  // Appends this geometry to the collection; true.
  virtual bool ExtractPrimitives(CAnyCollection* collection);
  // False for null or another class; true for this; otherwise other's content is
  // copied into this (other->Clone(this)).
  virtual bool CopyContentFrom(CGeoType* other);
  virtual void Delete();
  virtual CGeoType* Delete(CGeoType* part, bool flag);
  virtual CGeoType* Simplify() { return this; }
  virtual CGeoType* Restruct(int32_t) { return this; }
  virtual CGeoType* Move(int32_t dx, int32_t dy);
  virtual CGeoType* Rotate(int32_t x, int32_t y, double angle);
  virtual CGeoType* Scale(int32_t x, int32_t y, double kx, double ky);
  virtual CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2);
  // Null with the silent notice 1014.
  virtual CGeoType* CreateBufferZone(int32_t width, int32_t accuracy);
  virtual CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance);
  // The TRect form, copied into rect when it answers true.
  virtual bool GetRedrawMbr(CRect& rect, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius);
  // GetMbr grown by the tools' extra width and, with withCheckRadius, by the check
  // radius; false (r as GetMbr left it) when there are no bounds.
  virtual bool GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius);
  virtual bool GetMbr(TRect& r) { (void)r; return false; }
  // The TRect form from a cleared rectangle, stored into rect only when true.
  virtual bool GetMbr(CRect& rect);
  virtual int32_t GetType() { return 0; }
  virtual double GetArea(CAnyProjection*) { return 0.0; }
  // The common first step of every kind's drawing: true when drawing is finished
  // (masked out, or drawn through a converted copy); false when the kind draws itself
  // (the tools' styles are in the canvas by then).
  virtual bool DoPaint(CCanvas* canvas, TDrawParams* params);
  virtual bool DoSign(CCanvas*, TDrawParams*) { return false; }
  // The label of the geometry: placed automatically when the tools' inscription tool
  // has style 1 and a label placement is given, else written into the bounds.
  virtual bool DoSignByObject(CCanvas* canvas, CString& text, TDrawParams* params);
  virtual void CheckSelf(CCanvas* canvas, TDrawParams* params);
  // The bare base (type code 0) raises "internal.gnx.CGeoType.<Op>"; a kind that does
  // not override answers false / null silently.
  virtual bool IsIntersect(CGeoType* other, TIntersect* kind);
  virtual CGeoType* Intersect(CGeoType* other);
  virtual CGeoType* Subtract(CGeoType* other);
  // Subtracts each part of the composite in turn; null as soon as nothing remains.
  virtual CGeoType* DoSubtract(CGeoObject* object);
  virtual CGeoType* Unite(CGeoType* other);
  // The base always raises "internal.gnx.ConvertToProjection.Subtract".
  virtual bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target);
  // result null, true.
  virtual bool Generalize(double tolerance, CPtr<CGeoType>& result);
  virtual bool IsAuxiliary() { return false; }
  virtual bool IsMultipart() { return false; }

  // --- shared routines ---
  // The geometry of a record: the object itself when its class is a CGeoType, else
  // the value of its first "geo" field, followed through records at most 16 deep;
  // null for anything else.
  static CGeoType* GetGeoType(CAnyObject* object);
  // RunMessage by code with this as the sender; an exception gives false.
  bool DoMessage(int32_t code, int64_t* result, int64_t p1, int64_t p2, int64_t p3, int64_t p4);
  // Inverts a square of 6 (big: 10) screen pixels about the map point; twice restores.
  static void CheckPoint(CCanvas* canvas, int32_t x, int32_t y, bool big);
  // Converts both corners between projections in place, then orders them.
  static void ConvertRectToProjection(TCoord& x1, TCoord& y1, TCoord& x2, TCoord& y2, CAnyProjection* from,
                                      CAnyProjection* to);
  // Union by gathering of first (which may be null) and other: the other when first
  // is null, first when other is, else both in one composite (simplified unless flags
  // is 0).
  static CGeoType* Combine(CGeoType* first, CGeoType* other, int32_t flags);

 protected:
  // The common first step of CheckSelf in mode 2: check pen, no fill, the raster
  // operation of m_XorCheck, and the circle around a small geometry. Always false.
  bool PrepareCheck(CCanvas* canvas, TDrawParams* params);
  // An XOR frame of the rectangle; drawing it twice removes it. The canvas's state is
  // restored.
  void DrawCheckFrame(CCanvas* canvas, const CRect& rect);
  void DrawCheckCircle(CCanvas* canvas, const TRect& r);
  // 20 screen pixels in map units when r is narrower and lower than 10 pixels, else 0.
  TCoord GetCheckRadius(CCanvas* canvas, const TRect& r);
  // Gathers a result piece: single first, then a composite of them all.
  static void AddToResult(CPtr<CGeoType>& single, CPtr<CGeoObject>& multi, CGeoType* piece);

  // The abstract error of an operation the class does not provide.
  void AbstractError(const char16_t* operation) const;
  // The guarded abstract error of the set operations (bare base only).
  void AbstractSetOperation(const char16_t* key);
};

}  // namespace gnx
