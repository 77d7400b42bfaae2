// The composite read as one value (identification, drawing, marks, bounds, measures,
// tests, copies) and the operations on all its primitives at once (transforms,
// projection, generalisation, deletion, restructuring, the block iterator).
#include <cfloat>
#include <typeinfo>

#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// Both casts are unchecked: they rely on the outer array holding arrays and on each inner array
// holding primitives. A slot may be empty, so callers test the pointer before using it.
CAnyArray* GroupAt(CAnyArray* groups, uint32_t g) { return static_cast<CAnyArray*>(groups->DoGetInstance(g)); }
CGeoType* At(CAnyArray* group, uint32_t i) { return static_cast<CGeoType*>(group->DoGetInstance(i)); }

// Calls f for every primitive in group order; stops when f answers false.
template <class F>
bool EachPrimitive(CAnyArray* groups, F f) {
  // A composite with no group array counts as fully visited, so a test built on this walk passes
  // for it.
  if (!groups) return true;
  // The count is read again on each turn, so a callback that shortens an array does not send the
  // index past its end.
  for (uint32_t g = 0; g < groups->GetCount(); ++g) {
    CAnyArray* group = GroupAt(groups, g);
    if (!group) continue;
    for (uint32_t i = 0; i < group->GetCount(); ++i)
      if (CGeoType* p = At(group, i))
        if (!f(p)) return false;
  }
  return true;
}

// Gathers result pieces: the first alone, then all in a new composite.
class CPieces {
 public:
  // The mode goes unchanged to every Add on the collecting composite: intersection passes kMerge,
  // subtraction passes 0.
  explicit CPieces(int32_t mode) : m_Mode(mode) {}
  void Add(CGeoType* piece) {
    // A null piece means the operation left nothing of that primitive. With pieces A, null, B the
    // first call keeps A, the second does nothing, and the third builds a composite of A and B.
    if (!piece) return;
    if (!m_First.IsExist()) {
      m_First = piece;
      return;
    }
    // The composite is made only when a second piece arrives, so a single piece comes back as
    // itself and not wrapped.
    if (!m_Many.IsExist()) {
      m_Many = new CGeoObject;
      m_Many->Add(m_First.Get(), m_Mode);
    }
    m_Many->Add(piece, m_Mode);
  }
  // Null means that no piece was added, which is how callers learn that the result is empty.
  CGeoType* Result() {
    if (m_Many.IsExist()) return m_Many.Get();
    return m_First.IsExist() ? m_First.Get() : nullptr;
  }

 private:
  int32_t m_Mode;
  CPtr<CGeoType> m_First;
  CPtr<CGeoObject> m_Many;
};

// Clears bit 0 of the state on every way out of a transform, also when a primitive
// raises: a bit left set would make the composite ignore its editing messages.
class CTransforming {
 public:
  explicit CTransforming(int32_t& state) : m_State(state) { m_State |= 1; }
  ~CTransforming() { m_State = 0; }
  // A copy would reset the state when it dies, while the transform it was copied from is still
  // running.
  CTransforming(const CTransforming&) = delete;
  CTransforming& operator=(const CTransforming&) = delete;

 private:
  int32_t& m_State;
};

}  // namespace

// --- identification ---

CGeoType* CGeoObject::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  return Identify(x, y, tolerance, nullptr, distance);
}

