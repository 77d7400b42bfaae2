// The spatial index in a real map database: 500 records committed with the tree, then
// read back by a fresh process, which finds the same tree and the same answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geoindex/geo_index_fixture.h"
#include "gnx/array.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

constexpr char16_t kMap[] = u"map";
constexpr int kRecords = 500;

void Walk(CGeoNode* node, std::vector<std::string>& entries) {
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    if (node->IsLeaf()) {
      CLeafKey* key = static_cast<CGeoLeaf*>(node)->LeafKey(i);
      auto* point = dynamic_cast<CGeoPoint*>(CGeoNode::Target(key->m_Record));
      entries.push_back(std::to_string(key->m_Position) + ":" +
                        (point ? std::to_string(point->GetX()) + "," + std::to_string(point->GetY()) : "?"));
    } else {
      auto* child = dynamic_cast<CGeoNode*>(CGeoNode::Target(node->NodeKey(i)->m_Child));
      if (child) Walk(child, entries);
    }
  }
}

// The tree's shape, rules and answers as one line: every leaf entry in tree order, the
// checker's verdict, and whether every record is found at its position.
std::string Describe(CGeoIndex* index) {
  uint32_t count = 0;
  testing::TreeChecker checker(index);
  const std::string rules = checker.Check(count);
  std::vector<std::string> entries;
  if (CGeoNode* root = index->GetRoot()) Walk(root, entries);
  uint64_t hash = 1469598103934665603ull;
  for (const std::string& e : entries)
    for (char c : e + ";") hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  int found = 0;
  std::vector<CGeoNode*> stack = {index->GetRoot()};
  while (!stack.empty()) {
    CGeoNode* node = stack.back();
    stack.pop_back();
    if (!node) continue;
    for (int32_t i = 0; i < node->GetCount(); ++i) {
      if (node->IsLeaf()) {
        CLeafKey* key = static_cast<CGeoLeaf*>(node)->LeafKey(i);
        CAnyObject* record = CGeoNode::Target(key->m_Record);
        if (index->IsExist(record) && index->GetPositionInContainer(record) == static_cast<int32_t>(key->m_Position))
          ++found;
      } else {
        stack.push_back(dynamic_cast<CGeoNode*>(CGeoNode::Target(node->NodeKey(i)->m_Child)));
      }
    }
  }
  TRect box;
  index->GetMbr(box);
  return "height=" + std::to_string(checker.Height()) + " entries=" + std::to_string(count) +
         " rules=" + (rules.empty() ? std::string("ok") : rules) + " found=" + std::to_string(found) +
         " box=" + std::to_string(box.MinX) + "," + std::to_string(box.MaxY) + " hash=" + std::to_string(hash);
}

// The buffer-kept tree as one line: every leaf key's point in tree order, the
// checker's verdict, how many records are found, and what one window answers.
std::string DescribeEx(CGeoIndexEx* index) {
  uint32_t count = 0;
  const std::string rules = testing::ExTreeChecker(testing::GeoIndexExView{index}).Check(count);
  std::string points;
  int found = 0;
  std::vector<int32_t> stack;
  if (index->GetRoot() != CGeoIndexEx::kNone) stack.push_back(index->GetRoot());
  while (!stack.empty()) {
    const int32_t node = stack.back();
    stack.pop_back();
    for (int32_t i = index->GetKeysCount(node); i-- > 0;) {
      const int32_t key = index->GetNodeKey(node, i);
      if (!index->IsLeafNode(node)) {
        stack.push_back(index->GetInnerKey(key).m_Child);
        continue;
      }
      auto* point = dynamic_cast<CGeoPoint*>(index->GetLeafKey(key)->GetRef());
      points += point ? std::to_string(point->GetX()) + "," + std::to_string(point->GetY()) + ";" : "?;";
      if (point && index->IsExist(point)) ++found;
    }
  }
  CPtr<CGeoQueryContext> node(new CGeoQueryContext);
  CPtr<CRect> window(new CRect(-10000, -10000, 10000, 10000));
  node->SetOperandType(0, CQueryContext::otConstant);
  node->SetOperandConst(0, window.Get());
  CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
  index->GroupSelect(node.Get(), hits.Get(), kSortNone);
  uint64_t hash = 1469598103934665603ull;
  for (char c : points) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return "entries=" + std::to_string(count) + " rules=" + (rules.empty() ? std::string("ok") : rules) +
         " found=" + std::to_string(found) + " window=" + std::to_string(hits->GetCount()) +
         " hash=" + std::to_string(hash);
}

