/*
 * Keeps a composite geometry as an array of groups, where the first primitive of a group decides
 * what the group holds, and m_GroupsSet collects the type bits of what was added. An addition
 * tests the primitive if the mode asks for it, finds or makes the group and appends. With kMerge
 * an area goes through AddArea instead, which breaks the area group into contours, sorts them into
 * a containment tree and writes the group anew as single contours and complex areas. DoMessage
 * offers additions, tests and removals by message code, with primitives passed as addresses in the
 * parameters.
 */
#include "gnxgeo/geo_object.h"

#include <vector>

#include "gnxgeo/area_circle.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/line_circle.h"
#include "gnx/client.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/label.h"
#include "gnx/memory_buffer.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"
#include "gnx/stream.h"

namespace gnx {

// The contours of an area rebuild, held while the area group is emptied and refilled.
class CGeoObject::CContours {
 public:
  void Append(CGeoType* contour) { m_List.emplace_back(contour); }
  CGeoType* At(int32_t i) const { return const_cast<CPtr<CGeoType>&>(m_List[static_cast<size_t>(i)]).Get(); }
  int32_t Count() const { return static_cast<int32_t>(m_List.size()); }

 private:
  // Held by CPtr rather than by plain pointer, because BuildComplexAreas clears the group the
  // contours came from before it appends them again.
  std::vector<CPtr<CGeoType>> m_List;
};

namespace {

// Codes handed to CClient::RaiseException. The methods that raise them return false right
// afterwards, so the caller learns of the refusal from the result as well.
constexpr int32_t kNotifyPointsOverlap = 1204;
constexpr int32_t kNotifyContoursCross = 1203;

// The cast is unchecked, so the array passed in must hold geometries.
CGeoType* PrimitiveAt(CAnyArray* group, uint32_t i) { return static_cast<CGeoType*>(group->DoGetInstance(i)); }

// Gives null for a missing group as well as for an empty one, which lets the group walks treat
// both alike.
CGeoType* FirstOf(CAnyArray* group) {
  return group && group->GetCount() > 0 ? PrimitiveAt(group, 0) : nullptr;
}

// Keeps the low 16 bits of the type. Null gives 0, so DoMessage can classify a parameter before it
// knows whether there is one.
int32_t KindOf(CGeoType* value) { return value ? value->GetType() & 0xffff : 0; }

// The whole 64-bit parameter as the geometry it points to.
CGeoType* GeometryParam(int64_t param) { return reinterpret_cast<CGeoType*>(static_cast<uintptr_t>(param)); }

// The reverse of GeometryParam. Going through uintptr_t keeps a 32-bit address from being
// sign-extended into the 64-bit result.
int64_t AsResult(CGeoType* value) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(value)); }

}  // namespace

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

// --- storage ---

bool CGeoObject::ObjectToBuffer(CStream* stream) {
  // The order groups, set, base data is the stored form; ObjectFromBuffer reads in the same order,
  // so a change here needs the same change there.
  if (!m_Groups.ObjectToBuffer(stream)) return false;
  stream->WriteI32(m_GroupsSet);
  return CGeoType::ObjectToBuffer(stream);
}

bool CGeoObject::ObjectFromBuffer(CStream* stream) {
  // Checked first, so that a cut form leaves the reference as it was.
  if (stream->GetRemaining() < 12) return false;
  if (!m_Groups.ObjectFromBuffer(stream)) return false;
  int32_t set = 0;
  if (!stream->ReadI32(set)) return false;
  m_GroupsSet = set;
  // Custom tools and state are not part of the stored form, so whatever the object had before the
  // load is dropped.
  m_CustomTools = nullptr;
  m_State = 0;
  return CGeoType::ObjectFromBuffer(stream);
}

// --- groups ---

