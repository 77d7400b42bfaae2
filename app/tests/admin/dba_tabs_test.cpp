// The administration tool's "Attributes" and "Layers" pages over the town's program
// folder: the database's and the map's facts (the corners against PROJ), renaming a map
// among its siblings, the layer views as a tree, and deleting layer views with the
// list's state kept; changes read back by a new client.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "admin/dba_start_utility.h"
#include "admin/dba_utility.h"
#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/subtable.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "gnx/version.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/scripted_answers.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/text.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_msg_box.h"
#include "shell/utility_manager.h"

namespace {

using gnx::Whole;
using qrl::testing::Text;

class DBATabsTest : public qrl::testing::AppKernelTest {
 protected:
  std::string SourceFolder() const override { return qrl::testing::TownTemplateFolder(); }
  void SetUp() override {
    AppKernelTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Open();
  }
  void TearDown() override {
    Stop();
    platform::ClearAnswers();
    platform::SetIdleHook({});
    AppKernelTest::TearDown();
  }
  void Stop() {
    if (m_App && m_App->GetUtilityManager()) m_App->GetUtilityManager()->StopAllUtilities();
    m_Start.Remove();
  }
  void Open() {
    ASSERT_NE(Server()->GetDatabase(gnx::CString(demomap::kDatabaseName)), nullptr);
    ASSERT_NE(Server()->GetResourceDatabase(), nullptr);
  }
  void Reconnect() {
    Stop();
    m_App.reset();
    m_Client->Disconnect();
    delete m_Client;
    m_App = std::make_unique<gnx::CContainerApp>();
    ASSERT_TRUE(m_App->ConnectKernel());
    m_Client = gnx::CAnyObject::GetClient();
    Open();
  }
  // The program's units and a second map database, so that the tool shows its window.
  void StartProgram() {
    ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(u"Second"), nullptr, nullptr, 0));
    gnx::CLibrary* program = Server()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    program->Connect();
    ASSERT_TRUE(m_App->CreateUnits());
    m_App->GetMainFrame()->Show(true);
    m_Start = new qrl::CQuorlanDBAStartUtility;
    m_Start->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Start.Get())));
    platform::PumpMessages();
    ASSERT_NE(m_Start->GetDBAUtility(), nullptr);
    ASSERT_TRUE(Tool()->IsActive());
  }
  gnx::CServer* Server() { return m_Client->GetServer(); }
  gnx::CDatabaseProxy* TownProxy() { return Server()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)); }
  gnx::CArray<gnx::CAnyObject>* TownMaps() {
    gnx::CDatabase* map = Server()->GetDatabase(gnx::CString(demomap::kDatabaseName));
    return map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false)->GetObjects();
  }
  gnx::CMapView* TownMap(uint32_t index = 0) { return dynamic_cast<gnx::CMapView*>(TownMaps()->GetAt(index)); }
  gnx::CMapView* SubMap(uint32_t index) { return TownMap(0)->GetSubMapViews().Get()->GetAt(index); }
  qrl::CQuorlanDBAUtility* Tool() { return m_Start->GetDBAUtility(); }
  gnx::CTreeCtrl* Tree() { return Tool()->GetDBAWnd()->GetTreeWnd()->GetTree(); }
  gnx::CQuorlanMapviewPropertyWnd* MapPage() { return Tool()->GetDBAWnd()->GetMapviewPropertyWnd(); }
  gnx::CQuorlanLayersWnd* LayersPage() { return Tool()->GetDBAWnd()->GetLayersWnd(); }
  gnx::CGridCtrl* LayerGrid() { return LayersPage()->GetLayerGrid(); }

  // The tree item whose texts from the root are given.
  HTREEITEM Find(const std::vector<std::string>& path) {
    HTREEITEM item = Tree()->GetRootItem();
    for (size_t level = 0; item && level < path.size();) {
      gnx::CString text;
      Tree()->GetItemText(item, text);
      if (Text(text) == path[level]) {
        if (++level == path.size()) return item;
        item = Tree()->GetNextItem(item, TVGN_CHILD);
      } else {
        item = Tree()->GetNextSiblingItem(item);
      }
    }
    return nullptr;
  }
  void Select(const std::vector<std::string>& path) {
    HTREEITEM item = Find(path);
    ASSERT_NE(item, nullptr) << path.back();
    Tree()->SelectItem(item);
  }
  std::string ItemText(const std::vector<std::string>& path) {
    HTREEITEM item = Find(path);
    gnx::CString text;
    if (item) Tree()->GetItemText(item, text);
    return item ? Text(text) : "(none)";
  }
  std::string Town() { return platform::ToUtf8(demomap::kDatabaseName); }

  // Column 0, then column 1 when there is one, of every row.
  static std::vector<std::string> Rows(gnx::CGridCtrl* grid) {
    std::vector<std::string> rows;
    for (int32_t row = 0; row < grid->GetRowCount(); ++row)
      rows.push_back(Text(grid->GetCellText(row, 0)) + "|" + Text(grid->GetCellText(row, 1)) + "|" +
                     std::to_string(grid->GetCellImage(row, 0)));
    return rows;
  }
  // The data rows of the layer list: two blanks a level, then the text.
  std::vector<std::string> LayerRows() {
    std::vector<std::string> rows;
    for (int32_t row = 1; row < LayerGrid()->GetRowCount(); ++row) {
      int depth = 0;
      for (int32_t p = LayerGrid()->GetRowParent(row); p > 0 && depth < 10; p = LayerGrid()->GetRowParent(p)) ++depth;
      rows.push_back(std::string(depth * 2, ' ') + Text(LayerGrid()->GetCellText(row, 0)));
    }
    return rows;
  }
  // The same rows as the map view's layer views say them, depth first.
  static void Expected(gnx::CArray<gnx::CLayerView>* layers, int depth, std::vector<std::string>& out,
                       std::vector<gnx::CLayerView*>& views) {
    for (uint32_t i = 0; i < layers->GetCount(); ++i) {
      gnx::CLayerView* view = layers->GetAt(i);
      gnx::CString alias;
      view->GetAlias(alias, -1);
      if (alias.IsEmpty()) alias = *view->GetLayer()->GetName();
      out.push_back(std::string(depth * 2, ' ') + Text(alias));
      views.push_back(view);
      if (view->GetSublayers().IsExist()) Expected(view->GetSublayers().Get(), depth + 1, out, views);
    }
  }
  // The end of an edit of the map page's grid, as the grid reports it.
  void EndEdit(int32_t row, const char16_t* text) {
    gnx::GRID_NOTIFY nm;
    nm.hdr = NMHDR{MapPage()->GetGrid()->GetHandle(), static_cast<UINT_PTR>(gnx::CQuorlanMapviewPropertyWnd::kGridID),
                   gnx::LVN_ENDLABELEDITW};
    nm.iRow = row;
    nm.iColumn = 1;
    nm.pszText = const_cast<char16_t*>(text);
    ::SendMessageW(MapPage()->GetHandle(), WM_NOTIFY, gnx::CQuorlanMapviewPropertyWnd::kGridID,
                   reinterpret_cast<LPARAM>(&nm));
  }
  // Runs command 288 of the layers page; answer: the message box's button, or 0 when
  // no question may come. Whether a question came.
  bool DeleteCommand(int answer) {
    bool asked = false;
    if (answer) platform::AnswerNextDialog({{}, answer});
    platform::SetIdleHook([this, &asked]() {
      const HWND dialog = ::GetActiveWindow();
      if (const HWND text = dialog ? ::GetDlgItem(dialog, gnx::CQuorlanMsgBox::kTextItem) : HWND{0}) {
        char16_t buffer[256] = {};
        ::GetWindowTextW(text, buffer, 255);
        m_Question = Text(buffer);
      }
      asked = true;
      return platform::AnswerPending();
    });
    EXPECT_TRUE(LayersPage()->OnCommand(qrl::kCmdDeleteMarked));
    platform::SetIdleHook({});
    platform::ClearAnswers();
    return asked;
  }

  gnx::CPtr<qrl::CQuorlanDBAStartUtility> m_Start;
  std::string m_Question;  // the text of the last question asked
};

