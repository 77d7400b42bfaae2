// The demo town a person is shown (demomap/town_plan.h): its plan has what a town has
// (streets of every class, houses on both sides, villages, a river with bridges, a
// drive with every manoeuvre), the builder program makes the same map every run, and
// the map drawn in each language at both screens and four scales has no two labels on
// one another, nor a line showing through a name or two names running into each other.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "demomap/town_plan.h"
#include "gnx/array.h"
#include "gnx/testing/program_folder.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/street.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategies.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_node_manager.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "platform/gdi.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/window_dc.h"
#include "platform/testing/screen_settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

size_t Parts(const std::u16string& text) {
  size_t parts = 1;
  for (char16_t c : text) parts += c == u';';
  return parts;
}

TEST(DemoTownPlan, HasTheStreetsHousesAndSettlementsOfATown) {
  const TTownPlan& plan = DemoTownPlan();
  std::set<std::u16string> names;
  std::map<uint32_t, int> streetsOf;
  size_t classes[kStreetClasses] = {};
  for (const TPlanStreet& s : plan.streets) {
    EXPECT_EQ(Parts(s.name), 3u) << Utf8(s.name.c_str());
    EXPECT_GE(s.points.size(), 2u);
    names.insert(s.name + u"@" + static_cast<char16_t>(u'0' + s.settlement));
    ++streetsOf[s.settlement];
    ++classes[static_cast<size_t>(s.kind)];
  }
  EXPECT_GE(names.size(), 150u);
  for (size_t c : classes) EXPECT_GT(c, 10u);
  // Odd and even numbers, a letter, a corner number.
  EXPECT_GE(plan.houses.size(), 3000u);
  std::set<int16_t> odd, even;
  bool letter = false, corner = false;
  for (const TPlanHouse& h : plan.houses) {
    const std::u16string n = LanguagePart(h.number, 2);
    (n.back() % 2 == 1 ? odd : even).insert(h.street);
    letter |= n.back() == u'a';
    corner |= n.find(u'/') != std::u16string::npos;
  }
  EXPECT_GT(odd.size(), 100u);
  EXPECT_GT(even.size(), 100u);
  EXPECT_TRUE(letter);
  EXPECT_TRUE(corner);
  // The town and at least five more settlements, each with streets of its own.
  ASSERT_GE(plan.settlements.size(), 6u);
  for (const TPlanSettlement& s : plan.settlements) {
    EXPECT_EQ(Parts(s.name), 3u);
    EXPECT_GE(streetsOf[s.id], s.id == kTownID ? 100 : 3) << Utf8(s.name.c_str());
    EXPECT_TRUE(s.type == kAdminCentre || s.type == kUrbanVillage || s.type == kVillage);
  }
  for (const auto* shapes : {&plan.districts, &plan.parks, &plan.water, &plan.industry, &plan.railways})
    for (const TPlanShape& shape : *shapes) EXPECT_EQ(Parts(shape.name), 3u) << Utf8(shape.name.c_str());
  EXPECT_GE(plan.districts.size(), 5u);
  std::set<size_t> kinds;
  for (const TPlanPlace& p : plan.places) {
    EXPECT_EQ(Parts(p.name), 3u);
    kinds.insert(p.kind);
  }
  EXPECT_EQ(kinds.size(), std::size(kPlaceKinds));
}

// Each language's part of a name is in one script: no Latin letter in the Russian and
// Ukrainian parts, no Cyrillic one in the English part.
TEST(DemoTownPlan, EachLanguageNamesInItsOwnScript) {
  const TTownPlan& plan = DemoTownPlan();
  std::vector<std::u16string> names;
  for (const TPlanStreet& s : plan.streets) names.push_back(s.name);
  for (const TPlanSettlement& s : plan.settlements) names.insert(names.end(), {s.name, s.district, s.region});
  for (const auto* shapes : {&plan.districts, &plan.parks, &plan.water, &plan.industry, &plan.squares, &plan.railways})
    for (const TPlanShape& shape : *shapes) names.push_back(shape.name);
  for (const TPlanPlace& p : plan.places) names.push_back(p.name);
  for (const TPlanHouse& h : plan.houses) names.push_back(h.number);
  for (const std::u16string& name : names)
    for (int32_t language = 0; language < 3; ++language) {
      const std::u16string part = LanguagePart(name, language);
      for (char16_t c : part) {
        const bool latin = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool cyrillic = c >= 0x400 && c <= 0x4FF;
        EXPECT_FALSE(language < 2 ? latin : cyrillic) << Utf8(name.c_str()) << " in language " << language;
      }
    }
}

// A street that passes from one side of the river's water to the other crosses it on
// a bridge.
// The address search lists a settlement's streets by name and zone: no two records
// may read the same there, and a street cut in two reads as two of its districts.
TEST(DemoTownPlan, NoTwoStreetRecordsOfASettlementReadTheSameInTheAddressList) {
  const TTownPlan& plan = DemoTownPlan();
  std::map<std::tuple<uint32_t, std::u16string, std::u16string, int32_t>, int> shown;
  std::map<std::pair<uint32_t, std::u16string>, int> names;
  for (const TPlanStreet& s : plan.streets) {
    ++shown[{s.settlement, s.name, s.zone, s.zoneNumber}];
    ++names[{s.settlement, s.name}];
  }
  for (const auto& [key, count] : shown) EXPECT_EQ(count, 1) << std::get<1>(key).size();
  // Nor two of different settlements, as the list of every settlement's streets shows
  // them.
  std::map<std::pair<std::u16string, std::u16string>, std::set<uint32_t>> everywhere;
  for (const TPlanStreet& s : plan.streets)
    if (s.zoneNumber == 0) everywhere[{s.name, s.zone}].insert(s.settlement);
  for (const auto& [key, in] : everywhere) EXPECT_EQ(in.size(), 1u) << key.first.size();
  int shared = 0;
  for (const auto& [key, count] : names) shared += count > 1;
  EXPECT_GT(shared, 0) << "the town has cut streets, so the zones are tried";
}

