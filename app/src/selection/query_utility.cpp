// The selected-objects manager's life cycle and its store: loading the map view, the
// setting, the store and the layer-set list; activation and deactivation; the set
// lookup, creation, gathering, sorting and saving.
#include "selection/query_utility.h"

#include <vector>

#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/package.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "query_internal.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

using selection::At;
using selection::AtAs;
using selection::IsOf;
using selection::IsTableKey;
using selection::PointerParam;
using selection::Whole;

namespace {

constexpr uint32_t kNameText = kStrSelectedObjectsTitle;

// The pair start of the last table pair of the store; -1 when the store is too short.
int64_t LastPairStart(const gnx::CAnyArray* store) {
  return store ? static_cast<int64_t>(store->GetCount()) - 2 : -1;
}

// Whether a sublayer view of one of the map view's layer views shows layer.
bool IsSublayerOfMapView(gnx::CMapView* view, gnx::CLayer* layer) {
  gnx::CMapView::TLayerIterator it;
  for (gnx::CLayerView* shown = view->GetNextLayer(it); shown; shown = view->GetNextLayer(it))
    if (shown->GetLayer() == layer) return true;
  return false;
}

// Sorts set by the field of database type "inscription" of table, when it has one.
void SortByInscriptionField(gnx::CTable* table, gnx::CSubtable* set) {
  if (!table || !set) return;
  if (gnx::CField* field = table->GetFieldByDBType(u"inscription", nullptr))
    set->Sort(field->GetName()->GetBuffer(), gnx::kSortAscending);
}

}  // namespace

CQueryUtility::CQueryUtility() : m_SelectList(this), m_WndEvent(this) {
  SetStyle(1);
  m_SelectOperation = new gnx::CInteger(kDefaultSelectOperation);
}

CQueryUtility::~CQueryUtility() = default;

bool CQueryUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CQueryUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

// --- loading ---

gnx::CMapView* CQueryUtility::GetMapView() {
  if (m_MapView) return m_MapView.Get();
  gnx::CAnyUtility* owner = GetOwner();
  int64_t result = 0;
  if (!owner || !owner->RunMessage(msg::kGetMapView, this, &result) || result == 0) return nullptr;
  auto* view = PointerParam<gnx::CMapView>(result);
  m_MapView = view;
  m_CosmeticLayer = view->GetCosmeticLayer();
  return view;
}

gnx::CAnyArray* CQueryUtility::LoadStore() {
  if (m_Store) return m_Store.Get();
  gnx::CDatabase* database = gnx::CClient::GetActiveDB();
  gnx::CPackage* root = database ? database->GetObjectPackage() : nullptr;
  if (!root) return nullptr;

  // The setting. The database is a file users copy: anything but an integer there is
  // replaced by the default rather than taken for one.
  if (gnx::CPackage* settings = root->GetPackage(gnx::CString(kSettingsPackage), true)) {
    gnx::CArray<gnx::CAnyObject>* objects = settings->GetObjects();
    auto* stored = IsOf(At(objects, 0), u"CInteger") ? dynamic_cast<gnx::CInteger*>(At(objects, 0)) : nullptr;
    if (stored) {
      m_SelectOperation = stored;
    } else {
      m_SelectOperation = new gnx::CInteger(kDefaultSelectOperation);
      if (objects->GetCount() == 0)
        objects->Append(m_SelectOperation.Get());
      else
        objects->SetAt(0, m_SelectOperation.Get());
    }
  }

  gnx::CPackage* package = root->GetPackage(gnx::CString(kStorePackage), true);
  if (!package) return nullptr;
  gnx::CArray<gnx::CAnyObject>* objects = package->GetObjects();
  if (objects->GetCount() > 0) {
    gnx::CAnyObject* stored = At(objects, 0);
    if (CheckStore(stored)) {
      m_Store = dynamic_cast<gnx::CAnyArray*>(stored);
    } else {
      m_Store = new gnx::CAnyArray;
      objects->SetAt(0, m_Store.Get());
    }
  } else {
    m_Store = new gnx::CAnyArray;
    objects->Append(m_Store.Get());
  }
  return m_Store.Get();
}

