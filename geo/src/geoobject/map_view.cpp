// The map view: its stored form, lookups by name, the layer list under its sinks,
// sub-maps and clones, the scaler's set-up, progressive painting and the depth-first
// walk over the layer views.
#include "gnxgeo/map_view.h"

#include <typeinfo>

#include "gnx/modificator.h"
#include "gnx/package.h"
#include "gnx/stream.h"
#include "gnx/timestamp.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/exception.h"
#include "projections/stored_doubles.h"

namespace gnx {

// The count returned with the table is written by hand and must match the entries, 14 now. The
// array is static so that the pointer to it stays valid after the return. The default projection
// and the draw interval are not listed.
GNX_MEMBER_TABLE(CMapView) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CMapView, m_SelectColor), GNX_MEMBER(CMapView, m_CosmeticLayer), GNX_MEMBER(CMapView, m_Layers),
      GNX_MEMBER(CMapView, m_SubMapViews), GNX_MEMBER(CMapView, m_Projection),    GNX_MEMBER(CMapView, m_BoundsRect),
      GNX_MEMBER(CMapView, m_BasicMap),    GNX_MEMBER(CMapView, m_Name),          GNX_MEMBER(CMapView, m_Alias),
      GNX_MEMBER(CMapView, m_Description), GNX_MEMBER(CMapView, m_PreviewImage),  GNX_MEMBER(CMapView, m_EditLayer),
      GNX_MEMBER(CMapView, m_Type),        GNX_MEMBER(CMapView, m_Reserved)};
  return {k, 14};
}

namespace {

// The bytes of the fixed parts: after the array the sub-map views and projection
// references, the rectangle and the basic map reference; after the strings the preview
// image and edit layer references, the type and the maximum scale.
constexpr uint32_t kAfterArray = 8 + 8 + 8 + 8;
// These sizes must follow ObjectToBuffer: a member added there has to be counted here too, or
// HoldsForm checks for the wrong length.
constexpr uint32_t kAfterStrings = 8 + 8 + 4 + 8;

// Maximum scales handed to the scaler: a stored scale below the least one would give
// the scaler a closest ratio of 0, which layer views refuse to draw at.
constexpr double kLeastMaxScale = 0.0005;
// ScaleForCanvas falls back on these two when the stored scale is too small.
constexpr double kCountryMaxScale = 0.003;
constexpr double kOtherMaxScale = 0.001;

// Whether the stream holds a whole stored form from its position; the position is put
// back either way.
bool HoldsForm(CStream* stream) {
  if (stream->IsUnderflow()) return false;
  const uint32_t start = stream->GetPosition();
  bool whole = false;
  uint32_t count = 0;
  // The count is checked by division before it is multiplied: once it is known to fit into the
  // remaining bytes, the product can't wrap around 32 bits, however large a number a damaged
  // stream holds.
  if (stream->ReadU32(count) && stream->GetRemaining() / CAnyArray::kElementSize >= count &&
      stream->GetRemaining() - count * CAnyArray::kElementSize >= kAfterArray) {
    stream->Seek(stream->GetPosition() + count * CAnyArray::kElementSize + kAfterArray);
    CString text;
    // Each string read moves the position on to the next, so the bytes counted last are those
    // behind all three.
    whole = text.ObjectFromBuffer(stream) && text.ObjectFromBuffer(stream) && text.ObjectFromBuffer(stream) &&
            stream->GetRemaining() >= kAfterStrings;
  }
  stream->Seek(start);
  return whole;
}

// The first non-null answer of find for the map views among the package's objects, in
// their order (empty elements skipped); null when none or for a null package.
template <class T, class TFind>
T* FirstOfMapViews(CPackage* package, TFind find) {
  if (!package) return nullptr;
  CArray<CAnyObject>* objects = package->GetObjects();
  for (uint32_t i = 0; i < objects->GetCount(); ++i) {
    auto* map = objects->IsExist(i) ? dynamic_cast<CMapView*>(objects->GetAt(i)) : nullptr;
    if (!map) continue;
    // A map view without an answer doesn't end the search; the next one is asked.
    if (T* found = find(map)) return found;
  }
  return nullptr;
}

}  // namespace

CMapView::CMapView() { SetDrawInterval(kDefaultDrawInterval); }

