// The administration tool's "Maps" tab: the tree over the town's program folder (the
// town's sub-maps hold the overview's "SchemeMap" ahead of the centre), what a
// selection tells the tool, new and deleted maps read back by a new client, the
// registration of a database file of "db" and the registration dialog's OK rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "admin/dba_start_utility.h"
#include "admin/dba_utility.h"
#include "admin/dba_windows.h"
#include "admin/reg_database_dlg.h"
#include "demomap/inventory.h"
#include "gnx/database.h"
#include "gnx/library.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/page_format.h"
#include "gnx/server.h"
#include "gnx/startup_record.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/scripted_answers.h"
#include "platform/tree_view.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/text.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/utility_manager.h"

namespace {

using gnx::CQuorlanDBAWnd;

using gnx::Whole;
using qrl::testing::Text;

class DBATreeTest : public qrl::testing::AppKernelTest {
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
  gnx::CServer* Server() { return m_Client->GetServer(); }
  gnx::CDatabaseProxy* TownProxy() { return Server()->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)); }
  gnx::CArray<gnx::CAnyObject>* TownMaps() {
    gnx::CDatabase* map = Server()->GetDatabase(gnx::CString(demomap::kDatabaseName));
    return map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false)->GetObjects();
  }
  gnx::CMapView* TownMap(uint32_t index = 0) { return dynamic_cast<gnx::CMapView*>(TownMaps()->GetAt(index)); }
  gnx::CMapView* Centre() { return TownMap(0)->GetSubMapViews().Get()->GetAt(1); }
  uint32_t ProxyIndex(gnx::CDatabaseProxy* proxy) {
    gnx::CArray<gnx::CDatabaseProxy>* proxies = Server()->GetDatabaseProxies();
    for (uint32_t i = 0; i < proxies->GetCount(); ++i)
      if (proxies->GetAt(i) == proxy) return i;
    return 0xFFFF;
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
  void StartProgram(bool toolShown = true) {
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
    if (toolShown) { ASSERT_TRUE(Tool()->IsActive()); }
  }
  qrl::CQuorlanDBAUtility* Tool() { return m_Start->GetDBAUtility(); }
  CQuorlanDBAWnd* TreeWnd() { return Tool()->GetDBAWnd()->GetTreeWnd(); }
  gnx::CTreeCtrl* Tree() { return TreeWnd()->GetTree(); }

  // One line per item, depth first: indent, text, images, kind:index.
  static void Dump(gnx::CTreeCtrl* tree, HTREEITEM item, int depth, std::vector<std::string>& out) {
    for (; item; item = tree->GetNextSiblingItem(item)) {
      gnx::CString text;
      tree->GetItemText(item, text);
      int image = -1, selected = -1;
      tree->GetItemImage(item, image, selected);
      const auto data = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tree->GetItemData(item)));
      out.push_back(std::string(depth * 2, ' ') + Text(text) + " " + std::to_string(image) + "/" +
                    std::to_string(selected) + " " + std::to_string(CQuorlanDBAWnd::GetItemKind(data)) + ":" +
                    std::to_string(CQuorlanDBAWnd::GetItemIndex(data)));
      Dump(tree, tree->GetNextItem(item, TVGN_CHILD), depth + 1, out);
    }
  }
  std::vector<std::string> Dump(gnx::CTreeCtrl* tree) {
    std::vector<std::string> out;
    Dump(tree, tree->GetRootItem(), 0, out);
    return out;
  }
  // The item whose text path (from the root) is given.
  HTREEITEM Find(gnx::CTreeCtrl* tree, const std::vector<std::string>& path) {
    HTREEITEM item = tree->GetRootItem();
    for (size_t level = 0; item && level < path.size();) {
      gnx::CString text;
      tree->GetItemText(item, text);
      if (Text(text) == path[level]) {
        if (++level == path.size()) return item;
        item = tree->GetNextItem(item, TVGN_CHILD);
      } else {
        item = tree->GetNextSiblingItem(item);
      }
    }
    return nullptr;
  }
  HTREEITEM Find(const std::vector<std::string>& path) { return Find(Tree(), path); }
  std::string Town() { return platform::ToUtf8(demomap::kDatabaseName); }
  std::string TownName() { return Text(TownMap(0)->GetName()); }
  std::string RegionName() { return Text(TownMap(1)->GetName()); }
  std::string CentreName() { return Text(Centre()->GetName()); }

  gnx::CPtr<qrl::CQuorlanDBAStartUtility> m_Start;
};

