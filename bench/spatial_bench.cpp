// The spatial index and the projections against their peers on the same data in the
// same run:
// - the R-tree over a synthetic city of 10,000 and 100,000 records (clustered points,
//   short lines, small polygons and a few large areas) kept as geometry values in a
//   collection of a real map database and indexed without a field, against
//   boost::geometry::index::rtree with linear<8,4> over the same rectangles as int16
//   boxes: building (our Create inside one transaction over the loaded records against
//   one-by-one insertion in the same order), the commit of a new tree (a case of its own, no peer), and 1,000
//   seeded windows each of street, district and whole-map size (SelectByRect into a
//   filter and into an array, warm and cold object cache, against query(intersects));
//   the same for the two other forms of the tree over the same records, CGeoIndexEx
//   (one committed buffer object; its answers go into an array only) and CGeoIndexNew
//   (nodes with stored rectangles; no stored class, so it stays in memory), each asked
//   through GroupSelect with a query node made per window before the timing;
// - beside every cold query into an array, the like-for-like floor of such a query: a
//   cold array must bring each hit record into memory as an object of its own, which
//   Boost's query (it answers (box, id) pairs) never does. The floor row is Boost's
//   query plus, for each hit not read before in the pass, the system's SQLite (the
//   version is printed; an in-memory database, so every page sits in its page cache,
//   one prepared SELECT by rowid) reading the record's stored bytes and making them an
//   object of its own (malloc, copy); the objects are freed untimed between passes, as
//   our records leave the cache untimed;
// - 100,000 points a batch through the Gauss-Krüger projection of a zone on
//   Krassovsky's ellipsoid (forward, inverse) and from that zone and datum to WGS84
//   geographic (ConvertToProjection, datum shift included), against proj_trans_generic
//   on the equivalent PROJ pipelines.
// Inputs are made from fixed seeds before any timing; before timing, each pair checks
// that both sides agree (the same record sets; projected points within the projection
// tests' tolerances) and the run stops on a disagreement. The run ends with each pair's
// ratio ours / peer.
#include <benchmark/benchmark.h>
#include <proj.h>
#include <sqlite3.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/detail/rtree/utilities/statistics.hpp>
#include <boost/geometry/index/detail/rtree/utilities/view.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_started_kernel.h"
#include "gnx/array.h"
#include "gnx/database.h"
#include "gnx/filter.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnx/query_context.h"
#include "gnx/stream.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_index_ex.h"
#include "gnxgeo/geo_index_new.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/geo_query_context.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"
#include "ratio_report.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int16_t, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, uint32_t>;
using BTree = bgi::rtree<BValue, bgi::linear<8, 4>>;

using gnx::CPtr;
using gnx::TPoint;
using gnx::TRect;

constexpr double kPi = 3.141592653589793;
constexpr int kWindows = 1000;  // per window size
constexpr uint32_t kPoints = 100000;  // per projection batch

// --- the city ---

// Records about 40 towns: half points, three in ten short lines, the rest small
// polygons, and every 2,000th a large area of several kilometres.
class CityMaker {
 public:
  CityMaker(bench::TStartedKernel& kernel, uint32_t seed)
      : m_Random(seed),
        m_Point(kernel.FindClass(u"CGeoPoint")),
        m_Line(kernel.FindClass(u"CPolyline")),
        m_Polygon(kernel.FindClass(u"CPolygon")) {
    std::uniform_real_distribution<double> anywhere(-28000, 28000);
    for (int k = 0; k < 40; ++k) m_Towns.emplace_back(anywhere(m_Random), anywhere(m_Random));
  }

  // The next record, new and unplaced.
  gnx::CGeoType* Next(uint32_t i) {
    const auto [x, y] = Place();
    std::uniform_real_distribution<double> unit(0, 1);
    if (i % 2000 == 1999) return Star(x, y, 3000 + 9000 * unit(m_Random), 12);
    const double kind = unit(m_Random);
    if (kind < 0.5) {
      auto* point = static_cast<gnx::CGeoPoint*>(m_Point->CreateInstance());
      point->SetValue(gnx::ToCoord(x), gnx::ToCoord(y));
      return point;
    }
    if (kind < 0.8) {
      std::uniform_real_distribution<double> step(-150, 150);
      std::vector<TPoint> points = {TPoint(gnx::ToCoord(x), gnx::ToCoord(y))};
      double px = x, py = y;
      for (int k = 1 + static_cast<int>(m_Random() % 5); k > 0; --k) {
        px += step(m_Random);
        py += step(m_Random);
        points.emplace_back(gnx::ToCoord(px), gnx::ToCoord(py));
      }
      auto* line = static_cast<gnx::CPolyline*>(m_Line->CreateInstance());
      line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
      return line;
    }
    return Star(x, y, 20 + 100 * unit(m_Random), 5 + static_cast<int>(m_Random() % 4));
  }

