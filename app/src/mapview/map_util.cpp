#include "mapview/map_util.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gnxgeo/any_projection.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnx/collection.h"
#include "gnxgeo/geo_type.h"
#include "gnx/library.h"
#include "gnxgeo/map_view.h"
#include "gnx/message_param.h"
#include "gnxgraphics/point.h"
#include "gnx/message.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnx/server.h"
#include "gnxsys/module_resources.h"
#include "mapview/map_tasks.h"
#include "mapview/legend.h"
#include "mapview/overview.h"
#include "platform/focus.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/shell.h"
#include "routes/graph_utilities.h"
#include "search/find_object_utilities.h"
#include "selection/query_utility.h"
#include "gps/gps_utility.h"
#include "shell/container_frame.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

#include "shell/tool_messages.h"

namespace gnx {

namespace {

RECT g_SavedFrameRect = {0, 0, 0, 0};

HCURSOR ProgramCursor(uint32_t id) {
  return LoadCursorW(qrl::GetResourceInstance(), reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id)));
}

uint16_t* CursorId(uint32_t id) { return reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(id)); }

// A margin in map units cut to the coordinate range before it is truncated.
int32_t Truncated(double value) {
  constexpr double kMax = std::numeric_limits<int32_t>::max() / 4;
  return static_cast<int32_t>(std::clamp(value, -kMax, kMax));
}

}  // namespace

// --- box history ---

void CBoxHistory::Clear() {
  if (IsEmpty()) return;
  m_Newest = m_Marker = m_Oldest = -1;
}

void CBoxHistory::Push(const TLongRect& box) {
  if (IsEmpty()) {
    m_Oldest = 0;
  } else if ((m_Newest + 1) % kSize == m_Oldest) {
    m_Oldest = (m_Oldest + 1) % kSize;
  }
  m_Newest = (m_Newest + 1) % kSize;
  m_Boxes[m_Newest] = box;
  m_Marker = m_Newest;
}

bool CBoxHistory::Newest(TLongRect& box) const {
  if (IsEmpty()) return false;
  box = m_Boxes[m_Newest];
  return true;
}

int32_t CBoxHistory::GetCount() const {
  if (IsEmpty()) return 0;
  return (m_Newest - m_Oldest + kSize) % kSize + 1;
}

// --- remembered boxes ---

void CBoxMap::Set(const CString& name, const TLongRect& box) {
  uint32_t index = GetValueIndex(name);
  if (index == 0) {
    index = AppendValueIndex(name);
    ++m_Count;
  }
  if (m_Values.size() <= index) m_Values.resize(index + 1);
  m_Values[index] = box;
}

bool CBoxMap::Get(const CString& name, TLongRect& box) const {
  const uint32_t index = GetValueIndex(name);
  box = index && index < m_Values.size() ? m_Values[index] : TLongRect();
  return index != 0;
}

void CBoxMap::Clear() {
  CAnyStringMap::Clear();
  m_Values.clear();
  m_Count = 0;
}

// --- the map window ---

GNX_BEGIN_MESSAGE_MAP(CMapUtilWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_LBUTTONUP, kSigMouse, OnLButtonUp)
  GNX_ON_MESSAGE(WM_MOUSEWHEEL, kSigMouseWheel, OnMouseWheel)
  GNX_ON_MESSAGE(WM_RBUTTONDOWN, kSigMouse, OnRButtonDown)
  GNX_ON_MESSAGE(WM_RBUTTONUP, kSigMouse, OnRButtonUp)
  GNX_ON_MESSAGE(WM_MOUSEMOVE, kSigMouse, OnMouseMove)
  GNX_ON_MESSAGE(WM_LBUTTONDBLCLK, kSigMouse, OnLButtonDblClk)
  GNX_ON_MESSAGE(WM_SETCURSOR, kSigSetCursor, OnSetCursor)
  GNX_ON_MESSAGE(WM_KEYDOWN, kSigKey, OnKeyDown)
GNX_END_MESSAGE_MAP()

CMapUtilWnd::CMapUtilWnd() = default;

CMapUtilWnd::~CMapUtilWnd() {
  m_InputOwner.Remove();
  m_InputHandler = nullptr;
  ReleaseMapper();
  ReleaseOwnDC();
}

// The renderer lives in the kernel heap, whose end runs no destructor: its label
// placer (on the ordinary heap) is given back here, not left to the renderer's end.
void CMapUtilWnd::ReleaseMapper() {
  if (m_Mapper) m_Mapper->DeInitialize();
  m_Mapper.Remove();
}

void CMapUtilWnd::ReleaseOwnDC() {
  if (!m_OwnDC) return;
  if (GetCanvas()->GetDevice() == m_OwnDC) GetCanvas()->AttachToDevice(0, false, false, false);
  if (GetHandle()) ::ReleaseDC(GetHandle(), m_OwnDC);
  m_OwnDC = 0;
}

const RECT& CMapUtilWnd::SavedFrameRect() { return g_SavedFrameRect; }

qrl::CQuorlanUtility* CMapUtilWnd::OwnerTool() const { return dynamic_cast<qrl::CQuorlanUtility*>(GetOwner()); }

CAnyUtility* CMapUtilWnd::GpsTool() const {
  auto* tool = dynamic_cast<qrl::CMapUtil*>(GetOwner());
  return tool ? tool->GetGpsUtility() : nullptr;
}

CContainerFrame* CMapUtilWnd::MainFrame() {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(qrl::msg::kGetMainFrame, this, &result);
  return PointerParam<CContainerFrame>(result);
}

