// The layer view: visibility and scale tests, the two label passes, the sublayer passes
// that draw each record once, sublayer views made, cloned and found, and the stored form.
#include "gnxgeo/layer_view.h"

#include <climits>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "gnx/bitset.h"
#include "gnxsys/exception.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnxgeo/layer.h"
#include "gnx/modificator.h"
#include "gnxgeo/object_view.h"
#include "gnx/ptr.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxgeo/sublayer.h"
#include "gnx/subtable.h"

namespace gnx {

GNX_MEMBER_TABLE(CLayerView) {
  // The table is static because a pointer to it is returned, and the count beside it must be
  // raised with each entry added.
  static const TMemberOffset k[] = {GNX_MEMBER(CLayerView, m_Sublayers), GNX_MEMBER(CLayerView, m_Tools),
                                    GNX_MEMBER(CLayerView, m_Reserved)};
  return {k, 3};
}

namespace {

// The error code of a clone into an object of a foreign class.
constexpr int32_t kForeignClone = 1018;

// The pass's pending set: made (every top-owner record pending) when the parameters
// have none, and withdrawn again when the pass ends, however it ends.
class TPendingScope {
 public:
  // Params must not be null. If it already carries a set, the scope leaves m_Made empty and does
  // nothing on exit, so nested sublayer views work on the set of the outermost pass. Without a
  // layer or top owner the set has no bits.
  TPendingScope(TDrawParams* params, CLayer* layer) : m_Params(params) {
    if (params->m_PendingRecords) return;
    CTable* top = layer ? layer->GetTopOwner() : nullptr;
    m_Made = new CBitset(top ? top->GetCount() : 0);
    m_Made->SetBits(true);
    params->m_PendingRecords = m_Made.Get();
  }
  ~TPendingScope() {
    if (!m_Made.IsExist()) return;
    // The pointer is cleared before the set is released, so the parameters are not left pointing
    // at it. A set that someone else put there meanwhile stays.
    if (m_Params->m_PendingRecords == m_Made.Get()) m_Params->m_PendingRecords = nullptr;
    m_Made.Remove();
  }
  TPendingScope(const TPendingScope&) = delete;
  TPendingScope& operator=(const TPendingScope&) = delete;

 private:
  TDrawParams* m_Params;
  CPtr<CBitset> m_Made;
};

// Calls op(geometry) for the geometry of every record n of bits, fetched from top and
// read through layer's geometry field.
template <class TOp>
void ForEachGeometry(CLayer* layer, CTable* top, CBitset& bits, TOp op) {
  uint32_t n = 0, from = 0;
  // The bound is tested first, so the search does not start past the end. With bits 2 and 5 set
  // out of 6, n is 2 and from becomes 3, then n is 5 and from becomes 6, which ends the loop.
  while (from < bits.GetCount() && bits.FindNext(true, from, n)) {
    // Declared inside the loop, hold keeps a geometry read from a field alive just until op has
    // returned.
    CAnyPtr hold;
    if (CGeoType* geometry = layer->GeometryOf(top->GetRecord(n), hold)) op(geometry);
    from = n + 1;
  }
}

}  // namespace

// --- stored form ---

bool CLayerView::ObjectToBuffer(CStream* stream) {
  // The order of the parts is the stored format, and ObjectFromBuffer must read them in the same
  // order.
  CTableView::ObjectToBuffer(stream);
  m_Sublayers.ObjectToBuffer(stream);
  m_Tools.ObjectToBuffer(stream);
  stream->WriteI64(m_Reserved);
  return true;
}

bool CLayerView::ObjectFromBuffer(CStream* stream) {
  // Every part has a fixed size: a short form is refused before anything is read.
  if (stream->GetRemaining() < StoredSize()) return false;
  // Read into a local first, so a failed read leaves m_Reserved as it was. The parts before it may
  // already have been replaced by then.
  int64_t reserved = 0;
  if (!CTableView::ObjectFromBuffer(stream) || !m_Sublayers.ObjectFromBuffer(stream) ||
      !m_Tools.ObjectFromBuffer(stream) || !stream->ReadI64(reserved))
    return false;
  m_Reserved = reserved;
  return true;
}

// --- access and flags ---

CLayer* CLayerView::GetLayer() { return dynamic_cast<CLayer*>(GetTable()); }

bool CLayerView::HasSublayers() { return m_Sublayers.IsExist() && m_Sublayers->GetCount() > 0; }

void CLayerView::SetBit(int32_t bit, bool on) {
  // Expects a mask of one bit. An unchanged flag returns before the modification guard is made.
  if (((m_Flags & bit) != 0) == on) return;
  CModificator guard(this);
  m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit);
}

