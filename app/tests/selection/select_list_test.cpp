// The selected-objects list on the demo town with a real manager: sets in the streets
// and settlements, the cosmetic layer and a table set of the sights, shown in the work
// area through the windows manager. Rows and texts, what survives a rebuild, taps,
// double taps, deletion, and the tool's commands, bar and state.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/message.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/object_view.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/scroll_bar.h"
#include "platform/utf16.h"
#include "platform/window_messages.h"
#include "selection_fixture.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

namespace qrl::selectiontest {
namespace {

using qrl::testing::CRecordingReceiver;
using qrl::testing::TRecordedMessage;
using qrl::testing::TSelectionNotice;

// Null reads as an empty string, so a missing name can go straight in.
std::string U8(const char16_t* s) { return platform::ToUtf8(s ? s : u""); }

// Between the map window tool and the top: keeps the objects of the arrays that
// "RunMapper" and "MakeVisible" carry, which live only as long as the message.
class CArrayProbe : public gnx::CAnyUtility {
 public:
  std::vector<std::vector<gnx::CAnyObject*>> arrays;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if ((message->IsName(u"RunMapper") || message->IsName(u"MakeVisible"))) {
      // A null first parameter still adds an empty list, so the lists stay in step with the
      // messages and Objects(i) finds the i-th one.
      std::vector<gnx::CAnyObject*> objects;
      if (auto* array = reinterpret_cast<gnx::CAnyPtrArray*>(static_cast<intptr_t>(message->GetParam1())))
        for (uint32_t i = 0; i < array->GetCount(); ++i) objects.push_back(array->DoGetInstance(i));
      arrays.push_back(objects);
    }
    // Passed on to the owner, so the message still ends up in the top's log, where Sent and Last
    // find it.
    return gnx::CAnyUtility::DoMessage(message);
  }
};

class SelectListTest : public SelectionTest {
 public:
  void SetUp() override {
    SelectionTest::SetUp();
    // An ASSERT in the base SetUp returns only from that function, so its failure is asked for
    // here before its objects are used.
    if (HasFatalFailure()) return;
    m_Streets = Layer(demomap::kStreetLayer);
    m_Settlements = Layer(demomap::kSettlementLayer);
    m_Houses = Layer(demomap::kHouseLayer);
    m_Sights = Table(demomap::kSightTable);
    ASSERT_TRUE(m_Streets && m_Settlements && m_Houses && m_Sights);
    ASSERT_TRUE(m_Manager->Activate());
    m_Receiver = new CRecordingReceiver;
    m_Manager->GetSelNotify()->Append(m_Receiver.Get());
    m_Cosmetic = m_Manager->GetCosmeticLayer();
    ASSERT_TRUE(m_Cosmetic);
    // Spliced in after the activation, which gives the chain manager, map window tool, probe, top.
    // The map window tool goes on sending to its owner as before.
    m_Probe = new CArrayProbe;
    m_Probe->SetOwner(m_Top.Get());
    m_Map->SetOwner(m_Probe.Get());
  }
  void ReleaseObjects() override {
    // Order counts: the window is stopped while the manager and the windows manager still exist,
    // the map is given back to the top before the probe goes so that it is not left with a
    // released owner, and the base class comes last, since the steps before it use the fixture's
    // objects.
    StopList();
    for (gnx::CPtr<gnx::CSubtable>& items : m_Items) items.Remove();
    m_Items.clear();
    // Swapping with an empty vector frees the buffer at once; clear() would keep the capacity.
    if (m_Receiver) std::vector<TSelectionNotice>().swap(m_Receiver->notices);
    m_Receiver.Remove();
    m_Cosmetic = nullptr;
    if (m_Map) m_Map->SetOwner(m_Top.Get());
    m_Probe.Remove();
    SelectionTest::ReleaseObjects();
  }

