// What a tree keeps in memory beside its nodes (each leaf entry's rectangle and record,
// each inner entry's child) follows every change: a seeded churn of inserts, deletes,
// geometry moves, rollbacks, commits and unloads of the map's objects, of a tree in a
// real map database, whose window answers are compared after every step with Boost's
// R-tree and with a tree built afresh over the same records, and at the end with what
// a fresh process reads back. Across an unload the root and one leaf stay loaded, so
// that the children and records they kept are read again while they stay. Both stored
// forms of the tree go through it: CGeoIndex (a node per object) and CGeoIndexEx (the
// whole tree in one buffer object, whose moves are a delete and an append).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "geoindex/boost_oracle.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/geo_point.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/query_context.h"
#include "gnxgraphics/rect.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";
constexpr int kSpan = 2000;  // the records lie in [-kSpan, kSpan] on both axes

// Windows of street to district size, the same in both processes.
std::vector<TRect> Windows() {
  std::vector<TRect> out;
  std::mt19937 random(77);
  std::uniform_int_distribution<int> at(-kSpan, kSpan), size(50, 1500);
  for (int i = 0; i < 6; ++i) {
    const int x = at(random), y = at(random), w = size(random), h = size(random);
    out.emplace_back(static_cast<TCoord>(x), static_cast<TCoord>(y), static_cast<TCoord>(std::min(x + w, 32767)),
                     static_cast<TCoord>(std::min(y + h, 32767)));
  }
  out.emplace_back(-32768, -32768, 32767, 32767);
  return out;
}

// The points a window finds, as "x,y" in order: what both processes print.
std::set<std::string> Found(CAnyIndex* index, const TRect& w) {
  CPtr<CRect> window(new CRect(w.MinX, w.MinY, w.MaxX, w.MaxY));
  CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
  if (auto* geo = dynamic_cast<CGeoIndex*>(index)) {
    geo->SelectByRect(window.Get(), hits.Get(), CQueryContext::opIntersect);
  } else {
    CPtr<CGeoQueryContext> node(new CGeoQueryContext);
    node->SetOperandType(0, CQueryContext::otConstant);
    node->SetOperandConst(0, window.Get());
    node->SetOperationType(CQueryContext::opIntersect);
    index->GroupSelect(node.Get(), hits.Get(), TSort{});
  }
  std::set<std::string> out;
  for (uint32_t i = 0; i < hits->GetCount(); ++i) {
    auto* p = dynamic_cast<CGeoPoint*>(hits->DoGetInstance(i));
    out.insert(p ? std::to_string(p->GetX()) + "," + std::to_string(p->GetY()) : "?");
  }
  return out;
}

std::string Describe(CAnyIndex* index) {
  std::string out;
  for (const TRect& w : Windows()) {
    const std::set<std::string> found = Found(index, w);
    out += std::to_string(found.size()) + ":";
    uint64_t hash = 1469598103934665603ull;
    for (const std::string& s : found)
      for (char c : s + ";") hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    out += std::to_string(hash % 1000000007) + " ";
  }
  return out;
}

