// The map layer's fields, index upkeep, record operations, selections and stored form,
// and the cosmetic layer.
#include "gnxgeo/layer.h"

#include <algorithm>

#include "geotypes/geo_class_memo.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnx/type.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_rect.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/sublayer.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

GNX_MEMBER_TABLE(CLayer) {
  static const TMemberOffset k[] = {
      GNX_MEMBER_OTHER_SIZE(CLayer, m_GeoField), GNX_MEMBER_OTHER_SIZE(CLayer, m_InscriptionField),
      GNX_MEMBER(CLayer, m_GeoIndex),            GNX_MEMBER(CLayer, m_Icon),
      GNX_MEMBER(CLayer, m_Reserved4),           GNX_MEMBER(CLayer, m_IsGeoTypeMembers),
      GNX_MEMBER(CLayer, m_Reserved1),           GNX_MEMBER(CLayer, m_Reserved2),
      GNX_MEMBER(CLayer, m_Sublayers)};
  // The 9 must match the entries listed above; a member added to the table needs the count raised
  // with it.
  return {k, 9};
}

GNX_MEMBER_TABLE(CCosmeticLayer) {
  static const TMemberOffset k[] = {GNX_MEMBER(CCosmeticLayer, m_Objects)};
  return {k, 1};
}

namespace {

// The name of a field's value class: its type, or a reference's first argument.
const CString* ValueClassName(CField* field, bool softToo) {
  // A field of type CRef with first argument CGeoType gives "CGeoType"; a CRef without arguments
  // gives its own name. The result may be null, so callers test it before comparing.
  CType* type = field->GetType();
  const CString* name = type->GetName();
  if (name && (name->IsEqual(u"CRef", true) || (softToo && name->IsEqual(u"CSoftRef", true))) &&
      type->GetArgumentCount() > 0)
    return type->GetArgument(0)->GetName();
  return name;
}

// Names the layer's queries give the geometry field, whatever it is called.
bool IsGeometryAlias(const char16_t* name) {
  return CString::IsEqual(name, u"m_Geo", false) || CString::IsEqual(name, u"Geo", false);
}

// A sum of 32780 becomes 32767 here, where a plain cast to 16 bits would wrap it to -32756.
TCoord Saturated(int64_t v) { return static_cast<TCoord>(std::clamp<int64_t>(v, -32768, 32767)); }

}  // namespace

CLayer::~CLayer() = default;

// --- stored form ---

bool CLayer::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads in this same order, with the table's own part last, so the two must
  // change together. The two field references are not written; their getters look them up again
  // after loading.
  m_GeoIndex.ObjectToBuffer(stream);
  m_Icon.ObjectToBuffer(stream);
  stream->WriteI32(m_Reserved4);
  stream->WriteU8(m_IsGeoTypeMembers ? 1 : 0);
  m_Sublayers.ObjectToBuffer(stream);
  return CTable::ObjectToBuffer(stream);
}

bool CLayer::ObjectFromBuffer(CStream* stream) {
  // The whole form must be there before anything is taken from it.
  if (stream->GetRemaining() < kOwnSize + kTableStoredSize) return false;
  uint8_t members = 0;
  if (!m_GeoIndex.ObjectFromBuffer(stream) || !m_Icon.ObjectFromBuffer(stream) || !stream->ReadI32(m_Reserved4) ||
      !stream->ReadU8(members) || !m_Sublayers.ObjectFromBuffer(stream))
    return false;
  // Any byte other than 0 reads as true, though the writer stores only 0 or 1.
  m_IsGeoTypeMembers = members != 0;
  // Both references may still name fields from before the load. Cleared, they are looked up again
  // at the next call of their getters.
  m_GeoField = nullptr;
  m_InscriptionField = nullptr;
  return CTable::ObjectFromBuffer(stream);
}

// --- fields ---

CField* CLayer::GetGeoField() {
  RequireKernelThread(u"internal.gnx.CLayer.GetGeoField.foreign_thread");
  // The field is looked up on first use and kept. A failed lookup leaves the reference empty, so a
  // class that gains a geometry field later is still noticed at the next call.
  if (!m_GeoField.IsExist()) m_GeoField = GetFieldByDBType(u"geo", nullptr);
  return m_GeoField.Get();
}

