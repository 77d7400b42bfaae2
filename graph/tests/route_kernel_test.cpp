// Route sections, nodes and terminal points on the started test kernel: blocking all of
// a section's passages through the graph's lock filter (temporary passages through their
// road edges), names from the settlements of country nodes, drawing the pictures and
// markers on a memory surface, and a route's parts committed to a map database and read
// back by a fresh process; and the fork test of a name strategy on a geographic graph.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/settlement.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/passage.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_bitmaps.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_edge.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "graph_fixture.h"
#include "platform/gdi.h"
#include "read_back.h"

namespace gnx {
namespace {

// Builds small road networks and routes of known geometry, puts them through blocking, naming,
// drawing and storing, and compares the results with values worked out by hand. The kernel fixture
// gives each test a map database and can commit a chain of three passages; the painting fixture
// adds a memory surface where drawing is judged by counting coloured pixels. The storage tests
// share one order: build inside a transactor, commit, describe the live object as text, drop the
// references, stop the kernel, then expect a fresh process to describe the stored object. The
// describing functions therefore run in both processes, and they print links between objects as
// marks such as "ok", because addresses mean nothing across processes.
constexpr char16_t kMap[] = u"map";

// Creates an instance by class name through the server's class registry. An unknown name records a
// test failure and gives null. EXPECT is used because gtest's ASSERT macros work only in functions
// returning void, and this one returns a pointer.
template <class T>
T* Make(CServer* server, const char16_t* name) {
  CClass* c = server->FindClass(CString(name), true);
  EXPECT_NE(c, nullptr);
  return c ? static_cast<T*>(c->CreateInstance()) : nullptr;
}

class RouteKernelTest : public testing::StartedKernelTest {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests and helpers use m_Map
  // without checking it again.
  void SetUp() override {
    StartedKernelTest::SetUp();
    ASSERT_TRUE(Server()->CreateDatabase(CString(kMap), nullptr, nullptr, 0));
    m_Map = Server()->GetDatabase(CString(kMap));
    ASSERT_NE(m_Map, nullptr);
  }

  // Each settlement gets the same ID, 1, so the tests can tell them apart only by name. The name
  // is set for the current language.
  CSettlement* Settlement(const char16_t* name) {
    auto* s = Make<CSettlement>(Server(), u"CSettlement");
    s->GetName().SetString(CString(name), kCurrentLanguage);
    s->SetID(1, CSettlement::kNameOnly);
    return s;
  }

  // A chain of city passages 0 > 1 > 2 > 3 along x = 0, 100, 200, 300, committed.
  CGraph* Chain() {
    auto* g = Make<CGraph>(Server(), u"CGraph");
    // Both classes are set before the first node or edge is made, because CreateNode and
    // CreateEdge build their objects from them. The cast to CCityPassage below and the casts to
    // CCountryGraphNode in the tests rely on this.
    g->SetEdgeClass(Server()->FindClass(CString(u"CCityPassage"), true));
    g->SetNodeClass(Server()->FindClass(CString(u"CCountryGraphNode"), true));
    CGraphNode* n[4];
    for (int i = 0; i < 4; ++i) n[i] = g->CreateNode(static_cast<TCoord>(100 * i), 0);
    for (int i = 0; i < 3; ++i) {
      CGraphEdge* e = g->CreateEdge(n[i], n[i + 1], nullptr);
      auto* line = Make<CPolyline>(Server(), u"CPolyline");
      line->Append(n[i]->GetX(), 0);
      line->Append(n[i + 1]->GetX(), 0);
      e->SetPolyline(line, g);
      // Street IDs 1000, 1001 and 1002 follow the edge order, so a description that prints 1000
      // points to the first road.
      static_cast<CCityPassage*>(e)->SetStreetID(1000 + i);
    }
    {
      // The inner block ends the transactor's scope before the transaction is committed; the
      // storage tests keep the same order.
      CTransactor scope(Client()->GetDefaultTransaction());
      m_Map->GetObjectPackage()->GetObjects()->Append(g);
    }
    EXPECT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
    return g;
  }