TEST(DemoTownPlan, TheRiverHasAtLeastThreeBridges) {
  const TTownPlan& plan = DemoTownPlan();
  ASSERT_EQ(plan.water.size(), 1u);
  const std::vector<TIntersection>& water = plan.water[0].points;
  // The upper bank runs west to east, then the lower one back: the middle's y at x.
  const size_t half = water.size() / 2;
  auto middleY = [&](double x) {
    for (size_t i = 0; i + 1 < half; ++i) {
      const TIntersection a = water[i], b = water[i + 1];
      const TIntersection c = water[water.size() - 1 - i], d = water[water.size() - 2 - i];
      if (a.x <= x && x <= b.x) {
        const double t = (x - a.x) / std::max(1.0, static_cast<double>(b.x - a.x));
        return (a.y + (b.y - a.y) * t + c.y + (d.y - c.y) * t) / 2;
      }
    }
    return 0.0;
  };
  std::set<int16_t> bridges;
  for (const TPlanStreet& s : plan.streets)
    for (size_t i = 0; i + 1 < s.points.size(); ++i) {
      const TIntersection a = s.points[i], b = s.points[i + 1];
      if ((a.y > middleY(a.x)) != (b.y > middleY(b.x))) bridges.insert(s.id);
    }
  EXPECT_GE(bridges.size(), 3u);
}

