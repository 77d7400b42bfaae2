// The administration tool's first page: the tree of servers, databases and maps.
#include "admin/dba_windows.h"

#include "admin/dba_utility.h"
#include "admin/reg_database_dlg.h"
#include "dba_common.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/message_param.h"
#include "gnx/modificator.h"
#include "gnx/remote_server.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "gnxsys/exception.h"
#include "gnxsys/module_resources.h"
#include "platform/focus.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/window_dc.h"
#include "platform/window.h"
#include "platform/window_position.h"
#include "platform/gdi/sys_color.h"
#include "platform/icons.h"
#include "platform/tree_view.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

#include "shell/tool_messages.h"

namespace gnx {

namespace {

constexpr const char16_t* kBasicMaps = u"Basic Maps";
constexpr const char16_t* kSchemeMap = u"SchemeMap";
// A COLORREF for the brush in OnEraseBkgnd. It colours only the margin that OnSize leaves around
// the tree, as the tree paints its own area with the COLOR_WINDOW colour set in OnCreate.
constexpr uint32_t kTreeBackground = 14073525;
constexpr TBorderStyle kTreeBorder = static_cast<TBorderStyle>(5);
// Images 0 to 10 of the tree, in this order.
constexpr int32_t kBitmaps[] = {118, 119, 144, 145, 146, 147, 513, 124, 148, 514, 515};
// Positions in kBitmaps, not resource ids: image 2 is bitmap 144 and image 6 is bitmap 513.
// Reordering or removing an entry there shifts these, and also the literal images 0 and 1 used for
// the computer and the remote servers.
constexpr int kDatabaseImage = 2, kOpenedDatabaseImage = 3, kMapImage = 5, kOpenedMapImage = 6;

// The tree stores a pointer per item, but what goes in is a packed kind and index of 32 bits.
// ItemData narrows it back without loss.
void* AsData(uint32_t data) { return reinterpret_cast<void*>(static_cast<uintptr_t>(data)); }
using gnx::Whole;

// The proxy's database, connected first: a database nobody opened yet in this run is
// not connected.
CDatabase* OpenDatabase(CDatabaseProxy* proxy) {
  // Connecting may throw gnxsys::CException, so the callers in this file run this, directly or
  // through BasicMaps, inside a try block.
  if (!proxy) return nullptr;
  if (!proxy->IsConnected()) proxy->Connect();
  return proxy->GetDatabase();
}

// Null comes back as soon as one link is missing: the proxy, its database or the object package.
// With create false a database that has no such package is left as it is.
CPackage* BasicMaps(CDatabaseProxy* proxy, bool create) {
  CDatabase* database = OpenDatabase(proxy);
  CPackage* objects = database ? database->GetObjectPackage() : nullptr;
  return objects ? objects->GetPackage(CString(kBasicMaps), create) : nullptr;
}

CArray<CDatabaseProxy>* Proxies() {
  // Null without a connected client. An item's index is a position in this array, so a lookup has
  // to go through the same array, unfiltered.
  CClient* client = CAnyObject::GetClient();
  return client && client->IsConnected() ? client->GetServer()->GetDatabaseProxies() : nullptr;
}

using dba::MayAdminister;
using dba::TopLevel;
using dba::Transaction;

// Deletes view from the array or from any sub-map array below it; true when found.
bool DeleteFrom(CArray<CMapView>& maps, CMapView* view) {
  for (uint32_t i = 0; i < maps.GetCount(); ++i) {
    CMapView* element = maps.GetAt(i);
    if (element == view) {
      // DoDelete closes the array up, so i no longer names the same element afterwards. Returning
      // at once, here and through each level of the recursion, keeps the loops off the changed
      // array.
      maps.DoDelete(i);
      return true;
    }
    if (element && element->GetSubMapViews().IsExist() && DeleteFrom(*element->GetSubMapViews().Get(), view))
      return true;
  }
  return false;
}

}  // namespace

// The tree also sends TVN_SELCHANGEDW when code calls SelectItem, so selecting an item from any
// method here ends in OnSelChanged and informs the owner. Enter is routed to the double-click
// handler.
GNX_BEGIN_MESSAGE_MAP(CQuorlanDBAWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_SETFOCUS, kSigFocus, OnSetFocus)
  GNX_ON_MESSAGE(WM_SETCURSOR, kSigSetCursor, OnSetCursor)
  GNX_ON_NOTIFY(NM_CLICK, kTreeID, OnClick)
  GNX_ON_NOTIFY(NM_DBLCLK, kTreeID, OnDoubleClick)
  GNX_ON_NOTIFY(NM_RETURN, kTreeID, OnDoubleClick)
  GNX_ON_NOTIFY(TVN_SELCHANGEDW, kTreeID, OnSelChangedNotify)
GNX_END_MESSAGE_MAP()

// Every field is set here: the window is a member of its tool's window.
CQuorlanDBAWnd::CQuorlanDBAWnd() : m_CurItem(nullptr), m_LastItem(nullptr), m_OpenItem(nullptr), m_Images(0), m_TapSelected(false) {}

CQuorlanDBAWnd::~CQuorlanDBAWnd() {
  // The tree goes first because it still refers to the image list. A tree view does not free a
  // list given to it, so the list is destroyed here.
  if (m_Tree.IsValidWindow()) m_Tree.DestroyWindow();
  if (m_Images) ImageList_Destroy(m_Images);
}

// Null when there is no owner or the owner is of another class; callers test for that before using
// the result.
qrl::CQuorlanDBAUtility* CQuorlanDBAWnd::Tool() { return dynamic_cast<qrl::CQuorlanDBAUtility*>(GetOwner()); }

uint32_t CQuorlanDBAWnd::ItemData(HTREEITEM item) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Tree.GetItemData(item)));
}