  // The list stopped, then a new activated manager on an empty store with an empty
  // cosmetic layer, the receiver attached.
  void Fresh() {
    StopList();
    m_Manager.Remove();
    m_Manager = new CMarkRecordingManager;
    m_Manager->SetOwner(m_Map.Get());
    // Put in before Activate, so that the new manager loads this empty root and not the sets of
    // the case before. SetUp's activation has made the package, with its one object in slot 0.
    Package(CQueryUtility::kStorePackage)->GetObjects()->SetAt(0, new gnx::CAnyArray);
    ASSERT_TRUE(m_Manager->Activate());
    m_Manager->GetSelNotify()->Append(m_Receiver.Get());
    m_Cosmetic = m_Manager->GetCosmeticLayer();
    while (m_Cosmetic->GetCount() > 0) m_Cosmetic->DeleteRecord(0, true);
    Clear();
  }
  void StopList() {
    // Without a window there is nothing to stop, so this can be called twice or before Show.
    if (!m_Manager || !Wnd()->IsValidWindow()) return;
    int64_t result = 0;
    m_App->GetWindowsManager()->RunMessage(u"StopUtility", m_Top.Get(), &result, Whole(Tool()), 0, 1);
    // Plays what stopping left in the queue, so that the window is gone before the caller goes on.
    platform::PumpMessages();
  }
  CSelectListUtility* Tool() { return m_Manager->GetSelectList(); }
  gnx::CSelectListUtilityWnd* Wnd() { return Tool()->GetListWnd(); }
  gnx::CGridCtrl* Grid() { return Wnd()->GetGrid(); }

  void Select(gnx::CTable* table, std::initializer_list<uint32_t> positions, bool kind = CQueryUtility::kLayerSet) {
    gnx::CSubtable* items = Items(table, positions);
    m_Items.emplace_back(items);
    // Empty positions still make a set, one without records, which is how SelectUsual gets its
    // empty settlements.
    ASSERT_TRUE(m_Manager->AppendSelItems(table, items, false, true, 0, kind));
  }
  void SelectAll(gnx::CTable* table) {
    gnx::CFilter* filter = table->CreateFilter(false);
    filter->GetBitset().SetBits(true);
    filter->ResetIndex();
    gnx::CSubtable* items = table->CreateSubtable(filter, false);
    m_Items.emplace_back(items);
    ASSERT_TRUE(m_Manager->AppendSelItems(table, items, false, true, 0, CQueryUtility::kLayerSet));
  }
  // A point in the cosmetic layer, selected.
  void SelectCosmeticPoint() {
    m_Cosmetic->AppendRecord(new gnx::CGeoPoint(5, 5), true, false);
    ASSERT_TRUE(m_Manager->AppendItem(m_Cosmetic, m_Cosmetic->GetRecord(m_Cosmetic->GetCount() - 1), false, 0, false));
  }
  // The usual selection: a cosmetic point, streets 1, 3, 5, an empty set of the
  // settlements and sights 0 and 2 as a table set.
  void SelectUsual() {
    // Tests count on the rows this gives: 0 the cosmetic header and 1 its point, 2 the streets'
    // header and 3 to 5 the streets 1, 3 and 5, 6 the sights' header and 7 and 8 the sights 0 and
    // 2. The empty settlements set takes no row.
    SelectCosmeticPoint();
    Select(m_Streets, {1, 3, 5});
    Select(m_Settlements, {});
    Select(m_Sights, {0, 2}, CQueryUtility::kTableSet);
  }