CField* CLayer::GetInscriptionField() {
  RequireKernelThread(u"internal.gnx.CLayer.GetInscriptionField.foreign_thread");
  if (!m_InscriptionField.IsExist()) m_InscriptionField = GetFieldByDBType(u"inscription", nullptr);
  return m_InscriptionField.Get();
}

void CLayer::SetInscriptionField(CField* field) {
  RequireKernelThread(u"internal.gnx.CLayer.SetInscriptionField.foreign_thread");
  CModificator guard(this);
  // A field set here takes precedence over the lookup by database type. Setting null brings that
  // lookup back at the next GetInscriptionField.
  m_InscriptionField = field;
}

CBitmap* CLayer::GetIcon() {
  RequireKernelThread(u"internal.gnx.CLayer.GetIcon.foreign_thread");
  return m_Icon.IsExist() ? m_Icon.Get() : nullptr;
}

void CLayer::SetIcon(CBitmap* icon) {
  RequireKernelThread(u"internal.gnx.CLayer.SetIcon.foreign_thread");
  CModificator guard(this);
  m_Icon = icon;
}

CGeoIndex* CLayer::GetGeoIndex() {
  RequireKernelThread(u"internal.gnx.CLayer.GetGeoIndex.foreign_thread");
  return m_GeoIndex.IsExist() ? m_GeoIndex.Get() : nullptr;
}

void CLayer::RemoveGeoIndex() {
  RequireKernelThread(u"internal.gnx.CLayer.RemoveGeoIndex.foreign_thread");
  if (!m_GeoIndex.IsExist()) return;
  CModificator guard(this);
  // From here on selections by rectangle and polygon go through SelectByConstant, until
  // SetGeoIndex builds a new tree.
  m_GeoIndex = nullptr;
}

void CLayer::SetTableClass(CClass* cls, bool fill) {
  RequireKernelThread(u"internal.gnx.CLayer.SetTableClass.foreign_thread");
  // Without a class the member flag keeps its value, but the caches are cleared and the base is
  // called all the same.
  if (cls) {
    // When the class is a geometry class, the records are geometries themselves. GeometryOf then
    // never looks for a field.
    const bool members = cls->IsClass(u"CGeoType");
    if (members != m_IsGeoTypeMembers) {
      CModificator guard(this);
      m_IsGeoTypeMembers = members;
    }
    // A class that already marks a field with "geo" keeps its choice; the search below runs only
    // when there is none.
    if (!members && !cls->GetFieldByDBType(u"geo", nullptr)) {
      // The first reference to a geometry becomes the geometry field.
      CPtrArray<CField> fields;
      cls->GetFieldsWithBase(fields, nullptr);
      for (uint32_t i = 0; i < fields.GetCount(); ++i) {
        CField* field = fields.GetAt(i);
        const CString* type = field->GetType()->GetName();
        if (!type || !type->IsEqual(u"CRef", true) || field->GetType()->GetArgumentCount() == 0) continue;
        const CString* argument = field->GetType()->GetArgument(0)->GetName();
        // The argument's name must be CGeoType itself: a CRef to CPolygon is passed over, and so
        // is a CSoftRef, which the test above has already skipped.
        if (argument && argument->IsEqual(u"CGeoType", true)) {
          // This mark is what GetFieldByDBType finds when GetGeoField fills its cache again.
          field->SetDBType(u"geo");
          break;
        }
      }
    }
  }
  // The caches name fields of the class before.
  m_GeoField = nullptr;
  m_InscriptionField = nullptr;
  CTable::SetTableClass(cls, fill);
}

// --- indexes ---

CAnyIndex* CLayer::GetIndex(const char16_t* name, int32_t language) {
  RequireKernelThread(u"internal.gnx.CLayer.GetIndex.foreign_thread");
  if (!name) return CTable::GetIndex(name, language);
  CField* geo = GetGeoField();
  // A geometry name ends here even when no tree exists: the answer is then null and the base is
  // not asked. The aliases work without a geometry field; other names must resolve to that very
  // field.
  if (IsGeometryAlias(name) || (geo && GetField(name) == geo)) return GetGeoIndex();
  return CTable::GetIndex(name, language);
}

