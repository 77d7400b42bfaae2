// The sublayer: record operations handed to its subtable, its own R-tree kept in step
// with the subtable, and the drawing passes over the top owner's record numbers.
#include "gnxgeo/sublayer.h"

#include <climits>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/geo_type.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

// Acts as a layer whose records are a selection from the plain layer at the top of its owner
// chain. Record operations go to the subtable, while drawing and the R-tree use the top owner's
// record numbers, the same numbers that the subtable's bitset marks. Changes don't update the
// tree: GetGeoIndex compares a snapshot of the bits and the owner's geometry counter, and refills
// the tree when either differs. Drawing first asks GetRecordsToDraw for the bits to show, then
// fetches those records from the top owner.
GNX_MEMBER_TABLE(CSublayer) {
  static const TMemberOffset k[] = {GNX_MEMBER(CSublayer, m_Subtable), GNX_MEMBER(CSublayer, m_OwnerLayer),
                                    GNX_MEMBER(CSublayer, m_Reserved)};
  return {k, 3};
}

namespace {

// Owner chains are short; the bound keeps a chain that loops from walking for ever.
constexpr int kMaxOwnerDepth = 64;

// Equal counts of ones are checked first, so the walk needs to follow only the ones in a. For {1,
// 4} and {1, 5} the first positions agree, the search resumes at 2, and 4 against 5 ends it.
bool SameBits(const CBitset& a, const CBitset& b) {
  if (a.GetCount() != b.GetCount() || a.GetOneCount() != b.GetOneCount()) return false;
  uint32_t pa = 0, pb = 0, from = 0;
  while (a.FindNext(true, from, pa)) {
    if (!b.FindNext(true, from, pb) || pa != pb) return false;
    from = pa + 1;
  }
  return true;
}

}  // namespace

// --- stored form ---

bool CSublayer::ObjectToBuffer(CStream* stream) {
  // The subtable and the reserved number come before the base layer's data, and ObjectFromBuffer
  // depends on that order.
  m_Subtable.ObjectToBuffer(stream);
  stream->WriteI64(m_Reserved);
  return CLayer::ObjectToBuffer(stream);
}

bool CSublayer::ObjectFromBuffer(CStream* stream) {
  if (stream->GetRemaining() < 16 + kOwnSize + kTableStoredSize) return false;
  int64_t reserved = 0;
  if (!m_Subtable.ObjectFromBuffer(stream) || !stream->ReadI64(reserved)) return false;
  m_Reserved = reserved;
  // The owner and the snapshot belong to the former subtable. They are not stored: GetTopOwner
  // finds the owner again, and the missing snapshot makes GetGeoIndex refill a tree that was read
  // back.
  m_OwnerLayer = nullptr;
  m_IndexedRecords = nullptr;
  return CLayer::ObjectFromBuffer(stream);
}

void CSublayer::SetSubtable(CSubtable* subtable) {
  RequireKernelThread(u"internal.gnx.CSublayer.SetSubtable.foreign_thread");
  CModificator guard(this);
  m_Subtable = subtable;
  // Both are derived from the subtable, so they must go when it is replaced; a kept owner would
  // supply records from the wrong layer.
  m_OwnerLayer = nullptr;
  m_IndexedRecords = nullptr;
}

// --- forwarded ---

