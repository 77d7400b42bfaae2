// The map layer's drawing: the records of a query rectangle painted and labelled, the
// labels taken from the inscription field, and text along a line.
#include <climits>
#include <cstring>

#include "geotypes/canvas_access.h"
#include "geotypes/geo_class_memo.h"
#include "gnx/field.h"
#include "gnx/kernel_thread.h"
#include "gnx/reference_cache.h"
#include "gnx/string.h"
#include "gnx/string_table.h"
#include "gnx/type.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/poly.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

namespace {

int32_t ToMap(CCanvas* canvas, int32_t pixels) {
  CScaler* scaler = Canvas().GetScaler(canvas);
  return scaler ? scaler->ScreenToMap(pixels) : pixels;
}

int32_t Widening(uint32_t extra) { return extra > INT32_MAX ? INT32_MAX : static_cast<int32_t>(extra); }

// The label offsets of points beside their icons, from the point tool's icon and the
// alignment of the inscription font.
void PrepareLabelOffsets(CCanvas* canvas, TDrawParams* params) {
  CGeoTools* tools = params ? params->m_Tools : nullptr;
  auto* point = tools ? static_cast<CPointTool*>(tools->GetTool(CGeoTools::kPoint, false)) : nullptr;
  if (!point) return;
  params->m_OffsetX = params->m_OffsetY = 0;
  auto* inscription = static_cast<CInscriptionTool*>(tools->GetTool(CGeoTools::kInscription, false));
  if (!inscription || inscription->GetStyle() != CInscriptionTool::isBesideIcon) return;
  CFont* font = inscription->HasFont() ? inscription->GetFont() : (canvas ? canvas->GetFont() : nullptr);
  const int32_t alignment = font ? font->GetAlignment() : 0;
  if (alignment == 0x12) return;
  int32_t x = 0, y = 0;
  if (CBitmap* icon = point->GetIcon()) {
    int32_t w = 0, h = 0;
    Canvas().GetBitmapSize(icon, w, h);
    x = ToMap(canvas, w / 2 + 2);
    y = ToMap(canvas, h / 2 + 2);
  }
  if (alignment & 0x02)
    x = 0;
  else if (alignment & 0x04)
    x = -x;
  if (alignment & 0x10)
    y = 0;
  else if (alignment & 0x08)
    y = -y;
  params->m_OffsetX = x;
  params->m_OffsetY = y;
}

// The text of a record's inscription value: a string table's in the current language,
// a string's own, else the value's inscription.
bool InscriptionText(CAnyObject* value, bool table, CString& text) {
  if (!value) return false;
  if (table) {
    auto* strings = dynamic_cast<CStringTable*>(value);
    CString* current = strings ? strings->GetString(-1) : nullptr;
    if (!current) return false;
    text.SetBuffer(*current);
  } else if (auto* plain = dynamic_cast<CString*>(value)) {
    text.SetBuffer(*plain);
  } else if (!value->GetInscription(text)) {
    return false;
  }
  return text.GetLength() > 0;
}

// A record of the layer's own array as a drawing pass resolved it, and its geometry.
struct TDrawTarget {
  uint64_t element;  // the element's eight bytes then: the same bytes, the same reference
  CAnyObject* record;
  CGeoType* geometry;
};

}  // namespace

CGeoType* CLayer::DrawnGeometry(CAnyCollection* records, uint32_t i, CPtr<CAnyObject>& record, CAnyPtr& hold,
                                CGeoClassMemo& memo) {
  // Only a record that is its own geometry keeps it: a geometry value of a field is
  // kept alive by hold, which a kept entry has not.
  CGeoType* geometry = nullptr;
  if (DrawnRecord(records, i, record, m_IsGeoTypeMembers ? &geometry : nullptr,
                  [&](CAnyObject* resolved) { return memo.GeoTypeOf(resolved); }) &&
      m_IsGeoTypeMembers)
    return geometry;
  return GeometryOf(record.Get(), hold, memo);
}