  CDatabase* m_Map = nullptr;
};

TEST_F(RouteKernelTest, BlockingASectionBlocksEveryPassage) {
  CPtr<CGraph> g(Chain());
  CArray<CGraphEdge>* edges = g->GetEdges();
  ASSERT_EQ(edges->GetCount(), 3u);
  // Confirms that the graph really built its edges from the class it was given, which the
  // unchecked casts in Chain() take for granted.
  EXPECT_EQ(std::string(typeid(*edges->GetAt(0)).name()), std::string(typeid(CCityPassage).name()));
  // The last passage stands in for part of road 2 during a request.
  CPtr<CTempEdge> temp(new CTempEdge);
  temp->SetRealEdge(edges->GetAt(2));
  CPtr<CRouteEdge> section(new CRouteEdge);
  section->AppendPassage(edges->GetAt(0));
  section->AppendPassage(edges->GetAt(1));
  section->AppendPassage(temp);
  // This section holds road 2 itself, while the first one reaches the same road only through the
  // temporary passage. Neither is told about the other, so a block seen in both must have gone
  // through the graph's lock on road 2.
  CPtr<CRouteEdge> other(new CRouteEdge);
  other->AppendPassage(edges->GetAt(2));

  CTransactor scope(Client()->GetDefaultTransaction());
  EXPECT_FALSE(section->IsBlock(g));  // no lock filter yet: none is made
  g->LockEdge(edges->GetAt(1), true);
  // A section counts as blocked as soon as one of its passages is locked; here it is the middle
  // one. The other section has no share in road 1 and stays free.
  EXPECT_TRUE(section->IsBlock(g));   // one of three
  EXPECT_FALSE(other->IsBlock(g));
  g->LockEdge(edges->GetAt(1), false);
  EXPECT_FALSE(section->IsBlock(g));
  // Locks roads 0 and 1 directly and road 2 through the temporary passage's real edge. The loop
  // below asks the graph about the roads themselves, so a lock kept only on the temporary passage
  // would fail at index 2.
  section->SetBlock(true, g);
  EXPECT_TRUE(section->IsBlock(g));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(g->IsLock(edges->GetAt(i))) << i;
  EXPECT_TRUE(other->IsBlock(g));     // the road behind the temporary passage
  // Unblocking takes the same way through the passages, so the lock on road 2 is lifted as well
  // and the other section is free again.
  section->SetBlock(false, g);
  EXPECT_FALSE(section->IsBlock(g));
  EXPECT_FALSE(other->IsBlock(g));
  CPtr<CRouteEdge> bare(new CRouteEdge);
  bare->SetBlock(true, g);  // no passages: nothing
  EXPECT_FALSE(section->IsBlock(g));
}

TEST_F(RouteKernelTest, CountryNodesAndSectionsAreNamedAfterSettlements) {
  CPtr<CCountryGraphNode> inA(Make<CCountryGraphNode>(Server(), u"CCountryGraphNode"));
  CPtr<CCountryGraphNode> inB(Make<CCountryGraphNode>(Server(), u"CCountryGraphNode"));
  CPtr<CCountryGraphNode> outside(Make<CCountryGraphNode>(Server(), u"CCountryGraphNode"));
  inA->SetSettlement(Settlement(u"Alderby"));
  inB->SetSettlement(Settlement(u"Brookmere"));
  CString text(u"kept");
  // A node without a settlement answers false and leaves the caller's text alone. The text starts
  // as "kept" so that clearing it would show.
  EXPECT_FALSE(outside->GetInscription(text));
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"kept");
  EXPECT_TRUE(inA->GetInscription(text));
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"Alderby");

  // Route nodes answer with their real node's inscription; a section joins both ends.
  CPtr<CRouteNode> from(new CRouteNode), to(new CRouteNode);
  from->SetRealNode(inA);
  to->SetRealNode(inB);
  CPtr<CRouteEdge> section(new CRouteEdge);
  section->SetNodeFrom(from);
  section->SetNodeTo(to);
  section->SetNameByNodes();
  EXPECT_EQ(std::u16string(section->GetName().GetBuffer()), u"Alderby - Brookmere");
  // The end node now has no name to give. The separator is still written and the second half stays
  // empty, so the result is "Alderby - " and nothing of the earlier "Brookmere" remains.
  to->SetRealNode(outside);
  section->SetNameByNodes();
  EXPECT_EQ(std::u16string(section->GetName().GetBuffer()), u"Alderby - ");
}