bool CMapUtilWnd::PreCreateWindow(CREATESTRUCTW& record) {
  record.style |= WS_CLIPCHILDREN | WS_BORDER;
  record.lpszClass = kClassName;
  return CWindow::PreCreateWindow(record);
}

LRESULT CMapUtilWnd::OnCreate(LPARAM createStruct) {
  m_Forwarding = 0;
  m_FullScreenMode = 0;
  auto* tool = dynamic_cast<qrl::CMapUtil*>(GetOwner());
  CMapView* view = tool ? tool->GetMapView() : nullptr;
  if (!view) return -1;
  CRect client;
  GetClientRect(&client);
  const TSize size(client.GetMaxX() - client.GetMinX(), client.GetMaxY() - client.GetMinY());
  // The renderer draws on the window's canvas outside paints too: it needs the
  // window's device context from the start.
  if (GetCanvas()->GetDevice() == 0 && GetHandle()) {
    m_OwnDC = ::GetDC(GetHandle());
    GetCanvas()->AttachToDevice(m_OwnDC, false, false, false);
  }
  ReleaseMapper();  // a window created again keeps no renderer of its last life
  m_Mapper = CPtr<CMapper>(new CMapper);
  if (!m_Mapper->Initialize(view, GetCanvas(), this, size, size, true)) {
    m_Mapper.Remove();
    return -1;
  }
  m_PanCursor = ProgramCursor(kPanCursorID);
  m_DragCursor = ProgramCursor(kDragCursorID);
  m_CurrentCursor = m_PanCursor;
  m_Mapper->SetMode(kModePan);
  m_History.Clear();
  CString name;
  tool->GetName(name);
  if (CContainerFrame* frame = MainFrame()) frame->SetText(name.GetBuffer());
  SetFocus();
  const LRESULT base = CWindow::OnCreate(createStruct);
  return base == -1 ? -1 : 1;
}

void CMapUtilWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  if (m_Mapper) m_Mapper->DoResize(0, 0, static_cast<int32_t>(cx), static_cast<int32_t>(cy), 0);
}

bool CMapUtilWnd::OnDraw(CCanvas* canvas) {
  if (!m_Mapper) return false;
  m_Mapper->DoPaint(canvas, nullptr);
  if (m_InputHandler && m_InputOwner) {
    int64_t result = 0;
    m_InputOwner->RunMessage(qrl::msg::kRedraw, this, &result, Whole(GetCanvas()));
  }
  return true;
}

bool CMapUtilWnd::OnClose() {
  CAnyUtility* tool = OwnerTool();
  if (tool && !tool->Deactivate()) return false;
  ReleaseMapper();
  ReleaseOwnDC();
  DestroyWindow();
  return CWindow::OnClose();
}

void CMapUtilWnd::OnDestroy() {
  ReleaseMapper();
  ReleaseOwnDC();
  CWindow::OnDestroy();
}

// --- input ---

void CMapUtilWnd::OnLButtonDown(WPARAM keys, CPoint point) {
  if (!m_Mapper) return;
  // The position marker's pixels are the map's again before the pen changes anything.
  if (auto* gps = dynamic_cast<qrl::CGpsUtility*>(GpsTool())) gps->HideMarker();
  const int32_t mode = m_Mapper->GetMode();
  const int32_t k = static_cast<int32_t>(keys);
  if (mode == kModeZoomIn || mode == kModeZoomOut) {
    m_Mapper->DoMouseDown(point.GetX(), point.GetY(), k);
    return;
  }
  if (m_InputHandler) {
    if (m_InputOwner && dynamic_cast<qrl::CMapClickManager*>(m_InputOwner.Get()) &&
        typeid(*m_InputOwner.Get()) == typeid(qrl::CMapClickManager))
      m_Mapper->SetCursorID(CursorId(kArrowCursorID));
    m_InputHandler->OnMouseDown(this, static_cast<uint32_t>(keys), point);
    return;
  }
  if (mode == kModePan) SetCurrentCursor(m_DragCursor, true);
  m_Mapper->DoMouseDown(point.GetX(), point.GetY(), k);
}

void CMapUtilWnd::OnLButtonUp(WPARAM keys, CPoint point) {
  if (!m_Mapper) return;
  CAnyUtility* gps = GpsTool();
  const int32_t mode = m_Mapper->GetMode();
  const int32_t k = static_cast<int32_t>(keys);
  int64_t result = 0;
  if (mode == kModeZoomIn || mode == kModeZoomOut) {
    if (gps) gps->RunMessage(qrl::msg::kDrawCursor, this, &result);
    m_Mapper->DoMouseUp(point.GetX(), point.GetY(), k);
    return;
  }
  if (mode == kModePan && gps) gps->RunMessage(qrl::msg::kDrawCursor, this, &result);
  if (m_InputHandler) {
    m_InputHandler->OnMouseUp(this, static_cast<uint32_t>(keys), point);
    return;
  }
  m_Mapper->DoMouseUp(point.GetX(), point.GetY(), k);
  if (m_Mapper && m_Mapper->GetMode() == kModePan) SetCurrentCursor(m_PanCursor, true);
}

void CMapUtilWnd::OnMouseMove(WPARAM keys, CPoint point) {
  if (!m_Mapper) return;
  const int32_t mode = m_Mapper->GetMode();
  if (mode != kModeZoomIn && mode != kModeZoomOut && m_InputHandler) {
    m_InputHandler->OnMouseMove(this, static_cast<uint32_t>(keys), point);
    return;
  }
  m_Mapper->DoMouseMove(point.GetX(), point.GetY(), static_cast<int32_t>(keys));
}

