// The GPS hub: the state machine of GPS work, the position marker, the fixes handed on.
#include "gps/gps_utility.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <typeinfo>

#include "gnx/language_link.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/module_resources.h"
#include "gnxsys/timestamp.h"
#include "gps/gps_tools.h"
#include "gps/state_values.h"
#include "mapview/map_tasks.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "shell/program_ids.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"
#include "tracks/converter_service.h"
#include "tracks/track_point.h"

#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::Whole;

constexpr int32_t kStateEntry = 262;

constexpr uint32_t kTimerMs = 1000;
constexpr int32_t kMarkerBitmap = kBmpGpsMarker;
constexpr uint32_t kWaypointsTitle = kStrWaypoints, kWaypointAttributes = kStrWaypointAttributes,
                   kSelectNewWaypoints = kStrSelectNewWaypoints;
constexpr uint32_t kTracksTitle = kStrTracksAlias, kTrackAttributes = kStrTrackAttributes,
                   kSelectNewTracks = kStrSelectNewTracks;
constexpr int16_t kNone = 32767;
constexpr double kConnectSeconds = 4.0;
// The no-data box ended as its one button ("Close") ends it.
constexpr int kNoDataClosed = 1;

constexpr const char16_t* kNoTracingData =
    u"Отмена слежения: нет GPS данных.;Відміна стеження: немає GPS даних.;Cancel  tracing: not GPS data. ";
constexpr const char16_t* kNoNavigationData =
    u"Отмена навигации: нет GPS данных.;Відміна навігації: немає GPS даних.;Cancel  navigation: not GPS data. ";

// The two lists' tab captions and switch texts, in the user's language. Given at
// activation: the language is the connected user's, and the lists' windows are made only
// after the utility runs.
void GiveListCaptions(CBrowseUtility& waypoints, CBrowseUtility& tracks) {
  // Strings come in the connected user's language; without a user there is none yet.
  if (!gnx::GetUserLanguage()) return;
  const auto text = [](uint32_t id) {
    const gnx::CString s = LoadProgramString(id);
    return std::u16string(s.GetBuffer() ? s.GetBuffer() : u"");
  };
  const auto caption = [&](CBrowseUtility& list, uint32_t title, uint32_t attributes, uint32_t selectNew) {
    list.SetListCaption(text(title).c_str());
    list.SetPropertyCaption(text(attributes).c_str());
    list.SetSelectNewCaption(text(selectNew).c_str());
  };
  caption(waypoints, kWaypointsTitle, kWaypointAttributes, kSelectNewWaypoints);
  caption(tracks, kTracksTitle, kTrackAttributes, kSelectNewTracks);
}

// The receiver's own speed of a fix, in knots (0 when it carries none). A fix without
// one (an empty field, or a position sentence before any course sentence) carries
// FLT_MAX; a receiver that stands says 0.
bool ReceiverSpeed(CGpsData* fix, double& knots) {
  auto* coord = dynamic_cast<CCoordGpsData*>(fix);
  const bool carried = coord && coord->m_Speed != FLT_MAX;
  knots = carried ? static_cast<double>(coord->m_Speed) : 0.0;
  return carried;
}

}  // namespace

CGpsUtility::CGpsUtility()
    : m_TrackManager(new CTrackManager),
      m_WaypointManager(new CWaypointManager),
      m_CallBackWnd(new gnx::CNmeaServiceCallBackWnd),
      m_ConverterService(new CConverterService) {
  SetStyle(1);
  for (int32_t v : {50, 100, 150, 150}) m_SpeedLimits.Append(v);
  for (int i = 0; i < 4; ++i) m_ViewRanges.Append(100);
  for (int32_t v : {40, 100, 0, 300, 0, 1000}) m_AnnounceDistances.Append(v);
  m_CallBackWnd->SetGpsUtility(this);
  m_MarkerBitmap = new gnx::CBitmap;
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(GetResourceInstance()), kMarkerBitmap))
    m_MarkerBitmap->AttachHandle(handle);
  Reset();
  m_TimerPeriod = 0;
  m_SpeedClass = 0;
}

CGpsUtility::~CGpsUtility() {
  gnxsys::CTimer::Stop(this);
  m_CallBackWnd->SetGpsUtility(nullptr);
  if (m_NmeaService.IsRunning()) m_NmeaService.Stop(false);
  if (m_CallBackWnd->GetHandle()) m_CallBackWnd->DestroyWindow();
  // The embedded tools live and die with the utility.
  m_Navigation.Remove();
  m_TrackManager->ReleaseLinks();
  m_WaypointManager->ReleaseLinks();
  m_TrackManager.Remove();
  m_WaypointManager.Remove();
  m_CallBackWnd.Remove();
  m_ConverterService->SetGpsUtility(nullptr);
  m_ConverterService->FinishPass();
  m_ConverterService.Remove();
  DropMarkerBackground();
  m_MarkerBitmap.Remove();
}

CTrackManager& CGpsUtility::GetTrackManager() { return *m_TrackManager; }

CWaypointManager& CGpsUtility::GetWaypointManager() { return *m_WaypointManager; }

CConverterService* CGpsUtility::GetConverterService() { return m_ConverterService.Get(); }

CNavigationUtility* CGpsUtility::GetNavigation() const { return m_Navigation.Get(); }

int64_t CGpsUtility::Send(gnx::CAnyObject* target, const char16_t* name, int64_t p1, bool withSender) {
  int64_t result = 0;
  if (!target) return 0;
  if (!target->RunMessage(name, withSender ? this : nullptr, &result, p1)) return 0;
  return result;
}

