#include "browser/browse_utility.h"

#include "gnx/btree_index.h"
#include "gnx/client.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnx/layer.h"
#include "gnx/layer_view.h"
#include "gnx/message.h"
#include "gnx/rect.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/controls.h"
#include "platform/window_messages.h"
#include "selection/query_utility.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"

namespace gnx {

CBrowseUtilityWnd::~CBrowseUtilityWnd() = default;

bool CBrowseUtilityWnd::SaveState(CStream* stream) {
  if (!stream) return false;
  stream->WriteU32(static_cast<uint32_t>(m_ActiveTab));
  return true;
}

bool CBrowseUtilityWnd::LoadState(CStream* stream) {
  uint32_t tab = 0;
  if (!stream || !stream->ReadU32(tab)) return false;
  m_ActiveTab = static_cast<int32_t>(tab);
  return true;
}

int32_t CBrowseUtilityWnd::OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_CREATE) {
    CRect client;
    GetClientRect(&client);
    m_List.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT, &client,
                  this, kListID, kNoBorder);
    Reload();
  } else if (message == WM_SIZE && m_List.IsValidWindow()) {
    m_List.Move(0, 0, LOWORD(lParam), HIWORD(lParam), true);
  }
  return CWindow::OnWndMessage(message, wParam, lParam, result);
}

bool CBrowseUtilityWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A row chosen alone makes its object the current one.
  if (LOWORD(wParam) == kListID && HIWORD(wParam) == LBN_SELCHANGE && m_Tool) {
    CVector<int32_t> rows;
    GetSelectedRows(rows);
    if (rows.GetCount() == 1) {
      m_Tool->SetCurrentRow(rows[0]);
      int64_t answer = 0;
      m_Tool->RunMessage(u"SetCurrentObject", m_Tool, &answer,
                         reinterpret_cast<intptr_t>(m_Tool->GetObjectByRow(rows[0])));
    }
    return true;
  }
  return CWindow::OnCommand(wParam, lParam);
}

void CBrowseUtilityWnd::Reload() {
  if (!m_List.IsValidWindow() || !m_Tool) return;
  m_List.Reset();
  const uint32_t count = m_Tool->GetRecordCount();
  for (uint32_t row = 0; row < count; ++row) {
    CString text;
    if (CAnyObject* object = m_Tool->GetObjectByRow(static_cast<int32_t>(row))) object->GetInscription(text);
    m_List.Append(text.GetBuffer() ? text.GetBuffer() : u"", nullptr);
  }
  const int32_t current = m_Tool->GetCurrentRow();
  if (current >= 0 && static_cast<uint32_t>(current) < count) m_List.SetSelection(current, true);
}

void CBrowseUtilityWnd::GetSelectedRows(CVector<int32_t>& rows) {
  rows.Clear();
  if (!m_List.IsValidWindow()) return;
  CVector<int> selected;
  m_List.GetSelections(selected);
  for (uint32_t i = 0; i < selected.GetCount(); ++i) rows.Append(selected[i]);
}

}  // namespace gnx

namespace qrl {

namespace {
constexpr uint32_t kDefaultName = 138;
constexpr const char16_t* kLayerTransaction = u"LAYER";
}  // namespace

CBrowseUtility::CBrowseUtility() {
  SetStyle(0);
  m_Window.SetOwner(this);
  m_Window.SetTool(this);
}

CBrowseUtility::~CBrowseUtility() {
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
}

bool CBrowseUtility::GetName(gnx::CString& name) {
  name = m_Title.GetLength() > 0 ? m_Title : LoadProgramString(kDefaultName);
  return true;
}

bool CBrowseUtility::IsActive() { return m_Window.IsValidWindow() && m_Window.IsVisible(); }

bool CBrowseUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  return CQuorlanUtility::OnCommand(command, object);
}

bool CBrowseUtility::SetTableView(gnx::CLayerView* view) {
  if (!view) return false;
  m_LayerView = view;
  m_Table = view->GetLayer();
  // The alias is kept for every language; the interface's is shown.
  view->GetAlias(m_Title, gnx::CAnyObject::GetLangID());
  m_Index = nullptr;
  m_InscriptionName = u"";
  if (gnx::CTable* table = m_Table.Get()) {
    if (gnx::CField* field = table->GetFieldByDBType(u"inscription", nullptr)) m_InscriptionName = *field->GetName();
    if (m_InscriptionName.GetLength() > 0)
      m_Index = dynamic_cast<gnx::CBTreeIndex*>(table->GetIndex(m_InscriptionName.GetBuffer()));
  }
  Reload();
  return true;
}

uint32_t CBrowseUtility::GetRecordCount() { return m_Table ? m_Table->GetCount() : 0; }

gnx::CAnyObject* CBrowseUtility::GetObjectByRow(int32_t row) {
  if (row < 0 || static_cast<uint32_t>(row) >= GetRecordCount()) return nullptr;
  if (m_Index)
    if (gnx::CAnyObject* object = m_Index->GetInstance(static_cast<uint32_t>(row))) return object;
  return m_Table->GetRecord(static_cast<uint32_t>(row));
}