 private:
  std::pair<double, double> Place() {
    std::normal_distribution<double> spread(0, 1500);
    const auto& town = m_Towns[m_Random() % m_Towns.size()];
    return {town.first + spread(m_Random), town.second + spread(m_Random)};
  }
  gnx::CPolygon* Star(double x, double y, double radius, int n) {
    std::uniform_real_distribution<double> length(0.5, 1.0);
    std::vector<TPoint> ring;
    for (int k = n - 1; k >= 0; --k) {
      const double a = 2 * kPi * k / n, r = radius * length(m_Random);
      ring.emplace_back(gnx::ToCoord(x + r * std::cos(a)), gnx::ToCoord(y + r * std::sin(a)));
    }
    ring.push_back(ring.front());
    auto* polygon = static_cast<gnx::CPolygon*>(m_Polygon->CreateInstance());
    polygon->GetPoints()->SetPoints(ring.data(), static_cast<uint32_t>(ring.size()));
    return polygon;
  }

  std::mt19937 m_Random;
  gnx::CClass* m_Point;
  gnx::CClass* m_Line;
  gnx::CClass* m_Polygon;
  std::vector<std::pair<double, double>> m_Towns;
};

// Lets go of a tree as the kernel's collector does: with its switch on, the last
// release deletes the index and, through their pointer-form references, its nodes.
template <class TIndex>
void Release(CPtr<TIndex>& index) {
  const uint8_t before = gnx::g_KernelState->m_Collecting;
  gnx::g_KernelState->m_Collecting = 1;
  index = nullptr;
  gnx::g_KernelState->m_Collecting = before;
}

// The records' stored bytes in an in-memory SQLite table, row i + 1 for record i, and
// what a cold query's reads of them made: an object of its own per record read.
class SqliteRecords {
 public:
  SqliteRecords() {
    if (sqlite3_open(":memory:", &m_Db) != SQLITE_OK) bench::Fail("SQLite does not open");
    sqlite3_exec(m_Db, "CREATE TABLE r(body BLOB)", nullptr, nullptr, nullptr);
    sqlite3_exec(m_Db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(m_Db, "INSERT INTO r(rowid, body) VALUES(?, ?)", -1, &m_Insert, nullptr);
    sqlite3_prepare_v2(m_Db, "SELECT body FROM r WHERE rowid = ?", -1, &m_Select, nullptr);
  }
  ~SqliteRecords() {
    Drop();
    sqlite3_finalize(m_Select);
    sqlite3_finalize(m_Insert);
    sqlite3_close(m_Db);
  }
  SqliteRecords(const SqliteRecords&) = delete;
  SqliteRecords& operator=(const SqliteRecords&) = delete;

  // Record i's body as the object store keeps it.
  void Add(uint32_t i, gnx::CAnyObject* record) {
    gnx::CStream stream;
    record->ObjectToBuffer(&stream);
    sqlite3_bind_int64(m_Insert, 1, int64_t{i} + 1);
    sqlite3_bind_blob(m_Insert, 2, stream.GetBuffer(), static_cast<int>(stream.GetSize()), SQLITE_TRANSIENT);
    if (sqlite3_step(m_Insert) != SQLITE_DONE) bench::Fail("SQLite refuses a record");
    sqlite3_reset(m_Insert);
    m_Made.push_back(nullptr);
  }
  void Commit() { sqlite3_exec(m_Db, "COMMIT", nullptr, nullptr, nullptr); }

  // Record i as an object: read and made at its first ask since the last Drop.
  void* Get(uint32_t i) {
    if (void* made = m_Made[i]) return made;
    sqlite3_bind_int64(m_Select, 1, int64_t{i} + 1);
    if (sqlite3_step(m_Select) != SQLITE_ROW) bench::Fail("SQLite lost a record");
    const auto size = static_cast<size_t>(sqlite3_column_bytes(m_Select, 0));
    void* made = std::malloc(size ? size : 1);
    std::memcpy(made, sqlite3_column_blob(m_Select, 0), size);
    sqlite3_reset(m_Select);
    return m_Made[i] = made;
  }
  // Every object made goes: the next pass reads again.
  void Drop() {
    for (void*& made : m_Made) {
      std::free(made);
      made = nullptr;
    }
  }

 private:
  sqlite3* m_Db = nullptr;
  sqlite3_stmt* m_Insert = nullptr;
  sqlite3_stmt* m_Select = nullptr;
  std::vector<void*> m_Made;
};

// One city in a map database of its own: the records committed in a collection, a
// committed index over them, the same rectangles in Boost's tree, and the windows.
class City {
 public:
  City(bench::TStartedKernel& kernel, uint32_t count) : m_Kernel(kernel), m_Count(count) {
    gnx::CServer* server = kernel.Server();
    const gnx::CString name(platform::FromUtf8("city" + std::to_string(count)).c_str());
    if (!server->CreateDatabase(name, nullptr, nullptr, 0)) bench::Fail("no map database");
    m_Database = server->GetDatabase(name);
    if (!m_Database.IsExist()) bench::Fail("the map database does not open");
    // Held, so that making the cache cold never takes the package the index lives in.
    m_Package = m_Database->GetObjectPackage();
    m_Objects = m_Package->GetObjects();
    m_IndexClass = kernel.FindClass(u"CGeoIndex");
    m_Records = static_cast<gnx::CAnyArray*>(kernel.FindClass(u"CAnyArray")->CreateInstance());
    CityMaker maker(kernel, count);
    {
      gnx::CTransactor scope(Transaction());
      m_Objects->Append(m_Records.Get());
      for (uint32_t i = 0; i < count; ++i) {
        CPtr<gnx::CGeoType> record(maker.Next(i));
        TRect r;
        record->GetMbr(r);
        m_Boxes.push_back(r);
        m_Records->DoAppend(record.Get());
        m_Sqlite.Add(i, record.Get());
      }
    }
    m_Sqlite.Commit();
    if (!Transaction()->SynchronousCommit()) bench::Fail("the records did not commit");
    // The index the queries use, committed with the records it files.
    m_Index = NewIndex();
    {
      gnx::CTransactor scope(Transaction());
      m_Objects->Append(m_Index.Get());
    }
    if (!Transaction()->SynchronousCommit()) bench::Fail("the index did not commit");
    m_Base = m_Index->GetObjectID()->GetBaseID();
    // The node form is no stored class: it stays in memory and holds its records
    // loaded, so it is made only where it is asked (never cold).
    m_Others[1] = NewOther(1);
    {
      gnx::CTransactor scope(Transaction());
      m_Objects->Append(m_Others[1].Get());
    }
    if (!Transaction()->SynchronousCommit()) bench::Fail("CGeoIndexEx did not commit");
    m_Boost = NewBoostTree();

    std::mt19937 random(count + 17);
    const int sizes[] = {300, 6000, 65535};
    for (int s = 0; s < 3; ++s) {
      for (int w = 0; w < kWindows; ++w) {
        const int size = sizes[s];
        const int x = std::uniform_int_distribution<int>(-32768, std::max(-32768, 32767 - size))(random);
        const int y = std::uniform_int_distribution<int>(-32768, std::max(-32768, 32767 - size))(random);
        const TRect q(gnx::ToCoord(x), gnx::ToCoord(y), gnx::ToCoord(x + size), gnx::ToCoord(y + size));
        m_Windows[s].push_back(q);
        m_Rects[s].emplace_back(new gnx::CRect(q));
        CPtr<gnx::CGeoQueryContext> node(new gnx::CGeoQueryContext);
        node->SetOperandType(0, gnx::CQueryContext::otConstant);
        node->SetOperandConst(0, m_Rects[s].back().Get());
        node->SetOperationType(gnx::CQueryContext::opIntersect);
        m_Nodes[s].push_back(node);
      }
    }
  }