// The drive keeps to the streets, lasts ten minutes and turns every way guidance
// announces: left, right, a slight right at a fork and back the way it came.
TEST(DemoTownPlan, TheDriveKeepsToTheStreetsAndTurnsEveryWay) {
  const TTownPlan& plan = DemoTownPlan();
  std::set<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> segments;
  for (const TPlanStreet& s : plan.streets)
    for (size_t i = 0; i + 1 < s.points.size(); ++i) {
      const std::pair a{s.points[i].x, s.points[i].y}, b{s.points[i + 1].x, s.points[i + 1].y};
      segments.insert({a, b});
      segments.insert({b, a});
    }
  double length = 0;
  for (size_t i = 0; i + 1 < plan.drive.size(); ++i) {
    const TIntersection a = plan.drive[i], b = plan.drive[i + 1];
    EXPECT_TRUE(segments.count({{a.x, a.y}, {b.x, b.y}})) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    length += std::hypot(b.x - a.x, b.y - a.y);
  }
  EXPECT_GE(length * kMetresInUnit / kDemoDriveSpeed, 600.0);
  // Turns between successive segments, degrees to the right.
  bool left = false, right = false, slightRight = false, uTurn = false;
  for (size_t i = 1; i + 1 < plan.drive.size(); ++i) {
    const TIntersection a = plan.drive[i - 1], b = plan.drive[i], c = plan.drive[i + 1];
    const double in = std::atan2(b.x - a.x, b.y - a.y), out = std::atan2(c.x - b.x, c.y - b.y);
    double turn = (out - in) * 180.0 / M_PI;
    while (turn > 180) turn -= 360;
    while (turn < -180) turn += 360;
    left |= turn < -60 && turn > -120;
    right |= turn > 60 && turn < 120;
    slightRight |= turn > 20 && turn < 40;
    uTurn |= std::fabs(turn) > 170;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  EXPECT_TRUE(slightRight);
  EXPECT_TRUE(uTurn);
}

// The builder program's town on a fresh folder is the template's, page for page, and
// its recorded drive is written as a modern receiver writes: per second a GGA, an RMC,
// a GSA and GSV pages of GPS and GLONASS, each with its checksum.
TEST(DemoTownBuilder, MakesTheSameTownEveryRunWithADriveOfEverySentence) {
  platform::testing::TempFolder temp;
  const std::string folder = temp.File("program");
  std::filesystem::create_directory(folder);
  const char* bin = std::getenv("GNX_BUILD_PROGRAM_FOLDER");
  ASSERT_NE(bin, nullptr);
  std::string error;
  ASSERT_TRUE(gnx::testing::LayOutProgramFolder(folder, bin, {}, error)) << error;
  const std::string command = std::string("'") + GNX_DEMOMAP_TOOL + "' --language en '" + folder + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string demo = gnx::testing::TemplateFolder() + ".demo";
  const std::string map = ReadAll(folder + "/" + kDatabaseFile), other = ReadAll(demo + "/" + kDatabaseFile);
  constexpr size_t kPage = 65536;
  ASSERT_EQ(map.size(), other.size());
  EXPECT_LT(map.size(), 20u << 20);
  EXPECT_TRUE(map.compare(kPage, std::string::npos, other, kPage, std::string::npos) == 0);

  const std::string drive = ReadAll(folder + "/" + kTracesFolder + "/" + kDriveFile);
  EXPECT_EQ(drive, ReadAll(demo + "/" + kTracesFolder + "/" + kDriveFile));
  std::map<std::string, int> counts;
  size_t start = 0;
  for (size_t end; (end = drive.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = drive.substr(start, end - start);
    const size_t star = line.rfind('*');
    ASSERT_TRUE(line.size() > 7 && line[0] == '$' && star != std::string::npos) << line;
    uint8_t sum = 0;
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<uint8_t>(line[i]);
    EXPECT_EQ(std::stoi(line.substr(star + 1, 2), nullptr, 16), sum) << line;
    ++counts[line.substr(1, 5)];
  }
  EXPECT_GE(counts["GPGGA"], 600);
  for (const char* kind : {"GPRMC", "GPGSA"}) EXPECT_EQ(counts[kind], counts["GPGGA"]) << kind;
  EXPECT_GE(counts["GPGSV"], counts["GPGGA"]);
  EXPECT_GE(counts["GLGSV"], counts["GPGGA"]);
}

// The town of one language (its names are its own, the Russian and Ukrainian ones
// longer) and the share of its streets its whole view and a quarter name at least at
// each size (as many as since names along one line keep a few letters apart; a ring
// street whose name fills it finds no room beside the name of the street before it
// on the ring, nor the highway's beside the name of the avenue it runs on into).
struct TLabelLanguage {
  const char* name;
  int32_t language;
  size_t wholeNamed[2], quarterNamed[2];  // at 480x640 and 240x320
};
void PrintTo(const TLabelLanguage& language, std::ostream* out) { *out << language.name; }

// The town drawn as the map window draws it, with the label placer's record on.
class DemoTownLabelsTest : public TownTest, public ::testing::WithParamInterface<TLabelLanguage> {
 protected:
  std::string TemplateToCopy() const override {
    const std::string demo = gnx::testing::TemplateFolder() + ".demo";
    return GetParam().language == kLanguage ? demo : demo + "-" + GetParam().name;
  }
  int32_t Language() const { return GetParam().language; }
  void SetUp() override {
    TownTest::SetUp();
    wmtest::BeginWindowTest();
    gnx::CTextLabelPosition::SetPlacedRecord(&m_Placed);
  }
  void TearDown() override {
    gnx::CTextLabelPosition::SetPlacedRecord(nullptr);
    wmtest::EndWindowTest();
    TownTest::TearDown();
  }

  // Draws the town with a part of its bounds in view (1 the whole; closer up around a
  // place north-west of the centre where streets of every class meet) and keeps the
  // labels placed; without labels, the labels placed automatically are left out.
  void Draw(int width, int height, int dpi, int part, bool labels = true) {
    m_Placed.clear();
    platform::testing::ScreenSettings settings(width, height, dpi);
    HWND window = wmtest::Make(u"Map", WS_POPUP | WS_VISIBLE, 0, 0, width, height);
    platform::PumpMessages();
    const HDC dc = GetDC(window);
    gnx::CPtr<gnx::CCanvas> canvas(new gnx::CCanvas);
    canvas->AttachToDevice(dc, false, false, false);
    {
      auto* town = dynamic_cast<gnx::CMapView*>(Package(kMapsPackage)->GetObjects()->GetAt(0));
      gnx::CMapper mapper;
      mapper.Initialize(town, canvas.Get(), nullptr, gnx::TSize(width, height), gnx::TSize(width, height), labels);
      const int32_t halfX = (kDemoTownBounds.MaxX - kDemoTownBounds.MinX) / 2 / part;
      const int32_t halfY = (kDemoTownBounds.MaxY - kDemoTownBounds.MinY) / 2 / part;
      const int32_t x = part == 1 ? 0 : -420, y = part == 1 ? 0 : 420;
      canvas->GetScaler()->SetVisibleBox(x - halfX, y - halfY, x + halfX, y + halfY, true);
      mapper.Redraw(nullptr, false);
      // Every street's points on the screen, and the picture's pixels.
      // The view is not turned: a map point goes to the screen by a scale and a shift
      // along each axis, here without rounding.
      m_Streets.clear();
      int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      canvas->GetScaler()->MapToScreenEx(0, 0, x0, y0);
      canvas->GetScaler()->MapToScreenEx(10000, 10000, x1, y1);
      const double kx = (x1 - x0) / 10000.0, ky = (y1 - y0) / 10000.0;
      for (const TPlanStreet& s : DemoTownPlan().streets) {
        std::vector<std::pair<double, double>>& line = m_Streets[LanguagePart(s.name, Language())].emplace_back();
        for (const TIntersection& p : s.points) line.emplace_back(x0 + p.x * kx, y0 + p.y * ky);
      }
      m_Width = width;
      m_Height = height;
      ReadPixels(dc);
      std::filesystem::create_directories(GNX_DEMOMAP_PICTURES);
      if (labels)
        platform::SavePng(dc, std::string(GNX_DEMOMAP_PICTURES) + "/demo_town_" + GetParam().name + "_" +
                                  std::to_string(width) + "x" + std::to_string(height) + "_" + std::to_string(part) +
                                  ".png");
      mapper.DeInitialize();
    }
    canvas->Release(false);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }

  // The screen's pixels as 0x00BBGGRR, copied at once into a 32-bit section: a pixel
  // read at a time would cost the test far more than the drawing.
  void ReadPixels(HDC dc) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_Width;
    info.bmiHeader.biHeight = -m_Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const HDC memory = CreateCompatibleDC(0);
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, 0, 0);
    const HGDIOBJ before = SelectObject(memory, section);
    BitBlt(memory, 0, 0, m_Width, m_Height, dc, 0, 0, SRCCOPY);
    m_Pixels.assign(static_cast<size_t>(m_Width) * m_Height, 0);
    for (size_t i = 0; i < m_Pixels.size(); ++i) {
      uint32_t v = 0;
      std::memcpy(&v, static_cast<const uint8_t*>(bits) + 4 * i, 4);
      m_Pixels[i] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    }
    SelectObject(memory, before);
    DeleteObject(section);
    DeleteDC(memory);
  }

  std::vector<gnx::CTextLabelPosition::TPlacedLabel> m_Placed;
  // The screen points of the streets of each name (in the town's language).
  std::map<std::u16string, std::vector<std::vector<std::pair<double, double>>>> m_Streets;
  std::vector<COLORREF> m_Pixels;
  int m_Width = 0, m_Height = 0;
};

