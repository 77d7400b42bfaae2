// Blocking the road graph on the demo town: the sections page of the routes tool (the
// items of a route with lengths and distances, a section blocked by its tick, one
// direction of a passage locked, the route recalculated around the block) and the
// graph editing tool (groups of blocked passages, the picked passages' blocking and
// priorities). What they write is read back by a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnxforms/ce_utility_tool_bar.h"
#include "gnxforms/grid_editors.h"
#include "gnxforms/grid_notify.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/sub_graph.h"
#include "platform/input.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/route_tool_world.h"
#include "qrl/testing/text.h"
#include "routes/graph_edit_utility.h"
#include "routes/graph_utilities.h"
#include "routes/route_utility.h"
#include "shell/container_app.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

using qrl::testing::Text;

// The two ends of the route in these tests. Calculate hands copies of them to the route tool by
// address.
const gnx::TPoint kSouth(-600, -600), kNorth(600, 600);

// What a notification left behind once the page had dealt with it. The raw result means different
// things by code: for GRIDN_BEGINEDIT a 1 refuses the edit and 0 lets it go on, while for
// GRIDN_CHECKCHANGED a 1 says the tick was taken.
struct TCell {
  LRESULT handled = 0;
  std::string text;
  // For a check cell 1 is ticked, 0 is clear and -1 means that the row has no check cell in that
  // column.
  int32_t state = 0;
};

// A grid notification sent to the page that owns the grid, as the grid sends it.
TCell Notify(gnx::CWindow& page, gnx::CGridCtrl& grid, UINT code, int32_t row, int32_t column, uint32_t mask = 0,
             const char16_t* text = nullptr, intptr_t param = 0) {
  // The structure can live on the stack because SendMessageW returns only after the page has
  // handled the message, so the answers are read from it below.
  gnx::GRID_NOTIFY nm;
  nm.hdr.hwndFrom = grid.GetHandle();
  nm.hdr.idFrom = static_cast<UINT_PTR>(grid.GetID());
  nm.hdr.code = code;
  nm.iRow = row;
  nm.iColumn = column;
  nm.mask = mask;
  // The field is not const although the caller's text is. The renaming tests pass string literals
  // here, so a handler must not write through this pointer.
  nm.pszText = const_cast<char16_t*>(text);
  nm.lParam = param;
  TCell cell;
  cell.handled = SendMessageW(page.GetHandle(), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  // Only a display query answers with text. For LVN_ENDLABELEDITW the same field carries the
  // caller's input, which is not copied back.
  if (nm.pszText && code == gnx::LVN_GETDISPINFOW) cell.text = platform::ToUtf8(nm.pszText);
  cell.state = nm.state;
  return cell;
}

// In a process of its own: the town's road graph read again, as "<filters | blocked
// edge positions | priority words of the edges asked for>"; the active filter starred,
// the null filter "-", a blocking set by its name and blocked count.
[[noreturn]] void ReadGraphAgain(std::vector<uint32_t> priorities) {
  // The report names the stage reached: "no kernel" until the connection stands, "no graph" until
  // the graph is found, then the real contents. A failed match in the parent therefore shows where
  // the reading stopped.
  std::string report = "no kernel";
  auto app = std::make_unique<gnx::CContainerApp>();
  gnx::CClient* client = nullptr;
  // The client is assigned inside the condition, so it stays null when the connection fails, and
  // the disconnect further down is skipped.
  if (app->ConnectKernel() && (client = gnx::CAnyObject::GetClient())) {
    gnx::CServer* server = client->GetServer();
    gnx::CClient::SetActiveDBProxy(server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)));
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    // From here on each lookup is tried only if the one before it gave something. A missing
    // package, view, layer or record ends in "no graph" rather than in a null access.
    gnx::CPackage* maps = map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    auto* view = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    gnx::CLayerView* layer = view ? view->FindLayer(demomap::kGraphLayer, 0, true, false) : nullptr;
    auto* graph = layer && layer->GetLayer() ? dynamic_cast<gnx::CGeoGraph*>(layer->GetLayer()->GetRecord(0)) : nullptr;
    report = "no graph";
    if (graph) {
      report.clear();
      gnx::CArray<gnx::CSubGraph>* filters = graph->GetFilters();
      for (uint32_t i = 0; i < filters->GetCount(); ++i) {
        gnx::CSubGraph* f = filters->GetAt(i);
        if (i) report += ' ';
        if (f == graph->GetLockFilter()) report += '*';
        // A filter counts the edges it leaves open, so the blocked ones are the graph's total less
        // that count. With 40 edges and a filter of 39, a set named A is reported as "A:1".
        report += f->IsNull()
                      ? std::string("-")
                      : Text(f->GetName()) + ":" + std::to_string(graph->GetEdges()->GetCount() - f->GetEdgeCount());
      }
      report += " |";
      gnx::CPtrArray<gnx::CGraphEdge> blocked;
      graph->GetLockEdges(blocked);
      // Blocked edges are reported by their position in the graph, because pointers mean nothing
      // in another process.
      for (uint32_t i = 0; i < blocked.GetCount(); ++i) report += " " + std::to_string(blocked.GetAt(i)->GetIndex());
      report += " |";
      for (uint32_t position : priorities) {
        gnx::CGraphEdge* edge = graph->GetEdges()->GetAt(position);
        // Level and flag are packed into one number, the level in the high byte. Level 3 with flag
        // 0 gives 768, and level 0 with flag 3 gives 3.
        report += " " + std::to_string(edge->GetPriority(true) << 8 | edge->GetPriority(false));
      }
    }
  }
  // The application is destroyed before its client is disconnected and deleted, the same order as
  // in the fixture's Disconnect.
  app.reset();
  if (client) {
    client->Disconnect();
    delete client;
  }
  // EXPECT_EXIT matches its pattern against stderr. The angle brackets give the patterns a fixed
  // start and end to hold on to, so extra items at the end cannot go unnoticed.
  std::fprintf(stderr, "<%s>\n", report.c_str());
  std::fflush(stderr);
  // Leaves at once with the code the tests expect, running no destructors or exit handlers. _Exit
  // need not flush streams, hence the explicit flush before it.
  std::_Exit(0);
}