  uint32_t Count() const { return m_Count; }
  // The forms of the tree: 0 CGeoIndex (asked through SelectByRect), 1 CGeoIndexEx,
  // 2 CGeoIndexNew (asked through GroupSelect).
  static constexpr int kTrees = 3;
  static const char* TreeName(int t) { return t == 0 ? "CGeoIndex" : t == 1 ? "CGeoIndexEx" : "CGeoIndexNew"; }
  static bool TakesFilter(int t) { return t != 1; }
  static bool CanBeCold(int t) { return t != 2; }
  gnx::CAnyIndex* Other(int t) { return m_Others[t].Get(); }
  static const char* SizeName(int s) { return s == 0 ? "street" : s == 1 ? "district" : "whole map"; }

  // A new index over the records, built inside one transaction.
  CPtr<gnx::CGeoIndex> NewIndex() {
    CPtr<gnx::CGeoIndex> index(static_cast<gnx::CGeoIndex*>(m_IndexClass->CreateInstance()));
    gnx::CTransactor scope(Transaction());
    index->Create(m_Records.Get());
    return index;
  }
  // A new tree of form t (1 or 2) over the records, built inside one transaction.
  CPtr<gnx::CAnyIndex> NewOther(int t) {
    CPtr<gnx::CAnyIndex> index(t == 1 ? static_cast<gnx::CAnyIndex*>(m_Kernel.FindClass(u"CGeoIndexEx")->CreateInstance())
                                      : new gnx::CGeoIndexNew);
    gnx::CTransactor scope(Transaction());
    index->Create(m_Records.Get());
    return index;
  }
  BTree NewBoostTree() const {
    BTree tree;
    for (uint32_t i = 0; i < m_Count; ++i) tree.insert(BValue(Box(m_Boxes[i]), i));
    return tree;
  }

