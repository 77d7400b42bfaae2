// Map navigation through injected stylus, keys and wheel on the driven clock: zoom
// boxes and taps, the pan drag with its kept image, pixel scrolling against a full
// redraw, scroll-bar positions, the view history, resizes and the wheel.
#include <cmath>
#include <functional>

#include "geoobject/mapper_fixture.h"
#include "platform/focus.h"
#include "platform/icons.h"
#include "platform/input.h"
#include "platform/window_messages.h"

namespace gnx::testing {
namespace {

class MapperNavigationTest : public MapperFixture {
 protected:
  // The window hands its mouse and wheel messages to the renderer and holds the
  // capture from press to release, as the map window does.
  void Forward(CMapper* mapper) {
    wmtest::Behaviours()["Map"] = [mapper](HWND hwnd, UINT m, WPARAM w, LPARAM l, LRESULT*) {
      const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l), keys = static_cast<int>(w & 0xFFFF);
      switch (m) {
        case WM_LBUTTONDOWN: SetCapture(hwnd); return mapper->DoMouseDown(x, y, keys);
        case WM_MOUSEMOVE: return mapper->DoMouseMove(x, y, keys);
        case WM_LBUTTONUP: ReleaseCapture(); return mapper->DoMouseUp(x, y, keys);
        case WM_MOUSEWHEEL: return mapper->DoMouseWheel(GET_WHEEL_DELTA_WPARAM(w), keys, x, y);
      }
      return false;
    };
    SetFocus(m_Window);
    platform::PumpMessages();
  }
  // Stylus events at client points, each read at once.
  void Down(int x, int y) {
    platform::InjectStylusDown(kLeft + x, kTop + y);
    platform::PumpMessages();
  }
  void Move(int x, int y) {
    platform::InjectStylusMove(kLeft + x, kTop + y);
    platform::PumpMessages();
  }
  void Up(int x, int y) {
    platform::InjectStylusUp(kLeft + x, kTop + y);
    platform::PumpMessages();
  }
  void Wheel(int notches, int vk = 0, int vk2 = 0) {
    for (int key : {vk, vk2})
      if (key) platform::InjectKeyDown(key);
    platform::InjectWheel(kLeft + 10, kTop + 10, notches);
    platform::PumpMessages();
    for (int key : {vk, vk2})
      if (key) platform::InjectKeyUp(key);
    platform::PumpMessages();
  }
  CScaler* View() { return m_WindowCanvas->GetScaler(); }
  double Scale() { return View()->GetScreenToVisible(); }
  TLongPoint Centre() { return View()->GetVisibleBox().GetCenter(); }
  // The surface expected after the image moved by (dx, dy) with the margin in the
  // background colour.
  static std::vector<uint32_t> Shifted(const std::vector<uint32_t>& before, int dx, int dy) {
    std::vector<uint32_t> out(before.size(), kBackground);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int sx = x - dx, sy = y - dy;
        if (sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight) out[y * kWidth + x] = before[sy * kWidth + sx];
      }
    return out;
  }
};

TEST_F(MapperNavigationTest, ZoomBoxesAndTapsAndThePressBrackets) {
  const struct {
    CMapper::TMode mode;
    TLongPoint press, release;
    TLongRect box;   // the view afterwards (empty: only centre and scale are checked)
    double scale;
  } cases[] = {
      // A tap zooms one step about the view's centre, not the tap.
      {CMapper::kZoomIn, {10, 10}, {13, 14}, {}, 2.0 * 4 / 3},  // (the fit rounds)
      // The box becomes the view: map (10, 20)-(50, 50).
      {CMapper::kZoomIn, {20, 20}, {100, 80}, {10, 20, 50, 50}, 4.0},
      // Ten pixels, but five map units: one step.
      {CMapper::kZoomIn, {20, 20}, {30, 30}, {}, 2.0 * 4 / 3},
      // Zooming out from the whole map is held at the map's scale.
      {CMapper::kZoomOut, {20, 20}, {100, 80}, {0, 0, 80, 60}, 2.0},
      {CMapper::kNone, {20, 20}, {100, 80}, {0, 0, 80, 60}, 2.0},
  };
  for (const auto& c : cases) {
    CMapper* mapper = DrawnMapper();
    Forward(mapper);
    mapper->SetMode(c.mode);
    Down(c.press.x, c.press.y);
    EXPECT_EQ(m_Owner->Take(), "4") << c.mode;
    Move(c.release.x, c.release.y);
    Up(c.release.x, c.release.y);
    const std::string log = m_Owner->Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '5') << c.mode << " " << log;
    EXPECT_NEAR(Scale(), c.scale, 0.07) << c.mode << " " << c.release.x;
    if (c.box.GetWidth() != 0) {
      EXPECT_EQ(View()->GetVisibleBox(), c.box) << c.mode << " " << c.release.x;
    } else {
      EXPECT_NEAR(Centre().x, 40, 1) << c.mode;
      EXPECT_NEAR(Centre().y, 30, 1) << c.mode;
    }
  }
}

