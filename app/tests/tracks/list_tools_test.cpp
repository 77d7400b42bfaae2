// The track and waypoint managers and the notepad on the demo town: the layers they
// make (once, read back in a fresh process), tracks loaded through the real conversion
// service with the dialogs answered as a user would, showing, hiding and deleting,
// waypoints named by a tap near a town object, the waypoint dialog's placement, and the
// notepad's menu by the state around it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <chrono>
#include <iterator>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../selection/selection_fixture.h"
#include "demomap/inventory.h"
#include "gnxgeo/any_projection.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/field.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/geo_type.h"
#include "gnx/message.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/table_view.h"
#include "gps/gps_utility.h"
#include "gps/notepad_utility.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/testing/screen_settings.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "tracks/track.h"
#include "tracks/waypoint.h"
#include "shell/container_app.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "tracks/list_tools.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

#include "qrl/testing/text.h"
#include "tracks/converter_service.h"

namespace qrl {
namespace {

using selectiontest::Whole;

using qrl::testing::Text;

std::string ItemText(HWND dialog, int id) {
  char16_t text[600] = {};
  GetWindowTextW(GetDlgItem(dialog, id), text, 600);
  return platform::ToUtf8(text);
}

// One step of a user answering a modal dialog: true when it took the active window.
using TStep = std::function<bool(HWND)>;

class ListToolsTest : public selectiontest::SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    if (HasFatalFailure()) return;
    m_Language = gnx::CAnyObject::GetLangID();
    gnx::CAnyObject::SetLangID(2);
    ::mkdir((Folder() + "/gpstraces").c_str(), 0755);
    // The layers' record classes are the program's: connected as the program connects
    // itself.
    gnx::CLibrary* program = m_Client->GetServer()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    program->Connect();
    // The town comes with both layers and their samples; these cases begin on a town
    // without them, so the managers make their layers as on a map of the user's.
    for (const char16_t* name : {demomap::kTracksLayer, demomap::kWaypointsLayer}) {
      m_TownLayers.emplace_back(MapView0()->FindLayer(name, 0, true, false));
      ASSERT_TRUE(m_TownLayers.back());
      MapView0()->RemoveLayer(m_TownLayers.back().Get());
    }
    Start(MapView0());
  }
  void ReleaseObjects() override {
    platform::SetIdleHook({});
    Stop();
    m_TownLayers.clear();
    SelectionTest::ReleaseObjects();
    gnx::CAnyObject::SetLangID(m_Language);
  }
  // The GPS utility (and the selected-objects manager it reaches) on a map view.
  void Start(gnx::CMapView* view) {
    m_Map->script.Answer(u"GetMapView", Whole(view));
    m_Map->script.Answer(u"GetUtility", Whole(m_Manager.Get()));
    m_Map->FitCanvas(view);
    ASSERT_TRUE(m_Manager->Activate());
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(m_Map.Get());
    ASSERT_TRUE(m_Gps->Activate());
  }
  void Stop() {
    if (!m_Gps) return;
    for (CBrowseUtility* list : {static_cast<CBrowseUtility*>(&Tracks()), static_cast<CBrowseUtility*>(&Points())}) {
      if (list->IsActive()) list->Deactivate();
      // As the windows manager closes a stopped tool's window.
      if (list->GetBrowseWnd().IsValidWindow()) list->GetBrowseWnd().DestroyWindow();
    }
    m_Gps->Deactivate();
    m_Gps.Remove();
  }
  CTrackManager& Tracks() { return m_Gps->GetTrackManager(); }
  CWaypointManager& Points() { return m_Gps->GetWaypointManager(); }