// Adds the road graph and the two tools under test to the route tool's fixture. The helpers open a
// tool and drive it by direct calls and notifications. Disconnect closes everything, so that
// ReadGraphAgain can check what was stored.
class BlockingTest : public RouteToolTest {
 protected:
  void SetUp() override {
    RouteToolTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check
    // m_Route would be used although its setup failed.
    if (HasFatalFailure()) return;
    m_Graph = m_Route->GetGraph();
    ASSERT_NE(m_Graph, nullptr);
  }

  // A test that called Disconnect comes through Stop a second time here. The pointer checks in
  // Stop make that harmless as long as Remove leaves the pointers empty.
  void TearDown() override { Stop(); RouteToolTest::TearDown(); }

  // Every tool stopped and the kernel let go of, so that another process reads the folder.
  void Stop() {
    // Both tools have the route tool as their owner, so they are taken down before it. Within a
    // tool the order is deactivate, destroy the window, detach from the owner, then release.
    if (m_Routes) {
      m_Routes->Deactivate();
      m_Routes->GetRoutesWnd().DestroyWindow();
      m_Routes->SetOwner(nullptr);
      m_Routes.Remove();
    }
    if (m_Edit) {
      m_Edit->Deactivate();
      m_Edit->GetEditWnd().DestroyWindow();
      m_Edit->SetOwner(nullptr);
      m_Edit.Remove();
    }
    // Comes after the two tools above, which were still attached to it until their
    // SetOwner(nullptr).
    if (m_Route) {
      m_Route->Deactivate();
      m_Route.Remove();
    }
    // The reference to the graph is dropped before the world is torn down, so that the fixture
    // does not hold the graph beyond it.
    m_Graph = nullptr;
    m_World.reset();
  }
  // Must run before ReadGraphAgain is started. Routes, sections, edges and pages must not be used
  // after it, which is why the tests build their expected strings first.
  void Disconnect() {
    Stop();
    m_App.reset();
    m_Client->Disconnect();
    delete m_Client;
    // The fixture lives on until TearDown, so the deleted client must not stay reachable through
    // it.
    m_Client = nullptr;
    m_View = nullptr;
  }

  // Sets both ends by message and returns whatever route is current straight after the second one.
  // That can be null, so callers assert on the result.
  gnx::CRoute* Calculate() {
    gnx::TPoint start = kSouth, finish = kNorth;
    int64_t result = 0;
    // The message carries the address of a local, which is enough because the call is over before
    // the local goes out of scope.
    m_Route->RunMessage(u"SetStart", nullptr, &result, Whole(&start));
    m_Route->RunMessage(u"SetFinish", nullptr, &result, Whole(&finish));
    return m_Route->GetCurrentRoute();
  }