// A label's block as a turned rectangle: centre, unit direction, half sizes.
struct TBlock {
  double x, y, ux, uy, a, b;
  TBlock(double centreX, double centreY, double angle, double length, double height, double shrink = 0.01)
      : x(centreX),
        y(centreY),
        ux(std::cos(angle * M_PI / 180)),
        uy(-std::sin(angle * M_PI / 180)),
        a(length / 2 - shrink),
        b(height / 2 - shrink) {}
  // The block's reach along the unit axis (dx, dy) from its centre.
  double Reach(double dx, double dy) const {
    return a * std::abs(ux * dx + uy * dy) + b * std::abs(-uy * dx + ux * dy);
  }
};

// The blocks a label took: its glyphs' where it was set glyph by glyph, else its one.
std::vector<TBlock> Blocks(const gnx::CTextLabelPosition::TPlacedLabel& l) {
  std::vector<TBlock> blocks;
  for (const auto& c : l.cells) blocks.emplace_back(c.centreX, c.centreY, c.angle, c.length, c.height);
  if (blocks.empty()) blocks.emplace_back(l.centreX, l.centreY, l.angle, l.length, l.height);
  return blocks;
}

// The cells of a label's text: its blocks less the halo round them and the half space
// beyond the text's ends (a glyph's where it was set glyph by glyph, else the text's).
std::vector<TBlock> TextCells(const gnx::CTextLabelPosition::TPlacedLabel& l) {
  const double halo = l.halo, end = l.space / 2.0;
  std::vector<TBlock> cells;
  for (size_t i = 0; i < l.cells.size(); ++i) {
    const auto& c = l.cells[i];
    const double before = i == 0 ? end : 0, after = i + 1 == l.cells.size() ? end : 0;
    TBlock cell(c.centreX, c.centreY, c.angle, c.length - 2 * halo - before - after, c.height - 2 * halo);
    // A half space beyond one end moves the block's middle off the glyph's.
    cell.x += cell.ux * (before - after) / 2;
    cell.y += cell.uy * (before - after) / 2;
    cells.push_back(cell);
  }
  if (cells.empty())
    cells.emplace_back(l.centreX, l.centreY, l.angle, l.length - 2 * halo - 2 * end, l.height - 2 * halo);
  return cells;
}

// Two turned rectangles overlap unless one of their four edge directions parts them.
bool Overlap(const TBlock& p, const TBlock& q) {
  const double axes[4][2] = {{p.ux, p.uy}, {-p.uy, p.ux}, {q.ux, q.uy}, {-q.uy, q.ux}};
  for (const auto& axis : axes) {
    const double d = std::abs((q.x - p.x) * axis[0] + (q.y - p.y) * axis[1]);
    if (d >= p.Reach(axis[0], axis[1]) + q.Reach(axis[0], axis[1])) return false;
  }
  return true;
}

// The turn (degrees, between undirected lines) from a block's direction to the
// chord of the nearest of the lines over the block's length about the point nearest
// the block's centre, and the distance from the centre to that point.
std::pair<double, double> TurnFromStreet(const gnx::CTextLabelPosition::TPlacedLabel::TCell& l,
                                         const std::vector<std::vector<std::pair<double, double>>>& lines) {
  double distance = 1e9, turn = 180;
  for (const auto& line : lines) {
    std::vector<double> at(line.size(), 0.0);  // the length along the line to each point
    for (size_t i = 1; i < line.size(); ++i)
      at[i] = at[i - 1] + std::hypot(line[i].first - line[i - 1].first, line[i].second - line[i - 1].second);
    auto pointAt = [&](double s) {
      s = std::clamp(s, 0.0, at.back());
      size_t i = 1;
      while (i + 1 < line.size() && at[i] < s) ++i;
      const double piece = at[i] - at[i - 1], t = piece > 0 ? (s - at[i - 1]) / piece : 0;
      return std::pair{line[i - 1].first + (line[i].first - line[i - 1].first) * t,
                       line[i - 1].second + (line[i].second - line[i - 1].second) * t};
    };
    for (size_t i = 1; i < line.size(); ++i) {
      const auto [ax, ay] = line[i - 1];
      const auto [bx, by] = line[i];
      const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
      if (length2 == 0) continue;
      const double t = std::clamp(((l.centreX - ax) * dx + (l.centreY - ay) * dy) / length2, 0.0, 1.0);
      const double d = std::hypot(ax + t * dx - l.centreX, ay + t * dy - l.centreY);
      if (d >= distance) continue;
      distance = d;
      const double s = at[i - 1] + t * (at[i] - at[i - 1]);
      const auto [px, py] = pointAt(s - l.length / 2);
      const auto [qx, qy] = pointAt(s + l.length / 2);
      const double off = std::fmod(std::abs(-std::atan2(qy - py, qx - px) * 180 / M_PI - l.angle), 180.0);
      turn = std::min(off, 180 - off);
    }
  }
  return {turn, distance};
}

