// The overview map: the whole area, the main map's rectangle over it, and moving it.
#include "mapview/overview.h"

#include <algorithm>
#include <cstdlib>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "mapview/map_util.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

using gnx::Whole;

// Draws a small picture of the whole map with the main map's visible rectangle over it, and lets
// taps and commands move or resize that rectangle. The window asks its owner for the main canvas
// and map view by named messages and sends the changed rectangle back the same way. The picture,
// its map view and its scaler are kept on the map tool for reuse. Painting and taps both convert
// through m_Scaler, which therefore has to belong to the picture on screen.
constexpr char16_t kSchemeMapName[] = u"SchemeMap";

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanNavigationSchemeUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
GNX_END_MESSAGE_MAP()

CQuorlanNavigationSchemeUtilityWnd::~CQuorlanNavigationSchemeUtilityWnd() = default;

// Climbs two owners: first the utility that holds this window, then the map tool above it. If
// either cast fails the result is null, which callers test.
qrl::CMapUtil* CQuorlanNavigationSchemeUtilityWnd::MapTool() const {
  auto* tool = dynamic_cast<CAnyUtility*>(GetOwner());
  return tool ? dynamic_cast<qrl::CMapUtil*>(tool->GetOwner()) : nullptr;
}

// An answer that is an object travels as an address inside the 64-bit number, and callers cast it
// back to a pointer. With no owner the result stays 0, which they see as null.
int64_t CQuorlanNavigationSchemeUtilityWnd::Ask(const char16_t* name) {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(name, this, &result);
  return result;
}

void CQuorlanNavigationSchemeUtilityWnd::Tell(const char16_t* name, int64_t p1, CAnyObject* sender) {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(name, sender, &result, p1);
}

void CQuorlanNavigationSchemeUtilityWnd::TakeScaler(CScaler* scaler) {
  m_Scaler = scaler;
  if (scaler) GetCanvas()->GetScaler()->ApplyScaler(scaler);
}

// Searches the main view's sub-views for the scheme map by name and falls back to the main view
// itself; null means the owner gave no map view.
CMapView* CQuorlanNavigationSchemeUtilityWnd::FindOverviewMapView() {
  auto* view = reinterpret_cast<CMapView*>(static_cast<intptr_t>(Ask(qrl::msg::kGetMapView)));
  if (!view) return nullptr;
  CRef<CArray<CMapView>>& subs = view->GetSubMapViews();
  if (subs.IsExist()) {
    for (uint32_t i = 0; i < subs->GetCount(); ++i) {
      CMapView* sub = subs->GetAt(i);
      if (sub && sub->GetName().IsEqual(kSchemeMapName, true)) return sub;
    }
  }
  return view;
}

// Copies the main canvas's visible box into m_VisibleRect, then initializes a mapper on a memory
// canvas without redrawing, just to get a scaler for the client size before a picture exists.
void CQuorlanNavigationSchemeUtilityWnd::PrepareView() {
  m_MapCanvas = reinterpret_cast<CCanvas*>(static_cast<intptr_t>(Ask(qrl::msg::kGetCanvas)));
  if (m_MapCanvas) m_VisibleRect = m_MapCanvas->GetScaler()->GetVisibleBox();
  auto* view = reinterpret_cast<CMapView*>(static_cast<intptr_t>(Ask(qrl::msg::kGetMapView)));
  // Without a map view there is nothing to fit to: the window stays empty.
  if (!view) return;
  CRect client;
  GetClientRect(&client);
  const TSize size(client.GetMaxX(), client.GetMaxY());
  CPtr<CCanvas> memory(new CCanvas);
  memory->CreateMemoryCanvas();
  memory->SetScaler(new CScaler);
  CPtr<CMapper> mapper(new CMapper);
  mapper->Initialize(view, memory.Get(), this, size, size, true);
  TakeScaler(memory->GetScaler());
  mapper->DeInitialize();
}