  // The list run as the windows manager runs it: activated, then its window made.
  void ShowList(CBrowseUtility& list) {
    ASSERT_TRUE(list.Activate());
    auto* window = dynamic_cast<gnx::CWindow*>(list.GetWindow());
    const gnx::CRect rect(0, 0, 240, 200);
    ASSERT_TRUE(window->Create(nullptr, &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    window->Show(true);
    // The list fills a moment after its window is made, as the program sees it.
    platform::AdvanceClock(10);
    platform::PumpMessages();
  }
  void SelectRows(CBrowseUtility& list, std::initializer_list<int> rows) {
    // Record rows; the grid's row 0 is its header.
    gnx::CGridCtrl* grid = list.GetBrowseWnd().GetObjectListWnd()->GetGrid();
    grid->UnselectAll(false, false);
    for (int row : rows) grid->SelectRow(row + 1, false, 0, false);
  }

  // Plays the steps on the dialogs that come up while run runs.
  // A dialog that no step expects is cancelled and counted, so a fault never hangs.
  int Drive(std::vector<TStep> steps, const std::function<void()>& run) {
    size_t next = 0;
    int unexpected = 0;
    platform::SetIdleHook([&]() {
      const HWND window = GetActiveWindow();
      if (next < steps.size() && window && steps[next](window)) {
        ++next;
      } else if (next == steps.size() && window && (GetDlgItem(window, IDCANCEL) ||
                                                    GetDlgItem(window, gnx::CQuorlanMsgBox::kSecondButton))) {
        ++unexpected;
        const int button = GetDlgItem(window, IDCANCEL) ? IDCANCEL : gnx::CQuorlanMsgBox::kSecondButton;
        PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(button), 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    });
    run();
    platform::SetIdleHook({});
    EXPECT_EQ(next, steps.size()) << "dialogs left unanswered";
    return unexpected;
  }
  // What the waypoint dialog showed.
  struct TSeen {
    std::string name, caption;
    bool okAtStart = false, okWhenEmpty = true;
    RECT rect{};
    bool panelUp = false;  // while the dialog shows
    bool nameSelected = false;  // the whole name, so that the first letters typed replace it
  };
  // The waypoint dialog: what it shows, OK's state with and without a name, then the
  // name typed (when given) and OK, or Cancel.
  static TStep Waypoint(TSeen* seen, const char16_t* name, bool ok = true) {
    return [=](HWND dialog) {
      const HWND edit = GetDlgItem(dialog, gnx::CQuorlanWaypointDlg::kNameEdit);
      if (!edit) return false;
      seen->name = ItemText(dialog, gnx::CQuorlanWaypointDlg::kNameEdit);
      char16_t caption[200] = {};
      GetWindowTextW(dialog, caption, 200);
      seen->caption = platform::ToUtf8(caption);
      seen->okAtStart = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
      GetWindowRect(dialog, &seen->rect);
      seen->panelUp = platform::IsInputPanelUp();
      DWORD start = 1, end = 0;
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      seen->nameSelected = start == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(edit)) && end > 0;
      SetWindowTextW(edit, u"");
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(gnx::CQuorlanWaypointDlg::kNameEdit, EN_CHANGE),
                   static_cast<LPARAM>(edit));
      seen->okWhenEmpty = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0;
      SetWindowTextW(edit, name ? name : platform::FromUtf8(seen->name).c_str());
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(gnx::CQuorlanWaypointDlg::kNameEdit, EN_CHANGE),
                   static_cast<LPARAM>(edit));
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(ok ? IDOK : IDCANCEL), 0);
      return true;
    };
  }
  // A tap reported by the click tool (or the notepad with a name).
  void Tap(int32_t x, int32_t y, const char16_t* name) {
    const gnx::TPoint point(static_cast<TCoord>(x), static_cast<TCoord>(y));
    int64_t result = 0;
    EXPECT_TRUE(Points().RunMessage(u"OnMapClick", nullptr, &result, Whole(&point), Whole(name)));
  }
  gnx::CLayer* WaypointLayer() { return Points().GetWaypointsLayer()->GetLayer(); }
  CWaypoint* LastWaypoint() {
    gnx::CLayer* layer = WaypointLayer();
    return layer->GetCount() ? dynamic_cast<CWaypoint*>(layer->GetRecord(layer->GetCount() - 1)) : nullptr;
  }
  // The file chooser: the type whose name holds typeText, the name, OK.
  static TStep Choose(const std::string& typeText, const char16_t* name) {
    return [=](HWND dialog) {
      const HWND combo = GetDlgItem(dialog, gnx::CQuorlanFileDlg::kTypeCombo);
      if (!combo) return false;
      for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
        char16_t text[100] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        if (platform::ToUtf8(text).find(typeText) == std::string::npos) continue;
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(gnx::CQuorlanFileDlg::kTypeCombo, CBN_SELCHANGE),
                     static_cast<LPARAM>(combo));
      }
      SetWindowTextW(GetDlgItem(dialog, gnx::CQuorlanFileDlg::kNameEdit), name);
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(IDOK), 0);
      return true;
    };
  }
  // The progress dialog once its pass has ended with a notice: the notice into *text,
  // then "Close".
  static TStep Notice(std::string* text) {
    return [=](HWND dialog) {
      if (!GetDlgItem(dialog, gnx::CConverterServiceCallBckWnd::kTextItem) ||
          ItemText(dialog, gnx::CConverterServiceCallBckWnd::kStopButton) != "Close")
        return false;
      *text = ItemText(dialog, gnx::CConverterServiceCallBckWnd::kTextItem);
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(IDOK), 0);
      return true;
    };
  }
  // A message box: its text into *text, then the first button ("Yes", "OK") or the
  // second.
  static TStep Box(std::string* text, bool first = true) {
    return [=](HWND dialog) {
      if (!GetDlgItem(dialog, gnx::CQuorlanMsgBox::kFirstButton)) return false;
      *text = ItemText(dialog, gnx::CQuorlanMsgBox::kTextItem);
      PostMessageW(dialog, WM_COMMAND,
                   static_cast<WPARAM>(first ? gnx::CQuorlanMsgBox::kFirstButton : gnx::CQuorlanMsgBox::kSecondButton),
                   0);
      return true;
    };
  }

  // Geographic degrees of a town point in map units.
  void ToGeo(int32_t x, int32_t y, double& lon, double& lat) {
    listtools::MapToGeo(MapView0()->GetProjectionOrDefault(), x, y, lon, lat);
  }
  std::string WriteTrackFile(const std::string& name, int points) {
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                       "0,2,255,walk,0,0,2,0\r\n" + std::to_string(points) + "\r\n";
    for (int i = 0; i < points; ++i) {
      double lon = 0, lat = 0;
      ToGeo(-300 + 100 * i, 50 * i, lon, lat);
      char line[120];
      std::snprintf(line, sizeof line, "%.7f,%.7f,%d,100,38495.52%04d,,\r\n", lat, lon, i == 0 ? 1 : 0, i * 2);
      text += line;
    }
    const std::string path = Folder() + "/gpstraces/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Loads a track file through the chooser and the progress dialog; what a box said.
  std::string LoadTrack(const char16_t* name) {
    std::string box;
    std::vector<TStep> steps = {Choose("plt", name)};
    // A file without a point: the progress dialog says why until it is closed, then
    // the tool says the track is empty.
    if (std::u16string(name) == u"empty") steps.push_back(Notice(&m_Notice)), steps.push_back(Box(&box));
    CQuorlanCommand load(&Tracks(), nullptr, 1060, nullptr);
    Drive(steps, [&] { EXPECT_TRUE(Tracks().OnCommand(&load, nullptr)); });
    return box;
  }

  gnx::TLangID m_Language = 2;
  std::string m_Notice;
  gnx::CPtr<CGpsUtility> m_Gps;
  // The town's own tracks and waypoints layers, taken out of its map view.
  std::vector<gnx::CPtr<gnx::CLayerView>> m_TownLayers;
};