  // The list run by the windows manager into the work area; the logs emptied.
  gnx::CSelectListUtilityWnd* Show() {
    int64_t result = 0;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
    EXPECT_TRUE(m_App->GetWindowsManager()->RunMessage(u"RunUtility", m_Top.Get(), &result, Whole(Tool())));
    Tick();
    Clear();
    return Wnd();
  }
  // The driven clock past the grid's fitting delay, and the queue played.
  static void Tick() {
    // The clock moves first, so a delay that runs out is due by the time the queue is played.
    platform::AdvanceClock(20);
    platform::PumpMessages();
  }
  void Clear() {
    // Only the logs go; scripted answers stay, which lets a test set one and then clear.
    if (m_Probe) m_Probe->arrays.clear();
    m_Map->log.clear();
    m_Top->log.clear();
    m_Receiver->notices.clear();
  }
  // The rows: "#" before a header, "*" after a marked row, "-" after a collapsed one.
  std::string Rows() {
    std::string s;
    for (int32_t r = 0; r < Grid()->GetRowCount(); ++r) {
      if (!s.empty()) s += "|";
      // A header is a row without a parent. The marks follow the text in a fixed order, so a
      // marked and collapsed streets header reads "#STREETS*-".
      if (Grid()->GetRowParent(r) < 0) s += "#";
      s += U8(Wnd()->GetRowText(r).GetBuffer());
      if (Grid()->IsRowSelected(r)) s += "*";
      if (Grid()->GetRowInfo(r)->m_Collapsed) s += "-";
    }
    return s;
  }
  // The row of a record of table (or the header row for a null record).
  int32_t RowOf(gnx::CAnyObject* object) {
    // Compares with what the window gives for the row, which for a header is the table itself:
    // after SelectUsual, m_Streets is at 2 and its record 3 at 4. No match gives -1.
    for (int32_t r = 0; r < Grid()->GetRowCount(); ++r)
      if (Wnd()->GetRowObject(r) == object) return r;
    return -1;
  }
  void Mark(std::initializer_list<int32_t> rows) {
    Grid()->UnselectAll(false, false);
    for (int32_t r : rows) Grid()->SelectRow(r, false, 1, false);
  }
  // The messages that reached the utility manager's stand-in, by name, in order.
  std::string Sent() {
    std::string s;
    for (const TRecordedMessage& m : m_Top->log) {
      // Questions to the top rather than actions, left out so that the expected texts name only
      // what was done.
      if (m.name == u"GetMapView" || m.name == u"GetActiveUtility" || m.name == u"GetCurrentObject") continue;
      s += (s.empty() ? "" : " ") + U8(m.name.c_str());
    }
    return s;
  }
  std::string Notices() {
    std::string s;
    for (const TSelectionNotice& n : m_Receiver->notices)
      s += (s.empty() ? "" : " ") + U8(n.name.c_str()) + ":" + U8(n.table ? n.table->GetName()->GetBuffer() : u"?");
    return s;
  }
  LRESULT Notify(UINT code, int32_t row, intptr_t lParam = 0) {
    // Builds the notification the grid would send to its parent, with the grid's own handle and
    // ID, and sends it to the window directly. SendMessageW returns after the handler is done, so
    // the results can be checked at once.
    gnx::GRID_NOTIFY nm;
    nm.hdr.hwndFrom = Grid()->GetHandle();
    nm.hdr.idFrom = static_cast<UINT_PTR>(gnx::CSelectListUtilityWnd::kGridID);
    nm.hdr.code = code;
    nm.iRow = row;
    nm.iColumn = 0;
    nm.lParam = lParam;
    return Wnd()->SendMessageW(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }
  // The command's state after its update: "-" not answered, else enabled 1/0.
  std::string State(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(Tool(), nullptr, id, nullptr));
    // Checked beforehand, so that "!" shows a check mark the update left standing: "0" means
    // disabled and unchecked, "1!" enabled and still checked.
    command->SetChecked(true);
    const bool answered = Tool()->OnUpdateCommand(command.Get());
    std::string state = !answered ? "-" : command->IsEnabled() ? "1" : "0";
    if (answered && command->IsChecked()) state += "!";
    command.Remove();
    return state;
  }
  bool Run(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(Tool(), nullptr, id, nullptr));
    const bool answered = Tool()->OnCommand(command.Get(), nullptr);
    command.Remove();
    return answered;
  }
  std::string ToolBar() {
    gnx::CAnyArray bars;
    Tool()->GetToolBars(&bars);
    std::string s;
    auto* bar = dynamic_cast<gnx::CCeUtilityToolBar*>(bars.DoGetInstance(0));
    // Without a bar the loop does not run and the text is empty; an entry that is no
    // CQuorlanCommand prints as -1.
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
      auto* command = dynamic_cast<CQuorlanCommand*>(bar->GetCommand(i));
      s += (s.empty() ? "" : " ") + std::to_string(command ? command->GetCommandId() : -1);
    }
    return s;
  }
  std::string Menu() {
    gnx::CArray<gnx::CAnyCommand> commands;
    Tool()->GetMenuCommands(&commands);
    std::string s;
    for (uint32_t i = 0; i < commands.GetCount(); ++i) {
      auto* command = dynamic_cast<CQuorlanCommand*>(commands.GetAt(i));
      s += (s.empty() ? "" : " ") + std::to_string(command ? command->GetCommandId() : -1);
    }
    return s;
  }
  // The objects of the i-th array message that passed the probe.
  std::vector<gnx::CAnyObject*> Objects(size_t i) {
    // Past the last recorded message the answer is a list with one null, which differs from an
    // empty list and from a list of real objects, so a message that was not sent cannot pass as
    // one with nothing in it.
    return i < m_Probe->arrays.size() ? m_Probe->arrays[i] : std::vector<gnx::CAnyObject*>{{nullptr}};
  }
  const TRecordedMessage* Last(const char16_t* name) {
    // Counts down to the newest match; i-- > 0 tests before it subtracts, so the unsigned index is
    // fine with an empty log. The pointer leads into the log and is good only until the log
    // changes.
    for (size_t i = m_Top->log.size(); i-- > 0;)
      if (m_Top->log[i].name == name) return &m_Top->log[i];
    return nullptr;
  }

  gnx::CLayer* m_Streets = nullptr;
  gnx::CLayer* m_Settlements = nullptr;
  gnx::CLayer* m_Houses = nullptr;
  gnx::CTable* m_Sights = nullptr;
  // Comes from the manager in use, so Fresh fetches it anew, while the tables above it stay the
  // same through a test.
  gnx::CLayer* m_Cosmetic = nullptr;
  gnx::CPtr<CRecordingReceiver> m_Receiver;
  gnx::CPtr<CArrayProbe> m_Probe;
  // Holds the item sets handed to the manager until ReleaseObjects lets them go.
  std::vector<gnx::CPtr<gnx::CSubtable>> m_Items;
};