// Reuses the tool's picture if its size, view and scaler still fit, otherwise empties and redraws
// it. With a stored 200 by 150 picture of the same view, a call for 200 by 150 returns early and
// one for 200 by 160 redraws.
void CQuorlanNavigationSchemeUtilityWnd::BuildImage(int32_t width, int32_t height) {
  qrl::CMapUtil* tool = MapTool();
  CMapView* view = FindOverviewMapView();
  if (!tool || !view) return;
  CBitmap* image = tool->GetOverviewImage();
  if (image && image->GetHandle() != 0) {
    if (image->GetWidth() == width && image->GetHeight() == height && tool->GetOverviewView() == view &&
        tool->GetOverviewScaler()) {
      // The rectangle and the taps must go through the scaler this image was drawn
      // with, not the main view's fit.
      TakeScaler(tool->GetOverviewScaler());
      return;
    }
    image->Clear();
  }
  if (!image) {
    tool->SetOverviewImage(new CBitmap);
    image = tool->GetOverviewImage();
  }
  CPtr<CCanvas> memory(new CCanvas);
  memory->CreateMemoryCanvas();
  memory->SetScaler(new CScaler);
  if (!image->CreateCompatible(width, height, nullptr)) return;
  memory->AssignBitmap(image);
  CPtr<CMapper> mapper(new CMapper);
  mapper->SetBKColor(kBackgroundColor);
  mapper->Initialize(view, memory.Get(), this, TSize(width, height), TSize(width, height), true);
  mapper->EnableOptionalData(false);
  mapper->Redraw(nullptr, false);
  // The bitmap stays with the tool while the memory canvas is local to this method, so the bitmap
  // is taken out of the canvas first.
  memory->AssignBitmap(nullptr);
  TakeScaler(memory->GetScaler());
  mapper->DeInitialize();
  // Recorded only after the drawing, because the reuse test above takes both to describe exactly
  // the stored picture.
  tool->SetOverviewScaler(m_Scaler.Get());
  tool->SetOverviewView(view);
}

LRESULT CQuorlanNavigationSchemeUtilityWnd::OnCreate(LPARAM createStruct) {
  PrepareView();
  return CWindow::OnCreate(createStruct);
}

void CQuorlanNavigationSchemeUtilityWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  // A window with a zero side has no room for a bitmap; the present picture is kept for when it
  // grows again.
  if (cx < 1 || cy < 1) return;
  CWaitCursor wait;
  BuildImage(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
}

bool CQuorlanNavigationSchemeUtilityWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::CMapUtil* tool = MapTool();
  CBitmap* image = tool ? tool->GetOverviewImage() : nullptr;
  // Without an image the window shows its plain background.
  if (!canvas || !image || image->GetHandle() == 0 || !m_Scaler) return CWindow::OnEraseBkgnd(canvas);
  image->BitBlt(canvas, 0, 0, image->GetWidth(), image->GetHeight(), 0, 0, CBitmap::kCopy);
  // The outline is drawn in window pixels, whatever scaler the canvas carries.
  const bool translating = canvas->SetPretranslation(false);
  canvas->GetPen()->SetWidth(2);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Two opposite corners describe the rectangle. Map and screen axes may run in opposite
  // directions, so the swaps below make (x1, y1) the smaller corner before sizes are taken.
  m_Scaler->MapToScreen(m_VisibleRect.MinX, m_VisibleRect.MinY, x1, y1);
  m_Scaler->MapToScreen(m_VisibleRect.MaxX, m_VisibleRect.MaxY, x2, y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Both sides must exceed kSmallest for a filled frame; otherwise a cross of fixed size at (x1,
  // y1) marks the place.
  if (std::abs(y2 - y1) > kSmallest && std::abs(x2 - x1) > kSmallest) {
    canvas->GetBrush()->Create(CBrush::kSolid, kRectangleColor, 0);
    canvas->GetBackground()->SetRop(1);
    canvas->GetBrush()->Validate(canvas);
    // A pattern blit mixes the brush into the picture whatever the device does with
    // the drawing mode for plain fills.
    canvas->PatBlt(x1, y1, x2, y2, CBitmap::kPatInvert);
    canvas->GetBackground()->SetRop(0);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x1, y2);
    canvas->LineTo(x2, y2);
    canvas->LineTo(x2, y1);
    canvas->LineTo(x1, y1);
  } else {
    canvas->Line(x1 + kCrossHalf, y1, x1 - kCrossHalf, y1);
    canvas->Line(x1, y1 + kCrossHalf, x1, y1 - kCrossHalf);
  }
  canvas->SetPretranslation(translating);
  return true;
}