TEST_F(DBATreeTest, TheTreeListsTheDatabasesAndTheirMapsWithoutTheSchemeMap) {
  // The opened map is a sub-map: its item and its database's item are marked, and the
  // tree selects it when the tool window is made.
  {
    gnx::CPtr<qrl::CQuorlanDBAUtility> tool(new qrl::CQuorlanDBAUtility);
    tool->SetServer(Server());
    tool->SetDBProxy(TownProxy());
    tool->SetMapView(Centre());
    ASSERT_TRUE(tool->Activate());
    ASSERT_TRUE(tool->Deactivate());
    tool.Remove();
  }
  // Several map databases: the start reopens the remembered map and keeps the tool;
  // its window is made here.
  StartProgram(false);
  int64_t result = 0;
  ASSERT_TRUE(m_Start->RunMessage(u"RunDBA", nullptr, &result));
  platform::PumpMessages();
  ASSERT_TRUE(Tool()->IsActive());
  const std::string town = std::to_string(ProxyIndex(TownProxy()));
  const std::string second = std::to_string(ProxyIndex(Server()->GetDatabaseProxy(gnx::CString(u"Second"))));
  const std::vector<std::string> expected = {
      "My computer 0/0 1:0",
      "  " + Town() + " 3/3 3:" + town,
      "    " + TownName() + " 5/5 4:0",
      // "SchemeMap" (element 0) is left out; the centre keeps its position 1.
      "      " + CentreName() + " 6/6 4:1",
      "    " + RegionName() + " 5/5 4:1",
      "  Second 2/2 3:" + second,
  };
  EXPECT_EQ(Dump(Tree()), expected);
  EXPECT_EQ(TreeWnd()->GetCurItem(), Find({"My computer", Town(), TownName(), CentreName()}));
}