template <class Geometry>
bool CLayer::DrawnRecord(CAnyCollection* records, uint32_t i, CPtr<CAnyObject>& record, CGeoType** geometry,
                         Geometry&& geometryOf) {
  // A redraw of the whole map asks for every record twice (painted, then labelled), and
  // the next redraw again, and each answer of the reference cache costs a memory miss.
  // So the records of the layer's own array are kept beside its elements: an entry is
  // believed while the instance epoch is the one the entries were filled under and the
  // element still holds the same bytes. Only references by identifier are kept (a
  // pointer resolves at once).
  auto* own = records == GetRecords() ? dynamic_cast<CAnyArray*>(records) : nullptr;
  const uint32_t count = own ? own->GetCount() : 0;
  if (!own || i >= count || count > UINT32_MAX / sizeof(TDrawTarget)) {
    record = records->DoGetInstance(i);
    return false;
  }
  // The epoch is read before anything is resolved: an object that leaves the cache
  // after this read leaves every entry kept under it void.
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  const uint32_t bytes = count * static_cast<uint32_t>(sizeof(TDrawTarget));
  auto element = [&] {
    uint64_t raw = 0;
    std::memcpy(&raw, static_cast<const uint8_t*>(own->GetMemoryBuffer().GetBuffer()) + uint64_t(CAnyArray::kElementSize) * i,
                sizeof raw);
    return raw;
  };
  if (m_DrawEpoch == epoch && m_DrawTargets.GetSize() == bytes) {
    const TDrawTarget& kept = static_cast<const TDrawTarget*>(m_DrawTargets.GetBuffer())[i];
    if (kept.record && kept.element == element()) {
      record = kept.record;
      // An entry kept by a pass that did not ask for the geometry has none.
      if (geometry) *geometry = kept.geometry ? kept.geometry : geometryOf(kept.record);
      return true;
    }
  } else {
    m_DrawTargets.Resize(bytes, false);
    if (m_DrawTargets.GetSize() == bytes) m_DrawTargets.Fill(0u, bytes);
    m_DrawEpoch = epoch;
  }
  record = own->DoGetInstance(i);
  CGeoType* found = record && geometry ? geometryOf(record.Get()) : nullptr;
  if (geometry) *geometry = found;
  // Resolving may read the record, and a read may run a heap pass: the epoch, the
  // buffer and the element are looked at again, and a buffer that got no memory only
  // resolves live.
  const auto* ref = reinterpret_cast<const CAbstractRef*>(static_cast<const uint8_t*>(own->GetMemoryBuffer().GetBuffer()) +
                                                          uint64_t(CAnyArray::kElementSize) * i);
  if (record && !ref->IsPointerForm() && own->GetCount() == count && m_DrawEpoch == epoch &&
      CReferenceCache::InstanceEpoch() == epoch && m_DrawTargets.GetSize() == bytes)
    static_cast<TDrawTarget*>(m_DrawTargets.GetBuffer())[i] = TDrawTarget{element(), record.Get(), found};
  return true;
}

CAnyCollection* CLayer::RecordsToDraw(CQueryContext* query, TDrawParams* params, bool& indexed) {
  CGeoIndex* index = GetGeoIndex();
  indexed = index && params && params->m_Rect && !params->m_WholeMap;
  if (!indexed) return GetRecords();
  CAnyCollection* result = query->GetResult();
  result->SetAsNotSerializable(true);
  index->GroupSelect(query, result, kSortNone);
  return result;
}

bool CLayer::DoPaint(CCanvas* canvas, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CLayer.DoPaint.foreign_thread");
  TDrawParams defaults;
  if (!params) params = &defaults;
  CPtr<CGeoQueryContext> query(new CGeoQueryContext);
  CPtr<CRect> widened;
  if (params->m_Rect) {
    widened = new CRect(*params->m_Rect);
    const int32_t extra = params->m_Tools ? Widening(params->m_Tools->GetExtraWidth(canvas, -1)) : 0;
    widened->Inflate(extra, extra);
    query->SetOperationType(CQueryContext::opIntersect);
    query->SetOperandType(0, CQueryContext::otConstant);
    query->SetOperandConst(0, widened.Get());
  }
  bool indexed = false;
  CPtr<CAnyCollection> records(RecordsToDraw(query.Get(), params, indexed));
  DoPaint(canvas, records.Get(), params);
  if (indexed) records->Clear();
  query->ResetResult();
  return true;
}

bool CLayer::DoPaint(CCanvas* canvas, CAnyCollection* records, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CLayer.DoPaint.foreign_thread");
  if (!records || records->GetCount() == 0) return true;
  if (params && params->m_Tools) {
    params->m_Tools->SetPrevToolType(0);
    if (params->m_UseScaleRange) {
      CScaler* scaler = Canvas().GetScaler(canvas);
      params->m_TypeMask = static_cast<int32_t>(params->m_Tools->DefinePrimitivesInRange(scaler ? scaler->GetRatio() : 0));
    }
  }
  CGeoClassMemo memo;
  for (uint32_t i = 0; i < records->GetCount(); ++i) {
    CAnyPtr hold;
    CPtr<CAnyObject> record;
    if (CGeoType* geometry = DrawnGeometry(records, i, record, hold, memo)) geometry->DoPaint(canvas, params);
  }
  return true;
}

int32_t CLayer::LabelReach(CCanvas* canvas) {
  static constexpr char16_t kLetters[] = u"HHHHHHHHHHHHHHHHHHHHHHHH";
  return ToMap(canvas, Canvas().GetTextWidth(canvas, kLetters, static_cast<int32_t>(std::size(kLetters) - 1)));
}