void CQuorlanNavigationSchemeUtilityWnd::OnLButtonDown(WPARAM flags, CPoint point) {
  CWindow::OnLButtonDown(flags, point);
  if (!m_Scaler) return;
  int32_t x = point.GetX(), y = point.GetY();
  m_Scaler->ScreenToMapL(x, y);
  // Halves in 32 bits: a 16-bit half wraps for a box wider than 65,535 units.
  const int32_t halfWidth = static_cast<int32_t>((int64_t{m_VisibleRect.MaxX} - m_VisibleRect.MinX) / 2);
  const int32_t halfHeight = static_cast<int32_t>((int64_t{m_VisibleRect.MaxY} - m_VisibleRect.MinY) / 2);
  // The tapped place becomes the centre. A box from 1000 to 3001 has a half width of 1000, so a
  // tap at map x 5000 gives 4000 to 6000: an odd size loses one unit once and then stays even.
  m_VisibleRect = TLongRect(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight);
  Tell(qrl::msg::kSetVisibleRect, Whole(&m_VisibleRect), this);
  Tell(qrl::msg::kRunMapper, 0, nullptr);
}

// Shrink and grow change only m_VisibleRect and this window; the main map gets the result with a
// later command or tap. Other ids send the rectangle, but only kShowMap also runs the mapper.
bool CQuorlanNavigationSchemeUtilityWnd::ExecuteCommand(qrl::CQuorlanCommand* command) {
  const int32_t id = command ? command->GetCommandId() : 0;
  switch (id) {
    case qrl::CQuorlanNavigationSchemeUtility::kShrink: Zoom(true, kZoomFactor); break;
    case qrl::CQuorlanNavigationSchemeUtility::kGrow: Zoom(false, kZoomFactor); break;
    case qrl::CQuorlanNavigationSchemeUtility::kShowMap:
      Tell(qrl::msg::kSetVisibleRect, Whole(&m_VisibleRect), this);
      Tell(qrl::msg::kRunMapper, 0, nullptr);
      break;
    default:
      Tell(qrl::msg::kSetVisibleRect, Whole(&m_VisibleRect), this);
      break;
  }
  return true;
}

// Moves each side by half of size times factor, so the centre stays. With a factor of 0.25, a
// width of 1000 gives dx = 250 >> 1 = 125 and shrinks to 750. Growing again gives 936, not 1000,
// since the step follows the current size.
void CQuorlanNavigationSchemeUtilityWnd::Zoom(bool inwards, double factor) {
  const int32_t dx = static_cast<int32_t>((int64_t{m_VisibleRect.MaxX} - m_VisibleRect.MinX) * factor) >> 1;
  const int32_t dy = static_cast<int32_t>((int64_t{m_VisibleRect.MaxY} - m_VisibleRect.MinY) * factor) >> 1;
  const int32_t sx = inwards ? dx : -dx, sy = inwards ? dy : -dy;
  m_VisibleRect = TLongRect(m_VisibleRect.MinX + sx, m_VisibleRect.MinY + sy, m_VisibleRect.MaxX - sx,
                            m_VisibleRect.MaxY - sy);
  if (IsValidWindow()) Refresh(true, static_cast<CRect*>(nullptr));
}

}  // namespace gnx

namespace qrl {

// The window reaches the map through its owner, so without this link Ask, Tell and MapTool find
// nothing.
CQuorlanNavigationSchemeUtility::CQuorlanNavigationSchemeUtility() {
  m_Window.SetOwner(this);
  SetStyle(0);
}

CQuorlanNavigationSchemeUtility::~CQuorlanNavigationSchemeUtility() = default;

bool CQuorlanNavigationSchemeUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

void CQuorlanNavigationSchemeUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  for (int32_t id :
       {kCmdMenu, 0, kShowMap, kShrink, kGrow, 0, kCmdFindObjects, kCmdNotepad, kCmdSelectedObjects, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Clear();
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CQuorlanNavigationSchemeUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CQuorlanNavigationSchemeUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

// The window sees each command first, so even one meant for the base class, such as kCmdGps, sends
// the current rectangle to the main map before it is handled.
bool CQuorlanNavigationSchemeUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  const int32_t id = command ? command->GetCommandId() : 0;
  m_Window.ExecuteCommand(command);
  if (id == kShowMap || id == kShrink || id == kGrow) return true;
  return CQuorlanUtility::OnCommand(command, object);
}

bool CQuorlanNavigationSchemeUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  const int32_t id = command ? command->GetCommandId() : 0;
  if (id != kShowMap && id != kShrink && id != kGrow) return false;
  command->SetEnabled(true);
  command->SetChecked(false);
  return true;
}

}  // namespace qrl