bool CQueryUtility::CheckStore(gnx::CAnyObject* object) {
  auto* root = IsOf(object, u"CAnyArray") ? dynamic_cast<gnx::CAnyArray*>(object) : nullptr;
  if (!root) return false;
  const uint32_t count = root->GetCount();
  if (count % 2 != 0) return false;
  uint32_t i = 0;
  // Map-view pairs, each list checked entry by entry: what is cast to a layer or a set
  // later must be one.
  for (; i < count; i += 2) {
    gnx::CAnyObject* first = At(root, i);
    if (IsTableKey(first)) break;
    auto* view = IsOf(first, u"CMapView") ? dynamic_cast<gnx::CMapView*>(first) : nullptr;
    gnx::CAnyObject* second = At(root, i + 1);
    auto* list = IsOf(second, u"CAnyArray") ? dynamic_cast<gnx::CAnyArray*>(second) : nullptr;
    if (!view || !list || list->GetCount() % 2 != 0) return false;
    for (uint32_t k = 0; k < list->GetCount();) {
      gnx::CAnyObject* key = At(list, k);
      gnx::CAnyObject* set = At(list, k + 1);
      auto* layer = IsOf(key, u"CLayer") ? dynamic_cast<gnx::CLayer*>(key) : nullptr;
      if (!layer || !IsOf(set, u"CSubtable") || !dynamic_cast<gnx::CSubtable*>(set)) return false;
      // A layer taken out of its map view since: its selection goes, the rest stays.
      // Sublayers hold layer sets too, and their views sit below the map view's own.
      if (!IsLayerOfMapView(view, layer) && !IsSublayerOfMapView(view, layer)) {
        list->DoDelete(k + 1);
        list->DoDelete(k);
        continue;
      }
      k += 2;
    }
  }
  // Table pairs up to the end.
  for (; i < count; i += 2) {
    gnx::CAnyObject* set = At(root, i + 1);
    if (!IsTableKey(At(root, i)) || !IsOf(set, u"CSubtable") || !dynamic_cast<gnx::CSubtable*>(set)) return false;
  }
  return true;
}

gnx::CAnyArray* CQueryUtility::LoadLayerSets() {
  if (m_LayerSets) return m_LayerSets.Get();
  if (!m_Store || !m_MapView) return nullptr;
  gnx::CAnyArray* store = m_Store.Get();
  uint32_t i = 0;
  for (; i < store->GetCount(); i += 2) {
    gnx::CAnyObject* first = At(store, i);
    if (!IsOf(first, u"CMapView")) break;
    if (first != m_MapView.Get()) continue;
    auto* list = AtAs<gnx::CAnyArray>(store, i + 1);
    if (!list) break;
    m_LayerSets = list;
    for (uint32_t k = 0; k + 1 < list->GetCount(); k += 2) {
      auto* set = AtAs<gnx::CSubtable>(list, k + 1);
      m_Loaded.DoAppend(At(list, k));
      m_Loaded.DoAppend(set);
      m_Loaded.DoAppend(set ? set->GetFilter() : nullptr);
    }
    return list;
  }
  // A new map-view pair goes in front of the table pairs.
  m_LayerSets = new gnx::CAnyArray;
  store->DoInsert(i, m_MapView.Get());
  store->DoInsert(i + 1, m_LayerSets.Get());
  return m_LayerSets.Get();
}

bool CQueryUtility::EnsureLoaded() { return GetMapView() && LoadStore() && LoadLayerSets(); }

// --- life cycle ---

bool CQueryUtility::IsEnabled() {
  if (!EnsureLoaded()) return false;
  if (m_CosmeticSet && m_CosmeticSet->GetCount() > 0) return true;
  gnx::CAnyArray* list = m_LayerSets.Get();
  for (uint32_t k = 0; k + 1 < list->GetCount(); k += 2)
    if (auto* set = AtAs<gnx::CSubtable>(list, k + 1); set && set->GetCount() > 0) return true;
  for (int64_t i = LastPairStart(m_Store.Get()); i >= 0; i -= 2) {
    if (!IsTableKey(At(m_Store.Get(), static_cast<uint32_t>(i)))) break;
    if (auto* set = AtAs<gnx::CSubtable>(m_Store.Get(), static_cast<uint32_t>(i + 1)); set && set->GetCount() > 0)
      return true;
  }
  return false;
}