TEST_F(SelectListTest, EachSetWithRecordsGivesAHeaderAndItsRecords) {
  SelectUsual();
  gnx::CLayerView* streetView = m_Manager->FindLayerView(m_Streets);
  ASSERT_TRUE(streetView);
  // The town names its views; this one is made nameless, as a map may leave them.
  streetView->SetAlias(gnx::CString(u""), -1);
  gnx::CString alias;
  streetView->GetAlias(alias, -1);
  Show();
  auto street = [&](uint32_t i) {
    gnx::CString text;
    m_Streets->GetRecord(i)->GetInscription(text);
    return U8(text.GetBuffer());
  };
  // The cosmetic layer (no view) by its name, string 101 of the program's module, or
  // "Unknown" without one; the streets by their table name (their view's alias is
  // empty), the empty settlement set without a row, the sights by their table name;
  // records without an inscription are "Unknown".
  ASSERT_EQ(alias.GetLength(), 0u);
  const std::string cosmetic =
      m_Cosmetic->GetName()->GetLength() ? U8(m_Cosmetic->GetName()->GetBuffer()) : std::string("Unknown");
  EXPECT_EQ(Rows(), "#" + cosmetic + "|Unknown|#STREETS|" + street(1) + "|" + street(3) + "|" + street(5) +
                        "|#SIGHTS|Unknown|Unknown");
  EXPECT_EQ(Wnd()->GetRowCount(), 9u);
  EXPECT_EQ(Wnd()->CountRows(), 9u);
  // An alias, once the view has one, names the layer.
  streetView->SetAlias(gnx::CString(u"Streets of the town"), -1);
  Grid()->Refresh(true, static_cast<gnx::CRect*>(nullptr));
  EXPECT_EQ(U8(Wnd()->GetRowText(2).GetBuffer()), "Streets of the town");
  // Header rows carry their key whole; records point back at their header.
  EXPECT_EQ(Grid()->GetRowParam(0), static_cast<void*>(m_Cosmetic));
  EXPECT_EQ(Grid()->GetRowParam(2), static_cast<void*>(m_Streets));
  EXPECT_EQ(Grid()->GetRowParam(6), static_cast<void*>(static_cast<gnx::CAnyObject*>(m_Sights)));
  EXPECT_EQ(Grid()->GetRowParent(4), 2);
  EXPECT_EQ(Wnd()->GetRowObject(4), m_Streets->GetRecord(3));
  EXPECT_EQ(Wnd()->GetRowObject(8), m_Sights->GetRecord(2));
  EXPECT_EQ(Wnd()->GetRowObject(9), nullptr);
  EXPECT_EQ(U8(Wnd()->GetRowText(9).GetBuffer()), "Unknown") << "no such row";
  // The settlements have no row, yet their set is found: the lookup goes by table and not by what
  // is shown.
  EXPECT_EQ(Wnd()->FindRowSet(m_Settlements), m_Manager->FindSet(m_Settlements));
  EXPECT_EQ(Wnd()->FindRowSet(nullptr), nullptr);

  // The layer icon goes to layer headers only; header cells draw on the bold,
  // underlined canvas, record cells keep theirs.
  auto image = [&](int32_t row) {
    // Calls the handler itself with a request for the bitmap only; its handled flag decides
    // whether iImage is read at all, so null means the row was left without an icon.
    gnx::GRID_NOTIFY nm;
    nm.iRow = row;
    nm.mask = gnx::GNF_BITMAP;
    LRESULT handled = 0;
    Wnd()->OnGridGetDispInfo(&nm.hdr, &handled);
    return handled ? reinterpret_cast<gnx::CBitmap*>(nm.iImage) : nullptr;
  };
  EXPECT_EQ(image(0), Wnd()->GetIcon());
  EXPECT_EQ(image(2), Wnd()->GetIcon());
  EXPECT_EQ(image(3), nullptr);
  EXPECT_EQ(image(6), nullptr) << "a table is no layer";
  EXPECT_NE(Wnd()->GetIcon()->GetHandle(), 0u);
  EXPECT_EQ(Wnd()->GetIcon()->GetWidth(), 24) << "the 192 dpi screen's icon";
  gnx::CCanvas cell;
  for (int32_t row : {2, 3}) {
    gnx::GRID_NOTIFY nm;
    nm.iRow = row;
    // The canvas travels in lParam both ways. For a header the handler puts another one there and
    // returns 1; for a record it leaves &cell in place and returns 0.
    nm.lParam = reinterpret_cast<intptr_t>(&cell);
    LRESULT result = 0;
    Wnd()->OnGridCellDraw(&nm.hdr, &result);
    auto* canvas = reinterpret_cast<gnx::CCanvas*>(nm.lParam);
    EXPECT_EQ(result, row == 2 ? 1 : 0) << row;
    EXPECT_EQ(canvas != &cell, row == 2) << row;
    if (row == 2) { EXPECT_TRUE(canvas->GetFont()->GetBold() && canvas->GetFont()->GetUnderlined()); }
  }
  // The windows manager's question for the window's tool.
  int64_t result = 0;
  ASSERT_TRUE(Wnd()->RunMessage(qrl::CWindowsManager::kOwnerToolCode, nullptr, &result));
  EXPECT_EQ(result, Whole(Tool()));
}

