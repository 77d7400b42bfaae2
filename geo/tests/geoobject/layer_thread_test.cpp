// A map layer queried from a second thread while the main thread, the kernel's,
// changes and commits it: every call of the other thread is refused before it
// touches anything, and every round the main thread committed is found whole by a
// fresh process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <semaphore>
#include <string>
#include <thread>

#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/testing/another_thread.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";
constexpr int kDistricts = 120;
constexpr int kColumns = 12;

// District i as round made it: a square whose side is 40 + round.
CPolygon* District(int i, int round) {
  auto* p = new CPolygon;
  const auto x = static_cast<TCoord>((i % kColumns) * 100), y = static_cast<TCoord>((i / kColumns) * 100);
  p->FromRect(x, y, static_cast<TCoord>(x + 40 + round), static_cast<TCoord>(y + 40 + round));
  return p;
}

// The round district i's rectangle tells; -1 when it is no district.
int RoundOf(CAnyObject* record) {
  auto* polygon = dynamic_cast<CPolygon*>(record);
  TRect r;
  return polygon && polygon->GetMbr(r) ? r.MaxX - r.MinX - 40 : -1;
}

// What the first layer of the map database holds, reported on the standard error by a
// fresh process: how many districts carry which round, and what the index finds.
[[noreturn]] void ReportRounds(int round) {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    CLayer* layer = nullptr;
    for (uint32_t i = 0; objects && !layer && i < objects->GetCount(); ++i)
      layer = dynamic_cast<CLayer*>(objects->GetAt(i));
    report = "no layer";
    if (layer) {
      int whole = 0;
      for (uint32_t i = 0; i < layer->GetCount(); ++i) whole += RoundOf(layer->GetRecord(i)) == round;
      CPtr<CRect> everything(new CRect(-1000, -1000, 20000, 20000));
      CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
      layer->SelectByRect(everything.Get(), hits.Get(), CQueryContext::opIntersect);
      report = "records=" + std::to_string(layer->GetCount()) + " round " + std::to_string(round) + "=" +
               std::to_string(whole) + " hits=" + std::to_string(hits->GetCount());
    }
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

class LayerThreadTest : public testing::StartedKernelTest {
 protected:
  // A committed layer of districts of round 0 with its R-tree, in the map database.
  void SetUp() override {
    StartedKernelTest::SetUp();
    ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
    CDatabase* map = Server()->GetDatabase(CString(kMap));
    CClass* layerClass = Server()->FindClass(CString(u"CLayer"), true);
    CClass* polygonClass = Server()->FindClass(CString(u"CPolygon"), true);
    ASSERT_TRUE(map && layerClass && polygonClass);
    m_Layer = static_cast<CLayer*>(layerClass->CreateInstance());
    {
      CTransactor scope(Client()->GetDefaultTransaction());
      m_Layer->SetTableClass(polygonClass, true);
      for (int i = 0; i < kDistricts; ++i) {
        CPtr<CPolygon> district(District(i, 0));
        m_Layer->AppendRecord(district.Get());
      }
      m_Layer->SetGeoIndex();
      map->GetObjectPackage()->GetObjects()->Append(m_Layer.Get());
    }
    ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  }
  void TearDown() override {
    m_Layer = nullptr;
    StartedKernelTest::TearDown();
  }

  // Districts first .. end - 1 take round's shape (within the caller's transaction).
  void Reshape(uint32_t first, uint32_t end, int round) {
    for (uint32_t i = first; i < end; ++i) {
      CPtr<CPolygon> district(District(static_cast<int>(i), round));
      m_Layer->ReplaceGeoField(m_Layer->GetRecord(i), district.Get());
    }
  }
  // How many records the window (0, 0) - (450, 450) meets.
  uint32_t InWindow(CGeoIndex* index, CAnyCollection* result) {
    CPtr<CRect> window(new CRect(0, 0, 450, 450));
    index->SelectByRect(window.Get(), result, CQueryContext::opIntersect);
    return result->GetCount();
  }

  CPtr<CLayer> m_Layer;
};

TEST_F(LayerThreadTest, EveryCallOfAnotherThreadIsRefusedBeforeItTouchesAnything) {
  CGeoIndex* index = m_Layer->GetGeoIndex();
  ASSERT_NE(index, nullptr);
  CPtr<CAnyPtrArray> before(new CAnyPtrArray);
  const uint32_t inWindow = InWindow(index, before.Get());
  CPtr<CAnyObject> record(m_Layer->GetRecord(5));
  CPtr<CAnyPtrArray> result(new CAnyPtrArray);
  CPtr<CRect> window(new CRect(0, 0, 450, 450));
  CPtr<CPoint> corner(new CPoint(10, 10));
  CPtr<CPolygon> elsewhere(District(5, 30));
  struct TCase {
    const char* what;
    std::function<void()> call;
    const char* key;
  };
  const TCase cases[] = {
      {"the layer's window query",
       [&] { m_Layer->SelectByRect(window.Get(), result.Get(), CQueryContext::opIntersect); },
       "internal.gnx.CLayer.SelectByRect.foreign_thread"},
      {"the layer's point query", [&] { m_Layer->SelectByPoint(corner.Get(), result.Get(), 10, true); },
       "internal.gnx.CLayer.SelectByPoint.foreign_thread"},
      {"the layer's drawing", [&] { m_Layer->DoPaint(nullptr, nullptr); },
       "internal.gnx.CLayer.DoPaint.foreign_thread"},
      {"a geometry replaced through the layer", [&] { m_Layer->ReplaceGeoField(record.Get(), elsewhere.Get()); },
       "internal.gnx.CLayer.ReplaceGeoField.foreign_thread"},
      {"a record read through the table", [&] { m_Layer->GetRecord(3); },
       "internal.gnx.CTable.GetRecord.foreign_thread"},
      {"the R-tree's window query",
       [&] { index->SelectByRect(window.Get(), result.Get(), CQueryContext::opIntersect); },
       "internal.gnx.CGeoIndex.SelectByRect.foreign_thread"},
      {"a record filed in the R-tree", [&] { index->Append(elsewhere.Get(), 0, false); },
       "internal.gnx.CGeoIndex.Append.foreign_thread"},
  };
  // Whatever another thread's change guard did would be recorded in this transaction.
  CTransactor scope(Client()->GetDefaultTransaction());
  for (const TCase& c : cases) {
    const testing::TRefusal refusal = testing::OnAnotherThread(c.call);
    EXPECT_EQ(refusal.key, c.key) << c.what << ": " << refusal.text;
  }
  EXPECT_EQ(result->GetCount(), 0u);
  EXPECT_FALSE(Client()->GetDefaultTransaction()->HasModifiedObjects());
  EXPECT_EQ(m_Layer->GetRecord(5), record.Get());
  EXPECT_EQ(RoundOf(record.Get()), 0);
  CPtr<CAnyPtrArray> after(new CAnyPtrArray);
  EXPECT_EQ(InWindow(index, after.Get()), inWindow);
}

// Each round the main thread reshapes half the districts, lets the other thread query
// the layer in the middle of its changes, reshapes the other half and commits while
// the other thread queries again.
TEST_F(LayerThreadTest, EveryRoundCommittedWhileAnotherThreadQueriesIsWholeInAFreshProcess) {
  constexpr int kRounds = 12;
  // Counting: the rounds ended early may leave one ask not taken yet when they let the
  // other thread go.
  std::counting_semaphore<> ask(0), asked(0);
  std::atomic<bool> stop{false};
  int refused = 0, answered = 0;
  std::thread other([&] {
    for (int k = 0; k < 2 * kRounds; ++k) {
      ask.acquire();
      if (stop) return;
      try {
        CPtr<CRect> window(new CRect(0, 0, 20000, 20000));
        CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
        m_Layer->SelectByRect(window.Get(), hits.Get(), CQueryContext::opIntersect);
        ++answered;
      } catch (const gnxsys::CException&) { ++refused; }
      asked.release();
    }
  });
  // However the rounds end (a failed assertion returns from the test), the other thread
  // is let go and joined first: a joinable thread destroyed ends the whole process.
  struct TLetGo {
    std::thread& thread;
    std::atomic<bool>& stop;
    std::counting_semaphore<>& ask;
    ~TLetGo() {
      if (!thread.joinable()) return;
      stop = true;
      ask.release();
      thread.join();
    }
  } letGo{other, stop, ask};
  const uint32_t half = kDistricts / 2;
  for (int round = 1; round <= kRounds; ++round) {
    {
      CTransactor scope(Client()->GetDefaultTransaction());
      Reshape(0, half, round);
      ask.release();
      asked.acquire();
      Reshape(half, kDistricts, round);
    }
    ask.release();
    ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
    asked.acquire();
  }
  other.join();
  EXPECT_EQ(refused, 2 * kRounds);
  EXPECT_EQ(answered, 0);
  m_Layer = nullptr;
  Stop();
  EXPECT_EXIT(ReportRounds(kRounds), ::testing::ExitedWithCode(0), "\\[records=120 round 12=120 hits=120\\]");
}

}  // namespace
}  // namespace gnx