void CMapUtilWnd::OnRButtonDown(WPARAM keys, CPoint point) {
  const bool handled = CWindowEventEx::DoMouseDown(GetEventHandlers(), this, static_cast<uint32_t>(keys), point);
  if (!m_Mapper) return;
  const int32_t mode = m_Mapper->GetMode();
  if (handled && mode == kModeNone) return;
  if (mode == kModeZoomIn || mode == kModeZoomOut) {
    m_Mapper->SetMode(kModeNone);
    m_Mapper->SetMode(mode);
  }
}

void CMapUtilWnd::OnRButtonUp(WPARAM keys, CPoint point) {
  const bool handled = CWindowEventEx::DoMouseUp(GetEventHandlers(), this, static_cast<uint32_t>(keys), point);
  if (!m_Mapper) return;
  if (handled && m_Mapper->GetMode() == kModeNone) return;
  m_Mapper->DoMouseUp(point.GetX(), point.GetY(), static_cast<int32_t>(keys));
}

void CMapUtilWnd::OnLButtonDblClk(WPARAM keys, CPoint point) {
  if (m_FullScreenMode == 1) {
    LeaveFullScreen();
    return;
  }
  if (m_InputHandler) {
    m_InputHandler->OnDblClick(this, static_cast<uint32_t>(keys), point);
    return;
  }
  const bool handled = CWindowEventEx::DoDblClick(GetEventHandlers(), this, static_cast<uint32_t>(keys), point);
  if (!m_Mapper) return;
  if (handled && m_Mapper->GetMode() == kModeNone) return;
  CScaler* scaler = m_Mapper->GetCanvas() ? m_Mapper->GetCanvas()->GetScaler() : nullptr;
  if (!scaler) return;
  TCoord x = 0, y = 0;
  scaler->ScreenToMap(point.GetX(), point.GetY(), x, y);
  m_Mapper->CenterMap(x, y, true);
}

bool CMapUtilWnd::OnMouseWheel(uint32_t keys, int delta, CPoint point) {
  return m_Mapper && m_Mapper->DoMouseWheel(delta, static_cast<int32_t>(keys), point.GetX(), point.GetY());
}

bool CMapUtilWnd::OnSetCursor(CWindow*, uint32_t, uint32_t, CPoint point) {
  CRect client;
  GetClientRect(&client);
  const bool inside = point.GetX() >= client.GetMinX() && point.GetX() < client.GetMaxX() && point.GetY() >= client.GetMinY() &&
                      point.GetY() < client.GetMaxY();
  SetCursor(inside ? m_CurrentCursor : LoadCursorW(0, reinterpret_cast<LPCWSTR>(uintptr_t{kArrowCursorID})));
  return true;
}

void CMapUtilWnd::OnKeyDown(WPARAM key, uint32_t, uint32_t) {
  if (!m_Mapper) return;
  switch (key) {
    case VK_LEFT: m_Mapper->ScrollPage(false, true); break;
    case VK_UP: m_Mapper->ScrollPage(true, true); break;
    case VK_RIGHT: m_Mapper->ScrollPage(false, false); break;
    case VK_DOWN: m_Mapper->ScrollPage(true, false); break;
    default: break;
  }
}

void CMapUtilWnd::SetCurrentCursor(HCURSOR cursor, bool showNow) {
  if (cursor == m_CurrentCursor) return;
  m_CurrentCursor = cursor ? cursor : LoadCursorW(0, reinterpret_cast<LPCWSTR>(uintptr_t{kArrowCursorID}));
  if (showNow) SetCursor(m_CurrentCursor);
}

// --- input holder and tasks ---

void CMapUtilWnd::SetInput(CWindowEventEx* handler, qrl::CQuorlanUtility* owner) {
  CPtr<qrl::CQuorlanUtility> previous = m_InputOwner;
  const bool changed = m_InputHandler && m_InputHandler != handler;
  m_InputHandler = handler;
  m_InputOwner = CPtr<qrl::CQuorlanUtility>(owner);
  if (changed && previous) {
    int64_t result = 0;
    previous->RunMessage(qrl::msg::kInputChanged, OwnerTool(), &result);
  }
}

void CMapUtilWnd::ReleaseInput(CWindowEventEx* handler) {
  if (m_InputHandler != handler) return;
  m_InputHandler = nullptr;
  m_InputOwner.Remove();
}

void CMapUtilWnd::AttachTask(CWindowEventEx* handler, CAnyUtility* owner) {
  if (handler) {
    GetEventSource()->DetachEvent(handler);
    GetEventSource()->AttachEvent(handler);
  }
  if (!owner) return;
  m_TaskOwners.Append(owner);
  if (m_Mapper && typeid(*owner) == typeid(qrl::CGpsUtility)) m_Mapper->SetCursorID(CursorId(kArrowCursorID));
}

void CMapUtilWnd::DetachTask(CWindowEventEx* handler, CAnyUtility* owner) {
  if (handler) GetEventSource()->DetachEvent(handler);
  if (owner) m_TaskOwners.Remove(owner);
}

// --- the renderer's notifications ---

bool CMapUtilWnd::Forward(CMessage* message) {
  if (m_Forwarding) return false;
  m_Forwarding = 1;
  // The list may change while a tool draws: walk a copy.
  std::vector<CPtr<CAnyUtility>> owners;
  for (uint32_t i = 0; i < m_TaskOwners.GetCount(); ++i) owners.emplace_back(m_TaskOwners.GetAt(i));
  CAnyObject* inputOwner = m_InputOwner.Get();
  for (auto& owner : owners)
    if (owner && owner.Get() != inputOwner) owner->RunMessage(message);
  if (CPtr<qrl::CQuorlanUtility> holder = m_InputOwner) holder->RunMessage(message);
  m_Forwarding = 0;
  return true;
}

