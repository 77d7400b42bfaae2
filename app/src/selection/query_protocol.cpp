// The selected-objects manager's protocol by message, its menu commands and the map
// actions behind them.
#include <typeinfo>

#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnxforms/window.h"
#include "gnxgeo/mapper.h"
#include "query_internal.h"
#include "selection/query_utility.h"
#include "shell/quorlan_command.h"
#include "shell/tool_messages.h"

namespace qrl {

using selection::At;
using selection::AtAs;
using selection::IsTableKey;
using selection::PointerParam;
using selection::Whole;

namespace {

// A temporary array of objects for the map messages; released by its holder.
gnx::CPtr<gnx::CPtrArray<gnx::CAnyObject>> NewObjects() {
  // Messages carry the array as a bare number that counts no reference, so the caller's holder
  // must outlive each RunMessage that is given it.
  return gnx::CPtr<gnx::CPtrArray<gnx::CAnyObject>>(new gnx::CPtrArray<gnx::CAnyObject>);
}

}  // namespace

// --- the protocol ---

bool CQueryUtility::DoMessage(gnx::CMessage* message) {
  // The first parameter is read as a table in advance, but only the branches that expect a table
  // use it; those that get an object, a receiver, an array or a canvas read p1 again as that type.
  const int64_t p1 = message->GetParam1(), p2 = message->GetParam2(), p3 = message->GetParam3();
  auto* table = PointerParam<gnx::CTable>(p1);
  // The outcome goes into the message's result, while the return value says that the message was
  // recognised. A count of 0 is thus still an answered message.
  if (message->IsName(msg::kGetCount)) {
    message->SetResult(GetCount(table));
    return true;
  }
  if (message->IsName(msg::kIsExist)) {
    message->SetResult(IsExist(table, PointerParam<gnx::CAnyObject>(p2)) ? 1 : 0);
    return true;
  }
  if (message->IsName(msg::kIsExistByPos)) {
    message->SetResult(IsExistByPos(table, static_cast<uint32_t>(p2)) ? 1 : 0);
    return true;
  }
  // SetKindOf stands in the right operand of &&, so it runs only once EnsureLoaded has succeeded
  // and there is a map view to search.
  if (message->IsName(msg::kAppendItem)) {
    // Without a current map view the kind of a new set cannot be told: nothing added.
    const bool added = EnsureLoaded() && AppendItem(table, PointerParam<gnx::CAnyObject>(p2), p3 != 0, 0, SetKindOf(table));
    message->SetResult(added ? 1 : 0);
    return true;
  }
  // A double click scales to the object and a mere change of selection only brings it into view;
  // both then blink it. A null object is accepted and does nothing.
  if (message->IsName(msg::kOnDblClick) || message->IsName(msg::kOnSelChanged)) {
    if (auto* object = PointerParam<gnx::CAnyObject>(p1)) {
      gnx::CPtr<gnx::CPtrArray<gnx::CAnyObject>> objects = NewObjects();
      objects->DoAppend(object);
      int64_t result = 0;
      RunMessage(message->IsName(msg::kOnDblClick) ? msg::kScale : msg::kMakeVisible, this, &result,
                 Whole(objects.Get()));
      RunMessage(msg::kBlink, GetOwner(), &result, Whole(objects.Get()));
      objects.Remove();
    }
    return true;
  }
  if (message->IsName(msg::kAppendItems)) {
    const bool added =
        EnsureLoaded() && AppendSelItems(table, PointerParam<gnx::CSubtable>(p2), false, true, 0, SetKindOf(table));
    message->SetResult(added ? 1 : 0);
    return true;
  }
  if (message->IsName(msg::kRemoveItems)) {
    message->SetResult(RemoveSelItems(table, PointerParam<gnx::CSubtable>(p2)) ? 1 : 0);
    return true;
  }
  if (message->IsName(msg::kRemoveItem)) {
    message->SetResult(RemoveItem(table, PointerParam<gnx::CAnyObject>(p2)) ? 1 : 0);
    return true;
  }
  if (message->IsName(msg::kGetWindow)) {
    // Answered here: the list tool hands what it does not know back to its owner, so
    // handing this down to it would come straight back.
    message->SetResult(Whole(m_SelectList.GetWindow()));
    return true;
  }
  // Unlike its neighbours, this branch returns the outcome of the reload itself: false when the
  // view, the store or the layer sets cannot be had.
  if (message->IsName(msg::kUpdateMapView)) return UpdateMapView();
  if (message->IsName(msg::kClear)) {
    ClearSet(table);
    return true;
  }
  // A receiver is listed at most once, so attaching it twice brings it each notice once, and a
  // single detach ends them.
  if (message->IsName(msg::kAttachSelNotify)) {
    if (auto* receiver = PointerParam<gnx::CAnyObject>(p1); receiver && !m_SelNotify.IsExist(receiver))
      m_SelNotify.Append(receiver);
    return true;
  }
  if (message->IsName(msg::kDetachSelNotify)) {
    if (auto* receiver = PointerParam<gnx::CAnyObject>(p1); receiver && m_SelNotify.IsExist(receiver))
      m_SelNotify.Remove(receiver);
    return true;
  }
  if (message->IsName(msg::kAttachedCount)) {
    message->SetResult(m_SelNotify.GetCount());
    return true;
  }
  // The caller's array is emptied first, so whatever it held is lost and the answer holds only the
  // current sets.
  if (message->IsName(msg::kGetLayers)) {
    if (auto* out = PointerParam<gnx::CAnyArray>(p1)) {
      out->Clear();
      GetAllSets(out);
    }
    return true;
  }
  // This message is told by its numeric code, not by name. It counts as handled even with a null
  // canvas, so the base class does not see it.
  if (message->GetCode() == gnx::CMapper::kMsgDrawData) {
    if (auto* canvas = PointerParam<gnx::CCanvas>(p1)) {
      canvas->SetIcon(nullptr);
      DrawSets(canvas);
    }
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

// The kind is decided by looking the table's name up in the map view, not by comparing objects. A
// null table, a missing view or an unmatched name all give kTableSet. CreateSet uses the kind to
// choose between the view's layer-set list and the end of the store.
bool CQueryUtility::SetKindOf(gnx::CTable* table) {
  gnx::CMapView* view = GetMapView();
  const gnx::CString* name = table ? table->GetName() : nullptr;
  if (view && name && view->FindLayer(name->GetBuffer(), 0, true, false)) return kLayerSet;
  return kTableSet;
}

bool CQueryUtility::UpdateMapView() {
  gnx::CWaitCursor wait;
  // What was loaded belongs to the view shown before, maybe in another database: it
  // is saved there and dropped, so that nothing of the new view is recorded against it.
  if (m_Store) Save();
  // GetMapView, LoadStore and LoadLayerSets each return their kept pointer when there is one, so
  // all three must be emptied or the old view would come back. The cosmetic set is not part of the
  // store: its selection ends here.
  m_MapView = nullptr;
  m_Store = nullptr;
  m_LayerSets = nullptr;
  m_Loaded.Clear();
  m_CosmeticLayer = nullptr;
  m_CosmeticSet = nullptr;
  // These views are kept by table name, so a table of the same name in the new map would otherwise
  // get the old layer's tools.
  if (m_Views) m_Views->Clear();
  // The order matters: LoadLayerSets needs both the map view and the store, and gives null without
  // them.
  if (!GetMapView() || !LoadStore() || !LoadLayerSets()) return false;
  m_SelectList.Refresh(true);
  return true;
}

// --- commands ---

void CQueryUtility::CreateCommands() {
  // The menu is rebuilt from nothing on each call; it stays empty when the owner names no active
  // utility.
  m_MenuCommands.Clear();
  int64_t result = 0;
  gnx::CAnyUtility* owner = GetOwner();
  if (!owner || !owner->RunMessage(msg::kGetActiveUtility, this, &result) || result == 0) return;
  auto* active = PointerParam<gnx::CAnyUtility>(result);
  gnx::CPtrArray<gnx::CAnyObject> selected;
  GatherSelected(&selected);
  if (selected.GetCount() > 0)
    for (int32_t id : {kBlinkSelection, kScaleToSelection, kUnselectAll})
      m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  // The types must match exactly, so a class derived from the list tool would still be offered the
  // command. Dereferencing is possible because a zero result has already returned.
  if (typeid(*active) != typeid(CSelectListUtility)) {
    // The entry with id 0 is added only after selection commands, so the menu never begins with
    // it.
    if (m_MenuCommands.GetCount() > 0) m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, 0, nullptr));
    // No counted target: a command holding the list tool would hold the manager it
    // lives in for ever. Run, it comes to OnCommand, which runs the list tool.
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, kShowList, nullptr));
  }
}

