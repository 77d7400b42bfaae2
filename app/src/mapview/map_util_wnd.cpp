// The map tool's window: input to the renderer, the holder of the input and the tasks; full screen.
#include "mapview/map_util_wnd.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gnx/client.h"
#include "gnx/collection.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "mapview/data_layers.h"
#include "mapview/map_tasks.h"
#include "mapview/map_util.h"
#include "platform/focus.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/shell.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "shell/tool_messages.h"

namespace gnx {

namespace {

// EnterFullScreen writes this rectangle and LeaveFullScreen reads it back. It is one variable for
// the whole program, not a member, so every window of this class would share it.
RECT g_SavedFrameRect = {0, 0, 0, 0};

// LoadCursorW takes either a name or a resource number carried in the pointer itself; the casts
// make the second form.
HCURSOR ProgramCursor(uint32_t id) {
  return LoadCursorW(qrl::GetResourceInstance(), reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(id)));
}

// The result carries the number in the pointer's bits and points at no memory, so it must not be
// dereferenced.
uint16_t* CursorId(uint32_t id) { return reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(id)); }

// A margin in map units cut to the coordinate range before it is truncated.
int32_t Truncated(double value) {
  // A quarter of the 32-bit maximum, 536870911, leaves room to add a margin to a box edge without
  // overflow. An infinite quotient is cut to this limit too. NaN would pass through std::clamp, so
  // callers must keep it out.
  constexpr double kMax = std::numeric_limits<int32_t>::max() / 4;
  return static_cast<int32_t>(std::clamp(value, -kMax, kMax));
}

}  // namespace

// The middle argument of each entry goes with the handler's parameter list: the kSigMouse
// handlers, for example, take the key flags and a point. Change both together.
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
  // OnCreate, OnClose, OnDestroy and the destructor all come through here. Once the pointer is
  // removed a further call does nothing, so the repeats do no harm.
  if (m_Mapper) m_Mapper->DeInitialize();
  m_Mapper.Remove();
}

// Gives back the device context that OnCreate took. A second call returns at once because the
// field is cleared at the end.
void CMapUtilWnd::ReleaseOwnDC() {
  if (!m_OwnDC) return;
  // The canvas has to let go before the context is released, or it would go on drawing on a dead
  // one. If it is attached to another device by now, it is left alone.
  if (GetCanvas()->GetDevice() == m_OwnDC) GetCanvas()->AttachToDevice(0, false, false, false);
  // ReleaseDC needs the window the context came from, so this has to run while the handle still
  // exists.
  if (GetHandle()) ::ReleaseDC(GetHandle(), m_OwnDC);
  m_OwnDC = 0;
}

const RECT& CMapUtilWnd::SavedFrameRect() { return g_SavedFrameRect; }

// Null when the window has no owner or the owner is of another type; callers must allow for that.
qrl::CQuorlanUtility* CMapUtilWnd::OwnerTool() const { return dynamic_cast<qrl::CQuorlanUtility*>(GetOwner()); }

// Null when the owner is not a CMapUtil, besides whatever GetGpsUtility returns, so each use tests
// the result.
CAnyUtility* CMapUtilWnd::GpsTool() const {
  auto* tool = dynamic_cast<qrl::CMapUtil*>(GetOwner());
  return tool ? tool->GetGpsUtility() : nullptr;
}

// The window keeps no pointer to the frame but asks its owner by message on each call. Without an
// owner the result stays 0 and comes back as null.
CContainerFrame* CMapUtilWnd::MainFrame() {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(qrl::msg::kGetMainFrame, this, &result);
  return PointerParam<CContainerFrame>(result);
}

bool CMapUtilWnd::PreCreateWindow(CREATESTRUCTW& record) {
  // WS_CLIPCHILDREN keeps the map's drawing out of the areas covered by child windows.
  record.style |= WS_CLIPCHILDREN | WS_BORDER;
  record.lpszClass = kClassName;
  return CWindow::PreCreateWindow(record);
}