  // Commits a new index as a new object of the database and takes it out again; the
  // taking out is not timed.
  void CommitNewIndex(benchmark::State& state) {
    state.PauseTiming();
    CPtr<gnx::CGeoIndex> index = NewIndex();
    state.ResumeTiming();
    {
      gnx::CTransactor scope(Transaction());
      m_Objects->Append(index.Get());
    }
    if (!Transaction()->SynchronousCommit()) bench::Fail("a new index did not commit");
    state.PauseTiming();
    {
      gnx::CTransactor scope(Transaction());
      m_Objects->DoDelete(m_Objects->GetCount() - 1);
    }
    if (!Transaction()->SynchronousCommit()) bench::Fail("a new index was not taken out");
    state.ResumeTiming();
  }

  // The windows of size s answered into a filter (the bits of the records' positions,
  // cleared before each window) or, without one, into the array (the records, emptied
  // before each window).
  void Query(int s, gnx::CFilter* filter, gnx::CAnyPtrArray* array) {
    gnx::CAnyCollection* result = filter ? static_cast<gnx::CAnyCollection*>(filter) : array;
    for (const auto& rect : m_Rects[s]) {
      if (filter) filter->SetBits(false);
      else array->Clear();
      m_Index->SelectByRect(rect.Get(), result, gnx::CQueryContext::opIntersect);
    }
    if (!filter) array->Clear();
  }
  // The same through index's GroupSelect.
  void QueryOther(gnx::CAnyIndex* index, int s, gnx::CFilter* filter, gnx::CAnyPtrArray* array) {
    gnx::CAnyCollection* result = filter ? static_cast<gnx::CAnyCollection*>(filter) : array;
    for (const auto& node : m_Nodes[s]) {
      if (filter) filter->SetBits(false);
      else array->Clear();
      index->GroupSelect(node.Get(), result, gnx::TSort{});
    }
    if (!filter) array->Clear();
  }
  void Ask(int t, int s, size_t w, gnx::CAnyCollection* result) {
    if (t == 0) m_Index->SelectByRect(m_Rects[s][w].Get(), result, gnx::CQueryContext::opIntersect);
    else m_Others[t]->GroupSelect(m_Nodes[s][w].Get(), result, gnx::TSort{});
  }
  size_t QueryBoost(int s, std::vector<BValue>& hits) const {
    size_t found = 0;
    for (const TRect& q : m_Windows[s]) {
      hits.clear();
      m_Boost.query(bgi::intersects(Box(q)), std::back_inserter(hits));
      found += hits.size();
    }
    return found;
  }
  // Boost's query, then each hit made an object from SQLite, into an array of the
  // objects as our array holds the records; a new pass reads every record again.
  size_t QueryBoostAndRead(int s, std::vector<BValue>& hits, std::vector<void*>& objects) {
    size_t found = 0;
    for (const TRect& q : m_Windows[s]) {
      hits.clear();
      objects.clear();
      m_Boost.query(bgi::intersects(Box(q)), std::back_inserter(hits));
      for (const BValue& hit : hits) objects.push_back(m_Sqlite.Get(hit.second));
      found += objects.size();
    }
    return found;
  }
  void DropRead() { m_Sqlite.Drop(); }

  // Every record, loaded and held for as long as the answer lives. The builds run
  // under it: Boost's tree is built from boxes in memory, and ours from records in
  // memory. Without it the release of each built tree (the only holder of the records'
  // counts) would delete the records, and every next build would read them all from
  // the pages again, which is a cold read, not a build.
  std::vector<CPtr<gnx::CAnyObject>> HoldRecords() {
    std::vector<CPtr<gnx::CAnyObject>> held;
    for (uint32_t i = 0; i < m_Count; ++i) held.emplace_back(m_Records->DoGetInstance(i));
    return held;
  }

  // Every record and node of this database that no pointer holds leaves the object
  // cache; answers how many records are still loaded.
  uint32_t MakeCold() {
    gnx::g_KernelState->m_ObjectCache->UnloadObjects(m_Base);
    uint32_t loaded = 0;
    for (uint32_t i = 0; i < m_Count; ++i) loaded += m_Records->IsLoaded(i) ? 1 : 0;
    return loaded;
  }