bool CQueryUtility::DoActivate() {
  gnx::CClient* client = GetClient();
  gnx::CTransactor scope(client ? client->GetTransaction(kTransaction, nullptr) : nullptr);
  int64_t result = 0;
  if (m_State != 0) {
    if (!m_Canvas && RunMessage(msg::kGetCanvas, this, &result) && result != 0)
      m_Canvas = PointerParam<gnx::CCanvas>(result);
    AttachHandler();
    return true;
  }
  if (!EnsureLoaded()) return false;
  if (RunMessage(msg::kGetCanvas, this, &result) && result != 0) m_Canvas = PointerParam<gnx::CCanvas>(result);
  m_Views = new gnx::CDictionary<gnx::CCollectionView>;
  m_State = 1;
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kAttachTask, this, &result, Whole(&m_WndEvent));
  m_HandlerAttached = true;
  // A commit inside the transaction's own begin does nothing: the scope ends first.
  gnx::CPtr<gnx::CTransaction> transaction(scope.GetTransaction());
  scope.Suspend(false);
  if (transaction) transaction->Commit();
  CreateCommands();
  return true;
}

void CQueryUtility::AttachHandler() {
  if (m_HandlerAttached) return;
  // Without a sender: the manager stays among the window's tools (its drawing notices
  // go on), only the handler comes back.
  int64_t result = 0;
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kAttachTask, nullptr, &result, Whole(&m_WndEvent));
  m_HandlerAttached = true;
}

bool CQueryUtility::DoDeactivate() {
  // The map window's event source keeps no handler of a tool that is not running: the
  // window may outlive the manager's last run.
  if (m_HandlerAttached) {
    int64_t result = 0;
    if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kDetachTask, nullptr, &result, Whole(&m_WndEvent));
    m_HandlerAttached = false;
  }
  // The canvas lies inside the map window tool, which owns the manager: counted while
  // the manager is not running, it would keep that tool from ever going.
  m_Canvas = nullptr;
  Save();
  m_MapView = nullptr;
  m_Store = nullptr;
  m_LayerSets = nullptr;
  m_Loaded.Clear();
  return true;
}

// --- store operations ---

gnx::CSubtable* CQueryUtility::FindSet(gnx::CTable* key) {
  if (!key) return nullptr;
  EnsureLoaded();
  if (key == m_CosmeticLayer.Get()) return m_CosmeticSet.Get();
  if (gnx::CAnyArray* list = m_LayerSets.Get()) {
    const uint32_t at = selection::PositionOf(list, key);
    if (at < list->GetCount()) return AtAs<gnx::CSubtable>(list, at + 1);
  }
  gnx::CAnyArray* store = m_Store.Get();
  for (int64_t i = LastPairStart(store); i >= 0; i -= 2) {
    gnx::CAnyObject* stored = At(store, static_cast<uint32_t>(i));
    if (!IsTableKey(stored) && !IsOf(stored, u"CSubtable")) break;
    if (stored == key) return AtAs<gnx::CSubtable>(store, static_cast<uint32_t>(i + 1));
  }
  return nullptr;
}

bool CQueryUtility::CreateSet(gnx::CTable* key, bool kind) {
  if (!key) return false;
  const bool cosmetic = key == m_CosmeticLayer.Get();
  // Nothing loaded yet: load first; a set with nowhere to go is not made.
  if (!cosmetic && (kind ? !LoadStore() : !EnsureLoaded())) return false;
  gnx::CSubtable* set = key->CreateSubtable(nullptr, true);
  if (cosmetic) {
    m_CosmeticSet = set;
  } else if (!kind) {
    m_LayerSets->DoAppend(key);
    m_LayerSets->DoAppend(set);
    m_Loaded.DoAppend(key);
    m_Loaded.DoAppend(set);
    m_Loaded.DoAppend(set->GetFilter());
  } else {
    m_Store->DoAppend(key);
    m_Store->DoAppend(set);
  }
  Notify(msg::kOnAppendTable, Whole(key));
  if (m_SelectList.IsActive()) m_SelectList.AddSet(key, set->GetFilter());
  return true;
}

