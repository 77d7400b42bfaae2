// The demo town's inventory: every name, identifier and coordinate the demo-map
// builder lays down, in the order it lays them down. The builder makes its map from
// these tables and nothing else, and the tests (and the road graph laid along the
// streets later) read them back from here, so the two can never drift apart.
//
// Coordinates are map units of the town's projection: one unit is kMetresInUnit metres
// on the transverse Mercator plane, and (0, 0) is the plane point (kOriginEasting,
// kOriginNorthing). The whole region stays within +-15,000 units (the larger variant's
// district within 16,500), well inside the 16-bit range of stored geometry.
//
// The streets of the town lie on a grid: street ids 1-5 run north along the columns
// kColumnX, ids 6-9 run east along the rows kRowY, and each such street's line goes
// through every intersection of its column or row, west to east or south to north.
#pragma once

#include <cstddef>
#include <cstdint>

namespace demomap {

// --- the map database and its program folder ---
inline constexpr char16_t kDatabaseName[] = u"DemoTown";
inline constexpr char kDatabaseFile[] = "DemoTown.gnx";
// The map's language (0 Russian, 1 Ukrainian, 2 English) where the builder is not told
// another (the tests' and benchmarks' towns): the texts of its aliases are this
// language's. The builder program takes the device's language instead.
inline constexpr int32_t kLanguage = 2;
// The heap the builder lays into "memory.ini" when the folder has none.
inline constexpr uint32_t kHeapSize = 256u << 20;

// --- packages of the map database's object package ---
inline constexpr char16_t kMapsPackage[] = u"Basic Maps";
// The layers and tables; the map views' layer views refer to them.
inline constexpr char16_t kLayersPackage[] = u"Layers";

// --- map views (objects of "Basic Maps", in this order) ---
inline constexpr char16_t kTownMap[] = u"Town";
inline constexpr char16_t kTownAlias[] = u"Ясногорск;Ясногірськ;Yasnohirsk";
inline constexpr char16_t kRegionMap[] = u"Region";
inline constexpr char16_t kRegionAlias[] = u"Область;Область;Region";
// Sub-maps of the town: the overview's scheme and one ordinary sub-map.
inline constexpr char16_t kSchemeMap[] = u"SchemeMap";
inline constexpr char16_t kCentreMap[] = u"Centre";
inline constexpr char16_t kCentreAlias[] = u"Центр;Центр;Centre";
// The ground metres per screen centimetre of the closest view (the map views' maximum
// scale).
inline constexpr double kMaxScale = 0.001;

struct TBox {
  int32_t MinX, MinY, MaxX, MaxY;
};
inline constexpr TBox kTownBounds = {-1200, -1000, 1200, 1000};
inline constexpr TBox kCentreBounds = {-500, -400, 500, 400};
inline constexpr TBox kRegionBounds = {-15000, -15000, 15000, 15000};

// --- the projection: transverse Mercator on WGS84 ---
inline constexpr double kCentralMeridian = 33.0;
inline constexpr int32_t kZone = 6;  // written in front of the easting
inline constexpr double kFalseEasting = 500000.0;
inline constexpr double kOriginEasting = kZone * 1000000.0 + kFalseEasting;
inline constexpr double kOriginNorthing = 5483000.0;
inline constexpr double kMetresInUnit = 2.0;
// The same plane as PROJ states it (metres).
inline constexpr char kProjDefinition[] = "+proj=tmerc +lat_0=0 +lon_0=33 +k=1 +x_0=6500000 +y_0=0 +ellps=WGS84";

// --- layers and tables (table names; found by name in any case) ---
inline constexpr char16_t kSettlementLayer[] = u"Settlments";
inline constexpr char16_t kStreetLayer[] = u"STREETS";
// Named so that the address search finds it ("Address" in any case).
inline constexpr char16_t kHouseLayer[] = u"ADDRESS";
inline constexpr char16_t kDistrictLayer[] = u"DISTRICTS";
inline constexpr char16_t kRegionLayer[] = u"REGIONS";
inline constexpr char16_t kRoadLayer[] = u"ROADS";
// The road graph along the streets: one graph, a node at every intersection and street
// end, a passage along every street segment in each direction the street may be
// driven.
inline constexpr char16_t kGraphLayer[] = u"GRAPH";
// The names the town's layer views show in the legend, in three languages (a view
// keeps the part of the builder's language).
inline constexpr char16_t kDistrictViewAlias[] = u"Районы;Райони;Districts";
inline constexpr char16_t kRegionViewAlias[] = u"Области;Області;Regions";
inline constexpr char16_t kRoadViewAlias[] = u"Дороги;Дороги;Roads";
inline constexpr char16_t kStreetViewAlias[] = u"Улицы;Вулиці;Streets";
inline constexpr char16_t kMainStreetViewAlias[] = u"Главные улицы;Головні вулиці;Main streets";
inline constexpr char16_t kHouseViewAlias[] = u"Дома;Будинки;Houses";
inline constexpr char16_t kSettlementViewAlias[] = u"Населённые пункты;Населені пункти;Settlements";
inline constexpr char16_t kGraphViewAlias[] = u"Граф дорог;Граф доріг;Road graph";
inline constexpr const char16_t* kViewAliases[] = {kDistrictViewAlias, kRegionViewAlias,     kRoadViewAlias,
                                                   kStreetViewAlias,   kMainStreetViewAlias, kHouseViewAlias,
                                                   kSettlementViewAlias, kGraphViewAlias};
// The layers the program's tools keep what a user makes in, made in the town's map view
// (map view 0) by the tools' own code after the sub-maps; the region's map view gets
// none. The tools name them; these are their names.
inline constexpr char16_t kRoutesLayer[] = u"ROUTES";
inline constexpr char16_t kTracksLayer[] = u"TRACKS";
inline constexpr char16_t kWaypointsLayer[] = u"WAYPOINTS";
inline constexpr const char16_t* kToolLayers[] = {kRoutesLayer, kTracksLayer, kWaypointsLayer};
// A table of a class defined in the database itself (no compiled class).
inline constexpr char16_t kSightTable[] = u"SIGHTS";
inline constexpr char16_t kSightClass[] = u"Sight";
inline constexpr char16_t kSightComment[] = u"Comment";
inline constexpr char16_t kSightOpen[] = u"Open";
inline constexpr char16_t kSightHeight[] = u"Height";
// Where the sight stands east of Greenwich, in degrees.
inline constexpr char16_t kSightLongitude[] = u"Longitude";
// The comment's schema word: a browser shows the field as the record's comment.
inline constexpr char16_t kCommentDBType[] = u"comment";
// The table view of the sights, kept in the map's tables package: the longitude in
// degrees, minutes and seconds, the height editable in a browser (bit 0 of the
// entry's flags).
inline constexpr char16_t kTablesPackage[] = u"gnx.Tables";
inline constexpr char16_t kDegreesFormat[] = u"GGG.MM.SS";
inline constexpr int32_t kFieldEditable = 1;
inline constexpr const char16_t* kSightEditableField = kSightHeight;

// --- the street grid ---
inline constexpr int32_t kColumnX[] = {-800, -400, 0, 400, 800};
inline constexpr int32_t kRowY[] = {-600, -200, 200, 600};
inline constexpr size_t kColumns = std::size(kColumnX);
inline constexpr size_t kRows = std::size(kRowY);

struct TIntersection {
  int32_t x, y;
};
inline constexpr TIntersection Intersection(size_t column, size_t row) { return {kColumnX[column], kRowY[row]}; }

// --- the recorded drive (an NMEA file in the program folder's traces folder) ---
inline constexpr char kTracesFolder[] = "gpstraces";
inline constexpr char kDriveFile[] = "DemoDrive.nmea";
// The corners it drives through (column, row), along the streets between them: east on
// the first row, north on the middle column, east on the one-way street, north to the
// last row.
struct TGridCorner {
  size_t column, row;
};
inline constexpr TGridCorner kDrive[] = {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 3}};
inline constexpr double kDriveSpeed = 10.0;      // metres per second
inline constexpr float kDriveElevation = 150.0f;  // metres
// The first fix (UTC); one fix a second from then on.
inline constexpr int32_t kDriveStart[6] = {2026, 5, 1, 9, 0, 0};
// The drive that guidance follows (the same start time): from the first row's second
// corner east, left up the middle column to where the route to the finish turns right,
// straight on instead for a whole block (far beyond the 50 m at which guidance plans a
// new route), the same way back, then right to the finish on the second row.
inline constexpr char kGuidanceDriveFile[] = "GuidanceDrive.nmea";
inline constexpr TGridCorner kGuidanceDrive[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 1}, {3, 1}};
inline constexpr double kGuidanceDriveSpeed = 30.0;  // metres per second

