// Test support of the map renderer: a small map drawn for real on a window of the
// headless screen, on the driven clock.
//
// The map (0, 0)-(80, 60) fills a 160 x 120 window at two pixels a map unit, so map
// points land on whole pixels: screen (2x, 120 - 2y). Layer views, in drawing order:
// AREAS (a green square (10, 10)-(30, 30) whose geometry counts its draws), ROADS (a
// blue line (40, 10)-(70, 50) named "Main"). The map view's cosmetic layer holds a
// black-outlined square (60, 40)-(70, 50). The owner logs the renderer's messages and
// draws a magenta 3 x 3 marker at map (75, 5) on 0x52100002.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geoobject/layer_fixture.h"
#include "gnx/language_link.h"
#include "gnx/message.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgeo/polygon.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/testing/window_recorder.h"
#include "platform/window.h"

namespace gnx::testing {

// A polygon that counts how often it draws itself; registered, so the layer takes it
// for a geometry.
class CCountingPolygon : public CPolygon {
 public:
  bool DoPaint(CCanvas* canvas, TDrawParams* params) override {
    ++s_Draws;
    return CPolygon::DoPaint(canvas, params);
  }
  static inline int s_Draws = 0;
};

inline constexpr const char16_t* kCountingPolygonText =
    u"<class name='CCountingPolygon' title='Counting polygon' description='a polygon' package='test' "
    u"module='test' platform='' version='1.0.0'> <public> <parent name='CPolygon'/> </public> </class>";

// One owner message as the renderer sent it.
struct TOwnerMessage {
  int32_t code;
  CAnyObject* sender;
  int64_t p1, p2, p3;
};

class COwnerLog : public CAnyObject {
 public:
  static constexpr uint32_t kMarker = 0xFF00FF;
  // At map (75, 5): screen (150, 110) while the whole map is shown.
  static constexpr int kMarkerMapX = 75, kMarkerMapY = 5;
  static constexpr int kMarkerX = 150, kMarkerY = 110;

  bool DoMessage(CMessage* message) override {
    m_Log.push_back({message->GetCode(), message->GetSender(), message->GetParam1(), message->GetParam2(),
                     message->GetParam3()});
    if (message->GetCode() == CMapper::kMsgRedrawn && message->GetParam1() != 0)  // 0 in perspective
      m_Drawn = *reinterpret_cast<const TLongRect*>(static_cast<uintptr_t>(message->GetParam1()));
    if (message->GetCode() == CMapper::kMsgDrawData) {
      auto* canvas = reinterpret_cast<CCanvas*>(static_cast<uintptr_t>(message->GetParam1()));
      int32_t left = kMarkerMapX, top = kMarkerMapY;
      canvas->PreparePoint(left, top);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) canvas->SetPixel(left + x, top + y, kMarker);
    }
    return true;
  }
  // The codes since the last call, as "2 3 1" (the low digit of each), which clears them.
  std::string Take() {
    std::string s;
    for (const TOwnerMessage& m : m_Log) s += (s.empty() ? "" : " ") + std::to_string(m.code & 0xF);
    m_Log.clear();
    return s;
  }

  std::vector<TOwnerMessage> m_Log;
  TLongRect m_Drawn;
};

// The interface language the string resources are read in, without a connected client
// (the cosmetic layer takes its name from one).
class CEnglishUser : public IUserLanguage {
 public:
  TLangID GetGUILangID() override { return 0x409; }
};

class MapperFixture : public LayerFixture {
 protected:
  static constexpr int kWidth = 160, kHeight = 120;
  static constexpr int kLeft = 20, kTop = 100;  // the window on the screen
  static constexpr uint32_t kBackground = 0xDBEFF5;
  static constexpr uint32_t kGreen = 0x00C000;
  static constexpr uint32_t kBlue = 0xC00000;
  static constexpr uint32_t kRed = 0x0000FF;
  static constexpr uint32_t kScribble = 0x336699;

