// The selected-objects manager's set operations (adding, removing, testing and listing
// records), the layer-view lookup and the selection marks drawn over the map.
#include <cstdint>

#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/package.h"
#include "query_internal.h"
#include "selection/query_utility.h"
#include "shell/tool_messages.h"

namespace qrl {

using selection::At;
using selection::AtAs;
using selection::IsOf;
using selection::IsTableKey;
using selection::Whole;

namespace {

// A private copy of items: the notices carry it, so receivers see the request even
// after the set has changed (a caller may pass the set itself). Empty for null items.
gnx::CPtr<gnx::CSubtable> CopyOf(gnx::CSubtable* items) {
  gnx::CPtr<gnx::CSubtable> copy(new gnx::CSubtable);
  if (items) *copy = *items;
  return copy;
}

// Also called with a selection set in place of a table, which then tests the selection itself. A
// null set or record gives false, so callers can pass the result of FindSet unchecked.
bool Holds(gnx::CTable* table, gnx::CAnyObject* record) {
  uint32_t position = 0;
  return table && record && table->FindRecord(record, position);
}

bool Shows(gnx::CLayerView* view, const gnx::CAnyObject* table) {
  return view && static_cast<gnx::CAnyObject*>(view->GetLayer()) == table;
}

// The layer view of the database's tables list that shows table; null when none.
gnx::CLayerView* TablesListView(uint16_t baseID, const gnx::CAnyObject* table, const char16_t* package) {
  gnx::CDatabase* database = gnx::CClient::GetDatabase(baseID);
  gnx::CPackage* root = database ? database->GetObjectPackage() : nullptr;
  gnx::CPackage* tables = root ? root->GetPackage(gnx::CString(package), false) : nullptr;
  if (!tables) return nullptr;
  gnx::CArray<gnx::CAnyObject>* objects = tables->GetObjects();
  for (uint32_t i = 0; i < objects->GetCount(); ++i) {
    gnx::CAnyObject* object = At(objects, i);
    // The package may hold objects of other classes; they are passed over before the cast.
    if (!IsOf(object, u"CLayerView")) continue;
    auto* view = dynamic_cast<gnx::CLayerView*>(object);
    if (Shows(view, table)) return view;
  }
  return nullptr;
}

}  // namespace

// --- changing the sets ---

bool CQueryUtility::AppendSelItems(gnx::CTable* table, gnx::CSubtable* items, bool replace, bool notify, uint8_t,
                                   bool kind) {
  if (!table || !EnsureLoaded()) return false;
  // Copied before anything is removed: if items is the set itself, a replace would empty it and
  // leave nothing to add.
  gnx::CPtr<gnx::CSubtable> copy = CopyOf(items);
  gnx::CSubtable* set = FindSet(table);
  if (!set) {
    if (!CreateSet(table, kind) || !(set = FindSet(table))) {
      copy.Remove();
      return false;
    }
    set->SetItems(copy->GetFilter());
  } else {
    // Replacing empties the set first, with its own removal notice. Items {2, 3} added to a set
    // {1, 2} give {2, 3} with replace and {1, 2, 3} without.
    if (replace) RemoveSelItems(table, set);
    set->Unite(copy.Get());
  }
  // Receivers get the table, the set as it now stands and the requested items, which may include
  // records that were selected before. An empty request sends nothing.
  if (notify && copy->GetCount() > 0) Notify(msg::kAppendSelItems, Whole(table), Whole(set), Whole(copy.Get()));
  m_SelectList.Refresh(true);
  copy.Remove();
  m_Changed = true;
  return true;
}

bool CQueryUtility::AppendItem(gnx::CTable* table, gnx::CAnyObject* record, bool replace, uint8_t flag, bool kind) {
  // A record is taken only if the table really holds it; null for either one fails here too.
  if (!Holds(table, record)) return false;
  // Never joins the table's subtables, so there is nothing to take off afterwards.
  gnx::CPtr<gnx::CSubtable> one(table->CreateSubtable(nullptr, false));
  one->AppendRecord(record, true, false);
  const bool done = AppendSelItems(table, one.Get(), replace, true, flag, kind);
  one.Remove();
  return done;
}

bool CQueryUtility::RemoveSelItems(gnx::CTable* table, gnx::CSubtable* items) {
  if (!table || !EnsureLoaded()) return false;
  gnx::CPtr<gnx::CSubtable> copy = CopyOf(items);
  // Set before the lookup, so a removal for a table that has no set still counts as a change and
  // still returns true.
  m_Changed = true;
  gnx::CSubtable* set = FindSet(table);
  if (!set) {
    copy.Remove();
    return true;
  }
  set->RemoveItems(copy->GetFilter());
  // False lets the list carry the marks of the remaining rows over. It comes before the notice, so
  // receivers find the rows already gone.
  m_SelectList.Refresh(false);
  if (copy->GetCount() > 0) Notify(msg::kRemoveSelItems, Whole(table), Whole(copy.Get()));
  // The list shown with no row of it marked: the current object went with the rows.
  if (gnx::CSelectListUtilityWnd* window = m_SelectList.GetListWnd();
      window->IsValidWindow() && window->IsVisible() && window->GetGrid()->GetSelectedCount() == 0) {
    int64_t result = 0;
    if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kSetCurrentObject, this, &result, 0, 0, 0, 0);
  }
  copy.Remove();
  return true;
}