TEST_F(MapperNavigationTest, APanDragKeepsTheImageInsideTheMapInStepsOfEight) {
  CMapper* mapper = DrawnMapper();
  Forward(mapper);
  mapper->SetMode(CMapper::kPan);
  // The whole map fits the window: the drag moves nothing.
  std::vector<uint32_t> before = Surface();
  Down(80, 60);
  Move(100, 70);
  ExpectSameSurface(before, Surface(), "pan_fits");
  Up(100, 70);
  EXPECT_EQ(View()->GetVisibleBox(), TLongRect(0, 0, 80, 60));

  // Four pixels a unit: the map is (-84, -60)-(236, 180) on the screen.
  mapper->SetVisibleRect(21, 15, 61, 45, true);
  ASSERT_EQ(Scale(), 4.0);
  before = Surface();
  const struct {
    int x, y;        // the pointer, from a press at (80, 60)
    int dx, dy;      // the image's offset then
  } moves[] = {
      {93, 65, 8, 0},      // 13, 5: in steps of 8 (5 is less than one)
      {300, 60, 80, 0},    // held at the map's left edge: 84 pixels, in steps of 8
      {-20, 60, -72, 0},   // held at its right edge (-76), toward zero
      {52, -20, 0, -56},   // back to 0; held at its bottom edge (-60), toward zero
  };
  Down(80, 60);
  EXPECT_EQ(GetCursor(), LoadCursorW(0, IDC_WAIT));
  for (const auto& m : moves) {
    Move(m.x, m.y);
    ExpectSameSurface(Shifted(before, m.dx, m.dy), Surface(), "pan_" + std::to_string(m.x));
  }
  Up(52, -20);
  EXPECT_EQ(GetCursor(), LoadCursorW(0, IDC_ARROW));
  EXPECT_EQ(View()->GetVisibleBox(), TLongRect(21, 1, 61, 31)) << "the release scrolls by the last offset";
  // The history took the view before the release.
  mapper->PrevFragment();
  EXPECT_EQ(View()->GetVisibleBox(), TLongRect(21, 15, 61, 45));
}

TEST_F(MapperNavigationTest, AScrollMovesTheImageAndDrawsTheStripsLikeAFullRedraw) {
  // Areas and labels only: a line cut at the view's edge is rasterised from other cut
  // points once the view moved, and the cosmetic layer, drawn without tools, takes
  // whatever brush the pass before it left.
  m_RoadView->GetTools()->RemoveTools(CGeoTools::kLine);
  m_View->GetCosmeticLayer()->DeleteRecord(0, false);
  const struct {
    int dx, dy;
  } cases[] = {{12, 0}, {0, -8}, {-20, 16}, {8, 4}};
  for (const auto& c : cases) {
    CMapper* mapper = DrawnMapper();
    mapper->SetVisibleRect(20, 15, 60, 45, true);
    EXPECT_TRUE(mapper->Scroll(c.dx, c.dy, true));
    EXPECT_EQ(View()->GetVisibleBox(), TLongRect(20 + c.dx / 4, 15 + c.dy / 4, 60 + c.dx / 4, 45 + c.dy / 4))
        << c.dx << " " << c.dy;
    EXPECT_TRUE(mapper->IsValidImage());
    const std::vector<uint32_t> scrolled = Surface();
    Scribble();
    mapper->Redraw(nullptr, true);
    ExpectSameSurface(Surface(), scrolled, "scroll_" + std::to_string(c.dx) + "_" + std::to_string(c.dy));
  }
  // At the map's edge nothing moves.
  CMapper* mapper = DrawnMapper();
  EXPECT_FALSE(mapper->Scroll(10, 0, true));
}