// The owner's result is dropped, and without an owner the message goes nowhere. Parameters are
// plain integers, so object pointers are converted with Whole before they get here.
void CQuorlanDBAWnd::Send(const char16_t* name, int64_t p1, int64_t p2, int64_t p3, int64_t p4) {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(name, this, &result, p1, p2, p3, p4);
}

bool CQuorlanDBAWnd::GetSizeInfo(TSizeinfo& info, int32_t index) {
  // For index -1 only the desired height is written and the other members of info keep what the
  // caller put there. Every other index is left to the base class.
  if (index != -1) return CWindow::GetSizeInfo(info, index);
  const HDC dc = ::GetDC(0);
  info.m_Desired.cy = ::GetDeviceCaps(dc, HORZRES) / 3;
  ::ReleaseDC(0, dc);
  return true;
}

LRESULT CQuorlanDBAWnd::OnCreate(LPARAM createStruct) {
  SetBackgroundColor(static_cast<uint32_t>(::GetSysColor(COLOR_BTNFACE)));
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(createStruct);
  // CRect holds corners: the area is the creation rectangle less 5 on every side.
  const CRect area(create->x + 5, create->y + 5, create->x + create->cx - 5, create->y + create->cy - 5);
  // This rectangle is provisional, since OnSize moves the tree each time the window gets a size.
  // Returning -1 from WM_CREATE makes Windows abandon the window.
  if (!m_Tree.Create(&area, this, kTreeID, kTreeBorder)) return -1;
  m_Tree.SetShowSelAlways(true);
  m_Tree.SetLinesAtRoot(true);
  m_Tree.SetBackgroundColor(static_cast<uint32_t>(::GetSysColor(COLOR_WINDOW)));
  // The third argument, 1, is ILC_MASK; the list needs a mask for ImageList_AddMasked to store
  // transparency.
  m_Images = ImageList_Create(16, 16, 1, 4, 0);
  if (m_Images) {
    for (int32_t id : kBitmaps) {
      const uint32_t bitmap = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), id);
      // White pixels become transparent. The image list keeps its own copy of the bits, which is
      // why the bitmap can be deleted straight away.
      ImageList_AddMasked(m_Images, static_cast<HBITMAP>(bitmap), 0xFFFFFF);
      if (bitmap) ::DeleteObject(static_cast<HGDIOBJ>(bitmap));
    }
    m_Tree.SetImageList(m_Images, 0);
  }
  m_Tree.GetFont()->SetHeight(8);
  m_Tree.SetFont(m_Tree.GetFont());
  const CString computer = qrl::LoadProgramString(kComputerText);
  // This must be the first item appended: ListDatabases asks for the root item and hangs the
  // databases under it. Remote servers follow as further top-level items.
  m_Tree.AppendItem(nullptr, computer.GetBuffer(), 0, 0, AsData(MakeItemData(0, kComputer)));
  ListDatabases();
  ListRemoteServers();
  return CWindow::OnCreate(createStruct);
}