// The base class has the first say. The range test relies on the ids from kIdentify to
// kUnselectAll being consecutive; each id within it is reported as handled, even one that does
// nothing.
bool CQueryUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (!command) return false;
  const int32_t id = command->GetCommandId();
  if (id < kIdentify || id > kUnselectAll) return false;
  int64_t result = 0;
  switch (id) {
    case kShowList:
      if (gnx::CAnyUtility* owner = GetOwner())
        owner->RunMessage(msg::kRunUtility, this, &result, Whole(&m_SelectList));
      break;
    case kScaleToSelection: ScaleToSelection(); break;
    case kBlinkSelection: BlinkSelection(); break;
    case kUnselectAll:
      UnselectAll(true);
      m_SelectList.RebuildToolBar();
      break;
    default: break;  // identification and selection by a figure: named, no effect
  }
  return true;
}

// Only two commands have their state set here. Another id in the range, such as kBlinkSelection,
// is claimed at the end with its state left as it was.
bool CQueryUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  const int32_t id = command->GetCommandId();
  if (id == kShowList) {
    command->SetEnabled(IsActive());
    command->SetChecked(false);
    return true;
  }
  if (id == kScaleToSelection) {
    gnx::CPtrArray<gnx::CAnyObject> selected;
    GatherSelected(&selected);
    command->SetEnabled(selected.GetCount() > 0);
    command->SetChecked(false);
    return true;
  }
  return id >= kIdentify && id <= kUnselectAll;
}