// Without `after` the nearest hit wins. With it, the first hit that follows `after` in group order
// wins, so repeated calls step through overlapping primitives. If hits B and C lie at distances 2
// and 3, a plain call gives B, `after` = B gives C, and `after` = C finds nothing further and
// falls back to B.
CGeoType* CGeoObject::Identify(TCoord x, TCoord y, int32_t tolerance, CGeoType* after, double* distance) {
  double local = 0;
  double& best = distance ? *distance : local;
  // This writes through to the caller's variable when one is given, so DBL_MAX there tells that
  // nothing was hit.
  best = DBL_MAX;
  CGeoType* answer = nullptr;
  CGeoType* next = nullptr;
  bool passed = false;
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    double d = DBL_MAX;
    CGeoType* r = p->Identify(x, y, tolerance, &d);
    if (!r) return true;
    // The strict comparison keeps the earlier primitive when two lie at the same distance.
    if (d < best) {
      best = d;
      answer = r;
    }
    if (!after) return true;
    if (passed) {
      next = r;
      return false;
    }
    // The comparison is with the value the primitive answered, not with the primitive itself, so
    // `after` must be a pointer returned by an earlier call.
    if (r == after) passed = true;
    return true;
  });
  return next ? next : answer;
}

// --- drawing and marks ---

bool CGeoObject::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // The parameters are copied before the composite's own tools are put in, so the caller's
  // structure keeps its tools for whatever it draws next. With null parameters the copy starts
  // from the defaults.
  TDrawParams custom;
  TDrawParams* used = params;
  CGeoTools* tools = m_CustomTools.IsExist() ? m_CustomTools.Get() : nullptr;
  if (tools) {
    if (params) custom = *params;
    custom.m_Tools = tools;
    // The remembered tool type is reset before and after the walk, so neither this drawing nor the
    // next one with these tools starts from a type left by the other.
    tools->SetPrevToolType(0);
    used = &custom;
  }
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    p->DoPaint(canvas, used);
    return true;
  });
  if (tools) tools->SetPrevToolType(0);
  return true;
}

void CGeoObject::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (PrepareCheck(canvas, params)) return;
  TDrawParams defaults;
  TDrawParams* used = params ? params : &defaults;
  if (used->m_CheckMode == cmVertices || used->m_CheckMode == cmRedraw) {
    // The flag is set in the structure the primitives receive and lowered again after the walk,
    // because the caller may go on using the same structure for other marks.
    used->m_NoCheckCircle = true;
    EachPrimitive(GetGroups(), [&](CGeoType* p) {
      p->CheckSelf(canvas, used);
      return true;
    });
    used->m_NoCheckCircle = false;
  } else if (used->m_CheckMode == cmFrame) {
    // Frame mode draws one frame round the joint bounds instead of one for each primitive. An
    // empty rectangle gets no frame.
    CRect r;
    GetMbr(r);
    if (!r.IsEmpty()) DrawCheckFrame(canvas, r);
  }
}

// --- bounds and measures ---

bool CGeoObject::GetMbr(CRect& rect) {
  // The first primitive overwrites the rectangle and later ones extend it, so old contents of
  // `rect` do not widen the bounds. With no primitives `rect` stays untouched and the answer is
  // still true, so callers that need real bounds check for emptiness first.
  bool first = true;
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    CRect r;
    p->GetMbr(r);
    if (first)
      rect.SetValue(r);
    else
      rect.Unite(r);
    first = false;
    return true;
  });
  return true;
}

bool CGeoObject::GetMbr(TRect& r) {
  CRect rect;
  GetMbr(rect);
  r = TRect(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  return true;
}

// Only the area group contributes; a composite of lines and points has area 0. The lookup passes
// false so that measuring does not create a missing group.
double CGeoObject::GetArea(CAnyProjection* projection) {
  double area = 0;
  if (CAnyArray* group = m_Groups.IsExist() ? FindGroup(kAreaGroup, false) : nullptr)
    for (uint32_t i = 0; i < group->GetCount(); ++i)
      if (CGeoType* p = At(group, i)) area += p->GetArea(projection);
  return area;
}

// Only the line group is summed, so the outlines of areas do not count. The cast relies on that
// group holding nothing but polylines and classes derived from them.
double CGeoObject::GetLength() {
  double length = 0;
  if (CAnyArray* group = m_Groups.IsExist() ? FindGroup(kLineGroup, false) : nullptr)
    for (uint32_t i = 0; i < group->GetCount(); ++i)
      if (CGeoType* p = At(group, i)) length += static_cast<CPolyline*>(p)->GetLength();
  return length;
}

// The walk stops at the first primitive that fails, and a composite without primitives passes.
bool CGeoObject::TopologyTest(int32_t level) {
  return EachPrimitive(GetGroups(), [&](CGeoType* p) { return p->TopologyTest(level); });
}

// --- tests and set operations ---

bool CGeoObject::IsIntersect(CGeoType* other, TIntersect* kind) {
  // The relation is the one of the first primitive that meets the other value.
  if (kind) *kind = itNone;
  bool meets = false;
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    // The local relation keeps a miss from writing to `kind`, which therefore stays itNone until a
    // primitive really meets the other value.
    TIntersect k = itNone;
    if (!p->IsIntersect(other, &k)) return true;
    meets = true;
    if (kind) *kind = k;
    return false;
  });
  return meets;
}