CMapView::~CMapView() = default;

// --- stored form ---

bool CMapView::ObjectToBuffer(CStream* stream) {
  // The order here is the format: ObjectFromBuffer reads and HoldsForm measures in the same one.
  // The selection colour and the cosmetic layer are not written, so a view that is read back makes
  // its cosmetic layer anew when asked.
  m_Layers.ObjectToBuffer(stream);
  m_SubMapViews.ObjectToBuffer(stream);
  m_Projection.ObjectToBuffer(stream);
  m_BoundsRect.ObjectToBuffer(stream);
  m_BasicMap.ObjectToBuffer(stream);
  m_Name.ObjectToBuffer(stream);
  m_Alias.ObjectToBuffer(stream);
  m_Description.ObjectToBuffer(stream);
  m_PreviewImage.ObjectToBuffer(stream);
  m_EditLayer.ObjectToBuffer(stream);
  stream->WriteI32(m_Type);
  projections::WriteDouble(stream, m_Reserved);
  return true;
}

bool CMapView::ObjectFromBuffer(CStream* stream) {
  // The form is measured before any member is touched, so a stream cut short leaves the view as it
  // was.
  if (!HoldsForm(stream)) return false;
  int32_t type = 0;
  double scale = 0.0;
  // Type and scale are read into locals and reach the members only when the whole chain has
  // succeeded.
  if (!m_Layers.ObjectFromBuffer(stream) || !m_SubMapViews.ObjectFromBuffer(stream) ||
      !m_Projection.ObjectFromBuffer(stream) || !m_BoundsRect.ObjectFromBuffer(stream) ||
      !m_BasicMap.ObjectFromBuffer(stream) || !m_Name.ObjectFromBuffer(stream) || !m_Alias.ObjectFromBuffer(stream) ||
      !m_Description.ObjectFromBuffer(stream) || !m_PreviewImage.ObjectFromBuffer(stream) ||
      !m_EditLayer.ObjectFromBuffer(stream) || !stream->ReadI32(type) || !projections::ReadDouble(stream, scale))
    return false;
  m_Type = static_cast<TType>(type);
  m_Reserved = scale;
  return true;
}

uint32_t CMapView::GetPreferredSize() {
  // The five eights are the references to sub-map views, projection, basic map, preview image and
  // edit layer; then come 4 bytes of type and 8 of scale, 52 fixed bytes in all.
  return m_Layers.GetPreferredSize() + m_BoundsRect.GetPreferredSize() + m_Name.GetPreferredSize() +
         m_Alias.GetPreferredSize() + m_Description.GetPreferredSize() + 5 * 8 + 4 + 8;
}

// --- copies ---

CAnyObject* CMapView::Clone(CAnyObject* target) {
  if (target == this) return this;
  // A target that is not a map view gives null, and nothing is copied.
  CMapView* view = target ? dynamic_cast<CMapView*>(target) : new CMapView;
  if (!view) return nullptr;
  CPtr<CMapView> hold(view);
  CModificator guard(view);
  // Name, alias, description, maximum scale, edit layer, sub-maps and basic map are not taken
  // over.
  view->m_SelectColor = m_SelectColor;
  view->m_Projection = m_Projection;
  view->m_BoundsRect.SetValue(m_BoundsRect);
  view->m_Type = m_Type;
  // The layer views are cloned, not shared. They go behind whatever the target already holds, and
  // straight into the list, so no OnAppendLayer is fired.
  for (uint32_t i = 0, n = m_Layers.GetCount(); i < n; ++i)
    view->m_Layers.Append(static_cast<CLayerView*>(m_Layers.GetAt(i)->Clone(nullptr)));
  return view;
}

CMapView* CMapView::CreateSubMap(bool full) {
  CPtr<CMapView> sub(new CMapView);
  // A full sub-map also gets the type and clones of the layer views; the other kind starts without
  // layers.
  if (full) {
    Clone(sub.Get());
  } else {
    CModificator guard(sub.Get());
    sub->m_SelectColor = m_SelectColor;
    sub->m_Projection = m_Projection;
    sub->m_BoundsRect.SetValue(m_BoundsRect);
  }
  // The list of sub-maps is made when the first one is added, under a guard on this view because
  // it is this view that changes.
  if (!m_SubMapViews.IsExist()) {
    CModificator guard(this);
    m_SubMapViews.Get();
  }
  m_SubMapViews->Append(sub.Get());
  {
    CModificator guard(sub.Get());
    sub->m_BasicMap = this;
  }
  // Sinks are told last, when the sub-map is in the list and knows its basic map. The list also
  // keeps it alive once the local pointer is gone.
  CEventSite::FireEvent(GetEvents(), &CMapViewEvent::OnCreateSubMap, this, sub.Get());
  return sub.Get();
}