TEST_P(DemoTownLabelsTest, NoTwoLabelsOverlapAtAnyScaleAndEveryStreetClassIsLabelled) {
  const TTownPlan& plan = DemoTownPlan();
  // The name of each street in the town's language and its class.
  std::map<std::u16string, size_t> classOf;
  for (const TPlanStreet& s : plan.streets) classOf[LanguagePart(s.name, Language())] = static_cast<size_t>(s.kind);
  std::set<std::u16string> numbers;
  for (const TPlanHouse& h : plan.houses) numbers.insert(LanguagePart(h.number, Language()));
  struct TScreen {
    int width, height, dpi;
  };
  for (const TScreen& screen : {TScreen{480, 640, 192}, TScreen{240, 320, 96}}) {
    std::set<size_t> classes;
    for (int part : {1, 2, 4, 10}) {
      SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " 1/" + std::to_string(part));
      Draw(screen.width, screen.height, screen.dpi, part);
      EXPECT_GT(m_Placed.size(), 5u);
      int houses = 0;
      int turned = 0, curved = 0;
      std::set<std::u16string> streetNames;
      for (size_t i = 0; i < m_Placed.size(); ++i) {
        const gnx::CTextLabelPosition::TPlacedLabel& label = m_Placed[i];
        const std::string name = Utf8(label.text.c_str());
        // Each block holds half a space at its ends: blocks apart are a space apart.
        for (size_t j = i + 1; j < m_Placed.size(); ++j) {
          bool apart = true;
          for (const TBlock& p : Blocks(label))
            for (const TBlock& q : Blocks(m_Placed[j])) apart = apart && !Overlap(p, q);
          EXPECT_TRUE(apart) << name << " on " << Utf8(m_Placed[j].text.c_str());
        }
        // Inside the window.
        EXPECT_TRUE(label.box.MinX >= 0 && label.box.MinY >= 0 && label.box.MaxX <= screen.width &&
                    label.box.MaxY <= screen.height)
            << name << " crosses the window's edge";
        if (label.angle != 0) {
          // A turned label is a street's, along it and on it.
          ++turned;
          const auto streets = m_Streets.find(label.text);
          ASSERT_NE(streets, m_Streets.end()) << name;
          // Set in one piece, the label's block; glyph by glyph, each glyph's.
          std::vector<gnx::CTextLabelPosition::TPlacedLabel::TCell> cells = label.cells;
          if (cells.empty()) cells.push_back({label.centreX, label.centreY, label.angle, label.length, label.height});
          for (const auto& cell : cells) {
            const auto [turn, distance] = TurnFromStreet(cell, streets->second);
            EXPECT_LT(turn, 8.0) << name;
            EXPECT_LT(distance, label.height / 2) << name;
            // Upright: read from left to right, each glyph near the label's direction.
            const double fromLabel = std::abs(std::remainder(cell.angle - label.angle, 360.0));
            EXPECT_LT(fromLabel, 60.0) << name;
          }
          EXPECT_TRUE(label.angle > -90.001 && label.angle < 90.001) << name << " upside down";
          curved += label.cells.empty() ? 0 : 1;
        }
        if (auto found = classOf.find(m_Placed[i].text); found != classOf.end()) {
          classes.insert(found->second);
          streetNames.insert(m_Placed[i].text);
        }
        houses += numbers.count(m_Placed[i].text) ? 1 : 0;
      }
      // Closer up every view shows streets long enough for their names.
      if (part >= 4) { EXPECT_GT(turned, 0); }
      // The whole town and a quarter of it name a fair share of their streets along
      // them, the ring streets' names following their arcs.
      const size_t size = screen.width == 480 ? 0 : 1;
      if (part == 1) { EXPECT_GE(streetNames.size(), GetParam().wholeNamed[size]); }
      if (part == 2) { EXPECT_GE(streetNames.size(), GetParam().quarterNamed[size]); }
      if (part <= 2) { EXPECT_GT(curved, 0); }
      // House numbers only close up.
      if (part == 1) {
        EXPECT_EQ(houses, 0);
      } else if (part == 10) {
        EXPECT_GT(houses, 0);
      }
    }
    // The avenues and the streets at least: a dead-end lane shorter than its name is
    // left out rather than written across its neighbours.
    EXPECT_TRUE(classes.count(static_cast<size_t>(TStreetClass::kAvenue)));
    EXPECT_GE(classes.size(), kStreetClasses - 1);
  }
}