  void SetUp() override {
    LayerFixture::SetUp();
    SetCanvasAccess(m_Before);  // the geometries draw real pixels
    m_UserBefore = GetUserLanguage();
    SetUserLanguage(&m_User);
    wmtest::BeginWindowTest();
    CClass::Register(new CFactory<CCountingPolygon>, CString(kCountingPolygonText));
    CCountingPolygon::s_Draws = 0;
    m_Window = wmtest::Make(u"Map", WS_POPUP | WS_VISIBLE, kLeft, kTop, kWidth, kHeight);
    platform::PumpMessages();  // its first paint is done before the tests draw
    m_Dc = GetDC(m_Window);
    m_WindowCanvas = Keep(new CCanvas);
    m_WindowCanvas->AttachToDevice(m_Dc, false, false, false);
    MakeMap();
  }
  void TearDown() override {
    for (CMapper* mapper : m_Mappers) delete mapper;
    m_Mappers.clear();
    m_WindowCanvas->Release(false);
    ReleaseDC(m_Window, m_Dc);
    wmtest::EndWindowTest();
    SetUserLanguage(m_UserBefore);
    LayerFixture::TearDown();
  }

  void MakeMap() {
    m_View = Keep(new CMapView);
    m_View->GetBoundsRect().SetValue(0, 0, 80, 60, false);

    CLayer* areas = NewLayer();
    *areas->GetName() = u"AREAS";
    m_Square = Keep(new CCountingPolygon);
    m_Square->FromRect(10, 10, 30, 30);
    m_SquareRecord = Record(m_Square, u"Square");
    areas->AppendRecord(m_SquareRecord);
    areas->SetGeoIndex();
    CLayerView* areaView = LayerView(areas);
    CAreaTool* area = static_cast<CAreaTool*>(areaView->GetTools()->GetTool(CGeoTools::kArea, true));
    area->GetBrush()->Create(CBrush::kSolid, static_cast<int32_t>(kGreen), 0);
    area->GetPen()->Create(1, 0, 1, static_cast<int32_t>(kGreen));
    m_View->AppendLayer(areaView);

    CLayer* roads = NewLayer();
    *roads->GetName() = u"ROADS";
    m_Line = Keep(MapLine({{40, 10}, {70, 50}}));
    roads->AppendRecord(Record(m_Line, u"Main"));
    roads->SetGeoIndex();
    m_RoadView = LayerView(roads);
    CLineTool* line = static_cast<CLineTool*>(m_RoadView->GetTools()->GetTool(CGeoTools::kLine, true));
    line->GetPen()->Create(1, 0, 1, static_cast<int32_t>(kBlue));
    m_View->AppendLayer(m_RoadView);

    m_Cosmetic = Keep(MapSquare(60, 40, 70, 50));
    m_View->GetCosmeticLayer()->AppendRecord(m_Cosmetic);
  }
  CLayerView* LayerView(CLayer* layer) {
    CLayerView* view = Keep(new CLayerView);
    view->SetLayer(layer);
    for (int32_t kind : {CGeoTools::kArea, CGeoTools::kLine, CGeoTools::kInscription}) {
      CGeoTool* tool = view->GetTools()->GetTool(kind, true);
      tool->SetMinScale(0, view->GetTools());
      tool->SetMaxScale(1000000, view->GetTools());
    }
    view->SetVisible(true);
    view->SetAutoSign(true);
    return view;
  }

  // A renderer bound to the window, held until the test ends.
  CMapper* NewMapper(bool autoLabels = false, CCanvas* canvas = nullptr) {
    auto* mapper = new CMapper;
    m_Mappers.push_back(mapper);
    mapper->Initialize(m_View, canvas ? canvas : m_WindowCanvas, m_Owner, TSize(kWidth, kHeight),
                       TSize(kWidth, kHeight), autoLabels);
    return mapper;
  }
  // The renderer with a valid memory image of the whole view (the first draw also
  // makes the image, which leaves it stale once).
  CMapper* DrawnMapper(bool autoLabels = false) {
    CMapper* mapper = NewMapper(autoLabels);
    mapper->Redraw(nullptr, false);
    mapper->Redraw(nullptr, false);
    EXPECT_TRUE(mapper->IsValidImage());
    m_Owner->Take();
    return mapper;
  }

