// The GPS start tool's data page: latitude, longitude, height, time and speed of the last fix.
#include "gps/gps_data_wnd.h"

#include <algorithm>
#include <cfloat>

#include "gnx/lock.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/rect.h"
#include "gps/gps_data.h"
#include "gps/gps_display_options.h"
#include "gps/gps_utility.h"
#include "platform/gdi/sys_color.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "start_gps_common.h"
#include "tracks/track_manager.h"
#include "tracks/track_point.h"

namespace gnx {

namespace {

constexpr uint32_t kLocationText = qrl::kStrLocation;
constexpr uint32_t kRowTexts[5] = {qrl::kStrLatitude, qrl::kStrLongitude, qrl::kStrHeight, qrl::kStrTime,
                                   qrl::kStrSpeed};
// Sizes at 96 dpi; they are scaled to the screen where they are used.
constexpr int32_t kDataRowHeight = 18, kLabelColumnWidth = 100;
constexpr auto kDataAlignment = static_cast<CFont::TAlignment>(9);

using startgps::kPositionCommand;
using startgps::kTrackPointCommand;
using startgps::Screen;
using startgps::Text;
using startgps::TScreen;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CGpsDataWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

CGpsDataWnd::CGpsDataWnd() = default;
CGpsDataWnd::~CGpsDataWnd() = default;

// Builds the grid, writes the five labels into column 0, then fills the value column from the
// current track point if there is one. A failed base creation ends it with -1 before the grid
// exists.
LRESULT CGpsDataWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  SetText(Text(qrl::LoadProgramString(kLocationText)));
  const TScreen screen = Screen();
  // Adding 48, half of 96, rounds to the nearest pixel: at 120 dpi, (18 * 120 + 48) / 96 gives 23.
  const int32_t rowHeight = (kDataRowHeight * screen.dpiY + 48) / 96;
  m_Grid.Create(nullptr, this, kGridID);
  TGridColor colours;
  // The current colours are read first so that only the grid lines change.
  m_Grid.GetGridColor(colours);
  colours.GridLineColor = static_cast<uint32_t>(::GetSysColor(COLOR_BTNFACE));
  m_Grid.SetGridColor(colours);
  m_Grid.SetGridLines(true);
  m_Grid.EnableRowResize(false);
  // Column 0 holds the labels: no numbered row header either.
  m_Grid.SetColHeader(false);
  m_Grid.SetRowHeader(false);
  m_Grid.SetColumnCount(2);
  m_Grid.SetRowCount(5);
  // Every row as high as the first: the grid is sized for five such rows.
  for (int32_t row = 0; row < 5; ++row) m_Grid.SetRowHeight(row, rowHeight);
  m_Grid.SetFittingColumn(kValueColumn);
  for (int32_t col : {0, 1}) m_Grid.SetColumnAlignment(col, kDataAlignment);
  m_Grid.SetColumnWidth(0, (kLabelColumnWidth * screen.dpiX + 48) / 96, false);
  m_Grid.GetMemoryFont()->SetHeight(8);
  m_Grid.GetMemoryFont()->SetBold(true);
  // The labels go in before column 0 is sized to its content. Their order must match the row
  // constants that Show writes to.
  for (int32_t row = 0; row < 5; ++row) m_Grid.SetCellText(row, 0, Text(qrl::LoadProgramString(kRowTexts[row])));
  m_Grid.AutoSizeColumn(0);
  // Without a utility or a current track point, the value column stays empty until DoCommand
  // brings a position.
  if (m_GpsUtility)
    if (qrl::CTrackPoint* point = m_GpsUtility->GetTrackManager().GetCurrentTrackPoint())
      Show(point->m_Time, point->m_Latitude, point->m_Longitude, point->GetElevation(), point->GetSpeed());
  return 1;
}

void CGpsDataWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // A size message can come with an empty client area or before the grid window exists; the grid
  // is then left alone, but the base class still gets the message.
  if (cx >= 1 && cy >= 1 && m_Grid.IsValidWindow()) {
    const TScreen screen = Screen();
    // The same rounding as in OnCreate, so five times the row height here equals the height the
    // rows were given. At 96 dpi the grid is at least 5 * 18 + 4 = 94 high: a page of 200 gives
    // 192, one of 80 gives 94.
    const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
    const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
    // The page's whole height: the five rows and the grid's frame never need a scroll
    // bar, whose room would hide the last row.
    m_Grid.Move(sx(4), sy(4), static_cast<int32_t>(cx) - sx(8),
                std::max(5 * sy(kDataRowHeight) + 4, static_cast<int32_t>(cy) - sy(8)), true);
  }
  CWindow::OnSize(type, cx, cy);
}

bool CGpsDataWnd::OnEraseBkgnd(CCanvas* canvas) {
  // The fill paints the page's background itself, and the true result reports the erasing as done.
  qrl::FillBackground(this, canvas, kStartGpsColor);
  return true;
}

// Takes its text from m_Text, so a formatter must have filled that just before.
void CGpsDataWnd::SetValue(int32_t row) { m_Grid.SetCellText(row, kValueColumn, Text(m_Text)); }

// Common end of OnCreate and both commands. An indefinite time, DBL_MAX or FLT_MAX marks a value
// as absent, and its row keeps the text it had: a fix without speed updates the position and
// leaves the previous speed standing.
void CGpsDataWnd::Show(const CTimestamp& time, double latitude, double longitude, float elevation, float speed) {
  if (!m_GpsUtility) return;
  const qrl::TGpsDisplayOptions& options = m_GpsUtility->GetDisplayOptions();
  // The comma keeps both steps under the if and in order: the formatter fills m_Text, then
  // SetValue puts it in the row.
  if (time.IsDefinite()) options.FormatTime(time, m_Text), SetValue(kTimeRow);
  if (latitude != DBL_MAX) options.FormatLatitude(latitude, m_Text), SetValue(kLatitudeRow);
  if (longitude != DBL_MAX) options.FormatLongitude(longitude, m_Text), SetValue(kLongitudeRow);
  if (elevation != FLT_MAX) options.FormatAltitude(elevation, m_Text), SetValue(kHeightRow);
  if (speed != FLT_MAX) options.FormatSpeed(speed, m_Text), SetValue(kSpeedRow);
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

// True means the command was one of the two handled here and its parameter had the right type. The
// dynamic_cast turns a null or foreign parameter into false.
bool CGpsDataWnd::DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  if (!command || !IsValidWindow()) return false;
  switch (command->GetCommandId()) {
    case kPositionCommand: {
      auto* fix = dynamic_cast<qrl::CCoordGpsData*>(parameter);
      if (!fix) return false;
      // The reader thread writes the record under its class lock.
      gnx::CLock lock(*fix->GetClassMutex());
      // The lock is held until Show returns, so all five values come from the same fix.
      Show(fix->m_Time, fix->m_Latitude, fix->m_Longitude, fix->m_Elevation, fix->m_Speed);
      return true;
    }
    case kTrackPointCommand: {
      auto* point = dynamic_cast<qrl::CTrackPoint*>(parameter);
      if (!point) return false;
      Show(point->m_Time, point->m_Latitude, point->m_Longitude, point->GetElevation(), point->GetSpeed());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace gnx