  // Passes a command straight to the route tool without a menu or tool bar, and returns whether
  // the tool took it. Command 411 is the recalculation.
  bool RouteCommand(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Route.Get(), nullptr, id, nullptr));
    const bool handled = m_Route->OnCommand(command.Get(), nullptr);
    command.Remove();
    return handled;
  }

  // The routes tool on its sections page, showing the current route.
  gnx::CRouteEdgesWnd& OpenSections() {
    m_Routes = new CRouteUtility;
    m_Routes->SetOwner(m_Route.Get());
    EXPECT_TRUE(m_Routes->Activate());
    gnx::CRect rect(0, 0, 240, 300);
    EXPECT_TRUE(m_Routes->GetRoutesWnd().Create(u"routes", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    // The sections page is tab 2. It is made active before its timer is run, so that the page is
    // filled as the one shown.
    m_Routes->GetRoutesWnd().GetTabs().SetActiveTab(2, true);
    gnx::CRouteEdgesWnd& page = m_Routes->GetRoutesWnd().GetSectionsPage();
    // The timer handler is called by hand, so the page does its delayed work now and the test need
    // not wait for a real tick.
    page.OnTimer(0);
    return page;
  }

  // The graph editing tool under the route tool, its window made and its timers run.
  CGraphEditUtility* OpenEditing(const std::vector<int32_t>& state = {}) {
    m_Edit = new CGraphEditUtility;
    m_Edit->SetOwner(m_Route.Get());
    m_Edit->SetEditGraph(m_Graph.Get());
    // The saved state is a run of 32-bit integers, the page and then a row, written here as
    // SaveState would write it. It is loaded before the window is made, because the window picks
    // its first tab from it.
    if (!state.empty()) {
      gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
      for (int32_t v : state) stream->WriteI32(v);
      stream->Seek(0);
      m_Edit->LoadState(stream.Get());
      stream.Remove();
    }
    EXPECT_TRUE(m_Edit->Activate());
    gnx::CRect rect(0, 0, 240, 300);
    EXPECT_TRUE(m_Edit->GetEditWnd().Create(u"edit", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Edit->GetEditWnd().OnTimer(0);
    m_Edit->GetEditWnd().GetLockedPage().OnTimer(0);
    // The passages page has a window only if passages were picked beforehand, so its timer is run
    // only then.
    if (m_Edit->GetEditWnd().GetPassagePage().IsValidWindow()) m_Edit->GetEditWnd().GetPassagePage().OnTimer(0);
    return m_Edit.Get();
  }

  // Finds the opposite direction of a road by its swapped end nodes. The search is linear, returns
  // the first match, and gives null for a one-way road.
  gnx::CGraphEdge* Reverse(gnx::CGraphEdge* edge) {
    gnx::CArray<gnx::CGraphEdge>* edges = m_Graph->GetEdges();
    for (uint32_t i = 0; i < edges->GetCount(); ++i)
      if (edges->GetAt(i)->GetNodeFrom() == edge->GetNodeTo() && edges->GetAt(i)->GetNodeTo() == edge->GetNodeFrom())
        return edges->GetAt(i);
    return nullptr;
  }

  // Gathers the edges a route runs over. Items that are not sections, such as the start and the
  // finish, fail the cast and are skipped, and a null route gives an empty set.
  std::set<gnx::CGraphEdge*> Passages(gnx::CRoute* route) {
    std::set<gnx::CGraphEdge*> out;
    for (int32_t i = 0; route && i < route->GetItemCount(); ++i)
      if (auto* section = dynamic_cast<gnx::CRouteEdge*>(route->GetItem(i)))
        if (gnx::CArray<gnx::CGraphEdge>* list = section->GetPassages())
          for (uint32_t k = 0; k < list->GetCount(); ++k) out.insert(list->GetAt(k));
    return out;
  }

  // Taken from the route tool in SetUp and let go in Stop.
  gnx::CPtr<gnx::CGeoGraph> m_Graph;
  // Empty until OpenSections makes the tool; most of the graph editing tests never fill it.
  gnx::CPtr<CRouteUtility> m_Routes;
  gnx::CPtr<CGraphEditUtility> m_Edit;
};

TEST_F(BlockingTest, TheSectionsPageListsTheRouteAndBlocksASectionUntilRecalculated) {
  gnx::CRoute* route = Calculate();
  ASSERT_NE(route, nullptr);
  gnx::CRouteEdgesWnd& page = OpenSections();
  gnx::CGridCtrl& sections = page.GetSectionsGrid();
  ASSERT_EQ(page.GetRoute(), route);
  const int32_t items = route->GetItemCount();
  // Five items also make sure that the middle row used below is a section: with 5 items it is row
  // 3, the third item, well clear of both ends.
  ASSERT_GE(items, 5) << "start, at least three sections, finish";
  EXPECT_EQ(sections.GetRowCount(), items + 1);

  // The start and the finish: "---" as length, no check cell, no tick; a section: its
  // length, unblocked, tickable. Distances end with one blank.
  for (int32_t row : {1, items}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Notify(page, sections, gnx::LVN_GETDISPINFOW, row, 2, gnx::GNF_TEXT).text, "---");
    EXPECT_EQ(Notify(page, sections, gnx::LVN_GETDISPINFOW, row, 1, gnx::GNF_CHECK).state, -1);
    EXPECT_EQ(Notify(page, sections, gnx::GRIDN_BEGINEDIT, row, 1).handled, 1);
  }
  // Row 0 is the header, so item i stands in row i + 1, and half the item count plus 1 lands on an
  // inner item.
  const int32_t middle = items / 2 + 1;
  auto* section = dynamic_cast<gnx::CRouteEdge*>(page.GetRowItem(middle));
  ASSERT_NE(section, nullptr);
  const TCell length = Notify(page, sections, gnx::LVN_GETDISPINFOW, middle, 2, gnx::GNF_TEXT);
  // The expected length is worked out from the section itself with the view's projection, so the
  // test does not depend on the town's actual measures.
  EXPECT_EQ(length.text,
            Text(gnx::CString::Format("%.0f", section->GetLengthInMeters(MapView0()->GetProjectionOrDefault()))));
  const std::string distance = Notify(page, sections, gnx::LVN_GETDISPINFOW, middle, 3, gnx::GNF_TEXT).text;
  ASSERT_GE(distance.size(), 2u);
  EXPECT_EQ(distance.back(), ' ');
  // Together with the check above this proves exactly one trailing blank, not merely at least one.
  EXPECT_NE(distance[distance.size() - 2], ' ');
  EXPECT_EQ(Notify(page, sections, gnx::LVN_GETDISPINFOW, middle, 1, gnx::GNF_CHECK).state, 0);
  EXPECT_EQ(Notify(page, sections, gnx::GRIDN_BEGINEDIT, middle, 1).handled, 0);
  EXPECT_FALSE(Notify(page, sections, gnx::LVN_GETDISPINFOW, middle, 0, gnx::GNF_TEXT).text.empty());
  // The last item is in row "items", so the row after it has nothing to show and the page leaves
  // the query unanswered.
  EXPECT_EQ(Notify(page, sections, gnx::LVN_GETDISPINFOW, items + 1, 0, gnx::GNF_TEXT).handled, 0);

  // Selecting the section lists its passages, lengths with two blanks after them.
  sections.SelectRow(middle, true, 0, true);
  gnx::CGridCtrl& passages = page.GetPassagesGrid();
  // Selecting a section fills this list with its passages, the two directions of a road as one
  // pair. The grid then has one row for each pair and the header.
  const uint32_t pairs = m_Route->GetRouteEdgePairs().GetCount();
  ASSERT_GT(pairs, 0u);
  EXPECT_EQ(passages.GetRowCount(), static_cast<int32_t>(pairs) + 1);
  const std::string metres = Notify(page, passages, gnx::LVN_GETDISPINFOW, 1, 1, gnx::GNF_TEXT).text;
  ASSERT_GE(metres.size(), 3u);
  EXPECT_EQ(metres.substr(metres.size() - 2), "  ");
  EXPECT_NE(metres[metres.size() - 3], ' ');

  // The tick blocks every passage of the section; the route stays until recalculated.
  const std::set<gnx::CGraphEdge*> blocked = [&] {
    // The edges are copied out now, because they are needed after the recalculation has replaced
    // the route this section belongs to.
    std::set<gnx::CGraphEdge*> out;
    for (uint32_t k = 0; k < section->GetPassages()->GetCount(); ++k) out.insert(section->GetPassages()->GetAt(k));
    return out;
  }();
  EXPECT_EQ(Notify(page, sections, gnx::GRIDN_CHECKCHANGED, middle, 1).handled, 1);
  for (gnx::CGraphEdge* edge : blocked) EXPECT_TRUE(m_Graph->IsLock(edge));
  EXPECT_TRUE(section->IsBlock(m_Graph.Get()));
  EXPECT_EQ(Notify(page, sections, gnx::LVN_GETDISPINFOW, middle, 1, gnx::GNF_CHECK).state, 1);
  // In the passages grid column 2 is the first direction of a pair and column 3 the second.
  EXPECT_EQ(Notify(page, passages, gnx::LVN_GETDISPINFOW, 1, 2, gnx::GNF_CHECK).state, 1);
  EXPECT_EQ(m_Route->GetCurrentRoute(), route);
  // The start's row changes nothing.
  EXPECT_EQ(Notify(page, sections, gnx::GRIDN_CHECKCHANGED, 1, 1).handled, 0);

  ASSERT_TRUE(RouteCommand(411));
  gnx::CRoute* around = m_Route->GetCurrentRoute();
  ASSERT_NE(around, nullptr);
  // A new route object is expected, not the old one changed in place. The old pointer is still
  // needed below to stand for a route that the page does not show.
  ASSERT_NE(around, route);
  for (gnx::CGraphEdge* edge : Passages(around)) EXPECT_EQ(blocked.count(edge), 0u) << "a blocked passage taken";

  // 1047 for a route the page does not show still empties its list.
  EXPECT_TRUE(page.HandleCommand(qrl::kCmdRouteCalculated, around));
  EXPECT_EQ(sections.GetRowCount(), around->GetItemCount() + 1);
  EXPECT_TRUE(page.HandleCommand(1047, route));
  EXPECT_EQ(sections.GetRowCount(), 1);
  EXPECT_EQ(page.GetRoute(), around);
  EXPECT_TRUE(page.HandleCommand(qrl::kCmdRouteDeleted, around));
  EXPECT_EQ(page.GetRoute(), nullptr);

  std::string expected;
  {
    std::vector<uint32_t> positions;
    for (gnx::CGraphEdge* edge : blocked) positions.push_back(edge->GetIndex());
    // The set is ordered by address, whereas the other process is expected to list the blocked
    // edges by rising position.
    std::sort(positions.begin(), positions.end());
    for (uint32_t p : positions) expected += " " + std::to_string(p);
  }
  Disconnect();
  // No priorities are asked for, so the report must end with the blocked list between two bars.
  // Blocked positions 4 and 7 would give "| 4 7 |>". The filters before the first bar are left
  // open.
  EXPECT_EXIT(ReadGraphAgain({}), ::testing::ExitedWithCode(0), "\\|" + expected + " \\|>");
}

TEST_F(BlockingTest, OneDirectionOfAPassageIsLockedAndAMissingOneHasNoCheckCell) {
  gnx::CRoute* route = Calculate();
  ASSERT_NE(route, nullptr);
  gnx::CRouteEdgesWnd& page = OpenSections();
  gnx::CGridCtrl& passages = page.GetPassagesGrid();
  // The first section with a two-way passage.
  int32_t row = 0, pairRow = 0;
  // Row 1 is the start and the last row the finish, so only the rows between them are tried. The
  // search stops at the first section that has a pair with both directions.
  for (int32_t r = 2; r < route->GetItemCount() && !row; ++r) {
    // The selection is what fills the pair list read next, so it has to be made anew for each row
    // tried.
    page.GetSectionsGrid().SelectRow(r, true, 0, true);
    CEdgePairList& pairs = m_Route->GetRouteEdgePairs();
    for (uint32_t i = 0; i < pairs.GetCount() && !row; ++i)
      if (pairs[i].First && pairs[i].Second) {
        row = r;
        pairRow = static_cast<int32_t>(i) + 1;
      }
  }
  ASSERT_GT(row, 0);
  // A copy, because the entry in the list loses its second direction further down while both edges
  // are still needed for comparison.
  const TEdgePair pair = m_Route->GetRouteEdgePairs()[static_cast<uint32_t>(pairRow - 1)];
  // Only the second direction is ticked. The checks below make sure that the block does not spread
  // to the opposite edge of the same road.
  EXPECT_EQ(Notify(page, passages, gnx::GRIDN_CHECKCHANGED, pairRow, 3).handled, 1);
  EXPECT_TRUE(m_Graph->IsLock(pair.Second.Get()));
  EXPECT_FALSE(m_Graph->IsLock(pair.First.Get()));
  EXPECT_EQ(Notify(page, passages, gnx::LVN_GETDISPINFOW, pairRow, 3, gnx::GNF_CHECK).state, 1);
  EXPECT_EQ(Notify(page, passages, gnx::LVN_GETDISPINFOW, pairRow, 2, gnx::GNF_CHECK).state, 0);
  EXPECT_EQ(Notify(page, passages, gnx::GRIDN_BEGINEDIT, pairRow, 3).handled, 0);
  // A section is blocked once any of its passages is.
  EXPECT_EQ(Notify(page, page.GetSectionsGrid(), gnx::LVN_GETDISPINFOW, row, 1, gnx::GNF_CHECK).state, 1);
  // Selecting the pair names it.
  passages.SelectRow(pairRow, true, 2, true);
  gnx::CString name;
  m_Route->GetPassageName(pair.First.Get(), name);
  EXPECT_EQ(Text(page.GetPassageName().GetValue()), Text(name));
  EXPECT_EQ(page.m_PassageRow, pairRow);

  // A one-way pair: no check cell for the missing direction, and a tick there is refused.
  m_Route->GetRouteEdgePairs()[static_cast<uint32_t>(pairRow - 1)].Second = nullptr;
  // Display, edit and tick must agree about the missing direction: no check cell, editing refused,
  // and the change not handled.
  EXPECT_EQ(Notify(page, passages, gnx::LVN_GETDISPINFOW, pairRow, 3, gnx::GNF_CHECK).state, -1);
  EXPECT_EQ(Notify(page, passages, gnx::GRIDN_BEGINEDIT, pairRow, 3).handled, 1);
  EXPECT_EQ(Notify(page, passages, gnx::GRIDN_CHECKCHANGED, pairRow, 3).handled, 0);
  // Row 0 is the header and belongs to no pair.
  EXPECT_EQ(Notify(page, passages, gnx::LVN_GETDISPINFOW, 0, 3, gnx::GNF_CHECK).handled, 0);

  // The rows come back after the page's state is read again.
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  // The page writes two 32-bit integers, the section's row first and then the passage's row. A
  // changed order would select the wrong rows on reading.
  page.SaveState(stream.Get());
  stream->Seek(0);
  int32_t saved[2] = {0, 0};
  ASSERT_TRUE(stream->ReadI32(saved[0]) && stream->ReadI32(saved[1]));
  EXPECT_EQ(saved[0], row);
  EXPECT_EQ(saved[1], pairRow);
  stream.Remove();
}


// The last message by that name past the route tool (the map tool keeps its own).
TRecordedMessage LastOf(const std::vector<TRecordedMessage>& a, const std::vector<TRecordedMessage>& b,
                        const char16_t* name) {
  // The first log is searched completely before the second, each from its newest entry backwards.
  // A match in the first therefore wins even if the second has a later one. Without a match an
  // empty record comes back, whose name fails the caller's comparison.
  for (const auto* log : {&a, &b})
    for (auto it = log->rbegin(); it != log->rend(); ++it)
      if (it->name == name) return *it;
  return {};
}

TEST_F(BlockingTest, MapAndDoubleTapShowTheFocusedGridsSelectionAndTheRowsComeBack) {
  gnx::CRoute* route = Calculate();
  ASSERT_NE(route, nullptr);
  gnx::CRouteEdgesWnd& page = OpenSections();
  gnx::CGridCtrl& sections = page.GetSectionsGrid();
  gnx::CGridCtrl& passages = page.GetPassagesGrid();
  // The section has to be selected first, since this is what gives the passages grid its rows.
  sections.SelectRow(3, true, 0, true);
  ASSERT_GT(passages.GetRowCount(), 1);
  passages.SelectRow(1, true, 2, true);
  const TEdgePair pair = m_Route->GetRouteEdgePairs()[0];

  // The focused grid decides: the selected route items, or each pair's representative edge.
  sections.SetFocus();
  gnx::CPtr<gnx::CAnyPtrArray> objects(new gnx::CAnyPtrArray);
  page.CollectSelectedObjects(*objects);
  ASSERT_EQ(objects->GetCount(), 1u);
  EXPECT_EQ(objects->DoGetInstance(0), page.GetRowItem(3));
  passages.SetFocus();
  // Cleared so that the count after it speaks for the passages grid alone.
  objects->Clear();
  page.CollectSelectedObjects(*objects);
  ASSERT_EQ(objects->GetCount(), 1u);
  EXPECT_EQ(objects->DoGetInstance(0), pair.Representative());
  objects.Remove();

  // "Map..." centres the map (p3 0), a double tap fits it (p3 1); both blink.
  m_World->map.log.clear();
  // Both logs are emptied so that LastOf cannot find a message left from calculating or selecting.
  m_World->manager.log.clear();
  EXPECT_TRUE(page.HandleCommand(qrl::kCmdShowOnMap));
  TRecordedMessage mapper = LastOf(m_World->map.log, m_World->manager.log, u"RunMapper");
  // The recorded parameters count from zero, so p[2] is the p3 that tells centring from fitting.
  EXPECT_EQ(mapper.p[1], 1);
  EXPECT_EQ(mapper.p[2], 0);
  EXPECT_EQ(LastOf(m_World->map.log, m_World->manager.log, u"Blink").name, u"Blink");
  EXPECT_EQ(Notify(page, passages, NM_DBLCLK, 1, 1).handled, 1);
  mapper = LastOf(m_World->map.log, m_World->manager.log, u"RunMapper");
  EXPECT_EQ(mapper.p[2], 1);

  // The remembered rows are selected again when the route comes back.
  EXPECT_EQ(page.m_SectionRow, 3);
  EXPECT_EQ(page.m_PassageRow, 1);
  // The command empties the list but must leave the remembered rows alone. Otherwise the selection
  // after it would have nothing to restore.
  EXPECT_TRUE(page.HandleCommand(1047, nullptr));
  EXPECT_EQ(sections.GetRowCount(), 1);
  EXPECT_TRUE(page.HandleCommand(qrl::kCmdRouteSelected, route));
  EXPECT_EQ(sections.GetRowCount(), route->GetItemCount() + 1);
  EXPECT_TRUE(sections.IsRowSelected(3));
  // The passage's row can come back only after the section's, because selecting the section fills
  // the passages grid.
  EXPECT_TRUE(passages.IsRowSelected(1));
  EXPECT_EQ(Notify(page, passages, gnx::GRIDN_BEGINEDIT, 0, 2).handled, 0) << "the header row is not answered";
}

// The graph editing tool over two picked two-way roads.
class GraphEditTest : public BlockingTest {
 protected:
  // Picks up to the given number of two-way roads, in the order of the graph's edges. If the graph
  // has too few that qualify, fewer are picked, which the callers notice by their row counts.
  void Pick(uint32_t roads) {
    gnx::CArray<gnx::CGraphEdge>* edges = m_Graph->GetEdges();
    std::set<gnx::CGraphEdge*> taken;
    for (uint32_t i = 0; i < edges->GetCount() && roads > 0; ++i) {
      gnx::CGraphEdge* edge = edges->GetAt(i);
      gnx::CGraphEdge* back = Reverse(edge);
      if (!back || taken.count(edge) || taken.count(back)) continue;
      // Roads that do not touch, so that each stays a pair of its own.
      bool touches = false;
      // Both directions of a taken road are in the set, so comparing start nodes covers both of
      // its ends. A road between nodes 5 and 8 is held as 5 to 8 and 8 to 5, which gives start
      // nodes 5 and 8.
      for (gnx::CGraphEdge* other : taken)
        touches = touches || other->GetNodeFrom() == edge->GetNodeFrom() || other->GetNodeFrom() == edge->GetNodeTo();
      if (touches) continue;
      taken.insert(edge);
      taken.insert(back);
      // One direction is enough here: the editing window is expected to show the road as a pair
      // with both.
      m_Route->AppendPassage(edge);
      --roads;
    }
  }

  gnx::CLockedEdgesWnd& Locked() { return m_Edit->GetEditWnd().GetLockedPage(); }
  // Hides the base fixture's Passages(route), so that one cannot be called by its plain name in
  // these tests.
  gnx::CEdgeWnd& Passages() { return m_Edit->GetEditWnd().GetPassagePage(); }
  // Turns a grid row into a list position, the header being row 0. The reference points into the
  // tool's own list, so tests that go on to change the selection take a copy.
  const TEdgePair& PickedPair(int32_t row) { return m_Route->GetEdgeWindowPairs()[static_cast<uint32_t>(row - 1)]; }

  // The page takes the command; the tool answers what the common handler answers.
  bool Command(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Edit.Get(), nullptr, id, nullptr));
    const bool handled = m_Edit->OnCommand(command.Get(), nullptr);
    command.Remove();
    return handled;
  }
  bool Enabled(int32_t id) {
    gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(m_Edit.Get(), nullptr, id, nullptr));
    // Starting from disabled means that an enabled result can only come from the tool's own
    // answer.
    command->SetEnabled(false);
    EXPECT_TRUE(m_Edit->OnUpdateCommand(command.Get())) << id;
    const bool enabled = command->IsEnabled();
    command.Remove();
    return enabled;
  }

  // The filters as the other process reports them; a set named by the graph "new".
  std::string Groups() {
    std::string out;
    gnx::CArray<gnx::CSubGraph>* filters = m_Graph->GetFilters();
    for (uint32_t i = 0; i < filters->GetCount(); ++i) {
      gnx::CSubGraph* f = filters->GetAt(i);
      if (i) out += ' ';
      if (f == m_Graph->GetLockFilter()) out += '*';
      const std::string name = Text(f->GetName());
      // Any other name is shown as "new", so the expected strings do not depend on the name the
      // graph gives a fresh set. A step that uses another name has to add it here.
      const bool ours = name == "A" || name == "B" || name == "A copy" || name == "B copy";
      out += f->IsNull() ? std::string("-")
                         : (ours ? name : "new") + ":" + std::to_string(m_Graph->GetEdges()->GetCount() - f->GetEdgeCount());
    }
    // The groups grid has a row per filter with the active one selected.
    gnx::CGridCtrl& grid = Locked().GetGroupsGrid();
    // Unlike the other grids this one has no header row, so row i is filter i and row 0 is the
    // null filter.
    EXPECT_EQ(grid.GetRowCount(), static_cast<int32_t>(filters->GetCount()));
    for (uint32_t i = 0; i < filters->GetCount(); ++i)
      EXPECT_EQ(grid.IsRowSelected(static_cast<int32_t>(i)), filters->GetAt(i) == m_Graph->GetLockFilter()) << i;
    return out;
  }
};