bool CQueryUtility::RemoveItem(gnx::CTable* table, gnx::CAnyObject* record) {
  // Stricter than RemoveSelItems: a table without a set, or a record that is not in the table,
  // gives false here.
  if (!table || !FindSet(table) || !Holds(table, record)) return false;
  gnx::CFilter* filter = table->CreateFilter(false);
  filter->DoAppend(record);
  gnx::CPtr<gnx::CSubtable> one(table->CreateSubtable(filter, false));
  const bool done = RemoveSelItems(table, one.Get());
  one.Remove();
  return done;
}

bool CQueryUtility::ClearSet(gnx::CTable* table) {
  gnx::CSubtable* set = FindSet(table);
  if (!set) return false;
  ClearSetOf(table, set);
  return true;
}

// Takes any key, so a set keyed by a filter can be emptied too. The pair itself stays, and the
// list shows no rows for it while it is empty.
void CQueryUtility::ClearSetOf(gnx::CAnyObject* key, gnx::CSubtable* set) {
  if (!set) return;
  // The notice has to name what was removed, and after the clearing below the set could no longer
  // tell.
  gnx::CPtr<gnx::CSubtable> copy = CopyOf(set);
  set->GetFilter()->Clear();
  m_SelectList.Refresh(true);
  if (copy->GetCount() > 0) Notify(msg::kRemoveSelItems, Whole(key), Whole(copy.Get()));
  copy.Remove();
  m_Changed = true;
}

// --- testing and listing ---

uint32_t CQueryUtility::GetCount(gnx::CTable* table) {
  gnx::CSubtable* set = FindSet(table);
  return set ? set->GetCount() : 0;
}

// Looks in the table's own set first. A sublayer then asks its parent, and a layer looks through
// the sets of its sublayers, so a record selected under one sublayer is also found when asked for
// through a sibling.
bool CQueryUtility::IsExist(gnx::CTable* table, gnx::CAnyObject* record) {
  if (!table || !record) return false;
  if (Holds(FindSet(table), record)) return true;
  if (IsOf(table, u"CSublayer")) {
    // The test against table itself keeps a table that is its own owner from recursing without
    // end.
    gnx::CTable* parent = table->GetOwner();
    return parent && parent != table && IsExist(parent, record);
  }
  gnx::CLayerView* view = FindLayerView(table);
  if (!view || !view->HasSublayers()) return false;
  gnx::CArray<gnx::CLayerView>* sublayers = view->GetSublayers().Get();
  for (uint32_t i = 0; i < sublayers->GetCount(); ++i)
    if (auto* sublayer = AtAs<gnx::CLayerView>(sublayers, i))
      if (Holds(FindSet(sublayer->GetLayer()), record)) return true;
  return false;
}

// The position counts in the table, not in its selected set.
bool CQueryUtility::IsExistByPos(gnx::CTable* table, uint32_t position) {
  if (!table || position >= table->GetCount()) return false;
  return IsExist(table, table->GetRecord(position));
}

// Searches the layer sets alone, not the cosmetic set or the store. Sets stand at odd indexes:
// pair 1 has its key at 2 and its set at 3.
bool CQueryUtility::IsSelected(gnx::CAnyObject* record) {
  if (!record || !EnsureLoaded()) return false;
  gnx::CAnyArray* list = m_LayerSets.Get();
  for (uint32_t i = 0; i < list->GetCount() / 2; ++i)
    if (Holds(AtAs<gnx::CSubtable>(list, 2 * i + 1), record)) return true;
  return false;
}