CAnyArray* CGeoObject::FindGroup(int32_t kind, bool create) {
  // A group has no kind of its own: it is recognised by any type bit its first primitive shares
  // with the mask, so kAreaGroup can match several area kinds. An empty group is therefore never
  // found, even one just created here; the caller has to append to the returned group before
  // searching again.
  CAnyArray* groups = Groups();
  for (uint32_t g = 0; g < groups->GetCount(); ++g) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    CGeoType* first = FirstOf(group);
    if (first && (first->GetType() & kind) != 0) return group;
  }
  if (!create) return nullptr;
  auto* group = new CArray<CGeoType>;
  groups->DoAppend(group);
  return group;
}

// Recounts the bits from the first primitive of each group. The additions only set bits, so this
// recount is what drops the bits of groups that are gone. Without groups the set becomes 0.
void CGeoObject::DefineGroupsSet() {
  CModificator guard(this);
  m_GroupsSet = 0;
  if (!m_Groups.IsExist()) return;
  CAnyArray* groups = m_Groups.Get();
  for (uint32_t g = 0; g < groups->GetCount(); ++g)
    if (CGeoType* first = FirstOf(static_cast<CAnyArray*>(groups->DoGetInstance(g)))) m_GroupsSet |= first->GetType();
}

void CGeoObject::Clear() { m_Groups = nullptr; }

// Groups without a first primitive do not count, so an object that has group arrays but nothing in
// them is still empty.
bool CGeoObject::IsEmpty() {
  if (!m_Groups.IsExist()) return true;
  CAnyArray* groups = m_Groups.Get();
  for (uint32_t g = 0; g < groups->GetCount(); ++g)
    if (FirstOf(static_cast<CAnyArray*>(groups->DoGetInstance(g)))) return false;
  return true;
}

// Returns null when nothing is held, the primitive itself when there is exactly one, and this
// object otherwise. It also changes the object, since empty groups met on the way are deleted. For
// groups [], [a] the first is deleted, [a] moves to index 0 and a is returned; for [a, b] or [a],
// [b] the answer is this object.
CGeoType* CGeoObject::Simplify() {
  if (!m_Groups.IsExist()) return nullptr;
  CAnyArray* groups = m_Groups.Get();
  CGeoType* single = nullptr;
  bool noted = false;
  for (uint32_t g = 0; g < groups->GetCount();) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    const uint32_t count = group ? group->GetCount() : 0;
    if (count == 0) {
      // Empty groups go; the walk goes on with the group that takes the place.
      groups->DoDelete(g);
      continue;
    }
    // Either a second primitive in this group or one noted in an earlier group rules out a single
    // result. The walk stops here, so empty groups further on stay.
    if (count > 1 || noted) return this;
    noted = true;
    single = PrimitiveAt(group, 0);
    ++g;
  }
  return single;
}

// --- additions ---

bool CGeoObject::Add(CGeoType* primitive, int32_t mode) {
  if (!primitive) return false;
  const int32_t type = primitive->GetType();
  // Composites are recognised by a type bit and handled before the switch, which compares the
  // exact kind. Kinds without a case are refused; bound images come in through AddBoundImage
  // instead.
  if (type & kComposite) return Combine(primitive, mode);
  switch (type & 0xffff) {
    case kArea:
    case kAreaCircle:
      return AddPolygon(static_cast<CPolygon*>(primitive), mode);
    case kComplexArea:
      return AddComplexArea(static_cast<CComplexArea*>(primitive), mode);
    case kLine:
    case kLineCircle:
      return AddPolyline(static_cast<CPolyline*>(primitive), mode);
    case kPoint:
      return AddPoint(static_cast<CGeoPoint*>(primitive), mode);
    case kDirectedPoint:
      return AddDirectedPoint(static_cast<CDirectedPoint*>(primitive), mode);
    case kLabel:
      return AddLabel(static_cast<CLabel*>(primitive));
    default:
      return false;
  }
}