// Two ways out of a node: a split of a one-way road (one way in) asks the fork test; a
// node of a two-way road (two ways in) is no crossroad.
TEST_F(RouteKernelTest, TwoWaysOutAskTheForkTestOnlyWhenOneLeadsIn) {
  // Answers 3 to every fork question, a value that the base strategy does not give for this node.
  // A crossroad type of 3 therefore proves that GetForkType was asked.
  struct TFork : CNameStrategy {
    int32_t GetForkType(CGraphNode*, CGraphEdge*) override { return 3; }
  };
  CPtr<CGeoGraph> g(Make<CGeoGraph>(Server(), u"CGeoGraph"));
  auto road = [&](CGraphNode* a, CGraphNode* b) {
    CGraphEdge* e = g->CreateEdge(a, b, nullptr);
    auto* line = Make<CPolyline>(Server(), u"CPolyline");
    line->Append(a->GetX(), a->GetY());
    line->Append(b->GetX(), b->GetY());
    g->SetPolyline(e, line);
    return e;
  };
  CGraphNode* in = g->CreateNode(0, -100);
  CGraphNode* split = g->CreateNode(0, 0);
  CGraphNode* left = g->CreateNode(-50, 100);
  CGraphNode* right = g->CreateNode(50, 100);
  // One road leads into the split from the south and two leave it northwards, to x = -50 and x =
  // 50. The route takes the left one, which is passed as the way out.
  road(in, split);
  CGraphEdge* out = road(split, left);
  road(split, right);
  CPtr<CRouteNode> node(new CRouteNode);
  node->SetRealNode(split);
  CPtr<CNameStrategy> base(new CNameStrategy);
  CPtr<CNameStrategy> forks(new TFork);
  // Without a graph the strategy cannot look up the node's roads and answers 0. Once it has one,
  // the same node gives 1 with the base fork test and 3 with the override.
  EXPECT_EQ(base->GetCrossroadType(node, out), 0);  // no graph
  base->SetGraph(g);
  forks->SetGraph(g);
  EXPECT_EQ(base->GetCrossroadType(node, out), 1);
  EXPECT_EQ(forks->GetCrossroadType(node, out), 3);
  // Makes the left road two-way. The split then has two ways in and two ways out, and the
  // override's 3 no longer comes through: the fork test is not consulted and the type is 0.
  road(left, split);  // a second way in
  EXPECT_EQ(forks->GetCrossroadType(node, out), 0);
}

// A canvas over a 64 x 64 memory surface; the pictures are 4 x 4 squares of colours of
// their own, so each drawing shows which picture was used.
class RoutePaintTest : public RouteKernelTest {
 protected:
  static constexpr int kSize = 64;
  // The base SetUp runs first, since the canvas and the pictures are made on the started kernel.
  // The surface has to be selected into the device context before the canvas is attached, so that
  // whatever the canvas draws lands in m_Bits.
  void SetUp() override {
    RouteKernelTest::SetUp();
    m_Dc = CreateCompatibleDC(0);
    m_Surface = Surface(kSize, &m_Bits);
    m_Old = SelectObject(m_Dc, m_Surface);
    Wipe();
    m_Canvas = new CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
    // Covers the numbers expected by the tests below: nine manoeuvre pictures and six terminal
    // markers. Each is registered under its number as a solid square of 16 pixels, so a count of
    // 16 means the picture was drawn whole.
    const uint32_t resources[] = {102, 120, 121, 122, 123, 124, 164, 167, 168, 169, 170, 171, 172, 174, 175};
    for (uint32_t r : resources) {
      void* bits = nullptr;
      const uint32_t handle = Surface(4, &bits);
      for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(bits)[i] = Colour(r);
      SetRouteBitmap(r, handle);
      m_Pictures.push_back(handle);
    }
  }
  // The canvas goes before the device context it draws on. GDI does not delete a bitmap that is
  // still selected into a device context, so the original bitmap is selected back before the
  // surface is deleted.
  void TearDown() override {
    for (uint32_t h : m_Pictures) DeleteObject(h);
    m_Canvas->Release(false);
    m_Canvas = nullptr;
    SelectObject(m_Dc, m_Old);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    RouteKernelTest::TearDown();
  }
  // Gives each resource a colour that can be told from the others and from the white background.
  // For 168, which is 0xA8, it is 0x001000A8; the numbers used here all fit in the low byte and so
  // never touch the fixed bit.
  static uint32_t Colour(uint32_t resource) { return 0x00100000u | resource; }
  static uint32_t Surface(int size, void** bits) {
    // The header starts zeroed, which leaves the format as uncompressed. The negative height makes
    // the rows run from top to bottom, and 32-bit pixels need no padding at the row ends, so the
    // bits are exactly size * size * 4 bytes. Wipe(), Count() and the filling of the pictures
    // depend on that.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = size;
    h->biHeight = -size;
    h->biPlanes = 1;
    h->biBitCount = 32;
    return CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, bits, 0, 0);
  }
  void Wipe() { std::memset(m_Bits, 0xFF, kSize * kSize * 4); }
  // How many pixels carry the colour.
  int Count(uint32_t colour) const {
    int n = 0;
    // The top byte of a 32-bit pixel carries no colour, so it is masked off before comparing. A
    // wiped pixel therefore reads as 0xFFFFFF.
    for (int i = 0; i < kSize * kSize; ++i) n += (static_cast<const uint32_t*>(m_Bits)[i] & 0xFFFFFF) == colour;
    return n;
  }
  // Counts the pixels that are no longer white, whatever drew them. Compared with Count() for one
  // colour, it shows whether anything else was drawn too.
  int Inked() const { return kSize * kSize - Count(0xFFFFFF); }

  CPtr<CCanvas> m_Canvas;
  // m_Old is the bitmap the device context held at first; it is kept only to be selected back in
  // TearDown().
  uint32_t m_Dc = 0, m_Surface = 0, m_Old = 0;
  void* m_Bits = nullptr;
  std::vector<uint32_t> m_Pictures;
  testing::SavedRouteBitmaps m_LibraryBitmaps;
};