void CSublayer::AppendRecord(CAnyObject* record, bool notify, bool applySchema) {
  // The forwarding methods use the subtable without a check, so it has to be set first. They leave
  // the R-tree alone, since GetGeoIndex notices changed records by itself.
  m_Subtable->AppendRecord(record, notify, applySchema);
}
void CSublayer::InsertRecord(uint32_t position, CAnyObject* record, bool notify, bool applySchema) {
  m_Subtable->InsertRecord(position, record, notify, applySchema);
}
void CSublayer::DeleteRecord(uint32_t position, bool notify) { m_Subtable->DeleteRecord(position, notify); }
uint32_t CSublayer::GetCount() { return m_Subtable->GetCount(); }
CAnyObject* CSublayer::GetRecord(uint32_t position) { return m_Subtable->GetRecord(position); }
bool CSublayer::FindRecord(CAnyObject* record, uint32_t& position) { return m_Subtable->FindRecord(record, position); }
uint32_t CSublayer::GetOwnerIndex(uint32_t n) { return m_Subtable->GetOwnerIndex(n); }
CAnyObject* CSublayer::FindFirst(uint32_t& position) { return m_Subtable->FindFirst(position); }
CAnyObject* CSublayer::FindLast(uint32_t& position) { return m_Subtable->FindLast(position); }
CAnyObject* CSublayer::FindNext(uint32_t& position) { return m_Subtable->FindNext(position); }
CAnyObject* CSublayer::FindPrior(uint32_t& position) { return m_Subtable->FindPrior(position); }
void CSublayer::SetIndex(const char16_t* name, int32_t language) { m_Subtable->SetIndex(name, language); }
void CSublayer::SetIndex(const char16_t* name) { m_Subtable->SetIndex(name); }
CAnyIndex* CSublayer::GetIndex(const char16_t* name, int32_t language) { return m_Subtable->GetIndex(name, language); }
CAnyIndex* CSublayer::GetIndex(const char16_t* name) { return m_Subtable->GetIndex(name); }
bool CSublayer::EnumIndex(uint32_t n, CString& name, int32_t& language) {
  return m_Subtable->EnumIndex(n, name, language);
}
void CSublayer::RemoveIndex(const char16_t* name, int32_t language) { m_Subtable->RemoveIndex(name, language); }
void CSublayer::RemoveIndex(const char16_t* name) { m_Subtable->RemoveIndex(name); }
void CSublayer::ResetIndexes() { m_Subtable->ResetIndexes(); }
CAnyCollection* CSublayer::GetRecords() { return m_Subtable->GetRecords(); }
void CSublayer::SetRecords(CAnyCollection* records) { m_Subtable->SetRecords(records); }
bool CSublayer::Sort(const char16_t* name, TSort order) { return m_Subtable->Sort(name, order); }

CTable* CSublayer::GetOwner() { return m_Subtable.IsExist() ? m_Subtable.Get()->GetOwner() : nullptr; }

CTable* CSublayer::GetTopOwner() {
  // The layer found is remembered until SetSubtable or ObjectFromBuffer clears it, so the chain is
  // not walked on each drawing.
  if (m_OwnerLayer.IsExist()) return m_OwnerLayer.Get();
  CTable* table = this;
  // Starts from this sublayer's own owner. A chain that ends, or has no plain layer within 64
  // steps, gives null, and nothing is remembered.
  for (int depth = 0; depth < kMaxOwnerDepth; ++depth) {
    table = table->GetOwner();
    if (!table) return nullptr;
    // Exactly a layer: another sublayer or the cosmetic layer does not end the walk.
    if (typeid(*table) == typeid(CLayer)) {
      m_OwnerLayer = static_cast<CLayer*>(table);
      return table;
    }
  }
  return nullptr;
}

// The argument is ignored: the subtable is always asked with false, and without an owner the
// result is null.
CFilter* CSublayer::CreateFilter(bool) { return GetOwner() ? m_Subtable->CreateFilter(false) : nullptr; }

CSubtable* CSublayer::SelectIntoSubtable(CQueryContext* query, CSubtable* target, CSet<CString>* fields, TSort sort) {
  RequireKernelThread(u"internal.gnx.CSublayer.SelectIntoSubtable.foreign_thread");
  CSubtable* result = m_Subtable->SelectIntoSubtable(query, target, fields, sort);
  // The owner becomes this sublayer, so the result's owner chain runs through it.
  if (result) result->SetOwner(this);
  return result;
}

// --- the R-tree ---