bool CGeoObject::AddPolygon(CPolygon* polygon, int32_t mode) {
  if (!polygon) return false;
  // Three ways in: kMerge hands the polygon to the area rebuild, another nonzero mode demands a
  // passed topology test before a plain append, and 0 appends untested. The guard is opened only
  // after the refusals, so a refused polygon changes nothing.
  if (mode & kMerge) return AddArea(polygon, mode);
  if (mode != 0 && !polygon->TopologyTest(mode)) return false;
  CModificator guard(this);
  FindGroup(kAreaGroup, true)->DoAppend(polygon);
  m_GroupsSet |= polygon->GetType();
  return true;
}

CPolygon* CGeoObject::AddPolygon(CPoints* points, int32_t mode) {
  CPtr<CPolygon> polygon(new CPolygon);
  if (points) polygon->SetPoints(points);
  // The local CPtr lets go on return, so the pointer handed back relies on the area group holding
  // the polygon. A refused polygon is answered with null. The other additions that build their own
  // primitive follow the same pattern.
  return AddPolygon(polygon.Get(), mode) ? polygon.Get() : nullptr;
}

CAreaCircle* CGeoObject::AddAreaCircle(TCoord x, TCoord y, int32_t radius, int32_t mode) {
  CPtr<CAreaCircle> circle(new CAreaCircle(x, y, radius));
  return AddPolygon(circle.Get(), mode) ? circle.Get() : nullptr;
}

bool CGeoObject::AddComplexArea(CComplexArea* area, int32_t mode) {
  if (!area) return false;
  if (mode & kMerge) {
    // The contours are redistributed by the rebuild; the area object is not kept.
    CAnyArray* contours = area->GetPolygons();
    // Stops at the first contour refused, without undoing earlier ones: if the second of three
    // fails, the first stays in the group and the third is not tried.
    for (uint32_t i = 0; i < contours->GetCount(); ++i)
      if (!AddArea(PrimitiveAt(contours, i), mode)) return false;
    return true;
  }
  if (mode != 0 && !area->TopologyTest(mode)) return false;
  CModificator guard(this);
  FindGroup(kAreaGroup, true)->DoAppend(area);
  m_GroupsSet |= area->GetType();
  return true;
}

bool CGeoObject::AddPolyline(CPolyline* line, int32_t mode) {
  if (!line) return false;
  if (mode != 0 && !line->TopologyTest(mode)) return false;
  CModificator guard(this);
  FindGroup(kLineGroup, true)->DoAppend(line);
  m_GroupsSet |= line->GetType();
  return true;
}

CPolyline* CGeoObject::AddPolyline(CPoints* points, int32_t mode) {
  CPtr<CPolyline> line(new CPolyline);
  if (points) line->SetPoints(points);
  return AddPolyline(line.Get(), mode) ? line.Get() : nullptr;
}

CLineCircle* CGeoObject::AddLineCircle(TCoord x, TCoord y, int32_t radius, int32_t mode) {
  CPtr<CLineCircle> circle(new CLineCircle(x, y, radius));
  return AddPolyline(circle.Get(), mode) ? circle.Get() : nullptr;
}

bool CGeoObject::AddPoint(CGeoPoint* point, int32_t mode) {
  if (!point) return false;
  // Whatever bits the mode has, the test is asked for with 8, because TestPoint accepts everything
  // when that bit is missing. No exception is passed, since the new point is not in the group yet.
  if (mode != 0 && !TestPoint(point, 8, nullptr)) return false;
  CModificator guard(this);
  FindGroup(kPoint, true)->DoAppend(point);
  m_GroupsSet |= point->GetType();
  return true;
}

CGeoPoint* CGeoObject::AddPoint(TCoord x, TCoord y, int32_t mode) {
  CPtr<CGeoPoint> point(new CGeoPoint(x, y));
  return AddPoint(point.Get(), mode) ? point.Get() : nullptr;
}