// Returning -1 makes Windows abandon the creation. The owner must already be set and must have a
// map view when this runs.
LRESULT CMapUtilWnd::OnCreate(LPARAM createStruct) {
  m_Forwarding = 0;
  m_FullScreenMode = 0;
  auto* tool = dynamic_cast<qrl::CMapUtil*>(GetOwner());
  CMapView* view = tool ? tool->GetMapView() : nullptr;
  // A null tool gives a null view, so this one test also covers the unguarded use of tool further
  // down.
  if (!view) return -1;
  CRect client;
  GetClientRect(&client);
  const TSize size(client.GetMaxX() - client.GetMinX(), client.GetMaxY() - client.GetMinY());
  // The renderer draws on the window's canvas outside paints too: it needs the
  // window's device context from the start.
  if (GetCanvas()->GetDevice() == 0 && GetHandle()) {
    // m_OwnDC is set just when the canvas had no device, so ReleaseOwnDC gives back only what was
    // taken here.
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
  // Set directly, without SetCurrentCursor, to match the pan mode chosen next; the cursor is shown
  // at the next WM_SETCURSOR.
  m_CurrentCursor = m_PanCursor;
  m_Mapper->SetMode(kModePan);
  // Boxes recorded during an earlier life of the window must not be compared with those of the new
  // renderer.
  m_History.Clear();
  CString name;
  tool->GetName(name);
  if (CContainerFrame* frame = MainFrame()) frame->SetText(name.GetBuffer());
  SetFocus();
  const LRESULT base = CWindow::OnCreate(createStruct);
  return base == -1 ? -1 : 1;
}

void CMapUtilWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  // A size that arrives while there is no renderer can be dropped, since OnCreate measures the
  // client area itself.
  if (m_Mapper) m_Mapper->DoResize(0, 0, static_cast<int32_t>(cx), static_cast<int32_t>(cy), 0);
}

bool CMapUtilWnd::OnDraw(CCanvas* canvas) {
  if (!m_Mapper) return false;
  m_Mapper->DoPaint(canvas, nullptr);
  // The input holder is asked to draw after the map is painted, so its drawing lands on top.
  if (m_InputHandler && m_InputOwner) {
    int64_t result = 0;
    m_InputOwner->RunMessage(qrl::msg::kRedraw, this, &result, Whole(GetCanvas()));
  }
  return true;
}

bool CMapUtilWnd::OnClose() {
  CAnyUtility* tool = OwnerTool();
  // The tool may refuse to be deactivated; then nothing has been released yet and the window stays
  // usable.
  if (tool && !tool->Deactivate()) return false;
  ReleaseMapper();
  // Must come before DestroyWindow, while the handle is valid. OnDestroy repeats both releases for
  // a window destroyed without passing through here.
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
  // The zoom modes come before the input holder, so the user can zoom while a tool is taking
  // input. OnLButtonUp and OnMouseMove use the same order, which keeps one gesture with one
  // receiver as long as mode and holder stay the same.
  if (mode == kModeZoomIn || mode == kModeZoomOut) {
    m_Mapper->DoMouseDown(point.GetX(), point.GetY(), k);
    return;
  }
  if (m_InputHandler) {
    // The typeid comparison demands the exact class, so a class derived from CMapClickManager
    // keeps the cursor it has.
    if (m_InputOwner && dynamic_cast<qrl::CMapClickManager*>(m_InputOwner.Get()) &&
        typeid(*m_InputOwner.Get()) == typeid(qrl::CMapClickManager))
      m_Mapper->SetCursorID(CursorId(kArrowCursorID));
    m_InputHandler->OnMouseDown(this, static_cast<uint32_t>(keys), point);
    return;
  }
  // Reached only without an input holder. OnLButtonUp puts the pan cursor back when the drag ends.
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
  // The renderer and its mode are looked up again rather than taken from before DoMouseUp, because
  // that call sends notifications back to this window.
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
  // The attached tasks see the click first, even when there is no renderer.
  const bool handled = CWindowEventEx::DoMouseDown(GetEventHandlers(), this, static_cast<uint32_t>(keys), point);
  if (!m_Mapper) return;
  const int32_t mode = m_Mapper->GetMode();
  if (handled && mode == kModeNone) return;
  if (mode == kModeZoomIn || mode == kModeZoomOut) {
    // Passing through kModeNone leaves the mode and enters it afresh; setting the same mode
    // directly would ask for no change.
    m_Mapper->SetMode(kModeNone);
    m_Mapper->SetMode(mode);
  }
}