// Appends key and set in pairs, without clearing out: the cosmetic pair first, then the layer sets
// in order, then the table keys at the end of the store, last one first.
void CQueryUtility::GetAllSets(gnx::CAnyArray* out) {
  if (!out || !EnsureLoaded()) return;
  if (m_CosmeticSet) {
    out->DoAppend(m_CosmeticLayer.Get());
    out->DoAppend(m_CosmeticSet.Get());
  }
  gnx::CAnyArray* list = m_LayerSets.Get();
  for (uint32_t i = 0; i + 1 < list->GetCount(); i += 2) {
    out->DoAppend(At(list, i));
    out->DoAppend(At(list, i + 1));
  }
  gnx::CAnyArray* store = m_Store.Get();
  // Counts down in signed 64 bits: an empty store starts at -2 and the loop does not run, where an
  // unsigned index would wrap round. A store of 6 entries gives the pairs at 4, 2 and 0.
  for (int64_t i = static_cast<int64_t>(store->GetCount()) - 2; i >= 0; i -= 2) {
    gnx::CAnyObject* key = At(store, static_cast<uint32_t>(i));
    // The first key from the end that is not a table key ends the listing, so pairs in front of it
    // are not reached even if their keys would pass.
    if (!IsTableKey(key)) break;
    out->DoAppend(key);
    out->DoAppend(At(store, static_cast<uint32_t>(i + 1)));
  }
}

// Searches the map view's layers, each followed by its sublayers one level down, and then the
// tables list of the table's own database. The first match wins.
gnx::CLayerView* CQueryUtility::FindLayerView(gnx::CTable* table) {
  if (!table) return nullptr;
  if (gnx::CMapView* view = GetMapView()) {
    gnx::CArray<gnx::CLayerView>& layers = view->GetLayers();
    for (uint32_t i = 0; i < layers.GetCount(); ++i) {
      auto* layer = AtAs<gnx::CLayerView>(&layers, i);
      if (!layer) continue;
      if (Shows(layer, table)) return layer;
      if (!layer->HasSublayers()) continue;
      gnx::CArray<gnx::CLayerView>* sublayers = layer->GetSublayers().Get();
      for (uint32_t k = 0; k < sublayers->GetCount(); ++k)
        if (auto* sublayer = AtAs<gnx::CLayerView>(sublayers, k); Shows(sublayer, table)) return sublayer;
    }
  }
  return TablesListView(table->GetObjectID()->GetBaseID(), table, kTablesPackage);
}

// Unlike FindLayerView this does not look into sublayers, and it accepts the cosmetic layer if the
// view and the layer share a base identifier. With a null view only the tables list is asked.
bool CQueryUtility::IsLayerOfMapView(gnx::CMapView* view, gnx::CTable* layer) {
  if (!layer) return false;
  if (view) {
    if (view->GetObjectID()->GetBaseID() == layer->GetObjectID()->GetBaseID() && view->HasCosmeticLayer() &&
        static_cast<gnx::CAnyObject*>(view->GetCosmeticLayer()) == layer)
      return true;
    gnx::CArray<gnx::CLayerView>& layers = view->GetLayers();
    for (uint32_t i = 0; i < layers.GetCount(); ++i)
      if (Shows(AtAs<gnx::CLayerView>(&layers, i), layer)) return true;
  }
  // The whole 16-bit base identifier, as FindLayerView takes it: a cut to 8 bits
  // would consult another database, or none, above base 255.
  return TablesListView(layer->GetObjectID()->GetBaseID(), layer, kTablesPackage) != nullptr;
}

// The position is that of the key in m_LayerSets, with the set right behind it. The notice goes
// out in any case; rows are added only if the list window exists, since a window opened later
// reads all sets itself.
void CQueryUtility::AnnounceLayerSet(gnx::CTable* table, uint32_t position) {
  Notify(msg::kOnAppendTable, Whole(table));
  if (!m_SelectList.IsActive()) return;
  auto* key = AtAs<gnx::CTable>(m_LayerSets.Get(), position);
  auto* set = AtAs<gnx::CSubtable>(m_LayerSets.Get(), position + 1);
  m_SelectList.AddSet(key, set ? set->GetFilter() : nullptr);
}