// --- map actions ---

void CQueryUtility::UnselectAll(bool redraw) {
  // Success here means that the map view and the store are both non-null, which the walks below
  // rely on.
  if (EnsureLoaded()) {
    gnx::CMapView::TLayerIterator it;
    for (gnx::CLayerView* view = m_MapView->GetNextLayer(it); view; view = m_MapView->GetNextLayer(it)) {
      gnx::CLayer* layer = view->GetLayer();
      if (gnx::CSubtable* set = FindSet(layer); set && set->GetCount() > 0) ClearLayerSet(layer, set);
    }
    if (m_MapView->HasCosmeticLayer() && m_CosmeticSet) ClearSet(m_CosmeticLayer.Get());
    // A filter keys a table pair as well as a table does: the walk must not stop there.
    gnx::CAnyArray* store = m_Store.Get();
    // Table pairs lie behind the map-view pairs, so the walk goes from the end and stops at the
    // first key of another kind. With one map-view pair and two table pairs the count is 6:
    // positions 4 and 2 are cleared, and 0 ends the walk. The signed index lets an empty store
    // start at -2 and skip the loop.
    for (int64_t i = static_cast<int64_t>(store->GetCount()) - 2; i >= 0; i -= 2) {
      gnx::CAnyObject* key = At(store, static_cast<uint32_t>(i));
      if (!IsTableKey(key)) break;
      ClearSetOf(key, AtAs<gnx::CSubtable>(store, static_cast<uint32_t>(i + 1)));
    }
  }
  // The notices below go out even when nothing could be loaded; the zeros leave the owner with no
  // current object.
  int64_t result = 0;
  if (redraw) RunMessage(msg::kRedraw, this, &result, 0);
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kSetCurrentObject, this, &result, 0, 0, 0, 0);
}

