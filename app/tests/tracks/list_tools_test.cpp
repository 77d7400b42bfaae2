// The track and waypoint managers and the notepad on the demo town: the layers they
// make (once, read back in a fresh process), tracks loaded through the real conversion
// service with the dialogs answered as a user would, showing, hiding and deleting,
// waypoints named by a tap near a town object, the waypoint dialog's placement, and the
// notepad's menu by the state around it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../selection/selection_fixture.h"
#include "demomap/inventory.h"
#include "gnx/any_projection.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/field.h"
#include "gnx/geo_tools.h"
#include "gnx/layer.h"
#include "gnx/layer_view.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/table_view.h"
#include "gps/gps_utility.h"
#include "gps/notepad_utility.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/screen.h"
#include "platform/testing/screen_settings.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "platform/window_position.h"
#include "qrl/track.h"
#include "qrl/waypoint.h"
#include "shell/container_app.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

namespace qrl {
namespace {

using selectiontest::Whole;

std::string Utf8(const char16_t* text) { return platform::ToUtf8(text ? text : u""); }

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
    Start(MapView0());
  }
  void ReleaseObjects() override {
    platform::SetIdleHook({});
    Stop();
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
    for (CBrowseUtility* list : {static_cast<CBrowseUtility*>(&Tracks()), static_cast<CBrowseUtility*>(&Points())})
      if (list->IsActive()) list->Deactivate();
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
  }
  void SelectRows(CBrowseUtility& list, std::initializer_list<int> rows) {
    gnx::CListBox* box = list.GetBrowseWnd().GetList();
    box->UnselectAll();
    for (int row : rows) box->SetSelection(row, true);
  }

  // Plays the steps on the dialogs that come up while run runs.
  void Drive(std::vector<TStep> steps, const std::function<void()>& run) {
    size_t next = 0;
    platform::SetIdleHook([&]() {
      const HWND window = GetActiveWindow();
      if (next < steps.size() && window && steps[next](window)) ++next;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    });
    run();
    platform::SetIdleHook({});
    EXPECT_EQ(next, steps.size()) << "dialogs left unanswered";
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
    MapView0()->GetProjectionOrDefault()->ConvertToGeoProjection(x, y, lon, lat);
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
    if (std::u16string(name) == u"empty") steps.push_back(Box(&box));
    CQuorlanCommand load(&Tracks(), nullptr, 1060, nullptr);
    Drive(steps, [&] { EXPECT_TRUE(Tracks().OnCommand(&load, nullptr)); });
    return box;
  }

  gnx::TLangID m_Language = 2;
  gnx::CPtr<CGpsUtility> m_Gps;
};

// The layers' presentation: alias, formats, flags, the name index.
std::string Describe(gnx::CLayerView* view) {
  if (!view) return "none";
  gnx::CString alias;
  view->GetAlias(alias, -1);
  std::string out = Utf8(alias.GetBuffer()) + (view->IsVisible() ? " visible" : "") + (view->IsAutoSign() ? " labels" : "");
  gnx::CArray<gnx::CFieldInfo>* fields = view->GetFields();
  for (uint32_t i = 0; fields && i < fields->GetCount(); ++i) {
    gnx::CFieldInfo* info = fields->GetAt(i);
    out += " " + Utf8(info->GetFieldName().GetBuffer());
    if (info->GetFormat()->GetLength() > 0) out += "=" + Utf8(info->GetFormat()->GetBuffer());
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
  EXPECT_EQ(MapView0()->FindLayer(u"TRACKS", 0, true, false), nullptr);

  ExpectInFreshProcess(1, [](CQueryUtility* manager) {
    int64_t result = 0;
    manager->RunMessage(u"GetMapView", manager, &result);
    auto* view = reinterpret_cast<gnx::CMapView*>(result);
    return Describe(view->FindLayer(u"TRACKS", 0, true, false)) + " | " +
           Describe(view->FindLayer(u"WAYPOINTS", 0, true, false));
  }, std::string("<") + kTracksForm + " \\| " + kWaypointsForm + ">");
}

TEST_F(ListToolsTest, ALoadedTrackIsStoredCurrentSelectedAndMarked) {
  ShowList(Tracks());
  Tracks().SetSelectNew(1);
  WriteTrackFile("empty.plt", 0);
  EXPECT_EQ(LoadTrack(u"empty"), "Track is empty");
  gnx::CLayer* layer = Tracks().GetTracksLayer()->GetLayer();
  EXPECT_EQ(layer->GetCount(), 0u);
  EXPECT_EQ(Tracks().GetCurrentTrack(), nullptr);

  WriteTrackFile("walk.plt", 4);
  EXPECT_EQ(LoadTrack(u"walk"), "");
  ASSERT_EQ(layer->GetCount(), 1u);
  CTrack* track = Tracks().GetCurrentTrack();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(layer->GetRecord(0), track);
  EXPECT_EQ(Utf8(track->m_Name.GetBuffer()), "walk");
  EXPECT_EQ(track->GetTrackPoints().GetCount(), 4u);
  EXPECT_TRUE(track->m_IsVisible) << "the points lie inside the town";
  EXPECT_EQ(Tracks().GetCurrentRow(), 0);
  EXPECT_EQ(Tracks().GetBrowseWnd().GetList()->GetCount(), 1);
  EXPECT_TRUE(m_Manager->IsExist(layer, track));
  EXPECT_TRUE(track->IsStored());

  // Choosing the current track again changes nothing; choosing none clears it.
  int64_t result = 0;
  EXPECT_TRUE(Tracks().RunMessage(u"SetCurrentObject", &Tracks(), &result, Whole(track)));
  EXPECT_EQ(Tracks().GetCurrentTrackPoint(), nullptr) << "a loaded track is made current without a point";
  EXPECT_TRUE(Tracks().SetCurrentTrack(nullptr));
  EXPECT_TRUE(Tracks().SetCurrentTrack(track));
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
      {{0, 2}, true, "Are you sure you want to delete marked  tracks?", 1},
      {{0}, true, "Are you sure you want to delete track?", 0},
  };
  CQuorlanCommand remove(&Tracks(), nullptr, 288, nullptr);
  for (const auto& c : cases) {
    SelectRows(Tracks(), c.rows);
    std::string question;
    Drive({Box(&question, c.yes)}, [&] { EXPECT_TRUE(Tracks().OnCommand(&remove, nullptr)); });
    EXPECT_EQ(question, c.question);
    EXPECT_EQ(view->GetLayer()->GetCount(), c.left) << c.question;
    if (c.yes) EXPECT_EQ(Tracks().GetCurrentTrack(), nullptr);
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
  EXPECT_EQ(Utf8(name.GetBuffer()), "qrlntpd");
}

}  // namespace
}  // namespace qrl