// A tool with a window whose current selection is given.
class CFakeTool : public qrl::CQuorlanUtility {
 public:
  CFakeTool() { SetStyle(0); }
  gnx::CAnyObject* selection = nullptr;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"GetCurSel")) return message->SetResult(Whole(selection)), true;
    return qrl::CQuorlanUtility::DoMessage(message);
  }
};

// The layers' presentation: alias, formats, flags, the name index.
std::string Describe(gnx::CLayerView* view) {
  if (!view) return "none";
  gnx::CString alias;
  view->GetAlias(alias, -1);
  std::string out =
      Text(alias.GetBuffer()) + (view->IsVisible() ? " visible" : "") + (view->IsAutoSign() ? " labels" : "");
  gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields();
  for (uint32_t i = 0; fields && i < fields->GetCount(); ++i) {
    gnx::CFieldInfo* info = fields->GetAt(i);
    out += " " + Text(info->GetFieldName().GetBuffer());
    if (info->GetFormat()->GetLength() > 0) out += "=" + Text(info->GetFormat()->GetBuffer());
    if (!(info->GetFlags() & 1)) out += "!";
  }
  gnx::CLayer* layer = view->GetLayer();
  out += layer && layer->GetIndex(u"m_Name") ? " indexed" : " no-index";
  return out;
}

constexpr const char* kTracksForm =
    "Tracks m_Name m_StartDate=dd-MMM-yy m_StartTime=hh:mm:ss m_Time=hh:mm:ss m_Distance m_SpeedOnTrack indexed";
constexpr const char* kWaypointsForm =
    "Waypoints labels m_Latitude=GGG.MM.SS m_Longitude=GGG.MM.SS m_Time=DD/MM/YYYY hh:mm:ss m_Name m_Comment indexed";

int CountLayers(gnx::CMapView* view, const char16_t* name) {
  int n = 0;
  for (int32_t start = 0; gnx::CLayerView* found = view->FindLayer(name, start, false, false); ++n) {
    for (uint32_t i = 0; i < view->GetLayers().GetCount(); ++i)
      if (view->GetLayers().GetAt(i) == found) start = static_cast<int32_t>(i) + 1;
  }
  return n;
}

TEST_F(ListToolsTest, LayersAreMadeOnceOnTheMapViewAndReadBackInAFreshProcess) {
  Stop();
  gnx::CMapView* region = MapView1();
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(region->FindLayer(u"TRACKS", 0, true, false), nullptr);
  ASSERT_EQ(region->FindLayer(u"WAYPOINTS", 0, true, false), nullptr);
  Start(region);
  // The waypoints layer comes with the activation, the tracks layer on first use.
  EXPECT_EQ(Describe(Points().GetWaypointsLayer()), kWaypointsForm);
  gnx::CLayerView* tracks = Tracks().GetTracksLayer();
  EXPECT_EQ(Describe(tracks), kTracksForm);
  EXPECT_EQ(Tracks().GetTracksLayer(), tracks);
  // A second utility finds them.
  Stop();
  Start(region);
  EXPECT_EQ(Tracks().GetTracksLayer(), tracks);
  EXPECT_EQ(CountLayers(region, u"TRACKS"), 1);
  EXPECT_EQ(CountLayers(region, u"WAYPOINTS"), 1);
  // The map view the fixture started on has its own, made for the GPS menu.
  EXPECT_EQ(CountLayers(MapView0(), u"TRACKS"), 1);

  ExpectInFreshProcess(1, [](CQueryUtility* manager) {
    int64_t result = 0;
    manager->RunMessage(u"GetMapView", manager, &result);
    auto* view = reinterpret_cast<gnx::CMapView*>(result);
    return Describe(view->FindLayer(u"TRACKS", 0, true, false)) + " | " +
           Describe(view->FindLayer(u"WAYPOINTS", 0, true, false));
  }, std::string("<") + kTracksForm + " \\| " + kWaypointsForm + ">");
}

// On the town as the builder makes it, the managers take its layers and list their
// samples: nothing is made again.
TEST_F(ListToolsTest, TheTownsOwnLayersAreTakenWithTheirSamples) {
  Stop();
  // The waypoints layer the start made goes; the town's come back.
  for (const char16_t* name : {u"TRACKS", u"WAYPOINTS"})
    while (gnx::CLayerView* made = MapView0()->FindLayer(name, 0, true, false)) MapView0()->RemoveLayer(made);
  for (auto& layer : m_TownLayers) MapView0()->AppendLayer(layer.Get());
  Start(MapView0());
  EXPECT_EQ(Tracks().GetTracksLayer(), m_TownLayers[0].Get());
  EXPECT_EQ(Points().GetWaypointsLayer(), m_TownLayers[1].Get());
  EXPECT_EQ(CountLayers(MapView0(), u"TRACKS"), 1);
  EXPECT_EQ(CountLayers(MapView0(), u"WAYPOINTS"), 1);
  ShowList(Tracks());
  EXPECT_EQ(Tracks().GetBrowseWnd().GetObjectListWnd()->GetRowCount() - 1, 1);
  EXPECT_EQ(Text(static_cast<CTrack*>(Tracks().GetObjectByRow(0))->m_Name.GetBuffer()), "DemoDrive");
  ShowList(Points());
  EXPECT_EQ(Points().GetBrowseWnd().GetObjectListWnd()->GetRowCount() - 1,
            static_cast<int>(std::size(demomap::kSampleWaypoints)));
}

