// The route points tool: the planned route's start and finish, and two route options.
#include "routes/route_points_utility.h"

#include <vector>

#include "gnxgraphics/font.h"
#include "gnxforms/grid_notify.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gps/gps_utility.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "routes/graph_utilities.h"
#include "routes/route_task.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "route_window_common.h"

#include "shell/tool_messages.h"

namespace gnx {

namespace {

constexpr uint32_t kNameColumnText = qrl::kStrNameColumn;
constexpr uint32_t kScaleByRouteText = qrl::kStrScaleRoute;
constexpr uint32_t kSelectNewRouteText = qrl::kStrSelectNewRoute;
constexpr int32_t kTextAlignment = 9;
constexpr int32_t kPictureAlignment = 12;
constexpr int32_t kPictureColumnWidth = 40;
constexpr int32_t kFontHeight = 8;
constexpr int32_t kDeleteMarked = qrl::kCmdDeleteMarked;
constexpr int32_t kShowOnMap = qrl::kCmdShowOnMap;
constexpr int32_t kStartByObject = qrl::kCmdStartByObject;
constexpr int32_t kFinishByObject = qrl::kCmdFinishByObject;
constexpr uint32_t kWhite = 0xFFFFFF;

using gnx::routewnd::Dpi;
using gnx::routewnd::Whole;

}  // namespace

// The points belong to m_RouteTask, and the window keeps no list of them. Point picks the start or
// finish for an index, the grid's requests in OnGetCellInfo go through it, and row 0 is the
// header, so row n shows Point(n - 1). After a terminal changes, RefreshList has to run to bring
// the row count back in step.
GNX_BEGIN_MESSAGE_MAP(CRoutePointsUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
  GNX_ON_MESSAGE(WM_CTLCOLOR, kSigCtlColor, OnCtlColor)
  GNX_ON_NOTIFY(NM_DBLCLK, kGridId, OnDoubleTap)
  GNX_ON_NOTIFY(LVN_GETDISPINFOW, kGridId, OnGetCellInfo)
  GNX_ON_CONTROL(BN_CLICKED, kScaleByRouteId, OnScaleByRoute)
  GNX_ON_CONTROL(BN_CLICKED, kSelectNewRouteId, OnSelectNewRoute)
GNX_END_MESSAGE_MAP()

CRoutePointsUtilityWnd::CRoutePointsUtilityWnd() : m_Grid(0, 0, true, true) {}

// Covers a window that goes before the first tick, while the timer from OnCreate is still running
// on it.
CRoutePointsUtilityWnd::~CRoutePointsUtilityWnd() { gnxsys::CTimer::Stop(this); }

const TWinrect* CRoutePointsUtilityWnd::GetLayoutMap() {
  // Built once, on the first call, and kept for the life of the program, so the pointer from
  // data() stays valid. The lengths are scaled with the resolution read at that moment. The grid
  // takes the height that the two check box strips and the gaps leave.
  static const std::vector<TWinrect> map = [] {
    using namespace layout;
    const int32_t h = Dpi(LOGPIXELSX), v = Dpi(LOGPIXELSY);
    return std::vector<TWinrect>{
        Column(Margins(ScaleDpi(2, h), ScaleDpi(2, v))),
        Rest(kGridId),
        Fixed(0, ScaleDpi(2, v)),
        Fixed(kScaleByRouteId, ScaleDpi(14, v)),
        Fixed(0, ScaleDpi(2, v)),
        Fixed(kSelectNewRouteId, ScaleDpi(14, v)),
        End(),
        Last(),
    };
  }();
  return map.data();
}

LRESULT CRoutePointsUtilityWnd::OnCreate(LPARAM createStruct) {
  // Climbs two owners: the window belongs to the points tool, and that tool to the route tool.
  // Both links must be in place before the window is created, because the pointers are fetched
  // only here. If either cast fails, the route tool and the task stay null and the methods that
  // use them do nothing or report no points.
  auto* tool = dynamic_cast<CAnyUtility*>(GetOwner());
  m_RouteTool = tool ? dynamic_cast<qrl::CQuorlanGraphUtility*>(tool->GetOwner()) : nullptr;
  m_RouteTask = m_RouteTool ? m_RouteTool->GetRouteTask() : nullptr;

  m_BackgroundBrush.Create(static_cast<CBrush::TBrushType>(1), static_cast<int32_t>(kPageColour),
                           static_cast<CBrush::TBrushStyle>(4));

  m_Grid.Create(nullptr, this, kGridId);
  TGridColor colours;
  m_Grid.GetGridColor(colours);
  colours.BackgroundColor = colours.CellBackColor;
  m_Grid.SetGridColor(colours);
  m_Grid.SetGridLines(false);
  m_Grid.SetColHeader(true);
  m_Grid.SetRowHeader(true);
  m_Grid.SetColumnCount(2);
  m_Grid.SetColumnAlignment(1, static_cast<CFont::TAlignment>(kTextAlignment));
  m_Grid.EnableSelection(true);
  m_Grid.SetListMode(true);
  m_Grid.SetFittingColumn(1);
  m_Grid.SetTreeGrid(true);
  m_Grid.SetColumnAlignment(0, static_cast<CFont::TAlignment>(kPictureAlignment));
  m_Grid.SetColumnWidth(0, gnx::ScaleDpi(kPictureColumnWidth, Dpi(LOGPIXELSX)), false);
  // White parts of the start and finish pictures are treated as transparent, so the cell colour
  // shows there.
  m_Grid.SetTransparentBitmaps(true, kWhite);
  m_Grid.GetMemoryFont()->SetHeight(kFontHeight);

  // Pairs each check box with its id and text, so that the loop sets up both in the same way.
  const struct {
    CCheckBox* box;
    int32_t id;
    uint32_t text;
  } boxes[] = {{&m_ScaleByRoute, kScaleByRouteId, kScaleByRouteText},
               {&m_SelectNewRoute, kSelectNewRouteId, kSelectNewRouteText}};
  for (const auto& b : boxes) {
    const CString text = qrl::LoadProgramString(b.text);
    b.box->Create(nullptr, u"", this, b.id, kNoBorder);
    b.box->SetText(text.GetBuffer());
    b.box->GetFont()->SetHeight(kFontHeight);
    b.box->SetFont(b.box->GetFont());
  }

  // The two pictures are fetched once and kept as members, because OnGetCellInfo later hands the
  // grid pointers to them. Without a task there are no rows to ask for them.
  if (m_RouteTask) {
    m_RouteTask->GetStart().GetGraphPointBitmap(m_StartBitmap);
    m_RouteTask->GetFinish().GetGraphPointBitmap(m_FinishBitmap);
  }
  // Only the value 1 counts as on; without a route tool both boxes start unchecked.
  const bool zoom = m_RouteTool && m_RouteTool->GetZoomToRoute() == 1;
  const bool select = m_RouteTool && m_RouteTool->GetSelectRoute() == 1;
  m_ScaleByRoute.SetChecked(zoom ? CButtonCtrl::kChecked : CButtonCtrl::kUnchecked);
  m_SelectNewRoute.SetChecked(select ? CButtonCtrl::kChecked : CButtonCtrl::kUnchecked);

  const LRESULT created = CWindow::OnCreate(createStruct);
  RecalcLayout(true);
  // Filling the list is left to the first tick, where OnTimer can also select the rows that
  // LoadState has kept by then.
  gnxsys::CTimer::Run(this, 5);
  return created;
}

bool CRoutePointsUtilityWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kPageColour);
  return true;
}

