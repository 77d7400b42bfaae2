/*
 * Supplies the behaviour that map shapes inherit: messages, default answers, painting through a
 * projection, labelling, gathering pieces into composites, and check marks. Many defaults just
 * report an abstract-method error, so a concrete shape overrides the ones it needs. In painting,
 * the base DoPaint runs first and its result tells the derived class whether to draw itself. A
 * derived CheckSelf calls PrepareCheck before drawing, since that sets up the canvas. Lookup from
 * a record follows its geometry field until it reaches a shape.
 */
#include "gnxgeo/geo_type.h"

#include <string>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "geotypes/geo_class_memo.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/collection.h"
#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/string.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

// How many records GetGeoType follows from one record's "geo" field to the next: a
// record that (directly or through others) holds itself ends there.
constexpr int kMaxGeoFieldDepth = 16;

CGeoType* GeoTypeOf(CAnyObject* object, int depth) {
  // Depth starts at 0 and 17 is refused, so at most 16 fields are followed from the first object.
  if (!object || depth > kMaxGeoFieldDepth) return nullptr;
  CClass* c = object->GetClass();
  if (!c) return nullptr;
  if (c->IsClass(u"CGeoType")) return static_cast<CGeoType*>(object);
  CField* field = c->GetFieldByDBType(u"geo", nullptr);
  if (!field) return nullptr;
  CAnyPtr value;
  field->GetField(object, value);
  if (!value.IsExist()) return nullptr;
  // The field's value may be another record, so the search repeats on it. The result is a plain
  // pointer, and whatever holds the shape has to outlive its use.
  return GeoTypeOf(value.DoGetInstance(), depth + 1);
}

}  // namespace

// The base part takes no bytes, so a derived class's stored form ends with its own fields.
bool CGeoType::ObjectToBuffer(CStream*) { return true; }
bool CGeoType::ObjectFromBuffer(CStream*) { return true; }

bool CGeoType::GetInscription(CString& text) { return CAnyObject::GetInscription(text); }

// Recognizes messages by name; their parameters carry addresses as integers. "GetMbr" is answered
// with true even when no rectangle is passed, and other names go to CAnyDomain.
bool CGeoType::DoMessage(CMessage* message) {
  const CString* name = message->GetName();
  if (name->IsEqual(u"GetMbr", true)) {
    if (auto* r = reinterpret_cast<TRect*>(static_cast<uintptr_t>(message->GetParam1()))) GetMbr(*r);
    return true;
  }
  if (name->IsEqual(u"Draw", true)) {
    DoPaint(reinterpret_cast<CCanvas*>(static_cast<uintptr_t>(message->GetParam1())),
            reinterpret_cast<TDrawParams*>(static_cast<uintptr_t>(message->GetParam2())));
    return true;
  }
  return CAnyDomain::DoMessage(message);
}

bool CGeoType::DoMessage(int32_t code, int64_t* result, int64_t p1, int64_t p2, int64_t p3, int64_t p4) {
  try {
    RunMessage(code, this, result, p1, p2, p3, p4);
  } catch (const gnxsys::CException&) {
    return false;
  }
  return true;
}

// Builds the text around the method's name: "Move" gives "Abstract error <CGeoType::Move -
// undefined method>". The callers still return null or false afterwards, for the case that
// RunError comes back.
void CGeoType::AbstractError(const char16_t* operation) const {
  std::u16string text = u"Abstract error <CGeoType::";
  text += operation;
  text += u" - undefined method>";
  RunError(kInternalError, text.c_str(), this);
}

void CGeoType::AbstractSetOperation(const char16_t* key) {
  // Raises only for type code 0. A shape with a code of its own that does not override a set
  // operation quietly gets false or null from the default.
  if (GetType() == 0) CClient::RaiseException(nullptr, key, u"Abstract method calling>");
}

void CGeoType::GetIterator(TIterator& it, CGeoType*) {
  it.m_Group = -1;
  it.m_Index = -1;
}

void CGeoType::GenerateMessage(int32_t&) { AbstractError(u"GenerateMessage"); }

bool CGeoType::TopologyTest(int32_t) {
  AbstractError(u"TopologyTest");
  return false;
}

CAnyObject* CGeoType::CreateInstance(bool) {
  AbstractError(u"CreateInstance");
  return nullptr;
}

// A simple shape is its own only primitive, so it appends itself.
bool CGeoType::ExtractPrimitives(CAnyCollection* collection) {
  if (collection) collection->DoAppend(this);
  return true;
}