  // Both trees answer every window with the same records, into a filter and into an
  // array, warm and cold; and the trees' shapes for the output.
  void Check() {
    std::vector<BValue> hits;
    CPtr<gnx::CFilter> filter(new gnx::CFilter(m_Count));
    CPtr<gnx::CAnyPtrArray> array(new gnx::CAnyPtrArray);
    for (bool cold : {false, true}) {
      if (!cold) m_Others[2] = NewOther(2);
      else Release(m_Others[2]);
      if (cold && MakeCold() != 0) bench::Fail("records stay loaded after the unload");
      std::unordered_map<gnx::CAnyObject*, uint32_t> position;
      std::set<std::vector<TCoord>> seen;  // the whole-map windows are one window
      for (int s = 0; s < 3; ++s) {
        for (size_t w = 0; w < m_Windows[s].size(); ++w) {
          const TRect& q = m_Windows[s][w];
          if (!seen.insert({q.MinX, q.MinY, q.MaxX, q.MaxY}).second) continue;
          hits.clear();
          m_Boost.query(bgi::intersects(Box(m_Windows[s][w])), std::back_inserter(hits));
          std::set<uint32_t> expected;
          for (const BValue& h : hits) expected.insert(h.second);
          for (int t = 0; t < kTrees; ++t) {
            if (t > 0 && !m_Others[t].IsExist()) continue;
            std::set<uint32_t> bits = expected;
            if (TakesFilter(t)) {
              filter->SetBits(false);
              Ask(t, s, w, filter.Get());
              bits.clear();
              for (uint32_t i = 0; i < m_Count; ++i)
                if (filter->GetBitset().GetBit(i)) bits.insert(i);
            }
            array->Clear();
            Ask(t, s, w, array.Get());
            if (position.empty())
              for (uint32_t i = 0; i < m_Count; ++i) position[m_Records->DoGetInstance(i)] = i;
            std::set<uint32_t> records;
            for (uint32_t i = 0; i < array->GetCount(); ++i) records.insert(position.at(array->DoGetInstance(i)));
            if (bits != expected || records != expected || array->GetCount() != expected.size())
              bench::Fail("city " + std::to_string(m_Count) + ", " + TreeName(t) + ", " + SizeName(s) + " window " +
                          std::to_string(w) + (cold ? " (cold)" : "") + ": " + std::to_string(bits.size()) +
                          " in the filter, " + std::to_string(array->GetCount()) + " in the array, Boost " +
                          std::to_string(expected.size()));
          }
        }
      }
      array->Clear();
    }
    uint32_t nodes = 0, depth = 0;
    Walk(m_Index->GetRoot(), 1, nodes, depth);
    const auto stats = bgi::detail::rtree::utilities::statistics(m_Boost);
    // Boost's depth counts the levels below the root.
    const size_t boostDepth = bgi::detail::rtree::utilities::view<BTree>(m_Boost).depth() + 1;
    std::printf("city of %u records: our tree %u nodes, depth %u; Boost's %zu nodes, depth %zu\n", m_Count, nodes,
                depth, boost::get<1>(stats) + boost::get<2>(stats), boostDepth);
  }

 private:
  static BBox Box(const TRect& r) { return BBox(BPoint(r.MinX, r.MinY), BPoint(r.MaxX, r.MaxY)); }
  gnx::CTransaction* Transaction() { return m_Kernel.Client()->GetDefaultTransaction(); }
  static void Walk(gnx::CGeoNode* node, uint32_t level, uint32_t& nodes, uint32_t& depth) {
    if (!node) return;
    ++nodes;
    depth = std::max(depth, level);
    if (node->IsLeaf()) return;
    for (int32_t i = 0; i < node->GetCount(); ++i)
      Walk(dynamic_cast<gnx::CGeoNode*>(gnx::CGeoNode::Target(node->NodeKey(i)->m_Child)), level + 1, nodes, depth);
  }