TEST_F(GraphEditTest, GroupsAreMadeCopiedRenamedDeletedAndActivated) {
  Pick(2);
  OpenEditing();
  ASSERT_EQ(m_Edit->GetEditWnd().GetTabs().GetTabCount(), 2);
  ASSERT_EQ(m_Route->GetEdgeWindowPairs().GetCount(), 2u);
  gnx::CGridCtrl& groups = Locked().GetGroupsGrid();
  // The row sent is always 0, yet the active group is the one renamed, as the expected strings
  // show. The null filter in row 0 keeps its "-".
  auto rename = [&](const char16_t* name) { Notify(Locked(), groups, gnx::LVN_ENDLABELEDITW, 0, 0, gnx::GNF_TEXT, name); };
  auto pick = [&](int32_t row) { groups.SelectRow(row, true, 2, true); };
  // In the picked passages grid columns 3 and 5 are the blocks of the two directions of a road,
  // here for the first road.
  auto tick = [&](int32_t column) { Notify(Passages(), Passages().GetGrid(), gnx::GRIDN_CHECKCHANGED, 1, column); };
  // One action and the filters expected after it, written as Groups writes them.
  struct Step {
    const char* what;
    std::function<void()> step;
    const char* groups;
  };
  // The steps build on each other, so an inserted or moved step changes the expectations after it.
  // A copy starts with the blocks of its source and then goes its own way: ticking column 5 takes
  // B to 2 while A stays at 1. Deleting the active group activates the next one, or the one before
  // it if the last was deleted. The null filter cannot be deleted.
  const Step steps[] = {
      {"at first", [] {}, "*-"},
      {"create", [&] { Command(qrl::kCmdNewGroup); }, "- *new:0"},
      {"rename", [&] { rename(u"A"); }, "- *A:0"},
      {"block one direction", [&] { tick(3); }, "- *A:1"},
      {"copy", [&] { Command(qrl::kCmdCopyGroup); }, "- A:1 *A copy:1"},
      {"same name", [&] { rename(u"A copy"); }, "- A:1 *A copy:1"},
      {"rename the copy", [&] { rename(u"B"); }, "- A:1 *B:1"},
      {"block the other direction", [&] { tick(5); }, "- A:1 *B:2"},
      {"activate by its row", [&] { pick(1); }, "- *A:1 B:2"},
      {"delete one inside", [&] { Command(qrl::kCmdDeleteGroup); }, "- *B:2"},
      {"copy again", [&] { Command(qrl::kCmdCopyGroup); }, "- B:2 *B copy:2"},
      {"delete the last", [&] { Command(qrl::kCmdDeleteGroup); }, "- *B:2"},
      {"no blockings", [&] { pick(0); }, "*- B:2"},
      {"delete the null filter", [&] { Command(qrl::kCmdDeleteGroup); }, "*- B:2"},
      {"copy the null filter", [&] { Command(qrl::kCmdCopyGroup); }, "- B:2 *new:0"},
      {"back to B", [&] { pick(1); }, "- *B:2 new:0"},
  };
  for (const Step& s : steps) {
    s.step();
    EXPECT_EQ(Groups(), s.groups) << s.what;
  }
  EXPECT_EQ(Text(gnx::CString(Notify(Locked(), groups, gnx::LVN_GETDISPINFOW, 0, 0, gnx::GNF_TEXT).text.c_str())),
            Text(LoadProgramString(qrl::kStrNoBlockings)));
  EXPECT_EQ(Notify(Locked(), groups, gnx::LVN_GETDISPINFOW, 1, 0, gnx::GNF_TEXT).text, "B");
  // Three filters are left, in rows 0 to 2, so row 3 is the first without an answer.
  EXPECT_EQ(Notify(Locked(), groups, gnx::LVN_GETDISPINFOW, 3, 0, gnx::GNF_TEXT).handled, 0);
  // Copy and delete follow the groups grid's focus row.
  EXPECT_TRUE(Enabled(qrl::kCmdCopyGroup) && Enabled(qrl::kCmdDeleteGroup) && Enabled(qrl::kCmdNewGroup));
  pick(0);
  EXPECT_FALSE(Enabled(qrl::kCmdCopyGroup) || Enabled(qrl::kCmdDeleteGroup));
  pick(1);

  // The locked page lists B's pair; its second box opens only the reverse direction.
  std::string blocked;
  {
  // The inner block ends the life of the copied pair before Disconnect, so that no reference to an
  // edge is held while the graph is let go.
  gnx::CGridCtrl& locked = Locked().GetPassagesGrid();
  // B blocks two edges, but they are the two directions of one road and so share one row below the
  // header.
  ASSERT_EQ(locked.GetRowCount(), 2);
  // Copied because ticking a box rebuilds the list this entry comes from.
  const TEdgePair shown = m_Route->GetLockedPairs()[0];
  EXPECT_EQ(Notify(Locked(), locked, gnx::LVN_GETDISPINFOW, 1, 3, gnx::GNF_CHECK).state, 1);
  EXPECT_EQ(Notify(Locked(), locked, gnx::LVN_GETDISPINFOW, 1, 4, gnx::GNF_CHECK).state, 1);
  EXPECT_EQ(Notify(Locked(), locked, gnx::LVN_GETDISPINFOW, 1, 2, gnx::GNF_TEXT).text.substr(0, 1) != " ", true);
  EXPECT_EQ(Notify(Locked(), locked, gnx::GRIDN_CHECKCHANGED, 1, 4).handled, 1);
  EXPECT_TRUE(m_Graph->IsLock(shown.First.Get()));
  EXPECT_FALSE(m_Graph->IsLock(shown.Second.Get()));
  EXPECT_EQ(Groups(), "- *B:1 new:0");
  // The list was built again: the pair shows its one blocked direction.
  ASSERT_EQ(m_Route->GetLockedPairs().GetCount(), 1u);
  EXPECT_EQ(Notify(Locked(), locked, gnx::LVN_GETDISPINFOW, 1, 4, gnx::GNF_CHECK).state, 0);
  EXPECT_EQ(Notify(Locked(), locked, gnx::GRIDN_CHECKCHANGED, 2, 4).handled, 0);
  // The position is read while the graph is still open, as it cannot be asked for after
  // Disconnect.
  blocked = std::to_string(shown.First->GetIndex());
  }
  Disconnect();
  // The name the graph gave the new group is matched by any run of characters without a bar. The
  // star in front of B is part of the report, marking the active filter, and is escaped for that
  // reason.
  EXPECT_EXIT(ReadGraphAgain({}), ::testing::ExitedWithCode(0), "<- \\*B:1 [^|]*:0 \\| " + blocked + " \\|>");
}