TEST_F(MapperNavigationTest, HistoryScrollPositionsAndResizes) {
  CMapper* mapper = DrawnMapper();
  // Nothing stored yet: nothing happens.
  mapper->PrevFragment();
  EXPECT_EQ(m_Owner->Take(), "");
  EXPECT_EQ(View()->GetVisibleBox(), TLongRect(0, 0, 80, 60));

  // Swaps restore the box and keep the window's size, however often.
  mapper->SetVisibleRect(20, 15, 60, 45, true);
  for (int i = 0; i < 3; ++i) {
    mapper->PrevFragment();
    EXPECT_EQ(View()->GetVisibleBox(), TLongRect(0, 0, 80, 60)) << i;
    mapper->PrevFragment();
    EXPECT_EQ(View()->GetVisibleBox(), TLongRect(20, 15, 60, 45)) << i;
    int32_t w = 0, h = 0;
    View()->GetScreenSize(w, h);
    EXPECT_EQ(w, kWidth) << i;
    EXPECT_EQ(h, kHeight) << i;
  }

  // The current position answers false, with the history already replaced.
  int32_t count = 0, position = 0;
  View()->GetScrollParams(count, position, false);
  EXPECT_FALSE(mapper->SetScrollPos(false, position));
  mapper->PrevFragment();
  EXPECT_EQ(View()->GetVisibleBox(), TLongRect(20, 15, 60, 45));
  // The last position shows the map's right edge.
  EXPECT_TRUE(mapper->SetScrollPos(false, count));
  EXPECT_EQ(View()->GetVisibleBox().MaxX, 80);
  m_Owner->Take();

  // An unrotated resize only reports the ranges, horizontal first; a rotated one
  // redraws.
  EXPECT_TRUE(mapper->DoResize(0, 0, kWidth - 1, kHeight - 1, 0));
  const std::vector<TOwnerMessage> log = m_Owner->m_Log;
  EXPECT_EQ(m_Owner->Take(), "6 6");
  EXPECT_EQ(log[0].p1, 1);
  EXPECT_EQ(log[1].p1, 0);
  EXPECT_GT(log[0].p2, 1) << "a zoomed view has several positions";
  EXPECT_FALSE(mapper->IsValidImage());
  View()->SetRotationAngle(30.0);
  mapper->DoResize(0, 0, kWidth - 1, kHeight - 1, 0);
  EXPECT_EQ(m_Owner->Take(), "6 6 2 3 1");
}

TEST_F(MapperNavigationTest, TheWheelScrollsAQuarterScreenOrZooms) {
  // Four pixels a unit: a quarter screen is 30 pixels (7.5 units) down, 40 (10) across.
  const struct {
    int notches;  // 0: the renderer is handed a delta of 0 directly
    int vk;
    double moveX, moveY;  // of the view's centre, map units
    double scale;
  } cases[] = {
      {1, 0, 0, 7.5, 4.0},            // north
      {-1, 0, 0, -7.5, 4.0},          // south
      {0, 0, 0, -7.5, 4.0},           // a delta of 0: south
      {1, VK_SHIFT, -10, 0, 4.0},     // west
      {-1, VK_SHIFT, 10, 0, 4.0},     // east
      {0, VK_SHIFT, -10, 0, 4.0},     // a delta of 0: west
      // Towards the user zooms in: a step is the box less whole eighths (5 and 3 of
      // 40 x 30), here to 30 x 24 units; away the box grows the same way.
      {-1, VK_CONTROL, 0, 0, 5.0},
      {1, VK_CONTROL, 0, 0, 3.2},
  };
  for (const auto& c : cases) {
    CMapper* mapper = DrawnMapper();
    Forward(mapper);
    mapper->SetVisibleRect(20, 15, 60, 45, true);
    const TLongPoint centre = Centre();
    if (c.notches != 0)
      Wheel(c.notches, c.vk);
    else
      mapper->DoMouseWheel(0, c.vk == VK_SHIFT ? CMapper::kShiftKey : 0, 0, 0);
    EXPECT_NEAR(Centre().x - centre.x, c.moveX, 1) << c.notches << " " << c.vk;
    EXPECT_NEAR(Centre().y - centre.y, c.moveY, 1) << c.notches << " " << c.vk;
    EXPECT_NEAR(Scale(), c.scale, 0.1) << c.notches << " " << c.vk;
  }
}

}  // namespace
}  // namespace gnx::testing