gnx::CAnyUtility* CGpsUtility::GetActiveUtility() {
  return reinterpret_cast<gnx::CAnyUtility*>(Send(GetOwner(), msg::kGetActiveUtility));
}

bool CGpsUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlgpsutility";
  return true;
}

void CGpsUtility::Copy(const gnx::CBuffer<int32_t>& from, gnx::CBuffer<int32_t>& to) {
  to.Clear();
  for (uint32_t i = 0; i < from.GetCount(); ++i) to.Append(from[i]);
}

namespace {

// The speed limits' grid keeps four, the first three rising; the fourth ("more than")
// is any whole number its cell takes.
bool IsOfferedSpeedLimits(const gnx::CBuffer<int32_t>& limits) {
  return limits.GetCount() == 4 && limits.GetAt(0) >= 0 && limits.GetAt(0) < limits.GetAt(1) &&
         limits.GetAt(1) < limits.GetAt(2) && limits.GetAt(3) >= 0;
}

bool IsOfferedViewRanges(const gnx::CBuffer<int32_t>& ranges) {
  if (ranges.GetCount() != 4) return false;
  for (uint32_t i = 0; i < 4; ++i)
    if (ranges.GetAt(i) < 0) return false;
  return true;
}

// Each check box announces at its own distance or not at all (0).
bool IsOfferedAnnouncements(const gnx::CBuffer<int32_t>& distances) {
  constexpr const auto& metres = gnx::CNavigationMessageWnd::kAnnouncementMetres;
  if (distances.GetCount() != std::size(metres)) return false;
  for (uint32_t i = 0; i < std::size(metres); ++i)
    if (distances.GetAt(i) != 0 && distances.GetAt(i) != metres[i]) return false;
  return true;
}

}  // namespace

void CGpsUtility::SaveState(gnx::CStream* stream) {
  if (!stream) return;
  m_NmeaService.SaveState(stream);
  m_DisplayOptions.Save(*stream);
  m_TrackManager->SaveState(stream);
  m_WaypointManager->SaveState(stream);
  m_ConverterService->SaveState(stream);
  m_ReferenceLayerName.ObjectToBuffer(stream);
  m_SpeedLimits.ObjectToBuffer(stream);
  m_ViewRanges.ObjectToBuffer(stream);
  m_AnnounceDistances.ObjectToBuffer(stream);
  stream->Write(&m_DeviationTolerance, 8);
  stream->Write(&m_RecalcDistance, 8);
  stream->WriteU32(m_MapMode);
}

void CGpsUtility::LoadState(gnx::CStream* stream) {
  if (!stream) return;
  // The service reads its own part whole or not at all.
  if (!m_NmeaService.LoadState(stream)) return;
  // A stored flag that is neither 0 nor 1 keeps the one held.
  TGpsDisplayOptions options = m_DisplayOptions;
  gnx::CString layerName;
  gnx::CBuffer<int32_t> limits, ranges, announce;
  uint64_t tolerance = 0, recalc = 0;
  uint32_t mapMode = 0;
  if (!options.Load(*stream)) return;
  // The managers and the service read their parts whole or leave them.
  m_TrackManager->LoadState(stream);
  if (stream->IsUnderflow()) return;
  m_WaypointManager->LoadState(stream);
  if (stream->IsUnderflow() || !m_ConverterService->LoadState(stream)) return;
  if (!layerName.ObjectFromBuffer(stream) || !limits.ObjectFromBuffer(stream) ||
      !ranges.ObjectFromBuffer(stream) || !announce.ObjectFromBuffer(stream) || !stream->ReadU64(tolerance) ||
      !stream->ReadU64(recalc) || !stream->ReadU32(mapMode))
    return;
  m_DisplayOptions = options;
  // Values the navigation settings could not have set are refused one by one; the
  // utility keeps its own (the defaults on a fresh start).
  if (IsStoredPath(layerName)) SetReferenceLayerName(layerName);
  if (IsOfferedSpeedLimits(limits)) Copy(limits, m_SpeedLimits);
  if (IsOfferedViewRanges(ranges)) Copy(ranges, m_ViewRanges);
  if (IsOfferedAnnouncements(announce)) Copy(announce, m_AnnounceDistances);
  double value = 0;
  std::memcpy(&value, &tolerance, 8);
  if (IsOfferedNumber(value, gnx::CNavigationMessageWnd::kDeviationMetres)) m_DeviationTolerance = value;
  std::memcpy(&value, &recalc, 8);
  if (IsOfferedNumber(value, gnx::CNavigationRecalcRouteWnd::kRecalcMetres)) m_RecalcDistance = value;
  if (mapMode == 2 || mapMode == 3) m_MapMode = mapMode;
}

void CGpsUtility::StartTimer(uint32_t ms) {
  if (m_TimerPeriod == ms) return;
  if (m_TimerPeriod != 0) gnxsys::CTimer::Stop(this);
  gnxsys::CTimer::Run(this, ms);
  m_TimerPeriod = ms;
}

void CGpsUtility::StopTimer() {
  gnxsys::CTimer::Stop(this);
  m_TimerPeriod = 0;
}

void CGpsUtility::OnTimer(uint32_t) {
  StopTimer();
  CQuorlanCommand tick(nullptr, nullptr, kCmdGpsTick, nullptr);
  OnCommand(&tick, nullptr);
}

bool CGpsUtility::OnGpsCommand(int32_t commandId, gnx::CAnyObject* object) {
  CQuorlanCommand command(this, nullptr, commandId, nullptr);
  return OnCommand(&command, object);
}