// The base class answers for every control first, and its brush is replaced only for the two check
// boxes, to match the page. The system paints with the returned brush after this call, so it has
// to be a member that lives as long as the window.
HBRUSH CRoutePointsUtilityWnd::OnCtlColor(CCanvas* canvas, CWindow* control, uint32_t type) {
  HBRUSH brush = CWindow::OnCtlColor(canvas, control, type);
  const int32_t id = control ? control->GetID() : 0;
  if (id == kScaleByRouteId || id == kSelectNewRouteId)
    return static_cast<HBRUSH>(m_BackgroundBrush.GetHandle(canvas));
  return brush;
}

void CRoutePointsUtilityWnd::OnScaleByRoute() {
  // Copies the state of the box instead of flipping the tool's value, so the two cannot drift
  // apart. It writes 1 or 0 because OnCreate compares with 1.
  if (m_RouteTool) m_RouteTool->SetZoomToRoute(m_ScaleByRoute.GetChecked() == CButtonCtrl::kChecked ? 1 : 0);
}

void CRoutePointsUtilityWnd::OnSelectNewRoute() {
  if (m_RouteTool) m_RouteTool->SetSelectRoute(m_SelectNewRoute.GetChecked() == CButtonCtrl::kChecked ? 1 : 0);
}

// Counts only the terminals that have a map point, start before finish. With both set, index 0 is
// the start and 1 the finish; with only the finish set, index 0 is the finish and 1 gives null. An
// index therefore does not tell which terminal it is. The node belongs to the task.
CTerminalRouteNode* CRoutePointsUtilityWnd::Point(int32_t index) {
  if (!m_RouteTask) return nullptr;
  CTerminalRouteNode& start = m_RouteTask->GetStart();
  CTerminalRouteNode& finish = m_RouteTask->GetFinish();
  const bool hasStart = start.GetMapPoint() != nullptr, hasFinish = finish.GetMapPoint() != nullptr;
  if (index == 0) return hasStart ? &start : hasFinish ? &finish : nullptr;
  if (index == 1) return hasStart && hasFinish ? &finish : nullptr;
  return nullptr;
}