void CMapUtilWnd::OnRButtonUp(WPARAM keys, CPoint point) {
  const bool handled = CWindowEventEx::DoMouseUp(GetEventHandlers(), this, static_cast<uint32_t>(keys), point);
  if (!m_Mapper) return;
  // A handled click is kept from the renderer only in kModeNone; in the other modes both get it.
  if (handled && m_Mapper->GetMode() == kModeNone) return;
  m_Mapper->DoMouseUp(point.GetX(), point.GetY(), static_cast<int32_t>(keys));
}

void CMapUtilWnd::OnLButtonDblClk(WPARAM keys, CPoint point) {
  // Leaving full screen uses up the double click, so neither the input holder nor the tasks see it
  // and the map is not centred.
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
  // CenterMap is given map coordinates, so the clicked pixel is converted with the scaler the
  // renderer draws with.
  scaler->ScreenToMap(point.GetX(), point.GetY(), x, y);
  m_Mapper->CenterMap(x, y, true);
}

bool CMapUtilWnd::OnMouseWheel(uint32_t keys, int delta, CPoint point) {
  // Without a renderer the result is false, which reports the wheel as not handled.
  return m_Mapper && m_Mapper->DoMouseWheel(delta, static_cast<int32_t>(keys), point.GetX(), point.GetY());
}

bool CMapUtilWnd::OnSetCursor(CWindow*, uint32_t, uint32_t, CPoint point) {
  CRect client;
  GetClientRect(&client);
  // The far edges are excluded: in a client area 240 wide, x = 239 is inside and x = 240 is not.
  const bool inside = point.GetX() >= client.GetMinX() && point.GetX() < client.GetMaxX() &&
                      point.GetY() >= client.GetMinY() && point.GetY() < client.GetMaxY();
  SetCursor(inside ? m_CurrentCursor : LoadCursorW(0, reinterpret_cast<LPCWSTR>(uintptr_t{kArrowCursorID})));
  // True tells Windows the cursor is settled; otherwise default processing could replace it with
  // the class cursor.
  return true;
}

void CMapUtilWnd::OnKeyDown(WPARAM key, uint32_t, uint32_t) {
  if (!m_Mapper) return;
  // The first argument of ScrollPage is true for vertical movement, the second true for left or
  // up. VK_DOWN is therefore (true, false).
  switch (key) {
    // clang-format off
    case VK_LEFT: m_Mapper->ScrollPage(false, true); break;
    case VK_UP: m_Mapper->ScrollPage(true, true); break;
    case VK_RIGHT: m_Mapper->ScrollPage(false, false); break;
    case VK_DOWN: m_Mapper->ScrollPage(true, false); break;
    default: break;
      // clang-format on
  }
}

void CMapUtilWnd::SetCurrentCursor(HCURSOR cursor, bool showNow) {
  if (cursor == m_CurrentCursor) return;
  // Null stands for the system arrow. When showNow is false the new cursor appears at the next
  // WM_SETCURSOR, through OnSetCursor.
  m_CurrentCursor = cursor ? cursor : LoadCursorW(0, reinterpret_cast<LPCWSTR>(uintptr_t{kArrowCursorID}));
  if (showNow) SetCursor(m_CurrentCursor);
}

