// A tool's command: its name, its icon, its state and its execution by the owner tool.
#include "shell/quorlan_command.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "gnxsys/module_resources.h"
#include "platform/gdi/object.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"
#include "shell/resource_instance.h"

namespace qrl {

namespace {

// Ties a command id to its name and icon through a constant table sorted by id, and leaves state
// and execution largely to the utility that owns the command. GetName and GetDefaultIcon find the
// row through FindCommand and keep the result in the object; icons are also shared between
// commands through one cache keyed by id. IsEnabled and IsChecked call the owner before they read
// their flag. FreeIcons empties the shared cache, so it belongs after the last use of the icons.
struct TCommandRow {
  int32_t m_CommandId;
  uint32_t m_StringId;
  int32_t m_BitmapId;
};

// The program's commands, by command id: the string of the name and the bitmap of the
// icon.
constexpr TCommandRow kCommands[] = {{kCmdMenu, kStrMenu, kBmpMenu},
                                     {kCmdSelectedObjects, kStrSelectedObjects, kBmpSelectedObjects},
                                     {kCmdGps, kStrGps, kBmpGps},
                                     {kCmdFindRoutes, kStrFindRoutes, kBmpFindRoutes},
                                     {kCmdMap, kStrMap, kBmpMap},
                                     {kCmdNotepad, kStrNotepad, kBmpNotepad},
                                     {kCmdFindObjects, kStrFindObjects, kBmpFindObjects},
                                     {kCmdFullScreen, kStrFullScreen, kBmpFullScreen},
                                     {kCmdDeleteMarked, kStrDeleteMarked, kBmpDeleteMarked},
                                     {kCmdCopy, kStrCopy, kBmpCopy},
                                     {kCmdExit, kStrExit, kBmpExit},
                                     {kCmdAdministrator, kStrAdministrator, kBmpAdministrator},
                                     {kCmdShowOnMap, kStrShowOnMap, kBmpShowOnMap},
                                     {kCmdZoomIn, kStrZoomIn, kBmpZoomIn},
                                     {kCmdZoomOut, kStrZoomOut, kBmpZoomOut},
                                     {kCmdPreviousFragment, kStrPreviousFragment, kBmpPreviousFragment},
                                     {kCmdBaseScale, kStrBaseScale, kBmpBaseScale},
                                     {kCmdRedraw, kStrRedraw, kBmpRedraw},
                                     {kCmdDistance, kStrDistance, kBmpDistance},
                                     {kCmdZoomInStep, kStrZoomInStep, kBmpZoomInStep},
                                     {kCmdZoomOutStep, kStrZoomOutStep, kBmpZoomOutStep},
                                     {kCmdAbout, kStrAbout, kBmpAbout},
                                     {kCmdHelp, kStrHelp, kBmpHelp},
                                     {kCmdRegisterServer, kStrRegisterServer, kBmpRegisterServer},
                                     {kCmdNewDatabase, kStrNewDatabase, kBmpNewDatabase},
                                     {kCmdRegisterMap, kStrRegisterMap, kBmpRegisterMap},
                                     {kCmdNewMap, kStrNewMap, kBmpNewMap},
                                     {kCmdNewLayer, kStrNewLayer, kBmpNewLayer},
                                     {kCmdIdentify, kStrIdentify, kBmpIdentify},
                                     {kCmdSelectObject, kStrSelectObject, kBmpSelectObject},
                                     {kCmdSelectByRectangle, kStrSelectByRectangle, kBmpSelectByRectangle},
                                     {kCmdSelectByCircle, kStrSelectByCircle, kBmpSelectByCircle},
                                     {kCmdSelectByPolygon, kStrSelectByPolygon, kBmpSelectByPolygon},
                                     {kCmdSelectedObjectsList, kStrSelectedObjectsList, kBmpSelectedObjectsList},
                                     {kCmdScaleBySelection, kStrScaleBySelection, kBmpScaleBySelection},
                                     {kCmdHighlightSelected, kStrHighlightSelected, kBmpHighlightSelected},
                                     {kCmdUnselectAll, kStrUnselectAll, kBmpUnselectAll},
                                     {kCmdStartByGps, kStrStartByGps, kBmpStartByGps},
                                     {kCmdStartOnMap, kStrStartOnMap, kBmpStartOnMap},
                                     {kCmdStartByObject, kStrStartByObject, kBmpStartByObject},
                                     {kCmdFinishOnMap, kStrFinishOnMap, kBmpFinishOnMap},
                                     {kCmdFinishByObject, kStrFinishByObject, kBmpFinishByObject},
                                     {kCmdCalculateRoute, kStrCalculateRoute, kBmpCalculateRoute},
                                     {kCmdRecalculateRoute, kStrRecalculateRoute, kBmpRecalculateRoute},
                                     {kCmdRoutes, kStrRoutes, kBmpRoutes},
                                     {kCmdPassages, kStrPassages, kBmpPassages},
                                     {kCmdNewGroup, kStrNewGroup, kBmpNewGroup},
                                     {kCmdCopyGroup, kStrCopyGroup, kBmpCopyGroup},
                                     {kCmdDeleteGroup, kStrDeleteGroup, kBmpDeleteGroup},
                                     {kCmdLockPassages, kStrLockPassages, kBmpLockPassages},
                                     {kCmdUnlockPassages, kStrUnlockPassages, kBmpUnlockPassages},
                                     {kCmdRoutePoints, kStrRoutePoints, kBmpRoutePoints},
                                     {kCmdShowRoutes, kStrShowRoutes, kBmpShowRoutes},
                                     {kCmdHideRoutes, kStrHideRoutes, kBmpHideRoutes},
                                     {kCmdSelectPassages, kStrSelectPassages, kBmpSelectPassages},
                                     {kCmdDropPassageSelection, kStrDropPassageSelection, kBmpDropPassageSelection},
                                     {kCmdMapBrowsing, kStrMapBrowsing, kBmpMapBrowsing},
                                     {kCmdMapLegend, kStrMapLegend, kBmpMapLegend},
                                     {kCmdLayersSettings, kStrLayersSettings, kBmpLayersSettings},
                                     {kCmdFindObjectsStart, kStrFindObjectsStart, kBmpFindObjectsStart},
                                     {kCmdNavigationSettings, kStrNavigationSettings, kBmpNavigationSettings},
                                     {kCmdTracing, kStrTracing, kBmpTracing},
                                     {kCmdNavigation, kStrNavigation, kBmpNavigation},
                                     {kCmdStopNavigation, kStrStopNavigation, kBmpStopNavigation},
                                     {kCmdStartGps, kStrStartGps, kBmpStartGps},
                                     {kCmdTracks, kStrTracks, kBmpTracks},
                                     {kCmdStopTracing, kStrStopTracing, kBmpStopTracing},
                                     {kCmdSaveTrack, kStrSaveTrack, kBmpSaveTrack},
                                     {kCmdSelectTrackPoint, kStrSelectTrackPoint, kBmpSelectTrackPoint},
                                     {kCmdWaypointOnMap, kStrWaypointOnMap, kBmpWaypointOnMap},
                                     {kCmdWaypointByGps, kStrWaypointByGps, kBmpWaypointByGps},
                                     {kCmdWaypointByObject, kStrWaypointByObject, kBmpWaypointByObject},
                                     {kCmdNotepadWindow, kStrNotepadWindow, kBmpNotepadWindow},
                                     {kCmdLoadWaypoints, kStrLoadWaypoints, kBmpLoadWaypoints},
                                     {kCmdSaveWaypoints, kStrSaveWaypoints, kBmpSaveWaypoints},
                                     {kCmdLoadTrack, kStrLoadTrack, kBmpLoadTrack},
                                     {kCmdSaveTrackToFile, kStrSaveTrackToFile, kBmpSaveTrackToFile},
                                     {kCmdShowWaypoints, kStrShowWaypoints, kBmpShowWaypoints},
                                     {kCmdHideWaypoints, kStrHideWaypoints, kBmpHideWaypoints},
                                     {kCmdShowTracks, kStrShowTracks, kBmpShowTracks},
                                     {kCmdHideTracks, kStrHideTracks, kBmpHideTracks}};

// FindCommand searches by halves, so a row inserted out of order could make other commands
// unfindable; this stops the build instead. Equal ids would pass, and the search would then return
// the first of them.
static_assert(std::is_sorted(std::begin(kCommands), std::end(kCommands),
                             [](const TCommandRow& a, const TCommandRow& b) { return a.m_CommandId < b.m_CommandId; }));

// Gives null both for a null owner and for one that is not a CQuorlanUtility, so callers need a
// single test.
CQuorlanUtility* OwnerTool(gnx::CAnyUtility* owner) { return dynamic_cast<CQuorlanUtility*>(owner); }

}  // namespace

// Binary search for the first row whose id is not below commandId. That row may belong to a larger
// id, or be the end of the table, so both are ruled out before it is used. On false the two output
// arguments keep what the caller put in them.
bool CQuorlanCommand::FindCommand(int32_t commandId, uint32_t& stringId, int32_t& bitmapId) {
  const TCommandRow* row = std::lower_bound(
      std::begin(kCommands), std::end(kCommands), commandId,
      [](const TCommandRow& r, int32_t id) { return r.m_CommandId < id; });
  if (row == std::end(kCommands) || row->m_CommandId != commandId) return false;
  stringId = row->m_StringId;
  bitmapId = row->m_BitmapId;
  return true;
}

CQuorlanCommand::CQuorlanCommand(gnx::CAnyUtility* owner, gnx::CAnyObject* object, int32_t commandId,
                                 gnx::CAnyUtility* target)
    : gnx::CAnyCommand(owner, object, target), m_CommandId(commandId) {}

CQuorlanCommand::~CQuorlanCommand() = default;

// Returns the cached name when there is one, otherwise loads the string and caches it. An empty
// m_Name means not loaded yet, so an unknown id, or a string that loads empty, is looked up again
// at the next call. The two differ in the result: the unknown id gives false, the empty string
// true.
bool CQuorlanCommand::GetName(gnx::CString& name) {
  if (!m_Name.IsEmpty()) {
    name = m_Name;
    return true;
  }
  name.SetBuffer(u"");
  uint32_t stringId = 0;
  int32_t bitmapId = 0;
  if (!FindCommand(m_CommandId, stringId, bitmapId)) {
    m_Name.SetBuffer(u"");
    return false;
  }
  m_Name = LoadProgramString(stringId);
  name = m_Name;
  return true;
}

namespace {

// One icon per command id, loaded once, owned by the program; callers never free it.
std::map<int32_t, uint32_t>& IconCache() {
  // Built on the first call and kept until the program ends, so GetDefaultIcon and FreeIcons work
  // on the same map.
  static std::map<int32_t, uint32_t> cache;
  return cache;
}

}  // namespace

// Looks in the object first, then in the shared cache, and loads the bitmap only when both hold 0.
// Two commands with the same id thus get the same handle. An unknown id gives 0 and adds nothing
// to the cache.
int32_t CQuorlanCommand::GetDefaultIcon() {
  if (m_Bitmap == 0) {
    uint32_t stringId = 0;
    int32_t bitmapId = 0;
    if (FindCommand(m_CommandId, stringId, bitmapId)) {
      // Indexing inserts a 0 entry for a new id, and the reference lets the loaded handle be
      // stored in place. A load that gives 0 leaves the entry and m_Bitmap at 0, so the next call
      // tries again.
      uint32_t& icon = IconCache()[m_CommandId];
      if (icon == 0) icon = gnxsys::_LoadBitmap(GetResourceInstance(), bitmapId);
      m_Bitmap = icon;
    }
  }
  return static_cast<int32_t>(m_Bitmap);
}

// Skips the 0 entries left by loads that gave no bitmap. The m_Bitmap of living commands is not
// reset here, so call this once no command will be asked for its icon again.
void CQuorlanCommand::FreeIcons() {
  for (const auto& entry : IconCache())
    if (entry.second != 0) ::DeleteObject(static_cast<HGDIOBJ>(entry.second));
  // Without this a second call would delete the same handles again, and a command made later would
  // be given a deleted bitmap.
  IconCache().clear();
}

// The owner's OnUpdateCommand receives this command before m_Enabled is read, so a value set there
// is the one returned. With no owner, or an owner of another type, the stored flag is returned as
// it is.
bool CQuorlanCommand::IsEnabled() {
  if (CQuorlanUtility* owner = OwnerTool(GetOwner())) owner->OnUpdateCommand(this);
  return m_Enabled;
}

// Makes the same OnUpdateCommand call as IsEnabled, so asking for both states runs the owner's
// handler twice.
bool CQuorlanCommand::IsChecked() {
  if (CQuorlanUtility* owner = OwnerTool(GetOwner())) owner->OnUpdateCommand(this);
  return m_Checked;
}

// The base class gets the first try, and its true ends the matter, so the owner is not called for
// a command already handled. Otherwise the result is that of the owner's OnCommand, or false
// without a CQuorlanUtility owner. The object goes to the base only; the owner receives nullptr as
// its second argument.
bool CQuorlanCommand::DoExecute(gnx::CAnyObject* object) {
  if (gnx::CAnyCommand::DoExecute(object)) return true;
  CQuorlanUtility* owner = OwnerTool(GetOwner());
  return owner && owner->OnCommand(this, nullptr);
}

}  // namespace qrl
