// The program's classes with their factories and descriptors, in the registration
// order. The descriptors keep their stored spellings: the system database and the map
// databases name the classes and packages by them.
#include "shell/registration.h"

#include "admin/dba_start_utility.h"
#include "gnx/class_table.h"
#include "gnx/factory.h"
#include "gps/gps_classes.h"
#include "gps/gps_utility.h"
#include "mapview/map_util.h"
#include "routes/graph_edit_utility.h"
#include "routes/graph_utilities.h"
#include "search/find_object_utilities.h"
#include "selection/query_utility.h"
#include "shell/quorlan_utility.h"
#include "tracks/track_classes.h"

namespace qrl {
namespace {

// A tool: no fields, one parent.
#define QRL_TOOL_CLASS(name, package, module, parent)                                      \
  u"<class name='" name "' package='" package "' module='" module "' version='1.0.0'> " \
  "<public> <parent name='" parent "'/> </public> </class>"
// The first two descriptors also carry an empty platform.
#define QRL_TOOL_CLASS_ANY_PLATFORM(name, package, module, parent)                                     \
  u"<class name='" name "' package='" package "' module='" module "' platform='' version='1.0.0'> " \
  "<public> <parent name='" parent "'/> </public> </class>"

const gnx::TClassRow kToolsFirst[] = {
    {gnx::NewFactory<CQuorlanUtility>,
     QRL_TOOL_CLASS_ANY_PLATFORM("CQuorlanUtility", "gnx.extension.utility", "UtilityManager", "CAnyUtility")},
    {gnx::NewFactory<CQuorlanDBAStartUtility>,
     QRL_TOOL_CLASS_ANY_PLATFORM("CQuorlanDBAStartUtility", "gnx.startutility", "QuorlanAdmin", "CQuorlanUtility")},
    {gnx::NewFactory<CQuorlanFindObjectStartUtility>,
     QRL_TOOL_CLASS("CQuorlanFindObjectStartUtility", "gnx.extension.utility.mappertask", "QuorlanFindObject",
                    "CQuorlanUtility")},
    {gnx::NewFactory<CQueryUtility>,
     QRL_TOOL_CLASS("CQueryUtility", "gnx.extension.utility.mappertask", "QuorlanQueryUtil", "CQuorlanUtility")},
    // The map window tool names the kernel utility as its parent, so no tool may pick
    // tools by the name "CQuorlanUtility".
    {gnx::NewFactory<CMapUtil>, QRL_TOOL_CLASS("CMapUtil", "gnx.extension.utility", "MapperUtility", "CAnyUtility")},
    {gnx::NewFactory<CGpsUtility>,
     QRL_TOOL_CLASS("CGpsUtility", "gnx.extension.utility.mappertask", "QuorlanGpsUtil", "CQuorlanUtility")},
};

const gnx::TClassRow kToolsLast[] = {
    {gnx::NewFactory<CQuorlanGraphUtility>,
     QRL_TOOL_CLASS("CQuorlanGraphUtility", "gnx.extension.utility.mappertask", "QuorlanGraphUtility",
                    "CQuorlanUtility")},
    {gnx::NewFactory<CGraphEditUtility>,
     QRL_TOOL_CLASS("CGraphEditUtility", "gnx.extension.utility.mappertask", "QuorlanGraphUtility",
                    "CQuorlanUtility")},
    {gnx::NewFactory<CQuorlanFindObjectUtility>,
     QRL_TOOL_CLASS("CQuorlanFindObjectUtility", "gnx.extension.utility.qrl", "QuorlanFindObject",
                    "CQuorlanUtility")},
};

}  // namespace

void RegisterProgramClasses() {
  gnx::RegisterClassRows(kToolsFirst);
  // The GPS records and the NMEA parser, then the track point, the waypoint and the track.
  RegisterGpsClasses();
  RegisterTrackClasses();
  gnx::RegisterClassRows(kToolsLast);
}

}  // namespace qrl
