// The demo town drawn by the map renderer on the headless screen, as the map window
// draws it: map view 0 and its scheme at the handheld's two screens. Each picture is
// written as a PNG file under the build tree (build/<kind>/demomap) for a person to
// look at, and checked on known pixels: each layer's style colour where its objects
// lie, the background where the map is empty (and in a district's hole), and the
// automatic street labels' ink only inside boxes around the places the label placer
// may choose on the streets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "platform/gdi.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/window_dc.h"
#include "platform/testing/screen_settings.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

struct TScreen {
  int width, height, dpi;
};
constexpr TScreen kScreens[] = {{480, 640, 192}, {240, 320, 96}};

// The house number and the settlement of the town used as probes.
constexpr size_t kProbeHouse = 8;  // "4" on Parkway

class TownPicturesTest : public TownTest {
 protected:
  void SetUp() override {
    TownTest::SetUp();
    wmtest::BeginWindowTest();
  }
  void TearDown() override {
    wmtest::EndWindowTest();
    TownTest::TearDown();
  }

  gnx::CMapView* Town() {
    gnx::CPackage* maps = Package(kMapsPackage);
    return maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
  }

  // Draws the map view on a window covering the screen, writes its picture and keeps
  // its pixels and the map-to-screen transform for the checks.
  void Draw(gnx::CMapView* view, const TScreen& screen, const std::string& name) {
    platform::testing::ScreenSettings settings(screen.width, screen.height, screen.dpi);
    HWND window = wmtest::Make(u"Map", WS_POPUP | WS_VISIBLE, 0, 0, screen.width, screen.height);
    platform::PumpMessages();
    const HDC dc = GetDC(window);
    gnx::CPtr<gnx::CCanvas> canvas(new gnx::CCanvas);
    canvas->AttachToDevice(dc, false, false, false);
    {
      gnx::CMapper mapper;
      mapper.Initialize(view, canvas.Get(), nullptr, gnx::TSize(screen.width, screen.height),
                        gnx::TSize(screen.width, screen.height), true);
      mapper.Redraw(nullptr, false);
      m_Scaler = canvas->GetScaler();
      m_Width = screen.width;
      m_Height = screen.height;
      m_Pixels = SurfaceOf(dc, m_Width, m_Height);
      std::filesystem::create_directories(GNX_DEMOMAP_PICTURES);
      const std::string path = std::string(GNX_DEMOMAP_PICTURES) + "/" + name + "_" + std::to_string(screen.width) +
                               "x" + std::to_string(screen.height) + ".png";
      EXPECT_TRUE(platform::SavePng(dc, path)) << path;
      mapper.DeInitialize();
    }
    canvas->Release(false);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }

  // The pixels under dc, 0x00BBGGRR, read through one copy into a 32-bit top-down DIB
  // section.
  static std::vector<uint32_t> SurfaceOf(HDC dc, int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    void* bits = nullptr;
    const HDC copy = CreateCompatibleDC(0);
    const HBITMAP section = CreateDIBSection(copy, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, 0, 0);
    const HGDIOBJ before = SelectObject(copy, section);
    BitBlt(copy, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const auto* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint32_t{p[4 * i]} << 16 | uint32_t{p[4 * i + 1]} << 8 | p[4 * i + 2];
    SelectObject(copy, before);
    DeleteObject(section);
    DeleteDC(copy);
    return pixels;
  }

  std::pair<int32_t, int32_t> Screen(int32_t x, int32_t y) {
    int32_t sx = 0, sy = 0;
    m_Scaler->MapToScreen(x, y, sx, sy);
    return {sx, sy};
  }
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0xFFFFFFFF;
    return m_Pixels[static_cast<size_t>(y) * m_Width + x];
  }
  // Whether the colour shows within radius pixels of the map point.
  bool ShowsNear(int32_t x, int32_t y, uint32_t colour, int radius = 2) {
    auto [sx, sy] = Screen(x, y);
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (At(sx + dx, sy + dy) == colour) return true;
    return false;
  }
  uint32_t AtMap(int32_t x, int32_t y) {
    auto [sx, sy] = Screen(x, y);
    return At(sx, sy);
  }

  // The places a street label may be centred on: the street's points and the middles
  // of its segments (screen pixels).
  std::vector<std::pair<int32_t, int32_t>> LabelCentres() {
    std::vector<std::pair<int32_t, int32_t>> centres;
    for (size_t c = 0; c < kColumns; ++c)
      for (size_t r = 0; r < kRows; ++r) {
        const TIntersection p = Intersection(c, r);
        centres.push_back(Screen(p.x, p.y));
        if (r + 1 < kRows) centres.push_back(Screen(p.x, (p.y + kRowY[r + 1]) / 2));
        if (c + 1 < kColumns) centres.push_back(Screen((p.x + kColumnX[c + 1]) / 2, p.y));
      }
    return centres;
  }