TEST_F(DBATabsTest, TheDatabasePageShowsTheSelectedDatabasesFacts) {
  StartProgram();
  gnx::CGridCtrl* grid = Tool()->GetDBAWnd()->GetDBPropertyWnd()->GetGrid();
  EXPECT_EQ(grid->GetColumnCount(), 2);
  EXPECT_FALSE(grid->HasColHeader());
  EXPECT_TRUE(grid->HasRowHeader());
  ASSERT_NE(grid->GetBitmapArray(), nullptr);
  EXPECT_EQ(grid->GetBitmapArray()->GetCount(), 4u);
  EXPECT_EQ(grid->GetTransparentColor(), 0xFFFFFFu);
  // Every database the tree lists, refilled at each selection.
  for (const char16_t* name : {demomap::kDatabaseName, u"Second"}) {
    SCOPED_TRACE(Text(name));
    gnx::CDatabaseProxy* proxy = Server()->GetDatabaseProxy(gnx::CString(name));
    ASSERT_NE(proxy, nullptr);
    Select({"My computer", Text(name)});
    ASSERT_EQ(Tool()->GetDBProxy(), proxy);
    const std::vector<std::string> expected = {
        "Name|" + Text(name) + "|3",
        "Code|" + std::to_string(proxy->GetBaseID()) + "|3",
        "Key||3",
        "Storage|" + Text(*proxy->GetStorageName()) + "|3",
        "Version|" + Text(proxy->GetDatabase()->GetVersion()->GetVersion()) + "|3",
    };
    EXPECT_EQ(Rows(grid), expected);
  }
  EXPECT_FALSE(Text(Server()->GetDatabaseProxy(gnx::CString(u"Second"))->GetDatabase()->GetVersion()->GetVersion()).empty());
}