TEST_F(GraphEditTest, PickedPassagesGetLevelsFlagsBlocksAndLeaveTheSelection) {
  Pick(3);
  OpenEditing();
  m_Edit->GetEditWnd().GetTabs().SetActiveTab(1, true);
  ASSERT_EQ(m_Edit->GetEditWnd().GetActivePage(), 1);
  gnx::CEdgeWnd& page = Passages();
  gnx::CGridCtrl& grid = page.GetGrid();
  ASSERT_EQ(grid.GetRowCount(), 4);
  // Declared outside the inner block, because both are needed after the pairs have been released
  // and the kernel has been left.
  std::vector<uint32_t> positions;
  std::string words;
  {
  // Copies, since locking, unlocking and deleting can rebuild the list the pairs come from.
  const TEdgePair one = PickedPair(1), two = PickedPair(2), three = PickedPair(3);
  ASSERT_TRUE(one.First && one.Second && two.First && two.Second);

  // The level list offers "0" to "5"; the chosen one goes to both directions.
  gnx::CRect cell;
  grid.GetCellRect(1, 7, &cell);
  auto* combo = new gnx::CInPlaceComboBox(&grid, cell, 1, 7, gnx::CString(u"0"));
  ASSERT_EQ(combo->GetCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(combo->GetString(i)), std::to_string(i));
  combo->SetSelection(3);
  combo->OnCommitEdit();
  // Pending window messages are run before the priorities are read, so that a commit which arrives
  // by a posted message is included.
  platform::PumpMessages();
  // GetPriority(true) reads the level and GetPriority(false) the flag byte.
  EXPECT_EQ(one.First->GetPriority(true), 3);
  EXPECT_EQ(one.Second->GetPriority(true), 3);
  EXPECT_EQ(Notify(page, grid, gnx::LVN_GETDISPINFOW, 1, 7, gnx::GNF_TEXT).text, "3");
  // A typed text is no level.
  EXPECT_EQ(Notify(page, grid, gnx::LVN_ENDLABELEDITW, 1, 7, gnx::GNF_TEXT, u"9").handled, 0);
  EXPECT_EQ(Notify(page, grid, gnx::LVN_ENDLABELEDITW, 1, 7, gnx::GNF_TEXT, u"").handled, 0);
  EXPECT_EQ(one.First->GetPriority(true), 3);

  // The flag box inverts bit 0 of the low byte: 2 becomes 3 (and shows set for both).
  m_Graph->SetPriority(two.Second.Get(), 2, false);
  EXPECT_EQ(Notify(page, grid, gnx::LVN_GETDISPINFOW, 2, 6, gnx::GNF_CHECK).state, 1);
  EXPECT_EQ(Notify(page, grid, gnx::GRIDN_CHECKCHANGED, 2, 6).handled, 1);
  // Inverting bit 0 turns binary 10 into 11, so the other bit survives the tick. The level and the
  // first direction's flag in column 4 must not move.
  EXPECT_EQ(two.Second->GetPriority(false), 3);
  EXPECT_EQ(two.Second->GetPriority(true), 0);
  EXPECT_EQ(Notify(page, grid, gnx::LVN_GETDISPINFOW, 2, 4, gnx::GNF_CHECK).state, 0);

  // Lock and unlock the selected rows' every edge; each command enabled only with work to do.
  grid.SelectRow(1, true, 2, true);
  // The false in second place keeps row 1 selected, so the commands below work on both rows.
  grid.SelectRow(2, false, 2, true);
  // The current passage is a position in the list, so grid row 2 is passage 1.
  EXPECT_EQ(m_Route->GetCurrentPassage(), 1);
  EXPECT_TRUE(Enabled(qrl::kCmdLockPassages));
  EXPECT_TRUE(Enabled(qrl::kCmdUnlockPassages));  // the flag of row 2
  // Groups are handled on the other page, so their command is off while the passages page is
  // shown.
  EXPECT_FALSE(Enabled(qrl::kCmdNewGroup));
  Command(qrl::kCmdLockPassages);
  for (gnx::CGraphEdge* edge : {one.First.Get(), one.Second.Get(), two.First.Get(), two.Second.Get()})
    EXPECT_TRUE(m_Graph->IsLock(edge));
  // The third road was not selected and shows that the command keeps to the marked rows.
  EXPECT_FALSE(m_Graph->IsLock(three.First.Get()));
  EXPECT_FALSE(Enabled(qrl::kCmdLockPassages));
  Command(qrl::kCmdUnlockPassages);
  for (gnx::CGraphEdge* edge : {one.First.Get(), one.Second.Get(), two.First.Get(), two.Second.Get()})
    EXPECT_FALSE(m_Graph->IsLock(edge));
  Command(qrl::kCmdLockPassages);

  // Deleting the marked rows takes both directions of those roads out of the selection.
  grid.SelectRow(2, true, 2, true);
  EXPECT_TRUE(Enabled(qrl::kCmdDeleteMarked));
  const std::vector<gnx::CGraphEdge*> before = [&] {
    std::vector<gnx::CGraphEdge*> out;
    for (uint32_t i = 0; i < m_Route->GetSelectedPassages().GetCount(); ++i) out.push_back(m_Route->GetSelectedPassages().GetAt(i));
    return out;
  }();
  Command(qrl::kCmdDeleteMarked);
  std::vector<gnx::CGraphEdge*> expected;
  // The expectation keeps the old order, and comparing vectors checks that order as well as the
  // contents.
  for (gnx::CGraphEdge* edge : before)
    if (edge != two.First.Get() && edge != two.Second.Get()) expected.push_back(edge);
  std::vector<gnx::CGraphEdge*> after;
  for (uint32_t i = 0; i < m_Route->GetSelectedPassages().GetCount(); ++i) after.push_back(m_Route->GetSelectedPassages().GetAt(i));
  EXPECT_EQ(after, expected);
  EXPECT_EQ(grid.GetRowCount(), 3);

  // The second road is included although it was taken out of the selection: leaving the selection
  // must not undo the priorities stored for it.
  positions = {one.First->GetIndex(), one.Second->GetIndex(), two.Second->GetIndex()};
  // Level 3 is 3 << 8, or 768, to which the flag byte is added. The last word is a plain 3, level
  // 0 with flag 3.
  words = " " + std::to_string(3 << 8 | one.First->GetPriority(false)) + " " +
          std::to_string(3 << 8 | one.Second->GetPriority(false)) + " 3";
  }
  Disconnect();
  EXPECT_EXIT(ReadGraphAgain(positions), ::testing::ExitedWithCode(0), "\\|" + words + ">");
}