// The halo parts each label's ink from the lines under it. It lays one band under the
// text's whole run: inside the text's cells no pixel of the map shows as it was but the
// ground (between the words of a name, between its letters, in a letter's counter),
// only the text's colour, the town's ground (the halo's colour) or a shade between the
// two. And along a street every pixel next to a pixel of the text's own colour is of
// those colours, never a line's. A line in the text's own colour is told from ink by
// the map drawn without its labels. A faint fringe of a line's smoothing may reach the
// ink at the smaller size; a line's own colour does not.
TEST_P(DemoTownLabelsTest, TheHaloPartsEveryLabelsInkFromTheLines) {
  auto channel = [](COLORREF c, int k) { return static_cast<double>((c >> (8 * k)) & 0xFF); };
  // How far a colour stands from the shades between ink and ground, per channel.
  auto offShade = [&](COLORREF c, COLORREF ink) {
    double best = 1e9;
    // Darker than the ink found too: a glyph's core may be darker than its commonest shade.
    for (int step = -32; step <= 32; ++step) {
      const double t = step / 32.0;
      double worst = 0;
      for (int k = 0; k < 3; ++k) {
        const double shade = std::clamp(channel(ink, k) * (1 - t) + channel(kTownFill, k) * t, 0.0, 255.0);
        worst = std::max(worst, std::abs(channel(c, k) - shade));
      }
      best = std::min(best, worst);
    }
    return best;
  };
  struct TScreen {
    int width, height, dpi;
  };
  for (const TScreen& screen : {TScreen{480, 640, 192}, TScreen{240, 320, 96}})
    for (int part : {1, 2}) {
      SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " 1/" + std::to_string(part));
      // The map without its placed labels: a dark pixel there is a line's.
      Draw(screen.width, screen.height, screen.dpi, part, false);
      const std::vector<COLORREF> bare = m_Pixels;
      Draw(screen.width, screen.height, screen.dpi, part);
      ASSERT_GT(m_Placed.size(), 5u);
      int haloed = 0, streets = 0, allInk = 0;
      for (const gnx::CTextLabelPosition::TPlacedLabel& label : m_Placed) {
        // The program's own tool layers (the sample waypoints) keep their plain labels.
        if (label.halo == 0) continue;
        const std::string name = Utf8(label.text.c_str());
        // The pixels of the text's cells (each block less its halo), and among them
        // the text's colour: of those the label changed, the one farthest from the
        // ground that is more than a stray shade.
        std::vector<std::pair<int, int>> inside;
        for (const TBlock& block : Blocks(label))
          for (int y = std::max(0, label.box.MinY); y < std::min(m_Height, label.box.MaxY + 1); ++y)
            for (int x = std::max(0, label.box.MinX); x < std::min(m_Width, label.box.MaxX + 1); ++x) {
              const double dx = x + 0.5 - block.x, dy = y + 0.5 - block.y;
              if (std::abs(dx * block.ux + dy * block.uy) < block.a - 2 &&
                  std::abs(-dx * block.uy + dy * block.ux) < block.b - 2)
                inside.emplace_back(x, y);
            }
        std::map<COLORREF, int> changed;
        for (auto [x, y] : inside) {
          const size_t at = static_cast<size_t>(y) * m_Width + x;
          if (m_Pixels[at] != bare[at] && m_Pixels[at] != kTownFill) ++changed[m_Pixels[at]];
        }
        ASSERT_FALSE(changed.empty()) << name << " has no ink";
        auto fromGround = [&](COLORREF c) {
          double most = 0;
          for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(channel(c, k) - channel(kTownFill, k)));
          return most;
        };
        COLORREF ink = changed.begin()->first;
        for (auto [c, n] : changed)
          if (n >= 2 && (changed[ink] < 2 || fromGround(c) > fromGround(ink))) ink = c;
        int shown = 0;
        std::pair<int, int> first;
        for (const TBlock& cell : TextCells(label))
          for (int y = std::max(0, label.box.MinY); y < std::min(m_Height, label.box.MaxY + 1); ++y)
            for (int x = std::max(0, label.box.MinX); x < std::min(m_Width, label.box.MaxX + 1); ++x) {
              const double dx = x + 0.5 - cell.x, dy = y + 0.5 - cell.y;
              const size_t at = static_cast<size_t>(y) * m_Width + x;
              if (std::abs(dx * cell.ux + dy * cell.uy) >= cell.a - 1 ||
                  std::abs(-dx * cell.uy + dy * cell.ux) >= cell.b - 1 || m_Pixels[at] != bare[at] ||
                  offShade(bare[at], ink) <= 48.0)
                continue;
              if (shown++ == 0) first = {x, y};
            }
        EXPECT_EQ(shown, 0) << name << ": the map shows through its text, first at " << first.first << ", "
                            << first.second << std::hex << " in " << bare[first.second * m_Width + first.first];
        int ground = 0;
        for (auto [x, y] : inside) ground += m_Pixels[static_cast<size_t>(y) * m_Width + x] == kTownFill;
        EXPECT_GT(ground, 0) << name << " stands on no halo";
        ++haloed;
        // A place's name beside its icon may touch the icon, which is no line.
        if (!m_Streets.count(label.text)) continue;
        ++streets;
        // Of (nearly) the text's colour: its ink, or a line's where the map has one.
        auto nearInk = [&](COLORREF c) {
          double most = 0;
          for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(channel(c, k) - channel(ink, k)));
          return most < 0x40;
        };
        int inked = 0;
        for (auto [x, y] : inside) {
          if (!nearInk(m_Pixels[static_cast<size_t>(y) * m_Width + x]) ||
              nearInk(bare[static_cast<size_t>(y) * m_Width + x]))
            continue;
          ++inked;
          for (auto [ox, oy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = x + ox, ny = y + oy;
            if (nx < 0 || ny < 0 || nx >= m_Width || ny >= m_Height) continue;
            const COLORREF c = m_Pixels[static_cast<size_t>(ny) * m_Width + nx];
            EXPECT_LE(offShade(c, ink), 48.0)
                << name << " touches a line at " << nx << ", " << ny << std::hex << " ink " << ink << " by " << c;
          }
        }
        allInk += inked;
      }
      EXPECT_GT(haloed, 5);
      // A label over a line of its own colour may have none to show; most have.
      EXPECT_GT(allInk, 50 * streets);
    }
}