// --- input holder and tasks ---

void CMapUtilWnd::SetInput(CWindowEventEx* handler, qrl::CQuorlanUtility* owner) {
  // This copy keeps hold of the old owner after m_InputOwner is overwritten, so it can still be
  // told.
  CPtr<qrl::CQuorlanUtility> previous = m_InputOwner;
  // Only a different handler counts as a change. Setting the first handler, or the same one with
  // another owner, sends no message.
  const bool changed = m_InputHandler && m_InputHandler != handler;
  m_InputHandler = handler;
  m_InputOwner = CPtr<qrl::CQuorlanUtility>(owner);
  // The message goes out after the new values are in place. If the old owner answers by calling
  // ReleaseInput with its own handler, the test there fails and the new holder is kept.
  if (changed && previous) {
    int64_t result = 0;
    previous->RunMessage(qrl::msg::kInputChanged, OwnerTool(), &result);
  }
}

void CMapUtilWnd::ReleaseInput(CWindowEventEx* handler) {
  // A late release from a tool that has already lost the input must not take it from the present
  // holder.
  if (m_InputHandler != handler) return;
  m_InputHandler = nullptr;
  m_InputOwner.Remove();
}

void CMapUtilWnd::AttachTask(CWindowEventEx* handler, CAnyUtility* owner) {
  if (handler) {
    // Detaching first keeps a handler that is attached twice from receiving each event twice.
    GetEventSource()->DetachEvent(handler);
    GetEventSource()->AttachEvent(handler);
  }
  if (!owner) return;
  m_TaskOwners.Append(owner);
  if (m_Mapper && typeid(*owner) == typeid(qrl::CGpsUtility)) m_Mapper->SetCursorID(CursorId(kArrowCursorID));
}

void CMapUtilWnd::DetachTask(CWindowEventEx* handler, CAnyUtility* owner) {
  // Handler and owner are independent, and either may be null when a task has just one of them.
  if (handler) GetEventSource()->DetachEvent(handler);
  if (owner) m_TaskOwners.Remove(owner);
}

// --- the renderer's notifications ---

bool CMapUtilWnd::Forward(CMessage* message) {
  // A notification raised while the tools are drawing is turned away here with false, which stops
  // endless recursion.
  if (m_Forwarding) return false;
  m_Forwarding = 1;
  // The list may change while a tool draws: walk a copy.
  std::vector<CPtr<CAnyUtility>> owners;
  for (uint32_t i = 0; i < m_TaskOwners.GetCount(); ++i) owners.emplace_back(m_TaskOwners.GetAt(i));
  // The input holder may also be in the task list. It is skipped there and served after the loop,
  // so it gets the message once and draws over the others.
  CAnyObject* inputOwner = m_InputOwner.Get();
  for (auto& owner : owners)
    if (owner && owner.Get() != inputOwner) owner->RunMessage(message);
  // The holder is read again, since a tool may have changed it during the loop, and the local copy
  // holds it during the call.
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
    case CMapper::kMsgKeepClear:
      // The routes, tracks and waypoints, then what the tools draw (a start or finish
      // being set), for the labels to give way to.
      qrl::PaintDataLayers(m_Mapper ? m_Mapper->GetMapView() : nullptr, PointerParam<CCanvas>(message->GetParam1()),
                           PointerParam<CRect>(message->GetParam2()));
      return Forward(message);
    case CMapper::kMsgMouseDown:
      // With the capture, moves and the button release still reach this window when the pointer
      // leaves it during a drag. kMsgMouseUp gives it up.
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
      // An empty history makes Newest return false, and then the box is pushed without a
      // comparison. Repeated notices for an unmoved map add no entry.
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
  // An object without a bounding rectangle leaves the map where it is.
  if (!geo->GetMbr(box)) return;
  m_Mapper->CenterMap((box.GetMinX() + box.GetMaxX()) / 2, (box.GetMinY() + box.GetMaxY()) / 2, false);
}