TEST_F(RoutePaintTest, RouteNodesDrawTheirManoeuvrePictureAndPutTheIconBack) {
  CPtr<CBitmap> own(new CBitmap);
  m_Canvas->SetIcon(own);
  CPtr<CRouteNode> node(new CRouteNode);
  // The route node gets no coordinates of its own, only a real node at (20, 20), far enough from
  // the borders for a 4 x 4 picture to fit whole.
  node->SetRealNode(new CGraphNode);
  node->GetRealNode()->SetValue(20, 20);
  // Indexed by turn code, with 0 where no picture is expected: code 0 draws 168, code 2 draws 164,
  // and codes 1 and 10 draw nothing.
  const uint32_t pictures[] = {168, 0, 164, 172, 167, 170, 169, 171, 174, 175, 0};
  for (int32_t code = 0; code <= 10; ++code) {
    Wipe();
    node->SetTurnType(code);
    EXPECT_TRUE(node->DoPaint(m_Canvas, nullptr)) << code;
    // The node puts its own picture into the canvas while drawing, so the caller's icon must be
    // back afterwards, also for the codes that draw nothing.
    EXPECT_EQ(m_Canvas->GetIcon(), own.Get()) << code;
    if (pictures[code]) {
      EXPECT_EQ(Count(Colour(pictures[code])), 16) << code;
      EXPECT_EQ(Inked(), 16) << code;
    } else {
      EXPECT_EQ(Inked(), 0) << code;  // finish and unknown codes draw nothing
    }
  }
  // The library's handle is lent, never taken: it still draws.
  node->SetTurnType(0);
  Wipe();
  node->DoPaint(m_Canvas, nullptr);
  EXPECT_EQ(Count(Colour(168)), 16);
}

TEST_F(RoutePaintTest, TerminalPointsDrawBothMarkersGraphPointLast) {
  CPtr<CTerminalRouteNode> t(new CTerminalRouteNode);
  t->SetMapPoint(new CGeoPoint(10, 10));
  // The points lie two units apart, so two of the four marker columns overlap: 2 x 4 = 8 pixels.
  // The marker drawn last keeps all 16 and the earlier one shows 16 - 8 = 8, which is how the
  // counts below reveal the drawing order.
  t->SetGraphPoint(new CGeoPoint(12, 10));  // overlaps the map point's marker
  const uint32_t graph[] = {121, 123, 124}, map[] = {120, 122, 102};
  for (uint32_t type = 0; type < 3; ++type) {
    Wipe();
    t->SetTerminalType(type);
    TDrawParams params;
    params.m_TypeMask = 0;  // not passed on: the points still draw
    EXPECT_TRUE(t->DoPaint(m_Canvas, &params)) << type;
    EXPECT_EQ(Count(Colour(graph[type])), 16) << type;
    EXPECT_EQ(Count(Colour(map[type])), 8) << type;  // half covered by the graph point's
    EXPECT_EQ(m_Canvas->GetIcon(), nullptr) << type;
  }
  // No marker for kind 3: the points are drawn with an icon that holds no picture.
  Wipe();
  t->SetTerminalType(3);
  EXPECT_TRUE(t->DoPaint(m_Canvas, nullptr));
  for (uint32_t r : {120u, 121u, 122u, 123u, 124u, 102u}) EXPECT_EQ(Count(Colour(r)), 0) << r;

  // Redraw bounds unite both points grown by their markers; the rectangle keeps what
  // it held.
  t->SetTerminalType(0);
  // The kind is set back to 0 first, because kind 3 has no marker to grow the bounds by. The
  // starting rectangle is the single point (11, 10), which lies inside the result: 7 to 15 in x
  // and 7 to 13 in y, three units beyond the points on each side.
  TRect r(11, 10, 11, 10);
  EXPECT_TRUE(t->GetRedrawMbr(r, m_Canvas, nullptr, false));
  EXPECT_EQ(r.MinX, 10 - 3);
  EXPECT_EQ(r.MaxX, 12 + 3);
  EXPECT_EQ(r.MinY, 10 - 3);
  EXPECT_EQ(r.MaxY, 10 + 3);
  EXPECT_EQ(m_Canvas->GetIcon(), nullptr);

  // CheckSelf clears the caller's style set.
  TDrawParams params;
  // Any non-null pointer serves here, as only its being replaced by null is checked. The second
  // call shows that null parameters are accepted too.
  params.m_Tools = reinterpret_cast<CGeoTools*>(&params);
  t->CheckSelf(m_Canvas, &params);
  EXPECT_EQ(params.m_Tools, nullptr);
  t->CheckSelf(m_Canvas, nullptr);
  EXPECT_EQ(m_Canvas->GetIcon(), nullptr);
}