bool CMapUtilWnd::DoMessage(CMessage* message) {
  switch (message->GetCode()) {
    case CMapper::kMsgRedrawn: {
      // The receiver indicators come with the receiver's service, which draws them
      // through commands 1032 and 1037 once it runs.
      GpsTool();
      return true;
    }
    case CMapper::kMsgDrawData:
    case CMapper::kMsgSignData:
      return Forward(message);
    case CMapper::kMsgMouseDown:
      SetCapture(GetHandle());
      return true;
    case CMapper::kMsgMouseUp:
      ReleaseCapture();
      return true;
    case CMapper::kMsgScrollRange: {
      CScaler* scaler = m_Mapper && m_Mapper->GetCanvas() ? m_Mapper->GetCanvas()->GetScaler() : nullptr;
      if (!scaler) return true;
      const TLongRect box = scaler->GetVisibleBox();
      TLongRect newest;
      if (!m_History.Newest(newest) || !SameBox(newest, box)) {
        m_VisibleBox = box;
        m_History.Push(box);
      }
      return true;
    }
    default:
      return CWindow::DoMessage(message);
  }
}

// --- placement ---

void CMapUtilWnd::CenterOnObject(CAnyObject* object) {
  CGeoType* geo = CGeoType::GetGeoType(object);
  if (!geo || !m_Mapper) return;
  CRect box;
  if (!geo->GetMbr(box)) return;
  m_Mapper->CenterMap((box.GetMinX() + box.GetMaxX()) / 2, (box.GetMinY() + box.GetMaxY()) / 2, false);
}

void CMapUtilWnd::ScaleToObjects(CAnyCollection* objects) {
  if (!objects || !m_Mapper) return;
  CRect box(32767, 32767, -32768, -32768);
  for (uint32_t i = objects->GetCount(); i-- > 0;) {
    CGeoType* geo = CGeoType::GetGeoType(objects->DoGetInstance(i));
    CRect r;
    if (geo && geo->GetMbr(r)) box.Unite(r);
  }
  if (box.GetMinX() == 32767 && box.GetMinY() == 32767) return;
  double metres = 0;
  if (CMapView* view = m_Mapper->GetMapView())
    if (CAnyProjection* projection = view->GetProjectionOrDefault()) metres = projection->GetMetresInUnit();
  const int32_t mx = ScaleMargin(metres, std::abs(box.GetMaxX() - box.GetMinX()));
  const int32_t my = ScaleMargin(metres, std::abs(box.GetMaxY() - box.GetMinY()));
  m_Mapper->SetVisibleRect(box.GetMinX() - mx, box.GetMinY() - my, box.GetMaxX() + mx, box.GetMaxY() + my, true);
}

int32_t CMapUtilWnd::ScaleMargin(double metresInUnit, int32_t extent) {
  // A projection without a usable unit size takes the margin in map units.
  const bool usable = std::isfinite(metresInUnit) && metresInUnit > 0;
  const int32_t margin = Truncated(usable ? kScaleMarginMetres / metresInUnit : kScaleMarginMetres);
  return extent > margin ? Truncated(0.75 * extent) : margin;
}

void CMapUtilWnd::BlinkObjects(CAnyCollection* objects) {
  if (!objects || !m_Mapper) return;
  CPtr<CPtrArray<CGeoType>> geometries(new CPtrArray<CGeoType>);
  for (uint32_t i = objects->GetCount(); i-- > 0;)
    if (CGeoType* geo = CGeoType::GetGeoType(objects->DoGetInstance(i))) geometries->Append(geo);
  m_Mapper->Blink(geometries.Get());
}

// --- indicators ---

void CMapUtilWnd::DrawIcon(uint32_t id, bool right, TLongRect& where) {
  const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()),
                                              static_cast<int32_t>(id));
  if (!handle) return;
  CPtr<CBitmap> bitmap(new CBitmap);
  bitmap->AttachHandle(handle);
  int32_t w = 0, h = 0;
  bitmap->GetSize(w, h);
  const int32_t dw = (w < 0 ? -1 : 1) * ScaleX(std::abs(w));
  const int32_t dh = (h < 0 ? -1 : 1) * ScaleY(std::abs(h));
  CRect client;
  GetClientRect(&client);
  const int32_t left = right ? client.GetMaxX() - dw - ScaleX(2) : ScaleX(2);
  const int32_t top = ScaleY(2);
  where = TLongRect(left, top, left + dw + 1, top + dh + 1);
  bitmap->Transparent(GetCanvas(), left, top, dw, dh, 0, 0, w, h, bitmap->GetBitmapMaskColor());
}

void CMapUtilWnd::DrawGpsIcon() { DrawIcon(kGpsIconID, false, m_GpsIconRect); }
void CMapUtilWnd::DrawLogIcon() { DrawIcon(kLogIconID, true, m_LogIconRect); }

// --- commands ---