void CQuorlanDBAWnd::ListDatabases() {
  const HCURSOR previous = ::SetCursor(::LoadCursorW(0, IDC_WAIT));
  HTREEITEM root = m_Tree.GetRootItem();
  CArray<CDatabaseProxy>* proxies = Proxies();
  qrl::CQuorlanDBAUtility* tool = Tool();
  CDatabaseProxy* openedProxy = tool ? tool->GetActiveDBProxy() : nullptr;
  CMapView* openedView = tool ? tool->GetActiveMapView() : nullptr;
  // The loop starts at 1, so the proxy at position 0 is not listed. The item keeps i, its place in
  // the proxy array, and not its row in the tree: if position 2 of four is skipped for its base
  // id, the items carry 1 and 3, and OnSelChanged still finds the right proxies.
  for (uint32_t i = 1; proxies && i < proxies->GetCount(); ++i) {
    try {
      CDatabaseProxy* proxy = proxies->GetAt(i);
      if (!proxy || proxy->GetBaseID() == 254 || proxy->GetBaseID() == 255) continue;
      // Opening comes before AppendItem, so a failure here leaves nothing in the tree. An
      // exception thrown later, while the maps are listed, leaves the item with the maps added so
      // far.
      CDatabase* database = OpenDatabase(proxy);
      CPackage* objects = database ? database->GetObjectPackage() : nullptr;
      if (!objects) continue;
      CPackage* maps = objects->GetPackage(CString(kBasicMaps), false);
      CString name;
      proxy->GetName(name);
      const bool opened = proxy == openedProxy;
      const int image = opened ? kOpenedDatabaseImage : kDatabaseImage;
      HTREEITEM item = m_Tree.AppendItem(root, name.GetBuffer(), image, image, AsData(MakeItemData(i, kDatabase)));
      // A first choice only: if ListMaps meets the opened map, it overwrites m_CurItem with that
      // map's item, so SelectCurrentItem lands on the most specific item known.
      if (opened) m_CurItem = item;
      if (maps) ListMaps(item, maps, openedView);
      // Opened out: the tree has no buttons, so the maps must show from the start.
      m_Tree.Expand(item, true);
    } catch (const gnxsys::CException&) {
      // A database that does not open gets no item.
    }
  }
  // Expanding has to wait until the children exist, because a tree view does not expand an item
  // that has none.
  m_Tree.Expand(root, true);
  ::SetCursor(previous ? previous : ::LoadCursorW(0, IDC_ARROW));
}

void CQuorlanDBAWnd::ListMaps(HTREEITEM parent, CPackage* maps, CMapView* opened) {
  CArray<CAnyObject>* objects = maps->GetObjects();
  // Objects that are not map views are passed over but still counted: with a map, another object
  // and a map, the items carry 0 and 2. OnSelChanged and DeleteTreeItem depend on these being
  // array positions.
  for (uint32_t i = 0; objects && i < objects->GetCount(); ++i) {
    auto* view = dynamic_cast<CMapView*>(objects->GetAt(i));
    if (!view) continue;
    const int image = view == opened ? kOpenedMapImage : kMapImage;
    HTREEITEM item = m_Tree.AppendItem(parent, view->GetName().GetBuffer(), image, image, AsData(MakeItemData(i, kMap)));
    if (view == opened) m_CurItem = item;
    ListSubMaps(item, view, opened);
    m_Tree.Expand(item, true);
  }
}

// Each level stores only the position in its direct parent's array. The full path to a sub-map is
// therefore not kept anywhere; OnSelChanged rebuilds it by climbing the parent items.
void CQuorlanDBAWnd::ListSubMaps(HTREEITEM parent, CMapView* view, CMapView* opened) {
  if (!view->GetSubMapViews().IsExist()) return;
  CArray<CMapView>* subs = view->GetSubMapViews().Get();
  for (uint32_t i = 0; i < subs->GetCount(); ++i) {
    CMapView* sub = subs->GetAt(i);
    // The overview's own sub-map is not a map to open; its siblings keep their positions.
    if (!sub || sub->GetName().IsEqual(kSchemeMap, true)) continue;
    const int image = sub == opened ? kOpenedMapImage : kMapImage;
    HTREEITEM item = m_Tree.AppendItem(parent, sub->GetName().GetBuffer(), image, image, AsData(MakeItemData(i, kMap)));
    if (sub == opened) m_CurItem = item;
    ListSubMaps(item, sub, opened);
    m_Tree.Expand(item, true);
  }
}

