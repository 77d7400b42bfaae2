#include "search/find_settlement_utility.h"

#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/string_table.h"
#include "search/search_support.h"
#include "selection/query_utility.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"

namespace gnx {

CQuorlanFindSettlementWnd::~CQuorlanFindSettlementWnd() = default;

bool CQuorlanFindSettlementWnd::SaveState(CStream* stream) {
  qrl::search::WriteRows(stream, m_KindIndex, m_SelRow);
  return true;
}

bool CQuorlanFindSettlementWnd::LoadState(CStream* stream) {
  qrl::search::ReadRows(stream, m_KindIndex, m_SelRow);
  return true;
}

bool CQuorlanFindSettlementWnd::GetKindSublayers(CLayerView* view, CSettlement* settlement,
                                                 CPtrArray<CLayerView>* out) {
  if (!out) return false;
  out->Clear();
  if (!view || !settlement) return false;
  static const char16_t* const kCities[] = {u"city", u"admincenter", nullptr};
  static const char16_t* const kUrban[] = {u"urban", nullptr};
  static const char16_t* const kVillages[] = {u"village", nullptr};
  const char16_t* const* names = nullptr;
  switch (settlement->GetType()) {
    case 41100000:
    case 41100001: names = kCities; break;
    case 41200000: names = kUrban; break;
    case 42100000: names = kVillages; break;
    default: break;
  }
  for (; names && *names; ++names)
    if (CLayerView* sublayer = view->FindSublayer(*names, false)) out->Append(sublayer);
  return out->GetCount() > 0;
}

int32_t CQuorlanFindSettlementWnd::FindSettlementRow(CBTreeIndex* index, uint32_t count, const CString& text,
                                                    uint32_t* probes) {
  CField* field = index ? index->GetKeyField() : nullptr;
  if (!field || count == 0) return -1;
  // The keys are compared as the index files them (its field's comparison, without
  // regard to case), so the halving agrees with the index's order whatever the case.
  CStringTable key(text);
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (probes) ++*probes;
    CAnyObject* entry = index->GetInstance(mid);
    if (entry && field->CompareField(entry, &key) > 0)
      low = mid + 1;
    else
      high = mid;
  }
  return low < count ? static_cast<int32_t>(low) : -1;
}

bool CQuorlanFindSettlementWnd::OnDraw(CCanvas* canvas) {
  qrl::search::FillBackground(this, canvas, kBackgroundColor);
  return true;
}

}  // namespace gnx

namespace qrl {

CQuorlanFindSettlementUtility::CQuorlanFindSettlementUtility() {
  SetStyle(0);
  m_Window.SetOwner(this);
}

CQuorlanFindSettlementUtility::~CQuorlanFindSettlementUtility() { m_SettlementsView.Remove(); }

void CQuorlanFindSettlementUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CQuorlanFindSettlementUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

bool CQuorlanFindSettlementUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(72);
  return true;
}

bool CQuorlanFindSettlementUtility::GetDescription(gnx::CString& text) {
  text = LoadProgramString(212);
  return true;
}

std::vector<gnx::CTable*> CQuorlanFindSettlementUtility::KindLayers() {
  std::vector<gnx::CTable*> layers;
  if (!m_SettlementsView) return layers;
  if (gnx::CTable* layer = m_SettlementsView->GetLayer()) layers.push_back(layer);
  if (m_SettlementsView->GetSublayers().IsExist())
    for (uint32_t i = 0; i < m_SettlementsView->GetSublayers()->GetCount(); ++i)
      if (gnx::CLayerView* sub = m_SettlementsView->GetSublayers()->GetAt(i); sub && sub->GetLayer())
        layers.push_back(sub->GetLayer());
  return layers;
}

namespace {

CQueryUtility* ManagerOf(gnx::CAnyUtility* tool) {
  int64_t result = 0;
  gnx::CAnyUtility* owner = tool->GetOwner();
  if (!owner || !owner->RunMessage(u"GetUtility", tool, &result, search::Whole(u"CQueryUtility"))) return nullptr;
  return dynamic_cast<CQueryUtility*>(search::PointerParam<gnx::CAnyUtility>(result));
}

}  // namespace

bool CQuorlanFindSettlementUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (command && command->GetCommandId() == 392) {
    if (CQueryUtility* manager = ManagerOf(this)) {
      for (gnx::CTable* layer : KindLayers()) manager->ClearSet(layer);
      m_Window.RefreshChecks();
    }
    return true;
  }
  return CQuorlanUtility::OnCommand(command, object);
}

bool CQuorlanFindSettlementUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command || command->GetCommandId() != 392) return false;
  bool enabled = false;
  if (CQueryUtility* manager = ManagerOf(this))
    for (gnx::CTable* layer : KindLayers())
      if ((enabled = manager->GetCount(layer) != 0)) break;
  command->SetEnabled(enabled);
  command->SetChecked(false);
  return true;
}

bool CQuorlanFindSettlementUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(u"Refresh")) {
    m_Window.RefreshChecks();
    return true;
  }
  if (message->IsName(u"GetType")) {
    message->SetResult(2);
    return true;
  }
  if (message->IsName(u"GetSipBtn")) {
    message->SetResult(1);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

}  // namespace qrl