// The set is ignored: clearing goes by the table alone.
void CQueryUtility::ClearLayerSet(gnx::CTable* table, gnx::CSubtable*) { ClearSet(table); }

void CQueryUtility::ScaleToSelection() {
  gnx::CPtr<gnx::CPtrArray<gnx::CAnyObject>> objects = NewObjects();
  GatherSelected(objects.Get());
  gnx::CAnyUtility* owner = GetOwner();
  if (objects->GetCount() > 0 && owner) {
    int64_t result = 0;
    owner->RunMessage(msg::kFindMapperUtility, this, &result);
    auto* map = PointerParam<gnx::CAnyUtility>(result);
    // A running map is scaled and then blinked. Otherwise the objects travel with the message that
    // starts the map, and no separate scale or blink follows.
    if (map && map->IsActive()) {
      owner->RunMessage(msg::kScale, this, &result, Whole(objects.Get()));
      owner->RunMessage(msg::kBlink, this, &result, Whole(objects.Get()));
    } else {
      owner->RunMessage(msg::kRunMapper, this, &result, Whole(objects.Get()), 0, 1);
    }
  }
  objects.Remove();
}

void CQueryUtility::BlinkSelection() {
  gnx::CPtr<gnx::CPtrArray<gnx::CAnyObject>> objects = NewObjects();
  GatherSelected(objects.Get());
  gnx::CAnyUtility* owner = GetOwner();
  if (objects->GetCount() > 0 && owner) {
    int64_t result = 0;
    owner->RunMessage(msg::kFindMapperUtility, this, &result);
    auto* map = PointerParam<gnx::CAnyUtility>(result);
    // Here the map is started without the objects, since the blink below is sent in either case.
    if (!map || !map->IsActive()) owner->RunMessage(msg::kRunMapper, nullptr, &result);
    owner->RunMessage(msg::kBlink, this, &result, Whole(objects.Get()));
  }
  objects.Remove();
}

// Records are added behind what the collection already holds, which lets GatherSelected call this
// once per set to build one list.
void CQueryUtility::AppendRecords(gnx::CAnyCollection* out, gnx::CSubtable* set) {
  if (!out || !set) return;
  for (uint32_t i = 0; i < set->GetCount(); ++i) out->DoAppend(set->GetRecord(i));
}

gnx::CCanvas* CQueryUtility::GetCanvas() {
  int64_t result = 0;
  // The canvas is asked for anew on each call rather than taken from m_Canvas; an unanswered
  // message gives null.
  return RunMessage(msg::kGetCanvas, this, &result) ? PointerParam<gnx::CCanvas>(result) : nullptr;
}

void CQueryUtility::CollectViews(gnx::CAnyCollection* out, gnx::CTable* table, gnx::CSubtable* set) {
  if (!out || !table || !set) return;
  // DoActivate makes the dictionary too, but this can be reached before the manager has been
  // activated.
  if (!m_Views) m_Views = new gnx::CDictionary<gnx::CCollectionView>;
  const gnx::CString name(*table->GetName());
  gnx::CCollectionView* view = m_Views->IsExist(name) ? m_Views->GetAt(name) : nullptr;
  // Only a table with a layer view gets a kept view. For any other, nothing is stored and its
  // records are handed out singly at the end.
  if (!view) {
    if (gnx::CLayerView* layerView = FindLayerView(table)) {
      view = new gnx::CCollectionView;
      view->GetTools() = layerView->GetTools();
      m_Views->Append(name, view);
    }
  }
  if (view) {
    // Set on every call, also for a kept view, because the set passed now may not be the one it
    // was made for.
    view->GetCollection() = set->GetRecords();
    out->DoAppend(view);
    return;
  }
  AppendRecords(out, set);
}

}  // namespace qrl
