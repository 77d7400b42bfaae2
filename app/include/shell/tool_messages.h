// The names of the messages tools send each other by name (gnx::CMessage), each declared
// once with what it carries, so that a search for a name finds every sender and every
// receiver, and a misspelt name fails to compile instead of being answered false.
// Pointers travel whole in the 64-bit parameters and results (gnx/message_param.h); a
// receiver answers false to a name it does not know, and most tools hand such a message
// on to their owner. A name that several receivers answer stands once, with the first
// of them; the ones under "sent only" have no receiver among the tools.
#pragma once

namespace qrl::msg {

// clang-format off
// --- the utility manager and the windows manager (the owners of the top-level tools) ---
inline constexpr char16_t kRunUtility[] = u"RunUtility";                // p1 tool -> false when it cannot run
inline constexpr char16_t kStopUtility[] = u"StopUtility";              // p1 tool, p3 close it -> false if refused
inline constexpr char16_t kMoveToTop[] = u"MoveToTop";                  // p1 tool -> true
inline constexpr char16_t kGetMainFrame[] = u"GetMainFrame";            // result: the main frame
inline constexpr char16_t kSetCurrentObject[] = u"SetCurrentObject";    // p1 object or 0; the sender owns it
inline constexpr char16_t kGetCurrentObject[] = u"GetCurrentObject";    // result: the current object or 0
inline constexpr char16_t kFindMapperUtility[] = u"FindMapperUtility";  // result: the map window tool or 0
inline constexpr char16_t kGetActiveUtility[] = u"GetActiveUtility";    // result: the first active tool or 0
inline constexpr char16_t kOnCloseClick[] = u"OnCloseClick";            // the sender's close button was pressed

// --- every tool with a window ---
inline constexpr char16_t kGetSipBtn[] = u"GetSipBtn";    // result: 1 when the tool shows the keyboard button
inline constexpr char16_t kGetType[] = u"GetType";        // result: 1 the map, 2 a search tool
inline constexpr char16_t kGetCurSel[] = u"GetCurSel";    // result: the object selected in the tool's list or 0
inline constexpr char16_t kGetUtility[] = u"GetUtility";  // p1 class name -> result: that tool or 0
inline constexpr char16_t kRunMapper[] = u"RunMapper";    // p1 objects, p2 redraw, p3 show all -> shows the map

// --- the map window tool (CMapUtil) ---
inline constexpr char16_t kSetMapView[] = u"SetMapView";                      // p1 view, p2 objects, p3 redraw, p4 fit
inline constexpr char16_t kGetMapView[] = u"GetMapView";                      // result: the map view
inline constexpr char16_t kGetCanvas[] = u"GetCanvas";                        // result: the window's canvas
inline constexpr char16_t kGetMapCanvas[] = u"GetMapCanvas";                  // result: the mapper's canvas or 0
inline constexpr char16_t kGetInput[] = u"GetInput";                          // p1 event handler: takes the map's input
inline constexpr char16_t kReleaseInput[] = u"ReleaseInput";                  // p1 event handler: gives the input back
inline constexpr char16_t kAttachTask[] = u"AttachTask";                      // p1 event handler of the sender's
inline constexpr char16_t kDetachTask[] = u"DetachTask";                      // p1 event handler
inline constexpr char16_t kScale[] = u"Scale";                                // p1 objects: the map scales to them
inline constexpr char16_t kCenterMap[] = u"CenterMap";                        // p1 x, p2 y
inline constexpr char16_t kSetVisibleRect[] = u"SetVisibleRect";              // p1 TLongRect -> false without one
inline constexpr char16_t kBlink[] = u"Blink";                                // p1 objects blink on the map
inline constexpr char16_t kRedraw[] = u"Redraw";                              // p1 CRect or 0 for the whole map
inline constexpr char16_t kIsMapVisible[] = u"IsMapVisible";                  // result: 1 when the map tool is active
inline constexpr char16_t kGetSelectedObject[] = u"GetSelectedObject";        // result: 1 when selecting is enabled
inline constexpr char16_t kUnselectAll[] = u"UnselectAll";                    // result 1
inline constexpr char16_t kNavigationInfo[] = u"NavigationInfo";              // answered, nothing done
inline constexpr char16_t kStopDistanceUtility[] = u"StopDistanceUtility";    // the distance measure stops
inline constexpr char16_t kStopMarkWaypoint[] = u"StopMarkWaypoint";          // marking a waypoint on the map stops
inline constexpr char16_t kDropPassageSelection[] = u"DropPassageSelection";  // the picked passage is dropped
inline constexpr char16_t kUpdateMapView[] = u"UpdateMapView";                // the map view changed (p1 view)
inline constexpr char16_t kInputChanged[] = u"InputChanged";                  // the map's input went to another task

// --- the selected-objects manager (CQueryUtility); p1 the table ---
inline constexpr char16_t kGetCount[] = u"GetCount";                // result: the table's selected count
inline constexpr char16_t kIsExist[] = u"IsExist";                  // p2 object -> result 1 when selected
inline constexpr char16_t kIsExistByPos[] = u"IsExistByPos";        // p2 position -> result 1 when selected
inline constexpr char16_t kAppendItem[] = u"AppendItem";            // p2 object, p3 notify -> result 1 when added
inline constexpr char16_t kAppendItems[] = u"AppendItems";          // p2 subtable -> result 1 when added
inline constexpr char16_t kRemoveItem[] = u"RemoveItem";            // p2 object -> result 1 when removed
inline constexpr char16_t kRemoveItems[] = u"RemoveItems";          // p2 subtable -> result 1 when removed
inline constexpr char16_t kClear[] = u"Clear";                      // the table's selection is emptied
inline constexpr char16_t kOnDblClick[] = u"OnDblClick";            // p1 object: the map scales to it
inline constexpr char16_t kOnSelChanged[] = u"OnSelChanged";        // p1 object: the map shows it
inline constexpr char16_t kGetWindow[] = u"GetWindow";              // result: the list window
inline constexpr char16_t kAttachSelNotify[] = u"AttachSelNotify";  // p1 receiver of the selection notices below
inline constexpr char16_t kDetachSelNotify[] = u"DetachSelNotify";  // p1 receiver
inline constexpr char16_t kAttachedCount[] = u"AttachedCount";      // result: the count of receivers
inline constexpr char16_t kGetLayers[] = u"GetLayers";              // p1 array, filled with the selected sets

// --- selection notices, from the selected-objects manager to its receivers ---
inline constexpr char16_t kAppendSelItems[] = u"AppendSelItems";        // p1 table, p2 set, p3 the objects added
inline constexpr char16_t kRemoveSelItems[] = u"RemoveSelItems";        // p1 table, p2 the objects removed
inline constexpr char16_t kRemoveAllSelItems[] = u"RemoveAllSelItems";  // every selection was dropped
inline constexpr char16_t kDeleteSelected[] = u"DeleteSelected";        // p1 table, p2 set: the objects were deleted

// --- the object browser (CBrowseUtility) ---
inline constexpr char16_t kGetGrid[] = u"GetGrid";                // result: the list's grid
inline constexpr char16_t kGetObjectByRow[] = u"GetObjectByRow";  // p1 row -> result: its object or 0
inline constexpr char16_t kGetSelObject[] = u"GetSelObject";      // result: the current row's object or 0
inline constexpr char16_t kReset[] = u"Reset";                    // the list is read again
inline constexpr char16_t kSetEditable[] = u"SetEditable";        // p1 1 editable, 0 read-only
inline constexpr char16_t kSetTableView[] = u"SetTableView";      // p1 layer view shown
inline constexpr char16_t kSetTitle[] = u"SetTitle";              // p1 title text, kept by pointer

// --- the search tools ---
inline constexpr char16_t kRefresh[] = u"Refresh";  // the lists' ticks are read again

// --- the route tool (CQuorlanGraphUtility) and its tasks ---
inline constexpr char16_t kGetRoute[] = u"GetRoute";                    // result: the current route or 0
inline constexpr char16_t kGetGraph[] = u"GetGraph";                    // result: the road graph
inline constexpr char16_t kGetGraphView[] = u"GetGraphView";            // result: the graph's view
inline constexpr char16_t kGetEdgeName[] = u"GetEdgeName";              // answered, nothing done
inline constexpr char16_t kSetStart[] = u"SetStart";                    // p1 TPoint, p2 object -> result 1 when set
inline constexpr char16_t kSetFinish[] = u"SetFinish";                  // p1 TPoint, p2 object -> result 1 when set
inline constexpr char16_t kCalculate[] = u"Calculate";                  // p1 object: the route is calculated
inline constexpr char16_t kGenerateEvent[] = u"GenerateEvent";          // p1 command id, p2 object: as if chosen
inline constexpr char16_t kOnSelectEdgeClick[] = u"OnSelectEdgeClick";  // p1 TPoint: a passage is picked there
inline constexpr char16_t kOnMapClick[] = u"OnMapClick";                // p1 TPoint, p2 text: a tap on the map

// --- the administrator and its start tool ---
inline constexpr char16_t kSetObject[] = u"SetObject";      // p1 kind, p2 server, p3 proxy, p4 map view
inline constexpr char16_t kUpdateTree[] = u"UpdateTree";    // the tree renames its last map item
inline constexpr char16_t kRunDBA[] = u"RunDBA";            // the administrator runs
inline constexpr char16_t kGetDatabase[] = u"GetDatabase";  // result: the opened database or 0

// --- sent only: no tool answers them ---
inline constexpr char16_t kDrawCursor[] = u"DrawCursor";            // to the GPS hub
inline constexpr char16_t kGpsConnect[] = u"GpsConnect";            // to the owner
inline constexpr char16_t kIsMapVisibleEx[] = u"IsMapVisibleEx";    // result: 1 when the map shows
inline constexpr char16_t kMakeVisible[] = u"MakeVisible";          // p1 objects or rectangle
inline constexpr char16_t kRedrawByObjects[] = u"RedrawByObjects";  // p1 objects
inline constexpr char16_t kSelectNearest[] = u"SelectNearest";      // p1 point, p2 radius -> result: the object
inline constexpr char16_t kSetCursor[] = u"SetCursor";              // p1 cursor, p2 1
inline constexpr char16_t kAttachSubTask[] = u"AttachSubTask";      // p1 task
inline constexpr char16_t kDetachSubTask[] = u"DetachSubTask";      // p1 task
inline constexpr char16_t kOnAppendTable[] = u"OnAppendTable";      // p1 table
// clang-format on

}  // namespace qrl::msg