bool CGeoObject::AddDirectedPoint(CDirectedPoint* point, int32_t mode) {
  if (!point) return false;
  if (mode != 0 && !TestDirPoint(point, 8, nullptr)) return false;
  CModificator guard(this);
  FindGroup(kDirectedPoint, true)->DoAppend(point);
  m_GroupsSet |= point->GetType();
  return true;
}

bool CGeoObject::AddLabel(CLabel* label) {
  if (!label) return false;
  CModificator guard(this);
  FindGroup(kLabel, true)->DoAppend(label);
  m_GroupsSet |= kLabel;
  return true;
}

CDirectedPoint* CGeoObject::AddDirectedPoint(TCoord x, TCoord y, CGeoObject* icon, double direction,
                                             double scaleRatio, TCoord pivotX, TCoord pivotY, int32_t mode) {
  CPtr<CDirectedPoint> point(new CDirectedPoint(x, y, icon, direction, scaleRatio, pivotX, pivotY));
  return AddDirectedPoint(point.Get(), mode) ? point.Get() : nullptr;
}

CLabel* CGeoObject::AddLabel(CString* text, CPoints* corners) {
  CPtr<CLabel> label(new CLabel);
  label->Create(text, corners);
  // The result is not checked: AddLabel refuses only null, and the label was made just above.
  AddLabel(label.Get());
  return label.Get();
}

CLabel* CGeoObject::AddLabel(CString* text, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, int32_t angle) {
  CPtr<CLabel> label(new CLabel);
  label->Create(text, minX, minY, maxX, maxY, static_cast<double>(angle));
  AddLabel(label.Get());
  return label.Get();
}

CBoundImage* CGeoObject::AddBoundImage(CBitmap* bitmap, CPoints* corners) {
  CPtr<CBoundImage> image(new CBoundImage);
  image->Create(bitmap, corners);
  AddBoundImage(image.Get());
  return image.Get();
}

CBoundImage* CGeoObject::AddBoundImage(CBitmap* bitmap, TCoord minX, TCoord minY, TCoord maxX, TCoord maxY,
                                       double angle) {
  CPtr<CBoundImage> image(new CBoundImage);
  image->Create(bitmap, minX, minY, maxX, maxY, angle);
  AddBoundImage(image.Get());
  return image.Get();
}

void CGeoObject::AddBoundImage(CBoundImage* image) {
  if (!image) return;
  CModificator guard(this);
  // Searched without creating, because FindGroup would make a CArray<CGeoType>, while images get
  // an array of their own type.
  CAnyArray* group = FindGroup(kBoundImage, false);
  if (!group) {
    group = new CArray<CBoundImage>;
    Groups()->DoAppend(group);
  }
  group->DoAppend(image);
  m_GroupsSet |= kBoundImage;
}

// --- member tests ---

bool CGeoObject::TestPoint(CGeoPoint* point, int32_t flags, CGeoType* except) {
  if (!(flags & 8) || !point) return true;
  CAnyArray* group = FindGroup(kPoint, false);
  if (!group) return true;
  for (uint32_t i = 0; i < group->GetCount(); ++i) {
    auto* other = static_cast<CGeoPoint*>(PrimitiveAt(group, i));
    if (!other || other == except) continue;
    if (other->GetX() == point->GetX() && other->GetY() == point->GetY()) {
      CClient::RaiseException(this, static_cast<uint32_t>(kNotifyPointsOverlap),
                              u"notify.CGeoObject::TestPoint - points overlapping error.");
      return false;
    }
  }
  return true;
}