// --- lookup ---

CMapView* CMapView::FindMapView(CPackage* package, const char16_t* name) {
  return FirstOfMapViews<CMapView>(package,
                                   [&](CMapView* view) { return view->m_Name.IsEqual(name, false) ? view : nullptr; });
}

CLayerView* CMapView::FindLayer(const char16_t* name, int32_t start, bool sublayers, bool byAlias) {
  // A negative start counts as 0, and one past the end finds nothing. It applies to the top level
  // only. A view is tried before its own sublayers, and these before the next top-level view.
  for (uint32_t i = start < 0 ? 0 : static_cast<uint32_t>(start); i < m_Layers.GetCount(); ++i) {
    CLayerView* view = m_Layers.GetAt(i);
    if (view->IsNamed(name, byAlias)) return view;
    if (sublayers && view->HasSublayers())
      if (CLayerView* found = view->FindSublayer(name, byAlias)) return found;
  }
  return nullptr;
}

CLayerView* CLayerView::FindLayer(CPackage* package, const char16_t* name) {
  return FirstOfMapViews<CLayerView>(package, [&](CMapView* map) { return map->FindLayer(name, 0, true, false); });
}

CLayer* CMapView::GetCosmeticLayer() {
  // Made on the first call; later calls return the same layer.
  if (!m_CosmeticLayer.IsExist()) {
    // Made whole before it is held, so that a failed resource load leaves none.
    CPtr<CCosmeticLayer> layer(new CCosmeticLayer);
    CGeoType geometry;
    layer->SetTableClass(geometry.GetClass(), true);
    CString name;
    name.Load(0, kCosmeticLayerNameID);
    layer->GetName()->SetBuffer(name);
    m_CosmeticLayer = layer.Get();
  }
  return m_CosmeticLayer.Get();
}

CAnyProjection* CMapView::GetProjectionOrDefault() {
  if (m_Projection.IsExist()) return m_Projection.Get();
  if (!m_DefaultProjection.IsExist()) m_DefaultProjection = new CSimpleProjection;
  return m_DefaultProjection.Get();
}

CLayerView* CMapView::GetEditLayer() { return m_EditLayer.IsExist() ? m_EditLayer.Get() : nullptr; }

// --- the layer list ---

void CMapView::AppendLayer(CLayerView* view) {
  // A null view or one already in the list is ignored, and no event is fired.
  if (!view || m_Layers.IsExist(view)) return;
  m_Layers.Append(view);
  CEventSite::FireEvent(GetEvents(), &CMapViewEvent::OnAppendLayer, view);
}

void CMapView::RemoveLayer(CLayerView* view) {
  if (!view || !m_Layers.IsExist(view)) return;
  // The list may hold the last reference, and the event below still needs the view.
  CPtr<CLayerView> hold(view);
  // The edit layer has to be given up first. If a sink refuses that, the view stays in the list
  // and no event is fired.
  if (m_EditLayer.IsEqual(view) && !SetEditLayer(nullptr)) return;
  m_Layers.Remove(view);
  CEventSite::FireEvent(GetEvents(), &CMapViewEvent::OnRemoveLayer, view);
}

void CMapView::RemoveAllLayer() {
  m_Layers.Clear();
  SetEditLayer(nullptr);
  // A null view tells the sinks that the whole list was emptied; RemoveLayer passes the view it
  // removed.
  CEventSite::FireEvent(GetEvents(), &CMapViewEvent::OnRemoveLayer, static_cast<CLayerView*>(nullptr));
}

bool CMapView::ReplaceLayer(uint32_t from, uint32_t to) {
  const uint32_t count = m_Layers.GetCount();
  if (from >= count || to >= count) return false;
  CPtr<CLayerView> view(m_Layers.GetAt(from));
  // The target index counts after the removal, so the view ends up exactly there: in A B C D, from
  // 0 to 2 gives B C A D. The largest index allowed, count - 1, is then the end of the shortened
  // list.
  m_Layers.DoDelete(from);
  m_Layers.Insert(to, view.Get());
  return true;
}

