// The demo town a person is shown: Yasnohirsk and the villages around it, laid out by
// a generator (town_plan.cpp) rather than written down, so that a town of a real
// town's size stays a few tables of names and a few rules of shape.
//
// The town is round, as old towns grown around a market are: a square in the centre
// with a street around it, eight radial avenues, rings of curved streets between
// them (the fifth ring is the ring road), more radial streets beyond the ring road,
// dead-end lanes off two of the rings and a few slip lanes leaving the avenues at a
// slant. A river crosses the south of the town; only the avenues and the ring road
// bridge it, every other street ends at its banks. A railway runs along the north with
// the station on the northern avenue; a park lies north-east of the centre (no street
// crosses it) and an industrial district east beyond the ring road. Houses stand along
// both sides of every street, odd numbers on the left of the way the street runs, even
// on the right. Villages with streets of their own lie around the town, joined to it
// by numbered roads.
//
// Every name is a "Russian;Ukrainian;English" text (English transliterates where a
// town would keep its own name); the builder stores the part of the map's language.
// The plan is the same on every run: it depends on nothing but these rules.
//
// Coordinates are map units of the inventory's projection (demomap/inventory.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demomap/inventory.h"

namespace demomap {

inline constexpr TBox kDemoTownBounds = {-1500, -1500, 1500, 1500};
inline constexpr TBox kDemoCentreBounds = {-500, -500, 500, 500};

// The classes of streets, each drawn with its own pen.
enum class TStreetClass : int32_t { kAvenue, kStreet, kLane };
inline constexpr size_t kStreetClasses = 3;

struct TPlanStreet {
  int16_t id;
  std::u16string name;  // three languages
  uint32_t settlement;
  TStreetClass kind;
  std::vector<TIntersection> points;  // in the order the street runs
  // Driven only the way it runs.
  bool oneWay = false;
  // The street whose number its passages carry (a branch of another street), else 0.
  int16_t branchOf = 0;
  // Where the settlement has another street record of the same name (a street cut by
  // the park or the river, or a name given twice): the district it lies in (three
  // languages, empty outside every district) and, when that does not tell it apart,
  // its number among those of the same name and district (from 2; else 0). The address
  // search shows the zone after the name.
  std::u16string zone = {};
  int32_t zoneNumber = 0;
};

struct TPlanHouse {
  int16_t street;
  std::u16string number;
  int32_t x, y;
};

// A named area (one ring, not closed) or a named line.
struct TPlanShape {
  std::u16string name;
  std::vector<TIntersection> points;
};

struct TPlanSettlement {
  uint32_t id;
  std::u16string name, district, region;
  int32_t type;
  int32_t x, y;
};

// The kinds of points of interest, one sublayer view each (the legend lists them by
// the alias).
struct TPlaceKind {
  const char16_t* table;
  const char16_t* alias;
  uint32_t colour;  // of the kind's icon
};
inline constexpr TPlaceKind kPlaceKinds[] = {
    {u"market", u"Рынки;Ринки;Markets", 0x0080FF},
    {u"station", u"Вокзалы;Вокзали;Stations", 0x804000},
    {u"hospital", u"Больницы;Лікарні;Hospitals", 0x2020E0},
    {u"school", u"Школы;Школи;Schools", 0x00A0A0},
    {u"fuel", u"Заправки;Заправки;Fuel", 0x606060},
};

struct TPlanPlace {
  size_t kind;  // of kPlaceKinds
  std::u16string name;
  int32_t x, y;
};

struct TTownPlan {
  std::vector<TPlanSettlement> settlements;
  std::vector<TPlanStreet> streets;
  std::vector<TPlanHouse> houses;
  std::vector<TPlanShape> districts;
  std::vector<TPlanShape> parks, water, industry, squares;
  std::vector<TPlanShape> railways;  // lines
  std::vector<TPlanShape> roads;     // numbered lines between the settlements
  std::vector<TPlanPlace> places;
  // The recorded drive: the points it passes, along the streets, in order.
  std::vector<TIntersection> drive;
  // The places of the sample waypoints, the market and the station.
  TIntersection market, station;
};

// The plan (made once; the same every run).
const TTownPlan& DemoTownPlan();

// The part of a "Russian;Ukrainian;English" text for language (0, 1, 2); the whole
// text when it has no such part.
std::u16string LanguagePart(const std::u16string& text, int32_t language);

// --- styles of the demo town (colours 0x00BBGGRR) ---
inline constexpr uint32_t kTownFill = 0xE6EEF2;
inline constexpr uint32_t kTownPen = 0xC8D2D8;
inline constexpr uint32_t kParkFill = 0xA8DCA8;
inline constexpr uint32_t kWaterFill = 0xE8C090;
inline constexpr uint32_t kWaterPen = 0xC09060;
inline constexpr uint32_t kIndustryFill = 0xC8C8C8;
inline constexpr uint32_t kSquareFill = 0xB4D2E6;
inline constexpr uint32_t kRailwayPen = 0x303030;
inline constexpr int32_t kRailwayWidth = 3;
inline constexpr uint32_t kLanePen = 0x7878C8;
inline constexpr int32_t kLaneWidth = 1;
// The demo town's avenues and streets: narrower than the grid town's, as its streets lie closer.
inline constexpr int32_t kAvenueWidth = 4;
inline constexpr int32_t kTownStreetWidth = 2;
// The ratio (per mille of the whole map in view) up to which house numbers show, and
// up to which the lanes are labelled.
inline constexpr int32_t kDemoHouseLabelRange = 120;
inline constexpr int32_t kDemoHouseIconRange = 300;
inline constexpr int32_t kDemoLaneLabelRange = 500;
// The ratio from which the streets' and lanes' names are set a step smaller.
inline constexpr int32_t kDemoSmallStreetLabels = 700;

// The recorded drive's speed (metres a second) and its satellites.
inline constexpr double kDemoDriveSpeed = 8.0;

}  // namespace demomap
