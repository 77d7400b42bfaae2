// The map legend, run by the map window tool over the demo town on the headless screen:
// the layers it lists per group against the town's styles and objects, its rows and
// their texts, and the samples' pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxforms/grid_notify.h"
#include "gnx/message_param.h"
#include "gnxgraphics/pen.h"
#include "gnxforms/ce_utility_tool_bar.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnx/message.h"
#include "gnxgraphics/scaler.h"
#include "mapview/legend.h"
#include "mapview/map_util.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/testing/window_recorder.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "shell/map_databases.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/utility_manager.h"
#include "shell/windows_manager.h"

namespace shelltest {
namespace {

using gnx::Whole;

std::u16string LayerName(gnx::CLayerView* view) {
  gnx::CLayer* layer = view ? view->GetLayer() : nullptr;
  return layer && layer->GetName() ? std::u16string(layer->GetName()->GetBuffer()) : u"";
}

class LegendTest : public qrl::testing::TownAppTest {
 protected:
  void SetUp() override {
    qrl::testing::TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    m_Map = new qrl::CMapUtil;
    m_Map->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_Map->RunMessage(u"SetMapView", nullptr, &result, Whole(m_View)));
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Map)));
    platform::PumpMessages();
    ASSERT_TRUE(m_Map->GetMapWnd()->IsValidWindow());
  }

  void TearDown() override {
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    qrl::testing::TownAppTest::TearDown();
  }

  // Command 545 of the map window tool; the legend it shows.
  qrl::CQuorlanMapLegendUtility* Open() {
    qrl::CQuorlanCommand legend(m_Map, nullptr, qrl::CMapUtil::kLegend, nullptr);
    m_Map->OnCommand(&legend, nullptr);
    platform::PumpMessages();
    auto* tool = dynamic_cast<qrl::CQuorlanMapLegendUtility*>(m_App->GetWindowsManager()->GetCurrentUtility());
    if (tool) UpdateWindow(tool->GetLegendWnd()->GetHandle());
    return tool;
  }
  void Close(qrl::CQuorlanMapLegendUtility* tool) {
    int64_t result = 0;
    m_App->GetUtilityManager()->RunMessage(u"StopUtility", nullptr, &result, Whole(tool));
    platform::PumpMessages();
  }
  // The layer names of each group.
  static std::vector<std::vector<std::u16string>> Listed(gnx::CQuorlanMapLegendUtilityWnd* wnd) {
    std::vector<std::vector<std::u16string>> groups(gnx::CQuorlanMapLegendUtilityWnd::kGroups);
    for (int g = 0; g < gnx::CQuorlanMapLegendUtilityWnd::kGroups; ++g)
      for (uint32_t i = 0; i < wnd->m_Groups[g].GetCount(); ++i) groups[g].push_back(LayerName(wnd->m_Groups[g].GetAt(i)));
    return groups;
  }
  void Show(const gnx::TLongRect& box) {
    int64_t result = 0;
    gnx::TLongRect r = box;
    m_Map->RunMessage(u"SetVisibleRect", nullptr, &result, Whole(&r));
    platform::PumpMessages();
  }

  qrl::CMapUtil* m_Map = nullptr;
};

using Names = std::vector<std::u16string>;

gnx::CLayerView* FindView(gnx::CMapView* map, const char16_t* layer) {
  gnx::CMapView::TLayerIterator it;
  while (gnx::CLayerView* view = map->GetNextLayer(it))
    if (LayerName(view) == layer) return view;
  return nullptr;
}

TEST_F(LegendTest, ListsTheLayersWithAnObjectOnScreenUnderEachKindTheyDraw) {
  qrl::CQuorlanMapLegendUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CQuorlanMapLegendUtilityWnd* wnd = tool->GetLegendWnd();
  // The whole town: the districts' areas; roads, streets and the sample track's line;
  // the houses, the settlements' kinds, the sample waypoints and the track's vertices
  // as points, each with its inscription (the streets' too). The road graph, hidden
  // and without a style, is not listed.
  const std::vector<Names> whole{{u"DISTRICTS"},
                                 {u"ROADS", u"STREETS", u"TRACKS"},
                                 {u"ADDRESS", u"Settlments", u"admincenter", u"WAYPOINTS", u"TRACKS"},
                                 {u"STREETS", u"ADDRESS", u"Settlments", u"admincenter", u"WAYPOINTS"}};
  EXPECT_EQ(Listed(wnd), whole);
  EXPECT_EQ(wnd->m_Samples.GetCount(), whole[3].size());
  // A heading per group, 5 pixels taller than the rows, with its text.
  const int32_t headings[] = {0, 2, 6, 12};
  EXPECT_EQ(wnd->GetRowCount(), 18);
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(wnd->m_HeaderRows[g], headings[g]);
    EXPECT_EQ(wnd->GetRowHeight(headings[g]), wnd->GetRowHeight(1) + 5) << g;
    EXPECT_EQ(std::u16string(wnd->GetCellText(headings[g], 1)), qrl::LoadProgramString(185 + g).GetBuffer());
  }
  EXPECT_EQ(std::u16string(wnd->GetCellText(9, 1)), u"Cities") << "a row: its layer view's alias";
  EXPECT_EQ(std::u16string(wnd->GetCellText(0, 0)), u"") << "no text in the sample column";
  Close(tool);

  // Objects only off-screen: nothing listed, no rows.
  Show(gnx::TLongRect(20000, 20000, 20400, 20300));
  tool = Open();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(Listed(tool->GetLegendWnd()), std::vector<Names>(4));
  EXPECT_EQ(tool->GetLegendWnd()->GetRowCount(), 0);
  Close(tool);
}