void CQuorlanDBAWnd::ListRemoteServers() {
  CClient* client = GetClient();
  if (!client || !client->IsConnected()) return;
  CArray<CRemoteServer>* servers = client->GetServer()->GetRemoteServers();
  // Every position gets an item, even one with a null server or no name, which shows an empty
  // text. Nothing is connected here; the server is looked up again by its index when the item is
  // selected.
  for (uint32_t i = 0; servers && i < servers->GetCount(); ++i) {
    CRemoteServer* server = servers->GetAt(i);
    CString name;
    if (server && server->GetName()) name = *server->GetName();
    m_Tree.AppendItem(nullptr, name.GetBuffer(), 1, 1, AsData(MakeItemData(i, kRemoteServer)));
  }
}

void CQuorlanDBAWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  if (!m_Tree.IsValidWindow()) return;
  // The DPI must be cached before ScaleX and ScaleY are used. Unscaled, a window of 300 by 200
  // gives a tree at 2, 2 that measures 296 by 196, which leaves a margin of 2 on all sides.
  CacheScreenDpi();
  m_Tree.Move(ScaleX(2), ScaleY(2), static_cast<int>(cx) - ScaleX(4), static_cast<int>(cy) - ScaleY(4), true);
}

bool CQuorlanDBAWnd::OnEraseBkgnd(CCanvas* canvas) {
  RECT client{};
  ::GetClientRect(GetHandle(), &client);
  const HBRUSH brush = ::CreateSolidBrush(kTreeBackground);
  if (canvas) ::FillRect(canvas->GetDevice(), &client, brush);
  ::DeleteObject(brush);
  // True tells Windows that the background is done, so the default erase does not paint over it.
  return true;
}

void CQuorlanDBAWnd::OnSetFocus(CWindow*) {
  if (!m_Tree.IsValidWindow()) return;
  // The keyboard belongs to the tree, so focus is passed on. The call after it sends the selection
  // only if it differs from m_LastItem; coming back to the same item sends nothing.
  m_Tree.SetFocus();
  OnSelChanged();
}

bool CQuorlanDBAWnd::OnSetCursor(CWindow*, uint32_t, uint32_t, CPoint) {
  ::SetCursor(::LoadCursorW(0, IDC_ARROW));
  // A child's WM_SETCURSOR is offered to its parent first by default, and true ends the processing
  // there, so the arrow also holds over the tree.
  return true;
}

void CQuorlanDBAWnd::OnClick(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  // The tree selected the tapped item itself, and the tabs that the selection brought
  // may have moved the tree since: a hit test now would find another item.
  if (m_TapSelected) {
    // The flag serves one click only. Left set, it would swallow the next click as well.
    m_TapSelected = false;
    return;
  }
  POINT cursor{};
  ::GetCursorPos(&cursor);
  RECT frame{};
  ::GetWindowRect(m_Tree.GetHandle(), &frame);
  uint32_t flags = 0;
  // GetCursorPos gives screen coordinates, so the tree window's corner is subtracted: a cursor at
  // 410, 260 over a tree at 400, 200 is tested at 10, 60.
  HTREEITEM item = m_Tree.HitTest(CPoint(cursor.x - frame.left, cursor.y - frame.top), &flags);
  if (item) {
    // Selecting a different item reaches OnSelChanged through the notification. The tree sends
    // none for an item that is already selected, so that case calls it directly, which matters
    // after m_LastItem was reset.
    if (item != m_Tree.GetSelectedItem())
      m_Tree.SelectItem(item);
    else
      OnSelChanged();
  }
  if (result) *result = 0;
}

void CQuorlanDBAWnd::OnDoubleClick(NMHDR*, LRESULT* result) {
  // Other kinds of item ignore the double click and Enter; a map goes the same way as the menu
  // command.
  if (ItemKind(m_Tree.GetSelectedItem()) == kMap) OnCommand(qrl::kCmdShowOnMap);
  if (result) *result = 0;
}