TEST_F(ListToolsTest, ALoadedTrackIsStoredCurrentSelectedAndMarked) {
  ShowList(Tracks());
  Tracks().SetSelectNew(1);
  WriteTrackFile("empty.plt", 0);
  EXPECT_EQ(LoadTrack(u"empty"), "Track is empty");
  EXPECT_EQ(m_Notice, "The file holds no point");
  gnx::CLayer* layer = Tracks().GetTracksLayer()->GetLayer();
  EXPECT_EQ(layer->GetCount(), 0u);
  EXPECT_EQ(Tracks().GetCurrentTrack(), nullptr);

  WriteTrackFile("walk.plt", 4);
  EXPECT_EQ(LoadTrack(u"walk"), "");
  ASSERT_EQ(layer->GetCount(), 1u);
  CTrack* track = Tracks().GetCurrentTrack();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(layer->GetRecord(0), track);
  EXPECT_EQ(Text(track->m_Name.GetBuffer()), "walk");
  EXPECT_EQ(track->GetTrackPoints().GetCount(), 4u);
  EXPECT_TRUE(track->m_IsVisible) << "the points lie inside the town";
  EXPECT_EQ(Tracks().GetCurrentRow(), 0);
  EXPECT_EQ(Tracks().GetBrowseWnd().GetObjectListWnd()->GetRowCount() - 1, 1);
  EXPECT_TRUE(m_Manager->IsExist(layer, track));
  EXPECT_TRUE(track->IsStored());

  // The reloaded list chose the track's row, as a tap would: its first point is shown.
  // Choosing the current track again changes nothing; choosing none clears it.
  EXPECT_EQ(Tracks().GetCurrentTrackPoint(), track->GetTrackPoints().GetAt(0));
  Tracks().SelectTrackPoint(2);
  int64_t result = 0;
  EXPECT_TRUE(Tracks().RunMessage(u"SetCurrentObject", &Tracks(), &result, Whole(track)));
  EXPECT_EQ(Tracks().GetCurrentTrackPoint(), track->GetTrackPoints().GetAt(2));
  EXPECT_TRUE(Tracks().SetCurrentTrack(nullptr));
  // A visible track that becomes current asks the map to draw it.
  const int redraws = m_Top->Count(u"RedrawByObjects");
  EXPECT_TRUE(Tracks().SetCurrentTrack(track));
  EXPECT_EQ(m_Top->Count(u"RedrawByObjects"), redraws + 1);
  EXPECT_EQ(Tracks().GetCurrentTrackPoint(), track->GetTrackPoints().GetAt(0));
  EXPECT_TRUE(Tracks().SetCurrentTrack(track));
  EXPECT_EQ(Tracks().GetCurrentTrackPoint(), track->GetTrackPoints().GetAt(0));
  // While the utility receives, a new current track gets no point.
  Tracks().SetCurrentTrack(nullptr);
  m_Gps->SetState(Tracing);
  EXPECT_FALSE(Tracks().SetCurrentTrack(track));
  EXPECT_EQ(Tracks().GetCurrentTrackPoint(), nullptr);
  m_Gps->SetState(Off);
}

TEST_F(ListToolsTest, ShowHideAndDeleteTracks) {
  ShowList(Tracks());
  WriteTrackFile("a.plt", 2);
  WriteTrackFile("b.plt", 2);
  WriteTrackFile("c.plt", 2);
  for (const char16_t* name : {u"a", u"b", u"c"}) LoadTrack(name);
  gnx::CLayerView* view = Tracks().GetTracksLayer();
  ASSERT_EQ(view->GetLayer()->GetCount(), 3u);

  const int redraws = m_Map->Count(u"Redraw");
  CQuorlanCommand show(&Tracks(), nullptr, 1067, nullptr), hide(&Tracks(), nullptr, 1068, nullptr);
  view->SetAutoSign(true);
  EXPECT_TRUE(Tracks().OnCommand(&show, nullptr));
  EXPECT_TRUE(view->IsVisible());
  for (int32_t kind : {gnx::CGeoTools::kPoint, gnx::CGeoTools::kLine}) {
    gnx::CGeoTool* tool = view->GetTools()->GetTool(kind, false);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetMinScale(), 0);
    EXPECT_EQ(tool->GetMaxScale(), 1000);
  }
  EXPECT_TRUE(Tracks().OnCommand(&hide, nullptr));
  EXPECT_FALSE(view->IsVisible());
  EXPECT_FALSE(view->IsAutoSign());
  EXPECT_EQ(m_Map->Count(u"Redraw"), redraws + 2);

  // The question by the number of selected rows; "No" keeps everything.
  const struct {
    std::initializer_list<int> rows;
    bool yes;
    const char* question;
    uint32_t left;
  } cases[] = {
      {{0}, false, "Are you sure you want to delete track?", 3},
      {{0, 2}, true, "Are you sure you want to delete marked tracks?", 1},
      {{0}, true, "Are you sure you want to delete track?", 0},
  };
  CQuorlanCommand remove(&Tracks(), nullptr, 288, nullptr);
  for (const auto& c : cases) {
    SelectRows(Tracks(), c.rows);
    std::string question;
    Drive({Box(&question, c.yes)}, [&] { EXPECT_TRUE(Tracks().OnCommand(&remove, nullptr)); });
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(view->GetLayer()->GetCount(), c.left) << c.question;
    // The deleted tracks are let go; the list then chooses its last row, if any.
    if (c.yes) {
      EXPECT_EQ(Tracks().GetCurrentTrack(), c.left ? Tracks().GetObjectByRow(c.left - 1) : nullptr);
    }
  }
}