TEST_F(LegendTest, AHiddenViewIsListedOnlyWithItsAutomaticLabels) {
  // The road graph given a line style: hidden, but labelled automatically.
  gnx::CLayerView* graph = FindView(m_View, demomap::kGraphLayer);
  gnx::CLayerView* roads = FindView(m_View, demomap::kRoadLayer);
  ASSERT_TRUE(graph && roads);
  ASSERT_FALSE(graph->IsVisible());
  ASSERT_TRUE(graph->IsAutoSign());
  gnx::CLineTool* line = graph->GetTools()->GetLineTool();
  line->GetPen()->Create(gnx::CPen::kSolid, 0, 2, 0x808080);
  line->SetMinScale(0, graph->GetTools());
  line->SetMaxScale(demomap::kWholeRange, graph->GetTools());
  // The roads hidden, without automatic labels.
  roads->SetVisible(false);
  qrl::CQuorlanMapLegendUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(Listed(tool->GetLegendWnd())[1], (Names{u"STREETS", u"GRAPH", u"TRACKS"}));
  Close(tool);
  roads->SetVisible(true);
}

TEST_F(LegendTest, RowsMapToGroupsAndResetUndoesTheHeadings) {
  qrl::CQuorlanMapLegendUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CQuorlanMapLegendUtilityWnd* wnd = tool->GetLegendWnd();
  const int32_t row = wnd->GetRowHeight(1);
  wnd->Reset();
  EXPECT_EQ(wnd->GetRowCount(), 0);
  for (int g = 0; g < 4; ++g) EXPECT_EQ(wnd->m_HeaderRows[g], -1);
  EXPECT_EQ(wnd->m_Samples.GetCount(), 0u);

  // Group sizes 2, 0, 1, 3.
  std::vector<gnx::CLayerView*> views;
  gnx::CMapView::TLayerIterator it;
  while (gnx::CLayerView* view = m_View->GetNextLayer(it)) views.push_back(view);
  ASSERT_GE(views.size(), 6u);
  wnd->m_Groups[0].Append(views[0]);
  wnd->m_Groups[0].Append(views[1]);
  wnd->m_Groups[2].Append(views[2]);
  for (int i = 3; i < 6; ++i) wnd->m_Groups[3].Append(views[i]);
  wnd->BuildRows();
  EXPECT_EQ(wnd->GetRowCount(), 9);
  const int32_t headings[] = {0, -1, 3, 5};
  for (int g = 0; g < 4; ++g) EXPECT_EQ(wnd->m_HeaderRows[g], headings[g]);
  struct TCase {
    int32_t row;
    gnx::CLayerView* view;
    int32_t kind;
  } const cases[] = {
      {1, views[0], 0}, {2, views[1], 0}, {4, views[2], 2}, {6, views[3], 3},
      {7, views[4], 3}, {8, views[5], 3}, {9, nullptr, -1}, {0, nullptr, 0},
  };
  for (const TCase& c : cases) {
    int32_t kind = -1;
    EXPECT_EQ(wnd->RowToLayer(c.row, kind), c.view) << c.row;
    if (c.view) {
      EXPECT_EQ(kind, c.kind) << c.row;
    }
  }
  EXPECT_EQ(wnd->GetRowHeight(3), row + 5);
  wnd->Reset();
  wnd->SetRowCount(4);
  EXPECT_EQ(wnd->GetRowHeight(3), row) << "the heading's extra height is gone";
  Close(tool);
}