// Works as TestPoint does, but on the group of directed points. Only the position from GetPoint
// counts: two points at one place overlap even if their directions differ.
bool CGeoObject::TestDirPoint(CDirectedPoint* point, int32_t flags, CGeoType* except) {
  if (!(flags & 8) || !point) return true;
  CAnyArray* group = FindGroup(kDirectedPoint, false);
  if (!group) return true;
  TCoord x = 0, y = 0;
  point->GetPoint(x, y);
  for (uint32_t i = 0; i < group->GetCount(); ++i) {
    auto* other = static_cast<CDirectedPoint*>(PrimitiveAt(group, i));
    if (!other || other == except) continue;
    TCoord ox = 0, oy = 0;
    other->GetPoint(ox, oy);
    if (ox == x && oy == y) {
      CClient::RaiseException(this, static_cast<uint32_t>(kNotifyPointsOverlap),
                              u"notify.CGeoObject::TestDirPoint - points overlapping error.");
      return false;
    }
  }
  return true;
}

// Has no result; crossings are reported through RunError alone. Complex areas are split into
// contours first, so the polygon is tested against each outline and hole separately.
void CGeoObject::TestPolygon(CPolygon* polygon, int32_t flags, CGeoType* except) {
  if (!(flags & 8) || !polygon) return;
  CAnyArray* group = FindGroup(kAreaGroup, false);
  if (!group) return;
  for (uint32_t i = 0; i < group->GetCount(); ++i) {
    CGeoType* area = PrimitiveAt(group, i);
    if (!area || area == except) continue;
    CContours contours;
    ExtractContours(area, contours);
    for (int32_t c = 0; c < contours.Count(); ++c)
      if (polygon->IsIntersect(contours.At(c), nullptr))
        RunError(static_cast<TErrorType>(5), u"Error - polygons intersection. <CGeoObject::TestPolygon>", this);
  }
}

void CGeoObject::TestPolyline(CPolyline* line, int32_t flags, CGeoType* except) {
  if (!(flags & 8) || !line) return;
  CAnyArray* group = FindGroup(kLineGroup, false);
  if (!group) return;
  for (uint32_t i = 0; i < group->GetCount(); ++i) {
    CGeoType* other = PrimitiveAt(group, i);
    if (!other || other == except) continue;
    if (line->IsIntersect(other, nullptr))
      RunError(static_cast<TErrorType>(5), u"Error - polylines intersection. <CGeoObject::TestPolyline>", this);
  }
}

// --- area rebuild ---

bool CGeoObject::IsAreaGroupKind(CGeoType* area) const {
  const int32_t kind = KindOf(area);
  return kind == kArea || kind == kAreaCircle || kind == kComplexArea;
}

// Flattens an area into the list: a complex area with one outline and two holes adds three
// entries, any other area adds itself. Which contour was a hole is not recorded; the rebuild works
// it out again from containment.
void CGeoObject::ExtractContours(CGeoType* area, CContours& list) {
  if (!area) return;
  // Compared with the whole mask, so a type that shares only some bits with kComplexArea is not
  // cast to it.
  if ((area->GetType() & kComplexArea) == kComplexArea) {
    CAnyArray* polygons = static_cast<CComplexArea*>(area)->GetPolygons();
    for (uint32_t i = 0; i < polygons->GetCount(); ++i)
      if (CGeoType* contour = PrimitiveAt(polygons, i)) list.Append(contour);
    return;
  }
  list.Append(area);
}