TEST_F(ListToolsTest, StatesAreByteForByte) {
  gnx::CStream tracks, points;
  Tracks().SetCurrentRow(2);
  Tracks().SaveState(&tracks);
  Points().SaveState(&points);
  const std::string t(static_cast<const char*>(tracks.GetBuffer()), tracks.GetSize());
  EXPECT_EQ(t, std::string("\xE8\x03\0\0\0\0\0\0\x01\0\0\0\x01\x01\x02\0\0\0\0\0\0\0", 22));
  EXPECT_EQ(std::string(static_cast<const char*>(points.GetBuffer()), points.GetSize()),
            std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8));

  // Out-of-range filter values come back into range; a cut state changes nothing.
  std::string bad = t;
  bad[0] = '\xF4', bad[1] = '\x01';  // 500 ms
  bad[8] = 0;                        // 0 m
  gnx::CStream in;
  in.Write(bad.data(), static_cast<uint32_t>(bad.size()));
  in.Seek(0);
  Tracks().SetCurrentRow(-1);
  Tracks().LoadState(&in);
  EXPECT_EQ(Tracks().GetTrackFilter().m_MinInterval.GetTotalMilliseconds(), 1000);
  EXPECT_EQ(Tracks().GetTrackFilter().m_MinDistance, 0u) << "the check ends with the interval";
  EXPECT_EQ(Tracks().GetCurrentRow(), 2);
  for (size_t cut = 0; cut < t.size(); ++cut) {
    gnx::CStream part;
    part.Write(t.data(), static_cast<uint32_t>(cut));
    part.Seek(0);
    Tracks().SetCurrentRow(5);
    Tracks().LoadState(&part);
    EXPECT_EQ(Tracks().GetCurrentRow(), 5) << cut;
  }

  CQuorlanNotepadUtility notepad;
  gnx::CStream pad;
  notepad.SaveState(&pad);
  EXPECT_EQ(std::string(static_cast<const char*>(pad.GetBuffer()), pad.GetSize()), std::string("\0\0\0\0", 4));
  gnx::CString name;
  EXPECT_TRUE(notepad.GetSettingName(name));
  EXPECT_EQ(Text(name.GetBuffer()), "qrlntpd");
}

TEST_F(ListToolsTest, ATapNamesTheWaypointByANearObjectOrTheTime) {
  m_Gps->SetReferenceLayerName(gnx::CString(demomap::kHouseLayer));
  gnx::CLayer* houses = Layer(demomap::kHouseLayer);
  ASSERT_NE(houses, nullptr);
  gnx::CAnyObject* house = houses->GetRecord(0);
  gnx::CString inscription;
  house->GetInscription(inscription);
  ASSERT_GT(inscription.GetLength(), 0u);
  gnx::TRect box;
  ASSERT_TRUE(gnx::CGeoType::GetGeoType(house)->GetMbr(box));
  const int32_t cx = (box.MinX + box.MaxX) / 2, cy = (box.MinY + box.MaxY) / 2;
  const double unitsPerMetre = MapView0()->GetProjectionOrDefault()->MetersToLocalUnits(1.0);
  const int32_t east = static_cast<int32_t>(std::lround(14000));  // beyond every object of the town
  const struct {
    const char* label;
    int32_t x, y;
    const char16_t* passed;
    std::string expected;  // empty: the time as text
  } cases[] = {
      {"on the house, a name passed", cx + static_cast<int32_t>(2 * unitsPerMetre), cy, u"given",
       Text(inscription.GetBuffer())},
      {"nothing near, no name", east, east, nullptr, ""},
      {"nothing near, a name passed", east, east, u"given", "given"},
  };
  uint32_t count = WaypointLayer()->GetCount();
  for (const auto& c : cases) {
    TSeen seen;
    EXPECT_EQ(Drive({Waypoint(&seen, nullptr)}, [&] { Tap(c.x, c.y, c.passed); }), 0) << c.label;
    if (c.expected.empty()) {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(seen.name[0])) && seen.name.find(':') != std::string::npos)
          << c.label << ": " << seen.name;
    } else {
      EXPECT_EQ(seen.name, c.expected) << c.label;
    }
    EXPECT_EQ(seen.caption, "Waypoint attributes");
    EXPECT_TRUE(seen.okAtStart);
    EXPECT_TRUE(seen.nameSelected) << c.label;
    EXPECT_FALSE(seen.okWhenEmpty) << "OK while the name is empty";
    ASSERT_EQ(WaypointLayer()->GetCount(), ++count) << c.label;
    EXPECT_EQ(Text(LastWaypoint()->m_Name.GetBuffer()), seen.name);
    EXPECT_TRUE(LastWaypoint()->m_Time.IsDefinite());
    EXPECT_EQ(Points().GetCurrentRow(), Points().GetRowOfObject(LastWaypoint()));
  }
  // Cancel keeps nothing and shows nothing.
  const int redraws = m_Map->Count(u"Redraw");
  TSeen seen;
  Drive({Waypoint(&seen, u"x", false)}, [&] { Tap(east, east, nullptr); });
  EXPECT_EQ(WaypointLayer()->GetCount(), count);
  EXPECT_EQ(m_Map->Count(u"Redraw"), redraws);
}