void CLayerView::SetAutoSign(bool on) {
  CModificator guard(this);
  if (((m_Flags & kAutoSign) != 0) != on) m_Flags = on ? (m_Flags | kAutoSign) : (m_Flags & ~kAutoSign);
}

void CLayerView::SetType(uint8_t type) {
  // The type takes the top byte and the lower 24 bits stay: flags 0x01000005 with type 2 give
  // 0x02000005. The shift is done unsigned because a type of 0x80 or more reaches the sign bit.
  const auto word = static_cast<int32_t>((static_cast<uint32_t>(m_Flags) & 0xFFFFFFu) | (uint32_t{type} << 24));
  if (word == m_Flags) return;
  CModificator guard(this);
  m_Flags = word;
}

// Zero stands for a canvas without a scaler, and DoPaint and DoSign then draw nothing of a view
// without sublayers.
int32_t CLayerView::Ratio(CCanvas* canvas) {
  CScaler* scaler = Canvas().GetScaler(canvas);
  return scaler ? scaler->GetRatio() : 0;
}

bool CLayerView::IsLabelPass(CGeoTool* inscription, TDrawParams* params) {
  // The cast relies on callers passing the tool they got for kInscription. With m_LabelPosition
  // set just the automatic style passes, and without it just the other styles, so a view is
  // labelled in one of the two passes and not in both.
  const bool automatic = static_cast<CInscriptionTool*>(inscription)->GetStyle() == CInscriptionTool::isAutomatic;
  return (params->m_LabelPosition != nullptr) == automatic;
}

// --- selections ---

bool CLayerView::SelectByPolygon(CPolygon* polygon, CAnyCollection* result, CQueryContext::TOperationType operation) {
  CLayer* layer = GetLayer();
  return layer ? layer->SelectByPolygon(polygon, result, operation) : false;
}

bool CLayerView::SelectByRect(CRect* rect, CAnyCollection* result, CQueryContext::TOperationType operation) {
  CLayer* layer = GetLayer();
  return layer ? layer->SelectByRect(rect, result, operation) : false;
}

bool CLayerView::SelectByPoint(CPoint* point, CAnyCollection* result, int32_t tolerance, CCanvas* canvas) {
  CLayer* layer = GetLayer();
  if (!layer) return false;
  // The tools' extra width is added so that a point on a widely drawn edge still hits. The sum is
  // made in 64 bits and capped, since a tolerance near INT32_MAX would overflow.
  const int64_t widened = int64_t{tolerance} + m_Tools.GetExtraWidth(canvas, -1);
  return layer->SelectByPoint(point, result, static_cast<int32_t>(widened > INT32_MAX ? INT32_MAX : widened), true);
}

// --- drawing ---

bool CLayerView::DoPaint(CCanvas* canvas, TDrawParams* params) {
  CPtr<CLayerView> self(this);
  // Tested before visibility and scale, so a hidden view still passes the call on to its
  // sublayers, which decide for themselves.
  if (HasSublayers()) return PaintSublayers(canvas, params);
  CLayer* layer = GetLayer();
  if (!IsVisible() || !layer) return false;
  params->m_Tools = &m_Tools;
  const int32_t ratio = Ratio(canvas);
  if (ratio == 0 || !m_Tools.IsInRange(ratio)) return false;
  return layer->DoPaint(canvas, params);
}

bool CLayerView::DoSign(CCanvas* canvas, TDrawParams* params) {
  CPtr<CLayerView> self(this);
  if (HasSublayers()) return SignSublayers(canvas, params);
  CLayer* layer = GetLayer();
  if (!IsAutoSign() || !layer) return false;
  params->m_Tools = &m_Tools;
  // A view without an inscription tool is never labelled; no tool is made for it.
  CGeoTool* inscription = m_Tools.GetTool(CGeoTools::kInscription, false);
  const int32_t ratio = Ratio(canvas);
  if (!inscription || ratio == 0 || !inscription->IsInRange(ratio)) return false;
  if (!IsLabelPass(inscription, params)) return false;
  return layer->DoSign(canvas, params);
}