// Rebuilds the area group with the new area in it; a null area just rebuilds what is there.
// Existing contours and the new one go into one list, each is placed in a tree of nodes, and
// BuildComplexAreas turns the tree back into areas.
bool CGeoObject::AddArea(CGeoType* area, int32_t mode) {
  CAnyArray* group = FindGroup(kAreaGroup, true);
  // kMerge only selects the rebuild and is no topology check, so it is taken out; a mode of kMerge
  // alone skips the test.
  const int32_t tested = mode & ~kMerge;
  if (tested != 0 && area && !area->TopologyTest(tested)) return false;
  if (area && (m_GroupsSet & area->GetType()) != area->GetType()) {
    CModificator guard(this);
    m_GroupsSet |= area->GetType();
  }
  // With nothing to nest it in, the first area is stored as it is, and a complex area keeps its
  // object.
  if (group->GetCount() == 0 && area) {
    group->DoAppend(area);
    return true;
  }
  CContours list;
  for (uint32_t i = 0; i < group->GetCount(); ++i) ExtractContours(PrimitiveAt(group, i), list);
  // Appended last, so that index n - 1 is the new area, the one the loop below places without the
  // bounds filter.
  if (area) list.Append(area);
  const int32_t n = list.Count();
  if (n == 0) return true;
  // With one of these bits set, a contour that crosses another ends the rebuild with false.
  // Otherwise the crossing is only notified and the loop goes on.
  const bool strict = (mode & (0x1 | 0x2 | 0x8)) != 0;
  CMemoryBuffer<TContNode> nodes;
  for (int32_t k = 0; k < n; ++k) {
    // Node k stands for contour k and has the id k + 1. Ids start at 1 so that parent 0 can mean
    // the top level. The node must exist before the placement, which writes the parent into
    // nodes[k].
    nodes.Append(TContNode{k, k + 1, 0});
    if (k < n - 1) {
      int32_t newCount = 0;
      if (!BuildContMbrTree(nodes, k, 0, list, k, &newCount) && strict) return false;
    } else if (!BuildContTreeGener(nodes, k, 0, list, k) && strict) {
      return false;
    }
  }
  // Reached only once the loop is through, so a strict refusal above leaves the contents of the
  // group as they were.
  BuildComplexAreas(nodes, list);
  return true;
}

bool CGeoObject::BuildContMbrTree(CMemoryBuffer<TContNode>& nodes, int32_t count, int32_t parent, CContours& list,
                                  int32_t contour, int32_t* newCount) {
  const bool placed = PlaceContour(nodes, count, parent, list, contour, true);
  if (placed && newCount) *newCount = count + 1;
  return placed;
}

bool CGeoObject::BuildContTreeGener(CMemoryBuffer<TContNode>& nodes, int32_t count, int32_t parent, CContours& list,
                                    int32_t contour) {
  return PlaceContour(nodes, count, parent, list, contour, false);
}

bool CGeoObject::PlaceContour(CMemoryBuffer<TContNode>& nodes, int32_t count, int32_t parent, CContours& list,
                              int32_t contour, bool withBounds) {
  CGeoType* p = list.At(contour);
  for (int32_t i = 0; i < count; ++i) {
    if (nodes[static_cast<uint32_t>(i)].m_Parent != parent) continue;
    CGeoType* q = list.At(nodes[static_cast<uint32_t>(i)].m_Contour);
    if (withBounds) {
      CRect qr, pr;
      q->GetMbr(qr);
      p->GetMbr(pr);
      // A pair whose rectangles neither overlap nor contain each other cannot meet, so the
      // costlier contour comparison is skipped.
      if (!qr.IsInside(pr, true) && !pr.IsInside(qr, true) &&
          !qr.IsIntersect(pr.GetMinX(), pr.GetMinY(), pr.GetMaxX(), pr.GetMaxY()))
        continue;
    }
    TIntersect relation = itNone;
    p->IsIntersect(q, &relation);
    switch (relation) {
      case itCross:
        if (withBounds)
          CClient::RaiseException(this, static_cast<uint32_t>(kNotifyContoursCross),
                                  u"notify.CGeoObject::BuildContMbrTree - contours intersection error.");
        else
          CClient::RaiseException(this, static_cast<uint32_t>(kNotifyContoursCross),
                                  u"notify.CGeoObject::BuildContTreeGener - contours intersection error.");
        // The line after the loop is not reached, so the node keeps the parent it has: 0 from
        // AddArea, unless a contour enclosed earlier in this walk has set it.
        return false;
      case itInside:
        // One level down, among q's children.
        return PlaceContour(nodes, count, nodes[static_cast<uint32_t>(i)].m_Id, list, contour, withBounds);
      case itContain:
        // q with its subtree goes under the new contour.
        nodes[static_cast<uint32_t>(count)].m_Parent = parent;
        // count + 1 is the id AddArea gave to the new node. The loop goes on afterwards, because
        // the new contour may enclose further siblings; q no longer has this parent and is not met
        // again.
        nodes[static_cast<uint32_t>(i)].m_Parent = count + 1;
        break;
      default:
        break;
    }
  }
  nodes[static_cast<uint32_t>(count)].m_Parent = parent;
  return true;
}