// Two names along one line (the streets of one ring, a street and the one straight on
// from it) stand at least three of their letters apart: nearer, they read as one name
// of four words. A text's end faces another's along one line where their directions
// out of the texts turn less than 45 degrees from opposite and the other end lies
// ahead, within half the taller text's height of the line.
TEST_P(DemoTownLabelsTest, NamesAlongOneLineStandAFewLettersApart) {
  struct TEnd {
    double x, y, ux, uy, height, letter;
  };
  auto endsOf = [](const gnx::CTextLabelPosition::TPlacedLabel& l) {
    const std::vector<TBlock> cells = TextCells(l);
    const double run = l.length - 2 * l.halo - l.space, height = l.height - 2 * l.halo;
    const double letter = run / static_cast<double>(l.text.size());
    const TBlock &a = cells.front(), &b = cells.back();
    return std::array<TEnd, 2>{TEnd{a.x - a.ux * a.a, a.y - a.uy * a.a, -a.ux, -a.uy, height, letter},
                               TEnd{b.x + b.ux * b.a, b.y + b.uy * b.a, b.ux, b.uy, height, letter}};
  };
  struct TScreen {
    int width, height, dpi;
  };
  int alongOneLine = 0;
  for (const TScreen& screen : {TScreen{480, 640, 192}, TScreen{240, 320, 96}})
    for (int part : {1, 2, 4, 10}) {
      SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " 1/" + std::to_string(part));
      Draw(screen.width, screen.height, screen.dpi, part);
      std::vector<const gnx::CTextLabelPosition::TPlacedLabel*> names;
      for (const auto& label : m_Placed)
        if (label.halo > 0 && m_Streets.count(label.text)) names.push_back(&label);
      for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = 0; j < names.size(); ++j) {
          if (i == j) continue;
          for (const TEnd& e : endsOf(*names[i]))
            for (const TEnd& f : endsOf(*names[j])) {
              const double along = (f.x - e.x) * e.ux + (f.y - e.y) * e.uy;
              const double across = std::abs((f.x - e.x) * e.uy - (f.y - e.y) * e.ux);
              if (e.ux * f.ux + e.uy * f.uy > -std::cos(M_PI / 4) || along < 0 ||
                  across > std::max(e.height, f.height) / 2)
                continue;
              ++alongOneLine;
              EXPECT_GE(along, 3 * std::max(e.letter, f.letter) - 0.5)
                  << Utf8(names[i]->text.c_str()) << " runs on into " << Utf8(names[j]->text.c_str());
            }
        }
    }
  EXPECT_GT(alongOneLine, 0) << "the town has names along one line";
}

INSTANTIATE_TEST_SUITE_P(Languages, DemoTownLabelsTest,
                         ::testing::Values(TLabelLanguage{"en", 2, {8, 8}, {14, 9}},
                                           TLabelLanguage{"ru", 0, {6, 5}, {10, 5}},
                                           TLabelLanguage{"uk", 1, {5, 5}, {11, 8}}),
                         [](const auto& info) { return std::string(info.param.name); });

class DemoTownGraphTest : public TownTest {
 protected:
  std::string TemplateToCopy() const override { return gnx::testing::TemplateFolder() + ".demo"; }
  gnx::CGeoGraph* Graph() {
    gnx::CLayer* layer = Layer(kGraphLayer);
    return layer && layer->GetCount() == 1 ? dynamic_cast<gnx::CGeoGraph*>(layer->GetRecord(0)) : nullptr;
  }
};

// The built town's streets as the address search reads them: name and zone. Records
// of one settlement that share a name carry zones that tell them apart.
TEST_F(DemoTownGraphTest, StreetRecordsOfOneNameReadApartByTheirZones) {
  gnx::CLayer* streets = Layer(kStreetLayer);
  ASSERT_NE(streets, nullptr);
  std::map<std::pair<int32_t, std::string>, int> shown;
  int zoned = 0;
  for (uint32_t i = 0; i < streets->GetCount(); ++i) {
    auto* street = dynamic_cast<gnx::CStreetEx*>(streets->GetRecord(i));
    ASSERT_NE(street, nullptr);
    std::string text = street->GetName().IsExist() ? Utf8(*street->GetName()->GetString(-1)) : "";
    if (street->GetZone().IsExist() && street->GetZone()->GetLength() > 0) {
      text += " (" + Utf8(*street->GetZone()) + ")";
      ++zoned;
    }
    EXPECT_EQ(++shown[std::make_pair(street->GetSettlementID(), text)], 1) << text;
  }
  EXPECT_GT(zoned, 0);
}

// A node at each street's ends and wherever streets meet, and each way along every
// street between two of them (one way along a one-way street) a passage carrying its
// number, on the street's points.
TEST_F(DemoTownGraphTest, HasANodeAtEveryCrossingAndPassagesAlongEveryStreet) {
  gnx::CGeoGraph* graph = Graph();
  ASSERT_NE(graph, nullptr);
  const TTownPlan& plan = DemoTownPlan();
  std::map<std::pair<int32_t, int32_t>, int> uses;
  for (const TPlanStreet& s : plan.streets)
    for (const TIntersection& p : s.points) ++uses[{p.x, p.y}];
  std::set<std::pair<int32_t, int32_t>> expected;
  size_t pieces = 0;
  for (const TPlanStreet& s : plan.streets)
    for (size_t i = 0; i < s.points.size(); ++i)
      if (i == 0 || i + 1 == s.points.size() || uses[{s.points[i].x, s.points[i].y}] > 1) {
        expected.insert({s.points[i].x, s.points[i].y});
        if (i > 0) pieces += s.oneWay ? 1 : 2;
      }
  std::set<std::pair<int32_t, int32_t>> found;
  gnx::CArray<gnx::CGraphNode>* nodes = graph->GetNodes();
  for (uint32_t i = 0; i < nodes->GetCount(); ++i) found.insert({nodes->GetAt(i)->GetX(), nodes->GetAt(i)->GetY()});
  EXPECT_EQ(found, expected);
  EXPECT_EQ(nodes->GetCount(), expected.size());
  gnx::CArray<gnx::CGraphEdge>* edges = graph->GetEdges();
  EXPECT_EQ(edges->GetCount(), pieces);
  for (uint32_t i = 0; i < edges->GetCount(); ++i) {
    auto* e = dynamic_cast<gnx::CCityPassage*>(edges->GetAt(i));
    ASSERT_NE(e, nullptr);
    gnx::CPolyline* line = e->GetPolyline();
    ASSERT_NE(line, nullptr);
    const uint32_t n = line->GetPoints()->GetCount();
    ASSERT_GE(n, 2u);
    const gnx::TPoint* p = line->GetPoints()->GetPoints();
    const std::set<std::pair<int32_t, int32_t>> ends = {{p[0].x, p[0].y}, {p[n - 1].x, p[n - 1].y}};
    EXPECT_EQ(ends, (std::set<std::pair<int32_t, int32_t>>{{e->GetNodeFrom()->GetX(), e->GetNodeFrom()->GetY()},
                                                           {e->GetNodeTo()->GetX(), e->GetNodeTo()->GetY()}}));
    EXPECT_GE(e->GetStreetID(), 1);
    EXPECT_LE(e->GetStreetID(), static_cast<int32_t>(plan.streets.size()));
  }
}