void CQuorlanDBAWnd::OnSelChangedNotify(NMHDR* header, LRESULT* result) {
  // Set anew on each change, so a selection made by keyboard or by code clears it and the next
  // click is handled in full by OnClick.
  m_TapSelected = header && reinterpret_cast<NMTREEVIEWW*>(header)->action == TVC_BYMOUSE;
  const bool answer = OnSelChanged();
  if (result) *result = answer ? 1 : 0;
}

// Turns the selected item back into objects and sends them to the owner as kSetObject: the kind
// first, then the objects from the server down to the map. Objects are looked up afresh by index
// each time, and one that cannot be found is sent as null. The result is true only if a message
// was sent.
bool CQuorlanDBAWnd::OnSelChanged() {
  HTREEITEM item = m_Tree.GetSelectedItem();
  if (item == m_LastItem) return false;
  // Recorded before anything is sent, so if the owner's handling leads back here with the same
  // item, the call ends at the comparison above.
  m_LastItem = item;
  if (!item) return false;
  CClient* client = GetClient();
  CServer* server = client && client->IsConnected() ? client->GetServer() : nullptr;
  const uint32_t data = ItemData(item);
  const uint32_t kind = GetItemKind(data);
  switch (kind) {
    case kComputer:
      Send(qrl::msg::kSetObject, kind, Whole(server));
      break;
    case kRemoteServer: {
      // The item stands for the remote server at its own position in the list.
      CArray<CRemoteServer>* servers = server ? server->GetRemoteServers() : nullptr;
      const uint32_t k = GetItemIndex(data);
      CRemoteServer* remote = servers && k < servers->GetCount() ? servers->GetAt(k) : nullptr;
      Send(qrl::msg::kSetObject, kind, Whole(remote));
      break;
    }
    case kDatabase: {
      CArray<CDatabaseProxy>* proxies = Proxies();
      const uint32_t k = GetItemIndex(data);
      Send(qrl::msg::kSetObject, kind, Whole(server),
           Whole(proxies && k < proxies->GetCount() ? proxies->GetAt(k) : nullptr));
      break;
    }
    case kMap: {
      uint32_t path[64];
      uint32_t depth = 0;
      HTREEITEM database = item;
      // Collects indexes from the item up to its database. For sub-map 4 of sub-map 0 of top-level
      // map 2, path becomes 4, 0, 2 and depth 3.
      for (; database && ItemKind(database) != kDatabase; database = m_Tree.GetParentItem(database)) {
        if (depth == 64) break;
        path[depth++] = GetItemIndex(ItemData(database));
      }
      CArray<CDatabaseProxy>* proxies = Proxies();
      const uint32_t k = database ? GetItemIndex(ItemData(database)) : 0;
      CDatabaseProxy* proxy = database && proxies && k < proxies->GetCount() ? proxies->GetAt(k) : nullptr;
      CMapView* view = nullptr;
      try {
        CPackage* maps = BasicMaps(proxy, true);
        CArray<CAnyObject>* objects = maps ? maps->GetObjects() : nullptr;
        // The path was gathered from the item upwards: its last entry is the top-level map.
        if (objects && depth > 0 && path[depth - 1] < objects->GetCount())
          view = dynamic_cast<CMapView*>(objects->GetAt(path[depth - 1]));
        // Walks down from the top-level map, whose entry is already used. With depth 3, d starts
        // at 2 and the body sees 1 and then 0, so path[1] and path[0] are applied in that order.
        // The decrement inside the test keeps the unsigned d from being used below zero.
        for (uint32_t d = depth - 1; view && d-- > 0;) {
          CRef<CArray<CMapView>>& subs = view->GetSubMapViews();
          if (subs.IsExist() && path[d] < subs.Get()->GetCount()) view = subs.Get()->GetAt(path[d]);
        }
      } catch (const gnxsys::CException&) {
        // A database that cannot be opened still sends its server and proxy, just without a map
        // view.
        view = nullptr;
      }
      Send(qrl::msg::kSetObject, kind, Whole(server), Whole(proxy), Whole(view));
      break;
    }
    default:
      Send(qrl::msg::kSetObject, kind);
      break;
  }
  return true;
}

