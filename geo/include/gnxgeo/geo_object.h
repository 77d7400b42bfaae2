// CGeoObject: the composite geometry (type code: the OR of its parts' codes with
// 0x100): primitives held by reference in groups, one group per kind (areas: polygons,
// area circles and areas with holes; lines: polylines and line circles; points;
// directed points; bound images; labels), groups in creation order and primitives in
// the order of their addition. The kind of a group is its first primitive's; an empty
// group is ignored. Adding stores the caller's object itself, not a copy.
//
// Areas added with the unite bit 0x40 rebuild the area group: every contour goes into
// a containment tree, then outer contours become areas with their holes, and contours
// inside holes become islands.
//
// Stored form, 12 bytes: the 8-byte reference to the group list, then u32
// m_GroupsSet. The group list, every group and every primitive are objects of their
// own. A value read back has no custom tools and m_State 0; a form cut short answers
// false with the composite unchanged.
//
// Editing messages 20202-20230 take their parameters as whole 64-bit pointers; an
// adding message answers the added primitive as its result, 0 when it was refused or
// the parameter is not of the message's kind.
//
// Thread safety: none.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/reference.h"
#include "gnxgeo/geo_type.h"

namespace gnx {

class CBitmap;

class CAreaCircle;
class CBoundImage;
class CComplexArea;
class CDirectedPoint;
class CGeoPoint;
class CGeoTools;
class CLabel;
class CLineCircle;
class CPoints;
class CPolygon;
class CPolyline;

class CGeoObject : public CGeoType {
 public:
  // The unite bit of the Add family.
  static constexpr int32_t kMerge = 0x40;
  // The group kinds FindGroup is asked for.
  static constexpr int32_t kAreaGroup = 0x600;
  static constexpr int32_t kLineGroup = 0x800;

  CGeoObject() = default;
  ~CGeoObject() override = default;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CGeoType::GetPreferredSize() + 12; }
  // The numeric editing messages (see the implementation); the rest to the base.
  bool DoMessage(CMessage* message) override;
  using CGeoType::DoMessage;

  // A deep copy into a composite target (cleared first) or a new composite; empty
  // groups are not copied.
  CAnyObject* Clone(CAnyObject* target) override;