void CGpsUtility::Reset() {
  m_PrevFixTime.Clear();
  m_FixTime.Clear();
  m_SpeedAverage.Reset();
  m_FixSpeed = 0.0;
  m_HasFixSpeed = false;
  bool redraw = m_MarkerX != kNone;
  m_PositionX = m_PositionY = 32767;
  m_Distance = 0.0;
  m_MarkerX = m_MarkerY = m_DrawnX = m_DrawnY = kNone;
  if (m_Canvas) {
    if (gnx::CScaler* scaler = m_Canvas->GetScaler()) {
      scaler->CenterMap(0, 0);
      if (scaler->GetRotationAngle() != 0.0) {
        scaler->SetRotationAngle(0.0);
        redraw = true;
      }
    }
    m_Direction = m_Rotation = DBL_MAX;
    if (redraw) Send(GetOwner(), msg::kRedraw, 0, false);
  }
}

bool CGpsUtility::Acquire(gnx::CAnyUtility* source) {
  m_Follower.Reset();
  Reset();
  auto* view = reinterpret_cast<gnx::CMapView*>(Send(source, msg::kGetMapView));
  if (!view) return false;
  m_MapView = view;
  m_Follower.SetMapView(view);
  auto* canvas = reinterpret_cast<gnx::CCanvas*>(Send(source, msg::kGetCanvas));
  if (!canvas) return false;
  m_Canvas = canvas;
  m_Projection = view->GetProjection().Get();
  return true;
}

bool CGpsUtility::DoActivate() {
  if (!Acquire(GetOwner())) return false;
  m_ConverterService->SetGpsUtility(this);
  GiveListCaptions(*m_WaypointManager, *m_TrackManager);
  if (!m_TrackManager->Attach(this) || !m_WaypointManager->Attach(this)) return false;
  const gnx::CRect empty(0, 0, 0, 0);
  m_CallBackWnd->Create(nullptr, &empty, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder);
  CreateCommands();
  return true;
}

bool CGpsUtility::DoDeactivate() {
  if (!m_TrackManager->Detach()) return false;
  if (m_State != Off) {
    m_NmeaService.Stop(false);
    m_State = Off;
  }
  // The service lives in this tool in the kernel heap, whose end runs no destructor:
  // an open trace would keep its file and path to the process's end.
  m_NmeaService.CloseTrace();
  Reset();
  if (m_CallBackWnd->GetHandle()) m_CallBackWnd->DestroyWindow();
  return true;
}

bool CGpsUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

void CGpsUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  gnx::CAnyUtility* active = GetActiveUtility();
  auto add = [this](int32_t id) { m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr)); };
  if (m_NmeaService.IsRunning()) {
    auto* routeTool = reinterpret_cast<gnx::CAnyObject*>(Send(this, msg::kGetUtility, Whole(u"CQuorlanGraphUtility")));
    const bool route = Send(routeTool, msg::kGetRoute) != 0;
    switch (m_State) {
      case Idle:
        if (route) add(kCmdNavigation);
        add(kCmdTracing);
        break;
      case Tracing:
        if (route) add(kCmdNavigation);
        add(kCmdStopTracing);
        break;
      case Navigating:
        add(kCmdStopNavigation);
        add(kCmdTracing);
        break;
      default:
        break;
    }
  }
  if (m_MenuCommands.GetCount() > 0) add(0);
  if (!m_TrackManager->IsActive()) {
    add(kCmdTracks);
  } else {
    add(kCmdLoadTrack);
    if (m_TrackManager->GetCurrentTrack()) add(kCmdSaveTrackToFile);
  }
  if (gnx::CLayerView* tracks = m_TrackManager->GetTracksLayer())
    add(tracks->IsVisible() ? kCmdHideTracks : kCmdShowTracks);
  if (active && typeid(*active) == typeid(CQuorlanStartGpsUtility)) {
    if (m_MenuCommands.GetCount() > 0) add(0);
    add(kCmdNavigationSettings);
  } else {
    if (m_MenuCommands.GetCount() > 0) add(0);
    if (active && typeid(*active) == typeid(CQuorlanNavigationSettingUtility)) {
      add(kCmdStartGps);
    } else {
      add(kCmdNavigationSettings);
      add(kCmdStartGps);
    }
  }
}

void CGpsUtility::ForwardCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (m_Navigation) {
    m_Navigation->OnCommand(command, object);
    return;
  }
  m_TrackManager->OnCommand(command, object);
  m_WaypointManager->OnCommand(command, object);
  gnx::CAnyUtility* active = GetActiveUtility();
  if (!active || active == m_TrackManager.Get() || active == m_WaypointManager.Get()) return;
  if (typeid(*active) == typeid(CMapClickManager)) return;
  if (auto* tool = dynamic_cast<CQuorlanUtility*>(active)) tool->OnCommand(command, object);
}

void CGpsUtility::ForwardNew(int32_t commandId) {
  CQuorlanCommand command(nullptr, nullptr, commandId, nullptr);
  ForwardCommand(&command, nullptr);
}

void CGpsUtility::StartTracing() {
  m_State = m_NmeaService.IsRunning() ? Tracing : Connecting;
  Send(this, msg::kAttachTask);
  StartTimer(kTimerMs);
}

TNavigationValues CGpsUtility::GetNavigationValues() const {
  TNavigationValues values;
  values.deviationTolerance = m_DeviationTolerance;
  values.recalcDistance = m_RecalcDistance;
  for (uint32_t i = 0; i < TNavigationValues::kAnnouncements && i < m_AnnounceDistances.GetCount(); ++i)
    values.announceDistances[i] = m_AnnounceDistances.GetAt(i);
  return values;
}