// The composite bit is tested before the low 16 bits choose a primitive kind. Areas and lines are
// intersected with each primitive here, while the second list of kinds does the work itself with
// this composite as the argument. Any other kind gives null, the same answer as an empty
// intersection.
CGeoType* CGeoObject::Intersect(CGeoType* other) {
  if (!other) return nullptr;
  const int32_t type = other->GetType();
  if (type & kComposite) return DoIntersectPrimitive(other);
  switch (type & 0xffff) {
    case kArea:
    case kAreaCircle:
    case kComplexArea:
    case kLine:
      return DoIntersectPrimitive(other);
    case kRectangle:
    case kLineCircle:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return other->Intersect(this);
    default:
      return nullptr;
  }
}

CGeoType* CGeoObject::DoIntersectPrimitive(CGeoType* other) {
  if (!m_Groups.IsExist()) return nullptr;
  CPieces pieces(kMerge);
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    pieces.Add(p->Intersect(other));
    return true;
  });
  return pieces.Result();
}

// Null has two sides here: a null `other` removes nothing and gives a clone, while a null result
// means nothing is left. The emptiness test precedes the bounds because GetMbr does not set the
// rectangle of an empty composite.
CGeoType* CGeoObject::Subtract(CGeoType* other) {
  if (!other) return static_cast<CGeoType*>(Clone(nullptr));
  if (IsEmpty()) return nullptr;
  CRect mine, theirs;
  GetMbr(mine);
  other->GetMbr(theirs);
  // Values whose bounds do not meet cannot overlap, so a clone answers without cutting any
  // primitive.
  if (!mine.IsIntersect(theirs.GetMinX(), theirs.GetMinY(), theirs.GetMaxX(), theirs.GetMaxY()))
    return static_cast<CGeoType*>(Clone(nullptr));
  if (other->GetType() == kComposite) return DoSubtract(static_cast<CGeoObject*>(other));
  return DoSubtractPrimitive(other);
}

CGeoType* CGeoObject::DoSubtractPrimitive(CGeoType* other) {
  // Each primitive is cut on its own and the remains are collected without kMerge. A primitive
  // that is removed completely yields null and drops out.
  CPieces pieces(0);
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    pieces.Add(p->Subtract(other));
    return true;
  });
  return pieces.Result();
}

// --- copies ---