// Gives the set of record numbers in top that this view has to draw, or null when a sublayer has
// no top owner. The caller takes over the set.
CBitset* CLayerView::OwnRecords(CLayer* layer, CCanvas* canvas, TDrawParams* params, bool forLabels, CTable*& top) {
  // An exact type test: a class derived from CSublayer would take the path below, where the layer
  // counts as its own top owner.
  if (typeid(*layer) == typeid(CSublayer)) {
    auto* sublayer = static_cast<CSublayer*>(layer);
    top = sublayer->GetTopOwner();
    return top ? sublayer->GetRecordsToDraw(canvas, params, forLabels) : nullptr;
  }
  top = layer;
  CBitset& pending = *params->m_PendingRecords;
  if (!params->m_WholeMap && params->m_Rect) {
    CPtr<CRect> rect(new CRect(*params->m_Rect));
    if (forLabels) {
      // A label can reach into the view from a record outside it, so the rectangle grows by the
      // label reach before selecting.
      const int32_t reach = CLayer::LabelReach(canvas);
      rect->Inflate(reach, reach);
      rect->Normalize();
    }
    // A filter over the layer's records, so that the selection marks positions with or
    // without an R-tree.
    CPtr<CFilter> inView(CFilter::CreateFilter(layer->GetRecords(), false));
    // The filter's bits are brought to the length of the pending set, so that the two match
    // position by position.
    inView->GetBitset().Resize(pending.GetCount(), false);
    // This call is virtual. In CLayerViewEx the rectangle is already converted during a pass, and
    // m_InPass keeps it from being converted again.
    SelectByRect(rect.Get(), inView.Get(), CQueryContext::opIntersect);
    // This narrows the shared set in the parameters, while the caller gets a copy that it can
    // release freely.
    pending.UnaryAND(inView->GetBitset());
    inView.Remove();
  }
  return new CBitset(pending);
}

bool CLayerView::PaintSublayers(CCanvas* canvas, TDrawParams* params) {
  CLayer* layer = GetLayer();
  // Must come before the loop: the sublayer views find the set in params, and OwnRecords reads it
  // without a null test.
  TPendingScope pending(params, layer);
  if (m_Sublayers.IsExist())
    for (uint32_t i = 0; i < m_Sublayers->GetCount(); ++i) m_Sublayers->GetAt(i)->DoPaint(canvas, params);
  const int32_t ratio = Ratio(canvas);
  if (!IsVisible() || !layer || !m_Tools.IsInRange(ratio)) return true;
  CTable* top = nullptr;
  CPtr<CBitset> records(OwnRecords(layer, canvas, params, false, top));
  if (!records.IsExist()) return true;
  // Set after the loop, because each sublayer's pass may have pointed the parameters at its own
  // tools. The geometries are painted here without CLayer::DoPaint, so the tool reset and the type
  // mask are done here too.
  params->m_Tools = &m_Tools;
  m_Tools.SetPrevToolType(0);
  params->m_TypeMask = static_cast<int32_t>(m_Tools.DefinePrimitivesInRange(ratio));
  ForEachGeometry(layer, top, *records, [&](CGeoType* geometry) { geometry->DoPaint(canvas, params); });
  records.Remove();
  return true;
}

bool CLayerView::SignSublayers(CCanvas* canvas, TDrawParams* params) {
  CLayer* layer = GetLayer();
  TPendingScope pending(params, layer);
  if (m_Sublayers.IsExist())
    for (uint32_t i = 0; i < m_Sublayers->GetCount(); ++i) m_Sublayers->GetAt(i)->DoSign(canvas, params);
  if (!IsAutoSign() || !layer) return true;
  CGeoTool* inscription = m_Tools.GetTool(CGeoTools::kInscription, false);
  if (!inscription || !inscription->IsInRange(Ratio(canvas))) return true;
  // The sublayers have already had their turn; false here concerns just this view's own labels.
  if (!IsLabelPass(inscription, params)) return false;
  CTable* top = nullptr;
  CPtr<CBitset> records(OwnRecords(layer, canvas, params, true, top));
  if (!records.IsExist()) return true;
  if (CScaler* scaler = Canvas().GetScaler(canvas)) scaler->SetAddAngleToFontAngle(true);
  params->m_Tools = &m_Tools;
  m_Tools.SetPrevToolType(0);
  // CLayer::DoSign is bypassed here, so its export of the inscription tool to the canvas is
  // repeated.
  inscription->ExportToCanvas(canvas);
  if (layer->IsGeoTypeMembers()) {
    ForEachGeometry(layer, top, *records, [&](CGeoType* geometry) { geometry->DoSign(canvas, params); });
  } else if (CAnyCollection* all = top->GetRecords()) {
    // DrawAutoText takes a collection, so the record bits are laid over the top owner's records as
    // a filter. The bits are set first, then fitted to the record count, and the index is reset
    // last, once they are final.
    CPtr<CFilter> selected(CFilter::CreateFilter(all, false));
    selected->GetBitset().SetBits(*records);
    selected->GetBitset().Resize(all->GetCount(), false);
    selected->ResetIndex();
    // The cast needs the top owner of a sublayer to be a CLayer as well.
    static_cast<CLayer*>(top)->DrawAutoText(canvas, selected.Get(), params);
    selected.Remove();
  }
  records.Remove();
  return true;
}