bool CMapUtilWnd::ExecuteCommand(int32_t id) {
  const int32_t mode = m_Mapper ? m_Mapper->GetMode() : kModeNone;
  switch (id) {
    case qrl::CMapUtil::kFullScreen: EnterFullScreen(); return true;
    case qrl::CMapUtil::kZoomIn:
      if (m_Mapper) m_Mapper->SetMode(mode == kModeZoomIn ? kModePan : kModeZoomIn);
      return true;
    case qrl::CMapUtil::kZoomOut:
      if (m_Mapper) m_Mapper->SetMode(mode == kModeZoomOut ? kModePan : kModeZoomOut);
      return true;
    case qrl::CMapUtil::kPrevFragment:
      if (m_Mapper) m_Mapper->PrevFragment();
      return true;
    case qrl::CMapUtil::kBaseScale:
      if (m_Mapper) m_Mapper->BaseScale();
      return true;
    case qrl::CMapUtil::kRedraw:
      if (m_Mapper) m_Mapper->UpdateWindow(nullptr, false);
      return true;
    case qrl::kCmdMapBrowsing:
    case qrl::kCmdLayersSettings:
    case qrl::kCmdTracing: return true;
    case qrl::kCmdGpsDisconnected:
      if (m_Mapper) m_Mapper->Redraw(&m_GpsIconRect, false);
      return true;
    case qrl::kCmdGpsIcon: DrawGpsIcon(); return true;
    case qrl::kCmdStopTracing: {
      int64_t result = 0;
      if (CAnyUtility* gps = GpsTool()) gps->RunMessage(qrl::msg::kDrawCursor, this, &result);
      return true;
    }
    default: return false;
  }
}

void CMapUtilWnd::EnterFullScreen() {
  m_FullScreenMode = 1;
  if (m_Mapper) m_Mapper->SetMode(kModePan);
  CContainerFrame* frame = MainFrame();
  if (!frame) return;
  RECT rect{};
  ::GetWindowRect(frame->GetHandle(), &rect);
  g_SavedFrameRect = rect;
  frame->RemoveUtilityToolBar();
  SHFullScreen(frame->GetHandle(), kEnterFullScreen);
  const HDC dc = GetDC(0);
  const int32_t width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(0, dc);
  frame->SetWindowPos(0, 0, width, height, nullptr, 3, 0);
  SetWindowPos(0, 0, width, height, nullptr, 3, 0);
}

void CMapUtilWnd::LeaveFullScreen() {
  m_FullScreenMode = 0;
  CContainerFrame* frame = MainFrame();
  if (!frame) return;
  frame->ShowUtilityToolBar(OwnerTool());
  SHFullScreen(frame->GetHandle(), kLeaveFullScreen);
  const RECT& r = g_SavedFrameRect;
  const int32_t width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  frame->Move(r.left, r.top, width, height, true);
  Move(0, 0, width, height, true);
}

}  // namespace gnx

namespace qrl {

namespace {

using gnx::PointerParam;

// The kinds of sub-tool by their "GetUtility" keys; the keys of the map tool itself and
// of the object search differ from their class names on purpose.
constexpr const char16_t* kMapUtilityKey = u"CMapUtility";
constexpr const char16_t* kFindStartKey = u"CQuorlanFindObjStartUtility";

using gnx::Whole;

}  // namespace

CMapUtil::CMapUtil() {
  SetStyle(0);
  m_Wnd.SetOwner(this);
}

CMapUtil::~CMapUtil() {
  m_FindStartUtility.Remove();
  m_NotepadUtility.Remove();
  m_GraphUtility.Remove();
  m_GpsUtility.Remove();
  m_DistanceUtility.Remove();
  // The selected-objects manager stays attached to the window for its life; detached
  // here, the window's task list no longer keeps it from going.
  if (auto* query = dynamic_cast<CQueryUtility*>(m_QueryUtility.Get())) m_Wnd.DetachTask(query->GetWndEvent(), query);
  m_QueryUtility.Remove();
  m_MapView.Remove();
}

bool CMapUtil::GetName(gnx::CString& name) {
  name = LoadProgramString(kStrQuorlan);
  if (m_MapView) {
    name += u" - ";
    name += m_MapView->GetAlias()
                .GetPartOfString(static_cast<uint32_t>(gnx::CAnyObject::GetLangID()), u";")
                .GetBuffer();
  }
  return true;
}

bool CMapUtil::IsActive() { return m_Wnd.IsValidWindow() && m_Wnd.IsVisible(); }

bool CMapUtil::GetSettingName(gnx::CString& name) {
  name = u"qrlmaputility";
  return true;
}

uint32_t CMapUtil::GetSavedBoxCount() const { return m_SavedBoxes.GetCount(); }

bool CMapUtil::GetSavedBox(const gnx::CString& name, gnx::TLongRect& box) const {
  return m_SavedBoxes.Get(name, box);
}

// --- sub-tools ---

void CMapUtil::RunSubTool(gnx::CAnyUtility* tool) {
  tool->SetOwner(this);
  int64_t result = 0;
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kRunUtility, this, &result, Whole(tool));
}