// The sample track: the drive read from its recording as the track manager reads a
// track file, named as it names one (the file's name before its extension).
inline constexpr char16_t kSampleTrack[] = u"DemoDrive";
// The sample waypoints, placed at map points inside blocks away from the drive, with
// the time of the drive's start.
struct TSampleWaypoint {
  const char16_t* name;
  const char16_t* comment;
  int32_t x, y;  // map units
};
inline constexpr TSampleWaypoint kSampleWaypoints[] = {
    {u"Market", u"Saturday market", -600, 400},
    {u"Station", u"Bus station", 600, -400},
};

// --- settlements ---
// Settlement kinds (the records' m_Type); a city is labelled by its name alone.
inline constexpr int32_t kCity = 41100000;
inline constexpr int32_t kAdminCentre = 41100001;
inline constexpr int32_t kUrbanVillage = 41200000;
inline constexpr int32_t kVillage = 42100000;

// One sublayer view per kind; the kind's sublayer table carries the name the tools
// look the kind up by.
struct TSettlementKind {
  int32_t type;
  const char16_t* table;  // the sublayer table's name
  const char16_t* alias;  // the sublayer view's three-language alias
};
inline constexpr TSettlementKind kSettlementKinds[] = {
    {kAdminCentre, u"admincenter", u"Города;Міста;Cities"},
    {kUrbanVillage, u"urban", u"Посёлки;Селища;Urban villages"},
    {kVillage, u"village", u"Сёла;Села;Villages"},
    // A kind no settlement of the region has.
    {kCity, u"city", u"Малые города;Малі міста;Towns"},
};