CAnyIndex* CLayer::GetIndex(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CLayer.GetIndex.foreign_thread");
  if (!name) return CTable::GetIndex(name);
  CField* geo = GetGeoField();
  if (IsGeometryAlias(name) || (geo && GetField(name) == geo)) return GetGeoIndex();
  return CTable::GetIndex(name);
}

bool CLayer::IndexGeometryField(const char16_t* name) {
  // True means that the request is settled and the callers must not go on to the base. An unknown
  // name, a null name or a layer without a class therefore sets no index at all.
  CField* field = name && GetTableClass() ? GetField(name) : nullptr;
  if (!field) return true;
  const CString* type = ValueClassName(field, true);
  // A geometry field is indexed by the R-tree only (a B-tree over geometries answers
  // nothing).
  if (!type || !type->IsEqual(u"CGeoType", true)) return false;
  SetGeoIndex();
  return true;
}

void CLayer::SetIndex(const char16_t* name, int32_t language) {
  RequireKernelThread(u"internal.gnx.CLayer.SetIndex.foreign_thread");
  if (!IndexGeometryField(name)) CTable::SetIndex(name, language);
}

void CLayer::SetIndex(const char16_t* name) {
  RequireKernelThread(u"internal.gnx.CLayer.SetIndex.foreign_thread");
  if (!IndexGeometryField(name)) CTable::SetIndex(name);
}

void CLayer::SetGeoIndex() {
  RequireKernelThread(u"internal.gnx.CLayer.SetGeoIndex.foreign_thread");
  // An existing tree is kept as it is; RebuildGeoIndex is the call that fills it anew.
  if (m_GeoIndex.IsExist()) return;
  CModificator guard(this);
  CPtr<CGeoIndex> index(new CGeoIndex);
  // A layer whose records are geometries may have no such field; the index then keeps its field
  // unset.
  if (CField* field = GetGeoField()) index->GetField() = field;
  index->Create(GetRecords());
  // The tree is attached only after Create has gone through the records, so GetGeoIndex does not
  // hand out one still to be filled.
  m_GeoIndex = index.Get();
}

void CLayer::UpdateGeoIndex(CAnyObject* record, CRect& oldRect, CAnyObject* replacement) {
  RequireKernelThread(u"internal.gnx.CLayer.UpdateGeoIndex.foreign_thread");
  // The count moves on even without a tree here, because sublayers' own trees follow it.
  ++m_GeometryChanges;
  if (CGeoIndex* index = GetGeoIndex()) index->UpdateIndex(record, oldRect, replacement);
}

void CLayer::RebuildGeoIndex() {
  RequireKernelThread(u"internal.gnx.CLayer.RebuildGeoIndex.foreign_thread");
  if (auto* sublayer = dynamic_cast<CSublayer*>(this)) {
    // Its records are the top owner's: that tree is rebuilt, and the count it moves on
    // makes the sublayer's own tree follow.
    if (auto* top = dynamic_cast<CLayer*>(sublayer->GetTopOwner())) top->RebuildGeoIndex();
    return;
  }
  ++m_GeometryChanges;
  // Only an existing tree is filled again; a layer without one does not gain one here.
  if (m_GeoIndex.IsExist()) m_GeoIndex->Create(GetRecords());
}

// --- records ---

CGeoType* CLayer::GeometryOf(CAnyObject* record, CAnyPtr& hold) {
  RequireKernelThread(u"internal.gnx.CLayer.GeometryOf.foreign_thread");
  if (!record) return nullptr;
  if (m_IsGeoTypeMembers) return CGeoType::GetGeoType(record);
  CField* field = GetGeoField();
  if (!field) return nullptr;
  // The value is received in hold, which the caller must keep for as long as it uses the returned
  // geometry. For geometry records hold stays untouched.
  field->GetField(record, hold);
  return hold.IsExist() ? CGeoType::GetGeoType(hold.DoGetInstance()) : nullptr;
}

CGeoType* CLayer::GeometryOf(CAnyObject* record, CAnyPtr& hold, CGeoClassMemo& memo) {
  if (!record) return nullptr;
  // The steps and the null answers are those of the overload above, with memo asked for the
  // geometry instead of CGeoType::GetGeoType. A change to one belongs in both.
  if (m_IsGeoTypeMembers) return memo.GeoTypeOf(record);
  CField* field = GetGeoField();
  if (!field) return nullptr;
  field->GetField(record, hold);
  return hold.IsExist() ? memo.GeoTypeOf(hold.DoGetInstance()) : nullptr;
}