[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    auto* index = dynamic_cast<CAnyIndex*>(objects && objects->GetCount() ? objects->GetAt(0) : nullptr);
    report = index ? Describe(index) : "no index";
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

// A record of the model: the point's place in the stored array of every point made,
// and where it should be. Nothing else holds the point, so an unload drops it.
struct TEntry {
  uint32_t at;
  TCoord x, y;
};

// The tree's calls by its form: filing, removal, a move in place, a tree built afresh.
bool IsEx(CAnyIndex* index) { return dynamic_cast<CGeoIndexEx*>(index) != nullptr; }

bool Add(CAnyIndex* index, CGeoPoint* point) {
  return IsEx(index) ? static_cast<CGeoIndexEx*>(index)->Append(point) : index->Append(point, 0, false);
}

bool Remove(CAnyIndex* index, CGeoPoint* point) {
  return IsEx(index) ? static_cast<CGeoIndexEx*>(index)->Delete(point) : index->Delete(point, false);
}

// CGeoIndex: the geometry moves in place, then is filed again under its old rectangle;
// CGeoIndexEx: out, moved, in again.
void Move(CAnyIndex* index, CGeoPoint* point, TCoord x, TCoord y) {
  CRect old(point->GetX(), point->GetY(), point->GetX(), point->GetY());
  if (IsEx(index)) {
    auto* ex = static_cast<CGeoIndexEx*>(index);
    ex->Delete(point);
    point->SetValue(x, y);
    ex->Append(point);
    return;
  }
  point->SetValue(x, y);
  static_cast<CGeoIndex*>(index)->UpdateIndex(point, old, nullptr);
}

class GeoIndexChurnTest : public testing::StartedKernelTest, public ::testing::WithParamInterface<const char16_t*> {
 protected:
  CPtr<CAnyArray> m_Points;

  // The array goes before the kernel does, also when a step fails.
  void TearDown() override {
    m_Points = nullptr;
    StartedKernelTest::TearDown();
  }

  CGeoPoint* Point(const TEntry& e) { return dynamic_cast<CGeoPoint*>(m_Points->DoGetInstance(e.at)); }

  // Every window against Boost over the model and against a tree built afresh.
  std::string Compare(CAnyIndex* index, const std::vector<TEntry>& model) {
    testing::BoostOracle boost;
    CPtr<CAnyIndex> fresh(IsEx(index) ? static_cast<CAnyIndex*>(new CGeoIndexEx) : new CGeoIndex);
    for (size_t i = 0; i < model.size(); ++i) {
      const TEntry& e = model[i];
      CGeoPoint* point = Point(e);
      if (!point || point->GetX() != e.x || point->GetY() != e.y) return "record " + std::to_string(i) + " moved";
      boost.Insert(TRect(e.x, e.y, e.x, e.y), static_cast<uint32_t>(i));
      if (IsEx(index))
        static_cast<CGeoIndexEx*>(fresh.Get())->Append(point);
      else
        fresh->Append(point, static_cast<uint32_t>(i), false);
    }
    for (const TRect& w : Windows()) {
      const std::set<std::string> ours = Found(index, w);
      if (ours != Found(fresh.Get(), w)) return "differs from a fresh tree";
      std::set<std::string> theirs;
      for (uint32_t i : boost.Meeting(w)) theirs.insert(std::to_string(model[i].x) + "," + std::to_string(model[i].y));
      if (ours != theirs)
        return "window " + std::to_string(w.MinX) + "," + std::to_string(w.MinY) + ": " +
               std::to_string(ours.size()) + " found, Boost " + std::to_string(theirs.size());
    }
    return "";
  }
};

TEST_P(GeoIndexChurnTest, KeptRectanglesFollowChangesRollbacksAndAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  CClass* indexClass = Server()->FindClass(CString(GetParam()), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  CClass* arrayClass = Server()->FindClass(CString(u"CAnyArray"), true);
  ASSERT_TRUE(map && indexClass && pointClass && arrayClass);
  CTransaction* t = Client()->GetDefaultTransaction();
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> coord(-kSpan, kSpan);
  // A new point, filed in the array and in the index. REQUIRES: inside a transaction.
  auto make = [&](CAnyIndex* index) {
    CPtr<CGeoPoint> p(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
    const TEntry e{m_Points->GetCount(), static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random))};
    p->SetValue(e.x, e.y);
    m_Points->DoAppend(p.Get());
    return Add(index, p.Get()) ? e : TEntry{~0u, 0, 0};
  };
  CPtr<CAnyIndex> index(static_cast<CAnyIndex*>(indexClass->CreateInstance()));
  m_Points = static_cast<CAnyArray*>(arrayClass->CreateInstance());
  std::vector<TEntry> model;
  {
    CTransactor scope(t);
    map->GetObjectPackage()->GetObjects()->Append(index.Get());
    map->GetObjectPackage()->GetObjects()->Append(m_Points.Get());
    for (int i = 0; i < 150; ++i) {
      model.push_back(make(index.Get()));
      ASSERT_NE(model.back().at, ~0u);
    }
  }
  ASSERT_TRUE(t->SynchronousCommit());
  std::vector<TEntry> committed = model;
  ASSERT_EQ(Compare(index.Get(), model), "");

  // Rounds of changes that end in a commit, or (moves and deletes only, so that every
  // record the rollback meets is stored) in a rollback.
  for (int round = 0; round < 24; ++round) {
    const bool rollback = round % 3 == 1;
    for (int step = 0; step < 8; ++step) {
      const int op = std::uniform_int_distribution<int>(rollback ? 1 : 0, 2)(random);
      {
        CTransactor scope(t);
        if (op == 0 || model.size() < 20) {
          model.push_back(make(index.Get()));
          ASSERT_NE(model.back().at, ~0u);
        } else if (op == 1) {
          const size_t at = std::uniform_int_distribution<size_t>(0, model.size() - 1)(random);
          ASSERT_TRUE(Remove(index.Get(), Point(model[at])));
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
          TEntry& e = model[std::uniform_int_distribution<size_t>(0, model.size() - 1)(random)];
          e.x = static_cast<TCoord>(coord(random));
          e.y = static_cast<TCoord>(coord(random));
          CPtr<CGeoPoint> point(Point(e));
          Move(index.Get(), point.Get(), e.x, e.y);
        }
      }
      ASSERT_EQ(Compare(index.Get(), model), "") << "round " << round << " step " << step;
    }
    if (rollback) {
      t->Rollback();
      model = committed;
    } else {
      ASSERT_TRUE(t->SynchronousCommit());
      committed = model;
    }
    ASSERT_EQ(Compare(index.Get(), model), "") << "after round " << round;
    if (round % 3 == 2) {
      // Every object of the map that nothing holds leaves the cache, except (in a tree
      // of node objects) the root and the leaf of the first record, which keep what
      // they resolved before.
      CPtr<CGeoNode> root;
      CPtr<CGeoLeaf> leaf;
      if (auto* geo = dynamic_cast<CGeoIndex*>(index.Get())) {
        root = geo->GetRoot();
        leaf = root->FindLeaf(TRect(model[0].x, model[0].y, model[0].x, model[0].y));
        ASSERT_TRUE(leaf.IsExist());
      }
      // The trees built afresh by Compare are garbage that still holds the records.
      g_KernelState->m_ObjectCache->CollectGarbage();
      g_KernelState->m_ObjectCache->UnloadObjects(index->GetObjectID()->GetBaseID());
      uint32_t loaded = 0;
      for (const TEntry& e : model) loaded += m_Points->IsLoaded(e.at) ? 1 : 0;
      ASSERT_LT(loaded, model.size()) << "the unload left every record loaded";
      ASSERT_EQ(Compare(index.Get(), model), "") << "after the unload of round " << round;
    }
  }
  const std::string expected = Describe(index.Get());
  index = nullptr;
  m_Points = nullptr;
  model.clear();
  committed.clear();
  Stop();
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

INSTANTIATE_TEST_SUITE_P(BothStoredForms, GeoIndexChurnTest, ::testing::Values(u"CGeoIndex", u"CGeoIndexEx"),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                           return info.index == 0 ? std::string("CGeoIndex") : std::string("CGeoIndexEx");
                         });

}  // namespace
}  // namespace gnx
