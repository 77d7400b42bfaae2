// The dock state's stored form: golden bytes, the rescaling of saved positions, and
// damaged streams that must be refused whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "forms_fixture.h"
#include "gnx/stream.h"
#include "gnxforms/dock_state.h"
#include "gnxsys/info.h"
#include "platform/metrics.h"

namespace {

using gnx::CControlBarInfo;
using gnx::CDockState;
using gnx::CStream;
using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const CStream& stream) {
  const auto* data = static_cast<const uint8_t*>(stream.GetBuffer());
  return Bytes(data, data + stream.GetSize());
}

void Fill(CStream& stream, const Bytes& bytes) {
  stream.Clear();
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream.Seek(0);
}

// A state taken on a screen of that size, with 32 x 32 icons.
void SetScreen(CDockState& state, int width, int height) {
  state.m_DeviceRect.SetValue(0, 0, width, height, false);
  state.m_ClipRect.SetValue(0, 0, width - 32, height - 32, false);
}

// One record of each kind: a bar without docking data and a docked bar with entries.
void AddRecords(CDockState& state) {
  auto* plain = state.m_BarInfos.Append(new CControlBarInfo);
  plain->m_BarID = 0xE800;
  plain->m_Visible = true;
  plain->m_Pos.SetValue(3, 4);
  auto* docked = state.m_BarInfos.Append(new CControlBarInfo);
  docked->m_BarID = 0xE81B;
  docked->m_Horz = true;
  docked->m_MRUWidth = 100;
  docked->m_Docking = true;
  docked->m_MRUDockID = 0xE81B;
  docked->m_MRUDockPos.SetValue(1, 2, 30, 40, false);
  docked->m_MRUFloatStyle = 0x2000;
  docked->m_MRUFloatPos.SetValue(-5, 6);
  for (int64_t id : {int64_t(0), int64_t(0xE800), int64_t(0x10065), int64_t(0)}) docked->m_BarIDs.Append(id);
}

// The largest memory commit the process asked for while it is listening.
class CLargestCommit : public gnxsys::CInfoEvents {
 public:
  CLargestCommit() { EXPECT_TRUE(gnxsys::CInfo::AppendEvents(this)); }
  ~CLargestCommit() override { gnxsys::CInfo::RemoveEvents(this); }
  bool OnMemoryCommit(uint32_t size) override {
    uint32_t seen = largest.load();
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    return true;
  }
  std::atomic<uint32_t> largest{0};
};

class DockStateTest : public gnx::testing::FormsTest {};