  // --- the window's pixels, 0x00BBGGRR ---
  uint32_t At(int x, int y) const { return GetPixel(m_Dc, x, y) & 0xFFFFFF; }
  std::vector<uint32_t> Surface() const { return SurfaceOf(m_Dc); }
  // Read through one copy into a 32-bit top-down DIB section.
  static std::vector<uint32_t> SurfaceOf(uint32_t dc) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kWidth;
    header.biHeight = -kHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    void* bits = nullptr;
    const HDC copy = CreateCompatibleDC(0);
    const HBITMAP section =
        CreateDIBSection(copy, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, 0, 0);
    const HGDIOBJ before = SelectObject(copy, section);
    BitBlt(copy, 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    const auto* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i)  // stored B, G, R: as 0x00BBGGRR
      pixels[i] = uint32_t{p[4 * i]} << 16 | uint32_t{p[4 * i + 1]} << 8 | p[4 * i + 2];
    SelectObject(copy, before);
    DeleteObject(section);
    DeleteDC(copy);
    return pixels;
  }
  void Scribble() {
    RECT all{0, 0, kWidth, kHeight};
    const HBRUSH brush = CreateSolidBrush(kScribble);
    FillRect(m_Dc, &all, brush);
    DeleteObject(brush);
  }
  // The box of the pixels that differ ((kWidth, kHeight, -1, -1) when none).
  static TLongRect Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    TLongRect box(kWidth, kHeight, -1, -1);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (a[y * kWidth + x] != b[y * kWidth + x]) {
          box.MinX = std::min(box.MinX, x), box.MinY = std::min(box.MinY, y);
          box.MaxX = std::max(box.MaxX, x), box.MaxY = std::max(box.MaxY, y);
        }
    return box;
  }
  // Equal surfaces; otherwise both pictures are saved beside the test binary.
  void ExpectSameSurface(const std::vector<uint32_t>& expected, const std::vector<uint32_t>& actual,
                         const std::string& what) {
    if (expected == actual) return;
    const TLongRect d = Differences(expected, actual);
    ADD_FAILURE() << what << ": the surfaces differ in (" << d.MinX << ", " << d.MinY << ")-(" << d.MaxX << ", "
                  << d.MaxY << "); pictures in mapper_" << what << "_*.png";
    SavePicture(expected, "mapper_" + what + "_expected.png");
    SavePicture(actual, "mapper_" + what + "_actual.png");
  }
  void SavePicture(const std::vector<uint32_t>& pixels, const std::string& path) {
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bitmap = CreateCompatibleBitmap(m_Dc, kWidth, kHeight);
    const HGDIOBJ before = SelectObject(dc, bitmap);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) SetPixel(dc, x, y, pixels[y * kWidth + x]);
    platform::SavePng(dc, path);
    SelectObject(dc, before);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }

  // One blink tick: the driven clock advances and the due timer is dispatched.
  static void Tick(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      platform::AdvanceClock(CMapper::kBlinkInterval);
      platform::PumpMessages();
    }
  }

  CEnglishUser m_User;
  IUserLanguage* m_UserBefore = nullptr;
  HWND m_Window = 0;
  HDC m_Dc = 0;
  CCanvas* m_WindowCanvas = nullptr;
  COwnerLog m_OwnerLog;  // not on the kernel heap: its log is freed with the fixture
  COwnerLog* m_Owner = &m_OwnerLog;
  CMapView* m_View = nullptr;
  CLayerView* m_RoadView = nullptr;
  CCountingPolygon* m_Square = nullptr;
  CMapRecord* m_SquareRecord = nullptr;
  CPolyline* m_Line = nullptr;
  CPolygon* m_Cosmetic = nullptr;
  std::vector<CMapper*> m_Mappers;
};

}  // namespace gnx::testing