TEST_F(DBATreeTest, SelectionsTellTheToolAndADoubleTapOpensOnlyMaps) {
  StartProgram();
  EXPECT_EQ(Dump(Tree()).size(), 6u) << "nothing opened: the same tree";
  EXPECT_NE(Tree()->GetItemState(Tree()->GetRootItem(), TVIS_EXPANDED), 0u) << "the databases show";
  EXPECT_EQ(TreeWnd()->GetCurItem(), nullptr);
  struct Case {
    std::vector<std::string> path;
    int32_t level;
    gnx::CDatabaseProxy* proxy;
    gnx::CMapView* view;
  };
  const Case cases[] = {
      {{"My computer"}, 1, nullptr, nullptr},
      {{"My computer", Town()}, 3, TownProxy(), nullptr},
      {{"My computer", Town(), TownName()}, 4, TownProxy(), TownMap(0)},
      {{"My computer", Town(), TownName(), CentreName()}, 4, TownProxy(), Centre()},
      {{"My computer", Town(), RegionName()}, 4, TownProxy(), TownMap(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    HTREEITEM item = Find(c.path);
    ASSERT_NE(item, nullptr);
    Tree()->SelectItem(item);
    EXPECT_EQ(TreeWnd()->GetLastItem(), item);
    EXPECT_EQ(Tool()->GetLevel(), c.level);
    EXPECT_EQ(Tool()->GetServer(), Server());
    EXPECT_EQ(Tool()->GetDBProxy(), c.proxy);
    EXPECT_EQ(Tool()->GetMapView(), c.view);
  }
  // The item handled last sends nothing again.
  Tool()->SetMapView(nullptr);
  EXPECT_FALSE(TreeWnd()->OnSelChanged());
  EXPECT_EQ(Tool()->GetMapView(), nullptr);

  // Double tap and Enter: a database item opens nothing, a map item opens its map.
  const HWND window = TreeWnd()->GetHandle();
  auto notify = [&](UINT code) {
    NMHDR header{Tree()->GetHandle(), static_cast<UINT_PTR>(CQuorlanDBAWnd::kTreeID), code};
    SendMessageW(window, WM_NOTIFY, CQuorlanDBAWnd::kTreeID, reinterpret_cast<LPARAM>(&header));
  };
  Tree()->SelectItem(Find({"My computer", Town()}));
  notify(NM_DBLCLK);
  notify(NM_RETURN);
  EXPECT_EQ(TreeWnd()->GetOpenItem(), nullptr);
  EXPECT_EQ(Tool()->GetActiveMapView(), nullptr);
  HTREEITEM region = Find({"My computer", Town(), RegionName()});
  Tree()->SelectItem(region);
  notify(NM_DBLCLK);
  EXPECT_EQ(TreeWnd()->GetOpenItem(), region);
  EXPECT_EQ(Tool()->GetActiveMapView(), TownMap(1));
  EXPECT_EQ(Tool()->GetActiveDBProxy(), TownProxy());
}

TEST_F(DBATreeTest, ANewSubMapCopiesItsParentAndADeleteRenumbersTheLaterSiblings) {
  StartProgram();
  gnx::CMapView* centre = Centre();
  const uint32_t layers = centre->GetLayers().GetCount();
  // On a database item nothing is made.
  Tree()->SelectItem(Find({"My computer", Town()}));
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdNewMap));
  EXPECT_FALSE(centre->GetSubMapViews().IsExist() && centre->GetSubMapViews().Get()->GetCount() > 0);
  // On the centre: a child showing the centre's alias, selected.
  HTREEITEM centreItem = Find({"My computer", Town(), TownName(), CentreName()});
  Tree()->SelectItem(centreItem);
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdNewMap));
  ASSERT_TRUE(centre->GetSubMapViews().IsExist());
  ASSERT_EQ(centre->GetSubMapViews().Get()->GetCount(), 1u);
  gnx::CMapView* made = centre->GetSubMapViews().Get()->GetAt(0);
  EXPECT_EQ(made->GetLayers().GetCount(), layers) << "the parent's layers";
  HTREEITEM child = Tree()->GetNextItem(centreItem, TVGN_CHILD);
  ASSERT_NE(child, nullptr);
  {
    // A kernel string goes before the Reconnect below ends the kernel whose heap holds it.
    gnx::CString text;
    Tree()->GetItemText(child, text);
    EXPECT_EQ(Text(text), Text(centre->GetAlias()));
  }
  EXPECT_EQ(Tree()->GetSelectedItem(), child);
  EXPECT_EQ(Tool()->GetMapView(), made) << "the selection handler found it by its path";

  // Delete a top-level map: answered "No" it stays; "Yes" removes it, and the region
  // (the later sibling) is then found at its new position.
  Tree()->SelectItem(Find({"My computer", Town(), TownName()}));
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kSecondButton});
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdDeleteMarked));
  EXPECT_EQ(TownMaps()->GetCount(), 2u);
  const std::string town = TownName(), region = RegionName();
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdDeleteMarked));
  platform::SetIdleHook({});
  ASSERT_EQ(TownMaps()->GetCount(), 1u);
  EXPECT_EQ(Find({"My computer", Town(), town}), nullptr);
  HTREEITEM regionItem = Find({"My computer", Town(), region});
  ASSERT_NE(regionItem, nullptr);
  EXPECT_EQ(CQuorlanDBAWnd::GetItemIndex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Tree()->GetItemData(regionItem)))), 0u);
  Tree()->SelectItem(regionItem);
  EXPECT_EQ(Text(Tool()->GetMapView()->GetName()), region);

  // A new client reads the deletion back, and nothing is left pending.
  Reconnect();
  ASSERT_EQ(TownMaps()->GetCount(), 1u);
  EXPECT_EQ(Text(TownMap(0)->GetName()), region);
}