bool CQuorlanDBAWnd::OnCommand(uint32_t id) {
  const uint32_t kind = ItemKind(m_Tree.GetSelectedItem());
  switch (id) {
    case qrl::kCmdDeleteMarked:
      if (kind != kMap) return false;
      DeleteMap();
      return true;
    case qrl::kCmdCopy: return kind == kMap;
    case qrl::kCmdShowOnMap:
      m_OpenItem = m_LastItem;
      Send(qrl::msg::kRunMapper);
      return true;
    case qrl::kCmdRegisterServer:
    case qrl::kCmdNewDatabase: return true;
    case qrl::kCmdRegisterMap:
      // RegisterDatabase appends its new item under the selected one, so it may run only while the
      // computer item is selected.
      if (kind == kComputer) return RegisterDatabase();
      return kind == kRemoteServer;
    case qrl::kCmdNewMap:
      // The command is accepted for any item, but only a map can receive a sub-map.
      if (kind == kMap) NewSubMap();
      return true;
    default: return false;
  }
}

void CQuorlanDBAWnd::SelectCurrentItem() {
  // m_CurItem is set while the tree is filled and stays null if no opened database was met; then
  // the selection is left alone.
  if (m_CurItem) m_Tree.SelectItem(m_CurItem);
}

void CQuorlanDBAWnd::RenameMapItem(HTREEITEM item) {
  qrl::CQuorlanDBAUtility* tool = Tool();
  // The text comes from the tool's current map view and not from the item, so the caller has to
  // pass the item that stands for that view.
  if (!item || ItemKind(item) != kMap || !tool || !tool->GetMapView()) return;
  m_Tree.SetItemText(item, tool->GetMapView()->GetName().GetBuffer());
}

void CQuorlanDBAWnd::DeleteTreeItem(HTREEITEM item) {
  if (!item) item = m_Tree.GetSelectedItem();
  if (!item) return;
  // The handles are dropped before the item goes, since a handle is meaningless once its item is
  // deleted.
  if (item == m_OpenItem) m_OpenItem = nullptr;
  if (item == m_CurItem) m_CurItem = nullptr;
  // Data and parent must be read before DeleteItem; afterwards the tree can no longer answer for
  // this item.
  const uint32_t data = ItemData(item);
  HTREEITEM parent = m_Tree.GetParentItem(item);
  m_Tree.DeleteItem(item);
  m_Tree.SelectItem(nullptr);
  // With null here the next selection counts as a change, even if a new item happens to receive
  // the old handle value.
  m_LastItem = nullptr;
  // A map's index is its position in the parent's array, which closed up over the
  // deleted element: the later siblings move one place down.
  if (GetItemKind(data) == kMap && parent) {
    // Deleting index 1 of 0, 1, 2, 3 turns 2 into 1 and 3 into 2, while 0 stays. This is right
    // only if the map has already left its array, which is why DeleteMap removes the element
    // first.
    const uint32_t gone = GetItemIndex(data);
    for (HTREEITEM child = m_Tree.GetNextItem(parent, TVGN_CHILD); child; child = m_Tree.GetNextSiblingItem(child)) {
      const uint32_t d = ItemData(child);
      if (GetItemKind(d) == kMap && GetItemIndex(d) > gone)
        m_Tree.SetItemData(child, AsData(MakeItemData(GetItemIndex(d) - 1, kMap)));
    }
  }
}

void CQuorlanDBAWnd::NewSubMap() {
  qrl::CQuorlanDBAUtility* tool = Tool();
  CMapView* parent = tool ? tool->GetMapView() : nullptr;
  // Without a parent map the command does nothing; with one but without rights the user is told.
  if (!parent || !MayAdminister()) {
    if (parent) Refuse();
    return;
  }
  CNamedTransaction* transaction = Transaction();
  CMapView* sub = nullptr;
  try {
    // The transactor lives only inside the try block, so it is gone before Commit or Rollback is
    // called below.
    CTransactor scope(transaction);
    sub = parent->CreateSubMap(false);
    if (sub) {
      // The new map starts out with its parent's type, name, alias, maximum scale and layers. The
      // parent's own sub-maps are not carried over.
      sub->SetType(parent->GetType());
      {
        CModificator guard(sub);
        sub->GetName().SetBuffer(parent->GetName());
        sub->GetAlias().SetBuffer(parent->GetAlias());
      }
      sub->SetMaxScale(parent->GetMaxScale());
      CArray<CLayerView>& layers = parent->GetLayers();
      for (uint32_t i = 0; i < layers.GetCount(); ++i) sub->AppendLayer(layers.GetAt(i));
    }
  } catch (const gnxsys::CException&) {
    // An exception halfway through would leave a partly filled map, so it is treated like a failed
    // creation and takes the same path to Rollback.
    sub = nullptr;
  }
  if (!sub) {
    transaction->Rollback();
    return;
  }
  transaction->Commit();
  CRef<CArray<CMapView>>& subs = parent->GetSubMapViews();
  const uint32_t count = subs.IsExist() ? subs.Get()->GetCount() : 0;
  // The new map is taken to be the last element: with three sub-maps the index is 2. The test for
  // zero prevents the unsigned subtraction from wrapping round.
  const uint32_t index = count == 0 ? 0 : count - 1;
  // The item goes under the selected one, so the selection must still be the item of the tool's
  // map view, which is the parent used above.
  HTREEITEM item = m_Tree.AppendItem(m_Tree.GetSelectedItem(), sub->GetAlias().GetBuffer(), kMapImage, kMapImage,
                                     AsData(MakeItemData(index, kMap)));
  m_Tree.SelectItem(item);
}