TEST_F(ListToolsTest, TheWaypointDialogSitsAboveTheInputPanel) {
  for (const auto& screen : {std::array<int, 3>{240, 320, 96}, std::array<int, 3>{480, 640, 192}}) {
    platform::testing::ScreenSettings settings(screen[0], screen[1], screen[2]);
    TSeen seen;
    Drive({Waypoint(&seen, u"x", false)}, [&] { Tap(14000, 14000, nullptr); });
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0));
    EXPECT_TRUE(seen.panelUp) << screen[0];
    const RECT& desk = sip.rcVisibleDesktop;
    const int width = seen.rect.right - seen.rect.left;
    EXPECT_EQ(seen.rect.left, desk.left + (desk.right - desk.left - width) / 2) << screen[0];
    EXPECT_EQ(seen.rect.top, desk.top + 3) << screen[0];
    EXPECT_EQ(seen.rect.bottom - seen.rect.top, sip.rcSipRect.top - desk.top - 6) << screen[0];
    EXPECT_LE(seen.rect.right, screen[0]);
    platform::SetInputPanelUp(false);
  }
}

TEST_F(ListToolsTest, AGpsWaypointKeepsItsFixTimeAndNeedsAFix) {
  CQuorlanCommand byGps(&Points(), nullptr, 1055, nullptr);
  const uint32_t before = WaypointLayer()->GetCount();
  EXPECT_EQ(Drive({}, [&] { EXPECT_TRUE(Points().OnCommand(&byGps, nullptr)); }), 0) << "no dialog before a fix";
  EXPECT_EQ(WaypointLayer()->GetCount(), before);

  CCoordGpsData fix;
  double lon = 0, lat = 0;
  ToGeo(100, 100, lon, lat);
  fix.m_Longitude = lon;
  fix.m_Latitude = lat;
  fix.m_Time.SetValue(2024, 5, 17, 10, 20, 30, 0, true);
  CQuorlanCommand position(nullptr, nullptr, 1030, nullptr);
  Points().OnCommand(&position, &fix);
  CCoordGpsData noLatitude;  // a fix without a position leaves the last one
  Points().OnCommand(&position, &noLatitude);
  TSeen seen;
  Drive({Waypoint(&seen, u"fix")}, [&] { EXPECT_TRUE(Points().OnCommand(&byGps, nullptr)); });
  ASSERT_EQ(WaypointLayer()->GetCount(), before + 1);
  CWaypoint* waypoint = LastWaypoint();
  EXPECT_EQ(Text(waypoint->m_Name.GetBuffer()), "fix");
  EXPECT_EQ(waypoint->m_Time.GetTotalMilliseconds(), fix.m_Time.GetTotalMilliseconds());
  EXPECT_DOUBLE_EQ(waypoint->m_Latitude, lat);
  TCoord x = 0, y = 0;
  waypoint->GetMapPosition(x, y, MapView0()->GetProjectionOrDefault());
  EXPECT_NEAR(x, 100, 1);
  EXPECT_NEAR(y, 100, 1);
  // The route tool's question answers the waypoint itself.
  int64_t result = 0;
  ASSERT_TRUE(Points().RunMessage(u"GetCurSel", nullptr, &result));
  EXPECT_EQ(result, Whole(waypoint));
}

TEST_F(ListToolsTest, WaypointsAreSavedAllOrSelectedAndLoadedMarkedAtOnce) {
  ShowList(Points());
  CQuorlanCommand save(&Points(), nullptr, 1059, nullptr), load(&Points(), nullptr, 1058, nullptr);
  EXPECT_EQ(Drive({}, [&] { Points().OnCommand(&save, nullptr); }), 0) << "an empty layer asks nothing";
  for (const char16_t* name : {u"north", u"south"}) {
    TSeen seen;
    Drive({Waypoint(&seen, name)}, [&] { Tap(14000, 14000, nullptr); });
  }
  SelectRows(Points(), {});
  Drive({Choose("wpt", u"both")}, [&] { Points().OnCommand(&save, nullptr); });
  std::ifstream in(Folder() + "/gpstraces/both.wpt");
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find("north"), std::string::npos) << written;
  EXPECT_NE(written.find("south"), std::string::npos) << written;

  gnx::CPtr<qrl::testing::CRecordingReceiver> receiver(new qrl::testing::CRecordingReceiver);
  int64_t result = 0;
  m_Manager->RunMessage(u"AttachSelNotify", nullptr, &result, Whole(receiver.Get()));
  Points().SetSelectNew(1);
  Drive({Choose("wpt", u"both")}, [&] { Points().OnCommand(&load, nullptr); });
  EXPECT_EQ(WaypointLayer()->GetCount(), 4u);
  int appended = 0;
  for (const auto& notice : receiver->notices)
    if (notice.name == u"AppendSelItems") {
      ++appended;
      EXPECT_EQ(notice.items, (std::vector<uint32_t>{2, 3}));
    }
  EXPECT_EQ(appended, 1) << "one notice for the whole file";
  EXPECT_EQ(Points().GetBrowseWnd().GetObjectListWnd()->GetRowCount() - 1, 4);
  m_Manager->RunMessage(u"DetachSelNotify", nullptr, &result, Whole(receiver.Get()));
  receiver.Remove();
}