gnx::CAnyUtility* CMapUtil::GetQueryUtility() {
  if (!m_QueryUtility) {
    m_QueryUtility = gnx::CPtr<gnx::CAnyUtility>(new CQueryUtility);
    RunSubTool(m_QueryUtility.Get());
  }
  return m_QueryUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetGpsUtility() {
  if (!m_GpsUtility) {
    m_GpsUtility = gnx::CPtr<gnx::CAnyUtility>(new CGpsUtility);
    RunSubTool(m_GpsUtility.Get());
  }
  return m_GpsUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetNotepadUtility() {
  if (!m_NotepadUtility) {
    m_NotepadUtility = gnx::CPtr<gnx::CAnyUtility>(new CQuorlanNotepadUtility);
    RunSubTool(m_NotepadUtility.Get());
  }
  return m_NotepadUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetFindStartUtility() {
  if (!m_FindStartUtility) {
    m_FindStartUtility = gnx::CPtr<gnx::CAnyUtility>(new CQuorlanFindObjectStartUtility);
    RunSubTool(m_FindStartUtility.Get());
  }
  return m_FindStartUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetGraphUtility() {
  if (!m_GraphUtility) {
    if (gnx::CClient* client = GetClient(); client && client->IsConnected())
      if (gnx::CLibrary* library = client->GetServer()->GetLibrary(gnx::CString(u"GNXGraph.dll"))) library->Connect();
    auto* graph = new CQuorlanGraphUtility;
    m_GraphUtility = gnx::CPtr<gnx::CAnyUtility>(graph);
    RunSubTool(graph);
    int64_t result = 0;
    // The task's owner is the route tool, which draws the overlay: recorded under this
    // tool it would hold the tool itself and never let it go.
    RunMessage(msg::kAttachTask, graph, &result, Whole(dynamic_cast<gnx::CWindowEventEx*>(graph)));
  }
  return m_GraphUtility.Get();
}

void CMapUtil::ForgetStoppedDistance() {
  if (m_DistanceUtility && !m_DistanceUtility->IsActive()) m_DistanceUtility.Remove();
}

void CMapUtil::SwitchDistance() {
  int64_t result = 0;
  ForgetStoppedDistance();
  if (!m_DistanceUtility) {
    if (gnx::CAnyUtility* graph = GetGraphUtility()) graph->RunMessage(msg::kDropPassageSelection, this, &result);
    m_DistanceUtility = gnx::CPtr<gnx::CAnyUtility>(new CDistanceUtility);
    RunSubTool(m_DistanceUtility.Get());
    return;
  }
  gnx::CPtr<gnx::CAnyUtility> distance = m_DistanceUtility;
  m_DistanceUtility.Remove();
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kStopUtility, this, &result, Whole(distance.Get()));
}

void CMapUtil::TellSubTools() {
  int64_t result = 0;
  for (gnx::CPtr<gnx::CAnyUtility>* member :
       {&m_QueryUtility, &m_DistanceUtility, &m_GpsUtility, &m_GraphUtility, &m_NotepadUtility, &m_FindStartUtility})
    if (*member) (*member)->RunMessage(msg::kUpdateMapView, this, &result, Whole(m_MapView.Get()));
}

// --- map view ---

void CMapUtil::ChangeMapView(gnx::CMapView* view) {
  if (view == m_MapView.Get()) return;
  if (m_MapView) m_SavedBoxes.Set(m_MapView->GetName(), m_Wnd.VisibleBox());
  m_MapView = gnx::CPtr<gnx::CMapView>(view);
  if (m_SavedBoxes.GetCount() > kMaxSavedBoxes) m_SavedBoxes.Clear();
  gnx::TLongRect box;
  if (view) m_SavedBoxes.Get(view->GetName(), box);
  m_Wnd.VisibleBox() = box;
  m_Wnd.GetHistory().Clear();
  // A view shown again opens at the box it was left at.
  if (gnx::CMapper* mapper = m_Wnd.GetMapper(); mapper && !gnx::SameBox(box, gnx::TLongRect()))
    mapper->SetVisibleRect(box.MinX, box.MinY, box.MaxX, box.MaxY, false);
  TellSubTools();
}

// --- commands ---

void CMapUtil::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kCmdMap, kZoomIn, kZoomOut, kDistance, 0, kCmdFindObjects, kCmdNotepad,
                     kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, kBaseScale, nullptr));
  if (IsActive() && m_Wnd.GetHistory().HasPrevious())
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, kPrevFragment, nullptr));
  for (int32_t id : {kRedraw, kFullScreen, 0, kBrowse, kLegend})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CMapUtil::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CMapUtil::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  if (!commands) return true;
  commands->Clear();
  CreateCommands();
  const uint32_t mapPart = IsActive() && m_Wnd.GetHistory().HasPrevious() ? 7 : 6;
  for (uint32_t i = mapPart; i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  return true;
}

bool CMapUtil::GetMapMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  if (!commands) return true;
  commands->Clear();
  CreateCommands();
  const uint32_t mapPart = IsActive() && m_Wnd.GetHistory().HasPrevious() ? 7 : 6;
  for (uint32_t i = 0; i < mapPart && i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  return true;
}

bool CMapUtil::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (!command) return true;
  const int32_t id = command->GetCommandId();
  int64_t result = 0;
  switch (id) {
    case kDistance: SwitchDistance(); break;
    case kBrowse: RunSubTool(new CQuorlanNavigationSchemeUtility); break;
    case kLegend: RunSubTool(new CQuorlanMapLegendUtility); break;
    case kCmdStopTracing:
      if (gnx::CAnyUtility* gps = GetGpsUtility()) gps->RunMessage(msg::kDrawCursor, this, &result);
      break;
    default:
      if (m_Wnd.IsValidWindow()) m_Wnd.ExecuteCommand(id);
      break;
  }
  return true;
}