// The turn types of the route the route tool plans between two map points, in order.
std::vector<int32_t> RouteTurns(gnx::CGeoGraph* graph, gnx::CMapView* town, TIntersection from, TIntersection to) {
  gnx::CTempNodeManager manager;
  manager.SetGraph(graph);
  manager.SetMapView(town);
  gnx::CPtr<gnx::CTerminalRouteNode> start(new gnx::CTerminalRouteNode);
  gnx::CPtr<gnx::CTerminalRouteNode> finish(new gnx::CTerminalRouteNode);
  start->SetMapPoint(gnx::CPtr<gnx::CGeoPoint>(new gnx::CGeoPoint(static_cast<TCoord>(from.x), static_cast<TCoord>(from.y))));
  finish->SetMapPoint(gnx::CPtr<gnx::CGeoPoint>(new gnx::CGeoPoint(static_cast<TCoord>(to.x), static_cast<TCoord>(to.y))));
  gnx::CPath path;
  manager.DoPrepare();
  std::vector<int32_t> turns;
  if (manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(path)) {
    auto* a = new gnx::CTerminalRouteNode;
    a->Copy(start.Get(), true);
    auto* b = new gnx::CTerminalRouteNode;
    b->Copy(finish.Get(), true);
    path.SetNodeFrom(a);
    path.SetNodeTo(b);
    auto* names = dynamic_cast<gnx::CNameStrategy*>(graph->GetNameStrategy());
    gnx::CPtr<gnx::CRoute> route(names ? names->CreateRoute(&path) : nullptr);
    for (gnx::CRouteNode* node = route.IsExist() ? route->GetTerminalNode(0) : nullptr;
         node && (node = route->GetNextNode(node));)
      turns.push_back(node->GetTurnType());
  }
  manager.DoRelease();
  return turns;
}

// Where the drive takes the highway's slip branch, a route the same way is told to take
// right (a slight right at a fork).
TEST_F(DemoTownGraphTest, TheSlipLaneIsAForkToTheRight) {
  gnx::CGeoGraph* graph = Graph();
  auto* town = dynamic_cast<gnx::CMapView*>(Package(kMapsPackage)->GetObjects()->GetAt(0));
  ASSERT_TRUE(graph && town);
  const TTownPlan& plan = DemoTownPlan();
  // The slip branch: the street that is a branch of another, where the drive takes it.
  size_t fork = 0;
  for (size_t i = 1; i + 3 < plan.drive.size() && fork == 0; ++i)
    for (const TPlanStreet& s : plan.streets)
      if (s.branchOf != 0 && s.points.size() == 2 && s.points[0].x == plan.drive[i].x &&
          s.points[0].y == plan.drive[i].y && s.points[1].x == plan.drive[i + 1].x && s.points[1].y == plan.drive[i + 1].y)
        fork = i;
  ASSERT_GT(fork, 0u);
  const std::vector<int32_t> turns = RouteTurns(graph, town, plan.drive[fork - 1], plan.drive[fork + 3]);
  // 9: a slight turn to the right at a fork, which guidance announces as "take right".
  EXPECT_NE(std::find(turns.begin(), turns.end(), 9), turns.end()) << ::testing::PrintToString(turns);
}

// The route tool finds its way from the drive's start to its end through the town.
TEST_F(DemoTownGraphTest, ARouteRunsFromTheDrivesStartToItsEnd) {
  gnx::CGeoGraph* graph = Graph();
  auto* town = dynamic_cast<gnx::CMapView*>(Package(kMapsPackage)->GetObjects()->GetAt(0));
  ASSERT_TRUE(graph && town);
  const TTownPlan& plan = DemoTownPlan();
  gnx::CTempNodeManager manager;
  manager.SetGraph(graph);
  manager.SetMapView(town);
  gnx::CPtr<gnx::CTerminalRouteNode> start(new gnx::CTerminalRouteNode);
  gnx::CPtr<gnx::CTerminalRouteNode> finish(new gnx::CTerminalRouteNode);
  const TIntersection from = plan.drive.front(), to = plan.drive.back();
  start->SetMapPoint(gnx::CPtr<gnx::CGeoPoint>(new gnx::CGeoPoint(static_cast<TCoord>(from.x), static_cast<TCoord>(from.y))));
  finish->SetMapPoint(gnx::CPtr<gnx::CGeoPoint>(new gnx::CGeoPoint(static_cast<TCoord>(to.x), static_cast<TCoord>(to.y))));
  gnx::CPath path;
  manager.DoPrepare();
  const bool found = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(path);
  const uint32_t passages = found ? path.GetEdgeCount() : 0;
  manager.DoRelease();
  ASSERT_TRUE(found);
  EXPECT_GT(passages, 5u);
}

}  // namespace
}  // namespace demomap::testing
