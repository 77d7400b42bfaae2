#include "demomap/town_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "town_names.h"

namespace demomap {
namespace {

// --- the shape of the town ---
// The rings' radii (map units): 0 goes round the square, 2 is the boulevard ring, 5
// the ring road.
constexpr double kRadii[] = {150, 280, 420, 560, 700, 850, 1000, 1150, 1300};
constexpr int32_t kRings = static_cast<int32_t>(std::size(kRadii));
constexpr int32_t kSquareRing = 0, kBoulevard = 2, kRingRoad = 5;
// Directions of the radial lines: 32 of them, compass degrees from the north. Every
// fourth is an avenue (from the square out), every second a street from ring 1 out,
// the others streets beyond the ring road.
constexpr int32_t kDirections = 32;
constexpr double kStep = 360.0 / kDirections;
constexpr double kSquareRadius = 100;
// The river's middle line y(x) and half its width; the railway's arc.
constexpr double kRiverHalfWidth = 24;
constexpr double kRailwayRadius = 1075;
constexpr double kRailwayArc = 70;  // degrees either side of the north
// The park: between rings 3 and 5, from the north-east avenue to the east avenue.
constexpr double kParkFrom = 45, kParkTo = 90;
// The industrial district: beyond the ring road between these directions.
constexpr double kIndustryFrom = 67.5, kIndustryTo = 112.5;
// Houses: the distance between two along a street, from its line, and the room they
// leave around a crossing.
constexpr double kHouseStep = 26, kHouseOffset = 14, kCornerRoom = 22;

bool IsAvenue(int32_t d) { return d % 4 == 0; }
// The first ring a radial line of direction d reaches.
int32_t FirstRing(int32_t d) { return IsAvenue(d) ? 0 : d % 2 == 0 ? 1 : kRingRoad; }
bool OnRing(int32_t k, int32_t d) { return k >= FirstRing(d); }

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
// A value in [-1, 1] from the hash.
double Jitter(uint32_t a, uint32_t b, uint32_t c) { return (Hash(a, b, c) % 2001) / 1000.0 - 1.0; }

struct TXY {
  double x, y;
};
TXY Polar(double r, double degrees) {
  const double a = degrees * M_PI / 180.0;
  return {r * std::sin(a), r * std::cos(a)};
}
TIntersection Round(TXY p) {
  return {static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}
double Radius(TIntersection p) { return std::hypot(p.x, p.y); }
// Compass degrees of a point, 0 to 360.
double Bearing(TIntersection p) {
  double a = std::atan2(p.x, p.y) * 180.0 / M_PI;
  return a < 0 ? a + 360.0 : a;
}
bool InSector(double bearing, double from, double to) {
  const double b = std::fmod(bearing - from + 720.0, 360.0);
  return b <= std::fmod(to - from + 720.0, 360.0);
}

double RiverY(double x) { return -470.0 + 80.0 * std::sin(x / 380.0) + 0.1 * x; }
bool InRiver(TIntersection p, double margin) { return std::fabs(p.y - RiverY(p.x)) < kRiverHalfWidth + margin; }
// Whether the segment crosses the river's middle line.
bool CrossesRiver(TIntersection a, TIntersection b) {
  return (a.y - RiverY(a.x) > 0) != (b.y - RiverY(b.x) > 0);
}
bool InPark(TIntersection p, double margin) {
  const double r = Radius(p);
  return r > kRadii[3] + margin && r < kRadii[kRingRoad] - margin && InSector(Bearing(p), kParkFrom, kParkTo);
}
bool NearRailway(TIntersection p, double margin) {
  return std::fabs(Radius(p) - kRailwayRadius) < margin &&
         InSector(Bearing(p), 360.0 - kRailwayArc, kRailwayArc);
}
bool InIndustry(TIntersection p) {
  const double r = Radius(p);
  return r > kRadii[kRingRoad] && InSector(Bearing(p), kIndustryFrom, kIndustryTo);
}

std::u16string Three(const char16_t* ru, const char16_t* uk, const char16_t* en) {
  return std::u16string(ru) + u";" + uk + u";" + en;
}

class CPlanner {
 public:
  explicit CPlanner(TTownPlan& plan) : m_Plan(plan) {}

  void Make() {
    LayNodes();
    Settlements();
    Squares();
    Rings();
    Radials();
    SlipLanes();
    DeadEnds();
    Villages();
    Houses();
    Areas();
    Zones();
    Places();
    Drive();
  }

 private:
  // --- nodes of the rings and radial lines ---
  void LayNodes() {
    for (int32_t k = 0; k < kRings; ++k)
      for (int32_t d = 0; d < kDirections; ++d) {
        if (!OnRing(k, d)) continue;
        const double r = kRadii[k] + (k == kSquareRing ? 0.0 : 16.0 * Jitter(1, k, d));
        const double a = d * kStep + (IsAvenue(d) ? 0.5 : 2.5) * Jitter(2, k, d);
        m_Radius[{k, d}] = r;
        m_Angle[{k, d}] = a;
        m_Nodes[{k, d}] = Round(Polar(r, a));
      }
  }
  TIntersection Node(int32_t k, int32_t d) const { return m_Nodes.at({k, d % kDirections}); }
  // The next direction after d on ring k, clockwise.
  static int32_t NextOnRing(int32_t k, int32_t d) {
    int32_t n = d + 1;
    while (!OnRing(k, n % kDirections)) ++n;
    return n;
  }

  // The ring's arc from direction d1 to d2 (d2 > d1, taken modulo the directions):
  // the radius drifts from one node's to the other's with a bow between; extra angles
  // (absolute degrees) become points of their own.
  std::vector<TIntersection> Arc(int32_t k, int32_t d1, int32_t d2) const {
    const double r1 = m_Radius.at({k, d1 % kDirections}), r2 = m_Radius.at({k, d2 % kDirections});
    const double a1 = m_Angle.at({k, d1 % kDirections});
    double a2 = m_Angle.at({k, d2 % kDirections});
    while (a2 < a1) a2 += 360.0;
    const double bow = k == kSquareRing ? 0.0 : 14.0 * Jitter(3, k, d1);
    const double length = (a2 - a1) * M_PI / 180.0 * (r1 + r2) / 2;
    const int32_t pieces = std::max(2, static_cast<int32_t>(length / 40.0));
    std::vector<TIntersection> points{Node(k, d1)};
    for (int32_t i = 1; i < pieces; ++i) {
      const double t = static_cast<double>(i) / pieces;
      points.push_back(Round(Polar(r1 + (r2 - r1) * t + bow * std::sin(M_PI * t), a1 + (a2 - a1) * t)));
    }
    points.push_back(Node(k, d2));
    return points;
  }
  // The radial line of direction d from ring k to ring k + 1, bent a little unless it
  // is an avenue.
  std::vector<TIntersection> Radial(int32_t k, int32_t d) const {
    const TIntersection a = Node(k, d), b = Node(k + 1, d);
    if (IsAvenue(d)) return {a, b};
    const double bend = 10.0 * Jitter(4, k, d);
    const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const TIntersection mid = Round({mx - (b.y - a.y) / len * bend, my + (b.x - a.x) / len * bend});
    return {a, mid, b};
  }

  // --- streets ---
  int16_t NewStreet(const std::u16string& name, TStreetClass kind, std::vector<TIntersection> points,
                    uint32_t settlement = kTownID) {
    const int16_t id = static_cast<int16_t>(m_Plan.streets.size() + 1);
    m_Plan.streets.push_back({id, name, settlement, kind, std::move(points)});
    return id;
  }
  // A street of segments one after the other; the segments that cannot be laid (into
  // the river without a bridge, across the park) cut it into streets of one name.
  void LayStreet(const std::u16string& name, TStreetClass kind, const std::vector<std::vector<TIntersection>>& segments,
                 bool bridges) {
    std::vector<TIntersection> run;
    auto flush = [&] {
      if (run.size() >= 2) NewStreet(name, kind, run);
      run.clear();
    };
    for (const auto& segment : segments) {
      bool blocked = false;
      for (size_t i = 0; i + 1 < segment.size(); ++i) {
        if (!bridges && CrossesRiver(segment[i], segment[i + 1])) blocked = true;
        const TIntersection mid{(segment[i].x + segment[i + 1].x) / 2, (segment[i].y + segment[i + 1].y) / 2};
        if (InPark(mid, 10)) blocked = true;
      }
      if (blocked) {
        flush();
        continue;
      }
      for (size_t i = run.empty() ? 0 : 1; i < segment.size(); ++i) run.push_back(segment[i]);
    }
    flush();
  }

  std::u16string StreetName(const TNameForms& n) {
    return std::u16string(n.ru) + u" улица;" + n.uk + u" вулиця;" + n.en + u" Street";
  }
  std::u16string PersonStreet(const TNameForms& n) {
    return std::u16string(u"улица ") + n.ru + u";вулиця " + n.uk + u";" + n.en + u" Street";
  }
  std::u16string PersonLane(const TNameForms& n) {
    return std::u16string(u"переулок ") + n.ru + u";провулок " + n.uk + u";" + n.en + u" Lane";
  }
  const TNameForms& NextAdjective() { return kAdjectives[m_Adjective++ % std::size(kAdjectives)]; }
  const TNameForms& NextPerson() { return kPeople[m_Person++ % std::size(kPeople)]; }

  void Squares() {
    // The square's own street, round it.
    std::vector<std::vector<TIntersection>> arcs;
    for (int32_t d = 0; d < kDirections; d = NextOnRing(kSquareRing, d)) arcs.push_back(Arc(kSquareRing, d, NextOnRing(kSquareRing, d)));
    LayStreet(Three(u"Базарная площадь", u"площа Ринок", u"Rynok Square"), TStreetClass::kStreet, arcs, true);
  }

  void Rings() {
    for (int32_t k = 1; k < kRings; ++k) {
      if (k == kBoulevard || k == kRingRoad) {
        std::vector<std::vector<TIntersection>> arcs;
        for (int32_t d = 0; d < kDirections; d = NextOnRing(k, d)) arcs.push_back(Arc(k, d, NextOnRing(k, d)));
        if (k == kRingRoad)
          LayStreet(Three(u"Окружная дорога", u"Окружна дорога", u"Ring Road"), TStreetClass::kAvenue, arcs, true);
        else
          LayStreet(Three(u"Бульварное кольцо", u"Бульварне кільце", u"Boulevard Ring"), TStreetClass::kAvenue, arcs,
                    false);
        continue;
      }
      // Between two avenues a ring is one street.
      for (int32_t from = 0; from < kDirections; from += 4) {
        std::vector<std::vector<TIntersection>> arcs;
        for (int32_t d = from; d < from + 4; d = NextOnRing(k, d)) arcs.push_back(Arc(k, d, NextOnRing(k, d)));
        const TIntersection middle = arcs[arcs.size() / 2].front();
        const TNameForms& n =
            InIndustry(middle) ? kIndustrial[m_Industrial++ % std::size(kIndustrial)] : NextAdjective();
        LayStreet(StreetName(n), TStreetClass::kStreet, arcs, false);
      }
    }
  }

  void Radials() {
    for (int32_t d = 0; d < kDirections; ++d) {
      // Inside the ring road and beyond it a radial line has two names.
      for (int32_t part = 0; part < 2; ++part) {
        const int32_t from = part == 0 ? FirstRing(d) : kRingRoad;
        const int32_t to = part == 0 ? kRingRoad : kRings - 1;
        if (from >= to) continue;
        std::vector<std::vector<TIntersection>> segments;
        for (int32_t k = from; k < to; ++k) segments.push_back(Radial(k, d));
        if (IsAvenue(d)) {
          const TNameForms& n = (part == 0 ? kAvenues : kHighways)[d / 4];
          const std::u16string name =
              part == 0 ? std::u16string(u"проспект ") + n.ru + u";проспект " + n.uk + u";" + n.en + u" Avenue"
                        : std::u16string(n.ru) + u" шоссе;" + n.uk + u" шосе;" + n.en + u" Highway";
          // Outward from the last ring the highway goes on out of town.
          if (part == 1) {
            const TIntersection last = Node(kRings - 1, d);
            segments.push_back({last, Round(Polar(kRadii[kRings - 1] + 180, m_Angle.at({kRings - 1, d})))});
          }
          LayStreet(name, TStreetClass::kAvenue, segments, true);
        } else {
          const TIntersection middle = segments[segments.size() / 2].front();
          if (InIndustry(middle))
            LayStreet(StreetName(kIndustrial[m_Industrial++ % std::size(kIndustrial)]), TStreetClass::kStreet, segments,
                      false);
          else
            LayStreet(PersonStreet(NextPerson()), TStreetClass::kStreet, segments, false);
        }
      }
    }
  }

  // Beyond the ring road the eastern highway runs one way, outward, to the next ring,
  // and forks on the way: its slip branch leaves it at a slant to the right and meets
  // that ring on its arc. Both branches are the highway's, so a driver heading out is
  // told to take right there.
  void SlipLanes() {
    constexpr int32_t d = 8;
    const TIntersection a = Node(kRingRoad, d), b = Node(kRingRoad + 1, d);
    m_Fork = {(a.x * 2 + b.x) / 3, (a.y * 2 + b.y) / 3};
    m_SlipEnd = Arc(kRingRoad + 1, d, NextOnRing(kRingRoad + 1, d))[1];
    for (TPlanStreet& s : m_Plan.streets)
      if (s.points.size() > 2 && s.points[0].x == a.x && s.points[0].y == a.y && s.points[1].x == b.x &&
          s.points[1].y == b.y) {
        // The highway from the next ring on; its one-way stretch and branch are streets
        // of their own name.
        s.points.erase(s.points.begin());
        const std::u16string name = s.name;
        const int16_t stretch = NewStreet(name, TStreetClass::kAvenue, {a, m_Fork, b});
        m_Plan.streets.back().oneWay = true;
        NewStreet(name, TStreetClass::kAvenue, {m_Fork, m_SlipEnd});
        m_Plan.streets.back().oneWay = true;
        m_Plan.streets.back().branchOf = stretch;
        return;
      }
  }

  // Dead-end lanes off the middle of rings 3 and 6, outward.
  void DeadEnds() {
    for (int32_t k : {3, 6}) {
      for (int32_t d = 0; d < kDirections; d = NextOnRing(k, d)) {
        if (d % 2 != 0) continue;
        const std::vector<TIntersection> arc = Arc(k, d, NextOnRing(k, d));
        const TIntersection root = arc[arc.size() / 2];
        const double r = Radius(root), a = Bearing(root);
        const TIntersection end = Round(Polar(r + 85, a + 1.0 * Jitter(5, k, d)));
        const TIntersection mid = Round(Polar(r + 45, a + 0.6 * Jitter(6, k, d)));
        if (CrossesRiver(root, end) || InRiver(end, 20) || InPark(end, -30) || InPark(mid, -30) ||
            NearRailway(end, 30) || NearRailway(mid, 30))
          continue;
        // The lane's root must be a point of the ring's street.
        bool onStreet = false;
        for (const TPlanStreet& s : m_Plan.streets)
          for (const TIntersection& p : s.points) onStreet |= p.x == root.x && p.y == root.y;
        if (!onStreet) continue;
        const int16_t id = NewStreet(PersonLane(NextPerson()), TStreetClass::kLane, {root, mid, end});
        if (k == 3 && d == 28) m_DeadEnd = id;
      }
    }
  }

  // --- the settlements and their streets ---
  void Settlements() {
    struct TVillage {
      TNameForms name;
      int32_t type;
      TNameForms district;
      int32_t x, y;
    };
    static constexpr TNameForms kNorth = {u"Северная", u"Північна", u"Northern"};
    static constexpr TNameForms kSouth = {u"Южная", u"Південна", u"Southern"};
    m_Plan.settlements.push_back(
        {kTownID, Three(u"Ясногорск", u"Ясногірськ", u"Yasnohirsk"), u";;", Three(kNorth.ru, kNorth.uk, kNorth.en),
         kAdminCentre, 0, 0});
    static constexpr TVillage kVillages[] = {
        {{u"Сосновка", u"Соснівка", u"Sosnivka"}, kVillage, {u"Боровой", u"Боровий", u"Borovyi"}, -6000, 8000},
        {{u"Луговое", u"Лугове", u"Luhove"}, kUrbanVillage, {u"Приречный", u"Прирічний", u"Pryrichnyi"}, -8500, -5000},
        {{u"Березное", u"Березне", u"Berezne"}, kUrbanVillage, {u"Боровой", u"Боровий", u"Borovyi"}, 9000, 8000},
        {{u"Глинное", u"Глинне", u"Hlynne"}, kVillage, {u"Степной", u"Степовий", u"Stepovyi"}, 7000, -7500},
        {{u"Вишнёвое", u"Вишневе", u"Vyshneve"}, kVillage, {u"Приречный", u"Прирічний", u"Pryrichnyi"}, -3000, -9000},
        {{u"Дубровка", u"Дібрівка", u"Dibrivka"}, kVillage, {u"Степной", u"Степовий", u"Stepovyi"}, 11000, -1500},
    };
    uint32_t id = kTownID + 1;
    for (const TVillage& v : kVillages) {
      const TNameForms& region = v.y > 0 ? kNorth : kSouth;
      m_Plan.settlements.push_back({id++, Three(v.name.ru, v.name.uk, v.name.en),
                                    Three(v.district.ru, v.district.uk, v.district.en),
                                    Three(region.ru, region.uk, region.en), v.type, v.x, v.y});
    }
  }

  // Each village: a main street along the road to the town and side streets across.
  void Villages() {
    for (size_t i = 1; i < m_Plan.settlements.size(); ++i) {
      const TPlanSettlement& v = m_Plan.settlements[i];
      const double toTown = std::atan2(-v.x, -v.y);  // compass radians towards the town
      const double ux = std::sin(toTown), uy = std::cos(toTown);
      const double px = uy, py = -ux;  // across
      auto at = [&](double along, double across) {
        return Round({v.x + ux * along + px * across, v.y + uy * along + py * across});
      };
      std::vector<TIntersection> main;
      for (int32_t s = -4; s <= 4; ++s) main.push_back(at(s * 100.0, 12.0 * Jitter(7, static_cast<uint32_t>(i), s + 4)));
      NewStreet(Three(u"Центральная улица", u"Центральна вулиця", u"Tsentralna Street"), TStreetClass::kAvenue, main,
                v.id);
      // The side streets cross the main street at its points.
      for (int32_t s : {-4, -3, -1, 1, 3}) {
        const TIntersection cross = main[static_cast<size_t>(s + 4)];
        const TIntersection left = at(s * 100.0 + 20, -260), right = at(s * 100.0 - 20, 260);
        const TNameForms& n = NextAdjective();
        NewStreet(StreetName(n), TStreetClass::kStreet, {left, cross, right}, v.id);
      }
      m_VillageEnds.push_back(main.back());
    }
  }

  // --- houses ---
  void Houses() {
    // How many streets pass each point: the crossings.
    std::map<std::pair<int32_t, int32_t>, int32_t> uses;
    for (const TPlanStreet& s : m_Plan.streets)
      for (size_t i = 0; i < s.points.size(); ++i) ++uses[{s.points[i].x, s.points[i].y}];
    for (const TPlanStreet& s : m_Plan.streets) {
      if (s.name.find(u"Ring Road") != std::u16string::npos) continue;  // no houses on the ring road
      // The distances along the street of its crossings and ends.
      std::vector<double> along{0};
      std::vector<double> corners{0};
      for (size_t i = 1; i < s.points.size(); ++i) {
        along.push_back(along.back() + std::hypot(s.points[i].x - s.points[i - 1].x, s.points[i].y - s.points[i - 1].y));
        if (uses[{s.points[i].x, s.points[i].y}] > 1 || i + 1 == s.points.size()) corners.push_back(along.back());
      }
      const double length = along.back();
      int32_t odd = 1, even = 2;
      size_t segment = 0;
      for (double at = kCornerRoom; at < length - kCornerRoom / 2; at += kHouseStep) {
        bool nearCorner = false;
        for (double c : corners) nearCorner |= std::fabs(at - c) < kCornerRoom;
        if (nearCorner) continue;
        while (segment + 2 < s.points.size() && along[segment + 1] < at) ++segment;
        const TIntersection a = s.points[segment], b = s.points[segment + 1];
        const double len = std::max(1.0, along[segment + 1] - along[segment]);
        const double t = (at - along[segment]) / len;
        const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        const double nx = -(b.y - a.y) / len, ny = (b.x - a.x) / len;  // to the left
        for (int32_t side = 0; side < 2; ++side) {
          const double o = side == 0 ? kHouseOffset : -kHouseOffset;
          const TIntersection p = Round({x + nx * o, y + ny * o});
          if (InRiver(p, 6) || InPark(p, -6) || NearRailway(p, 18) || Radius(p) < kSquareRadius + 8) continue;
          int32_t& number = side == 0 ? odd : even;
          std::u16string text = Number(s.id, number);
          m_Plan.houses.push_back({s.id, text, p.x, p.y});
          // Now and then a house behind gets the same number with a letter.
          if (Hash(8, static_cast<uint32_t>(s.id), static_cast<uint32_t>(number)) % 13 == 0)
            m_Plan.houses.push_back({s.id, text + u"а;" + text + u"а;" + text + u"a", p.x + static_cast<int32_t>(nx * o * 0.6),
                                     p.y + static_cast<int32_t>(ny * o * 0.6)});
          number += 2;
        }
      }
    }
  }
  // The number of a house; the first on the left of a street is a corner house that
  // has a number on the crossing street too.
  static std::u16string Number(int16_t street, int32_t number) {
    std::u16string text;
    for (char c : std::to_string(number)) text += static_cast<char16_t>(c);
    if (number == 1 && street % 3 == 0) {
      text += u"/";
      for (char c : std::to_string(2 * (street % 17) + 2)) text += static_cast<char16_t>(c);
    }
    return text;
  }

  // --- areas ---
  static std::vector<TIntersection> Sector(double r1, double r2, double from, double to) {
    std::vector<TIntersection> ring;
    while (to <= from) to += 360.0;
    const int32_t pieces = std::max(4, static_cast<int32_t>((to - from) / 3.0));
    for (int32_t i = 0; i <= pieces; ++i) ring.push_back(Round(Polar(r2, from + (to - from) * i / pieces)));
    for (int32_t i = pieces; i >= 0 && r1 > 0; --i) ring.push_back(Round(Polar(r1, from + (to - from) * i / pieces)));
    return ring;
  }
  static bool Inside(const std::vector<TIntersection>& ring, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  }
  // Street records that share a name get a zone that tells them apart in the address
  // search: within a settlement their district, then a number; a village's its name.
  void Zones() {
    std::map<std::pair<uint32_t, std::u16string>, std::vector<TPlanStreet*>> named;
    for (TPlanStreet& s : m_Plan.streets) named[{s.settlement, s.name}].push_back(&s);
    for (auto& [key, records] : named) {
      if (records.size() < 2) continue;
      std::map<std::u16string, int32_t> seen;
      for (TPlanStreet* s : records) {
        const TIntersection middle = s->points[s->points.size() / 2];
        for (const TPlanShape& d : m_Plan.districts)
          if (s->settlement == kTownID && Inside(d.points, middle.x, middle.y)) {
            s->zone = d.name;
            break;
          }
        const int32_t count = ++seen[s->zone];
        if (count > 1) s->zoneNumber = count;
      }
    }
    // A village's street named as a street of another settlement: the list of every
    // settlement's streets shows the village after it.
    std::map<std::u16string, std::set<uint32_t>> settlements;
    for (const TPlanStreet& s : m_Plan.streets) settlements[s.name].insert(s.settlement);
    for (TPlanStreet& s : m_Plan.streets) {
      if (s.settlement == kTownID || !s.zone.empty() || settlements[s.name].size() < 2) continue;
      for (const TPlanSettlement& v : m_Plan.settlements)
        if (v.id == s.settlement) s.zone = v.name;
    }
  }

  void Areas() {
    m_Plan.districts.push_back({Three(u"Центр", u"Центр", u"Tsentr"), Sector(0, 490, 0, 360)});
    struct TQuarter {
      TNameForms name;
      double r1, r2, from, to;
    };
    static constexpr TQuarter kQuarters[] = {
        {{u"Старый город", u"Старе місто", u"Stare Misto"}, 490, 925, 270, 360},
        {{u"Парковый", u"Парковий", u"Parkovyi"}, 490, 925, 0, 90},
        {{u"Заречье", u"Заріччя", u"Zarichchia"}, 490, 925, 90, 180},
        {{u"Слобода", u"Слобода", u"Sloboda"}, 490, 925, 180, 270},
        {{u"Привокзальный", u"Привокзальний", u"Pryvokzalnyi"}, 925, 1400, 315, 45},
        {{u"Промышленный", u"Промисловий", u"Promyslovyi"}, 925, 1400, 45, 135},
        {{u"Лесной", u"Лісовий", u"Lisovyi"}, 925, 1400, 135, 225},
        {{u"Садовый", u"Садовий", u"Sadovyi"}, 925, 1400, 225, 315},
    };
    for (const TQuarter& q : kQuarters)
      m_Plan.districts.push_back({Three(q.name.ru, q.name.uk, q.name.en), Sector(q.r1, q.r2, q.from, q.to)});
    m_Plan.parks.push_back({Three(u"Городской парк", u"Міський парк", u"City Park"),
                            Sector(kRadii[3] + 22, kRadii[kRingRoad] - 22, kParkFrom + 3, kParkTo - 3)});
    m_Plan.industry.push_back({Three(u"Промзона", u"Промзона", u"Industrial Zone"),
                               Sector(kRadii[kRingRoad] + 30, kRadii[kRings - 1] + 60, kIndustryFrom + 3, kIndustryTo - 3)});
    std::vector<TIntersection> square;
    for (int32_t i = 0; i < 24; ++i) square.push_back(Round(Polar(kSquareRadius, i * 15.0)));
    m_Plan.squares.push_back({Three(u"Базарная площадь", u"площа Ринок", u"Rynok Square"), square});
    // The river, across the whole region.
    std::vector<TIntersection> bank, other;
    for (double x = -15000; x <= 15000; x += x > -2500 && x < 2500 ? 40 : 500) {
      bank.push_back(Round({x, RiverY(x) + kRiverHalfWidth}));
      other.push_back(Round({x, RiverY(x) - kRiverHalfWidth}));
    }
    std::reverse(other.begin(), other.end());
    bank.insert(bank.end(), other.begin(), other.end());
    m_Plan.water.push_back({Three(u"река Ясна", u"річка Ясна", u"Yasna River"), bank});
    // The railway: round the north of the town, then on out of it.
    std::vector<TIntersection> rail;
    const TXY west = Polar(kRailwayRadius, -kRailwayArc), east = Polar(kRailwayRadius, kRailwayArc);
    const TXY westOut = Polar(1.0, -kRailwayArc - 90.0), eastOut = Polar(1.0, kRailwayArc + 90.0);
    rail.push_back(Round({west.x + westOut.x * 12000, west.y + westOut.y * 12000}));
    for (double a = -kRailwayArc; a <= kRailwayArc; a += 5) rail.push_back(Round(Polar(kRailwayRadius, a)));
    rail.push_back(Round({east.x + eastOut.x * 12000, east.y + eastOut.y * 12000}));
    m_Plan.railways.push_back({Three(u"Железная дорога", u"Залізниця", u"Railway"), rail});
    // Roads from the highways' ends to the villages.
    static constexpr const char16_t* kNumbers[] = {u"H12", u"T1001", u"M05", u"T1002", u"T1003", u"P07"};
    static constexpr int32_t kFrom[] = {28, 24, 4, 12, 16, 8};
    for (size_t i = 0; i < m_VillageEnds.size(); ++i) {
      const TIntersection start = Round(Polar(kRadii[kRings - 1] + 180, m_Angle.at({kRings - 1, kFrom[i]})));
      const TIntersection end = m_VillageEnds[i];
      const TIntersection bend = Round({(start.x + end.x) / 2.0 + (end.y - start.y) * 0.08,
                                        (start.y + end.y) / 2.0 - (end.x - start.x) * 0.08});
      m_Plan.roads.push_back({kNumbers[i], {start, bend, end}});
    }
  }

  // --- points of interest ---
  // A point inside the block of ring k and direction d (the middle of its corners).
  TIntersection Block(int32_t k, int32_t d) const {
    const double r = (kRadii[k] + kRadii[k + 1]) / 2;
    return Round(Polar(r, d * kStep + kStep / 2));
  }
  void Places() {
    m_Plan.market = {0, 55};
    m_Plan.station = Round(Polar(kRailwayRadius + 40, 4.0));
    auto add = [&](size_t kind, std::u16string name, TIntersection p) { m_Plan.places.push_back({kind, std::move(name), p.x, p.y}); };
    add(0, Three(u"Центральный рынок", u"Центральний ринок", u"Central Market"), m_Plan.market);
    add(1, Three(u"Вокзал", u"Вокзал", u"Railway Station"), m_Plan.station);
    add(2, Three(u"Городская больница", u"Міська лікарня", u"City Hospital"), Block(3, 26));
    add(3, Three(u"Школа № 1", u"Школа № 1", u"School No. 1"), Block(1, 2));
    add(3, Three(u"Школа № 2", u"Школа № 2", u"School No. 2"), Block(3, 16));
    add(3, Three(u"Гимназия", u"Гімназія", u"Gymnasium"), Block(6, 26));
    add(4, Three(u"АЗС «Сокол»", u"АЗС «Сокіл»", u"Sokil Fuel"), Round(Polar(kRadii[kRings - 1] - 50, 4 * kStep * 1 + 4)));
    add(4, Three(u"АЗС «Ника»", u"АЗС «Ніка»", u"Nika Fuel"), Round(Polar(kRadii[kRingRoad] + 60, 4 * kStep * 6 + 3)));
    add(4, Three(u"АЗС «Дорожная»", u"АЗС «Дорожня»", u"Dorozhnia Fuel"), Round(Polar(kRadii[kRings - 1] - 60, 4 * kStep * 4 + 3)));
  }

  // --- the drive ---
  void Go(const std::vector<TIntersection>& points) {
    for (const TIntersection& p : points)
      if (m_Plan.drive.empty() || m_Plan.drive.back().x != p.x || m_Plan.drive.back().y != p.y) m_Plan.drive.push_back(p);
  }
  void AlongRing(int32_t k, int32_t d1, int32_t d2) {
    for (int32_t d = d1; d < d2; d = NextOnRing(k, d)) Go(Arc(k, d, NextOnRing(k, d)));
  }
  void AlongRadial(int32_t d, int32_t k1, int32_t k2) {
    if (k1 < k2)
      for (int32_t k = k1; k < k2; ++k) Go(Radial(k, d));
    else
      for (int32_t k = k1; k > k2; --k) {
        std::vector<TIntersection> r = Radial(k - 1, d);
        std::reverse(r.begin(), r.end());
        Go(r);
      }
  }
  // In from the western highway, north on the ring road, in on the north-western
  // avenue, a dead end up and back (a U-turn, off any route), round ring 3 to the
  // northern avenue, in to ring 1, east on it, out on a street to ring 3, along it to
  // the eastern avenue, out past the ring road, the slip lane to the right, on along
  // ring 6, back in to the ring road and along it to the south-eastern avenue, in over
  // the bridge, on along ring 1 and in on the southern avenue to the square.
  void Drive() {
    AlongRadial(24, kRings - 1, kRingRoad);
    AlongRing(kRingRoad, 24, 28);
    AlongRadial(28, kRingRoad, 3);
    // Ring 3 from the avenue to the dead end, up it and back.
    const std::vector<TIntersection> arc = Arc(3, 28, NextOnRing(3, 28));
    const size_t root = arc.size() / 2;
    Go(std::vector<TIntersection>(arc.begin(), arc.begin() + static_cast<std::ptrdiff_t>(root) + 1));
    for (const TPlanStreet& s : m_Plan.streets)
      if (s.id == m_DeadEnd) {
        Go(s.points);
        Go(std::vector<TIntersection>(s.points.rbegin(), s.points.rend()));
      }
    Go(std::vector<TIntersection>(arc.begin() + static_cast<std::ptrdiff_t>(root), arc.end()));
    AlongRing(3, NextOnRing(3, 28), 32);
    AlongRadial(0, 3, 1);
    AlongRing(1, 0, 6);
    AlongRadial(6, 1, 3);
    AlongRing(3, 6, 8);
    Go({Node(3, 8), Node(4, 8), Node(kRingRoad, 8), m_Fork, m_SlipEnd});
    const std::vector<TIntersection> rest = Arc(kRingRoad + 1, 8, NextOnRing(kRingRoad + 1, 8));
    Go(std::vector<TIntersection>(rest.begin() + 1, rest.end()));
    AlongRadial(9, kRingRoad + 1, kRingRoad);
    AlongRing(kRingRoad, 9, 12);
    AlongRadial(12, kRingRoad, 1);
    AlongRing(1, 12, 16);
    AlongRadial(16, 1, 0);
  }

  TTownPlan& m_Plan;
  std::map<std::pair<int32_t, int32_t>, TIntersection> m_Nodes;
  std::map<std::pair<int32_t, int32_t>, double> m_Radius, m_Angle;
  TIntersection m_Fork{}, m_SlipEnd{};
  std::vector<TIntersection> m_VillageEnds;
  int16_t m_DeadEnd = 0;
  size_t m_Adjective = 0, m_Person = 0, m_Industrial = 0;
};

}  // namespace

const TTownPlan& DemoTownPlan() {
  static const TTownPlan plan = [] {
    TTownPlan made;
    CPlanner(made).Make();
    return made;
  }();
  return plan;
}

std::u16string LanguagePart(const std::u16string& text, int32_t language) {
  size_t start = 0;
  for (int32_t i = 0; i < language; ++i) {
    const size_t at = text.find(u';', start);
    if (at == std::u16string::npos) return text;
    start = at + 1;
  }
  const size_t end = text.find(u';', start);
  if (start == 0 && end == std::u16string::npos) return text;
  return text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

}  // namespace demomap