void CMapUtilWnd::ScaleToObjects(CAnyCollection* objects) {
  if (!objects || !m_Mapper) return;
  // The box starts inside out, with its least values above its greatest, so that the first
  // rectangle united replaces them.
  CRect box(32767, 32767, -32768, -32768);
  for (uint32_t i = objects->GetCount(); i-- > 0;) {
    CGeoType* geo = CGeoType::GetGeoType(objects->DoGetInstance(i));
    CRect r;
    if (geo && geo->GetMbr(r)) box.Unite(r);
  }
  // Still at the starting values, the box shows that no object supplied a rectangle, and the view
  // is left alone.
  if (box.GetMinX() == 32767 && box.GetMinY() == 32767) return;
  // Stays 0 when there is no view or projection, which ScaleMargin treats as an unusable unit
  // size.
  double metres = 0;
  if (CMapView* view = m_Mapper->GetMapView())
    if (CAnyProjection* projection = view->GetProjectionOrDefault()) metres = projection->GetMetresInUnit();
  const int32_t mx = ScaleMargin(metres, std::abs(box.GetMaxX() - box.GetMinX()));
  const int32_t my = ScaleMargin(metres, std::abs(box.GetMaxY() - box.GetMinY()));
  // The margin goes on both sides. An extent from 0 to 1000 with a margin of 750 shows -750 to
  // 1750, so the objects fill 40 percent of that axis.
  m_Mapper->SetVisibleRect(box.GetMinX() - mx, box.GetMinY() - my, box.GetMaxX() + mx, box.GetMaxY() + my, true);
}

int32_t CMapUtilWnd::ScaleMargin(double metresInUnit, int32_t extent) {
  // A projection without a usable unit size takes the margin in map units.
  const bool usable = std::isfinite(metresInUnit) && metresInUnit > 0;
  // The usable test keeps zero, negative and NaN unit sizes out of the division, whose result
  // Truncated can then cut to range.
  const int32_t margin = Truncated(usable ? kScaleMarginMetres / metresInUnit : kScaleMarginMetres);
  // Suppose the fixed margin comes to 200 units. An extent of 1000 gives 750; a single point, with
  // extent 0, gives 200, so the visible rectangle does not shrink to nothing.
  return extent > margin ? Truncated(0.75 * extent) : margin;
}

void CMapUtilWnd::BlinkObjects(CAnyCollection* objects) {
  if (!objects || !m_Mapper) return;
  CPtr<CPtrArray<CGeoType>> geometries(new CPtrArray<CGeoType>);
  // Objects without geometry are passed over, and the rest are collected from last to first.
  for (uint32_t i = objects->GetCount(); i-- > 0;)
    if (CGeoType* geo = CGeoType::GetGeoType(objects->DoGetInstance(i))) geometries->Append(geo);
  m_Mapper->Blink(geometries.Get());
}

// --- indicators ---

void CMapUtilWnd::DrawIcon(uint32_t id, bool right, TLongRect& where) {
  const uint32_t handle =
      gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), static_cast<int32_t>(id));
  // Without the bitmap, the rectangle the caller passed in keeps its old value.
  if (!handle) return;
  CPtr<CBitmap> bitmap(new CBitmap);
  bitmap->AttachHandle(handle);
  int32_t w = 0, h = 0;
  bitmap->GetSize(w, h);
  // The magnitude is scaled and the sign put back afterwards, so ScaleX and ScaleY see no negative
  // size. A height of -16 at double scale becomes -32.
  const int32_t dw = (w < 0 ? -1 : 1) * ScaleX(std::abs(w));
  const int32_t dh = (h < 0 ? -1 : 1) * ScaleY(std::abs(h));
  CRect client;
  GetClientRect(&client);
  // At a scale of 1, a bitmap 16 wide in a client area 240 wide starts at 2 on the left side, or
  // at 240 - 16 - 2 = 222 on the right.
  const int32_t left = right ? client.GetMaxX() - dw - ScaleX(2) : ScaleX(2);
  const int32_t top = ScaleY(2);
  where = TLongRect(left, top, left + dw + 1, top + dh + 1);
  // Pixels of the mask colour are not drawn, so the map shows through around the icon.
  bitmap->Transparent(GetCanvas(), left, top, dw, dh, 0, 0, w, h, bitmap->GetBitmapMaskColor());
}