CAnyObject* CGeoObject::Clone(CAnyObject* target) {
  // A null target or one of another class is passed over and a new composite is made, so the
  // caller must use the returned pointer and not assume that the target was filled.
  CGeoObject* copy = dynamic_cast<CGeoObject*>(target);
  if (!copy) copy = new CGeoObject;
  // This has to come before Clear, which would otherwise empty the source before it is read.
  if (copy == this) return this;
  copy->Clear();
  if (CAnyArray* groups = GetGroups()) {
    for (uint32_t g = 0; g < groups->GetCount(); ++g) {
      CAnyArray* group = GroupAt(groups, g);
      // Empty groups are not carried over, so a group index in the copy can be lower than in the
      // source. Groups of 2, 0 and 1 primitives become groups of 2 and 1.
      if (!group || group->GetCount() == 0) continue;
      // The first primitive creates the array for its own kind, which spares this method a switch
      // over the kinds.
      auto* made = static_cast<CAnyArray*>(At(group, 0)->CreateInstance(true));
      for (uint32_t i = 0; i < group->GetCount(); ++i)
        if (CGeoType* p = At(group, i)) made->DoAppend(p->Clone(nullptr));
      copy->Groups()->DoAppend(made);
    }
  }
  // The tools are cloned too, so that changing them in the copy does not alter how the source is
  // drawn.
  if (m_CustomTools.IsExist()) copy->m_CustomTools = static_cast<CGeoTools*>(m_CustomTools.Get()->Clone(nullptr));
  copy->m_GroupsSet = m_GroupsSet;
  return copy;
}

CAnyObject* CGeoObject::StrictClone(CGeoType* target) {
  // Written primitive by primitive, so a target of another shape is refused before
  // anything is written.
  auto* into = dynamic_cast<CGeoObject*>(target);
  if (!into || into == this) return nullptr;
  CAnyArray* mine = GetGroups();
  CAnyArray* theirs = into->GetGroups();
  const uint32_t n = mine ? mine->GetCount() : 0;
  // A missing group array counts as zero groups, so two composites without groups match in shape.
  if ((theirs ? theirs->GetCount() : 0) != n) return nullptr;
  for (uint32_t g = 0; g < n; ++g) {
    CAnyArray* a = GroupAt(mine, g);
    CAnyArray* b = GroupAt(theirs, g);
    const uint32_t count = a ? a->GetCount() : 0;
    if ((b ? b->GetCount() : 0) != count) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      CGeoType* p = At(a, i);
      CGeoType* q = At(b, i);
      // The exact classes must agree at each position; a derived class does not pass for its base.
      // A null on either side also refuses, because there would be nothing to read or to write
      // into.
      if (!p || !q || typeid(*p) != typeid(*q)) return nullptr;
    }
  }
  for (uint32_t g = 0; g < n; ++g)
    for (uint32_t i = 0; i < GroupAt(mine, g)->GetCount(); ++i)
      At(GroupAt(mine, g), i)->StrictClone(At(GroupAt(theirs, g), i));
  if (m_CustomTools.IsExist()) into->m_CustomTools = static_cast<CGeoTools*>(m_CustomTools.Get()->Clone(nullptr));
  return target;
}

bool CGeoObject::CopyContentFrom(CGeoType* other) {
  if (!other || typeid(*other) != typeid(*this)) return false;
  // Copying from itself must end here, since the Clear below would destroy the content about to be
  // copied.
  if (other == this) return true;
  auto* from = static_cast<CGeoObject*>(other);
  CAnyArray* groups = Groups();
  groups->Clear();
  if (CAnyArray* theirs = from->GetGroups()) groups->CopyFrom(theirs);
  return true;
}

// The collection is given the composite's own primitives, not clones, in one flat list in group
// order. Whoever changes one through the collection changes this composite.
bool CGeoObject::ExtractPrimitives(CAnyCollection* collection) {
  if (!collection) return true;
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    collection->DoAppend(p);
    return true;
  });
  return true;
}

// Unwraps a composite that holds exactly one primitive; anything else answers the composite
// itself. The result is no copy, but a part that still belongs to this composite.
CGeoType* CGeoObject::GetPacked() {
  CAnyArray* groups = GetGroups();
  if (!groups || groups->GetCount() != 1) return this;
  CAnyArray* group = GroupAt(groups, 0);
  if (!group || group->GetCount() != 1) return this;
  CGeoType* p = At(group, 0);
  // A complex area with a single contour has no holes, so the contour alone says the same. With
  // two contours the complex area is returned whole.
  if (p && p->GetType() == kComplexArea) {
    CAnyArray* contours = static_cast<CComplexArea*>(p)->GetPolygons();
    if (contours->GetCount() == 1) return At(contours, 0);
  }
  return p ? p : this;
}