TEST_F(LegendTest, SamplesDrawTheStylesInTheirColumn) {
  qrl::CQuorlanMapLegendUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CQuorlanMapLegendUtilityWnd* wnd = tool->GetLegendWnd();
  const HWND hwnd = wnd->GetHandle();
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  platform::PumpMessages();
  const HDC dc = GetDC(hwnd);
  auto count = [&](uint32_t colour, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == colour;
    return n;
  };
  gnx::CRect area, street;
  ASSERT_TRUE(wnd->GetCellRect(1, 0, &area));
  ASSERT_TRUE(wnd->GetCellRect(4, 0, &street));
  // The area sample: the district's fill inside the cell less 4 and 2 pixels, none in
  // the margin.
  EXPECT_GT(count(demomap::kDistrictFill, area.GetMinX() + 6, area.GetMaxX() - 6, area.GetMinY() + 4,
                  area.GetMaxY() - 4),
            0);
  EXPECT_EQ(count(demomap::kDistrictFill, area.GetMinX(), area.GetMinX() + 3, area.GetMinY(), area.GetMaxY()), 0);
  // The street's 6-pixel pen is drawn 4 pixels wide: as thick as a reference line of
  // width 4 on this screen, thinner than one of width 6.
  auto thickness = [](int32_t width) {
    gnx::CCanvas canvas;
    canvas.CreateMemoryCanvas();
    gnx::CPtr<gnx::CBitmap> image(new gnx::CBitmap);
    image->CreateCompatible(40, 40, nullptr);
    canvas.AssignBitmap(image.Get());
    canvas.SetPretranslation(false);
    canvas.FillRect(0, 0, 40, 40);
    canvas.GetPen()->Create(gnx::CPen::kSolid, 0, width, 0x0000FF);
    canvas.Line(0, 20, 40, 20);
    int n = 0;
    for (int y = 0; y < 40; ++y) n += (static_cast<uint32_t>(canvas.GetPixel(20, y)) & 0xFFFFFF) == 0x0000FF;
    canvas.AssignBitmap(nullptr);
    return n;
  };
  const int mx = (street.GetMinX() + street.GetMaxX()) / 2;
  const int drawn = count(demomap::kStreetPen, mx, mx + 1, street.GetMinY(), street.GetMaxY());
  EXPECT_EQ(drawn, thickness(4));
  EXPECT_LT(drawn, thickness(6));
  ReleaseDC(hwnd, dc);

  // The inscription samples: a house's number; a settlement's name, which is wider than
  // the sample column here, falls back.
  gnx::CString text;
  gnx::CLayerView* houses = FindView(m_View, demomap::kHouseLayer);
  ASSERT_NE(houses, nullptr);
  wnd->SampleText(houses, text);
  ASSERT_FALSE(text.IsEmpty());
  EXPECT_TRUE(text.GetBuffer()[0] >= u'0' && text.GetBuffer()[0] <= u'9') << platform::ToUtf8(text.GetBuffer());
  // Every sample fits its column, or is the fallback.
  for (uint32_t i = 0; i < wnd->m_Groups[3].GetCount(); ++i) {
    gnx::CString sample;
    wnd->SampleText(wnd->m_Groups[3].GetAt(i), sample);
    const bool fallback = std::u16string(sample.GetBuffer()) == u"ABCabc";
    if (!fallback) {
      EXPECT_LE(wnd->GetCanvas()->GetTextWidth(&sample), wnd->GetColumnWidth(0));
    }
  }
  // A layer view not listed under inscriptions leaves the text as it was.
  gnx::CString untouched(u"kept");
  wnd->SampleText(FindView(m_View, demomap::kDistrictLayer), untouched);
  EXPECT_EQ(std::u16string(untouched.GetBuffer()), u"kept");
  Close(tool);
}