CTable* CSublayer::Top() { return GetTopOwner(); }

// Null when the subtable's records are not kept as a filter; there are then no bits to index or
// draw from.
CFilter* CSublayer::Records() { return dynamic_cast<CFilter*>(m_Subtable->GetRecords()); }

// Entries carry the top owner's record number n, not a position within the sublayer, so a search
// result can be combined directly with the subtable's bits.
void CSublayer::Fill(CGeoIndex* index, CFilter* records) {
  CTable* top = Top();
  index->Clear();
  const CBitset& bits = records->GetBitset();
  if (top) {
    uint32_t n = 0, from = 0;
    while (bits.FindNext(true, from, n)) {
      if (CAnyObject* record = top->GetRecord(n)) index->Append(record, n, false);
      // Moves past the bit just found; searching from n again would return the same bit for ever.
      from = n + 1;
    }
  }
  // A copy is needed: a reference to the live bits would always compare equal and hide changes.
  m_IndexedRecords = new CBitset(records->GetBitset());
  m_IndexedChanges = top ? static_cast<CLayer*>(top)->GetGeometryChanges() : 0;
}

void CSublayer::SetGeoIndex() {
  RequireKernelThread(u"internal.gnx.CSublayer.SetGeoIndex.foreign_thread");
  CFilter* records = Records();
  if (GeoIndexRef().IsExist() || !records) return;
  CModificator guard(this);
  CPtr<CGeoIndex> index(new CGeoIndex);
  // The field is set before Fill, which appends records to the index.
  if (CField* field = GetGeoField()) index->GetField() = field;
  Fill(index.Get(), records);
  GeoIndexRef() = index.Get();
}

CGeoIndex* CSublayer::GetGeoIndex() {
  RequireKernelThread(u"internal.gnx.CSublayer.GetGeoIndex.foreign_thread");
  CGeoIndex* index = CLayer::GetGeoIndex();
  CFilter* records = index ? Records() : nullptr;
  // A tree read back, or one the subtable or the top owner's geometry has moved on
  // from, is built again.
  if (!records) return index;
  auto* top = static_cast<CLayer*>(Top());
  // The bits catch added and removed records. An edited shape leaves them equal, so the top
  // owner's change counter is compared as well.
  if (!m_IndexedRecords.IsExist() || !SameBits(*m_IndexedRecords, records->GetBitset()) ||
      (top && top->GetGeometryChanges() != m_IndexedChanges))
    Fill(index, records);
  return index;
}

// --- drawing ---

CBitset* CSublayer::GetRecordsToDraw(CCanvas* canvas, TDrawParams* params, bool forLabels) {
  RequireKernelThread(u"internal.gnx.CSublayer.GetRecordsToDraw.foreign_thread");
  CFilter* records = Records();
  if (!records) return nullptr;
  CBitset& own = records->GetBitset();
  // A new set that passes to the caller, which removes it after drawing. The subtable's own bits
  // stay unchanged.
  auto* result = new CBitset(own);
  if (!params) return result;
  if (CBitset* pending = params->m_PendingRecords) {
    // With own records {1, 2, 5} and pending {2, 5, 7}, the result is {2, 5} and pending shrinks
    // to {7}.
    result->UnaryAND(*pending);
    // Out of the pending set whether in view or not: the owner must not draw them.
    CBitset others(own);
    others.UnaryNOT();
    pending->UnaryAND(others);
  }
  // For the whole map, or without a rectangle, the tree is not consulted and the records selected
  // so far are all drawn.
  CGeoIndex* index = params->m_WholeMap || !params->m_Rect ? nullptr : GetGeoIndex();
  if (!index) return result;
  // Labels and wide lines reach beyond their geometry, so the search rectangle grows by that
  // reach. Otherwise, objects just outside the view would lose the part that shows inside it.
  int32_t margin = 0;
  if (forLabels) {
    margin = LabelReach(canvas);
  } else if (params->m_Tools) {
    const uint32_t extra = params->m_Tools->GetExtraWidth(canvas, -1);
    // The extra width is unsigned, so values above INT32_MAX are capped before the cast and cannot
    // turn into a negative margin.
    margin = extra > INT32_MAX ? INT32_MAX : static_cast<int32_t>(extra);
  }
  // The rectangle is copied because Inflate changes it, and the caller's must stay as it was.
  CPtr<CRect> widened(new CRect(*params->m_Rect));
  widened->Inflate(margin, margin);
  // Sized like the subtable's bits, so both sets number the same records when they are combined.
  CPtr<CFilter> inView(new CFilter(own.GetCount()));
  index->SelectByRect(widened.Get(), inView.Get(), CQueryContext::opIntersect);
  result->UnaryAND(inView->GetBitset());
  inView.Remove();
  return result;
}