// Must agree with Point: each index below this count gives a node and each other index gives null.
// A finish alone counts as 1.
int32_t CRoutePointsUtilityWnd::PointCount() {
  if (!m_RouteTask) return 0;
  return (m_RouteTask->GetStart().GetMapPoint() ? 1 : 0) + (m_RouteTask->GetFinish().GetMapPoint() ? 1 : 0);
}

// The result refers to m_Text, so the next call overwrites it.
CString& CRoutePointsUtilityWnd::PointText(int32_t index) {
  if (CTerminalRouteNode* node = Point(index)) node->GetInscription(m_Text);
  return m_Text;
}

CBitmap* CRoutePointsUtilityWnd::PointBitmap(int32_t index) {
  CTerminalRouteNode* node = Point(index);
  if (!node) return nullptr;
  // Compares the node's address and not the index, since index 0 is the finish when no start is
  // set. A node from Point implies that m_RouteTask is not null.
  return node == &m_RouteTask->GetStart() ? &m_StartBitmap : &m_FinishBitmap;
}

CTerminalRouteNode* CRoutePointsUtilityWnd::PointObject(int32_t index) { return Point(index); }

void CRoutePointsUtilityWnd::RefreshList() {
  // One more than the points, for the header: a lone start gives 2 rows, no points give 1.
  m_Grid.SetRowCount(PointCount() + 1);
  m_Grid.SetColumnText(1, qrl::LoadProgramString(kNameColumnText).GetBuffer());
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

void CRoutePointsUtilityWnd::OnGetCellInfo(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  // The header row 0 passes this check on purpose of the branches below: a text request for it is
  // answered without touching pszText, and a picture request ends in PointBitmap(-1), which gives
  // null.
  if (nm->iRow < 0 || nm->iRow >= m_Grid.GetRowCount() || nm->iColumn < 0) return;
  if ((nm->mask & GNF_TEXT) && nm->iColumn == 1) {
    *result = 1;
    if (nm->iRow >= 1) {
      m_Text = PointText(nm->iRow - 1);
      // The grid reads the text after the handler has returned, so it must come from a member.
      nm->pszText = const_cast<char16_t*>(m_Text.GetBuffer());
    }
  } else if ((nm->mask & GNF_BITMAP) && nm->iColumn == 1) {
    *result = 1;
    // The field carries a pointer to a bitmap here, not an index into an image list, and null
    // means no picture.
    nm->iImage = reinterpret_cast<intptr_t>(PointBitmap(nm->iRow - 1));
  }
}

// The caller chooses fit: a double tap passes 1 and the show command 0. Without an owner nothing
// is sent.
void CRoutePointsUtilityWnd::SendRunMapper(CAnyPtrArray* objects, int64_t fit) {
  int64_t result = 0;
  if (CAnyObject* owner = GetOwner()) owner->RunMessage(qrl::msg::kRunMapper, this, &result, Whole(objects), 1, fit, 0);
}

void CRoutePointsUtilityWnd::OnDoubleTap(NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  // Unlike OnGetCellInfo this refuses row 0, as a tap on the header has no point behind it. The
  // result becomes 1 only once a node is found.
  if (nm->iRow <= 0 || nm->iRow >= m_Grid.GetRowCount()) return;
  CTerminalRouteNode* node = PointObject(nm->iRow - 1);
  if (!node) return;
  *result = 1;
  CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
  objects->DoAppend(node);
  SendRunMapper(objects.Get(), 1);
  objects.Remove();
}

bool CRoutePointsUtilityWnd::HandleCommand(int32_t command) {
  switch (command) {
    case kDeleteMarked: {
      CVector<int32_t> rows;
      m_Grid.GetSelectedRows(rows);
      // The terminals are addressed directly and not through Point, whose indexes shift as soon as
      // one is cleared. With rows 1 and 2 selected, row 1 clears the start; Point(1) would then be
      // null, yet row 2 still has to clear the finish. Row 2 exists only when both are set, so it
      // always means the finish, while row 1 means the finish only if there is no start.
      for (uint32_t i = 0; i < rows.GetCount() && m_RouteTask; ++i) {
        CTerminalRouteNode& start = m_RouteTask->GetStart();
        CTerminalRouteNode& finish = m_RouteTask->GetFinish();
        if (rows[i] == 1) {
          if (start.GetMapPoint())
            m_RouteTask->ClearTerminal(false, start);
          else if (finish.GetMapPoint())
            m_RouteTask->ClearTerminal(false, finish);
        } else if (rows[i] == 2) {
          m_RouteTask->ClearTerminal(false, finish);
        }
      }
      // Runs after the loop, so that the row numbers collected above keep their meaning until the
      // last one is handled.
      RefreshList();
      return true;
    }
    case kShowOnMap: {
      CVector<int32_t> rows;
      m_Grid.GetSelectedRows(rows);
      CPtr<CAnyPtrArray> objects(new CAnyPtrArray);
      for (uint32_t i = 0; i < rows.GetCount(); ++i)
        if (CTerminalRouteNode* node = PointObject(rows[i] - 1)) objects->DoAppend(node);
      SendRunMapper(objects.Get(), 0);
      objects.Remove();
      return true;
    }
    case kStartByObject:
    // No terminal is set here; the window only reads the task again. Returning true also keeps
    // OnCommand of the tool from passing the command to its base class.
    case kFinishByObject: RefreshList(); return true;
    default: return false;
  }
}

void CRoutePointsUtilityWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  // The rows have to exist before any can be selected. A saved row that no longer fits is skipped:
  // with one point left the grid has 2 rows, so a saved 2 is dropped.
  RefreshList();
  for (uint32_t i = 0; i < m_SavedRows.GetCount(); ++i) {
    const unsigned long int row = m_SavedRows[i];
    if (row != 0 && row < static_cast<unsigned long int>(m_Grid.GetRowCount()))
      m_Grid.SelectRow(static_cast<int32_t>(row), false, 2, true);
  }
  m_SavedRows.Clear();
  m_Grid.SetFocus();
}