// --- operations on all primitives ---

CGeoType* CGeoObject::Move(int32_t dx, int32_t dy) {
  // The guard needs a name: an unnamed temporary would die at the end of this statement, and the
  // primitives would then move with the bit already cleared.
  CTransforming running(m_State);
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    p->Move(dx, dy);
    return true;
  });
  return this;
}

// Both integer overloads convert to TCoord and call the other form, so the guard and the walk
// exist in one place.
CGeoType* CGeoObject::Rotate(int32_t x, int32_t y, double angle) {
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CGeoObject::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CGeoObject::Rotate(TCoord x, TCoord y, double angle) {
  CTransforming running(m_State);
  // Every primitive turns about the same point, not about its own centre, which keeps their
  // arrangement to one another.
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    p->Rotate(x, y, angle);
    return true;
  });
  return this;
}

CGeoType* CGeoObject::Scale(TCoord x, TCoord y, double kx, double ky) {
  CTransforming running(m_State);
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    p->Scale(x, y, kx, ky);
    return true;
  });
  return this;
}

CGeoType* CGeoObject::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  CTransforming running(m_State);
  EachPrimitive(GetGroups(), [&](CGeoType* p) {
    p->Symmetric(x1, y1, x2, y2);
    return true;
  });
  return this;
}

// With a separate composite as target, each primitive gets a new instance there to convert into.
// Without one, or with a target of another class, each primitive is called with a null target.
bool CGeoObject::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  auto* into = dynamic_cast<CGeoObject*>(target);
  // Clearing the target would wipe the source when both are the same object, so that case is
  // treated as having no target.
  if (into == this) into = nullptr;
  if (into) into->Clear();
  CAnyArray* groups = GetGroups();
  if (!groups) return true;
  for (uint32_t g = 0; g < groups->GetCount(); ++g) {
    CAnyArray* group = GroupAt(groups, g);
    if (!group || group->GetCount() == 0) continue;
    // The target's group is looked up by the kind of the first primitive, which stands for its
    // whole group.
    CAnyArray* theirs = into ? into->FindGroup(At(group, 0)->GetType(), true) : nullptr;
    for (uint32_t i = 0; i < group->GetCount(); ++i) {
      CGeoType* p = At(group, i);
      if (!p) continue;
      CGeoType* made = nullptr;
      if (theirs) {
        made = static_cast<CGeoType*>(p->CreateInstance(false));
        theirs->DoAppend(made);
      }
      p->ConvertToProjection(from, to, made);
    }
  }
  if (into) into->m_GroupsSet = m_GroupsSet;
  return true;
}

// Each round simplifies the untouched source again with a smaller tolerance until the outcome
// passes the topology test. Starting at 1.2 the tolerances are 1.2, 0.7, 0.2 and 0; if 0 fails
// too, the answer is false. `result` is written only on success.
bool CGeoObject::Generalize(double tolerance, CPtr<CGeoType>& result) {
  for (;;) {
    CPtr<CGeoObject> r(new CGeoObject);
    CAnyArray* groups = GetGroups();
    for (uint32_t g = 0; groups && g < groups->GetCount(); ++g) {
      CAnyArray* group = GroupAt(groups, g);
      if (!group || group->GetCount() == 0) continue;
      const int32_t kind = At(group, 0)->GetType();
      // Kinds with neither an area nor a line bit have nothing to simplify. Their group array
      // itself is put into the result, so it must not be edited there as if it were a private
      // copy.
      if (!(kind & (kArea | kLine))) {
        r->Groups()->DoAppend(group);
        continue;
      }
      CAnyArray* into = r->FindGroup(kind, true);
      for (uint32_t i = 0; i < group->GetCount(); ++i) {
        CGeoType* p = At(group, i);
        if (!p) continue;
        CPtr<CGeoType> piece;
        // A primitive that yields no piece (a circle) or cannot be simplified (a line of
        // two vertices) is kept as it is rather than lost or failing the whole value.
        if (!p->Generalize(tolerance, piece) || !piece.IsExist()) piece = static_cast<CGeoType*>(p->Clone(nullptr));
        if (!piece.IsExist()) return false;
        into->DoAppend(piece.Get());
        r->m_GroupsSet |= piece->GetType();
      }
    }
    // The kinds of the groups shared as they are count as well.
    r->DefineGroupsSet();
    if (r->TopologyTest(8)) {
      result = r.Get();
      return true;
    }
    if (tolerance == 0) return false;
    // Clamping to exactly 0 makes the equality test above reliable and ends the loop after one
    // last try.
    tolerance = tolerance - 0.5 < 0 ? 0 : tolerance - 0.5;
  }
}