void CGpsUtility::StartNavigation() {
  m_Follower.SetTolerance(m_DeviationTolerance);
  m_Navigation = new CNavigationUtility;
  m_Navigation->SetOwner(this);
  // Guidance drives the follower from here on; it reads the values it was handed.
  m_Navigation->Follow(&m_Follower, GetNavigationValues());
  Send(GetOwner(), msg::kRunUtility, Whole(m_Navigation.Get()));
  Acquire(m_Navigation.Get());
  m_State = Navigating;
  StartTimer(kTimerMs);
}

void CGpsUtility::StopNavigation(int32_t state) {
  gnx::TLongRect visible(0, 0, 0, 0);
  if (m_Canvas && m_Canvas->GetScaler()) visible = m_Canvas->GetScaler()->GetVisibleBox();
  m_State = state;
  m_Rotation = 0.0;
  ReleaseNavigation();
  Acquire(GetOwner());
  Send(GetOwner(), msg::kRunMapper, 0, false);
  Send(GetOwner(), msg::kSetVisibleRect, Whole(&visible));
}

void CGpsUtility::ReleaseNavigation() {
  Send(GetOwner(), msg::kStopUtility, Whole(m_Navigation.Get()));
  m_Navigation.Remove();
  // The canvas was the guidance map's, gone with the tool: Acquire's reset must not
  // turn or centre it.
  m_Canvas = nullptr;
}

void CGpsUtility::ShowNoData(int32_t state) {
  gnx::CQuorlanMsgBox box(gnx::CQuorlanMsgBox::kAttention, state == Tracing ? kNoTracingData : kNoNavigationData);
  if (box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}), HWND{0}, 0,
                 gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
    box.SetOwner(GetOwner());
    box.CenterOnScreen();
    // The box's loop goes on taking the reader's news: CloseNoData ends it.
    gnx::CQuorlanMsgBox* outer = m_NoDataBox;
    m_NoDataBox = &box;
    box.ShowModal();
    m_NoDataBox = outer;
    if (box.IsValidWindow()) box.DestroyWindow();
  }
}

void CGpsUtility::CloseNoData() {
  if (m_NoDataBox && m_NoDataBox->IsValidWindow() && m_NoDataBox->IsModal()) m_NoDataBox->EndModal(kNoDataClosed);
}

void CGpsUtility::TakeFix(CQuorlanCommand* command, gnx::CAnyObject* object) {
  auto* fix = dynamic_cast<CGpsData*>(object);
  if (fix && m_Follower.Update(fix, m_Rotation)) {
    TCoord x = 32767, y = 32767;
    m_Follower.GetPosition(x, y);
    m_PositionX = x;
    m_PositionY = y;
  }
  ForwardCommand(command, object);
}

bool CGpsUtility::FollowFix(gnx::CAnyObject* object) {
  auto* fix = dynamic_cast<CGpsData*>(object);
  if (!fix || !m_Follower.Update(fix, m_Rotation)) return false;
  ShowFollowedFix(fix);
  return true;
}

void CGpsUtility::ShowFollowedFix(CGpsData* fix) {
  AddTravelledDistance();
  m_Follower.GetPosition(m_PositionX, m_PositionY);
  OnFixShown(fix);
}

double CGpsUtility::AddTravelledDistance() {
  if (!IsReceiving() || m_PositionX == 32767 || !m_Projection) return m_Distance;
  TCoord x = 32767, y = 32767;
  m_Follower.GetPosition(x, y);
  const gnx::TPoint line[2] = {gnx::TPoint(x, y), gnx::TPoint(m_PositionX, m_PositionY)};
  m_Distance += m_Projection->GetLengthInMeters(line, 2);
  return m_Distance;
}

void CGpsUtility::OnFixShown(CGpsData* fix) {
  TCoord x = 32767, y = 32767;
  m_Follower.GetPosition(x, y);
  m_MarkerX = static_cast<int16_t>(x);
  m_MarkerY = static_cast<int16_t>(y);
  if (m_State == Navigating) {
    m_HasFixSpeed = ReceiverSpeed(fix, m_FixSpeed);
    ComputeSpeed();
    FollowInNavigation(fix);
  } else if (Send(GetOwner(), msg::kIsMapVisible) != 0) {
    DrawMarker(m_Canvas, true);
  }
  m_DrawnX = m_MarkerX;
  m_DrawnY = m_MarkerY;
}