void CGeoObject::BuildComplexAreas(CMemoryBuffer<TContNode>& nodes, CContours& list) {
  // Fetched before the clearing, as FindGroup could not recognise the group once it is empty.
  CAnyArray* group = FindGroup(kAreaGroup, false);
  if (!group) return;
  group->Clear();
  const uint32_t n = nodes.GetCount();
  uint32_t left = n;
  while (left != 0) {
    const uint32_t before = left;
    for (uint32_t r = 0; r < n; ++r) {
      if (nodes[r].m_Parent != 0) continue;
      // Marks the node as used. Ids start at 1 and the top is 0, so -1 matches neither test again.
      nodes[r].m_Parent = -1;
      --left;
      CPtr<CComplexArea> area(new CComplexArea);
      area->GetPolygons()->DoAppend(list.At(nodes[r].m_Contour));
      for (uint32_t h = 0; h < n; ++h) {
        if (nodes[h].m_Parent != nodes[r].m_Id) continue;
        nodes[h].m_Parent = -1;
        --left;
        area->GetPolygons()->DoAppend(list.At(nodes[h].m_Contour));
        // A lifted node may have a lower index than r and be missed by the current pass, which is
        // why the outer loop repeats while nodes are left.
        for (uint32_t i = 0; i < n; ++i)
          if (nodes[i].m_Parent == nodes[h].m_Id) nodes[i].m_Parent = 0;
      }
      // An outline without holes goes back as the contour itself, so a plain polygon or circle
      // keeps its own type instead of being wrapped.
      if (area->GetPolygons()->GetCount() < 2)
        group->DoAppend(list.At(nodes[r].m_Contour));
      else
        group->DoAppend(area.Get());
    }
    // Every node has a parent chain to the top, so each walk uses some; a tree the
    // placement left inconsistent must not loop.
    if (left == before) break;
  }
}

// --- messages ---

bool CGeoObject::RemoveFromGroup(CGeoType* primitive, int32_t kind) {
  // The primitive is used without a null check; DoMessage calls this only after matching its kind.
  CAnyArray* group = FindGroup(kind, primitive->IsAuxiliary());
  if (!group) return false;
  CAnyDomain::TIterator it;
  if (!group->DoFind(it, primitive)) return false;
  // The last primitive takes its group with it, so no empty array stays behind. In larger groups
  // only the found position is deleted.
  if (group->GetCount() == 1)
    Groups()->DoRemove(group);
  else
    group->DoDelete(it.m_Position);
  return true;
}