TEST_F(RoutePaintTest, RoutesDrawSectionsThenTerminalPointsWithTheirOwnStyles) {
  CPtr<CTerminalRouteNode> start(new CTerminalRouteNode), finish(new CTerminalRouteNode);
  start->SetGraphPoint(new CGeoPoint(10, 30));
  finish->SetGraphPoint(new CGeoPoint(50, 30));
  finish->SetTerminalType(CTerminalRouteNode::kFinish);
  // The line runs from x = 4 to x = 60 at y = 30, passing under both markers and beyond them on
  // either side. If the section were drawn after the terminal points, it would cut into their 16
  // pixels.
  CPtr<CRouteEdge> section(new CRouteEdge);
  section->Append(4, 30);
  section->Append(60, 30);
  section->SetNodeFrom(start);
  section->SetNodeTo(finish);
  CPtrArray<CRouteEdge> list;
  list.Append(section);
  CPtr<CRoute> route(new CRoute);
  route->SetSections(list);
  // Null parameters: the defaults, the route's own styles. The markers lie over the
  // line, whole.
  EXPECT_TRUE(route->DoPaint(m_Canvas, nullptr));
  EXPECT_EQ(Count(Colour(121)), 16);
  EXPECT_EQ(Count(Colour(123)), 16);
  // The two markers account for 32 pixels. The 20 more are a loose lower bound for the visible
  // line, which spans 56 units less the parts hidden by the markers, so the exact width and line
  // ends do not matter.
  EXPECT_GT(Inked(), 32 + 20);  // the line beyond the markers
  // Painting leaves the route's own styles in the caller's parameters. With m_KeepTools set the
  // caller's value is left alone, and here that value is null.
  TDrawParams params;
  route->DoPaint(m_Canvas, &params);
  EXPECT_EQ(params.m_Tools, &route->GetGeoTools());
  TDrawParams keep;
  keep.m_KeepTools = true;
  route->DoPaint(m_Canvas, &keep);
  EXPECT_EQ(keep.m_Tools, nullptr);
  // Checking goes through the same order.
  Wipe();
  route->CheckSelf(m_Canvas, nullptr);
  EXPECT_EQ(m_Canvas->GetIcon(), nullptr);
}