void CGpsUtility::FollowInNavigation(CGpsData* fix) {
  if (!m_Navigation || !m_Projection) return;
  gnx::CNavigationUtilityMapperWnd& window = m_Navigation->GetToolWindow().GetMapWindow();
  gnx::CMapper* mapper = window.GetMapper();
  // The guidance renderer's canvas: the one the guidance tool hands out as its canvas.
  gnx::CCanvas* canvas = mapper ? mapper->GetCanvas() : nullptr;
  if (!canvas || !canvas->GetScaler()) return;
  gnx::CScaler* scaler = canvas->GetScaler();
  gnx::CacheScreenDpi();
  const int32_t ax = window.GetMarkerX(), ay = window.GetMarkerY() + gnx::ScaleY(10);

  double knots = 0.0;
  const bool carried = ReceiverSpeed(fix, knots);
  const auto kmh = static_cast<int64_t>(carried ? knots * kKmPerHourPerKnot : m_SpeedAverage.GetValue() * 3.6);
  int32_t speedClass = 3;
  for (uint32_t i = 0; i < 3 && i < m_SpeedLimits.GetCount(); ++i)
    if (kmh < m_SpeedLimits.GetAt(i)) {
      speedClass = static_cast<int32_t>(i);
      break;
    }
  const double metres = static_cast<uint32_t>(speedClass) < m_ViewRanges.GetCount()
                            ? static_cast<double>(m_ViewRanges.GetAt(static_cast<uint32_t>(speedClass)))
                            : 100.0;
  const double units = std::trunc(m_Projection->MetersToLocalUnits(metres));
  uint32_t range = units >= 1.0 && units < 4294967295.0 ? static_cast<uint32_t>(units) : 0;
  if (range == 0) range = 2;
  const int32_t half = static_cast<int32_t>(range / 2);
  const int32_t x = m_MarkerX, y = m_MarkerY;
  auto showRange = [&] { mapper->SetVisibleRect(x - half, y - half, x + half, y + half, false); };

  if (m_DrawnX == kNone || m_DrawnY == kNone) {
    m_SpeedClass = speedClass;
    showRange();
    TCoord a = 0, b = 0;
    scaler->ScreenToMapEx(ax, ay, a, b);
    mapper->CenterMap(x, y + (y - b), true);
    return;
  }
  if (speedClass != m_SpeedClass) {
    m_SpeedClass = speedClass;
    showRange();
  }
  double direction = DBL_MAX;
  int32_t px = x, py = y;
  const int32_t state = m_Follower.GetState();
  if (state == CGpsPositionFollower::kMatched && m_Follower.IsWrongWay() && m_Follower.GetFixCourse() != DBL_MAX) {
    // Against the route the edge's direction is the way back: the map, and the new
    // route's search, take the way actually driven.
    direction = gnx::CAngle::GetAngle360(m_Follower.GetFixCourse());
  } else if (state == CGpsPositionFollower::kMatched) {
    direction = gnx::CAngle::GetAngle360(90.0 - m_Follower.GetHeading());
  } else if (state == CGpsPositionFollower::kNoFix || state == CGpsPositionFollower::kLeft) {
    int32_t sx = 0, sy = 0, tx = 0, ty = 0;
    m_Follower.GetSmoothedPosition(sx, sy);
    m_Follower.GetBlendedPosition(tx, ty);
    if (sx != tx || sy != ty) direction = gnx::CAngle::GetAngle360(90.0 - gnx::CGeoAngle::GetSegmentAngle(sx, sy, tx, ty));
    px = sx;
    py = sy;
  } else {
    return;
  }
  m_Direction = direction;
  if (direction != DBL_MAX && direction != m_Rotation) {
    m_Rotation = direction;
    scaler->SetRotationAngle(direction);
  }
  TCoord a = 0, b = 0;
  scaler->ScreenToMapEx(ax, ay, a, b);
  if (px != a || py != b) {
    int32_t dx = px - a, dy = py - b;
    scaler->ScrollInMapCoords(canvas, dx, dy);
  }
  mapper->Redraw(nullptr, false);
}

void CGpsUtility::ComputeSpeed() {
  if (m_PrevFixTime.IsDefinite() && m_MarkerX != kNone && m_Projection) {
    const int64_t seconds = (m_FixTime.GetTotalMilliseconds() - m_PrevFixTime.GetTotalMilliseconds()) / 1000;
    const gnx::TPoint line[2] = {gnx::TPoint(m_MarkerX, m_MarkerY), gnx::TPoint(m_DrawnX, m_DrawnY)};
    const double metres = m_Projection->GetLengthInMeters(line, 2);
    const double v = seconds != 0 ? metres / static_cast<double>(seconds) : 0.0;
    if (v >= 1.0 && v < 300.0) m_SpeedAverage.Add(v);
    else m_SpeedAverage.Reset();
  }
  m_PrevFixTime = m_FixTime;
}

void CGpsUtility::DrawMarker(gnx::CCanvas*, bool eraseFirst) {
  m_Drawing = 1;
  if (eraseFirst && m_DrawnX != kNone && m_DrawnY != kNone && m_MarkerBackground && m_Canvas)
    RestoreBackground(m_DrawnX, m_DrawnY);
  if (m_MarkerX != kNone && m_MarkerY != kNone) PaintMarker(m_MarkerX, m_MarkerY);
  m_Drawing = 0;
}

void CGpsUtility::HideMarker() {
  if (m_DrawnX == kNone || m_DrawnY == kNone || !m_MarkerBackground || !m_Canvas) return;
  RestoreBackground(m_DrawnX, m_DrawnY);
  DropMarkerBackground();
}

// --- the reference layer ---

void CGpsUtility::SetReferenceLayerName(const gnx::CString& name) {
  const char16_t* held = m_ReferenceLayerName.GetBuffer();
  const char16_t* given = name.GetBuffer();
  if (std::u16string(held ? held : u"") == std::u16string(given ? given : u"")) return;
  m_ReferenceLayerName = name;
  // Let go only: the layer view belongs to the map view.
  m_ReferenceLayer.DoSetInstance(nullptr);
}

gnx::CLayerView* CGpsUtility::GetReferenceLayer() {
  if (!m_ReferenceLayer && !m_ReferenceLayerName.IsEmpty() && m_MapView)
    m_ReferenceLayer = m_MapView->FindLayer(m_ReferenceLayerName.GetBuffer(), 0, true, false);
  return m_ReferenceLayer.Get();
}