bool CMapUtil::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  const bool active = IsActive();
  gnx::CMapper* mapper = m_Wnd.GetMapper();
  switch (command->GetCommandId()) {
    case kCmdFindObjects:
    case kBaseScale:
    case kRedraw:
    case kBrowse:
    case kLegend:
    case kCmdLayersSettings:
      command->SetEnabled(active);
      command->SetChecked(false);
      return true;
    case kZoomIn:
    case kZoomOut:
      command->SetEnabled(active);
      command->SetChecked(mapper && mapper->GetMode() == (command->GetCommandId() == kZoomIn ? 1 : 2));
      return true;
    case kPrevFragment:
      command->SetEnabled(active && m_Wnd.GetHistory().HasPrevious());
      command->SetChecked(false);
      return true;
    case kDistance:
      ForgetStoppedDistance();
      command->SetEnabled(active);
      command->SetChecked(static_cast<bool>(m_DistanceUtility));
      return true;
    default: return false;
  }
}

bool CMapUtil::DoActivate() {
  GetQueryUtility();
  GetGpsUtility();
  GetGraphUtility();
  if (m_Wnd.IsValidWindow()) m_Wnd.SetFocus();
  return true;
}

// --- messages ---

bool CMapUtil::DoMessage(gnx::CMessage* message) {
  // What this tool sends its sub-tools comes back here when a sub-tool does not answer
  // it; it ends here instead of going round again.
  if (message->GetSender() == this || message->GetSender() == &m_Wnd)
    for (const char16_t* own : {msg::kUnselectAll, msg::kDropPassageSelection, msg::kStopMarkWaypoint, msg::kDrawCursor,
                                msg::kUpdateMapView, msg::kInputChanged})
      if (message->IsName(own)) return true;
  using Handler = bool (CMapUtil::*)(gnx::CMessage*);
  struct Row {
    const char16_t* name;
    Handler handler;
  };
  // clang-format off
  static constexpr Row kRows[] = {
      {msg::kSetMapView, &CMapUtil::OnSetMapView},
      {msg::kNavigationInfo, &CMapUtil::OnNavigationInfo},
      {msg::kGetSipBtn, &CMapUtil::OnGetSipBtn},
      {msg::kGetCanvas, &CMapUtil::OnGetCanvas},
      {msg::kGetMapCanvas, &CMapUtil::OnGetMapCanvas},
      {msg::kGetInput, &CMapUtil::OnGetInput},
      {msg::kReleaseInput, &CMapUtil::OnReleaseInput},
      {msg::kGetUtility, &CMapUtil::OnGetUtility},
      {msg::kGetType, &CMapUtil::OnGetType},
      {msg::kScale, &CMapUtil::OnScale},
      {msg::kCenterMap, &CMapUtil::OnCenterMap},
      {msg::kSetVisibleRect, &CMapUtil::OnSetVisibleRect},
      {msg::kBlink, &CMapUtil::OnBlink},
      {msg::kGetSelectedObject, &CMapUtil::OnGetSelectedObject},
      {msg::kUnselectAll, &CMapUtil::OnUnselectAll},
      {msg::kAttachTask, &CMapUtil::OnAttachTask},
      {msg::kDetachTask, &CMapUtil::OnDetachTask},
      {msg::kRedraw, &CMapUtil::OnRedraw},
      {msg::kIsMapVisible, &CMapUtil::OnIsMapVisible},
      {msg::kGetMapView, &CMapUtil::OnGetMapView},
      {msg::kStopDistanceUtility, &CMapUtil::OnStopDistanceUtility},
      {msg::kStopMarkWaypoint, &CMapUtil::OnStopMarkWaypoint},
      {msg::kDropPassageSelection, &CMapUtil::OnDropPassageSelection},
  };
  // clang-format on
  for (const Row& row : kRows)
    if (message->IsName(row.name)) return (this->*row.handler)(message);
  return CQuorlanUtility::DoMessage(message);
}

bool CMapUtil::OnSetMapView(gnx::CMessage* message) {
  gnx::CWaitCursor wait;
  ChangeMapView(PointerParam<gnx::CMapView>(message->GetParam1()));
  auto* objects = PointerParam<gnx::CAnyCollection>(message->GetParam2());
  if (objects && objects->GetCount() > 0) {
    if (message->GetParam4() != 0) {
      m_Wnd.ScaleToObjects(objects);
    } else {
      m_Wnd.CenterOnObject(objects->DoGetInstance(0));
      // Centring moves the scaler only: the picture (and the selection marks on it)
      // would stay as it was drawn last.
      if (m_Wnd.GetMapper()) m_Wnd.GetMapper()->UpdateWindow(nullptr, false);
    }
  } else if (message->GetParam3() != 0 && m_Wnd.GetMapper()) {
    m_Wnd.GetMapper()->UpdateWindow(nullptr, false);
  }
  return true;
}

bool CMapUtil::OnNavigationInfo(gnx::CMessage*) { return true; }

bool CMapUtil::OnGetSipBtn(gnx::CMessage* message) {
  message->SetResult(0);
  return true;
}

bool CMapUtil::OnGetCanvas(gnx::CMessage* message) {
  message->SetResult(Whole(m_Wnd.GetCanvas()));
  return true;
}

bool CMapUtil::OnGetMapCanvas(gnx::CMessage* message) {
  gnx::CMapper* mapper = m_Wnd.GetMapper();
  message->SetResult(mapper ? Whole(mapper->GetCanvas()) : 0);
  return true;
}

bool CMapUtil::OnGetInput(gnx::CMessage* message) {
  m_Wnd.SetInput(PointerParam<gnx::CWindowEventEx>(message->GetParam1()),
                 dynamic_cast<CQuorlanUtility*>(message->GetSender()));
  return true;
}

bool CMapUtil::OnReleaseInput(gnx::CMessage* message) {
  m_Wnd.ReleaseInput(PointerParam<gnx::CWindowEventEx>(message->GetParam1()));
  return true;
}