bool CRoutePointsUtilityWnd::SaveState(CStream* stream) {
  if (!stream) return true;
  CVector<uint32_t> rows;
  m_Grid.GetSelectedRows(rows);
  // The count goes first because LoadState uses it to know how many row numbers follow.
  stream->WriteU32(rows.GetCount());
  for (uint32_t i = 0; i < rows.GetCount(); ++i) stream->WriteU32(rows[i]);
  return true;
}

bool CRoutePointsUtilityWnd::LoadState(CStream* stream) {
  // Cleared before the stream is checked, so a missing or empty stream leaves no rows from an
  // earlier load. The rows wait here for OnTimer.
  m_SavedRows.Clear();
  uint32_t count = 0;
  if (!stream || !stream->ReadU32(count)) return true;
  uint32_t row = 0;
  // A short file keeps what it holds: the count is not trusted beyond the bytes read.
  for (uint32_t i = 0; i < count && stream->ReadU32(row); ++i) m_SavedRows.Append(row);
  return true;
}

}  // namespace gnx

namespace qrl {

namespace {

using gnx::routewnd::Whole;

}  // namespace

CRoutePointsUtility::CRoutePointsUtility() {
  // The window reaches the route tool and sends its messages through this owner, so it is set
  // before anything can create the window.
  m_Window.SetOwner(this);
  SetStyle(0);
}

// Destroys the window while this object, its owner, is still whole; the members and base classes
// are torn down only after this body.
CRoutePointsUtility::~CRoutePointsUtility() { m_Window.DestroyWindow(); }

bool CRoutePointsUtility::DoMessage(gnx::CMessage* message) {
  // The route tool and the routes tool take a route under this code; this tool has no
  // use for it and must not hand it on to them.
  if (message->GetCode() == kRouteSelected) return false;
  return gnx::CAnyUtility::DoMessage(message);
}

void CRoutePointsUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CRoutePointsUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

bool CRoutePointsUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNameText);
  return true;
}