// The parts of a route after a request: a terminal start owning its section, which
// owns the route node it ends at; that node arrived by a temporary passage in front of
// the road edge.
std::string Describe(CTerminalRouteNode* start) {
  std::string out;
  CString text;
  start->GetInscription(text);
  // The graph point gives the x and the map point the y, so one pair tests both: (40, 0) and (40,
  // 9) print as "40,9". Copying UTF-16 units into a std::string one by one keeps only plain ASCII
  // intact, so the names used here must stay ASCII.
  out += "start " + std::to_string(start->GetTerminalType()) + " " + std::to_string(start->GetGraphPoint()->GetX()) +
         "," + std::to_string(start->GetMapPoint()->GetY()) + " named " + std::string(text.GetBuffer(), text.GetBuffer() + text.GetLength()) + ";";
  CRouteEdge* section = start->GetNextRouteEdge();
  if (!section) return out + "no section";
  out += "section " + std::string(section->GetName().GetBuffer(), section->GetName().GetBuffer() + section->GetName().GetLength()) +
         " len " + std::to_string(section->GetLengthInMeters(nullptr)) + " pts " +
         std::to_string(section->GetPoints()->GetCount());
  CArray<CGraphEdge>* passages = section->GetPassages();
  for (uint32_t i = 0; passages && i < passages->GetCount(); ++i) {
    auto* city = dynamic_cast<CCityPassage*>(passages->GetAt(i));
    out += " street " + (city ? std::to_string(city->GetStreetID()) : std::string("?"));
  }
  out += std::string(section->GetNodeFrom() == start ? " from start" : " from ?") + ";";
  auto* end = dynamic_cast<CRouteNode*>(section->GetNodeTo());
  if (!end) return out + "no end";
  end->GetInscription(text);
  out += "end turn " + std::to_string(end->GetTurnType()) + " cross " + std::to_string(end->GetCrossroadType()) +
         " switch " + std::to_string(end->GetAtributeSwitch()) + " short " + std::to_string(end->GetShortCount()) +
         " named " + std::string(text.GetBuffer(), text.GetBuffer() + text.GetLength()) +
         (end->GetPrevRouteEdge() == section ? " prev ok" : " prev ?");
  auto* temp = dynamic_cast<CTempEdge*>(end->GetPrevPassage());
  if (!temp) return out + " no temp";
  CGraphEdge* real = temp->GetRealEdge();
  // Compares the temporary passage's real edge with the section's first passage by address. After
  // reading back, "ok" means that both links lead to one object and not to two copies of the road.
  out += " temp " + std::to_string(temp->GetWeight()) + " real " +
         (real && passages && real == passages->GetAt(0) ? std::string("ok") : std::string("?")) + " nodes " +
         std::to_string(temp->GetNodeFrom()->GetX()) + ">" + std::to_string(temp->GetNodeTo()->GetX());
  return out;
}

TEST_F(RouteKernelTest, ARoutesPartsReadBackInAFreshProcess) {
  CPtr<CGraph> g(Chain());
  CGraphEdge* road = g->GetEdges()->GetAt(0);
  auto* a = static_cast<CCountryGraphNode*>(g->GetNodes()->GetAt(0));
  auto* b = static_cast<CCountryGraphNode*>(g->GetNodes()->GetAt(1));
  CPtr<CTerminalRouteNode> start(Make<CTerminalRouteNode>(Server(), u"CTerminalRouteNode"));
  auto* end = Make<CRouteNode>(Server(), u"CRouteNode");
  auto* section = Make<CRouteEdge>(Server(), u"CRouteEdge");
  auto* temp = Make<CTempEdge>(Server(), u"CTempEdge");
  auto* middle = Make<CGraphNode>(Server(), u"CGraphNode");
  {
    // Links the parts by hand, in both directions where both are read: the section knows its two
    // nodes, the end node its section and the start its next section. Only the start is put into
    // the package; the other parts are reached through it.
    CTransactor scope(Client()->GetDefaultTransaction());
    b->SetSettlement(Settlement(u"Brookmere"));
    middle->SetValue(40, 0);
    temp->SetRealEdge(road);
    temp->SetNodeFrom(middle);
    temp->SetNodeTo(b);
    start->SetValue(40, 0);
    start->SetTerminalType(CTerminalRouteNode::kStart);
    start->SetRealNode(middle);
    start->SetGraphPoint(Make<CGeoPoint>(Server(), u"CGeoPoint"));
    start->GetGraphPoint()->SetValue(40, 0);
    start->SetMapPoint(Make<CGeoPoint>(Server(), u"CGeoPoint"));
    start->GetMapPoint()->SetValue(40, 9);
    start->SetNameObject(Settlement(u"Alderby"));
    end->SetValue(100, 0);
    end->SetRealNode(b);
    end->SetPrevPassage(temp);
    end->SetTurnType(4);
    end->SetCrossroadType(2);
    end->SetAtributeSwitch(true);
    end->SetShortCount(3);
    // The section takes the whole road, not just the part from x = 40 on, which is why its length
    // is 100 with 2 points although the start lies at 40.
    section->AppendPassage(road);
    section->GetName() = u"High Street";
    section->SetNodeFrom(start);
    section->SetNodeTo(end);
    end->SetPrevRouteEdge(section);
    start->SetNextRouteEdge(section);
    section->GetLengthInMeters(nullptr);
    m_Map->GetObjectPackage()->GetObjects()->Append(start.Get());
  }
  (void)a;
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  const std::string expected = Describe(start);
  EXPECT_NE(expected.find("short 3"), std::string::npos) << expected;
  std::string stored = expected;
  // The short count is the one value in which the live and the stored node differ: 3 before, 0
  // after reading back. The rest of the text has to match exactly.
  stored.replace(stored.find("short 3"), 7, "short 0");  // not stored
  EXPECT_EQ(stored,
            "start 0 40,9 named Alderby;section High Street len 100.000000 pts 2 street 1000 from start;end turn 4 "
            "cross 2 switch 1 short 0 named Brookmere prev ok temp 0 real ok nodes 40>100");
  // Left to the end of the test, these references would be released only after Stop(). Dropping
  // them first means that no object is released once the kernel is down.
  start = nullptr;
  g = nullptr;
  Stop();
  // EXPECT_EXIT matches a regular expression against the child's error output. The escaped
  // brackets are literal and fix both ends of the text, so extra or missing parts at either end
  // fail the match.
  EXPECT_EXIT(testing::ReadBack(kMap, &Describe), ::testing::ExitedWithCode(0), "\\[" + stored + "\\]");
}