TEST_F(LegendTest, AnInscriptionSampleIsMeasuredInTheFontItIsDrawnIn) {
  qrl::CQuorlanMapLegendUtility* tool = Open();
  ASSERT_NE(tool, nullptr);
  gnx::CQuorlanMapLegendUtilityWnd* wnd = tool->GetLegendWnd();
  // A cell canvas whose font is far taller than the window's: the layer's style keeps
  // that height, so a sample that fits in the window's font does not fit there.
  gnx::CCanvas canvas;
  canvas.CreateMemoryCanvas();
  gnx::CPtr<gnx::CBitmap> image(new gnx::CBitmap);
  image->CreateCompatible(400, 100, nullptr);
  canvas.AssignBitmap(image.Get());
  canvas.GetFont()->SetHeight(60);
  int fitInTheWindowsFont = 0;
  for (int32_t row = 0; row < wnd->GetRowCount(); ++row) {
    int32_t kind = -1;
    gnx::CLayerView* view = wnd->RowToLayer(row, kind);
    if (!view || kind != 3) continue;
    SCOPED_TRACE(row);
    gnx::CString plain;
    wnd->SampleText(view, plain);
    fitInTheWindowsFont += std::u16string(plain.GetBuffer()) != u"ABCabc";
    gnx::CRect cell(0, 0, wnd->GetColumnWidth(0), 80);
    gnx::GRID_NOTIFY nm;
    nm.iRow = row;
    nm.iColumn = 0;
    nm.lParam = reinterpret_cast<intptr_t>(&canvas);
    nm.lParam2 = reinterpret_cast<intptr_t>(&cell);
    LRESULT result = 0;
    wnd->OnDrawCell(&nm.hdr, &result);
    EXPECT_EQ(result, 1);
    const std::u16string drawn(wnd->m_Text.GetBuffer());
    if (drawn != u"ABCabc") {
      EXPECT_LE(canvas.GetTextWidth(&wnd->m_Text), cell.GetMaxX() - cell.GetMinX() - 4) << platform::ToUtf8(drawn.c_str());
    }
  }
  EXPECT_GT(fitInTheWindowsFont, 0) << "no sample shows the difference";
  canvas.AssignBitmap(nullptr);
  Close(tool);
}

TEST_F(LegendTest, AnOwnerWithoutAMapListsNothing) {
  gnx::CPtr<qrl::testing::CRecordingOwner> owner(new qrl::testing::CRecordingOwner);
  gnx::CPtr<qrl::CQuorlanMapLegendUtility> tool(new qrl::CQuorlanMapLegendUtility);
  tool->SetOwner(owner.Get());
  gnx::CRect rect(0, 0, 200, 150);
  gnx::CQuorlanMapLegendUtilityWnd* wnd = tool->GetLegendWnd();
  ASSERT_TRUE(wnd->Create(u"legend", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  EXPECT_EQ(owner->Count(u"GetCanvas"), 1);
  EXPECT_EQ(owner->Count(u"GetMapView"), 1);
  EXPECT_EQ(wnd->GetRowCount(), 0);
  EXPECT_EQ(wnd->GetColumnCount(), 2);
  // The grid's set-up: the sample column by the screen's resolution, names at the left
  // and top, the small memory font.
  const HDC screen = GetDC(0);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(0, screen);
  EXPECT_EQ(wnd->GetColumnWidth(0), (55 * dpi + 48) / 96);
  EXPECT_EQ(wnd->GetColumnAlignment(1), 9);
  EXPECT_EQ(wnd->GetMemoryFont()->GetHeight(), 8);
  EXPECT_FALSE(wnd->HasColHeader());
  EXPECT_FALSE(wnd->HasRowHeader());
  UpdateWindow(wnd->GetHandle());
  EXPECT_TRUE(tool->Deactivate());
  wnd->DestroyWindow();
  tool->SetOwner(nullptr);
}

TEST_F(LegendTest, DescribesItselfAsAToolWithAWindow) {
  gnx::CPtr<qrl::CQuorlanMapLegendUtility> tool(new qrl::CQuorlanMapLegendUtility);
  EXPECT_EQ(tool->GetStyle(), 0);
  EXPECT_EQ(tool->GetLegendWnd()->GetOwner(), tool.Get());
  EXPECT_EQ(std::u16string(tool->GetHelpFile().GetBuffer()), u"help\\quor290.htm");
  gnx::CString name;
  EXPECT_TRUE(tool->GetName(name));
  EXPECT_EQ(std::u16string(name.GetBuffer()), u"Map legend");
  gnx::CAnyArray bars;
  ASSERT_TRUE(tool->GetToolBars(&bars));
  auto* bar = dynamic_cast<gnx::CCeUtilityToolBar*>(bars.DoGetInstance(0));
  ASSERT_NE(bar, nullptr);
  std::vector<int32_t> ids;
  for (int i = 0; i < bar->GetCount(); ++i) ids.push_back(static_cast<qrl::CQuorlanCommand*>(bar->GetCommand(i))->GetCommandId());
  bars.Clear();
  EXPECT_EQ(ids, (std::vector<int32_t>{144, 0, 306, 0, 150, 149, 145, 146}));
  qrl::CQuorlanCommand map(tool.Get(), nullptr, 306, nullptr);
  EXPECT_TRUE(tool->OnUpdateCommand(&map));
  EXPECT_TRUE(map.IsEnabled());
  qrl::CQuorlanCommand other(tool.Get(), nullptr, 328, nullptr);
  EXPECT_FALSE(tool->OnUpdateCommand(&other));
}

}  // namespace
}  // namespace shelltest