// --- marks ---

void CQueryUtility::CheckMark(gnx::CGeoType* geometry, gnx::CCanvas* canvas, gnx::CLayerView* view) {
  gnx::TDrawParams params;
  // Without a view the mark is drawn with the tools that TDrawParams starts with.
  if (view) params.m_Tools = view->GetTools();
  // The map view's select colour whole: a 32-bit colour, not a byte.
  if (m_MapView) params.m_CheckColor = m_MapView->GetSelectColor();
  params.m_CheckMode = gnx::cmRedraw;
  DrawMark(geometry, canvas, &params);
}

void CQueryUtility::DrawMark(gnx::CGeoType* geometry, gnx::CCanvas* canvas, gnx::TDrawParams* params) {
  // The geometry is used without a test, so callers must have ruled out null, as DrawSet and
  // DrawSets do.
  geometry->CheckSelf(canvas, params);
}

void CQueryUtility::DrawSet(gnx::CCanvas* canvas, gnx::CTable* layer, gnx::CSubtable* set) {
  gnx::CLayerView* view = FindLayerView(layer);
  if (!set) return;
  for (uint32_t i = 0; i < set->GetCount(); ++i) {
    // Held counted while it is drawn, because the geometry found in it is used through a bare
    // pointer.
    gnx::CPtr<gnx::CAnyObject> record(set->GetRecord(i));
    if (gnx::CGeoType* geometry = gnx::CGeoType::GetGeoType(record.Get())) CheckMark(geometry, canvas, view);
  }
}

void CQueryUtility::DrawSets(gnx::CCanvas* canvas) {
  // Drawing does not load the sets: before they are loaded there is simply nothing to mark.
  if (!m_LayerSets) return;
  if (m_CosmeticSet) DrawSet(canvas, m_CosmeticLayer.Get(), m_CosmeticSet.Get());
  gnx::CAnyArray* list = m_LayerSets.Get();
  for (uint32_t i = 0; i < list->GetCount() / 2; ++i)
    DrawSet(canvas, AtAs<gnx::CTable>(list, 2 * i), AtAs<gnx::CSubtable>(list, 2 * i + 1));
  gnx::CAnyArray* store = m_Store.Get();
  // A missing store starts the index at -1, so the loop is skipped without a separate test.
  for (int64_t i = store ? static_cast<int64_t>(store->GetCount()) - 2 : -1; i >= 0; i -= 2) {
    gnx::CAnyObject* key = At(store, static_cast<uint32_t>(i));
    if (!IsTableKey(key)) return;
    auto* set = AtAs<gnx::CSubtable>(store, static_cast<uint32_t>(i + 1));
    if (!set || set->GetCount() == 0) continue;
    // A filter is no table: its records are the set's owner table's.
    auto* table = dynamic_cast<gnx::CTable*>(key);
    if (!table) table = set->GetOwner();
    // The geometry rule, once per table: a record class that is no geometry gives its
    // first "geo" field; a class with neither draws nothing.
    gnx::CClass* cls = table ? table->GetTableClass() : nullptr;
    gnx::CField* geoField = nullptr;
    bool drawable = true;
    // Three cases follow: a geometry class, or no class known, means the record itself is tried;
    // another class with a "geo" field gives that field; one without it leaves drawable false, and
    // geometry stays null.
    if (cls && !cls->IsClass(u"CGeoType")) {
      geoField = cls->GetFieldByDBType(u"geo", nullptr);
      drawable = geoField != nullptr;
    }
    for (uint32_t r = 0; r < set->GetCount(); ++r) {
      gnx::CPtr<gnx::CAnyObject> record(set->GetRecord(r));
      // Declared outside the branch because geometry may point to the object it holds, which must
      // last until the mark is drawn.
      gnx::CAnyPtr value;
      gnx::CGeoType* geometry = nullptr;
      if (geoField) {
        if (record && geoField->GetField(record.Get(), value))
          geometry = dynamic_cast<gnx::CGeoType*>(value.DoGetInstance());
      } else if (drawable) {
        geometry = dynamic_cast<gnx::CGeoType*>(record.Get());
      }
      gnx::CLayerView* view = FindLayerView(table);
      if (!view) return;
      if (geometry) CheckMark(geometry, canvas, view);
    }
  }
}

}  // namespace qrl
