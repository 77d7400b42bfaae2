// The first page of the administration tool's tab window: the tree of servers,
// databases and maps (the property and layers pages: admin/dba_property_wnd.h,
// admin/dba_layers_wnd.h).
//
// The tree holds the local computer (root), its map databases with the maps of their
// "Basic Maps" and sub-maps (the overview's "SchemeMap" sub-maps left out), and the
// remote servers. Item data: kind * 65536 + index, the index a database's position in
// the server's proxy list or a map's position in its parent's array. Registering,
// new sub-maps and deletions run in the transaction "qrl" and need the connected
// user's right to administer (0x10); a refusal or failure rolls "qrl" back.
#pragma once

#include <cstdint>

#include "gnx/database_proxy.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/string.h"
#include "gnxforms/tree_ctrl.h"
#include "gnxforms/window.h"
#include "gnxgeo/map_view.h"
#include "platform/image_list.h"
#include "shell/program_ids.h"

namespace qrl {
class CQuorlanDBAUtility;
}

namespace gnx {

class CQuorlanDBAWnd : public CWindow {
 public:
  static constexpr int32_t kTreeID = 262;
  // Item kinds: the local computer, a remote server, a database, a map view.
  static constexpr uint32_t kComputer = 1, kRemoteServer = 2, kDatabase = 3, kMap = 4;
  // Texts: "My computer", the delete question, the registration refusals and their caption.
  static constexpr uint32_t kComputerText = qrl::kStrMyComputer, kDeleteText = qrl::kStrDeleteDatabase,
                            kTooManyText = qrl::kStrTooManyDatabases, kBadNameText = qrl::kStrInvalidPath,
                            kTakenText = qrl::kStrDatabaseIdTaken, kAttentionText = qrl::kStrAttention,
                            kForeignText = qrl::kStrForeignDatabase;

  CQuorlanDBAWnd();
  ~CQuorlanDBAWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  static uint32_t MakeItemData(uint32_t index, uint32_t kind) { return kind * 65536 + (index & 0xFFFF); }
  static uint32_t GetItemKind(uint32_t data) { return data >> 16; }
  static uint32_t GetItemIndex(uint32_t data) { return data & 0xFFFF; }

  // Index -1: the fourth field (desired height) becomes a third of the screen width.
  bool GetSizeInfo(TSizeinfo& info, int32_t index) override;
  // The administration tool's commands while the tree's tab is active; true when handled.
  bool OnCommand(uint32_t id);
  void SelectCurrentItem();
  // A map item takes the name of the tool's selected map view.
  void RenameMapItem(HTREEITEM item);
  // The item (the selected one for null) is deleted and the selection cleared.
  void DeleteTreeItem(HTREEITEM item);
  void MarkOpenedItem(HTREEITEM item);
  bool DetachDatabaseItem(CServer* server, const CString& name);
  // The first database item among the item and its parents; null when none.
  HTREEITEM FindDatabaseItem(HTREEITEM item);
  HTREEITEM GetLastItem() const { return m_LastItem; }
  HTREEITEM GetCurItem() const { return m_CurItem; }
  HTREEITEM GetOpenItem() const { return m_OpenItem; }
  CTreeCtrl* GetTree() { return &m_Tree; }

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* previous);
  bool OnSetCursor(CWindow* window, uint32_t hit, uint32_t message, CPoint point);
  void OnClick(NMHDR* header, LRESULT* result);
  void OnDoubleClick(NMHDR* header, LRESULT* result);
  void OnSelChangedNotify(NMHDR* header, LRESULT* result);
  // Tells the tool about the selected item; false when it was handled last or is none.
  bool OnSelChanged();

 private:
  qrl::CQuorlanDBAUtility* Tool();
  uint32_t ItemData(HTREEITEM item);
  uint32_t ItemKind(HTREEITEM item) { return item ? GetItemKind(ItemData(item)) : 0; }
  void ListDatabases();
  void ListMaps(HTREEITEM parent, CPackage* maps, CMapView* opened);
  void ListSubMaps(HTREEITEM parent, CMapView* view, CMapView* opened);
  void ListRemoteServers();
  void Send(const char16_t* name, int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0, int64_t p4 = 0);
  bool RegisterDatabase();
  void NewSubMap();
  void DeleteMap();
  // The connected user lacks the right to administer: said in a message box.
  void Refuse();

  CTreeCtrl m_Tree;
  HTREEITEM m_CurItem;
  HTREEITEM m_LastItem;
  HTREEITEM m_OpenItem;
  HIMAGELIST m_Images;
  // The last selection change came from a tap, whose click notice follows it.
  bool m_TapSelected;
};

}  // namespace gnx