TEST_F(DBATabsTest, TheMapPageShowsTheNameAndTheCornersWherePROJPutsThem) {
  StartProgram();
  gnx::CGridCtrl* grid = MapPage()->GetGrid();
  PJ_CONTEXT* context = proj_context_create();
  PJ* tmerc = proj_create(context, demomap::kProjDefinition);
  ASSERT_NE(tmerc, nullptr);
  auto corner = [&](int32_t x, int32_t y) {
    const PJ_COORD r = proj_trans(tmerc, PJ_INV,
                                  proj_coord(demomap::kOriginEasting + x * demomap::kMetresInUnit,
                                             demomap::kOriginNorthing + y * demomap::kMetresInUnit, 0, 0));
    return std::vector<std::string>{Text(qrl::CQuorlanDBAUtility::FormatCoordinate(proj_todeg(r.lp.lam), false)),
                                    Text(qrl::CQuorlanDBAUtility::FormatCoordinate(proj_todeg(r.lp.phi), true))};
  };
  struct Case {
    std::vector<std::string> path;
    demomap::TBox bounds;
  };
  const Case cases[] = {
      {{"My computer", Town(), "Town"}, demomap::kTownBounds},
      {{"My computer", Town(), "Town", "Centre"}, demomap::kCentreBounds},
      {{"My computer", Town(), "Region"}, demomap::kRegionBounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    Select(c.path);
    const std::vector<std::string> min = corner(c.bounds.MinX, c.bounds.MinY), max = corner(c.bounds.MaxX, c.bounds.MaxY);
    const std::vector<std::string> expected = {
        "Name|" + c.path.back() + "|1", "Min X|" + min[0] + "|3", "Min Y|" + min[1] + "|3",
        "Max X|" + max[0] + "|3",      "Max Y|" + max[1] + "|3",
    };
    EXPECT_EQ(Rows(grid), expected);
    EXPECT_EQ(min[0].substr(0, 2), "E ");
    EXPECT_EQ(min[1].substr(0, 2), "N ");
  }
  proj_destroy(tmerc);
  proj_context_destroy(context);

  // A map of no name at negative longitude and latitude (thousandths of a degree as
  // units): W and S in every corner.
  gnx::CPtr<gnx::CMapView> view(new gnx::CMapView);
  gnx::CPtr<gnx::CGeoProjection> degrees(new gnx::CGeoProjection);
  degrees->SetFromDBKoef({0, 0.001, 0, 0, 0, 0.001});
  view->GetProjection() = degrees.Get();
  view->GetBoundsRect().SetValue(-30250, -20500, -10000, -5000, true);
  Tool()->SetMapView(view.Get());
  MapPage()->ShowProperties();
  const std::vector<std::string> expected = {
      "Name||2",
      "Min X|W 30\u00B0 15'0.00\"|3",
      "Min Y|S 20\u00B0 30'0.00\"|3",
      "Max X|W 10\u00B0 0'0.00\"|3",
      "Max Y|S 5\u00B0 0'0.00\"|3",
  };
  EXPECT_EQ(Rows(grid), expected);
  Tool()->SetMapView(nullptr);
  view->GetProjection() = nullptr;
  view.Remove();
  degrees.Remove();
}

TEST_F(DBATabsTest, OnlyTheMapsNameCellOpensAnEditorAndATypedNameRenamesTheMap) {
  StartProgram();
  struct Case {
    const char* what;
    std::vector<std::string> path;
    gnx::CGridCtrl* grid;
    int32_t row;
    bool editor;
  };
  gnx::CGridCtrl* database = Tool()->GetDBAWnd()->GetDBPropertyWnd()->GetGrid();
  const Case cases[] = {
      {"a corner", {"My computer", Town(), "Town"}, MapPage()->GetGrid(), 1, false},
      {"another corner", {"My computer", Town(), "Town"}, MapPage()->GetGrid(), 4, false},
      {"the database's name", {"My computer", Town()}, database, 0, false},
      {"the database's key", {"My computer", Town()}, database, 2, false},
      {"the map's name", {"My computer", Town(), "Town"}, MapPage()->GetGrid(), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.path);
    Tool()->GetDBAWnd()->GetTabs()->SetActiveTab(1, true);
    c.grid->SetFocusCell(c.row, 1, 0, false, false);
    ::SetFocus(c.grid->GetHandle());
    ::SendMessageW(c.grid->GetHandle(), WM_CHAR, 'Q', 0);
    const HWND editor = ::GetWindow(c.grid->GetHandle(), GW_CHILD);
    EXPECT_EQ(editor != 0, c.editor);
    if (editor) {
      // The typed letter is the new name once Enter ends the edit.
      ::SetFocus(editor);
      ::SendMessageW(editor, WM_CHAR, 13, 0);
      platform::PumpMessages();
      EXPECT_EQ(::GetWindow(c.grid->GetHandle(), GW_CHILD), HWND{0});
    }
  }
  EXPECT_EQ(Text(TownMap(0)->GetName()), "Q");
  EXPECT_NE(Find({"My computer", Town(), "Q"}), nullptr);
}

TEST_F(DBATabsTest, ARenameIsCheckedAgainstTheSiblingsOnlyAndReadBack) {
  StartProgram();
  gnx::CPtr<gnx::CUser> clerk(new gnx::CUser);  // of no group: no rights
  gnx::CUser* admin = m_Client->GetUser();
  struct Case {
    const char* what;
    std::vector<std::string> path;  // the map selected in the tree
    int32_t row;                    // the edited row
    const char16_t* text;
    bool clerk;
    int32_t image;           // of the name row afterwards
    std::string stored;      // the map's name afterwards
    std::string item;        // the tree item's text afterwards
  };
  const Case cases[] = {
      {"an empty name", {"My computer", Town(), "Town"}, 0, u"", false, 2, "Town", "Town"},
      {"another top-level map's name", {"My computer", Town(), "Town"}, 0, u"Region", false, 2, "Town", "Town"},
      {"its own name", {"My computer", Town(), "Town"}, 0, u"Town", false, 1, "Town", "Town"},
      {"a corner's cell", {"My computer", Town(), "Town"}, 1, u"Elsewhere", false, 1, "Town", "Town"},
      {"a top-level name for a sub-map", {"My computer", Town(), "Town", "Centre"}, 0, u"Region", false, 1, "Region",
       "Region"},
      {"the name of a sub-map beside it", {"My computer", Town(), "Town", "Region"}, 0, u"SchemeMap", false, 2,
       "Region", "Region"},
      {"names count letter case", {"My computer", Town(), "Region"}, 0, u"town", false, 1, "town", "town"},
      {"a user without the right", {"My computer", Town(), "town"}, 0, u"Shire", true, 2, "town", "town"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.path);
    gnx::CMapView* view = Tool()->GetMapView();
    ASSERT_NE(view, nullptr);
    platform::ClearRecentMessageBoxes();
    if (c.clerk) m_Client->SetUser(clerk.Get());
    EndEdit(c.row, c.text);
    m_Client->SetUser(admin);
    EXPECT_EQ(MapPage()->GetGrid()->GetCellImage(0, 0), c.image);
    EXPECT_EQ(Text(view->GetName()), c.stored);
    std::vector<std::string> path = c.path;
    path.back() = c.item;
    EXPECT_NE(Find(path), nullptr) << "the tree item reads " << c.item;
    // A refused name stays in the cell; an edit elsewhere does not reach it.
    EXPECT_EQ(Text(MapPage()->GetGrid()->GetCellText(0, 1)), c.row == 0 ? Text(c.text) : c.stored);
    EXPECT_EQ(platform::RecentMessageBoxes().size(), c.clerk ? 1u : 0u);
  }
  clerk.Remove();
  Reconnect();
  EXPECT_EQ(Text(TownMap(0)->GetName()), "Town");
  EXPECT_EQ(Text(SubMap(1)->GetName()), "Region");
  EXPECT_EQ(Text(TownMap(1)->GetName()), "town");
}

TEST_F(DBATabsTest, TheLayersPageListsTheViewsWithTheirSublayersAsATree) {
  StartProgram();
  // A sublayer of a sublayer: the town's first kind of settlements gets one.
  gnx::CMapView* town = TownMap(0);
  gnx::CLayerView* settlements = nullptr;
  for (uint32_t i = 0; i < town->GetLayers().GetCount(); ++i)
    if (town->GetLayers().GetAt(i)->GetSublayers().IsExist()) settlements = town->GetLayers().GetAt(i);
  ASSERT_NE(settlements, nullptr);
  {
    gnx::CTransactor scope(m_Client->GetTransaction(u"qrl", nullptr));
    gnx::CLayerView* kind = settlements->GetSublayers().Get()->GetAt(0);
    gnx::CTable* layer = settlements->GetLayer();
    gnx::CLayerView* nested = kind->CreateSublayer(layer->CreateSubtable(layer->CreateFilter(true), true));
    ASSERT_NE(nested, nullptr);
    nested->SetAlias(gnx::CString(u"Capital"), -1);
    // The town names its views; this one is made nameless, as a map may leave them.
    settlements->SetAlias(gnx::CString(u""), -1);
  }
  ASSERT_TRUE(m_Client->GetTransaction(u"qrl", nullptr)->Commit());

  Select({"My computer", Town(), "Town"});
  std::vector<std::string> expected;
  std::vector<gnx::CLayerView*> views;
  Expected(&town->GetLayers(), 0, expected, views);
  EXPECT_EQ(LayerRows(), expected);
  ASSERT_EQ(views.size(), static_cast<size_t>(LayerGrid()->GetRowCount() - 1));
  for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(LayersPage()->GetRowLayer(static_cast<int32_t>(i) + 1), views[i]);
  // The settlements' kinds under it in the inventory's order, the nested one under the
  // first kind.
  std::vector<std::string> kinds;
  for (const std::string& row : expected)
    if (row.rfind("  ", 0) == 0) kinds.push_back(row);
  ASSERT_EQ(kinds.size(), std::size(demomap::kSettlementKinds) + 1);
  EXPECT_EQ(kinds[1], "    Capital");
  // Views without an alias of their own show their layer's name.
  EXPECT_NE(std::find(expected.begin(), expected.end(), Text(demomap::kSettlementLayer)), expected.end());
  EXPECT_EQ(kinds[0], "  " + Text(gnx::CString(demomap::kSettlementKinds[0].alias).GetPartOfString(demomap::kLanguage, u";")));
  EXPECT_EQ(Text(LayerGrid()->GetColumnText(0)), "Name:");
  EXPECT_EQ(Text(LayersPage()->GetAttrLabel()->GetValue()), "Attributes:");
  EXPECT_EQ(LayersPage()->GetAttrGrid()->GetColumnCount(), 2);
  EXPECT_EQ(LayersPage()->GetAttrGrid()->GetRowCount(), 1) << "the header row, no attribute rows";
  gnx::TSizeinfo size;
  ASSERT_TRUE(LayersPage()->GetSizeInfo(size, gnx::CQuorlanLayersWnd::kLayerGridID));
  EXPECT_EQ(size.m_Desired.cy, 480 * 2 / 3) << "two thirds of the screen's width";

  // A map view without layer views: the header row alone; so without a map view.
  gnx::CPtr<gnx::CMapView> empty(new gnx::CMapView);
  Tool()->SetMapView(empty.Get());
  LayersPage()->ShowLayers();
  EXPECT_EQ(LayerGrid()->GetRowCount(), 1);
  Tool()->SetMapView(nullptr);
  LayersPage()->ShowLayers();
  EXPECT_EQ(LayerGrid()->GetRowCount(), 1);
  empty.Remove();
}

TEST_F(DBATabsTest, DeletingLayerViewsKeepsTheListsStateAndIsReadBack) {
  StartProgram();
  Select({"My computer", Town(), "Town"});
  gnx::CMapView* town = TownMap(0);
  std::vector<std::string> before;
  std::vector<gnx::CLayerView*> views;
  Expected(&town->GetLayers(), 0, before, views);
  gnx::CGridCtrl* grid = LayerGrid();
  // Nothing selected: nothing asked, still handled.
  grid->UnselectAll(false, false);
  EXPECT_FALSE(DeleteCommand(0));
  // The settlements opened out; the second and the fourth top-level views selected, the
  // later one first.
  int32_t settlementsRow = -1;
  for (int32_t row = 1; row < grid->GetRowCount(); ++row)
    if (grid->GetRowChildrenCount(row, false) > 0) settlementsRow = row;
  ASSERT_GT(settlementsRow, 4);
  grid->ExpandRow(settlementsRow);
  grid->SelectRow(4, false, 2, false);
  grid->SelectRow(2, false, 2, false);
  {
    // A kernel vector: its block belongs to this kernel's heap, so it goes before
    // Reconnect ends the kernel (freed later, it would land in the next kernel's heap).
    gnx::CVector<int32_t> selected;
    grid->GetSelectedRows(selected);
    ASSERT_EQ(selected.GetCount(), 2u);
    ASSERT_EQ(selected[0], 4) << "handed over from the last row";
  }
  gnx::CLayerView* second = LayersPage()->GetRowLayer(2);
  gnx::CLayerView* fourth = LayersPage()->GetRowLayer(4);
  const uint32_t count = town->GetLayers().GetCount();

  // Declined, and refused to a user without rights: nothing changes.
  EXPECT_TRUE(DeleteCommand(gnx::CQuorlanMsgBox::kSecondButton));
  EXPECT_EQ(m_Question, "Are you sure you want to delete marked layers?");
  gnx::CPtr<gnx::CUser> clerk(new gnx::CUser);
  gnx::CUser* admin = m_Client->GetUser();
  m_Client->SetUser(clerk.Get());
  platform::ClearRecentMessageBoxes();
  EXPECT_TRUE(DeleteCommand(gnx::CQuorlanMsgBox::kFirstButton));
  m_Client->SetUser(admin);
  clerk.Remove();
  EXPECT_EQ(platform::RecentMessageBoxes().size(), 1u) << "not enough rights";
  EXPECT_EQ(town->GetLayers().GetCount(), count);
  EXPECT_EQ(LayerRows(), before);

  // Accepted: exactly those two go, the settlements stay open, nothing is selected,
  // the list starts where it did.
  Tool()->GetDBAWnd()->GetTabs()->SetActiveTab(2, true);
  // Scrolled to the focus row (the one selected last), which stays in view.
  grid->ScrollToRow(2);
  const int32_t top = grid->GetTopleftNonHeaderCell().m_Row;
  ASSERT_EQ(top, 2);
  EXPECT_TRUE(DeleteCommand(gnx::CQuorlanMsgBox::kFirstButton));
  ASSERT_EQ(town->GetLayers().GetCount(), count - 2);
  std::vector<gnx::CLayerView*> left;
  for (uint32_t i = 0; i < town->GetLayers().GetCount(); ++i) left.push_back(town->GetLayers().GetAt(i));
  EXPECT_EQ(std::count(left.begin(), left.end(), second), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), fourth), 0);
  std::vector<std::string> after = before;
  after.erase(after.begin() + 3);
  after.erase(after.begin() + 1);
  EXPECT_EQ(LayerRows(), after);
  int32_t open = -1;
  for (int32_t row = 1; row < grid->GetRowCount(); ++row)
    if (grid->GetRowChildrenCount(row, false) > 0) open = row;
  ASSERT_EQ(open, settlementsRow - 2);
  EXPECT_EQ(grid->GetRowInfo(open)->m_Collapsed, 0) << "still opened out";
  EXPECT_EQ(grid->GetSelectedCount(), 0);
  EXPECT_EQ(grid->GetTopleftNonHeaderCell().m_Row, top);

  Reconnect();
  std::vector<std::string> reread;
  std::vector<gnx::CLayerView*> rereadViews;
  Expected(&TownMap(0)->GetLayers(), 0, reread, rereadViews);
  EXPECT_EQ(reread, after);
}

}  // namespace
