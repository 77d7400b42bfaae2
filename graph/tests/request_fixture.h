// Test support for route requests on the started test kernel: a geographic graph of
// straight roads committed to a map database, terminals at map points, a whole request
// released in every case, and a text snapshot of everything a request may touch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gnx/array.h"
#include "gnx/bitset.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraph/temp_node_manager.h"

namespace gnx::testing {

inline constexpr char16_t kRequestMap[] = u"map";

struct TRequestCase {
  int sx, sy, fx, fy;
  const char* expected;
};

class RequestTest : public StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    ASSERT_TRUE(Server()->CreateDatabase(CString(kRequestMap), nullptr, nullptr, 0));
    m_Map = Server()->GetDatabase(CString(kRequestMap));
    ASSERT_NE(m_Map, nullptr);
    m_Graph = static_cast<CGeoGraph*>(Server()->FindClass(CString(u"CGeoGraph"), true)->CreateInstance());
  }
  void TearDown() override {
    m_Graph = nullptr;
    StartedKernelTest::TearDown();
  }

  CGraphNode* Node(int x, int y) { return m_Graph->CreateNode(static_cast<TCoord>(x), static_cast<TCoord>(y)); }
  CPolyline* Line(std::initializer_list<std::pair<int, int>> points) {
    auto* line = static_cast<CPolyline*>(Server()->FindClass(CString(u"CPolyline"), true)->CreateInstance());
    for (auto [x, y] : points) line->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
    return line;
  }
  // a > b along a straight line (stored from a to b); with twoWay also b > a over the
  // same line object.
  CGraphEdge* Road(CGraphNode* a, CGraphNode* b, bool twoWay = false) {
    CPtr<CPolyline> line(Line({{a->GetX(), a->GetY()}, {b->GetX(), b->GetY()}}));
    CGraphEdge* e = m_Graph->CreateEdge(a, b, nullptr);
    m_Graph->SetPolyline(e, line);
    if (twoWay) m_Graph->SetPolyline(m_Graph->CreateEdge(b, a, nullptr), line);
    return e;
  }
  // The graph with its lock filter, stored in the map database.
  void Commit() {
    {
      CTransactor scope(Client()->GetDefaultTransaction());
      m_Map->GetObjectPackage()->GetObjects()->Append(m_Graph.Get());
      m_Graph->GetLockFilter();
    }
    ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  }

  static CTerminalRouteNode* Terminal(int x, int y) {
    auto* t = new CTerminalRouteNode;
    CPtr<CGeoPoint> at(new CGeoPoint(static_cast<TCoord>(x), static_cast<TCoord>(y)));
    t->SetMapPoint(at);
    return t;
  }

  // Everything a request may touch, as text: counts, the lock filter's bits and count,
  // the notify flag, the not-serialisable marks, and every node's stored form.
  std::string Snapshot() {
    std::ostringstream out;
    CArray<CGraphNode>* nodes = m_Graph->GetNodes();
    CSubGraph* filter = m_Graph->GetLockFilter();
    CBitset* bits = filter->GetBitset();
    out << "nodes " << nodes->GetCount() << " edges " << m_Graph->GetEdges()->GetCount() << " bits ";
    for (uint32_t i = 0; i < bits->GetCount(); ++i) out << (bits->GetBit(i) ? '1' : '0');
    out << " count " << filter->GetEdgeCount() << " notify " << m_Graph->GetNotifyFlag() << " marks "
        << ((nodes->GetLocalFlags() & CAnyObject::kNotSerializable) != 0)
        << ((filter->GetLocalFlags() & CAnyObject::kNotSerializable) != 0) << "\n";
    for (uint32_t i = 0; i < nodes->GetCount(); ++i) {
      CStream s;
      nodes->GetAt(i)->ObjectToBuffer(&s);
      const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
      out << i << ":";
      for (uint32_t k = 0; k < s.GetSize(); ++k) out << ' ' << int(p[k]);
      out << "\n";
    }
    return out.str();
  }

  // The path's passages as "x,y>x,y" from node to node, blank-separated.
  static std::string Describe(CPath& path) {
    std::string out;
    for (uint32_t i = 0; i < path.GetEdgeCount(); ++i) {
      CGraphEdge* e = path.GetEdge(i);
      CGraphNode* from = e->GetNodeFrom();
      CGraphNode* to = e->GetNodeTo();
      if (!out.empty()) out += ' ';
      out += std::to_string(from->GetX()) + "," + std::to_string(from->GetY()) + ">" + std::to_string(to->GetX()) +
             "," + std::to_string(to->GetY());
    }
    return out;
  }

  // One whole request, released in every case; the passages ("fail" when it failed),
  // read before the release.
  std::string Request(CTempNodeManager& manager, CTerminalRouteNode* start, CTerminalRouteNode* finish,
                      CPath& path) {
    manager.DoPrepare();
    const bool found = manager.SetStartPoint(start) && manager.SetFinishPoint(finish) && manager.Run(path);
    const std::string passages = found ? Describe(path) : "fail";
    manager.DoRelease();
    return passages;
  }

  CDatabase* m_Map = nullptr;
  CPtr<CGeoGraph> m_Graph;
};

}  // namespace gnx::testing