// Codes not handled here go to the base class. Tests and additions return true even when the
// parameter has the wrong kind, while removals return false for a wrong kind or a primitive that
// is not found. While bit 1 of m_State is set the switch is not reached at all, so the line, label
// and image codes from 20219 on go to the base too.
bool CGeoObject::DoMessage(CMessage* message) {
  const int32_t code = message->GetCode();
  if (m_State & 1) {
    // While a transform runs the editing messages do nothing; the rest go to the base.
    if (code >= 20201 && code <= 20218) return true;
    return CGeoType::DoMessage(message);
  }
  CGeoType* p1 = GeometryParam(message->GetParam1());
  const int64_t p2 = message->GetParam2();
  const int32_t kind = KindOf(p1);
  // A parameter of another kind than the message's is not treated as one: it would
  // put a wrong kind into a group.
  const bool isPoint = kind == kPoint, isDirected = kind == kDirectedPoint;
  const bool isPolygon = kind == kArea || kind == kAreaCircle, isArea = IsAreaGroupKind(p1);
  const bool isLine = kind == kLine || kind == kLineCircle, isLabel = kind == kLabel, isImage = kind == kBoundImage;
  // Success is told by the message result, the address of the primitive or 0, not by the return
  // value: a refused addition still counts as a handled message.
  auto added = [&](bool ok) {
    message->SetResult(ok ? AsResult(p1) : 0);
    return true;
  };
  switch (code) {
    case 20202:
      // Here the sender chooses the flags in the second parameter and names the excepted point in
      // the third. Code 20205 fixes the flags at 8 and takes the excepted point from the second.
      if (isPoint) TestPoint(static_cast<CGeoPoint*>(p1), static_cast<int32_t>(p2), GeometryParam(message->GetParam3()));
      return true;
    case 20204:
      return added(isPoint && AddPoint(static_cast<CGeoPoint*>(p1), kMerge));
    case 20205:
      if (isPoint) TestPoint(static_cast<CGeoPoint*>(p1), 8, GeometryParam(p2));
      return true;
    case 20206:
      return isPoint && RemoveFromGroup(p1, kPoint);
    case 20207:
      if (isDirected)
        TestDirPoint(static_cast<CDirectedPoint*>(p1), static_cast<int32_t>(p2), GeometryParam(message->GetParam3()));
      return true;
    case 20208:
      return added(isDirected && AddDirectedPoint(static_cast<CDirectedPoint*>(p1), kMerge));
    case 20209:
      if (isDirected) TestDirPoint(static_cast<CDirectedPoint*>(p1), 8, GeometryParam(p2));
      return true;
    case 20210:
      return isDirected && RemoveFromGroup(p1, kDirectedPoint);
    case 20212:
      if (isPolygon) TestPolygon(static_cast<CPolygon*>(p1), static_cast<int32_t>(p2), GeometryParam(message->GetParam3()));
      return true;
    case 20213:
      // Calls AddArea directly, so polygons, circles and complex areas all take the rebuild path.
      // The result is the area passed in, even if the rebuild has spread its contours over other
      // areas.
      return added(isArea && AddArea(p1, kMerge));
    case 20214:
      if (isArea) AddArea(p1, 0);
      return true;
    case 20216:
      if (kind == kComplexArea) {
        CAnyArray* contours = static_cast<CComplexArea*>(p1)->GetPolygons();
        for (uint32_t i = 0; i < contours->GetCount(); ++i) AddArea(PrimitiveAt(contours, i), kMerge);
      }
      // The parent area of the first contour, which no area records: none.
      message->SetResult(0);
      return true;
    case 20218:
      return isArea && RemoveFromGroup(p1, kAreaGroup);
    case 20219:
      if (isLine) TestPolyline(static_cast<CPolyline*>(p1), static_cast<int32_t>(p2), GeometryParam(message->GetParam3()));
      return true;
    case 20220:
      return added(isLine && AddPolyline(static_cast<CPolyline*>(p1), kMerge));
    case 20221:
    case 20223:
      return true;
    case 20222:
      return isLine && RemoveFromGroup(p1, kLineGroup);
    case 20224:
      return added(isLabel && AddLabel(static_cast<CLabel*>(p1)));
    case 20226:
      return isLabel && RemoveFromGroup(p1, kLabel);
    case 20227:
      // Tested on the full type rather than on kind, which holds just the low 16 bits. No result
      // is set.
      if (p1 && (p1->GetType() & kComposite)) Combine(p1, kMerge);
      return true;
    case 20229:
      if (isImage) AddBoundImage(static_cast<CBoundImage*>(p1));
      // AddBoundImage returns nothing and refuses only null, so the kind check alone decides the
      // result.
      message->SetResult(isImage ? AsResult(p1) : 0);
      return true;
    case 20230:
      return isImage && RemoveFromGroup(p1, kBoundImage);
    default:
      return CGeoType::DoMessage(message);
  }
}

}  // namespace gnx