struct TSettlement {
  uint32_t id;
  const char16_t* name;
  int32_t type;
  const char16_t* district;
  const char16_t* region;
  int32_t x, y;
};
inline constexpr uint32_t kTownID = 1;
inline constexpr TSettlement kSettlements[] = {
    {kTownID, u"Yasnohirsk", kAdminCentre, u"", u"Northern", 0, 0},
    // Two villages of one name, told apart by their districts.
    {2, u"Sosnivka", kVillage, u"Pine", u"Northern", -6000, 8000},
    {3, u"Sosnivka", kVillage, u"Marsh", u"Southern", 5000, -9000},
    // A settlement without streets.
    {4, u"Hlynne", kVillage, u"Pine", u"Northern", 9000, 6000},
    // Named so that the English town's lists show them after the town itself.
    {5, u"Zoriane", kUrbanVillage, u"Marsh", u"Southern", -8500, -5000},
    {6, u"Zelenyi Hai", kUrbanVillage, u"Pine", u"Northern", 10000, 11000},
};

// --- streets ---
enum class TAxis { kColumn, kRow, kFree };
struct TStreet {
  int16_t id;
  const char16_t* name;
  uint32_t settlement;
  TAxis axis;
  size_t line;             // the column or row; for a free street the first of its two points
  TIntersection from, to;  // the points of a free street
  // The street's zone (the part of town it belongs to); null for none, "" for a zone
  // without text.
  const char16_t* zone = nullptr;
};
inline constexpr TStreet kStreets[] = {
    // Two names sharing a prefix.
    // A street with a zone, one with an empty zone.
    {1, u"Park Street", kTownID, TAxis::kColumn, 0, {}, {}, u"Old Town"},
    {2, u"Parkway", kTownID, TAxis::kColumn, 1, {}, {}, u""},
    {3, u"Shevchenka Street", kTownID, TAxis::kColumn, 2, {}, {}},
    // Ordered before "Birch Road" without regard to case, after it with.
    {4, u"apple Lane", kTownID, TAxis::kColumn, 3, {}, {}},
    {5, u"Birch Road", kTownID, TAxis::kColumn, 4, {}, {}},
    {6, u"Tsentralna", kTownID, TAxis::kRow, 0, {}, {}},
    {7, u"Mill Street", kTownID, TAxis::kRow, 1, {}, {}},
    // A street without houses.
    {8, u"Quay Street", kTownID, TAxis::kRow, 2, {}, {}},
    {9, u"Zelena", kTownID, TAxis::kRow, 3, {}, {}},
    {10, u"Lisova", 5, TAxis::kFree, 0, {-8900, -5000}, {-8100, -5000}},
};
// The main streets: drawn on the overview's scheme.
inline constexpr int16_t kMainStreets[] = {3, 7};
// The street without houses.
inline constexpr int16_t kStreetWithoutHouses = 8;
// The one-way street: driven only the way its line runs (west to east); every other
// street is driven both ways.
inline constexpr int16_t kOneWayStreet = 8;