[[noreturn]] void ReadBack() {
  auto* client = new CClient;
  std::string report = "no connection";
  if (client->Connect(nullptr, nullptr, nullptr, nullptr, false)) {
    CDatabase* map = client->GetServer()->GetDatabase(CString(kMap));
    CArray<CAnyObject>* objects = map ? map->GetObjectPackage()->GetObjects() : nullptr;
    CAnyObject* stored = objects && objects->GetCount() ? objects->GetAt(0) : nullptr;
    if (auto* index = dynamic_cast<CGeoIndex*>(stored))
      report = Describe(index);
    else if (auto* ex = dynamic_cast<CGeoIndexEx*>(stored))
      report = DescribeEx(ex);
    else
      report = "no index";
  }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "[%s]\n", report.c_str());
  std::exit(0);
}

class GeoIndexStoreTest : public testing::StartedKernelTest {};

TEST_F(GeoIndexStoreTest, ACommittedTreeReadsBackInAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  CClass* indexClass = Server()->FindClass(CString(u"CGeoIndex"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  ASSERT_TRUE(indexClass && pointClass);
  std::string expected;
  // The tree is built in memory and joins the database with the index: committing the
  // index carries every node and record into it.
  CPtr<CGeoIndex> index(static_cast<CGeoIndex*>(indexClass->CreateInstance()));
  {
    for (int i = 0; i < kRecords; ++i) {
      CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
      point->SetValue(static_cast<TCoord>((i * 7919) % 60001 - 30000),
                      static_cast<TCoord>((i * 104729) % 59999 - 30000));
      ASSERT_TRUE(index->Append(point.Get(), static_cast<uint32_t>(i), false));
    }
    // A few removals with the positions closing up, as a table does.
    for (int i = 0; i < 5; ++i) {
      CGeoNode* leaf = index->GetRoot();
      while (leaf && !leaf->IsLeaf()) leaf = dynamic_cast<CGeoNode*>(CGeoNode::Target(leaf->NodeKey(0)->m_Child));
      ASSERT_NE(leaf, nullptr);
      ASSERT_TRUE(index->Delete(CGeoNode::Target(static_cast<CGeoLeaf*>(leaf)->LeafKey(0)->m_Record), true));
    }
    expected = Describe(index.Get());
  }
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    map->GetObjectPackage()->GetObjects()->Append(index.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  EXPECT_NE(expected.find("entries=495 rules=ok found=495"), std::string::npos) << expected;
  index = nullptr;
  Stop();
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

// The identifiers of every node below the root, read from their parents' entries.
void NodeIds(CGeoNode* node, std::vector<CObjectID>& ids) {
  if (node->IsLeaf()) return;
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    ids.push_back(node->NodeKey(i)->m_Child.GetObjectID());
    if (auto* child = dynamic_cast<CGeoNode*>(CGeoNode::Target(node->NodeKey(i)->m_Child))) NodeIds(child, ids);
  }
}

// How many of ids the object cache holds an instance of.
int Loaded(const std::vector<CObjectID>& ids) {
  int loaded = 0;
  for (const CObjectID& id : ids) {
    CAbstractRef probe;
    *probe.GetRawID() = id;
    loaded += probe.IsLoaded() ? 1 : 0;
    probe.GetRawID()->Clear();
  }
  return loaded;
}

// A street, a district and the whole map, for the cold queries into an array.
const TRect kWindows[] = {{-3000, -3000, 2000, 2500}, {-20000, 5000, 0, 25000}, {-32768, -32768, 32767, 32767}};

// Each window's points in the order ask answers them into an array, a line a window.
template <class Ask>
std::string PointsFound(Ask ask) {
  std::string out;
  for (const TRect& w : kWindows) {
    CPtr<CRect> window(new CRect(w.MinX, w.MinY, w.MaxX, w.MaxY));
    CPtr<CAnyPtrArray> hits(new CAnyPtrArray);
    ask(window.Get(), hits.Get());
    out += std::to_string(hits->GetCount()) + ":";
    for (uint32_t i = 0; i < hits->GetCount(); ++i) {
      auto* p = dynamic_cast<CGeoPoint*>(hits->DoGetInstance(i));
      out += p ? std::to_string(p->GetX()) + "," + std::to_string(p->GetY()) + ";" : "?;";
    }
    out += "\n";
  }
  return out;
}

// Every leaf key of a buffer-kept tree.
std::vector<int32_t> LeafKeysOf(CGeoIndexEx* index) {
  std::vector<int32_t> keys, stack;
  if (index->GetRoot() != CGeoIndexEx::kNone) stack.push_back(index->GetRoot());
  while (!stack.empty()) {
    const int32_t node = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < index->GetKeysCount(node); ++i) {
      const int32_t key = index->GetNodeKey(node, i);
      if (index->IsLeafNode(node)) keys.push_back(key);
      else stack.push_back(index->GetInnerKey(key).m_Child);
    }
  }
  return keys;
}

// A query into an array after the map's records and nodes left memory answers what it
// answered warm, in the same order, and reads no node for it: the records are taken
// by the identifiers the copy of each leaf kept, not through the leaf read again.
TEST_F(GeoIndexStoreTest, AColdQueryIntoAnArrayAnswersAsWarmWithoutReadingANode) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  CClass* indexClass = Server()->FindClass(CString(u"CGeoIndex"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  ASSERT_TRUE(map && indexClass && pointClass);
  CPtr<CGeoIndex> index(static_cast<CGeoIndex*>(indexClass->CreateInstance()));
  for (int i = 0; i < kRecords; ++i) {
    CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
    point->SetValue(static_cast<TCoord>((i * 7919) % 60001 - 30000), static_cast<TCoord>((i * 104729) % 59999 - 30000));
    ASSERT_TRUE(index->Append(point.Get(), static_cast<uint32_t>(i), false));
  }
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    map->GetObjectPackage()->GetObjects()->Append(index.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  std::vector<CObjectID> nodes;
  NodeIds(index->GetRoot(), nodes);
  ASSERT_GT(nodes.size(), 60u);
  auto answers = [&] {
    return PointsFound([&](CRect* window, CAnyPtrArray* hits) {
      index->SelectByRect(window, hits, CQueryContext::opIntersect);
    });
  };
  const std::string warm = answers();
  ASSERT_NE(warm.find(std::to_string(kRecords) + ":"), std::string::npos) << "the whole map finds every record";
  for (int round = 0; round < 2; ++round) {
    g_KernelState->m_ObjectCache->UnloadObjects(index->GetObjectID()->GetBaseID());
    ASSERT_EQ(Loaded(nodes), 0) << "round " << round << ": a node stayed loaded";
    EXPECT_EQ(answers(), warm) << "round " << round;
    EXPECT_EQ(Loaded(nodes), 0) << "round " << round << ": the cold query read nodes";
  }
}

// The buffer-kept tree answers a query into an array after its records left memory
// as it answered while they were loaded, in the same order: the records read during
// the query do not void the ones taken before them.
TEST_F(GeoIndexStoreTest, AColdQueryOfTheBufferKeptTreeIntoAnArrayAnswersAsWarm) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  CClass* indexClass = Server()->FindClass(CString(u"CGeoIndexEx"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  ASSERT_TRUE(map && indexClass && pointClass);
  CPtr<CGeoIndexEx> index(static_cast<CGeoIndexEx*>(indexClass->CreateInstance()));
  for (int i = 0; i < kRecords; ++i) {
    CPtr<CGeoPoint> point(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
    point->SetValue(static_cast<TCoord>((i * 7919) % 60001 - 30000), static_cast<TCoord>((i * 104729) % 59999 - 30000));
    ASSERT_TRUE(index->Append(point.Get()));
  }
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    map->GetObjectPackage()->GetObjects()->Append(index.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  // Read back from its page, the tree names its records by identifier only.
  const uint16_t base = index->GetObjectID()->GetBaseID();
  index = nullptr;
  g_KernelState->m_ObjectCache->UnloadObjects(base);
  map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  index = dynamic_cast<CGeoIndexEx*>(map->GetObjectPackage()->GetObjects()->GetAt(0));
  ASSERT_TRUE(index.IsExist());
  std::vector<CObjectID> records;
  for (int32_t key : LeafKeysOf(index.Get())) records.push_back(index->GetLeafKey(key)->m_Record.GetObjectID());
  ASSERT_EQ(records.size(), static_cast<size_t>(kRecords));
  ASSERT_EQ(Loaded(records), 0) << "the records were read with the tree";
  auto answers = [&] {
    return PointsFound([&](CRect* window, CAnyPtrArray* hits) {
      CPtr<CGeoQueryContext> node(new CGeoQueryContext);
      node->SetOperandType(0, CQueryContext::otConstant);
      node->SetOperandConst(0, window);
      index->GroupSelect(node.Get(), hits, kSortNone);
    });
  };
  const std::string warm = answers();
  ASSERT_NE(warm.find(std::to_string(kRecords) + ":"), std::string::npos) << "the whole map finds every record";
  // The last round finds every third record in memory already: a leaf's group read
  // reads the others around them.
  for (int round = 0; round < 3; ++round) {
    g_KernelState->m_ObjectCache->CollectGarbage();  // the answers' arrays hold the records
    g_KernelState->m_ObjectCache->UnloadObjects(base);
    ASSERT_EQ(Loaded(records), 0) << "round " << round << ": a record stayed loaded";
    std::vector<CPtr<CAnyObject>> held;
    if (round == 2) {
      const std::vector<int32_t> keys = LeafKeysOf(index.Get());
      for (size_t i = 0; i < keys.size(); i += 3) held.emplace_back(index->GetLeafKey(keys[i])->GetRef());
      ASSERT_EQ(Loaded(records), static_cast<int>(held.size()));
    }
    EXPECT_EQ(answers(), warm) << "round " << round;
  }
}

// The buffer-kept tree is one database object: committing it carries the records its
// leaf keys refer to into the database, and a fresh process finds them through it.
TEST_F(GeoIndexStoreTest, ABufferKeptTreeReadsBackInAFreshProcess) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
  CDatabase* map = Server()->GetDatabase(CString(kMap));
  ASSERT_NE(map, nullptr);
  CClass* indexClass = Server()->FindClass(CString(u"CGeoIndexEx"), true);
  CClass* pointClass = Server()->FindClass(CString(u"CGeoPoint"), true);
  ASSERT_TRUE(indexClass && pointClass);
  CPtr<CGeoIndexEx> index(static_cast<CGeoIndexEx*>(indexClass->CreateInstance()));
  std::vector<CPtr<CGeoPoint>> points;
  for (int i = 0; i < 300; ++i) {
    points.emplace_back(static_cast<CGeoPoint*>(pointClass->CreateInstance()));
    points.back()->SetValue(static_cast<TCoord>((i * 7919) % 60001 - 30000),
                            static_cast<TCoord>((i * 104729) % 59999 - 30000));
    ASSERT_TRUE(index->Append(points.back().Get()));
  }
  for (int i = 0; i < 300; i += 7) ASSERT_TRUE(index->Delete(points[static_cast<size_t>(i)].Get()));
  const std::string expected = DescribeEx(index.Get());
  EXPECT_NE(expected.find("entries=257 rules=ok found=257"), std::string::npos) << expected;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    map->GetObjectPackage()->GetObjects()->Append(index.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  points.clear();
  index = nullptr;
  Stop();
  EXPECT_EXIT(ReadBack(), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace
}  // namespace gnx
