#include "search/find_settlement_utility.h"

#include "gnx/message.h"
#include "search/search_support.h"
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

bool CQuorlanFindSettlementUtility::DoMessage(gnx::CMessage* message) {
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