TEST_F(SelectListTest, ARebuildKeepsMarksAfterRemovalsCollapsedGroupsAndTheEndOfTheList) {
  using T = SelectListTest;
  // The step before runs on the shown list, change alters the selection and so rebuilds the list,
  // and expected is called last, so RowOf in it gives the rows after the rebuild.
  struct TCase {
    const char* name;
    std::function<void(T&)> before;  // on the shown list
    std::function<void(T&)> change;
    std::function<std::string(T&)> expected;
  };
  auto street = [](T& t, uint32_t i) { return t.m_Streets->GetRecord(i); };
  // In the removal case the marks first stand at 3, 5 and 6; with the street at row 4 gone they
  // must be at 3, 4 and 5, so marks follow their objects and not their row numbers. The collapsed
  // streets header stays at 2 and reads "2-".
  const TCase cases[] = {
      {"a removal keeps the other marks",
       [&](T& t) { t.Mark({t.RowOf(street(t, 1)), t.RowOf(street(t, 5)), t.RowOf(t.m_Sights)}); },
       [&](T& t) { t.m_Manager->RemoveItem(t.m_Streets, street(t, 3)); },
       [&](T& t) {
         return std::to_string(t.RowOf(street(t, 1))) + "* " + std::to_string(t.RowOf(street(t, 5))) + "* " +
                std::to_string(t.RowOf(t.m_Sights)) + "*";
       }},
      {"an addition clears the marks", [&](T& t) { t.Mark({t.RowOf(street(t, 1)), t.RowOf(t.m_Sights)}); },
       [&](T& t) { t.m_Manager->AppendItem(t.m_Streets, street(t, 2), false, 0, false); },
       [&](T&) { return std::string(); }},
      {"a collapsed group stays collapsed",
       [&](T& t) { t.Grid()->CollapseRow(t.RowOf(t.m_Streets)); },
       [&](T& t) { t.m_Manager->AppendItem(t.m_Sights, t.m_Sights->GetRecord(1), false, 0, true); },
       [&](T& t) { return std::to_string(t.RowOf(t.m_Streets)) + "-"; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SelectUsual();
    Show();
    c.before(*this);
    c.change(*this);
    std::string seen;
    for (int32_t r = 0; r < Grid()->GetRowCount(); ++r) {
      if (Grid()->IsRowSelected(r)) seen += (seen.empty() ? "" : " ") + std::to_string(r) + "*";
      if (Grid()->GetRowInfo(r)->m_Collapsed) seen += (seen.empty() ? "" : " ") + std::to_string(r) + "-";
    }
    EXPECT_EQ(seen, c.expected(*this)) << Rows();
    EXPECT_EQ(static_cast<uint32_t>(Grid()->GetRowCount()), Wnd()->CountRows());
  }
}

TEST_F(SelectListTest, AListAtItsEndStaysThereOtherwiseItKeepsItsPlace) {
  SelectAll(m_Houses);
  Show();
  const HWND grid = Grid()->GetHandle();
  auto info = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ::GetScrollInfo(grid, SB_VERT, &si);
    return si;
  };
  // There must be room to scroll, or the start and the end would be the same position and the
  // checks below would prove nothing.
  ASSERT_GT(info().nMax, info().nPos + static_cast<int>(info().nPage)) << "the houses need scrolling";
  Grid()->SendMessageW(WM_VSCROLL, SB_BOTTOM, 0);
  const SCROLLINFO end = info();
  ASSERT_GT(end.nPos, 0);
  // Four streets bring a header of their own, so the list grows by 5 rows and its end moves down.
  Select(m_Streets, {1, 2, 3, 4});
  EXPECT_GE(info().nPos + static_cast<int>(info().nPage), info().nMax) << "still at the end";
  EXPECT_GT(info().nPos, end.nPos) << "the end moved down";

  Grid()->SetScrollPos32(SB_VERT, 100, true);
  // Adds a row while the list stands away from its end; the position must stay at 100, neither
  // moved to the end nor reset to 0.
  m_Manager->AppendItem(m_Streets, m_Streets->GetRecord(6), false, 0, false);
  EXPECT_EQ(info().nPos, 100) << "the place kept";
}

TEST_F(SelectListTest, TapsMakeTheObjectCurrentAndDoubleTapsOpenTheMapOnARecord) {
  SelectUsual();
  Show();
  struct TCase {
    const char* name;
    std::function<int32_t(SelectListTest&)> row;
    const char* sent;
  } const cases[] = {
      {"a layer header", [](SelectListTest& t) { return t.RowOf(t.m_Streets); }, "SetCurrentObject"},
      {"a record", [](SelectListTest& t) { return t.RowOf(t.m_Streets->GetRecord(3)); },
       "MakeVisible SetCurrentObject"},
      {"a table header", [](SelectListTest& t) { return t.RowOf(t.m_Sights); }, "MakeVisible SetCurrentObject"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    const int32_t row = c.row(*this);
    Grid()->SelectRow(row, true, 1, true);
    EXPECT_EQ(Sent(), c.sent);
    const TRecordedMessage* current = Last(u"SetCurrentObject");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->sender, m_Manager.Get());
    EXPECT_EQ(current->p[0], Whole(Wnd()->GetRowObject(row)));
    // A layer header sends no "MakeVisible", so this part is for the other two cases. Clear has
    // emptied the probe, which makes list 0 the one just sent.
    if (const TRecordedMessage* visible = Last(u"MakeVisible")) {
      EXPECT_EQ(visible->sender, Wnd());
      EXPECT_EQ(Objects(0), std::vector<gnx::CAnyObject*>{Wnd()->GetRowObject(row)});
    }
  }

  // Double taps: a street (geometry, a layer view) twice "RunMapper", first with the
  // record, then with the streets' cached view over it; a sight (no geometry, no view)
  // once with itself; headers nothing.
  Clear();
  gnx::CAnyObject* park = m_Streets->GetRecord(3);
  Notify(static_cast<UINT>(-3), RowOf(park));
  ASSERT_EQ(Sent(), "RunMapper RunMapper");
  EXPECT_EQ(Objects(0), std::vector<gnx::CAnyObject*>{park});
  const std::vector<gnx::CAnyObject*> second = Objects(1);
  ASSERT_EQ(second.size(), 1u);
  auto* view = dynamic_cast<gnx::CCollectionView*>(second[0]);
  ASSERT_TRUE(view);
  // The view sent is the very one the manager keeps under the table's name, with its collection
  // holding just the tapped record.
  EXPECT_EQ(view, m_Manager->GetViews()->GetAt(*m_Streets->GetName()));
  ASSERT_EQ(view->GetCollection()->GetCount(), 1u);
  EXPECT_EQ(view->GetCollection()->DoGetInstance(0), park);
  for (const TRecordedMessage& m : m_Top->log) {
    EXPECT_EQ(m.sender, Wnd());
    EXPECT_EQ(m.p[1], 1);
    EXPECT_EQ(m.p[2], 1);
  }
  Clear();
  Notify(static_cast<UINT>(-3), RowOf(m_Sights->GetRecord(2)));
  ASSERT_EQ(Sent(), "RunMapper");
  EXPECT_EQ(Objects(0), std::vector<gnx::CAnyObject*>{m_Sights->GetRecord(2)});
  Clear();
  // The list type is spelled out because a CLayer* and a CTable* in one pair of braces give the
  // range-for no common type to deduce.
  for (gnx::CAnyObject* header : std::initializer_list<gnx::CAnyObject*>{m_Streets, m_Sights})
    Notify(static_cast<UINT>(-3), RowOf(header));
  EXPECT_EQ(Sent(), "");
}

TEST_F(SelectListTest, DeleteTakesTheMarkedRowsOutOfTheSelection) {
  using T = SelectListTest;
  // Tables go from the bottom of the list upwards, hence the sights before the streets in the
  // notices. Afterwards one row is marked, at the place of the first deleted one, or the last row
  // if the list has become too short: marks at 3, 5 and 8 leave 3, and the sights' header at 6
  // leaves 5, the last of rows 0 to 5.
  struct TCase {
    const char* name;
    std::function<std::vector<int32_t>(T&)> marks;
    bool byKey;  // the Delete key, else command 288
    const char* notices;
    const char* sets;
    int32_t marked;  // the row marked afterwards, -1 none
  } const cases[] = {
      {"a layer header: the whole set at once",
       [](T& t) { return std::vector<int32_t>{t.RowOf(t.m_Streets), t.RowOf(t.m_Streets->GetRecord(3))}; }, true,
       "RemoveSelItems:STREETS", "cosmetic:[0] STREETS:[] Settlments:[] SIGHTS:[0,2]", 2},
      {"records of two tables: one removal each",
       [](T& t) {
         return std::vector<int32_t>{t.RowOf(t.m_Streets->GetRecord(1)), t.RowOf(t.m_Streets->GetRecord(5)),
                                     t.RowOf(t.m_Sights->GetRecord(2))};
       },
       false, "RemoveSelItems:SIGHTS RemoveSelItems:STREETS",
       "cosmetic:[0] STREETS:[3] Settlments:[] SIGHTS:[0]", 3},
      {"a table set's header ends and takes its set",
       [](T& t) { return std::vector<int32_t>{t.RowOf(t.m_Sights)}; }, true, "RemoveSelItems:SIGHTS",
       "cosmetic:[0] STREETS:[1,3,5] Settlments:[] SIGHTS:[]", 5},
      {"nothing marked: nothing", [](T&) { return std::vector<int32_t>{}; }, true, "",
       "cosmetic:[0] STREETS:[1,3,5] Settlments:[] SIGHTS:[0,2]", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SelectUsual();
    Show();
    // The first case marks the header at 2 and its record at 4, yet only one removal may be
    // announced, since the header takes the whole set.
    const std::vector<int32_t> rows = c.marks(*this);
    Grid()->UnselectAll(false, false);
    for (int32_t r : rows) Grid()->SelectRow(r, false, 1, false);
    Clear();
    // Two ways into the same deletion: the key goes to the grid's window, the command to the tool.
    if (c.byKey)
      Grid()->SendMessageW(WM_KEYDOWN, gnx::CSelectListUtilityWnd::kDeleteKey, 0);
    else
      EXPECT_TRUE(Run(288));
    EXPECT_EQ(Notices(), c.notices);
    std::string sets = DescribeSets(m_Manager.Get());
    EXPECT_EQ(sets, c.sets);
    EXPECT_EQ(static_cast<uint32_t>(Grid()->GetRowCount()), Wnd()->CountRows());
    gnx::CVector<int32_t> marked;
    Grid()->GetSelectedRows(marked);
    ASSERT_EQ(marked.GetCount(), c.marked < 0 ? 0u : 1u) << Rows();
    if (c.marked >= 0) { EXPECT_EQ(marked[0], c.marked) << Rows(); }
  }
}

TEST_F(SelectListTest, DeletingTheLastRowsEmptiesTheListClearsTheCurrentObjectAndDropsTheSelectedButton) {
  Select(m_Streets, {1});
  Select(m_Sights, {0}, CQueryUtility::kTableSet);
  Show();
  // With objects selected the bar has 145 between 149 and 147; the same text after the deletion
  // lacks it.
  EXPECT_EQ(ToolBar(), "144 0 306 288 0 150 149 145 147 146");
  // Rows 0 and 2 are the two headers, each followed by one record, so both sets go whole.
  Mark({0, 2});
  Clear();
  EXPECT_TRUE(Run(288));
  EXPECT_EQ(Grid()->GetRowCount(), 0);
  EXPECT_EQ(Notices(), "RemoveSelItems:SIGHTS RemoveSelItems:STREETS");
  const TRecordedMessage* current = Last(u"SetCurrentObject");
  ASSERT_TRUE(current);
  EXPECT_EQ(current->sender, m_Manager.Get());
  EXPECT_EQ(current->p[0], 0);
  EXPECT_EQ(ToolBar(), "144 0 306 288 0 150 149 147 146") << "no selected objects, no button";
}

TEST_F(SelectListTest, TheToolsCommandsMenuStateAndCurrentSelection) {
  // The store holds the map view's entry from the manager's activation on: an entry,
  // selected or not, is what enables the tool.
  EXPECT_TRUE(Tool()->IsEnabled());
  EXPECT_EQ(ToolBar(), "144 0 306 288 0 150 149 147 146");
  EXPECT_EQ(Menu(), "352 353 0 304");
  gnx::CString text;
  ASSERT_TRUE(Tool()->GetSettingName(text));
  EXPECT_EQ(U8(text.GetBuffer()), "qrlslutility");
  EXPECT_EQ(U8(Tool()->GetHelpFile().GetBuffer()), "help\\quor430.htm");
  EXPECT_EQ(Tool()->GetStyle(), 0);
  EXPECT_EQ(State(qrl::kCmdDeleteMarked), "0") << "hidden";
  EXPECT_EQ(State(qrl::kCmdStartByGps), "-");

  SelectUsual();
  Show();
  EXPECT_TRUE(Tool()->IsActive());
  EXPECT_EQ(State(qrl::kCmdDeleteMarked), "0") << "nothing marked";
  Mark({3});
  EXPECT_EQ(State(qrl::kCmdDeleteMarked), "1");

  // 306 and "GetCurSel" by the current object.
  gnx::CAnyObject* park = m_Streets->GetRecord(3);
  // A table as the current object stands for its selected records, here streets 1, 3 and 5, and
  // "GetCurSel" gives 0; a record stands for itself, with 1 in the fourth parameter; without a
  // current object nothing is passed.
  struct TCase {
    gnx::CAnyObject* current;
    std::vector<gnx::CAnyObject*> objects;
    int64_t p4;
    int64_t curSel;
  } const cases[] = {
      {m_Streets, {m_Streets->GetRecord(1), park, m_Streets->GetRecord(5)}, 0, 0},
      {park, {park}, 1, Whole(park)},
      {nullptr, {}, 0, 0},
  };
  for (const TCase& c : cases) {
    int64_t result = 0;
    m_Top->script.Answer(u"GetCurrentObject", Whole(c.current));
    Clear();
    EXPECT_TRUE(Run(306));
    const TRecordedMessage* run = Last(u"RunMapper");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->sender, Tool());
    EXPECT_EQ(Objects(0), c.objects);
    // No current object means a null array and not an empty one; the probe records both as an
    // empty list, so the parameter itself is looked at.
    EXPECT_EQ(run->p[0] == 0, c.current == nullptr);
    EXPECT_EQ(run->p[1], m_Manager->IsSelectionChanged() ? 1 : 0);
    EXPECT_EQ(run->p[2], 0);
    EXPECT_EQ(run->p[3], c.p4);
    // Set back, so that a handler that leaves it alone cannot pass with an old value.
    result = 0;
    EXPECT_TRUE(Tool()->RunMessage(u"GetCurSel", nullptr, &result));
    EXPECT_EQ(result, c.curSel);
  }
  // Takes the answer back, so that the teardown does not meet a scripted current object.
  m_Top->script.Forget(u"GetCurrentObject");
}

TEST_F(SelectListTest, TheToolRunsAndStopsThroughTheUtilityManagerWithTheWindowsState) {
  Select(m_Streets, {1});
  int64_t result = 0;
  // The same start and stop as in Show and StopList, but through the utility manager; Tick lets
  // the grid fit itself before its rows are counted.
  ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(Tool())));
  Tick();
  EXPECT_TRUE(Wnd()->IsValidWindow() && Wnd()->IsVisible());
  EXPECT_EQ(Grid()->GetRowCount(), 2);
  ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"StopUtility", nullptr, &result, Whole(Tool()), 0, 1, 0));
  platform::PumpMessages();
  EXPECT_FALSE(Wnd()->IsValidWindow()) << "deactivated: the window goes";
  // The window saves nothing of its own, so the state file under the tool's name holds
  // nothing either.
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  Tool()->SaveState(stream.Get());
  EXPECT_EQ(stream->GetSize(), 0u);
  stream.Remove();
  // A file that does not exist reads as empty as well, so the check holds with or without one.
  std::ifstream in(SettingFile("qrlslutility.cnf"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "");
}

}  // namespace
}  // namespace qrl::selectiontest