  bench::TStartedKernel& m_Kernel;
  uint32_t m_Count;
  SqliteRecords m_Sqlite;
  CPtr<gnx::CDatabase> m_Database;
  CPtr<gnx::CPackage> m_Package;
  gnx::CArray<gnx::CAnyObject>* m_Objects = nullptr;  // the package's objects
  gnx::CClass* m_IndexClass = nullptr;
  CPtr<gnx::CAnyArray> m_Records;
  CPtr<gnx::CGeoIndex> m_Index;
  CPtr<gnx::CAnyIndex> m_Others[kTrees];  // 1 and 2
  uint16_t m_Base = 0;
  std::vector<TRect> m_Boxes;
  BTree m_Boost;
  std::vector<TRect> m_Windows[3];
  std::vector<CPtr<gnx::CRect>> m_Rects[3];
  std::vector<CPtr<gnx::CGeoQueryContext>> m_Nodes[3];  // opIntersect of each window
};

// --- the projections ---

// Zone 7 of the Gauss-Krüger grid (central meridian 39°) on Krassovsky's ellipsoid,
// and a datum change of that ellipsoid into WGS84 (coordinate-frame rotations).
constexpr double kA = 6378245, kRf = 298.3;
constexpr double kShift[] = {23.92, -141.27, -80.9, 0, -0.35, -0.82, -0.12};
const char* const kTmerc = "+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +a=6378245 +rf=298.3";
const std::string kToWgs84 = std::string("+proj=pipeline +step +inv ") + kTmerc +
                             " +step +proj=cart +a=6378245 +rf=298.3 +step +proj=helmert +x=23.92 +y=-141.27"
                             " +z=-80.9 +rx=0 +ry=-0.35 +rz=-0.82 +s=-0.12 +convention=coordinate_frame"
                             " +step +inv +proj=cart +ellps=WGS84";
// The projection tests' tolerances: forward within 3 mm of PROJ up to 3° from the
// central meridian; the inverse within that and the 3 mm round trip; the datum change
// within 1 mm more.
constexpr double kForward = 0.003, kInverse = 0.006, kDatum = 0.007;

double GroundDistance(double lon1, double lat1, double lon2, double lat2) {
  constexpr double kEarth = 6371000.0, kRad = kPi / 180;
  const double dlon = std::remainder(lon2 - lon1, 360.0) * std::cos(lat1 * kRad);
  return kEarth * kRad * std::hypot(dlon, lat2 - lat1);
}

class Projections {
 public:
  explicit Projections(bench::TStartedKernel& kernel)
      : m_Context(proj_context_create()),
        m_Gk(static_cast<gnx::CGoussKrugerPrj*>(kernel.FindClass(u"CGoussKrugerPrj")->CreateInstance())),
        m_Wgs84(static_cast<gnx::CGeoProjection*>(kernel.FindClass(u"CGeoProjection")->CreateInstance())) {
    m_Gk->Initialize(nullptr, 0, 0, 39, 500000, 0, 7);
    m_Gk->m_ScaleFactor = 1;
    m_Gk->m_Datum.SetDatum(kA, kRf, kShift[0], kShift[1], kShift[2], kShift[3], kShift[4], kShift[5], kShift[6], 0);
    m_Tmerc = proj_create(m_Context, kTmerc);
    m_Pipeline = proj_create(m_Context, kToWgs84.c_str());
    if (!m_Tmerc || !m_Pipeline) bench::Fail("PROJ refuses the operations");
    std::mt19937 random(60);
    std::uniform_real_distribution<double> lon(36.5, 41.5), lat(40, 65);
    for (uint32_t i = 0; i < kPoints; ++i) {
      m_Lon.push_back(lon(random));
      m_Lat.push_back(lat(random));
    }
    // The plane points: PROJ's exact forward of the geographic ones.
    m_X = m_Lon;
    m_Y = m_Lat;
    for (uint32_t i = 0; i < kPoints; ++i) {
      m_X[i] = proj_torad(m_X[i]);
      m_Y[i] = proj_torad(m_Y[i]);
    }
    Trans(m_Tmerc, PJ_FWD, m_X, m_Y);
    m_OutX.resize(kPoints);
    m_OutY.resize(kPoints);
  }
  ~Projections() {
    proj_destroy(m_Pipeline);
    proj_destroy(m_Tmerc);
    proj_context_destroy(m_Context);
  }
  Projections(const Projections&) = delete;
  Projections& operator=(const Projections&) = delete;

  // Each conversion on our side: the batch from the inputs into the outputs.
  void Forward() {
    for (uint32_t i = 0; i < kPoints; ++i) m_Gk->ConvertFromGeoProjection(m_Lon[i], m_Lat[i], m_OutX[i], m_OutY[i]);
  }
  void Inverse() {
    for (uint32_t i = 0; i < kPoints; ++i) m_Gk->ConvertToGeoProjection(m_X[i], m_Y[i], m_OutX[i], m_OutY[i]);
  }
  void ToWgs84() {
    for (uint32_t i = 0; i < kPoints; ++i) m_Gk->ConvertToProjection(m_X[i], m_Y[i], m_OutX[i], m_OutY[i], m_Wgs84.Get());
  }
  // PROJ's: the inputs copied into the outputs (angles in radians, its own unit), then
  // transformed there in place.
  void ProjForward() {
    for (uint32_t i = 0; i < kPoints; ++i) {
      m_OutX[i] = proj_torad(m_Lon[i]);
      m_OutY[i] = proj_torad(m_Lat[i]);
    }
    Trans(m_Tmerc, PJ_FWD, m_OutX, m_OutY);
  }
  void ProjInverse() {
    m_OutX = m_X;
    m_OutY = m_Y;
    Trans(m_Tmerc, PJ_INV, m_OutX, m_OutY);
  }
  void ProjToWgs84() {
    m_OutX = m_X;
    m_OutY = m_Y;
    Trans(m_Pipeline, PJ_FWD, m_OutX, m_OutY);
  }
  double Sink() const { return m_OutX[kPoints / 2] + m_OutY[kPoints - 1]; }

  // Every point of each conversion within its tolerance of PROJ's.
  void Check() {
    struct TPair {
      const char* what;
      void (Projections::*ours)();
      void (Projections::*peer)();
      bool angular;
      double tolerance;
    };
    const TPair pairs[] = {{"GK forward", &Projections::Forward, &Projections::ProjForward, false, kForward},
                           {"GK inverse", &Projections::Inverse, &Projections::ProjInverse, true, kInverse},
                           {"GK Krassovsky to WGS84", &Projections::ToWgs84, &Projections::ProjToWgs84, true, kDatum}};
    for (const TPair& p : pairs) {
      (this->*p.peer)();
      std::vector<double> px = m_OutX, py = m_OutY;
      (this->*p.ours)();
      double worst = 0;
      for (uint32_t i = 0; i < kPoints; ++i) {
        const double d = p.angular ? GroundDistance(proj_todeg(px[i]), proj_todeg(py[i]), m_OutX[i], m_OutY[i])
                                   : std::hypot(px[i] - m_OutX[i], py[i] - m_OutY[i]);
        if (!(d <= p.tolerance)) bench::Fail(std::string(p.what) + ": point " + std::to_string(i) + " lies " +
                                             std::to_string(d) + " m from PROJ's");
        worst = std::max(worst, d);
      }
      std::printf("%s agrees with PROJ: at most %.2f mm apart over %u points\n", p.what, worst * 1000, kPoints);
    }
  }