bool CLayer::CarriesGeometry(CAnyObject* record) {
  // In a layer of geometries the record is accepted without a look at it. Otherwise its field must
  // hold a geometry, or appending and inserting leave the record out.
  if (m_IsGeoTypeMembers) return true;
  CAnyPtr hold;
  return GeometryOf(record, hold) != nullptr;
}

void CLayer::AppendRecord(CAnyObject* record) {
  RequireKernelThread(u"internal.gnx.CLayer.AppendRecord.foreign_thread");
  if (!record) return;
  CModificator guard(this);
  // Taken before the table grows: with 5 records in place, the new one gets position 5.
  const uint32_t position = GetCount();
  if (!CarriesGeometry(record)) return;
  // The index first, with the position the record is about to take.
  if (CGeoIndex* index = GetGeoIndex()) index->Append(record, position, false);
  // Through the slot: a sublayer hands the record to its subtable.
  AppendRecord(record, true, false);
}

void CLayer::InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) {
  RequireKernelThread(u"internal.gnx.CLayer.InsertRecord.foreign_thread");
  if (!record) return;
  CModificator guard(this);
  if (!CarriesGeometry(record)) return;
  // The last argument is true because the records from position on move up by one; AppendRecord
  // passes false, as nothing follows the new record.
  if (CGeoIndex* index = GetGeoIndex()) index->Append(record, position, true);
  CTable::InsertRecord(position, record, notify, applySchema);
}

void CLayer::DeleteRecord(uint32_t position, bool notify) {
  RequireKernelThread(u"internal.gnx.CLayer.DeleteRecord.foreign_thread");
  CAnyObject* record = GetRecord(position);
  if (!record) return;
  // The table may hold the last reference to the record, so this one keeps it alive until both the
  // tree and the table have let go of it.
  CPtr<CAnyObject> hold(record);
  // The flag is true because the records after this one move down by one, unlike in
  // ReplaceGeoField, where the record stays.
  if (CGeoIndex* index = GetGeoIndex()) index->Delete(record, true);
  CTable::DeleteRecord(position, notify);
}

bool CLayer::FindRecord(CAnyObject* record, uint32_t& position) {
  RequireKernelThread(u"internal.gnx.CLayer.FindRecord.foreign_thread");
  if (CGeoIndex* index = GetGeoIndex()) {
    // The answer -2 is taken to mean that the tree does not hold the record, as happens for one
    // without a geometry; the table's own search then decides.
    const int32_t found = index->GetPositionInContainer(record);
    if (found != -2) {
      position = static_cast<uint32_t>(found);
      return true;
    }
  }
  return CTable::FindRecord(record, position);
}

bool CLayer::Select(CTable* result, CQueryContext* query, CClass* cls, CSet<CString>* fields, TSort sort) {
  RequireKernelThread(u"internal.gnx.CLayer.Select.foreign_thread");
  return CTable::Select(result, query, cls, fields, sort);
}