TEST_F(DBATreeTest, AMapTwoLevelsDownIsDeletedAndTheSubMapIsReadBack) {
  StartProgram();
  HTREEITEM centreItem = Find({"My computer", Town(), TownName(), CentreName()});
  Tree()->SelectItem(centreItem);
  ASSERT_TRUE(TreeWnd()->OnCommand(qrl::kCmdNewMap));
  ASSERT_TRUE(TreeWnd()->OnCommand(qrl::kCmdNewMap));  // a grandchild of the centre
  ASSERT_EQ(Centre()->GetSubMapViews().Get()->GetCount(), 1u);
  gnx::CMapView* child = Centre()->GetSubMapViews().Get()->GetAt(0);
  ASSERT_TRUE(child->GetSubMapViews().IsExist());
  ASSERT_EQ(child->GetSubMapViews().Get()->GetCount(), 1u);
  EXPECT_EQ(Text(child->GetSubMapViews().Get()->GetAt(0)->GetName()), Text(Centre()->GetName()));
  // The grandchild (three levels below the database) is selected: deleting it works.
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdDeleteMarked));
  platform::SetIdleHook({});
  EXPECT_EQ(child->GetSubMapViews().Get()->GetCount(), 0u);
  Reconnect();
  ASSERT_EQ(Centre()->GetSubMapViews().Get()->GetCount(), 1u);
  gnx::CMapView* read = Centre()->GetSubMapViews().Get()->GetAt(0);
  EXPECT_EQ(Text(read->GetAlias()), Text(Centre()->GetAlias()));
  EXPECT_EQ(read->GetLayers().GetCount(), Centre()->GetLayers().GetCount());
  EXPECT_EQ(read->GetMaxScale(), Centre()->GetMaxScale());
  EXPECT_EQ(read->GetType(), Centre()->GetType());
  EXPECT_TRUE(!read->GetSubMapViews().IsExist() || read->GetSubMapViews().Get()->GetCount() == 0u);
}

TEST_F(DBATreeTest, AUserWithoutTheRightToAdministerIsRefused) {
  StartProgram();
  // A user of no group with no rights.
  gnx::CPtr<gnx::CUser> clerk(new gnx::CUser);
  gnx::CUser* previous = m_Client->GetUser();
  m_Client->SetUser(clerk.Get());
  platform::ClearRecentMessageBoxes();
  HTREEITEM centreItem = Find({"My computer", Town(), TownName(), CentreName()});
  Tree()->SelectItem(centreItem);
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdNewMap));
  Tree()->SelectItem(Find({"My computer", Town(), RegionName()}));
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  EXPECT_TRUE(TreeWnd()->OnCommand(qrl::kCmdDeleteMarked));
  platform::SetIdleHook({});
  m_Client->SetUser(previous);
  const auto boxes = platform::RecentMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(platform::ToUtf8(box.text), "Not enough rights");
    EXPECT_EQ(platform::ToUtf8(box.caption), "Attention");
  }
  EXPECT_FALSE(Centre()->GetSubMapViews().IsExist() && Centre()->GetSubMapViews().Get()->GetCount() > 0);
  EXPECT_EQ(Tree()->GetNextItem(centreItem, TVGN_CHILD), nullptr);
  EXPECT_EQ(TownMaps()->GetCount(), 2u);
  EXPECT_NE(Find({"My computer", Town(), RegionName()}), nullptr);
  clerk.Remove();
}

// What one run of the registration dialog saw and did.
struct DialogRun {
  std::vector<std::string> files;  // the entries listed
  bool okAtStart = true;
  bool ok = false;  // OK's state after the steps
  bool shown = false;
  std::string where;  // the text under the list
  bool whereFits = false;  // it lies between the list and the buttons, inside the dialog
};