// --- the names in the map's language ---
// The tables here name the town in English, the language of the tests' and the
// benchmarks' towns (kLanguage). A town of another language takes each name the map
// shows (a settlement's, its district's and region's, a street's and its zone's, an
// area's, a sample waypoint's) from its row here, "Russian;Ukrainian;English", in the
// part of its language. A house number reads the same in every language.
inline constexpr const char16_t* kNameForms[] = {
    u"Ясногорск;Ясногірськ;Yasnohirsk",
    u"Сосновка;Соснівка;Sosnivka",
    u"Глинное;Глинне;Hlynne",
    u"Зоряное;Зоряне;Zoriane",
    u"Зелёный Гай;Зелений Гай;Zelenyi Hai",
    u"Сосновый;Сосновий;Pine",
    u"Болотный;Болотяний;Marsh",
    u"Северная;Північна;Northern",
    u"Южная;Південна;Southern",
    u"Парковая улица;Паркова вулиця;Park Street",
    u"Парковая аллея;Паркова алея;Parkway",
    u"улица Шевченко;вулиця Шевченка;Shevchenka Street",
    u"яблоневый переулок;яблуневий провулок;apple Lane",
    u"Берёзовая дорога;Березова дорога;Birch Road",
    u"Центральная;Центральна;Tsentralna",
    u"Мельничная улица;Млинова вулиця;Mill Street",
    u"Набережная улица;Набережна вулиця;Quay Street",
    u"Зелёная;Зелена;Zelena",
    u"Лесная;Лісова;Lisova",
    u"Старый город;Старе місто;Old Town",
    u"Заречье;Заріччя;Riverside",
    u"Рынок;Ринок;Market",
    u"Субботний рынок;Суботній ринок;Saturday market",
    u"Вокзал;Вокзал;Station",
    u"Автовокзал;Автовокзал;Bus station",
};

// --- houses (address records) ---
struct THouse {
  int16_t street1;
  int16_t street2;  // the second street of a corner house, else 0
  const char16_t* number;
  int32_t x, y;
};
inline constexpr THouse kHouses[] = {
    {1, 0, u"2", -785, -500},
    {1, 0, u"2а", -785, -450},  // Cyrillic small a
    {1, 0, u"10", -785, -100},
    {1, 0, u"12", -785, 0},
    {1, 0, u"12a", -785, 50},  // Latin a
    {1, 0, u"1", -815, -500},
    {1, 0, u"3", -815, -450},
    // Corner houses: 12А on the first street, 5 on the second.
    {1, 7, u"12А/5", -785, -185},
    {2, 0, u"4", -385, -400},
    {2, 0, u"6", -385, 100},
    {2, 0, u"5", -415, 300},
    {3, 0, u"1", -15, -400},
    {3, 0, u"2", 15, -400},
    {3, 0, u"15", -15, 400},
    {4, 0, u"7", 385, 0},
    {4, 0, u"8", 415, 0},
    {5, 0, u"20", 815, 300},
    {6, 0, u"1", -600, -615},
    {6, 0, u"3", -200, -615},
    {6, 0, u"2", -600, -585},
    {7, 0, u"9", 200, -215},
    {7, 0, u"11", 600, -215},
    {9, 5, u"1/16", 785, 585},
    {10, 0, u"1", -8700, -4985},
};