TEST_F(DockStateTest, ConstructionReadsTheScreen) {
  CDockState state;
  const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(state.GetScreenSize().GetWidth(), w);
  EXPECT_EQ(state.GetScreenSize().GetHeight(), h);
  EXPECT_EQ(state.m_ClipRect.GetMaxX(), w - ::GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(state.m_ClipRect.GetMaxY(), h - ::GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(state.GetVersion(), 2u);
  EXPECT_FALSE(state.m_Scaling);
}

TEST_F(DockStateTest, GoldenBytes) {
  CDockState state;
  SetScreen(state, 240, 320);
  CStream empty;
  ASSERT_TRUE(state.SaveState(&empty));
  EXPECT_EQ(BytesOf(empty), (Bytes{2, 0, 0, 0, 0xF0, 0, 0, 0, 0x40, 1, 0, 0, 0, 0, 0, 0}));

  AddRecords(state);
  CStream full;
  ASSERT_TRUE(state.SaveState(&full));
  const Bytes plain{0x00, 0xE8, 0, 0, 1, 0, 0, 3, 0, 4, 0, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0};
  const Bytes docked{0x1B, 0xE8, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF,  // id, flags, position (-1, -1)
                     100, 0, 0, 0, 1,                                    // width, docking
                     0x1B, 0xE8, 0, 0, 1, 0, 2, 0, 30, 0, 40, 0,         // dock id, dock rectangle
                     0, 0x20, 0, 0, 0xFB, 0xFF, 6, 0,                    // float style, float position
                     32, 0, 0, 0,                                        // 4 entries
                     0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xE8, 0, 0, 0, 0, 0, 0,
                     0x65, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(plain.size(), 20u);
  EXPECT_EQ(docked.size(), 40u + 32u);
  Bytes expected{2, 0, 0, 0, 0xF0, 0, 0, 0, 0x40, 1, 0, 0, 2, 0, 0, 0};
  expected.insert(expected.end(), plain.begin(), plain.end());
  expected.insert(expected.end(), docked.begin(), docked.end());
  EXPECT_EQ(BytesOf(full), expected);

  // Read back on the same screen: the same records, the same bytes again.
  CDockState loaded;
  SetScreen(loaded, 240, 320);
  full.Seek(0);
  ASSERT_TRUE(loaded.LoadState(&full));
  EXPECT_FALSE(loaded.m_Scaling);
  ASSERT_EQ(loaded.m_BarInfos.GetCount(), 2u);
  // The points left of the clip rectangle were moved onto it; put them back.
  CControlBarInfo* docked2 = loaded.m_BarInfos.GetAt(1);
  EXPECT_EQ(docked2->m_MRUFloatPos.GetX(), 0);
  EXPECT_EQ(docked2->m_Pos.GetX(), 0);
  EXPECT_EQ(docked2->m_Pos.GetY(), 0);
  docked2->m_MRUFloatPos.SetValue(-5, 6);
  docked2->m_Pos.SetValue(-1, -1);
  CStream again;
  loaded.SaveState(&again);
  EXPECT_EQ(BytesOf(again), expected);
}

TEST_F(DockStateTest, Rescaling) {
  CDockState state;
  SetScreen(state, 480, 640);  // clip rectangle (0, 0, 448, 608)
  struct Case {
    int savedW, savedH, x, y, wantX, wantY;
  };
  const Case points[] = {
      {240, 320, 100, 50, 200, 100},  // doubled
      {240, 320, 300, 400, 328, 608}, // doubled, then pulled back a quarter screen / onto the bottom
      {240, 320, 20000, 20000, 328, 608},  // doubled beyond 16 bits: still clamped, not wrapped
      {480, 640, 500, 700, 328, 608}, // same size: only the clamps
      {480, 640, -5, -7, 0, 0},       // left of and above the clip rectangle
      {0, 320, 100, 50, 100, 50},     // a saved size without width scales nothing
      {240, 0, 100, 50, 100, 50},
  };
  for (const Case& c : points) {
    SCOPED_TRACE(testing::Message() << c.savedW << "x" << c.savedH << " (" << c.x << ", " << c.y << ")");
    state.SetScreenSize(gnx::CSize(c.savedW, c.savedH));
    gnx::CPoint point(c.x, c.y);
    state.ScalePoint(point);
    EXPECT_EQ(point.GetX(), c.wantX);
    EXPECT_EQ(point.GetY(), c.wantY);
    // A rectangle keeps its size; an edge outside the clip rectangle goes onto it.
    gnx::CRect rect(c.x, c.y, c.x + 30, c.y + 20);
    state.ScaleRectPos(rect);
    const int left = c.wantX == 328 ? 448 : c.wantX;
    EXPECT_EQ(rect.GetMinX(), left);
    EXPECT_EQ(rect.GetMinY(), c.wantY);
    EXPECT_EQ(rect.GetWidth(), 30);
    EXPECT_EQ(rect.GetHeight(), 20);
  }

  // End to end: saved at 240 x 320, read at 480 x 640.
  CDockState small;
  SetScreen(small, 240, 320);
  auto* info = small.m_BarInfos.Append(new CControlBarInfo);
  info->m_Pos.SetValue(100, 50);
  CStream stream;
  small.SaveState(&stream);
  stream.Seek(0);
  ASSERT_TRUE(state.LoadState(&stream));
  EXPECT_TRUE(state.m_Scaling);
  EXPECT_EQ(state.m_SavedScreenSize.GetWidth(), 240);
  EXPECT_EQ(state.m_BarInfos.GetAt(0)->m_Pos.GetX(), 200);
  EXPECT_EQ(state.m_BarInfos.GetAt(0)->m_Pos.GetY(), 100);
}

TEST_F(DockStateTest, DamagedStreamsAreRefusedWhole) {
  CDockState source;
  SetScreen(source, 240, 320);
  AddRecords(source);
  CStream good;
  source.SaveState(&good);
  const Bytes bytes = BytesOf(good);

  CDockState target;
  SetScreen(target, 240, 320);
  auto refused = [&](const Bytes& damaged) {
    // A record from before must not survive a refused read either.
    target.m_BarInfos.Append(new CControlBarInfo);
    CStream stream;
    Fill(stream, damaged);
    const bool read = target.LoadState(&stream);
    EXPECT_TRUE(read || target.m_BarInfos.GetCount() == 0u);
    return !read;
  };
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(refused(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n))));
    EXPECT_EQ(target.GetVersion(), 2u);
  }
  struct Patch {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const size_t list = 16 + 20 + 36;  // the docked record's list length
  for (const Patch& p : {Patch{"count beyond the stream", 12, 0xFFFFFFFF}, Patch{"count one too many", 12, 3},
                         Patch{"length beyond the stream", list, 40}, Patch{"length not whole entries", list, 31},
                         Patch{"huge length", list, 0xFFFFFFF8}, Patch{"64 MiB of entries", list, 64u << 20}}) {
    SCOPED_TRACE(p.what);
    Bytes damaged = bytes;
    for (int k = 0; k < 4; ++k) damaged[p.at + k] = static_cast<uint8_t>(p.value >> (8 * k));
    // A length the stream cannot hold is refused before any room is made for it.
    CLargestCommit commits;
    EXPECT_TRUE(refused(damaged));
    EXPECT_LT(commits.largest.load(), 4u << 20);
  }
  EXPECT_FALSE(refused(bytes));
  EXPECT_EQ(target.m_BarInfos.GetCount(), 2u);

  // Random damage: every answer is a refusal or a whole, readable state.
  std::mt19937 random(124);
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = bytes;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < flips; ++k) damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    if (random() % 3 == 0) damaged.resize(random() % damaged.size());
    refused(damaged);
    for (uint32_t i = 0; i < target.m_BarInfos.GetCount(); ++i)
      ASSERT_NE(target.m_BarInfos.GetAt(i), nullptr);
  }
}

}  // namespace