  gnx::CScaler* m_Scaler = nullptr;
  int m_Width = 0, m_Height = 0;
  std::vector<uint32_t> m_Pixels;
};

TEST_F(TownPicturesTest, TheTownShowsEachLayerInItsStyleAndPlacedStreetLabels) {
  gnx::CMapView* town = Town();
  ASSERT_NE(town, nullptr);
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    Draw(town, screen, "town");
    ASSERT_NE(m_Scaler, nullptr);
    // Mid-block in each district, and the pond of Riverside.
    EXPECT_EQ(AtMap(-600, 400), kDistrictFill);
    EXPECT_EQ(AtMap(600, 400), kDistrictFill);
    EXPECT_EQ(AtMap(620, 85), gnx::CMapper::kDefaultBackground);
    // Outside the districts, inside the map's bounds: nothing is drawn there.
    EXPECT_EQ(AtMap(-1150, -950), gnx::CMapper::kDefaultBackground);
    // A street between two intersections, a house's icon, the town's icon.
    EXPECT_TRUE(ShowsNear(kColumnX[0], -300, kStreetPen));
    EXPECT_TRUE(ShowsNear((kColumnX[1] + kColumnX[2]) / 2, kRowY[2], kStreetPen));
    EXPECT_TRUE(ShowsNear(kHouses[kProbeHouse].x, kHouses[kProbeHouse].y, kHouseIconColour));
    EXPECT_TRUE(ShowsNear(kSettlements[0].x, kSettlements[0].y, kIconColours[0], 3));

    // The street labels: black ink, none of it far from a place the placer may use.
    const int32_t fontPixels = (8 * screen.dpi + 36) / 72;
    const int32_t halfWidth = 26 * fontPixels / 2;  // the longest label, generously
    const auto centres = LabelCentres();
    int ink = 0, stray = 0;
    for (int y = 0; y < m_Height; ++y)
      for (int x = 0; x < m_Width; ++x) {
        if (At(x, y) != kStreetLabel) continue;
        ++ink;
        const bool placed = std::any_of(centres.begin(), centres.end(), [&](const auto& c) {
          return std::abs(x - c.first) <= halfWidth && std::abs(y - c.second) <= fontPixels;
        });
        if (!placed) ++stray;
      }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(stray, 0);
  }
}

TEST_F(TownPicturesTest, TheSchemeShowsTheDistrictsAndOnlyTheMainStreets) {
  gnx::CMapView* town = Town();
  ASSERT_NE(town, nullptr);
  gnx::CMapView* scheme = nullptr;
  for (uint32_t i = 0; town->GetSubMapViews().IsExist() && i < town->GetSubMapViews()->GetCount(); ++i)
    if (town->GetSubMapViews()->GetAt(i)->GetName().IsEqual(kSchemeMap, true))
      scheme = town->GetSubMapViews()->GetAt(i);
  ASSERT_NE(scheme, nullptr);
  for (const TScreen& screen : kScreens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    Draw(scheme, screen, "scheme");
    ASSERT_NE(m_Scaler, nullptr);
    EXPECT_EQ(AtMap(-600, 400), kDistrictFill);
    EXPECT_EQ(AtMap(-1150, -950), gnx::CMapper::kDefaultBackground);
    // Street 3 and street 7 are the main streets; Park Street is not on the scheme.
    EXPECT_TRUE(ShowsNear(kColumnX[2], -300, kMainStreetPen));
    EXPECT_TRUE(ShowsNear(-600, kRowY[1], kMainStreetPen));
    EXPECT_EQ(AtMap(kColumnX[0], -300), kDistrictFill);
    EXPECT_FALSE(ShowsNear(kHouses[kProbeHouse].x, kHouses[kProbeHouse].y, kHouseIconColour));
  }
}

TEST_F(TownPicturesTest, TheRegionShowsEachSettlementKindsIconAndHidesStreetsOutOfRange) {
  gnx::CPackage* maps = Package(kMapsPackage);
  ASSERT_NE(maps, nullptr);
  auto* region = dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(1));
  ASSERT_NE(region, nullptr);
  const TScreen& screen = kScreens[1];
  Draw(region, screen, "region");
  ASSERT_NE(m_Scaler, nullptr);
  EXPECT_EQ(AtMap(-10000, -12000), kRegionFill);
  EXPECT_EQ(AtMap(3500, 10000), gnx::CMapper::kDefaultBackground) << "the lake";
  for (const TSettlement& s : kSettlements) {
    size_t kind = 0;
    while (kSettlementKinds[kind].type != s.type) ++kind;
    EXPECT_TRUE(ShowsNear(s.x, s.y, kIconColours[kind], 3)) << Utf8(s.name);
  }
  // The whole region is in view: beyond the streets' range.
  EXPECT_FALSE(ShowsNear(kColumnX[0], -300, kStreetPen));
  EXPECT_TRUE(ShowsNear(kRoads[0].points[1].x, kRoads[0].points[1].y, kRoadPen));
}

}  // namespace
}  // namespace demomap::testing