// Drives the next registration dialog from the idle loop: selects the entry (when not
// empty), types the name (when given), notes OK, then presses OK or, when it is
// disabled, Cancel. before runs just before the press.
platform::IdleHook DriveRegistration(DialogRun& run, std::string select, const char16_t* name,
                                     std::function<void()> before = {}) {
  return [&run, select, name, before]() {
    const HWND dialog = ::GetActiveWindow();
    const HWND treeWindow = dialog ? ::GetDlgItem(dialog, gnx::CQuorlanRegLocalDatabaseDlg::kFileTree) : HWND{};
    auto* tree = dynamic_cast<gnx::CTreeCtrl*>(gnx::CWindow::FromHandle(treeWindow));
    if (!tree || run.shown) return false;
    run.shown = true;
    run.okAtStart = ::IsWindowEnabled(::GetDlgItem(dialog, IDOK));
    const HWND where = ::GetDlgItem(dialog, gnx::CQuorlanRegLocalDatabaseDlg::kWhereLabel);
    char16_t text[128] = {};
    ::GetWindowTextW(where, text, 128);
    run.where = platform::ToUtf8(text);
    RECT list{}, label{}, ok{}, frame{};
    ::GetWindowRect(treeWindow, &list);
    ::GetWindowRect(where, &label);
    ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
    ::GetWindowRect(dialog, &frame);
    run.whereFits = ::IsWindowVisible(where) && label.top >= list.bottom && label.bottom <= ok.top &&
                    label.left >= frame.left && label.right <= frame.right;
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
      gnx::CString text;
      tree->GetItemText(item, text);
      run.files.push_back(Text(text));
      if (Text(text) == select) tree->SelectItem(item);
    }
    if (name) ::SetWindowTextW(::GetDlgItem(dialog, gnx::CQuorlanRegLocalDatabaseDlg::kNameEdit), name);
    run.ok = ::IsWindowEnabled(::GetDlgItem(dialog, IDOK));
    if (before) before();
    ::PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(run.ok ? IDOK : IDCANCEL), 0);
    return true;
  };
}

class DBARegistrationTest : public DBATreeTest {
 protected:
  std::string DbFolder() { return Folder() + "/db"; }
  void Put(const std::string& name, const std::string& from = "") {
    std::filesystem::create_directories(DbFolder());
    if (from.empty())
      std::ofstream(DbFolder() + "/" + name) << "not a database";
    else
      std::filesystem::copy_file(from, DbFolder() + "/" + name, std::filesystem::copy_options::overwrite_existing);
  }
  // A copy of the town that names another system database: its start-up record's stamp
  // is not the system database's.
  void PutForeignTown(const std::string& name) {
    Put(name, Folder() + "/DemoTown.gnx");
    std::fstream file(DbFolder() + "/" + name, std::ios::binary | std::ios::in | std::ios::out);
    auto page = std::make_unique<gnx::TPage>();
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(page->m_Bytes), gnx::kPageSize));
    gnx::TStartup record;
    record.CopyFromPage(*page);
    record.SetStamp(record.GetStamp() + 1);
    record.CopyToPage(*page);
    gnx::StampPageChecksum(*page);
    file.seekp(0);
    ASSERT_TRUE(file.write(reinterpret_cast<const char*>(page->m_Bytes), gnx::kPageSize));
  }
  // A database file of "db" that no proxy names: made, then detached. Its base
  // identifier is one a later new database does not take.
  void PutFreshDatabase(const char16_t* name) {
    const gnx::CString directory(u"db\\");
    ASSERT_TRUE(Server()->CreateDatabase(gnx::CString(name), nullptr, &directory, 77));
    ASSERT_TRUE(Server()->DetachDatabase(gnx::CString(name)));
  }
  std::vector<std::string> ProxyNames() {
    std::vector<std::string> names;
    gnx::CArray<gnx::CDatabaseProxy>* proxies = Server()->GetDatabaseProxies();
    for (uint32_t i = 0; i < proxies->GetCount(); ++i) {
      gnx::CString name;
      proxies->GetAt(i)->GetName(name);
      names.push_back(Text(name));
    }
    return names;
  }
};