// The remembered rectangle is what kCmdGpsDisconnected later redraws to wipe the icon off the map.
void CMapUtilWnd::DrawGpsIcon() { DrawIcon(kGpsIconID, false, m_GpsIconRect); }
void CMapUtilWnd::DrawLogIcon() { DrawIcon(kLogIconID, true, m_LogIconRect); }

// --- commands ---

bool CMapUtilWnd::ExecuteCommand(int32_t id) {
  // Known commands return true even without a renderer; they are then accepted and do nothing to
  // the map.
  const int32_t mode = m_Mapper ? m_Mapper->GetMode() : kModeNone;
  switch (id) {
    case qrl::CMapUtil::kFullScreen:
      EnterFullScreen();
      return true;
    case qrl::CMapUtil::kZoomIn:
      // The same command switches the zoom mode on and off: given again in kModeZoomIn it returns
      // to panning, while from kModeZoomOut it goes straight to zooming in.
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
    case qrl::kCmdTracing:
      // These commands count as handled although the window has nothing to do for them.
      return true;
    case qrl::kCmdGpsDisconnected:
      if (m_Mapper) m_Mapper->Redraw(&m_GpsIconRect, false);
      return true;
    case qrl::kCmdGpsIcon:
      DrawGpsIcon();
      return true;
    case qrl::kCmdStopTracing: {
      int64_t result = 0;
      if (CAnyUtility* gps = GpsTool()) gps->RunMessage(qrl::msg::kDrawCursor, this, &result);
      return true;
    }
    default:
      return false;
  }
}

void CMapUtilWnd::EnterFullScreen() {
  // Set before the frame is looked up, and it is what makes the next double click call
  // LeaveFullScreen.
  m_FullScreenMode = 1;
  if (m_Mapper) m_Mapper->SetMode(kModePan);
  CContainerFrame* frame = MainFrame();
  if (!frame) return;
  RECT rect{};
  ::GetWindowRect(frame->GetHandle(), &rect);
  // Has to be saved before the frame is resized below, or the full-screen size would be recorded
  // as the one to return to.
  g_SavedFrameRect = rect;
  frame->RemoveUtilityToolBar();
  SHFullScreen(frame->GetHandle(), kEnterFullScreen);
  const HDC dc = GetDC(0);
  // Both sizes are in pixels of the whole screen, since a context obtained for window 0 covers the
  // screen.
  const int32_t width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(0, dc);
  frame->SetWindowPos(0, 0, width, height, nullptr, 3, 0);
  SetWindowPos(0, 0, width, height, nullptr, 3, 0);
}

void CMapUtilWnd::LeaveFullScreen() {
  // Cleared before the frame is looked up, so later double clicks go back to their normal handling
  // even if there is no frame.
  m_FullScreenMode = 0;
  CContainerFrame* frame = MainFrame();
  if (!frame) return;
  frame->ShowUtilityToolBar(OwnerTool());
  SHFullScreen(frame->GetHandle(), kLeaveFullScreen);
  const RECT& r = g_SavedFrameRect;
  const int32_t width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  // The frame returns to its saved screen position, while this window is placed at the origin of
  // its parent.
  frame->Move(r.left, r.top, width, height, true);
  Move(0, 0, width, height, true);
}

}  // namespace gnx