bool CSublayer::DoPaint(CCanvas* canvas, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CSublayer.DoPaint.foreign_thread");
  CPtr<CBitset> draw(GetRecordsToDraw(canvas, params, false));
  // No set means that the records are not a filter. That counts as done, not as a failure.
  if (!draw.IsExist()) return true;
  if (params && params->m_Tools) {
    params->m_Tools->SetPrevToolType(0);
    if (params->m_UseScaleRange) {
      CScaler* scaler = Canvas().GetScaler(canvas);
      // Limits drawing to the primitives whose scale range fits the current ratio; without a
      // scaler the ratio is taken as 0.
      params->m_TypeMask =
          static_cast<int32_t>(params->m_Tools->DefinePrimitivesInRange(scaler ? scaler->GetRatio() : 0));
    }
  }
  // Without a plain layer above, there is nothing to draw from.
  if (auto* top = static_cast<CLayer*>(Top())) {
    uint32_t n = 0, from = 0;
    while (draw->FindNext(true, from, n)) {
      CAnyPtr hold;
      if (CGeoType* geometry = top->GeometryOf(top->GetRecord(n), hold)) geometry->DoPaint(canvas, params);
      from = n + 1;
    }
  }
  draw.Remove();
  return true;
}

bool CSublayer::DoSign(CCanvas* canvas, TDrawParams* params) {
  RequireKernelThread(u"internal.gnx.CSublayer.DoSign.foreign_thread");
  // Asking for labels makes the margin the label reach, so records outside the view whose text
  // reaches into it are kept.
  CPtr<CBitset> draw(GetRecordsToDraw(canvas, params, true));
  if (!draw.IsExist()) return true;
  if (params && params->m_Tools) {
    if (CGeoTool* inscription = params->m_Tools->GetTool(CGeoTools::kInscription, false))
      inscription->ExportToCanvas(canvas);
    params->m_Tools->SetPrevToolType(0);
  }
  if (auto* top = static_cast<CLayer*>(Top())) {
    // Records that only carry a geometry get automatic text, drawn for the selection as a whole.
    // Where the records are geometries themselves, each one signs itself.
    if (!top->IsGeoTypeMembers()) {
      CPtr<CFilter> selected(CFilter::CreateFilter(top->GetRecords(), false));
      if (selected.IsExist()) {
        // The filter is made over the top owner's records, so the bits to draw can replace its own
        // without renumbering. The index is reset after the bits have changed.
        selected->GetBitset().SetBits(*draw);
        selected->ResetIndex();
        DrawAutoText(canvas, selected.Get(), params);
        selected.Remove();
      }
    } else {
      uint32_t n = 0, from = 0;
      while (draw->FindNext(true, from, n)) {
        CAnyPtr hold;
        if (CGeoType* geometry = top->GeometryOf(top->GetRecord(n), hold)) geometry->DoSign(canvas, params);
        from = n + 1;
      }
    }
  }
  draw.Remove();
  return true;
}

}  // namespace gnx