gnx::CAnyObject* CGpsUtility::FindNearestObject(const gnx::TPoint& point, double metres) {
  gnx::CLayerView* layer = GetReferenceLayer();
  if (!layer) return nullptr;
  double units = m_Projection ? m_Projection->MetersToLocalUnits(metres) : metres;
  // Towards zero, and never an integer conversion of a value outside its range.
  units = std::trunc(units);
  int32_t tolerance = 0;
  if (std::isnan(units)) tolerance = 0;
  else if (units >= INT32_MAX) tolerance = INT32_MAX;
  else if (units <= INT32_MIN) tolerance = INT32_MIN;
  else tolerance = static_cast<int32_t>(units);
  m_FoundObjects.Clear();
  gnx::CPoint at(point.x, point.y);
  if (!layer->SelectByPoint(&at, &m_FoundObjects, tolerance, nullptr)) return nullptr;
  return m_FoundObjects.GetCount() > 0 ? m_FoundObjects.DoGetInstance(0) : nullptr;
}

void CGpsUtility::DropMarkerBackground() {
  if (m_MarkerBackground) DeleteObject(static_cast<HGDIOBJ>(m_MarkerBackground));
  m_MarkerBackground = 0;
}

void CGpsUtility::RestoreBackground(int16_t x, int16_t y) {
  if (!m_MarkerBackground || !m_Canvas || !m_Canvas->GetScaler()) return;
  const gnx::TLongRect visible = m_Canvas->GetScaler()->GetVisibleBox();
  if (x < visible.MinX || x > visible.MaxX || y < visible.MinY || y > visible.MaxY) return;
  int32_t sx = x, sy = y;
  m_Canvas->PreparePoint(sx, sy);
  BITMAP info{};
  if (!GetObjectW(static_cast<HGDIOBJ>(m_MarkerBackground), sizeof info, &info)) return;
  const HDC dc = static_cast<HDC>(m_Canvas->GetDevice());
  const HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(memory, static_cast<HGDIOBJ>(m_MarkerBackground));
  BitBlt(dc, sx - info.bmWidth / 2, sy - info.bmHeight / 2, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void CGpsUtility::PaintMarker(int16_t x, int16_t y) {
  DropMarkerBackground();
  if (x == kNone || y == kNone || !m_Canvas || !m_Canvas->GetScaler()) return;
  gnx::CScaler* scaler = m_Canvas->GetScaler();
  const gnx::TLongRect r = scaler->GetVisibleBox();
  const int32_t w = r.MaxX - r.MinX, h = r.MaxY - r.MinY;
  const int32_t mx = w >> 5, my = h >> 5;
  if (x < r.MinX + mx || x > r.MaxX - mx || y < r.MinY + my || y > r.MaxY - my) {
    gnx::TLongRect centred(x - (w >> 1), y - (h >> 1), x + (w >> 1), y + (h >> 1));
    Send(this, msg::kSetVisibleRect, Whole(&centred));
  }
  int32_t sx = 0, sy = 0;
  scaler->MapToScreenEx(x, y, sx, sy);
  int32_t bw = 0, bh = 0;
  m_MarkerBitmap->GetSize(bw, bh);
  if (bw <= 0 || bh <= 0) return;
  const int32_t left = sx - bw / 2, top = sy - bh / 2;
  const HDC dc = static_cast<HDC>(m_Canvas->GetDevice());
  // A window that has just come back (a tool's page closed over it) still shows the
  // other page until it paints: its paint first, or the saved background would be that
  // page's pixels, put back on the map when the marker moves on.
  if (const HWND window = WindowFromDC(dc)) ::UpdateWindow(window);
  m_MarkerBackground = static_cast<uint32_t>(CreateCompatibleBitmap(dc, bw, bh));
  if (m_MarkerBackground) {
    const HDC memory = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(memory, static_cast<HGDIOBJ>(m_MarkerBackground));
    BitBlt(memory, 0, 0, bw, bh, dc, left, top, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  m_MarkerBitmap->Transparent(m_Canvas, left, top, bw, bh, 0, 0, bw, bh, 0);
}

void CGpsUtility::OnMapDrawn(const gnx::TLongRect* rect) {
  if (m_State == Navigating || !rect || m_MarkerX == kNone) return;
  if (m_MarkerX < rect->MinX || m_MarkerX > rect->MaxX || m_MarkerY < rect->MinY || m_MarkerY > rect->MaxY) return;
  DropMarkerBackground();
  if (m_Drawing) return;
  // Nobody answers the wider question; the plain one tells whether the map shows.
  int64_t visible = 0;
  if (!GetOwner() || !GetOwner()->RunMessage(msg::kIsMapVisibleEx, this, &visible))
    visible = Send(GetOwner(), msg::kIsMapVisible);
  if (visible) DrawMarker(m_Canvas, false);
}

bool CGpsUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return true;
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  switch (command->GetCommandId()) {
    case kCmdNavigationSettings: {
      if (m_State == Navigating) {
        m_Rotation = 0.0;
        ReleaseNavigation();
        Acquire(GetOwner());
        gnx::TLongRect visible(0, 0, 0, 0);
        if (m_Canvas && m_Canvas->GetScaler()) visible = m_Canvas->GetScaler()->GetVisibleBox();
        Send(GetOwner(), msg::kSetVisibleRect, Whole(&visible));
      }
      m_State = Idle;
      gnx::CPtr<CQuorlanNavigationSettingUtility> tool(new CQuorlanNavigationSettingUtility);
      tool->SetOwner(this);
      Send(GetOwner(), msg::kRunUtility, Whole(tool.Get()));
      return true;
    }
    case kCmdStartGps: {
      gnx::CPtr<CQuorlanStartGpsUtility> tool(new CQuorlanStartGpsUtility);
      tool->SetOwner(this);
      Send(GetOwner(), msg::kRunUtility, Whole(tool.Get()));
      return true;
    }
    case kCmdTracks:
      m_TrackManager->SetOwner(this);
      Send(GetOwner(), msg::kRunUtility, Whole(m_TrackManager.Get()));
      return true;
    case kCmdLoadTrack:
    case kCmdSaveTrackToFile:
    case kCmdShowTracks:
    case kCmdHideTracks:
      m_TrackManager->OnCommand(command, object);
      return true;
    default:
      return RunStateMachine(command, object);
  }
}

// The GPS work's state machine. Every command the utility does not take itself comes
// here. A step that changes the state runs the machine again with kStateEntry in the
// new state, until a step leaves the state as it was or ends the run ("no entry":
// the new state's kStateEntry step is skipped). kMapViewChanged, in every state and
// before the step, resets the fix filter and takes the view shown, its projection, and
// the reference layer afresh. An event the table does not list leaves the state alone.
//
// clang-format off
//   state       event               next state                         performed by
//   ----------  ------------------  ---------------------------------  ------------------------------------------
//   Off         kStateEntry         Off                                StopTimer, "DetachTask" to itself, Reset
//   Off         kTracing            Tracing if the reader runs,        StartTracing ("AttachTask", StartTimer)
//                                   else Connecting
//   Idle        kStateEntry         Idle                               StartTimer, Reset
//   Idle        kTracing            Tracing or Connecting, as above    StartTracing
//   Idle        kNavigation         Navigating if the reader runs,     StartNavigation (the guidance tool run);
//                                   else Idle                          no entry
//   Idle        kPosition           Idle                               TakeFix
//   Idle        kGpsTick            Off                                -
//   Idle        kShowTrackPoint     Idle                               the marker set at the track point
//   Tracing     kStateEntry         Tracing                            the follower and filter reset,
//                                                                      ForwardNew(kTracing), the tracing start
//   Tracing     kNavigation         Navigating if the reader runs,     StartNavigation; no entry
//                                   else Tracing
//   Tracing     kPosition           Tracing                            FollowFix, ForwardCommand
//   Tracing     kSatellites         Tracing                            ForwardCommand
//   Tracing     kDisconnected       Idle                               ForwardNew(kDisconnected)
//   Tracing     kStopTracing        Idle                               ForwardNew(kStopTracing); no entry
//   Tracing     kNoData             Idle                               ShowNoData(Tracing)
//   Navigating  kTracing            Tracing                            StopNavigation(Tracing); no entry
//   Navigating  kStopNavigation     Idle                               StopNavigation(Idle); no entry
//   Navigating  kPosition           Navigating                         while guidance runs: the fix time kept,
//                                                                      the guidance tool's TakeFix (it moves
//                                                                      the follower), ShowFollowedFix and its
//                                                                      kPosition (fix taken); kSpeedRefresh
//   Navigating  kDisconnected       Idle                               ForwardNew(kDisconnected)
//   Navigating  kNoData             Navigating                         ShowNoData(Navigating) unless guidance
//                                                                      arrived, kStopNavigation to the
//                                                                      guidance tool
//   Connecting  kStateEntry         Connecting; Idle when the          the reader's handlers set, awaiting its
//                                   reader does not start              first sentence, the reader started
//   Connecting  kTracing,           Idle                               -
//               kNavigation,
//               kStopNavigation,
//               kStopTracing
//   Connecting  kConnected          Tracing                            "GpsConnect" to the owner
//   Connecting  kGpsTick            Idle past kConnectSeconds (or a    the reader stopped; else StartTimer
//                                   bad clock), else Connecting
//   any         kReceiverLost,      as it was                          the no-data box closed; ForwardCommand
//               kReceiverBack                                          (in Off while the reader runs): the reader
//                                                                      waits for the receiver and the start tool
//                                                                      says so
// clang-format on
bool CGpsUtility::RunStateMachine(CQuorlanCommand* command, gnx::CAnyObject* object) {
  for (;;) {
    const int32_t before = m_State;
    const int32_t id = command->GetCommandId();
    if (id == kCmdMapViewChanged) {
      Reset();
      auto* view = dynamic_cast<gnx::CMapView*>(object);
      // The reference layer is looked up again, in the view now shown.
      m_ReferenceLayer.DoSetInstance(nullptr);
      if (view) m_MapView = view;
      m_Follower.SetMapView(view);
      m_Projection = view ? view->GetProjection().Get() : nullptr;
    }
    bool end = false;
    // The box that says the data stopped is no longer the news once the receiver has
    // gone or come back: it does not stand over the state that says so.
    if (id == kCmdReceiverLost || id == kCmdReceiverBack) CloseNoData();
    // The reader keeps running while its receiver is away; what shows GPS work says so,
    // also once the reader's silence has ended tracing and the utility fell to off.
    if ((id == kCmdReceiverLost || id == kCmdReceiverBack) && (m_State != Off || m_NmeaService.IsRunning())) {
      ForwardCommand(command, object);
      return true;
    }
    switch (m_State) {
      case Off:
        if (id == kStateEntry) {
          StopTimer();
          Send(this, msg::kDetachTask);
          Reset();
        } else if (id == kCmdTracing) {
          StartTracing();
        }
        break;
      case Idle:
        if (id == kStateEntry) {
          StartTimer(kTimerMs);
          Reset();
        } else if (id == kCmdTracing) {
          StartTracing();
        } else if (id == kCmdNavigation) {
          if (m_NmeaService.IsRunning()) StartNavigation();
          end = true;
        } else if (id == kCmdPosition) {
          TakeFix(command, object);
        } else if (id == kCmdGpsTick) {
          m_State = Off;
        } else if (id == kCmdTrackPoint) {
          if (auto* point = dynamic_cast<CTrackPoint*>(object)) {
            m_MarkerX = static_cast<int16_t>(point->GetX());
            m_MarkerY = static_cast<int16_t>(point->GetY());
          }
        }
        break;
      case Tracing:
        if (id == kStateEntry) {
          m_Follower.Reset();
          Reset();
          ForwardNew(kCmdTracing);
          m_TracingStart = gnxsys::CTimestamp::GetTimestamp();
        } else if (id == kCmdNavigation) {
          if (m_NmeaService.IsRunning()) StartNavigation();
          end = true;
        } else if (id == kCmdPosition) {
          FollowFix(object);
          ForwardCommand(command, object);
        } else if (id == kCmdGpsDisconnected) {
          m_State = Idle;
          ForwardNew(kCmdGpsDisconnected);
        } else if (id == kCmdSatellites) {
          ForwardCommand(command, object);
        } else if (id == kCmdStopTracing) {
          m_State = Idle;
          ForwardNew(kCmdStopTracing);
          end = true;
        } else if (id == kCmdNoData) {
          m_State = Idle;
          ShowNoData(Tracing);
        }
        break;
      case Navigating:
        if (id == kCmdTracing) {
          StopNavigation(Tracing);
          end = true;
        } else if (id == kCmdStopNavigation) {
          StopNavigation(Idle);
          end = true;
        } else if (id == kCmdPosition) {
          if (m_Navigation && m_Navigation->IsActive()) {
            auto* fix = dynamic_cast<CGpsData*>(object);
            if (fix && fix->m_Time.IsDefinite()) m_FixTime = fix->m_Time;
            // The fix goes to guidance, which moves its follower; the follower's place
            // is then shown here and guidance judges it.
            if (fix && m_Navigation->TakeFix(fix, m_Rotation)) {
              ShowFollowedFix(fix);
              CQuorlanCommand position(nullptr, nullptr, kCmdPosition, nullptr);
              m_Navigation->OnCommand(&position, nullptr);
            }
            CQuorlanCommand refresh(nullptr, nullptr, kCmdSpeedRefresh, nullptr);
            m_Navigation->OnCommand(&refresh, nullptr);
          }
        } else if (id == kCmdGpsDisconnected) {
          m_State = Idle;
          ForwardNew(kCmdGpsDisconnected);
        } else if (id == kCmdNoData) {
          // A car at its finish has nothing to lose by the receiver's silence: guidance
          // ends without the alarm.
          if (!m_Navigation || !m_Navigation->HasArrived()) ShowNoData(Navigating);
          CQuorlanCommand stop(nullptr, nullptr, kCmdStopNavigation, nullptr);
          if (m_Navigation) m_Navigation->OnCommand(&stop, nullptr);
        }
        break;
      case Connecting:
        if (id == kStateEntry) {
          m_NmeaService.SetHandlers(m_CallBackWnd.Get(), m_CallBackWnd->GetPositionCopy(),
                                    m_CallBackWnd->GetSatelliteCopy(), m_CallBackWnd->GetBusyFlag());
          // The first sentence (1031, through the callback window) ends the wait.
          m_NmeaService.SetAwaitingData();
          if (!m_NmeaService.Start()) m_State = Idle;
        } else if (id == kCmdTracing || id == kCmdNavigation || id == kCmdStopNavigation || id == kCmdStopTracing) {
          m_State = Idle;
        } else if (id == kCmdGpsConnected) {
          Send(GetOwner(), msg::kGpsConnect, 0, false);
          m_State = Tracing;
        } else if (id == kCmdGpsTick) {
          const double seconds = m_NmeaService.GetRunningSeconds();
          if (seconds > kConnectSeconds || seconds < 0.0) {
            m_NmeaService.Stop(true);
            m_State = Idle;
          } else {
            StartTimer(kTimerMs);
          }
        }
        break;
      default:
        break;
    }
    if (end || m_State == before) return true;
    command->SetCommandId(kStateEntry);
  }
}

bool CGpsUtility::DoMessage(gnx::CMessage* message) {
  const int32_t code = message->GetCode();
  if (code == kCmdPosition || code == kCmdGpsConnected || code == kCmdGpsDisconnected || code == kCmdSatellites) {
    CQuorlanCommand command(this, nullptr, code, nullptr);
    OnCommand(&command, reinterpret_cast<gnx::CAnyObject*>(message->GetParam1()));
    return true;
  }
  if (code == gnx::CMapper::kMsgSignData) {
    OnMapDrawn(reinterpret_cast<const gnx::TLongRect*>(message->GetParam2()));
    return true;
  }
  if (message->IsName(msg::kGetUtility)) {
    const auto* name = reinterpret_cast<const char16_t*>(message->GetParam1());
    if (name && std::u16string(name) == u"CGpsUtility") {
      message->SetResult(Whole(this));
      return true;
    }
  }
  if (message->IsName(msg::kUpdateMapView)) {
    CQuorlanCommand command(this, nullptr, kCmdMapViewChanged, nullptr);
    OnCommand(&command, reinterpret_cast<gnx::CAnyObject*>(message->GetParam1()));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

}  // namespace qrl