// A whole route: S > section 1 (a temporary passage in front of road 0, then road 1) >
// N, a crossroad > section 2 (road 2) > F, named after settlements.
std::string DescribeRoute(CRoute* route) {
  std::string out = "items " + std::to_string(route->GetItemCount()) + " terminals " +
                    std::to_string(route->GetTerminalNodetCount());
  CString& name = route->GetName();
  out += " name " + std::string(name.GetBuffer(), name.GetBuffer() + name.GetLength());
  CTerminalRouteNode* start = route->GetTerminalNode(0);
  auto* first = dynamic_cast<CRouteEdge*>(route->GetItem(1));
  auto* second = dynamic_cast<CRouteEdge*>(route->GetItem(2));
  if (!start || !first || !second) return out + " broken";
  auto* crossing = dynamic_cast<CRouteNode*>(first->GetNodeTo());
  // With one metre to a unit, the first section measures 60 + 100 = 160 and the second 100. That
  // leaves 260 from the start and 100 from the crossroad.
  out += " remain " + std::to_string(route->GetRemainDistanceInMeters(start, nullptr)) + "/" +
         std::to_string(route->GetRemainDistanceInMeters(crossing, nullptr)) + " along " +
         std::to_string(route->GetRouteDistanceInMeters(first, nullptr));
  // Both positions head east (90) and lie within the 30 units allowed, 12 and 5 off the line. The
  // first is 10 short of the crossroad at x = 200 and must match section 1, the second is 50 past
  // it and must match section 2, hence "12".
  TPoint before{190, 12}, after{250, 5};
  CRouteEdge* m1 = route->GetNearestEdgeConsideringMoving(&before, 30, crossing, 90);
  CRouteEdge* m2 = route->GetNearestEdgeConsideringMoving(&after, 30, crossing, 90);
  out += std::string(" match ") + (m1 == second ? "2" : m1 == first ? "1" : "?") + (m2 == second ? "2" : "?");
  CArray<CGraphEdge> passages;
  route->GetPassages(passages);
  out += " passages " + std::to_string(passages.GetCount());
  // A temporary passage has no street of its own to print, so the ID is read from the road behind
  // it: 1000, the first of the chain.
  auto* temp = passages.GetCount() ? dynamic_cast<CTempEdge*>(passages.GetAt(0)) : nullptr;
  auto* real = temp ? dynamic_cast<CCityPassage*>(temp->GetRealEdge()) : nullptr;
  out += " temp " + (real ? std::to_string(real->GetStreetID()) : std::string("?"));
  return out;
}