// --- sublayer views ---

CLayerView* CLayerView::CreateSublayer(CSubtable* subtable) {
  CLayer* layer = GetLayer();
  if (!subtable || !layer) return nullptr;
  CModificator guard(this);
  CPtr<CLayerView> view(new CLayerView);
  CPtr<CSublayer> sublayer(new CSublayer);
  sublayer->SetSubtable(subtable);
  layer->CloneScheme(*sublayer);
  // Only the sublayer's own list loses the fields: the record class is the layer's too.
  CArray<CField>* fields = sublayer->GetFields(false);
  // Runs backwards, so a removal does not shift the fields still to be visited.
  for (uint32_t i = fields->GetCount(); i-- > 0;) {
    CField* field = fields->GetAt(i);
    if (!subtable->GetField(field->GetNameText().GetBuffer())) fields->Remove(field);
  }
  // Comes after the pruning, since the geometry field may have been removed with the others.
  if (layer->GetGeoIndex() && sublayer->GetGeoField()) sublayer->SetGeoIndex();
  view->m_Tools.ImportFromTools(&m_Tools);
  view->m_Flags = m_Flags;
  view->SetLayer(sublayer.Get());
  if (m_Fields.IsExist() && m_Fields->GetCount() > 0) {
    CloneScheme(*view);
    CArray<CFieldInfo>* entries = view->GetFields();
    for (uint32_t i = entries->GetCount(); i-- > 0;) {
      CFieldInfo* entry = entries->GetAt(i);
      if (!sublayer->GetField(entry->GetFieldName().GetBuffer())) entries->Remove(entry);
    }
  }
  // Appended before the name is built: the number added to the layer's name is the view's
  // position, so the third view gets 2. The returned pointer relies on the list holding the view.
  m_Sublayers->Append(view.Get());
  CString* name = sublayer->GetName();
  *name = *layer->GetName();
  name->Append(CString::Format(static_cast<double>(m_Sublayers->GetCount() - 1), 10, 0, 0, false));
  return view.Get();
}

CAnyObject* CLayerView::Clone(CAnyObject* target, bool deep) {
  if (target == this) return this;
  CLayerView* into = nullptr;
  if (target) {
    into = dynamic_cast<CLayerView*>(target);
    // Thrown before anything is copied, so a foreign target stays untouched.
    if (!into) throw gnxsys::CException(kForeignClone);
  } else {
    into = new CLayerView;
  }
  CTableView::Clone(into);
  into->m_Tools.ImportFromTools(&m_Tools);
  into->m_Flags = m_Flags;
  // A shallow clone copies no sublayers. In a deep one each sublayer view is cloned into a new
  // view, not shared.
  if (deep && m_Sublayers.IsExist()) {
    for (uint32_t i = 0; i < m_Sublayers->GetCount(); ++i) {
      CPtr<CLayerView> copy(new CLayerView);
      m_Sublayers->GetAt(i)->Clone(copy.Get());
      into->m_Sublayers->Append(copy.Get());
    }
  }
  return into;
}

bool CLayerView::IsNamed(const char16_t* name, bool byAlias) {
  CString text;
  if (byAlias) {
    // A view without a table leaves the text empty when names are compared.
    GetAlias(text, -1);
  } else if (CTable* table = GetTable()) {
    text = *table->GetName();
  }
  return text.IsEqual(name, false);
}

CLayerView* CLayerView::FindSublayer(const char16_t* name, bool byAlias) {
  if (!m_Sublayers.IsExist()) return nullptr;
  // Searches from the last view to the first, and each view's own sublayers before the view
  // preceding it. Of several equal names the later one wins, and this view itself is not tested.
  for (uint32_t i = m_Sublayers->GetCount(); i-- > 0;) {
    CLayerView* view = m_Sublayers->GetAt(i);
    if (view->IsNamed(name, byAlias)) return view;
    if (CLayerView* found = view->FindSublayer(name, byAlias)) return found;
  }
  return nullptr;
}

// --- presentation exchange ---

void CLayerView::ImportPresentation(CObjectView* view) {
  // A view without tools leaves the present ones as they are.
  if (view && view->GetTools().IsExist()) m_Tools.ImportFromTools(view->GetTools().Get());
}

void CLayerView::ExportPresentation(CObjectView* view) {
  if (view) view->GetTools()->ImportFromTools(&m_Tools);
}

}  // namespace gnx
