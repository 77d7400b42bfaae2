// Which theme icon shows which command (see art/theme.h). One row per command, in
// command id order; the comment of a row says why its picture fits the command.
#include "art/theme.h"

namespace art {
namespace {

// The families' colours for the one-colour icons: the map blue, the selection purple,
// the routes green, the GPS and tracks amber, the program and administration grey,
// deleting red. Each is dark enough to read on the bar's grey and on a white menu.
constexpr uint32_t kMap = 0x1F4FA8, kSelection = 0x7030A0, kRoutes = 0x207030, kGps = 0xA04E00,
                   kProgram = 0x303030, kDelete = 0xC02020;

}  // namespace

// The table is built once, on the first call, and each later call returns the same vector. The
// first number of a row is a command id and the second a separate series, so the two must not be
// mixed: 144 is the menu command in the first row, yet also the second number of the database row
// near the end. Command ids rise down to 1068, then the rows that belong to no command follow with
// 0, so a binary search by command over the whole vector would fail. The second number differs in
// every row, while the 0 and the icon names repeat.
const std::vector<ThemePicture>& ThemePictures() {
  static const std::vector<ThemePicture> pictures = {
      {144, 244, {"open-menu-symbolic"}, kProgram, "Menu: three lines, the usual sign of a menu"},
      {145, 246, {"edit-select-all-symbolic"}, kSelection, "Selected objects (the selection tools): a marked area round a filled one"},
      {146, 179, {"network-cellular-signal-good-symbolic"}, kGps, "GPS (the receiver's tools): rising signal bars"},
      {147, 518, {"go-jump-symbolic"}, kRoutes, "Find routes (the route tools): an arrow that bends to its goal"},
      {148, 245, {"preferences-desktop-wallpaper-symbolic"}, kMap, "Map (the map tools): a framed landscape"},
      {149, 248, {"text-editor-symbolic"}, kGps, "Notepad (its tools): a sheet and a pen"},
      {150, 521, {"system-search-symbolic"}, kMap, "Find objects (the search tools): a magnifier"},
      {151, 240, {"view-fullscreen-symbolic"}, kMap, "Full screen: arrows out to the corners"},
      {288, 116, {"edit-delete-symbolic"}, kDelete, "Delete marked objects: a cross in a circle, in red"},
      {290, 359, {"edit-copy-symbolic"}, kProgram, "Copy: two overlapping sheets"},
      {304, 109, {"application-exit-symbolic"}, kProgram, "Exit: an arrow leaving through a door"},
      {305, 516, {"preferences-system-symbolic"}, kProgram, "Administrator...: spanner and screwdriver"},
      {306, 511, {"emblem-documents-symbolic"}, kMap, "Map...: a written sheet, the list of maps to choose from"},
      {320, 134, {"zoom-in-symbolic"}, kMap, "Zoom in: a plus"},
      {321, 135, {"zoom-out-symbolic"}, kMap, "Zoom out: a minus"},
      {322, 140, {"go-previous-symbolic"}, kMap, "Previous fragment: back"},
      {323, 141, {"zoom-original-symbolic"}, kMap, "Base scale: a one, the scale one to one"},
      {324, 139, {"view-refresh-symbolic"}, kMap, "Redraw: a turning arrow"},
      {325, 137, {"object-flip-horizontal-symbolic"}, kMap, "Distance: a double arrow spanning a length"},
      {328, 238, {"zoom-in-symbolic"}, kMap, "Zoom in, in the overview window: the same action as 320"},
      {329, 239, {"zoom-out-symbolic"}, kMap, "Zoom out, in the overview window: the same action as 321"},
      {352, 508, {"help-about-symbolic"}, kProgram, "About...: the information sign"},
      {353, 509, {"help-browser-symbolic"}, kProgram, "Help...: the lifebuoy of help"},
      {368, 119, {"network-server-symbolic"}, kProgram, "Register remote server: a server on a network"},
      {369, 112, {"drive-harddisk-symbolic"}, kProgram, "Register database: a disk, where a database lives"},
      {370, 512, {"insert-object-symbolic"}, kProgram, "Register map: an object put into its place"},
      {371, 113, {"document-new-symbolic"}, kProgram, "New map: a new sheet"},
      {372, 114, {"tab-new-symbolic"}, kProgram, "New layer: a new pane with a plus"},
      {384, 156, {"dialog-question-symbolic"}, kSelection, "Indentify: a question mark, what is this?"},
      {385, 157, {"object-select-symbolic"}, kSelection, "Select object: a tick, this one"},
      {386, 158, {"window-maximize-symbolic"}, kSelection, "Select by rectangle: a square outline"},
      {387, 159, {"radio-symbolic"}, kSelection, "Select by circle: a circle outline"},
      {388, 160, {"pan-up-symbolic"}, kSelection, "Select by polygon: a triangle, the simplest polygon"},
      {389, 161, {"view-list-symbolic"}, kSelection, "Selected objects...: a list"},
      {390, 162, {"zoom-fit-best-symbolic"}, kSelection, "Scale by selection: zoom to fit"},
      {391, 163, {"display-brightness-symbolic"}, kSelection, "Highlight selected objects: a bright sun"},
      {392, 152, {"edit-clear-all-symbolic"}, kSelection, "Unselect all: clear everything"},
      {400, 383, {"find-location-symbolic"}, kRoutes, "Start by GPS: the cross-hair of the current position"},
      {401, 213, {"media-playback-start-symbolic"}, kRoutes, "Start on map: the play triangle, where it starts"},
      {402, 211, {"selection-start-symbolic"}, kRoutes, "Start by current object: the start of the selection"},
      {404, 210, {"emoji-flags-symbolic"}, kRoutes, "Finish on map: the finish flag"},
      {405, 208, {"selection-end-symbolic"}, kRoutes, "Finish by current object: the end of the selection"},
      {410, 231, {"system-run-symbolic"}, kRoutes, "Calculate route: a running gear"},
      {411, 530, {"media-playlist-repeat-symbolic"}, kRoutes, "Recalculate route: arrows going round again"},
      {412, 205, {"view-list-ordered-symbolic"}, kRoutes, "Routes...: a numbered list"},
      {413, 206, {"view-list-bullet-symbolic"}, kRoutes, "Passages...: a bulleted list"},
      {414, 228, {"folder-new-symbolic"}, kRoutes, "Create new group: a new folder"},
      {415, 229, {"emblem-shared-symbolic"}, kRoutes, "Copy selected group: one node branching into two"},
      {416, 230, {"user-trash-symbolic"}, kDelete, "Delete selected group: the bin, in red"},
      {417, 250, {"changes-prevent-symbolic"}, kRoutes, "Lock selected passages: a closed padlock"},
      {418, 251, {"changes-allow-symbolic"}, kRoutes, "Unlock selected passages: an open padlock"},
      {422, 345, {"view-more-symbolic"}, kRoutes, "Route points...: a column of points"},
      {423, 528, {"view-reveal-symbolic"}, kRoutes, "Show routes: an open eye"},
      {424, 529, {"view-conceal-symbolic"}, kRoutes, "Hide routes: a crossed-out eye"},
      {425, 386, {"selection-mode-symbolic"}, kRoutes, "Passages selection: a tick in a circle, picking"},
      {426, 531, {"edit-clear-symbolic"}, kRoutes, "Drop passages selection: the clearing key"},
      {544, 136, {"sidebar-show-symbolic"}, kMap, "Map browsing...: a pane beside the map, the overview window"},
      {545, 519, {"preferences-color-symbolic"}, kMap, "Map legend...: the colours and what they mean"},
      {546, 142, {"view-paged-symbolic"}, kMap, "Layers settig: sheets stacked like layers"},
      {560, 151, {"x-office-address-book-symbolic"}, kMap, "Find objects...: the address book the search reads"},
      {1024, 177, {"emblem-system-symbolic"}, kGps, "Navigation settings...: a gear"},
      {1025, 174, {"media-record-symbolic"}, kGps, "Tracing: the record dot, the track is recorded"},
      {1026, 171, {"airplane-mode-symbolic"}, kGps, "Navigation: a craft on its way to its goal"},
      {1027, 523, {"process-stop-symbolic"}, kGps, "Stop navigation: a cross"},
      {1028, 168, {"modem-symbolic"}, kGps, "Start GPS...: a receiving device"},
      {1029, 175, {"emoji-travel-symbolic"}, kGps, "Tracks...: a car, the drives recorded"},
      {1038, 522, {"media-playback-stop-symbolic"}, kGps, "Stop tracing: the stop square"},
      {1042, 198, {"document-save-symbolic"}, kGps, "Save track: an arrow down into the tray"},
      {1044, 202, {"edit-select-symbolic"}, kGps, "Select track point: two pointers on one point"},
      {1054, 199, {"mark-location-symbolic"}, kGps, "Waypoint on map: a pin on the map"},
      {1055, 172, {"bookmark-new-symbolic"}, kGps, "Set waypoint by GPS: a new bookmark where you are"},
      {1056, 520, {"user-bookmarks-symbolic"}, kGps, "Waypoint by current object: a bookmark on it"},
      {1057, 176, {"accessories-text-editor-symbolic"}, kGps, "Notepad...: a lined note sheet"},
      {1058, 192, {"document-open-symbolic"}, kGps, "Load waypoints from file...: an opening folder"},
      {1059, 193, {"document-save-as-symbolic"}, kGps, "Save waypoints to file...: save under a name"},
      {1060, 194, {"folder-download-symbolic"}, kGps, "Load track from file...: an arrow coming down, brought in"},
      {1061, 384, {"document-send-symbolic"}, kGps, "Save track to file...: a sheet sent out"},
      {1065, 524, {"starred-symbolic"}, kGps, "Show waypoints: a filled star, the marks shown"},
      {1066, 525, {"non-starred-symbolic"}, kGps, "Hide waypoints: an empty star, the marks gone"},
      {1067, 527, {"media-playlist-consecutive-symbolic"}, kGps, "Show tracks: lines running on, the tracks drawn"},
      {1068, 526, {"format-text-strikethrough-symbolic"}, kGps, "Hide tracks: a line struck out"},
      // The administrator's tree (images 0 to 10 of its list; the tree shows 0, 1, 2, 3,
      // 5 and 6, image 1 being 368's server) and the list of database files found.
      {0, 118, {"computer"}, 0, "My computer: a computer"},
      {0, 144, {"drive-harddisk-symbolic"}, kProgram, "A database: a disk, where it lives (as 369 registers one)"},
      {0, 145, {"drive-harddisk-symbolic"}, kMap, "The opened map's database: the disk in the map's blue"},
      {0, 146, {"view-paged-symbolic"}, kProgram, "A layer: stacked sheets"},
      {0, 147, {"image-x-generic"}, 0, "A map: a picture of land"},
      {0, 513, {"image-x-generic-symbolic"}, kMap, "The opened map: the picture in the map's blue"},
      {0, 124, {"package-x-generic"}, 0, "A class: a parcel of its kind"},
      {0, 148, {"application-x-addon"}, 0, "An object: a piece that fits"},
      {0, 514, {"text-x-generic"}, 0, "A field: a line of text"},
      {0, 515, {"x-office-address-book"}, 0, "An index: a book to look things up in"},
      {0, 122, {"drive-harddisk-symbolic", "image-x-generic", "view-paged-symbolic", "network-server"}, kProgram,
       "Database files (a strip: database, map, layer, server, as the tree above)"},
  };
  // The reference stays valid until the program ends, because the vector is a function-local
  // static; building it on first use also lets another file's static initialiser call this safely
  // in any order. Row order carries meaning at the end of the table: with command 368's server
  // counted as image 1, the ten rows from the computer to the index account for images 0 to 10, so
  // a row inserted or moved among them shifts that count. Rows with colour 0 name icons without
  // the "-symbolic" ending; the last row mixes both kinds under one colour, and the order of its
  // four names is the order of the strip.
  return pictures;
}

// Groups of command ids that stand for one action, each inner list being one group. The numbers
// are the first column of the picture table, not the second: {320, 328} joins the rows whose
// second numbers are 134 and 238. These two groups are also the only commands in that table that
// share an icon name, and within a group the colour agrees too, so a new icon for 320 has to be
// given to 328 as well if the pair is to go on looking alike. Rows with command 0 can't be listed
// here, since 0 names no single row.
const std::vector<std::vector<int32_t>>& SameActions() {
  // Zooming the overview window's frame is zooming the map it shows.
  static const std::vector<std::vector<int32_t>> same = {{320, 328}, {321, 329}};
  // Like the pictures, the groups are built on the first call and shared by reference afterwards.
  // In both groups the main map's command comes first and the overview window's second, and no id
  // stands in two groups; putting one id in both would tie zooming in to zooming out. The inner
  // lists are vectors, so a group may grow beyond two ids without a change of type, and code that
  // walks them should go by their size.
  return same;
}

}  // namespace art