void CQuorlanDBAWnd::DeleteMap() {
  qrl::CQuorlanDBAUtility* tool = Tool();
  CMapView* view = tool ? tool->GetMapView() : nullptr;
  if (!view) return;
  CString text = qrl::LoadProgramString(kDeleteText);
  text += u"\"";
  text += view->GetName();
  text += u"\"?";
  CQuorlanMsgBox box(CQuorlanMsgBox::kQuestion, text.GetBuffer());
  // The template is a number passed in a string pointer, the Windows way of naming a resource by
  // id.
  if (!box.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanMsgBox::kTemplate}), TopLevel(GetHandle()), 0,
                  CDialog::kTopLevelDialog, qrl::GetResourceInstance()))
    return;
  box.SetOwner(GetOwner());
  box.CenterOnScreen();
  const int32_t answer = box.ShowModal();
  if (box.IsValidWindow()) box.DestroyWindow();
  // Only answer 1 confirms. Nothing has been changed up to this point, so any other answer needs
  // no rollback.
  if (answer != 1) return;
  if (!MayAdminister()) {
    Refuse();
    return;
  }
  CNamedTransaction* transaction = Transaction();
  bool deleted = false;
  try {
    CTransactor scope(transaction);
    if (CPackage* maps = BasicMaps(tool->GetDBProxy(), true)) {
      CArray<CAnyObject>* objects = maps->GetObjects();
      // Looks through the top-level maps of the tool's current database and, through DeleteFrom,
      // the sub-maps below each. Testing deleted in the condition stops the loop as soon as the
      // array has changed.
      for (uint32_t i = 0; objects && !deleted && i < objects->GetCount(); ++i) {
        auto* element = dynamic_cast<CMapView*>(objects->GetAt(i));
        if (element == view) {
          objects->DoDelete(i);
          deleted = true;
        } else if (element && element->GetSubMapViews().IsExist()) {
          deleted = DeleteFrom(*element->GetSubMapViews().Get(), view);
        }
      }
    }
  } catch (const gnxsys::CException&) {
    // Resets a success noted before the exception, so a deletion that did not finish is rolled
    // back and its item stays in the tree.
    deleted = false;
  }
  if (!deleted) {
    transaction->Rollback();
    return;
  }
  transaction->Commit();
  // Removes the selected item, which has to be the one for view. It comes after the commit so that
  // the tree changes only when the data has.
  DeleteTreeItem(nullptr);
}

void CQuorlanDBAWnd::Refuse() { dba::ShowNoRights(GetHandle()); }

void CQuorlanDBAWnd::MarkOpenedItem(HTREEITEM item) {
  // The old mark must be removed before the new one is set. If both maps lie in the same database,
  // its image first goes to closed and then to opened; the other order would leave it closed. A
  // null item only clears the mark.
  if (m_OpenItem) {
    m_Tree.SetItemImage(m_OpenItem, kMapImage, kMapImage);
    if (HTREEITEM database = FindDatabaseItem(m_OpenItem)) m_Tree.SetItemImage(database, kDatabaseImage, kDatabaseImage);
  }
  m_OpenItem = item;
  if (item) {
    m_Tree.SetItemImage(item, kOpenedMapImage, kOpenedMapImage);
    if (HTREEITEM database = FindDatabaseItem(item))
      m_Tree.SetItemImage(database, kOpenedDatabaseImage, kOpenedDatabaseImage);
  }
}