// The notepad's owner: the map tool's answers by class name, the rest recorded.
class CNotepadOwner : public qrl::CQuorlanUtility {
 public:
  std::vector<std::string> log;
  gnx::CAnyObject* gps = nullptr;
  gnx::CAnyObject* query = nullptr;
  gnx::CAnyObject* active = nullptr;
  gnx::CAnyObject* current = nullptr;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    const std::string name = Text(message->GetName()->GetBuffer());
    if (name == "GetUtility") {
      const std::string cls = Text(reinterpret_cast<const char16_t*>(message->GetParam1()));
      message->SetResult(Whole(cls == "CGpsUtility" ? gps : cls == "CQueryUtility" ? query : nullptr));
      return true;
    }
    if (name == "GetActiveUtility") return message->SetResult(Whole(active)), true;
    if (name == "FindMapperUtility") return message->SetResult(Whole(this)), true;
    if (name == "GetCurrentObject") return message->SetResult(Whole(current)), true;
    log.push_back(name + (name == "RunUtility" ? "(" + std::to_string(message->GetParam2()) + ")" : ""));
    return true;
  }
};

std::string MenuOf(gnx::CAnyUtility& tool) {
  gnx::CArray<gnx::CAnyCommand> menu;
  tool.GetMenuCommands(&menu);
  std::string ids;
  for (uint32_t i = 0; i < menu.GetCount(); ++i)
    ids += (ids.empty() ? "" : " ") + std::to_string(static_cast<CQuorlanCommand*>(menu.GetAt(i))->GetCommandId());
  menu.Clear();
  return ids;
}

TEST_F(ListToolsTest, TheNotepadMenuFollowsTheListTheLayerAndTheActiveTool) {
  gnx::CPtr<CNotepadOwner> owner(new CNotepadOwner);
  owner->gps = m_Gps.Get();
  owner->query = m_Manager.Get();
  gnx::CPtr<CQuorlanNotepadUtility> notepad(new CQuorlanNotepadUtility);
  notepad->SetOwner(owner.Get());
  ASSERT_TRUE(notepad->Activate());
  ASSERT_EQ(notepad->GetWaypointManager(), &Points());

  // The list closed: marking, showing, the notepad; the map tool active.
  owner->active = owner.Get();
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1065 0 1057");
  // Another tool with a window and a non-waypoint selection offers the current object.
  gnx::CPtr<CFakeTool> other(new CFakeTool);
  other->selection = Layer(demomap::kHouseLayer)->GetRecord(0);
  owner->active = other.Get();
  EXPECT_EQ(MenuOf(*notepad), "1054 1056 0 1065 0 1057");

  // Shown: the layer visible with labels, one "LAYER" commit, a redraw; the menu hides.
  CQuorlanCommand show(notepad.Get(), nullptr, 1065, nullptr), hide(notepad.Get(), nullptr, 1066, nullptr);
  EXPECT_TRUE(notepad->OnCommand(&show, nullptr));
  gnx::CLayerView* layer = Points().GetWaypointsLayer();
  EXPECT_TRUE(layer->IsVisible());
  EXPECT_TRUE(layer->IsAutoSign());
  owner->active = owner.Get();
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1066 0 1057");

  // The list open: the file commands, "Save..." only with a waypoint.
  ShowList(Points());
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1058 0 1066");
  TSeen seen;
  Drive({Waypoint(&seen, u"one")}, [&] { Tap(14000, 14000, nullptr); });
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1058 1059 0 1066");
  owner->active = &Points();
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1058 1059 0 1066") << "the list's own selection is a waypoint";
  EXPECT_TRUE(notepad->OnCommand(&hide, nullptr));
  EXPECT_FALSE(layer->IsVisible());
  EXPECT_FALSE(layer->IsAutoSign());

  // Marking on the map: the map tool to the front from another tool, distance and
  // passage selection stopped, the click tool run.
  owner->log.clear();
  owner->active = other.Get();
  CQuorlanCommand mark(notepad.Get(), nullptr, 1054, nullptr);
  EXPECT_TRUE(notepad->OnCommand(&mark, nullptr));
  EXPECT_EQ(::testing::PrintToString(owner->log),
            ::testing::PrintToString(std::vector<std::string>{"RunMapper", "StopDistanceUtility",
                                                              "DropPassageSelection", "RunUtility(1)"}));
  owner->log.clear();
  int64_t result = 0;
  EXPECT_TRUE(notepad->RunMessage(u"StopMarkWaypoint", nullptr, &result));
  EXPECT_EQ(::testing::PrintToString(owner->log), ::testing::PrintToString(std::vector<std::string>{"StopUtility"}));

  // Marking the current object: its inscription names the waypoint at its centre.
  owner->current = Layer(demomap::kHouseLayer)->GetRecord(0);
  gnx::CString inscription;
  owner->current->GetInscription(inscription);
  CQuorlanCommand byObject(notepad.Get(), nullptr, 1056, nullptr);
  TSeen named;
  Drive({Waypoint(&named, nullptr)}, [&] { EXPECT_TRUE(notepad->OnCommand(&byObject, nullptr)); });
  EXPECT_EQ(named.name, Text(inscription.GetBuffer()));
  EXPECT_EQ(Text(LastWaypoint()->m_Name.GetBuffer()), named.name);
  owner->current = nullptr;
  EXPECT_EQ(Drive({}, [&] { EXPECT_TRUE(notepad->OnCommand(&byObject, nullptr)); }), 0) << "no current object";

  // The switch for new waypoints goes to the list and back into the state.
  Points().SetSelectNew(1);
  gnx::CStream state;
  notepad->SaveState(&state);
  EXPECT_EQ(std::string(static_cast<const char*>(state.GetBuffer()), state.GetSize()), std::string("\x01\0\0\0", 4));
  Points().Deactivate();
  notepad.Remove();
  other.Remove();
  owner.Remove();
}