 private:
  static void Trans(PJ* operation, PJ_DIRECTION direction, std::vector<double>& x, std::vector<double>& y) {
    proj_trans_generic(operation, direction, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                       nullptr, 0, 0, nullptr, 0, 0);
  }

  PJ_CONTEXT* m_Context;
  PJ* m_Tmerc = nullptr;
  PJ* m_Pipeline = nullptr;
  CPtr<gnx::CGoussKrugerPrj> m_Gk;
  CPtr<gnx::CGeoProjection> m_Wgs84;
  std::vector<double> m_Lon, m_Lat, m_X, m_Y, m_OutX, m_OutY;
};

struct TData {
  bench::TStartedKernel kernel{GNX_BENCH_PROGRAM_FOLDER};
  std::vector<std::unique_ptr<City>> cities;
  std::unique_ptr<Projections> projections;
  TData() {
    kernel.ConnectLibrary(u"GNXGeoObject.dll");
    for (uint32_t count : {10000u, 100000u}) cities.push_back(std::make_unique<City>(kernel, count));
    projections = std::make_unique<Projections>(kernel);
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto* data = new TData;
  std::printf("SQLite %s, in memory, the records' stored bytes by rowid; ", sqlite3_libversion());
  std::printf("PROJ %s; Boost %d.%d; our leaves read each record's rectangle from its geometry when a query first "
              "reaches it and keep it in memory, Boost's hold the rectangles; a cold batch starts with the map database's records and nodes out of the object cache\n",
              proj_info().release, BOOST_VERSION / 100000, BOOST_VERSION / 100 % 1000);
  for (auto& city : data->cities) city->Check();
  data->projections->Check();

  std::vector<bench::TRatio> ratios;
  for (auto& owned : data->cities) {
    City* city = owned.get();
    const std::string n = std::to_string(city->Count());
    const std::string build = "Build/" + n;
    benchmark::RegisterBenchmark((build + "/ours").c_str(), [city](benchmark::State& state) {
      const auto held = city->HoldRecords();
      for (auto _ : state) {
        CPtr<gnx::CGeoIndex> index = city->NewIndex();
        benchmark::DoNotOptimize(index.Get());
        Release(index);
      }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((build + "/boost").c_str(), [city](benchmark::State& state) {
      for (auto _ : state) {
        BTree tree = city->NewBoostTree();
        benchmark::DoNotOptimize(tree.size());
      }
    })->Unit(benchmark::kMillisecond);
    ratios.push_back({"build " + n + ": CGeoIndex::Create / rtree inserts", build + "/ours", build + "/boost"});
    for (int t = 1; t < City::kTrees; ++t) {
      const std::string name = build + "/" + City::TreeName(t);
      benchmark::RegisterBenchmark(name.c_str(), [city, t](benchmark::State& state) {
        const auto held = city->HoldRecords();
        for (auto _ : state) {
          CPtr<gnx::CAnyIndex> index = city->NewOther(t);
          benchmark::DoNotOptimize(index.Get());
          Release(index);
        }
      })->Unit(benchmark::kMillisecond);
      ratios.push_back({"build " + n + ": " + City::TreeName(t) + "::Create / rtree inserts", name, build + "/boost"});
    }

    for (int s = 0; s < 3; ++s) {
      const std::string query = "Query/" + n + "/" + City::SizeName(s);
      benchmark::RegisterBenchmark((query + "/boost").c_str(), [city, s](benchmark::State& state) {
        std::vector<BValue> hits;
        city->QueryBoost(s, hits);  // warm, as our warm cases are
        for (auto _ : state) benchmark::DoNotOptimize(city->QueryBoost(s, hits));
      })->Unit(benchmark::kMillisecond);
      const std::string floor = query + "/boost+sqlite";
      benchmark::RegisterBenchmark(floor.c_str(), [city, s](benchmark::State& state) {
        std::vector<BValue> hits;
        std::vector<void*> objects;
        for (auto _ : state) {
          state.PauseTiming();
          city->DropRead();
          state.ResumeTiming();
          benchmark::DoNotOptimize(city->QueryBoostAndRead(s, hits, objects));
        }
        city->DropRead();
      })->Unit(benchmark::kMillisecond);
      for (bool cold : {false, true}) {
        const std::string cache = cold ? "/cold" : "/warm";
        for (bool intoFilter : {true, false}) {
          const std::string into = intoFilter ? "filter" : "array";
          auto run = [city, s, cold, intoFilter](benchmark::State& state) {
            CPtr<gnx::CFilter> filter(intoFilter ? new gnx::CFilter(city->Count()) : nullptr);
            CPtr<gnx::CAnyPtrArray> array(new gnx::CAnyPtrArray);
            // Warm means the object cache holds what the windows reach: an earlier cold
            // case unloaded it, and a query into a filter reads no records.
            if (!cold) city->Query(s, filter.Get(), array.Get());
            uint32_t leftLoaded = 0;
            for (auto _ : state) {
              if (cold) {
                state.PauseTiming();
                leftLoaded = std::max(leftLoaded, city->MakeCold());
                state.ResumeTiming();
              }
              city->Query(s, filter.Get(), array.Get());
              benchmark::ClobberMemory();
            }
            // A cold row is cold only if the unload left no record in memory.
            if (cold) state.counters["left_loaded"] = leftLoaded;
          };
          benchmark::RegisterBenchmark((query + "/" + into + cache).c_str(), run)->Unit(benchmark::kMillisecond);
          ratios.push_back({"query " + n + " " + City::SizeName(s) + " into " + into + " " +
                                (cold ? "cold" : "warm") + ": SelectByRect / rtree query",
                            query + "/" + into + cache, query + "/boost"});
          if (cold && !intoFilter)
            ratios.push_back(
                {"query " + n + " " + City::SizeName(s) + " into array cold: SelectByRect / rtree query + SQLite read",
                 query + "/array/cold", floor});
          for (int t = 1; t < City::kTrees; ++t) {
            if ((intoFilter && !City::TakesFilter(t)) || (cold && !City::CanBeCold(t))) continue;
            const std::string name = query + "/" + City::TreeName(t) + "/" + into + cache;
            benchmark::RegisterBenchmark(name.c_str(), [city, s, t, cold, intoFilter](benchmark::State& state) {
              CPtr<gnx::CFilter> filter(intoFilter ? new gnx::CFilter(city->Count()) : nullptr);
              CPtr<gnx::CAnyPtrArray> array(new gnx::CAnyPtrArray);
              CPtr<gnx::CAnyIndex> index = City::CanBeCold(t) ? CPtr<gnx::CAnyIndex>(city->Other(t)) : city->NewOther(t);
              if (!cold) city->QueryOther(index.Get(), s, filter.Get(), array.Get());
              uint32_t leftLoaded = 0;
              for (auto _ : state) {
                if (cold) {
                  state.PauseTiming();
                  leftLoaded = std::max(leftLoaded, city->MakeCold());
                  state.ResumeTiming();
                }
                city->QueryOther(index.Get(), s, filter.Get(), array.Get());
                benchmark::ClobberMemory();
              }
              if (cold) state.counters["left_loaded"] = leftLoaded;
              if (!City::CanBeCold(t)) Release(index);
            })->Unit(benchmark::kMillisecond);
            ratios.push_back({"query " + n + " " + City::SizeName(s) + " into " + into + " " + (cold ? "cold" : "warm") +
                                  ": " + City::TreeName(t) + "::GroupSelect / rtree query",
                              name, query + "/boost"});
            if (cold && !intoFilter)
              ratios.push_back({"query " + n + " " + City::SizeName(s) + " into array cold: " + City::TreeName(t) +
                                    "::GroupSelect / rtree query + SQLite read",
                                name, floor});
          }
        }
      }
    }
    // After the queries: cold rows run after the commits answered as fast as warm ones
    // (the unload no longer took the records out), so they would measure no page read.
    benchmark::RegisterBenchmark(("Commit/" + n + "/ours").c_str(), [city](benchmark::State& state) {
      for (auto _ : state) city->CommitNewIndex(state);
    })->Unit(benchmark::kMillisecond)->Iterations(3);
  }

  Projections* p = data->projections.get();
  const struct {
    const char* name;
    void (Projections::*ours)();
    void (Projections::*peer)();
  } conversions[] = {{"GK forward", &Projections::Forward, &Projections::ProjForward},
                     {"GK inverse", &Projections::Inverse, &Projections::ProjInverse},
                     {"GK Krassovsky to WGS84", &Projections::ToWgs84, &Projections::ProjToWgs84}};
  for (const auto& c : conversions) {
    const std::string name = std::string("Project/") + c.name;
    for (bool ours : {true, false}) {
      auto run = ours ? c.ours : c.peer;
      benchmark::RegisterBenchmark((name + (ours ? "/ours" : "/proj")).c_str(), [p, run](benchmark::State& state) {
        for (auto _ : state) {
          (p->*run)();
          benchmark::DoNotOptimize(p->Sink());
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
      })->Unit(benchmark::kMillisecond);
    }
    ratios.push_back({std::string(c.name) + " (100,000 points): ours / proj_trans_generic", name + "/ours",
                      name + "/proj"});
  }

  const int code = bench::RunWithRatios(argc, argv, ratios);
  delete data;
  return code;
}
