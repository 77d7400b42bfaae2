// The library's own resources as the loaded library holds them: the route pictures its
// entry point loads (sizes, pictures, the large markers swapped in, every handle
// deleted once at detach) and its string table in the three languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "gnxgraph/route.h"
#include "gnxgraph/route_node.h"
#include "gnxgraphics/bitmap.h"
#include "gnxsys/module_resources.h"
#include "graph_fixture.h"
#include "library/entry.h"
#include "platform/gdi.h"
#include "platform/gdi/trace.h"
#include "platform/libraries.h"  // GetModuleHandleW
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

struct TSize {
  int width = 0, height = 0;
  bool operator==(const TSize&) const = default;
};

// The bitmap's size; 0 x 0 when the handle names no bitmap.
TSize SizeOf(uint32_t handle) {
  BITMAP bm{};
  if (GetObjectW(handle, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return {};
  return {static_cast<int>(bm.bmWidth), static_cast<int>(bm.bmHeight)};
}

// Every pixel, row by row; empty when the handle cannot be selected.
std::vector<COLORREF> PixelsOf(uint32_t handle) {
  std::vector<COLORREF> pixels;
  const TSize size = SizeOf(handle);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, handle);
  if (old) {
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  return pixels;
}

// The picture of resource number as the library's module holds it.
std::vector<COLORREF> ResourcePixels(uint32_t number) {
  const uint32_t fresh = gnxsys::_LoadBitmap(GraphModule(), static_cast<int32_t>(number));
  std::vector<COLORREF> pixels = PixelsOf(fresh);
  DeleteObject(fresh);
  return pixels;
}

// A picture role: the handle a route node answers for it, the resource number it is
// loaded from, and the size.
struct TRole {
  const char* m_Name;
  uint32_t (*m_Handle)();
  uint32_t m_Number;
  TSize m_Size;
};

template <int32_t kCode>
uint32_t Turn() {
  CPtr<CRouteNode> node(new CRouteNode);
  node->SetTurnType(kCode);
  return node->GetBitmap();
}

template <uint32_t kKind, bool kGraphPoint>
uint32_t Marker() {
  CPtr<CTerminalRouteNode> node(new CTerminalRouteNode);
  node->SetTerminalType(kKind);
  CBitmap bitmap;
  if (kGraphPoint)
    node->GetGraphPointBitmap(bitmap);
  else
    node->GetMapPointBitmap(bitmap);
  return bitmap.DetachHandle();
}

constexpr uint32_t kStart = CTerminalRouteNode::kStart, kFinish = CTerminalRouteNode::kFinish,
                   kVia = CTerminalRouteNode::kVia;

const TRole kTurns[] = {
    {"straight on", Turn<0>, 168, {12, 12}}, {"turn left", Turn<2>, 164, {12, 12}},
    {"left loop", Turn<3>, 172, {12, 12}},   {"turn right", Turn<4>, 167, {12, 12}},
    {"U-turn left", Turn<5>, 170, {12, 12}}, {"U-turn loop", Turn<6>, 169, {12, 12}},
    {"U-turn right", Turn<7>, 171, {12, 12}}, {"take left", Turn<8>, 174, {12, 12}},
    {"take right", Turn<9>, 175, {12, 12}},
};
const TRole kMarkers[] = {
    {"graph start", Marker<kStart, true>, 121, {10, 10}}, {"graph finish", Marker<kFinish, true>, 123, {10, 10}},
    {"graph via", Marker<kVia, true>, 124, {8, 8}},       {"map start", Marker<kStart, false>, 120, {4, 4}},
    {"map finish", Marker<kFinish, false>, 122, {4, 4}},  {"map via", Marker<kVia, false>, 102, {4, 4}},
};
const TRole kLargeMarkers[] = {
    {"graph start", Marker<kStart, true>, 177, {20, 20}}, {"graph finish", Marker<kFinish, true>, 176, {20, 20}},
    {"graph via", Marker<kVia, true>, 178, {16, 16}},     {"map start", Marker<kStart, false>, 179, {10, 10}},
    {"map finish", Marker<kFinish, false>, 179, {10, 10}}, {"map via", Marker<kVia, false>, 179, {10, 10}},
};

// Each role's handle is live, of its size, and shows the picture of its number.
template <size_t N>
void ExpectPictures(const TRole (&roles)[N]) {
  for (const TRole& role : roles) {
    SCOPED_TRACE(role.m_Name);
    const uint32_t handle = role.m_Handle();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(SizeOf(handle), role.m_Size);
    EXPECT_EQ(PixelsOf(handle), ResourcePixels(role.m_Number)) << "not the picture of " << role.m_Number;
  }
}

template <size_t N>
std::vector<uint32_t> Handles(const TRole (&roles)[N]) {
  std::vector<uint32_t> handles;
  for (const TRole& role : roles) handles.push_back(role.m_Handle());
  return handles;
}

// The objects deleted while the trace ran, each with the number of its deletions.
std::map<uint32_t, int> Deletions() {
  std::map<uint32_t, int> deleted;
  for (const platform::GdiTraceEntry& e : platform::GdiTrace())
    if (e.op == platform::GdiTraceEntry::Op::kDelete) {
      EXPECT_TRUE(e.ok) << "deleting " << e.object << " was refused";
      ++deleted[e.object];
    }
  return deleted;
}

std::map<uint32_t, int> Once(const std::vector<uint32_t>& handles) {
  std::map<uint32_t, int> once;
  for (uint32_t h : handles) ++once[h];
  return once;
}

class RouteBitmapsTest : public GraphTest {
 protected:
  void TearDown() override {
    platform::SetGdiTrace(false);
    GraphTest::TearDown();
  }
};

TEST_F(RouteBitmapsTest, TheEntryPointLoadsEachPictureOfItsNumberAndSize) {
  ASSERT_NE(GraphModule(), 0u);
  EXPECT_EQ(GraphModule(), GetModuleHandleW(u"GNXGraph.dll"));
  ExpectPictures(kTurns);
  ExpectPictures(kMarkers);
  EXPECT_EQ(Turn<1>(), 0u);  // the finish has no picture
  EXPECT_EQ(Turn<10>(), 0u);
  EXPECT_EQ(Turn<-1>(), 0u);
  EXPECT_EQ((Marker<3, true>()), 0u);
  // Fifteen handles of their own, the three map markers included.
  std::vector<uint32_t> all = Handles(kTurns);
  for (uint32_t h : Handles(kMarkers)) all.push_back(h);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
  // The picture no code loads.
  const uint32_t unused = gnxsys::_LoadBitmap(GraphModule(), 103);
  EXPECT_EQ(SizeOf(unused), (TSize{16, 16}));
  DeleteObject(unused);
}

TEST_F(RouteBitmapsTest, EnlargingTwiceAndDetachingDeleteEachHandleOnce) {
  const std::vector<uint32_t> turns = Handles(kTurns), small = Handles(kMarkers);
  platform::SetGdiTrace(true);
  CRoute::EnlargeBitmaps();
  const std::vector<uint32_t> first = Handles(kMarkers);
  CRoute::EnlargeBitmaps();
  const std::vector<uint32_t> second = Handles(kMarkers);
  std::vector<uint32_t> replaced = small;
  replaced.insert(replaced.end(), first.begin(), first.end());
  EXPECT_EQ(Deletions(), Once(replaced));  // the manoeuvres stay
  platform::SetGdiTrace(false);
  ExpectPictures(kLargeMarkers);
  EXPECT_EQ(Handles(kTurns), turns);
  // Exactly six live markers, three of them separate handles of 179.
  EXPECT_EQ(Once(second).size(), 6u);
  for (uint32_t h : replaced) EXPECT_EQ(SizeOf(h), TSize{}) << h << " still names a bitmap";

  // Detaching (the entry point is bound inside the module: its unload calls this)
  // deletes the fifteen current handles once; a second time deletes nothing.
  platform::SetGdiTrace(true);
  FreeRouteBitmaps();
  std::vector<uint32_t> current = turns;
  current.insert(current.end(), second.begin(), second.end());
  EXPECT_EQ(Deletions(), Once(current));
  for (uint32_t h : current) EXPECT_EQ(SizeOf(h), TSize{}) << h << " still names a bitmap";
  EXPECT_EQ(Turn<2>(), 0u);
  EXPECT_EQ((Marker<kStart, true>()), 0u);
  platform::SetGdiTrace(true);
  FreeRouteBitmaps();
  EXPECT_TRUE(Deletions().empty());

  // Attached again, the library has its small markers back.
  LoadRouteBitmaps(GraphModule());
  ExpectPictures(kTurns);
  ExpectPictures(kMarkers);
}

std::string Text(uint32_t id, int32_t language) {
  char16_t buffer[64] = {};
  gnxsys::_LoadString(GraphModule(), id, buffer, 64, language);
  return platform::ToUtf8(buffer);
}

TEST(GraphStringTableTest, EachTextInEachLanguageAsStored) {
  constexpr int32_t kRussian = 0, kUkrainian = 1, kEnglish = 2;
  const struct {
    uint32_t id;
    const char* english;
    const char* russian;
    const char* ukrainian;
  } cases[] = {
      {102, "Not blocking", "Нет блокировки", "Немає блокування"},
      {103, "Blocking", "Блокировка", "Блокування"},
      // Each language's own word: not an n with tilde in English, nor the Russian
      // word in Ukrainian.
      {104, "crossroad", "развилка", "розвилка"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Text(c.id, kEnglish), c.english);
    EXPECT_EQ(Text(c.id, kRussian), c.russian);
    EXPECT_EQ(Text(c.id, kUkrainian), c.ukrainian);
  }
}

}  // namespace
}  // namespace gnx::testing