bool CMapUtil::OnGetUtility(gnx::CMessage* message) {
  const auto* name = PointerParam<const char16_t>(message->GetParam1());
  const std::u16string key = name ? name : u"";
  gnx::CAnyUtility* answer = nullptr;
  bool known = true;
  if (key == u"CQueryUtility") answer = GetQueryUtility();
  else if (key == kMapUtilityKey) answer = this;
  else if (key == u"CGpsUtility") answer = GetGpsUtility();
  else if (key == u"CQuorlanGraphUtility") answer = GetGraphUtility();
  else if (key == u"CQuorlanNotepadUtility") answer = GetNotepadUtility();
  else if (key == kFindStartKey) answer = GetFindStartUtility();
  else known = false;
  if (!known) return CQuorlanUtility::DoMessage(message);
  message->SetResult(Whole(answer));
  return true;
}

bool CMapUtil::OnGetType(gnx::CMessage* message) {
  message->SetResult(1);
  return true;
}

bool CMapUtil::OnScale(gnx::CMessage* message) {
  m_Wnd.ScaleToObjects(PointerParam<gnx::CAnyCollection>(message->GetParam1()));
  return true;
}

bool CMapUtil::OnCenterMap(gnx::CMessage* message) {
  if (gnx::CMapper* mapper = m_Wnd.GetMapper())
    mapper->CenterMap(static_cast<int32_t>(message->GetParam1()), static_cast<int32_t>(message->GetParam2()), true);
  return true;
}

bool CMapUtil::OnSetVisibleRect(gnx::CMessage* message) {
  auto* rect = PointerParam<gnx::TLongRect>(message->GetParam1());
  if (!rect) return false;
  gnx::TLongRect r = *rect;
  if (r.MinX > r.MaxX) std::swap(r.MinX, r.MaxX);
  if (r.MinY > r.MaxY) std::swap(r.MinY, r.MaxY);
  if (r.MaxX == r.MinX && r.MaxY == r.MinY) r = gnx::TLongRect(r.MinX - 300, r.MinY - 300, r.MaxX + 300, r.MaxY + 300);
  if (gnx::CMapper* mapper = m_Wnd.GetMapper()) mapper->SetVisibleRect(r.MinX, r.MinY, r.MaxX, r.MaxY, true);
  return true;
}

bool CMapUtil::OnBlink(gnx::CMessage* message) {
  m_Wnd.BlinkObjects(PointerParam<gnx::CAnyCollection>(message->GetParam1()));
  return true;
}

bool CMapUtil::OnGetSelectedObject(gnx::CMessage* message) {
  gnx::CAnyUtility* query = GetQueryUtility();
  message->SetResult(query && query->IsEnabled() ? 1 : 0);
  return true;
}

bool CMapUtil::OnUnselectAll(gnx::CMessage* message) {
  if (auto* query = dynamic_cast<CQueryUtility*>(GetQueryUtility())) query->UnselectAll(true);
  message->SetResult(1);
  return true;
}

bool CMapUtil::OnAttachTask(gnx::CMessage* message) {
  m_Wnd.AttachTask(PointerParam<gnx::CWindowEventEx>(message->GetParam1()),
                   dynamic_cast<gnx::CAnyUtility*>(message->GetSender()));
  return true;
}

bool CMapUtil::OnDetachTask(gnx::CMessage* message) {
  m_Wnd.DetachTask(PointerParam<gnx::CWindowEventEx>(message->GetParam1()),
                   dynamic_cast<gnx::CAnyUtility*>(message->GetSender()));
  return true;
}

bool CMapUtil::OnRedraw(gnx::CMessage* message) {
  // The window's own "Redraw" to the input holder carries its canvas, not a
  // rectangle: when it climbs back here it is not read.
  if (message->GetSender() == &m_Wnd) return true;
  int64_t result = 0;
  if (auto* marker = dynamic_cast<CGpsUtility*>(GetGpsUtility())) marker->HideMarker();
  if (gnx::CAnyUtility* gps = GetGpsUtility()) gps->RunMessage(msg::kDrawCursor, this, &result);
  if (gnx::CMapper* mapper = m_Wnd.GetMapper()) {
    if (auto* rect = PointerParam<gnx::CRect>(message->GetParam1())) {
      gnx::TLongRect r(rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY());
      mapper->UpdateWindow(&r, false);
    } else {
      mapper->UpdateWindow(nullptr, false);
    }
  }
  return true;
}

bool CMapUtil::OnIsMapVisible(gnx::CMessage* message) {
  message->SetResult(IsActive() ? 1 : 0);
  return true;
}

bool CMapUtil::OnGetMapView(gnx::CMessage* message) {
  message->SetResult(Whole(m_MapView.Get()));
  return true;
}

bool CMapUtil::OnStopDistanceUtility(gnx::CMessage* message) {
  ForgetStoppedDistance();
  if (!m_DistanceUtility) return CQuorlanUtility::DoMessage(message);
  SwitchDistance();
  return true;
}

bool CMapUtil::OnStopMarkWaypoint(gnx::CMessage* message) {
  if (!m_NotepadUtility) return CQuorlanUtility::DoMessage(message);
  int64_t result = 0;
  m_NotepadUtility->RunMessage(msg::kStopMarkWaypoint, this, &result);
  return true;
}

bool CMapUtil::OnDropPassageSelection(gnx::CMessage*) {
  int64_t result = 0;
  if (gnx::CAnyUtility* graph = GetGraphUtility()) graph->RunMessage(msg::kDropPassageSelection, this, &result);
  return true;
}

}  // namespace qrl