void CQueryUtility::GatherSelected(gnx::CAnyCollection* out) {
  if (!out) return;
  EnsureLoaded();
  if (m_CosmeticSet) AppendRecords(out, m_CosmeticSet.Get());
  if (gnx::CAnyArray* list = m_LayerSets.Get())
    for (uint32_t i = 0; i < list->GetCount() / 2; ++i) AppendRecords(out, AtAs<gnx::CSubtable>(list, 2 * i + 1));
  gnx::CAnyArray* store = m_Store.Get();
  for (int64_t i = LastPairStart(store); i >= 0; i -= 2) {
    if (!IsTableKey(At(store, static_cast<uint32_t>(i)))) break;
    AppendRecords(out, AtAs<gnx::CSubtable>(store, static_cast<uint32_t>(i + 1)));
  }
}

void CQueryUtility::SortSetsByInscription() {
  EnsureLoaded();
  if (m_CosmeticSet) SortByInscriptionField(m_CosmeticLayer.Get(), m_CosmeticSet.Get());
  if (gnx::CAnyArray* list = m_LayerSets.Get())
    for (uint32_t i = 0; i + 1 < list->GetCount(); i += 2) {
      auto* set = AtAs<gnx::CSubtable>(list, i + 1);
      SortByInscriptionField(set, set);
    }
  gnx::CAnyArray* store = m_Store.Get();
  for (int64_t i = LastPairStart(store); i >= 0; i -= 2) {
    if (!IsTableKey(At(store, static_cast<uint32_t>(i)))) break;
    auto* set = AtAs<gnx::CSubtable>(store, static_cast<uint32_t>(i + 1));
    SortByInscriptionField(set, set);
  }
  m_SelectList.Refresh(true);
}

bool CQueryUtility::Save() {
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kTransaction, nullptr) : nullptr);
  if (!transaction) return false;
  {
    gnx::CTransactor scope(transaction.Get());
    if (gnx::CAnyArray* store = m_Store.Get()) {
      gnx::CModificator record(store);
      auto recordPair = [](gnx::CAnyObject* key, gnx::CSubtable* set) {
        if (key) gnx::CModificator{key};
        if (set) {
          gnx::CModificator{set};
          gnx::CModificator{set->GetFilter()};
        }
      };
      uint32_t i = 0;
      // Map-view pairs are told apart as the store's check tells them: a key that is
      // a filter starts the table pairs just as a table does.
      for (; i + 1 < store->GetCount(); i += 2) {
        gnx::CAnyObject* first = At(store, i);
        if (IsTableKey(first) || !IsOf(first, u"CMapView")) break;
        auto* list = AtAs<gnx::CAnyArray>(store, i + 1);
        if (!list) continue;
        gnx::CModificator recordList(list);
        for (uint32_t k = 1; k < list->GetCount(); k += 2) recordPair(At(list, k - 1), AtAs<gnx::CSubtable>(list, k));
      }
      for (; i + 1 < store->GetCount(); i += 2) recordPair(At(store, i), AtAs<gnx::CSubtable>(store, i + 1));
    }
  }
  return transaction->Commit();
}

// --- notices ---

void CQueryUtility::Notify(const char16_t* name, int64_t p1, int64_t p2, int64_t p3) {
  // A receiver may attach or detach receivers while it is told: the list as it was.
  std::vector<gnx::CAnyObject*> receivers;
  for (uint32_t i = m_SelNotify.GetCount(); i-- > 0;)
    if (gnx::CAnyObject* receiver = At(&m_SelNotify, i)) receivers.push_back(receiver);
  for (gnx::CAnyObject* receiver : receivers) {
    int64_t result = 0;
    receiver->RunMessage(name, this, &result, p1, p2, p3);
  }
}

}  // namespace qrl
