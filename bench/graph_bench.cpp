// The road graph's shortest-path search (CDijkstra::Run, path built) against Boost
// Graph's dijkstra_shortest_paths over the same adjacency, on two jittered grid towns
// of about 10^5 and 10^6 directed edges: most streets two-way (twin edges sharing a
// polyline of 2 to 4 points), about one in ten one-way, a few diagonals, priorities 0
// to 5 with the priority mode on, and about 2 % of the edges blocked through the lock
// filter. Boost gets the usable edges only, with the same 16-bit weights.
//
// Each case runs seeded (start, finish) pairs of one distance class: near (within 20
// blocks), middle (a quarter to a half of the town's side apart) and across (between
// the outer tenths of the town, west and east). The longer a class's searches, the
// fewer pairs it takes (see kPairs): a case's figure is as steady with a few seconds
// of searches, and the whole program stays within a few minutes. Boost runs twice: stopping
// when the finish is examined (our search's stopping rule) and the full single-source
// search. Warm: the graph objects in memory. Cold: the small town committed to a
// database, a fresh start of the kernel before each pass, so that the search loads the nodes
// from pages as it reaches them. Before timing, every case checks that both sides
// agree on each pair's cost and reachability; the cold case checks its own answers
// after each pass. A disagreement ends the run with a message.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_started_kernel.h"
#include "gnx/array.h"
#include "gnx/heap.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnxgraph/dijkstra.h"
#include "gnxgraph/graph.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/package.h"
#include "gnxgraph/path.h"
#include "gnxgeo/polyline.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "ratio_report.h"

