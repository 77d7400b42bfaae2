// The selected-objects manager's operations on what is selected and on the tables
// that hold selections outside the map view: deleting the selected cosmetic objects,
// the tables list of a database, the listings, and the manager's bitmap.
#include <set>
#include <vector>

#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "query_internal.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

using selection::At;
using selection::IsOf;
using selection::Whole;

namespace {

constexpr int32_t kBitmapID = kBmpSelectionMark;

void AddRedrawRect(gnx::CRect* rect, gnx::CAnyObject* record) {
  gnx::CGeoType* geometry = record ? gnx::CGeoType::GetGeoType(record) : nullptr;
  gnx::CRect box;
  if (geometry && geometry->GetRedrawMbr(box, nullptr, nullptr, false)) rect->Unite(box);
}

// The table an object of the tables list stands for: a table itself, a layer view's
// table (read as a table: a listed table is rarely a map layer); null for anything else.
gnx::CTable* ListedTable(gnx::CAnyObject* object) {
  if (IsOf(object, u"CTable")) return dynamic_cast<gnx::CTable*>(object);
  if (IsOf(object, u"CLayerView"))
    if (auto* view = dynamic_cast<gnx::CLayerView*>(object)) return view->GetTable();
  return nullptr;
}

}  // namespace

gnx::CPackage* CQueryUtility::GetTablesList(gnx::CDatabase* database) {
  gnx::CPackage* root = database ? database->GetObjectPackage() : nullptr;
  return root ? root->GetPackage(gnx::CString(kTablesPackage), true) : nullptr;
}

void CQueryUtility::DeleteSelected() {
  if (!m_MapView) return;
  gnx::CPtr<gnx::CMapView> view(m_MapView);
  gnx::CPtr<gnx::CRect> changed(new gnx::CRect);
  changed->SetValue(32767, 32767, -32768, -32768, false);
  // Keeps the deleted objects alive until the end: the receivers were told of them.
  gnx::CPtr<gnx::CAnyPtrArray> deleted(new gnx::CAnyPtrArray);

  gnx::CLayer* cosmetic = view->GetCosmeticLayer();
  if (gnx::CSubtable* set = FindSet(cosmetic); set && set->GetCount() > 0) {
    Notify(msg::kDeleteSelected, Whole(cosmetic), Whole(set));
    while (set->GetCount() > 0) {
      gnx::CPtr<gnx::CAnyObject> record(set->GetRecord(0));
      set->DeleteRecord(0, true);
      cosmetic->RemoveRecord(record.Get());
      deleted->DoAppend(record.Get());
    }
    m_Changed = true;
    m_SelectList.Refresh(true);
  }

  int64_t result = 0;
  gnx::CMapView::TLayerIterator it;
  std::vector<gnx::CLayer*> layers;
  for (gnx::CLayerView* shown = view->GetNextLayer(it); shown; shown = view->GetNextLayer(it))
    if (gnx::CLayer* layer = shown->GetLayer()) layers.push_back(layer);
  for (gnx::CLayer* layer : layers) {
    gnx::CSubtable* set = FindSet(layer);
    if (!set || set->GetCount() == 0) continue;
    gnx::CPtr<gnx::CFilter> copy(new gnx::CFilter(*set->GetFilter()));
    Notify(msg::kRemoveSelItems, Whole(layer), Whole(set));
    for (uint32_t i = 0; i < copy->GetCount(); ++i) AddRedrawRect(changed.Get(), copy->DoGetInstance(i));
    // Announced as removed, so removed: the redraw below must not mark them again.
    set->GetFilter()->Clear();
    m_Changed = true;
    RunMessage(msg::kRedraw, this, &result, Whole(changed.Get()));
    m_SelectList.Refresh(true);
    copy.Remove();
  }
  deleted.Remove();
  changed.Remove();
}

gnx::CLayerView* CQueryUtility::AddTable(gnx::CTable* table, gnx::CDatabase* database, gnx::CLayerView* templateView) {
  if (!table) return nullptr;
  gnx::CPtr<gnx::CTable> hold(table);
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kTransaction, nullptr) : nullptr);
  gnx::CPtr<gnx::CLayerView> view;
  {
    // The tables list and the store are stored: their changes are recorded here.
    gnx::CTransactor scope(transaction.Get());
    gnx::CPackage* list = GetTablesList(database);
    gnx::CArray<gnx::CAnyObject>* objects = list ? list->GetObjects() : nullptr;
    if (table->GetName()->GetLength() == 0) {
      // The smallest number no listed table's name uses.
      std::set<std::u16string> names;
      for (uint32_t i = 0; objects && i < objects->GetCount(); ++i)
        if (gnx::CTable* listed = ListedTable(At(objects, i)); listed && listed->GetName()->GetBuffer())
          names.insert(listed->GetName()->GetBuffer());
      int32_t n = 1;
      for (;; ++n) {
        const gnx::CString candidate = gnx::CString::Format(u"Table%d", static_cast<int>(n));
        if (!names.count(candidate.GetBuffer())) break;
      }
      *table->GetName() = gnx::CString::Format(u"Table%d", static_cast<int>(n));
    }
    if (templateView && objects) {
      view = new gnx::CLayerView;
      view->GetTools()->ImportFromTools(templateView->GetTools());
      view->SetLayer(table);
      objects->Append(view.Get());
      view->SetAlias(*table->GetName(), -1);
    }
    gnx::CPtr<gnx::CSubtable> all(table->CreateSubtable(nullptr, true));
    all->GetFilter()->GetBitset().SetBits(true);
    all->GetFilter()->ResetIndex();
    AppendSelItems(table, all.Get(), false, true, 1, kTableSet);
    table->RemoveSubtable(all.Get());
    all.Remove();
  }
  if (transaction) transaction->Commit();
  return view.Get();
}

void CQueryUtility::ListMapViewLayers(gnx::CMapView* view, gnx::CTable* target) {
  if (!view || !target) return;
  gnx::CArray<gnx::CLayerView>& layers = view->GetLayers();
  for (uint32_t i = 0; i < layers.GetCount(); ++i)
    if (gnx::CLayerView* shown = layers.GetAt(i))
      if (gnx::CLayer* layer = shown->GetLayer()) target->AppendRecord(layer, true, false);
}

void CQueryUtility::ListTables(uint8_t database, gnx::CTable* target) {
  gnx::CPackage* list = GetTablesList(gnx::CClient::GetDatabase(database));
  if (!list || !target) return;
  gnx::CArray<gnx::CAnyObject>* objects = list->GetObjects();
  for (uint32_t i = 0; i < objects->GetCount(); ++i)
    if (gnx::CTable* table = ListedTable(At(objects, i))) target->AppendRecord(table, true, false);
}

gnx::CBitmap* CQueryUtility::GetBitmap() {
  if (!m_Bitmap) m_Bitmap = new gnx::CBitmap;
  // The program's own bitmap: a null module would find the system's of that number.
  if (m_Bitmap->GetHandle() == 0) m_Bitmap->Create(static_cast<uint32_t>(GetResourceInstance()), kBitmapID);
  return m_Bitmap.Get();
}

}  // namespace qrl
