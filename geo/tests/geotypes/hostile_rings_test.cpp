// Every set operation and zone on rings a damaged map file or a careless drawing tool
// can hand over: one to seven points, repeated points, self-crossings, spikes that run
// back over themselves and coordinates at the ends of the range. Each batch runs in a
// child process with a watchdog, so a hang or a sanitizer report fails the batch that
// caused it and names its seed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "overlay_fixtures.h"

namespace gnx {
namespace {

std::vector<TPoint> HostileRing(std::mt19937& random) {
  static const TCoord kEdges[] = {-32768, -32767, -32766, -128, -1, 0, 1, 127, 128, 32766, 32767};
  std::uniform_int_distribution<int> count(1, 7), pick(0, 9), edge(0, std::size(kEdges) - 1), small(-200, 200);
  std::uniform_int_distribution<int> far(-32768, 32767);
  auto coord = [&]() -> TCoord {
    const int p = pick(random);
    if (p < 4) return kEdges[edge(random)];
    if (p < 8) return static_cast<TCoord>(small(random));
    return static_cast<TCoord>(far(random));
  };
  std::vector<TPoint> ring;
  const int n = count(random);
  for (int i = 0; i < n; ++i) {
    const int p = pick(random);
    if (!ring.empty() && p == 0) ring.push_back(ring.back());  // a repeated point
    else if (ring.size() > 1 && p == 1) ring.push_back(ring[ring.size() - 2]);  // back over the last edge
    else ring.emplace_back(coord(), coord());
  }
  if (pick(random) < 8) ring.push_back(ring.front());  // mostly closed
  return ring;
}

CPolygon* Ring(const std::vector<TPoint>& points) {
  auto* polygon = new CPolygon;
  polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return polygon;
}

CPolyline* Line(const std::vector<TPoint>& points) {
  auto* line = new CPolyline;
  line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return line;
}

// One case: every operation between the values built from three hostile rings.
void RunCase(std::mt19937& random) {
  const std::vector<TPoint> ra = HostileRing(random), rb = HostileRing(random), rc = HostileRing(random);
  CPtr<CPolygon> a = Ring(ra), b = Ring(rb);
  CPtr<CComplexArea> holed = new CComplexArea;
  holed->GetPolygons()->DoAppend(Ring(ra));
  holed->GetPolygons()->DoAppend(Ring(rc));
  CPtr<CComplexArea> other = new CComplexArea;
  other->GetPolygons()->DoAppend(Ring(rb));
  other->GetPolygons()->DoAppend(Ring(rc));
  CPtr<CPolyline> line = Line(rb), path = Line(rc);
  std::uniform_int_distribution<int> centre(-32767, 32767), radius(1, 40000), distance(-3000, 3000);
  CPtr<CAreaCircle> disc = new CAreaCircle(static_cast<TCoord>(centre(random)), static_cast<TCoord>(centre(random)),
                                           radius(random));
  CGeoType* values[] = {a.Get(), b.Get(), holed.Get(), other.Get(), line.Get(), path.Get(), disc.Get()};
  for (CGeoType* x : values)
    for (CGeoType* y : values) {
      CPtr<CGeoType> i = x->Intersect(y), s = x->Subtract(y), u = x->Unite(y);
      CGeoType::TIntersect kind = CGeoType::itNone;
      x->IsIntersect(y, &kind);
    }
  for (CGeoType* x : values) {
    const int d = distance(random);
    CPtr<CGeoType> zone = x->CreateBufferZone(d, 9);
  }
  CPtr<CGeoType> band = line->CreateBandZone(static_cast<int32_t>(std::abs(distance(random))) + 1);
}

// The batches are cut into groups, one test each, so that no test runs long on a
// loaded machine; a batch keeps its seed whatever group runs it.
constexpr int kGroups = 6, kBatchesPerGroup = 4;

class HostileRingsTest : public testing::GeoTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostileRingsTest, EveryOperationEnds) {
  constexpr int kPerBatch = 25;
  constexpr unsigned kWatchdogSeconds = 60;
  const int groups = kGroups * static_cast<int>(testing::Repeat());
  for (int batch = GetParam(); batch < groups * kBatchesPerGroup; batch += kGroups) {
    const uint32_t seed = testing::CaseSeed(static_cast<uint32_t>(batch) * 40503u + 11u);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(kWatchdogSeconds);
      std::mt19937 random(seed);
      for (int k = 0; k < kPerBatch; ++k) {
        RunCase(random);
        Heap()->CollectGarbage();
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(clean) << "batch seed " << seed << ": "
                       << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                               : "exit " + std::to_string(WEXITSTATUS(status)));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, HostileRingsTest, ::testing::Range(0, kGroups));

}  // namespace
}  // namespace gnx