TEST_F(GraphEditTest, WithoutPickedPassagesOnlyTheLockedTabExistsAndASavedPageBeyondItIsZero) {
  // The number of roads picked, the page number in the saved state, and the number of tabs and the
  // page expected from them.
  struct Case {
    uint32_t roads;
    int32_t saved, tabs, shown;
  };
  // Page 1 is kept when a road is picked and falls back to 0 when the passages tab is absent.
  // Pages 7 and -3 lie outside the two tabs and fall back to 0 as well.
  for (const Case c : {Case{0, 1, 1, 0}, Case{1, 1, 2, 1}, Case{1, 7, 2, 0}, Case{1, -3, 2, 0}}) {
    SCOPED_TRACE(std::to_string(c.roads) + " roads, page " + std::to_string(c.saved));
    // The selection belongs to the route tool, which lives through all the cases, so the road of
    // the case before has to be taken out first.
    m_Route->GetSelectedPassages().Clear();
    Pick(c.roads);
    OpenEditing({c.saved, 4});
    gnx::CGraphEditUtilityWnd& wnd = m_Edit->GetEditWnd();
    EXPECT_EQ(wnd.GetTabs().GetTabCount(), c.tabs);
    EXPECT_EQ(wnd.GetTabs().GetActiveTabIndex(), c.shown);
    EXPECT_EQ(wnd.GetActivePage(), c.shown);
    // The tool bar holds the commands of the page shown; the menu the program's own.
    m_Edit->CreateCommands();
    std::vector<int32_t> bar;
    gnx::CArray<gnx::CAnyCommand> menu;
    m_Edit->GetMenuCommands(&menu);
    std::vector<int32_t> items;
    for (uint32_t i = 0; i < menu.GetCount(); ++i)
      items.push_back(dynamic_cast<CQuorlanCommand*>(menu.GetAt(i))->GetCommandId());
    EXPECT_EQ(items, (std::vector<int32_t>{352, 353, 0, 304}));
    gnx::CAnyArray bars;
    ASSERT_TRUE(m_Edit->GetToolBars(&bars));
    auto* strip = dynamic_cast<gnx::CCeUtilityToolBar*>(bars.DoGetInstance(0));
    ASSERT_NE(strip, nullptr);
    for (int i = 0; i < strip->GetCount(); ++i)
      bar.push_back(static_cast<CQuorlanCommand*>(strip->GetCommand(i))->GetCommandId());
    // The command numbers have been copied by now, so the bars can be let go before the tool that
    // made them is closed.
    bars.Clear();
    // Only this middle part depends on the page shown; the commands before and after it are the
    // same for both pages.
    const std::vector<int32_t> own =
        c.shown == 0 ? std::vector<int32_t>{414, 415, 416} : std::vector<int32_t>{288, 417, 418};
    // Appended one by one: GCC 12 takes the range inserts for an overflow.
    std::vector<int32_t> expected = {144, 0, 306, 0};
    for (int32_t id : own) expected.push_back(id);
    for (int32_t id : {0, 149, 145, 147, 146}) expected.push_back(id);
    EXPECT_EQ(bar, expected);
    gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
    m_Edit->SaveState(stream.Get());
    // Two 32-bit integers, the page and the row. The page written is the one really shown, so a
    // saved 7 comes back as 0, while the row 4 passes through unchanged.
    EXPECT_EQ(stream->GetSize(), 8u);
    stream->Seek(0);
    int32_t page = -1, row = 0;
    ASSERT_TRUE(stream->ReadI32(page) && stream->ReadI32(row));
    EXPECT_EQ(page, c.shown);
    EXPECT_EQ(row, 4);
    stream.Remove();
    // The same order as in Stop. The tool has to be gone before the next case opens another one
    // under the same route tool.
    m_Edit->Deactivate();
    m_Edit->GetEditWnd().DestroyWindow();
    m_Edit->SetOwner(nullptr);
    m_Edit.Remove();
  }
}

}  // namespace
}  // namespace qrl::testing