// Removes a primitive, a contour inside a complex area, or everything a composite lists. A null
// part deletes nothing but still allows the restructuring. The result can be null when
// restructuring fails.
CGeoType* CGeoObject::Delete(CGeoType* part, bool restruct) {
  if (part) {
    const int32_t type = part->GetType();
    if (type & kComposite) {
      auto* other = static_cast<CGeoObject*>(part);
      if (other != this)
        EachPrimitive(other->GetGroups(), [&](CGeoType* p) {
          // The inner calls pass false so that restructuring runs once at the end and not on a
          // half-deleted composite.
          Delete(p, false);
          return true;
        });
    } else if (type == kComplexArea) {
      // A complex area is removed whole if the area group has it. Otherwise its contours are
      // deleted one by one, since they may be held here separately.
      CAnyArray* group = m_Groups.IsExist() ? FindGroup(kAreaGroup, false) : nullptr;
      CAnyDomain::TIterator it;
      if (group && group->DoFind(it, part)) {
        group->DoDelete(it.m_Position);
      } else {
        CAnyArray* contours = static_cast<CComplexArea*>(part)->GetPolygons();
        for (uint32_t i = 0; i < contours->GetCount(); ++i) Delete(At(contours, i), false);
      }
    } else if (CAnyArray* group = m_Groups.IsExist() ? FindGroup(type, false) : nullptr) {
      for (uint32_t i = 0; i < group->GetCount(); ++i) {
        CGeoType* p = At(group, i);
        if (p == part) {
          group->DoDelete(i);
          break;
        }
        // The part may be a contour of a complex area and not a group member, so the contour lists
        // are searched as well. Comparing with the full mask matters, because a plain area may
        // share some of its bits.
        if (p && (p->GetType() & kComplexArea) == kComplexArea) {
          CAnyArray* contours = static_cast<CComplexArea*>(p)->GetPolygons();
          CAnyDomain::TIterator it;
          if (contours->DoFind(it, part)) {
            contours->DoDelete(it.m_Position);
            break;
          }
        }
      }
    }
  }
  return restruct ? Restruct(0x40) : this;
}

CGeoType* CGeoObject::Restruct(int32_t level) {
  // The areas are rebuilt only when there is an area group. A failed rebuild gives null before
  // Simplify is reached.
  if (m_Groups.IsExist() && FindGroup(kAreaGroup, false) && !AddArea(nullptr, level | kMerge)) return nullptr;
  return Simplify();
}

// --- the block iterator ---

void CGeoObject::GetIterator(TIterator& it, CGeoType* part) {
  // Sets the iterator on `part`, so that the next or previous step continues from there. A null
  // part resets it, while a part that is not found leaves it as it was.
  if (!part) {
    it = TIterator{};
    return;
  }
  CAnyArray* groups = GetGroups();
  CAnyArray* group = groups ? FindGroup(part->GetType(), false) : nullptr;
  if (!group) return;
  CAnyDomain::TIterator found;
  if (!group->DoFind(found, part)) return;
  // FindGroup gives the array but not its index, so the index is recovered by comparing pointers.
  for (uint32_t g = 0; g < groups->GetCount(); ++g)
    if (GroupAt(groups, g) == group) {
      it.m_Group = static_cast<int32_t>(g);
      it.m_Index = static_cast<int32_t>(found.m_Position);
      return;
    }
}