int32_t CBrowseUtility::GetRowOfObject(gnx::CAnyObject* object) {
  if (!object) return -1;
  const uint32_t count = GetRecordCount();
  for (uint32_t row = 0; row < count; ++row)
    if (GetObjectByRow(static_cast<int32_t>(row)) == object) return static_cast<int32_t>(row);
  return -1;
}

void CBrowseUtility::GetSelectedRecords(gnx::CVector<int32_t>& rows) { m_Window.GetSelectedRows(rows); }

CQueryUtility* CBrowseUtility::GetQueryUtility() {
  if (m_QueryUtility && m_QueryUtility->IsActive()) return m_QueryUtility.Get();
  int64_t result = 0;
  // Whatever answers is taken only when it is the manager.
  if (RunMessage(u"GetUtility", this, &result, reinterpret_cast<intptr_t>(u"CQueryUtility")) && result != 0)
    if (auto* query = dynamic_cast<CQueryUtility*>(reinterpret_cast<gnx::CAnyObject*>(result))) m_QueryUtility = query;
  return m_QueryUtility.Get();
}

void CBrowseUtility::SetObjectSelected(gnx::CAnyObject* object, int32_t state) {
  CQueryUtility* query = GetQueryUtility();
  uint32_t position = 0;
  if (!query || !m_Table || !object || !m_Table->FindRecord(object, position)) return;
  gnx::CFilter* filter = m_Table->CreateFilter(false);
  filter->GetBitset().SetBit(position, true);
  filter->ResetIndex();
  gnx::CPtr<gnx::CSubtable> items(m_Table->CreateSubtable(filter, false));
  int64_t result = 0;
  query->RunMessage(state == 1 ? u"AppendItems" : u"RemoveItems", this, &result,
                    reinterpret_cast<intptr_t>(m_Table.Get()), reinterpret_cast<intptr_t>(items.Get()));
  items.Remove();
}

bool CBrowseUtility::HasMarkedObjects() {
  CQueryUtility* query = GetQueryUtility();
  if (!query || !m_Table) return false;
  gnx::CSubtable* set = query->FindSet(m_Table.Get());
  return set && set->GetCount() > 0;
}

void CBrowseUtility::ClearSelection() {
  if (CQueryUtility* query = GetQueryUtility(); query && m_Table) query->ClearSet(m_Table.Get());
  Reload();
}

void CBrowseUtility::DeleteSelected() {
  gnx::CVector<int32_t> rows;
  GetSelectedRecords(rows);
  if (rows.GetCount() == 0 || !m_Table) return;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kLayerTransaction, nullptr) : nullptr);
  {
    gnx::CTransactor scope(transaction.Get());
    // Collected first: removing a record moves the rows after it.
    gnx::CAnyPtrArray objects;
    for (uint32_t i = 0; i < rows.GetCount(); ++i)
      if (gnx::CAnyObject* object = GetObjectByRow(rows[i])) objects.DoAppend(object);
    CQueryUtility* query = GetQueryUtility();
    for (uint32_t i = 0; i < objects.GetCount(); ++i) {
      gnx::CAnyObject* object = objects.DoGetInstance(i);
      int64_t result = 0;
      if (query)
        query->RunMessage(u"RemoveItem", this, &result, reinterpret_cast<intptr_t>(m_Table.Get()),
                          reinterpret_cast<intptr_t>(object));
      m_Table->RemoveRecord(object);
    }
  }
  if (transaction) transaction->Commit();
  m_CurrentRow = -1;
  int64_t result = 0;
  RunMessage(u"SetCurrentObject", this, &result, 0);
  Reload();
}

void CBrowseUtility::Reload() { m_Window.Reload(); }

void CBrowseUtility::ReleaseLinks() {
  if (m_QueryUtility) {
    int64_t result = 0;
    m_QueryUtility->RunMessage(u"DetachSelNotify", this, &result, reinterpret_cast<intptr_t>(this));
  }
  m_QueryUtility = nullptr;
}

bool CBrowseUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(u"SetTableView"))
    return SetTableView(reinterpret_cast<gnx::CLayerView*>(message->GetParam1()));
  return CQuorlanUtility::DoMessage(message);
}

bool CBrowseUtility::DoActivate() {
  if (CQueryUtility* query = GetQueryUtility()) {
    int64_t result = 0;
    query->RunMessage(u"AttachSelNotify", this, &result, reinterpret_cast<intptr_t>(this));
  }
  return true;
}

bool CBrowseUtility::DoDeactivate() {
  if (m_QueryUtility) {
    int64_t result = 0;
    m_QueryUtility->RunMessage(u"DetachSelNotify", this, &result, reinterpret_cast<intptr_t>(this));
  }
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
  return CQuorlanUtility::DoDeactivate();
}

}  // namespace qrl