bool CRoutePointsUtility::GetSettingName(gnx::CString& name) {
  // A fixed text, unlike the name from the resources, so it stays the same whatever language the
  // program shows.
  name = u"qrlroutepoints";
  return true;
}

bool CRoutePointsUtility::DoActivate() {
  int64_t result = 0;
  // The tool does not show itself but asks its owner to attach it, and DoDeactivate undoes this
  // with the matching message. Without an owner nothing is sent and the call still returns true.
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kAttachSubTask, this, &result, Whole(this));
  return true;
}

bool CRoutePointsUtility::DoDeactivate() {
  int64_t result = 0;
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kDetachSubTask, this, &result, Whole(this));
  return true;
}

bool CRoutePointsUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  // The window has the first say; a command it does not know, or a null one, goes on to the base
  // class.
  if (command && m_Window.HandleCommand(command->GetCommandId())) return true;
  return CQuorlanUtility::OnCommand(command, object);
}

bool CRoutePointsUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command || command->GetCommandId() != kCmdDeleteMarked) return false;
  // Deleting needs a visible window and at least one selected row. The other commands have been
  // left to the base class above.
  command->SetEnabled(m_Window.IsVisible() && m_Window.GetGrid().GetSelectedCount() > 0);
  command->SetChecked(false);
  return true;
}

void CRoutePointsUtility::CreateCommands() {
  // Both lists are emptied before they are filled, so calling this again does not double the
  // entries.
  m_ToolBarCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kCmdShowOnMap, kCmdDeleteMarked, 0, kCmdFindObjects, kCmdNotepad, kCmdSelectedObjects,
                     kCmdFindRoutes})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  auto* route = dynamic_cast<CQuorlanGraphUtility*>(GetOwner());
  auto* gps = route ? dynamic_cast<CGpsUtility*>(route->GetGpsUtility()) : nullptr;
  // The GPS command appears only if the NMEA service is running at this moment; a service started
  // later shows up after the commands are created again.
  if (gps && gps->GetNmeaService().IsRunning())
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, kCmdGps, nullptr));
  m_MenuCommands.Clear();
  // The administration belongs to no tool: the main frame runs it.
  if (HasSeveralMapDatabases())
    m_MenuCommands.Append(new CQuorlanCommand(nullptr, nullptr, kCmdAdministrator, nullptr));
  for (int32_t id : {0, kCmdAbout, kCmdHelp, 0, kCmdExit})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
}

bool CRoutePointsUtility::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CRoutePointsUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  return HandOutMenu(commands);
}

}  // namespace qrl