bool CQuorlanDBAWnd::DetachDatabaseItem(CServer* server, const CString& name) {
  CClient* client = GetClient();
  // Only the server of the connected client is accepted; any other one is turned away before a
  // detach is tried.
  if (!server || !client || !client->IsConnected() || server != client->GetServer()) return false;
  if (!server->DetachDatabase(name)) return false;
  // The name is not compared with the tree: the selected item is removed, so it must be the item
  // of the detached database.
  DeleteTreeItem(nullptr);
  return true;
}

HTREEITEM CQuorlanDBAWnd::FindDatabaseItem(HTREEITEM item) {
  // The search starts with the item itself, so a database item returns itself. Computer and remote
  // server items have no database above them and give null.
  for (; item; item = m_Tree.GetParentItem(item))
    if (ItemKind(item) == kDatabase) return item;
  return nullptr;
}

bool CQuorlanDBAWnd::RegisterDatabase() {
  // The dialog receives bare pointers to these two strings. They are declared outside its block so
  // that what was entered can still be read after the dialog is destroyed.
  CPtr<CString> file(new CString);
  CPtr<CString> name(new CString);
  int32_t answer = 0;
  {
    CQuorlanRegLocalDatabaseDlg dialog(file.Get(), name.Get());
    if (!dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanRegLocalDatabaseDlg::kTemplate}), TopLevel(GetHandle()),
                       0, CDialog::kTopLevelDialog, qrl::GetResourceInstance()))
      return true;
    dialog.SetOwner(this);
    dialog.CenterOnScreen();
    answer = dialog.ShowModal();
    if (dialog.IsValidWindow()) dialog.DestroyWindow();
  }
  // Cancelling counts as handled and returns true, as does a dialog that could not be created;
  // false is left for a missing connection, missing rights or a failed attachment.
  if (answer != 1) return true;
  CClient* client = GetClient();
  if (!client || !client->IsConnected()) return false;
  CServer* server = client->GetServer();
  CNamedTransaction* transaction = Transaction();
  bool attached = false, refused = false;
  uint32_t code = 0;
  {
    CTransactor scope(transaction);
    if (!MayAdminister()) {
      refused = true;
    } else {
      const CString directory(u"db\\");
      attached = server->AttachDatabase(*file, nullptr, &directory);
      // Read straight after the failed attachment, before the rollback and other calls; it later
      // selects the message text.
      if (!attached) code = client->GetLastException();
      if (attached) {
        if (CDatabaseProxy* proxy = server->GetDatabaseProxy(*file)) proxy->SetName(*name);
      }
    }
  }
  if (!attached) {
    // Whatever the refused attachment recorded must not ride along with a later commit.
    transaction->Rollback();
    // Missing rights are handled before the code is looked at: no attachment was tried, so code is
    // still 0 and would select kTakenText.
    if (refused) {
      Refuse();
      return false;
    }
    // The server's refusal codes: too many databases, a bad file name, a file made
    // under another system database; anything else is a base id in use.
    const uint32_t text = code == 1002   ? kTooManyText
                          : code == 1003 ? kBadNameText
                          : code == 1019 ? kForeignText
                                         : kTakenText;
    const CString message = qrl::LoadProgramString(text);
    const CString caption = qrl::LoadProgramString(kAttentionText);
    MsgBox(message.GetBuffer(), caption.GetBuffer(), TopLevel(GetHandle()), 0);
    return false;
  }
  transaction->Commit();
  CArray<CDatabaseProxy>* proxies = Proxies();
  // The attached database is taken to be the last proxy, so with five proxies its index is 4, the
  // same numbering that ListDatabases uses.
  const uint32_t index = proxies->GetCount() - 1;
  CDatabaseProxy* proxy = proxies->GetAt(index);
  CString shown;
  proxy->GetName(shown);
  HTREEITEM item = m_Tree.AppendItem(m_Tree.GetSelectedItem(), shown.GetBuffer(), kDatabaseImage, kDatabaseImage,
                                     AsData(MakeItemData(index, kDatabase)));
  try {
    // Passing false keeps the listing from adding a package to a database that has none, and null
    // means that no map is marked as opened.
    if (CPackage* maps = BasicMaps(proxy, false)) ListMaps(item, maps, nullptr);
  } catch (const gnxsys::CException&) {
    // The item stays without maps.
  }
  m_Tree.SelectItem(item);
  return true;
}

}  // namespace gnx