  // --- geometry slots ---
  void GetIterator(TIterator& it, CGeoType* part) override;
  // The coordinates into a composite of the same shape (as a Clone of this has); null,
  // nothing written, for any other target.
  CAnyObject* StrictClone(CGeoType* target) override;
  CAnyObject* CreateInstance(bool array) override;
  void GenerateMessage(int32_t& request) override;
  bool TopologyTest(int32_t level) override;
  bool ExtractPrimitives(CAnyCollection* collection) override;
  // Shares the other composite's groups.
  bool CopyContentFrom(CGeoType* other) override;
  void Delete() override {}
  // Removes the primitive (each primitive of a composite, or an area with holes or its
  // contours); with restruct answers Restruct(0x40).
  CGeoType* Delete(CGeoType* part, bool restruct) override;
  // The area group rebuilt, then Simplify; null when the rebuild is refused.
  CGeoType* Restruct(int32_t level) override;
  // The transforms reach every primitive in group order; bit 0 of m_State is set while
  // they run and clear on every way out.
  CGeoType* Move(int32_t dx, int32_t dy) override;
  CGeoType* Rotate(int32_t x, int32_t y, double angle) override;
  CGeoType* Scale(int32_t x, int32_t y, double kx, double ky) override;
  CGeoType* Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) override;
  // The nearest primitive hit (ties: the first in group order).
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) override;
  bool GetMbr(TRect& r) override;
  bool GetMbr(CRect& rect) override;
  int32_t GetType() override { return m_GroupsSet | kComposite; }
  // The areas of the area group.
  double GetArea(CAnyProjection* projection) override;
  // Every primitive; with custom tools, every primitive with them.
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override;
  void CheckSelf(CCanvas* canvas, TDrawParams* params) override;
  // True with the kind of the first primitive that meets other.
  bool IsIntersect(CGeoType* other, TIntersect* kind) override;
  CGeoType* Intersect(CGeoType* other) override;
  CGeoType* Subtract(CGeoType* other) override;
  // Kind by kind: areas merged where they meet, lines cut where the other's lines run
  // over them, points and directed points once per position; other kinds are left
  // out. Composites whose rectangles lie apart are gathered, primitives shared.
  CGeoType* Unite(CGeoType* other) override;
  // The union of the primitives' zones (labels left out); null for width 0.
  CGeoType* CreateBufferZone(int32_t width, int32_t accuracy) override;
  CGeoType* DoCreateBufferZone(int32_t, int32_t) { return nullptr; }
  // In place, or into a composite target (cleared first) with one new primitive of the
  // same class per primitive.
  bool ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) override;
  // Lines and areas simplified (a primitive that cannot be is kept as it is), the other
  // groups shared; retried at a lower tolerance until the result passes
  // TopologyTest(8).
  bool Generalize(double tolerance, CPtr<CGeoType>& result) override;
  bool IsMultipart() override { return true; }

  // --- added slots ---
  virtual CGeoType* Rotate(TCoord x, TCoord y, double angle);
  virtual CGeoType* Scale(TCoord x, TCoord y, double kx, double ky);

  // --- queries ---
  // The next primitive hit after the given one, else the nearest.
  CGeoType* Identify(TCoord x, TCoord y, int32_t tolerance, CGeoType* after, double* distance);
  // The lengths of the line group.
  double GetLength();
  CGeoType* DoIntersectPrimitive(CGeoType* other);
  CGeoType* DoSubtractPrimitive(CGeoType* other);
  // The simplest value standing for this one, nothing changed.
  CGeoType* GetPacked();
  // The block iterator: the primitives in group order, empty groups passed over.
  CGeoType* FindFirstBlock(TIterator& it);
  CGeoType* FindNextBlock(TIterator& it);
  CGeoType* FindPrevBlock(TIterator& it);
  CGeoType* FindLastBlock(TIterator& it);
  // Removes empty groups; null without primitives, the primitive itself when there is
  // exactly one, else this.
  CGeoType* Simplify() override;

  // --- groups ---
  // The group list, or null while it was never made.
  CAnyArray* GetGroups() { return m_Groups.IsExist() ? m_Groups.Get() : nullptr; }
  // The first non-empty group whose first primitive's type code shares a bit with
  // kind; with create, a new empty group appended at the end when there is none.
  CAnyArray* FindGroup(int32_t kind, bool create);
  // m_GroupsSet from the first primitives of the non-empty groups.
  void DefineGroupsSet();
  // No group list any more; m_GroupsSet and the custom tools stay.
  void Clear();
  bool IsEmpty();

  // --- additions (false / null: refused, nothing changed but what the area rebuild
  // says) ---
  // By the primitive's type code; rectangles and bound images answer false.
  bool Add(CGeoType* primitive, int32_t mode);
  bool AddPolygon(CPolygon* polygon, int32_t mode);
  CPolygon* AddPolygon(CPoints* points, int32_t mode);
  CAreaCircle* AddAreaCircle(TCoord x, TCoord y, int32_t radius, int32_t mode);
  bool AddComplexArea(CComplexArea* area, int32_t mode);
  bool AddPolyline(CPolyline* line, int32_t mode);
  CPolyline* AddPolyline(CPoints* points, int32_t mode);
  CLineCircle* AddLineCircle(TCoord x, TCoord y, int32_t radius, int32_t mode);
  bool AddPoint(CGeoPoint* point, int32_t mode);
  CGeoPoint* AddPoint(TCoord x, TCoord y, int32_t mode);
  bool AddDirectedPoint(CDirectedPoint* point, int32_t mode);
  // A new directed point of these arguments, added; null when refused.
  CDirectedPoint* AddDirectedPoint(TCoord x, TCoord y, CGeoObject* icon, double direction, double scaleRatio,
                                   TCoord pivotX, TCoord pivotY, int32_t mode);
  bool AddLabel(CLabel* label);
  // A new label from the corners of a turned rectangle, or from its rectangle and
  // angle (degrees), added; never null.
  CLabel* AddLabel(CString* text, CPoints* corners);
  CLabel* AddLabel(CString* text, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, int32_t angle);
  void AddBoundImage(CBoundImage* image);
  // A new bound image, added; never null.
  CBoundImage* AddBoundImage(CBitmap* bitmap, CPoints* corners);
  CBoundImage* AddBoundImage(CBitmap* bitmap, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, double angle);
  // Adds an area (or, with null, none) and rebuilds the area group into outer
  // contours, holes and islands. A contour crossing another refuses the addition when
  // mode has 0x1, 0x2 or 0x8.
  bool AddArea(CGeoType* area, int32_t mode);
  // Adds another composite's primitives, group by group: the same objects into the
  // group of their kind, or with the unite bit through Add (refusals ignored). True.
  bool Combine(CGeoType* primitive, int32_t mode);
  using CGeoType::Combine;

  // Joins in place the plain lines whose ends meet, each with the later ones, in one pass.
  static void UniteLinesByEnds(CAnyArray* lines);
  // A primitive of this composite meets one of other (areas, lines, points and
  // directed points are tested).
  bool DoIsIntersect(CGeoObject* other);
  // Every primitive of other lies within one primitive of this composite.
  bool IsInside(CGeoObject* other);

  // --- member tests ---
  // With flags bit 8: false (silent 1204) when a point of the point group other than
  // except has the same coordinates.
  bool TestPoint(CGeoPoint* point, int32_t flags, CGeoType* except);
  // The same over the directed-point group.
  bool TestDirPoint(CDirectedPoint* point, int32_t flags, CGeoType* except);
  // Compare with the areas / lines; a meeting is reported at the internal level only.
  void TestPolygon(CPolygon* polygon, int32_t flags, CGeoType* except);
  void TestPolyline(CPolyline* line, int32_t flags, CGeoType* except);

 private:
  // One contour of the containment tree: its index in the contour list, its id
  // (position + 1), the id of the node directly containing it (0 top level, -1 used).
  struct TContNode {
    int32_t m_Contour;
    int32_t m_Id;
    int32_t m_Parent;
  };
  class CContours;

  // The lines minus every line of the cutters, as new lines; result untouched when
  // nothing is left.
  static void SubtractLines(CAnyArray* lines, CAnyArray* cutters, CPtr<CArray<CPolyline>>& result);

  // The group list, made on first use.
  CAnyArray* Groups() { return m_Groups.Get(); }
  bool IsAreaGroupKind(CGeoType* area) const;
  // Removes primitive from the group of kind (the group itself when it holds only
  // that primitive); false when it is not there.
  bool RemoveFromGroup(CGeoType* primitive, int32_t kind);
  void ExtractContours(CGeoType* area, CContours& list);
  bool BuildContMbrTree(CMemoryBuffer<TContNode>& nodes, int32_t count, int32_t parent, CContours& list,
                        int32_t contour, int32_t* newCount);
  bool BuildContTreeGener(CMemoryBuffer<TContNode>& nodes, int32_t count, int32_t parent, CContours& list,
                          int32_t contour);
  bool PlaceContour(CMemoryBuffer<TContNode>& nodes, int32_t count, int32_t parent, CContours& list,
                    int32_t contour, bool withBounds);
  void BuildComplexAreas(CMemoryBuffer<TContNode>& nodes, CContours& list);

 protected:
  CRef<CAnyArray> m_Groups;
  CRef<CGeoTools> m_CustomTools;
  int32_t m_GroupsSet = kComposite;
  // Described in the class's fields, but neither stored nor read by any operation.
  int32_t m_TestLevel = 0;
  // Bit 0: a transform runs; the editing messages 20201-20218 then do nothing.
  int32_t m_State = 0;

 private:
  GNX_MEMBERS(CGeoObject);
};

}  // namespace gnx