// --- areas ---
struct TArea {
  const char16_t* name;
  TBox outer;
  bool hasHole;
  TBox hole;
};
inline constexpr TArea kDistricts[] = {
    {u"Old Town", {-1000, -800, 0, 800}, false, {}},
    // Around a pond.
    {u"Riverside", {0, -800, 1000, 800}, true, {500, -100, 700, 100}},
};
inline constexpr TArea kRegions[] = {
    // Around a lake.
    {u"Northern", {-15000, 0, 15000, 15000}, true, {2000, 9000, 5000, 11000}},
    {u"Southern", {-15000, -15000, 15000, 0}, false, {}},
};

// --- roads outside the town ---
struct TRoad {
  const char16_t* number;
  TIntersection points[3];
};
inline constexpr TRoad kRoads[] = {
    {u"M05", {{1000, 0}, {6000, 2000}, {15000, 3000}}},
    {u"H12", {{-800, 1000}, {-3000, 5000}, {-6000, 8000}}},
    {u"T1001", {{0, -1000}, {2000, -5000}, {5000, -9000}}},
};

// --- the table of the user-defined class ---
struct TSight {
  const char16_t* comment;
  bool open;
  double height;
  double longitude;
};
inline constexpr TSight kSights[] = {
    {u"Old water tower", true, 34.5, 33.0125},
    {u"Ruined mill", false, 12.25, 32.9875},
    {u"Міст", true, 7.0, 33.0},
};

// --- styles (colours 0x00BBGGRR) ---
inline constexpr uint32_t kDistrictFill = 0xC8E6C8;
inline constexpr uint32_t kDistrictPen = 0x509650;
inline constexpr uint32_t kRegionFill = 0xB4DCF0;
inline constexpr uint32_t kRegionPen = 0x3C6E8C;
inline constexpr uint32_t kStreetPen = 0x3C3CC8;
inline constexpr int32_t kStreetWidth = 6;  // pixels
inline constexpr uint32_t kMainStreetPen = 0x0000FF;
inline constexpr int32_t kMainStreetWidth = 8;
inline constexpr uint32_t kRoadPen = 0x0080FF;
inline constexpr int32_t kRoadWidth = 3;
inline constexpr uint32_t kHouseLabel = 0x404040;
inline constexpr uint32_t kStreetLabel = 0x000000;
inline constexpr uint32_t kSettlementLabel = 0x800000;
// The settlements' icons: a square of this size and colour, one per kind.
inline constexpr int32_t kIconSize = 9;
inline constexpr uint32_t kIconColours[] = {0x0000C0, 0xC00000, 0x008000, 0x800080};
// The houses' icon.
inline constexpr int32_t kHouseIconSize = 5;
inline constexpr uint32_t kHouseIconColour = 0x808080;
// The ratios (per mille of the whole map in view) within which a style draws.
inline constexpr int32_t kWholeRange = 1000;
inline constexpr int32_t kHouseLabelRange = 1000;
// In the larger variant house numbers show only at the closest scales: with at most this
// share of the map's width in view (about 500 units, where the district's houses stand
// some 16 units apart).
inline constexpr int32_t kLargeHouseLabelRange = 30;
// And so do the houses' icons there: wider out, the district's 98,000 houses lie a
// few pixels apart and their icons run together into one dark block.
inline constexpr int32_t kLargeHouseIconRange = 30;
// On the region's map the streets show only once a third of the region or less is in
// view.
inline constexpr int32_t kRegionStreetRange = 300;

// --- the larger variant (the rendering and query benchmarks) ---
// A generated district east of the town: kLargeGrid streets running east and as many
// running north, kLargeStep units apart from the corner (kLargeWest, kLargeSouth), one
// area on each block and kLargeHousesPerBlock houses along its south edge. In that
// variant the town's map view covers kLargeBounds.
inline constexpr int32_t kLargeGrid = 100;
inline constexpr int32_t kLargeStep = 150;
inline constexpr int32_t kLargeWest = 1500;
inline constexpr int32_t kLargeSouth = -7425;
inline constexpr int32_t kLargeHousesPerBlock = 9;
inline constexpr int16_t kLargeFirstStreet = 1000;
inline constexpr TBox kLargeBounds = {-1200, -7500, 16500, 7500};

}  // namespace demomap