bool CGeoType::CopyContentFrom(CGeoType* other) {
  if (!other) return false;
  if (other == this) return true;
  // The same class is the same virtual table: the most derived type must agree.
  if (typeid(*other) != typeid(*this)) return false;
  // Clone runs the other way round: the other shape writes itself into this one. The class check
  // above is needed because a Clone that rejects its target returns a new object, which would be
  // lost here.
  other->Clone(this);
  return true;
}

void CGeoType::Delete() { AbstractError(u"Delete"); }
CGeoType* CGeoType::Delete(CGeoType*, bool) { return this; }

CGeoType* CGeoType::Move(int32_t, int32_t) {
  AbstractError(u"Move");
  return nullptr;
}

CGeoType* CGeoType::Rotate(int32_t, int32_t, double) {
  AbstractError(u"Rotate");
  return nullptr;
}

CGeoType* CGeoType::Scale(int32_t, int32_t, double, double) {
  AbstractError(u"Scale");
  return nullptr;
}

CGeoType* CGeoType::Symmetric(TCoord, TCoord, TCoord, TCoord) {
  AbstractError(u"Symmetric");
  return nullptr;
}

CGeoType* CGeoType::CreateBufferZone(int32_t, int32_t) {
  CClient::RaiseException(this, 1014u, u"notify.CGeoType::CreateBufferZone - Abstract class error.");
  return nullptr;
}

CGeoType* CGeoType::Identify(TCoord, TCoord, int32_t, double*) {
  AbstractError(u"Identify");
  return nullptr;
}

bool CGeoType::GetRedrawMbr(CRect& rect, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) {
  TRect r;
  // On failure the caller's rect is left as it was.
  if (!GetRedrawMbr(r, canvas, tools, withCheckRadius)) return false;
  rect.SetValue(r.MinX, r.MinY, r.MaxX, r.MaxY, false);
  return true;
}

bool CGeoType::GetRedrawMbr(TRect& r, CCanvas* canvas, CGeoTools* tools, bool withCheckRadius) {
  if (!GetMbr(r)) return false;
  if (tools && canvas) {
    const int32_t extra = tools->GetExtraWidth(canvas, -1);
    if (extra != 0) r.Inflate(static_cast<TCoord>(extra));
  }
  // The radius is judged after the tools' width has been added, so a wide line can lift a small
  // shape over the limit below which the extra margin is given.
  if (withCheckRadius) r.Inflate(GetCheckRadius(canvas, r));
  return true;
}

bool CGeoType::GetMbr(CRect& rect) {
  TRect r;
  if (!GetMbr(r)) return false;
  rect.SetValue(r.MinX, r.MinY, r.MaxX, r.MaxY, false);
  return true;
}

// Returns false when the derived class should draw itself, which happens without parameters or
// without a source projection, and true when nothing is left to draw.
bool CGeoType::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (!params) return false;
  const int32_t code = GetType();
  // A type outside the mask reports true, so the derived class skips its own drawing as well.
  if ((params->m_TypeMask & code) == 0) return true;
  // Exported before the projection test, so both the projected copy and a derived class drawing
  // itself find the tools set on the canvas.
  if (params->m_Tools) params->m_Tools->ExportToCanvasEx(code, canvas);
  if (!params->m_SrcProjection) return false;
  // The projection is applied to a temporary instance, which leaves this shape's coordinates
  // alone. The copy is painted with null parameters, so it draws itself without being projected a
  // second time.
  CAnyPtr copy(CreateInstance(false));
  if (auto* converted = static_cast<CGeoType*>(copy.DoGetInstance())) {
    ConvertToProjection(params->m_SrcProjection, params->m_DstProjection, converted);
    converted->DoPaint(canvas, nullptr);
  }
  copy.Remove();
  return true;
}

bool CGeoType::DoSignByObject(CCanvas* canvas, CString& text, TDrawParams* params) {
  TRect r;
  GetMbr(r);
  if (params) {
    if (params->m_SrcProjection)
      ConvertRectToProjection(r.MinX, r.MinY, r.MaxX, r.MaxY, params->m_SrcProjection, params->m_DstProjection);
    // The offset comes after the projection and so is measured in the target's coordinates.
    r.MinX = static_cast<TCoord>(r.MinX + params->m_OffsetX);
    r.MaxX = static_cast<TCoord>(r.MaxX + params->m_OffsetX);
    r.MinY = static_cast<TCoord>(r.MinY + params->m_OffsetY);
    r.MaxY = static_cast<TCoord>(r.MaxY + params->m_OffsetY);
    // Without tools there is no inscription tool, hence no automatic placement.
    if (params->m_Tools && params->m_Tools->GetInscriptionToolRef().IsExist() && params->m_LabelPosition) {
      CInscriptionTool* tool = params->m_Tools->GetInscriptionToolRef().Get();
      if (tool && tool->GetStyle() == CInscriptionTool::isAutomatic)
        return params->m_LabelPosition->PlaceLabel(this, &text, 0);
    }
  }
  // Reached when there are no parameters or no automatic placement: the text goes into the shape's
  // bounding box.
  Canvas().OutText(canvas, r.MinX, r.MinY, r.MaxX, r.MaxY, &text);
  return true;
}