TEST_F(RouteKernelTest, ARouteWithTemporaryPassagesAnswersAlikeInAFreshProcess) {
  CPtr<CGraph> g(Chain());
  CArray<CGraphEdge>* roads = g->GetEdges();
  CPtr<CRoute> route(Make<CRoute>(Server(), u"CRoute"));
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    auto* start = Make<CTerminalRouteNode>(Server(), u"CTerminalRouteNode");
    auto* finish = Make<CTerminalRouteNode>(Server(), u"CTerminalRouteNode");
    auto* crossing = Make<CRouteNode>(Server(), u"CRouteNode");
    auto* middle = Make<CGraphNode>(Server(), u"CGraphNode");
    middle->SetValue(40, 0);
    auto* temp = Make<CTempEdge>(Server(), u"CTempEdge");
    temp->SetRealEdge(roads->GetAt(0));
    temp->SetNodeFrom(middle);
    temp->SetNodeTo(g->GetNodes()->GetAt(1));
    start->SetValue(40, 0);
    start->SetGraphPoint(Make<CGeoPoint>(Server(), u"CGeoPoint"));
    start->GetGraphPoint()->SetValue(40, 0);
    start->SetNameObject(Settlement(u"Alderby"));
    finish->SetTerminalType(CTerminalRouteNode::kFinish);
    finish->SetGraphPoint(Make<CGeoPoint>(Server(), u"CGeoPoint"));
    finish->GetGraphPoint()->SetValue(300, 0);
    finish->SetNameObject(Settlement(u"Brookmere"));
    crossing->SetValue(200, 0);
    crossing->SetRealNode(g->GetNodes()->GetAt(2));
    crossing->SetCrossroadType(1);
    crossing->SetTurnType(2);
    auto* first = Make<CRouteEdge>(Server(), u"CRouteEdge");
    auto* second = Make<CRouteEdge>(Server(), u"CRouteEdge");
    auto* line = Make<CPolyline>(Server(), u"CPolyline");
    // The temporary passage has a line of its own from 40 to 100. Its length of 60, not the road's
    // 100, goes into the distances.
    line->Append(40, 0);
    line->Append(100, 0);
    temp->SetPolyline(line, nullptr);
    first->AppendPassage(temp);
    first->AppendPassage(roads->GetAt(1));
    second->AppendPassage(roads->GetAt(2));
    first->SetNodeFrom(start);
    first->SetNodeTo(crossing);
    second->SetNodeFrom(crossing);
    second->SetNodeTo(finish);
    // Nodes and sections point at each other. The crossroad needs both neighbours, while the start
    // has only a next section and the finish only a previous one.
    crossing->SetPrevRouteEdge(first);
    crossing->SetNextRouteEdge(second);
    finish->SetPrevRouteEdge(second);
    start->SetNextRouteEdge(first);
    CPtrArray<CRouteEdge> list;
    list.Append(first);
    list.Append(second);
    // The route learns of its terminal points only through the sections' end nodes, so the
    // sections have to be set before it can be named after those points.
    route->SetSections(list);
    route->SetNameByPoints();
    m_Map->GetObjectPackage()->GetObjects()->Append(route.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  const std::string expected = DescribeRoute(route);
  EXPECT_EQ(expected,
            "items 4 terminals 2 name Alderby - Brookmere remain 260.000000/100.000000 along 160.000000 match 12 "
            "passages 3 temp 1000");
  route = nullptr;
  g = nullptr;
  Stop();
  EXPECT_EXIT(testing::ReadBack(kMap, &DescribeRoute), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace

// Looks up the foreign key's origin field in the graph's edge class, so "origin ok" needs both the
// stored field name and the stored edge class. The graph check shows that the strategy's link back
// leads to the very graph it was reached from.
std::string DescribeStrategy(CGeoGraph* graph) {
  auto* strategy = dynamic_cast<CNameStrategy*>(graph->GetNameStrategy());
  if (!strategy) return "no strategy";
  CForeignKey& key = strategy->GetForeignKey();
  CField* origin = key.GetOriginField(graph->GetEdgeClass());
  return "short " + std::to_string(strategy->GetShortLength()) + " long " +
         std::to_string(strategy->GetLongTurnLength()) + (strategy->GetGraph() == graph ? " graph ok" : " graph ?") +
         (origin ? " origin ok" : " origin ?");
}

TEST_F(RouteKernelTest, AGraphsNameStrategyReadsBackInAFreshProcess) {
  CPtr<CGeoGraph> g(Make<CGeoGraph>(Server(), u"CGeoGraph"));
  auto* strategy = Make<CNameStrategy>(Server(), u"CNameStrategy");
  ASSERT_NE(strategy, nullptr);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    // The origin field m_StreetID belongs to CCityPassage; without this edge class the name could
    // not be resolved, neither here nor after reading back.
    g->SetEdgeClass(Server()->FindClass(CString(u"CCityPassage"), true));
    strategy->SetShortLength(12);
    strategy->SetLongTurnLength(240);
    strategy->GetForeignKey().SetOriginFieldName(CString(u"m_StreetID"));
    strategy->GetForeignKey().SetDestinationFieldName(CString(u"ID"));
    strategy->SetGraph(g);
    // Graph and strategy refer to each other, and only the graph goes into the package, so the
    // strategy is stored and found again through it.
    g->SetNameStrategy(strategy);
    m_Map->GetObjectPackage()->GetObjects()->Append(g.Get());
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  const std::string expected = "short 12 long 240 graph ok origin ok";
  // The live graph is checked against the literal text first, so a mismatch that appears only in
  // the fresh process comes from storing or loading.
  EXPECT_EQ(DescribeStrategy(g), expected);
  g = nullptr;
  Stop();
  EXPECT_EXIT(testing::ReadBack(kMap, &DescribeStrategy), ::testing::ExitedWithCode(0), "\\[" + expected + "\\]");
}

}  // namespace gnx