bool CMapView::SetEditLayer(CLayerView* view) {
  // Setting what is already set, or clearing what is already empty, succeeds without asking the
  // sinks.
  if (view ? m_EditLayer.IsEqual(view) : !m_EditLayer.IsExist()) return true;
  // Asked first attached first: the earliest sink has the first word.
  if (CEventSite* site = GetEvents())
    for (size_t i = 0; i < site->GetCount(); ++i)
      if (!static_cast<CMapViewEvent*>(site->GetSink(i))->OnSetEditLayer(view)) return false;
  // Reached only when no sink has objected, so a refusal leaves the edit layer unchanged.
  CModificator guard(this);
  m_EditLayer = view;
  return true;
}

// --- kind and scale ---

void CMapView::SetType(TType type) {
  if (type == m_Type) return;
  CModificator guard(this);
  m_Type = type;
}

double CMapView::SetMaxScale(double scale) {
  // The answer is 0 for a scale that is refused, otherwise the scale before the call: with 0.002
  // stored, setting 0.004 returns 0.002, and setting 0.004 again returns 0.004. Values between 0
  // and kLeastMaxScale are stored, but ScaleForCanvas doesn't use them.
  if (scale <= 0.0) return 0.0;
  if (scale == m_Reserved) return scale;
  CModificator guard(this);
  const double previous = m_Reserved;
  m_Reserved = scale;
  return previous;
}

// --- drawing ---

double CMapView::ScaleForCanvas() {
  if (m_Reserved >= kLeastMaxScale) return m_Reserved;
  TType type = m_Type;
  // A view without a type of its own, such as a sub-map, goes by the type of its basic map. With
  // 0.0004 stored and a country as basic map the result is 0.003.
  if (type == mtNone && m_BasicMap.IsExist()) type = m_BasicMap->GetType();
  return type == mtCountry ? kCountryMaxScale : kOtherMaxScale;
}

void CMapView::InitCanvas(CCanvas* canvas, TSize screenSize, TSize maxUnwrappedSize) {
  CScaler* scaler = canvas->GetScaler();
  const double pixels = canvas->GetDeviceCaps(4), millimetres = canvas->GetDeviceCaps(2);
  // With 1920 pixels over 480 millimetres this gives 4 per millimetre and 40 per centimetre.
  const double pixelsPerCm = pixels / millimetres * 10.0;
  TLongRect bounds;
  m_BoundsRect.GetValue(bounds);
  scaler->InitScaler(bounds, screenSize, maxUnwrappedSize, pixelsPerCm, GetProjectionOrDefault()->GetMetresInUnit(),
                     ScaleForCanvas());
}

namespace {

// Draws or labels one layer view. A layer whose records cannot be read (a damaged map)
// raises the kernel's error, which the kernel has logged with its reason; the other
// layers are still drawn, so the user sees the rest of the map instead of losing it.
void PaintLayer(CLayerView* view, CCanvas* canvas, TDrawParams* params, bool sign) {
  try {
    if (sign) view->DoSign(canvas, params);
    else view->DoPaint(canvas, params);
  } catch (const gnxsys::CException&) {
  }
}

}  // namespace

bool CMapView::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // Keeps the view alive until the loop is done, even if its last outside reference goes while a
  // layer is drawn.
  CPtr<CMapView> hold(this);
  int64_t last = CTimestamp::GetTimestamp();
  CScaler* scaler = canvas ? canvas->GetScaler() : nullptr;
  const bool display = canvas && canvas->IsDisplayCanvas();
  for (uint32_t i = 0; i < m_Layers.GetCount(); ++i) {
    // Cleared for each layer, so that records left pending by one are not taken for those of the
    // next.
    params->m_PendingRecords = nullptr;
    PaintLayer(m_Layers.GetAt(i), canvas, params, false);
    // On a display, layers slower than the interval are shown as they are finished; other canvases
    // get no copies in between.
    if (CTimestamp::GetInterval(last) <= m_DrawInterval || !display) continue;
    // The interval starts again before the checks below, so it is also renewed when the copy is
    // skipped.
    last = CTimestamp::GetTimestamp();
    if (!params->m_Canvas || !params->m_Rect || !scaler) continue;
    int32_t left = 0, bottom = 0, right = 0, top = 0;
    // The least y of the map rectangle gives the bottom edge, as screen rows count downwards.
    scaler->MapToScreen(params->m_Rect->GetMinX(), params->m_Rect->GetMinY(), left, bottom);
    scaler->MapToScreen(params->m_Rect->GetMaxX(), params->m_Rect->GetMaxY(), right, top);
    // Both edges belong to the area, hence the + 1: from 10 to 19 is 10 pixels.
    params->m_Canvas->BitBlt(left, top, right - left + 1, bottom - top + 1, canvas, left, top, CBitmap::kCopy);
  }
  return true;
}