CGeoType* CGeoObject::FindFirstBlock(TIterator& it) {
  it.m_Group = 0;
  it.m_Index = 0;
  CAnyArray* groups = GetGroups();
  if (!groups || groups->GetCount() == 0) return nullptr;
  CAnyArray* first = GroupAt(groups, 0);
  if (first && first->GetCount() > 0) return At(first, 0);
  // With an empty first group the search starts just before group 1: FindNextBlock adds one to -1
  // and looks at index 0.
  it.m_Group = 1;
  it.m_Index = -1;
  return FindNextBlock(it);
}

CGeoType* CGeoObject::FindNextBlock(TIterator& it) {
  CAnyArray* groups = GetGroups();
  const uint32_t n = groups ? groups->GetCount() : 0;
  // The iterator names the block returned last. With groups of 2, 0 and 1 primitives, position
  // (0,1) finds no index 2, passes the empty group and stops at (2,0). A negative group becomes a
  // huge unsigned number and ends the loop.
  while (static_cast<uint32_t>(it.m_Group) < n) {
    CAnyArray* group = GroupAt(groups, static_cast<uint32_t>(it.m_Group));
    // The 64-bit sum cannot overflow, and it compares with the unsigned count without turning a
    // negative index into a large one.
    const int64_t next = static_cast<int64_t>(it.m_Index) + 1;
    if (group && next < group->GetCount()) {
      it.m_Index = static_cast<int32_t>(next);
      return At(group, static_cast<uint32_t>(next));
    }
    ++it.m_Group;
    it.m_Index = -1;
  }
  return nullptr;
}

CGeoType* CGeoObject::FindPrevBlock(TIterator& it) {
  CAnyArray* groups = GetGroups();
  const uint32_t n = groups ? groups->GetCount() : 0;
  for (;;) {
    const int32_t i = it.m_Index;
    // Index 0 means the group is used up, so the step goes to the group before. With groups of 2,
    // 0 and 1 primitives, (2,0) passes the empty group and stops at (0,1). Stepping below group 0
    // wraps to a huge unsigned number and gives null.
    if (i != 0)
      --it.m_Index;
    else
      --it.m_Group;
    if (static_cast<uint32_t>(it.m_Group) >= n) return nullptr;
    CAnyArray* group = GroupAt(groups, static_cast<uint32_t>(it.m_Group));
    const int32_t c = group ? static_cast<int32_t>(group->GetCount()) : 0;
    if (c == 0) {
      // Index 0 makes the next turn leave this empty group instead of counting down inside it.
      it.m_Index = 0;
      continue;
    }
    if (i != 0) {
      // An index outside the group is brought back to its last primitive: index 7 in a group of 3
      // first becomes 6, then 2.
      if (it.m_Index > c - 1 || it.m_Index < 0) it.m_Index = c - 1;
    } else {
      it.m_Index = c - 1;
    }
    return At(group, static_cast<uint32_t>(it.m_Index));
  }
}

CGeoType* CGeoObject::FindLastBlock(TIterator& it) {
  CAnyArray* groups = GetGroups();
  if (!groups || groups->GetCount() == 0) return nullptr;
  it.m_Group = static_cast<int32_t>(groups->GetCount()) - 1;
  CAnyArray* last = GroupAt(groups, static_cast<uint32_t>(it.m_Group));
  if (last && last->GetCount() > 0) {
    it.m_Index = static_cast<int32_t>(last->GetCount()) - 1;
    return At(last, static_cast<uint32_t>(it.m_Index));
  }
  // With an empty last group, index 0 makes FindPrevBlock move straight to the group before it.
  it.m_Index = 0;
  return FindPrevBlock(it);
}

}  // namespace gnx