void CGeoType::CheckSelf(CCanvas*, TDrawParams*) { AbstractError(u"CheckSelf"); }

bool CGeoType::IsIntersect(CGeoType*, TIntersect*) {
  AbstractSetOperation(u"internal.gnx.CGeoType.IsIntersect");
  return false;
}

CGeoType* CGeoType::Intersect(CGeoType*) {
  AbstractSetOperation(u"internal.gnx.CGeoType.Intersect");
  return nullptr;
}

CGeoType* CGeoType::Subtract(CGeoType*) {
  AbstractSetOperation(u"internal.gnx.CGeoType.Subtract");
  return nullptr;
}

CGeoType* CGeoType::Unite(CGeoType*) {
  AbstractSetOperation(u"internal.gnx.CGeoType.Unite");
  return nullptr;
}

// Takes the composite's parts away one after another, each from what the previous step left. It
// stops with null as soon as nothing remains. If there was nothing to subtract, it returns this
// very object, so the caller cannot count on a new one.
CGeoType* CGeoType::DoSubtract(CGeoObject* object) {
  CGeoType* result = this;
  CAnyArray* groups = object ? object->GetGroups() : nullptr;
  if (!groups) return result;
  for (uint32_t g = 0; g < groups->GetCount(); ++g) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    if (!group) continue;
    for (uint32_t i = 0; i < group->GetCount(); ++i) {
      auto* part = static_cast<CGeoType*>(group->DoGetInstance(i));
      if (!part) continue;
      result = result->Subtract(part);
      if (!result) return nullptr;
    }
  }
  return result;
}

bool CGeoType::ConvertToProjection(CAnyProjection*, CAnyProjection*, CGeoType*) {
  CClient::RaiseException(nullptr, u"internal.gnx.ConvertToProjection.Subtract", u"Abstract method calling>");
  return false;
}

bool CGeoType::Generalize(double, CPtr<CGeoType>& result) {
  result = nullptr;
  return true;
}

CGeoType* CGeoType::GetGeoType(CAnyObject* object) { return GeoTypeOf(object, 0); }

CGeoType* CGeoClassMemo::GeoTypeOf(CAnyObject* object) {
  if (!object) return nullptr;
  CClass* c = object->GetClass();
  if (!c) return nullptr;
  // Remembers the last class seen, so a run of objects of one class compares the class name once.
  // Both members have to be updated together, or the flag would describe another class.
  if (c != m_Class) {
    m_Class = c;
    m_IsGeoType = c->IsClass(u"CGeoType");
  }
  if (m_IsGeoType) return static_cast<CGeoType*>(object);
  return gnx::GeoTypeOf(object, 0);  // through the object's geometry field
}

void CGeoType::ConvertRectToProjection(TCoord& x1, TCoord& y1, TCoord& x2, TCoord& y2, CAnyProjection* from,
                                       CAnyProjection* to) {
  // Only two opposite corners are converted. A projection may swap their order, for instance by
  // turning an axis round, so the final Normalize is needed to restore minimum and maximum;
  // without a source projection it is the only step.
  if (from) {
    double ox = 0, oy = 0;
    from->ConvertToProjection(x1, y1, ox, oy, to);
    x1 = ToCoord(ox);
    y1 = ToCoord(oy);
    from->ConvertToProjection(x2, y2, ox, oy, to);
    x2 = ToCoord(ox);
    y2 = ToCoord(oy);
  }
  CRect::Normalize(x1, y1, x2, y2);
}

// With one operand null the other is returned as it is. A composite operand is extended in place
// and not copied, with kMerge in place of the caller's flags. Two simple shapes go into a new
// composite, which is simplified unless flags is 0.
CGeoType* CGeoType::Combine(CGeoType* first, CGeoType* other, int32_t flags) {
  if (!first) return other;
  if (!other) return first;
  if (first->GetType() & kComposite) {
    auto* composite = static_cast<CGeoObject*>(first);
    composite->Add(other, CGeoObject::kMerge);
    return composite->Simplify();
  }
  if (other->GetType() & kComposite) {
    auto* composite = static_cast<CGeoObject*>(other);
    composite->Add(first, CGeoObject::kMerge);
    return composite->Simplify();
  }
  auto* composite = new CGeoObject;
  composite->Add(first, flags);
  composite->Add(other, flags);
  if (flags == 0) return composite;
  return composite->Simplify();
}