// The GPS utility's track entries: the list when it is closed, else loading and, with a
// current track, saving; then showing or hiding by the layer's visibility.
TEST_F(ListToolsTest, TheGpsMenuOffersTheTrackCommandsByTheListAndTheLayer) {
  gnx::CLayerView* view = Tracks().GetTracksLayer();
  ASSERT_NE(view, nullptr);
  CQuorlanCommand show(m_Gps.Get(), nullptr, 1067, nullptr), hide(m_Gps.Get(), nullptr, 1068, nullptr);
  EXPECT_TRUE(m_Gps->OnCommand(&hide, nullptr));
  EXPECT_EQ(MenuOf(*m_Gps), "1029 1067 0 1024 1028");
  EXPECT_TRUE(m_Gps->OnCommand(&show, nullptr));
  EXPECT_TRUE(view->IsVisible()) << "the command reached the track manager";
  EXPECT_EQ(MenuOf(*m_Gps), "1029 1068 0 1024 1028");
  ShowList(Tracks());
  EXPECT_EQ(MenuOf(*m_Gps), "1060 1068 0 1024 1028");
  WriteTrackFile("walk.plt", 2);
  LoadTrack(u"walk");
  ASSERT_NE(Tracks().GetCurrentTrack(), nullptr);
  EXPECT_EQ(MenuOf(*m_Gps), "1060 1061 1068 0 1024 1028");
}

// An NMEA sentence with its checksum.
std::string Sentence(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}
// Degrees as NMEA's ddmm.mmmm with the hemisphere letter.
std::string NmeaAngle(double degrees, int width, char positive, char negative) {
  const double a = std::fabs(degrees);
  const int whole = static_cast<int>(a);
  char text[32];
  std::snprintf(text, sizeof text, "%0*d%07.4f,%c", width, whole, (a - whole) * 60.0, degrees < 0 ? negative : positive);
  return text;
}

// A receiver started by "Tracing" that delivers a fix in the town: the notepad offers
// and enables a waypoint there, and the waypoint lands at the fix.
TEST_F(ListToolsTest, WithAFixTheNotepadOffersAWaypointByGps) {
  gnx::CPtr<CNotepadOwner> owner(new CNotepadOwner);
  owner->gps = m_Gps.Get();
  owner->query = m_Manager.Get();
  owner->active = owner.Get();
  gnx::CPtr<CQuorlanNotepadUtility> notepad(new CQuorlanNotepadUtility);
  notepad->SetOwner(owner.Get());
  ASSERT_TRUE(notepad->Activate());
  CQuorlanCommand byGps(notepad.Get(), nullptr, 1055, nullptr);
  // Asked of that tool alone (a command without owner keeps what the tool set).
  const auto enabled = [](CQuorlanUtility& tool) {
    CQuorlanCommand asked(nullptr, nullptr, 1055, nullptr);
    asked.SetEnabled(true);
    EXPECT_TRUE(tool.OnUpdateCommand(&asked));
    return asked.IsEnabled();
  };
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1065 0 1057");
  EXPECT_FALSE(enabled(*notepad)) << "no receiver";

  double lon = 0, lat = 0;
  ToGeo(200, -100, lon, lat);
  // The second sentence lies ten minutes on: the replay waits, the receiver keeps running.
  const std::string where = NmeaAngle(lat, 2, 'N', 'S') + "," + NmeaAngle(lon, 3, 'E', 'W');
  const std::string path = Folder() + "/fix.nmea";
  std::ofstream(path, std::ios::binary) << Sentence("GPRMC,120000,A," + where + ",0.0,0.0,170526,,")
                                        << Sentence("GPRMC,121000,A," + where + ",0.0,0.0,170526,,");
  CNmeaService& service = m_Gps->GetNmeaService();
  service.SetEmulation(1);
  service.SetEmulationFile(gnx::CString(platform::FromUtf8(path).c_str()));
  service.SetEmulationSpeed(100);
  // "Tracing" starts the receiver; its first sentence is reported as the start tool's
  // page reports it, before the fix is dispatched.
  CQuorlanCommand tracing(m_Gps.Get(), nullptr, 1025, nullptr), spoke(nullptr, nullptr, 1031, nullptr);
  EXPECT_TRUE(m_Gps->OnCommand(&tracing, nullptr));
  EXPECT_TRUE(m_Gps->OnCommand(&spoke, nullptr));
  EXPECT_EQ(m_Gps->GetState(), Tracing);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!enabled(Points()) && std::chrono::steady_clock::now() < until) {
    platform::PumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(service.IsRunning());
  EXPECT_TRUE(enabled(Points())) << "the fix reached the waypoint manager";
  EXPECT_TRUE(enabled(*notepad));
  EXPECT_EQ(MenuOf(*notepad), "1054 1055 0 1065 0 1057");

  const uint32_t before = WaypointLayer()->GetCount();
  TSeen seen;
  Drive({Waypoint(&seen, u"here")}, [&] { EXPECT_TRUE(notepad->OnCommand(&byGps, nullptr)); });
  ASSERT_EQ(WaypointLayer()->GetCount(), before + 1);
  EXPECT_NEAR(LastWaypoint()->m_Latitude, lat, 1e-6);
  EXPECT_NEAR(LastWaypoint()->m_Longitude, lon, 1e-6);

  service.Stop(false);
  platform::PumpMessages();
  EXPECT_EQ(MenuOf(*notepad), "1054 0 1065 0 1057");
  notepad.Remove();
  owner.Remove();
}

}  // namespace
}  // namespace qrl