CAnyObject* CLayer::ReplaceGeoField(CAnyObject* record, CGeoType* geometry) {
  RequireKernelThread(u"internal.gnx.CLayer.ReplaceGeoField.foreign_thread");
  if (!record) return nullptr;
  ++m_GeometryChanges;
  CField* field = GetGeoField();
  CGeoIndex* index = GetGeoIndex();
  CAnyPtr hold;
  // Here the geometry is a value inside the record, so the record keeps its identity and its place
  // and is itself the return value. Three cases follow: no old geometry, old and new, and old
  // only.
  if (field && !m_IsGeoTypeMembers) {
    CGeoType* old = GeometryOf(record, hold);
    if (!old) {
      uint32_t position = 0;
      const bool found = FindRecord(record, position);
      field->SetField(record, geometry);
      // The record had no geometry, so this adds an entry instead of updating one. It needs a
      // known position and a new geometry, and passes false because the table's records do not
      // move.
      if (index && found && geometry) index->Append(record, position, false);
    } else if (geometry) {
      // The old value's rectangle is taken while the record still holds it: setting
      // the field may release it.
      CRect oldRect;
      old->GetMbr(oldRect);
      const bool indexed = index && index->GetPositionInContainer(record) != -2;
      field->SetField(record, geometry);
      // The null replacement says that the entry still belongs to the same record. A record the
      // tree did not hold has its field changed but gets no entry.
      if (indexed) index->UpdateIndex(record, oldRect, nullptr);
    } else {
      // The record stays in the table, so the positions after it stay as they are.
      if (index) index->Delete(record, false);
      field->SetField(record, nullptr);
    }
    return record;
  }
  // The records are geometry values: the new value takes the old one's place.
  uint32_t position = 0;
  // The table is searched directly, without going through the tree. A null geometry is refused,
  // since it would leave a place in the table without a record.
  if (!geometry || !CTable::FindRecord(record, position)) return nullptr;
  // ReplaceRecord may release the table's reference, while UpdateIndex still needs the old record
  // to name the entry.
  CPtr<CAnyObject> keep(record);
  CRect oldRect;
  if (CGeoType* old = CGeoType::GetGeoType(record)) old->GetMbr(oldRect);
  const bool indexed = index && index->GetPositionInContainer(record) != -2;
  CModificator guard(this);
  ReplaceRecord(position, geometry);
  // Unlike above, the entry must now name another object, so the new geometry is passed as the
  // replacement, after the table holds it.
  if (indexed) index->UpdateIndex(record, oldRect, geometry);
  return geometry;
}

// --- selections ---

bool CLayer::SelectByConstant(CAnyDomain* constant, CAnyCollection* result, CQueryContext::TOperationType operation) {
  if (!result) return false;
  CPtr<CGeoQueryContext> query(new CGeoQueryContext);
  query->SetOperationType(operation);
  query->SetOperandType(0, CQueryContext::otField);
  // The name is one of the aliases that GetIndex accepts, so the query reads "m_Geo, operation,
  // constant" whatever the class calls its geometry field.
  query->SetOperandField(0, CString(u"m_Geo"));
  query->SetOperandType(1, CQueryContext::otConstant);
  query->SetOperandConst(1, constant);
  query->Process(this, kSortNone, result, nullptr, false, nullptr);
  return result->GetCount() > 0;
}

bool CLayer::SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation) {
  RequireKernelThread(u"internal.gnx.CLayer.SelectByRect.foreign_thread");
  if (!rect) return false;
  if (CGeoIndex* index = GetGeoIndex()) return index->SelectByRect(rect, result, operation);
  // Without a tree the rectangle is wrapped as a CGeoRect with the same bounds, to serve as the
  // constant of a query.
  CPtr<CGeoRect> constant(new CGeoRect(rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY()));
  return SelectByConstant(constant.Get(), result, operation);
}

bool CLayer::SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation) {
  RequireKernelThread(u"internal.gnx.CLayer.SelectByPolygon.foreign_thread");
  if (!polygon) return false;
  if (CGeoIndex* index = GetGeoIndex()) return index->SelectByPolygon(polygon, result, operation);
  return SelectByConstant(polygon, result, operation);
}

bool CLayer::SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, bool nearest) {
  RequireKernelThread(u"internal.gnx.CLayer.SelectByPoint.foreign_thread");
  if (!point) return false;
  if (CGeoIndex* index = GetGeoIndex()) return index->SelectByPoint(point, result, tolerance, nullptr, nearest);
  // The square is held within the coordinate range at the map's edges.
  const int64_t x = point->GetX(), y = point->GetY();
  // The sums are formed in 64 bits before they are clamped, so a large tolerance cannot overflow.
  // Point (100, 32760) with tolerance 20 gives the square 80..120 by 32740..32767.
  CPtr<CRect> square(
      new CRect(Saturated(x - tolerance), Saturated(y - tolerance), Saturated(x + tolerance), Saturated(y + tolerance)));
  return SelectByRect(square.Get(), result, CQueryContext::opIntersect);
}

// --- the cosmetic layer ---

void CCosmeticLayer::AppendRecord(CAnyObject* record) {
  // The record itself must be a geometry, and anything else is left out silently. The test is
  // needed here because CLayer::AppendRecord accepts a record unseen once the member flag is set.
  if (CGeoType::GetGeoType(record)) CLayer::AppendRecord(record);
}

}  // namespace gnx
