#include "search/address_wnd.h"

#include "gnx/brush.h"
#include "gnx/rect.h"
#include "search/search_support.h"

namespace gnx {

CAddressWnd::~CAddressWnd() = default;

bool CAddressWnd::SaveState(CStream* stream) {
  qrl::search::WriteRows(stream, m_StreetRow, m_HouseRow);
  return true;
}

bool CAddressWnd::LoadState(CStream* stream) {
  qrl::search::ReadRows(stream, m_StreetRow, m_HouseRow);
  return true;
}

bool CAddressWnd::OnDraw(CCanvas* canvas) {
  qrl::search::FillBackground(this, canvas, kBackgroundColor);
  return true;
}

}  // namespace gnx