bool CMapView::DoSign(CCanvas* canvas, TDrawParams* params) {
  CPtr<CMapView> hold(this);
  // Labelling is a pass of its own over the same list, with no copies to the screen in between.
  for (uint32_t i = 0; i < m_Layers.GetCount(); ++i) {
    params->m_PendingRecords = nullptr;
    PaintLayer(m_Layers.GetAt(i), canvas, params, true);
  }
  return true;
}

// --- depth-first walk ---

CLayerView* CMapView::GetFirstLayer(TLayerIterator& it) {
  // The path holds the indices from the top level down to the view being walked. m_CurrentSublayer
  // is the last of its sublayers handed out without going onto the path, and -1 when there is
  // none.
  it.m_CurrentSublayer = -1;
  it.m_Path.RemoveAll();
  if (m_Layers.GetCount() == 0) return nullptr;
  it.m_Path.Append(0);
  return m_Layers.GetAt(0);
}

// Gives the view at the end of the path, which is not the sublayer m_CurrentSublayer points to.
// Each index is checked again because the lists may have changed since the last step.
CLayerView* CMapView::GetLayer(TLayerIterator& it) {
  const uint32_t depth = it.m_Path.GetCount();
  if (depth == 0) return nullptr;
  const int32_t first = it.m_Path[0];
  if (first < 0 || static_cast<uint32_t>(first) >= m_Layers.GetCount()) return nullptr;
  CLayerView* view = m_Layers.GetAt(static_cast<uint32_t>(first));
  for (uint32_t k = 1; k < depth; ++k) {
    const int32_t index = it.m_Path[k];
    if (!view->HasSublayers() || index < 0 || static_cast<uint32_t>(index) >= view->GetSublayers()->GetCount())
      return nullptr;
    view = view->GetSublayers()->GetAt(static_cast<uint32_t>(index));
  }
  return view;
}

CLayerView* CMapView::GetNextLayer(TLayerIterator& it) {
  if (it.m_Path.GetCount() == 0) return GetFirstLayer(it);
  CLayerView* at = GetLayer(it);
  // For A with sublayers a1 and a2, then B, the walk gives A, a1, a2, B. If a1 has sublayers of
  // its own, it goes onto the path and they come before a2.
  if (at && at->HasSublayers()) {
    it.m_CurrentSublayer += 1;
    CArray<CLayerView>* sublayers = at->GetSublayers().Get();
    if (it.m_CurrentSublayer >= 0 && static_cast<uint32_t>(it.m_CurrentSublayer) < sublayers->GetCount()) {
      CLayerView* sublayer = sublayers->GetAt(static_cast<uint32_t>(it.m_CurrentSublayer));
      if (sublayer->HasSublayers()) {
        it.m_Path.Append(it.m_CurrentSublayer);
        it.m_CurrentSublayer = -1;
      }
      return sublayer;
    }
    // The sublayers are used up; the counter must be back at -1 before the walk moves to another
    // view.
    it.m_CurrentSublayer = -1;
  }
  // Moves to the next sibling, or drops a level and tries the parent's. The top index is never
  // dropped, so after the end further calls keep returning null instead of starting over.
  for (;;) {
    const uint32_t last = it.m_Path.GetCount() - 1;
    it.m_Path[last] += 1;
    if (CLayerView* next = GetLayer(it)) return next;
    if (last == 0) return nullptr;
    it.m_Path.Delete(last);
  }
}

}  // namespace gnx