namespace {

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, uint16_t>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

// Pairs per class (near, middle, across) in the small and the large town.
constexpr uint32_t kPairs[2][3] = {{1000, 400, 150}, {250, 100, 40}};
constexpr int kColdPasses = 3;  // each a start of the kernel and the small town's searches
constexpr uint32_t kNear = 20;         // blocks, as the crow walks the streets
// Map coordinates are 16 bits: the larger town spans most of their range.
constexpr int kBlock = 120;
constexpr int kOrigin = -30000;
constexpr uint64_t kUnreachable = std::numeric_limits<uint64_t>::max();
// The object heap holds both towns several times over, so that no heap pass runs while
// timing; the page cache holds the committed town whole, so that a cold start reads
// each of its pages from the file once.
constexpr const char* kMemory = "Heap size = 1073741824\nCache L2 size = 67108864\n";

struct TPair {
  uint32_t start, finish;
};

enum TClass { kNearClass, kMiddleClass, kAcrossClass };
constexpr const char* kClassNames[] = {"near", "middle", "across"};

// One town: the graph (warm), its position in the database, Boost's copy of its usable
// edges, and per class the pairs and the costs all sides agreed on.
struct TTown {
  std::string name;
  uint32_t side = 0;
  uint32_t count[3] = {};  // pairs per class
  uint32_t stored = 0;  // position in the database's objects, when committed
  gnx::CPtr<gnx::CGraph> graph;
  std::unique_ptr<BoostGraph> peer;
  uint32_t edges = 0, blocked = 0;
  std::vector<TPair> pairs[3];
  std::vector<uint64_t> costs[3];
};

struct TData {
  bench::TStartedKernel kernel{GNX_BENCH_PROGRAM_FOLDER, {}, kMemory};
  TTown towns[2];
};

TData* g_Data = nullptr;

using bench::Fail;

// Bytes of the allocated blocks in the object heap's region (blocks of a reservation
// of their own, the large element arrays, are not in it).
uint64_t HeapInUse() {
  gnx::CHeap* heap = gnx::g_KernelState->m_ObjectCache;
  gnx::CLock guard(heap->GetLock());
  uint64_t used = 0;
  for (uint64_t off = 0; off + sizeof(gnx::THeapBlock) <= heap->GetRegionSize();) {
    const auto* block = reinterpret_cast<const gnx::THeapBlock*>(heap->GetRegionBase() + off);
    if (block->flags & gnx::CHeap::kAllocated) used += sizeof(gnx::THeapBlock) + block->size;
    off += sizeof(gnx::THeapBlock) + block->size;
  }
  return used;
}

uint64_t MallocInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

double MiB(uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

// The town of side x side jittered crossings; node j * side + i is crossing (i, j).
void BuildTown(TTown& t, uint32_t side, const uint32_t (&pairCounts)[3], uint32_t seed) {
  t.side = side;
  for (int c = 0; c < 3; ++c) t.count[c] = pairCounts[c];
  t.name = std::to_string(side) + "x" + std::to_string(side);
  std::mt19937 random(seed);
  auto jitter = [&](int range) { return static_cast<int>(random() % (2 * range + 1)) - range; };
  auto coord = [](double v) { return static_cast<TCoord>(v); };
  gnx::CServer* server = g_Data->kernel.Server();
  t.graph = static_cast<gnx::CGraph*>(server->FindClass(gnx::CString(u"CGraph"), true)->CreateInstance());
  gnx::CGraph* g = t.graph;
  for (uint32_t j = 0; j < side; ++j)
    for (uint32_t i = 0; i < side; ++i)
      g->CreateNode(coord(kOrigin + static_cast<int>(i) * kBlock + jitter(kBlock / 8)),
                    coord(kOrigin + static_cast<int>(j) * kBlock + jitter(kBlock / 8)));
  gnx::CArray<gnx::CGraphNode>* nodes = g->GetNodes();

  struct TRoad {
    uint32_t from, to;
  };
  std::vector<TRoad> roads;
  auto street = [&](uint32_t a, uint32_t b) {
    gnx::CGraphNode* na = nodes->GetAt(a);
    gnx::CGraphNode* nb = nodes->GetAt(b);
    auto* line = new gnx::CPolyline;
    line->Append(na->GetX(), na->GetY());
    for (uint32_t k = 0, bends = random() % 3; k < bends; ++k) {
      const double f = (k + 1.0) / (bends + 1.0);
      line->Append(coord(na->GetX() + f * (nb->GetX() - na->GetX()) + jitter(kBlock / 10)),
                   coord(na->GetY() + f * (nb->GetY() - na->GetY()) + jitter(kBlock / 10)));
    }
    line->Append(nb->GetX(), nb->GetY());
    const uint16_t high = random() % 6;
    const uint16_t low = random() % 10 < 7 ? 0 : 1 + random() % 5;
    const bool oneWay = random() % 10 == 0;
    const bool reversed = random() % 2 == 0;
    for (int d = 0; d < (oneWay ? 1 : 2); ++d) {
      const bool back = (d == 1) != (oneWay && reversed);
      const uint32_t from = back ? b : a, to = back ? a : b;
      gnx::CGraphEdge* e = g->CreateEdge(nodes->GetAt(from), nodes->GetAt(to), nullptr);
      e->SetPolyline(line, g);
      g->SetPriority(e, high, true);
      g->SetPriority(e, low, false);
      roads.push_back({from, to});
    }
  };
  for (uint32_t j = 0; j < side; ++j)
    for (uint32_t i = 0; i < side; ++i) {
      const uint32_t at = j * side + i;
      if (i + 1 < side) street(at, at + 1);
      if (j + 1 < side) street(at, at + side);
      if (i + 1 < side && j + 1 < side && random() % 50 == 0) street(at, at + side + 1);
    }
  t.edges = static_cast<uint32_t>(roads.size());

  std::vector<bool> blocked(roads.size());
  {
    gnx::CTransactor scope(g_Data->kernel.Client()->GetDefaultTransaction());
    for (uint32_t k = 0; k < roads.size(); ++k)
      if (random() % 50 == 0) {
        blocked[k] = true;
        g->LockEdge(g->GetEdges()->GetAt(k), true);
        ++t.blocked;
      }
  }

  const uint64_t before = MallocInUse();
  t.peer = std::make_unique<BoostGraph>(side * side);
  gnx::CArray<gnx::CGraphEdge>* edges = g->GetEdges();
  for (uint32_t k = 0; k < roads.size(); ++k)
    if (!blocked[k]) boost::add_edge(roads[k].from, roads[k].to, edges->GetAt(k)->GetTopoEdge()->m_Weight, *t.peer);
  const uint64_t peerBytes = MallocInUse() - before;
  std::printf("town %s: %u nodes, %u edges, %u blocked; Boost's graph %.1f MiB\n", t.name.c_str(), side * side,
              t.edges, t.blocked, MiB(peerBytes));

  // Pairs of crossings (i, j) by class: near within kNear blocks of street distance,
  // middle a quarter to a half of the side apart, across between the outer tenths.
  auto node = [&](uint32_t i, uint32_t j) { return j * side + i; };
  for (int c = 0; c < 3; ++c) {
    std::vector<TPair>& pairs = t.pairs[c];
    while (pairs.size() < t.count[c]) {
      const uint32_t si = random() % side, sj = random() % side;
      const uint32_t fi = random() % side, fj = random() % side;
      const uint32_t blocks = (si > fi ? si - fi : fi - si) + (sj > fj ? sj - fj : fj - sj);
      bool fits = false;
      if (c == kNearClass) fits = blocks >= 1 && blocks <= kNear;
      if (c == kMiddleClass) fits = blocks >= side / 4 && blocks <= side / 2;
      if (c == kAcrossClass) fits = si < side / 10 && fi >= side - side / 10;
      if (!fits) {
        // A near pair is rare by chance: draw the finish around the start instead.
        if (c == kNearClass) {
          const int di = static_cast<int>(random() % (2 * kNear + 1)) - static_cast<int>(kNear);
          const int rest = static_cast<int>(kNear) - std::abs(di);
          const int dj = static_cast<int>(random() % (2 * rest + 1)) - rest;
          const int ni = static_cast<int>(si) + di, nj = static_cast<int>(sj) + dj;
          if ((di || dj) && ni >= 0 && nj >= 0 && ni < static_cast<int>(side) && nj < static_cast<int>(side))
            pairs.push_back({node(si, sj), node(static_cast<uint32_t>(ni), static_cast<uint32_t>(nj))});
        }
        continue;
      }
      if (c == kAcrossClass && random() % 2) pairs.push_back({node(fi, fj), node(si, sj)});
      else pairs.push_back({node(si, sj), node(fi, fj)});
    }
  }
}

// --- the two sides ---

uint64_t Ours(gnx::CGraph* g, const TPair& p, gnx::CDijkstra* search, gnx::CPath* path) {
  gnx::CArray<gnx::CGraphNode>* nodes = g->GetNodes();
  search->SetStartNode(nodes->GetAt(p.start));
  search->SetFinishNode(nodes->GetAt(p.finish));
  return search->Run(g, path) ? search->GetPathWeight() : kUnreachable;
}

struct TFinishExamined {};

// Ends Boost's search where ours ends: when the finish leaves the queue.
struct TStopAtFinish : boost::default_dijkstra_visitor {
  explicit TStopAtFinish(Vertex f) : finish(f) {}
  void examine_vertex(Vertex u, const BoostGraph&) const {
    if (u == finish) throw TFinishExamined{};
  }
  Vertex finish;
};

// Boost's maps, made once per case and reinitialised by every search, and the path.
struct TPeerState {
  explicit TPeerState(size_t n) : distance(n), predecessor(n) {}
  std::vector<uint32_t> distance;
  std::vector<Vertex> predecessor;
  std::vector<Vertex> path;
};

uint64_t Peer(const BoostGraph& g, const TPair& p, bool early, TPeerState& s) {
  auto maps = boost::distance_map(s.distance.data()).predecessor_map(s.predecessor.data());
  if (early) {
    try {
      boost::dijkstra_shortest_paths(g, p.start, maps.visitor(TStopAtFinish(p.finish)));
    } catch (const TFinishExamined&) {
    }
  } else {
    boost::dijkstra_shortest_paths(g, p.start, maps);
  }
  if (s.distance[p.finish] == std::numeric_limits<uint32_t>::max()) return kUnreachable;
  s.path.clear();
  for (Vertex v = p.finish; v != p.start; v = s.predecessor[v]) s.path.push_back(v);
  return s.distance[p.finish];
}

std::string PairText(const TTown& t, int c, uint32_t k) {
  const TPair& p = t.pairs[c][k];
  return t.name + " " + kClassNames[c] + " pair " + std::to_string(k) + " (" + std::to_string(p.start) + " to " +
         std::to_string(p.finish) + ")";
}

std::string CostText(uint64_t cost) { return cost == kUnreachable ? "unreachable" : std::to_string(cost); }

// Every pair of the class on all three sides; the agreed costs are kept for the cold
// case's own check.
void Agree(TTown& t, int c) {
  gnx::CPtr<gnx::CDijkstra> search(new gnx::CDijkstra);
  gnx::CPtr<gnx::CPath> path(new gnx::CPath);
  TPeerState state(t.side * t.side);
  uint32_t reached = 0;
  for (uint32_t k = 0; k < t.count[c]; ++k) {
    const TPair& p = t.pairs[c][k];
    const uint64_t ours = Ours(t.graph, p, search, path);
    const uint64_t early = Peer(*t.peer, p, true, state);
    const uint64_t full = Peer(*t.peer, p, false, state);
    if (ours != early || ours != full)
      Fail(PairText(t, c, k) + ": ours " + CostText(ours) + ", Boost " + CostText(early) + " stopping early, " +
           CostText(full) + " in full");
    t.costs[c].push_back(ours);
    reached += ours != kUnreachable;
  }
  std::printf("town %s, %s: both sides agree on %u pairs (%u reachable)\n", t.name.c_str(), kClassNames[c], t.count[c],
              reached);
}

// --- cases ---

void Warm(benchmark::State& state, TTown* t, int c) {
  gnx::CPtr<gnx::CDijkstra> search(new gnx::CDijkstra);
  gnx::CPtr<gnx::CPath> path(new gnx::CPath);
  for (auto _ : state) {
    if (!t->graph.Get()) {
      state.SkipWithError("the warm graph went with a cold start; run the warm cases first");
      break;
    }
    for (const TPair& p : t->pairs[c]) benchmark::DoNotOptimize(Ours(t->graph, p, search, path));
  }
  state.SetItemsProcessed(state.iterations() * t->count[c]);
}

void Boost(benchmark::State& state, TTown* t, int c, bool early) {
  TPeerState peer(t->side * t->side);
  for (auto _ : state)
    for (const TPair& p : t->pairs[c]) benchmark::DoNotOptimize(Peer(*t->peer, p, early, peer));
  state.SetItemsProcessed(state.iterations() * t->count[c]);
}

// Each pass starts the kernel afresh on the committed towns; the pass's own answers are
// checked against the agreed costs afterwards.
void Cold(benchmark::State& state, TTown* t, int c) {
  for (TTown& town : g_Data->towns) town.graph = nullptr;  // objects of the start that goes now
  std::vector<uint64_t> costs(t->count[c]);
  for (auto _ : state) {
    state.PauseTiming();
    g_Data->kernel.Restart();
    gnx::CPtr<gnx::CGraph> graph(dynamic_cast<gnx::CGraph*>(
        g_Data->kernel.Server()->GetDatabase(gnx::CString(u"map"))->GetObjectPackage()->GetObjects()->GetAt(
            t->stored)));
    if (!graph.Get()) Fail(t->name + ": the committed town is not read back");
    gnx::CPtr<gnx::CDijkstra> search(new gnx::CDijkstra);
    gnx::CPtr<gnx::CPath> path(new gnx::CPath);
    state.ResumeTiming();
    for (uint32_t k = 0; k < t->count[c]; ++k) costs[k] = Ours(graph, t->pairs[c][k], search, path);
    state.PauseTiming();
    for (uint32_t k = 0; k < t->count[c]; ++k)
      if (costs[k] != t->costs[c][k])
        Fail(PairText(*t, c, k) + " read back: " + CostText(costs[k]) + ", agreed " + CostText(t->costs[c][k]));
    search = nullptr;
    path = nullptr;
    graph = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * t->count[c]);
}

std::string Name(const TTown& t, int c, const char* how, const char* side) {
  return "Graph/" + t.name + "/" + kClassNames[c] + "/" + how + "/" + side;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the set-up takes a while: show how far it got
  g_Data = new TData;
  bench::TStartedKernel& kernel = g_Data->kernel;
  kernel.ConnectLibrary(u"GNXGraph.dll");  // its imports first
  if (!kernel.Server()->CreateDatabase(gnx::CString(u"map"), nullptr, nullptr, 0)) Fail("no database");

  const uint64_t empty = HeapInUse();
  const uint32_t sides[] = {160, 500};
  for (uint32_t k = 0; k < 2; ++k) {
    TTown& t = g_Data->towns[k];
    const uint64_t before = HeapInUse();
    BuildTown(t, sides[k], kPairs[k], 1000 + k);
    std::printf("town %s: heap use %.1f MiB\n", t.name.c_str(), MiB(HeapInUse() - before));
  }
  std::printf("object heap %.0f MiB, in use %.1f MiB with both towns\n",
              MiB(gnx::g_KernelState->m_ObjectCache->GetRegionSize()), MiB(HeapInUse() - empty));
  {
    gnx::CTransaction* transaction = kernel.Client()->GetDefaultTransaction();
    {
      gnx::CTransactor scope(transaction);
      gnx::CArray<gnx::CAnyObject>* objects =
          kernel.Server()->GetDatabase(gnx::CString(u"map"))->GetObjectPackage()->GetObjects();
      // The small town only: a commit tracks its new objects in a list searched once
      // per object, so a million edges would take hours to commit.
      TTown& t = g_Data->towns[0];
      t.stored = objects->GetCount();
      objects->Append(t.graph);
    }
    if (!transaction->SynchronousCommit()) Fail("the towns were not committed");
  }
  for (TTown& t : g_Data->towns)
    for (int c = 0; c < 3; ++c) Agree(t, c);
  std::printf("goal (not asserted): CDijkstra / Boost stopping early within 1.5 warm, within 2 cold\n");
  std::fflush(stdout);

  std::vector<bench::TRatio> ratios;
  for (TTown& t : g_Data->towns)
    for (int c = 0; c < 3; ++c) {
      const std::string ours = Name(t, c, "warm", "ours"), early = Name(t, c, "warm", "boost_early"),
                        full = Name(t, c, "warm", "boost_full");
      benchmark::RegisterBenchmark(ours.c_str(), Warm, &t, c)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(early.c_str(), Boost, &t, c, true)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(full.c_str(), Boost, &t, c, false)->Unit(benchmark::kMillisecond);
      const std::string what = t.name + " " + kClassNames[c] + " warm: CDijkstra / Boost";
      ratios.push_back({what + " stopping early", ours, early});
      ratios.push_back({what + " in full", ours, full});
    }
  // After every warm case: a cold start drops the warm objects.
  {
    TTown& t = g_Data->towns[0];
    for (int c = 0; c < 3; ++c) {
      const std::string cold = Name(t, c, "cold", "ours");
      benchmark::RegisterBenchmark(cold.c_str(), Cold, &t, c)->Unit(benchmark::kMillisecond)->Iterations(kColdPasses);
      // A fixed iteration count is part of the name the table shows.
      ratios.push_back({t.name + " " + kClassNames[c] + " cold: CDijkstra / Boost stopping early",
                        cold + "/iterations:" + std::to_string(kColdPasses), Name(t, c, "warm", "boost_early")});
    }
  }
  const int result = bench::RunWithRatios(argc, argv, std::move(ratios));
  for (TTown& t : g_Data->towns) t.graph = nullptr;
  delete g_Data;
  return result;
}