TEST_F(DBARegistrationTest, ARegisteredFileIsNamedAsTypedAndRefusalsChangeNothing) {
  PutFreshDatabase(u"Extra");
  Put("Twin.gnx", Folder() + "/DemoTown.gnx");
  Put("Gone.gnx");
  PutForeignTown("Foreign.gnx");
  StartProgram();
  const std::vector<std::string> before = ProxyNames();
  HTREEITEM root = Tree()->GetRootItem();
  struct Case {
    const char* file;
    const char16_t* name;
    bool answer;
    const char* message;  // "" none
  };
  const Case cases[] = {
      // The copy of the town carries the town's base identifier.
      {"Twin", u"Twin town", false, "Database with such ID allready exists"},
      // The reason is the other system database, not the base identifier it also shares.
      {"Foreign", u"Foreign town", false, "The database was made for another system database"},
      // Listed when the dialog opened, gone when it is attached.
      {"Gone", u"Gone", false, "Invalid file name or path"},
      {"Extra", u"Extra maps", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Tree()->SelectItem(root);
    platform::ClearRecentMessageBoxes();
    DialogRun run;
    std::function<void()> press;
    if (std::string(c.file) == "Gone") press = [this]() { std::filesystem::remove(DbFolder() + "/Gone.gnx"); };
    platform::SetIdleHook(DriveRegistration(run, c.file, c.name, press));
    EXPECT_EQ(TreeWnd()->OnCommand(qrl::kCmdRegisterMap), c.answer);
    platform::SetIdleHook({});
    ASSERT_TRUE(run.shown);
    EXPECT_FALSE(run.okAtStart) << "nothing chosen yet";
    EXPECT_TRUE(run.ok);
    const auto boxes = platform::RecentMessageBoxes();
    if (*c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(platform::ToUtf8(boxes[0].text), c.message);
      EXPECT_EQ(platform::ToUtf8(boxes[0].caption), "Attention");
      EXPECT_EQ(ProxyNames(), before);
      EXPECT_EQ(Tree()->GetSelectedItem(), root) << "the tree is unchanged";
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  // The new database's item, under the root and selected; its proxy as typed.
  HTREEITEM item = Tree()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Tree()->GetParentItem(item), root);
  {
    // A kernel string goes before the Reconnect below ends the kernel whose heap holds it.
    gnx::CString text;
    Tree()->GetItemText(item, text);
    EXPECT_EQ(Text(text), "Extra maps");
  }
  EXPECT_EQ(Tool()->GetLevel(), 3);
  gnx::CDatabaseProxy* extra = Server()->GetDatabaseProxy(gnx::CString(u"Extra"));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(Tool()->GetDBProxy(), extra);
  // A new client finds the registration, and nothing of the refused ones.
  std::vector<std::string> expected = before;
  expected.push_back("Extra maps");
  Reconnect();
  EXPECT_EQ(ProxyNames(), expected);
}

TEST_F(DBARegistrationTest, OkNeedsAListedFileAndAFreeName) {
  // "DemoTown" is the town's storage name and its display name.
  Put("DemoTown.gnx");
  Put("region.gnx");
  Put("ab");  // not a database file name
  struct Case {
    const char* what;
    std::string select;
    const char16_t* name;  // null: as the selection left it
    bool ok;
  };
  const Case cases[] = {
      {"a listed file proposes its name", "region", nullptr, true},
      {"a name another database carries", "region", u"DemoTown", false},
      {"names count letter case", "region", u"demotown", true},
      {"an empty name", "region", u"", false},
      {"a name without a file", "", u"Mine", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gnx::CString file(u"before"), name(u"before");
    int32_t result = 0;
    DialogRun run;
    {
      gnx::CQuorlanRegLocalDatabaseDlg dialog(&file, &name);
      ASSERT_TRUE(dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanRegLocalDatabaseDlg::kTemplate}),
                                HWND{}, 0, gnx::CDialog::kTopLevelDialog, qrl::GetResourceInstance()));
      dialog.CenterOnScreen();
      platform::SetIdleHook(DriveRegistration(run, c.select, c.name));
      result = dialog.ShowModal();
      platform::SetIdleHook({});
      if (dialog.IsValidWindow()) dialog.DestroyWindow();
    }
    ASSERT_TRUE(run.shown);
    EXPECT_EQ(run.where, "Listed: the files *.gnx in the folder db beside the program");
    EXPECT_TRUE(run.whereFits);
    EXPECT_EQ(run.files, std::vector<std::string>{"region"});
    EXPECT_FALSE(run.okAtStart);
    EXPECT_EQ(run.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(Text(file), "region");
      EXPECT_EQ(Text(name), c.name ? platform::ToUtf8(c.name) : "region");
    } else {
      EXPECT_NE(result, 1);
      EXPECT_EQ(Text(file), "before") << "Cancel fills nothing";
      EXPECT_EQ(Text(name), "before");
    }
  }
}

}  // namespace