// Collects pieces and makes a composite only when a second one arrives. For A, B, C: single
// becomes A, then multi holds A and B, then C is added. Single still holds A at the end, so a
// caller has to look at multi first.
void CGeoType::AddToResult(CPtr<CGeoType>& single, CPtr<CGeoObject>& multi, CGeoType* piece) {
  if (!single.IsExist()) {
    single = piece;
    return;
  }
  if (!multi.IsExist()) {
    multi = new CGeoObject;
    multi->Add(single, 0);
  }
  multi->Add(piece, 0);
}

// --- check marks ---

TCoord CGeoType::GetCheckRadius(CCanvas* canvas, const TRect& r) {
  // Sizes in pixels, turned into map units when there is a scaler. Without one, a 5 by 5 box gets
  // radius 20 and a 5 by 30 box gets 0, as both sides must be under the limit.
  int32_t t = 10, radius = 20;
  if (CScaler* scaler = Canvas().GetScaler(canvas)) {
    t = static_cast<TCoord>(scaler->ScreenToMap(10));
    radius = static_cast<TCoord>(scaler->ScreenToMap(20));
  }
  if (r.GetWidth() < t && r.GetHeight() < t) return static_cast<TCoord>(radius);
  return 0;
}

// Acts only in cmRedraw mode and returns false on every path, so its effect lies in the canvas
// state it leaves behind.
bool CGeoType::PrepareCheck(CCanvas* canvas, TDrawParams* params) {
  if (!params || params->m_CheckMode != cmRedraw) return false;
  CCanvasAccess& c = Canvas();
  if (params->m_Tools) params->m_Tools->ExportToCanvasEx(GetType(), canvas);
  c.DefaultBackground(canvas);
  // Set after the tools' export, so that the mark's raster operation, brush and pen are the ones
  // that stay.
  c.SetRop(canvas, params->m_XorCheck ? 1 : 0);
  c.CreateBrush(canvas, 0, 0, 4);
  c.CreatePen(canvas, 1, 0, 4, params->m_CheckColor, 0, 0, 0);
  if (!params->m_NoCheckCircle) {
    TRect r;
    // The check radius is left out here: a margin of 20 on each side would push the box over the
    // limit of 10, and the circle for small shapes would not be drawn.
    GetRedrawMbr(r, canvas, params->m_Tools, false);
    if (GetCheckRadius(canvas, r) > 0 && params->m_XorCheck) DrawCheckCircle(canvas, r);
  }
  return false;
}

void CGeoType::DrawCheckCircle(CCanvas* canvas, const TRect& r) {
  CCanvasAccess& c = Canvas();
  c.SetBrushType(canvas, 0);
  int32_t radius = 20;
  if (CScaler* scaler = c.GetScaler(canvas)) radius = scaler->ScreenToMap(20);
  c.Circle(canvas, (r.MinX + r.MaxX) >> 1, (r.MinY + r.MaxY) >> 1, radius);
}

// Saves the raster operation, brush type and pen and puts them back, so the frame leaves the
// caller's drawing state as it found it. It creates its own pen because PrepareCheck sets none in
// frame mode.
void CGeoType::DrawCheckFrame(CCanvas* canvas, const CRect& rect) {
  CCanvasAccess& c = Canvas();
  const int32_t rop = c.GetRop(canvas);
  const int32_t brush = c.GetBrushType(canvas);
  const CCanvasAccess::TPenState pen = c.GetPen(canvas);
  c.SetRop(canvas, 1);
  c.SetBrushType(canvas, 0);
  c.CreateXorPen(canvas, 1);
  c.Rectangle(canvas, rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  c.SetBrushType(canvas, brush);
  c.SetPen(canvas, pen);
  c.SetRop(canvas, rop);
}

void CGeoType::CheckPoint(CCanvas* canvas, int32_t x, int32_t y, bool big) {
  CCanvasAccess& c = Canvas();
  // Turns x and y into screen pixels. Pretranslation is then switched off so they are not
  // translated again and the mark keeps its pixel size: 6 across, or 10 when big.
  c.PreparePoint(canvas, x, y);
  const bool before = c.SetPretranslation(canvas, false);
  const int32_t h = big ? 5 : 3;
  c.PatBlt(canvas, x - h, y - h, x + h, y + h, 2);
  c.SetPretranslation(canvas, before);
}

}  // namespace gnx
