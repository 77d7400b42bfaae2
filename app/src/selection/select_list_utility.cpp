#include "selection/select_list_utility.h"

#include "gnx/brush.h"
#include "gnx/rect.h"
#include "shell/resource_instance.h"

namespace gnx {

CSelectListUtilityWnd::~CSelectListUtilityWnd() = default;

bool CSelectListUtilityWnd::OnDraw(CCanvas* canvas) {
  CRect client;
  GetClientRect(&client);
  CPtr<CBrush> brush(new CBrush);
  brush->Create(CBrush::kSolid, static_cast<int32_t>(kBackgroundColor), 0);
  canvas->FillRect(client, brush.Get());
  brush.Remove();
  return true;
}

}  // namespace gnx

namespace qrl {

CSelectListUtility::CSelectListUtility(gnx::CAnyUtility* owner) {
  SetStyle(0);
  SetOwner(owner);
  m_Wnd.SetOwner(this);
}

CSelectListUtility::~CSelectListUtility() = default;

bool CSelectListUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(76);
  return true;
}

bool CSelectListUtility::IsActive() { return m_Wnd.IsValidWindow(); }

bool CSelectListUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlslutility";
  return true;
}

bool CSelectListUtility::DoDeactivate() {
  if (m_Wnd.IsValidWindow()) m_Wnd.DestroyWindow();
  return true;
}

void CSelectListUtility::Refresh(bool rebuild) { m_Calls += rebuild ? u"Refresh(1) " : u"Refresh(0) "; }

void CSelectListUtility::AddSet(gnx::CTable*, gnx::CFilter*) { m_Calls += u"AddSet "; }

void CSelectListUtility::RebuildToolBar() { m_Calls += u"RebuildToolBar "; }

}  // namespace qrl