bool CLayer::DoSign(CCanvas* canvas, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CLayer.DoSign.foreign_thread");
  TDrawParams defaults;
  if (!params) params = &defaults;
  // A plain node: the index reports the records whose rectangles meet the rectangle.
  CPtr<CQueryContext> query(new CQueryContext);
  CPtr<CRect> widened;
  if (params->m_Rect) {
    widened = new CRect(*params->m_Rect);
    const int32_t reach = LabelReach(canvas);
    widened->Inflate(reach, reach);
    widened->Normalize();
    query->SetOperandType(0, CQueryContext::otConstant);
    query->SetOperandConst(0, widened.Get());
  }
  bool indexed = false;
  CPtr<CAnyCollection> records(RecordsToDraw(query.Get(), params, indexed));
  DoSign(canvas, records.Get(), params);
  if (indexed) records->Clear();
  query->ResetResult();
  return true;
}

bool CLayer::DoSign(CCanvas* canvas, CAnyCollection* records, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CLayer.DoSign.foreign_thread");
  if (!records || records->GetCount() == 0) return true;
  if (params && params->m_Tools) {
    params->m_Tools->SetPrevToolType(0);
    // A set without an inscription tool labels with the canvas as it is (no tool is
    // made for it).
    if (CGeoTool* inscription = params->m_Tools->GetTool(CGeoTools::kInscription, false))
      inscription->ExportToCanvas(canvas);
  }
  if (!m_IsGeoTypeMembers) {
    DrawAutoText(canvas, records, params);
    return true;
  }
  CGeoClassMemo memo;
  for (uint32_t i = 0; i < records->GetCount(); ++i) {
    CAnyPtr hold;
    CPtr<CAnyObject> record;
    if (CGeoType* geometry = DrawnGeometry(records, i, record, hold, memo)) geometry->DoSign(canvas, params);
  }
  return true;
}

void CLayer::DrawAutoText(CCanvas* canvas, CAnyCollection* records, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CLayer.DrawAutoText.foreign_thread");
  CField* geoField = GetGeoField();
  CField* textField = GetInscriptionField();
  if (!geoField || !textField || !records || records->GetCount() == 0) return;
  const CString* type = textField->GetType()->GetName();
  if (type && type->IsEqual(u"CRef", true) && textField->GetType()->GetArgumentCount() > 0)
    type = textField->GetType()->GetArgument(0)->GetName();
  const bool table = type && type->IsEqual(u"CStringTable", true);
  if (canvas) canvas->GetFont()->SetClipping(false);
  PrepareLabelOffsets(canvas, params);
  CGeoClassMemo memo;
  for (uint32_t i = 0; i < records->GetCount(); ++i) {
    CPtr<CAnyObject> record;
    DrawnRecord(records, i, record, nullptr, [](CAnyObject*) -> CGeoType* { return nullptr; });
    CAnyPtr hold, value;
    CGeoType* geometry = GeometryOf(record.Get(), hold, memo);
    if (!geometry) continue;
    textField->GetFieldEx(record.Get(), value);
    CString text;
    if (InscriptionText(value.DoGetInstance(), table, text)) geometry->DoSignByObject(canvas, text, params);
  }
}

void CLayer::SignByLine(CCanvas* canvas, CGeoType* line, CString* text) {
  auto* poly = dynamic_cast<CPoly*>(line);
  CPoints* points = poly ? poly->GetPoints() : nullptr;
  if (!points || points->GetCount() < 2) return;
  const TPoint a = points->GetPoints()[0], b = points->GetPoints()[1];
  const int32_t x = (a.x + b.x) >> 1, y = (a.y + b.y) >> 1;
  double angle = CGeoAngle::GetSegmentAngle(a.x, a.y, b.x, b.y);
  if (CScaler* scaler = Canvas().GetScaler(canvas)) angle += scaler->GetRotationAngle();
  angle = CAngle::GetAngle360(angle);
  // Never upside down.
  if (angle > 90 && angle < 270) angle = CAngle::GetAngle360(angle - 180);
  Canvas().SetFontAngle(canvas, static_cast<int32_t>(angle) * 10);
  Canvas().SetFontAlignment(canvas, 0x12);
  Canvas().OutText(canvas, x, y, x, y, text);
}

void CLayer::Check(CCanvas* canvas, CAnyCollection* records, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CLayer.Check.foreign_thread");
  if (!records) return;
  for (uint32_t i = 0; i < records->GetCount(); ++i) {
    CAnyPtr hold;
    CPtr<CAnyObject> record(records->DoGetInstance(i));
    if (CGeoType* geometry = GeometryOf(record.Get(), hold)) geometry->CheckSelf(canvas, params);
  }
}

}  // namespace gnx
